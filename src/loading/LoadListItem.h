#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/LProcessController.h"

// One load request, stored as it is in the load queue file: 263 bytes, all zero before filling.
struct LoadListItem {
    char szLoadFilePath[260];
    uint8_t bDeleteOriginal;
    uint8_t uCdDrive;  // 0-based; .cda requests only
    uint8_t uCdTrack;  // 0-based; .cda requests only
};
static_assert(sizeof(LoadListItem) == 263);

// Why the path cannot be a load request, or null when it can: it is empty, it does not fit the
// 259 characters of the request (a cut path would name another file), or it holds a line break,
// which the record's "loadfile" cannot keep (the record would never be found again).
const char* LoadPathRefusal(const std::string& szPath);
// A request for a file; false when LoadPathRefusal refuses the path.
bool MakeLoadListItem(const std::string& szPath, bool bDeleteOriginal, LoadListItem& item);

// An input file's times in seconds since 1970: its last write, and its creation (the last write
// where the file system keeps no creation time).
struct InputTimes {
    long long tWrite = 0;
    long long tCreate = 0;
};
bool ReadInputTimes(const std::string& szPath, InputTimes& times);

// Loads the request's file into a dictation record in "Current": finds a record already made
// from the same file, or numbers a new one, converts the audio into its .wav, writes the record
// keys and tells the main window. A flagged input is deleted once loaded; one that cannot be
// loaded is moved into "Rejected" beside "Current", so that it is neither lost nor tried again.
int Process(LProcessController& controller, LoadListItem& item);

// Names a new dictation record in "Current" by the shared "number" counter, skipping numbers
// whose record or audio file exists, and gives the number taken. Empty when no free number
// turns up, the name does not fit a path or "Current" cannot be searched.
std::string NewRecordPath(int* pNumber = nullptr);

// The audio file types loaded besides .dct: the recorders' formats, then from "m4a" on what
// phones and messaging apps record.
inline constexpr const char* kLoadAudioExtensions[] = {
    "wav", "mp3", "ra",  "rm",   "ram", "au",  "wma", "asf",  "mp2", "mpga", "aif",  "sri", "dss",
    "vox", "msv", "dvf", "flac", "ogg", "aac", "m4a", "opus", "amr", "3gp",  "webm", "caf"};
// Whether the file's extension (any case) is .dct or one of kLoadAudioExtensions.
bool IsLoadableFile(const std::string& szPath);

// Where inputs that failed to load are kept.
std::string RejectedFolder();

// The complete records made from the path, in name order.
std::vector<std::string> LoadedRecordsOf(const std::string& szPath);
// The complete record made from the path as it was at its last write tWrite (ReadInputTimes),
// or "" when there is none.
std::string LoadedRecordOf(const std::string& szPath, long long tWrite);
