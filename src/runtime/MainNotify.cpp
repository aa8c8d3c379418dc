/*
 * Routes worker notifications to the registered main-window target under one mutex. Acquire and
 * Release count the calls that use the target outside the lock, so Reset can clear the target and
 * then block until those calls have returned.
 */
#include "runtime/MainNotify.h"

#include "runtime/DebugLog.h"
#include "runtime/Settings.h"

MainNotify& MainNotify::Instance() {
    static MainNotify instance;
    return instance;
}

void MainNotify::SetTarget(MainNotifyTarget* target) {
    std::lock_guard lock(mutex_);
    target_ = target;
}

void MainNotify::Reset() {
    std::unique_lock lock(mutex_);
    target_ = nullptr;
    pendingError_.clear();
    lastPercent_ = 0;
    // The wait releases the mutex, which lets Release decrement the count and notify; posts made
    // under the lock are finished before Reset gets the mutex.
    idle_.wait(lock, [this] { return callsUnderWay_ == 0; });
}

MainNotifyTarget* MainNotify::Acquire(const char* operation) {
    std::lock_guard lock(mutex_);
    if (target_ == nullptr) {
        DebugTrace("MainNotify::%s hwndNotify is NULL", operation);
        return nullptr;
    }
    // Incremented under the same lock that Reset takes, so a call either sees the target cleared
    // or is counted before Reset waits.
    ++callsUnderWay_;
    return target_;
}

void MainNotify::Release() {
    std::lock_guard lock(mutex_);
    if (--callsUnderWay_ == 0) {
        idle_.notify_all();
    }
}

bool MainNotify::SendText(const char* operation, int message, intptr_t wParam,
                          const std::string& text, int timeoutMs) {
    MainNotifyTarget* target = Acquire(operation);
    if (target == nullptr) {
        return false;
    }
    // The text's buffer stays valid during Send, which blocks until the window has handled the
    // message or the time-out passes.
    bool handled =
        target->Send(message, wParam, reinterpret_cast<intptr_t>(text.c_str()), timeoutMs);
    if (!handled) {
        DebugTrace("MainNotify::%s not handled within %d ms", operation, timeoutMs);
    }
    Release();
    return handled;
}

void MainNotify::PostSimple(const char* operation, int message, intptr_t wParam, intptr_t lParam) {
    // Release runs only when Acquire gave a target, which keeps the count balanced.
    if (MainNotifyTarget* target = Acquire(operation)) {
        target->Post(message, wParam, lParam);
        Release();
    }
}

bool MainNotify::NotifyAdd(const std::string& datPath) {
    return SendText("NotifyAdd", MAINNOTIFY_ADD, 0, datPath, kMainNotifySendTimeoutMs);
}

bool MainNotify::NotifyLoadComplete(const std::string& datPath) {
    return SendText("NotifyLoadComplete", MAINNOTIFY_LOADCOMPLETE, 0, datPath,
                    kMainNotifySendTimeoutMs);
}

bool MainNotify::NotifySpeechResult(int request, const std::string& text) {
    return SendText("NotifySpeechResult", MAINNOTIFY_SPEECHRESULT, request, text,
                    kMainNotifySpeechTimeoutMs);
}

void MainNotify::NotifyDock() {
    PostSimple("NotifyDock", MAINNOTIFY_DOCK, 0, 0);
}

void MainNotify::NotifyRecoverNotice(unsigned long creatorId, long number) {
    PostSimple("NotifyRecoverNotice", MAINNOTIFY_RECOVERNOTICE, static_cast<intptr_t>(creatorId),
               number);
}

void MainNotify::NotifyLoadNowComplete() {
    PostSimple("NotifyLoadNowComplete", MAINNOTIFY_LOADNOWCOMPLETE, 0, 0);
}

void MainNotify::NotifyProgress(int percent) {
    std::unique_lock lock(mutex_);
    if (target_ == nullptr) {
        DebugTrace("MainNotify::NotifyProgress hwndNotify is NULL");
        return;
    }
    // lastPercent_ starts at 0 and Reset sets it back to 0, so a first report of 0 is not posted.
    if (percent == lastPercent_) {
        return;
    }
    lastPercent_ = percent;
    // Posting never blocks, so it is made under the lock: percentages arrive in order.
    target_->Post(MAINNOTIFY_PROGRESS, 0, percent);
}

void MainNotify::SetError(const std::string& text) {
    std::unique_lock lock(mutex_);
    if (target_ == nullptr) {
        DebugTrace("MainNotify::SetError hwndNotify is NULL");
        return;
    }
    // The first error wins until the window calls ClearError; later ones only reach the trace.
    if (!pendingError_.empty()) {
        DebugTrace("MainNotify::SetError dropped, an error is pending: %s", text.c_str());
        return;
    }
    pendingError_ = SettingsCutText(text, kErrorTextBytes - 1);
    if (pendingError_.empty()) {
        return;  // an empty text would read as "nothing pending"
    }
    target_->Post(MAINNOTIFY_ERROR, 0, 0);
}

std::string MainNotify::PendingError() {
    std::lock_guard lock(mutex_);
    return pendingError_;
}

void MainNotify::ClearError() {
    std::lock_guard lock(mutex_);
    pendingError_.clear();
}
