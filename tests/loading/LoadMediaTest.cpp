// Loading audio files through FFmpeg's libraries: files written by ffmpeg and sox load into
// records that hold what ffmpeg itself decodes from them; damaged files, files that name other
// files, the formats without a decoder and a stop.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixtures.h"
#include "audio/AudioTestSupport.h"
#include "loading/LoadList.h"
#include "loading/LoadMedia.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FileModes.h"
#include "runtime/FilePaths.h"
#include "runtime/Settings.h"

namespace {

using namespace media_fixtures;

const Format kFormats[] = {
    {"speech.wma", "ffmpeg -i {in} -c:a wmav2 -b:a 128k {out}", 44100, 2, false},
    {"speech.asf", "ffmpeg -i {in} -c:a wmav1 -b:a 128k {out}", 44100, 2, false},
    {"speech.ra", "ffmpeg -i {in} -ar 8000 -ac 1 -c:a real_144 {out}", 8000, 1, false},
    {"speech.rm", "ffmpeg -i {in} -c:a ac3 -b:a 192k {out}", 44100, 2, false},
    {"speech.au", "sox {in} -e signed -b 16 {out}", 44100, 2, true},
    {"speech.aif", "sox {in} -t aiff {out}", 44100, 2, true},
    {"speech.mp2", "ffmpeg -i {in} -c:a mp2 -b:a 192k {out}", 44100, 2, false},
    {"speech.mpga", "ffmpeg -i {in} -f mp3 -c:a libmp3lame -b:a 128k {out}", 44100, 2, false},
    {"speech.ogg", "sox {in} -C 6 -t vorbis {out}", 44100, 2, false},
    {"note.ogg", "ffmpeg -i {in} -c:a libopus -b:a 96k {out}", 48000, 2, false},
    {"note.opus", "ffmpeg -i {in} -ac 1 -c:a libopus -b:a 48k {out}", 48000, 1, false},
    {"speech.flac", "sox {in} {out}", 44100, 2, true},
    {"speech.aac", "ffmpeg -i {in} -c:a aac -b:a 128k {out}", 44100, 2, false},
    {"memo.m4a", "ffmpeg -i {in} -c:a aac -b:a 96k {out}", 44100, 2, false},
    {"memo.3gp", "ffmpeg -i {in} -ar 16000 -ac 1 -c:a aac {out}", 16000, 1, false},
    {"note.webm", "ffmpeg -i {in} -c:a libopus {out}", 48000, 2, false},
    {"memo.caf", "ffmpeg -i {in} -c:a alac {out}", 44100, 2, true},
};

class LoadMediaTest : public MediaLoadTest {};

TEST_F(LoadMediaTest, EachFormatLoadsWhatFfmpegDecodesAtTheFilesRateAndChannels) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.szName);
        std::string szPath = Make(format);
        controller.progress.clear();
        ASSERT_EQ(Load(szPath), LPROCESS_SUCCEEDED);
        std::string szDat = RecordOf(szPath);
        ASSERT_FALSE(szDat.empty());
        WaveContent record = ReadWave(_ApplyNewFileExtension(szDat, ".wav"));
        WaveContent oracle = FfmpegDecode(szPath);
        EXPECT_TRUE(LWaveFile::IsPCMWave(_ApplyNewFileExtension(szDat, ".wav")));
        EXPECT_EQ(record.nRate, format.nRate);
        EXPECT_EQ(record.nChannels, format.nChannels);
        EXPECT_EQ(oracle.nRate, format.nRate);
        ASSERT_EQ(record.samples.size(), oracle.samples.size());
        // The codecs' own padding aside, the length is the source's.
        double dSeconds = double(record.samples.size()) / format.nChannels / format.nRate;
        EXPECT_NEAR(dSeconds, kSourceSeconds, 0.1);
        if (format.bLossless) {
            EXPECT_EQ(record.samples, oracle.samples);
            EXPECT_EQ(record.samples, ReadWave(Source(44100)).samples);
        } else {
            EXPECT_GE(SnrDb(oracle.samples, record.samples), 60.0);
        }
        ASSERT_FALSE(controller.progress.empty());
        EXPECT_NEAR(controller.progress.back(), 1.0, 0.01);
        EXPECT_TRUE(controller.errors.empty());
    }
    EXPECT_EQ(NotPrivate(CurrentFolder()), std::vector<std::string>{});
}

TEST_F(LoadMediaTest, ChannelsBeyondStereoAreKept) {
    std::string szSix = In() + "/six.flac";
    ASSERT_TRUE(RunTool("sox -n -r 16000 -c 6 -b 16 " + szSix +
                        " synth 1 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300"));
    ASSERT_EQ(Load(szSix), LPROCESS_SUCCEEDED);
    WaveContent record = ReadWave(_ApplyNewFileExtension(RecordOf(szSix), ".wav"));
    EXPECT_EQ(record.nChannels, 6);
    EXPECT_EQ(record.samples, FfmpegDecode(szSix).samples);
}

// What each kind of file says when it cannot be loaded: the loader's own message for the
// formats that have one, nothing for the rest.
TEST_F(LoadMediaTest, FilesThatCannotBeDecodedFailWithTheirFormatsMessage) {
    struct Case {
        const char* szName;
        const char* szMessageStart;  // null: no message
    } cases[] = {
        {"broken.ra", "Unable to open file with FFmpeg."},
        {"broken.aif", "Unable to open file with FFmpeg."},
        {"broken.dss", "Unable to open DSS file."},
        {"broken.dvf", "Unable to open file. The FFmpeg libraries on this computer cannot decode"},
        {"broken.msv", "Unable to open file. The FFmpeg libraries on this computer cannot decode"},
        {"broken.wma", nullptr},
        {"broken.m4a", nullptr},
        {"letter.sri",
         "Unable to load the VoiceIt file.\n\nNo decoder for VoiceIt .sri files "
         "exists on Linux."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        controller.errors.clear();
        std::string szPath = In() + "/" + c.szName;
        WriteText(szPath, std::string(4000, '\x5a'));
        EXPECT_EQ(Load(szPath), LPROCESS_FAILED);
        if (c.szMessageStart) {
            ASSERT_EQ(controller.errors.size(), 1u);
            EXPECT_TRUE(controller.errors[0].starts_with(c.szMessageStart)) << controller.errors[0];
        } else {
            EXPECT_TRUE(controller.errors.empty());
        }
        EXPECT_TRUE(LoadedRecordsOf(szPath).empty());
    }
}

TEST_F(LoadMediaTest, AFileWhoseAudioIsDamagedMidwayFails) {
    std::string szPath = Make({"cut.flac", "sox {in} {out}", 44100, 2, true});
    std::string szBytes = ReadText(szPath);
    // Frames of noise in place of the middle: every frame's check fails.
    for (size_t i = szBytes.size() / 3; i < 2 * szBytes.size() / 3; i++) {
        szBytes[i] = char(i * 7919 >> 3);
    }
    WriteText(szPath, szBytes);
    EXPECT_EQ(Load(szPath), LPROCESS_FAILED);
    EXPECT_TRUE(LoadedRecordsOf(szPath).empty());
}

// A playlist or a list of files dressed as a recording would read whatever file it names into
// a dictation; only the file itself is ever read.
TEST_F(LoadMediaTest, FilesThatNameOtherFilesAreNotFollowed) {
    std::string szOther = Source(8000);
    fs::copy_file(szOther, In() + "/other.wav");
    const char* cases[][2] = {
        {"playlist.m4a",
         "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:2.5,\nother.wav\n"
         "#EXT-X-ENDLIST\n"},
        {"list.ogg", "ffconcat version 1.0\nfile other.wav\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        std::string szPath = In() + "/" + c[0];
        WriteText(szPath, c[1]);
        EXPECT_EQ(Load(szPath), LPROCESS_FAILED);
        EXPECT_TRUE(LoadedRecordsOf(szPath).empty());
    }
}

// A pipe under an audio file's name, which another user of a shared incoming folder could
// leave there: opening it to read would wait for a writer that never comes.
TEST_F(LoadMediaTest, APipeNamedLikeAnAudioFileFailsAtOnce) {
    for (const char* szName : {"pipe.m4a", "pipe.ogg"}) {
        SCOPED_TRACE(szName);
        std::string szPath = In() + "/" + szName;
        ASSERT_EQ(mkfifo(szPath.c_str(), 0600), 0);
        EXPECT_EQ(Load(szPath), LPROCESS_FAILED);
    }
}

TEST_F(LoadMediaTest, AStopEndsTheDecodeAndRemovesThePartialAudio) {
    std::string szPath = Make(kFormats[0]);
    controller.nStopAfter = 3;
    EXPECT_EQ(Load(szPath), LPROCESS_STOPPED);
    EXPECT_FALSE(fs::exists(LastRecordWav()));
    EXPECT_TRUE(LoadedRecordsOf(szPath).empty());
    // Taken up again, the load completes in the same record.
    controller.nStopAfter = -1;
    EXPECT_EQ(Load(szPath), LPROCESS_SUCCEEDED);
    EXPECT_EQ(RecordOf(szPath), _ApplyNewFileExtension(LastRecordWav(), ".dat"));
}

TEST_F(LoadMediaTest, TheQueueGoesOnAfterADamagedFile) {
    std::vector<std::string> paths = {Make({"first.ogg", "sox {in} {out}", 44100, 2, false}),
                                      In() + "/damaged.wma",
                                      Make({"last.m4a", "ffmpeg -i {in} {out}", 44100, 2, false})};
    WriteText(paths[1], ReadText(paths[2]).substr(0, 100) + std::string(20000, '\x01'));
    LoadList list;
    list.SetListFilePath(env.data() + "/" + kLoadListFile);
    for (const std::string& szPath : paths) {
        ASSERT_TRUE(list.AddFile(szPath, true));
    }
    for (int i = 0; i < 500 && list.IsRunning(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(list.IsRunning());
    EXPECT_EQ(LoadedRecordsOf(paths[0]).size(), 1u);
    EXPECT_TRUE(LoadedRecordsOf(paths[1]).empty());
    EXPECT_EQ(LoadedRecordsOf(paths[2]).size(), 1u);
    // Loaded inputs go as asked; the damaged one is kept aside.
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_FALSE(fs::exists(paths[2]));
    EXPECT_TRUE(fs::exists(RejectedFolder() + "/damaged.wma"));
}

}  // namespace
