/*
 * Runs the transport on the real sound player with a fake output driver and a notification queue,
 * so playback really proceeds and reports come back through the queue. Load writes a WAV and makes
 * it the current dictation; RunNotificationsUntil pumps the queue until playback has stopped. The
 * tests check playing through to the end and the back step on stop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "TransportFakes.h"
#include "audio/FakeSoundDevice.h"
#include "audio/PlayerTestSupport.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/LTransportSoundPlayer.h"
#include "transport/Transport.h"

namespace {

// The transport on the real sound player, playing into a fake output device.
class TransportSoundPlayerTest : public ::testing::Test {
protected:
    TransportSoundPlayerTest() {
        std::filesystem::create_directories(env.data());
        transport.Init();
    }
    void Load(int32_t nMs) {
        const std::string szWav = env.data() + "/00000001.wav";
        WriteTestWav(szWav, nMs);
        transport.SetDictation({env.data() + "/00000001.dat", szWav, nMs, 0});
    }

    DataFolderEnv env;
    FakeSoundDriver driver;
    LNotifyQueue queue;
    LTransportSoundPlayer player{&driver, &queue};
    FakeTransportDisplay display;
    FakeTransportTimer timer;
    Transport transport{player, display, timer};
};

TEST_F(TransportSoundPlayerTest, PlaysFromThePositionToTheEndAndStops) {
    WriteSetting(kSoundOutVolume, -6);
    Load(3000);
    transport.SetPosition(1000);
    transport.CmPlay();
    ASSERT_TRUE(transport.IsPlaying());
    EXPECT_TRUE(display.bPlayChecked);
    // -6 dB corresponds to a gain of about 0.501.
    EXPECT_NEAR(LSoundOutGain(0), 0.501, 0.01);
    ASSERT_TRUE(RunNotificationsUntil(
        queue, [this] { return !transport.IsPlaying(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(display.bPlayChecked);
    EXPECT_EQ(transport.Position(), 3000);
    EXPECT_EQ(display.szTitle, "0:03 Orvanta");
    ASSERT_EQ(driver.Opens().size(), 1u);
    EXPECT_EQ(driver.Opens()[0].format.nSampleRate, 8000);
    EXPECT_EQ(driver.Heard().size(), 16000u);  // 1 s .. 3 s at 8000 Hz
}

TEST_F(TransportSoundPlayerTest, StopTakesThePlayersPositionLessTheBackStep) {
    WriteSetting(kBackStep, 500);
    Load(10000);
    // With the driver paused the position stays put, so a step forward from 4000 lands at 9000 and
    // stop gives 9000 - 500 = 8500.
    driver.SetPaused(true);
    transport.SetPosition(4000);
    transport.CmPlay();
    transport.CmStepForward();
    EXPECT_EQ(transport.Position(), 9000);
    transport.CmStop();
    EXPECT_FALSE(transport.IsPlaying());
    EXPECT_EQ(transport.Position(), 8500);
}

}  // namespace
