#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/LSoundSink.h"
#include "audio/LSoundSource.h"
#include "codecs/LAudioFile.h"
#include "codecs/LCodec.h"

// WAV/RIFF files as sources and sinks. PCM up to 16 bits is read and written directly, formats
// with a source and sink of their own (GSM 06.10) through their handler, and everything else
// through the codec service (LSRCACMWave, LSNKACMFile).
class LWaveFile {
public:
    // Never null: on failure the empty placeholder with error 4 (cannot open) or 3 (not a
    // usable WAV file); a source whose codec is missing carries error 5.
    static LSoundSourceRef OpenSource(const std::string& path);
    // RIFF/WAVE with format tag 1.
    static bool IsPCMWave(const std::string& path);
    // 1..8 bits: 8-bit sink, 9..16: 16-bit sink, otherwise none.
    static LSoundSinkRef OpenSinkPCM(const std::string& path, int32_t nRate, int32_t iStartFrame,
                                     int nBitsPerSample, int nChannels);
    // By the format block's tag: PCM, a handler's own sink, or the codec service.
    static LSoundSinkRef OpenSink(const std::string& path, const LWaveFormat& format);
};

// A format whose WAV files have a source and sink class of their own registers them in
// CodecTable.cpp. The source gets the file positioned at the data.
using LWaveOpenSourceFn = LSoundSourceRef (*)(std::unique_ptr<LAudioFile> pFile, int64_t nDataStart,
                                              uint32_t uDataSize, const LWaveFormat& format);
using LWaveOpenSinkFn = LSoundSinkRef (*)(const std::string& path, const LWaveFormat& format);

struct LWaveFormatHandler {
    uint16_t wFormatTag;
    LWaveOpenSourceFn pOpenSource;
    LWaveOpenSinkFn pOpenSink;
};

std::span<const LWaveFormatHandler> LWaveFormatHandlers();
