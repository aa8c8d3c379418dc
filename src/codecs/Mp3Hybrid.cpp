/*
 * Turns one channel's 576 requantised lines into 18 time slots of 32 subband samples per granule.
 * Process first reorders short blocks so each frequency holds its three windows side by side. It
 * then applies alias-reduction butterflies across long-block subband boundaries and runs each
 * subband through a 36-point windowed IMDCT or three 12-point IMDCTs. OverlapAdd joins each result
 * to the half kept from the previous granule in m_aafOverlap and flips the sign of odd samples in
 * odd subbands. The windows and butterfly coefficients are built once into kTables at static
 * initialisation.
 */
#include "codecs/Mp3Hybrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "codecs/Mp3Dct.h"

namespace {

struct HybridTables {
    float aafWindow[4][36];  // long-block windows by block type; entry 2 is the short window
    float afAliasCs[8];
    float afAliasCa[8];
};

HybridTables MakeTables() {
    HybridTables t = {};
    const double pi = std::numbers::pi;
    for (int i = 0; i < 36; ++i) {
        const auto fLong = static_cast<float>(std::sin(pi / 36 * (i + 0.5)));
        t.aafWindow[0][i] = fLong;
        // Start window: the long sine rises over 0..17, stays flat over 18..23, the short sine
        // falls over 24..29, and it is zero after that.
        t.aafWindow[1][i] = i < 18   ? fLong
                            : i < 24 ? 1.0f
                            : i < 30 ? static_cast<float>(std::sin(pi / 12 * (i - 18 + 0.5)))
                                     : 0.0f;
        // Stop window, the mirror of the start window: zero up to 5, short sine rising over 6..11,
        // flat up to 17, then the long sine falling.
        t.aafWindow[3][i] = i < 6    ? 0.0f
                            : i < 12 ? static_cast<float>(std::sin(pi / 12 * (i - 6 + 0.5)))
                            : i < 18 ? 1.0f
                                     : fLong;
        // The short window covers 12 points only; ShortImdct applies it to each 12-sample window.
        t.aafWindow[2][i] = i < 12 ? static_cast<float>(std::sin(pi / 12 * (i + 0.5))) : 0.0f;
    }
    // Alias-reduction coefficients, ISO/IEC 11172-3 Table B.9.
    static constexpr double kCi[8] = {-0.6,   -0.535, -0.33,   -0.185,
                                      -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        // Normalises each pair so that cs² + ca² = 1. For ci = -0.6, dNorm ≈ 1.1662, so cs ≈
        // 0.8575 and ca ≈ -0.5145.
        const double dNorm = std::sqrt(1.0 + kCi[i] * kCi[i]);
        t.afAliasCs[i] = static_cast<float>(1.0 / dNorm);
        t.afAliasCa[i] = static_cast<float>(kCi[i] / dNorm);
    }
    return t;
}

const HybridTables kTables = MakeTables();

void Reorder(const Mp3BandTable& bands, int iFirstBand, float* pfLines) {
    float afCopy[576];
    // Lines below the start of band iFirstBand (the long part of a mixed block) are neither copied
    // nor moved.
    const int iBase = bands.anShort[iFirstBand] * 3;
    std::memcpy(afCopy + iBase, pfLines + iBase, sizeof(float) * (576 - iBase));
    for (int sfb = iFirstBand; sfb < 13; ++sfb) {
        const int iStart = bands.anShort[sfb];
        const int nWidth = bands.anShort[sfb + 1] - iStart;
        for (int win = 0; win < 3; ++win) {
            for (int i = 0; i < nWidth; ++i) {
                pfLines[3 * (iStart + i) + win] = afCopy[3 * iStart + win * nWidth + i];
            }
        }
    }
}

void AliasReduce(float* pfLines, int nBoundaries) {
    const HybridTables& t = kTables;
    // Boundary sb lies between subbands sb-1 and sb. The eight lines on each side are paired
    // mirror-wise: pfUpper[-1-i] with pfUpper[i].
    for (int sb = 1; sb <= nBoundaries; ++sb) {
        float* pfUpper = pfLines + 18 * sb;
        for (int i = 0; i < 8; ++i) {
            const float fLow = pfUpper[-1 - i];
            const float fHigh = pfUpper[i];
            pfUpper[-1 - i] = fLow * t.afAliasCs[i] - fHigh * t.afAliasCa[i];
            pfUpper[i] = fHigh * t.afAliasCs[i] + fLow * t.afAliasCa[i];
        }
    }
}

// 36-point IMDCT through an 18-point DCT-IV and its symmetries, then the window.
void LongImdct(const float* pfIn, const float* pfWindow, float* pfOut) {
    float afY[18];
    Mp3DctIV<18>::Transform(pfIn, afY);
    // The 36 outputs come from the 18 DCT-IV values by symmetry. The first quarter comes from
    // their upper half, the last quarter is negated, and the middle half is reversed and negated.
    for (int i = 0; i < 9; ++i) {
        pfOut[i] = afY[i + 9] * pfWindow[i];
        pfOut[27 + i] = -afY[i] * pfWindow[27 + i];
    }
    for (int i = 9; i < 27; ++i) {
        pfOut[i] = -afY[26 - i] * pfWindow[i];
    }
}

// Three 12-point IMDCTs over the interleaved windows, overlapped into 36 samples.
void ShortImdct(const float* pfIn, float* pfOut) {
    const HybridTables& t = kTables;
    const float* pfWindow = t.aafWindow[2];
    // Cleared first because the three windows are added with +=, and each one overlaps its
    // neighbour by six samples.
    std::fill(pfOut, pfOut + 36, 0.0f);
    for (int win = 0; win < 3; ++win) {
        const float afIn[6] = {pfIn[win],     pfIn[3 + win],  pfIn[6 + win],
                               pfIn[9 + win], pfIn[12 + win], pfIn[15 + win]};
        float afY[6];
        Mp3DctIV<6>::Transform(afIn, afY);
        // Window win lands at samples 6+6·win to 17+6·win, so samples 0..5 and 30..35 stay zero.
        float* pfWin = pfOut + 6 + 6 * win;
        for (int i = 0; i < 3; ++i) {
            pfWin[i] += afY[i + 3] * pfWindow[i];
            pfWin[9 + i] += -afY[i] * pfWindow[9 + i];
        }
        for (int i = 3; i < 9; ++i) {
            pfWin[i] += -afY[8 - i] * pfWindow[i];
        }
    }
}

// Adds the saved half to the new first half and keeps the new second half. Odd time samples of
// odd subbands change sign (frequency inversion, ISO/IEC 11172-3 2.4.3.4.10). pfSlot points at
// this subband's column of 18 slots of 32.
void OverlapAdd(const float* pfOut, float* pfOverlap, float fOddSign, float* pfSlot) {
    for (int i = 0; i < 18; i += 2) {
        pfSlot[32 * i] = pfOut[i] + pfOverlap[i];
        pfSlot[32 * (i + 1)] = (pfOut[i + 1] + pfOverlap[i + 1]) * fOddSign;
    }
    // The second half waits in pfOverlap until this subband's next granule.
    std::copy(pfOut + 18, pfOut + 36, pfOverlap);
}

}  // namespace

void Mp3HybridFilter::Reset() {
    // Zeroes the saved halves, so the next granule overlaps with silence.
    std::memset(m_aafOverlap, 0, sizeof(m_aafOverlap));
}

void Mp3HybridFilter::Process(const Mp3GranuleInfo& info, const Mp3BandTable& bands, float* pfLines,
                              int nLines, float (*pfSlots)[32]) {
    const bool bShort = info.IsShort();
    if (bShort) {
        // Mixed blocks keep their long part, below short band 3, in place.
        Reorder(bands, info.bMixed ? 3 : 0, pfLines);
        // Reordering spreads short-block values over the whole granule, so the caller's non-zero
        // count no longer holds.
        nLines = 576;
    }
    // Counts the subbands that hold data, rounded up: nLines 40 gives (40+17)/18 = 3.
    const int nDataBands = std::min(32, (nLines + 17) / 18);
    if (!bShort) {
        // One butterfly per boundary above each data subband, at most 31. With 3 data subbands,
        // boundaries 1 to 3 also push energy into subband 3, which is why nActive adds one.
        AliasReduce(pfLines, std::min(31, nDataBands));
    } else if (info.bMixed) {
        // Pure short blocks get no alias reduction; mixed blocks get it only between their two
        // long subbands.
        AliasReduce(pfLines, 1);
    }
    const int nActive = bShort ? 32 : std::min(32, nDataBands + 1);
    const HybridTables& t = kTables;
    // Start and stop blocks select their own window. Normal blocks and the long subbands of a
    // mixed short block use window 0.
    const int iLongType = info.bWindowSwitching && info.iBlockType != 2 ? info.iBlockType : 0;
    for (int sb = 0; sb < 32; ++sb) {
        float afOut[36];
        // Silent subbands still go through OverlapAdd, so the previous granule's tail is emitted
        // and the saved half becomes zero.
        if (sb >= nActive) {
            std::fill(afOut, afOut + 36, 0.0f);
        } else if (bShort && !(info.bMixed && sb < 2)) {
            ShortImdct(pfLines + 18 * sb, afOut);
        } else {
            LongImdct(pfLines + 18 * sb, t.aafWindow[iLongType], afOut);
        }
        OverlapAdd(afOut, m_aafOverlap[sb], (sb & 1) ? -1.0f : 1.0f, &pfSlots[0][sb]);
    }
}
