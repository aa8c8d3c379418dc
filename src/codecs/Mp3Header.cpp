/*
 * Parses MPEG audio layer III frame headers from a byte reader. ReadHeader keeps a four-byte
 * window and slides it one byte at a time until Parse accepts it. Parse fills the fields only on
 * acceptance, and the size methods derive frame lengths from them. Mp3MemoryReader serves the
 * bytes from a buffer.
 */
#include "codecs/Mp3Header.h"

#include <algorithm>

#include "runtime/DebugLog.h"

namespace {

constexpr int kBitRates[2][15] = {{0, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000,
                                   128000, 160000, 192000, 224000, 256000, 320000},
                                  {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000,
                                   96000, 112000, 128000, 144000, 160000}};
constexpr int kSampleRates[3] = {44100, 48000, 32000};
// Cap on bytes shifted into the window while searching.
constexpr int kMaxShifts = 65535;

void TraceRejected(MP3Header::Check check) {
    switch (check) {
        case MP3Header::Check::Version:
            DebugTrace("MP3Header::ReadHeader version 4???? so skip");
            break;
        case MP3Header::Check::Layer:
            DebugTrace("MP3Header::ReadHeader not a true layer 3 file");
            break;
        case MP3Header::Check::BitRate:
            DebugTrace("MP3Header::ReadHeader bitrate is free or forbidden");
            break;
        case MP3Header::Check::SampleRate:
            DebugTrace(
                "MP3Header::ReadHeader sampling_frequency index >= 3 so assume invalid header and "
                "skip");
            break;
        default:
            break;
    }
}

}  // namespace

int Mp3MemoryReader::ReadBytes(uint8_t* pBytes, int nBytes) {
    // A negative request counts as zero, and the copy is clamped to the bytes left.
    const size_t nCopy = std::min<size_t>(static_cast<size_t>(std::max(nBytes, 0)), Left());
    std::copy_n(m_pData + m_iNext, nCopy, pBytes);
    m_iNext += nCopy;
    return static_cast<int>(nCopy);
}

MP3Header::Check MP3Header::Parse(uint32_t uWord) {
    // Sync needs the first byte all ones and the top three bits of the second set.
    if ((uWord >> 24) != 0xff || ((uWord >> 16) & 0xe0) != 0xe0) {
        return Check::NoSync;
    }
    const int iVersionBits = (uWord >> 19) & 3;
    // Version bits 01 are the reserved value; 11, 10 and 00 map to indexes 0, 1 and 2 below.
    if (iVersionBits == 1) {
        return Check::Version;
    }
    // Layer bits 01 denote layer III; any other layer is rejected.
    if (((uWord >> 17) & 3) != 1) {
        return Check::Layer;
    }
    const int iRate = (uWord >> 12) & 15;
    // Index 0 is free format and 15 is forbidden; neither gives a frame length from the table.
    if (iRate == 0 || iRate == 15) {
        return Check::BitRate;
    }
    const int iFrequency = (uWord >> 10) & 3;
    if (iFrequency >= 3) {
        return Check::SampleRate;
    }
    // MPEG-2 and MPEG-2.5 share the second bit-rate row.
    iVersion = iVersionBits == 3 ? 0 : iVersionBits == 2 ? 1 : 2;
    // A clear protection bit means a CRC follows.
    bProtected = ((uWord >> 16) & 1) == 0;
    nBitRate = kBitRates[iVersion == 0 ? 0 : 1][iRate];
    iSampleRate = iFrequency;
    nPadding = (uWord >> 9) & 1;
    iMode = (uWord >> 6) & 3;
    iModeExtension = (uWord >> 4) & 3;
    return Check::Accepted;
}

bool MP3Header::ReadHeader(Mp3ByteReader& reader) {
    uint8_t abWindow[4];
    if (reader.ReadBytes(abWindow, 4) != 4) {
        return false;
    }
    uint32_t uWord = (uint32_t{abWindow[0]} << 24) | (uint32_t{abWindow[1]} << 16) |
                     (uint32_t{abWindow[2]} << 8) | abWindow[3];
    for (int nShifts = 0;; ++nShifts) {
        const Check check = Parse(uWord);
        if (check == Check::Accepted) {
            uint8_t abCrc[2];
            // The CRC is consumed here, so the reader is left at the body; a short read fails.
            return !bProtected || reader.ReadBytes(abCrc, 2) == 2;
        }
        TraceRejected(check);
        uint8_t bNext;
        if (nShifts == kMaxShifts || reader.ReadBytes(&bNext, 1) != 1) {
            break;
        }
        // On rejection the oldest byte drops out and the next shifts in.
        uWord = (uWord << 8) | bNext;
    }
    DebugTrace("MP3Header::ReadHeader failed because unable to find header after 65535 bytes");
    return false;
}

int MP3Header::SampleRate() const {
    // Lower versions halve or quarter the rate: index 0 gives 44100, 22050 or 11025.
    return kSampleRates[iSampleRate] >> iVersion;
}

int MP3Header::BodyBytes() const {
    // Integer division truncates. MPEG-1 at 128000 bit/s and 44100 Hz, unpadded and unprotected:
    // 144 x 128000 / 44100 = 417, minus the 4 header bytes gives 413.
    return (iVersion == 0 ? 144 : 72) * nBitRate / SampleRate() + nPadding - 4 -
           (bProtected ? 2 : 0);
}

int MP3Header::SideInfoBytes() const {
    if (iVersion == 0) {
        // Side information is 17 or 32 bytes for MPEG-1 and 9 or 17 otherwise, the smaller for
        // mono.
        return iMode == 3 ? 17 : 32;
    }
    return iMode == 3 ? 9 : 17;
}

double MP3Header::FrameBytesAt(int nRate) const {
    // Unlike BodyBytes, this is neither truncated nor padded and includes the header.
    return (iVersion == 0 ? 144.0 : 72.0) * nRate / SampleRate();
}
