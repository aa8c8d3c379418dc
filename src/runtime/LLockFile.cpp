/*
 * Derives the lock path and takes an exclusive OFD lock through OfdLockPath. It keeps both the
 * descriptor and the path, so Unlock can hand them back to OfdUnlockPath.
 */
#include "runtime/LLockFile.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/DebugLog.h"
#include "runtime/FilePaths.h"
#include "runtime/OfdLock.h"

std::string LLockFile::LockPathFor(const std::string& path) {
    std::string extension = _GetFileExtension(path);
    // A dot file such as ".profile" has its whole name as its extension; replacing that would give
    // back the file itself, so ".lck" is appended.
    if (extension.empty() || extension == _GetFileFromPath(path) ||
        strcasecmp(extension.c_str(), ".lck") == 0) {
        return path + ".lck";
    }
    return _ApplyNewFileExtension(path, ".lck");
}

bool LLockFile::Lock(const std::string& path) {
    Unlock();
    std::string lockPath = LockPathFor(path);
    int error = 0;
    int fd = OfdLockPath(lockPath, false, &error);
    if (fd < 0) {
        if (error == EAGAIN) {
            return false;
        }
        DebugTrace("LLockFile::Lock cannot open the lock file: %s (errno %d)", lockPath.c_str(),
                   error);
        // Answers true without keeping a descriptor, so Held() stays false and Unlock does
        // nothing.
        return true;
    }
    // Stale content from an earlier holder is discarded; a failure is only traced and keeps the
    // lock.
    if (ftruncate(fd, 0) != 0) {
        DebugTrace("LLockFile::Lock cannot truncate %s", lockPath.c_str());
    }
    lockPath_ = lockPath;
    fd_ = fd;
    return true;
}

void LLockFile::Unlock() {
    if (fd_ >= 0) {
        OfdUnlockPath(lockPath_, fd_);
        fd_ = -1;
    }
}
