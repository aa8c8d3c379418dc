#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The codec service: our stand-in for the platform's audio compression manager. It converts
// between the compressed data of a WAV format block and interleaved 16-bit PCM, one stream at a
// time, and is looked up by the WAV format tag. `LSRCACMWave` decodes through it and
// `LSNKACMFile` encodes through it.
//
// Adding a codec (for example GSM 06.10 or MPEG layer III in WAV):
//   1. derive a decoder from `LCodecDecoder` (and an encoder from `LCodecEncoder` if files of
//      that format are to be written) in files of your own;
//   2. write factory functions of the types `LCodecOpenDecoderFn` / `LCodecOpenEncoderFn` (and
//      optionally `LCodecSuggestFormatFn`); a factory returns nullptr when it cannot handle the
//      parameters of the format block it is given;
//   3. declare them and add one line for your tag to the table in CodecTable.cpp.
// WAVE_FORMAT_EXTENSIBLE blocks are unwrapped before the lookup, so a codec sees its own tag.

enum : uint16_t {
    WAVE_FORMAT_PCM = 1,
    WAVE_FORMAT_ADPCM = 2,
    WAVE_FORMAT_IEEE_FLOAT = 3,
    WAVE_FORMAT_ALAW = 6,
    WAVE_FORMAT_MULAW = 7,
    WAVE_FORMAT_IMA_ADPCM = 0x11,
    WAVE_FORMAT_GSM610 = 49,
    WAVE_FORMAT_MPEGLAYER3 = 0x55,
    WAVE_FORMAT_EXTENSIBLE = 0xfffe,
};

// A WAV format block ("fmt " chunk): the 18 fixed bytes and the extra bytes that follow.
struct LWaveFormat {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    std::vector<uint8_t> extra;

    // Blocks shorter than 18 bytes have no extra-size field (taken as 0); an extra size that
    // runs past the block is cut to what is there.
    static LWaveFormat FromBytes(std::span<const uint8_t> block);
    std::vector<uint8_t> ToBytes() const;
    // The tag and extra bytes of the inner format of a WAVE_FORMAT_EXTENSIBLE block; any other
    // block is returned as it is.
    LWaveFormat Unwrapped() const;
};

class LCodecDecoder {
public:
    virtual ~LCodecDecoder() = default;

    // Decodes from nIn bytes of pIn into at most nFrames frames of pOut. Consumes whole blocks
    // only, unless bEnd says that no more data follows: then a partial last block yields the
    // complete samples it holds and the rest is dropped. nFrames of at least FramesPerBlock()
    // always make progress on a whole block. Sets nUsed to the bytes consumed and returns the
    // frames written, or -1 when the data cannot be decoded (the stream ends there).
    virtual long Decode(const uint8_t* pIn, size_t nIn, bool bEnd, int16_t* pOut, size_t nFrames,
                        size_t& nUsed) = 0;
    // Forgets the stream state: the next byte given starts a block (after a seek).
    virtual void Reset() {}
    // Frames that the first nBytes of the data decode to; -1 when only decoding can tell.
    virtual int64_t FramesInBytes(int64_t nBytes) const = 0;
    // Frames of one whole block, or 0 when blocks vary; with a fixed count seeking is exact.
    virtual int FramesPerBlock() const = 0;
};

class LCodecEncoder {
public:
    virtual ~LCodecEncoder() = default;

    // Encodes whole blocks taken from nFrames frames of pIn and appends the bytes to out.
    // With bEnd, the rest (less than a block) is written as a last, shorter or padded block.
    // Returns the frames consumed.
    virtual size_t Encode(const int16_t* pIn, size_t nFrames, bool bEnd,
                          std::vector<uint8_t>& out) = 0;
};

using LCodecOpenDecoderFn = std::unique_ptr<LCodecDecoder> (*)(const LWaveFormat& format);
using LCodecOpenEncoderFn = std::unique_ptr<LCodecEncoder> (*)(const LWaveFormat& format);
// Completes the block align, bytes per second, bits and extra bytes of a format block whose tag,
// rate and channels are set, so that it can be written. Returns false when it cannot.
using LCodecSuggestFormatFn = bool (*)(LWaveFormat& format);

struct LCodecEntry {
    uint16_t wFormatTag;
    LCodecOpenDecoderFn pOpenDecoder;      // may be null
    LCodecOpenEncoderFn pOpenEncoder;      // may be null
    LCodecSuggestFormatFn pSuggestFormat;  // may be null
};

// The registered codecs (CodecTable.cpp).
std::span<const LCodecEntry> LCodecTable();

// Look-ups by the block's tag, after unwrapping WAVE_FORMAT_EXTENSIBLE. nullptr / false when no
// codec has the tag or the codec refuses the parameters.
std::unique_ptr<LCodecDecoder> LCodecOpenDecoder(const LWaveFormat& format);
std::unique_ptr<LCodecEncoder> LCodecOpenEncoder(const LWaveFormat& format);
bool LCodecSuggestFormat(LWaveFormat& format);
