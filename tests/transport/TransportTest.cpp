/*
 * Exercises the transport's logic against the fake device, display and timer, with time moved by
 * the test rather than by audio. Load writes an 8000 Hz WAV of the given length and channels and
 * sets it as the dictation, PlayFrom sets the position and plays, and SpeedSource and SpoolSpeed
 * read the speed-changing source at the top of the last chain, whose step over segment size is the
 * speed, negative when spooling backwards. The cases cover where play starts, when a speed source
 * is used, the back step, rewind and fast-forward with resume, steps, both scroll bars, title and
 * time texts, volume, channels and position reports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "TransportFakes.h"
#include "audio/LSRCSpeedChange.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/Transport.h"

namespace {

// Played backwards, the speed source reports the segment it is joining, about 11 ms away.
constexpr int kSegmentMs = 15;

class TransportTest : public ::testing::Test {
protected:
    // Creates the data folder and runs Init once; tests that change settings read at Init call it
    // again.
    TransportTest() {
        std::filesystem::create_directories(env.data());
        transport.Init();
    }

    // Makes a dictation of nMs current.
    void Load(int32_t nMs, int nChannels = 1, long nRecordingStart = 0) {
        const std::string szWav = env.data() + "/00000001.wav";
        WriteTestWav(szWav, nMs, 8000, nChannels);
        transport.SetDictation({env.data() + "/00000001.dat", szWav, nMs, nRecordingStart});
    }
    void PlayFrom(long nMs) {
        transport.SetPosition(nMs);
        transport.CmPlay();
        ASSERT_TRUE(transport.IsPlaying());
    }
    // The speed-changing source at the top of the chain last started, or null.
    LSRCSpeedChange* SpeedSource() const {
        // Null when nothing has started yet or the top of the chain is a plain source, as at
        // speeds in the normal band.
        return dynamic_cast<LSRCSpeedChange*>(device.pLastChain.Get());
    }
    double SpoolSpeed() const {
        LSRCSpeedChange* pSpeed = SpeedSource();
        // Step over segment size: 1.5 for fast-forward, -1.5 for rewind, 0.5 at half speed; a
        // speed source must be on the chain.
        return static_cast<double>(pSpeed->Step()) / pSpeed->SegmentSamples();
    }

    DataFolderEnv env;
    FakeTransportDevice device;
    FakeTransportDisplay display;
    FakeTransportTimer timer;
    Transport transport{device, display, timer};
};

TEST_F(TransportTest, PlayStartsFromThePositionButNeverWithinTheLastSecond) {
    struct Case {
        int32_t nLength;
        long nPosition;
        int32_t nExpectedStart;
    };
    // A start within the last second moves back to one second before the end, so 9800 of 10000
    // starts at 9000; a dictation shorter than a second starts at 0.
    const Case cases[] = {
        {10000, 0, 0},       {10000, 3000, 3000}, {10000, 9000, 9000},
        {10000, 9800, 9000}, {800, 500, 0},       {800, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPosition);
        Load(c.nLength);
        PlayFrom(c.nPosition);
        EXPECT_EQ(device.PositionMs(), c.nExpectedStart);
        EXPECT_EQ(transport.Position(), c.nExpectedStart);
        EXPECT_TRUE(display.bPlayChecked);
        EXPECT_TRUE(display.bLevelsEnabled);
        // Stopping the device directly leaves nothing playing before the next case.
        device.Stop();
    }
}

TEST_F(TransportTest, OnlySpeedsOutsideTheNormalBandGetTheSpeedSource) {
    struct Case {
        int nSpeed;
        bool bSpeedSource;
    };
    // 93 to 110 play as normal with no speed source; 92, 111 and 50 get one whose speed matches
    // the percentage.
    const Case cases[] = {{100, false}, {93, false}, {110, false},
                          {92, true},   {111, true}, {50, true}};
    Load(10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nSpeed);
        // Each play restarts the device, so every case checks a fresh chain.
        transport.CmPlay(c.nSpeed);
        ASSERT_EQ(SpeedSource() != nullptr, c.bSpeedSource);
        if (c.bSpeedSource) {
            EXPECT_NEAR(SpoolSpeed(), c.nSpeed / 100.0, 0.02);
        }
    }
}

TEST_F(TransportTest, PlayWithoutDictationOrFileDoesNothing) {
    // Without a dictation, or with a missing file, no command starts the device or warns.
    transport.CmPlay();
    transport.CmBack();
    transport.CmFwd();
    transport.CmStop();
    EXPECT_EQ(device.nStarts, 0);
    transport.SetDictation({"", env.data() + "/missing.wav", 5000, 0});
    transport.CmPlay();
    transport.CmFwd();
    EXPECT_EQ(device.nStarts, 0);
    EXPECT_TRUE(display.warnings.empty());
}

TEST_F(TransportTest, OnlyPlayReportsADeviceThatWillNotStart) {
    Load(10000);
    device.bFailStart = true;
    // Rewind and fast-forward fail quietly and leave no spool running; only play shows the start
    // error.
    transport.CmBack();
    transport.CmFwd();
    EXPECT_TRUE(display.warnings.empty());
    EXPECT_FALSE(transport.Rewinding());
    EXPECT_FALSE(transport.FastForwarding());
    transport.CmPlay();
    ASSERT_EQ(display.warnings.size(), 1u);
    EXPECT_EQ(display.warnings[0].first, LSOUNDPLAYER_START_ERROR_TEXT);
    EXPECT_EQ(display.warnings[0].second, "Sound Device Error");
}

TEST_F(TransportTest, StopStepsBackByTheSettingButNotBelowZero) {
    struct Case {
        int nBackStep;
        long nExpected;
    };
    // Played to 3000: a back step of 0 stops at 3000, 2000 at 1000, and 5000 would give -2000,
    // which is held at 0.
    const Case cases[] = {{0, 3000}, {2000, 1000}, {5000, 0}};
    Load(10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nBackStep);
        WriteSetting(kBackStep, c.nBackStep);
        PlayFrom(0);
        device.PlayTo(3000);
        transport.CmStop();
        EXPECT_FALSE(transport.IsPlaying());
        EXPECT_FALSE(display.bPlayChecked);
        EXPECT_EQ(transport.Position(), c.nExpected);
    }
}

TEST_F(TransportTest, StopWhileSpoolingAppliesNoBackStep) {
    // Spooling back from 8000 to 5000 ends at 5000 without the 2000 ms back step.
    WriteSetting(kBackStep, 2000);
    Load(20000);
    transport.SetPosition(8000);
    transport.CmBack();
    ASSERT_TRUE(transport.Rewinding());
    device.PlayTo(5000);
    transport.CmStop();
    EXPECT_NEAR(transport.Position(), 5000, kSegmentMs);
}

// Fast-forward jumps 500 ms ahead, to 2500, at 1.5 times speed; since it began idle, ending the
// spool leaves the transport idle at 7000.
TEST_F(TransportTest, FastForwardFromIdleLeavesTheTransportIdleWhereTheSpoolGot) {
    Load(20000);
    transport.SetPosition(2000);
    transport.CmFwd();
    ASSERT_TRUE(transport.FastForwarding());
    EXPECT_FALSE(transport.ResumeAfterSpool());
    EXPECT_EQ(device.PositionMs(), 2500);
    EXPECT_NEAR(SpoolSpeed(), 1.5, 0.02);
    device.PlayTo(7000);
    transport.CmBackFwdStop();
    EXPECT_FALSE(transport.IsPlaying());
    EXPECT_FALSE(transport.FastForwarding());
    EXPECT_EQ(transport.Position(), 7000);
}

TEST_F(TransportTest, RewindWhilePlayingResumesPlaybackWhereTheSpoolGot) {
    Load(20000);
    // Half-speed play to 6000, then rewind jumps about 500 ms back at -1.5; a repeated CmBack
    // keeps the spool without a restart, and ending the spool at 3000 resumes play there at half
    // speed.
    transport.CmPlay(50);
    device.PlayTo(6000);
    transport.CmBack();
    ASSERT_TRUE(transport.Rewinding());
    EXPECT_TRUE(transport.ResumeAfterSpool());
    EXPECT_NEAR(device.PositionMs(), 5500, kSegmentMs);
    EXPECT_NEAR(SpoolSpeed(), -1.5, 0.02);
    const int nStarts = device.nStarts;
    transport.CmBack();  // auto-repeat of a held key
    EXPECT_EQ(device.nStarts, nStarts);
    device.PlayTo(3000);
    transport.CmBackFwdStop();
    EXPECT_TRUE(transport.IsPlaying());
    EXPECT_FALSE(transport.Rewinding());
    EXPECT_FALSE(transport.ResumeAfterSpool());
    EXPECT_NEAR(device.PositionMs(), 3000, kSegmentMs);
    EXPECT_NEAR(SpoolSpeed(), 0.5, 0.02);  // the speed chosen before the spool
}

TEST_F(TransportTest, RewindNearTheStartSpoolsFromZero) {
    Load(10000);
    // From 300 the 500 ms jump back would go below 0, so the spool starts at or before 0.
    transport.SetPosition(300);
    transport.CmBack();
    ASSERT_TRUE(transport.Rewinding());
    EXPECT_LE(device.PositionMs(), 0);
}

TEST_F(TransportTest, FastForwardPastTheEndGoesToTheEnd) {
    Load(10000);
    // Idle at 9700 the 500 ms jump passes the end of 10000, so no spool starts and the position
    // goes to the end; while playing it keeps playing from 9000, one second before the end.
    transport.SetPosition(9700);
    transport.CmFwd();
    EXPECT_FALSE(transport.IsPlaying());
    EXPECT_FALSE(transport.FastForwarding());
    EXPECT_EQ(transport.Position(), 10000);

    PlayFrom(4000);
    device.PlayTo(9700);
    transport.CmFwd();
    EXPECT_TRUE(transport.IsPlaying());
    EXPECT_FALSE(transport.FastForwarding());
    EXPECT_EQ(device.PositionMs(), 9000);
}

TEST_F(TransportTest, SpoolSpeedRampsToTheMaximumOnlyInIncreasingMode) {
    struct Case {
        int nMode;
        double dSpeedAfterRamp;
    };
    // Mode 0 ramps the fast-forward speed up to 8 while mode 1 stays at 1.5.
    const Case cases[] = {{0, 8.0}, {1, 1.5}};
    Load(120000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nMode);
        WriteSetting(kRwdFwdMode, c.nMode);
        transport.SetPosition(0);
        transport.CmFwd();
        std::vector<int32_t> samples(4096);
        // The fake device reads nothing itself, so the test pulls the chain: 14 reads of 4096
        // samples at 8000 Hz is about 7.2 s of output.
        for (int i = 0; i < 7 * 8000 / 4096 + 1; ++i) {  // the 6 s ramp and then some
            device.pLastChain->Read(samples.data(), 4096);
        }
        EXPECT_NEAR(SpoolSpeed(), c.dSpeedAfterRamp, 0.05);
        transport.CmBackFwdStop();
    }
}

TEST_F(TransportTest, TheDeviceStoppingEndsTheSpool) {
    Load(10000);
    transport.SetPosition(4000);
    transport.CmBack();
    // EndOfAudio sends the last position and OnStop; that alone ends the rewind and unchecks play
    // and levels.
    device.EndOfAudio();
    EXPECT_FALSE(transport.Rewinding());
    EXPECT_FALSE(display.bPlayChecked);
    EXPECT_FALSE(display.bLevelsEnabled);
}

TEST_F(TransportTest, StartEndAndStepsWhileIdle) {
    Load(10000);
    transport.SetPosition(3000);
    // Idle steps move 5000 ms, clamped to 0 and the length; start and end jump there; none starts
    // the device.
    transport.CmStepBack();
    EXPECT_EQ(transport.Position(), 0);
    transport.SetPosition(8000);
    transport.CmStepForward();
    EXPECT_EQ(transport.Position(), 10000);
    transport.CmStart();
    EXPECT_EQ(transport.Position(), 0);
    transport.CmEnd();
    EXPECT_EQ(transport.Position(), 10000);
    EXPECT_EQ(device.nStarts, 0);
}

TEST_F(TransportTest, StartEndAndStepsWhilePlayingMoveTheDevice) {
    Load(30000);
    PlayFrom(0);
    device.PlayTo(12000);
    // While playing the steps move the device 5000 ms, end goes to one second before the end
    // (29000 of 30000), and a step back from 2000 stops at 0 with play still on.
    transport.CmStepBack();
    EXPECT_EQ(device.PositionMs(), 7000);
    EXPECT_EQ(transport.Position(), 7000);
    transport.CmStepForward();
    EXPECT_EQ(device.PositionMs(), 12000);
    transport.CmEnd();
    EXPECT_EQ(device.PositionMs(), 29000);
    transport.CmStart();
    EXPECT_EQ(device.PositionMs(), 0);
    device.PlayTo(2000);
    transport.CmStepBack();
    EXPECT_EQ(device.PositionMs(), 0);
    EXPECT_TRUE(transport.IsPlaying());
}

TEST_F(TransportTest, SpeedLabelShowsNormalSpeedsForThreeSeconds) {
    // Normal speed shows its percentage for 3 s on the speed timer, and EvSpeedTimer restores the
    // plain label; slow speed keeps its percentage and starts no timer.
    transport.CmPlayReal();
    EXPECT_EQ(display.szSpeedLabel, "Speed (100%)");
    EXPECT_EQ(display.nSpeedScroll, 37);
    EXPECT_EQ(timer.nRunningMs, 3000);
    transport.EvSpeedTimer();
    EXPECT_EQ(display.szSpeedLabel, "Speed");
    EXPECT_FALSE(timer.Running());

    transport.CmPlaySlow();
    EXPECT_EQ(display.szSpeedLabel, "Speed (50%)");
    EXPECT_EQ(display.nSpeedScroll, 12);
    EXPECT_FALSE(timer.Running());
    WriteSetting(kFastSpeed, 225);
    transport.CmPlayFast();
    EXPECT_EQ(display.nSpeedScroll, 100);
}

TEST_F(TransportTest, SpeedScrollBar) {
    struct Case {
        int nStart;
        TransportScroll code;
        int nThumb;
        int nExpected;
    };
    // Each case plays at nStart, sends one scroll code and expects the new speed and its label;
    // the ends give 50 and 150, and EndScroll leaves the speed as it was.
    const Case cases[] = {
        {100, TransportScroll::LineRight, 0, 120},  {100, TransportScroll::PageRight, 0, 120},
        {45, TransportScroll::LineLeft, 0, 25},     {44, TransportScroll::PageLeft, 0, 44},
        {100, TransportScroll::ThumbTrack, 10, 45}, {100, TransportScroll::ThumbPosition, 0, 25},
        {100, TransportScroll::LeftEnd, 0, 50},     {100, TransportScroll::RightEnd, 0, 150},
        {100, TransportScroll::EndScroll, 7, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nExpected);
        transport.CmPlay(c.nStart);
        transport.EvScrollSpeed(c.code, c.nThumb);
        EXPECT_EQ(transport.Speed(), c.nExpected);
        EXPECT_EQ(display.szSpeedLabel, TransportText::SpeedLabel(c.nExpected));
    }
}

TEST_F(TransportTest, SpeedScrollWhilePlayingRestartsAtTheNewSpeed) {
    Load(10000);
    PlayFrom(2000);
    device.PlayTo(4000);
    // Moving the speed while playing restarts the device at the heard 4000, here at the 50 of
    // LeftEnd.
    transport.EvScrollSpeed(TransportScroll::LeftEnd, 0);
    EXPECT_TRUE(transport.IsPlaying());
    EXPECT_EQ(device.PositionMs(), 4000);
    EXPECT_NEAR(SpoolSpeed(), 0.5, 0.02);
}

TEST_F(TransportTest, PositionScrollBar) {
    struct Case {
        long nStart;
        TransportScroll code;
        int nThumb;
        long nExpected;
    };
    // In a 10000 ms dictation line and page both move 2000 ms, clamped to 0 and the length; the
    // thumb is a percentage of the length, 25 giving 2500.
    const Case cases[] = {
        {1500, TransportScroll::LineLeft, 0, 0},     {5000, TransportScroll::PageLeft, 0, 3000},
        {5000, TransportScroll::LineRight, 0, 7000}, {9000, TransportScroll::PageRight, 0, 10000},
        {0, TransportScroll::ThumbTrack, 25, 2500},  {5000, TransportScroll::LeftEnd, 0, 0},
        {5000, TransportScroll::RightEnd, 0, 10000}, {5000, TransportScroll::EndScroll, 0, 5000},
    };
    Load(10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nExpected);
        transport.SetPosition(c.nStart);
        transport.EvScrollTime(c.code, c.nThumb);
        EXPECT_EQ(transport.Position(), c.nExpected);
    }
    // The scroll shows the position as a percentage, 2500 of 10000 being 25; while playing, a
    // thumb drop at 50 moves the device to 5000.
    transport.SetPosition(2500);
    EXPECT_EQ(display.nPositionScroll, 25);
    PlayFrom(0);
    transport.EvScrollTime(TransportScroll::ThumbPosition, 50);
    EXPECT_EQ(device.PositionMs(), 5000);
}

TEST_F(TransportTest, DurationGrowsWithThePosition) {
    Load(10000);
    transport.SetDuration(4000);
    // A position past the duration raises the duration to it, so 6000 after 4000 puts the scroll
    // at 100; an empty dictation brings both to 0 and disables the buttons.
    transport.SetPosition(6000);
    EXPECT_EQ(transport.Duration(), 6000);
    EXPECT_EQ(display.nPositionScroll, 100);
    transport.SetDictation({});
    EXPECT_EQ(transport.Duration(), 0);
    EXPECT_EQ(display.nPositionScroll, 0);
    EXPECT_FALSE(display.bButtonsEnabled);
}

TEST_F(TransportTest, TitleShowsWholeSecondsAndChangesAtMostOncePerSecond) {
    struct Case {
        long nMs;
        const char* szTitle;
    };
    // Whole seconds only: 999 ms shows 0:00, position 0 shows the bare name, and minutes go past
    // 59 rather than into hours, 7425999 giving 123:45.
    const Case cases[] = {{0, "Orvanta"},
                          {999, "0:00 Orvanta"},
                          {754000, "12:34 Orvanta"},
                          {7425999, "123:45 Orvanta"}};
    for (const Case& c : cases) {
        transport.SetPosition(c.nMs);
        EXPECT_EQ(display.szTitle, c.szTitle);
    }
    display.titles.clear();
    // A title is set only when the whole second changes: 1000, 1400 and 1999 share 0:01, 2000 and
    // 2500 share 0:02, and 0 and -5 both give the bare name once.
    for (long nMs : {1000, 1400, 1999, 2000, 2500, 0, -5}) {
        transport.SetPosition(nMs);
    }
    EXPECT_EQ(display.titles,
              (std::vector<std::string>{"0:01 Orvanta", "0:02 Orvanta", "Orvanta"}));
}

TEST(TransportText, TimeDisplayInBothModes) {
    struct Case {
        long nMs;
        int nMode;
        long nStart;
        const char* szText;
    };
    // Mode 0 rounds to tenths, 950 giving 0:00:01.0. In mode 1 the cases fit nStart counted in
    // tenths of a second with a 24-hour wrap: 863995 is 23:59:59.5, and one more second shows
    // 00:00:00.5.
    const Case cases[] = {
        {0, 0, 0, "0:00:00.0"},          {949, 0, 0, "0:00:00.9"}, {950, 0, 0, "0:00:01.0"},
        {3723456, 0, 0, "1:02:03.5"},    {0, 1, 0, "00:00:00.0"},  {61234, 1, 360000, "10:01:01.2"},
        {1000, 1, 863995, "00:00:00.5"},  // past midnight
        {36000000, 2, 0, "10:00:00.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransportText::Time(c.nMs, c.nMode, c.nStart), c.szText);
    }
}

TEST_F(TransportTest, RecordingTimeModeCountsFromTheRecordsDate) {
    // The time mode setting is picked up by ReadTimeMode; with 36000 tenths, one hour, as the
    // recording start, 5000 ms shows 01:00:05.0.
    WriteSetting(kTimeMode, 1);
    transport.ReadTimeMode();
    Load(10000, 1, 36000);
    transport.SetPosition(5000);
    EXPECT_EQ(display.szTime, "01:00:05.0");
}

TEST_F(TransportTest, VolumeCommandsStepTwoDecibelsAndReachTheDevice) {
    struct Case {
        int nStart;
        bool bUp;
        int nExpected;
    };
    // Volume moves 2 dB per command, clamped to plus or minus 127, so 125 and 126 both go up to
    // 127; each result is stored and sent to the configured device 2.
    const Case cases[] = {{0, true, 2},   {125, true, 127},    {126, true, 127},
                          {0, false, -2}, {-125, false, -127}, {-126, false, -127}};
    WriteSetting(kSoundOutDevice, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nStart);
        display.nVolume = c.nStart;
        c.bUp ? transport.CmVolumeUp() : transport.CmVolumeDown();
        EXPECT_EQ(display.nVolume, c.nExpected);
        EXPECT_EQ(ReadSetting(kSoundOutVolume), c.nExpected);
        ASSERT_FALSE(device.volumes.empty());
        EXPECT_EQ(device.volumes.back(), std::make_pair(2, c.nExpected));
    }
}

TEST_F(TransportTest, EveryStartUsesTheConfiguredDeviceAndVolume) {
    WriteSetting(kSoundOutDevice, 3);
    WriteSetting(kSoundOutVolume, -6);
    // Init reads device and volume from the settings into the display, and play then applies both
    // to the device.
    transport.Init();
    EXPECT_EQ(display.nVolume, -6);
    Load(5000);
    transport.CmPlay();
    EXPECT_EQ(device.iDeviceSet, 3);
    EXPECT_EQ(device.volumes.back(), std::make_pair(3, -6));
}

TEST_F(TransportTest, ChannelsWindowFollowsTheDictationsChannels) {
    // Three channels open the channels window with three and play as stereo; mono closes it; with
    // kShowMc off even four channels leave it closed and play still starts.
    Load(5000, 3);
    transport.CmPlay();
    EXPECT_EQ(display.nChannelsShown, 3);
    EXPECT_EQ(device.pLastChain->Channels(), 2);
    Load(5000, 1);
    transport.CmPlay();
    EXPECT_EQ(display.nChannelsShown, 0);
    WriteSetting(kShowMc, false);
    Load(5000, 4);
    transport.CmPlay();
    EXPECT_EQ(display.nChannelsShown, 0);
    EXPECT_TRUE(transport.IsPlaying());
}

TEST_F(TransportTest, ChannelsSwitchedOffInTheWindowAreSilent) {
    const std::string szWav = env.data() + "/00000002.wav";
    // Two channels of constant 1000; with both switched off in the window the chain reads silence
    // at sample 100 of the 800 frames read.
    WriteTestWav(szWav, 2000, 8000, 2, 1000);
    transport.SetDictation({env.data() + "/00000002.dat", szWav, 2000, 0});
    std::vector<int32_t> samples(2 * 800);
    for (bool bOn : {true, false}) {
        SCOPED_TRACE(bOn);
        display.channels[0].bOn = bOn;
        display.channels[1].bOn = bOn;
        transport.CmPlay();
        device.pLastChain->Read(samples.data(), 800);
        EXPECT_EQ(samples[100] != 0, bOn);
    }
}

TEST_F(TransportTest, PositionIsStoredForTheNextStart) {
    Load(10000);
    transport.SetPosition(4321);
    transport.StorePosition();
    EXPECT_EQ(ReadSetting(kCurrentFileTime), 4321);
}

TEST_F(TransportTest, PositionReportsCountOnlyWhilePlaying) {
    Load(10000);
    transport.SetPosition(1000);
    // Position reports are ignored while idle; while playing they set the position and the time
    // text, and levels go straight to the display.
    transport.OnPosition(0, 5000);
    EXPECT_EQ(transport.Position(), 1000);
    PlayFrom(1000);
    device.PlayTo(2500);
    EXPECT_EQ(transport.Position(), 2500);
    EXPECT_EQ(display.szTime, "0:00:02.5");
    LSoundLevels levels;
    levels.nCount = 2;
    levels.iLevel[1] = -20;
    transport.OnLevels(levels, 0);
    EXPECT_EQ(display.levels.iLevel[1], -20);
}

}  // namespace
