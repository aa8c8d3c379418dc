#pragma once

// Audio files made by ffmpeg and sox for the load tests, what ffmpeg itself decodes from them,
// and loading them into records.

#include <gtest/gtest.h>
#include <poll.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DctFixtures.h"
#include "audio/AudioTestSupport.h"
#include "loading/LoadListItem.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FilePaths.h"
#include "runtime/Settings.h"

namespace media_fixtures {

namespace fs = std::filesystem;

inline constexpr double kSourceSeconds = 2.5;

// How a test file is made from the source WAV: a command with {in} and {out} in it.
struct Format {
    const char* szName;
    const char* szCommand;
    int nRate;
    int nChannels;
    bool bLossless;
};

// The source: 2.5 s of a different tone in each channel, so that a lost or swapped channel shows.
inline constexpr const char* kSourceCommand =
    "sox -n -r {rate} -c 2 -b 16 {out} synth 2.5 sine 440 sine 1250 gain -4";

inline std::string Fill(std::string szCommand, const std::string& szKey,
                        const std::string& szValue) {
    for (size_t i = szCommand.find(szKey); i != std::string::npos; i = szCommand.find(szKey)) {
        szCommand.replace(i, szKey.size(), szValue);
    }
    return szCommand;
}

inline bool RunTool(const std::string& szCommand) {
    return std::system((szCommand + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string FfmpegQuiet(const std::string& szCommand) {
    return szCommand.starts_with("ffmpeg ")
               ? "ffmpeg -nostdin -y -loglevel error" + szCommand.substr(6)
               : szCommand;
}

// Signal-to-noise ratio of `got` against `want` in dB; infinite when they are equal.
inline double SnrDb(const std::vector<int32_t>& want, const std::vector<int32_t>& got) {
    double dSignal = 0, dNoise = 0;
    for (size_t i = 0; i < want.size(); i++) {
        dSignal += double(want[i]) * want[i];
        dNoise += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
    }
    return dNoise == 0 ? INFINITY : 10 * std::log10(dSignal / dNoise);
}

// A controller whose waits for a handle are real, for the outside programs the loads start.
class PollingController : public TestController {
public:
    int WaitForHandle(int fd, int milliseconds) override {
        if (IsStopped()) {
            return LPROCESS_STOPPED;
        }
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, milliseconds) > 0 ? 0 : 2;
    }
};

class MediaLoadTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(In()); }

    std::string In() const { return env.data() + "/in"; }
    std::string Source(int nRate) {
        std::string szPath = In() + "/source" + std::to_string(nRate) + ".wav";
        if (!fs::exists(szPath)) {
            EXPECT_TRUE(RunTool(
                Fill(Fill(kSourceCommand, "{rate}", std::to_string(nRate)), "{out}", szPath)));
        }
        return szPath;
    }
    std::string Make(const Format& format) {
        std::string szOut = In() + "/" + format.szName;
        std::string szCommand = Fill(FfmpegQuiet(format.szCommand), "{in}", Source(44100));
        EXPECT_TRUE(RunTool(Fill(szCommand, "{out}", szOut))) << szCommand;
        return szOut;
    }
    // What ffmpeg itself decodes from the file, as 16-bit PCM at the file's rate and channels.
    WaveContent FfmpegDecode(const std::string& szPath) {
        std::string szOut = szPath + ".ffmpeg.wav";
        EXPECT_TRUE(RunTool("ffmpeg -nostdin -y -loglevel error -i " + szPath +
                            " -c:a pcm_s16le -f wav " + szOut));
        return ReadWave(szOut);
    }
    int Load(const std::string& szPath) {
        LoadListItem item;
        EXPECT_TRUE(MakeLoadListItem(szPath, false, item));
        return Process(controller, item);
    }
    std::string RecordOf(const std::string& szPath) {
        std::vector<std::string> records = LoadedRecordsOf(szPath);
        return records.size() == 1 ? records[0] : "";
    }
    std::string LastRecordWav() {
        int n = SettingsReadInt(SettingsFile(), "settings", "number", 1) - 1;
        char szName[32];
        std::snprintf(szName, sizeof szName, "/%.8d.wav", n);
        return CurrentFolder() + szName;
    }

    DataFolderEnv env;
    PollingController controller;
};

}  // namespace media_fixtures
