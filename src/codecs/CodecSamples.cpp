// Codecs whose block is one frame of fixed-size samples: PCM of any width, IEEE float, A-law and
// mu-law. Wider samples are rounded to 16 bits and clipped.

#include <cmath>
#include <cstring>

#include "codecs/ByteOrder.h"
#include "codecs/G711.h"
#include "codecs/LCodec.h"

namespace {

using DecodeSampleFn = int16_t (*)(const uint8_t* p);
using EncodeSampleFn = void (*)(int16_t iSample, uint8_t* p);

// Saturates to the int16 range. The wider decoders round in int32 or int64 first, so rounding the
// largest 24-bit sample gives 32768, which is clipped here to 32767.
int16_t Clip16(int64_t i) {
    return static_cast<int16_t>(i > 32767 ? 32767 : (i < -32768 ? -32768 : i));
}

int16_t RoundFloat(double f) {
    // NaN compares false everywhere and would otherwise reach the cast.
    if (!(f == f)) {
        return 0;
    }
    const double fScaled = std::floor(f * 32768.0 + 0.5);
    return fScaled >= 32767.0 ? 32767
                              : (fScaled <= -32768.0 ? -32768 : static_cast<int16_t>(fScaled));
}

// Assembles three little-endian bytes, then sign-extends bit 23 by moving it to bit 31 and
// shifting back: bytes 00 00 80 give -8388608.
int32_t ReadSigned24(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) << 8) >> 8;
}

// 8-bit PCM is unsigned with silence at 128: byte 0 gives -32768 and byte 255 gives 32512.
int16_t DecodeU8(const uint8_t* p) {
    return static_cast<int16_t>((p[0] - 128) << 8);
}
int16_t DecodeS16(const uint8_t* p) {
    return static_cast<int16_t>(ReadLE16(p));
}
// Adding half of the dropped byte before the shift rounds to nearest. E.g. 0x7FFFFF becomes 32768,
// which Clip16 brings to 32767.
int16_t DecodeS24(const uint8_t* p) {
    return Clip16((ReadSigned24(p) + 0x80) >> 8);
}
// Widened to int64 so that adding the rounding half to 0x7FFFFFFF cannot overflow.
int16_t DecodeS32(const uint8_t* p) {
    return Clip16((static_cast<int64_t>(static_cast<int32_t>(ReadLE32(p))) + 0x8000) >> 16);
}
int16_t DecodeF32(const uint8_t* p) {
    const uint32_t u = ReadLE32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return RoundFloat(f);
}
// The low 32 bits come first, as the bytes are little-endian.
int16_t DecodeF64(const uint8_t* p) {
    const uint64_t u = ReadLE32(p) | (static_cast<uint64_t>(ReadLE32(p + 4)) << 32);
    double f;
    std::memcpy(&f, &u, sizeof f);
    return RoundFloat(f);
}
int16_t DecodeALaw(const uint8_t* p) {
    return G711ALawDecode(p[0]);
}
int16_t DecodeMuLaw(const uint8_t* p) {
    return G711MuLawDecode(p[0]);
}

// Inverse of DecodeU8: -32768 gives 0 and 32767 gives 255.
void EncodeU8(int16_t i, uint8_t* p) {
    p[0] = static_cast<uint8_t>((i >> 8) + 128);
}
void EncodeS16(int16_t i, uint8_t* p) {
    WriteLE16(p, static_cast<uint16_t>(i));
}
// The sample fills the top two bytes and the low byte is zero, so DecodeS24 gives it back
// unchanged.
void EncodeS24(int16_t i, uint8_t* p) {
    p[0] = 0;
    WriteLE16(p + 1, static_cast<uint16_t>(i));
}
void EncodeS32(int16_t i, uint8_t* p) {
    WriteLE32(p, static_cast<uint32_t>(i) << 16);
}
// Dividing by 32768 lets RoundFloat return the same sample: 32767 becomes about 0.99997 and rounds
// back to 32767.
void EncodeF32(int16_t i, uint8_t* p) {
    const float f = static_cast<float>(i) / 32768.0f;
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    WriteLE32(p, u);
}
void EncodeF64(int16_t i, uint8_t* p) {
    const double f = static_cast<double>(i) / 32768.0;
    uint64_t u;
    std::memcpy(&u, &f, sizeof u);
    WriteLE32(p, static_cast<uint32_t>(u));
    WriteLE32(p + 4, static_cast<uint32_t>(u >> 32));
}
void EncodeALaw(int16_t i, uint8_t* p) {
    p[0] = G711ALawEncode(i);
}
void EncodeMuLaw(int16_t i, uint8_t* p) {
    p[0] = G711MuLawEncode(i);
}

// One row per supported pair of format tag and stored width in bits, with the per-sample
// converters for it.
struct SampleCodec {
    uint16_t wTag;
    uint16_t wBits;
    DecodeSampleFn pDecode;
    EncodeSampleFn pEncode;
};

// FindSampleCodec returns the first row whose tag and rounded width match.
constexpr SampleCodec kSampleCodecs[] = {
    {WAVE_FORMAT_PCM, 8, DecodeU8, EncodeU8},
    {WAVE_FORMAT_PCM, 16, DecodeS16, EncodeS16},
    {WAVE_FORMAT_PCM, 24, DecodeS24, EncodeS24},
    {WAVE_FORMAT_PCM, 32, DecodeS32, EncodeS32},
    {WAVE_FORMAT_IEEE_FLOAT, 32, DecodeF32, EncodeF32},
    {WAVE_FORMAT_IEEE_FLOAT, 64, DecodeF64, EncodeF64},
    {WAVE_FORMAT_ALAW, 8, DecodeALaw, EncodeALaw},
    {WAVE_FORMAT_MULAW, 8, DecodeMuLaw, EncodeMuLaw},
};

// The sample codec for a format block: PCM bits round up to whole bytes, as they are stored;
// the block align must hold a frame of them.
const SampleCodec* FindSampleCodec(const LWaveFormat& format) {
    // E.g. 12-bit PCM rounds to 16 and uses the 16-bit row, and 20-bit rounds to 24. A larger
    // block align is accepted: mono 24-bit with block align 4 uses the first three bytes of every
    // four.
    const unsigned nBits = (format.wBitsPerSample + 7u) & ~7u;
    for (const SampleCodec& codec : kSampleCodecs) {
        if (codec.wTag == format.wFormatTag && codec.wBits == nBits &&
            format.nBlockAlign >= format.nChannels * (nBits / 8)) {
            return &codec;
        }
    }
    return nullptr;
}

// Where the samples of a frame sit.
struct SampleLayout {
    // Samples inside a frame step by the codec width, while frames step by the block align, which
    // may include padding after the last channel.
    SampleLayout(const LWaveFormat& format, const SampleCodec& codec)
        : m_nChannels(format.nChannels),
          m_nBytesPerSample(codec.wBits / 8u),
          m_nBlockAlign(format.nBlockAlign) {}

    size_t m_nChannels;
    size_t m_nBytesPerSample;
    size_t m_nBlockAlign;
};

class LSampleDecoder : public LCodecDecoder, private SampleLayout {
public:
    LSampleDecoder(const LWaveFormat& format, const SampleCodec& codec)
        : SampleLayout(format, codec), m_pDecode(codec.pDecode) {}

    long Decode(const uint8_t* pIn, size_t nIn, bool, int16_t* pOut, size_t nFrames,
                size_t& nUsed) override {
        // Only whole blocks are converted. A tail shorter than one block is left out of nUsed, so
        // the caller must keep it for the next call. pOut must hold nFrames times the channel
        // count; the flag is ignored.
        const size_t nBlocks = std::min(nIn / m_nBlockAlign, nFrames);
        for (size_t i = 0; i < nBlocks; ++i) {
            const uint8_t* pFrame = pIn + i * m_nBlockAlign;
            for (size_t c = 0; c < m_nChannels; ++c) {
                *pOut++ = m_pDecode(pFrame + c * m_nBytesPerSample);
            }
        }
        nUsed = nBlocks * m_nBlockAlign;
        return static_cast<long>(nBlocks);
    }

    // Each block holds exactly one frame, so bytes convert to frames by whole division.
    int64_t FramesInBytes(int64_t nBytes) const override { return nBytes / m_nBlockAlign; }
    int FramesPerBlock() const override { return 1; }

private:
    DecodeSampleFn m_pDecode;
};

class LSampleEncoder : public LCodecEncoder, private SampleLayout {
public:
    LSampleEncoder(const LWaveFormat& format, const SampleCodec& codec)
        : SampleLayout(format, codec), m_pEncode(codec.pEncode) {}

    // Appends to out rather than overwriting it. resize zero-fills, so the padding bytes of a
    // wider block align stay zero. pIn must hold nFrames times the channel count of interleaved
    // samples; the flag is ignored.
    size_t Encode(const int16_t* pIn, size_t nFrames, bool, std::vector<uint8_t>& out) override {
        const size_t nStart = out.size();
        out.resize(nStart + nFrames * m_nBlockAlign);
        for (size_t i = 0; i < nFrames; ++i) {
            uint8_t* pFrame = out.data() + nStart + i * m_nBlockAlign;
            for (size_t c = 0; c < m_nChannels; ++c) {
                m_pEncode(*pIn++, pFrame + c * m_nBytesPerSample);
            }
        }
        return nFrames;
    }

private:
    EncodeSampleFn m_pEncode;
};

}  // namespace

std::unique_ptr<LCodecDecoder> OpenSampleDecoder(const LWaveFormat& format) {
    const SampleCodec* pCodec = FindSampleCodec(format);
    return pCodec ? std::make_unique<LSampleDecoder>(format, *pCodec) : nullptr;
}

std::unique_ptr<LCodecEncoder> OpenSampleEncoder(const LWaveFormat& format) {
    const SampleCodec* pCodec = FindSampleCodec(format);
    return pCodec ? std::make_unique<LSampleEncoder>(format, *pCodec) : nullptr;
}

bool SuggestSampleFormat(LWaveFormat& format) {
    // A zero width picks a default by tag: 16 for PCM, 32 for float and 8 otherwise.
    if (format.wBitsPerSample == 0) {
        format.wBitsPerSample = format.wFormatTag == WAVE_FORMAT_PCM          ? 16
                                : format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? 32
                                                                              : 8;
    }
    // Rebuilt for packed frames, e.g. stereo 12-bit gives 2 * 2 = 4 bytes. These fields are
    // rewritten even when the result is false, as it is when no row matches, such as 40-bit PCM.
    format.nBlockAlign =
        static_cast<uint16_t>(format.nChannels * ((format.wBitsPerSample + 7) / 8));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.extra.clear();
    return FindSampleCodec(format) != nullptr;
}
