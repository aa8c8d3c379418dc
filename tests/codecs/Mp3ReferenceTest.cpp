/*
 * For each lame setting in kCases, encodes a test file, decodes it with a reference decoder and
 * checks LMP3Source against it. The checks cover the length promised on opening (exact from a Xing
 * frame count for VBR files, otherwise the size estimate), the length after reading to the end,
 * the offset between the two outputs and their signal-to-error ratio. The cases span MPEG-1, 2 and
 * 2.5 sample rates, mono, stereo, joint and dual channel.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "codecs/LMP3Source.h"
#include "codecs/Mp3TestFiles.h"

namespace {

struct ReferenceCase {
    const char* szName;
    int nRate;
    int nChannels;
    const char* szLame;
    bool bVbr;  // lame writes a Xing frame with the frame count
};

const ReferenceCase kCases[] = {
    {"mpeg1_joint_128", 44100, 2, "-b 128", false},
    {"mpeg1_stereo_320", 44100, 2, "-b 320 -m s", false},
    {"mpeg1_dual_192", 48000, 2, "-b 192 -m d", false},
    {"mpeg1_vbr_joint", 48000, 2, "-V 2", true},
    {"mpeg1_mono_32", 32000, 1, "-b 32 -m m", false},
    {"mpeg2_joint_64", 22050, 2, "-b 64", false},
    {"mpeg2_vbr", 24000, 2, "-V 6", true},
    {"mpeg2_mono_24", 16000, 1, "-b 24", false},
    {"mpeg25_mono_16", 11025, 1, "-b 16", false},
    {"mpeg25_joint_32", 12000, 2, "-b 32", false},
    {"mpeg25_mono_8", 8000, 1, "-b 8", false},
    {"mpeg25_vbr_mono", 8000, 1, "-V 9", true},
};

// gtest calls this to print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* pOut) {
    *pOut << c.szName;
}

class Mp3Reference : public testing::TestWithParam<ReferenceCase> {};

// The length a constant-bit-rate file promises before decoding: frames of 144 (or 72) x rate /
// sample rate bytes in the file, rounded up from 0.1 of a frame.
int32_t EstimatedLength(const std::string& path, int nBitRate, int nRate) {
    // Rates of 32000 and above are MPEG-1, with 1152 samples per frame; lower rates use 576
    // samples and half the bytes per frame for a given bit rate.
    const bool bMpeg1 = nRate >= 32000;
    const double dFrameBytes = (bMpeg1 ? 144.0 : 72.0) * nBitRate / nRate;
    const auto nSize = static_cast<double>(std::filesystem::file_size(path));
    // Adding 0.9 before truncating rounds up any fraction of at least 0.1: at 128000 and 44100 a
    // frame is about 417.96 bytes, so a 41900-byte file gives 100.25 + 0.9, that is 101 frames or
    // 116352 samples.
    return static_cast<int32_t>(nSize / dFrameBytes + 0.9) * (bMpeg1 ? 1152 : 576);
}

int FirstBitRate(const std::vector<uint8_t>& bytes) {
    MP3Header header;
    // Scans byte by byte, reading four bytes as one big-endian word, until MP3Header accepts one;
    // returns 0 if none is found.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        const uint32_t uWord =
            (uint32_t{bytes[i]} << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3];
        if (header.Parse(uWord) == MP3Header::Check::Accepted) {
            return header.nBitRate;
        }
    }
    return 0;
}

TEST_P(Mp3Reference, MatchesTheReferenceDecoderAndTheLengthRules) {
    const ReferenceCase& c = GetParam();
    TempFolder folder;
    const std::string mp3 = mp3test::MakeMp3(folder, c.szName, c.nRate, c.nChannels, c.szLame);
    const std::vector<int16_t> reference = mp3test::ReferenceDecode(folder, mp3);
    ASSERT_GT(reference.size(), 10000u) << "no reference output for " << mp3;

    LRef<LMP3Source> pSource = LMakeRef<LMP3Source>(mp3.c_str());
    ASSERT_EQ(pSource->Error(), LSOUND_OK);
    EXPECT_EQ(pSource->SampleRate(), c.nRate);
    EXPECT_EQ(pSource->Channels(), c.nChannels);
    const int32_t nReferenceFrames = static_cast<int32_t>(reference.size()) / c.nChannels;
    const int32_t nPromised = pSource->GetEndSample();
    if (c.bVbr) {
        // VBR files carry a frame count, so the length known on opening must equal the reference
        // exactly.
        EXPECT_EQ(nPromised, nReferenceFrames);
    } else {
        const int nBitRate = FirstBitRate(ReadBytes(mp3));
        EXPECT_EQ(nPromised, EstimatedLength(mp3, nBitRate, c.nRate));
    }

    const std::vector<int16_t> ours = mp3test::ReadToEnd(*pSource);
    const int32_t nOurFrames = static_cast<int32_t>(ours.size()) / c.nChannels;
    // After reading everything, the source reports the real length, whatever it promised on
    // opening.
    EXPECT_EQ(pSource->GetEndSample(), nOurFrames);
    const int iLag = mp3test::Align(ours, reference, c.nChannels);
    // A Xing frame is not audio; lame's "Info" frame in constant-rate files decodes as one
    // silent frame ahead of the reference. Either way both end on the same sample.
    EXPECT_EQ(iLag, c.bVbr ? 0 : nOurFrames - nReferenceFrames);
    EXPECT_EQ(nOurFrames - iLag, nReferenceFrames);
    EXPECT_GE(mp3test::SnrDb(ours, reference, c.nChannels, iLag), 70.0);
}

// The lambda names each instance after szName, so results show up as, for example,
// Lame/Mp3Reference.MatchesTheReferenceDecoderAndTheLengthRules/mpeg1_vbr_joint.
INSTANTIATE_TEST_SUITE_P(Lame, Mp3Reference, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.szName); });

}  // namespace
