// Loading files into dictation records: the pipeline for each input type, the already-loaded
// test, numbering, the deletion rules, and the load queue working off requests.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DctFixtures.h"
#include "audio/AudioTestSupport.h"
#include "codecs/LGSMWaveSink.h"
#include "codecs/OpenSoundFile.h"
#include "loading/LoadList.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FileModes.h"
#include "runtime/FilePaths.h"
#include "runtime/MainNotify.h"
#include "runtime/RecordingNotifyTarget.h"
#include "runtime/Settings.h"

namespace {

namespace fs = std::filesystem;

class LoadListTest : public testing::Test {
protected:
    void SetUp() override { MainNotify::Instance().SetTarget(&window); }
    void TearDown() override { MainNotify::Instance().Reset(); }

    std::string Input(const std::string& szName) { return env.data() + "/in/" + szName; }
    std::string Put(const std::string& szName, const std::string& szBytes) {
        fs::create_directories(env.data() + "/in");
        WriteText(Input(szName), szBytes);
        return Input(szName);
    }
    std::string PutPcm(const std::string& szName, int32_t nRate, int nChannels, int nBits) {
        std::string szPath = Input(szName);
        fs::create_directories(env.data() + "/in");
        WaveBytes(szPath, LWaveFile::OpenSinkPCM(szPath, nRate, 0, nBits, nChannels), 20000);
        return szPath;
    }
    int Load(const std::string& szPath, bool bDelete = false) {
        LoadListItem item;
        EXPECT_TRUE(MakeLoadListItem(szPath, bDelete, item));
        return Process(controller, item);
    }
    std::string Record(int n) {
        char szName[16];
        std::snprintf(szName, sizeof szName, "%.8d", n);
        return CurrentFolder() + "/" + szName;
    }
    std::string Key(int n, const char* szKey) {
        return SettingsReadString(Record(n) + ".dat", "file", szKey, "<missing>");
    }
    size_t RecordCount() {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(CurrentFolder())) {
            n += entry.path().extension() == ".dat";
        }
        return n;
    }
    static long long Mtime(const std::string& szPath) {
        struct stat info {};
        stat(szPath.c_str(), &info);
        return info.st_mtime;
    }
    static void Touch(const std::string& szPath, int nSecondsLater) {
        fs::last_write_time(szPath,
                            fs::last_write_time(szPath) + std::chrono::seconds(nSecondsLater));
    }

    DataFolderEnv env;
    RecordingNotifyTarget window;
    TestController controller;
};

// A zone three hours east of UTC, so that a local time taken for seconds since 1970 shows.
class EastOfUtc {
public:
    EastOfUtc() {
        if (const char* szZone = std::getenv("TZ")) {
            saved = szZone;
        }
        setenv("TZ", "ORV-3", 1);
        tzset();
    }
    ~EastOfUtc() {
        saved ? setenv("TZ", saved->c_str(), 1) : unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved;
};

TEST_F(LoadListTest, PcmWaveIsCopiedByteForByteWithTheRecordKeys) {
    EastOfUtc zone;
    struct Case {
        const char* szName;
        int nChannels;
        int nBits;
    } cases[] = {{"stereo.wav", 2, 16}, {"eight.WAV", 1, 8}};
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        std::string szPath = PutPcm(c.szName, 11025, c.nChannels, c.nBits);
        ASSERT_EQ(Load(szPath), LPROCESS_SUCCEEDED);
        EXPECT_EQ(ReadText(Record(n) + ".wav"), ReadText(szPath));
        EXPECT_EQ(Key(n, "loadfile"), szPath);
        EXPECT_EQ(Key(n, "loadcomplete"), "true");
        EXPECT_EQ(Key(n, "loadfiledate"), std::to_string(Mtime(szPath)));
        EXPECT_EQ(Key(n, "name"), _GetFileTitle(c.szName));
        EXPECT_NEAR(std::stoll(Key(n, "date")), std::time(nullptr), 60);  // just created
        EXPECT_EQ(window.added.back(), Record(n) + ".dat");
        EXPECT_EQ(window.completed.back(), Record(n) + ".dat");
        EXPECT_TRUE(fs::exists(szPath));
        n++;
    }
    EXPECT_EQ(SettingsReadInt(SettingsFile(), "settings", "number", 0), 3);
    EXPECT_NEAR(controller.progress.back(), 1.0, 0.02);
}

TEST_F(LoadListTest, CompressedWaveAndMp3AreDecodedToPcm) {
    std::string szGsm = Input("gsm.wav");
    fs::create_directories(env.data() + "/in");
    GsmWave(szGsm, 8000, 8000);
    ASSERT_EQ(Load(szGsm), LPROCESS_SUCCEEDED);
    WaveContent gsm = ReadWave(Record(1) + ".wav");
    EXPECT_TRUE(LWaveFile::IsPCMWave(Record(1) + ".wav"));
    EXPECT_EQ(gsm.nRate, 8000);
    EXPECT_EQ(gsm.nChannels, 1);
    // The record holds the decoded GSM rounded to 16 bits.
    std::vector<int32_t> decoded = ReadWave(szGsm).samples;
    ASSERT_EQ(gsm.samples.size(), decoded.size());
    for (size_t i = 0; i < decoded.size(); i++) {
        ASSERT_NEAR(gsm.samples[i], decoded[i], 8) << i;
    }

    std::string szWave = PutPcm("tone.wav", 22050, 2, 16);
    std::string szMp3 = Input("tone.mp3");
    ASSERT_EQ(std::system(("lame --quiet -b 64 " + szWave + " " + szMp3).c_str()), 0);
    ASSERT_EQ(Load(szMp3), LPROCESS_SUCCEEDED);
    WaveContent mp3 = ReadWave(Record(2) + ".wav");
    LSoundSourceRef pDirect = OpenSoundFile(szMp3);
    EXPECT_EQ(mp3.nRate, 22050);
    EXPECT_EQ(mp3.nChannels, 2);
    EXPECT_EQ(int32_t(mp3.samples.size() / 2), pDirect->GetEndSample());
    EXPECT_EQ(Key(2, "name"), "tone");
}

TEST_F(LoadListTest, WaveWithoutCodecReportsTheCodecMessageAndStaysIncomplete) {
    std::string szBytes = PcmWave(DataFolder() + "/scratch.wav", 8000, 1, 100);
    ASSERT_GT(szBytes.size(), 44u);
    szBytes[20] = char(0x99);  // an unknown format tag
    std::string szPath = Put("odd.wav", szBytes);
    EXPECT_EQ(Load(szPath), LPROCESS_FAILED);
    ASSERT_EQ(controller.errors.size(), 1u);
    EXPECT_TRUE(
        controller.errors[0].starts_with("Unable to open dct or wav file because audio "
                                         "compression codec is not installed"));
    EXPECT_EQ(Key(1, "loadcomplete"), "false");
    EXPECT_EQ(window.added.size(), 1u);
    EXPECT_TRUE(window.completed.empty());
}

TEST_F(LoadListTest, DctContainersLoadPlainAndEncrypted) {
    std::string szTrack = PcmWave(DataFolder() + "/track.wav", 8000, 1, 4000);
    ASSERT_GT(szTrack.size(), 44u);
    DCTKey key;
    ASSERT_TRUE(key.Set("open sesame"));
    SettingsWriteString(SettingsFile(), "encrypt", "key4711", "open sesame");
    std::vector<uint8_t> plain = BuildContainer(SampleHead(2), {szTrack});
    std::vector<uint8_t> sealed = BuildContainer(SampleHead(2), {szTrack}, &key);
    std::string szPlain = Put("plain.dct", std::string(plain.begin(), plain.end()));
    std::string szSealed = Put("sealed.dct", std::string(sealed.begin(), sealed.end()));
    ASSERT_EQ(Load(szPlain), LPROCESS_SUCCEEDED);
    ASSERT_EQ(Load(szSealed), LPROCESS_SUCCEEDED);
    for (int n : {1, 2}) {
        EXPECT_EQ(ReadText(Record(n) + ".wav"), szTrack);
        EXPECT_EQ(Key(n, "name"), "name value");
        EXPECT_EQ(Key(n, "loadcomplete"), "true");
        EXPECT_EQ(ReadText(Record(n) + ".txt"), "Please type this letter.");
    }
    SettingsWriteString(SettingsFile(), "encrypt", "key4711", "wrong key");
    Touch(szSealed, 10);
    EXPECT_EQ(Load(szSealed), LPROCESS_FAILED);
    EXPECT_FALSE(fs::exists(Record(3) + ".dat"));
    EXPECT_EQ(RecordCount(), 2u);
}

TEST_F(LoadListTest, SameFileTwiceLoadsOnceAndATouchedFileLoadsAgain) {
    std::string szPath = PutPcm("a.wav", 8000, 1, 16);
    ASSERT_EQ(Load(szPath), LPROCESS_SUCCEEDED);
    ASSERT_EQ(Load(szPath), LPROCESS_SUCCEEDED);
    EXPECT_EQ(RecordCount(), 1u);
    EXPECT_EQ(window.added.size(), 1u);
    EXPECT_EQ(SettingsReadInt(SettingsFile(), "settings", "number", 0), 2);

    Touch(szPath, 100);
    ASSERT_EQ(Load(szPath), LPROCESS_SUCCEEDED);
    EXPECT_EQ(RecordCount(), 2u);
    EXPECT_EQ(Key(2, "loadfiledate"), std::to_string(Mtime(szPath)));
    // The path is compared exactly: the same file under another spelling is another request.
    std::string szOther = Input("A.wav");
    fs::copy_file(szPath, szOther);
    ASSERT_EQ(Load(szOther), LPROCESS_SUCCEEDED);
    EXPECT_EQ(RecordCount(), 3u);
    EXPECT_EQ(LoadedRecordsOf(szPath),
              (std::vector<std::string>{Record(1) + ".dat", Record(2) + ".dat"}));
}

TEST_F(LoadListTest, AStoppedLoadLeavesTheRecordIncompleteAndIsResumedInIt) {
    std::string szPath = PutPcm("long.wav", 8000, 2, 16);
    controller.nStopAfter = 1;
    ASSERT_EQ(Load(szPath, true), LPROCESS_STOPPED);
    EXPECT_EQ(Key(1, "loadcomplete"), "false");
    EXPECT_FALSE(fs::exists(Record(1) + ".wav"));
    EXPECT_TRUE(fs::exists(szPath));
    EXPECT_TRUE(LoadedRecordsOf(szPath).empty());

    controller.nStopAfter = -1;
    std::string szBytes = ReadText(szPath);
    ASSERT_EQ(Load(szPath, true), LPROCESS_SUCCEEDED);
    EXPECT_EQ(RecordCount(), 1u);
    EXPECT_EQ(ReadText(Record(1) + ".wav"), szBytes);
    EXPECT_FALSE(fs::exists(szPath));
}

TEST_F(LoadListTest, DeletionRules) {
    struct Case {
        const char* szName;
        bool bDelete;
        int nResult;
        bool bInputKept;
        bool bRejected;
    } cases[] = {
        {"ok.wav", true, LPROCESS_SUCCEEDED, false, false},
        {"ok2.wav", false, LPROCESS_SUCCEEDED, true, false},
        {"notes.xyz", true, LPROCESS_FAILED, false, true},
        {"notes2.xyz", false, LPROCESS_FAILED, true, false},
        {"bad.dct", true, LPROCESS_FAILED, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        std::string szPath = fs::path(c.szName).extension() == ".wav"
                                 ? PutPcm(c.szName, 8000, 1, 16)
                                 : Put(c.szName, "not audio at all");
        fs::permissions(szPath, fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::add);  // as a mail program may leave it
        EXPECT_EQ(Load(szPath, c.bDelete), c.nResult);
        EXPECT_EQ(fs::exists(szPath), c.bInputKept);
        std::string szRejected = RejectedFolder() + "/" + c.szName;
        EXPECT_EQ(fs::exists(szRejected), c.bRejected);
        if (c.bRejected) {
            EXPECT_EQ(ReadText(szRejected), "not audio at all");
            EXPECT_EQ(FileMode(szRejected), 0600u);
        }
    }
    // A second rejected file of the same name does not replace the first.
    std::string szAgain = Put("notes.xyz", "second");
    EXPECT_EQ(Load(szAgain, true), LPROCESS_FAILED);
    EXPECT_EQ(ReadText(RejectedFolder() + "/notes (2).xyz"), "second");
}

// Changes the working folder while it lives: a relative request is the only way to give a
// request a file name near the 255-byte limit of a name.
class InFolder {
public:
    explicit InFolder(const std::string& szFolder) : saved(fs::current_path()) {
        fs::current_path(szFolder);
    }
    ~InFolder() { fs::current_path(saved); }

private:
    fs::path saved;
};

// A folder that cannot be searched, for the record's name or for the input's place among the
// rejected files, fails the load and leaves a flagged input where it was.
TEST_F(LoadListTest, AFolderThatCannotBeSearchedFailsTheLoadAndKeepsTheInput) {
    // With a namesake already rejected the next free name, "name (2).xyz", is 256 bytes long.
    std::string szName = std::string(248, 'n') + ".xyz";
    std::string szInput = Put(szName, "not audio at all");
    WriteText(RejectedFolder() + "/" + szName, "earlier");
    {
        InFolder in(env.data() + "/in");
        EXPECT_EQ(Load(szName, true), LPROCESS_FAILED);
    }
    EXPECT_EQ(ReadText(szInput), "not audio at all");
    EXPECT_EQ(ReadText(RejectedFolder() + "/" + szName), "earlier");

    // "Current" replaced by a link to itself: no record can be named.
    fs::remove_all(CurrentFolder());
    fs::create_directory_symlink("Current", CurrentFolder());
    std::string szWave = PutPcm("a.wav", 8000, 1, 16);
    std::string szBytes = ReadText(szWave);
    EXPECT_EQ(Load(szWave, true), LPROCESS_FAILED);
    EXPECT_EQ(ReadText(szWave), szBytes);
    EXPECT_FALSE(fs::exists(RejectedFolder() + "/a.wav"));
}

// Takes the record's audio away as soon as the copy reports it whole, as a write that never
// reaches the disk would.
class LosingController : public TestController {
public:
    explicit LosingController(std::string szWav) : szLost(std::move(szWav)) {}
    void SetProgress(double dFraction) override {
        TestController::SetProgress(dFraction);
        if (dFraction >= 1.0) {
            fs::remove(szLost);
        }
    }

private:
    std::string szLost;
};

// A flagged input goes only once the record's audio is known to be on disk: audio that cannot
// be synced fails the load and keeps the input for the next load, which reuses the record.
TEST_F(LoadListTest, AFlaggedInputGoesOnlyOnceTheRecordAudioIsOnDisk) {
    std::string szPath = PutPcm("a.wav", 8000, 1, 16);
    std::string szBytes = ReadText(szPath);
    LosingController losing(Record(1) + ".wav");
    LoadListItem item;
    ASSERT_TRUE(MakeLoadListItem(szPath, true, item));
    EXPECT_EQ(Process(losing, item), LPROCESS_FAILED);
    EXPECT_EQ(ReadText(szPath), szBytes);
    EXPECT_EQ(Key(1, "loadcomplete"), "false");
    EXPECT_TRUE(window.completed.empty());

    ASSERT_EQ(Load(szPath, true), LPROCESS_SUCCEEDED);
    EXPECT_FALSE(fs::exists(szPath));
    EXPECT_EQ(ReadText(Record(1) + ".wav"), szBytes);
    EXPECT_EQ(RecordCount(), 1u);

    // Found already loaded, the input goes only when that record's audio is on disk too.
    std::string szKept = PutPcm("b.wav", 8000, 1, 16);
    ASSERT_EQ(Load(szKept), LPROCESS_SUCCEEDED);
    fs::remove(Record(2) + ".wav");
    EXPECT_EQ(Load(szKept, true), LPROCESS_FAILED);
    EXPECT_TRUE(fs::exists(szKept));
    EXPECT_EQ(RecordCount(), 2u);
}

TEST_F(LoadListTest, RequestsThatCreateNoRecord) {
    EXPECT_EQ(Load(Input("missing.wav"), true), LPROCESS_FAILED);
    EXPECT_FALSE(fs::exists(CurrentFolder() + "/00000001.dat"));
    EXPECT_TRUE(window.added.empty());
    LoadListItem item;
    EXPECT_FALSE(MakeLoadListItem("/" + std::string(259, 'x'), false, item));
    EXPECT_TRUE(MakeLoadListItem("/" + std::string(258, 'x'), false, item));
}

// A record cannot keep a path with a line break in its "loadfile": such a path is refused as a
// request, and one that reaches the load all the same (a queue file written before) fails and
// keeps its input, with no record that a later load would not find again.
TEST_F(LoadListTest, APathWithALineBreakIsNeverLoaded) {
    for (const char* szName : {"line\nbreak.wav", "carriage\rreturn.wav"}) {
        SCOPED_TRACE(szName);
        std::string szPath = PutPcm(szName, 8000, 1, 16);
        LoadListItem item;
        EXPECT_FALSE(MakeLoadListItem(szPath, true, item));
        std::memcpy(item.szLoadFilePath, szPath.c_str(), szPath.size() + 1);
        item.bDeleteOriginal = 1;
        EXPECT_EQ(Process(controller, item), LPROCESS_FAILED);
        EXPECT_TRUE(fs::exists(szPath));
    }
    EXPECT_EQ(RecordCount(), 0u);
    EXPECT_TRUE(window.completed.empty());
}

// A data folder whose record or rejected-file paths would be longer than a path may be: such a
// path is refused, never cut into another (a cut record name is its own audio file), and a flagged
// input stays where it is.
TEST_F(LoadListTest, PathsTooLongForTheDataFolderAreRefusedAndTheInputKept) {
    TempFolder inputs;
    TempFolder base;
    ASSERT_LT(base.path().size(), 200u);
    auto useDataFolder = [&](size_t nLength) {
        setenv("ORVANTA_DATA_DIR",
               (base / std::string(nLength - base.path().size() - 1, 'd')).c_str(), 1);
        DataFoldersReset();
    };
    struct Case {
        size_t nDataLength;  // "/Current/00000001.dat" adds 21
        int nResult;
    } cases[] = {{238, LPROCESS_SUCCEEDED}, {239, LPROCESS_FAILED}, {242, LPROCESS_FAILED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nDataLength);
        useDataFolder(c.nDataLength);
        std::string szPath = inputs / "a.wav";
        WaveBytes(szPath, LWaveFile::OpenSinkPCM(szPath, 8000, 0, 16, 1), 20000);
        std::string szBytes = ReadText(szPath);
        EXPECT_EQ(Load(szPath, true), c.nResult);
        EXPECT_EQ(fs::exists(szPath), c.nResult != LPROCESS_SUCCEEDED);
        EXPECT_EQ(LoadedRecordsOf(szPath).size(), c.nResult == LPROCESS_SUCCEEDED ? 1u : 0u);
        if (c.nResult == LPROCESS_SUCCEEDED) {
            EXPECT_EQ(ReadText(CurrentFolder() + "/00000001.wav"), szBytes);
        } else {
            EXPECT_TRUE(fs::is_empty(CurrentFolder()));
        }
    }
    // The record fits, the input's place among the rejected files ("/Rejected/" + 30) does not.
    useDataFolder(230);
    std::string szOdd = inputs / (std::string(26, 'x') + ".xyz");
    WriteText(szOdd, "not audio at all");
    EXPECT_EQ(Load(szOdd, true), LPROCESS_FAILED);
    EXPECT_EQ(ReadText(szOdd), "not audio at all");
    EXPECT_TRUE(fs::is_empty(RejectedFolder()));
}

TEST_F(LoadListTest, RecordNumbersWrapAtOneHundredMillion) {
    SettingsWriteInt(SettingsFile(), "settings", "number", 100000000);
    ASSERT_EQ(Load(PutPcm("a.wav", 8000, 1, 16)), LPROCESS_SUCCEEDED);
    EXPECT_TRUE(fs::exists(CurrentFolder() + "/00000000.dat"));
    EXPECT_EQ(SettingsReadInt(SettingsFile(), "settings", "number", 0), 100000001);
}

// A counter that was reset, or went negative, never names a dictation already in the list.
TEST_F(LoadListTest, ANewRecordNeverTakesTheNumberOfAnExistingOne) {
    ASSERT_EQ(Load(PutPcm("first.wav", 8000, 1, 16)), LPROCESS_SUCCEEDED);
    const std::string szFirstAudio = ReadText(Record(1) + ".wav");
    SettingsWriteInt(SettingsFile(), "settings", "number", 1);
    ASSERT_EQ(Load(PutPcm("second.wav", 11025, 1, 16)), LPROCESS_SUCCEEDED);
    EXPECT_EQ(ReadText(Record(1) + ".wav"), szFirstAudio);
    EXPECT_EQ(Key(1, "loadfile"), Input("first.wav"));
    EXPECT_EQ(Key(2, "loadfile"), Input("second.wav"));

    SettingsWriteInt(SettingsFile(), "settings", "number", -5);
    ASSERT_EQ(Load(PutPcm("third.wav", 8000, 1, 16)), LPROCESS_SUCCEEDED);
    EXPECT_EQ(LoadedRecordsOf(Input("third.wav")),
              std::vector<std::string>{CurrentFolder() + "/99999995.dat"});
}

TEST_F(LoadListTest, TheQueueWorksOffItsRequestsWithProgressWithinRange) {
    LoadList list;
    std::string szQueue = env.data() + "/" + kLoadListFile;
    list.SetListFilePath(szQueue);
    std::vector<std::string> paths;
    for (int i = 0; i < 4; i++) {
        paths.push_back(PutPcm("q" + std::to_string(i) + ".wav", 8000, 1, 16));
        ASSERT_TRUE(list.AddFile(paths.back(), i % 2 == 0));
    }
    for (int i = 0; i < 500 && list.IsRunning(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(list.IsRunning());
    EXPECT_EQ(fs::file_size(szQueue), 0u);
    for (size_t i = 0; i < paths.size(); i++) {
        EXPECT_EQ(LoadedRecordsOf(paths[i]).size(), 1u) << paths[i];
        EXPECT_EQ(fs::exists(paths[i]), i % 2 == 1);
    }
    std::lock_guard lock(window.mutex);
    EXPECT_EQ(window.completed.size(), 4u);
    ASSERT_FALSE(window.percents.empty());
    for (int nPercent : window.percents) {
        EXPECT_GE(nPercent, 0);
        EXPECT_LE(nPercent, 100);
    }
}

}  // namespace
