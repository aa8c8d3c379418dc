#include <gtest/gtest.h>

#include <filesystem>

#include "FtpRecordingController.h"
#include "FtpTestServer.h"
#include "VsftpdTestServer.h"
#include "dispatch/IncomingFtpClient.h"
#include "dispatch/LFileTransferProtocol.h"
#include "loading/BGLoadTestSupport.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

// Explicit TLS on the control and the data connections, against vsftpd, which refuses anything
// in the clear and offers no MLSD (so listings come from LIST over TLS).
class FtpsClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Listening()) << "vsftpd did not start";
        fs::create_directories(server.Root() + "/in");
    }
    std::string In(const std::string& szName) const { return server.Root() + "/in/" + szName; }

    VsftpdTestServer server;
    ScopedEnv trust{"SSL_CERT_FILE", server.Certificate()};
    TempFolder local;
};

TEST_F(FtpsClient, EveryOperationWorksOverTls) {
    std::string data(300000, '\0');
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>(i * 7);
    }
    WriteText(In("report.dct"), data);
    LFileTransferProtocol ftp;
    ASSERT_TRUE(ftp.LogOnServerPath(server.Url() + "/in"));
    EXPECT_EQ(EntryNames(ftp.List("*.dct")), std::vector<std::string>{"report.dct"});
    EXPECT_GT(ftp.GetFileDate("report.dct"), 0);

    FtpRecordingController controller;
    ASSERT_EQ(ProcessFtpDownload(controller, "report.dct", local / "report.dct", ftp),
              LPROCESS_SUCCEEDED);
    EXPECT_TRUE(ReadText(local / "report.dct") == data);
    EXPECT_DOUBLE_EQ(controller.progress.back(), 1.0);
    ASSERT_EQ(ProcessFtpUpload(controller, "copy.dct", local / "report.dct", ftp),
              LPROCESS_SUCCEEDED);
    EXPECT_TRUE(ReadText(In("copy.dct")) == data);
    EXPECT_TRUE(ftp.RenameFile("copy.dct", "copy_.dct_pc1"));
    EXPECT_TRUE(ftp.DeleteFile("copy_.dct_pc1"));
    EXPECT_FALSE(fs::exists(In("copy_.dct_pc1")));
}

TEST_F(FtpsClient, AnUntrustedCertificateEndsTheLogOn) {
    ScopedEnv systemStore("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt");
    LFileTransferProtocol ftp;
    EXPECT_FALSE(ftp.LogOnServer(server.Url()));
}

TEST_F(FtpsClient, TheIncomingLoaderFetchesOverTls) {
    using namespace bgloadtest;
    DataFolderEnv env;
    WriteText(In("letter.wav"), "letter");
    SetSources({{INCOMING_TYPE_FTP, INCOMING_MANUAL_ONE, "", server.Url(), "", "", "in"}});
    IncomingStatusState state;
    Poller poller(state, &IncomingFtpClient::Make, "Desk 3");
    PassResult pass = RunLoadNowPass(poller);
    EXPECT_EQ(pass.contents, std::vector<std::string>{"letter"});
    EXPECT_TRUE(pass.errors.empty());
    EXPECT_TRUE(FolderFileNames(server.Root() + "/in").empty());
}

}  // namespace
