#pragma once

#include <QObject>
#include <map>
#include <mutex>

#include "runtime/LThreadQueuedNotify.h"

// Delivers LThreadQueuedNotify callbacks through the Qt event loop of the thread this object
// lives in (the user-interface thread): each Queue() from a worker becomes one queued call.
class QtQueuedNotifyDispatcher : public QObject, public LNotifyDispatcher {
public:
    void Post(LThreadQueuedNotify* pTarget) override;
    void Cancel(LThreadQueuedNotify* pTarget) override;

private:
    void Run(LThreadQueuedNotify* pTarget);

    std::mutex mutex;
    // Calls queued and not yet run, per target; a cancelled target's calls find none left.
    std::map<LThreadQueuedNotify*, int> pending;
};
