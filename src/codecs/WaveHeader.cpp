/*
 * Reads and writes the RIFF WAVE header of a file. Reading walks forward in one pass: it skips
 * chunks until a RIFF WAVE form, then sub-chunks until "fmt ", then reads the format block, then
 * skips sub-chunks until "data". Each step leaves the file where the next one starts. Writing
 * builds one contiguous header in which the format block is followed directly by the data chunk's
 * header.
 */
#include "codecs/WaveHeader.h"

#include <cstring>

#include "codecs/ByteOrder.h"
#include "runtime/DebugLog.h"

namespace {

// Format blocks between 16 and 8192 bytes are accepted; the upper bound also caps the buffer
// ReadFormat allocates.
constexpr uint32_t kMinFormatBytes = 16;
constexpr uint32_t kMaxFormatBytes = 8192;

// Compares exactly four bytes, so ids need no terminator at that position.
bool IsId(const uint8_t* p, const char* szId) {
    return std::memcmp(p, szId, 4) == 0;
}

void AppendId(std::vector<uint8_t>& v, const char* szId) {
    for (int i = 0; i < 4; ++i) {
        v.push_back(static_cast<uint8_t>(szId[i]));
    }
}

// Skips leading chunks until the RIFF WAVE form; the file is then at its first sub-chunk.
bool FindWaveForm(LAudioFile& file) {
    for (;;) {
        uint8_t a[12];
        if (file.Read(a, sizeof a) < sizeof a) {
            DebugTrace("LWaveFile::OpenSource No RIFF WAVE chunk found");
            return false;
        }
        if (IsId(a, "RIFF") && IsId(a + 8, "WAVE")) {
            return true;
        }
        // The body size is rounded up to even for the pad byte. 0xffffffff wraps to 0 and fails
        // the next test, and a size of 2 would make the skip below wrap.
        const uint32_t uSize = (ReadLE32(a + 4) + 1) & ~1u;
        if (uSize == 4 || uSize < 3) {
            DebugTrace("LWaveFile::OpenSource No RIFF WAVE chunk found");
            return false;
        }
        // The form field read above already belongs to this chunk's body.
        file.Seek(file.Tell() + uSize - 4);
    }
}

// Skips sub-chunks until one named szId; the file is then at its body. uSize is its size.
bool FindSubChunk(LAudioFile& file, const char* szId, uint32_t& uSize, const char* szMissing) {
    for (;;) {
        uint8_t a[8];
        if (file.Read(a, sizeof a) < sizeof a) {
            DebugTrace("%s", szMissing);
            return false;
        }
        // The size returned for the matching chunk is the raw one; only skipped chunks are rounded
        // for padding.
        uSize = ReadLE32(a + 4);
        if (IsId(a, szId)) {
            return true;
        }
        // Rounded up to even for the pad byte. Sizes from 0x7fffffff to 0xfffffffe become negative
        // as int32 and end the search rather than seek backwards.
        const auto iSkip = static_cast<int32_t>((uSize + 1) & ~1u);
        if (iSkip < 0) {
            DebugTrace("LWaveFile::OpenSource subchunk too short (< 0)!");
            return false;
        }
        file.Seek(file.Tell() + iSkip);
    }
}

bool ReadFormat(LAudioFile& file, uint32_t uSize, LWaveFormat& format) {
    if (uSize < kMinFormatBytes || uSize > kMaxFormatBytes) {
        DebugTrace("LWaveFile::OpenSource fmt too short or too long!");
        return false;
    }
    // The whole block is read, so format extensions of any size in range reach FromBytes.
    std::vector<uint8_t> block(uSize);
    if (file.Read(block.data(), uSize) < uSize) {
        DebugTrace("LWaveFile::OpenSource fmt error!");
        return false;
    }
    if (uSize & 1) {
        file.Seek(file.Tell() + 1);  // the pad byte of an odd-sized chunk
    }
    format = LWaveFormat::FromBytes(block);
    return true;
}

}  // namespace

std::vector<uint8_t> BuildWaveHeader(const LWaveFormat& format, uint32_t uDataBytes) {
    const std::vector<uint8_t> block = format.ToBytes();
    std::vector<uint8_t> v;
    AppendId(v, "RIFF");
    const auto uHeaderRest = static_cast<uint32_t>(4 + 8 + block.size() + 8);
    // The RIFF size counts everything after its own field: "WAVE", the fmt header and block, the
    // data header and the data. 1000 data bytes with a 16-byte block give 1036. The streaming
    // marker is kept as it is rather than wrapped by the addition.
    AppendLE32(v, uDataBytes == kStreamingSize ? kStreamingSize : uDataBytes + uHeaderRest);
    AppendId(v, "WAVE");
    AppendId(v, "fmt ");
    AppendLE32(v, static_cast<uint32_t>(block.size()));
    v.insert(v.end(), block.begin(), block.end());
    AppendId(v, "data");
    AppendLE32(v, uDataBytes);
    return v;
}

bool WriteWaveHeader(LAudioFile& file, const LWaveFormat& format, uint32_t uDataBytes) {
    const std::vector<uint8_t> v = BuildWaveHeader(format, uDataBytes);
    // Seeks to 0 first, so rewriting the header after the data is written replaces the streaming
    // sizes in place.
    return file.Seek(0) && file.Write(v.data(), v.size());
}

bool ReadWaveHeader(LAudioFile& file, LWaveHeader& header) {
    uint32_t uSize = 0;
    // Each step leaves the file at the start of what the next one reads, so their order cannot
    // change. On failure the position is wherever the failing step stopped.
    if (!FindWaveForm(file) ||
        !FindSubChunk(file, "fmt ", uSize, "LWaveFile::OpenSource 'fmt ' subchunk not found!") ||
        !ReadFormat(file, uSize, header.format) ||
        !FindSubChunk(file, "data", uSize, "LWaveFile::OpenSource 'data' subchunk not found!")) {
        return false;
    }
    header.uDataSize = uSize;
    // Just past the data chunk's 8-byte header, at the first sample.
    header.nDataStart = file.Tell();
    return true;
}
