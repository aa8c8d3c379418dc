// orvanta-cli as a user runs it: the built binary, its exit codes, its lines and its files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliCommand.h"
#include "codecs/ByteOrder.h"
#include "codecs/LWaveFile.h"
#include "codecs/TestFiles.h"
#include "codecs/WaveHeader.h"
#include "runtime/FileSizeLimit.h"

namespace {

struct Result {
    int nExit;
    std::string szOut;
    std::string szErr;
};

class Cli : public ::testing::Test {
protected:
    Result Run(const std::string& szArgs) {
        const std::string err = (folder / "stderr.txt");
        const std::string szCommand = "env ORVANTA_DATA_DIR=" + (folder / "data") +
                                      " XDG_CONFIG_HOME=" + (folder / "config") + " " +
                                      ORVANTA_BINARY_DIR "/src/cli/orvanta-cli " + szArgs + " 2>" +
                                      err;
        const CommandOutput output = RunCommandLine(szCommand);
        Result result{output.nExit, output.szOut, ""};
        std::ifstream in(err);
        result.szErr.assign(std::istreambuf_iterator<char>(in), {});
        return result;
    }

    // A 16-bit WAV made by sox: "synth" arguments and channel count.
    std::string Make(const std::string& szName, int nRate, int nChannels,
                     const std::string& szSynth) {
        const std::string path = (folder / szName);
        EXPECT_EQ(RunCommand("sox -D -n -r " + std::to_string(nRate) + " -c " +
                             std::to_string(nChannels) + " -b 16 " + path + " " + szSynth),
                  0);
        return path;
    }

    static std::vector<int16_t> Samples(const std::string& path) {
        LSoundSourceRef pSource = LWaveFile::OpenSource(path);
        EXPECT_EQ(pSource->Error(), 0) << path;
        return ReadAll16(*pSource);
    }

    // Files in the folder besides the ones named: a failed run must leave nothing behind.
    std::vector<std::string> Leftovers(std::initializer_list<std::string> keep) {
        std::vector<std::string> a;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "stderr.txt" && std::find(keep.begin(), keep.end(), name) == keep.end()) {
                a.push_back(name);
            }
        }
        return a;
    }

    // A 16-bit mono WAV of nFrames silent frames that takes no room: its data is a hole.
    std::string MakeSparse(const std::string& szName, int nRate, int64_t nFrames) {
        const std::string path = (folder / szName);
        LWaveFormat format;
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = static_cast<uint32_t>(nRate);
        format.nAvgBytesPerSec = 2 * format.nSamplesPerSec;
        format.nBlockAlign = 2;
        format.wBitsPerSample = 16;
        const std::vector<uint8_t> header = BuildWaveHeader(format, uint32_t(2 * nFrames));
        WriteBytes(path, header);
        std::filesystem::resize_file(path, header.size() + 2 * nFrames);
        return path;
    }

    TempFolder folder;
};

// Power of one channel at one frequency (Goertzel), per sample.
double PowerAt(const std::vector<int16_t>& a, int nRate, int nChannels, double fHz) {
    const double fCoefficient = 2 * std::cos(2 * M_PI * fHz / nRate);
    double s1 = 0, s2 = 0;
    const size_t nFrames = a.size() / nChannels;
    for (size_t i = 0; i < nFrames; ++i) {
        const double s0 = a[i * nChannels] + fCoefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - fCoefficient * s1 * s2) / double(nFrames) / double(nFrames);
}

// The tone is at fHz: far more power there than an octave below or above.
void ExpectTone(const std::vector<int16_t>& a, int nRate, int nChannels, double fHz,
                const std::string& szWhat) {
    const double fPower = PowerAt(a, nRate, nChannels, fHz);
    EXPECT_GT(fPower, 100 * PowerAt(a, nRate, nChannels, fHz / 2)) << szWhat;
    EXPECT_GT(fPower, 100 * PowerAt(a, nRate, nChannels, fHz * 2)) << szWhat;
}

double Rms(const std::vector<int16_t>& a, size_t iFrom, size_t iTo) {
    double f = 0;
    for (size_t i = iFrom; i < iTo; ++i) {
        f += double(a[i]) * a[i];
    }
    return std::sqrt(f / std::max<size_t>(iTo - iFrom, 1));
}

TEST_F(Cli, InfoPrintsTheSourceAndExitsByItsState) {
    const std::string wav = Make("tone.wav", 16000, 2, "synth 1.5 sine 1000");
    Result r = Run("info " + wav);
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(r.szOut,
              "rate: 16000\nchannels: 2\nframes: 24000\nduration_ms: 1500\nstreaming: no\n"
              "error: 0\n");
    EXPECT_EQ(r.szErr, "");

    WriteBytes((folder / "junk.wav"), {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
    WriteBytes((folder / "sound.xyz"), {1, 2, 3});
    struct Case {
        std::string szArgs;
        int nExit;
        const char* szErrorLine;  // in stdout, for the usable-or-not cases
    };
    const Case aCases[] = {
        {"info " + (folder / "missing.wav"), 1, "error: 4\n"},
        {"info " + (folder / "junk.wav"), 1, "error: 3\n"},
        {"info " + (folder / "sound.xyz"), 1, "error: 3\n"},
        {"info", 2, nullptr},
        {"info a.wav b.wav", 2, nullptr},
        {"info --frames " + wav, 2, nullptr},
        {"", 2, nullptr},
        {"fly " + wav, 2, nullptr},
    };
    for (const Case& c : aCases) {
        r = Run(c.szArgs);
        EXPECT_EQ(r.nExit, c.nExit) << c.szArgs;
        if (c.szErrorLine != nullptr) {
            EXPECT_NE(r.szOut.find(c.szErrorLine), std::string::npos) << c.szArgs;
        }
        // One clear line on stderr (usage errors may add the usage text after it).
        EXPECT_EQ(r.szErr.rfind("orvanta-cli: ", 0), 0u) << c.szArgs << ": " << r.szErr;
    }
}

TEST_F(Cli, ConvertWritesTheAskedFormat) {
    const std::string wav = Make("in.wav", 22050, 1, "synth 2 sine 440 vol 0.5");
    const std::string out = (folder / "out.wav");
    Result r = Run("convert " + wav + " " + out + " --bits 8 --rate 8000 --channels 2");
    ASSERT_EQ(r.nExit, 0) << r.szErr;
    EXPECT_EQ(r.szErr, "");  // no progress line when stderr is not a terminal
    const std::vector<uint8_t> bytes = ReadBytes(out);
    ASSERT_GE(bytes.size(), 46u);
    EXPECT_EQ(ReadLE16(bytes.data() + 22), 2);
    EXPECT_EQ(ReadLE32(bytes.data() + 24), 8000u);
    EXPECT_EQ(ReadLE16(bytes.data() + 34), 8);
    LSoundSourceRef pSource = LWaveFile::OpenSource(out);
    EXPECT_NEAR(pSource->GetEndSample(), 16000, 2);
    const std::vector<int16_t> samples = ReadAll16(*pSource);
    ExpectTone(samples, 8000, 2, 440, "converted");

    // The same at the defaults is a plain 16-bit copy.
    r = Run("convert " + wav + " " + out);
    ASSERT_EQ(r.nExit, 0) << r.szErr;
    EXPECT_EQ(Samples(out), Samples(wav));
}

TEST_F(Cli, BadInputWritesNothing) {
    WriteBytes((folder / "junk.wav"), {'R', 'I', 'F', 'F', 0, 0});
    const std::string wav = Make("in.wav", 8000, 1, "synth 0.5 sine 440");
    // A day at this rate is more frames than 32 bits count.
    const std::string fast = Make("fast.wav", 44100, 2, "synth 0.1 sine 440");
    // Up-converted to 196000 Hz, 100 million frames at 8000 Hz no longer fit 32 bits; 1.1 billion
    // fit, but as two channels not a WAV header's 4 GiB.
    const std::string many = MakeSparse("many.wav", 8000, 100000000);
    const std::string huge = MakeSparse("huge.wav", 8000, 1100000000);
    const std::string out = (folder / "out.wav");
    struct Case {
        std::string szArgs;
        int nExit;
    };
    const Case aCases[] = {
        {"convert " + (folder / "junk.wav") + " " + out, 1},
        {"convert " + (folder / "missing.wav") + " " + out, 1},
        {"render " + (folder / "junk.wav") + " " + out, 1},
        {"convert " + wav + " " + (folder / "no/such/folder.wav"), 1},
        {"convert " + wav + " " + out + " --bits 12", 2},
        {"convert " + wav + " " + out + " --rate 0", 2},
        {"convert " + wav + " " + out + " --channels", 2},
        {"convert " + wav, 2},
        {"render " + wav + " " + out + " --speed 0", 2},
        {"render " + wav + " " + out + " --speed fast", 2},
        {"render " + wav + " " + out + " --levels 0,loud", 2},
        {"render " + wav + " " + out + " --start -5", 2},
        {"render " + wav + " " + out + " --speed 9", 2},
        {"render " + wav + " " + out + " --speed -1", 2},
        {"render " + wav + " " + out + " --speed 2001", 2},
        {"render " + wav + " " + out + " --speed 150 --target-speed -5", 2},
        {"render " + fast + " " + out + " --length 86400000", 2},
        {"render " + fast + " " + out + " --speed 150 --target-speed 800 --ramp 86400000", 2},
        {"render " + wav + " " + out + " --length 86400000 --rate 196000", 2},
        {"render " + wav + " " + out + " --length 11500000 --rate 196000", 2},
        {"render " + fast + " " + out + " --length 30000000", 2},
        {"render " + many + " " + out + " --rate 196000", 2},
        {"convert " + many + " " + out + " --rate 196000", 2},
        {"convert " + huge + " " + out + " --channels 2", 2},
        {"save-dct " + (folder / "missing.dat") + " " + (folder / "out.dct"), 1},
        {"save-dct " + folder.path() + " " + (folder / "out.dct"), 1},
    };
    for (const Case& c : aCases) {
        const Result r = Run(c.szArgs);
        EXPECT_EQ(r.nExit, c.nExit) << c.szArgs;
        EXPECT_EQ(r.szErr.rfind("orvanta-cli: ", 0), 0u) << c.szArgs;
        EXPECT_EQ(std::count(r.szErr.begin(), r.szErr.end(), '\n'), 1) << c.szArgs;
        EXPECT_EQ(Leftovers({"junk.wav", "in.wav", "fast.wav", "many.wav", "huge.wav"}),
                  std::vector<std::string>{})
            << c.szArgs;
    }
}

// 16384 frames are two whole blocks, 32814 bytes with the header; the end of the last page is
// written only when the copy finishes. A disk that cannot take it fails the copy and leaves no
// file; with just room the copy is whole.
TEST_F(Cli, ConvertWhoseLastPageCannotBeWrittenWritesNothing) {
    const std::string wav = Make("in.wav", 8000, 1, "synth 2.048 sine 440");
    const std::string out = (folder / "out.wav");
    Result r;
    {
        FileSizeLimit limit(32768);
        r = Run("convert " + wav + " " + out);
    }
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.szErr, "orvanta-cli: " + out + " was not written\n");
    EXPECT_EQ(Leftovers({"in.wav"}), std::vector<std::string>{});
    {
        FileSizeLimit limit(32814);
        r = Run("convert " + wav + " " + out);
    }
    ASSERT_EQ(r.nExit, 0) << r.szErr;
    EXPECT_EQ(Samples(out), Samples(wav));
}

TEST_F(Cli, RenderAtNormalSpeedIsTheInput) {
    const std::string wav = Make("in.wav", 16000, 1, "synth 3 sine 1000 vol 0.5");
    const std::string out = (folder / "out.wav");
    for (int nSpeed : {100, 93, 110}) {
        const Result r = Run("render " + wav + " " + out + " --speed " + std::to_string(nSpeed));
        ASSERT_EQ(r.nExit, 0) << r.szErr;
        EXPECT_EQ(Samples(out), Samples(wav)) << nSpeed;
    }
    // A start and a length cut the same samples out.
    const Result r = Run("render " + wav + " " + out + " --start 1000 --length 500");
    ASSERT_EQ(r.nExit, 0) << r.szErr;
    const std::vector<int16_t> all = Samples(wav);
    EXPECT_EQ(Samples(out), std::vector<int16_t>(all.begin() + 16000, all.begin() + 24000));
}

TEST_F(Cli, RenderChangesTheSpeedButNotThePitch) {
    const int nRate = 16000;
    const std::string wav = Make("in.wav", nRate, 1, "synth 3 sine 1000 vol 0.5");
    const std::string out = (folder / "out.wav");
    const int nSegment = nRate / 90;
    for (int nSpeed : {50, 200}) {
        const Result r = Run("render " + wav + " " + out + " --speed " + std::to_string(nSpeed));
        ASSERT_EQ(r.nExit, 0) << r.szErr;
        const std::vector<int16_t> samples = Samples(out);
        // Segments start a whole number of frames apart, so the speed is that spacing over the
        // segment length.
        const int nSpacing = nSegment * nSpeed / 100;
        EXPECT_NEAR(double(samples.size()), 3.0 * nRate * nSegment / nSpacing, nSegment) << nSpeed;
        ExpectTone(samples, nRate, 1, 1000, "speed " + std::to_string(nSpeed));
    }
}

// One second of silence, then one second of tone: played backwards from the end of the tone,
// the tone comes first.
TEST_F(Cli, NegativeSpeedPlaysBackwardsFromTheStart) {
    const int nRate = 8000;
    const std::string wav = Make("in.wav", nRate, 1, "synth 1 sine 1000 vol 0.5 pad 1");
    const std::string out = (folder / "out.wav");
    const Result r = Run("render " + wav + " " + out + " --speed -100 --start 2000");
    ASSERT_EQ(r.nExit, 0) << r.szErr;
    const std::vector<int16_t> samples = Samples(out);
    EXPECT_NEAR(double(samples.size()), 16000, nRate / 90);
    EXPECT_GT(Rms(samples, 1000, 7000), 5000);
    EXPECT_LT(Rms(samples, 9000, 15000), 10);
}

// Spooling accelerates from 150 % towards 800 % over 6 s: 20 s of input are used up when
// 1.5 t + (6.5 / 12) t^2 = 20, after about 4.85 s, forwards and backwards alike.
TEST_F(Cli, SpoolingRendersToTheEndOfTheChain) {
    const int nRate = 8000;
    const std::string wav = Make("in.wav", nRate, 1, "synth 20 sine 1000 vol 0.5");
    const std::string out = (folder / "out.wav");
    for (const char* szArgs : {" --speed 150 --target-speed 800 --ramp 6000",
                               " --speed -150 --target-speed -800 --ramp 6000 --start 20000"}) {
        const Result r = Run("render " + wav + " " + out + szArgs);
        ASSERT_EQ(r.nExit, 0) << r.szErr;
        const double fSeconds = double(Samples(out).size()) / nRate;
        EXPECT_NEAR(fSeconds, 4.85, 0.3) << szArgs;
    }
}

// The render stops where the speed source runs out of recording, whatever the speed did on the
// way: without a ramp it keeps its starting speed, and a target changes nothing. The recording
// is 0.1 s of silence, then tone. Forwards the last segment still holds the tone, and frames
// asked for beyond it are silent once its cross-fade is over; backwards the render has come
// through the tone into the silence.
TEST_F(Cli, RenderEndsWhereTheSpeedSourceRunsOut) {
    const int nRate = 8000;
    const size_t nSegment = nRate / 90;
    // Long enough that a render reads whole blocks before it nears the end; the leading silence
    // outlasts a jump back at the fastest speed.
    const std::string wav = Make("in.wav", nRate, 1, "synth 59.5 sine 1000 vol 0.5 pad 0.5");
    const std::string out = (folder / "out.wav");
    struct Case {
        const char* szArgs;
        bool bBackwards;
    };
    const Case aCases[] = {
        {" --speed 200 --target-speed 50", false},
        {" --speed -150 --target-speed -800 --start 60000", true},
        {" --speed 150 --target-speed 800 --ramp 6000", false},
        {" --speed -800 --target-speed -150 --ramp 1000 --start 60000", true},
        {" --speed 50 --target-speed 300 --ramp 2000", false},
        {" --speed 150 --target-speed 2000 --ramp 3000", false},
        {" --speed -2000 --start 60000", true},
    };
    for (const Case& c : aCases) {
        Result r = Run("render " + wav + " " + out + c.szArgs);
        ASSERT_EQ(r.nExit, 0) << r.szErr;
        const std::vector<int16_t> samples = Samples(out);
        const size_t n = samples.size();
        ASSERT_GT(n, 2 * nSegment) << c.szArgs;
        if (c.bBackwards) {
            EXPECT_GT(Rms(samples, 0, n / 2), 1000) << c.szArgs;
            EXPECT_LT(Rms(samples, n - nSegment, n), 10) << c.szArgs;
            continue;
        }
        EXPECT_GT(Rms(samples, n - nSegment, n), 1000) << c.szArgs;
        const size_t nLongerMs = (n + 4 * nSegment) * 1000 / nRate;
        r = Run("render " + wav + " " + out + c.szArgs + " --length " + std::to_string(nLongerMs));
        ASSERT_EQ(r.nExit, 0) << r.szErr;
        const std::vector<int16_t> longer = Samples(out);
        ASSERT_GT(longer.size(), n + 2 * nSegment) << c.szArgs;
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), longer.begin())) << c.szArgs;
        EXPECT_LT(Rms(longer, n + nSegment, longer.size()), 10) << c.szArgs;
    }
}

// The transport's position never passes the end of the recording, and neither does a start:
// beyond it, even a day beyond at a rate whose day of frames does not fit 32 bits, a render
// is the one from the end.
TEST_F(Cli, RenderFromBeyondTheEndStartsAtTheEnd) {
    const std::string wav = Make("in.wav", 44100, 1, "synth 1 sine 1000 vol 0.5");
    const std::string out = (folder / "out.wav");
    for (const char* szArgs : {" --speed -100", " --speed -300 --target-speed -800 --ramp 500",
                               " --speed 100", " --speed 150"}) {
        Result r = Run("render " + wav + " " + out + szArgs + " --start 1000");
        ASSERT_EQ(r.nExit, 0) << r.szErr;
        const std::vector<int16_t> fromEnd = Samples(out);
        for (const char* szStart : {" --start 5000", " --start 86400000"}) {
            r = Run("render " + wav + " " + out + szArgs + szStart);
            ASSERT_EQ(r.nExit, 0) << r.szErr;
            ASSERT_EQ(Samples(out), fromEnd) << szArgs << szStart;
        }
    }
}

// Two channels: the left one holds a tone, the right one is silent. The mix puts each channel
// on its own side and 18 dB down on the other; a channel switched off is gone.
TEST_F(Cli, RenderMixesChannelsWithTheirLevels) {
    const std::string wav = Make("in.wav", 8000, 2, "synth 1 sine 500 vol 0.5 remix 1 0");
    const std::string out = (folder / "out.wav");
    Result r = Run("render " + wav + " " + out);
    ASSERT_EQ(r.nExit, 0) << r.szErr;
    std::vector<int16_t> samples = Samples(out);
    std::vector<int16_t> left, right;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        left.push_back(samples[i]);
        right.push_back(samples[i + 1]);
    }
    EXPECT_NEAR(20 * std::log10(Rms(right, 0, right.size()) / Rms(left, 0, left.size())), -18, 0.5);
    r = Run("render " + wav + " " + out + " --levels --dB,0dB");
    ASSERT_EQ(r.nExit, 0) << r.szErr;
    samples = Samples(out);
    EXPECT_EQ(Rms(samples, 0, samples.size()), 0);
    r = Run("render " + wav + " " + out + " --levels -6dB,0 --channels 1 --rate 16000");
    ASSERT_EQ(r.nExit, 0) << r.szErr;
    LSoundSourceRef pSource = LWaveFile::OpenSource(out);
    EXPECT_EQ(pSource->Channels(), 1);
    EXPECT_EQ(pSource->SampleRate(), 16000);
}

}  // namespace
