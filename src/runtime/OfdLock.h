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

// close() without acting on a pending thread cancellation: descriptors are closed in
// destructors, where a cancellation's unwinding would end the process.
void CloseNoCancel(int fd);

// Opens (creating it) and exclusively locks a lock file; answers the descriptor, or -1 with
// *error set (EAGAIN: held elsewhere, when not waiting). Safe against the unlink race: after
// locking, the file is checked to still be the one at the path, else it is locked again.
int OfdLockPath(const std::string& path, bool wait, int* error);
// Removes the lock file while still holding it, then closes it.
void OfdUnlockPath(const std::string& path, int fd);

// A lock file next to another file, held exclusively while the object lives and removed when it
// is released. Waits for other holders.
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
