#include "runtime/OfdLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/DebugLog.h"

int OfdLock(int fd, bool exclusive, bool wait) {
    struct flock lock {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EACCES ? EAGAIN : errno;
    }
}

void OfdUnlock(int fd) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &lock);
}

OfdPathLock::OfdPathLock(const std::string& lockPath) : path_(lockPath) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            DebugTrace("OfdPathLock cannot open %s (errno %d)", path_.c_str(), errno);
            return;
        }
        int error = OfdLock(fd, true, true);
        if (error != 0) {
            DebugTrace("OfdPathLock no lock on %s (errno %d)", path_.c_str(), error);
            close(fd);
            return;
        }
        // The previous holder may have removed the file between our open and our lock.
        struct stat held {
        }, current{};
        if (fstat(fd, &held) == 0 && stat(path_.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
            fd_ = fd;
            return;
        }
        close(fd);
    }
    DebugTrace("OfdPathLock gave up on %s", path_.c_str());
}

OfdPathLock::~OfdPathLock() {
    if (fd_ >= 0) {
        // Removed while still locked: a waiter that opened the old file notices and retries.
        unlink(path_.c_str());
        close(fd_);
    }
}
