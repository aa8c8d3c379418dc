#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "runtime/LProcessController.h"

// Records what a transfer reports; stopped once `bStop` is set (by the test or another thread).
class FtpRecordingController : public LProcessController {
public:
    void SetText(const std::string& text, int line) override {
        texts.push_back(std::to_string(line) + ":" + text);
    }
    void SetProgress(double fraction) override {
        progress.push_back(fraction);
        if (onProgress) {
            onProgress(fraction);
        }
    }
    bool IsStopped() override { return bStop.load(); }
    int Wait(int) override { return 0; }
    int WaitForHandle(int, int) override { return 0; }
    void SetError(const std::string& text) override { errors.push_back(text); }

    std::vector<std::string> texts;
    std::vector<double> progress;
    std::vector<std::string> errors;
    std::atomic<bool> bStop{false};
    std::function<void(double)> onProgress;
};
