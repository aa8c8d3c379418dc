#pragma once

#include "runtime/LProcessController.h"
#include "runtime/LSignalObject.h"

class LThread;

// The process controller of a worker thread: stop is the thread's stop signal, progress and
// errors go to the main window through MainNotify, texts are not shown.
class MainProcessNotify : public LProcessController {
public:
    explicit MainProcessNotify(LThread& thread);
    explicit MainProcessNotify(LSignalObject& stop);

    // Progress is forwarded only while switched on (the load-queue worker decides per item).
    void SetProgressReporting(bool on) { bProgress_ = on; }

    void SetText(const std::string& text, int line) override;
    void SetProgress(double fraction) override;
    bool IsStopped() override;
    int Wait(int milliseconds) override;
    int WaitForHandle(int fd, int milliseconds) override;
    void SetError(const std::string& text) override;

private:
    LSignalObject& stop_;
    bool bProgress_ = false;
};
