#include <algorithm>
#include <cmath>
#include <regex>

#include "audio/LPlaybackChain.h"
#include "audio/LSRCSpeedChange.h"
#include "audio/LSoundTime.h"
#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/LSRCRenderWindow.h"
#include "cli/RawOptions.h"
#include "cli/SinkOptions.h"
#include "runtime/Settings.h"

namespace {

constexpr long kMaxMs = 24L * 3600 * 1000;
constexpr long kMaxSpeedPercent = 2000;

struct RenderOptions {
    long nStartMs = 0;
    long nLengthMs = -1;
    long nSpeed = 100;
    long nTargetSpeed = 100;
    long nRampMs = 0;
    bool bSpool = false;  // rewind or fast forward: a ramp, or backwards
    long nHighPassHz = 0;
    LChannelSettings channels{};
};

// "DB,DB,...": one level per channel as the settings write them ("-6dB", "0", "--dB" for off).
bool ParseLevels(const std::string& text, LChannelSettings& channels) {
    static const std::regex level("^(--dB|[+-]?[0-9]{1,3}(dB)?)$");
    size_t iChannel = 0;
    size_t iStart = 0;
    for (;;) {
        const size_t iComma = text.find(',', iStart);
        const std::string item = text.substr(iStart, iComma - iStart);
        if (iChannel >= channels.size() || !std::regex_match(item, level)) {
            return false;
        }
        const int nDB = SettingsParseLevel(item);
        channels[iChannel++] = {nDB > -127, static_cast<int8_t>(nDB)};
        if (iComma == std::string::npos) {
            return true;
        }
        iStart = iComma + 1;
    }
}

bool ReadOptions(CliArgs& args, RenderOptions& options) {
    const auto start = args.Number("start", 0, 0, kMaxMs);
    const auto length = args.Number("length", -1, 0, kMaxMs);
    const auto speed = args.Number("speed", 100, -kMaxSpeedPercent, kMaxSpeedPercent);
    const auto target =
        args.Number("target-speed", speed.value_or(100), -kMaxSpeedPercent, kMaxSpeedPercent);
    const auto ramp = args.Number("ramp", 0, 0, kMaxMs);
    const auto highpass = args.Number("highpass", 0, 0, 96000);
    if (!start || !length || !speed || !target || !ramp || !highpass) {
        return false;
    }
    if (*speed == 0 || *target == 0) {
        return false;  // the chain would never move
    }
    options = {*start, *length, *speed, *target, *ramp, false, *highpass, {}};
    options.bSpool = args.Has("target-speed") || args.Has("ramp") || *speed < 0;
    return !args.Has("levels") || ParseLevels(args.Text("levels"), options.channels);
}

// What the transport plays from the start position: the playback chain, then either the
// steady playing speed or a spooling speed source as rewind and fast forward use.
LSoundSourceRef BuildChain(LSoundSourceRef pFile, const RenderOptions& options) {
    LSoundSourceRef pChain = LOpenPlaybackChain(std::move(pFile), options.channels,
                                                static_cast<int>(options.nHighPassHz));
    const int32_t nRate = pChain->SampleRate();
    const int32_t iStart = LMillisecondsToFrames(static_cast<int32_t>(options.nStartMs), nRate);
    if (iStart > 0) {
        pChain->Seek(iStart);
    }
    const int32_t nEnd = pChain->GetEndSample();
    double dEndSpeed = 1.0;
    if (options.bSpool) {
        LSRCSpeedChangeFactory(options.nSpeed / 100.0, options.nTargetSpeed / 100.0,
                               static_cast<int32_t>(options.nRampMs))
            .Apply(pChain);
        dEndSpeed = options.nTargetSpeed / 100.0;
    } else if (!LIsNormalSpeed(static_cast<int>(options.nSpeed))) {
        LAddPlaybackSpeed(pChain, static_cast<int>(options.nSpeed));
        dEndSpeed = options.nSpeed / 100.0;
    }
    int32_t nLength = -1;
    if (options.nLengthMs >= 0) {
        nLength = LMillisecondsToFrames(static_cast<int32_t>(options.nLengthMs), nRate);
    } else if (!options.bSpool || options.nTargetSpeed == options.nSpeed || options.nRampMs == 0) {
        // At a steady speed the rest of the recording (before the start when going backwards)
        // lasts its length divided by the speed.
        const int32_t nLeft = dEndSpeed < 0 ? iStart : std::max(nEnd - iStart, 0);
        nLength = static_cast<int32_t>(std::llround(nLeft / std::fabs(dEndSpeed)));
    }
    return LMakeRef<LSRCRenderWindow>(std::move(pChain), nLength, dEndSpeed);
}

}  // namespace

int RunRender(int argc, char** argv) {
    CliArgs args(argc, argv,
                 WithRawOptions({"start", "length", "speed", "target-speed", "ramp", "highpass",
                                 "levels", "rate", "channels"}));
    const RawOptions raw = ReadRawOptions(args);
    RenderOptions options;
    const bool bOptionsGood = args.Error().empty() && ReadOptions(args, options);
    if (!bOptionsGood || args.Positional().size() != 2) {
        CliError(!args.Error().empty() ? args.Error()
                 : bOptionsGood
                     ? "usage: orvanta-cli render FILE OUT.wav [--start MS] [--length MS] "
                       "[--speed PCT] [--target-speed PCT] [--ramp MS] [--highpass HZ] "
                       "[--levels DB,DB,...] [--rate HZ] [--channels N]"
                     : "bad --speed, --target-speed (not 0) or --levels (at most 16 levels "
                       "such as -6dB, 0 or --dB)");
        return kExitUsage;
    }
    LSoundSourceRef pSource = OpenInput(args.Positional()[0], raw);
    if (pSource->Error() != LSOUND_OK) {
        CliError(args.Positional()[0] + " " + SourceErrorText(pSource->Error()));
        return kExitUnusable;
    }
    return WriteToWave(args, BuildChain(std::move(pSource), options), 16, "rendering");
}
