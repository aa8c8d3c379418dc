// Playing through the real sound device path: orvanta-cli's devices and play commands, and the
// player following a WAV file that is still being written, all into a PulseAudio null sink.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "audio/LSoundPlayer.h"
#include "audio/LSoundSink.h"
#include "cli/CliCommand.h"
#include "codecs/LWaveFile.h"
#include "codecs/OpenSoundFile.h"
#include "platform/SoundDevicePulse.h"

using namespace std::chrono_literals;

namespace {

// Reads fd until nCount of cCharacter have come, the writer is gone or the time is up.
bool ReadUntilCount(int fd, char cCharacter, int nCount,
                    std::chrono::steady_clock::duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (nCount > 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t nRead = read(fd, buffer, sizeof buffer);
        if (nRead <= 0) {
            return false;
        }
        nCount -= static_cast<int>(std::count(buffer, buffer + nRead, cCharacter));
    }
    return nCount <= 0;
}

constexpr int nRate = 16000;

using Result = CommandOutput;

class PlayTest : public PulseSinkTest {
protected:
    std::string Path(const std::string& szName) const { return pPulse->Dir() + "/" + szName; }

    // The program as a user runs it, with this test's sound server and its own data folders.
    std::string CommandLine(const std::string& szArgs) const {
        return "env " + pPulse->SanitizerEnvironment() + " ORVANTA_DATA_DIR=" + Path("data") +
               " XDG_CONFIG_HOME=" + Path("config") +
               " " ORVANTA_BINARY_DIR "/src/cli/orvanta-cli " + szArgs + " 2>&1";
    }
    Result Run(const std::string& szArgs) const { return RunCommandLine(CommandLine(szArgs)); }

    std::string WriteWave(const std::string& szName, const std::vector<int16_t>& values) const {
        const std::string path = Path(szName);
        LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, nRate, 0, 16, 1);
        Append(*pSink, values);
        return path;
    }
    static void Append(LSoundSinkBase& sink, const std::vector<int16_t>& values) {
        std::vector<int32_t> samples(values.size());
        std::transform(values.begin(), values.end(), samples.begin(), LSampleFrom16);
        sink.Write(samples.data(), static_cast<int32_t>(samples.size()));
    }
};

TEST_F(PlayTest, DevicesListsOutputsAndInputsWithTheirNumbers) {
    const Result result = Run("devices");
    EXPECT_EQ(result.nExit, 0) << result.szOut;
    const std::string& out = result.szOut;
    const size_t iOutputs = out.find("Output devices:\n   0  [Default Sound Out] = ");
    const size_t iInputs = out.find("Input devices:\n   0  [Default Sound In] = ");
    ASSERT_NE(iOutputs, std::string::npos) << out;
    ASSERT_NE(iInputs, std::string::npos) << out;
    EXPECT_LT(iOutputs, iInputs);
    // The ALSA devices that lead to the server, numbered from 1 after the default.
    EXPECT_NE(out.find("   1  pulse  (ALSA, ", iOutputs), std::string::npos) << out;
    EXPECT_NE(out.find("PortAudio device 0)"), std::string::npos) << out;
}

TEST_F(PlayTest, PlayIsHeardAtTheSinkWithAProgressLineToTheEnd) {
    const std::vector<int16_t> chirp = Chirp(nRate, 2 * nRate, 0.5);
    const std::string path = WriteWave("chirp.wav", chirp);
    MonitorRecording recording(Path("monitor.raw"), nRate);
    ASSERT_TRUE(recording.Started());
    const Result result = Run("play " + path);
    EXPECT_EQ(result.nExit, 0) << result.szOut;
    EXPECT_EQ(result.szOut.substr(0, 23), "\r0:00:00.0 / 0:00:02.0 ");
    EXPECT_EQ(result.szOut.substr(result.szOut.size() - 24), "\r0:00:02.0 / 0:00:02.0 \n");
    EXPECT_TRUE(HearPieces(StopOnceHeard(recording, chirp), chirp).Intact());
}

TEST_F(PlayTest, PlayFromAStartPositionAtALowerVolume) {
    std::vector<int16_t> values(nRate, 0);
    const std::vector<int16_t> chirp = Chirp(nRate, nRate, 0.8);
    values.insert(values.end(), chirp.begin(), chirp.end());
    const std::string path = WriteWave("later.wav", values);
    MonitorRecording recording(Path("monitor.raw"), nRate);
    ASSERT_TRUE(recording.Started());
    const Result result = Run("play " + path + " --start 1000 --volume -6");
    EXPECT_EQ(result.nExit, 0) << result.szOut;
    EXPECT_EQ(result.szOut.substr(0, 23), "\r0:00:01.0 / 0:00:02.0 ");
    const HeardPieces heard = HearPieces(StopOnceHeard(recording, chirp), chirp);
    EXPECT_TRUE(heard.Intact()) << heard.nFound << " of " << heard.nPieces;
    EXPECT_NEAR(20 * std::log10(heard.dGain), -6.0, 1.0);
}

TEST_F(PlayTest, CtrlCStopsThePlaybackCleanly) {
    const std::string path = WriteWave("long.wav", Chirp(nRate, 20 * nRate, 0.3));
    const std::string szExec = "exec " + CommandLine("play " + path);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const char* argv[] = {"sh", "-c", szExec.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    // The first position line comes with the start; the second from the loop that has Ctrl+C
    // in hand.
    EXPECT_TRUE(ReadUntilCount(pipeFds[0], '\r', 2, 30s));
    const auto interrupted = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    close(pipeFds[0]);
    // Well before the 18 s of the file that were left.
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 5000ms);
    ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by signal " << WTERMSIG(nStatus);
    EXPECT_EQ(WEXITSTATUS(nStatus), 130);
}

TEST_F(PlayTest, UnusableFilesDevicesAndOptions) {
    const std::string path = WriteWave("short.wav", Chirp(nRate, nRate / 10, 0.3));
    const Result missing = Run("play " + Path("missing.wav"));
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_NE(missing.szOut.find("cannot be opened"), std::string::npos) << missing.szOut;

    const Result noDevice = Run("play " + path + " --device 99");
    EXPECT_EQ(noDevice.nExit, 1);
    EXPECT_NE(noDevice.szOut.find("Sound Device Error: Unable to start playback.\n\nThis might"),
              std::string::npos)
        << noDevice.szOut;

    EXPECT_EQ(Run("play " + path + " --speed 0").nExit, 2);
    EXPECT_EQ(Run("play " + path + " --loud").nExit, 2);
    EXPECT_EQ(Run("play").nExit, 2);
    EXPECT_EQ(Run("devices extra").nExit, 2);
}

// A dictation that is still being recorded: its WAV header says it is growing until the sink
// completes it, and the player follows the end of the file.
TEST_F(PlayTest,
       AFileStillBeingWrittenPlaysOnAndStopsAboutSevenAndAHalfSecondsAfterItStopsGrowing) {
    const std::string path = Path("growing.wav");
    LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(path, nRate, 0, 16, 1);
    // A lead of silence: the null sink rewinds to mix in a new stream at once, and its monitor
    // may then lose the first milliseconds of what the stream plays.
    Append(*pSink, std::vector<int16_t>(nRate / 4, 0));
    const std::vector<int16_t> beginning = Chirp(nRate, nRate / 2, 0.3);
    Append(*pSink, beginning);

    LNotifyQueue queue;
    struct Listener : LSoundPlayerListener {
        void OnStop(int32_t) override { bStopped = true; }
        void OnPosition(int32_t, int32_t nMs) override { nLastMs = nMs; }
        bool bStopped = false;
        int32_t nLastMs = 0;
    } listener;
    LSoundPlayer player(nullptr, &queue);
    player.SetListener(&listener, 0);
    LSoundSourceRef pSource = OpenSoundFile(path);
    ASSERT_EQ(pSource->Error(), LSOUND_OK);
    ASSERT_TRUE(pSource->IsStreaming());

    MonitorRecording recording(Path("monitor.raw"), nRate);
    ASSERT_TRUE(recording.Started());
    ASSERT_TRUE(player.Start(pSource));
    pSource.Reset();
    const std::vector<int16_t> later = Chirp(nRate, nRate, 0.5);
    const auto deadline = std::chrono::steady_clock::now() + 800ms;
    while (std::chrono::steady_clock::now() < deadline) {
        queue.WaitAndRun(50);
    }
    Append(*pSink, later);
    const auto lastGrowth = std::chrono::steady_clock::now();
    while (!listener.bStopped && std::chrono::steady_clock::now() - lastGrowth < 20s) {
        queue.WaitAndRun(50);
    }
    const auto elapsed = std::chrono::steady_clock::now() - lastGrowth;
    ASSERT_TRUE(listener.bStopped);
    EXPECT_EQ(listener.nLastMs, 1750);
    // The budget of 7.5 s runs while the device is nearly out of audio, after the last second
    // of audio has played (the null sink may hold it back a little on a busy machine).
    EXPECT_GT(elapsed, 7500ms);
    EXPECT_LT(elapsed, 14000ms);
    const std::vector<int16_t> recorded = recording.Stop();
    const HeardPieces first = HearPieces(recorded, beginning);
    EXPECT_TRUE(first.Intact());
    // Past the beginning and the server's resampler ringing after it.
    EXPECT_TRUE(HearPieces(recorded, later, first.iEnd + nRate / 50).Intact());
}

}  // namespace
