// orvanta-cli dispatch and forward as a script runs them: the built binary on a private data
// folder against the mail and FTP servers of the tests.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/CliCommand.h"
#include "dispatch/FtpTestServer.h"
#include "dispatch/SmtpTestServer.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int nExit;
    std::string szErr;
};

class MailCli : public ::testing::Test {
protected:
    MailCli() {
        fs::create_directories(szCurrent);
        WriteText(szDat,
                  "[file]\nname=Letter\nsenderid=12\nnumber=34\nsenderemail=smith@example.org\n"
                  "status=List 1 of 1\n[attachments]\ncount=1\n0=report.doc\n");
        WriteText(szCurrent + "/00000001.wav", "RIFF wave bytes");
        WriteText(szCurrent + "/00000001.txt", "Typed work");
        WriteText(szCurrent + "/00000001report.doc", "the report");
    }

    void UseServer(int port) {
        WriteText(szData + "/registry.ini",
                  "[Email]\nUseMAPI=0\nMailSMTPHost=127.0.0.1\nMailSMTPPort=" +
                      std::to_string(port) + "\nReplyToEmail=typist@example.org\n");
    }
    Result Run(const std::string& szArgs) {
        const std::string szErrFile = folder / "stderr.txt";
        const CommandOutput output = RunCommandLine(
            "env ORVANTA_DATA_DIR=" + szData + " XDG_CONFIG_HOME=" + (folder / "config") + " " +
            ORVANTA_BINARY_DIR "/src/cli/orvanta-cli " + szArgs + " 2>" + szErrFile);
        return {output.nExit, ReadText(szErrFile)};
    }
    std::string Status() const {
        const std::string text = ReadText(szDat);
        const size_t at = text.find("status=");
        return text.substr(at + 7, text.find('\n', at) - at - 7);
    }

    TempFolder folder;
    const std::string szData = folder / "data";
    const std::string szCurrent = szData + "/Current";
    const std::string szDat = szCurrent + "/00000001.dat";
};

TEST_F(MailCli, MalformedCommandLinesAreUsageErrors) {
    for (const char* szArgs :
         {"dispatch", "dispatch a.dat", "dispatch a.dat --to", "dispatch a.dat --to x --bogus y",
          "dispatch a.dat --to x --to y", "forward a.dat", "forward a.dat --email",
          "forward a.dat --email x --folder y", "forward --folder y"}) {
        const Result result = Run(szArgs);
        EXPECT_EQ(result.nExit, 2) << szArgs;
        EXPECT_NE(result.szErr.find("usage: orvanta-cli"), std::string::npos) << szArgs;
    }
    EXPECT_EQ(Run("dispatch " + (folder / "missing.dat") + " --to a@x.org").nExit, 1);
}

TEST_F(MailCli, DispatchSendsTheNotesAndTheLastAttachment) {
    SmtpTestServer server({"--refuse", "nobody"});
    UseServer(server.Port());
    const Result sent = Run("dispatch " + szDat + " --to author@example.org");
    ASSERT_EQ(sent.nExit, 0) << sent.szErr;
    EXPECT_EQ(server.Read(0, "subject"), "Dictation (Letter)");
    EXPECT_EQ(server.Read(0, "body").rfind("Typed work", 0), 0u);
    EXPECT_EQ(server.Read(0, "envelope-from"), "typist@example.org");
    EXPECT_EQ(server.Read(0, "att-0.name"), "00000001report.doc");
    EXPECT_EQ(server.Read(0, "att-0.bin"), "the report");

    WriteText(folder / "letter.odt", "typed letter");
    ASSERT_EQ(Run("dispatch " + szDat +
                  " --to author@example.org --subject 'Your letter' "
                  "--attach " +
                  (folder / "letter.odt"))
                  .nExit,
              0);
    EXPECT_EQ(server.Read(1, "subject"), "Your letter");
    EXPECT_EQ(server.Read(1, "att-0.bin"), "typed letter");

    const Result refused = Run("dispatch " + szDat + " --to nobody@example.org");
    EXPECT_EQ(refused.nExit, 1);
    EXPECT_NE(refused.szErr.find("Mail send error (RCPT TO not accepted)."), std::string::npos)
        << refused.szErr;
}

TEST_F(MailCli, ForwardToAFolderOrAnFtpServerSetsAndPublishesTheStatus) {
    TempFolder pool;
    const Result copied = Run("forward " + szDat + " --folder " + pool.path());
    ASSERT_EQ(copied.nExit, 0) << copied.szErr;
    EXPECT_TRUE(fs::exists(pool / "dctfwd12-34.dct"));
    EXPECT_EQ(Status(), "Forwarded to " + pool.path());
    EXPECT_TRUE(fs::exists(szData + "/Status/s0000012.sta"));

    TempFolder root;
    fs::create_directories(root / "typing");
    FtpTestServer server(root.path(), {"--user", "pool:secret"});
    const std::string url = "ftp://pool:secret@127.0.0.1:" + std::to_string(server.Port());
    const Result uploaded = Run("forward " + szDat + " --ftp " + url + "/typing");
    ASSERT_EQ(uploaded.nExit, 0) << uploaded.szErr;
    EXPECT_TRUE(fs::exists(root / "typing/dctfwd12-34.dct"));
    EXPECT_EQ(Status(),
              "Forwarded to ftp://127.0.0.1:" + std::to_string(server.Port()) + "/typing");

    const Result failed = Run("forward " + szDat + " --folder " + (pool / "missing"));
    EXPECT_EQ(failed.nExit, 1);
    EXPECT_NE(failed.szErr.find("Unable to copy the file \"dctfwd12-34.dct\""), std::string::npos)
        << failed.szErr;
    EXPECT_EQ(Status(),
              "Forwarded to ftp://127.0.0.1:" + std::to_string(server.Port()) + "/typing");
}

}  // namespace
