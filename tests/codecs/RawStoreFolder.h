#pragma once

#include <stdlib.h>

#include <string>

#include "codecs/TestFiles.h"
#include "runtime/DataFolders.h"

// A data folder and user folder of their own for one test, so that the stored raw settings
// (the machine-wide store) start empty and never touch the user's; the environment is put back
// afterwards. Tools the test runs inherit the folders.
class RawStoreFolder {
public:
    RawStoreFolder() {
        Save("ORVANTA_DATA_DIR", szOldData, bHadData);
        Save("XDG_CONFIG_HOME", szOldConfig, bHadConfig);
        setenv("ORVANTA_DATA_DIR", folder.File("data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
        DataFoldersReset();
    }
    ~RawStoreFolder() {
        Restore("ORVANTA_DATA_DIR", szOldData, bHadData);
        Restore("XDG_CONFIG_HOME", szOldConfig, bHadConfig);
        DataFoldersReset();
    }
    // A scratch file beside the two folders.
    std::string File(const std::string& szName) const { return folder.File(szName); }

private:
    static void Save(const char* szName, std::string& szValue, bool& bHad) {
        const char* p = getenv(szName);
        bHad = p != nullptr;
        szValue = bHad ? p : "";
    }
    static void Restore(const char* szName, const std::string& szValue, bool bHad) {
        if (bHad) {
            setenv(szName, szValue.c_str(), 1);
        } else {
            unsetenv(szName);
        }
    }

    TempFolder folder;
    std::string szOldData;
    std::string szOldConfig;
    bool bHadData = false;
    bool bHadConfig = false;
};
