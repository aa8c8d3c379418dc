#pragma once

#include <string>

// A lock file that keeps two programs, or two computers on a network share, from working on
// the same file at once: "<path without extension>.lck", held with an exclusive OFD lock and
// removed on unlock. A file left behind by a program that died holds no lock (the kernel drops
// the lock with the program), so it never blocks anyone.
//
// Files of one folder that differ only in their extension share one lock. A path without an
// extension, or whose extension is already ".lck", gets ".lck" appended, so the lock file is
// never the locked file itself.
class LLockFile {
public:
    LLockFile() = default;
    ~LLockFile() { Unlock(); }
    LLockFile(const LLockFile&) = delete;
    LLockFile& operator=(const LLockFile&) = delete;

    // False only when another holder has the lock. A lock file that cannot be created (for
    // example in a read-only folder) counts as locked: answers true without holding anything.
    bool Lock(const std::string& path);
    void Unlock();
    bool Held() const { return fd_ >= 0; }

    static std::string LockPathFor(const std::string& path);

private:
    std::string lockPath_;
    int fd_ = -1;
};
