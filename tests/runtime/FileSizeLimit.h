#pragma once

#include <sys/resource.h>

#include <csignal>

// A full disk for as long as it lives: writes that would take any file of this process past
// nBytes fail (EFBIG) instead of raising SIGXFSZ. The previous limit and handler come back at
// the end, so keep the scope to the code under test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t nBytes) : oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = nBytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*oldHandler)(int);
    rlimit saved{};
};
