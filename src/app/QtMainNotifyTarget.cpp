/*
 * Carries a worker's messages to the receiver's thread as events whose type is the message number.
 * A shared LNotifySendState lets Send and Deliver agree, under one mutex, whether the handler runs
 * at all and when the sender may return.
 */
#include "app/QtMainNotifyTarget.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/DebugLog.h"

// The stage goes Waiting to Running to Finished when delivered, or Waiting to Abandoned when the
// sender times out. The shared_ptr keeps it alive for whichever side ends last.
struct LNotifySendState {
    enum class Stage { Waiting, Running, Finished, Abandoned };
    std::mutex mutex;
    std::condition_variable changed;
    Stage stage = Stage::Waiting;
};

bool QtMainNotifyTarget::Send(int message, intptr_t wParam, intptr_t lParam, int timeoutMs) {
    // On the receiver's own thread the event is handled at once, so no wait or time-out applies.
    if (QThread::currentThread() == pReceiver->thread()) {
        LNotifyEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(pReceiver, &event);
        return true;
    }
    using Stage = LNotifySendState::Stage;
    auto pSend = std::make_shared<LNotifySendState>();
    QCoreApplication::postEvent(pReceiver, new LNotifyEvent(message, wParam, lParam, pSend));
    std::unique_lock lock(pSend->mutex);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!pSend->changed.wait_until(lock, deadline,
                                   [&] { return pSend->stage != Stage::Waiting; })) {
        // Set under the lock Deliver takes, so the handler has either already begun, or it later
        // sees Abandoned and is skipped; it never starts after the sender has left.
        pSend->stage = Stage::Abandoned;
        DebugTrace("QtMainNotifyTarget::Send %d timed out", message);
        return false;
    }
    // No deadline here, because the handler is already using the worker's parameters.
    pSend->changed.wait(lock, [&] { return pSend->stage == Stage::Finished; });
    return true;
}

void QtMainNotifyTarget::Post(int message, intptr_t wParam, intptr_t lParam) {
    QCoreApplication::postEvent(pReceiver, new LNotifyEvent(message, wParam, lParam));
}

LNotifyEvent::LNotifyEvent(int message, intptr_t wParam, intptr_t lParam,
                           std::shared_ptr<LNotifySendState> pSend)
    : QEvent(static_cast<QEvent::Type>(message)),
      wParam(wParam),
      lParam(lParam),
      pSend(std::move(pSend)) {}

bool LNotifyEvent::IsNotify(const QEvent* pEvent) {
    int message = static_cast<int>(pEvent->type());
    return message >= MAINNOTIFY_ADD && message <= MAINNOTIFY_LOADNOWCOMPLETE;
}

void LNotifyEvent::Deliver(const std::function<void(int, intptr_t, intptr_t)>& handler) {
    using Stage = LNotifySendState::Stage;
    if (pSend) {
        std::lock_guard lock(pSend->mutex);
        if (pSend->stage == Stage::Abandoned) {
            return;
        }
        pSend->stage = Stage::Running;
        pSend->changed.notify_all();
    }
    handler(static_cast<int>(type()), wParam, lParam);
    if (pSend) {
        std::lock_guard lock(pSend->mutex);
        pSend->stage = Stage::Finished;
        pSend->changed.notify_all();
    }
}
