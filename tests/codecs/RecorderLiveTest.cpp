// LSoundRecorder on the real device path: PortAudio's default input recording the monitor of
// a PulseAudio null sink into a 16-bit WAV file, while pacat plays into the sink.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "TestFiles.h"
#include "audio/AudioTestSupport.h"
#include "audio/LSoundRecorder.h"
#include "codecs/LSNKPCMFile.h"
#include "codecs/OpenSoundFile.h"
#include "platform/SoundDevicePulse.h"

namespace {

constexpr int kRate = 16000;

class EventLog : public LSoundRecorderListener {
public:
    void OnRecording(int32_t) override { events += "recording "; }
    void OnWaiting(int32_t) override { events += "waiting "; }
    void OnStopped(int32_t) override { events += "stopped "; }
    std::string events;
};

// A 1 kHz tone at half of full scale (+6 dB) for nMs, or silence.
void Append(std::vector<int16_t>& samples, int nMs, bool bTone) {
    const int nFrames = nMs * kRate / 1000;
    for (int i = 0; i < nFrames; ++i) {
        samples.push_back(bTone ? static_cast<int16_t>(16384 * std::sin(2 * M_PI * i / 16)) : 0);
    }
}

// Stretches of sound: [begin, end) in frames; quiet spans shorter than 10 ms belong to them.
std::vector<std::pair<long, long>> LoudSpans(const std::vector<int16_t>& samples) {
    std::vector<std::pair<long, long>> spans;
    for (long i = 0; i < static_cast<long>(samples.size()); ++i) {
        if (std::abs(samples[i]) < 1000) {
            continue;
        }
        if (!spans.empty() && i - spans.back().second < kRate / 100) {
            spans.back().second = i + 1;
        } else {
            spans.push_back({i, i + 1});
        }
    }
    return spans;
}

std::vector<int16_t> ReadWave(const std::string& path) {
    LSoundSourceRef pSource = OpenSoundFile(path);
    std::vector<int16_t> samples;
    if (pSource && pSource->Error() == LSOUND_OK && pSource->Channels() == 1) {
        for (const int32_t v : ReadAll(*pSource, pSource->GetEndSample())) {
            samples.push_back(static_cast<int16_t>(v / 16));
        }
    }
    return samples;
}

class RecorderDeviceTest : public PulseMonitorTest {};

TEST_F(RecorderDeviceTest, ThePauseBetweenTwoTonesIsCutAndBothAreKeptWhole) {
    TempFolder folder;
    // The sink rewinds when a stream starts and its monitor never hears what it rewrites: a lead
    // of silence takes that loss.
    std::vector<int16_t> played;
    Append(played, 500, false);
    Append(played, 2000, true);
    Append(played, 4000, false);
    Append(played, 2000, true);
    WriteBytes(
        folder / "played.raw",
        std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(played.data()),
                             reinterpret_cast<const uint8_t*>(played.data() + played.size())));

    LNotifyQueue queue;
    EventLog log;
    LSoundRecorder recorder(nullptr, &queue);
    recorder.SetListener(&log, 1);
    LSoundSinkRef pSink(new LSNKPCM16File(folder / "rec.wav", kRate, 0, 1));
    ASSERT_TRUE(recorder.Start(pSink, 3000, -20, 0));
    pSink = nullptr;

    std::atomic<bool> bPlayed{false};
    int nPlayed = -1;
    std::thread player([&] {
        const std::string command =
            "pacat --playback --raw --format=s16le --rate=16000 "
            "--channels=1 < '" +
            folder / "played.raw" + "'";
        nPlayed = std::system(command.c_str());
        bPlayed = true;
    });
    while (!bPlayed) {
        queue.WaitAndRun(100);
    }
    player.join();
    EXPECT_EQ(nPlayed, 0) << "pacat failed";
    for (int i = 0; i < 10; ++i) {
        queue.WaitAndRun(100);
    }
    recorder.Stop();
    EXPECT_EQ(log.events, "waiting recording waiting recording stopped ");

    const std::vector<int16_t> recording = ReadWave(folder / "rec.wav");
    const std::vector<std::pair<long, long>> spans = LoudSpans(recording);
    ASSERT_EQ(spans.size(), 2u) << recording.size() << " frames recorded";
    for (const auto& [iBegin, iEnd] : spans) {
        EXPECT_NEAR(iEnd - iBegin, 2 * kRate, kRate / 50);  // whole, to 20 ms
    }
    const long nPause = spans[1].first - spans[0].second;
    EXPECT_GE(nPause, kRate * 450 / 1000);
    EXPECT_LE(nPause, kRate * 650 / 1000);
    EXPECT_LE(spans[0].first, kRate * 150 / 1000);
    EXPECT_LE(static_cast<long>(recording.size()) - spans[1].second, kRate * 150 / 1000);
}

}  // namespace
