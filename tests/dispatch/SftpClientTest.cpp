#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FtpRecordingController.h"
#include "FtpTestServer.h"
#include "SshTestServer.h"
#include "dispatch/IncomingFtpClient.h"
#include "dispatch/LFileTransferProtocol.h"
#include "loading/BGLoadTestSupport.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

class SftpClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Listening())
            << "OpenSSH's sshd (openssh-server) did not start: " << server.Log();
        fs::create_directories(root / "in");
    }

    SshTestServer server;
    ScopedEnv home{"HOME", server.Home()};
    TempFolder root;
};

TEST_F(SftpClient, EveryOperationWorksOverSsh) {
    WriteText(root / "in/report.dct", "report");
    WriteText(root / "in/letter.wav", "letter");
    fs::create_directories(root / "in/sub.dct");
    LFileTransferProtocol ftp;
    ASSERT_TRUE(ftp.LogOnServer(server.Url(), SshTestServer::User(), ""));
    ASSERT_TRUE(ftp.SetCurrentDirectory(root / "in"));
    EXPECT_FALSE(ftp.SetCurrentDirectory("nowhere"));
    std::vector<FtpDirEntry> entries = ftp.List("*.dct");
    EXPECT_EQ(EntryNames(entries), (std::vector<std::string>{"report.dct", "sub.dct"}));
    EXPECT_GT(ftp.GetFileDate("report.dct"), 0);

    ASSERT_TRUE(ftp.GetFile("report.dct", root / "copy.dct"));
    EXPECT_EQ(ReadText(root / "copy.dct"), "report");
    ASSERT_TRUE(ftp.PutFile(root / "copy.dct", "with \"quotes\" and spaces.dct"));
    EXPECT_EQ(ReadText(root / "in/with \"quotes\" and spaces.dct"), "report");
    EXPECT_TRUE(ftp.RenameFile("letter.wav", "letter_.wav_pc1"));
    EXPECT_TRUE(fs::exists(root / "in/letter_.wav_pc1"));
    EXPECT_TRUE(ftp.DeleteFile("letter_.wav_pc1"));
    EXPECT_FALSE(fs::exists(root / "in/letter_.wav_pc1"));
    EXPECT_FALSE(ftp.DeleteFile("letter_.wav_pc1"));
}

TEST_F(SftpClient, AnUnknownServerKeyIsRefused) {
    server.TrustHost(false);
    LFileTransferProtocol ftp;
    EXPECT_FALSE(ftp.LogOnServer(server.Url(), SshTestServer::User(), ""));
}

TEST_F(SftpClient, TheIncomingLoaderFetchesOneFileAtATime) {
    using namespace bgloadtest;
    DataFolderEnv env;
    WriteText(root / "in/old.wav", "old");
    SetWriteTime(root / "in/old.wav", 1000000000);
    WriteText(root / "in/new.wav", "new");
    SetSources({{INCOMING_TYPE_FTP, INCOMING_MANUAL_ONE, "", server.Url(), SshTestServer::User(),
                 "", root / "in"}});
    IncomingStatusState state;
    Poller poller(state, &IncomingFtpClient::Make, "Desk 3");
    PassResult pass = RunLoadNowPass(poller);
    EXPECT_EQ(pass.contents, std::vector<std::string>{"old"});
    EXPECT_TRUE(pass.errors.empty());
    EXPECT_EQ(FolderFileNames(root / "in"), std::vector<std::string>{"new.wav"});
}

}  // namespace
