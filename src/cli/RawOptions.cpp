/*
 * Turns the three raw options into optional values and uses them to open an input. ReadRawOptions
 * leaves each absent option empty. OpenInput lays only the given values over the stored raw
 * settings, so a headerless file keeps the stored value for anything not given.
 */
#include "cli/RawOptions.h"

#include "codecs/LRawFile.h"
#include "codecs/OpenSoundFile.h"

namespace {

// An absent option stays empty rather than taking a default, so OpenInput can tell it from a given
// value.
std::optional<long> Option(CliArgs& args, const std::string& name, long nMin, long nMax) {
    return args.Has(name) ? args.Number(name, 0, nMin, nMax) : std::nullopt;
}

}  // namespace

std::vector<std::string> WithRawOptions(std::vector<std::string> options) {
    options.insert(options.end(), {"raw-codec", "raw-rate", "raw-channels"});
    return options;
}

// The same ranges the Codec Settings dialog accepts.
RawOptions ReadRawOptions(CliArgs& args) {
    RawOptions options;
    options.iCodec = Option(args, "raw-codec", 0, LRAW_CODEC_COUNT - 1);
    options.nSampleRate = Option(args, "raw-rate", 6000, 196000);
    options.nChannels = Option(args, "raw-channels", 1, 2);
    return options;
}

LSoundSourceRef OpenInput(const std::string& path, const RawOptions& options) {
    if (!LRawFile::IsRawFileType(path)) {
        return OpenSoundFile(path);
    }
    LRawSettings settings = LRawSettings::Load();
    settings.iCodec = options.iCodec.value_or(settings.iCodec);
    settings.nSampleRate = options.nSampleRate.value_or(settings.nSampleRate);
    settings.nChannels = options.nChannels.value_or(settings.nChannels);
    return LRawFile::OpenSource(path, settings);
}
