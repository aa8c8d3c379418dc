// LSoundPlayer on the real device path: PortAudio's default device playing into a PulseAudio
// null sink, whose monitor is recorded.

#include <gtest/gtest.h>

#include <thread>

#include "AudioTestSupport.h"
#include "PlayerTestSupport.h"
#include "audio/LSoundPlayDevice.h"
#include "audio/LSoundPlayer.h"
#include "platform/SoundDevicePulse.h"

using namespace std::chrono_literals;

namespace {

// The shared rate for every dictation here: 16000 frames are one second of reported position.
constexpr int nRate = 16000;

// Records the monitor of the null sink set up by PulseSinkTest while the player drives the real
// output path.
class PlayerDeviceTest : public PulseSinkTest {
protected:
    void SetUp() override {
        PulseSinkTest::SetUp();
        // Registers the listener with id 3 before any test starts playback, so no early event is
        // missed.
        player.SetListener(&listener, 3);
    }
    // The raw monitor recording is placed in the Pulse fixture's directory.
    std::string RecordingPath() const { return pPulse->Dir() + "/monitor.raw"; }

    LNotifyQueue queue;
    RecordingListener listener;
    // Built without a driver but with the queue, so the listener hears from the player only when a
    // test delivers queued notifications.
    LSoundPlayer player{nullptr, &queue};
};

// Carries 16-bit values into chain units, one for one.
std::vector<int32_t> ChainUnits(const std::vector<int16_t>& values) {
    std::vector<int32_t> samples(values.size());
    std::transform(values.begin(), values.end(), samples.begin(), LSampleFrom16);
    return samples;
}

// The check the device tests rely on: a stall anywhere is allowed, lost or wrong audio is not.
// A recording of the chirp with silence inserted (a stall) or samples left out (a loss) at the
// given places, which come in order.
struct Gap {
    // Index into the played audio where the gap begins.
    long iAt;
    // Samples of silence inserted for a stall, or samples skipped for a loss.
    long nLength;
    // True drops nLength played samples; false inserts nLength zeros and resumes at the same
    // index.
    bool bLose;
};

// Builds the recording: 300 leading zeros, then for each gap the played audio up to iAt, followed
// by the gap. For example, {800, 320, false} yields 300 zeros, samples 0 to 799, 320 zeros, then
// the rest from 800. The same gap marked as a loss resumes at 1120 instead. Gaps must be in
// ascending order, or the copied range runs backwards.
std::vector<int16_t> Recorded(const std::vector<int16_t>& played, const std::vector<Gap>& gaps) {
    std::vector<int16_t> recording(300, 0);
    long iFrom = 0;
    for (const Gap& gap : gaps) {
        recording.insert(recording.end(), played.begin() + iFrom, played.begin() + gap.iAt);
        // A loss inserts nothing here; its effect is the skip in iFrom below.
        recording.insert(recording.end(), gap.bLose ? 0 : gap.nLength, 0);
        iFrom = gap.iAt + (gap.bLose ? gap.nLength : 0);
    }
    recording.insert(recording.end(), played.begin() + iFrom, played.end());
    return recording;
}

TEST(HeardPieces, StallsAnywhereAreHeardThroughButLostAudioIsNot) {
    const std::vector<int16_t> chirp = Chirp(nRate, 2 * nRate, 0.5);
    const long n20ms = nRate / 50;
    std::vector<Gap> manyStalls;
    // 20 ms stalls every 6400 samples from 2300: at 2300, 8700, 15100, 21500 and 27900, five in
    // all before 32000.
    for (long iAt = nRate / 10 + 700; iAt < 2 * nRate; iAt += 2 * nRate / 5) {
        manyStalls.push_back({iAt, n20ms, false});
    }
    std::vector<Gap> manyStallsAndALoss = manyStalls;
    // Inserting at index 3 puts the loss at 18000, between the stalls at 15100 and 21500, so the
    // gaps stay in order.
    manyStallsAndALoss.insert(manyStallsAndALoss.begin() + 3, {nRate + 2000, n20ms, true});
    const struct {
        const char* szCase;
        std::vector<Gap> gaps;
        bool bIntact;
    } cases[] = {
        {"nothing", {}, true},
        {"stall at the start", {{0, n20ms, false}}, true},
        {"stall in the first piece", {{nRate / 20, n20ms, false}}, true},
        {"stall at a piece's edge", {{nRate, n20ms, false}}, true},
        {"stall inside a piece", {{nRate + 37, n20ms, false}}, true},
        {"a 150 ms stall", {{nRate / 2 + 100, 150 * nRate / 1000, false}}, true},
        {"a 1.5 s stall", {{nRate / 2 + 100, 3 * nRate / 2, false}}, true},
        {"a 1.5 s stall and a loss",
         {{nRate / 2 + 100, 3 * nRate / 2, false}, {nRate + 800, n20ms, true}},
         false},
        {"a stall in every fourth piece", manyStalls, true},
        {"loss in the first piece", {{nRate / 20, n20ms, true}}, false},
        {"loss at a piece's edge", {{nRate, n20ms, true}}, false},
        {"a stall in every fourth piece and a loss", manyStallsAndALoss, false},
    };
    for (const auto& c : cases) {
        const HeardPieces heard = HearPieces(Recorded(chirp, c.gaps), chirp);
        // Intact() converts to bool and carries a message that says why a case failed.
        EXPECT_EQ(bool(heard.Intact()), c.bIntact) << c.szCase << ": " << heard.Intact().message();
    }
    // Three seconds of silence holds no chirp, so it can never be intact.
    EXPECT_FALSE(HearPieces(std::vector<int16_t>(3 * nRate, 0), chirp).Intact());
}

TEST_F(PlayerDeviceTest, TheDictationIsHeardAtTheSinkWithPositionsWhilePlayingThenOnStop) {
    EXPECT_EQ(LSoundPlayDevice::GetText(0), "[Default Sound Out]");
    ASSERT_GE(LSoundPlayDevice::GetCount(), 1);
    EXPECT_FALSE(LSoundPlayDevice::GetText(1).empty());
    // Entry 0 is the default output and an index past the device count yields empty text.
    EXPECT_TRUE(LSoundPlayDevice::GetText(LSoundPlayDevice::GetCount() + 1).empty());

    const std::vector<int16_t> dictation = Chirp(nRate, 2 * nRate, 0.5);
    MonitorRecording recording(RecordingPath(), nRate);
    ASSERT_TRUE(recording.Started());

    int nPositionsBeforeEnd = 0;
    const auto started = std::chrono::steady_clock::now();
    // Counts only positions strictly inside 0 to 2000 ms, the reports made while audio was still
    // playing.
    listener.onPosition = [&](int32_t nMs) { nPositionsBeforeEnd += nMs > 0 && nMs < 2000; };
    ASSERT_TRUE(player.Start(MakeMemorySource(ChainUnits(dictation), 1, nRate)));
    // Delivers notifications on this thread until Stop is seen or 10 s have passed.
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [&] { return listener.Stopped(); }, 10000ms));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    const std::vector<int16_t> recorded = StopOnceHeard(recording, dictation);

    // Real time: the two seconds are not handed back faster than they play.
    EXPECT_GT(elapsed, 1800ms);
    EXPECT_LT(elapsed, 8000ms);  // the null sink starts late on a busy machine
    EXPECT_GE(nPositionsBeforeEnd, 10);
    const std::vector<int32_t> positions = listener.Positions();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // 32000 frames at 16000 Hz end at 2000 ms, and the last event must be Stop.
    EXPECT_EQ(positions.back(), 2000);
    EXPECT_EQ(listener.events.back().kind, RecordingListener::Stop);

    const HeardPieces heard = HearPieces(recorded, dictation);
    EXPECT_TRUE(heard.Intact()) << heard.nFound << " of " << heard.nPieces << ", shift "
                                << heard.nEarliestShift;
    // Gain within 0.1 of 1: the device path passes the level through.
    EXPECT_NEAR(heard.dGain, 1.0, 0.1);
}

TEST_F(PlayerDeviceTest, TheOutputVolumeIsAGainOnTheDevice) {
    const std::vector<int16_t> dictation = Chirp(nRate, nRate, 0.8);
    MonitorRecording recording(RecordingPath(), nRate);
    ASSERT_TRUE(recording.Started());
    // Output 0 is turned down by 12 dB for this playback and restored to 0 afterwards, so later
    // tests are unaffected.
    LSoundOutSetVolume(0, -12, 0);
    ASSERT_TRUE(player.Start(MakeMemorySource(ChainUnits(dictation), 1, nRate)));
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [&] { return listener.Stopped(); }, 10000ms));
    LSoundOutSetVolume(0, 0, 0);
    const std::vector<int16_t> recorded = StopOnceHeard(recording, dictation);
    const HeardPieces heard = HearPieces(recorded, dictation);
    EXPECT_TRUE(heard.Intact()) << heard.nFound << " of " << heard.nPieces;
    // 20·log10 of the matched gain must be within 1 dB of -12, a factor of about 0.25.
    EXPECT_NEAR(20 * std::log10(heard.dGain), -12.0, 1.0);
}

TEST_F(PlayerDeviceTest, SeekingWhilePlayingMovesTheHeardAudio) {
    // Silence, then the chirp at 3 s: a seek to 3 s makes it heard at once.
    std::vector<int16_t> dictation(3 * nRate, 0);
    const std::vector<int16_t> chirp = Chirp(nRate, nRate, 0.5);
    // 48000 samples of silence, then 16000 of chirp, 64000 in all.
    dictation.insert(dictation.end(), chirp.begin(), chirp.end());
    MonitorRecording recording(RecordingPath(), nRate);
    ASSERT_TRUE(recording.Started());
    ASSERT_TRUE(player.Start(MakeMemorySource(ChainUnits(dictation), 1, nRate)));
    // Lets the player start playing before the seek.
    std::this_thread::sleep_for(200ms);
    const auto seeked = std::chrono::steady_clock::now();
    player.Seek(3 * nRate);
    // The new position, 48000 frames or 3000 ms, is reported during Seek itself, without running
    // the queue.
    EXPECT_EQ(listener.events.back().nValue, 3000);
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [&] { return listener.Stopped(); }, 10000ms));
    // One second was left after the seek, not four; the null sink may start late.
    EXPECT_LT(std::chrono::steady_clock::now() - seeked, 3500ms);
    // Only the chirp is matched, so the audio after the seek must contain it whole.
    EXPECT_TRUE(HearPieces(StopOnceHeard(recording, chirp), chirp).Intact());
}

}  // namespace
