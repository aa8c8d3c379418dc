#include "runtime/LReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace {

bool SyncFile(const std::string& szPath) {
    const int fd = open(szPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool bSynced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return bSynced;
}

}  // namespace

// The process id and a count keep two writers of the same target, in one program or two, apart.
LReplacementFile::LReplacementFile(std::string szPath) : szTarget(std::move(szPath)) {
    static std::atomic<unsigned> s_uCount{0};
    szTemp = szTarget + ".part" + std::to_string(getpid()) + "-" + std::to_string(++s_uCount);
}

LReplacementFile::~LReplacementFile() {
    if (!bCommitted) {
        std::error_code error;
        std::filesystem::remove(szTemp, error);
    }
}

bool LReplacementFile::Commit(bool bSyncFirst) {
    if (bSyncFirst && !SyncFile(szTemp)) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(szTemp, szTarget, error);
    bCommitted = !error;
    return bCommitted;
}
