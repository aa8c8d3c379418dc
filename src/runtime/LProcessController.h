#pragma once

#include <string>

// Result codes of every Process function.
enum : int {
    LPROCESS_SUCCEEDED = 0,
    LPROCESS_STOPPED = 1,  // Cancel pressed or stop signal set; partial output removed
    LPROCESS_FAILED = 2,   // error already reported, or left to the caller to report
};

// What a long operation may ask of whoever runs it: a progress dialog on the user-interface
// thread, or a worker thread that forwards progress and errors to the main window. A Process
// function is written once against this interface and runs in either setting.
class LProcessController {
public:
    virtual ~LProcessController() = default;

    // Lines 0 and 1 are shown; higher lines are ignored.
    virtual void SetText(const std::string& text, int line) = 0;
    // fraction runs from 0 to 1.
    virtual void SetProgress(double fraction) = 0;
    virtual bool IsStopped() = 0;
    // Answers 1 as soon as the operation is stopped, 0 when the full time has passed.
    virtual int Wait(int milliseconds) = 0;
    // Waits for a pollable file descriptor to become readable (a signal's eventfd, a pidfd).
    // Answers 0 when it did, 2 on time-out, 1 when the operation was stopped.
    virtual int WaitForHandle(int fd, int milliseconds) = 0;
    virtual void SetError(const std::string& text) = 0;
};
