#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "codecs/LAudioFile.h"

using codec_tests::TempFolder;

namespace {

std::vector<uint8_t> Pattern(size_t nBytes, uint32_t seed) {
    std::vector<uint8_t> bytes(nBytes);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

std::vector<uint8_t> ReadAt(LAudioFile& file, int64_t nOffset, size_t nBytes) {
    std::vector<uint8_t> got(nBytes);
    EXPECT_TRUE(file.Seek(nOffset));
    got.resize(file.Read(got.data(), nBytes));
    return got;
}

}  // namespace

// Reads of every size, across and beyond the read-ahead blocks, give the file's bytes, and the
// position is where the caller stands, not where the read-ahead left the stream.
TEST(AudioFile, ReadsInMixedSizesGiveTheFileAndKeepThePosition) {
    TempFolder folder;
    const std::vector<uint8_t> bytes = Pattern(300000, 7);
    WriteBytes(folder / "a.bin", bytes);
    LAudioFile file;
    ASSERT_TRUE(file.Open(folder / "a.bin", LAudioFile::ReadOnly));
    size_t nAt = 0;
    for (size_t nChunk : {1u, 44u, 2048u, 70000u, 3u, 65536u, 65535u, 200000u}) {
        std::vector<uint8_t> got(nChunk);
        const size_t nRead = file.Read(got.data(), nChunk);
        const size_t nExpected = std::min(nChunk, bytes.size() - nAt);
        ASSERT_EQ(nRead, nExpected) << "chunk " << nChunk;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(nRead), bytes.begin() + long(nAt)));
        nAt += nRead;
        EXPECT_EQ(file.Tell(), int64_t(nAt));
    }
    EXPECT_EQ(nAt, bytes.size());
    EXPECT_EQ(ReadAt(file, 123457, 10),
              std::vector<uint8_t>(bytes.begin() + 123457, bytes.begin() + 123467));
    EXPECT_EQ(file.Tell(), 123467);
}

// A reader stands at the end of a file another writer extends, and a writer rewrites a part
// the reader has already read ahead (a WAV header's size field when the recording ends).
TEST(AudioFile, AReaderSeesAppendedBytesAndAfterASeekRewrittenOnes) {
    TempFolder folder;
    const std::vector<uint8_t> bytes = Pattern(1000, 3);
    LAudioFile writer;
    ASSERT_TRUE(writer.Open(folder / "g.bin", LAudioFile::CreateAlways));
    ASSERT_TRUE(writer.Write(bytes.data(), 600));
    LAudioFile reader;
    ASSERT_TRUE(reader.Open(folder / "g.bin", LAudioFile::ReadOnly));
    std::vector<uint8_t> got(1000);
    ASSERT_EQ(reader.Read(got.data(), 10), 10u);
    EXPECT_EQ(reader.Read(got.data() + 10, 990), 590u);
    EXPECT_EQ(reader.Read(got.data() + 600, 400), 0u);

    ASSERT_TRUE(writer.Write(bytes.data() + 600, 400));
    EXPECT_EQ(reader.Read(got.data() + 600, 400), 400u);
    EXPECT_EQ(got, bytes);

    const uint8_t rewritten[4] = {0xde, 0xad, 0xbe, 0xef};
    ASSERT_TRUE(writer.Seek(4));
    ASSERT_TRUE(writer.Write(rewritten, 4));
    EXPECT_EQ(ReadAt(reader, 4, 4), std::vector<uint8_t>(rewritten, rewritten + 4));
}
