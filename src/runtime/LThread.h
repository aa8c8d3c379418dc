#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "runtime/LSignalObject.h"

// Thread priorities, best effort: the low ones become nice levels of the thread, the
// time-critical one real-time round-robin scheduling where the system permits it.
enum : int {
    LTHREAD_PRIORITY_IDLE = -15,
    LTHREAD_PRIORITY_LOWEST = -2,
    LTHREAD_PRIORITY_BELOW_NORMAL = -1,
    LTHREAD_PRIORITY_NORMAL = 0,
    LTHREAD_PRIORITY_ABOVE_NORMAL = 1,
    LTHREAD_PRIORITY_HIGHEST = 2,
    LTHREAD_PRIORITY_TIME_CRITICAL = 15,
};

// Base of every worker thread. The body (ThreadFunction) is a loop that does one unit of work
// and then waits on StopSignal() (or on WaitSignalDual with a second descriptor) with its
// polling interval; when the stop signal is seen, it returns.
//
// A derived class must call StopThreadTimed in its own destructor: by the time this base
// destructor runs, the derived body is already gone.
//
// A body that does not end within the stop time-out cannot be killed safely on Linux. It is
// cancelled (pthread_cancel, deferred): at its next cancellation point (poll, read, sleep, ...)
// glibc unwinds its stack, running the destructors of its objects, and the thread ends. A body
// that reaches no cancellation point within a further grace period (up to one second) is left
// detached; it must then touch nothing of its object. Bodies must not swallow the unwinding
// (a catch (...) without rethrow ends the process).
class LThread {
public:
    LThread();
    virtual ~LThread();
    LThread(const LThread&) = delete;
    LThread& operator=(const LThread&) = delete;

    // Starts the body unless it is running. A thread whose body has returned is reaped first
    // (waiting up to 1000 ms) and a new one started with the stop signal reset. Answers
    // whether a thread runs afterwards.
    bool Start(int priority);
    // Sets the stop signal and waits up to `ms` for the body to return; on time-out the
    // thread is cancelled as described above and the running flag cleared. Called only by
    // the owner.
    void StopThreadTimed(int ms);

    // Waits up to `ms` for the body to return by itself (no stop signal) and reaps the thread;
    // answers whether no thread runs afterwards. Called only by the owner.
    bool WaitEnded(int ms);

    // True from just before the thread is created until its body has returned or it was
    // cancelled.
    bool IsRunning() const;
    LSignalObject& StopSignal() { return stop_; }

    // Sets the calling thread's priority (a body that changes its own priority as it goes).
    static void SetCurrentThreadPriority(int priority);

protected:
    virtual void ThreadFunction() = 0;

private:
    // What the thread itself touches after its body: kept alive by the thread, so a thread
    // left detached never writes into a destroyed object.
    struct State {
        std::atomic<bool> running{true};
        std::atomic<pid_t> tid{0};
    };
    struct Launch;
    static void* Entry(void* argument);

    std::mutex startMutex_;
    pthread_t thread_{};
    bool hasThread_ = false;
    std::shared_ptr<State> state_;
    LSignalObject stop_;
};
