#pragma once

#include "codecs/Mp3BitReader.h"
#include "codecs/Mp3SideInfo.h"
#include "codecs/Mp3Tables.h"

// The 576 quantised lines of one granule and channel, in the order they are transmitted.
struct Mp3Spectrum {
    int anValues[576];
    int nLines = 0;  // lines from nLines on are zero

    // Huffman decoding of part 3 (ISO/IEC 11172-3 2.4.2.7); iEnd is the bit position where
    // this channel's part2_3 data ends.
    void Decode(const Mp3GranuleInfo& info, const Mp3BandTable& bands, Mp3BitReader& bits,
                int iEnd);
};

// Requantisation (ISO/IEC 11172-3 2.4.3.4.7) of a decoded spectrum into pfLines[576]; short
// bands stay in transmission order (window by window within each band).
void Mp3Requantize(const Mp3GranuleInfo& info, const Mp3ScaleFactors& factors,
                   const Mp3BandTable& bands, const Mp3Spectrum& spectrum, float* pfLines);
