/*
 * Reads layer III side information and scale factors from bit streams. Mp3SideInfo::Parse reads
 * main_data_begin, the private bits and, for MPEG-1, scfsi, then fills one Mp3GranuleInfo per
 * granule and channel through ParseGranule. Field widths differ between MPEG-1 and MPEG-2.
 * Mp3ScaleFactors then reads each granule's factors from main data: ReadMpeg1 uses slen widths
 * taken from scalefac_compress and may reuse granule 0's factors. ReadLsf takes its widths and
 * band partitions from LsfLayout and also stores per-band limits, which Mp3Stereo uses to
 * recognise bands without an intensity position.
 */
#include "codecs/Mp3SideInfo.h"

#include "codecs/Mp3Tables.h"

namespace {

void ParseGranule(bool bMpeg1, Mp3BitReader& bits, Mp3GranuleInfo& info) {
    info.nPart23Length = static_cast<int>(bits.Read(12));
    info.nBigValues = static_cast<int>(bits.Read(9));
    info.nGlobalGain = static_cast<int>(bits.Read(8));
    // MPEG-2 carries a 9-bit scalefac_compress, which LsfLayout decodes later.
    info.nScalefacCompress = static_cast<int>(bits.Read(bMpeg1 ? 4 : 9));
    info.bWindowSwitching = bits.Read(1) != 0;
    if (info.bWindowSwitching) {
        info.iBlockType = static_cast<int>(bits.Read(2));
        info.bMixed = bits.Read(1) != 0;
        info.aiTableSelect[0] = static_cast<int>(bits.Read(5));
        info.aiTableSelect[1] = static_cast<int>(bits.Read(5));
        // Only two table selectors are sent with window switching; the third is cleared.
        info.aiTableSelect[2] = 0;
        for (int& nGain : info.anSubblockGain) {
            nGain = static_cast<int>(bits.Read(3));
        }
        // The region counts are implicit with window switching (ISO/IEC 11172-3 2.4.2.7).
        info.nRegion0Count = info.IsShort() && !info.bMixed ? 8 : 7;
        info.nRegion1Count = 20 - info.nRegion0Count;
    } else {
        info.iBlockType = 0;
        info.bMixed = false;
        for (int& iTable : info.aiTableSelect) {
            iTable = static_cast<int>(bits.Read(5));
        }
        info.anSubblockGain[0] = info.anSubblockGain[1] = info.anSubblockGain[2] = 0;
        info.nRegion0Count = static_cast<int>(bits.Read(4));
        info.nRegion1Count = static_cast<int>(bits.Read(3));
    }
    // MPEG-2 sends no preflag bit here; ReadLsf sets it from scalefac_compress instead.
    info.bPreflag = bMpeg1 ? bits.Read(1) != 0 : false;
    info.nScalefacScale = static_cast<int>(bits.Read(1));
    info.iCount1Table = static_cast<int>(bits.Read(1));
}

}  // namespace

void Mp3SideInfo::Parse(const MP3Header& header, const uint8_t* pBytes) {
    const bool bMpeg1 = header.iVersion == 0;
    const int nChannels = header.Channels();
    Mp3BitReader bits(pBytes, header.SideInfoBytes());
    if (bMpeg1) {
        nMainDataBegin = static_cast<int>(bits.Read(9));
        // Skips the private bits: 5 for mono and 3 for two channels in MPEG-1.
        bits.Skip(nChannels == 1 ? 5 : 3);
        for (int ch = 0; ch < nChannels; ++ch) {
            for (int& nScfsi : aanScfsi[ch]) {
                nScfsi = static_cast<int>(bits.Read(1));
            }
        }
    } else {
        nMainDataBegin = static_cast<int>(bits.Read(8));
        // MPEG-2 has no scfsi, and only 1 or 2 private bits.
        bits.Skip(nChannels == 1 ? 1 : 2);
    }
    // The stream order is granule-major: granule 0 for every channel, then granule 1.
    for (int gr = 0; gr < header.Granules(); ++gr) {
        for (int ch = 0; ch < nChannels; ++ch) {
            ParseGranule(bMpeg1, bits, granules[gr][ch]);
        }
    }
}

void Mp3ScaleFactors::ReadMpeg1(const Mp3GranuleInfo& info, const int* pnScfsi,
                                const Mp3ScaleFactors* pPrevious, Mp3BitReader& bits) {
    const int nSlen1 = kMp3Slen[0][info.nScalefacCompress];
    const int nSlen2 = kMp3Slen[1][info.nScalefacCompress];
    if (info.IsShort()) {
        int iFirstShort = 0;
        if (info.bMixed) {
            for (int sfb = 0; sfb < 8; ++sfb) {
                anLong[sfb] = static_cast<uint8_t>(bits.Read(nSlen1));
            }
            // The first short factor read in a mixed block is for band 3.
            iFirstShort = 3;
        }
        for (int sfb = iFirstShort; sfb < 12; ++sfb) {
            // Short bands 0..5 use slen1 and bands 6..11 use slen2, with three window factors
            // each.
            const int nSlen = sfb < 6 ? nSlen1 : nSlen2;
            for (auto& nFactor : anShort[sfb]) {
                nFactor = static_cast<uint8_t>(bits.Read(nSlen));
            }
        }
        // Band 12 is never read and is forced to zero.
        anShort[12][0] = anShort[12][1] = anShort[12][2] = 0;
        return;
    }
    // The four scfsi groups cover bands 0..5, 6..10, 11..15 and 16..20; the first two groups use
    // slen1.
    static constexpr int kGroupStart[5] = {0, 6, 11, 16, 21};
    for (int iGroup = 0; iGroup < 4; ++iGroup) {
        // Reuse needs both a set scfsi bit for the group and granule 0's factors. With pPrevious
        // null, every group is read from the stream.
        const bool bReuse = pPrevious != nullptr && pnScfsi[iGroup] != 0;
        const int nSlen = iGroup < 2 ? nSlen1 : nSlen2;
        for (int sfb = kGroupStart[iGroup]; sfb < kGroupStart[iGroup + 1]; ++sfb) {
            anLong[sfb] = bReuse ? pPrevious->anLong[sfb] : static_cast<uint8_t>(bits.Read(nSlen));
        }
    }
    // Band 21 is never read and stays zero.
    anLong[21] = 0;
}

namespace {

// The four field widths and the partition table of an MPEG-2 scalefac_compress value.
int LsfLayout(int nCompress, bool bIntensityRight, int* pnSlen, bool& bPreflag) {
    // Returns the row of kMp3PartitionBands: 0 to 2 for ordinary channels, 3 to 5 for the
    // intensity right channel. Only row 0 uses a fourth width, and only row 2 sets preflag.
    bPreflag = false;
    pnSlen[3] = 0;
    if (bIntensityRight) {
        // The low bit is intensity_scale, which ReadLsf returns; the rest selects the widths. For
        // nCompress 401, n = 200 falls in 180..243, and 20 gives widths 1, 1, 0 and row 4.
        const int n = nCompress >> 1;
        if (n < 180) {
            pnSlen[0] = n / 36;
            pnSlen[1] = (n % 36) / 6;
            pnSlen[2] = n % 6;
            return 3;
        }
        if (n < 244) {
            pnSlen[0] = ((n - 180) & 63) >> 4;
            pnSlen[1] = ((n - 180) & 15) >> 2;
            pnSlen[2] = (n - 180) & 3;
            return 4;
        }
        pnSlen[0] = (n - 244) / 3;
        pnSlen[1] = (n - 244) % 3;
        pnSlen[2] = 0;
        return 5;
    }
    if (nCompress < 400) {
        // Example: nCompress 123 gives 123 >> 4 = 7, so widths 1 and 2; then 11 >> 2 gives 2, and
        // 123 & 3 gives 3.
        pnSlen[0] = (nCompress >> 4) / 5;
        pnSlen[1] = (nCompress >> 4) % 5;
        pnSlen[2] = (nCompress & 15) >> 2;
        pnSlen[3] = nCompress & 3;
        return 0;
    }
    if (nCompress < 500) {
        pnSlen[0] = ((nCompress - 400) >> 2) / 5;
        pnSlen[1] = ((nCompress - 400) >> 2) % 5;
        pnSlen[2] = (nCompress - 400) & 3;
        return 1;
    }
    pnSlen[0] = (nCompress - 500) / 3;
    pnSlen[1] = (nCompress - 500) % 3;
    pnSlen[2] = 0;
    bPreflag = true;
    return 2;
}

}  // namespace

int Mp3ScaleFactors::ReadLsf(Mp3GranuleInfo& info, bool bIntensityRight, Mp3BitReader& bits) {
    int anSlen[4];
    const int iTable = LsfLayout(info.nScalefacCompress, bIntensityRight, anSlen, info.bPreflag);
    // Kind 0 is long, 1 is short and 2 is mixed; the kind picks the column of the partition table.
    const int iKind = !info.IsShort() ? 0 : info.bMixed ? 2 : 1;
    const uint8_t* pnBands = kMp3PartitionBands[iTable][iKind];
    // Values run through long bands first (mixed blocks: 6 of them), then short bands from
    // band 0 (or 3 when mixed) with three windows each.
    const int nLongBands = iKind == 0 ? 22 : iKind == 2 ? 6 : 0;
    int iValue = 0;
    for (int iPart = 0; iPart < 4; ++iPart) {
        const int nSlen = anSlen[iPart];
        // The all-ones value for the width: width 3 gives 7, and width 0 gives 0.
        const auto nLimit = static_cast<uint8_t>((1 << nSlen) - 1);
        for (int n = 0; n < pnBands[iPart]; ++n, ++iValue) {
            const auto nFactor = static_cast<uint8_t>(bits.Read(nSlen));
            if (iValue < nLongBands) {
                anLong[iValue] = nFactor;
                anLongLimit[iValue] = nLimit;
            } else {
                // Mixed blocks start their short values at band 3, which is index 9 (3 bands × 3
                // windows). So iShort / 3 is the band and iShort % 3 is the window.
                const int iShort = (iValue - nLongBands) + (iKind == 2 ? 9 : 0);
                anShort[iShort / 3][iShort % 3] = nFactor;
                anShortLimit[iShort / 3] = nLimit;
            }
        }
    }
    // Band 21 and short band 12 get no factor or limit, so both are forced to zero.
    anLong[21] = anLongLimit[21] = 0;
    anShort[12][0] = anShort[12][1] = anShort[12][2] = anShortLimit[12] = 0;
    // intensity_scale is the low bit of scalefac_compress, and is returned only for the intensity
    // right channel.
    return bIntensityRight ? info.nScalefacCompress & 1 : 0;
}
