// LMixer against a real PulseAudio server: the lines and level of its default source.

#include "platform/LMixer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "platform/AlsaMixer.h"
#include "platform/SoundDevicePulse.h"

namespace {

class MixerTest : public PulseMonitorTest {
protected:
    // What pactl reports of the source's volume, e.g. "-6.00 dB" for every channel.
    static std::string ReportedVolume() {
        return RunCommandLine("pactl get-source-volume test.monitor").szOut;
    }
};

TEST_F(MixerTest, TheLevelSetIsTheSourceVolumeThatPactlReports) {
    struct Case {
        int nLevel;
        const char* szReported;
    } cases[] = {{-6, "/ -6.00 dB"}, {0, "/ 0.00 dB"}, {10, "/ 10.00 dB"}, {-36, "/ -inf dB"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(LMixer::SetInputChannel(0, 0, c.nLevel)) << c.nLevel;
        const std::string szVolume = ReportedVolume();
        EXPECT_NE(szVolume.find(c.szReported), std::string::npos) << c.nLevel << ": " << szVolume;
    }
}

TEST_F(MixerTest, TheNoChangeEntryLeavesTheSourceAsItIs) {
    ASSERT_TRUE(LMixer::SetInputChannel(0, 0, -6));
    EXPECT_TRUE(LMixer::SetInputChannel(0, LMixer::kNoChange, 6));
    EXPECT_NE(ReportedVolume().find("/ -6.00 dB"), std::string::npos) << ReportedVolume();
    EXPECT_EQ(LMixer::GetInputChannelName(0, LMixer::kNoChange), "No change");
}

TEST_F(MixerTest, AMonitorSourceHasNoLines) {
    EXPECT_EQ(LMixer::GetInputChannelCount(0), 0);
    EXPECT_EQ(LMixer::GetInputChannelName(0, 0), "");
    EXPECT_EQ(LMixer::GetInputChannelCount(LMixer::kNoChange), 0);
}

// ALSA's control plugin for the sound server shows the default source as one element,
// "Capture", with a volume from 0 to the server's unity (65536) and a switch: the card path
// against a mixer that answers as a card's does.
TEST_F(MixerTest, TheAlsaCaptureLineSwitchesTheSourceOnAndSetsItsVolume) {
    ASSERT_EQ(std::system("pactl set-source-mute test.monitor 1"), 0);
    ASSERT_EQ(LAlsaCaptureLineNames("pulse"), std::vector<std::string>{"Capture"});

    struct Case {
        int nLevel;
        const char* szReported;
    } cases[] = {{-6, "42721 /"}, {0, "51265 /"}, {12, "65536 /"}, {-40, " 0 /"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(LAlsaSelectCaptureLine("pulse", 0, c.nLevel)) << c.nLevel;
        EXPECT_NE(ReportedVolume().find(c.szReported), std::string::npos)
            << c.nLevel << ": " << ReportedVolume();
    }
    EXPECT_EQ(RunCommandLine("pactl get-source-mute test.monitor").szOut, "Mute: no\n");

    EXPECT_FALSE(LAlsaSelectCaptureLine("pulse", 1, 0));
    EXPECT_FALSE(LAlsaSelectCaptureLine("hw:99", 0, 0));
    EXPECT_TRUE(LAlsaCaptureLineNames("hw:99").empty());
}

}  // namespace
