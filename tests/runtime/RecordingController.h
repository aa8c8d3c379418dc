/*
 * A test controller that appends each reported text, progress fraction and error to public
 * vectors, returns 0 from both waits at once, and counts stop checks.
 */
#pragma once

#include <string>
#include <vector>

#include "runtime/LProcessController.h"

// Records what a Process function reports; answers "stopped" from the n-th stop check on.
class RecordingController : public LProcessController {
public:
    explicit RecordingController(int stopAtCheck = -1) : stopAt_(stopAtCheck) {}
    void SetText(const std::string& text, int line) override {
        texts.push_back(std::to_string(line) + ":" + text);
    }
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    // With stopAtCheck 2 the checks give false, false, then true; the default -1 never stops and
    // counts nothing.
    bool IsStopped() override { return stopAt_ >= 0 && ++checks > stopAt_; }
    int Wait(int) override { return 0; }
    int WaitForHandle(int, int) override { return 0; }
    void SetError(const std::string& text) override { errors.push_back(text); }

    std::vector<std::string> texts;
    std::vector<double> progress;
    std::vector<std::string> errors;
    int checks = 0;

private:
    int stopAt_;
};
