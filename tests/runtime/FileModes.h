#pragma once

// Permission bits of what the code under test created, and the check that a folder tree is the
// user's alone.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The permission bits, or 07777 + 1 when the path is missing.
inline unsigned FileMode(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 010000;
}

// Every file below the folder (and the folder itself) that is not private, with its mode in
// octal: files must be 0600, folders 0700. Empty when the whole tree is private.
inline std::vector<std::string> NotPrivate(const std::string& folder) {
    std::vector<std::string> found;
    auto check = [&found](const std::filesystem::path& path, bool bFolder) {
        const unsigned mode = FileMode(path.string());
        if (mode != (bFolder ? 0700u : 0600u)) {
            char szMode[8];
            std::snprintf(szMode, sizeof szMode, "%04o", mode);
            found.push_back(path.string() + " " + szMode);
        }
    };
    check(folder, true);
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        check(entry.path(), entry.is_directory());
    }
    return found;
}

// The umask for one test; the old one comes back at the end.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};
