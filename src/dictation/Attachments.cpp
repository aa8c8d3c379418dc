/*
 * Keeps files attached to a dictation record: each name is made safe and owned by the record, the
 * file is copied beside the record, and the name is listed in the record's attachments section.
 * Paths are always rebuilt from the record and a listed name. AttachmentFile refuses names that
 * could reach other files, so removal deletes nothing it would not open. Adding creates the file
 * before listing it and removing unlists before deleting; a failure after the new file exists
 * removes it again.
 */
#include "dictation/Attachments.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "dictation/DictationRecord.h"
#include "dictation/RecordText.h"
#include "runtime/FilePaths.h"
#include "runtime/LFile.h"
#include "runtime/LReplacementFile.h"
#include "runtime/Settings.h"

namespace fs = std::filesystem;

namespace {

// A byte limit on the stored name, and the size of each block copied between files.
constexpr size_t kStoredNameMax = 226;
constexpr size_t kCopyChunk = 32768;
// "_" put before a name that another record would claim; a folder would need this many records
// built to claim every form for the add to give up.
constexpr int kClaimedTries = 8;

// The length of the UTF-8 sequence that begins with uLead, in a text known to be valid.
size_t Utf8SequenceLength(uint8_t uLead) {
    // 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4; a continuation byte is never a lead in valid text.
    return uLead < 0x80 ? 1 : uLead < 0xE0 ? 2 : uLead < 0xF0 ? 3 : 4;
}

// C0 and C1 control characters and DEL, as UTF-8 sequences.
bool IsControlSequence(std::string_view szSequence) {
    // U+0080..U+009F are encoded as 0xC2 0x80 .. 0xC2 0x9F, which the two-byte test catches.
    uint8_t uLead = uint8_t(szSequence[0]);
    if (szSequence.size() == 1) {
        return uLead < 0x20 || uLead == 0x7F;
    }
    return szSequence.size() == 2 && uLead == 0xC2 && uint8_t(szSequence[1]) < 0xA0;
}

bool EndsWithNoCase(std::string_view szName, std::string_view szEnd) {
    return szName.size() >= szEnd.size() &&
           EqualsNoCase(szName.substr(szName.size() - szEnd.size()), szEnd);
}

// Beside the record, a "*.dat" file is listed as another dictation, and "_<n>.owf" is where
// track n is kept.
bool NamesARecordFile(std::string_view szName) {
    if (EndsWithNoCase(szName, ".dat")) {
        return true;
    }
    if (!EndsWithNoCase(szName, ".owf") || szName.size() < 6 || szName[0] != '_') {
        return false;
    }
    // The digits between "_" and ".owf": "_12.owf" gives "12". The size check is what rules out
    // "_.owf", whose empty digit run would pass all_of.
    std::string_view szNumber = szName.substr(1, szName.size() - 5);
    return std::all_of(szNumber.begin(), szNumber.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Appended to the base name, the name gives one of the record's own files.
bool NamesOwnFile(std::string_view szName) {
    return NamesARecordFile(szName) || EqualsNoCase(szName, ".wav") || EqualsNoCase(szName, ".txt");
}

std::string FileNameIn(const std::string& szDat, const std::string& szName) {
    // Only the file name part of the companion path, which is what RecordOwnsFileName is asked
    // about.
    return _GetFileFromPath(RecordCompanion(szDat, szName));
}

bool CopyInto(const std::string& szSource, LFile& destination) {
    LFile source;
    if (!source.Open(szSource, LFILE_READ, LFILE_SHARE_READ, LFileDisposition::OpenExisting)) {
        return false;
    }
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        const long nRead = source.Read(buffer.data(), buffer.size());
        // A read of 0 is the end of the source and counts as success; a negative read or a short
        // write fails. The destination stays open for the caller to close.
        if (nRead <= 0) {
            return nRead == 0;
        }
        if (destination.Write(buffer.data(), size_t(nRead)) != nRead) {
            return false;
        }
    }
}

// The name a new attachment takes: its stored name, made the record's own.
std::string NewAttachmentName(const std::string& szDat, const std::string& szSource) {
    std::string szName = AttachmentStoredName(fs::path(szSource).filename().string());
    // Each try puts one more "_" in front and cleans the name again, so the cut and the
    // record-name checks still hold: "1.owf" becomes "_1_owf" on the second try.
    for (int i = 0; i < kClaimedTries; ++i) {
        if (RecordOwnsFileName(szDat, FileNameIn(szDat, szName))) {
            return szName;
        }
        szName = AttachmentStoredName("_" + szName);
    }
    // Empty when none of the tries names a file the record owns.
    return std::string();
}

// Lists the name when it is not listed yet.
bool ListAttachment(const std::string& szDat, const std::string& szName) {
    return SettingsUpdate(szDat, [&](IniText& record) {
        const int nCount = AttachmentCount(record);
        for (int i = 0; i < nCount; ++i) {
            // A name already listed leaves the record as it is and counts as success.
            if (record.Get(kAttachmentsSection, std::to_string(i)) == szName) {
                return true;
            }
        }
        // A new name goes at position "count", which is then raised by one.
        return record.Set(kAttachmentsSection, std::to_string(nCount), szName) &&
               record.Set(kAttachmentsSection, kAttachmentsCount, std::to_string(nCount + 1));
    });
}

}  // namespace

std::string AttachmentStoredName(std::string_view szDisplayName) {
    std::string szName = TextFromRecordBytes(szDisplayName);
    if (szName.empty() || szName[0] == '.') {
        szName = "Default" + szName;
    }
    std::string szStored;
    for (size_t i = 0; i < szName.size();) {
        // The min keeps a sequence cut short at the end of the text inside the text.
        size_t uLength = std::min(Utf8SequenceLength(uint8_t(szName[i])), szName.size() - i);
        std::string_view szSequence(szName.data() + i, uLength);
        bool bSeparator = szSequence == "/" || szSequence == "\\";
        // A dot is replaced when either neighbour is a dot: "a..b" becomes "a__b", while the
        // single dot of "a.b" stays.
        bool bDotRun = szSequence == "." && ((i + 1 < szName.size() && szName[i + 1] == '.') ||
                                             (i > 0 && szName[i - 1] == '.'));
        bool bReplace = bSeparator || bDotRun || IsControlSequence(szSequence);
        // The cut falls between whole sequences, so no character is ever split.
        if (szStored.size() + szSequence.size() > kStoredNameMax) {
            break;
        }
        szStored += bReplace ? std::string_view("_") : szSequence;
        i += szSequence.size();
    }
    if (NamesARecordFile(szStored)) {
        // NamesARecordFile holds only for names ending in ".dat" or ".owf", so the dot exists:
        // "notes.DAT" becomes "notes_DAT".
        szStored[szStored.rfind('.')] = '_';
    }
    return szStored;
}

std::vector<std::string> AttachmentNames(const std::string& szDat) {
    const IniText record = SettingsLoad(szDat);
    std::vector<std::string> names;
    const int nCount = AttachmentCount(record);
    for (int i = 0; i < nCount; ++i) {
        names.push_back(
            SettingsCutText(record.Get(kAttachmentsSection, std::to_string(i)).value_or("")));
    }
    return names;
}

std::string AttachmentFile(const std::string& szDat, const std::string& szName) {
    const bool bLeavesFolder = std::any_of(szName.begin(), szName.end(), IsPathSeparator);
    // Rejects empty names, names with a separator, names that would form the record's own audio,
    // notes, record or track file, and files the record does not own. "x.wav" can pass, but ".wav"
    // cannot.
    if (szName.empty() || bLeavesFolder || NamesOwnFile(szName) ||
        !RecordOwnsFileName(szDat, FileNameIn(szDat, szName))) {
        return std::string();
    }
    return RecordCompanion(szDat, szName);
}

std::string AttachmentSizeText(const std::string& szFile) {
    std::error_code error;
    // An empty path skips the size query and gives 0, as does any error.
    const auto nBytes = szFile.empty() ? 0 : fs::file_size(szFile, error);
    char szText[32];
    std::snprintf(szText, sizeof(szText), "%llu KB",
                  error ? 0ULL : static_cast<unsigned long long>((nBytes + 1023) / 1024));
    return szText;
}

AttachResult AddAttachment(const std::string& szDat, const std::string& szSource) {
    const std::string szName = NewAttachmentName(szDat, szSource);
    if (szName.empty()) {
        return AttachResult::Failed;
    }
    const std::string szFile = RecordCompanion(szDat, szName);
    LFile destination;
    if (!destination.Open(szFile, LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::CreateNew)) {
        // CreateNew fails on an existing file. That file is reported as already attached, and it
        // is neither changed nor listed again here.
        return destination.Error() == LFileError::AlreadyExists ? AttachResult::AlreadyAttached
                                                                : AttachResult::Failed;
    }
    // Dictations are confidential, whoever may read the file it came from.
    std::error_code error;
    // Narrowed before any byte is copied, so the contents are only ever written into an owner-only
    // file.
    fs::permissions(szFile, fs::perms::owner_read | fs::perms::owner_write, error);
    const bool bCopied = !error && CopyInto(szSource, destination);
    destination.Close();
    // A failed copy or listing deletes the new file, so no unlisted copy stays behind.
    if (!bCopied || !ListAttachment(szDat, szName)) {
        fs::remove(szFile, error);
        return AttachResult::Failed;
    }
    return AttachResult::Added;
}

bool RemoveAttachments(const std::string& szDat, const std::vector<int>& positions) {
    const std::vector<std::string> names = AttachmentNames(szDat);
    // A set drops repeated positions; positions outside the list are skipped below.
    const std::set<int> removed(positions.begin(), positions.end());
    std::vector<std::string> kept;
    for (int i = 0; i < int(names.size()); ++i) {
        if (!removed.count(i)) {
            kept.push_back(names[size_t(i)]);
        }
    }
    const bool bWritten = SettingsUpdate(szDat, [&](IniText& record) {
        // Every old numbered key goes before the kept names are written from 0, so no stale entry
        // past the new count survives.
        for (size_t i = 0; i < names.size(); ++i) {
            record.DeleteKey(kAttachmentsSection, std::to_string(i));
        }
        for (size_t i = 0; i < kept.size(); ++i) {
            if (!record.Set(kAttachmentsSection, std::to_string(i), kept[i])) {
                return false;
            }
        }
        return record.Set(kAttachmentsSection, kAttachmentsCount, std::to_string(kept.size()));
    });
    if (!bWritten) {
        return false;
    }
    // Files go only after the list is written. A name still kept at another position shares the
    // file and is left alone. AttachmentFile stops unsafe names from deleting anything, and failed
    // deletions do not change the result.
    for (const int i : removed) {
        if (i < 0 || i >= int(names.size()) ||
            std::find(kept.begin(), kept.end(), names[size_t(i)]) != kept.end()) {
            continue;
        }
        const std::string szFile = AttachmentFile(szDat, names[size_t(i)]);
        std::error_code error;
        if (!szFile.empty()) {
            fs::remove(szFile, error);
        }
    }
    return true;
}

bool SaveAttachmentCopy(const std::string& szFile, const std::string& szTarget) {
    LReplacementFile replacement(szTarget);
    LFile destination;
    // The copy goes to a newly created temporary file; Commit is reached only when the whole copy
    // succeeded.
    if (!destination.Open(replacement.TempPath(), LFILE_WRITE, LFILE_SHARE_NONE,
                          LFileDisposition::CreateNew)) {
        return false;
    }
    const bool bCopied = CopyInto(szFile, destination);
    destination.Close();
    return bCopied && replacement.Commit(false);
}
