/*
 * Runs a derived class's body on a pthread. Start hands a heap Launch to Entry, which owns it,
 * records the thread id in a shared State and applies the priority. StopThreadTimed sets the stop
 * signal and joins with a monotonic deadline, falling back to cancellation and then detaching. The
 * State is shared by the object and the thread, so a detached thread's last write lands in memory
 * it still holds. startMutex_ serialises Start and WaitEnded.
 */
#include "runtime/LThread.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>

#include "runtime/DebugLog.h"

namespace {

// Maps priorities onto nice levels: IDLE and below give 19, up to LOWEST 10, BELOW_NORMAL 5,
// NORMAL 0, ABOVE_NORMAL -5, and everything else, HIGHEST and TIME_CRITICAL included, -10.
int NiceFor(int priority) {
    if (priority <= LTHREAD_PRIORITY_IDLE) {
        return 19;
    }
    if (priority <= LTHREAD_PRIORITY_LOWEST) {
        return 10;
    }
    if (priority == LTHREAD_PRIORITY_BELOW_NORMAL) {
        return 5;
    }
    if (priority == LTHREAD_PRIORITY_NORMAL) {
        return 0;
    }
    return priority == LTHREAD_PRIORITY_ABOVE_NORMAL ? -5 : -10;
}

// Joins within `ms`; answers whether the thread has ended.
bool JoinWithin(pthread_t thread, int ms) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Adds the wait to the current nanoseconds and carries whole seconds: 0.9 s plus 200 ms gives
    // 1100000000 ns, so one second is added and 100000000 ns are kept.
    long long ns = deadline.tv_nsec + static_cast<long long>(ms) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(ns / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return pthread_clockjoin_np(thread, nullptr, CLOCK_MONOTONIC, &deadline) == 0;
}

}  // namespace

struct LThread::Launch {
    LThread* self;
    std::shared_ptr<State> state;
    int priority;
};

LThread::LThread() = default;

LThread::~LThread() {
    StopThreadTimed(5000);
}

bool LThread::IsRunning() const {
    return state_ && state_->running.load();
}

void LThread::SetCurrentThreadPriority(int priority) {
    if (priority >= LTHREAD_PRIORITY_TIME_CRITICAL) {
        sched_param param{};
        // Real-time scheduling at its lowest priority; when this succeeds the nice value is left
        // alone.
        param.sched_priority = sched_get_priority_min(SCHED_RR);
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) {
            return;
        }
    } else {
        int policy = SCHED_OTHER;
        sched_param param{};
        if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 && policy != SCHED_OTHER) {
            // SCHED_OTHER takes only priority 0, and a thread earlier moved to real-time is
            // brought back before its nice value is set.
            param.sched_priority = 0;
            pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
        }
    }
    // Lowering the nice value needs privileges; without them the thread keeps its level.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), NiceFor(priority));
}

void* LThread::Entry(void* argument) {
    if (argument == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
    std::shared_ptr<State> state = launch->state;
    state->tid = gettid();
    SetCurrentThreadPriority(launch->priority);
    // Cleared also when the body is cancelled and unwound.
    struct ClearRunning {
        State& state;
        ~ClearRunning() { state.running = false; }
    } clear{*state};
    // Only std::exception is caught, so glibc's forced unwind on cancellation passes through and
    // ends the thread.
    try {
        launch->self->ThreadFunction();
    } catch (const std::exception& error) {
        DebugTrace("LThread::ThreadFunction ended by an exception: %s", error.what());
    }
    return nullptr;
}

bool LThread::Start(int priority) {
    std::lock_guard lock(startMutex_);
    if (hasThread_) {
        if (IsRunning()) {
            return true;
        }
        if (!JoinWithin(thread_, 1000)) {
            pthread_detach(thread_);
        }
        hasThread_ = false;
    }
    stop_.Reset();
    state_ = std::make_shared<State>();
    auto* launch = new Launch{this, state_, priority};
    if (pthread_create(&thread_, nullptr, &LThread::Entry, launch) != 0) {
        DebugTrace("LThread::Start cannot create the thread");
        delete launch;
        state_->running = false;
        return false;
    }
    hasThread_ = true;
    return true;
}

bool LThread::WaitEnded(int ms) {
    std::lock_guard lock(startMutex_);
    if (hasThread_ && JoinWithin(thread_, std::max(ms, 0))) {
        hasThread_ = false;
    }
    return !hasThread_;
}

void LThread::StopThreadTimed(int ms) {
    if (!hasThread_) {
        return;
    }
    stop_.Set();
    // Let the worker finish promptly: no lower priority than the caller's.
    pid_t tid = state_->tid.load();
    if (tid != 0) {
        errno = 0;
        int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        int workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        // getpriority may answer -1 as a real value, so errno, cleared beforehand, is what tells
        // an error apart.
        if (errno == 0 && workerNice > callerNice) {
            setpriority(PRIO_PROCESS, static_cast<id_t>(tid), callerNice);
        }
    }
    if (!JoinWithin(thread_, std::max(ms, 0))) {
        DebugTrace("LThread::StopThreadTimed TimeOut ERROR");
        pthread_cancel(thread_);
        // The grace period is the stop time clamped to 100..1000 ms; the destructor's 5000 ms
        // gives 1000.
        if (!JoinWithin(thread_, std::clamp(ms, 100, 1000))) {
            DebugTrace("LThread::StopThreadTimed thread still running after cancel, detached");
            pthread_detach(thread_);
        }
        state_->running = false;
    }
    hasThread_ = false;
}
