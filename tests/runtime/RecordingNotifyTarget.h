#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "runtime/MainNotify.h"

// The main window as workers see it: the record paths announced and completed, the progress
// posted and how often the dock window said it opened or closed.
class RecordingNotifyTarget : public MainNotifyTarget {
public:
    bool Send(int message, intptr_t, intptr_t lParam, int) override {
        std::lock_guard lock(mutex);
        (message == MAINNOTIFY_ADD ? added : completed)
            .push_back(reinterpret_cast<const char*>(lParam));
        return true;
    }
    void Post(int message, intptr_t, intptr_t lParam) override {
        std::lock_guard lock(mutex);
        if (message == MAINNOTIFY_PROGRESS) {
            percents.push_back(static_cast<int>(lParam));
        } else if (message == MAINNOTIFY_DOCK) {
            nDock++;
        }
    }

    std::mutex mutex;
    std::vector<std::string> added, completed;
    std::vector<int> percents;
    int nDock = 0;
};
