// Recording through the real sound device path: orvanta-cli's devices --input and record, with
// PortAudio's default input on the monitor of a PulseAudio null sink that pacat plays into.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "cli/CliCommand.h"
#include "codecs/OpenSoundFile.h"
#define ORVANTA_PULSE_HOOKS_ELSEWHERE
#include "platform/SoundDevicePulse.h"

namespace {

// The output begins with the first piece and holds the others after it, in order.
::testing::AssertionResult InOrder(const std::string& szOut,
                                   const std::vector<std::string>& pieces) {
    size_t iAt = 0;
    for (const std::string& piece : pieces) {
        const size_t iFound = szOut.find(piece, iAt);
        if (iFound == std::string::npos || (iAt == 0 && iFound != 0)) {
            return ::testing::AssertionFailure() << "no \"" << piece << "\" in order in:\n"
                                                 << szOut;
        }
        iAt = iFound + piece.size();
    }
    return ::testing::AssertionSuccess();
}

class RecordTest : public PulseMonitorTest {
protected:
    std::string Path(const std::string& szName) const { return pPulse->Dir() + "/" + szName; }

    // The program as a user runs it, with this test's sound server and its own data folders.
    std::string Cli(const std::string& szArgs) const {
        return "env " + pPulse->SanitizerEnvironment() + " ORVANTA_DATA_DIR=" + Path("data") +
               " XDG_CONFIG_HOME=" + Path("config") +
               " " ORVANTA_BINARY_DIR "/src/cli/orvanta-cli " + szArgs + " 2>&1";
    }
    CommandOutput Run(const std::string& szArgs) const { return RunCommandLine(Cli(szArgs)); }

    // Half a second of silence (what the sink's rewind at a stream's start takes), then a 1 kHz
    // tone at half of full scale for nMs, as raw 16 kHz mono for pacat.
    std::string WriteTone(int nMs) const {
        std::vector<int16_t> samples(8000, 0);
        for (int i = 0; i < nMs * 16; ++i) {
            samples.push_back(static_cast<int16_t>(16384 * std::sin(2 * M_PI * i / 16)));
        }
        const std::string path = Path("tone.raw");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<long>(samples.size() * 2));
        return path;
    }

    static std::vector<int32_t> ReadWave(const std::string& path, int32_t nRate) {
        LSoundSourceRef pSource = OpenSoundFile(path);
        if (!pSource || pSource->Error() != LSOUND_OK || pSource->SampleRate() != nRate) {
            return {};
        }
        return ReadAll(*pSource, pSource->GetEndSample());
    }
};

TEST_F(RecordTest, DevicesInputListsOnlyTheInputs) {
    const CommandOutput result = Run("devices --input");
    EXPECT_EQ(result.nExit, 0) << result.szOut;
    EXPECT_EQ(result.szOut.rfind("Input devices:\n   0  [Default Sound In] = ", 0), 0u)
        << result.szOut;
    EXPECT_EQ(result.szOut.find("Output devices:"), std::string::npos) << result.szOut;
    EXPECT_NE(result.szOut.find("   1  pulse  (ALSA, "), std::string::npos) << result.szOut;
}

TEST_F(RecordTest, VoiceActivationWaitsForTheToneAndTheMaximumEndsTheRecording) {
    const std::string tone = WriteTone(3000);
    const std::string out = Path("tone.wav");
    const CommandOutput result = RunCommandLine(
        "pacat --playback --raw --format=s16le --rate=16000 --channels=1 < '" + tone + "' & " +
        Cli("record " + out + " --rate 16000 --threshold -20 --hold 3000 --max 1000"));
    EXPECT_EQ(result.nExit, 0) << result.szOut;
    EXPECT_TRUE(InOrder(result.szOut, {"waiting\n", "\nrecording\n", "\nstopped 0:00:01.1\n"}));
    const std::vector<int32_t> samples = ReadWave(out, 16000);
    // 1.1 s up to the buffer past the maximum, and what the device held when it was stopped.
    ASSERT_GE(samples.size(), 17600u);
    ASSERT_LE(samples.size(), 17600u + 1600u);
    // A tone from the first buffer to the last: at most the half buffer before it is quiet.
    const auto loud = [](int32_t v) { return std::abs(v) > 16 * 8000; };
    const auto iFirst = std::find_if(samples.begin(), samples.end(), loud) - samples.begin();
    EXPECT_LE(iFirst, 800);
    EXPECT_TRUE(std::any_of(samples.end() - 16, samples.end(), loud));
}

TEST_F(RecordTest, CtrlCEndsTheRecordingWithACompleteFile) {
    const std::string out = Path("silence.wav");
    const std::string lines = Path("lines.txt");
    // Ctrl+C a second and a half after the recording began (starting PortAudio takes a while).
    const CommandOutput result = RunCommandLine(
        "sh -c '" + Cli("record " + out + " --rate 8000") + " > " + lines +
        " & pid=$!; for i in $(seq 300); do grep -q ^recording " + lines +
        " && break; sleep 0.1; done; sleep 1.5; kill -INT $pid; wait $pid; e=$?; cat " + lines +
        "; exit $e'");
    EXPECT_EQ(result.nExit, 0) << result.szOut;
    EXPECT_TRUE(
        InOrder(result.szOut, {"waiting\n", "\nrecording\nposition 0:00:0", "\nstopped 0:00:0"}));
    const std::vector<int32_t> samples = ReadWave(out, 8000);
    EXPECT_GE(samples.size(), 10000u);
    EXPECT_LE(samples.size(), 24000u);
}

TEST_F(RecordTest, UnusableDevicesFilesAndOptions) {
    const CommandOutput device = Run("record " + Path("a.wav") + " --device 99");
    EXPECT_EQ(device.nExit, 1) << device.szOut;
    EXPECT_NE(device.szOut.find("Sound Device Error"), std::string::npos) << device.szOut;
    EXPECT_EQ(Run("record " + Path("missing/a.wav")).nExit, 1);
    EXPECT_EQ(Run("record " + Path("a.wav") + " --channels 3").nExit, 2);
    EXPECT_EQ(Run("record").nExit, 2);
    EXPECT_EQ(Run("devices --output").nExit, 2);
}

}  // namespace
