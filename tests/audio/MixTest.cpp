/*
 * Pins the mixing building blocks to fixed numbers: the decibel amplitude and power tables, the
 * fixed-point product, the pan levels for each channel count, and the channel mix that brings a
 * source down to two channels. It also checks which sources LOpenPlaybackChain and
 * LAddPlaybackSpeed insert or leave out. Expected mix outputs are built from LProduct and the
 * tables themselves, so they round exactly as the code under test does.
 */
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/LDB.h"
#include "audio/LFixedPoint.h"
#include "audio/LPlaybackChain.h"
#include "audio/LSRCChannelMix.h"
#include "audio/LSRCHighPass.h"
#include "audio/LSRCSpeedChange.h"

namespace {

TEST(DecibelTables, AmplitudeAndPowerEntries) {
    struct Case {
        int nDB;
        // Unity is 16777216 (2^24). At -6 dB the amplitude is about half and the power about a
        // quarter, and at +20 dB they are ten and a hundred times. Anything that does not fit
        // saturates at 2147483647, and -127 and below are off.
        int32_t nAmplitude, nPower;
    } cases[] = {
        {0, 16777216, 16777216},
        {-6, 8408526, 4214246},
        {6, 33474947, 66791300},
        {-18, 2112126, 265901},
        {20, 167772160, 1677721600},
        {42, 2112126356, 2147483647},  // the largest amplitude that fits; power saturates
        {43, 2147483647, 2147483647},
        {127, 2147483647, 2147483647},
        {-126, 8, 0},
        {-127, 0, 0},  // off
        {-128, 0, 0},
    };
    const auto& tables = LDB::Tables();
    for (const auto& c : cases) {
        EXPECT_EQ(tables.Amplitude(c.nDB), c.nAmplitude) << c.nDB;
        EXPECT_EQ(tables.Power(c.nDB), c.nPower) << c.nDB;
    }
    // Tables hands out one shared object, at the same address on every call.
    EXPECT_EQ(&LDB::Tables(), &tables);
}

TEST(FixedPoint, ProductTable) {
    struct Case {
        // 0x800000 is half the tables' 0 dB value, so it halves the sample, and 2112126 is the -18
        // dB amplitude. The results for +0x7fff0 and -0x7fff0 differ in size by 2 because each
        // partial product rounds down.
        int32_t s, w, nResult;
    } cases[] = {
        {1000, LGAIN_ONE, 1000},
        {-524288, LGAIN_ONE, -524288},
        {0x7fff0, 0x800000, 0x3fff8},
        {-1000, 0x800000, -500},
        {-1, 0x800000, -1},  // each partial product shifts towards minus infinity
        {12345, 0, 0},
        {0x7fff0, 2112126, 66000},
        {-0x7fff0, 2112126, -66002},
        {0x3fffff, 2147483647, 536870782},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LProduct(c.s, c.w), c.nResult) << c.s << " x " << c.w;
    }
}

TEST(Pan, LevelsForEachChannelCount) {
    struct Case {
        int nChannels;
        // Channel i of n sits at i / (n - 1) across the field. The side it leans to plays at 0 dB,
        // and the other side drops by (distance from the middle) x 36 dB, truncated. That is 18 dB
        // at either edge, while an exact middle channel plays at 0 dB on both sides.
        std::vector<int8_t> left, right;
    } cases[] = {
        {2, {0, -18}, {-18, 0}},
        {3, {0, 0, -18}, {-18, 0, 0}},
        {4, {0, 0, -5, -18}, {-18, -6, 0, 0}},  // (2/3 - 0.5) x 36 truncates to 5
        {5, {0, 0, 0, -9, -18}, {-18, -9, 0, 0, 0}},
    };
    const LChannelSettings defaults{};
    for (const auto& c : cases) {
        std::vector<int8_t> left, right;
        LPanLevels(c.nChannels, defaults, left, right);
        EXPECT_EQ(left, c.left) << c.nChannels;
        EXPECT_EQ(right, c.right) << c.nChannels;
    }
}

TEST(Pan, SettingsOffLevelsClampingAndChannelsBeyondSixteen) {
    LChannelSettings settings{};
    settings[0] = {false, 6};
    settings[1] = {true, -120};
    settings[2] = {true, 12};
    std::vector<int8_t> left, right;
    // With twenty channels, channel 1 sits 1/19 across and its far side is 16 dB down, so -120 -
    // 16 falls below -127 and clamps there. Channel 2's far side is 14 dB down from its +12, and
    // the off channel 0 is -127 on both sides.
    LPanLevels(20, settings, left, right);
    ASSERT_EQ(left.size(), 20u);
    EXPECT_EQ(left[0], -127);
    EXPECT_EQ(right[0], -127);
    EXPECT_EQ(left[1], -120);
    EXPECT_EQ(right[1], -127);  // -120 - 16 clamps to off
    EXPECT_EQ(left[2], 12);
    EXPECT_EQ(right[2], 12 - 14);
    // Channels 16 to 19 lie beyond the settings and get the plain pan levels, all on the right of
    // the middle.
    for (int i = 16; i < 20; ++i) {
        const int nFar = static_cast<int>((static_cast<double>(i) / 19 - 0.5) * 36);
        EXPECT_EQ(left[i], -nFar) << i;
        EXPECT_EQ(right[i], 0) << i;
    }
}

TEST(ChannelMix, StereoWithDefaultsCrossFeedsAt18dBDown) {
    const std::vector<int32_t> in = {0x40000, -0x20000, 100, 0x7fff0, -0x7fff0, 0};
    std::vector<int8_t> left, right;
    LPanLevels(2, LChannelSettings{}, left, right);
    LSoundSourceRef pChain =
        LSRCChannelMixFactory(left, right).Create(MakeMemorySource(in, 2, 8000));
    EXPECT_EQ(pChain->Channels(), 2);
    EXPECT_EQ(pChain->Peak(), LSOUND_PEAK_WIDE);
    const int32_t nDown = LDB::Tables().Amplitude(-18);
    const auto out = ReadAll(*pChain, 3);
    for (int j = 0; j < 3; ++j) {
        // Each side is its own channel at 0 dB plus the other channel through LProduct at the -18
        // dB amplitude.
        EXPECT_EQ(out[2 * j], in[2 * j] + LProduct(in[2 * j + 1], nDown)) << j;
        EXPECT_EQ(out[2 * j + 1], LProduct(in[2 * j], nDown) + in[2 * j + 1]) << j;
    }
}

TEST(ChannelMix, CentreChannelPlaysOnBothSidesAndOffChannelsAreSilent) {
    LChannelSettings settings{};
    settings[0].bOn = false;
    std::vector<int8_t> left, right;
    LPanLevels(3, settings, left, right);
    const std::vector<int32_t> in = {0x10000, 0x2000, 0, 0x30000, 0x4000, 0};
    LSRCChannelMix mix(MakeMemorySource(in, 3, 8000), left, right);
    const auto out = ReadAll(mix, 2);
    // Channel 0 is off and channel 2 carries zeros, so both sides hold only the centre channel 1
    // at 0 dB: 0x2000, then 0x4000.
    EXPECT_EQ(out, (std::vector<int32_t>{0x2000, 0x2000, 0x4000, 0x4000}));
}

TEST(ChannelMix, ChannelsBeyondTheListsAreSilentAndLargeReadsWork) {
    std::vector<int32_t> in(4 * 10000);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = static_cast<int32_t>(i % 4 + 1);
    }
    // Pan lists of two cover channels 0 and 1 only, so channels 2 and 3 (values 3 and 4) never
    // reach the output. Left adds 1 + 2 = 3, and right has channel 0 off, which leaves 2.
    LSRCChannelMix mix(MakeMemorySource(in, 4, 8000), {0, 0}, {-127, 0});
    const auto out = ReadAll(mix, 10000, 10000);  // more than the 16384-sample buffer holds
    for (int j = 0; j < 10000; ++j) {
        ASSERT_EQ(out[2 * j], 3) << j;
        ASSERT_EQ(out[2 * j + 1], 2) << j;
    }
}

TEST(ChannelMix, FactoryPassesSourcesInErrorThrough) {
    auto pBroken = MakeMemorySource({}, 0, 8000);
    // A source with no channels comes back as the same object, with no mix wrapped round it.
    EXPECT_EQ(LSRCChannelMixFactory({0}, {0}).Create(pBroken), pBroken);
}

TEST(PlaybackChain, MixAndHighPassFollowTheSettings) {
    const LChannelSettings defaults{};
    // A null source yields an empty source carrying LSOUND_ERROR_EMPTY, not a null.
    EXPECT_EQ(LOpenPlaybackChain(nullptr, defaults, 0)->Error(), LSOUND_ERROR_EMPTY);

    auto pMono = MakeMemorySource({}, 1, 8000);
    // A cutoff of 30 returns the mono source as it is, while 31 wraps it in a high-pass whose
    // coefficient is the one computed for 31 at 8000 Hz.
    EXPECT_EQ(LOpenPlaybackChain(pMono, defaults, 30), pMono);
    LSoundSourceRef pFiltered = LOpenPlaybackChain(pMono, defaults, 31);
    auto* pHighPass = dynamic_cast<LSRCHighPass*>(pFiltered.Get());
    ASSERT_NE(pHighPass, nullptr);
    EXPECT_EQ(pHighPass->Coefficient(), LHighPassCoefficient(31, 8000));

    // Four channels are mixed down to two even with no filter asked for.
    LSoundSourceRef pStereo = LOpenPlaybackChain(MakeMemorySource({}, 4, 8000), defaults, 0);
    EXPECT_NE(dynamic_cast<LSRCChannelMix*>(pStereo.Get()), nullptr);
    EXPECT_EQ(pStereo->Channels(), 2);

    LSoundSourceRef pMissing = LMakeEmptySource(LSOUND_ERROR_OPEN);
    // A source already in error is returned untouched, even when a filter is asked for.
    EXPECT_EQ(LOpenPlaybackChain(pMissing, defaults, 300), pMissing);
}

TEST(PlaybackChain, SpeedSourceOnlyOutsideTheNormalBand) {
    // Speeds of 93, 100 and 110 leave the chain as it was. The others add a speed source whose
    // step is 88 x speed / 100, truncated: 50 gives 44 and 111 gives 97.
    for (int nSpeed : {93, 100, 110}) {
        auto pChain = MakeMemorySource({}, 1, 8000);
        LSoundSourceRef pBefore = pChain;
        LAddPlaybackSpeed(pChain, nSpeed);
        EXPECT_EQ(pChain, pBefore) << nSpeed;
    }
    for (int nSpeed : {92, 111, 50, 300}) {
        LSoundSourceRef pChain = MakeMemorySource({}, 1, 8000);
        LAddPlaybackSpeed(pChain, nSpeed);
        auto* pSpeed = dynamic_cast<LSRCSpeedChange*>(pChain.Get());
        ASSERT_NE(pSpeed, nullptr) << nSpeed;
        EXPECT_EQ(pSpeed->Step(), static_cast<int32_t>(88 * (nSpeed / 100.0)));
    }
}

}  // namespace
