/*
 * Adapts a stop signal and MainNotify to the process-controller interface used by long operations.
 */
#include "runtime/MainProcessNotify.h"

#include "runtime/LThread.h"
#include "runtime/MainNotify.h"

MainProcessNotify::MainProcessNotify(LThread& thread) : stop_(thread.StopSignal()) {}

MainProcessNotify::MainProcessNotify(LSignalObject& stop) : stop_(stop) {}

void MainProcessNotify::SetText(const std::string& /*text*/, int /*line*/) {}

void MainProcessNotify::SetProgress(double fraction) {
    if (bProgress_) {
        // Truncates, so 0.999 reports 99; MainNotify drops repeats of the same percentage.
        MainNotify::Instance().NotifyProgress(static_cast<int>(fraction * 100));
    }
}

bool MainProcessNotify::IsStopped() {
    return stop_.Test();
}

int MainProcessNotify::Wait(int milliseconds) {
    return stop_.Wait(milliseconds) ? 1 : 0;
}

int MainProcessNotify::WaitForHandle(int fd, int milliseconds) {
    // Maps to 1 for a stop, 0 for the other descriptor, and 2 for a time-out or a failure.
    switch (stop_.WaitSignalDual(fd, milliseconds)) {
        case LSIGNAL_SIGNALLED:
            return 1;
        case LSIGNAL_HANDLE:
            return 0;
        default:
            return 2;
    }
}

void MainProcessNotify::SetError(const std::string& text) {
    MainNotify::Instance().SetError(text);
}
