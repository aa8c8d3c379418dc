#pragma once

#include <string>
#include <vector>

// Dictations marked done or dispatched wait in the "Done" folder until they are purged. Any of
// them can be brought back into "Current", and with it into the list.

struct DoneDictation {
    std::string szDat;  // the record in "Done": what a row of the recover list stands for
    std::string szName;
    long nNumber = -1;
    long nDate = 0;
    std::string szSender;
    std::string szNotes;  // the notes preview, as the main list shows it
};

// The records of the folder, sorted by file name.
std::vector<DoneDictation> ListDoneDictations(const std::string& szDoneFolder);

// The local date "%.4d-%.2d-%.2d" of a record's "date"; empty for 0.
std::string DoneDateText(long nDate);

// Moves the dictation's own files (see RecordFiles) into szCurrentFolder, replacing files of the
// same name there. All or nothing: when a file cannot be moved, every file stays in "Done".
// Answers the record's path in szCurrentFolder, empty when the dictation stayed where it was.
std::string RecoverDictation(const std::string& szDoneDat, const std::string& szCurrentFolder);
