// IMA (DVI) ADPCM in WAV, tag 0x11: each block starts with a 4-byte header per channel (first
// sample, step index, reserved), followed by groups of 4 bytes (8 samples, low nibble first)
// per channel in turn.

#include <algorithm>
#include <array>

#include "codecs/AdpcmBlocks.h"
#include "codecs/ByteOrder.h"
#include "codecs/LCodec.h"

namespace {

// The step size for each step index. ImaChannel keeps the index within 0..kMaxIndex, which is this
// table's last entry.
constexpr std::array<int16_t, 89> kSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// The index change for each value of a code's three magnitude bits: codes 0 to 3 lower the index
// by one, and 4 to 7 raise it by 2 to 8, so the step widens after large differences.
constexpr std::array<int, 8> kIndexChange = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kMaxIndex = 88;
constexpr size_t kHeaderBytesPerChannel = 4;
constexpr size_t kGroupBytes = 4;  // per channel, 8 samples

// One channel's running state, the predicted sample and the step index. The decoder and the
// encoder update it in the same way.
struct ImaChannel {
    int iPredictor = 0;
    int iIndex = 0;

    // Rebuilds the difference as step/8, plus step/4, step/2 and step for magnitude bits 0, 1 and
    // 2; bit 3 is the sign. Example: step 16 and code 5 give 2 + 4 + 16 = 22 added to the
    // predictor.
    int16_t Expand(unsigned uNibble) {
        const int nStep = kSteps[iIndex];
        int nDiff = nStep >> 3;
        if (uNibble & 1)
            nDiff += nStep >> 2;
        if (uNibble & 2)
            nDiff += nStep >> 1;
        if (uNibble & 4)
            nDiff += nStep;
        // Clamping to 16 bits keeps a run of large codes from pushing the predictor outside the
        // sample range.
        iPredictor = ClampToInt16((uNibble & 8) ? iPredictor - nDiff : iPredictor + nDiff);
        iIndex = std::clamp(iIndex + kIndexChange[uNibble & 7], 0, kMaxIndex);
        return static_cast<int16_t>(iPredictor);
    }

    // Chooses the code by successive approximation: the sign first, then bits 4, 2 and 1 against
    // step, step/2 and step/4. Example: predictor 0, step 16 and sample 21 give 21 ≥ 16 for bit 4,
    // leaving 5, which is less than 8, then 5 ≥ 4 for bit 1, so code 5, which decodes to 22.
    unsigned Quantise(int16_t iSample) {
        int nDiff = iSample - iPredictor;
        unsigned uNibble = 0;
        if (nDiff < 0) {
            uNibble = 8;
            nDiff = -nDiff;
        }
        int nStep = kSteps[iIndex];
        for (unsigned uBit = 4; uBit > 0; uBit >>= 1, nStep >>= 1) {
            if (nDiff >= nStep) {
                uNibble |= uBit;
                nDiff -= nStep;
            }
        }
        // The encoder runs the decoder's own update, so its predictor and index stay equal to what
        // a decoder rebuilds; without it the two would drift apart.
        Expand(uNibble);
        return uNibble;
    }
};

// Block geometry; whole groups only, as the decoder reads them.
struct ImaLayout {
    size_t nChannels;
    size_t nBlockAlign;

    size_t HeaderBytes() const { return kHeaderBytesPerChannel * nChannels; }
    size_t GroupBytes() const { return kGroupBytes * nChannels; }
    // The header holds the first frame, and each whole group adds 8 more. Bytes short of a group
    // add nothing, and fewer bytes than a header hold no frames. Example: a 1024-byte stereo block
    // gives 1 + (1024 - 8) / 8 × 8 = 1017 frames.
    size_t FramesIn(size_t nBytes) const {
        return nBytes < HeaderBytes() ? 0 : 1 + (nBytes - HeaderBytes()) / GroupBytes() * 8;
    }
    // Requires room for the header and at least one group; nChannels > 0 also keeps GroupBytes
    // from being zero in FramesIn.
    bool IsValid() const { return nChannels > 0 && nBlockAlign >= HeaderBytes() + GroupBytes(); }
};

class LImaDecoder : public LAdpcmBlockDecoder {
public:
    explicit LImaDecoder(const ImaLayout& layout)
        : LAdpcmBlockDecoder(layout.nChannels, layout.nBlockAlign),
          m_layout(layout),
          m_aChannels(layout.nChannels) {}

private:
    size_t FramesIn(size_t nBytes) const override { return m_layout.FramesIn(nBytes); }

    long DecodeBlock(const uint8_t* pBlock, size_t nBytes, int16_t* pOut) override {
        const size_t nChannels = m_layout.nChannels;
        const size_t nFrames = m_layout.FramesIn(nBytes);
        for (size_t c = 0; c < nChannels; ++c) {
            const uint8_t* pHeader = pBlock + c * kHeaderBytesPerChannel;
            ImaChannel& channel = m_aChannels[c];
            // Each block restarts the channel from its header. The first sample is read as signed,
            // and a step index beyond the table is capped at kMaxIndex rather than refused.
            channel.iPredictor = static_cast<int16_t>(ReadLE16(pHeader));
            channel.iIndex = std::min<int>(pHeader[2], kMaxIndex);
            pOut[c] = static_cast<int16_t>(channel.iPredictor);
        }
        const uint8_t* pGroup = pBlock + m_layout.HeaderBytes();
        // For each run of 8 frames the groups come channel by channel, so samples are placed at
        // frame iFirst + i with a stride of nChannels to interleave them.
        for (size_t iFirst = 1; iFirst < nFrames; iFirst += 8) {
            for (size_t c = 0; c < nChannels; ++c, pGroup += kGroupBytes) {
                for (size_t i = 0; i < 8; ++i) {
                    // Byte i/2 of the group holds sample i, low nibble first.
                    const unsigned uNibble = (pGroup[i >> 1] >> ((i & 1) * 4)) & 0x0f;
                    pOut[(iFirst + i) * nChannels + c] = m_aChannels[c].Expand(uNibble);
                }
            }
        }
        return static_cast<long>(nFrames);
    }

    ImaLayout m_layout;
    std::vector<ImaChannel> m_aChannels;
};

class LImaEncoder : public LAdpcmBlockEncoder {
public:
    // Frames per block are derived from the block size in the same way the decoder counts them.
    explicit LImaEncoder(const ImaLayout& layout)
        : LAdpcmBlockEncoder(layout.nChannels, layout.FramesIn(layout.nBlockAlign)),
          m_aChannels(layout.nChannels) {}

private:
    // A short last block is padded with its last frame up to a whole group.
    void EncodeBlock(const int16_t* pIn, size_t nFrames, std::vector<uint8_t>& out) override {
        const size_t nChannels = m_nChannels;
        for (size_t c = 0; c < nChannels; ++c) {
            ImaChannel& channel = m_aChannels[c];
            // The first frame is stored exactly in the header. The step index carries over from
            // the previous block, starting at 0.
            channel.iPredictor = pIn[c];
            AppendLE16(out, static_cast<uint16_t>(pIn[c]));
            out.push_back(static_cast<uint8_t>(channel.iIndex));
            out.push_back(0);
        }
        for (size_t iFirst = 1; iFirst < nFrames; iFirst += 8) {
            for (size_t c = 0; c < nChannels; ++c) {
                uint8_t aGroup[kGroupBytes] = {};
                for (size_t i = 0; i < 8; ++i) {
                    // Past the last frame the sample is repeated, so a short last block still
                    // fills whole groups; the decoder yields those padded frames as well.
                    const size_t iFrame = std::min(iFirst + i, nFrames - 1);
                    aGroup[i >> 1] |= static_cast<uint8_t>(
                        m_aChannels[c].Quantise(pIn[iFrame * nChannels + c]) << ((i & 1) * 4));
                }
                out.insert(out.end(), aGroup, aGroup + kGroupBytes);
            }
        }
    }

    std::vector<ImaChannel> m_aChannels;
};

ImaLayout LayoutOf(const LWaveFormat& format) {
    return {format.nChannels, format.nBlockAlign};
}

}  // namespace

std::unique_ptr<LCodecDecoder> OpenImaAdpcmDecoder(const LWaveFormat& format) {
    const ImaLayout layout = LayoutOf(format);
    // Any other bits-per-sample value is refused, because the data is decoded as 4-bit codes.
    const bool bUsable = layout.IsValid() && format.wBitsPerSample == kAdpcmBitsPerSample;
    return bUsable ? std::make_unique<LImaDecoder>(layout) : nullptr;
}

std::unique_ptr<LCodecEncoder> OpenImaAdpcmEncoder(const LWaveFormat& format) {
    const ImaLayout layout = LayoutOf(format);
    // The encoder also needs the space after the header to be whole groups, so every block it
    // writes is exactly nBlockAlign bytes long.
    const bool bWholeGroups =
        (layout.nBlockAlign - layout.HeaderBytes()) % layout.GroupBytes() == 0;
    const bool bUsable = layout.IsValid() && format.wBitsPerSample == kAdpcmBitsPerSample;
    return bUsable && bWholeGroups ? std::make_unique<LImaEncoder>(layout) : nullptr;
}

bool SuggestImaAdpcmFormat(LWaveFormat& format) {
    // Each size SuggestAdpcmBlockAlign picks, 256, 512 or 1024 bytes per channel, leaves whole
    // groups after the 4-byte header, for example (256 - 4) / 4 = 63. The result is false when it
    // answered 0 or there are no channels.
    format.nBlockAlign = SuggestAdpcmBlockAlign(format.nSamplesPerSec, format.nChannels);
    const ImaLayout layout = LayoutOf(format);
    if (!layout.IsValid()) {
        return false;
    }
    // Clearing extra first means CompleteAdpcmFormat leaves a two-byte extra that holds only the
    // frames per block.
    format.extra.clear();
    CompleteAdpcmFormat(format, static_cast<uint32_t>(layout.FramesIn(layout.nBlockAlign)));
    return true;
}
