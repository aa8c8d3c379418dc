/*
 * Keeps the process-wide default dispatcher and implements LNotifyQueue, a mutex-guarded deque of
 * targets. Its ready signal is set while it holds entries, so the owning thread can wait on it or
 * poll its descriptor.
 */
#include "runtime/LThreadQueuedNotify.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<LNotifyDispatcher*> defaultDispatcher{nullptr};

}  // namespace

LNotifyQueue& DefaultNotifyQueue() {
    static LNotifyQueue queue;
    return queue;
}

void SetDefaultNotifyDispatcher(LNotifyDispatcher* dispatcher) {
    defaultDispatcher = dispatcher;
}

LNotifyDispatcher* DefaultNotifyDispatcher() {
    LNotifyDispatcher* dispatcher = defaultDispatcher.load();
    return dispatcher != nullptr ? dispatcher : &DefaultNotifyQueue();
}

LThreadQueuedNotify::LThreadQueuedNotify(LNotifyDispatcher* dispatcher)
    : dispatcher_(dispatcher != nullptr ? dispatcher : DefaultNotifyDispatcher()) {}

LThreadQueuedNotify::~LThreadQueuedNotify() {
    dispatcher_->Cancel(this);
}

void LThreadQueuedNotify::Queue() {
    dispatcher_->Post(this);
}

void LNotifyQueue::Post(LThreadQueuedNotify* target) {
    std::lock_guard lock(mutex_);
    // Duplicates are kept, so a target posted twice runs twice.
    queue_.push_back(target);
    ready_.Set();
}

void LNotifyQueue::Cancel(LThreadQueuedNotify* target) {
    std::lock_guard lock(mutex_);
    queue_.erase(std::remove(queue_.begin(), queue_.end(), target), queue_.end());
    if (queue_.empty()) {
        ready_.Reset();
    }
}

int LNotifyQueue::RunPending() {
    int ran = 0;
    // One at a time, so a callback may destroy another target (which cancels its entries) or
    // queue more; those queued while running wait for the next call.
    size_t budget;
    {
        std::lock_guard lock(mutex_);
        // Only the entries present now run: with three queued and a callback posting two more,
        // three run, and the other two keep the signal set for the next call.
        budget = queue_.size();
    }
    for (; budget > 0; --budget) {
        LThreadQueuedNotify* target = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                break;
            }
            target = queue_.front();
            queue_.pop_front();
            if (queue_.empty()) {
                ready_.Reset();
            }
        }
        target->RunNotify();
        ++ran;
    }
    return ran;
}

int LNotifyQueue::WaitAndRun(int ms) {
    // The wait's outcome is not needed: on time-out RunPending finds nothing and answers 0.
    ready_.Wait(ms);
    return RunPending();
}
