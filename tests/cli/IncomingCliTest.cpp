// orvanta-cli poll and status-files as an administrator runs them: sources from the data
// folder's store, real folders and a real FTP server.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/CliCommand.h"
#include "dispatch/FtpTestServer.h"
#include "loading/BGLoadTestSupport.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "transport/TransportFakes.h"

namespace {

namespace fs = std::filesystem;
using namespace bgloadtest;

const std::string kCli = ORVANTA_BINARY_DIR "/src/cli/orvanta-cli";

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class IncomingCli : public ::testing::Test {
protected:
    CommandOutput Cli(const std::string& szArguments) {
        return RunCommandLine(kCli + " " + szArguments + " 2>&1");
    }

    DataFolderEnv env;
    TempFolder incoming;
};

TEST_F(IncomingCli, PollLoadsFromAFolderAndPublishesTheStatusFiles) {
    SetSources({{INCOMING_TYPE_FOLDER, INCOMING_MANUAL_ONE, incoming.path()}});
    WriteTestWav(incoming / "letter.wav", 500);
    WriteTestWav(incoming / "memo.wav", 500);
    SetWriteTime(incoming / "letter.wav", 1000000000);
    WriteText(CurrentFolder() + "/00000050.dat", "[file]\nsenderid=42\nnumber=7\n");
    CommandOutput status = Cli("status-files");
    EXPECT_EQ(status.nExit, 0);
    EXPECT_EQ(status.szOut, StatusFolder() + "/s0000042.sta\n");

    CommandOutput poll = Cli("poll --computer 'Desk 3'");
    EXPECT_EQ(poll.nExit, 0);
    EXPECT_EQ(poll.szOut, "loaded letter.wav -> 00000001.dat\n");
    EXPECT_TRUE(fs::exists(CurrentFolder() + "/00000001.wav"));
    EXPECT_EQ(Sorted(FolderFileNames(incoming.path())),
              (std::vector<std::string>{"memo.wav", "s0000042-Desk 3.sta", "s0000042.sta"}));

    poll = Cli("poll --loop 2 --wait 10");
    EXPECT_EQ(poll.nExit, 0);
    EXPECT_EQ(poll.szOut, "loaded memo.wav -> 00000002.dat\n");
}

TEST_F(IncomingCli, PollFetchesFromAnFtpServerAndSaysWhatWentWrong) {
    TempFolder root;
    fs::create_directories(root / "in");
    FtpTestServer server(root.path(), {"--user", "pool:s3cret"});
    ASSERT_GT(server.Port(), 0);
    WriteTestWav(root / "in/dictation.wav", 500);
    // The manual source comes first: an automatic source that delivers ends the Load Now.
    SetSources({{INCOMING_TYPE_FTP, INCOMING_MANUAL_ALL, "", server.Url(), "pool", "wrong", "in"},
                {INCOMING_TYPE_FTP, INCOMING_AUTOMATIC, "", server.Url(), "pool", "s3cret", "in"}});
    CommandOutput poll = Cli("poll");
    EXPECT_EQ(poll.nExit, 0);
    // The message goes to standard error, the record to standard output.
    EXPECT_NE(poll.szOut.find("orvanta-cli: Cannot log onto the FTP server \"" + server.Url() +
                              "\". The server may be having problems. Otherwise please check "
                              "you have entered the server name and any required user and "
                              "password correctly.\n"),
              std::string::npos)
        << poll.szOut;
    EXPECT_NE(poll.szOut.find("loaded dictation.wav -> 00000001.dat\n"), std::string::npos);
    EXPECT_TRUE(FolderFileNames(root / "in").empty());
}

TEST_F(IncomingCli, UsageErrors) {
    for (const char* szArguments :
         {"poll --loop 0", "poll --loop", "poll --wait x", "poll extra", "status-files extra"}) {
        EXPECT_EQ(Cli(szArguments).nExit, 2) << szArguments;
    }
}

}  // namespace
