/*
 * Huffman-decodes one granule and channel's quantised lines, then requantises them into floats.
 * Decode reads big_values pairs, choosing each pair's table by region from RegionStarts. It then
 * reads count1 quadruples until the channel's part2_3 end and stores in nLines one past the last
 * non-zero line. Mp3Requantize zeroes the lines past that count. It scales each long band and each
 * short window by gains built from global_gain, the scale factors, preflag and subblock gain.
 */
#include "codecs/Mp3Spectrum.h"

#include <algorithm>

#include "codecs/Mp3Huffman.h"
#include "runtime/DebugLog.h"

namespace {

constexpr int kLongPartLines = 36;  // lines of the long-block part of a mixed block

void RegionStarts(const Mp3GranuleInfo& info, const Mp3BandTable& bands, int& iRegion1,
                  int& iRegion2) {
    // Short blocks have no region 2. Region 1 begins after long band 7 when mixed, otherwise after
    // three short bands of three windows each.
    if (info.IsShort()) {
        iRegion1 = info.bMixed ? bands.anLong[8] : bands.anShort[3] * 3;
        iRegion2 = 576;
        return;
    }
    // Region 1 begins at long band region0_count+1 and region 2 at band
    // region0_count+region1_count+2, both clamped to 22. Counts 7 and 13 give bands 8 and 22.
    iRegion1 = bands.anLong[std::min(info.nRegion0Count + 1, 22)];
    iRegion2 = bands.anLong[std::min(info.nRegion0Count + info.nRegion1Count + 2, 22)];
}

}  // namespace

void Mp3Spectrum::Decode(const Mp3GranuleInfo& info, const Mp3BandTable& bands, Mp3BitReader& bits,
                         int iEnd) {
    const Mp3HuffmanDecoder& huffman = Mp3HuffmanDecoder::Instance();
    nLines = 0;
    // big_values counts pairs, so more than 288 would run past 576 lines; in that case nothing is
    // decoded and nLines stays 0.
    if ((info.nBigValues << 1) > 576) {
        DebugTrace("LMP3Source::DecodeHuffmanData (si.big_values << 1) > 576");
        return;
    }
    const int nBig = info.nBigValues << 1;
    int iRegion1, iRegion2;
    RegionStarts(info, bands, iRegion1, iRegion2);
    int i = 0;
    for (; i < nBig; i += 2) {
        const int iTable = info.aiTableSelect[i < iRegion1 ? 0 : i < iRegion2 ? 1 : 2];
        huffman.DecodePair(iTable, bits, anValues[i], anValues[i + 1]);
    }
    // The big_values part read past this channel's bits: its decoded values are zeroed and nLines
    // stays 0.
    if (bits.GetBitPosition() > iEnd) {
        DebugTrace(
            "LMP3Source::DecodeHuffmanData MainData.GetBitPosition() > part2_3_end file "
            "must be corrupt");
        std::fill(anValues, anValues + i, 0);
        return;
    }
    // Quadruples continue while four lines remain and the reader has not reached iEnd.
    while (i + 4 <= 576 && bits.GetBitPosition() < iEnd) {
        huffman.DecodeQuad(info.iCount1Table, bits, anValues + i);
        // A quadruple that reads past iEnd is not counted in nLines.
        if (bits.GetBitPosition() > iEnd) {
            break;
        }
        i += 4;
    }
    // Drops trailing zeros, so nLines ends one past the last non-zero line.
    while (i > 0 && anValues[i - 1] == 0) {
        --i;
    }
    nLines = i;
}

namespace {

void RequantizeRun(const int* pnValues, int nCount, float fGain, float* pfOut) {
    const float* pfPow43 = Mp3Numeric().afSignedPow43 + 8206;
    for (int i = 0; i < nCount; ++i) {
        pfOut[i] = pfPow43[pnValues[i]] * fGain;
    }
}

float ScaledGain(float fGlobal, int iExponent) {
    // Exponents above 64 are clamped to 64.
    return fGlobal * Mp3Numeric().afScaleFactor[std::min(iExponent, 64)];
}

}  // namespace

void Mp3Requantize(const Mp3GranuleInfo& info, const Mp3ScaleFactors& factors,
                   const Mp3BandTable& bands, const Mp3Spectrum& spectrum, float* pfLines) {
    const float fGlobal = Mp3Numeric().afGlobalGain[info.nGlobalGain];
    const int nLines = spectrum.nLines;
    // Lines from nLines on are set to zero without any table look-ups.
    std::fill(pfLines + nLines, pfLines + 576, 0.0f);
    const bool bShort = info.IsShort();
    const int iLongEnd = !bShort ? 576 : info.bMixed ? kLongPartLines : 0;
    // Long bands run up to whichever comes first: the end of the long part or nLines.
    for (int sfb = 0; sfb < 22 && bands.anLong[sfb] < std::min(iLongEnd, nLines); ++sfb) {
        const int iStart = bands.anLong[sfb];
        const int iStop = std::min<int>(bands.anLong[sfb + 1], nLines);
        const int nPre = info.bPreflag ? kMp3Pretab[sfb] : 0;
        // The exponent is (factor + pretab) << scalefac_scale; factor 3, pretab 1 and scale 1 give
        // 8.
        const float fGain =
            ScaledGain(fGlobal, (factors.anLong[sfb] + nPre) << info.nScalefacScale);
        RequantizeRun(spectrum.anValues + iStart, iStop - iStart, fGain, pfLines + iStart);
    }
    if (!bShort) {
        return;
    }
    for (int sfb = 0; sfb < 13; ++sfb) {
        const int nWidth = bands.anShort[sfb + 1] - bands.anShort[sfb];
        const int iBand = bands.anShort[sfb] * 3;
        // Skips short bands inside a mixed block's long part, which the long loop has already
        // scaled.
        if (iBand < iLongEnd) {
            continue;
        }
        for (int win = 0; win < 3 && iBand + win * nWidth < nLines; ++win) {
            const int iStart = iBand + win * nWidth;
            const int nCount = std::min(nWidth, nLines - iStart);
            // Example: factor 2, scale 0 and subblock gain 1 give exponent 6.
            const int iExponent =
                (factors.anShort[sfb][win] << info.nScalefacScale) + 4 * info.anSubblockGain[win];
            RequantizeRun(spectrum.anValues + iStart, nCount, ScaledGain(fGlobal, iExponent),
                          pfLines + iStart);
        }
    }
}
