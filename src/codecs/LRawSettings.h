#pragma once

#include <cstdint>

// What a headerless audio file holds, as the user last said: kept in the machine-wide store
// under "VoxAudio".
enum : int32_t {
    LRAW_CODEC_DIALOGIC_ADPCM = 0,
    LRAW_CODEC_MULAW = 1,
    LRAW_CODEC_ALAW = 2,
    LRAW_CODEC_PCM16_LE = 3,
    LRAW_CODEC_UNSIGNED8 = 4,
    LRAW_CODEC_SIGNED8 = 5,
    LRAW_CODEC_PCM16_BE = 6,
    LRAW_CODEC_COUNT = 7,
};

// The names shown for the codecs, in the order of their index.
inline constexpr const char* LRAW_CODEC_NAMES[LRAW_CODEC_COUNT] = {
    "Dialogic ADPCM", "G711 uLaw",    "G711 aLaw",       "16 bit PCM (LE)",
    "8 bit unsigned", "8 bit signed", "16 bit PCM (BE)",
};

struct LRawSettings {
    int32_t nSampleRate = 8000;
    uint8_t nChannels = 1;  // 0 is taken as 1
    int32_t iCodec = LRAW_CODEC_DIALOGIC_ADPCM;

    static LRawSettings Load();
    void Store() const;
};
