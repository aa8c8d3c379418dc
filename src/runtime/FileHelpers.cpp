/*
 * Small file and folder helpers over POSIX calls and LFile: bounded text reads, whole-file writes,
 * and a read-write stream created with the folder-dependent mode. They also list regular files,
 * check whether another process holds a file, and delete folders with their files. Listing and
 * file deletion skip names that start with a dot.
 */
#include "runtime/FileHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "runtime/DataFolders.h"
#include "runtime/FilePaths.h"
#include "runtime/LFile.h"
#include "runtime/OfdLock.h"

namespace {

// Reads at most limit bytes in 64 KiB steps, and a read error or end of file stops early with what
// was read. Only a failed open gives nullopt.
std::optional<std::string> ReadUpTo(const std::string& path, size_t limit) {
    LFile file;
    if (!file.Open(path, LFILE_READ, LFILE_SHARE_READ, LFileDisposition::OpenExisting)) {
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    while (text.size() < limit) {
        long got = file.Read(buffer, std::min(sizeof buffer, limit - text.size()));
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// Names directly in a folder, without "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    return names;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory's own type of the entry where it gives one; links are followed.
bool IsRegularFile(const std::string& folder, const dirent& entry) {
    // Only unknown types and symlinks cost a stat, which follows links so a link to a regular file
    // counts.
    if (entry.d_type == DT_REG) {
        return true;
    }
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) {
        return false;
    }
    struct stat st {};
    return stat(FilePathCat(folder, entry.d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> FolderFileNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.' && IsRegularFile(folder, *entry)) {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

std::optional<std::string> FileReadText(const std::string& path) {
    std::optional<std::string> text = ReadUpTo(path, kFileReadTextLimit);
    // An empty file reads like a missing one.
    if (text && text->empty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> FileReadAll(const std::string& path) {
    return ReadUpTo(path, static_cast<size_t>(-1));
}

bool FileWriteText(const std::string& path, std::string_view text) {
    LFile file;
    if (!file.Open(path, LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::CreateAlways)) {
        return false;
    }
    // Empty text counts as success, and a short write answers false.
    return text.empty() || file.Write(text.data(), text.size()) == static_cast<long>(text.size());
}

std::FILE* FileOpenReadWriteStream(const std::string& path, bool bTruncate) {
    // The mode comes from FileCreationMode, 0600 inside the data or user folder and 0666
    // elsewhere, before the umask.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (bTruncate ? O_TRUNC : 0),
                        static_cast<mode_t>(FileCreationMode(path)));
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* pFile = fdopen(fd, "r+b");
    if (pFile == nullptr) {
        close(fd);
    }
    return pFile;
}

bool FileInUse(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    bool inUse = false;
    // A holder elsewhere with an exclusive LFile open (also across the network).
    if (OfdLock(fd, false, false) == EAGAIN) {
        inUse = true;
    } else if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
    } else if (errno == EAGAIN || errno == EBUSY) {
        inUse = true;
    } else {
        // No leases here (not the owner, or a network file system).
        struct stat st {};
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // Without leases, a file changed in the last two seconds is taken as still being written.
        inUse = fstat(fd, &st) == 0 && now.tv_sec - st.st_mtim.tv_sec < 2;
    }
    CloseNoCancel(fd);
    return inUse;
}

bool DeleteFolderAndFiles(const std::string& folder) {
    for (const std::string& name : FolderEntries(folder)) {
        std::string path = FilePathCat(folder, name);
        // Subfolders and dot names are left in place, so rmdir fails unless the folder held only
        // such plain files.
        if (name[0] != '.' && !IsFolder(path)) {
            unlink(path.c_str());
        }
    }
    return rmdir(folder.c_str()) == 0;
}

bool DeleteFolderAndFilesRecursive(const std::string& folder) {
    for (const std::string& name : FolderEntries(folder)) {
        std::string path = FilePathCat(folder, name);
        // Only subfolders without a dot in their name are descended into.
        if (name.find('.') == std::string::npos && IsFolder(path)) {
            DeleteFolderAndFilesRecursive(path);
        }
    }
    return DeleteFolderAndFiles(folder);
}
