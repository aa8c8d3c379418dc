// The command-line decoders for Ogg, FLAC and AAC: where each is found, the command line it is
// run with, when the pipeline hands a file to it rather than to FFmpeg's libraries, and the
// distribution's real programs decoding files made by sox and ffmpeg.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "dispatch/FtpTestServer.h"
#include "loading/InstallOnDemand.h"
#include "loading/OutsideDecoders.h"
#include "runtime/FileModes.h"
#include "runtime/RegistryStore.h"
#include "runtime/ScopedEnv.h"
#include "runtime/SettingsDefaults.h"

namespace {

using namespace media_fixtures;

// Tests the three command-line decoders for Ogg, FLAC and AAC: how each one is found, the
// arguments it gets, how the load pipeline chooses between it and FFmpeg's libraries, installing
// one on demand from FTP servers, and the real distribution programs checked against ffmpeg's own
// decode. The test class puts its own bin folder at the front of PATH. It writes shell scripts
// there that log their arguments and copy a small WAV to the output path, and it reads that log
// back. kDecoders holds the three decoder descriptors that the lookup test walks in turn.
const OutsideDecoder* const kDecoders[] = {&kOggDecoder, &kFlacDecoder, &kAacDecoder};

class OutsideDecodersTest : public MediaLoadTest {
protected:
    void SetUp() override {
        MediaLoadTest::SetUp();
        fs::create_directories(Bin());
        // szFixtureWav holds the contents of the file that every script copies, so a decoder's
        // output can be compared with it byte for byte.
        szFixtureWav = PcmWave(In() + "/fixture.wav", 11025, 1, 3000);
    }
    std::string Bin() const { return env.data() + "/bin"; }
    std::string ArgumentsLog() const { return env.data() + "/arguments.txt"; }
    // A stand-in for a decoder: it notes its arguments, one a line, and copies the fixture to
    // the path after -o (nothing when bWrites is false).
    std::string FakeDecoder(const std::string& szPath, bool bWrites = true) {
        // The loop below shifts until $1 is -o, so "$2" is the argument just after -o. With
        // bWrites false, ':' does nothing, the script exits with status 0 and no output is
        // written.
        std::string szWrite = bWrites ? "/bin/cp '" + In() + "/fixture.wav' \"$2\"" : ":";
        // The log is rewritten with '>' on every run, so Arguments() only ever sees the most
        // recent call, one argument per line.
        WriteText(szPath, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + ArgumentsLog() +
                              "'\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = -o ]; then " + szWrite +
                              "; fi\n  shift\ndone\n");
        // owner_all includes the execute bit, which the script needs before it can be run as a
        // program.
        fs::permissions(szPath, fs::perms::owner_all);
        return szPath;
    }
    std::vector<std::string> Arguments() {
        std::vector<std::string> lines;
        std::string szText = ReadText(ArgumentsLog());
        // printf ends every argument with '\n', so this splits at each newline and adds no empty
        // entry at the end; for example "-o\nx\n" gives {"-o", "x"}.
        for (size_t i = 0; i < szText.size();) {
            size_t iEnd = szText.find('\n', i);
            lines.push_back(szText.substr(i, iEnd - i));
            i = iEnd + 1;
        }
        return lines;
    }
    std::string RecordWavOf(const std::string& szPath) {
        return _ApplyNewFileExtension(RecordOf(szPath), ".wav");
    }

    // Bin comes first, so a script placed there is found before any system program of the same
    // name.
    ScopedEnv path{"PATH", env.data() + "/bin:/usr/bin:/bin"};
    std::string szFixtureWav;
};

TEST_F(OutsideDecodersTest, TheStoreComesBeforeThePathAndWithNeitherTheMessageNamesThePackage) {
    for (const OutsideDecoder* pDecoder : kDecoders) {
        SCOPED_TRACE(pDecoder->szComponent);
        controller.errors.clear();
        std::string szFound;
        // The test's PATH ends in the system's folders, where the real program may be.
        ScopedEnv bare("PATH", Bin());
        // With PATH holding only Bin and no store entry, the lookup fails and reports exactly one
        // error, which names the apt package and the quoted component.
        EXPECT_EQ(Process(controller, LProcessGetComponentPath{*pDecoder, szFound}),
                  LPROCESS_FAILED);
        ASSERT_EQ(controller.errors.size(), 1u);
        EXPECT_NE(controller.errors[0].find(std::string("sudo apt install ") + pDecoder->szPackage),
                  std::string::npos);
        EXPECT_NE(controller.errors[0].find(std::string("\"") + pDecoder->szComponent + "\""),
                  std::string::npos);

        // Once a script with the program's name is in Bin, the PATH search finds it and returns
        // its full path.
        std::string szOnPath = FakeDecoder(Bin() + "/" + pDecoder->szProgram);
        EXPECT_EQ(Process(controller, LProcessGetComponentPath{*pDecoder, szFound}),
                  LPROCESS_SUCCEEDED);
        EXPECT_EQ(szFound, szOnPath);

        // The stored path is returned even though no file exists there, and it wins over the
        // script still on PATH.
        ASSERT_TRUE(WriteRegistryAt(kComponentPath, pDecoder->szComponent, "/opt/stored/decoder"));
        EXPECT_EQ(Process(controller, LProcessGetComponentPath{*pDecoder, szFound}),
                  LPROCESS_SUCCEEDED);
        EXPECT_EQ(szFound, "/opt/stored/decoder");
        // Both successful lookups added no error, so the count is still the one from the failed
        // lookup.
        EXPECT_EQ(controller.errors.size(), 1u);
    }
}

// Oggdec gets "-o out in", while flac and faad get "-d -o out in"; the output always comes before
// the input.
TEST_F(OutsideDecodersTest, EachDecoderRunsWithItsCommandLine) {
    struct Case {
        const OutsideDecoder& decoder;
        std::vector<std::string> options;
    } cases[] = {
        {kOggDecoder, {"-o"}},
        {kFlacDecoder, {"-d", "-o"}},
        {kAacDecoder, {"-d", "-o"}},
    };
    // Paths with blanks and a quote reach the program whole.
    std::string szProgram = FakeDecoder(Bin() + "/my decoder");
    // The input name holds a space and double quotes, and the program name holds a space.
    std::string szInput = In() + "/say \"hi\".ogg";
    WriteText(szInput, "input");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoder.szComponent);
        std::string szWav = In() + "/out put.wav";
        // The old output is removed, so the copy found afterwards can only come from this run.
        fs::remove(szWav);
        ASSERT_EQ(RunOutsideDecoder(controller, c.decoder, szProgram, szInput, szWav),
                  LPROCESS_SUCCEEDED);
        std::vector<std::string> expected = c.options;
        expected.push_back(szWav);
        expected.push_back(szInput);
        EXPECT_EQ(Arguments(), expected);
        EXPECT_EQ(ReadText(szWav), szFixtureWav);
    }
}

TEST_F(OutsideDecodersTest, ADecoderThatLeavesNoAudioOrIsStoppedDoesNotSucceed) {
    // The script exits with status 0 but writes nothing, and a missing output counts as a failure.
    std::string szSilent = FakeDecoder(Bin() + "/silent", false);
    std::string szWav = In() + "/out.wav";
    EXPECT_EQ(RunOutsideDecoder(controller, kOggDecoder, szSilent, szFixtureWav, szWav),
              LPROCESS_FAILED);
    std::string szSlow = Bin() + "/slow";
    WriteText(szSlow, "#!/bin/sh\nsleep 30\n");
    fs::permissions(szSlow, fs::perms::owner_all);
    // The controller is set to report a stop while the 30 s sleep is still running, so the run
    // ends as stopped instead of waiting it out.
    controller.nStopAfter = 2;
    EXPECT_EQ(RunOutsideDecoder(controller, kOggDecoder, szSlow, szFixtureWav, szWav),
              LPROCESS_STOPPED);
}

// FFmpeg's libraries decode what they can open, unless the store names a decoder; what they
// cannot open goes to the program on the PATH, and without one fails with its message.
TEST_F(OutsideDecodersTest, WhichFilesThePipelineHandsToTheDecoders) {
    // This file was made by sox, and FFmpeg's libraries decode it at 44100 Hz; the empty argument
    // log shows the oggdec script on PATH was never run.
    std::string szOgg = Make({"speech.ogg", "sox {in} -C 3 -t vorbis {out}", 44100, 2, false});
    std::string szFlac = Make({"speech.flac", "sox {in} {out}", 44100, 2, true});
    FakeDecoder(Bin() + "/oggdec");
    ASSERT_EQ(Load(szOgg), LPROCESS_SUCCEEDED);
    EXPECT_EQ(ReadWave(RecordWavOf(szOgg)).nRate, 44100);
    EXPECT_FALSE(fs::exists(ArgumentsLog()));

    // A store entry for flacdec sends a FLAC file to that program even though the libraries could
    // open it, as the copied fixture shows.
    ASSERT_TRUE(WriteRegistryAt(kComponentPath, "flacdec", FakeDecoder(Bin() + "/stored")));
    ASSERT_EQ(Load(szFlac), LPROCESS_SUCCEEDED);
    EXPECT_EQ(ReadText(RecordWavOf(szFlac)), szFixtureWav);
    // The log is cleared, so the check on odd.ogg below reads only that load's arguments.
    fs::remove(ArgumentsLog());

    std::string szOddOgg = In() + "/odd.ogg";
    // Bytes the libraries cannot open fall back to the oggdec script on PATH, and the input path
    // is its last argument.
    WriteText(szOddOgg, std::string(3000, '\x33'));
    ASSERT_EQ(Load(szOddOgg), LPROCESS_SUCCEEDED);
    EXPECT_EQ(ReadText(RecordWavOf(szOddOgg)), szFixtureWav);
    EXPECT_EQ(Arguments().back(), szOddOgg);

    std::string szOddAac = In() + "/odd.aac";
    WriteText(szOddAac, std::string(3000, '\x33'));
    // No faad is on this PATH, so the load fails with a single message that names it.
    ScopedEnv bare("PATH", Bin());
    EXPECT_EQ(Load(szOddAac), LPROCESS_FAILED);
    ASSERT_EQ(controller.errors.size(), 1u);
    EXPECT_NE(controller.errors[0].find("faad"), std::string::npos);
}

// Installers on the tests' FTP server, in its folder "components".
class InstallOnDemandTest : public OutsideDecodersTest {
protected:
    void SetUp() override {
        OutsideDecodersTest::SetUp();
        fs::create_directories(Served());
    }
    std::string Served() const { return env.data() + "/served/components"; }
    // An installer that names szProgram as oggdec's path in the store, then lingers a while
    // before it ends, which it marks with the file Ended().
    void PutInstaller(const std::string& szProgram, int nLingerSeconds = 0) {
        // The installer appends a Components\oggdec section to registry.ini, sleeps, and then
        // creates Ended().
        std::string szPath = Served() + "/oggdec.exe";
        WriteText(szPath, "#!/bin/sh\nprintf '\\n[Components\\\\oggdec]\\nPath=%s\\n' '" +
                              szProgram + "' >> '" + DataFolder() + "/registry.ini'\n/bin/sleep " +
                              std::to_string(nLingerSeconds) + "\n: > '" + Ended() + "'\n");
    }
    std::string Ended() const { return env.data() + "/installer-ended"; }
    // The primary and fallback server addresses are written to the machine store.
    void SetServers(const std::string& szPrimary, const std::string& szFallback) {
        RegistryWriteString(RegistryStore::Machine, kComponentServersKey, kComponentServerName,
                            szPrimary);
        RegistryWriteString(RegistryStore::Machine, kComponentServersKey,
                            kComponentFallbackServerName, szFallback);
    }
    std::string Host(const FtpTestServer& server) const {
        return "127.0.0.1:" + std::to_string(server.Port());
    }
    // A loopback port where nothing listens.
    static constexpr const char* kRefusingServer = "127.0.0.1:1";
};

TEST_F(InstallOnDemandTest, AMissingDecoderIsInstalledFromTheFallbackWhenThePrimaryFails) {
    // The server shares the served folder, so its "components" subfolder holds oggdec.exe.
    FtpTestServer server(env.data() + "/served", {"--anonymous"});
    ASSERT_GT(server.Port(), 0);
    PutInstaller(FakeDecoder(Bin() + "/installed"));
    // Port 1 on loopback refuses the connection, so the download has to come from the fallback
    // server.
    SetServers(kRefusingServer, Host(server));
    std::string szOdd = In() + "/odd.ogg";
    WriteText(szOdd, std::string(3000, '\x33'));
    ScopedEnv bare("PATH", Bin());
    ASSERT_EQ(Load(szOdd), LPROCESS_SUCCEEDED);
    EXPECT_EQ(ReadText(RecordWavOf(szOdd)), szFixtureWav);
    // The path written by the installer becomes the lookup result, and the decoder found there
    // decodes the file.
    EXPECT_EQ(ReadRegistryAt(kComponentPath, "oggdec"), Bin() + "/installed");
    // The downloaded installer is not left behind in the Components folder.
    EXPECT_TRUE(fs::is_empty(UserDataSubFolder("Components")));
    EXPECT_TRUE(controller.errors.empty());
}

TEST_F(InstallOnDemandTest, WithoutAServerOrWithAStopNothingIsInstalled) {
    PutInstaller(Bin() + "/installed");
    std::string szFound;
    ScopedEnv bare("PATH", Bin());
    // No servers are set in the store, so nothing is downloaded and the error names the
    // vorbis-tools package.
    EXPECT_EQ(Process(controller, LProcessGetComponentPath{kOggDecoder, szFound}), LPROCESS_FAILED);
    ASSERT_EQ(controller.errors.size(), 1u);
    EXPECT_NE(controller.errors[0].find("vorbis-tools"), std::string::npos);

    // An installer of a few megabytes at 64 KB/s: the stop comes during the download.
    WriteText(Served() + "/oggdec.exe", std::string(4 << 20, '#'));
    FtpTestServer slow(env.data() + "/served", {"--anonymous", "--rate", "65536"});
    FtpTestServer fallback(env.data() + "/served", {"--anonymous"});
    SetServers(Host(slow), Host(fallback));
    controller.nStopAfter = 20;
    EXPECT_EQ(Process(controller, LProcessGetComponentPath{kOggDecoder, szFound}),
              LPROCESS_STOPPED);
    // After the stop, no path was stored and no partial download is left.
    EXPECT_EQ(ReadRegistryAt(kComponentPath, "oggdec"), "");
    EXPECT_TRUE(fs::is_empty(UserDataSubFolder("Components")));
}

TEST_F(InstallOnDemandTest, AnInstallerThatOutlivesItsLimitIsLeftAndThePathReadAnyway) {
    FtpTestServer server(env.data() + "/served", {"--anonymous"});
    // The installer lingers 3 s, which is longer than the limit of 1000 given below.
    PutInstaller("/opt/decoders/oggdec", 3);
    SetServers(Host(server), "");
    EXPECT_EQ(Process(controller, LInstallOnDemand{"oggdec", 1000}), LPROCESS_SUCCEEDED);
    // The call returns before the installer finishes, yet the path the installer wrote before its
    // sleep is read and returned.
    EXPECT_FALSE(fs::exists(Ended()));
    EXPECT_EQ(ReadRegistryAt(kComponentPath, "oggdec"), "/opt/decoders/oggdec");
}

// The distribution's programs, named in the store, with the command lines as they stand.
TEST_F(OutsideDecodersTest, TheDistributionsProgramsDecodeWhatFfmpegDecodes) {
    struct Case {
        Format format;
        const char* szComponent;
        const char* szProgram;
        size_t nLeadFrames;  // left out at the start where ffmpeg keeps them
    } cases[] = {
        {{"speech.flac", "sox {in} {out}", 44100, 2, true}, "flacdec", "/usr/bin/flac", 0},
        {{"speech.ogg", "sox {in} -C 6 -t vorbis {out}", 44100, 2, false},
         "oggdec",
         "/usr/bin/oggdec",
         0},
        // faad drops the encoder's priming frame of an ADTS stream.
        {{"speech.aac", "ffmpeg -i {in} -c:a aac -b:a 128k {out}", 44100, 2, false},
         "aacdec",
         "/usr/bin/faad",
         1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szProgram);
        // These are real programs that must already be installed; the store points each decoder at
        // one of them.
        ASSERT_TRUE(fs::exists(c.szProgram)) << "scripts/setup installs it";
        ASSERT_TRUE(WriteRegistryAt(kComponentPath, c.szComponent, c.szProgram));
        std::string szPath = Make(c.format);
        ASSERT_EQ(Load(szPath), LPROCESS_SUCCEEDED);
        WaveContent record = ReadWave(RecordWavOf(szPath));
        WaveContent oracle = FfmpegDecode(szPath);
        EXPECT_EQ(record.nRate, c.format.nRate);
        EXPECT_EQ(record.nChannels, c.format.nChannels);
        // Counts are in samples, so the 1024 lead frames of the stereo AAC file are 2048 samples.
        size_t nLead = c.nLeadFrames * size_t(c.format.nChannels);
        // The recording must be shorter than ffmpeg's decode by exactly the lead samples, with
        // nothing else dropped.
        ASSERT_EQ(record.samples.size() + nLead, oracle.samples.size());
        oracle.samples.erase(oracle.samples.begin(), oracle.samples.begin() + long(nLead));
        // A lossless format needs an infinite ratio, which means identical samples, while a lossy
        // one needs at least 60 dB against ffmpeg's decode.
        EXPECT_GE(SnrDb(oracle.samples, record.samples), c.format.bLossless ? INFINITY : 60.0);
        EXPECT_EQ(NotPrivate(CurrentFolder()), std::vector<std::string>{});
    }
}

}  // namespace
