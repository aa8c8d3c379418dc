#pragma once

#include <cstdint>

// Scale factor band boundaries of one sample rate (ISO/IEC 11172-3 Table B.8 and
// ISO/IEC 13818-3 Table B.2): 23 long-block and 14 short-block boundaries, in frequency lines.
struct Mp3BandTable {
    int16_t anLong[23];
    int16_t anShort[14];
};

// Indexed by version (0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5) x 3 + sample-rate index.
extern const Mp3BandTable kMp3Bands[9];
// Pre-emphasis added to long-block scale factors when preflag is set.
extern const uint8_t kMp3Pretab[22];
// MPEG-1 scalefac_compress -> (slen1, slen2).
extern const uint8_t kMp3Slen[2][16];
// MPEG-2 scale factor partitions: [table][block kind: long, short, mixed][partition].
extern const uint8_t kMp3PartitionBands[6][3][4];

// Numeric tables shared by every decoder, built on first use.
struct Mp3NumericTables {
    float afSignedPow43[2 * 8206 + 1];  // sign(i) |i|^(4/3) for i = -8206..8206, at i + 8206
    float afGlobalGain[256];            // 2^((i - 210) / 4)
    float afScaleFactor[65];            // 2^(-i / 2)
    float afSynthesisWindow[512];       // D[i] of ISO/IEC 11172-3 Table B.3
};
const Mp3NumericTables& Mp3Numeric();
