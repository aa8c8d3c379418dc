#pragma once

#include <cstdint>

#include "codecs/LCodec.h"

// Shared by the ADPCM codecs of WAV files: blocks of a fixed size that each begin with a header
// and restart the decoder, so that any block can be decoded on its own.

inline int16_t ClampToInt16(int64_t i) {
    return static_cast<int16_t>(i > 32767 ? 32767 : (i < -32768 ? -32768 : i));
}

// Both ADPCM codecs store 4-bit codes; a format block saying otherwise describes data that they
// would decode to noise.
constexpr uint16_t kAdpcmBitsPerSample = 4;

// The block sizes that recorders and the common codecs use: about 23 to 32 ms of audio.
uint16_t SuggestAdpcmBlockAlign(uint32_t nRate, uint16_t nChannels);

// Completes the bits, bytes per second and the samples-per-block field (the first extra bytes)
// of a format whose block align and extra bytes are set.
void CompleteAdpcmFormat(LWaveFormat& format, uint32_t nFramesPerBlock);

class LAdpcmBlockDecoder : public LCodecDecoder {
public:
    long Decode(const uint8_t* pIn, size_t nIn, bool bEnd, int16_t* pOut, size_t nFrames,
                size_t& nUsed) override;
    int64_t FramesInBytes(int64_t nBytes) const override;
    int FramesPerBlock() const override;

protected:
    LAdpcmBlockDecoder(size_t nChannels, size_t nBlockAlign)
        : m_nChannels(nChannels), m_nBlockAlign(nBlockAlign) {}
    // Frames in the first nBytes of a block.
    virtual size_t FramesIn(size_t nBytes) const = 0;
    // Decodes one block (a shorter last one with at least one frame too); -1 when its header is
    // unusable.
    virtual long DecodeBlock(const uint8_t* pBlock, size_t nBytes, int16_t* pOut) = 0;

    size_t m_nChannels;
    size_t m_nBlockAlign;
};

class LAdpcmBlockEncoder : public LCodecEncoder {
public:
    size_t Encode(const int16_t* pIn, size_t nFrames, bool bEnd,
                  std::vector<uint8_t>& out) override;

protected:
    LAdpcmBlockEncoder(size_t nChannels, size_t nFramesPerBlock)
        : m_nChannels(nChannels), m_nFramesPerBlock(nFramesPerBlock) {}
    virtual void EncodeBlock(const int16_t* pIn, size_t nFrames, std::vector<uint8_t>& out) = 0;

    size_t m_nChannels;
    size_t m_nFramesPerBlock;
};
