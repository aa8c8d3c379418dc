/*
 * Drives LSoundPlayer against FakeSoundDriver, a device that records what it is given and can be
 * paused or stepped, with notifications delivered through an LNotifyQueue. A test starts a memory
 * or growing source, then runs the queue on its own thread until RecordingListener has seen Stop,
 * and compares the driver's heard samples and the listener's events with values derived from the
 * frame counts. Also covered are buffer sizing and channel levels, device fallback, the limiter,
 * and the stop, restart and seek paths. Streaming sources that grow while being read are covered
 * as well.
 */
#include "audio/LSoundPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "AudioTestSupport.h"
#include "FakeSoundDevice.h"
#include "PlayerTestSupport.h"

using namespace std::chrono_literals;

namespace {

// 16-bit values carried in chain units.
std::vector<int32_t> FromSixteen(const std::vector<int16_t>& values) {
    // Values go through LSampleFrom16, so after playback driver.Heard() can be compared directly
    // with the 16-bit input.
    std::vector<int32_t> samples(values.size());
    std::transform(values.begin(), values.end(), samples.begin(), LSampleFrom16);
    return samples;
}

std::vector<int16_t> Ramp(size_t nCount) {
    std::vector<int16_t> values(nCount);
    for (size_t i = 0; i < nCount; ++i) {
        // Steps by 37 and wraps through the whole 16-bit range, so neighbouring samples differ and
        // a misplaced frame shows: i=0 gives -32768, i=1 gives -32731.
        values[i] = static_cast<int16_t>((i * 37) % 65536 - 32768);
    }
    return values;
}

class PlayerTest : public ::testing::Test {
protected:
    // Id 7 comes back in the Play event, which the first playback test checks.
    void SetUp() override { player.SetListener(&listener, 7); }

    // Delivers queued notifications until the listener has seen Stop or the limit passes; false
    // means Stop never arrived.
    bool PlayToEnd(std::chrono::milliseconds limit = 5000ms) {
        return RunNotificationsUntil(
            queue, [&] { return listener.Stopped(); }, limit);
    }

    FakeSoundDriver driver;
    LNotifyQueue queue;
    RecordingListener listener;
    LSoundPlayer player{&driver, &queue};
};

TEST(LSoundPlayerBuffers, TenthOfASecondWithinLimits) {
    const struct {
        int32_t nRate, nFrames;
    } cases[] = {{44100, 4410}, {8000, 800}, {100, 20}, {196000, 8192}, {11025, 1102}};
    for (const auto& c : cases) {
        EXPECT_EQ(LSoundPlayerFramesPerBuffer(c.nRate), c.nFrames) << c.nRate;
    }
}

TEST(LSoundPlayerLevels, SilenceFullScaleAndHalfScale) {
    const struct {
        int16_t nValue;
        int nLevel;
    } cases[] = {{0, -127}, {32767, 15}, {-32768, 15}, {16384, 9}, {2, -69}};
    for (const auto& c : cases) {
        // A whole maximal buffer, so that the split sums are exercised near their limits.
        const std::vector<int32_t> samples(8192, LSampleFrom16(c.nValue));
        EXPECT_EQ(LChannelLevel(samples.data(), 1, 0, 8192), c.nLevel) << c.nValue;
    }
}

TEST(LSoundPlayerLevels, EachChannelOnItsOwn) {
    std::vector<int32_t> samples;
    for (int i = 0; i < 800; ++i) {
        samples.push_back(0);
        samples.push_back(LSampleFrom16(i % 2 == 0 ? 32767 : -32767));
    }
    // Stride 2 picks one channel: channel 0 is all zeros, and channel 1 alternates between full
    // positive and negative scale.
    EXPECT_EQ(LChannelLevel(samples.data(), 2, 0, 800), -127);
    EXPECT_EQ(LChannelLevel(samples.data(), 2, 1, 800), 15);
}

TEST_F(PlayerTest, PlaysTheWholeSourceThenReportsItsEndAndStops) {
    const std::vector<int16_t> values = Ramp(2 * 16061);  // 16061 stereo frames
    ASSERT_TRUE(player.Start(MakeMemorySource(FromSixteen(values), 2, 8000)));
    EXPECT_EQ(player.Flags() & LSOUNDPLAYER_OPEN, LSOUNDPLAYER_OPEN);
    // At 8000 Hz each buffer holds 800 frames, a tenth of a second.
    EXPECT_EQ(player.FramesPerBuffer(), 800);
    ASSERT_TRUE(PlayToEnd());

    EXPECT_EQ(driver.Heard(), values);
    ASSERT_GE(listener.events.size(), 4u);
    EXPECT_EQ(listener.events[0].kind, RecordingListener::Play);
    EXPECT_EQ(listener.events[0].nId, 7);
    EXPECT_EQ(listener.events[1].kind, RecordingListener::Position);
    EXPECT_EQ(listener.events[1].nValue, 0);
    const std::vector<int32_t> positions = listener.Positions();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // 16061 / 8 is 2007.6 ms, reported truncated as 2007.
    EXPECT_EQ(positions.back(), 2007);  // 16061 frames at 8000 Hz
    EXPECT_EQ(listener.events.back().kind, RecordingListener::Stop);
    EXPECT_EQ(listener.Count(RecordingListener::Stop), 1);
    EXPECT_EQ(player.Flags(), 0);
    // After the end the player holds the placeholder in place of the played source, and all flags
    // are clear.
    EXPECT_TRUE(player.Source()->IsPlaceholder());
}

TEST_F(PlayerTest, SourceShorterThanOneBufferEndsOnceEverySlotIsBack) {
    const std::vector<int16_t> values = Ramp(300);
    ASSERT_TRUE(player.Start(MakeMemorySource(FromSixteen(values), 1, 8000)));
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(driver.Heard(), values);
    const auto& events = listener.events;
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].kind, RecordingListener::Position);
    // 300 / 8 is 37.5 ms, truncated to 37, reported just before Stop.
    EXPECT_EQ(events[events.size() - 2].nValue, 37);  // 300 frames at 8000 Hz
    EXPECT_EQ(events.back().kind, RecordingListener::Stop);
}

TEST_F(PlayerTest, StartsFromTheSourcesOwnPosition) {
    const std::vector<int16_t> values = Ramp(4000);
    LSoundSourceRef pSource = MakeMemorySource(FromSixteen(values), 1, 8000);
    pSource->Seek(1000);
    ASSERT_TRUE(player.Start(pSource));
    ASSERT_TRUE(PlayToEnd());
    // Playback begins where the source was left: 1000 frames at 8000 Hz report 125 ms, and only
    // frames from 1000 on are heard.
    EXPECT_EQ(listener.events[1].nValue, 125);
    EXPECT_EQ(driver.Heard(), std::vector<int16_t>(values.begin() + 1000, values.end()));
}

TEST_F(PlayerTest, RefusesSourcesInErrorWithoutOpeningAnything) {
    EXPECT_FALSE(player.Start(LMakeEmptySource()));
    EXPECT_FALSE(player.Start(LMakeEmptySource(LSOUND_ERROR_OPEN)));
    EXPECT_FALSE(player.Start(nullptr));
    EXPECT_TRUE(listener.events.empty());
    // None of these reaches the driver, and no event, not even Play, is raised.
    EXPECT_TRUE(driver.Opens().empty());
    EXPECT_EQ(player.Flags(), 0);
}

TEST_F(PlayerTest, OpensTheChosenDeviceAndFallsBackToAMappedOpen) {
    player.SetDevice(3);
    driver.bRefuseExact = true;
    ASSERT_TRUE(player.Start(MakeMemorySource(FromSixteen(Ramp(1000)), 1, 11025)));
    const std::vector<FakeOpen> opens = driver.Opens();
    ASSERT_EQ(opens.size(), 2u);
    for (size_t i = 0; i < opens.size(); ++i) {
        EXPECT_EQ(opens[i].iDevice, 3);
        EXPECT_EQ(opens[i].format.nSampleRate, 11025);
        EXPECT_EQ(opens[i].format.nChannels, 1);
        // The first open asks for the exact format and is refused; the second asks for the same
        // device and format with mapping.
        EXPECT_EQ(opens[i].bMapped, i == 1);
    }
    ASSERT_TRUE(PlayToEnd());
}

TEST_F(PlayerTest, NoDeviceMeansFalseAndThePlaceholder) {
    driver.bRefuseExact = driver.bRefuseMapped = true;
    int nDestroyed = 0;
    auto pSource =
        LMakeRef<MemorySource>(FromSixteen(Ramp(1000)), 1, 8000, LSOUND_PEAK_16BIT, &nDestroyed);
    EXPECT_FALSE(player.Start(pSource));
    pSource.Reset();
    // With no device the player kept no reference, so resetting the test's own reference frees the
    // source.
    EXPECT_EQ(nDestroyed, 1);  // the player let go of it
    EXPECT_TRUE(player.Source()->IsPlaceholder());
    EXPECT_EQ(player.Flags(), 0);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(std::string(LSOUNDPLAYER_START_ERROR_TEXT).substr(0, 27),
              "Unable to start playback.\n\n");
}

TEST_F(PlayerTest, LoudSourcesAreLimitedBeforeTheyBecomeSixteenBits) {
    // Four times 16-bit full scale: without the limiter the samples would wrap around.
    const std::vector<int32_t> samples = Sine(440, 8000, 8000, 4 * LSOUND_PEAK_16BIT);
    ASSERT_TRUE(player.Start(MakeMemorySource(samples, 1, 8000, LSOUND_PEAK_WIDE)));
    ASSERT_TRUE(PlayToEnd());
    const std::vector<int16_t> heard = driver.Heard();
    ASSERT_EQ(heard.size(), samples.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        // Each heard sample keeps the sign of its source sample, or is zero; wrapping would flip
        // signs at the peaks.
        ASSERT_TRUE(heard[i] == 0 || (heard[i] > 0) == (samples[i] > 0)) << i;
    }
    const auto [pMin, pMax] = std::minmax_element(heard.begin(), heard.end());
    EXPECT_GT(*pMax, 30000);
    EXPECT_LT(*pMin, -30000);
}

TEST_F(PlayerTest, LevelsFollowThePositionPerChannel) {
    std::vector<int32_t> samples;
    for (int i = 0; i < 8000; ++i) {
        samples.push_back(0);
        samples.push_back(LSampleFrom16(32767));
    }
    // Levels come with the position while playing, not with the end: one step of the device
    // returns buffers well before the end.
    driver.SetPaused(true);
    ASSERT_TRUE(player.Start(MakeMemorySource(samples, 2, 8000)));
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [&] { return driver.Queued() > 0; }, 5000ms));
    // One step returns buffers well before the end, so the Levels that follow belong to positions
    // reported during playback.
    driver.Take();
    EXPECT_TRUE(RunNotificationsUntil(
        queue, [&] { return listener.Count(RecordingListener::Levels) > 0; }, 5000ms));
    driver.SetPaused(false);
    ASSERT_TRUE(PlayToEnd());
    for (const auto& event : listener.events) {
        if (event.kind == RecordingListener::Levels) {
            EXPECT_EQ(event.levels.nCount, 2);
            // Channel 0 is silent and channel 1 is at full scale in every report.
            EXPECT_EQ(event.levels.iLevel[0], -127);
            EXPECT_EQ(event.levels.iLevel[1], 15);
        }
    }
}

TEST_F(PlayerTest, StopReleasesTheChainAndRaisesOnStopOnce) {
    driver.SetPaused(true);
    int nDestroyed = 0;
    ASSERT_TRUE(player.Start(
        LMakeRef<MemorySource>(FromSixteen(Ramp(80000)), 1, 8000, LSOUND_PEAK_16BIT, &nDestroyed)));
    player.Stop();
    // The chain is freed inside Stop itself, and the position returns to 0.
    EXPECT_EQ(nDestroyed, 1);
    EXPECT_EQ(player.Flags(), 0);
    EXPECT_EQ(player.Position(), 0);
    EXPECT_EQ(listener.Count(RecordingListener::Stop), 1);
    EXPECT_GE(driver.Resets(), 1);
    player.Stop();
    // A second Stop raises nothing more.
    EXPECT_EQ(listener.Count(RecordingListener::Stop), 1);
    // Queued notifications of the ended playback change nothing.
    queue.RunPending();
    EXPECT_EQ(listener.Count(RecordingListener::Stop), 1);
}

TEST_F(PlayerTest, RestartingStopsTheRunningPlaybackFirst) {
    driver.SetPaused(true);
    ASSERT_TRUE(player.Start(MakeMemorySource(FromSixteen(Ramp(80000)), 1, 8000)));
    ASSERT_TRUE(player.Start(MakeMemorySource(FromSixteen(Ramp(800)), 1, 8000)));
    // The second Start stopped the first playback at once, so one Stop is already there before the
    // second playback runs.
    ASSERT_EQ(listener.Count(RecordingListener::Play), 2);
    EXPECT_EQ(listener.Count(RecordingListener::Stop), 1);
    driver.SetPaused(false);
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [&] { return listener.Count(RecordingListener::Stop) == 2; }, 5000ms));
    // The first playback never got past the paused device, so only the second is heard.
    EXPECT_EQ(driver.Heard(), Ramp(800));
}

TEST_F(PlayerTest, SeekWhileTheRingIsFullReportsAtOnceAndPlaysOnFromThere) {
    driver.SetPaused(true);
    const std::vector<int16_t> values = Ramp(8000 * 10);  // 10 s, more than the ring holds
    ASSERT_TRUE(player.Start(MakeMemorySource(FromSixteen(values), 1, 8000)));
    // The worker fills all 64 slots at once, then finds the ring full and turns time-critical.
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [&] { return driver.Queued() == 64 && player.Flags() == LSOUNDPLAYER_OPEN; },
        2000ms));
    // Cleared so that only what Seek itself raises is counted next.
    listener.events.clear();

    player.Seek(60000);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, RecordingListener::Position);
    // 60000 frames at 8000 Hz are 7500 ms, reported during the Seek call.
    EXPECT_EQ(listener.events[0].nValue, 7500);
    EXPECT_EQ(player.Position(), 60000);
    // The worker takes off again: it queues the 20000 frames left (25 buffers), then turns
    // time-critical.
    EXPECT_TRUE(RunNotificationsUntil(
        queue, [&] { return driver.Queued() == 25 && player.Flags() == LSOUNDPLAYER_OPEN; },
        2000ms));

    driver.SetPaused(false);
    ASSERT_TRUE(PlayToEnd());
    // 64 slots of 800 frames held 51200, yet only frames from 60000 on are heard, so everything
    // queued before the seek was discarded.
    EXPECT_EQ(driver.Heard(), std::vector<int16_t>(values.begin() + 60000, values.end()));
    const std::vector<int32_t> positions = listener.Positions();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GT(listener.Count(RecordingListener::Levels), 0);
    // 80000 frames end at 10000 ms.
    EXPECT_EQ(positions.back(), 10000);
}

TEST_F(PlayerTest, SeekOrStopWhenIdleDoesNothing) {
    player.Seek(100);
    player.Stop();
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(PlayerTest, ADeviceThatKeepsItsBuffersEndsThePlaybackAfterSixtyFiveWaits) {
    driver.SetPaused(true);
    ASSERT_TRUE(player.Start(MakeMemorySource(FromSixteen(Ramp(8000 * 10)), 1, 8000)));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlayToEnd(20000ms));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // 65 waits of 150 ms come to 9750 ms; 500 ms is allowed off for timing.
    EXPECT_GE(elapsed, 65 * 150ms - 500ms);
    // The device returned nothing, so nothing was heard even though the playback ended.
    EXPECT_TRUE(driver.Heard().empty());
}

// A source that another thread extends while it is being read, as a file being recorded.
class GrowingSource : public LSoundSourceBase {
public:
    explicit GrowingSource(int32_t nRate) : LSoundSourceBase(nRate, 1, LSOUND_PEAK_16BIT) {}

    // Frames below nEnd give their own index as a 16-bit value, later ones give silence, and the
    // position advances past nEnd as well.
    void Read(int32_t* pSamples, int32_t nFrames) override {
        std::lock_guard lock(mutex);
        for (int32_t i = 0; i < nFrames; ++i, ++iPosition) {
            pSamples[i] = iPosition < nEnd ? LSampleFrom16(static_cast<int16_t>(iPosition)) : 0;
        }
    }
    int32_t GetPosition() override { return iPosition; }
    // Read under the mutex, because Grow changes nEnd from the test thread.
    int32_t GetEndSample() override {
        std::lock_guard lock(mutex);
        return nEnd;
    }
    void Seek(int32_t iFrame) override { iPosition = iFrame; }
    // Cleared by the test thread to tell the player the source is complete.
    bool IsStreaming() override { return bStreaming; }
    // Only sleeps; new data appears through Grow, not through any signal here.
    void WaitForData(int nMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
    }

    void Grow(int32_t nFrames) {
        std::lock_guard lock(mutex);
        nEnd += nFrames;
    }
    std::atomic<bool> bStreaming{true};

private:
    std::mutex mutex;
    int32_t iPosition = 0;
    int32_t nEnd = 0;
};

// The expected heard audio for a GrowingSource: frame i carries the value i.
std::vector<int16_t> Counting(int32_t nFrames) {
    std::vector<int16_t> values(nFrames);
    for (int32_t i = 0; i < nFrames; ++i) {
        values[i] = static_cast<int16_t>(i);
    }
    return values;
}

// The device plays in real time at 8000 Hz, so the ring runs dry at the growing end.
class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override { player.SetListener(&listener, 1); }
    bool PlayToEnd(std::chrono::milliseconds limit) {
        return RunNotificationsUntil(
            queue, [&] { return listener.Stopped(); }, limit);
    }

    FakeSoundDriver driver{80, 10};
    LNotifyQueue queue;
    RecordingListener listener;
    LSoundPlayer player{&driver, &queue};
    LRef<GrowingSource> pSource = LMakeRef<GrowingSource>(8000);
};

// 800 frames and then ten more steps of 800 make 8800 frames, 1100 ms at 8000 Hz; all of them must
// be heard in order.
TEST_F(StreamingTest, FollowsAGrowingFileAndEndsWhenItIsComplete) {
    pSource->Grow(800);
    ASSERT_TRUE(player.Start(pSource));
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(100ms);
        pSource->Grow(800);
    }
    pSource->bStreaming = false;
    const auto finished = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlayToEnd(5000ms));
    // Once streaming is cleared, playback must end within 2.5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - finished, 2500ms);
    EXPECT_EQ(driver.Heard(), Counting(8800));
    EXPECT_EQ(listener.Positions().back(), 1100);
}

TEST_F(StreamingTest, AFileThatStopsGrowingEndsAboutSevenAndAHalfSecondsLater) {
    pSource->Grow(4000);
    ASSERT_TRUE(player.Start(pSource));
    std::this_thread::sleep_for(200ms);
    pSource->Grow(4000);
    const auto lastGrowth = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlayToEnd(15000ms));
    const auto elapsed = std::chrono::steady_clock::now() - lastGrowth;
    // The last audio is heard about 0.8 s after it arrived; the budget runs from there.
    EXPECT_GT(elapsed, 7000ms);
    EXPECT_LT(elapsed, 20000ms);  // it does end, however slow the machine
    // Two steps of 4000 frames make 8000, which ends at 1000 ms.
    EXPECT_EQ(driver.Heard(), Counting(8000));
    EXPECT_EQ(listener.Positions().back(), 1000);
}

TEST_F(StreamingTest, SeekDuringTheWaitForDataPlaysFromTheNewPlace) {
    pSource->Grow(1600);
    ASSERT_TRUE(player.Start(pSource));
    // 1600 frames last only 200 ms at 8000 Hz, so by 600 ms the ring has run dry.
    std::this_thread::sleep_for(600ms);  // the ring has run dry: the worker waits for data
    player.Seek(400);
    pSource->bStreaming = false;
    ASSERT_TRUE(PlayToEnd(5000ms));
    const std::vector<int16_t> heard = driver.Heard();
    const std::vector<int16_t> all = Counting(1600);
    ASSERT_GE(heard.size(), 1200u);
    // Frames 400 to 1599 make 1200 frames, the last ones heard; anything heard before the seek
    // lies ahead of them.
    EXPECT_EQ(std::vector<int16_t>(heard.end() - 1200, heard.end()),
              std::vector<int16_t>(all.begin() + 400, all.end()));
}

}  // namespace
