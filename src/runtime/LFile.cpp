/*
 * Turns access, sharing and disposition requests into POSIX open flags plus an OFD lock. Open
 * picks the lock kind, opens, takes the lock, and only then truncates. The descriptor, access mask
 * and last error live in the object and move with it. OpenRetry wraps Open in RetrySchedule, and
 * LFileRetryPauses runs the same schedule with a recorder in place of sleeping.
 */
#include "runtime/LFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/OfdLock.h"

namespace {

enum class LockKind { None, Shared, Exclusive };

// Access READ with sharing READ gives Shared; READ|WRITE with sharing READ gives Exclusive;
// sharing READ|WRITE gives None whatever the access.
LockKind LockFor(unsigned access, unsigned sharing) {
    if ((sharing & LFILE_SHARE_READ) && (sharing & LFILE_SHARE_WRITE)) {
        return LockKind::None;
    }
    if ((sharing & LFILE_SHARE_READ) && access == LFILE_READ) {
        return LockKind::Shared;
    }
    return LockKind::Exclusive;
}

int OpenFlags(unsigned access, LFileDisposition disposition) {
    // O_CLOEXEC keeps started child processes from inheriting the descriptor and with it the
    // file's lock.
    int flags = O_CLOEXEC;
    if ((access & LFILE_READ) && (access & LFILE_WRITE)) {
        flags |= O_RDWR;
    } else if (access & LFILE_WRITE) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    // CreateAlways and TruncateExisting get no O_TRUNC here; Open empties the file through
    // EmptyFile once the lock is held.
    switch (disposition) {
        case LFileDisposition::CreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case LFileDisposition::CreateAlways:
        case LFileDisposition::OpenAlways:
            flags |= O_CREAT;
            break;
        case LFileDisposition::OpenExisting:
        case LFileDisposition::TruncateExisting:
            break;
    }
    return flags;
}

// Empties a file opened for rewriting. An already empty file is left alone: ext4 writes a file
// out when it is closed after a truncation to zero (its guard for programs that rewrite in place),
// which would make every freshly created copy wait for the disk.
bool EmptyFile(int fd) {
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_size == 0) {
        return true;
    }
    return ftruncate(fd, 0) == 0;
}

LFileError ErrorFor(int error) {
    switch (error) {
        case ENOENT:
        // ENOTDIR arises when a folder part of the path is a file.
        case ENOTDIR:
            return LFileError::NotFound;
        case EEXIST:
            return LFileError::AlreadyExists;
        default:
            return LFileError::Other;
    }
}

// The retry loop shared by OpenRetry and LFileRetryPauses: `attempt` answers whether to try
// again (a sharing violation), `pause` waits.
template <typename Attempt, typename Pause>
void RetrySchedule(int waitMs, Attempt attempt, Pause pause) {
    // With waitMs 1000, delay starts at 1127 / 256 = 4. The pauses are 4, 8, ... 256, leaving 492
    // of the wait; after the pause of 512, 512 >= 492 ends the loop, for a total of 1020 ms.
    if (!attempt()) {
        return;
    }
    int remaining = waitMs;
    int delay = (waitMs + 127) / 256;
    for (;;) {
        pause(delay);
        if (!attempt() || delay >= remaining) {
            return;
        }
        remaining -= delay;
        delay *= 2;
    }
}

}  // namespace

LFile::~LFile() {
    Close();
}

LFile::LFile(LFile&& other) noexcept
    : fd_(other.fd_), access_(other.access_), error_(other.error_) {
    // The source is left at -1, so its destructor closes nothing.
    other.fd_ = -1;
}

LFile& LFile::operator=(LFile&& other) noexcept {
    if (this != &other) {
        // Releases the descriptor, and so the lock, that this object held before taking over.
        Close();
        fd_ = other.fd_;
        access_ = other.access_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

bool LFile::Open(const std::string& path, unsigned access, unsigned sharing,
                 LFileDisposition disposition) {
    // Reopening drops the previous file and its lock.
    Close();
    error_ = LFileError::None;
    LockKind lock = LockFor(access, sharing);
    int flags = OpenFlags(access, disposition);
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(FileCreationMode(path)) : 0;
    int fd = -1;
    // An OFD write lock needs a descriptor opened for writing, so a reader that may not write is
    // opened O_RDWR. access_ still lacks LFILE_WRITE, so Write refuses. If that open fails, for
    // example without write permission, the reader falls back to a read-only open with a shared
    // lock.
    if (lock == LockKind::Exclusive && !(access & LFILE_WRITE)) {
        // An exclusive lock needs a writable descriptor; a reader that may not write keeps
        // at least a shared lock.
        fd = open(path.c_str(), (flags & ~O_ACCMODE) | O_RDWR, mode);
        if (fd < 0) {
            lock = LockKind::Shared;
        }
    }
    if (fd < 0) {
        fd = open(path.c_str(), flags, mode);
    }
    if (fd < 0) {
        error_ = ErrorFor(errno);
        return false;
    }
    if (lock != LockKind::None) {
        int error = OfdLock(fd, lock == LockKind::Exclusive, false);
        // EAGAIN means a conflicting lock is held elsewhere. Other errors are only traced, and the
        // file stays open without a lock.
        if (error == EAGAIN) {
            CloseNoCancel(fd);
            error_ = LFileError::SharingViolation;
            return false;
        }
        if (error != 0) {
            DebugTrace("LFile::Open no lock on %s (errno %d)", path.c_str(), error);
        }
    }
    if ((disposition == LFileDisposition::CreateAlways ||
         disposition == LFileDisposition::TruncateExisting) &&
        !EmptyFile(fd)) {
        // errno is read before CloseNoCancel, so the close cannot replace the error from fstat or
        // ftruncate.
        error_ = ErrorFor(errno);
        CloseNoCancel(fd);
        return false;
    }
    fd_ = fd;
    access_ = access;
    return true;
}

bool LFile::OpenRetry(const std::string& path, unsigned access, unsigned sharing, int waitMs,
                      LFileDisposition disposition, int* attempts) {
    int count = 0;
    RetrySchedule(
        waitMs,
        [&] {
            // Only a sharing violation asks for another try; a missing file or any other failure
            // stops at once.
            ++count;
            return !Open(path, access, sharing, disposition) &&
                   error_ == LFileError::SharingViolation;
        },
        [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    if (attempts != nullptr) {
        *attempts = count;
    }
    // The last attempt decides, so IsOpen is answered rather than any single Open result.
    return IsOpen();
}

void LFile::Close() {
    if (fd_ >= 0) {
        CloseNoCancel(fd_);
        fd_ = -1;
    }
}

long LFile::Read(void* buffer, size_t bytes) {
    if (fd_ < 0 || !(access_ & LFILE_READ)) {
        return -1;
    }
    // Retries when a signal interrupts the read; 0 means end of file, and a read may return fewer
    // bytes than asked.
    for (;;) {
        ssize_t got = read(fd_, buffer, bytes);
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

long LFile::Write(const void* buffer, size_t bytes) {
    if (fd_ < 0 || !(access_ & LFILE_WRITE)) {
        return -1;
    }
    size_t done = 0;
    while (done < bytes) {
        ssize_t put = write(fd_, static_cast<const char*>(buffer) + done, bytes - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A failure after some bytes were written returns that partial count, not -1, so callers
        // must compare it with `bytes`.
        if (put <= 0) {
            return done > 0 ? static_cast<long>(done) : -1;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<long>(done);
}

void LFile::Seek(long long offset, LFileSeek from) {
    if (fd_ < 0) {
        DebugTrace("LFile::Seek Called on an invalid file");
        return;
    }
    int whence = from == LFileSeek::Begin     ? SEEK_SET
                 : from == LFileSeek::Current ? SEEK_CUR
                                              : SEEK_END;
    // The result of lseek is not checked; a failed seek leaves the position unchanged.
    lseek(fd_, static_cast<off_t>(offset), whence);
}

long long LFile::Tell() const {
    return fd_ < 0 ? 0 : static_cast<long long>(lseek(fd_, 0, SEEK_CUR));
}

long long LFile::GetFileSizeBytes() const {
    struct stat st {};
    return fd_ >= 0 && fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

bool LFile::Truncate() {
    if (fd_ < 0) {
        return false;
    }
    // Cuts at the current position: after seeking to 0 and writing 100 bytes into a 500-byte file,
    // the file keeps 100 bytes.
    off_t position = lseek(fd_, 0, SEEK_CUR);
    return position >= 0 && ftruncate(fd_, position) == 0;
}

// Each attempt reports a sharing violation and each pause is only recorded, so this gives the full
// schedule without sleeping.
std::vector<int> LFileRetryPauses(int waitMs) {
    std::vector<int> pauses;
    RetrySchedule(
        waitMs, [] { return true; }, [&](int ms) { pauses.push_back(ms); });
    return pauses;
}
