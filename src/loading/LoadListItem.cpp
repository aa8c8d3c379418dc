#include "loading/LoadListItem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "audio/LPRSourceToSink.h"
#include "codecs/LRawFile.h"
#include "codecs/LRawSettings.h"
#include "codecs/LWaveFile.h"
#include "codecs/OpenSoundFile.h"
#include "loading/CDROM.h"
#include "loading/LoadDCT.h"
#include "loading/LoadMedia.h"
#include "loading/OutsideDecoders.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/FilePaths.h"
#include "runtime/LFile.h"
#include "runtime/MainNotify.h"
#include "runtime/Settings.h"

namespace fs = std::filesystem;

namespace {

// A kernel copy call of a few megabytes takes a few milliseconds, so a cancel and the
// progress bar stay prompt; copies through this process's memory go in smaller pieces.
constexpr size_t kKernelCopyChunk = size_t(4) << 20;
constexpr size_t kBufferCopyChunk = 65536;
constexpr int kRecordNumberModulo = 100000000;
constexpr int kRecordNumberTries = 100;

constexpr const char* kCodecMessage =
    "Unable to open dct or wav file because audio compression codec is not installed on this "
    "computer or file is corrupt. If the problem persists see "
    "https://www.brannoch.com/orvanta/codecs"
    " for more information about codecs. You might need to install further Audio Compression "
    "Manager codecs from your Windows CD-ROM. If it is a wav file, try to open it with Windows "
    "Media Player to auto-install codecs.";

bool SameExtension(const std::string& szExt, const char* szWanted) {
    return std::equal(szExt.begin(), szExt.end(), szWanted, szWanted + std::strlen(szWanted),
                      [](char a, char b) { return std::tolower((unsigned char)a) == b; });
}

// A file time goes to local calendar time and back to seconds since 1970 as mktime counts them,
// which is the instant itself: records hold UTC seconds and the windows show them as local time.
long long CalendarSeconds(time_t tFile) {
    struct tm local {};
    localtime_r(&tFile, &local);
    return mktime(&local);
}

}  // namespace

bool IsLoadableFile(const std::string& szPath) {
    const std::string szExt = _GetFileExtension(szPath);
    if (szExt.empty() || SameExtension(szExt, ".dct")) {
        return !szExt.empty();
    }
    return std::any_of(
        std::begin(kLoadAudioExtensions), std::end(kLoadAudioExtensions),
        [&](const char* szWanted) { return SameExtension(szExt.substr(1), szWanted); });
}

bool ReadInputTimes(const std::string& szPath, InputTimes& times) {
    struct statx info {};
    if (statx(AT_FDCWD, szPath.c_str(), 0, STATX_MTIME | STATX_BTIME, &info) != 0) {
        return false;
    }
    times.tWrite = CalendarSeconds(info.stx_mtime.tv_sec);
    bool bBirth = (info.stx_mask & STATX_BTIME) != 0;
    times.tCreate = CalendarSeconds(bBirth ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec);
    return true;
}

namespace {

// Calls visit for each record in "Current" made from the path (compared exactly) until visit
// answers true.
void VisitRecordsOf(const std::string& szPath,
                    const std::function<bool(const std::string& szDat)>& visit) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(CurrentFolder(), error)) {
        std::string szDat = entry.path().string();
        if (entry.path().extension() == ".dat" &&
            SettingsReadString(szDat, "file", "loadfile") == szPath && visit(szDat)) {
            return;
        }
    }
}

bool IsComplete(const std::string& szDat) {
    return SettingsReadBool(szDat, "file", "loadcomplete", false);
}

long long LoadFileDate(const std::string& szDat) {
    return std::strtoll(SettingsReadString(szDat, "file", "loadfiledate", "0").c_str(), nullptr,
                        10);
}

enum class Earlier { None, Incomplete, Loaded };

// An incomplete record made from the same path is reused; a complete one made from the same
// version of the file means there is nothing to do. szDatPath is the record found.
Earlier FindEarlierRecord(const std::string& szPath, long long tWrite, std::string& szDatPath) {
    Earlier found = Earlier::None;
    VisitRecordsOf(szPath, [&](const std::string& szDat) {
        if (!IsComplete(szDat)) {
            found = Earlier::Incomplete;
        } else if (LoadFileDate(szDat) == tWrite) {
            found = Earlier::Loaded;
        }
        if (found != Earlier::None) {
            szDatPath = szDat;
        }
        return found != Earlier::None;
    });
    return found;
}

// Whether neither of the record's files exists; `error` is set when "Current" cannot be searched.
bool RecordFilesFree(const std::string& szDat, std::error_code& error) {
    return !fs::exists(szDat, error) && !error &&
           !fs::exists(_ApplyNewFileExtension(szDat, ".wav"), error) && !error;
}

// The path of a file in a folder; empty when it is longer than a path may be, rather than cut
// into the name of another file (a cut record name is its own audio file).
std::string WholePath(const std::string& szFolder, const std::string& szName) {
    std::string szPath = szFolder + "/" + szName;
    if (szPath.size() > kMaxPath) {
        DebugTrace("Process(LoadListItem) path too long: %.60s...", szPath.c_str());
        return "";
    }
    return szPath;
}

// One chunk of a byte copy: bytes copied, 0 at the end, -1 on an error. The kernel copies
// between the files itself where it can (no pass through this process's memory); across file
// systems that refuse it, the chunk goes through the buffer.
long CopyChunk(LFile& in, LFile& out, std::vector<char>& buffer) {
    ssize_t nCopied =
        copy_file_range(in.Handle(), nullptr, out.Handle(), nullptr, kKernelCopyChunk, 0);
    if (nCopied >= 0) {
        return long(nCopied);
    }
    long nRead = in.Read(buffer.data(), buffer.size());
    if (nRead <= 0) {
        return nRead;
    }
    return out.Write(buffer.data(), size_t(nRead)) == nRead ? nRead : -1;
}

int CopyBytes(LProcessController& controller, const std::string& szFrom, const std::string& szTo) {
    LFile in;
    LFile out;
    if (!in.Open(szFrom, LFILE_READ, LFILE_SHARE_READ, LFileDisposition::OpenExisting) ||
        !out.Open(szTo, LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::CreateAlways)) {
        return LPROCESS_FAILED;
    }
    const double dTotal = double(std::max<long long>(in.GetFileSizeBytes(), 1));
    std::vector<char> buffer(kBufferCopyChunk);
    long long nDone = 0;
    for (;;) {
        if (controller.IsStopped()) {
            out.Close();
            std::remove(szTo.c_str());
            return LPROCESS_STOPPED;
        }
        long nCopied = CopyChunk(in, out, buffer);
        if (nCopied <= 0) {
            return nCopied == 0 ? LPROCESS_SUCCEEDED : LPROCESS_FAILED;
        }
        nDone += nCopied;
        controller.SetProgress(std::min(double(nDone) / dTotal, 1.0));
    }
}

int Convert(LProcessController& controller, LSoundSourceRef pSource, const std::string& szWav,
            int nChannels) {
    if (pSource->Error() != LSOUND_OK) {
        return LPROCESS_FAILED;
    }
    LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(szWav, pSource->SampleRate(), 0, 16, nChannels);
    return LPRSourceToSink::Process(controller, std::move(pSource), std::move(pSink));
}

int DecodeVox(LProcessController& controller, const std::string& szPath, const std::string& szWav) {
    return Convert(controller, LRawFile::OpenSource(szPath, LRawSettings::Load()), szWav, 1);
}

int DecodeWave(LProcessController& controller, const std::string& szPath,
               const std::string& szWav) {
    if (LWaveFile::IsPCMWave(szPath)) {
        return CopyBytes(controller, szPath, szWav);
    }
    LSoundSourceRef pSource = LWaveFile::OpenSource(szPath);
    if (pSource->Error() != LSOUND_OK) {
        controller.SetError(kCodecMessage);
        return LPROCESS_FAILED;
    }
    int nChannels = pSource->Channels();
    return Convert(controller, std::move(pSource), szWav, nChannels);
}

int DecodeMp3(LProcessController& controller, const std::string& szPath, const std::string& szWav) {
    LSoundSourceRef pSource = OpenSoundFile(szPath);
    int nChannels = pSource->Channels();
    return Convert(controller, std::move(pSource), szWav, nChannels);
}

using Decoder = int (*)(LProcessController& controller, const std::string& szPath,
                        const std::string& szWav);

struct DecoderRow {
    const char* szExtension;
    Decoder pDecode;
};

// The decoders present in this build; files of any other type fail (2) without a message.
constexpr DecoderRow kDecoders[] = {
    {".ra", DecodeRealAudioFamily},
    {".ram", DecodeRealAudioFamily},
    {".rm", DecodeRealAudioFamily},
    {".au", DecodeRealAudioFamily},
    {".mp2", DecodeRealAudioFamily},
    {".mpga", DecodeRealAudioFamily},
    {".aif", DecodeRealAudioFamily},
    {".sri", DecodeVoiceIt},
    {".dss", DecodeDss},
    {".wma", DecodeMedia},
    {".asf", DecodeMedia},
    {".dvf", DecodeSonyVoice},
    {".msv", DecodeSonyVoice},
    {".ogg", DecodeOgg},
    {".flac", DecodeFlac},
    {".aac", DecodeAac},
    {".vox", DecodeVox},
    {".wav", DecodeWave},
    {".mp3", DecodeMp3},
    // What phones and messaging apps record.
    {".m4a", DecodeMedia},
    {".opus", DecodeMedia},
    {".amr", DecodeMedia},
    {".3gp", DecodeMedia},
    {".webm", DecodeMedia},
    {".caf", DecodeMedia},
};

int DecodeAudio(LProcessController& controller, const std::string& szExt, const std::string& szPath,
                const std::string& szWav) {
    for (const DecoderRow& row : kDecoders) {
        if (SameExtension(szExt, row.szExtension)) {
            return row.pDecode(controller, szPath, szWav);
        }
    }
    DebugTrace("Process(LoadListItem) no decoder for %s", szExt.c_str());
    return LPROCESS_FAILED;
}

int LoadDct(LProcessController& controller, const std::string& szPath, const std::string& szDat,
            const std::string& szWav) {
    int r = Process(controller, LoadDCTProcess{szPath, szWav, szDat});
    if (r == LPROCESS_FAILED) {
        SettingsFlush(szDat);
        std::remove(szDat.c_str());
    }
    return r;
}

int LoadAudio(LProcessController& controller, const LoadListItem& item, const std::string& szExt,
              const InputTimes& times, const std::string& szDat) {
    const std::string szPath = item.szLoadFilePath;
    SettingsWriteString(szDat, "file", "name", _GetFileTitle(szPath));
    SettingsWriteString(szDat, "file", "date", std::to_string(times.tCreate));
    MainNotify::Instance().NotifyAdd(szDat);
    const std::string szWav = _ApplyNewFileExtension(szDat, ".wav");
    if (SameExtension(szExt, ".cda")) {
        return DecodeCdTrack(controller, item.uCdDrive, item.uCdTrack, szWav);
    }
    return DecodeAudio(controller, szExt, szPath, szWav);
}

// A track request's path names only the drive and the track, so every disc's third track has
// the same one: it is given the time of the request, and never counts as loaded before.
constexpr long long kNoEarlierLoad = -1;

InputTimes RequestTimes() {
    long long tNow = CalendarSeconds(time(nullptr));
    return {tNow, tNow};
}

// A name in the folder that no file has yet: "name.ext", then "name (2).ext" and so on. `error`
// is set when the folder cannot be searched or the next name is too long for it.
fs::path FreeName(const fs::path& folder, const fs::path& name, std::error_code& error) {
    fs::path target = folder / name;
    for (int i = 2; fs::exists(target, error); i++) {
        target = folder / (name.stem().string() + " (" + std::to_string(i) + ")" +
                           name.extension().string());
    }
    return target;
}

// A rename, or a copy and a delete where the target is on another file system.
void MoveFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    fs::rename(from, to, error);
    if (error) {
        fs::copy_file(from, to, error);
        if (!error) {
            fs::remove(from, error);
        }
    }
}

// The user asked for the file to go; it could not be loaded, so it is kept aside instead of
// being destroyed or found again by the next incoming check. Without a free name there that fits
// a path it stays.
void Reject(const std::string& szPath) {
    std::error_code error;
    fs::path target = FreeName(RejectedFolder(), fs::path(szPath).filename(), error);
    if (!error && target.native().size() > kMaxPath) {
        error = std::make_error_code(std::errc::filename_too_long);
    }
    if (!error) {
        MoveFile(szPath, target, error);
    }
    if (!error) {
        // Kept beside the dictations now, and as private as they are, whoever could read it before.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, error);
    }
    if (error) {
        DebugTrace("Process(LoadListItem) Reject File FAILED %s", error.message().c_str());
    }
}

void DeleteInput(const std::string& szPath) {
    if (std::remove(szPath.c_str()) != 0) {
        DebugTrace("Process(LoadListItem) Delete File FAILED");
    }
}

// Both keys in one write: a record that says it is complete always carries the date that the
// already-loaded test compares, even when the process dies in between.
// False when the record could not be marked complete: the input must then stay where it is.
bool Complete(const std::string& szDat, long long tWrite) {
    bool bStored = SettingsUpdate(szDat, [&](IniText& record) {
        return record.Set("file", "loadcomplete", "true") &&
               record.Set("file", "loadfiledate", std::to_string(tWrite));
    });
    if (bStored) {
        MainNotify::Instance().NotifyLoadComplete(szDat);
    }
    return bStored;
}

// Whether the record's audio has reached the disk. Asked before a flagged input goes: a power
// loss within the writeback delay would otherwise lose the dictation. A load that keeps its
// input needs no such wait.
bool AudioOnDisk(const std::string& szDat) {
    int fd = open(_ApplyNewFileExtension(szDat, ".wav").c_str(), O_RDONLY | O_CLOEXEC);
    bool bSynced = fd >= 0 && fdatasync(fd) == 0;
    if (fd >= 0) {
        close(fd);
    }
    if (!bSynced) {
        DebugTrace("Process(LoadListItem) FAILED because the record's audio cannot be synced");
    }
    return bSynced;
}

// The input is converted: the record is marked complete and only then a flagged input deleted.
int Finish(const std::string& szDat, const std::string& szPath, long long tWrite, bool bDelete) {
    if (bDelete && !AudioOnDisk(szDat)) {
        return LPROCESS_FAILED;
    }
    if (!Complete(szDat, tWrite)) {
        // Nothing tells a later load that this input was loaded: it stays where it is.
        DebugTrace("Process(LoadListItem) the record cannot be marked complete");
        return LPROCESS_FAILED;
    }
    if (bDelete) {
        DeleteInput(szPath);
    }
    return LPROCESS_SUCCEEDED;
}

}  // namespace

// A counter that could not be stored, or was reset or wrapped, would otherwise name a dictation
// in the list, whose audio the new record then replaces: numbers go on until a free one turns up.
std::string NewRecordPath(int* pNumber) {
    for (int nTry = 0; nTry < kRecordNumberTries; nTry++) {
        int n = SettingsIncrementInt(SettingsFile(), "settings", "number", 1) % kRecordNumberModulo;
        char szName[16];
        std::snprintf(szName, sizeof szName, "%.8d.dat", n < 0 ? n + kRecordNumberModulo : n);
        std::string szDat = WholePath(CurrentFolder(), szName);
        if (szDat.empty()) {
            return "";
        }
        std::error_code error;
        if (RecordFilesFree(szDat, error)) {
            if (pNumber) {
                *pNumber = n;
            }
            return szDat;
        }
        if (error) {
            DebugTrace("Process(LoadListItem) cannot search Current: %s", error.message().c_str());
            return "";
        }
    }
    return "";
}

std::vector<std::string> LoadedRecordsOf(const std::string& szPath) {
    std::vector<std::string> records;
    VisitRecordsOf(szPath, [&](const std::string& szDat) {
        if (IsComplete(szDat)) {
            records.push_back(szDat);
        }
        return false;
    });
    std::sort(records.begin(), records.end());
    return records;
}

std::string LoadedRecordOf(const std::string& szPath, long long tWrite) {
    std::string szFound;
    VisitRecordsOf(szPath, [&](const std::string& szDat) {
        if (IsComplete(szDat) && LoadFileDate(szDat) == tWrite) {
            szFound = szDat;
        }
        return !szFound.empty();
    });
    return szFound;
}

std::string RejectedFolder() {
    return SharedDataSubFolder("Rejected");
}

const char* LoadPathRefusal(const std::string& szPath) {
    if (szPath.empty()) {
        return "the path is empty";
    }
    if (szPath.size() >= sizeof LoadListItem::szLoadFilePath) {
        return "the path is longer than 259 characters";
    }
    if (szPath.find_first_of("\r\n") != std::string::npos) {
        return "the path holds a line break, which a dictation record cannot keep";
    }
    return nullptr;
}

bool MakeLoadListItem(const std::string& szPath, bool bDeleteOriginal, LoadListItem& item) {
    item = LoadListItem{};
    if (const char* szRefusal = LoadPathRefusal(szPath)) {
        DebugTrace("MakeLoadListItem %s", szRefusal);
        return false;
    }
    std::memcpy(item.szLoadFilePath, szPath.data(), szPath.size());
    item.bDeleteOriginal = bDeleteOriginal ? 1 : 0;
    return true;
}

int Process(LProcessController& controller, LoadListItem& item) {
    item.szLoadFilePath[sizeof item.szLoadFilePath - 1] = 0;
    const std::string szPath = item.szLoadFilePath;
    const std::string szExt = _GetFileExtension(szPath);
    const bool bCdTrack = SameExtension(szExt, ".cda");
    InputTimes times;
    if (bCdTrack) {
        times = RequestTimes();
    } else if (!ReadInputTimes(szPath, times)) {
        DebugTrace("Process(LoadListItem) FAILED because file no longer exists");
        return LPROCESS_FAILED;
    }
    // A track request names no file, so there is nothing to delete or put aside.
    const bool bDelete = item.bDeleteOriginal && !bCdTrack;
    std::string szDat;
    switch (FindEarlierRecord(szPath, bCdTrack ? kNoEarlierLoad : times.tWrite, szDat)) {
        case Earlier::Loaded:
            DebugTrace("Process(LoadListItem) file already loaded so don't reload it");
            if (bDelete) {
                if (!AudioOnDisk(szDat)) {
                    return LPROCESS_FAILED;
                }
                DeleteInput(szPath);
            }
            return LPROCESS_SUCCEEDED;
        case Earlier::None:
            szDat = NewRecordPath();
            if (szDat.empty()) {
                DebugTrace("Process(LoadListItem) FAILED because no record can be named");
                return LPROCESS_FAILED;
            }
            break;
        case Earlier::Incomplete:
            break;
    }
    const std::string szWav = _ApplyNewFileExtension(szDat, ".wav");
    std::remove(szWav.c_str());
    // A record without its "loadfile" is never found again: every load would make another.
    if (!SettingsWriteString(szDat, "file", "loadfile", szPath) ||
        !SettingsWriteBool(szDat, "file", "loadcomplete", false)) {
        DebugTrace("Process(LoadListItem) FAILED because the record cannot be written");
        return LPROCESS_FAILED;
    }
    int r = SameExtension(szExt, ".dct") ? LoadDct(controller, szPath, szDat, szWav)
                                         : LoadAudio(controller, item, szExt, times, szDat);
    if (r == LPROCESS_SUCCEEDED) {
        return Finish(szDat, szPath, times.tWrite, bDelete);
    }
    if (r == LPROCESS_FAILED && bDelete) {
        Reject(szPath);
    }
    return r;
}
