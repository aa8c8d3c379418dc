/*
 * Lists the records in the Done folder with the fields the recover list shows, formats their
 * dates, and moves one dictation back into the Current folder. ListDoneDictations loads each
 * record once and adds its notes preview. RecoverDictation checks that the record still exists,
 * flushes it, moves its files and answers where it landed.
 */
#include "dictation/Recovery.h"

#include <filesystem>

#include "dictation/DictationRecord.h"
#include "runtime/Settings.h"

std::vector<DoneDictation> ListDoneDictations(const std::string& szDoneFolder) {
    std::vector<DoneDictation> dictations;
    for (const std::string& szDat : FolderRecords(szDoneFolder)) {
        const IniText record = SettingsLoad(szDat);
        // A missing number reads as -1 and a missing date as kRecordMissingDate. The preview comes
        // from the record's ".txt" companion.
        dictations.push_back({szDat, RecordString(record, kRecordName),
                              RecordInt(record, kRecordNumber, -1),
                              RecordInt(record, kRecordDate, kRecordMissingDate),
                              RecordString(record, kRecordSenderName),
                              NotesPreview(RecordCompanion(szDat, ".txt"))});
    }
    return dictations;
}

std::string DoneDateText(long nDate) {
    return nDate == 0 ? std::string() : RecordDateText(nDate);
}

std::string RecoverDictation(const std::string& szDoneDat, const std::string& szCurrentFolder) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(szDoneDat, error)) {
        return std::string();
    }
    // The record is read and written through Settings, so it is flushed before its files move.
    SettingsFlush(szDoneDat);
    if (!MoveRecordFilesWhole(szDoneDat, szCurrentFolder)) {
        return std::string();
    }
    // The folder joined with the record's file name, e.g. "Done/a.dat" into "Current" gives
    // "Current/a.dat".
    return (std::filesystem::path(szCurrentFolder) / std::filesystem::path(szDoneDat).filename())
        .string();
}
