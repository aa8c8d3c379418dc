// orvanta-cli load, dct-header and save-dct as a user runs them, and the load queue surviving a
// loading process that is killed at random moments.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliCommand.h"
#include "codecs/LWaveFile.h"
#include "loading/LProcessList.h"
#include "loading/LoadList.h"
#include "platform/SingleInstance.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FileHelpers.h"
#include "runtime/FileModes.h"
#include "runtime/FilePaths.h"
#include "runtime/Settings.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCli = ORVANTA_BINARY_DIR "/src/cli/orvanta-cli";

class LoadCli : public testing::Test {
protected:
    // Starts orvanta-cli with the test's data folders; answers its process id.
    pid_t Spawn(const std::vector<std::string>& words) {
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv{const_cast<char*>(kCli)};
            for (const std::string& szWord : words) {
                argv.push_back(const_cast<char*>(szWord.c_str()));
            }
            argv.push_back(nullptr);
            if (freopen("/dev/null", "w", stdout) == nullptr ||
                freopen("/dev/null", "w", stderr) == nullptr) {
                _exit(126);
            }
            execv(kCli, argv.data());
            _exit(127);
        }
        return pid;
    }
    // Runs to the end; answers the exit code.
    static int ExitCode(pid_t pid) {
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    int Run(const std::vector<std::string>& words) { return ExitCode(Spawn(words)); }
    std::string Output(const std::string& szArgs) {
        return RunCommandLine(std::string(kCli) + " " + szArgs + " 2>/dev/null").szOut;
    }
    std::string MakeWave(const std::string& szName, int nSeconds,
                         const std::string& szFolder = DataFolder()) {
        std::string szPath = szFolder + "/" + szName;
        std::string szCommand = "sox -D -n -r 16000 -c 2 -b 16 " + szPath + " synth " +
                                std::to_string(nSeconds) + " sine 300-3000 2>/dev/null";
        EXPECT_EQ(std::system(szCommand.c_str()), 0);
        return szPath;
    }

    // Waits for the CLI at the running window's socket.
    static std::unique_ptr<LRunArgumentsRequest> AcceptStart(LRunArgumentsServer& server) {
        pollfd poller{server.ListenHandle(), POLLIN, 0};
        return poll(&poller, 1, 10000) == 1 ? server.Accept() : nullptr;
    }
    DataFolderEnv env;
};

TEST_F(LoadCli, LoadPrintsEachRecordAndSaveDctRoundTrips) {
    std::string szWave = MakeWave("a.wav", 1);
    EXPECT_EQ(Output("load " + szWave), szWave + "\t" + CurrentFolder() + "/00000001.dat\n");
    EXPECT_EQ(Run({"load", env.data() + "/missing.wav"}), 1);
    EXPECT_EQ(Run({"load"}), 2);

    SettingsWriteString(CurrentFolder() + "/00000001.dat", "file", "sendername", "Ann Author");
    SettingsWriteString(CurrentFolder() + "/00000001.dat", "file", "priority", "80");
    std::string szDct = env.data() + "/a.dct";
    ASSERT_EQ(Run({"save-dct", CurrentFolder() + "/00000001.dat", szDct}), 0);
    std::string szHeader = Output("dct-header " + szDct);
    EXPECT_NE(szHeader.find("name: a\n"), std::string::npos) << szHeader;
    EXPECT_NE(szHeader.find("sendername: Ann Author\n"), std::string::npos) << szHeader;
    EXPECT_NE(szHeader.find("encrypted: no\n"), std::string::npos) << szHeader;
    EXPECT_NE(szHeader.find("priority: 80\n"), std::string::npos) << szHeader;
    EXPECT_EQ(Run({"dct-header", szWave}), 1);

    ASSERT_EQ(Run({"load", szDct, "--delete"}), 0);
    EXPECT_FALSE(fs::exists(szDct));
    // The track is kept as it came; the playable copy carries the same samples.
    EXPECT_TRUE(ReadText(CurrentFolder() + "/00000002_1.owf") == ReadText(szWave));
    std::string szPlayable = ReadText(CurrentFolder() + "/00000002.wav");
    EXPECT_TRUE(szPlayable.ends_with(ReadText(szWave).substr(44)));
}

// Dictations are confidential: every file a load leaves in the data folder (record, audio, kept
// track, attachment, queue, settings) is the user's alone. A container or a conversion written
// elsewhere is the user's to share, and keeps the umask.
TEST_F(LoadCli, LoadsArePrivateAndOutputsKeepTheUmask) {
    ScopedUmask mask(022);
    TempFolder outside;
    const std::string szWave = MakeWave("memo.wav", 1, outside.path());
    ASSERT_EQ(Run({"load", szWave}), 0);
    const std::string szDat = CurrentFolder() + "/00000001.dat";
    ASSERT_TRUE(FileWriteText(CurrentFolder() + "/00000001Brief.txt", "attached"));
    ASSERT_TRUE(SettingsWriteString(szDat, "attachments", "count", "1"));
    ASSERT_TRUE(SettingsWriteString(szDat, "attachments", "0", "Brief.txt"));
    const std::string szDct = outside / "memo.dct";
    ASSERT_EQ(Run({"save-dct", szDat, szDct}), 0);
    ASSERT_EQ(Run({"load", szDct}), 0);
    EXPECT_EQ(ReadText(CurrentFolder() + "/00000002Brief.txt"), "attached");
    EXPECT_TRUE(fs::exists(CurrentFolder() + "/00000002_1.owf"));
    EXPECT_TRUE(fs::exists(DataFolder() + "/" + kLoadListFile));
    EXPECT_EQ(NotPrivate(env.data()), std::vector<std::string>{});

    const std::string szConverted = outside / "converted.wav";
    ASSERT_EQ(Run({"convert", szWave, szConverted}), 0);
    EXPECT_EQ(FileMode(szDct), 0644u);
    EXPECT_EQ(FileMode(szConverted), 0644u);
}

// A disk that fills up during save-dct leaves the file already at the target as it was.
TEST_F(LoadCli, SaveDctOnAFullDiskKeepsTheEarlierFile) {
    ASSERT_EQ(Run({"load", MakeWave("a.wav", 1)}), 0);
    const std::string szFolder = env.data() + "/out";
    fs::create_directory(szFolder);
    const std::string szDct = szFolder + "/a.dct";
    WriteText(szDct, "earlier");
    const CommandOutput result =
        RunCommandLine("trap '' XFSZ; ulimit -f 8; " + std::string(kCli) + " save-dct " +
                       CurrentFolder() + "/00000001.dat " + szDct + " 2>&1");
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.szOut.find("orvanta-cli: cannot write " + szDct + "\n"), std::string::npos)
        << result.szOut;
    EXPECT_EQ(ReadText(szDct), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(szFolder), fs::directory_iterator()), 1);
}

// The record of an earlier version does not answer for a version that cannot be loaded.
TEST_F(LoadCli, ANewVersionThatCannotBeLoadedIsReportedAsNotLoaded) {
    std::string szWave = MakeWave("broken.wav", 1);
    ASSERT_EQ(Run({"load", szWave}), 0);
    WriteText(szWave, "RIFF....WAVEjunk");
    fs::last_write_time(szWave, fs::last_write_time(szWave) + std::chrono::seconds(5));
    EXPECT_EQ(Output("load " + szWave), "");
    EXPECT_EQ(Run({"load", szWave}), 1);
}

// A container of a few kilobytes whose track's header promises a gigabyte of samples.
TEST_F(LoadCli, ATrackPromisingMoreThanItHoldsDoesNotFillTheDisk) {
    std::string szWave = MakeWave("promise.wav", 1);
    std::string szBytes = ReadText(szWave);
    size_t iData = szBytes.find("data");
    ASSERT_NE(iData, std::string::npos);
    szBytes.replace(iData + 4, 4, std::string("\x00\x00\x00\x40", 4));
    WriteText(szWave, szBytes);
    ASSERT_EQ(Run({"load", szWave}), 0);
    std::string szDct = env.data() + "/promise.dct";
    ASSERT_EQ(Run({"save-dct", CurrentFolder() + "/00000001.dat", szDct}), 0);
    ASSERT_EQ(Run({"load", szDct}), 0);
    std::vector<std::string> records = LoadedRecordsOf(szDct);
    ASSERT_EQ(records.size(), 1u);
    std::string szPlayable = _ApplyNewFileExtension(records[0], ".wav");
    EXPECT_LT(fs::file_size(szPlayable), 2 * szBytes.size());  // the samples, not the promise
}

// A record cannot keep a name with a line break: the file is refused before anything is loaded
// and stays, also with --delete.
TEST_F(LoadCli, AFileNameWithALineBreakIsRefusedAndKept) {
    std::string szOdd = env.data() + "/line\nbreak.wav";
    fs::rename(MakeWave("odd.wav", 1), szOdd);
    EXPECT_EQ(Run({"load", szOdd, "--delete"}), 1);
    EXPECT_TRUE(fs::exists(szOdd));
    EXPECT_TRUE(fs::is_empty(CurrentFolder()));
}

TEST_F(LoadCli, AQueueThatFailedTwiceIsAbandoned) {
    std::string szLeft = MakeWave("left.wav", 1);
    std::string szNew = MakeWave("new.wav", 1);
    LProcessListFile queue(sizeof(LoadListItem));
    queue.SetPath(env.data() + "/" + kLoadListFile);
    LoadListItem item;
    ASSERT_TRUE(MakeLoadListItem(szLeft, false, item));
    ASSERT_TRUE(queue.Append(&item));
    queue.Resume();  // two starts that never finished the item
    queue.Resume();
    ASSERT_EQ(Run({"load", szNew}), 0);
    EXPECT_TRUE(LoadedRecordsOf(szLeft).empty());
    EXPECT_EQ(LoadedRecordsOf(szNew).size(), 1u);
}

// An Orvanta running on the data folder, as far as a start can tell: its socket.
TEST_F(LoadCli, ARunningOrvantaIsHandedTheFilesAndDeleteWaitsUntilItCloses) {
    std::string szWave = MakeWave("b.wav", 1);
    LRunArgumentsServer server(DataFolder());
    ASSERT_TRUE(server.IsListening());
    auto output = std::async(std::launch::async, [&] { return Output("load " + szWave); });
    std::unique_ptr<LRunArgumentsRequest> pRequest = AcceptStart(server);
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(pRequest->Arguments(), (std::vector<std::string>{"orvanta-cli", szWave}));
    pRequest->Acknowledge();
    EXPECT_EQ(output.get(), "handed to the running Orvanta\n");

    // A start carries no permission to delete: refused, the file kept, nothing loaded.
    EXPECT_EQ(Run({"load", szWave, "--delete"}), 1);
    EXPECT_EQ(server.Accept(), nullptr);
    EXPECT_TRUE(fs::exists(szWave));
    EXPECT_TRUE(LoadedRecordsOf(szWave).empty());
}

// A window that closes before taking the files is asked again, as a second start does: gone by
// then, it leaves the files to the CLI; still there and refusing, the CLI says so.
TEST_F(LoadCli, FilesAWindowDidNotTakeAreLoadedHereOrReported) {
    std::string szWave = MakeWave("c.wav", 1);
    auto server = std::make_unique<LRunArgumentsServer>(DataFolder());
    pid_t pid = Spawn({"load", szWave});
    std::unique_ptr<LRunArgumentsRequest> pDropped = AcceptStart(*server);
    ASSERT_NE(pDropped, nullptr);
    server.reset();
    pDropped.reset();
    EXPECT_EQ(ExitCode(pid), 0);
    EXPECT_EQ(LoadedRecordsOf(szWave).size(), 1u);

    std::string szOther = MakeWave("d.wav", 1);
    server = std::make_unique<LRunArgumentsServer>(DataFolder());
    pid = Spawn({"load", szOther});
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(AcceptStart(*server), nullptr);  // dropped without acknowledgement
    }
    EXPECT_EQ(ExitCode(pid), 1);
    EXPECT_TRUE(LoadedRecordsOf(szOther).empty());
}

// The loading process dies (SIGKILL) at random moments and is started again with the same
// batch; in the end every file has exactly one complete record whose audio is the whole file.
TEST_F(LoadCli, KilledLoadsResumeAndLoadEveryFileExactlyOnce) {
    std::vector<std::string> words{"load", "--delete"};
    std::vector<std::string> files;
    std::vector<std::string> contents;
    for (int i = 0; i < 8; i++) {
        files.push_back(MakeWave("batch" + std::to_string(i) + ".wav", 50 + i));
        contents.push_back(ReadText(files.back()));
        words.push_back(files.back());
    }
    const unsigned uSeed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(uSeed));
    std::mt19937 random(uSeed);
    // The batch takes some 60 ms here: each round gets through a file or two before it dies.
    std::uniform_int_distribution<int> delayMs(1, 25);
    int nKilled = 0;
    for (int nRound = 0; nRound < 12; nRound++) {
        pid_t pid = Spawn(words);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(pid, SIGKILL);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        nKilled += WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL;
    }
    EXPECT_GT(nKilled, 0);  // some rounds died while loading
    // A batch whose inputs are all gone has nothing left to queue: load the rest.
    std::vector<std::string> left{"load", "--delete"};
    for (const std::string& szFile : files) {
        if (fs::exists(szFile)) {
            left.push_back(szFile);
        }
    }
    if (left.size() > 2) {
        ASSERT_EQ(Run(left), 0);
    }
    for (size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(files[i]);
        std::vector<std::string> records = LoadedRecordsOf(files[i]);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(ReadText(_ApplyNewFileExtension(records[0], ".wav")) == contents[i]);
        EXPECT_FALSE(fs::exists(files[i]));
    }
    // A killed load's record is reused by the next run, so none is left incomplete.
    size_t nRecords = 0;
    for (const auto& entry : fs::directory_iterator(CurrentFolder())) {
        if (entry.path().extension() == ".dat") {
            nRecords++;
            EXPECT_TRUE(SettingsReadBool(entry.path(), "file", "loadcomplete", false))
                << entry.path();
        }
    }
    EXPECT_EQ(nRecords, files.size());
}

}  // namespace
