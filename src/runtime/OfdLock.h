#pragma once

#include <string>

// Open-file-description locks (F_OFD_SETLK): owned by one open of a file, so they conflict
// between threads of one process as well as between processes, and they vanish when the last
// descriptor of that open is closed (also when the process dies). NFS and SMB mounts carry them
// to the server.

// Takes a whole-file lock on fd: shared (read) or exclusive (write), waiting for it or not.
// Answers 0 on success, else the errno (EAGAIN: another holder; EINVAL/ENOLCK: not supported).
int OfdLock(int fd, bool exclusive, bool wait);
void OfdUnlock(int fd);

// A lock file next to another file, held exclusively while the object lives and removed when it
// is released. Waits for other holders. Safe against the unlink race: after locking, the lock
// file is checked to still be the one at the path, else the lock is taken again.
class OfdPathLock {
public:
    explicit OfdPathLock(const std::string& lockPath);
    ~OfdPathLock();
    OfdPathLock(const OfdPathLock&) = delete;
    OfdPathLock& operator=(const OfdPathLock&) = delete;

    // True when the lock is held. False when the lock file cannot be created (read-only
    // folder) or the file system has no locks; callers then go on under their own mutex.
    bool Held() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};
