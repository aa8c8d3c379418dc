/*
 * Runs a command's event loop with Ctrl+C turned into a wakeable event. The SIGINT handler sets a
 * signal object that the loop waits on alongside the notification queue. A one-second timeout lets
 * the done check and tick run regularly.
 */
#include "cli/CliInterrupt.h"

#include <signal.h>

#include <chrono>

#include "runtime/LSignalObject.h"

namespace {

// Set from the SIGINT handler: writing to the eventfd is safe there.
LSignalObject* pInterrupt = nullptr;

void OnInterrupt(int) {
    pInterrupt->Set();
}

}  // namespace

bool CliRunUntil(LNotifyQueue& queue, const std::function<bool()>& bDone,
                 const std::function<void()>& stop, const std::function<void()>& tick) {
    LSignalObject interrupt;
    // Must point at the object before the handler is installed, and is cleared only after the
    // previous handler is restored.
    pInterrupt = &interrupt;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    struct sigaction previous {};
    sigaction(SIGINT, &action, &previous);
    bool bInterrupted = false;
    auto nextTick = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!bDone()) {
        if (interrupt.WaitSignalDual(queue.Handle(), 1000) == LSIGNAL_SIGNALLED) {
            interrupt.Reset();
            bInterrupted = true;
            stop();
        }
        queue.RunPending();
        if (tick && std::chrono::steady_clock::now() >= nextTick) {
            // Advancing from the planned time rather than from now keeps ticks on a one-second
            // grid.
            nextTick += std::chrono::seconds(1);
            tick();
        }
    }
    sigaction(SIGINT, &previous, nullptr);
    pInterrupt = nullptr;
    return bInterrupted;
}
