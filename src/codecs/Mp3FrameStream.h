#pragma once

#include <cstdint>

#include "codecs/LMP3FrameDecoder.h"
#include "codecs/Mp3Header.h"

// A stream of layer III frames that keeps to the version, sample rate and mono/stereo kind of
// its first header, shared by the MP3 file source and the MPEG-in-WAV codec.
class Mp3FrameStream {
public:
    // Fixes what later headers must match.
    void SetFirstHeader(const MP3Header& header) { m_first = header; }
    const MP3Header& FirstHeader() const { return m_first; }

    // Reads headers until one matches the first header; at most 11 are tried.
    bool DecodeHeader(Mp3ByteReader& reader, MP3Header& header) const;
    // Reads the frame body that follows a header and decodes it into SamplesPerFrame() frames of
    // nOutChannels samples. False when the body is cut short.
    bool DecodeBody(Mp3ByteReader& reader, const MP3Header& header, int32_t* pnOut,
                    int nOutChannels);
    // DecodeHeader, then DecodeBody.
    bool DecodeFrame(Mp3ByteReader& reader, int32_t* pnOut, int nOutChannels);
    void Reset() { m_decoder.Reset(); }

private:
    MP3Header m_first;
    LMP3FrameDecoder m_decoder;
    uint8_t m_abBody[LMP3FrameDecoder::kMaxBody];
};
