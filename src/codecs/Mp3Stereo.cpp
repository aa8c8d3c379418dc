#include "codecs/Mp3Stereo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kInvSqrt2 = 0.70710678118654752f;
constexpr int kNoPosition = -1;

void MidSide(float* pfLeft, float* pfRight, int nCount) {
    for (int i = 0; i < nCount; ++i) {
        const float fMid = pfLeft[i];
        const float fSide = pfRight[i];
        // Rebuilds L = (M + S)/√2 and R = (M − S)/√2.
        pfLeft[i] = (fMid + fSide) * kInvSqrt2;
        pfRight[i] = (fMid - fSide) * kInvSqrt2;
    }
}

// Left and right gains for an intensity position.
void IntensityGains(const Mp3StereoInput& input, int iPosition, float& fLeft, float& fRight) {
    // MPEG-1: positions 0 to 5 split the left signal by the ratio tan(p·π/12). Position 3 gives a
    // ratio of 1, so both gains are 0.5.
    if (input.pHeader->iVersion == 0) {
        // Position 6 would need tan(π/2), so its gains are set directly: everything goes left.
        if (iPosition == 6) {
            fLeft = 1.0f;
            fRight = 0.0f;
            return;
        }
        const double dRatio = std::tan(iPosition * std::numbers::pi / 12.0);
        fLeft = static_cast<float>(dRatio / (1.0 + dRatio));
        fRight = static_cast<float>(1.0 / (1.0 + dRatio));
        return;
    }
    // MPEG-2: odd positions scale the left channel by base^((p+1)/2), and even ones scale the
    // right by base^(p/2). With intensity_scale 1 the base is √0.5, so p = 3 gives left 0.25 and
    // right 1. Position 0 leaves both gains at 1.
    const double dBase = input.nIntensityScale ? std::sqrt(0.5) : std::pow(2.0, -0.25);
    fLeft = fRight = 1.0f;
    if (iPosition & 1) {
        fLeft = static_cast<float>(std::pow(dBase, (iPosition + 1) / 2));
    } else {
        fRight = static_cast<float>(std::pow(dBase, iPosition / 2));
    }
}

void Intensity(const Mp3StereoInput& input, int iPosition, float* pfLeft, float* pfRight,
               int nCount) {
    float fLeft, fRight;
    IntensityGains(input, iPosition, fLeft, fRight);
    for (int i = 0; i < nCount; ++i) {
        // The left value is saved first because both outputs are derived from it.
        const float f = pfLeft[i];
        pfLeft[i] = f * fLeft;
        pfRight[i] = f * fRight;
    }
}

// The intensity position of a band, or kNoPosition when its factor marks none.
int Position(const Mp3StereoInput& input, int nFactor, int nLimit) {
    // MPEG-1 marks a band without a position with 7; MPEG-2 uses the band's all-ones limit.
    const int nIllegal = input.pHeader->iVersion == 0 ? 7 : nLimit;
    return nFactor == nIllegal ? kNoPosition : nFactor;
}

struct BandRun {
    int iStart;
    int nCount;
    bool bIntensity;  // the right channel is silent here and above
    int iPosition;
};

void ProcessRun(const Mp3StereoInput& input, const BandRun& run, float* pfLeft, float* pfRight) {
    const bool bMidSide = (input.pHeader->iModeExtension & 2) != 0;
    float* pfL = pfLeft + run.iStart;
    float* pfR = pfRight + run.iStart;
    // An intensity band without a valid position falls back to mid/side when that mode is on.
    if (run.bIntensity && run.iPosition != kNoPosition) {
        Intensity(input, run.iPosition, pfL, pfR, run.nCount);
    } else if (bMidSide) {
        MidSide(pfL, pfR, run.nCount);
    }
}

bool AllZero(const int* pnValues, int nCount) {
    return std::all_of(pnValues, pnValues + nCount, [](int n) { return n == 0; });
}

int LongBands(const Mp3StereoInput& input, float* pfLeft, float* pfRight, int iEnd) {
    const bool bIntensityOn = (input.pHeader->iModeExtension & 1) != 0;
    const Mp3BandTable& bands = *input.pBands;
    const Mp3ScaleFactors& factors = *input.pRightFactors;
    int iPosition = kNoPosition;
    for (int sfb = 0; sfb < 22 && bands.anLong[sfb] < iEnd; ++sfb) {
        // Band 21 has no factor of its own and keeps band 20's position.
        if (sfb < 21) {
            iPosition = Position(input, factors.anLong[sfb], factors.anLongLimit[sfb]);
        }
        const int iStart = bands.anLong[sfb];
        const BandRun run = {iStart, std::min<int>(bands.anLong[sfb + 1], iEnd) - iStart,
                             bIntensityOn && iStart >= input.nLinesRight, iPosition};
        ProcessRun(input, run, pfLeft, pfRight);
    }
    return iEnd;
}

int ShortBands(const Mp3StereoInput& input, float* pfLeft, float* pfRight, int iFirstBand) {
    const bool bIntensityOn = (input.pHeader->iModeExtension & 1) != 0;
    const Mp3BandTable& bands = *input.pBands;
    const Mp3ScaleFactors& factors = *input.pRightFactors;
    for (int win = 0; win < 3; ++win) {
        // Intensity coding starts above the highest band of this window with right-channel data.
        int iFirstSilent = iFirstBand;
        for (int sfb = iFirstBand; sfb < 13; ++sfb) {
            const int nWidth = bands.anShort[sfb + 1] - bands.anShort[sfb];
            // Reads the right channel's quantised values for this window, laid out in transmission
            // order just like pfLeft.
            if (!AllZero(input.pnRightValues + bands.anShort[sfb] * 3 + win * nWidth, nWidth)) {
                iFirstSilent = sfb + 1;
            }
        }
        int iPosition = kNoPosition;
        for (int sfb = iFirstBand; sfb < 13; ++sfb) {
            // Band 12 reuses band 11's position.
            if (sfb < 12) {
                iPosition = Position(input, factors.anShort[sfb][win], factors.anShortLimit[sfb]);
            }
            const int nWidth = bands.anShort[sfb + 1] - bands.anShort[sfb];
            const BandRun run = {bands.anShort[sfb] * 3 + win * nWidth, nWidth,
                                 bIntensityOn && sfb >= iFirstSilent, iPosition};
            ProcessRun(input, run, pfLeft, pfRight);
        }
    }
    return 576;
}

}  // namespace

int Mp3JointStereo(const Mp3StereoInput& input, float* pfLeft, float* pfRight) {
    const int nLines = std::max(input.nLinesLeft, input.nLinesRight);
    const bool bIntensityOn = (input.pHeader->iModeExtension & 1) != 0;
    // With intensity on, all 576 lines are processed, because left-channel data above the right
    // channel's end has to produce right-channel output.
    const int iEnd = bIntensityOn ? 576 : nLines;
    if (!input.pInfo->IsShort()) {
        return LongBands(input, pfLeft, pfRight, iEnd);
    }
    if (!input.pInfo->bMixed) {
        return ShortBands(input, pfLeft, pfRight, 0);
    }
    // For mixed blocks, the long part's return value is dropped; the short pass returns 576.
    LongBands(input, pfLeft, pfRight, 36);
    return ShortBands(input, pfLeft, pfRight, 3);
}
