// The input device on the real path: PortAudio's default input recording the monitor of a
// PulseAudio null sink while pacat plays a tone into it, opened mapped so that the device runs
// at its own rate and the recorder still receives the dock's 11025 Hz mono.

// MixerLiveTest.cpp defines the sanitizer hooks of this program.
#define ORVANTA_PULSE_HOOKS_ELSEWHERE

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PortAudioDevice.h"
#include "platform/PortAudioInDevice.h"
#include "platform/SoundDevicePulse.h"
#include "platform/SoundInRing.h"
#include "platform/ToneMeasure.h"

namespace {

constexpr int kRate = 11025;
constexpr int kBufferFrames = kRate / 10;

class SoundInTest : public PulseMonitorTest {
protected:
    // Three seconds of 1 kHz at a quarter of full scale, 48 kHz mono, in a raw file.
    static std::string WriteTone() {
        std::vector<int16_t> samples(3 * 48000);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] =
                static_cast<int16_t>(std::lround(0.25 * 32767 * std::sin(2 * M_PI * i / 48)));
        }
        const std::string szPath = pPulse->Dir() + "/tone.raw";
        std::ofstream(szPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size() * 2));
        return szPath;
    }
};

TEST_F(SoundInTest, AMappedDeviceDeliversTheAskedFormatInWholeBuffers) {
    LPortAudioInDevice device(PortAudioDeviceIndex(LSoundDirection::Input, 0), {kRate, 1}, true,
                              nullptr);
    ASSERT_TRUE(device.IsOpen());
    ASSERT_NE(device.DeviceFormat().nSampleRate, kRate) << "the device took the rate itself";

    SoundInRing ring(device, 30, kBufferFrames);
    ASSERT_TRUE(ring.QueueAll());
    const std::string szTone = WriteTone();
    ASSERT_TRUE(device.Start());
    int nPlayed = -1;
    std::thread player([&] {
        nPlayed = std::system(
            ("pacat --playback --raw --format=s16le --rate=48000 --channels=1 < '" + szTone + "'")
                .c_str());
    });

    // Fifty buffers: five seconds.
    std::vector<int16_t> recording;
    // No early return while the player thread runs: it must be joined first.
    bool bTaken = true;
    for (int nWaits = 0; bTaken && recording.size() < 50u * kBufferFrames && nWaits < 2000;
         ++nWaits) {
        bTaken = ring.TakeBack(recording);
        usleep(10000);
    }
    player.join();
    ASSERT_TRUE(bTaken);
    EXPECT_EQ(nPlayed, 0) << "pacat failed";
    device.Reset();
    ASSERT_EQ(recording.size(), 50u * kBufferFrames);

    // Two seconds from a quarter second into the tone: a quarter of full scale at 1 kHz.
    const long iOnset = SignalOnset(recording, 0);
    ASSERT_LT(iOnset, 2 * kRate) << "the tone was not heard";
    std::vector<double> tone = Channel(recording, 1, 0, iOnset + kRate / 4);
    tone.resize(2 * kRate);
    EXPECT_NEAR(Frequency(tone, kRate), 1000, 2);
    EXPECT_NEAR(AmplitudeAt(tone, kRate, 1000), 0.25 * 32767, 0.25 * 32767 * 0.05);
    EXPECT_NEAR(Rms(tone), 0.25 * 32767 / std::sqrt(2), 0.25 * 32767 * 0.05);
}

}  // namespace
