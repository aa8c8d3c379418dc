/*
 * Tests the MPRIS D-Bus service end to end, through outside tools on a bus of the test's own. Each
 * fixture starts a private dbus-daemon, registers the service on a named connection to it, and
 * runs dbus-send or playerctl with DBUS_SESSION_BUS_ADDRESS pointed at that bus. The service
 * reports transport commands to a CommandRecorder, whose actions list the tests compare. It reads
 * state from FakeMprisPlayer, whose fields each test sets first and whose seeks list keeps every
 * position asked for. When the daemon cannot start, each test is skipped in SetUp.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "AppTestMain.h"
#include "app/MprisService.h"
#include "transport/CommandRecorder.h"

namespace {

// A player the test sets up: a dictation or none, playing or not, where it is.
class FakeMprisPlayer : public MprisPlayer {
public:
    bool bDictation = true;
    bool bPlaying = false;
    // Milliseconds, while MPRIS speaks microseconds and playerctl prints seconds, so 12000 shows
    // as "12.000000".
    long nPosition = 12000;
    // 60000 ms is read back as mpris:length 60000000, since 60000 × 1000 µs.
    long nDuration = 60000;
    // Each SeekMs argument, in call order, in milliseconds. nPosition is not moved by a seek, so
    // each relative Seek counts from 12000.
    std::vector<long> seeks;

    bool HasDictation() override { return bDictation; }
    bool IsPlaying() override { return bPlaying; }
    long PositionMs() override { return nPosition; }
    long DurationMs() override { return nDuration; }
    QString Title() override { return QStringLiteral("Letter to Mr Brown"); }
    QString Artist() override { return QStringLiteral("Dr Ann Smith"); }
    void SeekMs(long nMs) override { seeks.push_back(nMs); }
};

// A session bus of the test's own, stopped by its pid.
class PrivateSessionBus {
public:
    // With --fork the launched process exits once the bus is up, so waitForFinished returns. Both
    // print options write to stdout: the address on the first line, the pid on the second. On any
    // failure the address stays empty, which SetUp turns into a skip.
    PrivateSessionBus() {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {"--session", "--fork", "--print-address=1", "--print-pid=1"});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0) {
            return;
        }
        const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split('\n');
        if (lines.size() >= 2) {
            szAddress = lines[0].trimmed();
            pid = lines[1].trimmed().toInt();
        }
    }
    // The named connection is dropped before the daemon is signalled. The forked daemon is not the
    // QProcess's child, so it is stopped by pid; pid stays -1 when the output could not be read.
    ~PrivateSessionBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test"));
        if (pid > 0) {
            kill(pid, SIGTERM);
        }
    }

    const QString& Address() const { return szAddress; }

private:
    QString szAddress;
    pid_t pid = -1;
};

class MprisTest : public AppTest {
protected:
    void SetUp() override {
        if (bus.Address().isEmpty()) {
            GTEST_SKIP() << "dbus-daemon does not start here";
        }
        // The name must match the one the destructor disconnects.
        QDBusConnection connection =
            QDBusConnection::connectToBus(bus.Address(), QStringLiteral("mpris-test"));
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(service.Register(connection));
    }

    // Runs a tool against the private bus while the service answers; its output, trimmed.
    QString Run(const QString& szProgram, const QStringList& args) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        tool.setProcessEnvironment(env);
        tool.start(szProgram, args);
        QElapsedTimer elapsed;
        elapsed.start();
        // The service answers only when this thread processes events, so the loop alternates event
        // processing with 10 ms waits, for at most 10 s.
        while (tool.state() != QProcess::NotRunning && elapsed.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            tool.waitForFinished(10);
        }
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    QString PlayerCtl(const QStringList& args) {
        return Run(QStringLiteral("playerctl"), QStringList{"--player=orvanta"} + args);
    }

    // Calls a method of the service's object, "interface.Method".
    QString DBusCall(const QString& szMember, const QStringList& args = {}) {
        // --print-reply makes dbus-send wait for the answer, so its output holds the reply.
        return Run(QStringLiteral("dbus-send"),
                   QStringList{"--bus=" + bus.Address(), "--print-reply",
                               "--dest=org.mpris.MediaPlayer2.orvanta", "/org/mpris/MediaPlayer2",
                               szMember} +
                       args);
    }

    QString DBusSend(const QString& szMethod, const QStringList& args = {}) {
        return DBusCall("org.mpris.MediaPlayer2.Player." + szMethod, args);
    }

    // Declared first so it exists before SetUp connects and outlives the service; service comes
    // last because it holds the recorder and player declared before it.
    PrivateSessionBus bus;
    CommandRecorder recorder;
    FakeMprisPlayer player;
    MprisService service{recorder, player};
};

TEST_F(MprisTest, TransportMethodsRunTheCommands) {
    struct Case {
        const char* szMethod;
        bool bPlaying;
        std::vector<std::string> expected;
    };
    // Play while playing and Pause while idle must run no command at all.
    const Case kCases[] = {
        {"Play", false, {"play"}},          {"Play", true, {}},
        {"Pause", true, {"stop"}},          {"Pause", false, {}},
        {"PlayPause", false, {"play"}},     {"PlayPause", true, {"stop"}},
        {"Stop", true, {"stop"}},           {"Next", true, {"step forward"}},
        {"Previous", false, {"step back"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.szMethod) + (c.bPlaying ? " playing" : " idle"));
        // Cleared per case so each case is checked on its own commands only.
        recorder.actions.clear();
        player.bPlaying = c.bPlaying;
        DBusSend(c.szMethod);
        EXPECT_EQ(recorder.actions, c.expected);
    }
}

TEST_F(MprisTest, PlayerctlReadsStatusMetadataAndPosition) {
    player.bPlaying = true;
    EXPECT_EQ(PlayerCtl({"status"}), "Playing");
    player.bPlaying = false;
    EXPECT_EQ(PlayerCtl({"status"}), "Paused");
    EXPECT_EQ(PlayerCtl({"metadata", "xesam:title"}), "Letter to Mr Brown");
    EXPECT_EQ(PlayerCtl({"metadata", "xesam:artist"}), "Dr Ann Smith");
    EXPECT_EQ(PlayerCtl({"metadata", "mpris:length"}), "60000000");
    EXPECT_EQ(PlayerCtl({"position"}), "12.000000");

    player.bDictation = false;
    player.nPosition = 0;
    EXPECT_EQ(PlayerCtl({"status"}), "Stopped");
    // Read as the raw property, to see the track id given when there is no dictation.
    const QString szMetadata =
        DBusCall("org.freedesktop.DBus.Properties.Get",
                 {"string:org.mpris.MediaPlayer2.Player", "string:Metadata"});
    EXPECT_TRUE(szMetadata.contains("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    EXPECT_FALSE(szMetadata.contains("xesam:title"));
}

TEST_F(MprisTest, PlayerctlDrivesTheSameCommands) {
    PlayerCtl({"play-pause"});
    PlayerCtl({"next"});
    PlayerCtl({"previous"});
    player.bPlaying = true;
    PlayerCtl({"pause"});
    EXPECT_EQ(recorder.actions,
              (std::vector<std::string>{"play", "step forward", "step back", "stop"}));
}

// Worked through: 12000 + 5000 = 17000; 12000 − 20000 clamps to 0; 12000 + 100000 clamps to 60000.
// SetPosition with the current track id gives 30500. A foreign track id and a position past 60000
// ms add nothing.
TEST_F(MprisTest, SeekAndSetPositionMoveWithinTheDictation) {
    DBusSend("Seek", {"int64:5000000"});
    DBusSend("Seek", {"int64:-20000000"});  // before the start
    DBusSend("Seek", {"int64:100000000"});  // past the end
    DBusSend("SetPosition", {"objpath:/org/orvanta/dictation/current", "int64:30500000"});
    DBusSend("SetPosition", {"objpath:/org/orvanta/dictation/other", "int64:1000000"});
    DBusSend("SetPosition", {"objpath:/org/orvanta/dictation/current", "int64:70000000"});
    EXPECT_EQ(player.seeks, (std::vector<long>{17000, 0, 60000, 30500}));
    EXPECT_TRUE(recorder.actions.empty());
}

}  // namespace
