#pragma once

#include "codecs/Mp3SideInfo.h"
#include "codecs/Mp3Tables.h"

// The hybrid filter bank of one channel (ISO/IEC 11172-3 2.4.3.4.8 to 2.4.3.4.10): short-block
// reordering, alias reduction, IMDCT with windowing and overlap-add, and frequency inversion.
class Mp3HybridFilter {
public:
    // pfLines: 576 requantised lines in transmission order, non-zero only below nLines (they
    // are reordered and aliased in place). Writes 18 time slots of 32 subband samples.
    void Process(const Mp3GranuleInfo& info, const Mp3BandTable& bands, float* pfLines, int nLines,
                 float (*pfSlots)[32]);
    void Reset();

private:
    float m_aafOverlap[32][18] = {};
};
