/*
 * Opens the foot pedal port given by --port and --device, or by the stored settings. It then polls
 * the pedal state every 50 ms and prints the mask in hex each time it changes, for --seconds
 * seconds, or without end when that is 0.
 */
#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "platform/FootPedalsControl.h"

namespace {

constexpr int kPollMs = 50;
// A 24-hour limit: 24 × 3600 = 86400 seconds.
constexpr long kMaxSeconds = 24L * 3600;

// Polls as the window does and prints each new state; nSeconds 0 runs until interrupted.
void WatchPedals(PedalReader& reader, long nSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    // -1 equals no uint16_t mask, so the first scan is always printed.
    int nShown = -1;
    while (nSeconds == 0 || std::chrono::steady_clock::now() < end) {
        const uint16_t uMask = reader.Scan();
        if (uMask != nShown) {
            std::printf("mask 0x%04x\n", uMask);
            std::fflush(stdout);
            nShown = uMask;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

}  // namespace

int RunPedals(int argc, char** argv) {
    CliArgs args(argc, argv, {"port", "device", "seconds"});
    // The port must lie in 1..kPedalPortKeyboard; the default comes from the stored setting.
    const auto port = args.Number("port", ReadSetting(kPedalsPort), 1, kPedalPortKeyboard);
    const auto seconds = args.Number("seconds", 0, 0, kMaxSeconds);
    if (!args.Error().empty() || !args.Positional().empty() || !port || !seconds) {
        CliError(args.Error().empty() ? "usage: orvanta-cli pedals [--port N] [--device NAME] "
                                        "[--seconds S]"
                                      : args.Error());
        return kExitUsage;
    }
    // When --device is given, it replaces the stored device even if its text is empty.
    const std::string szDevice =
        args.Has("device") ? args.Text("device") : ReadSetting(kPedalsDevice);
    PedalOpenError error;
    std::unique_ptr<PedalReader> pReader = OpenPedalPort(static_cast<int>(*port), szDevice, error);
    if (!pReader) {
        CliError(PedalOpenErrorText(error));
        return kExitUnusable;
    }
    WatchPedals(*pReader, *seconds);
    return 0;
}
