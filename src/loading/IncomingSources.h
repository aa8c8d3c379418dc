#pragma once

#include <string>
#include <string_view>
#include <vector>

// The incoming sources of the machine-wide store: section "Incoming" holds "Count", source i
// is section "Incoming%d".
enum : int {
    INCOMING_TYPE_FOLDER = 0,
    INCOMING_TYPE_FTP = 1,
    INCOMING_MANUAL_ONE = 0,  // "Manual one at a time"
    INCOMING_MANUAL_ALL = 1,  // "Manual all files"
    INCOMING_AUTOMATIC = 2,   // "Automatic all files"
};

struct IncomingSource {
    int iIndex = 0;
    int nType = -1;
    int nLoadMode = -1;
    int nCheckInterval = 30;  // minutes
    int nFileTypes = 15;      // bit 0 dct, 1 wav, 2 mp3, 3 aif
    long long tLastCheck = 1;
    std::string szFolder;
    std::string szServer;
    std::string szUser;
    std::string szPassword;
    std::string szDir;
};

int IncomingSourceCount();
IncomingSource ReadIncomingSource(int iIndex);
void WriteIncomingLastCheck(int iIndex, long long tNow);
// Whether any source has both "Type" and "LoadMode" set ("Load Now" needs one).
bool IncomingSourceConfigured();

// Whether an automatic source is due: a check comes after the interval, or after half of it
// once the status files changed since the last check; at once when the last check is 0 or the
// clock went back. An interval of 0 or less checks only when the last check is 0.
bool IncomingSourceDue(long long tNow, long long tLastCheck, int nCheckIntervalMinutes,
                       long long tStatusTime);

// The patterns of the file types, in the order they are tried.
std::vector<std::string> IncomingPatterns(int nFileTypes);

// The computer's name as a tag in locked file names: at most 20 characters, lower case, each
// space replaced by '_'.
std::string IncomingComputerTag(const std::string& szComputerName);
// "report.dct" locked by the computer tagged "pc1": "report_.dct_pc1".
std::string IncomingLockedName(const std::string& szName, const std::string& szTag);
// A locked name given back its extension ("report_.dct_pc1" with ".dct": "report_.dct").
std::string IncomingRestoredName(const std::string& szLocked, const std::string& szExtension);

// A name for the local copy of a fetched file: whatever could lead outside the folder it is
// written into, hide it, or pass for an option to a program is replaced by '_' (path
// separators, control characters, a leading '.' or '-'); an empty name becomes "_".
std::string IncomingSafeLocalName(std::string_view szRemoteName);

// Whether a file name matches a pattern of '*' and '?', letters compared without regard to
// case (recorders name their files in capitals or not, as they please).
bool FileNameMatches(std::string_view szName, std::string_view szPattern);
