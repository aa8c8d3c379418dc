/*
 * Runs the background loader against a local FTP test server whose root holds an "in" directory.
 * It checks how each load mode fetches, locks, renames and deletes waiting files, publishes status
 * files and reports log-on errors. A test configures one incoming source through UseSource, builds
 * a Poller for a named computer and drives passes by hand with RunPass, calling LoadNow first for
 * manual sources. Arrive back-dates each file's write time so that ordering by age can be checked.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <thread>

#include "FtpRecordingController.h"
#include "FtpTestServer.h"
#include "dispatch/IncomingFtpClient.h"
#include "loading/BGLoadTestSupport.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"

namespace {

namespace fs = std::filesystem;
using namespace bgloadtest;

long long Now() {
    return static_cast<long long>(std::time(nullptr));
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> NamesOf(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& szPath : paths) {
        names.push_back(fs::path(szPath).filename().string());
    }
    return names;
}

class BGLoadFtp : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "in");
        StartServer({});
    }
    void StartServer(std::vector<std::string> options) {
        // Every server accepts the user pool with this password, which UseSource passes by
        // default.
        options.insert(options.end(), {"--user", "pool:s3cret"});
        // The old server is stopped before the new one starts on the same root folder.
        server.reset();
        server = std::make_unique<FtpTestServer>(root.path(), options);
        // A port of zero or less means the server did not come up.
        ASSERT_GT(server->Port(), 0);
    }
    void UseSource(int nLoadMode, const std::string& szPassword = "s3cret",
                   const std::string& szDir = "in") {
        SetSources({{INCOMING_TYPE_FTP, nLoadMode, "", server->Url(), "pool", szPassword, szDir}});
    }
    void Arrive(const std::string& szName, const std::string& data, long long nAgeS) {
        WriteText(root / ("in/" + szName), data);
        // Now() minus nAgeS makes the file nAgeS seconds old. For example, 600 makes it ten
        // minutes old.
        SetWriteTime(root / ("in/" + szName), Now() - nAgeS);
    }
    std::vector<std::string> Waiting() { return Sorted(FolderFileNames(root / "in")); }
    std::unique_ptr<Poller> MakePoller(const std::string& szComputer = "Pool PC 7") {
        return std::make_unique<Poller>(state, &IncomingFtpClient::Make, szComputer);
    }
    std::vector<std::string> LoadNow(Poller& poller) {
        size_t nBefore = poller.Queued().size();
        poller.loader.LoadNow();
        poller.loader.RunPass(controller);
        std::vector<std::string> queued = poller.Queued();
        // Only the names queued by this pass are answered. For example, with one entry queued
        // before and two after, only the last name is returned.
        return NamesOf({queued.begin() + static_cast<long>(nBefore), queued.end()});
    }

    DataFolderEnv env;
    TempFolder root;
    std::unique_ptr<FtpTestServer> server;
    IncomingStatusState state;
    FtpRecordingController controller;
};

TEST_F(BGLoadFtp, OneAtATimeRenamesDownloadsAndDeletesAndPublishesStatus) {
    UseSource(INCOMING_MANUAL_ONE);
    Arrive("old.wav", "old wave", 600);
    Arrive("new.dct", "container", 60);
    Arrive("newer.wav", "newer wave", 30);
    // A status file waiting on the server. Loading uploads a copy of it with the computer name
    // added.
    WriteText(StatusFolder() + "/s0000007.sta", std::string(24, '\x07'));
    auto pPoller = MakePoller();

    // A plain pass without LoadNow fetches nothing for a manual source.
    pPoller->loader.RunPass(controller);
    EXPECT_TRUE(pPoller->Queued().empty());
    EXPECT_EQ(Waiting().size(), 3u) << "a manual source is neither fetched nor published to";

    // The .dct file comes first even though it is newer than old.wav. After it, the .wav files
    // come oldest first.
    EXPECT_EQ(LoadNow(*pPoller), std::vector<std::string>{"new.dct"});
    EXPECT_EQ(ReadText(pPoller->Queued()[0]), "container");
    // The status file now exists a second time, with " Pool PC 7" inserted before the extension
    // and the same 24 bytes.
    EXPECT_EQ(Waiting(), (std::vector<std::string>{"newer.wav", "old.wav", "s0000007-Pool PC 7.sta",
                                                   "s0000007.sta"}));
    EXPECT_EQ(ReadText(root / "in/s0000007-Pool PC 7.sta"), std::string(24, '\x07'));
    EXPECT_EQ(LoadNow(*pPoller), std::vector<std::string>{"old.wav"});
    EXPECT_EQ(LoadNow(*pPoller), std::vector<std::string>{"newer.wav"});
    EXPECT_TRUE(LoadNow(*pPoller).empty());
    EXPECT_TRUE(controller.errors.empty());
}

TEST_F(BGLoadFtp, ThisComputersLockedFilesAreRestoredAndFetchedOthersLeftAlone) {
    UseSource(INCOMING_MANUAL_ONE);
    // The locked name adds the computer name in lower case with spaces as underscores, so "Pool PC
    // 7" gives the suffix _pool_pc_7. Restoring strips only that suffix.
    Arrive("report_.dct_pool_pc_7", "mine", 600);
    // The suffix _pc9 belongs to another computer, so the file stays on the server untouched.
    Arrive("letter_.dct_pc9", "theirs", 600);
    auto pPoller = MakePoller("Pool PC 7");
    EXPECT_EQ(LoadNow(*pPoller), std::vector<std::string>{"report_.dct"});
    EXPECT_EQ(ReadText(pPoller->Queued()[0]), "mine");
    EXPECT_EQ(Waiting(), std::vector<std::string>{"letter_.dct_pc9"});
}

TEST_F(BGLoadFtp, LogOnAndDirectoryFailuresAreReportedWithTheirTexts) {
    UseSource(INCOMING_MANUAL_ONE, "wrong");
    auto pPoller = MakePoller();
    LoadNow(*pPoller);
    ASSERT_EQ(controller.errors.size(), 1u);
    EXPECT_EQ(controller.errors[0], "Cannot log onto the FTP server \"" + server->Url() +
                                        "\". The server may be having problems. Otherwise "
                                        "please check you have entered the server name and any "
                                        "required user and password correctly.");
    // The password is right now, but the directory does not exist, which adds a second, different
    // error.
    UseSource(INCOMING_MANUAL_ONE, "s3cret", "nowhere");
    LoadNow(*pPoller);
    ASSERT_EQ(controller.errors.size(), 2u);
    EXPECT_EQ(controller.errors[1], "Cannot find the directory \"nowhere\" on the FTP server.");
}

TEST_F(BGLoadFtp, AutomaticAllFilesFetchesEveryFileWhenDue) {
    // An automatic source is fetched by a plain pass without LoadNow. The .wav, .mp3 and .dct
    // files are taken, while the .txt file is left waiting.
    UseSource(INCOMING_AUTOMATIC);
    Arrive("a.wav", "a", 60);
    Arrive("b.mp3", "b", 60);
    Arrive("c.dct", "c", 60);
    Arrive("notes.txt", "left", 60);
    auto pPoller = MakePoller();
    pPoller->loader.RunPass(controller);
    EXPECT_EQ(Sorted(NamesOf(pPoller->Queued())),
              (std::vector<std::string>{"a.wav", "b.mp3", "c.dct"}));
    EXPECT_EQ(Waiting(), std::vector<std::string>{"notes.txt"});
    // The pass stores the time of its check in the source settings; five seconds of slack cover a
    // slow pass.
    EXPECT_GE(ReadIncomingSource(0).tLastCheck, Now() - 5);
}

// A poller killed in the middle of a download leaves the file under its locked name; the
// same computer's next pass gives it its extension back and loads it whole.
TEST_F(BGLoadFtp, AKilledDownloadIsRestoredAndLoadedByTheNextPass) {
    // Throttling to 65536 bytes per second makes the 1,000,000-byte download take about 15
    // seconds, which leaves time to kill it partway.
    StartServer({"--rate", "65536"});
    UseSource(INCOMING_MANUAL_ONE);
    std::string data(1000000, 'x');
    Arrive("big.wav", data, 60);
    // The killed poller runs in a forked child so that its death does not end the test. _exit
    // skips the destructors and exit handlers of the state the child inherited.
    pid_t child = fork();
    if (child == 0) {
        auto pPoller = MakePoller("Pool PC 7");
        FtpRecordingController own;
        pPoller->loader.LoadNow();
        pPoller->loader.RunPass(own);
        _exit(0);
    }
    bool bLocked = false;
    // Polls up to 200 times at 25 ms each, about 5 seconds, for the file to appear under its
    // locked name.
    for (int i = 0; i < 200 && !bLocked; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        bLocked = fs::exists(root / "in/big_.wav_pool_pc_7");
    }
    // A further 200 ms lets the download get under way before the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(bLocked);
    EXPECT_EQ(Waiting(), std::vector<std::string>{"big_.wav_pool_pc_7"});

    // The new unthrottled server listens on a new port. UseSource has to run again so that the
    // source takes the new URL.
    StartServer({});
    UseSource(INCOMING_MANUAL_ONE);
    auto pPoller = MakePoller("Pool PC 7");
    EXPECT_EQ(LoadNow(*pPoller), std::vector<std::string>{"big_.wav"});
    // A plain == avoids printing a megabyte of data if the contents differ.
    EXPECT_TRUE(ReadText(pPoller->Queued()[0]) == data);
    EXPECT_TRUE(Waiting().empty());
}

// Four typists poll one FTP directory: every file reaches exactly one of them, none is lost,
// and no partial copy is left anywhere.
TEST_F(BGLoadFtp, FourPollersLoadEveryFileExactlyOnce) {
    UseSource(INCOMING_MANUAL_ONE);
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        // Ages run from 0 to 49 seconds by i % 50, so many files share an age.
        Arrive("f" + std::to_string(i) + ".wav", Dictation(i), i % 50);
    }
    std::vector<std::unique_ptr<Poller>> pollers;
    for (int i = 0; i < 4; ++i) {
        pollers.push_back(MakePoller("PC" + std::to_string(i)));
    }
    ExpectEachDictationLoadedOnce(pollers, root / "in", kFiles);
}

}  // namespace
