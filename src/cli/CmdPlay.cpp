/*
 * Plays one audio file through the playback chain on a sound device, at a chosen speed, start
 * position and output volume. The position against the length is printed on one line as it goes.
 * The player posts its events into a notify queue that CliRunUntil drains. ProgressLine sets
 * bStopped on stop, which ends the wait, and an interrupt stops the player and gives exit code
 * 130.
 */
#include <cstdio>
#include <string>

#include "audio/LPlaybackChain.h"
#include "audio/LSoundPlayer.h"
#include "audio/LSoundTime.h"
#include "cli/CliArgs.h"
#include "cli/CliInterrupt.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/RawOptions.h"
#include "platform/SoundDevice.h"

namespace {

constexpr long kMaxMs = 24L * 3600 * 1000;
// Follows the shell convention of 128 plus the signal number, with SIGINT being 2.
constexpr int kExitInterrupted = 130;

std::string TimeText(int32_t nMs) {
    return LSoundTime(nMs).Format(LSoundTimeFormat::Tenths);
}

// Shows the position heard against the length on one line.
class ProgressLine : public LSoundPlayerListener {
public:
    explicit ProgressLine(LSoundPlayer& owner) : player(owner) {}

    // The length is counted again on each update from the player's end sample and the source rate.
    void OnPosition(int32_t, int32_t nMs) override {
        const int32_t nLengthMs =
            LFramesToMilliseconds(player.EndSample(), player.Source()->SampleRate());
        // The leading \r rewrites the same line each time.
        std::printf("\r%s / %s ", TimeText(nMs).c_str(), TimeText(nLengthMs).c_str());
        std::fflush(stdout);
    }
    void OnStop(int32_t) override {
        bStopped = true;
        // Ends the line the \r updates left open.
        std::printf("\n");
    }

    bool bStopped = false;

private:
    LSoundPlayer& player;
};

struct PlayOptions {
    int nDevice = 0;
    int nSpeed = 100;
    int32_t nStartMs = 0;
    int nVolumeDB = 0;
};

bool ReadOptions(CliArgs& args, PlayOptions& options) {
    const auto device = args.Number("device", 0, 0, 255);
    // Speed is a percentage from 10 to 1000, where 100 is normal.
    const auto speed = args.Number("speed", 100, 10, 1000);
    const auto start = args.Number("start", 0, 0, kMaxMs);
    const auto volume = args.Number("volume", 0, -127, 127);
    if (!device || !speed || !start || !volume) {
        return false;
    }
    options = {static_cast<int>(*device), static_cast<int>(*speed), static_cast<int32_t>(*start),
               static_cast<int>(*volume)};
    return true;
}

// The chain the transport plays: the dictation's playback chain from the start position,
// at the chosen speed.
LSoundSourceRef BuildChain(LSoundSourceRef pFile, const PlayOptions& options) {
    // Default channel settings and a high-pass of 0.
    LSoundSourceRef pChain = LOpenPlaybackChain(std::move(pFile), LChannelSettings{}, 0);
    // The start is converted to frames; for example, --start 1500 at 8000 Hz seeks to frame 12000.
    pChain->Seek(LMillisecondsToFrames(options.nStartMs, pChain->SampleRate()));
    // Normal speed adds no speed stage to the chain.
    if (!LIsNormalSpeed(options.nSpeed)) {
        LAddPlaybackSpeed(pChain, options.nSpeed);
    }
    return pChain;
}

}  // namespace

int RunPlay(int argc, char** argv) {
    CliArgs args(argc, argv, WithRawOptions({"device", "speed", "start", "volume"}));
    const RawOptions raw = ReadRawOptions(args);
    PlayOptions options;
    const bool bOptionsGood = args.Error().empty() && ReadOptions(args, options);
    if (!bOptionsGood || args.Positional().size() != 1) {
        CliError(!args.Error().empty() ? args.Error()
                                       : "usage: orvanta-cli play FILE [--device N] "
                                         "[--speed PCT] [--start MS] [--volume DB]");
        return kExitUsage;
    }
    const std::string& path = args.Positional()[0];
    LSoundSourceRef pFile = OpenInput(path, raw);
    if (pFile->Error() != LSOUND_OK) {
        CliError(path + " " + SourceErrorText(pFile->Error()));
        return kExitUnusable;
    }
    LNotifyQueue queue;
    LSoundPlayer player(nullptr, &queue);
    ProgressLine progress(player);
    player.SetListener(&progress, 0);
    player.SetDevice(options.nDevice);
    // The device volume is set before playback starts.
    LSoundOutSetVolume(options.nDevice, options.nVolumeDB, 0);
    if (!player.Start(BuildChain(std::move(pFile), options))) {
        CliError(std::string(LSOUNDPLAYER_START_ERROR_CAPTION) + ": " +
                 LSOUNDPLAYER_START_ERROR_TEXT);
        return kExitUnusable;
    }
    // CliRunUntil returns true only when the run was interrupted.
    const bool bInterrupted = CliRunUntil(
        queue, [&progress] { return progress.bStopped; }, [&player] { player.Stop(); });
    return bInterrupted ? kExitInterrupted : 0;
}
