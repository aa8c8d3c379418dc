// The audio-cable dock on a stand-in input device that delivers exact buffers of 100 ms at the
// dock's 11025 Hz, with the window's messages recorded and the clock in the test's hand.

#include "dock/DockSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "audio/FakeSoundInDevice.h"
#include "dictation/DictationRecord.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/MainNotify.h"
#include "runtime/RecordingNotifyTarget.h"
#include "runtime/Settings.h"
#include "runtime/SettingsDefaults.h"

namespace fs = std::filesystem;

namespace {

// One tenth of a second of frames at the dock's rate; at 11025 Hz the integer division gives 1102,
// so each fed buffer is a little under 100 ms of audio.
constexpr int32_t kFrames = kDockRate / 10;
constexpr int16_t kLoud = 8192;  // 0 dB
// Fixed start of the test's clock in seconds since 1970; the first test expects the record's date
// to be exactly this value, so no buffer may be fed before Open there.
constexpr long long kStart = 1700000000;

// Keeps only the last value each view call delivered, so a test sees what the dock shows now;
// nPositionMs starts at -1 to tell "never shown" from 0 ms, and nDonePosts counts every PostDone
// so a repeated request shows up.
class ViewLog : public DockView {
public:
    void ShowStatus(const std::string& szText) override { szStatus = szText; }
    void EnableRecording(bool bNewRestart, bool bNewTime) override {
        bRestart = bNewRestart;
        bTimeAndLevel = bNewTime;
    }
    void ShowPosition(int32_t nMs) override { nPositionMs = nMs; }
    void ShowLevel(int nNewLevel) override { nLevel = nNewLevel; }
    void PostDone() override { nDonePosts++; }

    std::string szStatus;
    bool bRestart = false;
    bool bTimeAndLevel = false;
    int32_t nPositionMs = -1;
    int nLevel = 0;
    int nDonePosts = 0;
};

// A square wave alternating +nPeak and -nPeak, one buffer long; nPeak 0 gives pure silence, and
// kLoud gives a buffer whose peak is full scale.
std::vector<int16_t> Buffer(int16_t nPeak) {
    std::vector<int16_t> samples(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
        samples[i] = i % 2 == 0 ? nPeak : static_cast<int16_t>(-nPeak);
    }
    return samples;
}

class DockSessionTest : public ::testing::Test {
protected:
    // The Current folder must exist before Open writes the record and audio there; MainNotify is
    // pointed at the recording window so added, completed and nDock can be checked; the clock
    // lambda reads tNow, so time moves only when a test moves it.
    DockSessionTest() {
        fs::create_directories(env.data() + "/Current");
        MainNotify::Instance().SetTarget(&window);
        session.SetClock([this] { return tNow; });
    }
    // The window member dies with the fixture, so the singleton must let go of it or a later test
    // would notify a destroyed object.
    ~DockSessionTest() override { MainNotify::Instance().Reset(); }

    // Feeds n buffers, one tenth of a second of the test's clock apart, and works off the
    // notifications after each.
    void Feed(int16_t nPeak, int n) {
        // nTenths carries over between calls, so the clock ticks once per ten buffers in total:
        // Feed(0, 3) then Feed(kLoud, 10) ticks once, at the seventh loud buffer.
        for (int i = 0; i < n; ++i) {
            // ASSERT in a void helper only leaves Feed; the calling test goes on unless it checks
            // for a fatal failure.
            ASSERT_TRUE(driver.Feed(Buffer(nPeak), 1));
            // Runs what the session posted for this buffer, so the view and window are up to date
            // before the next buffer and before any check.
            queue.RunPending();
            if (++nTenths % 10 == 0) {
                tNow++;
            }
        }
    }

    // Only activation is chosen here; every other option keeps the DockOptions default.
    bool Start(bool bUseActivate) {
        DockOptions options;
        options.bUseActivate = bUseActivate;
        return session.StartTransfer(options);
    }

    // Audio frames in the dock's WAV file once the sink has let go of it.
    long long AudioFrames() const { return (fs::file_size(session.AudioPath()) - 46) / 2; }

    DataFolderEnv env;
    RecordingNotifyTarget window;
    FakeSoundInDriver driver;
    LNotifyQueue queue;
    ViewLog view;
    long long tNow = kStart;
    int nTenths = 0;
    DockSession session{view, &driver, &queue};  // last: it stops before the rest goes
};

// Number 12 is stored but a 00000012.wav already sits in Current, so the record takes 13 and the
// stored number moves on to 14; the existing audio must come through untouched.
TEST_F(DockSessionTest, TheRecordTakesTheNextFreeNumberAndTheDockKeys) {
    WriteSetting(kNumber, 12);
    std::ofstream(env.data() + "/Current/00000012.wav") << "a loaded dictation's audio";
    ASSERT_TRUE(session.Open());
    EXPECT_EQ(fs::path(session.RecordPath()).filename(), "00000013.dat");
    EXPECT_EQ(ReadSetting(kNumber), 14);
    EXPECT_EQ(ReadRecordString(session.RecordPath(), kRecordName), "Dock 13");
    EXPECT_EQ(ReadRecordInt(session.RecordPath(), kRecordNumber, -1), 13);
    EXPECT_EQ(ReadRecordInt(session.RecordPath(), kRecordDate, 0), kStart);
    EXPECT_EQ(ReadRecordString(session.RecordPath(), kRecordSenderName), "Dock");
    EXPECT_TRUE(
        SettingsReadString(session.RecordPath(), kRecordSection, kRecordSenderEmail, "-").empty());
    std::ifstream audio(env.data() + "/Current/00000012.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(audio), {}), "a loaded dictation's audio");
}

// The cases show the two wraps: the display name uses the number modulo 10000 (10000 gives "Dock
// 0"), the file name modulo 100000000 (100000001 gives 00000001).
TEST_F(DockSessionTest, NamesWrapAfter9999AndFileNamesAfter99999999) {
    const struct {
        int nNumber;
        const char* szName;
        const char* szFile;
    } cases[] = {{9999, "Dock 9999", "00009999.dat"},
                 {10000, "Dock 0", "00010000.dat"},
                 {100000001, "Dock 1", "00000001.dat"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nNumber);
        WriteSetting(kNumber, c.nNumber);
        // A new session per case so each Open reads the number just written; the record is removed
        // afterwards so no case finds the previous case's file.
        DockSession dock(view, &driver, &queue);
        ASSERT_TRUE(dock.Open());
        EXPECT_EQ(fs::path(dock.RecordPath()).filename(), c.szFile);
        EXPECT_EQ(ReadRecordString(dock.RecordPath(), kRecordName), c.szName);
        fs::remove(dock.RecordPath());
    }
}

// Trace: 3 silent buffers add nothing; 10 loud ones start recording and add the dictation; 35
// silent ones (3.5 s) outlast the hold, so it waits again; 10 more loud ones resume without a
// second add.
TEST_F(DockSessionTest, SoundAddsTheDictationOnceAndDoneCompletesIt) {
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(Start(true));
    EXPECT_EQ(view.szStatus, kDockStatusStarted);
    EXPECT_FALSE(view.bRestart);
    Feed(0, 3);
    EXPECT_TRUE(window.added.empty());
    Feed(kLoud, 10);
    Feed(0, 35);  // past the hold: waiting again
    Feed(kLoud, 10);
    EXPECT_EQ(window.added, std::vector<std::string>{session.RecordPath()});
    EXPECT_EQ(view.szStatus, kDockStatusRecording);
    EXPECT_TRUE(view.bRestart);
    // kLoud is 0 dB, so the last level shown after loud buffers is 0.
    EXPECT_EQ(view.nLevel, 0);

    // Fields in order: device 0, channel -1, record level 3, activation on, activation level -20;
    // Finish stores the last two as settings.
    session.Finish(DockOptions{0, -1, 3, true, -20});
    EXPECT_EQ(window.completed, std::vector<std::string>{session.RecordPath()});
    EXPECT_EQ(window.nDock, 1);
    EXPECT_TRUE(fs::exists(session.RecordPath()));
    // Two seconds of sound with 450 ms of the silence between them; the rest was cut.
    EXPECT_NEAR(AudioFrames(), kDockRate * 2 + kDockRate * 450 / 1000, 2 * kFrames);
    EXPECT_EQ(ReadSetting(kDockRecordVolume), 3);
    EXPECT_EQ(ReadSetting(kDockActivate), -20);
}

TEST_F(DockSessionTest, NothingHeardLeavesNothingBehind) {
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(Start(true));
    Feed(0, 20);
    // With nothing ever heard, Finish removes both the record and its audio but still counts the
    // dock once.
    session.Finish(DockOptions{});
    EXPECT_FALSE(fs::exists(session.RecordPath()));
    EXPECT_FALSE(fs::exists(session.AudioPath()));
    EXPECT_TRUE(window.added.empty());
    EXPECT_TRUE(window.completed.empty());
    EXPECT_EQ(window.nDock, 1);
}

// Levels arrive about ten times a second, but a busy window may see none within a whole second:
// the dock must still finish once the quiet has lasted 15 seconds or more.
TEST_F(DockSessionTest, FinishesOnceTheQuietHasLastedFifteenSecondsEvenIfThatSecondIsMissed) {
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(Start(true));
    // Taken before the loud buffers, so the quiet is measured from a moment no later than the last
    // sound; setting tNow directly leaves out the seconds in between, as a busy window would.
    const long long tLastLoud = tNow;
    Feed(kLoud, 5);
    Feed(0, 1);
    tNow = tLastLoud + kDockQuietEndSeconds - 1;
    Feed(0, 1);
    EXPECT_EQ(view.nDonePosts, 0);
    // 16 s of quiet instead of exactly 15: the session must finish on "at least", not on hitting
    // the exact second.
    tNow = tLastLoud + kDockQuietEndSeconds + 1;
    Feed(0, 1);
    EXPECT_EQ(view.nDonePosts, 1);
    Feed(0, 3);
    EXPECT_EQ(view.nDonePosts, 1) << "asked once";
}

// Without activation the dictation is added on the very first buffer, silent or not, and a minute
// of quiet posts no done.
TEST_F(DockSessionTest, WithoutActivationRecordingStartsAtOnceAndNeverEndsByItself) {
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(Start(false));
    Feed(0, 1);
    EXPECT_EQ(window.added.size(), 1u);
    Feed(kLoud, 1);
    tNow += 60;
    Feed(0, 5);
    EXPECT_EQ(view.nDonePosts, 0);
}

// Three seconds of sound, then a second Start: the audio must hold only the five buffers fed after
// it, within one buffer.
TEST_F(DockSessionTest, RestartBeginsAgainFromAnEmptyAudioFile) {
    ASSERT_TRUE(session.Open());
    ASSERT_TRUE(Start(false));
    Feed(kLoud, 30);
    ASSERT_TRUE(Start(false));
    Feed(kLoud, 5);
    session.Finish(DockOptions{});
    EXPECT_EQ(window.completed.size(), 1u);
    EXPECT_NEAR(AudioFrames(), 5 * kFrames, kFrames);
}

// A refused device makes StartTransfer fail with the failed status; the same session can be
// started again once the device opens.
TEST_F(DockSessionTest, ADeviceThatCannotBeOpenedSaysSo) {
    driver.bRefuse = true;
    ASSERT_TRUE(session.Open());
    EXPECT_FALSE(Start(true));
    EXPECT_EQ(view.szStatus, kDockStatusFailed);
    driver.bRefuse = false;
    EXPECT_TRUE(Start(true));
    EXPECT_EQ(view.szStatus, kDockStatusStarted);
}

// The activation level is stored as text with a "dB" suffix under "dockactivate" in the "settings"
// section, while ReadDockOptions gives back the plain number.
TEST(DockOptionsTest, StoredChoicesComeBack) {
    DataFolderEnv env;
    const DockOptions defaults = ReadDockOptions();
    EXPECT_EQ(defaults.iDevice, 0);
    EXPECT_EQ(defaults.nRecordLevel, 0);
    EXPECT_TRUE(defaults.bUseActivate);
    EXPECT_EQ(defaults.nActivateLevel, -15);
    StoreDockOptions({2, 1, -6, false, -30});
    const DockOptions stored = ReadDockOptions();
    EXPECT_EQ(stored.iDevice, 2);
    EXPECT_EQ(stored.iChannel, 1);
    EXPECT_EQ(stored.nRecordLevel, -6);
    EXPECT_FALSE(stored.bUseActivate);
    EXPECT_EQ(stored.nActivateLevel, -30);
    EXPECT_EQ(SettingsReadString(SettingsFile(), "settings", "dockactivate", ""), "-30dB");
}

}  // namespace
