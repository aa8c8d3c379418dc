/*
 * Implements the eventfd-backed signal: Set adds to the counter and Reset drains it with one read.
 * Every wait goes through PollFor, which keeps its deadline across signal interruptions, and Ready
 * decides what counts as woken.
 */
#include "runtime/LSignalObject.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "runtime/DebugLog.h"
#include "runtime/OfdLock.h"

namespace {

// poll() until something is ready or the time is over, resuming after signals with the time
// that is left. Answers poll's count, 0 on time-out, -1 on error.
int PollFor(pollfd* fds, nfds_t count, int ms) {
    using Clock = std::chrono::steady_clock;
    // The deadline matters only for a finite wait: a 1000 ms wait interrupted after 300 ms polls
    // again for about 700 ms, while a negative wait keeps polling with -1.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    int timeout = ms;
    for (;;) {
        int ready = poll(fds, count, timeout);
        if (ready >= 0 || errno != EINTR) {
            return ready;
        }
        if (ms >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
    }
}

bool Ready(const pollfd& fd) {
    // Hang-up and error bits count as ready, so a closed pidfd or a bad descriptor ends the wait
    // instead of leaving it to the time-out.
    return (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

LSignalObject::LSignalObject() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) {
        DebugTrace("LSignalObject::LSignalObject eventfd failed (errno %d)", errno);
    }
}

LSignalObject::~LSignalObject() {
    if (fd_ >= 0) {
        CloseNoCancel(fd_);
    }
}

void LSignalObject::Set() {
    uint64_t one = 1;
    if (fd_ >= 0) {
        (void)!write(fd_, &one, sizeof one);
    }
}

void LSignalObject::Reset() {
    uint64_t value = 0;
    // Without EFD_SEMAPHORE one read returns the whole counter and sets it to zero, so a single
    // Reset undoes any number of Set calls.
    if (fd_ >= 0) {
        (void)!read(fd_, &value, sizeof value);  // drains the counter; EAGAIN when not set
    }
}

bool LSignalObject::Wait(int ms) const {
    return fd_ >= 0 && WaitForDescriptor(fd_, ms);
}

int LSignalObject::WaitSignalDual(int fd, int ms) const {
    if (fd_ < 0) {
        DebugTrace("LSignalObject::WaitSignalDual hSignalObject is NULL");
        return LSIGNAL_ERROR;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {fd, POLLIN, 0}};
    int ready = PollFor(fds, fd >= 0 ? 2 : 1, ms);
    if (ready < 0) {
        return LSIGNAL_ERROR;
    }
    if (ready == 0) {
        return LSIGNAL_TIMEOUT;
    }
    return Ready(fds[0]) ? LSIGNAL_SIGNALLED : LSIGNAL_HANDLE;
}

bool WaitForDescriptor(int fd, int ms) {
    pollfd one = {fd, POLLIN, 0};
    return PollFor(&one, 1, ms) > 0 && Ready(one);
}
