#pragma once

#include <deque>
#include <mutex>

#include "runtime/LSignalObject.h"

class LThreadQueuedNotify;

// Carries queued notifications to the thread that owns them. The desktop program uses one that
// delivers through the Qt event loop of the user-interface thread; the command line and the
// tests use LNotifyQueue, which the owning thread drains itself.
class LNotifyDispatcher {
public:
    virtual ~LNotifyDispatcher() = default;
    // From any thread: arrange for target->RunNotify() on the owner's thread, once per call.
    virtual void Post(LThreadQueuedNotify* target) = 0;
    // On the owner's thread, when the target is destroyed: drop what is queued for it.
    virtual void Cancel(LThreadQueuedNotify* target) = 0;
};

// Lets a worker ask for work in the owner's thread: the worker sets a flag or stores a value
// in the owning object under that object's own lock and calls Queue(); Notify() then runs in
// the owner's thread and reads and clears the flags. Notifications queued before destruction
// and not yet run are dropped. The object is created and destroyed in its owner's thread.
class LThreadQueuedNotify {
public:
    // Without a dispatcher, the process default (see SetDefaultNotifyDispatcher).
    explicit LThreadQueuedNotify(LNotifyDispatcher* dispatcher = nullptr);
    virtual ~LThreadQueuedNotify();
    LThreadQueuedNotify(const LThreadQueuedNotify&) = delete;
    LThreadQueuedNotify& operator=(const LThreadQueuedNotify&) = delete;

    // From any thread.
    void Queue();
    // Called by the dispatcher in the owner's thread.
    void RunNotify() { Notify(); }

protected:
    virtual void Notify() = 0;

private:
    LNotifyDispatcher* dispatcher_;
};

// A plain queue of notifications that its owning thread works off.
class LNotifyQueue : public LNotifyDispatcher {
public:
    void Post(LThreadQueuedNotify* target) override;
    void Cancel(LThreadQueuedNotify* target) override;

    // Runs every notification queued so far; answers how many ran.
    int RunPending();
    // Waits up to `ms` for a notification, then runs what is queued; answers how many ran.
    int WaitAndRun(int ms);
    // Readable while notifications are queued (for an owner that polls other descriptors too).
    int Handle() const { return ready_.Handle(); }

private:
    std::mutex mutex_;
    std::deque<LThreadQueuedNotify*> queue_;
    LSignalObject ready_;
};

// The dispatcher that LThreadQueuedNotify objects use when none is given. The program sets
// its own at start-up, before any such object exists; until then a process-wide LNotifyQueue
// (DefaultNotifyQueue) is used.
void SetDefaultNotifyDispatcher(LNotifyDispatcher* dispatcher);
LNotifyDispatcher* DefaultNotifyDispatcher();
LNotifyQueue& DefaultNotifyQueue();
