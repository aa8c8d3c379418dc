/*
 * Takes whole-file open-file-description locks, which belong to the descriptor rather than the
 * process, and builds lock files on them. OfdLockPath opens or creates the file, locks it and
 * checks that it is still the file at the path. OfdUnlockPath removes the file while it is still
 * locked, and OfdPathLock ties the pair to an object's life.
 */
#include "runtime/OfdLock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"

int OfdLock(int fd, bool exclusive, bool wait) {
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // A length of 0 covers the file to its end, whatever its size later.
    lock.l_len = 0;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        // A conflicting lock can fail with EACCES or EAGAIN; both are answered as EAGAIN.
        return errno == EACCES ? EAGAIN : errno;
    }
}

void OfdUnlock(int fd) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &lock);
}

void CloseNoCancel(int fd) {
    int old = 0;
    // close is a cancellation point; with cancellation off, a pending pthread_cancel cannot act
    // inside it.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
    close(fd);
    pthread_setcancelstate(old, nullptr);
}

namespace {

bool SameFile(int fd, const std::string& path) {
    struct stat held {};
    struct stat current {};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &current) == 0 &&
           held.st_dev == current.st_dev && held.st_ino == current.st_ino;
}

}  // namespace

int OfdLockPath(const std::string& path, bool wait, int* error) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                      static_cast<mode_t>(FileCreationMode(path)));
        if (fd < 0) {
            *error = errno;
            return -1;
        }
        *error = OfdLock(fd, true, wait);
        if (*error != 0) {
            CloseNoCancel(fd);
            return -1;
        }
        // The previous holder may have removed the file between our open and our lock.
        if (SameFile(fd, path)) {
            return fd;
        }
        // Another locker removed, and maybe recreated, the file, so this retries with a fresh
        // open, up to 1000 times before answering EAGAIN.
        CloseNoCancel(fd);
    }
    *error = EAGAIN;
    return -1;
}

void OfdUnlockPath(const std::string& path, int fd) {
    // Removed while still locked: whoever opened the old file notices and retries.
    unlink(path.c_str());
    CloseNoCancel(fd);
}

OfdPathLock::OfdPathLock(const std::string& lockPath) : path_(lockPath) {
    int error = 0;
    fd_ = OfdLockPath(path_, true, &error);
    if (fd_ < 0) {
        DebugTrace("OfdPathLock no lock on %s (errno %d)", path_.c_str(), error);
    }
}

OfdPathLock::~OfdPathLock() {
    if (fd_ >= 0) {
        OfdUnlockPath(path_, fd_);
    }
}
