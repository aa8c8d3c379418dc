#pragma once

#include <string>
#include <vector>

// Access and sharing flags of LFile::Open.
enum : unsigned {
    LFILE_READ = 1,
    LFILE_WRITE = 2,
};
enum : unsigned {
    LFILE_SHARE_NONE = 0,
    LFILE_SHARE_READ = 1,
    LFILE_SHARE_WRITE = 2,
};

enum class LFileDisposition {
    CreateNew,         // fails when the file exists
    CreateAlways,      // creates or truncates
    OpenExisting,      // fails when the file is missing
    OpenAlways,        // opens, creating when missing
    TruncateExisting,  // opens and truncates; fails when missing
};

enum class LFileError { None, SharingViolation, NotFound, AlreadyExists, Other };
enum class LFileSeek { Begin, Current, End };

// One open file. Sharing is kept with OFD locks, so it holds between threads, processes and
// (on NFS and SMB) computers: an open that shares both reading and writing takes no lock; a
// read-only open that shares reading takes a shared lock; every other open takes an exclusive
// lock. A lock held elsewhere that conflicts is the sharing violation. Truncation happens only
// once the lock is held, so an open that fails never damages the file.
class LFile {
public:
    LFile() = default;
    ~LFile();
    LFile(LFile&& other) noexcept;
    LFile& operator=(LFile&& other) noexcept;
    LFile(const LFile&) = delete;
    LFile& operator=(const LFile&) = delete;

    bool Open(const std::string& path, unsigned access, unsigned sharing,
              LFileDisposition disposition);
    // Open, retried while it fails with a sharing violation: pauses of (wait + 127) / 256 ms,
    // doubling, until the next pause would reach the rest of the wait. `attempts` (optional)
    // receives the number of opens tried.
    bool OpenRetry(const std::string& path, unsigned access, unsigned sharing, int waitMs,
                   LFileDisposition disposition, int* attempts = nullptr);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    // Why the last Open failed.
    LFileError Error() const { return error_; }

    // Bytes read or written, -1 on an error (also on a closed file or without that access).
    long Read(void* buffer, size_t bytes);
    long Write(const void* buffer, size_t bytes);
    void Seek(long long offset, LFileSeek from);
    long long Tell() const;
    // The size; 0 when it cannot be read.
    long long GetFileSizeBytes() const;
    // Ends the file at the current position.
    bool Truncate();

private:
    int fd_ = -1;
    unsigned access_ = 0;
    LFileError error_ = LFileError::None;
};

// The pauses, in milliseconds, that OpenRetry makes for a wait when every attempt meets a
// sharing violation (for 1000 ms: 4, 8, 16, ... 512).
std::vector<int> LFileRetryPauses(int waitMs);
