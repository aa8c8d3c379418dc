#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/MainNotify.h"

// The main window's side of MainNotify: each message arrives at the receiver as an LNotifyEvent
// whose type is the message number. Posted messages are queued and forgotten. A sent message
// blocks the worker until the receiver has handled it, or until the time-out passes while the
// receiver has not begun (a busy window then never sees it). Once begun, the worker waits for
// the end, because the handler reads the worker's parameters.
class QtMainNotifyTarget : public MainNotifyTarget {
public:
    explicit QtMainNotifyTarget(QObject* pReceiver) : pReceiver(pReceiver) {}

    bool Send(int message, intptr_t wParam, intptr_t lParam, int timeoutMs) override;
    void Post(int message, intptr_t wParam, intptr_t lParam) override;

private:
    QObject* pReceiver;
};

struct LNotifySendState;

class LNotifyEvent : public QEvent {
public:
    LNotifyEvent(int message, intptr_t wParam, intptr_t lParam,
                 std::shared_ptr<LNotifySendState> pSend = nullptr);

    // Whether an event is a notification (message numbers 1043 .. 1052).
    static bool IsNotify(const QEvent* pEvent);

    // Runs handler(message, wParam, lParam) unless the sender stopped waiting, and then
    // releases the sender.
    void Deliver(const std::function<void(int, intptr_t, intptr_t)>& handler);

private:
    intptr_t wParam;
    intptr_t lParam;
    std::shared_ptr<LNotifySendState> pSend;
};
