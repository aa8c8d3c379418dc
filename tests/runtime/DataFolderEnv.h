/*
 * Points both variables at folders under one TempFolder, and calls DataFoldersReset after setting
 * them and again after restoring them.
 */
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#include "TempFolder.h"
#include "runtime/DataFolders.h"

// Points ORVANTA_DATA_DIR and XDG_CONFIG_HOME at fresh folders for one test and puts the
// previous values back afterwards.
class DataFolderEnv {
public:
    // The old values are read in the initializers, before the setenv calls in the body.
    DataFolderEnv() : oldData_(Get("ORVANTA_DATA_DIR")), oldConfig_(Get("XDG_CONFIG_HOME")) {
        setenv("ORVANTA_DATA_DIR", (root_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        DataFoldersReset();
    }
    ~DataFolderEnv() {
        Put("ORVANTA_DATA_DIR", oldData_);
        Put("XDG_CONFIG_HOME", oldConfig_);
        DataFoldersReset();
    }
    std::string data() const { return root_ / "data"; }
    // The user folder lies under the config root.
    std::string user() const { return root_ / "config/Brannoch/Orvanta"; }

private:
    static std::optional<std::string> Get(const char* name) {
        const char* value = getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    // An empty optional unsets the variable, so a variable that was unset before ends unset.
    static void Put(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    TempFolder root_;
    std::optional<std::string> oldData_;
    std::optional<std::string> oldConfig_;
};
