/*
 * Exercises LFileTransferProtocol and the Process wrappers against FtpTestServer, which serves the
 * fixture's root folder to one named user and anonymously. Tests cover listing in both MLSD and
 * LIST forms, logon and directory changes, and byte-exact transfers. They also cover rename and
 * delete, progress and texts recorded by FtpRecordingController, stops during transfers, and FTPS
 * certificate trust. Every test starts its own server, and files on the client side live in local.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "FtpRecordingController.h"
#include "FtpTestServer.h"
#include "dispatch/LFileTransferProtocol.h"
#include "runtime/ScopedEnv.h"
#include "runtime/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Fills deterministically, so two calls with one size compare equal. i=0 gives 0, i=1 gives 131,
// and i=2 gives 262 & 0xff = 6. The i/977 term shifts the pattern, so it does not simply repeat
// every 256 bytes.
std::string Bytes(size_t nSize) {
    std::string data(nSize, '\0');
    for (size_t i = 0; i < nSize; ++i) {
        data[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    }
    return data;
}

class FtpClient : public ::testing::Test {
protected:
    void StartServer(std::vector<std::string> options = {}) {
        // The named account and anonymous access are appended after the test's own options, so
        // every server has both.
        options.insert(options.end(), {"--user", "pool:s3cret", "--anonymous"});
        server = std::make_unique<FtpTestServer>(root.path(), options);
        // The test stops here unless the server reports a positive port.
        ASSERT_GT(server->Port(), 0);
    }
    void Put(const std::string& szName, const std::string& data, long long tWrite = 0) {
        // Creates parent folders so names like "in/report.dct" can be placed. A nonzero tWrite
        // sets both access and modification times in seconds; 0 keeps the time of the write.
        fs::create_directories(fs::path(root / szName).parent_path());
        WriteText(root / szName, data);
        if (tWrite) {
            struct utimbuf times = {static_cast<time_t>(tWrite), static_cast<time_t>(tWrite)};
            utime((root / szName).c_str(), &times);
        }
    }
    bool LogOn(LFileTransferProtocol& ftp) {
        return ftp.LogOnServer(server->Url(), "pool", "s3cret");
    }
    // Serves nSize bytes under the name and downloads them under the controller.
    void Download(const std::string& szName, size_t nSize, FtpRecordingController& controller) {
        Put(szName, Bytes(nSize));
        LFileTransferProtocol ftp;
        ASSERT_TRUE(LogOn(ftp));
        ASSERT_EQ(ProcessFtpDownload(controller, szName, local / szName, ftp), LPROCESS_SUCCEEDED);
        EXPECT_TRUE(ReadText(local / szName) == Bytes(nSize));
    }

    TempFolder root;
    TempFolder local;
    std::unique_ptr<FtpTestServer> server;
};

// The listing is the same whether the server offers MLSD or only LIST.
class FtpListingForms : public FtpClient, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpListingForms, ListsNamesDatesAndSizesByPattern) {
    // A false parameter makes the server drop MLSD and MLST, so the client must fall back to LIST.
    StartServer(GetParam() ? std::vector<std::string>{}
                           : std::vector<std::string>{"--drop", "MLSD", "--drop", "MLST"});
    // The times are whole minutes, 60 seconds apart, so they survive LIST's minute precision.
    Put("in/report.dct", Bytes(1234), 1797159600);
    Put("in/REPORT2.DCT", Bytes(3), 1797159660);
    Put("in/name with spaces #1.dct", Bytes(7), 1797159720);
    Put("in/letter.wav", Bytes(9), 1797159780);
    fs::create_directories(root / "in/sub.dct");

    LFileTransferProtocol ftp;
    ASSERT_TRUE(LogOn(ftp));
    ASSERT_TRUE(ftp.SetCurrentDirectory("in"));
    // The pattern matches case-insensitively (REPORT2.DCT) and includes directories (sub.dct), but
    // not letter.wav. Names with spaces and '#' come back whole, expected in byte order with
    // uppercase first.
    std::vector<FtpDirEntry> entries = ftp.List("*.dct");
    EXPECT_EQ(EntryNames(entries),
              (std::vector<std::string>{"REPORT2.DCT", "name with spaces #1.dct", "report.dct",
                                        "sub.dct"}));
    for (const FtpDirEntry& entry : entries) {
        if (entry.szName == "report.dct") {
            EXPECT_EQ(entry.nSize, 1234);
            EXPECT_FALSE(entry.bDirectory);
        }
        if (entry.szName == "sub.dct") {
            EXPECT_TRUE(entry.bDirectory);
        }
    }
    // LIST gives minutes only; both forms agree to the minute.
    EXPECT_EQ(ftp.GetFileDate("report.dct"), 1797159600);
    EXPECT_EQ(ftp.GetFileDate("name with spaces #1.dct"), 1797159720);
    // A file that does not exist gives date 0.
    EXPECT_EQ(ftp.GetFileDate("missing.dct"), 0);

    int nFound = 0;
    // DirIterator walks the listing for the pattern one entry at a time until Done.
    for (LFileTransferProtocol::DirIterator it(ftp, "*.wav"); !it.Done(); it.Next()) {
        EXPECT_EQ(it.Entry().szName, "letter.wav");
        ++nFound;
    }
    EXPECT_EQ(nFound, 1);
}

INSTANTIATE_TEST_SUITE_P(MlsdOrList, FtpListingForms, ::testing::Bool());

TEST_F(FtpClient, LogOnChecksCredentialsAndDirectories) {
    StartServer();
    fs::create_directories(root / "in/box");
    LFileTransferProtocol ftp;
    // A refused password leaves the session logged off. Port 1 has no listener, and a scheme other
    // than ftp is refused.
    EXPECT_FALSE(ftp.LogOnServer(server->Url(), "pool", "wrong"));
    EXPECT_FALSE(ftp.IsLoggedOn());
    EXPECT_FALSE(ftp.LogOnServer("ftp://127.0.0.1:1", "pool", "s3cret"));
    EXPECT_FALSE(ftp.LogOnServer("gopher://127.0.0.1"));

    // With no user name the logon is anonymous and starts at "/".
    ASSERT_TRUE(ftp.LogOnServer(server->Url()));  // anonymous
    EXPECT_EQ(ftp.CurrentDirectory(), "/");
    // A failed change keeps the current directory, and relative names append to it with a trailing
    // slash. An empty name succeeds and changes nothing.
    EXPECT_FALSE(ftp.SetCurrentDirectory("nowhere"));
    EXPECT_EQ(ftp.CurrentDirectory(), "/");
    EXPECT_TRUE(ftp.SetCurrentDirectory("in"));
    EXPECT_TRUE(ftp.SetCurrentDirectory("box"));
    EXPECT_EQ(ftp.CurrentDirectory(), "/in/box/");
    EXPECT_TRUE(ftp.SetCurrentDirectory(""));
    EXPECT_EQ(ftp.CurrentDirectory(), "/in/box/");

    // After LogOff every command fails, and listing returns an empty result.
    ftp.LogOff();
    EXPECT_FALSE(ftp.SetCurrentDirectory("in"));
    EXPECT_TRUE(ftp.List("*").empty());
}

TEST_F(FtpClient, LogOnByPathTakesCredentialsAndDirectory) {
    StartServer();
    Put("in/box/only.wav", "x");
    LFileTransferProtocol ftp;
    std::string szUrl = server->Url();
    ASSERT_TRUE(ftp.LogOnServerPath("ftp://pool:s3cret@" + szUrl.substr(6) + "/in/box"));
    EXPECT_EQ(EntryNames(ftp.List("*")), std::vector<std::string>{"only.wav"});
    EXPECT_FALSE(ftp.LogOnServerPath("ftp://pool:bad@" + szUrl.substr(6) + "/in/box"));
    EXPECT_FALSE(ftp.LogOnServerPath(szUrl + "/nowhere"));
}

TEST_F(FtpClient, FilesGoUpAndDownByteForByte) {
    StartServer();
    fs::create_directories(root / "out");
    LFileTransferProtocol ftp;
    ASSERT_TRUE(LogOn(ftp));
    ASSERT_TRUE(ftp.SetCurrentDirectory("out"));
    std::string data = Bytes(300000);
    WriteText(local / "up.dct", data);
    // The remote name is stored literally, '%', '#' and spaces included.
    ASSERT_TRUE(ftp.PutFile(local / "up.dct", "50% off #2.dct"));
    EXPECT_TRUE(ReadText(root / "out/50% off #2.dct") == data);
    ASSERT_TRUE(ftp.GetFile("50% off #2.dct", local / "down.dct"));
    EXPECT_TRUE(ReadText(local / "down.dct") == data);

    // A failed download leaves no local file behind.
    EXPECT_FALSE(ftp.GetFile("missing.dct", local / "missing.dct"));
    EXPECT_FALSE(fs::exists(local / "missing.dct"));
    EXPECT_FALSE(ftp.PutFile(local / "no-such-file", "x.dct"));
}

TEST_F(FtpClient, RenameAndDeleteActOnlyOnTheNamedFile) {
    StartServer();
    Put("in/report.dct", "report");
    Put("in/keep.dct", "keep");
    LFileTransferProtocol ftp;
    ASSERT_TRUE(LogOn(ftp));
    ASSERT_TRUE(ftp.SetCurrentDirectory("in"));
    // After the rename the old name is gone, so renaming it again fails, and deleting the new name
    // twice fails the second time.
    EXPECT_TRUE(ftp.RenameFile("report.dct", "report_.dct_pc1"));
    EXPECT_FALSE(fs::exists(root / "in/report.dct"));
    EXPECT_EQ(ReadText(root / "in/report_.dct_pc1"), "report");
    EXPECT_FALSE(ftp.RenameFile("report.dct", "again.dct"));
    EXPECT_TRUE(ftp.DeleteFile("report_.dct_pc1"));
    EXPECT_FALSE(fs::exists(root / "in/report_.dct_pc1"));
    EXPECT_FALSE(ftp.DeleteFile("report_.dct_pc1"));

    // A name that carries a line break would smuggle a second command to the server.
    EXPECT_FALSE(ftp.RenameFile("x\r\nDELE keep.dct", "y"));
    EXPECT_FALSE(ftp.DeleteFile("x\r\nDELE keep.dct"));
    EXPECT_TRUE(fs::exists(root / "in/keep.dct"));
}

TEST_F(FtpClient, DownloadReportsProgressFromTheAnnouncedSize) {
    StartServer();
    FtpRecordingController controller;
    Download("big.wav", 400000, controller);
    // The announced size drives progress: one text, a first report of 0.05, never decreasing,
    // ending at 1.0.
    EXPECT_EQ(controller.texts, std::vector<std::string>{"0:Downloading"});
    ASSERT_GE(controller.progress.size(), 3u);
    EXPECT_DOUBLE_EQ(controller.progress.front(), 0.05);
    EXPECT_TRUE(std::is_sorted(controller.progress.begin(), controller.progress.end()));
    EXPECT_DOUBLE_EQ(controller.progress.back(), 1.0);
}

TEST_F(FtpClient, AServerThatDoesNotSayTheSizeCountsAsOneMebibyte) {
    // Without SIZE and MLST the size is unknown and taken as 1 MiB. 524288 bytes is half of that,
    // and progress runs from 0.1 to 1.0 over the bytes, so the last report is 0.1 + 0.9 × 0.5 =
    // 0.55.
    StartServer({"--drop", "SIZE", "--drop", "MLST"});
    FtpRecordingController controller;
    Download("half.wav", 524288, controller);
    EXPECT_NEAR(controller.progress.back(), 0.1 + 0.9 * 0.5, 1e-9);
}

TEST_F(FtpClient, UploadReportsItsTextsAndAnEmptyFileMakesAnEmptyRemoteFile) {
    StartServer();
    LFileTransferProtocol ftp;
    ASSERT_TRUE(LogOn(ftp));
    WriteText(local / "empty.wav", "");
    FtpRecordingController controller;
    ASSERT_EQ(ProcessFtpUpload(controller, "empty.wav", local / "empty.wav", ftp),
              LPROCESS_SUCCEEDED);
    // An empty local file still creates a remote file of size 0. The texts are the caption, then
    // the file name.
    EXPECT_TRUE(fs::exists(root / "empty.wav"));
    EXPECT_EQ(fs::file_size(root / "empty.wav"), 0u);
    EXPECT_EQ(controller.texts, (std::vector<std::string>{"0:Uploading...", "1:empty.wav"}));

    WriteText(local / "full.wav", Bytes(100000));
    FtpRecordingController full;
    ASSERT_EQ(ProcessFtpUpload(full, "full.wav", local / "full.wav", ftp), LPROCESS_SUCCEEDED);
    EXPECT_TRUE(ReadText(root / "full.wav") == Bytes(100000));
    EXPECT_DOUBLE_EQ(full.progress.back(), 1.0);
}

TEST_F(FtpClient, ProcessFunctionsFailWithoutALogOnAndStopBeforeStarting) {
    StartServer();
    LFileTransferProtocol ftp;
    FtpRecordingController controller;
    WriteText(local / "a.wav", "a");
    // Without a logon both transfers fail rather than stop.
    EXPECT_EQ(ProcessFtpUpload(controller, "a.wav", local / "a.wav", ftp), LPROCESS_FAILED);
    EXPECT_EQ(ProcessFtpDownload(controller, "a.wav", local / "b.wav", ftp), LPROCESS_FAILED);
    // A stop set before logon returns STOPPED and leaves the session logged off. The stop is also
    // seen before the delete command, so deleting a file that is not on the server returns
    // STOPPED, not FAILED.
    controller.bStop = true;
    EXPECT_EQ(ProcessFtpLogOnServer(controller, ftp, server->Url(), "pool", "s3cret"),
              LPROCESS_STOPPED);
    EXPECT_FALSE(ftp.IsLoggedOn());
    controller.bStop = false;
    EXPECT_EQ(ProcessFtpLogOnServer(controller, ftp, server->Url(), "pool", "bad"),
              LPROCESS_FAILED);
    EXPECT_EQ(ProcessFtpLogOnServer(controller, ftp, server->Url(), "pool", "s3cret"),
              LPROCESS_SUCCEEDED);
    EXPECT_EQ(ProcessFtpSetCurrentDirectory(controller, ftp, "nowhere"), LPROCESS_FAILED);
    controller.bStop = true;
    EXPECT_EQ(ProcessFtpSetCurrentDirectory(controller, ftp, "/"), LPROCESS_STOPPED);
    EXPECT_EQ(ProcessFtpDeleteFile(controller, ftp, "a.wav"), LPROCESS_STOPPED);
}

// A slow link: the stop must end the transfer between pieces, whether data flows or not.
TEST_F(FtpClient, AStopEndsADownloadUnderWay) {
    // At 65536 bytes a second, 2000000 bytes take about 30 s, so a download that runs to the end
    // means the stop was not honoured.
    StartServer({"--rate", "65536"});
    Put("slow.wav", Bytes(2000000));
    LFileTransferProtocol ftp;
    ASSERT_TRUE(LogOn(ftp));
    FtpRecordingController controller;
    auto tStop = std::chrono::steady_clock::now();
    // Stops once, after more than a tenth has arrived. From that moment the download must end
    // within a second, leaving a partial file.
    controller.onProgress = [&](double fraction) {
        if (fraction > 0.1 && !controller.bStop) {
            tStop = std::chrono::steady_clock::now();
            controller.bStop = true;
        }
    };
    EXPECT_EQ(ProcessFtpDownload(controller, "slow.wav", local / "slow.wav", ftp),
              LPROCESS_STOPPED);
    auto nTookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - tStop)
                       .count();
    EXPECT_LT(nTookMs, 1000);
    EXPECT_LT(fs::file_size(local / "slow.wav"), 2000000u);

    // The session goes on after the stop.
    controller.bStop = false;
    controller.onProgress = {};
    // The same session still takes commands after the stop.
    EXPECT_TRUE(ftp.DeleteFile("slow.wav"));
}

TEST_F(FtpClient, AStopFromAnotherThreadEndsAnUploadUnderWay) {
    StartServer({"--rate", "65536"});
    // 4000000 bytes at that rate take about a minute. The stop arrives after 300 ms from another
    // thread, so the upload must end within about a second of it.
    WriteText(local / "up.wav", Bytes(4000000));
    LFileTransferProtocol ftp;
    ASSERT_TRUE(LogOn(ftp));
    FtpRecordingController controller;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        controller.bStop = true;
    });
    auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(ProcessFtpUpload(controller, "up.wav", local / "up.wav", ftp), LPROCESS_STOPPED);
    stopper.join();
    auto nTookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - tStart)
                       .count();
    EXPECT_LT(nTookMs, 1300);
}

}  // namespace

namespace {

// A certificate for 127.0.0.1 with its key, signed by itself; empty when openssl failed.
std::string MakeLoopbackCertificate(const TempFolder& folder) {
    // The key goes into server.pem and the certificate into server.pem.crt, then the certificate
    // is appended to server.pem. That gives the server one file with both, while the .crt alone
    // serves as the trust file.
    std::string szPem = folder / "server.pem";
    std::string szCommand =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        szPem + "' -out '" + szPem + ".crt' >/dev/null 2>&1 && cat '" + szPem + ".crt' >> '" +
        szPem + "'";
    return std::system(szCommand.c_str()) == 0 ? szPem : "";
}

// Only the control connection is checked here: Debian's pyftpdlib (with pyOpenSSL 23) drops
// every TLS data connection as it accepts it, for curl's own command-line tool too. Transfers
// over TLS are tested against vsftpd (FtpsClientTest.cpp).
TEST_F(FtpClient, FtpsTrustsOnlyACertificateItCanCheck) {
    std::string szPem = MakeLoopbackCertificate(local);
    ASSERT_FALSE(szPem.empty());
    // The server runs TLS on its control connection using that combined file.
    StartServer({"--tls", szPem});
    fs::create_directories(root / "in");
    {
        // Inside this block only the new certificate is trusted.
        ScopedEnv trust("SSL_CERT_FILE", szPem + ".crt");
        LFileTransferProtocol ftp;
        // Logs on through an ftps URL carrying credentials and a path; "/in/" shows the path was
        // applied over TLS.
        ASSERT_TRUE(ftp.LogOnServerPath("ftps://pool:s3cret@" + server->Url().substr(6) + "/in"));
        EXPECT_EQ(ftp.CurrentDirectory(), "/in/");
        EXPECT_FALSE(ftp.SetCurrentDirectory("nowhere"));
        // Url("ftps") gives the same server under the ftps scheme; a wrong password must still
        // fail.
        EXPECT_FALSE(ftp.LogOnServer(server->Url("ftps"), "pool", "wrong"));
        // The server refuses plain FTP, so the client cannot have fallen back to it.
        LFileTransferProtocol plain;
        EXPECT_FALSE(plain.LogOnServer(server->Url(), "pool", "s3cret"));
    }
    // The system bundle cannot hold a certificate made moments ago, so the same server must be
    // refused.
    ScopedEnv systemStore("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt");
    LFileTransferProtocol untrusting;
    EXPECT_FALSE(untrusting.LogOnServer(server->Url("ftps"), "pool", "s3cret"));
}

}  // namespace
