#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "GsmTestSignal.h"
#include "codecs/LGSMFrame.h"

namespace {

constexpr int kLarBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};

LGSMFrameParams RandomParams(std::mt19937& random) {
    auto bits = [&random](int width) {
        return static_cast<gsm::Word>(random() & ((1 << width) - 1));
    };
    LGSMFrameParams params;
    for (int i = 0; i < 8; ++i) {
        params.LARc[i] = bits(kLarBits[i]);
    }
    for (int j = 0; j < 4; ++j) {
        params.Nc[j] = bits(7);
        params.bc[j] = bits(2);
        params.Mc[j] = bits(2);
        params.xmaxc[j] = bits(6);
        for (auto& pulse : params.xMc[j]) {
            pulse = bits(3);
        }
    }
    return params;
}

bool SameParams(const LGSMFrameParams& a, const LGSMFrameParams& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<int32_t> EncodeDecode(const std::vector<int32_t>& input) {
    LGSMFrame encoder;
    LGSMFrame decoder;
    std::vector<int32_t> output(input.size());
    for (size_t i = 0; i + LGSMFrame::kBlockSamples <= input.size();
         i += LGSMFrame::kBlockSamples) {
        uint8_t block[LGSMFrame::kBlockBytes];
        encoder.EncodeBlock(&input[i], block);
        decoder.DecodeBlock(block, &output[i]);
    }
    return output;
}

}  // namespace

TEST(GsmFrame, PackingPutsFieldsLeastSignificantBitFirst) {
    LGSMFrameParams first = {};
    LGSMFrameParams second = {};
    first.LARc[0] = 0x2a;    // bits 0..5
    first.LARc[1] = 0x3f;    // bits 6..11
    first.xMc[3][12] = 0x5;  // bits 257..259
    second.LARc[0] = 0x21;   // bits 260..265: byte 32 bit 4 onwards
    uint8_t block[LGSMFrame::kBlockBytes];
    LGSMFrame::PackBlock(first, second, block);
    EXPECT_EQ(block[0], 0xea);
    EXPECT_EQ(block[1], 0x0f);
    EXPECT_EQ(block[32], 0x10 | 0x5 << 1);  // 0x21's low nibble above, 0x5 in bits 1..3
    EXPECT_EQ(block[33], 0x02);
    for (int i : {2, 31, 34, 64}) {
        EXPECT_EQ(block[i], 0) << "byte " << i;
    }
}

TEST(GsmFrame, UnpackInvertsPackForEveryFieldWidth) {
    std::mt19937 random(1);
    for (int round = 0; round < 50; ++round) {
        const LGSMFrameParams first = RandomParams(random);
        const LGSMFrameParams second = RandomParams(random);
        uint8_t block[LGSMFrame::kBlockBytes];
        LGSMFrame::PackBlock(first, second, block);
        LGSMFrameParams first2;
        LGSMFrameParams second2;
        LGSMFrame::UnpackBlock(block, first2, second2);
        ASSERT_TRUE(SameParams(first, first2));
        ASSERT_TRUE(SameParams(second, second2));
    }
}

TEST(GsmFrame, EncoderKeepsTheWaveformOfASpeechLikeSignal) {
    const auto input = SpeechLike(8000);
    const auto output = EncodeDecode(input);
    // RPE-LTP is a waveform coder: about 10 dB is what it achieves on voiced sound. The
    // pre-emphasis and offset filters settle within the first frames, which are left out.
    EXPECT_GT(SnrDb(input, output, 640), 8.0);
}

TEST(GsmFrame, SilenceStaysNearSilentAndDecodedLevelsStayWithinPeak) {
    // The smallest RPE pulses are not zero, so coded silence comes back as a faint hiss.
    int32_t largest = 0;
    for (int32_t v : EncodeDecode(std::vector<int32_t>(3200, 0))) {
        largest = std::max(largest, std::abs(v));
    }
    EXPECT_LT(largest, 64 * 16);  // below -54 dB of 16-bit full scale
    std::vector<int32_t> loud(3200);
    for (size_t i = 0; i < loud.size(); ++i) {
        loud[i] = (i / 7) % 2 ? 0x7fff0 : -0x80000;  // a full-scale square wave
    }
    for (int32_t v : EncodeDecode(loud)) {
        ASSERT_LE(std::abs(v), 0xfffe0);
    }
}

TEST(GsmFrame, ResetReturnsToTheInitialState) {
    const auto input = SpeechLike(640);
    uint8_t block[LGSMFrame::kBlockBytes];
    LGSMFrame encoder;
    encoder.EncodeBlock(input.data() + 320, block);

    LGSMFrame fresh;
    LGSMFrame used;
    int32_t expected[LGSMFrame::kBlockSamples];
    int32_t actual[LGSMFrame::kBlockSamples];
    fresh.DecodeBlock(block, expected);
    used.DecodeBlock(block, actual);
    used.DecodeBlock(block, actual);
    used.Reset();
    used.DecodeBlock(block, actual);
    EXPECT_TRUE(std::equal(expected, expected + 320, actual));

    uint8_t again[LGSMFrame::kBlockBytes];
    encoder.Reset();
    encoder.EncodeBlock(input.data() + 320, again);
    LGSMFrame freshEncoder;
    freshEncoder.EncodeBlock(input.data() + 320, block);
    EXPECT_TRUE(std::equal(block, block + 65, again));
}

TEST(GsmFrame, InvalidLagFallsBackToTheLastValidLag) {
    // A frame whose lag codes are all out of range must decode like one that repeats the last
    // valid lag (40 after a reset).
    std::mt19937 random(3);
    LGSMFrameParams params = RandomParams(random);
    LGSMFrameParams valid = params;
    for (int j = 0; j < 4; ++j) {
        params.Nc[j] = static_cast<gsm::Word>(j % 2 ? 5 : 127);
        valid.Nc[j] = 40;
    }
    LGSMFrame a;
    LGSMFrame b;
    int32_t outA[160];
    int32_t outB[160];
    a.DecodeNormal(params, outA);
    b.DecodeNormal(valid, outB);
    EXPECT_TRUE(std::equal(outA, outA + 160, outB));
}
