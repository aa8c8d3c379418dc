#pragma once

// Waits take milliseconds; a negative time waits without limit.
inline constexpr int LWAIT_INFINITE = -1;

// What WaitSignalDual saw first (when both are set, the signal counts).
enum : int {
    LSIGNAL_SIGNALLED = 0,  // this signal
    LSIGNAL_HANDLE = 1,     // the other descriptor
    LSIGNAL_TIMEOUT = 2,
    LSIGNAL_ERROR = -1,  // no signal object (creation failed) or the wait failed
};

// A manual-reset event, created not signalled, over an eventfd: its handle is a descriptor
// that polls readable while the signal is set, so it can be waited on together with any other
// pollable descriptor (a pidfd, a socket, another signal).
class LSignalObject {
public:
    LSignalObject();
    ~LSignalObject();
    LSignalObject(const LSignalObject&) = delete;
    LSignalObject& operator=(const LSignalObject&) = delete;

    void Set();
    void Reset();
    // Whether the signal is set (a wait of 0 ms).
    bool Test() const { return Wait(0); }
    // True when the signal is set within `ms`.
    bool Wait(int ms) const;
    // Waits until this signal or `fd` is readable (or hung up), or `ms` passes.
    int WaitSignalDual(int fd, int ms) const;

    int Handle() const { return fd_; }

private:
    int fd_;
};

// Waits until `fd` is readable (or hung up) within `ms`.
bool WaitForDescriptor(int fd, int ms);
