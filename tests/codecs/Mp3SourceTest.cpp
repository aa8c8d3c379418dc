/*
 * Checks LMP3Source on one lame file at 128 kbps, 44100 Hz stereo, with no tag frame, and on
 * byte-level edits of it: leading junk, ID3 tags, a cut last frame, frames of another rate and
 * forged VBR frames, plus seeking and reads outside the stream. The fixture splits the file into
 * frames and decodes it once. Each test rebuilds a file from those bytes and compares its 16-bit
 * output with that reference. Read delivers chain-unit samples, which are rounded back to 16 bits
 * by adding 8, shifting right by 4 and clamping.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "codecs/LMP3Source.h"
#include "codecs/Mp3TestFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Frame {
    size_t iOffset;
    size_t nSize;
};

// The frames of a clean stream, found by walking from the first header.
std::vector<Frame> SplitFrames(const Bytes& bytes) {
    std::vector<Frame> frames;
    size_t i = 0;
    while (i + 4 <= bytes.size()) {
        MP3Header header;
        const uint32_t uWord =
            (uint32_t{bytes[i]} << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3];
        if (header.Parse(uWord) != MP3Header::Check::Accepted) {
            ++i;
            continue;
        }
        // A frame is the 4-byte header, 2 CRC bytes when protected, and the body; jumping whole
        // frames keeps bytes inside a frame from being taken as headers, which works only when no
        // junk lies between frames.
        const size_t nSize = 4 + (header.bProtected ? 2 : 0) + header.BodyBytes();
        frames.push_back({i, nSize});
        i += nSize;
    }
    return frames;
}

// Bytes from the start of frame iFirst to the end of frame iEnd - 1; iEnd must be greater than
// iFirst.
Bytes Slice(const Bytes& bytes, const std::vector<Frame>& frames, size_t iFirst, size_t iEnd) {
    return Bytes(bytes.begin() + frames[iFirst].iOffset,
                 bytes.begin() + frames[iEnd - 1].iOffset + frames[iEnd - 1].nSize);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

LRef<LMP3Source> Open(const std::string& path) {
    return LMakeRef<LMP3Source>(path.c_str());
}

std::vector<int16_t> DecodeFile(const std::string& path) {
    return mp3test::ReadToEnd(*Open(path));
}

class Mp3Source : public testing::Test {
protected:
    void SetUp() override {
        // No LAME tag frame: every frame of these fixtures is audio.
        m_path = mp3test::MakeMp3(m_folder, "plain", 44100, 2, "-b 128 -t");
        m_bytes = ReadBytes(m_path);
        m_frames = SplitFrames(m_bytes);
        // More than 40 frames are needed so that tests can split at frame 9 and seek to frame 20
        // and beyond.
        ASSERT_GT(m_frames.size(), 40u);
        m_decoded = DecodeFile(m_path);
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_folder.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    std::vector<int16_t> FirstFrames(size_t nFrames) const {
        // Each frame is 1152 stereo samples, interleaved, so nFrames frames take nFrames × 2304
        // values.
        return std::vector<int16_t>(m_decoded.begin(), m_decoded.begin() + nFrames * 1152 * 2);
    }

    TempFolder m_folder;
    std::string m_path;
    Bytes m_bytes;
    std::vector<Frame> m_frames;
    std::vector<int16_t> m_decoded;
};

TEST_F(Mp3Source, DecodesEveryFrameOfACleanFile) {
    // Every frame found by walking the headers yields 1152 samples per channel.
    EXPECT_EQ(m_decoded.size(), m_frames.size() * 1152 * 2);
}

TEST_F(Mp3Source, FindsTheFirstFrameBehindJunkUpToTheSearchLimit) {
    const Bytes junk(60000, 0x55);
    // 60000 bytes of junk lie within the search limit and 70000 beyond it; an empty file fails the
    // same way, while a missing one fails at opening.
    EXPECT_EQ(DecodeFile(Write("junk.mp3", Concat({junk, m_bytes}))), m_decoded);

    const Bytes tooMuch(70000, 0x55);
    EXPECT_EQ(Open(Write("far.mp3", Concat({tooMuch, m_bytes})))->Error(), LSOUND_ERROR_PARAMETERS);
    EXPECT_EQ(Open(Write("empty.mp3", {}))->Error(), LSOUND_ERROR_PARAMETERS);
    EXPECT_EQ(Open(m_folder.File("missing.mp3"))->Error(), LSOUND_ERROR_OPEN);
}

// A large ID3 version 2 tag whose contents hold what looks like 48000 Hz frame headers.
TEST_F(Mp3Source, SkipsAnId3v2TagByItsSize) {
    const size_t nBody = 80000;
    Bytes tag = {'I', 'D', '3', 4, 0, 0};
    // The tag size is stored as four 7-bit groups, highest first, as ID3v2 requires: 80000 becomes
    // 0, 4, 113, 0, since 4 × 16384 + 113 × 128 = 80000.
    for (int iShift : {21, 14, 7, 0}) {
        tag.push_back(static_cast<uint8_t>((nBody >> iShift) & 0x7f));
    }
    for (size_t i = 0; i < nBody; ++i) {
        static const uint8_t kLookalike[] = {0xff, 0xfb, 0x94, 0x44, 0x12, 0x34};
        tag.push_back(kLookalike[i % sizeof(kLookalike)]);
    }
    LRef<LMP3Source> pSource = Open(Write("id3.mp3", Concat({tag, m_bytes})));
    // The 44100 rate shows that the lookalike headers inside the tag were skipped and not taken as
    // the first frame.
    EXPECT_EQ(pSource->SampleRate(), 44100);
    EXPECT_EQ(mp3test::ReadToEnd(*pSource), m_decoded);
}

TEST_F(Mp3Source, ATruncatedLastFrameEndsTheStreamAtTheFrameBefore) {
    // Cuts the file halfway through the last frame.
    const size_t nCut = m_frames.back().iOffset + m_frames.back().nSize / 2;
    const std::string path = Write("cut.mp3", Bytes(m_bytes.begin(), m_bytes.begin() + nCut));
    LRef<LMP3Source> pSource = Open(path);
    const std::vector<int16_t> decoded = mp3test::ReadToEnd(*pSource);
    EXPECT_EQ(decoded, FirstFrames(m_frames.size() - 1));
    // The end sample shrinks to the frames actually decoded once the truncation is reached.
    EXPECT_EQ(pSource->GetEndSample(), static_cast<int32_t>((m_frames.size() - 1) * 1152));
}

TEST_F(Mp3Source, AnotherSampleRateEndsTheStreamUnlessTheFirstRateReturnsSoon) {
    const std::string other = mp3test::MakeMp3(m_folder, "other", 48000, 2, "-b 128 -t");
    const Bytes otherBytes = ReadBytes(other);
    const std::vector<Frame> otherFrames = SplitFrames(otherBytes);
    ASSERT_GT(otherFrames.size(), 20u);

    // Frames 0 through 8 of the 44100 Hz file.
    const Bytes head = Slice(m_bytes, m_frames, 0, 9);
    const std::string ended = Write("ended.mp3", Concat({head, otherBytes}));
    // Once the 48000 Hz frames begin and the first rate does not come back, decoding stops after
    // the ninth frame.
    EXPECT_EQ(DecodeFile(ended), FirstFrames(9));

    // Five foreign headers are skipped and decoding goes on with the tenth frame.
    const Bytes tail = Slice(m_bytes, m_frames, 9, m_frames.size());
    const std::string resumed =
        Write("resumed.mp3", Concat({head, Slice(otherBytes, otherFrames, 0, 5), tail}));
    EXPECT_EQ(DecodeFile(resumed), m_decoded);
}

TEST_F(Mp3Source, AnId3v1TagIsOutsideTheBudgetAndTheEstimateUsesItsFormula) {
    Bytes tag = {'T', 'A', 'G'};
    tag.resize(128, 0xff);
    const std::string path = Write("tagged.mp3", Concat({m_bytes, tag}));
    LRef<LMP3Source> pSource = Open(path);
    const double dFrameBytes = 144.0 * 128000 / 44100;
    // The estimate divides only the MPEG bytes, m_bytes.size(), by the frame size, so the 128-byte
    // trailing tag adds nothing to the length.
    EXPECT_EQ(pSource->GetEndSample(),
              static_cast<int32_t>(static_cast<double>(m_bytes.size()) / dFrameBytes + 0.9) * 1152);
    EXPECT_EQ(mp3test::ReadToEnd(*pSource), m_decoded);
}

// A silent frame (all-zero side information and main data) that carries a VBR tag after its side
// information: "VBRI" with the frame count 10 bytes on, or "Xing" with flags and frame count.
Bytes TagFrame(const Bytes& firstFrame, const Bytes& tag) {
    Bytes frame = firstFrame;
    // Keeps the 4-byte header and zeroes everything after it.
    std::fill(frame.begin() + 4, frame.end(), 0);
    // Offset 36 is the 4 header bytes plus 32 bytes of side information, the side information size
    // for MPEG-1 stereo.
    std::copy(tag.begin(), tag.end(), frame.begin() + 4 + 32);
    return frame;
}

TEST_F(Mp3Source, AVbrFrameWithACountGivesTheExactLengthAndIsNotAudio) {
    const Bytes first(m_bytes.begin(), m_bytes.begin() + m_frames[0].nSize);
    const Bytes vbri =
        TagFrame(first, {'V', 'B', 'R', 'I', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x30, 0x39});
    const Bytes xing = TagFrame(first, {'X', 'i', 'n', 'g', 0, 0, 0, 1, 0, 0, 0x30, 0x39});
    for (const Bytes& tag : {vbri, xing}) {
        LRef<LMP3Source> pSource = Open(Write("vbr.mp3", Concat({tag, m_bytes})));
        // The frame count carried in each tag sets the length exactly, 12345 frames of 1152
        // samples.
        EXPECT_EQ(pSource->GetEndSample(), 12345 * 1152);
        std::vector<int32_t> block(2 * 8192);
        pSource->Read(block.data(), 8192);
        for (int i = 0; i < 2 * 8192; ++i) {
            // The first 8192 frames match the file's audio from its first sample, so the tag frame
            // produced no output.
            ASSERT_EQ(std::clamp((block[i] + 8) >> 4, -32768, 32767), m_decoded[i]) << i;
        }
    }
}

TEST_F(Mp3Source, AXingFrameWithoutACountIsASilentAudioFrame) {
    const Bytes first(m_bytes.begin(), m_bytes.begin() + m_frames[0].nSize);
    // Flags 6 leave out the frame-count bit (bit 0) that the value 1 above sets, so this frame has
    // no count.
    const Bytes xing = TagFrame(first, {'X', 'i', 'n', 'g', 0, 0, 0, 6, 0, 0, 0x30, 0x39});
    const Bytes bytes = Concat({xing, m_bytes});
    LRef<LMP3Source> pSource = Open(Write("xing.mp3", bytes));
    const double dFrameBytes = 144.0 * 128000 / 44100;
    // With no count, the length falls back to the size estimate over the whole file, tag frame
    // included.
    EXPECT_EQ(pSource->GetEndSample(),
              static_cast<int32_t>(static_cast<double>(bytes.size()) / dFrameBytes + 0.9) * 1152);
    // The tag frame decodes as 1152 stereo samples of silence ahead of the real audio.
    std::vector<int16_t> expected(1152 * 2, 0);
    expected.insert(expected.end(), m_decoded.begin(), m_decoded.end());
    EXPECT_EQ(mp3test::ReadToEnd(*pSource), expected);
}

TEST_F(Mp3Source, SeekingPrimesWithFourFramesAndLandsOnTheSample) {
    LRef<LMP3Source> pSource = Open(m_path);
    const int32_t nLength = static_cast<int32_t>(m_decoded.size() / 2);
    // Targets include frame starts (0 and 1152 × 20), points inside frames such as 7 samples into
    // frame 3, and one 3000 samples before the end, so the 2000-sample read stays inside.
    for (int32_t iTarget : {0, 100, 1152 * 3 + 7, 10000, 1152 * 20, nLength - 3000}) {
        pSource->Seek(iTarget);
        EXPECT_EQ(pSource->GetPosition(), iTarget);
        std::vector<int32_t> block(2 * 2000);
        pSource->Read(block.data(), 2000);
        for (int i = 0; i < 2 * 2000; ++i) {
            ASSERT_EQ(std::clamp((block[i] + 8) >> 4, -32768, 32767), m_decoded[iTarget * 2 + i])
                << "target " << iTarget << " sample " << i;
        }
    }
}

TEST_F(Mp3Source, FramesOutsideTheStreamReadAsSilence) {
    LRef<LMP3Source> pSource = Open(m_path);
    const int32_t nLength = static_cast<int32_t>(m_decoded.size() / 2);
    std::vector<int32_t> block(2 * 300);
    pSource->Seek(-100);
    pSource->Read(block.data(), 300);
    // 300 frames read from -100 are 100 silent frames then 200 real ones, that is 200 zero values
    // out of 600 interleaved; the position ends at 200.
    EXPECT_EQ(pSource->GetPosition(), 200);
    for (int i = 0; i < 2 * 300; ++i) {
        const int16_t nExpected = i < 200 ? 0 : m_decoded[i - 200];
        ASSERT_EQ(std::clamp((block[i] + 8) >> 4, -32768, 32767), nExpected) << i;
    }
    pSource->Seek(nLength + 500);
    // Past the end, the position is kept as set, and reads there give only zeros.
    EXPECT_EQ(pSource->GetPosition(), nLength + 500);
    pSource->Read(block.data(), 300);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int32_t n) { return n == 0; }));
}

}  // namespace
