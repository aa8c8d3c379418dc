// Microsoft ADPCM in WAV, tag 2: each block starts with a header per channel (coefficient
// index, delta, the second and the first sample, each field for all channels in turn),
// followed by 4-bit codes, high nibble first, channels alternating code by code. The format
// block's extra bytes carry the samples per block and the coefficient pairs.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "codecs/AdpcmBlocks.h"
#include "codecs/ByteOrder.h"
#include "codecs/LCodec.h"

namespace {

// The delta scale factor for each raw nibble, in 256ths. Codes of larger magnitude, of either
// sign, widen the step; small ones narrow it.
constexpr std::array<int, 16> kAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                             768, 614, 512, 409, 307, 230, 230, 230};
struct Coefficients {
    int i1;
    int i2;
};
// The seven pairs that SuggestMsAdpcmFormat writes into a new format block. Decoding uses whatever
// pairs the format block holds, not this table.
constexpr std::array<Coefficients, 7> kStandardCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};
// Seven bytes per channel: a 1-byte coefficient index followed by three 16-bit fields.
constexpr size_t kHeaderBytesPerChannel = 7;
// Adaptation multiplies the delta, so a floor is needed: without it a long run of small codes
// would shrink the delta to zero, and it would stay there.
constexpr int kMinDelta = 16;
// Keeps code x delta within 32 bits on hostile data; real streams stay far below it.
constexpr int kMaxDelta = 1 << 21;

struct MsChannel {
    Coefficients coef{};
    int iDelta = kMinDelta;
    int iSample1 = 0;
    int iSample2 = 0;

    // Linear prediction from the last two samples with coefficients in 256ths. Example: the pair
    // {512, -256} with samples 100 and 90 predicts (51200 - 23040) >> 8 = 110.
    int Predict() const { return (iSample1 * coef.i1 + iSample2 * coef.i2) >> 8; }

    int16_t Expand(unsigned uNibble) {
        // The nibble is a signed code, so 8..15 stand for -8..-1.
        const int iCode = uNibble >= 8 ? static_cast<int>(uNibble) - 16 : static_cast<int>(uNibble);
        // The sum is formed in 64 bits and clamped to 16 bits before it enters the history.
        const int16_t iSample = ClampToInt16(Predict() + static_cast<int64_t>(iCode) * iDelta);
        iSample2 = iSample1;
        iSample1 = iSample;
        // Example: a delta of 100 becomes 614 × 100 >> 8 = 239 after code 7, and 230 × 100 >> 8 =
        // 89 after code 0.
        iDelta = std::clamp((kAdaptation[uNibble] * iDelta) >> 8, kMinDelta, kMaxDelta);
        return iSample;
    }

    unsigned Quantise(int16_t iSample) {
        const int iError = iSample - Predict();
        // The error divided by the delta, rounded half away from zero on both sides. Example:
        // error -150 with delta 100 gives -((150 + 50) / 100) = -2.
        const int iRounded =
            iError >= 0 ? (iError + iDelta / 2) / iDelta : -((-iError + iDelta / 2) / iDelta);
        // Clamped to the 4-bit range -8..7, then masked to a nibble, so -2 becomes 14.
        const unsigned uNibble = static_cast<unsigned>(std::clamp(iRounded, -8, 7)) & 0x0f;
        // The encoder applies the decoder's update, so its history and delta follow what a decoder
        // will rebuild.
        Expand(uNibble);
        return uNibble;
    }
};

struct MsLayout {
    size_t nChannels;
    size_t nBlockAlign;
    std::vector<Coefficients> aCoefficients;

    size_t HeaderBytes() const { return kHeaderBytesPerChannel * nChannels; }
    size_t FramesIn(size_t nBytes) const {
        // Two frames come from the header, and each byte after it holds two codes, one per channel
        // in turn. Example: a 512-byte mono block gives 2 + (512 - 7) × 2 / 1 = 1012 frames, and a
        // 1024-byte stereo block gives 2 + (1024 - 14) × 2 / 2 = 1012.
        return nBytes < HeaderBytes() ? 0 : 2 + (nBytes - HeaderBytes()) * 2 / nChannels;
    }
    bool IsValid() const {
        // Requires at least one code byte after the header and at least one coefficient pair for
        // the header's index to choose.
        return nChannels > 0 && nBlockAlign > HeaderBytes() && !aCoefficients.empty();
    }
};

// Reads the coefficient pairs from the extra bytes; a block without them gets none.
MsLayout LayoutOf(const LWaveFormat& format) {
    MsLayout layout{format.nChannels, format.nBlockAlign, {}};
    // The first two extra bytes are not read here; the pair count follows them at offset 2 and the
    // pairs start at offset 4. The count is capped by the bytes actually present, so a short extra
    // gives fewer pairs instead of a read past its end.
    if (format.extra.size() >= 4) {
        const size_t nPairs =
            std::min<size_t>(ReadLE16(format.extra.data() + 2), (format.extra.size() - 4) / 4);
        for (size_t i = 0; i < nPairs; ++i) {
            const uint8_t* p = format.extra.data() + 4 + i * 4;
            // Each coefficient is read as a signed 16-bit value.
            layout.aCoefficients.push_back(
                {static_cast<int16_t>(ReadLE16(p)), static_cast<int16_t>(ReadLE16(p + 2))});
        }
    }
    return layout;
}

class LMsAdpcmDecoder : public LAdpcmBlockDecoder {
public:
    explicit LMsAdpcmDecoder(MsLayout layout)
        : LAdpcmBlockDecoder(layout.nChannels, layout.nBlockAlign),
          m_layout(std::move(layout)),
          m_aChannels(m_layout.nChannels) {}

private:
    size_t FramesIn(size_t nBytes) const override { return m_layout.FramesIn(nBytes); }

    // Returns -1 for a coefficient index that the format block does not define.
    long DecodeBlock(const uint8_t* pBlock, size_t nBytes, int16_t* pOut) override {
        const size_t nChannels = m_layout.nChannels;
        const size_t nFrames = m_layout.FramesIn(nBytes);
        for (size_t c = 0; c < nChannels; ++c) {
            // The index byte selects a pair from the format block; an index at or past the pair
            // count makes the whole block unusable.
            if (pBlock[c] >= m_layout.aCoefficients.size()) {
                return -1;
            }
            MsChannel& channel = m_aChannels[c];
            channel.coef = m_layout.aCoefficients[pBlock[c]];
            // Each header field covers all channels before the next field begins: the delta at
            // nChannels, then the two samples at 3 × nChannels and 5 × nChannels, each 2 bytes per
            // channel.
            channel.iDelta = static_cast<int16_t>(ReadLE16(pBlock + nChannels + 2 * c));
            channel.iSample1 = static_cast<int16_t>(ReadLE16(pBlock + 3 * nChannels + 2 * c));
            channel.iSample2 = static_cast<int16_t>(ReadLE16(pBlock + 5 * nChannels + 2 * c));
            // The two header samples are the block's first two output frames, with iSample2, the
            // older one, first.
            pOut[c] = static_cast<int16_t>(channel.iSample2);
            pOut[nChannels + c] = static_cast<int16_t>(channel.iSample1);
        }
        const uint8_t* pCodes = pBlock + m_layout.HeaderBytes();
        // Codes interleave the channels one at a time, so code i belongs to channel i % nChannels
        // and fills output slot 2 × nChannels + i.
        const size_t nCodes = (nFrames - 2) * nChannels;
        for (size_t i = 0; i < nCodes; ++i) {
            // High nibble first: even-numbered codes come from the top four bits of their byte.
            const unsigned uNibble = (i & 1) ? (pCodes[i >> 1] & 0x0f) : (pCodes[i >> 1] >> 4);
            pOut[2 * nChannels + i] = m_aChannels[i % nChannels].Expand(uNibble);
        }
        return static_cast<long>(nFrames);
    }

    MsLayout m_layout;
    std::vector<MsChannel> m_aChannels;
};

class LMsAdpcmEncoder : public LAdpcmBlockEncoder {
public:
    explicit LMsAdpcmEncoder(MsLayout layout)
        : LAdpcmBlockEncoder(layout.nChannels, layout.FramesIn(layout.nBlockAlign)),
          m_layout(std::move(layout)) {}

private:
    // One channel of a block, with the start state its codes were made from.
    struct ChannelCodes {
        uint8_t uCoefficient = 0;
        MsChannel start;
        std::vector<uint8_t> aNibbles;
        int64_t nSquaredError = 0;
    };

    // Tries every coefficient pair and keeps the one with the smallest error.
    ChannelCodes EncodeChannel(const std::vector<int16_t>& aSamples) const {
        // A squared error of -1 marks that there is no candidate yet, so the first pair tried is
        // kept until a smaller error appears.
        ChannelCodes best;
        best.nSquaredError = -1;
        // At most 256 pairs are tried, because the chosen index is stored in one byte.
        for (size_t k = 0; k < m_layout.aCoefficients.size() && k < 256; ++k) {
            ChannelCodes codes;
            codes.uCoefficient = static_cast<uint8_t>(k);
            codes.start.coef = m_layout.aCoefficients[k];
            // The first two samples go into the header exactly; only the samples from the third
            // onward are coded.
            codes.start.iSample2 = aSamples[0];
            codes.start.iSample1 = aSamples[1];
            codes.start.iDelta = InitialDelta(codes.start, aSamples);
            MsChannel channel = codes.start;
            for (size_t i = 2; i < aSamples.size(); ++i) {
                codes.aNibbles.push_back(static_cast<uint8_t>(channel.Quantise(aSamples[i])));
                // The error is measured against the decoded sample after Quantise has updated the
                // channel, so it counts what a decoder would output.
                const int64_t nError = aSamples[i] - channel.iSample1;
                codes.nSquaredError += nError * nError;
            }
            // The comparison is strict, so on a tie the lower index is kept.
            if (best.nSquaredError < 0 || codes.nSquaredError < best.nSquaredError) {
                best = std::move(codes);
            }
        }
        return best;
    }

    // A delta near a quarter of the average prediction error over the first samples.
    static int InitialDelta(MsChannel channel, const std::vector<int16_t>& aSamples) {
        int64_t nSum = 0;
        size_t n = 0;
        // Runs the prediction over up to 8 samples with the real samples as history, without
        // coding them. Example: absolute errors averaging 400 give a delta of 100.
        for (size_t i = 2; i < aSamples.size() && n < 8; ++i, ++n) {
            nSum += std::abs(aSamples[i] - channel.Predict());
            channel.iSample2 = channel.iSample1;
            channel.iSample1 = aSamples[i];
        }
        const int64_t nDelta = n > 0 ? nSum / static_cast<int64_t>(n) / 4 : 0;
        // Held between kMinDelta and 0x7fff so it fits the header field, which the decoder reads
        // as signed 16-bit.
        return static_cast<int>(std::clamp<int64_t>(nDelta, kMinDelta, 0x7fff));
    }

    // A short last block holds as many codes as its frames need (two frames at least).
    void EncodeBlock(const int16_t* pIn, size_t nFrames, std::vector<uint8_t>& out) override {
        const size_t nChannels = m_layout.nChannels;
        std::vector<ChannelCodes> aCodes;
        for (size_t c = 0; c < nChannels; ++c) {
            std::vector<int16_t> aSamples;
            // A block needs two header samples, so a one-frame last block repeats that frame to
            // fill both.
            for (size_t i = 0; i < std::max<size_t>(nFrames, 2); ++i) {
                aSamples.push_back(pIn[std::min(i, nFrames - 1) * nChannels + c]);
            }
            aCodes.push_back(EncodeChannel(aSamples));
        }
        // The header is written field by field across all channels, in the same order and at the
        // same offsets the decoder reads.
        for (const ChannelCodes& codes : aCodes) {
            out.push_back(codes.uCoefficient);
        }
        for (const ChannelCodes& codes : aCodes) {
            AppendLE16(out, static_cast<uint16_t>(codes.start.iDelta));
        }
        for (const ChannelCodes& codes : aCodes) {
            AppendLE16(out, static_cast<uint16_t>(codes.start.iSample1));
        }
        for (const ChannelCodes& codes : aCodes) {
            AppendLE16(out, static_cast<uint16_t>(codes.start.iSample2));
        }
        // Every channel has the same number of codes. They are packed two to a byte, high nibble
        // first, alternating channels code by code.
        const size_t nCodes = aCodes[0].aNibbles.size() * nChannels;
        for (size_t i = 0; i < nCodes; i += 2) {
            const uint8_t uHigh = aCodes[i % nChannels].aNibbles[i / nChannels];
            const uint8_t uLow =
                i + 1 < nCodes ? aCodes[(i + 1) % nChannels].aNibbles[(i + 1) / nChannels] : 0;
            out.push_back(static_cast<uint8_t>((uHigh << 4) | uLow));
        }
    }

    MsLayout m_layout;
};

}  // namespace

std::unique_ptr<LCodecDecoder> OpenMsAdpcmDecoder(const LWaveFormat& format) {
    MsLayout layout = LayoutOf(format);
    const bool bUsable = layout.IsValid() && format.wBitsPerSample == kAdpcmBitsPerSample;
    return bUsable ? std::make_unique<LMsAdpcmDecoder>(std::move(layout)) : nullptr;
}

std::unique_ptr<LCodecEncoder> OpenMsAdpcmEncoder(const LWaveFormat& format) {
    MsLayout layout = LayoutOf(format);
    // The encoder also needs the code bytes of a full block to hold a whole number of frames, so
    // every block it writes is exactly nBlockAlign bytes.
    const bool bWholeBytes =
        (layout.nBlockAlign - layout.HeaderBytes()) * 2 % layout.nChannels == 0;
    const bool bUsable = layout.IsValid() && format.wBitsPerSample == kAdpcmBitsPerSample;
    return bUsable && bWholeBytes ? std::make_unique<LMsAdpcmEncoder>(std::move(layout)) : nullptr;
}

bool SuggestMsAdpcmFormat(LWaveFormat& format) {
    format.nBlockAlign = SuggestAdpcmBlockAlign(format.nSamplesPerSec, format.nChannels);
    format.extra.clear();
    // The first four bytes hold the frames-per-block field, which CompleteAdpcmFormat fills, and
    // the pair count; the pairs are appended after them.
    format.extra.resize(4);
    WriteLE16(format.extra.data() + 2, kStandardCoefficients.size());
    for (const Coefficients& coef : kStandardCoefficients) {
        AppendLE16(format.extra, static_cast<uint16_t>(coef.i1));
        AppendLE16(format.extra, static_cast<uint16_t>(coef.i2));
    }
    // The layout is read back from the new extra bytes. It is invalid, and the result false, when
    // the suggested block align was 0 or there are no channels.
    const MsLayout layout = LayoutOf(format);
    if (!layout.IsValid()) {
        return false;
    }
    CompleteAdpcmFormat(format, static_cast<uint32_t>(layout.FramesIn(layout.nBlockAlign)));
    return true;
}
