#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// Messages from worker threads to the main window (WM_USER + n).
enum : int {
    MAINNOTIFY_ADD = 1043,              // sent; lParam = const char* .dat path
    MAINNOTIFY_LOADCOMPLETE = 1044,     // sent; lParam = const char* .dat path
    MAINNOTIFY_SPEECHRESULT = 1045,     // sent; wParam = request, lParam = const char* text
    MAINNOTIFY_DOCK = 1048,             // posted
    MAINNOTIFY_PROGRESS = 1049,         // posted; lParam = percent
    MAINNOTIFY_ERROR = 1050,            // posted; the text is MainNotify::PendingError()
    MAINNOTIFY_RECOVERNOTICE = 1051,    // posted; wParam = creator id, lParam = number
    MAINNOTIFY_LOADNOWCOMPLETE = 1052,  // posted
};

// Time-outs of the sent messages.
inline constexpr int kMainNotifySendTimeoutMs = 3000;
inline constexpr int kMainNotifySpeechTimeoutMs = 4000;

// What the main window offers the notifier; the window implements it over its event queue.
class MainNotifyTarget {
public:
    virtual ~MainNotifyTarget() = default;
    // Delivers the message to the window's thread and blocks until it has been handled or
    // `timeoutMs` has passed; answers whether it was handled. Pointers in the parameters stay
    // valid only until Send returns.
    virtual bool Send(int message, intptr_t wParam, intptr_t lParam, int timeoutMs) = 0;
    // Queues the message and returns at once.
    virtual void Post(int message, intptr_t wParam, intptr_t lParam) = 0;
};

// The one door from worker threads to the main window. Nothing is sent or posted while no
// target is registered ("MainNotify::NotifyAdd hwndNotify is NULL" and the like in the trace).
// Safe from any thread: the pending-error check-and-copy and the percentage update are made
// under one lock; sends are made outside it.
class MainNotify {
public:
    static MainNotify& Instance();

    // The main window registers itself once it can handle the messages.
    void SetTarget(MainNotifyTarget* target);
    // On main-window shutdown: forgets the target, the pending error and the last percentage.
    // Waits for calls to the target that are under way (at most a send's time-out).
    void Reset();

    // A dictation record was added / is complete: sent with the 3000 ms time-out. Answers
    // whether the window handled it.
    bool NotifyAdd(const std::string& datPath);
    bool NotifyLoadComplete(const std::string& datPath);
    bool NotifySpeechResult(int request, const std::string& text);
    void NotifyDock();
    // Posted only when the integer percentage differs from the last one posted.
    void NotifyProgress(int percent);
    void NotifyRecoverNotice(unsigned long creatorId, long number);
    void NotifyLoadNowComplete();

    // Keeps the text (cut to 1023 bytes) and posts MAINNOTIFY_ERROR, unless an error is
    // already pending: then this one is dropped.
    void SetError(const std::string& text);
    // For the window's handler: the pending text, then ClearError once it has been shown.
    std::string PendingError();
    void ClearError();

    static constexpr size_t kErrorTextBytes = 1024;

private:
    MainNotify() = default;
    // Takes the target for one call (null when none is registered); Release ends the call.
    MainNotifyTarget* Acquire(const char* operation);
    void Release();
    bool SendText(const char* operation, int message, intptr_t wParam, const std::string& text,
                  int timeoutMs);
    void PostSimple(const char* operation, int message, intptr_t wParam, intptr_t lParam);

    std::mutex mutex_;
    std::condition_variable idle_;
    MainNotifyTarget* target_ = nullptr;
    int callsUnderWay_ = 0;
    std::string pendingError_;
    int lastPercent_ = 0;
};
