#pragma once

#include <cstdint>

#include "codecs/Mp3BitReader.h"
#include "codecs/Mp3Header.h"

// Side information of one granule and channel (ISO/IEC 11172-3 2.4.1.7).
struct Mp3GranuleInfo {
    int nPart23Length = 0;
    int nBigValues = 0;
    int nGlobalGain = 0;
    int nScalefacCompress = 0;
    bool bWindowSwitching = false;
    int iBlockType = 0;  // 0 normal, 1 start, 2 short, 3 stop
    bool bMixed = false;
    int aiTableSelect[3] = {};
    int anSubblockGain[3] = {};
    int nRegion0Count = 0;
    int nRegion1Count = 0;
    bool bPreflag = false;
    int nScalefacScale = 0;
    int iCount1Table = 0;

    bool IsShort() const { return bWindowSwitching && iBlockType == 2; }
};

struct Mp3SideInfo {
    int nMainDataBegin = 0;
    int aanScfsi[2][4] = {};
    Mp3GranuleInfo granules[2][2];  // [granule][channel]

    // Reads side information of the header's layout from its SideInfoBytes() bytes.
    void Parse(const MP3Header& header, const uint8_t* pBytes);
};

// Scale factors of one granule and channel. anLimit holds, for MPEG-2 intensity stereo, the
// largest value each band's field can carry: that value marks a band without a position.
struct Mp3ScaleFactors {
    uint8_t anLong[22] = {};
    uint8_t anShort[13][3] = {};
    uint8_t anLongLimit[22] = {};
    uint8_t anShortLimit[13] = {};

    // MPEG-1 (ISO/IEC 11172-3 2.4.2.7); pPrevious is granule 0's factors for scfsi reuse.
    void ReadMpeg1(const Mp3GranuleInfo& info, const int* pnScfsi, const Mp3ScaleFactors* pPrevious,
                   Mp3BitReader& bits);
    // MPEG-2 and 2.5 (ISO/IEC 13818-3 2.4.3.2); bIntensityRight for the right channel of an
    // intensity-stereo frame. Sets info.bPreflag and returns intensity_scale.
    int ReadLsf(Mp3GranuleInfo& info, bool bIntensityRight, Mp3BitReader& bits);
};
