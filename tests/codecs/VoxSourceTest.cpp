/*
 * Checks the source that a raw file with default raw settings opens. It is checked against
 * DecodeFresh, which runs a new decoder over the file's bytes from a chosen byte. Each byte is
 * decoded high nibble first, so a byte gives two samples. Positions before the start and past the
 * end read as silence. Decoder state is kept across reads that end between the two nibbles of a
 * byte. A seek restarts decoding at the byte that holds the target sample.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "codecs/LRawFile.h"
#include "codecs/LSRCVOX.h"

namespace {

LSoundSourceRef OpenVox(const std::string& path) {
    LRawSettings settings;  // Dialogic ADPCM, 8000 Hz
    return LRawFile::OpenSource(path, settings);
}

std::vector<int32_t> ReadFrames(LSoundSourceBase& source, int32_t nFrames) {
    std::vector<int32_t> samples(static_cast<size_t>(nFrames));
    source.Read(samples.data(), nFrames);
    return samples;
}

// Each byte gives two samples, high nibble first, from a decoder that starts in its initial state
// at iFirstByte.
std::vector<int32_t> DecodeFresh(const std::vector<uint8_t>& bytes, size_t iFirstByte) {
    VoxAdpcmDecoder decoder;
    std::vector<int32_t> samples;
    for (size_t b = iFirstByte; b < bytes.size(); ++b) {
        samples.push_back(decoder.Decode(bytes[b] >> 4));
        samples.push_back(decoder.Decode(bytes[b] & 0x0f));
    }
    return samples;
}

std::vector<uint8_t> RandomBytes(size_t n) {
    // A fixed seed writes the same bytes on every run, so a failing case can be repeated.
    std::mt19937 random(5);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

}  // namespace

TEST(VoxSource, DecodesTheByteHighNibbleFirstAndEndsInSilence) {
    TempFolder folder;
    WriteBytes(folder.File("a.vox"), {0x08});
    LSoundSourceRef pSource = OpenVox(folder.File("a.vox"));
    // One byte holds two samples, so the end is 2. Reading 5 frames still moves the position to 5
    // and fills the rest with zeros.
    EXPECT_EQ(pSource->GetEndSample(), 2);
    EXPECT_EQ(ReadFrames(*pSource, 5), (std::vector<int32_t>{256, -4, 0, 0, 0}));
    EXPECT_EQ(pSource->GetPosition(), 5);
}

TEST(VoxSource, ReadsOfOddLengthKeepThePendingNibble) {
    TempFolder folder;
    const std::vector<uint8_t> bytes = RandomBytes(101);
    WriteBytes(folder.File("a.vox"), bytes);
    const std::vector<int32_t> expected = DecodeFresh(bytes, 0);
    // 101 bytes give 202 samples. Pieces of 1, 3 and 5 end between the nibbles of a byte, so the
    // source must keep the low nibble for the next read. 8191 takes everything in one read.
    for (int32_t nPiece : {1, 3, 5, 8191}) {
        LSoundSourceRef pSource = OpenVox(folder.File("a.vox"));
        std::vector<int32_t> samples;
        while (samples.size() < expected.size()) {
            const auto piece = ReadFrames(*pSource, nPiece);
            samples.insert(samples.end(), piece.begin(), piece.end());
        }
        // The last piece can run past the end and add zeros, so the result is cut to the reference
        // length first.
        samples.resize(expected.size());
        EXPECT_EQ(samples, expected) << "pieces of " << nPiece;
    }
}

TEST(VoxSource, SeekMovesTheFileToTheByteHoldingTheSample) {
    TempFolder folder;
    const std::vector<uint8_t> bytes = RandomBytes(20);
    WriteBytes(folder.File("a.vox"), bytes);

    LSoundSourceRef pSource = OpenVox(folder.File("a.vox"));
    // Sample 4 is the high nibble of byte 2 (4 / 2). The expected values come from a new decoder
    // started at that byte.
    pSource->Seek(4);
    EXPECT_EQ(pSource->GetPosition(), 4);
    const auto fromByte2 = DecodeFresh(bytes, 2);
    EXPECT_EQ(ReadFrames(*pSource, 6),
              std::vector<int32_t>(fromByte2.begin(), fromByte2.begin() + 6));

    LSoundSourceRef pEarly = OpenVox(folder.File("a.vox"));
    // At -3 the first three frames are silence. Decoding then starts at byte 0 in the initial
    // state.
    pEarly->Seek(-3);
    const auto early = ReadFrames(*pEarly, 5);
    const auto fresh = DecodeFresh(bytes, 0);
    EXPECT_EQ(early, (std::vector<int32_t>{0, 0, 0, fresh[0], fresh[1]}));
}
