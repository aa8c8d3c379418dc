/*
 * Records from a sound device into a PCM file at the chosen rate and channel count, with
 * threshold, hold and max values passed to the recorder. StateLines prints "recording" and
 * "waiting" as the recorder's state changes, and keeps the latest position, which CliRunUntil
 * prints on its ticks. Once the wait ends, the sink is finished and the length written is printed.
 */
#include <cstdio>
#include <string>

#include "audio/LSoundRecorder.h"
#include "audio/LSoundTime.h"
#include "cli/CliArgs.h"
#include "cli/CliInterrupt.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "codecs/LSNKPCMFile.h"

namespace {

constexpr long kMaxMs = 24L * 3600 * 1000;
constexpr const char* kUsage =
    "usage: orvanta-cli record OUT.wav [--device N] [--rate HZ] [--channels N] "
    "[--threshold DB] [--hold MS] [--max MS]";

// Prints each state change on a line of its own and keeps the position for the ticks.
class StateLines : public LSoundRecorderListener {
public:
    void OnRecording(int32_t) override { Line("recording"); }
    void OnWaiting(int32_t) override { Line("waiting"); }
    // Ends the CliRunUntil wait.
    void OnStopped(int32_t) override { bStopped = true; }
    // Only stored here; PrintPosition prints it on the ticks rather than on every update.
    void OnPosition(int32_t, int32_t nMs) override { nPositionMs = nMs; }

    void PrintPosition() const {
        Line(("position " + LSoundTime(nPositionMs).Format(LSoundTimeFormat::Tenths)).c_str());
    }

    bool bStopped = false;

private:
    static void Line(const char* szText) {
        std::printf("%s\n", szText);
        std::fflush(stdout);
    }

    int32_t nPositionMs = 0;
};

struct RecordOptions {
    int nDevice = 0;
    int32_t nRate = 11025;
    int nChannels = 1;
    // -127 is the lowest value the --threshold range allows.
    int nThreshold = -127;
    int32_t nHoldMs = 3000;
    int32_t nMaxMs = 0;
};

bool ReadOptions(CliArgs& args, RecordOptions& options) {
    const auto device = args.Number("device", 0, 0, 255);
    const auto rate = args.Number("rate", 11025, 6000, 196000);
    const auto channels = args.Number("channels", 1, 1, 2);
    const auto threshold = args.Number("threshold", -127, -127, 127);
    const auto hold = args.Number("hold", 3000, 0, kMaxMs);
    const auto max = args.Number("max", 0, 0, kMaxMs);
    if (!device || !rate || !channels || !threshold || !hold || !max) {
        return false;
    }
    options = {static_cast<int>(*device),   static_cast<int32_t>(*rate),
               static_cast<int>(*channels), static_cast<int>(*threshold),
               static_cast<int32_t>(*hold), static_cast<int32_t>(*max)};
    return true;
}

}  // namespace

int RunRecord(int argc, char** argv) {
    CliArgs args(argc, argv, {"device", "rate", "channels", "threshold", "hold", "max"});
    RecordOptions options;
    const bool bOptionsGood = args.Error().empty() && ReadOptions(args, options);
    if (!bOptionsGood || args.Positional().size() != 1) {
        CliError(!args.Error().empty() ? args.Error() : kUsage);
        return kExitUsage;
    }
    const std::string& path = args.Positional()[0];
    LSoundSinkRef pSink(new LSNKPCM16File(path, options.nRate, 0, options.nChannels));
    // A sink that cannot be written is reported before any device is opened.
    if (pSink->Error() != 0) {
        CliError("cannot write " + path);
        return kExitUnusable;
    }
    LNotifyQueue queue;
    LSoundRecorder recorder(nullptr, &queue);
    StateLines lines;
    recorder.SetListener(&lines, 0);
    recorder.SetDevice(options.nDevice);
    if (!recorder.Start(pSink, options.nHoldMs, options.nThreshold, options.nMaxMs)) {
        CliError("Sound Device Error: unable to start recording from device " +
                 std::to_string(options.nDevice));
        return kExitUnusable;
    }
    // Interrupted or not, the file is finished the same way afterwards, and an interrupt does not
    // change the exit code.
    CliRunUntil(
        queue, [&lines] { return lines.bStopped; }, [&recorder] { recorder.Stop(); },
        [&lines] { lines.PrintPosition(); });
    // Taken from the sink's position in frames before Finish; for example, 33075 frames at 11025
    // Hz gives 3000 ms.
    const int32_t nLengthMs = LFramesToMilliseconds(pSink->Position(), options.nRate);
    // A failed Finish is reported like a failed open, and the length is not printed.
    if (!pSink->Finish()) {
        CliError("cannot write " + path);
        return kExitUnusable;
    }
    std::printf("stopped %s\n", LSoundTime(nLengthMs).Format(LSoundTimeFormat::Tenths).c_str());
    return 0;
}
