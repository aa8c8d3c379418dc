/*
 * Converts between 16-bit linear samples and A-law or mu-law bytes. Decoding looks up two
 * 256-entry tables, filled during static initialisation by running the per-code formulas over
 * every byte value. Encoding works the code out directly: it finds the segment from the highest
 * set bit and takes a four-bit mantissa. The block functions apply the same per-sample routines to
 * each element in turn.
 */
#include "codecs/G711.h"

#include <array>

namespace {

constexpr uint8_t kALawToggle = 0x55;  // even bits are inverted on the line
constexpr int kMuLawBias = 0x84;
constexpr int kMuLawClip = 32635;

// Index of the highest set bit of a positive value (0 for 0 and 1).
int HighestBit(unsigned uValue) {
    int i = 0;
    while (uValue > 1) {
        uValue >>= 1;
        ++i;
    }
    return i;
}

// Segment 0 is linear. Higher segments add 0x100 and double once per segment, and each result sits
// in the middle of its step (+8). E.g. code 0xFA becomes 0xAF after the toggle: segment 2,
// mantissa 15, giving (248 + 256) << 1 = 1008, positive because the sign bit is set.
int16_t ComputeALaw(uint8_t uCode) {
    uCode ^= kALawToggle;
    const int nSegment = (uCode >> 4) & 7;
    int iValue = ((uCode & 0x0f) << 4) + 8;
    if (nSegment > 0) {
        iValue = (iValue + 0x100) << (nSegment - 1);
    }
    return static_cast<int16_t>((uCode & 0x80) ? iValue : -iValue);
}

// Mu-law bytes are stored inverted, and the bias lets one formula cover segment 0 too. E.g. 0xCE
// inverts to 0x31: segment 3, mantissa 1 gives ((8 + 132) << 3) - 132 = 988.
int16_t ComputeMuLaw(uint8_t uCode) {
    uCode = static_cast<uint8_t>(~uCode);
    const int nSegment = (uCode >> 4) & 7;
    const int iValue = ((((uCode & 0x0f) << 3) + kMuLawBias) << nSegment) - kMuLawBias;
    return static_cast<int16_t>((uCode & 0x80) ? -iValue : iValue);
}

template <int16_t (*Compute)(uint8_t)>
std::array<int16_t, 256> MakeTable() {
    std::array<int16_t, 256> a{};
    for (int i = 0; i < 256; ++i) {
        a[i] = Compute(static_cast<uint8_t>(i));
    }
    return a;
}

const std::array<int16_t, 256> g_aALaw = MakeTable<ComputeALaw>();
const std::array<int16_t, 256> g_aMuLaw = MakeTable<ComputeMuLaw>();

}  // namespace

int16_t G711ALawDecode(uint8_t uCode) {
    return g_aALaw[uCode];
}

int16_t G711MuLawDecode(uint8_t uCode) {
    return g_aMuLaw[uCode];
}

// Worked through: 1000 >> 3 is 125, whose highest bit is 6, so segment 2 and mantissa (125 >> 2) &
// 15 = 15. That gives code 0xAF and line byte 0xFA, which decodes to 1008.
uint8_t G711ALawEncode(int16_t iSample) {
    // A-law works on 13-bit magnitudes; negative values are coded as one's complement.
    int iValue = iSample >> 3;
    uint8_t uSign = 0x80;
    if (iValue < 0) {
        uSign = 0;
        iValue = -iValue - 1;
    }
    // 13-bit magnitudes need at most 12 bits, so the segment stays within 0..7.
    const int nSegment = iValue < 32 ? 0 : HighestBit(static_cast<unsigned>(iValue)) - 4;
    // Segments 0 and 1 have the same step size, so both shift by one.
    const int nShift = nSegment < 2 ? 1 : nSegment;
    const auto uCode = static_cast<uint8_t>((nSegment << 4) | ((iValue >> nShift) & 0x0f));
    return static_cast<uint8_t>((uCode | uSign) ^ kALawToggle);
}

uint8_t G711MuLawEncode(int16_t iSample) {
    int iValue = iSample;
    uint8_t uSign = 0;
    if (iValue < 0) {
        uSign = 0x80;
        iValue = -iValue;
    }
    // Clipping keeps the biased value at most 32767, so the highest bit is at most 14 and the
    // segment at most 7. The bias of 132 puts the smallest value at bit 7, which is segment 0.
    // E.g. 1000 + 132 = 1132 gives segment 10 - 7 = 3 and mantissa (1132 >> 6) & 15 = 1, so the
    // byte is ~0x31 = 0xCE, which decodes to 988.
    if (iValue > kMuLawClip) {
        iValue = kMuLawClip;
    }
    iValue += kMuLawBias;
    const int nSegment = HighestBit(static_cast<unsigned>(iValue)) - 7;
    const int nMantissa = (iValue >> (nSegment + 3)) & 0x0f;
    return static_cast<uint8_t>(~(uSign | (nSegment << 4) | nMantissa));
}

void G711ALawDecodeBlock(const uint8_t* pCodes, int16_t* pSamples, size_t nSamples) {
    for (size_t i = 0; i < nSamples; ++i) {
        pSamples[i] = g_aALaw[pCodes[i]];
    }
}

void G711MuLawDecodeBlock(const uint8_t* pCodes, int16_t* pSamples, size_t nSamples) {
    for (size_t i = 0; i < nSamples; ++i) {
        pSamples[i] = g_aMuLaw[pCodes[i]];
    }
}

void G711ALawEncodeBlock(const int16_t* pSamples, uint8_t* pCodes, size_t nSamples) {
    for (size_t i = 0; i < nSamples; ++i) {
        pCodes[i] = G711ALawEncode(pSamples[i]);
    }
}

void G711MuLawEncodeBlock(const int16_t* pSamples, uint8_t* pCodes, size_t nSamples) {
    for (size_t i = 0; i < nSamples; ++i) {
        pCodes[i] = G711MuLawEncode(pSamples[i]);
    }
}
