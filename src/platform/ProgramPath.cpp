/*
 * Searches the PATH entries in order for a regular file named szName that is executable and
 * answers its full path; empty for an empty name, a name with a slash, an unset PATH or no match.
 */
#include "platform/ProgramPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

std::string FindProgramOnPath(const std::string& szName) {
    const char* szSearch = std::getenv("PATH");
    if (szName.empty() || szName.find('/') != std::string::npos || !szSearch) {
        return "";
    }
    std::string_view search(szSearch);
    // Running while iStart equals the size handles the last entry; the step past the end stops the
    // loop.
    for (size_t iStart = 0; iStart <= search.size();) {
        size_t iEnd = std::min(search.find(':', iStart), search.size());
        // An empty entry is the current folder, which a decoder for outside files never comes from.
        if (iEnd > iStart) {
            std::string szPath = std::string(search.substr(iStart, iEnd - iStart)) + "/" + szName;
            struct stat info {};
            if (stat(szPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(szPath.c_str(), X_OK) == 0) {
                return szPath;
            }
        }
        iStart = iEnd + 1;
    }
    return "";
}
