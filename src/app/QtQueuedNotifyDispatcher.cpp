/*
 * Counts queued calls per target, so Cancel can void calls already in Qt's queue. Post adds one
 * and queues Run; Run spends one or returns when none is left. For example, Post twice, then one
 * Run, then Cancel: the second Run finds no entry.
 */
#include "app/QtQueuedNotifyDispatcher.h"

#include <QMetaObject>

void QtQueuedNotifyDispatcher::Post(LThreadQueuedNotify* pTarget) {
    {
        std::lock_guard lock(mutex);
        ++pending[pTarget];
    }
    QMetaObject::invokeMethod(
        this, [this, pTarget] { Run(pTarget); }, Qt::QueuedConnection);
}

void QtQueuedNotifyDispatcher::Cancel(LThreadQueuedNotify* pTarget) {
    std::lock_guard lock(mutex);
    pending.erase(pTarget);
}

void QtQueuedNotifyDispatcher::Run(LThreadQueuedNotify* pTarget) {
    {
        std::lock_guard lock(mutex);
        auto it = pending.find(pTarget);
        if (it == pending.end()) {
            return;
        }
        if (--it->second == 0) {
            pending.erase(it);
        }
    }
    // Called outside the lock, so RunNotify may Post or Cancel without deadlocking on the mutex.
    pTarget->RunNotify();
}
