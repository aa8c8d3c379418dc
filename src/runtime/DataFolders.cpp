/*
 * Works out the data and user folders once from the environment and the password database. It
 * creates them, and any named subfolder, lazily under one mutex, remembering each created path so
 * creation runs once per path. New folders get mode 0700 inside either folder and 0777 elsewhere,
 * and the same test serves callers' files. It also checks the two folders' permission bits and
 * builds a chmod command line for the user.
 */
#include "runtime/DataFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "runtime/DebugLog.h"

namespace {

// created holds paths already made; a path is removed again when its creation fails.
struct Folders {
    bool computed = false;
    std::string data;
    std::string user;
    std::set<std::string> created;
};

std::mutex foldersMutex;
Folders folders;

// A lone '/' is kept: "/" stays "/" while "/a//" becomes "/a".
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// An absolute path from the environment, or empty.
std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    // Unset or relative values count as absent, so the fallbacks apply.
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return StripTrailingSlashes(value);
}

// Falls back from $HOME to the password entry's home directory, then to /tmp.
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

// The caller holds foldersMutex. Later environment changes are ignored until DataFoldersReset.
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

// Whether the path is the folder or lies below it, by name: the folders' own paths are what
// every caller builds on.
bool IsWithin(const std::filesystem::path& path, const std::string& folder) {
    const std::filesystem::path base = std::filesystem::path(folder).lexically_normal();
    // Compares path components rather than characters, so /a/bc is not within /a/b. Symlinks are
    // not resolved.
    auto [iBase, iRest] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    return iBase == base.end();
}

// With foldersMutex held.
bool IsPrivatePathLocked(const std::string& path) {
    std::error_code error;
    // A path that cannot be made absolute counts as not private.
    const std::filesystem::path whole = std::filesystem::absolute(path, error).lexically_normal();
    Compute();
    return !error && (IsWithin(whole, folders.data) || IsWithin(whole, folders.user));
}

bool IsPrivatePath(const std::string& path) {
    std::lock_guard lock(foldersMutex);
    return IsPrivatePathLocked(path);
}

// With foldersMutex held.
bool CreateFolderPathLocked(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    // Parents are created first; a parent's failure is ignored here and surfaces when this
    // folder's mkdir fails.
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        CreateFolderPathLocked(folder.substr(0, slash));
    }
    const mode_t mode = IsPrivatePathLocked(folder) ? 0700 : 0777;
    // EEXIST covers another process creating the folder meanwhile, and the second stat confirms it
    // is a directory.
    if (mkdir(folder.c_str(), mode) == 0 || errno == EEXIST) {
        return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

// Adds a word to a shell command line, in single quotes.
void AppendShellWord(std::string& line, const std::string& word) {
    // Each single quote becomes '\'' (close, escaped quote, reopen), so it's is passed as
    // 'it'\''s'.
    line += " '";
    for (char c : word) {
        if (c == '\'') {
            line += "'\\''";
        } else {
            line += c;
        }
    }
    line += '\'';
}

// Answers the folder, creating it the first time.
std::string Ensure(const std::string& folder) {
    // The caller holds foldersMutex. Only the first request for a path tries to create it; on
    // failure the path is forgotten so a later request retries, and the path is answered either
    // way.
    if (folders.created.insert(folder).second) {
        if (!CreateFolderPathLocked(folder)) {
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
    std::lock_guard lock(foldersMutex);
    return CreateFolderPathLocked(folder);
}

unsigned FolderCreationMode(const std::string& path) {
    return IsPrivatePath(path) ? 0700 : 0777;
}

unsigned FileCreationMode(const std::string& path) {
    return IsPrivatePath(path) ? 0600 : 0666;
}

std::vector<std::string> DataFoldersOpenToOthers() {
    std::vector<std::string> open;
    for (const std::string& folder : {DataFolder(), UserDataFolder()}) {
        struct stat st {};
        // Any group or other permission bit counts as open, and a folder that cannot be stat'ed is
        // not listed.
        if (stat(folder.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            open.push_back(folder);
        }
    }
    return open;
}

std::string DataFoldersPrivacyWarning() {
    const std::vector<std::string> open = DataFoldersOpenToOthers();
    if (open.empty()) {
        return {};
    }
    std::string text =
        "Other users of this computer can reach these Orvanta folders, which hold your "
        "dictations and settings:\n";
    std::string command = "chmod 700";
    for (const std::string& folder : open) {
        text.append("\n    ").append(folder);
        AppendShellWord(command, folder);
    }
    return text + "\n\nUnless the folders are shared on purpose, make them private with:\n\n    " +
           command;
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

// Clearing created as well makes the next request create the folders again.
void DataFoldersReset() {
    std::lock_guard lock(foldersMutex);
    folders = Folders{};
}
