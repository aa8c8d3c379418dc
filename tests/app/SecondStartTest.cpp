// Runs the real program twice, the way a user's second start does.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/OtherUser.h"
#include "platform/SingleInstance.h"
#include "runtime/FileModes.h"
#include "runtime/OfdLock.h"
#include "runtime/ScopedEnv.h"
#include "runtime/Settings.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGenerousMs = 60000;

class SecondStartTest : public ::testing::Test {
protected:
    SecondStartTest() {
        char szTemplate[] = "/tmp/orvanta-start-XXXXXX";
        root = mkdtemp(szTemplate);
        dataFolder = root / "data";
        fs::create_directories(root / "data" / "Current");
        fs::create_directories(root / "data" / "Done");
        fs::create_directories(root / "config");
        // As Orvanta makes it: a data folder open to others is reported at each start.
        fs::permissions(dataFolder, fs::perms::owner_all);
    }
    ~SecondStartTest() override {
        for (auto& pProcess : processes) {
            if (pProcess->state() != QProcess::NotRunning) {
                pProcess->kill();
                pProcess->waitForFinished(kGenerousMs);
            }
        }
        fs::remove_all(root);
    }

    QProcess& Start(const QStringList& arguments, const fs::path& workingFolder = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVANTA_DATA_DIR", QString::fromStdString(dataFolder.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root / "config").string()));
        environment.insert("ORVANTA_DEBUG_LOG", QString::fromStdString(LogPath()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        auto pProcess = std::make_unique<QProcess>();
        pProcess->setProcessEnvironment(environment);
        pProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pProcess->setWorkingDirectory(QString::fromStdString(workingFolder.string()));
        pProcess->start(QStringLiteral(ORVANTA_BINARY_DIR "/src/app/orvanta"), arguments);
        EXPECT_TRUE(pProcess->waitForStarted(kGenerousMs));
        processes.push_back(std::move(pProcess));
        return *processes.back();
    }

    // Runs a second start to its end and answers its exit code.
    int RunSecond(const QStringList& arguments, const fs::path& workingFolder = {}) {
        QProcess& second = Start(arguments, workingFolder);
        EXPECT_TRUE(second.waitForFinished(kGenerousMs));
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // The first start, once it serves later starts.
    QProcess& StartFirst() {
        QProcess& first = Start({});
        EXPECT_TRUE(WaitForLog("run lock released"));
        return first;
    }

    void EndFirst(QProcess& first) {
        EXPECT_EQ(RunSecond({"-exit"}), 0);
        EXPECT_TRUE(first.waitForFinished(kGenerousMs));
        EXPECT_EQ(first.exitCode(), 0);
    }

    std::string LogPath() const { return (root / "log").string(); }

    std::vector<std::string> LogLines() const {
        std::ifstream in(LogPath());
        std::vector<std::string> lines;
        for (std::string szLine; std::getline(in, szLine);) {
            // Drop the time stamp: "hh:mm:ss.mmm text".
            lines.push_back(szLine.size() > 13 ? szLine.substr(13) : szLine);
        }
        return lines;
    }

    bool WaitForLog(const std::string& szText, int nWaitMs = kGenerousMs) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs);
        do {
            for (const std::string& szLine : LogLines()) {
                if (szLine.find(szText) != std::string::npos) {
                    return true;
                }
            }
            QThread::msleep(20);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // A dictation in "Current" as a loader leaves it: record, audio and notes.
    fs::path AddDictation(const std::string& szBase, const std::string& szLoadFile) {
        fs::path dat = root / "data" / "Current" / (szBase + ".dat");
        SettingsWriteString(dat.string(), "file", "name", szBase);
        SettingsWriteString(dat.string(), "file", "loadfile", szLoadFile);
        SettingsWriteInt(dat.string(), "file", "date", 1700000000);
        std::ofstream(root / "data" / "Current" / (szBase + ".wav")) << "RIFF";
        std::ofstream(root / "data" / "Current" / (szBase + ".txt")) << "notes";
        return dat;
    }

    std::vector<std::string> FilesIn(const std::string& szFolder) const {
        std::vector<std::string> names;
        // Names beginning with '.' belong to no dictation: the running window may be writing
        // its statuses into the records (temporary and lock files) while this looks.
        for (const auto& entry : fs::directory_iterator(root / "data" / szFolder)) {
            const std::string szName = entry.path().filename().string();
            if (szName[0] != '.') {
                names.push_back(szName);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    fs::path dataFolder;  // the starts' data folder
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(SecondStartTest, SecondStartWithExitEndsTheFirst) {
    QProcess& first = StartFirst();
    EndFirst(first);
}

TEST_F(SecondStartTest, DoneFileMovesTheMatchingDictationIntoDone) {
    AddDictation("00000001", "/incoming/Smith Letter.dct");
    AddDictation("00000002", "/incoming/Other.dct");
    QProcess& first = StartFirst();
    EXPECT_EQ(RunSecond({"-donefile", "/INCOMING/smith letter.dct"}), 0);
    EXPECT_EQ(FilesIn("Current"),
              (std::vector<std::string>{"00000002.dat", "00000002.txt", "00000002.wav"}));
    EXPECT_EQ(FilesIn("Done"),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav"}));
    EXPECT_EQ(
        SettingsReadString((root / "data" / "Done" / "00000001.dat").string(), "file", "status"),
        "Done");
    EndFirst(first);
}

TEST_F(SecondStartTest, DeleteFileWithAnUnknownPathDeletesNothing) {
    AddDictation("00000001", "/incoming/Smith Letter.dct");
    QProcess& first = StartFirst();
    EXPECT_EQ(RunSecond({"-deletefile", "/incoming/never loaded.dct"}), 0);
    EXPECT_EQ(FilesIn("Current"),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav"}));
    EXPECT_TRUE(FilesIn("Done").empty());
    EndFirst(first);
}

// The path is the one the user typed in the folder the second start ran in.
TEST_F(SecondStartTest, RelativePathOfASecondStartNamesAFileInItsFolder) {
    fs::create_directories(root / "in");
    AddDictation("00000001", (root / "in" / "memo.dct").string());
    QProcess& first = StartFirst();
    EXPECT_EQ(RunSecond({"-donefile", "memo.dct"}, root / "in"), 0);
    EXPECT_TRUE(FilesIn("Current").empty());
    EXPECT_EQ(FilesIn("Done"),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav"}));
    EndFirst(first);
}

// Two starts wait while the run lock is taken; whichever gets it first runs the window and
// works off its own arguments before the other is let in and served.
TEST_F(SecondStartTest, StartDuringTheFirstOnesInitialisationIsServedAfterIt) {
    auto pHeld = std::make_unique<OfdPathLock>(RunLockPath((root / "data").string()));
    ASSERT_TRUE(pHeld->Held());
    QProcess& a = Start({"-front"});
    QProcess& b = Start({"-front", "-front"});
    QThread::msleep(300);
    EXPECT_TRUE(LogLines().empty());  // both wait for the lock
    pHeld.reset();

    ASSERT_TRUE(WaitForLog("handed to the running Orvanta"));
    std::vector<std::string> expected{
        "main run lock taken",
        "MainDialog::EvOwnArguments",
        "",  // own arguments: 2 or 3, depending on which start came first
        "MainDialog::EvOwnArguments run lock released",
        "main run lock taken",
        "",  // the other's arguments, from the socket
        "main arguments handed to the running Orvanta (done)",
    };
    std::vector<std::string> lines;
    for (const std::string& szLine : LogLines()) {
        if (szLine.rfind("main ", 0) == 0 || szLine.rfind("MainDialog::EvOwnArguments", 0) == 0 ||
            szLine.rfind("MainDialog::EvRunArguments", 0) == 0) {
            lines.push_back(szLine);
        }
    }
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!expected[i].empty()) {
            EXPECT_EQ(lines[i], expected[i]) << i;
        }
    }
    EXPECT_NE(lines[2], lines[5]);
    EXPECT_EQ(lines[2].rfind("MainDialog::EvRunArguments", 0), 0u);
    EXPECT_EQ(lines[5].rfind("MainDialog::EvRunArguments", 0), 0u);

    // The forwarding start ends by itself; the window stays.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (a.state() != QProcess::NotRunning && b.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline) {
        a.waitForFinished(20);
        b.waitForFinished(20);
    }
    QProcess& forwarded = a.state() == QProcess::NotRunning ? a : b;
    QProcess& window = &forwarded == &a ? b : a;
    EXPECT_EQ(forwarded.state(), QProcess::NotRunning);
    EXPECT_EQ(forwarded.exitCode(), 0);
    EXPECT_EQ(window.state(), QProcess::Running);
    EndFirst(window);
}

// A first start on a machine where Orvanta never ran makes every folder and file private, and
// has nothing to report; a data folder others can enter is reported, not changed.
TEST_F(SecondStartTest, AFreshStartIsPrivateAndAnOpenDataFolderIsReported) {
    ScopedUmask mask(022);
    dataFolder = root / "fresh";
    QProcess& first = StartFirst();
    EXPECT_EQ(NotPrivate(dataFolder.string()), std::vector<std::string>{});
    EXPECT_EQ(NotPrivate((root / "config" / "Brannoch" / "Orvanta").string()),
              std::vector<std::string>{});
    EXPECT_FALSE(WaitForLog("main data folders open to others", 0));
    EndFirst(first);

    dataFolder = root / "data";
    fs::permissions(dataFolder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    QProcess& shared = StartFirst();
    EXPECT_TRUE(WaitForLog("main data folders open to others"));
    EXPECT_EQ(FileMode(dataFolder.string()), 0755u);
    EndFirst(shared);
}

// Another account on the machine (nobody) cannot even connect to the running window, so its
// "-delete -exit" does nothing; the user's own second start still gets through.
TEST_F(SecondStartTest, AnotherUserCannotReachTheRunningWindow) {
    SKIP_UNLESS_USER_CAN_CHANGE();
    // Only the session folder stands in the way: the folders above it let anyone pass.
    fs::permissions(root, fs::perms::others_exec, fs::perm_options::add);
    fs::create_directory(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    ScopedEnv runtime("XDG_RUNTIME_DIR", (root / "run").string());  // the starts inherit it
    AddDictation("00000001", "/incoming/Smith Letter.dct");
    QProcess& first = StartFirst();

    const sockaddr_un address = SocketAddressOf(RunSocketPath(dataFolder.string()));
    const std::vector<char> block = RunArgumentsEncode({"orvanta", "-delete", "-exit"});
    OtherUser intruder([&] {
        const int hSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            send(hSocket, block.data(), block.size(), MSG_NOSIGNAL);
            return 1;
        }
        return errno == EACCES ? 0 : 2;
    });
    EXPECT_EQ(intruder.Wait(), 0);
    EXPECT_FALSE(first.waitForFinished(500));
    EXPECT_EQ(FilesIn("Current"),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav"}));

    EXPECT_EQ(RunSecond({"-donefile", "/incoming/Smith Letter.dct"}), 0);
    EXPECT_EQ(FilesIn("Done"),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav"}));
    EndFirst(first);
}

}  // namespace
