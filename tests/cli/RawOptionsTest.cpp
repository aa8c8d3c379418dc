// orvanta-cli on headerless files: the "VoxAudio" settings as defaults, the --raw-* options on
// top of them, and GSM WAV input through the WAV path.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "codecs/G711.h"
#include "codecs/LRawSettings.h"
#include "codecs/LWaveFile.h"
#include "codecs/RawStoreFolder.h"

namespace {

// nExit is the tool's exit status, or -1 when the process did not exit normally (for example, it
// was killed by a signal).
struct CliRun {
    int nExit;
    std::string szOut;
};

// The tool inherits the test's folders, so it sees what the test stored.
CliRun RunCli(const RawStoreFolder& files, const std::string& szArgs) {
    // Standard output goes to a file in the test folder and stderr is discarded, so szOut holds
    // only what the tool printed to stdout.
    const std::string out = files.File("cli-out.txt");
    const int nStatus = std::system(
        (ORVANTA_BINARY_DIR "/src/cli/orvanta-cli " + szArgs + " >" + out + " 2>/dev/null")
            .c_str());
    const std::vector<uint8_t> text = ReadBytes(out);
    // std::system returns a wait status, so the exit code has to be extracted with WIFEXITED and
    // WEXITSTATUS.
    return {WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, std::string(text.begin(), text.end())};
}

// A whole WAV file as 16-bit samples.
std::vector<int16_t> Samples(const std::string& path) {
    LSoundSourceRef pSource = LWaveFile::OpenSource(path);
    EXPECT_EQ(pSource->Error(), LSOUND_OK) << path;
    // The whole file is read in one call sized by GetEndSample, then each sample is narrowed to 16
    // bits.
    std::vector<int32_t> chain(static_cast<size_t>(pSource->GetEndSample()));
    pSource->Read(chain.data(), pSource->GetEndSample());
    std::vector<int16_t> samples;
    for (int32_t v : chain) {
        samples.push_back(LSampleTo16(v));
    }
    return samples;
}

std::string Quoted(const std::string& path) {
    // Single quotes keep paths with spaces as one shell word.
    return "'" + path + "'";
}

}  // namespace

TEST(RawOptions, StoredSettingsAreTheDefaultsAndOptionsOverrideThem) {
    RawStoreFolder files;
    const std::string path = files.File("call.vox");
    WriteBytes(path, std::vector<uint8_t>(400, 0x5a));

    // With nothing stored, the defaults are 8000 Hz mono, and 400 bytes decode to 800 frames, so
    // two frames per byte.
    CliRun run = RunCli(files, "info " + Quoted(path));
    EXPECT_EQ(run.nExit, 0);
    EXPECT_NE(run.szOut.find("rate: 8000\nchannels: 1\nframes: 800\n"), std::string::npos)
        << run.szOut;

    LRawSettings stored;
    stored.nSampleRate = 11025;
    stored.nChannels = 2;
    stored.iCodec = LRAW_CODEC_PCM16_LE;
    // The stored settings become the new defaults for later runs: 400 bytes at 2 bytes times 2
    // channels per frame give 100 frames.
    stored.Store();
    run = RunCli(files, "info " + Quoted(path));
    EXPECT_NE(run.szOut.find("rate: 11025\nchannels: 2\nframes: 100\n"), std::string::npos)
        << run.szOut;

    // The options override every stored field; one byte per frame here turns the 400 bytes into
    // 400 frames.
    run =
        RunCli(files, "info " + Quoted(path) + " --raw-codec 1 --raw-rate 16000 --raw-channels 1");
    EXPECT_NE(run.szOut.find("rate: 16000\nchannels: 1\nframes: 400\n"), std::string::npos)
        << run.szOut;

    // Each out-of-range value is rejected with exit code 2, the same code as the usage errors.
    for (const char* szBad : {"--raw-codec 7", "--raw-rate 5999", "--raw-channels 3"}) {
        EXPECT_EQ(RunCli(files, "info " + Quoted(path) + " " + szBad).nExit, 2) << szBad;
    }
}

TEST(RawOptions, ConvertDecodesARawALawFile) {
    RawStoreFolder files;
    const std::string path = files.File("line.raw");
    const std::string wav = files.File("line.wav");
    // Every byte value appears exactly once, so the whole code table is checked.
    std::vector<uint8_t> codes(256);
    for (int i = 0; i < 256; ++i) {
        codes[i] = static_cast<uint8_t>(i);
    }
    WriteBytes(path, codes);
    ASSERT_EQ(RunCli(files, "convert " + Quoted(path) + " " + Quoted(wav) + " --raw-codec 2").nExit,
              0);
    // No --raw-rate is given, so the 8000 Hz rate comes from the defaults.
    EXPECT_EQ(LWaveFile::OpenSource(wav)->SampleRate(), 8000);
    const std::vector<int16_t> samples = Samples(wav);
    ASSERT_EQ(samples.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(samples[i], G711ALawDecode(static_cast<uint8_t>(i))) << "code " << i;
    }
}

TEST(RawOptions, GsmWaveConvertsThroughTheWavPath) {
    RawStoreFolder files;
    const std::string pcm = files.File("speech.wav");
    const std::string gsm = files.File("speech-gsm.wav");
    const std::string out = files.File("out.wav");
    // One second at 8000 Hz gives 8000 frames, which the length check after conversion relies on.
    ASSERT_EQ(std::system(("sox -D -n -r 8000 -c 1 -b 16 " + Quoted(pcm) +
                           " synth 1 sawtooth 110-220 vol 0.3")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("sox " + Quoted(pcm) + " -e gsm-full-rate " + Quoted(gsm)).c_str()), 0);
    ASSERT_EQ(RunCli(files, "convert " + Quoted(gsm) + " " + Quoted(out)).nExit, 0);

    EXPECT_EQ(LWaveFile::OpenSource(out)->GetEndSample(), 8000);
    // The tool's output must match, sample for sample, what LWaveFile decodes from the GSM file
    // directly.
    EXPECT_EQ(Samples(out), Samples(gsm));
}
