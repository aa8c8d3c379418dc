#include <gtest/gtest.h>

#include <vector>

#include "codecs/VoxAdpcm.h"

namespace {

std::vector<int32_t> DecodeNibbles(const std::vector<int>& nibbles) {
    VoxAdpcmDecoder decoder;
    std::vector<int32_t> samples;
    for (int nibble : nibbles) {
        samples.push_back(decoder.Decode(nibble));
    }
    return samples;
}

}  // namespace

TEST(VoxAdpcm, DecodesFromTheInitialState) {
    struct Case {
        std::vector<int> nibbles;
        std::vector<int32_t> samples;
    };
    const Case cases[] = {
        // The byte 0x08: 256, then 256 - (256 >> 6) - 16 x 16 with the index clamped back to 0.
        {{0x0, 0x8}, {256, -4}},
        // Largest positive code twice: the step index jumps by 8 to step 34.
        {{0x7, 0x7}, {3840, 3840 - 60 + 34 * 240}},
        // Index change 2 on codes 4 and 12 (steps 19, then 23); the leak of a negative
        // predictor rounds towards minus infinity (-468 >> 6 = -8).
        {{0x4, 0xc, 0x1}, {16 * 144, 2304 - 36 - 19 * 144, -468 + 8 + 23 * 48}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeNibbles(c.nibbles), c.samples);
    }
}

TEST(VoxAdpcm, PredictorLeaksTowardsZero) {
    // Code 0 adds +16 x step 16 each time; the leak of 1/64 keeps the sum from growing freely.
    std::vector<int> zeros(2000, 0);
    const auto samples = DecodeNibbles(zeros);
    EXPECT_EQ(samples[0], 256);
    EXPECT_NEAR(samples.back(), 64 * 256, 64);
}

TEST(VoxAdpcm, RunawayDataStaysWithinTheDeclaredPeak) {
    std::vector<int> loud(200, 0x7);
    const auto positive = DecodeNibbles(loud);
    EXPECT_EQ(positive.back(), 0x200000);
    std::vector<int> quiet(200, 0xf);
    EXPECT_EQ(DecodeNibbles(quiet).back(), -0x200000);
}
