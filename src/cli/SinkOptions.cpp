#include "cli/SinkOptions.h"

#include <optional>

#include "audio/LPRSourceToSink.h"
#include "audio/LSRCConvertRate.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "codecs/LSNKPCMFile.h"
#include "codecs/LWaveFile.h"
#include "runtime/LReplacementFile.h"

namespace {

constexpr long kMaxRate = 196000;
constexpr long kMaxChannels = 255;
// Sources and the writer count frames in 32 bits, and the copy reads a whole block past the last
// frame it keeps.
constexpr int64_t kMaxFrames = INT32_MAX - LSOUND_MAX_READ_FRAMES;

struct WaveShape {
    long nRate;
    long nChannels;
};

// --rate and --channels, the source's own when absent; nothing (and the error text set) when
// one is bad.
std::optional<WaveShape> ReadShape(CliArgs& args, const LSoundSourceBase& source) {
    const std::optional<long> nRate = args.Number("rate", source.SampleRate(), 1, kMaxRate);
    const std::optional<long> nChannels =
        args.Number("channels", source.Channels(), 1, kMaxChannels);
    if (!nRate || !nChannels) {
        return std::nullopt;
    }
    return WaveShape{*nRate, *nChannels};
}

std::string AtRate(long nRate) {
    return " at " + std::to_string(nRate) + " Hz";
}

// The frames are counted again as the rate converter counts them, in 64 bits.
std::string TooLongAt(int64_t nFrames, int32_t nFromRate, const WaveShape& shape, int nBits) {
    if (nFrames > kMaxFrames) {
        return AtRate(nFromRate);
    }
    const int64_t nOut = LConvertedFrames(nFrames, nFromRate, static_cast<int32_t>(shape.nRate));
    if (nOut > kMaxFrames ||
        nOut * shape.nChannels * (nBits / 8) > LSNKPCMFileBase::kMaxDataBytes) {
        return AtRate(shape.nRate);
    }
    return {};
}

// The file appears under its name only once the copy has succeeded.
int CopyInto(const std::string& output, LSoundSourceRef pSource, const WaveShape& shape, int nBits,
             const std::string& szWhat) {
    LReplacementFile file(output);
    LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(file.TempPath(), static_cast<int32_t>(shape.nRate),
                                                 0, nBits, static_cast<int>(shape.nChannels));
    if (!pSink || pSink->Error() != 0) {
        CliError(output + " cannot be written");
        return kExitUnusable;
    }
    LConsoleController controller(szWhat);
    if (LPRSourceToSink::Process(controller, std::move(pSource), std::move(pSink)) !=
        LPROCESS_SUCCEEDED) {
        CliError(output + " was not written");
        return kExitUnusable;
    }
    controller.SetProgress(1.0);
    if (!file.Commit(false)) {
        CliError(output + " cannot be written");
        return kExitUnusable;
    }
    return 0;
}

}  // namespace

std::string WaveTooLongText(CliArgs& args, const LSoundSourceBase& source, int64_t nFrames,
                            int nBits) {
    // A bad option is WriteToWave's to report; until then the source's own shape stands in.
    const WaveShape shape =
        ReadShape(args, source).value_or(WaveShape{source.SampleRate(), source.Channels()});
    return TooLongAt(nFrames, source.SampleRate(), shape, nBits);
}

int WriteToWave(CliArgs& args, LSoundSourceRef pSource, int nBits, const std::string& szWhat) {
    const std::optional<WaveShape> shape = ReadShape(args, *pSource);
    if (!shape) {
        CliError(args.Error());
        return kExitUsage;
    }
    const std::string& output = args.Positional()[1];
    const std::string szTooLong =
        TooLongAt(pSource->GetEndSample(), pSource->SampleRate(), *shape, nBits);
    if (!szTooLong.empty()) {
        CliError(output + " would be too long" + szTooLong);
        return kExitUsage;
    }
    return CopyInto(output, std::move(pSource), *shape, nBits, szWhat);
}
