#pragma once

// What the fuzz targets over files and texts share: a private data folder of their own, so a run
// never touches a user's dictations or settings, and a check that names what failed. Include it in
// one file of a target only: it defines the target's initialisation.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/DataFolders.h"

inline void UseFuzzDataFolder() {
    if (!getenv("ORVANTA_DATA_DIR")) {
        static std::string szFolder =
            (std::filesystem::temp_directory_path() / "orvanta-fuzz-XXXXXX").string();
        setenv("ORVANTA_DATA_DIR", mkdtemp(szFolder.data()), 1);
        static std::string szConfig = szFolder + "/config";
        setenv("XDG_CONFIG_HOME", szConfig.c_str(), 1);
    }
    DataFoldersReset();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseFuzzDataFolder();
    return 0;
}

// Ends the run with the broken promise named, so a crash file says what it shows.
inline void Require(bool bHolds, const char* szPromise) {
    if (!bHolds) {
        std::fprintf(stderr, "broken: %s\n", szPromise);
        std::abort();
    }
}
