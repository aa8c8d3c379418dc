#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/LSoundSource.h"
#include "cli/CliArgs.h"

// --raw-codec N, --raw-rate HZ and --raw-channels N say what a headerless (.vox or .raw) input
// holds, in place of the settings stored under "VoxAudio"; other inputs ignore them.
struct RawOptions {
    std::optional<int32_t> iCodec;
    std::optional<int32_t> nSampleRate;
    std::optional<uint8_t> nChannels;
};

// The subcommand's own options with the three raw options added.
std::vector<std::string> WithRawOptions(std::vector<std::string> options);

// The raw options given; sets the arguments' error on a bad value.
RawOptions ReadRawOptions(CliArgs& args);

// Opens the input by its extension; .vox and .raw files with the stored settings as the options
// change them. Other inputs never read the store.
LSoundSourceRef OpenInput(const std::string& path, const RawOptions& options);
