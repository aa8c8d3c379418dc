/*
 * Runs a background thread that walks the configured incoming sources, folders and FTP servers,
 * and hands the dictation files it finds to the queue callback. Each source's load mode picks the
 * work: automatic sources run when due and manual ones only after LoadNow. The work is either a
 * single file (locked, copied into the local fetch folder, then removed from the source) or every
 * matching file. The flag bPassLoadNow is shared by all sources of a pass, so a source that loads
 * under it can use it up for those after it. After a source's patterns, the status files are
 * published back to that source under a plain name and a computer-tagged name.
 */
#include "loading/BGLoad.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <ctime>

#include "loading/LoadDCT.h"
#include "loading/LoadListItem.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/FileHelpers.h"
#include "runtime/FilePaths.h"
#include "runtime/LFile.h"
#include "runtime/LLockFile.h"
#include "runtime/LProcessCopyFile.h"
#include "runtime/MainNotify.h"
#include "runtime/MainProcessNotify.h"

namespace {

// Between passes the thread waits up to 30 seconds unless woken or stopped.
constexpr int kPassWaitMs = 30000;
constexpr int kContainerOpenWaitMs = 100;

long long Now() {
    return static_cast<long long>(std::time(nullptr));
}

std::string HostName() {
    char szName[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even if the name is
    // cut short; any failure gives "localhost".
    if (gethostname(szName, sizeof szName - 1) != 0) {
        return "localhost";
    }
    return szName;
}

// The files of a folder that match a pattern, as full paths, in the folder's order.
std::vector<std::string> MatchingFiles(const std::string& szFolder, const std::string& szPattern) {
    std::vector<std::string> paths;
    for (const std::string& szName : FolderFileNames(szFolder)) {
        if (FileNameMatches(szName, szPattern)) {
            paths.push_back(szFolder + "/" + szName);
        }
    }
    return paths;
}

long long FileWriteTime(const std::string& szPath) {
    struct stat info = {};
    // A file that cannot be examined reports 0, which FolderCandidateKey treats as age 0.
    return stat(szPath.c_str(), &info) == 0 ? static_cast<long long>(info.st_mtime) : 0;
}

// The age of a waiting file in seconds, and for a container its age weighted by its priority:
// the oldest file, or the most urgent container, comes first.
uint32_t FolderCandidateKey(const std::string& szPath, bool bContainer, long long tNow) {
    long long tWrite = FileWriteTime(szPath);
    // With tNow 1000, a file written at 400 is 600 seconds old; an unreadable time (0) or a future
    // time such as 1200 gives age 0.
    long long nAge = tNow - std::min(tNow, tWrite == 0 ? tNow : tWrite);
    uint32_t uKey = static_cast<uint32_t>(std::min<long long>(nAge, UINT32_MAX));
    DCTHeaderSummary summary;
    if (bContainer && DCTLoadHeader(szPath, summary)) {
        // Priority 30 leaves the age unchanged, priority 60 doubles it (600 becomes 1200), and
        // priority 0 sends the container last; the 64-bit product keeps a large age times priority
        // from overflowing.
        uKey = static_cast<uint32_t>(static_cast<uint64_t>(summary.uPriority) * uKey / 30);
    }
    return uKey;
}

// A container is complete once the length its header states is its size.
bool ContainerComplete(const std::string& szPath) {
    LFile file;
    // A container that cannot be opened within 100 ms, or that is shorter than six bytes, counts
    // as not yet complete.
    if (!file.OpenRetry(szPath, LFILE_READ, LFILE_SHARE_READ, kContainerOpenWaitMs,
                        LFileDisposition::OpenExisting)) {
        return false;
    }
    unsigned char header[6] = {};
    if (file.Read(header, sizeof header) != static_cast<long>(sizeof header)) {
        return false;
    }
    // Bytes 2 to 5 hold the stated length, least significant byte first: 0x10 0x27 0x00 0x00 reads
    // as 10000.
    uint32_t uLength =
        header[2] | header[3] << 8 | header[4] << 16 | static_cast<uint32_t>(header[5]) << 24;
    return static_cast<long long>(uLength) == file.GetFileSizeBytes();
}

std::string ExtensionOf(const std::string& szPattern) {
    // "*.dct" gives ".dct"; the extension runs from the last '.'.
    return szPattern.substr(szPattern.rfind('.'));
}

}  // namespace

BGLoad::BGLoad(IncomingStatusState& state, IncomingFtpFactory ftpFactory, Queue queue)
    : state(state),
      ftpFactory(std::move(ftpFactory)),
      queue(std::move(queue)),
      szComputerName(HostName()) {}

BGLoad::~BGLoad() {
    StopThreadTimed(5000);
}

void BGLoad::LoadNow() {
    // The flag is set before the wake, so the woken pass finds it.
    bLoadNow = true;
    state.wake.Set();
}

void BGLoad::ThreadFunction() {
    MainProcessNotify controller(*this);
    while (!StopSignal().Test()) {
        RunPass(controller);
        // The next pass starts after kPassWaitMs, or sooner when state.wake is set, as LoadNow
        // does.
        StopSignal().WaitSignalDual(state.wake.Handle(), kPassWaitMs);
    }
}

void BGLoad::RunPass(LProcessController& controller) {
    // The wake is reset before the flag is taken. A LoadNow after the exchange leaves both the
    // flag and the wake set, so the next wait returns at once.
    state.wake.Reset();
    // A Load Now that arrives during the pass is kept for the next one, which it wakes.
    bPassLoadNow = bLoadNow.exchange(false);
    int nCount = IncomingSourceCount();
    for (int i = 0; i < nCount && !controller.IsStopped(); ++i) {
        PollSource(controller, ReadIncomingSource(i));
    }
    bPassLoadNow = false;
    // The main window hears that Load Now is complete after every pass, whether or not one was
    // asked.
    MainNotify::Instance().NotifyLoadNowComplete();
}

void BGLoad::PollSource(LProcessController& controller, const IncomingSource& source) {
    if (source.nType == INCOMING_TYPE_FOLDER) {
        PollFolder(controller, source);
    } else if (source.nType == INCOMING_TYPE_FTP) {
        PollFtp(controller, source);
    }
}

void BGLoad::PollFolder(LProcessController& controller, const IncomingSource& source) {
    if (source.nLoadMode == INCOMING_AUTOMATIC) {
        // The last check is written for a due source whether or not its pass loaded anything.
        if (IncomingSourceDue(Now(), source.tLastCheck, source.nCheckInterval, state.tStatusTime)) {
            if (FolderPass(controller, source.szFolder, false, source.nFileTypes) ==
                LPROCESS_SUCCEEDED) {
                // A successful automatic pass also uses up the Load Now, so manual sources later
                // in this pass do nothing.
                bPassLoadNow = false;
            }
            WriteIncomingLastCheck(source.iIndex, Now());
        }
    } else if (source.nLoadMode == INCOMING_MANUAL_ONE && bPassLoadNow) {
        // The single-file Load Now ends at the first source that delivers a file, and the main
        // window is told at once as well as at the end of the pass.
        if (FolderPass(controller, source.szFolder, true, source.nFileTypes) ==
            LPROCESS_SUCCEEDED) {
            bPassLoadNow = false;
            MainNotify::Instance().NotifyLoadNowComplete();
        }
    } else if (source.nLoadMode == INCOMING_MANUAL_ALL && bPassLoadNow) {
        // Loading all files leaves bPassLoadNow set, so manual sources after it still run.
        FolderPass(controller, source.szFolder, false, source.nFileTypes);
    }
}

int BGLoad::FolderPass(LProcessController& controller, const std::string& szFolder, bool bSingle,
                       int nFileTypes) {
    int nResult = LPROCESS_FAILED;
    // Patterns are tried in the order IncomingPatterns gives. Single-file mode stops at the first
    // pattern that delivers a file, while all-files mode tries every one.
    for (const std::string& szPattern : IncomingPatterns(nFileTypes)) {
        int nPattern = bSingle ? FolderSingleFile(controller, szFolder, szPattern)
                               : FolderAllFiles(szFolder, szPattern);
        // A stopped pass returns without publishing status.
        if (nPattern == LPROCESS_STOPPED || controller.IsStopped()) {
            return LPROCESS_STOPPED;
        }
        if (nPattern == LPROCESS_SUCCEEDED) {
            nResult = LPROCESS_SUCCEEDED;
            if (bSingle) {
                break;
            }
        }
    }
    // Status is published after every completed pass, whether or not a file was loaded.
    PublishStatusToFolder(controller, szFolder);
    return nResult;
}

int BGLoad::FolderSingleFile(LProcessController& controller, const std::string& szFolder,
                             const std::string& szPattern) {
    const long long tNow = Now();
    // Only the exact pattern "*.dct" is treated as containers, whose keys are weighted by
    // priority.
    const bool bContainer = szPattern == "*.dct";
    struct Candidate {
        std::string szPath;
        uint32_t uKey;
    };
    std::vector<Candidate> candidates;
    for (std::string& szPath : MatchingFiles(szFolder, szPattern)) {
        uint32_t uKey = FolderCandidateKey(szPath, bContainer, tNow);
        candidates.push_back({std::move(szPath), uKey});
    }
    // Highest key first; the stable sort keeps folder order among equal keys.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.uKey > b.uKey; });
    for (const Candidate& candidate : candidates) {
        std::string szLocal = FetchPath(_GetFileFromPath(candidate.szPath));
        if (LoadPathRefusal(szLocal)) {
            continue;  // taken, it could never be loaded
        }
        // A candidate that cannot be locked, is open elsewhere or fails to copy leaves the loop to
        // try the next one.
        int nResult = LockedCopyAndDelete(controller, candidate.szPath, szLocal);
        if (nResult == LPROCESS_STOPPED) {
            return nResult;
        }
        // When the queue refuses a copy, the next candidate is tried.
        if (nResult == LPROCESS_SUCCEEDED && queue(szLocal)) {
            return LPROCESS_SUCCEEDED;
        }
    }
    return LPROCESS_FAILED;
}

int BGLoad::LockedCopyAndDelete(LProcessController& controller, const std::string& szPath,
                                const std::string& szLocal) {
    LLockFile lock;
    // A lock already held elsewhere means another reader is taking this file.
    if (!lock.Lock(szPath)) {
        DebugTrace("BGLoad::LockedCopyAndDelete File is LOCKED already %s", szPath.c_str());
        return LPROCESS_FAILED;
    }
    // A file still open, for example one being written, is left for a later pass.
    if (FileInUse(szPath)) {
        DebugTrace("BGLoad::LockedCopyAndDelete File is currently open %s", szPath.c_str());
        return LPROCESS_FAILED;
    }
    int nResult = Process(controller, LProcessCopyFile{szPath, szLocal});
    // A failed or stopped copy leaves no partial file in the fetch folder.
    if (nResult != LPROCESS_SUCCEEDED) {
        unlink(szLocal.c_str());
        return nResult;
    }
    // Whoever deletes the file has it: a copy whose original someone else took is dropped.
    if (unlink(szPath.c_str()) != 0) {
        DebugTrace("BGLoad::LockedCopyAndDelete Unable to delete the remote file %s",
                   szPath.c_str());
        unlink(szLocal.c_str());
        return LPROCESS_FAILED;
    }
    return LPROCESS_SUCCEEDED;
}

int BGLoad::FolderAllFiles(const std::string& szFolder, const std::string& szPattern) {
    const bool bContainer = szPattern == "*.dct";
    int nResult = LPROCESS_FAILED;
    for (const std::string& szPath : MatchingFiles(szFolder, szPattern)) {
        // A container shorter than its stated length is still arriving and is picked up by a later
        // pass.
        if (bContainer && !ContainerComplete(szPath)) {
            continue;
        }
        // In this mode files are queued from where they lie; nothing is copied, locked or deleted
        // here.
        if (queue(szPath)) {
            nResult = LPROCESS_SUCCEEDED;
        }
    }
    return nResult;
}

std::vector<BGLoad::Published> BGLoad::StatusFilesToPublish() const {
    std::vector<Published> files;
    std::string szStatus = StatusFolder();
    for (const std::string& szName : MatchingFiles(szStatus, "*.sta")) {
        std::string szFile = _GetFileFromPath(szName);
        // The stem drops the four characters of ".sta": "ward.sta" on computer "pc1" is published
        // as "ward.sta" and "ward-pc1.sta".
        std::string szStem = szFile.substr(0, szFile.size() - 4);
        files.push_back({szName, szFile, szStem + "-" + szComputerName + ".sta"});
    }
    return files;
}

void BGLoad::PublishStatusToFolder(LProcessController& controller, const std::string& szFolder) {
    // Nothing is published after a stop or while state.bStatusBusy is set.
    if (controller.IsStopped() || state.bStatusBusy) {
        return;
    }
    for (const Published& file : StatusFilesToPublish()) {
        for (const std::string& szName : {file.szPlainName, file.szComputerName}) {
            // Only a stop ends publishing; a copy that fails moves on to the next name.
            if (Process(controller, LProcessCopyFile{file.szPath, szFolder + "/" + szName}) ==
                LPROCESS_STOPPED) {
                return;
            }
        }
    }
}

std::string BGLoad::FetchFolder() const {
    // Fetched files go to the user data's "Incoming" subfolder unless szFetchFolder names another.
    return szFetchFolder.empty() ? UserDataSubFolder("Incoming") : szFetchFolder;
}

std::string BGLoad::FetchPath(const std::string& szRemoteName) const {
    const std::string szFolder = FetchFolder();
    CreateFolderPath(szFolder);
    std::string szName = IncomingSafeLocalName(szRemoteName);
    std::string szPath = szFolder + "/" + szName;
    size_t iDot = szName.rfind('.');
    std::string szStem = szName.substr(0, iDot);
    std::string szExtension = iDot == std::string::npos ? "" : szName.substr(iDot);
    // Existing names are numbered from 2: with "a.wav" taken the path becomes "a (2).wav", then "a
    // (3).wav"; a name without a dot gets no extension, as in "a (2)".
    for (int i = 2; access(szPath.c_str(), F_OK) == 0; ++i) {
        szPath = szFolder + "/" + szStem + " (" + std::to_string(i) + ")" + szExtension;
    }
    return szPath;
}

void BGLoad::PollFtp(LProcessController& controller, const IncomingSource& source) {
    bool bDue =
        source.nLoadMode == INCOMING_AUTOMATIC &&
        IncomingSourceDue(Now(), source.tLastCheck, source.nCheckInterval, state.tStatusTime);
    // Both manual modes act only during a Load Now pass.
    bool bManual = bPassLoadNow && (source.nLoadMode == INCOMING_MANUAL_ONE ||
                                    source.nLoadMode == INCOMING_MANUAL_ALL);
    if (!bDue && !bManual) {
        return;
    }
    std::unique_ptr<IncomingFtp> pFtp = ftpFactory ? ftpFactory() : nullptr;
    // Without a factory or a client the source is skipped, and its last check is not written.
    if (!pFtp) {
        DebugTrace("BGLoad::PollFtp no FTP client for source %d", source.iIndex);
        return;
    }
    bool bSingle = source.nLoadMode == INCOMING_MANUAL_ONE;
    int nResult = FtpPass(controller, *pFtp, source, bSingle);
    // As with folders, success uses up the Load Now except in all-files mode.
    if (nResult == LPROCESS_SUCCEEDED && source.nLoadMode != INCOMING_MANUAL_ALL) {
        bPassLoadNow = false;
    }
    if (bDue) {
        // Only a due automatic check moves the last-check time; a Load Now does not.
        WriteIncomingLastCheck(source.iIndex, Now());
    }
}

int BGLoad::FtpPass(LProcessController& controller, IncomingFtp& ftp, const IncomingSource& source,
                    bool bSingle) {
    int nResult = ftp.LogOn(controller, source.szServer, source.szUser, source.szPassword);
    if (nResult != LPROCESS_SUCCEEDED) {
        // Only a plain failure gets an error message; a stopped log-on returns quietly.
        if (nResult == LPROCESS_FAILED) {
            controller.SetError("Cannot log onto the FTP server \"" + source.szServer +
                                "\". The server may be having problems. Otherwise please check "
                                "you have entered the server name and any required user and "
                                "password correctly.");
        }
        return nResult;
    }
    // Without a directory the files are read from the directory the log-on leaves the client in.
    if (!source.szDir.empty()) {
        nResult = ftp.SetDirectory(controller, source.szDir);
        if (nResult == LPROCESS_FAILED) {
            controller.SetError("Cannot find the directory \"" + source.szDir +
                                "\" on the FTP server.");
        }
        if (nResult != LPROCESS_SUCCEEDED) {
            return nResult;
        }
    }
    // nResult still held the successful log-on, so it starts again as a failure.
    nResult = LPROCESS_FAILED;
    for (const std::string& szPattern : IncomingPatterns(source.nFileTypes)) {
        int nPattern = bSingle ? FtpSingleFile(controller, ftp, szPattern)
                               : FtpAllFiles(controller, ftp, szPattern);
        // A stop returns before the status files are uploaded.
        if (nPattern == LPROCESS_STOPPED) {
            return nPattern;
        }
        if (nPattern == LPROCESS_SUCCEEDED) {
            nResult = LPROCESS_SUCCEEDED;
            if (bSingle) {
                break;
            }
        }
    }
    PublishStatusToFtp(controller, ftp);
    return nResult;
}

int BGLoad::FtpSingleFile(LProcessController& controller, IncomingFtp& ftp,
                          const std::string& szPattern) {
    const std::string szExtension = ExtensionOf(szPattern);
    const std::string szTag = IncomingComputerTag(szComputerName);
    // Files this computer locked in an earlier pass and did not finish become loadable again.
    for (const IncomingFtp::Entry& entry : ftp.List(controller, "*_" + szExtension + "_" + szTag)) {
        if (controller.IsStopped()) {
            return LPROCESS_STOPPED;
        }
        ftp.Rename(controller, entry.szName, IncomingRestoredName(entry.szName, szExtension));
    }
    std::vector<IncomingFtp::Entry> candidates = ftp.List(controller, szPattern);
    // Oldest first by the server's write time; the stable sort keeps listing order among equal
    // times.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const IncomingFtp::Entry& a, const IncomingFtp::Entry& b) {
                         return a.tWrite < b.tWrite;
                     });
    for (const IncomingFtp::Entry& candidate : candidates) {
        std::string szLocal = FetchPath(candidate.szName);
        if (LoadPathRefusal(szLocal)) {
            continue;
        }
        // A file this computer cannot rename, download or delete is passed over for the next
        // candidate.
        int nResult = FtpLockedDownloadAndDelete(controller, ftp, candidate.szName, szLocal);
        if (nResult == LPROCESS_STOPPED) {
            return nResult;
        }
        if (nResult == LPROCESS_SUCCEEDED && queue(szLocal)) {
            return LPROCESS_SUCCEEDED;
        }
    }
    return LPROCESS_FAILED;
}

int BGLoad::FtpLockedDownloadAndDelete(LProcessController& controller, IncomingFtp& ftp,
                                       const std::string& szName, const std::string& szLocal) {
    // The locked name carries this computer's tag, so only this computer's FtpSingleFile restores
    // it if the download does not finish.
    std::string szLocked = IncomingLockedName(szName, IncomingComputerTag(szComputerName));
    // The rename is the lock: other computers no longer see the file under its pattern.
    int nResult = ftp.Rename(controller, szName, szLocked);
    if (nResult != LPROCESS_SUCCEEDED) {
        DebugTrace("BGLoad::FtpLockedDownloadAndDelete Rename FAILED %s", szName.c_str());
        return nResult;
    }
    // A failed download leaves the file on the server under its locked name, for the next
    // single-file pass of this computer to restore.
    nResult = ftp.Download(controller, szLocked, szLocal);
    if (nResult == LPROCESS_SUCCEEDED) {
        nResult = ftp.Delete(controller, szLocked);
        if (nResult == LPROCESS_FAILED) {
            DebugTrace("BGLoad::FtpLockedDownloadAndDelete Delete FAILED %s", szLocked.c_str());
        }
    }
    // Any failure removes the local copy, including a failed delete, so a file still on the server
    // is not also loaded from here.
    if (nResult != LPROCESS_SUCCEEDED) {
        unlink(szLocal.c_str());
    }
    return nResult;
}

int BGLoad::FtpAllFiles(LProcessController& controller, IncomingFtp& ftp,
                        const std::string& szPattern) {
    int nResult = LPROCESS_FAILED;
    // Unlike single-file mode, files are downloaded and deleted under their own names, without the
    // rename lock.
    for (const IncomingFtp::Entry& entry : ftp.List(controller, szPattern)) {
        std::string szLocal = FetchPath(entry.szName);
        if (LoadPathRefusal(szLocal)) {
            continue;
        }
        int nFile = ftp.Download(controller, entry.szName, szLocal);
        if (nFile == LPROCESS_SUCCEEDED) {
            nFile = ftp.Delete(controller, entry.szName);
            if (nFile == LPROCESS_FAILED) {
                DebugTrace("ProcessFTPLoadAllFiles ProcessFtpDeleteFile FAILED %s",
                           entry.szName.c_str());
            }
        }
        if (nFile != LPROCESS_SUCCEEDED) {
            unlink(szLocal.c_str());
        }
        // The partial file is removed before a stop ends the loop.
        if (nFile == LPROCESS_STOPPED) {
            return nFile;
        }
        if (nFile == LPROCESS_SUCCEEDED && queue(szLocal)) {
            nResult = LPROCESS_SUCCEEDED;
        }
    }
    return nResult;
}

void BGLoad::PublishStatusToFtp(LProcessController& controller, IncomingFtp& ftp) {
    if (controller.IsStopped() || state.bStatusBusy) {
        return;
    }
    for (const Published& file : StatusFilesToPublish()) {
        for (const std::string& szName : {file.szPlainName, file.szComputerName}) {
            // Unlike publishing to a folder, any upload that does not succeed ends the publishing.
            if (ftp.Upload(controller, szName, file.szPath) != LPROCESS_SUCCEEDED) {
                return;
            }
        }
    }
}
