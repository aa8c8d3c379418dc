// The registered codecs, by WAV format tag, and the WAV formats with a source and sink of their
// own. A codec in its own files adds its factory declarations and one line here (see LCodec.h
// and LWaveFile.h).

#include "codecs/LCodec.h"
#include "codecs/LGSMWaveSink.h"
#include "codecs/LGSMWaveSource.h"
#include "codecs/LWaveFile.h"

std::unique_ptr<LCodecDecoder> OpenSampleDecoder(const LWaveFormat& format);
std::unique_ptr<LCodecEncoder> OpenSampleEncoder(const LWaveFormat& format);
bool SuggestSampleFormat(LWaveFormat& format);
std::unique_ptr<LCodecDecoder> OpenImaAdpcmDecoder(const LWaveFormat& format);
std::unique_ptr<LCodecEncoder> OpenImaAdpcmEncoder(const LWaveFormat& format);
bool SuggestImaAdpcmFormat(LWaveFormat& format);
std::unique_ptr<LCodecDecoder> OpenMsAdpcmDecoder(const LWaveFormat& format);
std::unique_ptr<LCodecEncoder> OpenMsAdpcmEncoder(const LWaveFormat& format);
bool SuggestMsAdpcmFormat(LWaveFormat& format);
std::unique_ptr<LCodecDecoder> OpenMp3Decoder(const LWaveFormat& format);

namespace {

const LCodecEntry g_aCodecTable[] = {
    {WAVE_FORMAT_PCM, OpenSampleDecoder, OpenSampleEncoder, SuggestSampleFormat},
    {WAVE_FORMAT_IEEE_FLOAT, OpenSampleDecoder, OpenSampleEncoder, SuggestSampleFormat},
    {WAVE_FORMAT_ALAW, OpenSampleDecoder, OpenSampleEncoder, SuggestSampleFormat},
    {WAVE_FORMAT_MULAW, OpenSampleDecoder, OpenSampleEncoder, SuggestSampleFormat},
    {WAVE_FORMAT_IMA_ADPCM, OpenImaAdpcmDecoder, OpenImaAdpcmEncoder, SuggestImaAdpcmFormat},
    {WAVE_FORMAT_ADPCM, OpenMsAdpcmDecoder, OpenMsAdpcmEncoder, SuggestMsAdpcmFormat},
    {WAVE_FORMAT_MPEGLAYER3, OpenMp3Decoder, nullptr, nullptr},
};

const LWaveFormatHandler g_aWaveFormatHandlers[] = {
    {WAVE_FORMAT_GSM610, OpenGsmWaveSource, OpenGsmWaveSink},
};

}  // namespace

std::span<const LCodecEntry> LCodecTable() {
    return g_aCodecTable;
}

std::span<const LWaveFormatHandler> LWaveFormatHandlers() {
    return g_aWaveFormatHandlers;
}
