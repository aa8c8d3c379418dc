#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "audio/LPlaybackChain.h"
#include "audio/LSRCSpeedChange.h"
#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/LSRCRenderWindow.h"
#include "cli/RawOptions.h"
#include "cli/SinkOptions.h"
#include "runtime/Settings.h"

namespace {

constexpr long kMaxMs = 24L * 3600 * 1000;
// Much below a tenth the speed source's spacing between segments rounds to nothing and it
// repeats one segment.
constexpr long kMinSpeedPercent = 10;
constexpr long kMaxSpeedPercent = kRenderMaxSpeedPercent;
constexpr int kRenderBits = 16;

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
    if (std::labs(*speed) < kMinSpeedPercent || std::labs(*target) < kMinSpeedPercent) {
        return false;
    }
    options = {*start, *length, *speed, *target, *ramp, false, *highpass, {}};
    options.bSpool = args.Has("target-speed") || args.Has("ramp") || *speed < 0;
    return !args.Has("levels") || ParseLevels(args.Text("levels"), options.channels);
}

// Milliseconds as interleaved samples at the rate, counted as LMillisecondsToFrames counts
// frames but in 64 bits, so that a day at a high rate cannot wrap.
int64_t SamplesIn(long nMs, int32_t nRate, int nChannels) {
    return int64_t{nMs} * nRate / 1000 * nChannels;
}

// Why the length cannot be counted at the chain's rate and the output's, or the ramp at the
// chain's, or nothing when they can.
std::string TooLongText(CliArgs& args, const RenderOptions& options, LSoundSourceBase& chain) {
    const std::string szLength = WaveTooLongText(
        args, chain, SamplesIn(options.nLengthMs, chain.SampleRate(), 1), kRenderBits);
    if (!szLength.empty()) {
        return "--length is too long" + szLength;
    }
    if (SamplesIn(options.nRampMs, chain.SampleRate(), chain.Channels()) > INT32_MAX) {
        return "--ramp is too long at " + std::to_string(chain.SampleRate()) + " Hz";
    }
    return {};
}

// The speed source the transport adds: a steady playing speed, or a spooling one as rewind and
// fast forward use; none at normal speed.
LSRCSpeedChange* AddSpeed(LSoundSourceRef& pChain, const RenderOptions& options) {
    if (options.bSpool) {
        LSRCSpeedChangeFactory(options.nSpeed / 100.0, options.nTargetSpeed / 100.0,
                               static_cast<int32_t>(options.nRampMs))
            .Apply(pChain);
    } else if (!LIsNormalSpeed(static_cast<int>(options.nSpeed))) {
        LAddPlaybackSpeed(pChain, static_cast<int>(options.nSpeed));
    }
    return dynamic_cast<LSRCSpeedChange*>(pChain.Get());
}

// What the transport plays from the start position. Its position never passes the end, so
// neither does the start.
LSoundSourceRef BuildChain(LSoundSourceRef pChain, const RenderOptions& options) {
    const int32_t nRate = pChain->SampleRate();
    const int32_t nEnd = pChain->GetEndSample();
    const auto iStart = static_cast<int32_t>(
        std::min<int64_t>(SamplesIn(options.nStartMs, nRate, 1), std::max(nEnd, 0)));
    if (iStart > 0) {
        pChain->Seek(iStart);
    }
    LSRCSpeedChange* pSpeed = AddSpeed(pChain, options);
    if (options.nLengthMs >= 0) {
        return LMakeRef<LSRCRenderWindow>(
            std::move(pChain), static_cast<int32_t>(SamplesIn(options.nLengthMs, nRate, 1)));
    }
    if (pSpeed == nullptr) {
        return LMakeRef<LSRCRenderWindow>(std::move(pChain), std::max(nEnd - iStart, 0));
    }
    return LMakeRef<LSRCRenderWindow>(std::move(pChain), pSpeed);
}

// The times are counted at the file's rate, so they are checked once the file is open.
int Render(CliArgs& args, LSoundSourceRef pSource, const RenderOptions& options) {
    LSoundSourceRef pChain = LOpenPlaybackChain(std::move(pSource), options.channels,
                                                static_cast<int>(options.nHighPassHz));
    const std::string szTooLong = TooLongText(args, options, *pChain);
    if (!szTooLong.empty()) {
        CliError(szTooLong);
        return kExitUsage;
    }
    return WriteToWave(args, BuildChain(std::move(pChain), options), kRenderBits, "rendering");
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
                     : "bad --speed, --target-speed (10..2000 or -2000..-10) or --levels (at "
                       "most 16 levels such as -6dB, 0 or --dB)");
        return kExitUsage;
    }
    LSoundSourceRef pSource = OpenInput(args.Positional()[0], raw);
    if (pSource->Error() != LSOUND_OK) {
        CliError(args.Positional()[0] + " " + SourceErrorText(pSource->Error()));
        return kExitUnusable;
    }
    return Render(args, std::move(pSource), options);
}
