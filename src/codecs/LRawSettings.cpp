/*
 * Reads and writes the headerless-audio settings as three integers in the machine-wide store under
 * one subkey, with 8000, 1 and 0 given as the defaults on load.
 */
#include "codecs/LRawSettings.h"

#include <algorithm>

#include "runtime/RegistryStore.h"

namespace {

constexpr const char* kSubkey = "VoxAudio";

// Clamps to 1..255 so the count fits the uint8_t field: 0 becomes 1 and 300 becomes 255.
uint8_t ChannelCount(int nChannels) {
    return static_cast<uint8_t>(std::clamp(nChannels, 1, 255));
}

}  // namespace

LRawSettings LRawSettings::Load() {
    LRawSettings settings;
    settings.nSampleRate = RegistryReadInt(RegistryStore::Machine, kSubkey, "SampleRate", 8000);
    settings.nChannels =
        ChannelCount(RegistryReadInt(RegistryStore::Machine, kSubkey, "Channels", 1));
    settings.iCodec = RegistryReadInt(RegistryStore::Machine, kSubkey, "Codec", 0);
    return settings;
}

void LRawSettings::Store() const {
    RegistryWriteInt(RegistryStore::Machine, kSubkey, "SampleRate", nSampleRate);
    // Written through ChannelCount, so a field left at 0 is stored as 1.
    RegistryWriteInt(RegistryStore::Machine, kSubkey, "Channels", ChannelCount(nChannels));
    RegistryWriteInt(RegistryStore::Machine, kSubkey, "Codec", iCodec);
}
