// LMixer against a real PulseAudio server: the lines and level of its default source.

#include "platform/LMixer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/CliCommand.h"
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

TEST(MixerWithoutServer, NothingIsListedAndNothingFails) {
    setenv("PULSE_SERVER", "unix:/nonexistent/orvanta-no-server", 1);
    EXPECT_EQ(LMixer::GetInputChannelCount(0), 0);
    EXPECT_EQ(LMixer::GetInputChannelName(0, 0), "");
    EXPECT_EQ(LMixer::GetInputChannelName(0, LMixer::kNoChange), "No change");
    EXPECT_TRUE(LMixer::SetInputChannel(0, LMixer::kNoChange, 0));
    EXPECT_FALSE(LMixer::SetInputChannel(0, 0, 0));
    unsetenv("PULSE_SERVER");
}

}  // namespace
