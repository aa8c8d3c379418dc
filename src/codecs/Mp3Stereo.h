#pragma once

#include "codecs/Mp3Header.h"
#include "codecs/Mp3SideInfo.h"
#include "codecs/Mp3Tables.h"

// Joint-stereo processing of one granule (ISO/IEC 11172-3 2.4.3.4.9, ISO/IEC 13818-3
// 2.4.3.4): mid/side and intensity stereo, band by band, on requantised lines still in
// transmission order. The right channel's scale factors carry the intensity positions.
struct Mp3StereoInput {
    const MP3Header* pHeader;
    const Mp3GranuleInfo* pInfo;  // right channel; both channels share the block type
    const Mp3ScaleFactors* pRightFactors;
    const Mp3BandTable* pBands;
    int nIntensityScale;  // MPEG-2 only
    int nLinesLeft;       // lines up to the last non-zero line of each channel
    int nLinesRight;
    const int* pnRightValues;  // the right channel's quantised lines
};

// Returns the number of lines that may be non-zero in either channel afterwards.
int Mp3JointStereo(const Mp3StereoInput& input, float* pfLeft, float* pfRight);
