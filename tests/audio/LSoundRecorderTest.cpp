// LSoundRecorder's voice activation on a stand-in input device that delivers exact buffers of
// 100 ms (800 frames of mono at 8000 Hz).

#include "audio/LSoundRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "FakeSoundInDevice.h"

namespace {

// With mono at this rate one frame is 1/8 ms, so the frame counts below become milliseconds by
// dividing by 8. One buffer is 100 ms, and 450 * kRate / 1000 is 3600 frames.
constexpr int32_t kRate = 8000;
constexpr int32_t kFrames = 800;  // one buffer

// Turns the three state notifications into one space-separated string, so a test can check their
// whole order with one comparison. Position and levels keep only the latest value.
class EventLog : public LSoundRecorderListener {
public:
    void OnRecording(int32_t) override { events += "recording "; }
    void OnWaiting(int32_t) override { events += "waiting "; }
    void OnStopped(int32_t) override { events += "stopped "; }
    void OnPosition(int32_t, int32_t nMs) override { nPositionMs = nMs; }
    void OnLevels(const LSoundLevels& newLevels, int32_t) override { levels = newLevels; }

    std::string events;
    // -1 means no position has arrived yet, because Start itself reports one.
    int32_t nPositionMs = -1;
    LSoundLevels levels;
};

// One buffer whose first half peaks at nFirst and second half at nSecond; the sample values
// count up from the peak's sign so that a test can tell the buffers apart.
std::vector<int16_t> Buffer(int16_t nFirst, int16_t nSecond) {
    std::vector<int16_t> samples(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
        const int16_t nPeak = i < kFrames / 2 ? nFirst : nSecond;
        // Even frames carry the peak and odd frames half of it, so each half peaks exactly at the
        // value asked for. kLoud gives 8192, 4096, 8192 and so on, and kQuiet gives 100, 50.
        samples[i] = i % 2 == 0 ? nPeak : static_cast<int16_t>(nPeak / 2);
    }
    return samples;
}

constexpr int16_t kLoud = 8192;  // 0 dB
constexpr int16_t kQuiet = 100;  // -38 dB, below -20 and -24

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener is attached before any Start so that the first waiting notification is
        // logged. The 7 is an id the log ignores.
        recorder.SetListener(&log, 7);
        pSink = LRef<MemorySink>(new MemorySink(kRate, 1));
    }

    bool StartRecorder(int32_t nHoldMs, int nThreshold, int32_t nMaxMs = 0) {
        return recorder.Start(LSoundSinkRef(pSink.Get()), nHoldMs, nThreshold, nMaxMs);
    }

    // Feeds n copies of one buffer and works off the notifications.
    void Feed(const std::vector<int16_t>& buffer, int n = 1) {
        for (int i = 0; i < n; ++i) {
            // A failed feed returns from Feed only, which is why PauseAfterASound's callers wrap
            // it in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(driver.Feed(buffer, 1));
        }
        // Working off the queue once, after all copies, leaves the log showing the state after the
        // last buffer.
        queue.RunPending();
    }

    // 200 ms of sound, then silence past a hold of one second: the recorder waits again.
    void PauseAfterASound() {
        ASSERT_TRUE(StartRecorder(1000, -20));
        Feed(Buffer(kLoud, kLoud), 2);
        // 1.1 s of silence is one buffer past the one-second hold, so the recorder cuts back and
        // waits again.
        Feed(Buffer(0, 0), 11);
        ASSERT_EQ(recorder.State(), LSOUNDRECORDER_WAITING);
    }

    int32_t SinkFrames() const { return pSink->Position(); }

    FakeSoundInDriver driver;
    LNotifyQueue queue;
    EventLog log;
    LRef<MemorySink> pSink;
    // Members are destroyed in reverse order, so the recorder goes first while the driver, queue,
    // listener and sink it uses still exist.
    LSoundRecorder recorder{&driver, &queue};  // last: it stops before the rest goes
};

TEST(RecorderLevel, PeakAgainstAQuarterOfFullScale) {
    struct Case {
        int32_t nPeak16;
        int nDecibels;
    } cases[] = {{32767, 12}, {8192, 0}, {4096, -6}, {1, -78}, {0, -127}, {-32768, 12}};
    for (const Case& c : cases) {
        // Samples are in chain units, 16 times the 16-bit value, and the half-size third sample
        // shows that the peak is measured. 20 log10(32767 / 8192) is 12.04 and 20 log10(1 / 8192)
        // is -78.3, so the result is in whole decibels. Silence floors at -127, and -32768 counts
        // by its magnitude.
        const std::vector<int32_t> samples = {0, c.nPeak16 * 16, c.nPeak16 * 8};
        EXPECT_EQ(LRecorderChannelLevel(samples.data(), 1, 0, 3), c.nDecibels) << c.nPeak16;
    }
}

TEST(RecorderLevel, OverallIsTheLouderOfTheFirstTwoChannels) {
    const std::vector<int32_t> samples = {16 * 100, 16 * 8192, 16 * 32767,
                                          16 * 100, 16 * 8192, 16 * 32767};
    LSoundLevels levels;
    levels.nCount = 3;
    for (int c = 0; c < 3; ++c) {
        // Two frames of three channels: channel 0 peaks at 100 (-38 dB), channel 1 at 8192 (0 dB)
        // and channel 2 at 32767 (12 dB).
        levels.iLevel[c] = LRecorderChannelLevel(samples.data(), 3, c, 2);
    }
    // The 12 dB third channel is left out, so the overall level is channel 1's 0 dB. With nCount
    // 1, only channel 0's -38 counts.
    EXPECT_EQ(LRecorderOverallLevel(levels), 0);
    levels.nCount = 1;
    EXPECT_EQ(LRecorderOverallLevel(levels), -38);
}

TEST(RecorderLevel, StopThresholdIsFourBelowOrNeverForTheLowest) {
    // -20 stops below -24, and anything from -123 down maps to -127, the same as the lowest start
    // threshold.
    EXPECT_EQ(LRecorderStopThreshold(-20), -24);
    EXPECT_EQ(LRecorderStopThreshold(-123), -127);
    EXPECT_EQ(LRecorderStopThreshold(-124), -127);
    EXPECT_EQ(LRecorderStopThreshold(-127), -127);
}

TEST_F(RecorderTest, TheLowestThresholdRecordsFromTheFirstBufferAndNeverPauses) {
    // At -127 even all-zero buffers reach the threshold, and the stop threshold is -127 too. All
    // 12 silent buffers, 9600 frames, are kept.
    ASSERT_TRUE(StartRecorder(500, -127));
    Feed(Buffer(0, 0), 12);
    EXPECT_EQ(recorder.State(), LSOUNDRECORDER_RECORDING);
    recorder.Stop();
    EXPECT_EQ(SinkFrames(), 12 * kFrames);
    EXPECT_EQ(log.events, "waiting recording stopped ");
}

TEST_F(RecorderTest, SilencePastTheHoldIsCutBackTo450MsAfterTheLastLoudBuffer) {
    ASSERT_TRUE(StartRecorder(2000, -20));
    Feed(Buffer(kLoud, kLoud), 10);
    // Twenty silent buffers are exactly 2.0 s, not yet past the 2000 ms hold, so all 30 buffers
    // are still in the sink.
    Feed(Buffer(0, 0), 20);
    EXPECT_EQ(recorder.State(), LSOUNDRECORDER_RECORDING);
    EXPECT_EQ(SinkFrames(), 30 * kFrames);
    Feed(Buffer(0, 0));  // 2.1 s of silence
    EXPECT_EQ(recorder.State(), LSOUNDRECORDER_WAITING);
    // The sink is cut back to the loud second plus 450 ms: 8000 + 3600 = 11600 frames. The last
    // position reported is 1000 ms, the length of the loud part.
    EXPECT_EQ(SinkFrames(), 10 * kFrames + 450 * kRate / 1000);
    EXPECT_EQ(log.nPositionMs, 1000);
    EXPECT_EQ(log.events, "waiting recording waiting ");
}

TEST_F(RecorderTest, ALoudFirstHalfBringsTheHalfBufferBeforeIt) {
    ASSERT_TRUE(StartRecorder(2000, -20));
    // The waiting buffer's second half peaks at kQuiet, below -20. The next buffer's loud first
    // half starts recording and brings that half in first: 400 + 800 = 1200 frames.
    Feed(Buffer(0, kQuiet));
    Feed(Buffer(kLoud, 0));
    ASSERT_EQ(SinkFrames(), kFrames + kFrames / 2);
    EXPECT_EQ(pSink->samples.front(), kQuiet * 16);      // the pre-roll's second half
    EXPECT_EQ(pSink->samples[kFrames / 2], kLoud * 16);  // then the loud buffer
    EXPECT_EQ(log.events, "waiting recording ");
}

TEST_F(RecorderTest, ASoundInTheSecondHalfOnlyStartsWithItsOwnBuffer) {
    ASSERT_TRUE(StartRecorder(2000, -20));
    Feed(Buffer(kQuiet, kQuiet));
    // The sound is only in the second half, so there is no pre-roll and only this buffer's 800
    // frames are written.
    Feed(Buffer(0, kLoud));
    EXPECT_EQ(SinkFrames(), kFrames);
    EXPECT_EQ(recorder.State(), LSOUNDRECORDER_RECORDING);
}

TEST_F(RecorderTest, AfterAPauseTheNextSoundComesWithThePreRoll) {
    ASSERT_NO_FATAL_FAILURE(PauseAfterASound());
    // The frames left after the pause's cut back; whatever follows is appended from here.
    const int32_t nCut = SinkFrames();
    Feed(Buffer(kQuiet, kQuiet));
    Feed(Buffer(kLoud, kLoud));
    EXPECT_EQ(SinkFrames(), nCut + kFrames / 2 + kFrames);
    EXPECT_EQ(pSink->samples[nCut], kQuiet * 16);
}

TEST_F(RecorderTest, AShortSoundAfterAPauseOutlastsTheNextPause) {
    ASSERT_NO_FATAL_FAILURE(PauseAfterASound());
    const int32_t nCut = SinkFrames();
    Feed(Buffer(kLoud, kLoud));
    Feed(Buffer(0, 0), 11);
    ASSERT_EQ(recorder.State(), LSOUNDRECORDER_WAITING);
    // The pre-roll is half of the pause's last silent buffer, then comes the loud buffer, then the
    // 3600 frames (450 ms) kept when the next pause cuts back.
    EXPECT_EQ(SinkFrames(), nCut + kFrames / 2 + kFrames + 450 * kRate / 1000);
    EXPECT_EQ(pSink->samples[nCut + kFrames / 2], kLoud * 16);
}

TEST_F(RecorderTest, StopCutsTheFile50MsAfterTheLastLoudBuffer) {
    ASSERT_TRUE(StartRecorder(10000, -20));
    Feed(Buffer(kLoud, kLoud), 10);
    // Five seconds of silence stay within the 10 s hold, so the recorder is still recording when
    // stopped.
    Feed(Buffer(0, 0), 50);
    recorder.Stop();
    // Stop cuts 50 ms after the loud second: 1050 ms is 8400 frames, of the 6 s fed.
    EXPECT_EQ(SinkFrames(), (1000 + 50) * kRate / 1000);
    EXPECT_EQ(log.events, "waiting recording stopped ");
    EXPECT_EQ(recorder.State(), LSOUNDRECORDER_STOPPED);
}

TEST_F(RecorderTest, StopWritesWhatTheDeviceHeldWhileRecording) {
    ASSERT_TRUE(StartRecorder(500, -127));
    std::vector<int16_t> samples = Buffer(kLoud, kLoud);
    // This is 1200 frames in one feed. Only a full 800 arrives as a buffer, and Stop writes the
    // 400 the device still holds.
    samples.insert(samples.end(), samples.begin(), samples.begin() + kFrames / 2);
    Feed(samples);
    recorder.Stop();
    EXPECT_EQ(SinkFrames(), kFrames + kFrames / 2);
}

TEST_F(RecorderTest, TheMaximumTimeStopsTheRecording) {
    ASSERT_TRUE(StartRecorder(500, -127, 1000));
    Feed(Buffer(kLoud, kLoud), 10);
    EXPECT_EQ(recorder.State(), LSOUNDRECORDER_RECORDING);
    // The eleventh buffer crosses the 1000 ms limit and stops the recording, yet it is written in
    // full: 11 * 800 = 8800 frames.
    Feed(Buffer(kLoud, kLoud));
    EXPECT_EQ(recorder.State(), LSOUNDRECORDER_STOPPED);
    EXPECT_EQ(log.events, "waiting recording stopped ");
    EXPECT_EQ(SinkFrames(), 11 * kFrames);
}

TEST_F(RecorderTest, LevelsAndPositionReachTheListener) {
    ASSERT_TRUE(StartRecorder(500, -127));
    // Start reports the sink's position before any buffer arrives, and that is 0 for an empty
    // sink.
    EXPECT_EQ(log.nPositionMs, 0);
    Feed(Buffer(32767, 0), 3);
    EXPECT_EQ(log.levels.nCount, 1);
    // A mono buffer peaking at 32767 reads 12 dB, as in the level table, and three buffers move
    // the position to 300 ms.
    EXPECT_EQ(log.levels.iLevel[0], 12);
    EXPECT_EQ(log.nPositionMs, 300);
}

TEST_F(RecorderTest, ARecordingContinuesAnExistingFileAtItsEnd) {
    const std::vector<int32_t> earlier(1600, 16 * kLoud);
    // 1600 frames are 200 ms already in the sink, and Start reports that as the position.
    pSink->Write(earlier.data(), 1600);
    ASSERT_TRUE(StartRecorder(500, -20));
    EXPECT_EQ(log.nPositionMs, 200);
    Feed(Buffer(0, 0), 3);
    recorder.Stop();
    // Silent buffers never reach -20, so nothing is added to the earlier 1600 frames.
    EXPECT_EQ(SinkFrames(), 1600);
}

TEST_F(RecorderTest, NoDeviceOrABrokenSinkRefusesTheStart) {
    // With the driver refusing, Start fails after two open attempts and the recorder stays
    // stopped.
    driver.bRefuse = true;
    EXPECT_FALSE(StartRecorder(500, -20));
    EXPECT_EQ(driver.opens.size(), 2u);  // as asked, then mapped
    EXPECT_EQ(recorder.State(), LSOUNDRECORDER_STOPPED);
    // A sink with no channels is refused too, and neither refusal raises any notification.
    EXPECT_FALSE(recorder.Start(LSoundSinkRef(new MemorySink(kRate, 0)), 500, -20, 0));
    EXPECT_EQ(log.events, "");
    driver.bRefuse = false;
    // The refusals leave nothing behind: the same recorder starts once the driver accepts.
    EXPECT_TRUE(StartRecorder(500, -20));
}

}  // namespace
