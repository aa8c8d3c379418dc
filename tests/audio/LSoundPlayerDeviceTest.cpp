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

// Every dictation here uses this rate, so reported positions follow from it: 32000 frames are 2000
// ms.
constexpr int nRate = 16000;

// Plays through the real device path into the null sink set up by PulseSinkTest, whose monitor
// each test records.
class PlayerDeviceTest : public PulseSinkTest {
protected:
    void SetUp() override {
        PulseSinkTest::SetUp();
        // The listener is attached with id 3 before any Start, so the first Play event is already
        // recorded.
        player.SetListener(&listener, 3);
    }
    // Each test's monitor recording is written into the Pulse fixture's directory.
    std::string RecordingPath() const { return pPulse->Dir() + "/monitor.raw"; }

    LNotifyQueue queue;
    RecordingListener listener;
    // With no driver and only the queue, the player's queued notifications reach the listener only
    // while the test runs the queue.
    LSoundPlayer player{nullptr, &queue};
};

// Widens 16-bit values into chain units with the same conversion the framework tests check.
std::vector<int32_t> ChainUnits(const std::vector<int16_t>& values) {
    std::vector<int32_t> samples(values.size());
    std::transform(values.begin(), values.end(), samples.begin(), LSampleFrom16);
    return samples;
}

// The check the device tests rely on: a stall anywhere is allowed, lost or wrong audio is not.
TEST(HeardPieces, StallsAnywhereAreHeardThroughButLostAudioIsNot) {
    // A two-second chirp of 32000 samples is the reference that each fake recording is matched
    // against.
    const std::vector<int16_t> chirp = Chirp(nRate, 2 * nRate, 0.5);
    const std::vector<int16_t> stall(nRate / 50, 0);  // 20 ms
    // Builds a fake recording from 300 samples of leading silence and the chirp up to iAt. The
    // next 320 samples (20 ms) of the chirp are then either dropped (a loss) or delayed by 320
    // zeros (a stall).
    auto Recorded = [&](long iAt, bool bLose) {
        std::vector<int16_t> recording(300, 0);
        recording.insert(recording.end(), chirp.begin(), chirp.begin() + iAt);
        if (bLose) {
            recording.insert(recording.end(), chirp.begin() + iAt + nRate / 50, chirp.end());
        } else {
            recording.insert(recording.end(), stall.begin(), stall.end());
            recording.insert(recording.end(), chirp.begin() + iAt, chirp.end());
        }
        return recording;
    };
    const struct {
        long iAt;
        bool bLose;
        bool bIntact;
    } cases[] = {{0, false, true},          {nRate / 20, false, true}, {nRate, false, true},
                 {nRate + 37, false, true}, {nRate / 20, true, false}, {nRate, true, false}};
    for (const auto& c : cases) {
        const HeardPieces heard = HearPieces(Recorded(c.iAt, c.bLose), chirp);
        EXPECT_EQ(heard.Intact(), c.bIntact)
            << c.iAt << (c.bLose ? " lost" : " stalled") << ": " << heard.nFound << " of "
            << heard.nPieces << ", shift " << heard.nEarliestShift;
    }
    // Three seconds of silence holds no chirp at all, so it must not count as intact.
    EXPECT_FALSE(HearPieces(std::vector<int16_t>(3 * nRate, 0), chirp).Intact());
}

TEST_F(PlayerDeviceTest, TheDictationIsHeardAtTheSinkWithPositionsWhilePlayingThenOnStop) {
    EXPECT_EQ(LSoundPlayDevice::GetText(0), "[Default Sound Out]");
    // Entry 0 is the default output and at least one device must be listed; an index past the
    // count gives empty text.
    ASSERT_GE(LSoundPlayDevice::GetCount(), 1);
    EXPECT_FALSE(LSoundPlayDevice::GetText(1).empty());
    EXPECT_TRUE(LSoundPlayDevice::GetText(LSoundPlayDevice::GetCount() + 1).empty());

    const std::vector<int16_t> dictation = Chirp(nRate, 2 * nRate, 0.5);
    MonitorRecording recording(RecordingPath(), nRate);
    ASSERT_TRUE(recording.Started());

    int nPositionsBeforeEnd = 0;
    const auto started = std::chrono::steady_clock::now();
    // Counts the position reports strictly between 0 and 2000 ms, which are the ones made while
    // audio was still playing.
    listener.onPosition = [&](int32_t nMs) { nPositionsBeforeEnd += nMs > 0 && nMs < 2000; };
    ASSERT_TRUE(player.Start(MakeMemorySource(ChainUnits(dictation), 1, nRate)));
    // Delivers queued notifications on this thread until Stop arrives or 10 s pass.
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
    // The last position is the full length, 32000 frames at 16000 Hz being 2000 ms, and Stop is
    // the final event.
    EXPECT_EQ(positions.back(), 2000);
    EXPECT_EQ(listener.events.back().kind, RecordingListener::Stop);

    const HeardPieces heard = HearPieces(recorded, dictation);
    EXPECT_TRUE(heard.Intact()) << heard.nFound << " of " << heard.nPieces << ", shift "
                                << heard.nEarliestShift;
    // A matched gain near 1 means the device path neither attenuated nor amplified the dictation.
    EXPECT_NEAR(heard.dGain, 1.0, 0.1);
}

TEST_F(PlayerDeviceTest, TheOutputVolumeIsAGainOnTheDevice) {
    const std::vector<int16_t> dictation = Chirp(nRate, nRate, 0.8);
    MonitorRecording recording(RecordingPath(), nRate);
    ASSERT_TRUE(recording.Started());
    // -12 dB is set on output 0 before playback and set back to 0 once it has ended, so that later
    // tests play at unity.
    LSoundOutSetVolume(0, -12, 0);
    ASSERT_TRUE(player.Start(MakeMemorySource(ChainUnits(dictation), 1, nRate)));
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [&] { return listener.Stopped(); }, 10000ms));
    LSoundOutSetVolume(0, 0, 0);
    const std::vector<int16_t> recorded = StopOnceHeard(recording, dictation);
    const HeardPieces heard = HearPieces(recorded, dictation);
    EXPECT_TRUE(heard.Intact()) << heard.nFound << " of " << heard.nPieces;
    // -12 dB is a gain of about 0.25; the matched gain, converted back to decibels, must be within
    // 1 dB of that.
    EXPECT_NEAR(20 * std::log10(heard.dGain), -12.0, 1.0);
}

TEST_F(PlayerDeviceTest, SeekingWhilePlayingMovesTheHeardAudio) {
    // Silence, then the chirp at 3 s: a seek to 3 s makes it heard at once.
    std::vector<int16_t> dictation(3 * nRate, 0);
    const std::vector<int16_t> chirp = Chirp(nRate, nRate, 0.5);
    // 64000 samples: 48000 of silence followed by 16000 of chirp.
    dictation.insert(dictation.end(), chirp.begin(), chirp.end());
    MonitorRecording recording(RecordingPath(), nRate);
    ASSERT_TRUE(recording.Started());
    ASSERT_TRUE(player.Start(MakeMemorySource(ChainUnits(dictation), 1, nRate)));
    // Gives playback time to get under way before the seek.
    std::this_thread::sleep_for(200ms);
    const auto seeked = std::chrono::steady_clock::now();
    player.Seek(3 * nRate);
    // The seek reports its new position at once, without the queue being run: 48000 frames are
    // 3000 ms.
    EXPECT_EQ(listener.events.back().nValue, 3000);
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [&] { return listener.Stopped(); }, 10000ms));
    // One second was left after the seek, not four; the null sink may start late.
    EXPECT_LT(std::chrono::steady_clock::now() - seeked, 3500ms);
    // Only the chirp is looked for, and it has to appear whole after the seek.
    EXPECT_TRUE(HearPieces(StopOnceHeard(recording, chirp), chirp).Intact());
}

}  // namespace
