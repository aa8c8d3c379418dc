/*
 * Reads the incoming sources from the machine-wide store and provides the plain helpers a loader
 * applies to them: when an automatic source is due, which name patterns to list, how a file is
 * renamed while one computer holds it, how a remote name becomes a local one, and wildcard
 * matching. Only the first four functions touch the store; the rest work on the values passed to
 * them alone.
 */
#include "loading/IncomingSources.h"

#include <cctype>
#include <string_view>

#include "runtime/RegistryStore.h"

namespace {

constexpr const char* kIncoming = "Incoming";

std::string SourceKey(int iIndex) {
    return "Incoming" + std::to_string(iIndex);
}

}  // namespace

int IncomingSourceCount() {
    return RegistryReadInt(RegistryStore::Machine, kIncoming, "Count", 0);
}

// Each number missing from the store takes the default that the matching IncomingSource field
// carries, so a source never written reads as type and load mode -1.
IncomingSource ReadIncomingSource(int iIndex) {
    const std::string szKey = SourceKey(iIndex);
    auto Int = [&](const char* szName, int nDefault) {
        return RegistryReadInt(RegistryStore::Machine, szKey, szName, nDefault);
    };
    auto Text = [&](const char* szName) {
        return RegistryReadString(RegistryStore::Machine, szKey, szName);
    };
    IncomingSource source;
    source.iIndex = iIndex;
    source.nType = Int("Type", -1);
    source.nLoadMode = Int("LoadMode", -1);
    source.nCheckInterval = Int("CheckInterval", 30);
    source.nFileTypes = Int("FileTypes", 15);
    source.tLastCheck = Int("LastCheck", 1);
    source.szFolder = Text("Folder");
    source.szServer = Text("FTPServer");
    source.szUser = Text("UserName");
    source.szPassword = Text("Password");
    source.szDir = Text("Dir");
    return source;
}

void WriteIncomingLastCheck(int iIndex, long long tNow) {
    RegistryWriteInt(RegistryStore::Machine, SourceKey(iIndex), "LastCheck",
                     static_cast<int>(tNow));
}

bool IncomingSourceConfigured() {
    int nCount = IncomingSourceCount();
    for (int i = 0; i < nCount; ++i) {
        std::string szKey = SourceKey(i);
        if (RegistryHasValue(RegistryStore::Machine, szKey, "Type") &&
            RegistryHasValue(RegistryStore::Machine, szKey, "LoadMode")) {
            return true;
        }
    }
    return false;
}

bool IncomingSourceDue(long long tNow, long long tLastCheck, int nCheckIntervalMinutes,
                       long long tStatusTime) {
    long long nInterval = static_cast<long long>(nCheckIntervalMinutes) * 60;
    // Status files newer than the last check halve the wait, rounding up: a 1-minute interval of
    // 60 seconds becomes 30.
    if (tLastCheck < tStatusTime) {
        nInterval = (nInterval + 1) / 2;
    }
    if (tLastCheck == 0) {
        return true;
    }
    // With a last check at 1000 and an interval of 1800, a check is due from 2801 on, or at any
    // time before 1000 because the clock went back.
    return nInterval > 0 && (tNow > tLastCheck + nInterval || tNow < tLastCheck);
}

std::vector<std::string> IncomingPatterns(int nFileTypes) {
    std::vector<std::string> patterns;
    if (nFileTypes & 1) {
        patterns.push_back("*.dct");
    }
    if (nFileTypes & 2) {
        patterns.push_back("*.wav");
    }
    if (nFileTypes & 4) {
        patterns.push_back("*.mp3");
    }
    if (nFileTypes & 8) {
        patterns.push_back("*.aif");
        patterns.push_back("*.aiff");
    }
    return patterns;
}

std::string IncomingComputerTag(const std::string& szComputerName) {
    std::string szTag = szComputerName.substr(0, 20);
    for (char& c : szTag) {
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return szTag;
}

// Without a dot the whole name is kept and the extension is empty, so "notes" tagged "pc1" becomes
// "notes__pc1".
std::string IncomingLockedName(const std::string& szName, const std::string& szTag) {
    size_t iDot = szName.rfind('.');
    std::string szExtension = iDot == std::string::npos ? "" : szName.substr(iDot);
    return szName.substr(0, iDot) + "_" + szExtension + "_" + szTag;
}

// Cuts at the last dot, which in a locked name starts the old extension and the tag, then appends
// the given extension; a name with no dot is kept whole.
std::string IncomingRestoredName(const std::string& szLocked, const std::string& szExtension) {
    return szLocked.substr(0, szLocked.rfind('.')) + szExtension;
}

std::string IncomingSafeLocalName(std::string_view szRemoteName) {
    std::string szName(szRemoteName.empty() ? "_" : szRemoteName);
    for (size_t i = 0; i < szName.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(szName[i]);
        // Only the first character is tested for '.' or '-', so later dots and dashes stay.
        bool bLeading = i == 0 && (c == '.' || c == '-');
        if (bLeading || c < 0x20 || c == 0x7f || c == '/' || c == '\\') {
            szName[i] = '_';
        }
    }
    return szName;
}

bool FileNameMatches(std::string_view szName, std::string_view szPattern) {
    size_t iName = 0;
    size_t iPattern = 0;
    size_t iStarPattern = std::string_view::npos;
    size_t iStarName = 0;
    while (iName < szName.size()) {
        // A star is first taken to match nothing; its place in both strings is kept for
        // backtracking.
        if (iPattern < szPattern.size() && szPattern[iPattern] == '*') {
            iStarPattern = iPattern++;
            iStarName = iName;
        } else if (iPattern < szPattern.size() &&
                   (szPattern[iPattern] == '?' ||
                    std::tolower(static_cast<unsigned char>(szPattern[iPattern])) ==
                        std::tolower(static_cast<unsigned char>(szName[iName])))) {
            ++iPattern;
            ++iName;
        } else if (iStarPattern != std::string_view::npos) {
            iPattern = iStarPattern + 1;
            iName = ++iStarName;
        } else {
            return false;
        }
    }
    // The name is used up; only trailing stars may remain, so "*.dct*" still matches "a.dct".
    while (iPattern < szPattern.size() && szPattern[iPattern] == '*') {
        ++iPattern;
    }
    return iPattern == szPattern.size();
}
