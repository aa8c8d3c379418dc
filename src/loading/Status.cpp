/*
 * Keeps one .sta status file per sender in the status folder. Each file starts with a 4-byte zero
 * header, followed by 20-byte entries: a little-endian 32-bit record number and 16 bytes of
 * zero-padded status text. Rebuild deletes every .sta file, then appends an entry for each .dat
 * record in Done and then in Current. StartStatusUpdate starts a low-priority thread or flags one
 * more pass. The thread repeats Rebuild while passes are pending, and each pass updates the shared
 * state and wakes its waiters.
 */
#include "loading/Status.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "dictation/DictationRecord.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/FileHelpers.h"
#include "runtime/LFile.h"
#include "runtime/Settings.h"

namespace {

// At most 15 bytes of text are stored, so each entry's text ends in a zero.
constexpr size_t kStatusTextBytes = 16;

bool EndsWith(const std::string& szName, const char* szSuffix) {
    std::string suffix(szSuffix);
    return szName.size() >= suffix.size() &&
           szName.compare(szName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The byte order is fixed, whatever the host's order.
void PutLittleEndian32(char* pOut, uint32_t uValue) {
    for (int i = 0; i < 4; ++i) {
        pOut[i] = static_cast<char>((uValue >> (8 * i)) & 0xff);
    }
}

bool OpenStatusFile(LFile& file, const std::string& szPath) {
    // An existing file is opened at its end, so entries are appended. Only a new file gets the
    // zero header.
    if (file.Open(szPath, LFILE_READ | LFILE_WRITE, LFILE_SHARE_READ,
                  LFileDisposition::OpenExisting)) {
        file.Seek(0, LFileSeek::End);
        return true;
    }
    if (!file.Open(szPath, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE,
                   LFileDisposition::CreateAlways)) {
        return false;
    }
    char header[4] = {};
    // A short header write makes the open fail.
    return file.Write(header, sizeof header) == static_cast<long>(sizeof header);
}

// Adds the entries of every record in the folder.
void AddFolder(const std::string& szFolder, const char* szDefaultStatus) {
    for (const std::string& szName : FolderFileNames(szFolder)) {
        if (!EndsWith(szName, ".dat")) {
            continue;
        }
        IniText record = SettingsLoad(szFolder + "/" + szName);
        // A record without a sender id goes to the file for sender 0. A non-numeric id also parses
        // as 0.
        std::string szSender = RecordString(record, kRecordSenderId, "0");
        long long nSender = std::strtoll(szSender.c_str(), nullptr, 10);
        int32_t nNumber = RecordInt(record, kRecordNumber, 0);
        Status::UpdateStatusFile(nNumber, nSender,
                                 RecordString(record, kRecordStatus, szDefaultStatus));
    }
}

}  // namespace

Status::~Status() {
    // Waits up to 5000 ms for a running rebuild thread.
    StopThreadTimed(5000);
}

std::string Status::StatusFileName(long long nSenderId) {
    char szName[40];
    // At least seven digits, zero-filled: sender 42 gives "s0000042.sta".
    std::snprintf(szName, sizeof szName, "s%.7lld.sta", nSenderId);
    return szName;
}

void Status::UpdateStatusFile(int32_t nNumber, long long nSenderId, const std::string& szText) {
    std::string szPath = StatusFolder() + "/" + StatusFileName(nSenderId);
    LFile file;
    if (!OpenStatusFile(file, szPath)) {
        DebugTrace("Status::UpdateStatusFile Unable to open file for writing: %s", szPath.c_str());
        return;
    }
    // Zero-initialized, so text shorter than 16 bytes is padded with zeros; copy adds no
    // terminator of its own.
    char entry[4 + kStatusTextBytes] = {};
    PutLittleEndian32(entry, static_cast<uint32_t>(nNumber));
    std::string szCut = SettingsCutText(szText, kStatusTextBytes - 1);
    szCut.copy(entry + 4, szCut.size());
    file.Write(entry, sizeof entry);
}

void Status::Rebuild() {
    // All files are deleted first, so in each file the Done entries come before the Current ones.
    // Records in Current without a status are entered as "List".
    state.bStatusBusy = true;
    std::string szStatus = StatusFolder();
    for (const std::string& szName : FolderFileNames(szStatus)) {
        if (EndsWith(szName, ".sta")) {
            unlink((szStatus + "/" + szName).c_str());
        }
    }
    AddFolder(DoneFolder(), kStatusDone);
    AddFolder(CurrentFolder(), "List");
    state.bStatusBusy = false;
    state.tStatusTime = static_cast<long long>(std::time(nullptr));
    state.wake.Set();
}

void Status::StartStatusUpdate() {
    // bAgain is set under the lock, so a thread in the middle of a pass will run once more. If
    // Start fails, bBodyRunning stays false and the next call tries again.
    std::lock_guard<std::mutex> lock(mutex);
    bAgain = true;
    if (!bBodyRunning) {
        bBodyRunning = Start(LTHREAD_PRIORITY_LOWEST);
    }
}

void Status::ThreadFunction() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A stop does not cut the work short: the rebuild asked for at shutdown shows the
            // last statuses.
            if (!bAgain) {
                bBodyRunning = false;
                return;
            }
            // bAgain is cleared before the rebuild, so a request made during the pass causes
            // another pass rather than being lost.
            bAgain = false;
        }
        Rebuild();
    }
}

IncomingStatusState& TheIncomingStatusState() {
    static IncomingStatusState state;
    return state;
}

Status& TheStatus() {
    // Both are created on first use, with the state built first; the Status keeps a reference to
    // it.
    static Status status(TheIncomingStatusState());
    return status;
}
