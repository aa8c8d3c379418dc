#include "runtime/DataFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

#include "runtime/DebugLog.h"

namespace {

struct Folders {
    bool computed = false;
    std::string data;
    std::string user;
    std::set<std::string> created;
};

std::mutex foldersMutex;
Folders folders;

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// An absolute path from the environment, or empty.
std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return StripTrailingSlashes(value);
}

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) {
        return home;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return StripTrailingSlashes(found->pw_dir);
    }
    return "/tmp";
}

void Compute() {
    if (folders.computed) {
        return;
    }
    std::string data = AbsoluteEnv("ORVANTA_DATA_DIR");
    if (data.empty()) {
        std::string base = AbsoluteEnv("XDG_DATA_HOME");
        if (base.empty()) {
            base = HomeFolder() + "/.local/share";
        }
        data = base + "/Brannoch/Orvanta";
    }
    std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.empty()) {
        config = HomeFolder() + "/.config";
    }
    folders.data = data;
    folders.user = config + "/Brannoch/Orvanta";
    folders.computed = true;
}

// Answers the folder, creating it the first time.
std::string Ensure(const std::string& folder) {
    if (folders.created.insert(folder).second) {
        if (!CreateFolderPath(folder)) {
            DebugTrace("DataFolders cannot create %s (errno %d)", folder.c_str(), errno);
            folders.created.erase(folder);
        }
    }
    return folder;
}

std::string DataSub(const char* name) {
    std::lock_guard lock(foldersMutex);
    Compute();
    Ensure(folders.data);
    return Ensure(folders.data + "/" + name);
}

std::string UserSub(const std::string& name) {
    std::lock_guard lock(foldersMutex);
    Compute();
    Ensure(folders.user);
    return Ensure(folders.user + "/" + name);
}

}  // namespace

bool CreateFolderPath(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        CreateFolderPath(folder.substr(0, slash));
    }
    if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) {
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

std::string DataFolder() {
    std::lock_guard lock(foldersMutex);
    Compute();
    return Ensure(folders.data);
}

std::string CurrentFolder() {
    return DataSub("Current");
}

std::string DoneFolder() {
    return DataSub("Done");
}

std::string StatusFolder() {
    return DataSub("Status");
}

std::string SettingsFile() {
    return DataFolder() + "/settings.ini";
}

std::string UserDataFolder() {
    std::lock_guard lock(foldersMutex);
    Compute();
    return Ensure(folders.user);
}

std::string SharedDataSubFolder(const std::string& name) {
    return DataSub(name.c_str());
}

std::string UserDataSubFolder(const std::string& name) {
    return UserSub(name);
}

void DataFoldersReset() {
    std::lock_guard lock(foldersMutex);
    folders = Folders{};
}
