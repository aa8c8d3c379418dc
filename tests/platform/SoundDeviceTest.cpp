/*
 * Tests the queued playback device, the volume helpers and the format mapper. A playback buffer is
 * prepared, then written to the device's queue. Pull copies frames out of the queued buffers in
 * order and pads with silence. When a buffer's last frame is taken, Pull sets LSOUND_BUFFER_DONE
 * on it and calls the device's callback. The volume tests turn levels into mixer values, gains and
 * shared per-device gain cells. The mapper tests feed a ramp through a callback so that every
 * output sample can be checked against a formula.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

#include "platform/SoundDevice.h"
#include "platform/SoundDeviceQueue.h"

namespace {

// Owns its samples, with a header pointing into them; nLength counts bytes, so six samples give
// 12.
struct TestBuffer {
    explicit TestBuffer(std::vector<int16_t> values) : data(std::move(values)) {
        header.pData = data.data();
        header.nLength = static_cast<uint32_t>(data.size() * sizeof(int16_t));
    }
    // The flag word is atomic and is read with load().
    bool Done() const { return (header.uFlags.load() & LSOUND_BUFFER_DONE) != 0; }
    std::vector<int16_t> data;
    LSoundBuffer header;
};

// With two channels a frame is two samples, so the first buffer holds three frames and the second
// two.
TEST(SoundDeviceQueue, PullsAcrossBuffersAndReturnsEachWhenItsLastFrameIsTaken) {
    int nReturns = 0;
    LSoundQueuedDevice device(2, [&] { ++nReturns; });
    TestBuffer first({1, 2, 3, 4, 5, 6});  // three stereo frames
    TestBuffer second({7, 8, 9, 10});
    for (TestBuffer* p : {&first, &second}) {
        ASSERT_TRUE(device.Prepare(p->header));
        ASSERT_TRUE(device.Write(p->header));
        EXPECT_FALSE(p->Done());
    }
    EXPECT_EQ(device.QueuedBuffers(), 2u);

    std::vector<int16_t> out(4);
    // The count is in frames; out must hold count times channels samples.
    EXPECT_EQ(device.Pull(out.data(), 2), 2);
    EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_FALSE(first.Done());
    EXPECT_EQ(nReturns, 0);

    out.assign(8, -1);
    // The third frame of the first buffer and both frames of the second fill three frames; the
    // fourth frame is zeroed.
    EXPECT_EQ(device.Pull(out.data(), 4), 3);  // one frame short: the rest is silence
    EXPECT_EQ(out, (std::vector<int16_t>{5, 6, 7, 8, 9, 10, 0, 0}));
    EXPECT_TRUE(first.Done());
    EXPECT_TRUE(second.Done());
    // The test requires at least one callback call, not one call per buffer.
    EXPECT_GE(nReturns, 1);
    EXPECT_EQ(device.QueuedBuffers(), 0u);
}

// Write refuses a buffer that is not prepared or is already queued. Unprepare reports a queued
// buffer as StillPlaying; after a reset it is Done, and once unprepared it is Failed.
TEST(SoundDeviceQueue, PreparedBuffersOnlyAndNeverTwiceInTheQueue) {
    LSoundQueuedDevice device(1, nullptr);
    TestBuffer buffer({1, 2});
    EXPECT_FALSE(device.Write(buffer.header));
    ASSERT_TRUE(device.Prepare(buffer.header));
    ASSERT_TRUE(device.Write(buffer.header));
    EXPECT_FALSE(device.Write(buffer.header));
    EXPECT_EQ(device.Unprepare(buffer.header), LSoundUnprepare::StillPlaying);
    device.Reset();
    EXPECT_EQ(device.Unprepare(buffer.header), LSoundUnprepare::Done);
    EXPECT_EQ(device.Unprepare(buffer.header), LSoundUnprepare::Failed);
}

TEST(SoundDeviceQueue, ResetReturnsEveryQueuedBufferAndTheNextPullIsSilent) {
    int nReturns = 0;
    LSoundQueuedDevice device(1, [&] { ++nReturns; });
    // Owners are held through unique_ptr so that each header keeps its address as the vector
    // grows.
    std::vector<std::unique_ptr<TestBuffer>> buffers;
    for (int i = 0; i < 3; ++i) {
        buffers.push_back(
            std::make_unique<TestBuffer>(std::vector<int16_t>(100, static_cast<int16_t>(i + 1))));
        device.Prepare(buffers.back()->header);
        device.Write(buffers.back()->header);
    }
    std::vector<int16_t> out(50);
    device.Pull(out.data(), 50);  // half of the first buffer is taken
    device.Reset();
    // Reset makes one callback call for all three returned buffers, including the half-taken one.
    EXPECT_EQ(nReturns, 1);
    for (const auto& pBuffer : buffers) {
        EXPECT_TRUE(pBuffer->Done());
    }
    EXPECT_EQ(device.Pull(out.data(), 50), 0);
    EXPECT_EQ(out, std::vector<int16_t>(50, 0));

    // A buffer written after the reset starts from its first frame.
    TestBuffer again({9, 8, 7});
    device.Prepare(again.header);
    device.Write(again.header);
    EXPECT_EQ(device.Pull(out.data(), 3), 3);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 3), (std::vector<int16_t>{9, 8, 7}));
}

// Level 0 gives 51264, which the next test shows is unity gain. Levels from 11 upwards saturate at
// 65535, and levels from -36 downwards give 0.
TEST(SoundDeviceVolume, MixerValuesOfLevels) {
    const struct {
        int nLevel, nValue;
    } cases[] = {{0, 51264},  {10, 65504}, {11, 65535}, {127, 65535},
                 {-35, 1424}, {-36, 0},    {-127, 0},   {-10, 37024}};
    for (const auto& c : cases) {
        EXPECT_EQ(LSoundMixerValue(c.nLevel), c.nValue) << c.nLevel;
    }
}

TEST(SoundDeviceVolume, GainsFollowTheLevelInDecibels) {
    EXPECT_DOUBLE_EQ(LSoundMixerGain(51264), 1.0);
    EXPECT_EQ(LSoundMixerGain(0), 0.0);
    // The gain is in decibels: 20·log10(gain) equals the level, both below and above 0.
    EXPECT_NEAR(20 * std::log10(LSoundMixerGain(LSoundMixerValue(-20))), -20.0, 1e-9);
    EXPECT_NEAR(20 * std::log10(LSoundMixerGain(LSoundMixerValue(6))), 6.0, 1e-9);

    EXPECT_EQ(LSoundOutGain(5), 1.0);  // untouched devices play unchanged
    // The cell is taken before the volume changes, so the next check proves that the setter writes
    // into the same cell.
    const auto pCell = LSoundOutGainCell(5);
    LSoundOutSetVolume(5, -6, 0);
    EXPECT_NEAR(pCell->load(), std::pow(10.0, -6 / 20.0), 1e-6);  // a running playback sees it
    LSoundOutSetVolume(5, -20, -120);                             // clamped to -127: off
    EXPECT_EQ(LSoundOutGain(5), 0.0);
    LSoundOutSetVolume(5, 0, 0);
    EXPECT_EQ(LSoundOutGain(5), 1.0);
    // Device 6 was never set and stays at unity.
    EXPECT_EQ(LSoundOutGain(6), 1.0);
}

// Doubling 20000 would give 40000, so it clamps to 32767; -40000 clamps to -32768.
TEST(SoundDeviceVolume, ApplyingAGainSaturates) {
    std::vector<int16_t> samples{1000, -1000, 20000, -20000, 0};
    LSoundApplyGain(samples.data(), samples.size(), 2.0f);
    EXPECT_EQ(samples, (std::vector<int16_t>{2000, -2000, 32767, -32768, 0}));
    LSoundApplyGain(samples.data(), samples.size(), 0.0f);
    EXPECT_EQ(samples, std::vector<int16_t>(5, 0));
}

// Renders nOut frames of a mono ramp through a mapper.
std::vector<int16_t> MapRamp(const LSoundFormat& in, const LSoundFormat& out, int32_t nOut) {
    // The callback fills every channel of each input frame with the same value, rising by 10 per
    // frame. nNext lives across calls, so the ramp continues between callback calls. The callback
    // returns the number of frames it wrote.
    LSoundFormatMapper mapper(in, out);
    int16_t nNext = 0;
    std::vector<int16_t> result(static_cast<size_t>(nOut) * out.nChannels);
    mapper.Render(result.data(), nOut, [&](int16_t* pIn, int32_t nFrames) {
        for (int32_t i = 0; i < nFrames; ++i, nNext += 10) {
            std::fill(pIn + static_cast<size_t>(i) * in.nChannels,
                      pIn + static_cast<size_t>(i + 1) * in.nChannels, nNext);
        }
        return nFrames;
    });
    return result;
}

// Each output frame lies half an input frame on, so the slope is 5. For example, output 3 lies
// between inputs 10 and 20, and gives 15.
TEST(SoundFormatMapper, DoubleRateInterpolatesAndMonoSpreadsToBothChannels) {
    const std::vector<int16_t> out = MapRamp({8000, 1}, {16000, 2}, 600);
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(out[2 * i], 5 * i) << i;
        ASSERT_EQ(out[2 * i + 1], 5 * i) << i;
    }
}

// Every second input frame is used, so the slope is 20. Both stereo channels carry the same ramp,
// so the mono mix keeps the value.
TEST(SoundFormatMapper, LowerRateStepsThroughTheInputAndStereoMixesToMono) {
    const std::vector<int16_t> out = MapRamp({44100, 2}, {22050, 1}, 400);
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(out[i], 20 * i) << i;
    }
    // 11025 Hz on a 48000 Hz device: the ramp keeps its slope in time.
    const std::vector<int16_t> up = MapRamp({11025, 1}, {48000, 1}, 4800);
    EXPECT_EQ(up[0], 0);
    // The slope is 10·11025/48000 ≈ 2.297 per output frame, so frame 4799 is about 11022.7.
    EXPECT_NEAR(up[4799], 4799 * 10 * 11025.0 / 48000, 1.0);
}

}  // namespace
