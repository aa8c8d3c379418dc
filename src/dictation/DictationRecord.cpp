/*
 * Reads and writes the files of dictations kept as INI records: values of a record's sections, the
 * set of files a record owns by base-name prefix, deleting and moving that set between folders,
 * notes text, and the texts shown for dates, durations and priorities. OwnerBase decides ownership
 * over the base names of the folder's records, so listing, deleting and moving agree on which
 * files go with a record. Callers acting on many rows pass in one folder listing, and these
 * functions erase from it the names they delete or move, so the same listing serves the rebuild.
 */
#include "dictation/DictationRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "dictation/RecordText.h"
#include "runtime/FileHelpers.h"
#include "runtime/FilePaths.h"
#include "runtime/Settings.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kNotesPreviewBytes = 127;
// Seconds from 1601-01-01 (the Windows file-time epoch) to 1970-01-01.
constexpr long long kFileTimeEpochOffset = 11644473600LL;
// 2^32 file-time units of 100 ns are about 429.5 s, so a day of 86,400 s is about 201.2 of them,
// rounded down to 201.
constexpr int kFileTimeHighPerDay = 201;

// snprintf cuts a result longer than the 64-byte buffer instead of overrunning it.
std::string FormatText(const char* format, int a, int b, int c) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, a, b, c);
    return buffer;
}

// Breaks a record's seconds-since-1970 date into local calendar fields with the POSIX localtime_r.
std::tm LocalTime(long date) {
    const std::time_t seconds = date;
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// The file name without its folder and last extension: "/a/00000005.dat" gives "00000005".
std::string BaseName(const std::string& datPath) {
    return fs::path(datPath).stem().string();
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

constexpr std::string_view kRecordExtension = ".dat";

// A name counts only when it is longer than ".dat" and ends in it in any letter case, so "X.DAT"
// is a record and ".dat" alone is not.
bool IsRecordName(const std::string& name) {
    return name.size() > kRecordExtension.size() &&
           EqualsNoCase(std::string_view(name).substr(name.size() - kRecordExtension.size()),
                        kRecordExtension);
}

// The longest record base name of the folder that begins the file's name.
std::string OwnerBase(const std::string& fileName, const std::vector<std::string>& bases) {
    std::string owner;
    for (const auto& base : bases) {
        // Strictly longer wins: of bases "Welcome" and "WelcomeBack", "WelcomeBack.wav" goes to
        // "WelcomeBack" and "Welcome.wav" to "Welcome"; with no matching base the result is the
        // empty string.
        if (base.size() > owner.size() && StartsWith(fileName, base)) {
            owner = base;
        }
    }
    return owner;
}

// Removes a file of the target's name first; across file systems, where rename cannot go,
// copies and removes the original.
bool MoveFileReplacing(const fs::path& file, const fs::path& target) {
    // The result of removing the target is not checked, since a missing target is the usual case;
    // rename then sets the error_code afresh.
    std::error_code error;
    fs::remove(target, error);
    fs::rename(file, target, error);
    if (!error) {
        return true;
    }
    // Cleared so that only the copy's own outcome decides the answer.
    error.clear();
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, error);
    if (error) {
        return false;
    }
    fs::remove(file, error);
    return true;
}

// The folder part of a record's path, as fs::path gives it.
std::string FolderOf(const std::string& datPath) {
    return fs::path(datPath).parent_path().string();
}

// A name of a folder listing taken out of it; the listing's order does not matter.
void EraseName(std::vector<std::string>& names, const std::string& name) {
    // The last name is swapped into the hole and popped, in constant time; FolderRecordsAmong
    // sorts afterwards, so the changed order does no harm.
    const auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) {
        *it = std::move(names.back());
        names.pop_back();
    }
}

// Full paths as fs::path joins them, built as strings: a list of 10,000 records is rebuilt
// from them after every done.
std::vector<std::string> RecordPaths(const std::string& folder,
                                     const std::vector<std::string>& names) {
    // A slash is added only when the folder is non-empty and lacks one; an empty folder leaves
    // bare names. The paths must match FindRow's exact comparison.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const auto& name : names) {
        paths.push_back(prefix + name);
    }
    return paths;
}

}  // namespace

std::string RecordString(const IniText& record, const char* key, const char* def) {
    const auto value = record.Get(kRecordSection, key);
    // A missing key returns def as given, without the cut and conversion that stored values get.
    return value ? SettingsCutText(TextFromRecordBytes(*value)) : std::string(def);
}

int RecordInt(const IniText& record, const char* key, int def) {
    const auto value = record.Get(kRecordSection, key);
    return value ? SettingsParseInt(*value, def) : def;
}

std::string ReadRecordString(const std::string& datPath, const char* key, const char* def) {
    return RecordString(SettingsLoad(datPath), key, def);
}

int ReadRecordInt(const std::string& datPath, const char* key, int def) {
    // Reads only this value through SettingsReadInt, instead of loading the whole record as
    // ReadRecordString does.
    return SettingsReadInt(datPath, kRecordSection, key, def);
}

int AttachmentCount(const IniText& record) {
    const auto value = record.Get(kAttachmentsSection, kAttachmentsCount);
    // A missing count reads as 0.
    return value ? SettingsParseInt(*value, 0) : 0;
}

int AttachmentCount(const std::string& datPath) {
    return AttachmentCount(SettingsLoad(datPath));
}

std::string AttachmentPath(const std::string& datPath, int index) {
    const std::string name =
        SettingsReadString(datPath, kAttachmentsSection, SettingsItemKey("", index));
    return RecordCompanion(datPath, name);
}

std::string StatusListText(int row, int rowCount) {
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "List %d of %d", row, rowCount);
    return buffer;
}

std::string RecordFileName(long number) {
    constexpr long kNames = 100000000;
    char buffer[16];
    // The double modulo maps negatives into range too: 5 gives "00000005.dat", 123456789 gives
    // "23456789.dat" and -1 gives "99999999.dat"; twelve characters fit the 16-byte buffer.
    std::snprintf(buffer, sizeof(buffer), "%.8ld.dat", ((number % kNames) + kNames) % kNames);
    return buffer;
}

std::string RecordCompanion(const std::string& datPath, const std::string& extension) {
    return _ApplyNewFileExtension(datPath, extension);
}

std::vector<std::string> RecordFiles(const std::string& datPath) {
    return RecordFilesAmong(datPath, FolderFileNames(FolderOf(datPath)));
}

std::vector<std::string> RecordFilesAmong(const std::string& datPath,
                                          const std::vector<std::string>& names) {
    const std::string base = BaseName(datPath);
    const fs::path folder = fs::path(datPath).parent_path();
    // Only a record whose base name begins with B can own a file that does.
    std::vector<std::string> candidates;
    std::copy_if(names.begin(), names.end(), std::back_inserter(candidates),
                 [&](const std::string& name) { return StartsWith(name, base); });
    // Sorting the candidates makes the result come out sorted by name.
    std::sort(candidates.begin(), candidates.end());
    // The record's own base is present even when the listing lacks its ".dat". Its own ".dat" adds
    // the same base again, which OwnerBase's strict comparison ignores.
    std::vector<std::string> bases{base};
    for (const auto& name : candidates) {
        if (IsRecordName(name)) {
            bases.push_back(BaseName(name));
        }
    }
    std::vector<std::string> own;
    for (const auto& name : candidates) {
        // With base "Welcome" and both "Welcome.dat" and "WelcomeBack.dat" listed,
        // "WelcomeBack.wav" has owner "WelcomeBack" and is left out.
        if (OwnerBase(name, bases) == base) {
            own.push_back((folder / name).string());
        }
    }
    return own;
}

void DeleteRecordFiles(const std::string& datPath) {
    std::vector<std::string> names = FolderFileNames(FolderOf(datPath));
    DeleteRecordFiles(datPath, names);
}

void DeleteRecordFiles(const std::string& datPath, std::vector<std::string>& names) {
    std::error_code error;
    // The listing loses a name only when remove reports the file gone; a file that stays keeps its
    // name, so the rebuild still lists its record.
    for (const auto& file : RecordFilesAmong(datPath, names)) {
        if (fs::remove(file, error)) {
            EraseName(names, fs::path(file).filename().string());
        }
    }
}

void MoveRecordFiles(const std::string& datPath, const std::string& folder,
                     std::vector<std::string>& names) {
    // Only files that reached folder leave the shared listing; a file that could not be moved
    // keeps its name, and its record stays in the list.
    for (const auto& file : RecordFilesAmong(datPath, names)) {
        const std::string name = fs::path(file).filename().string();
        if (MoveFileReplacing(file, fs::path(folder) / name)) {
            EraseName(names, name);
        }
    }
}

bool MoveRecordFilesWhole(const std::string& datPath, const std::string& folder) {
    const std::vector<std::string> files = RecordFiles(datPath);
    for (size_t i = 0; i < files.size(); ++i) {
        if (!MoveFileReplacing(files[i], fs::path(folder) / fs::path(files[i]).filename())) {
            // i-- > 0 walks back from the file before the failed one: when the third file (i 2)
            // fails, files 1 and 0 return to their places; failures of these moves back are not
            // reported.
            while (i-- > 0) {
                MoveFileReplacing(fs::path(folder) / fs::path(files[i]).filename(), files[i]);
            }
            return false;
        }
    }
    return true;
}

bool RecordOwnsFileName(const std::string& datPath, const std::string& fileName) {
    const std::string base = BaseName(datPath);
    if (!StartsWith(fileName, base)) {
        return false;
    }
    std::vector<std::string> bases{base};
    // Every record of the folder is taken as a base, not only those beginning with base. The owner
    // comes out the same: any base longer than base that prefixes fileName must itself begin with
    // base.
    for (const auto& record : FolderRecords(FolderOf(datPath))) {
        bases.push_back(BaseName(record));
    }
    return OwnerBase(fileName, bases) == base;
}

std::vector<std::string> FolderRecords(const std::string& folder) {
    return FolderRecordsAmong(folder, FolderFileNames(folder));
}

std::vector<std::string> FolderRecordsAmong(const std::string& folder,
                                            const std::vector<std::string>& names) {
    std::vector<std::string> records;
    // Keeps only the names that pass IsRecordName; the sort makes the paths come out in name
    // order.
    std::copy_if(names.begin(), names.end(), std::back_inserter(records), IsRecordName);
    std::sort(records.begin(), records.end());
    return RecordPaths(folder, records);
}

std::string ReadNotes(const std::string& txtPath) {
    // A missing or unreadable file reads as no bytes; with no zero byte, find gives npos and
    // substr keeps everything.
    const std::string bytes = FileReadAll(txtPath).value_or(std::string());
    return TextFromRecordBytes(bytes.substr(0, bytes.find('\0')));
}

// c_str guarantees a zero after the last character, so the view of size()+1 bytes includes it:
// "ab" writes three bytes.
bool WriteNotes(const std::string& txtPath, const std::string& text) {
    // The terminating zero belongs to the file.
    return FileWriteText(txtPath, std::string_view(text.c_str(), text.size() + 1));
}

std::string NotesPreview(const std::string& txtPath) {
    std::ifstream in(txtPath, std::ios::binary);
    std::string bytes(kNotesPreviewBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Shrunk to what read delivered: a 10-byte file gives 10 bytes, and a failed open gives none.
    bytes.resize(static_cast<size_t>(in.gcount()));
    // With no zero byte, find gives npos and min keeps the full length.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    // Bytes under 0x20 become blanks; the unsigned cast keeps bytes of 0x80 and up, which are
    // negative as signed char, out of this test.
    std::replace_if(
        bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; },
        ' ');
    if (IsValidUtf8(bytes)) {
        return bytes;
    }
    // The 127-byte cut may have split a UTF-8 letter; that alone does not make it Windows-1252.
    const std::string whole = CutUtf8(bytes, bytes.size() - 1);
    // When the shortened text is still not UTF-8, the whole cut is converted as Windows-1252.
    return IsValidUtf8(whole) ? whole : Windows1252ToUtf8(bytes);
}

const char* PriorityText(int priority) {
    // 33 gives "Low", 34 "Normal", 75 "High".
    if (priority >= 75) {
        return "High";
    }
    return priority > 33 ? "Normal" : "Low";
}

long ArrivalKey(long date, int priority) {
    // At 864 s a point, 100 points are a full day: a priority-50 record dated 100,000 gets key
    // 56,800 and sorts before a priority-0 record dated 60,000.
    return date - static_cast<long>(priority) * 864;
}

std::string RecordDateText(long date) {
    const std::tm local = LocalTime(date);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    return FormatText("%.4d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string RecordTimeText(long date) {
    const std::tm local = LocalTime(date);
    return FormatText("%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
}

long RecordingStartTenths(long date) {
    const std::tm local = LocalTime(date);
    // 09:30:15 local gives (9*3600 + 30*60 + 15) * 10 = 342,150.
    return (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 10L;
}

std::string DurationText(long milliseconds) {
    // Partial seconds are dropped and minutes are never folded into hours: 125,400 ms gives
    // "02:05" and 3,700,000 ms gives "61:40".
    const long seconds = milliseconds / 1000;
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.2ld:%.2ld", seconds / 60, seconds % 60);
    return buffer;
}

unsigned long FileTimeHigh(std::time_t seconds) {
    // The epoch shift and the scaling to 100 ns steps are done in unsigned 64 bits, then only the
    // top 32 bits are kept.
    const auto fileTime =
        static_cast<unsigned long long>(seconds + kFileTimeEpochOffset) * 10000000ULL;
    return static_cast<unsigned long>(fileTime >> 32);
}

void PurgeDoneFolder(const std::string& folder, int deleteDays, std::time_t now) {
    if (deleteDays <= 0) {
        return;
    }
    // Signed 64-bit arithmetic lets the threshold fall below zero without wrapping; 30 days
    // subtract 6,030 units, about 2,589,900 s.
    const long long threshold = static_cast<long long>(FileTimeHigh(now)) -
                                static_cast<long long>(deleteDays) * kFileTimeHighPerDay;
    std::error_code error;
    for (const auto& name : FolderFileNames(folder)) {
        const fs::path file = fs::path(folder) / name;
        // The error_code overload reports instead of throwing: files whose write time cannot be
        // read are skipped, and remove failures are not looked at.
        const auto written = fs::last_write_time(file, error);
        if (error) {
            continue;
        }
        // file_clock is converted to the system clock so the time is comparable with now, a
        // time_t.
        const auto seconds =
            std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
        // Strictly older than the threshold: a file in the threshold's own unit is kept.
        if (static_cast<long long>(FileTimeHigh(seconds)) < threshold) {
            fs::remove(file, error);
        }
    }
}
