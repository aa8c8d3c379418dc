/*
 * Checks the splitting and quoting of command lines and the running of a command line as a
 * process. A controller whose waits never report news shows how the time limit is cut into slices
 * and how progress creeps. Real children started through sh show success, a time-out and a stop; a
 * fixture gives each such test a scratch folder, reads the pid the child wrote there, and kills
 * and reaps any child still running in TearDown.
 */
#include "platform/ProcessRun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/LSignalObject.h"
#include "runtime/MainProcessNotify.h"

namespace {

using namespace std::chrono_literals;

struct SplitCase {
    const char* line;
    std::vector<std::string> arguments;
};

TEST(ProcessRun, SplitsTheCommandLine) {
    const SplitCase cases[] = {
        {"oggdec -o out.wav in.ogg", {"oggdec", "-o", "out.wav", "in.ogg"}},
        {"  spaced\t\targs  ", {"spaced", "args"}},
        {"\"/opt/my tools/flac\" -d \"in file.flac\"",
         {"/opt/my tools/flac", "-d", "in file.flac"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"C:\\dir\\x.exe \"C:\\dir\\\"", {"C:\\dir\\x.exe", "C:\\dir\""}},
        {"\"ends in backslash\\\\\" next", {"ends in backslash\\", "next"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"a \"\"quoted\"\" word\"", {"a \"quoted\" word"}},
        {"it's", {"it's"}},
        {"", {}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
    }
}

// Quoting every argument and splitting the joined line must give the arguments back unchanged,
// empty ones and backslashes included.
TEST(ProcessRun, QuotedArgumentsSplitBackUnchanged) {
    const std::string arguments[] = {
        "plain",
        "",
        "with space",
        "tab\there",
        "quote\"inside",
        "trailing\\",
        "dir\\\\",
        "\\\"",
        "/home/o'brien/dictation 1.ogg",
    };
    std::string line = "prog";
    std::vector<std::string> expected = {"prog"};
    for (const std::string& argument : arguments) {
        line += " " + QuoteCommandLineArgument(argument);
        expected.push_back(argument);
    }
    EXPECT_EQ(SplitCommandLine(line), expected) << line;
}

// Counts the controller's calls; waits return "nothing happened" at once.
class CountingController : public LProcessController {
public:
    void SetText(const std::string&, int) override {}
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    bool IsStopped() override { return false; }
    int Wait(int) override { return 0; }
    // The length of each slice is recorded, and 2 is returned for every wait, which the run takes
    // as no news, so it keeps waiting until the time limit is used up.
    int WaitForHandle(int, int milliseconds) override {
        slices.push_back(milliseconds);
        return 2;
    }
    void SetError(const std::string&) override {}
    std::vector<double> progress;
    std::vector<int> slices;
};

TEST(ProcessRun, AMissingProgramFailsAtOnce) {
    CountingController controller;
    EXPECT_EQ(ProcessRunCommandLineProcess(controller, "/no/such/program --flag", 60000),
              LPROCESS_FAILED);
    EXPECT_EQ(ProcessRunCommandLineProcess(controller, "no-such-program-in-path", 60000),
              LPROCESS_FAILED);
    // A line of blanks names no program and fails at once like a missing one; no slice was waited
    // for.
    EXPECT_EQ(ProcessRunCommandLineProcess(controller, "   ", 60000), LPROCESS_FAILED);
    EXPECT_TRUE(controller.slices.empty());
}

TEST(ProcessRun, ProgressCreepsOnceForEverySliceWithoutNews) {
    CountingController controller;
    // A limit of 1200 ms is waited in slices of 500, 500 and 200. Each slice without news leaves
    // 0.97 and then 0.99 of what was still to do: 0.03, then 1 - 0.9603 = 0.0397, then 1 -
    // 0.950697 = 0.049303.
    EXPECT_EQ(ProcessRunCommandLineProcess(controller, "true", 1200), LPROCESS_FAILED);
    EXPECT_EQ(controller.slices, (std::vector<int>{500, 500, 200}));
    ASSERT_EQ(controller.progress.size(), 3u);
    EXPECT_DOUBLE_EQ(controller.progress[0], 1 - 0.97);
    EXPECT_DOUBLE_EQ(controller.progress[1], 1 - 0.97 * 0.99);
    EXPECT_DOUBLE_EQ(controller.progress[2], 1 - 0.97 * 0.99 * 0.99);
}

// Reads the pid a shell wrote before it turned into the long-running program.
pid_t ReadPid(const std::string& path) {
    // Up to 200 tries 10 ms apart; -1 when no positive pid shows up in two seconds.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(path);
        pid_t pid = 0;
        if (in >> pid && pid > 0) {
            return pid;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

class ProcessRunWithFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvanta-run-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override {
        // kill with signal 0 still succeeds for a child that ended but was not reaped, so
        // ProcessReapFinished is called while polling, for at most a second.
        if (child_ > 0) {
            kill(child_, SIGKILL);
            for (int i = 0; i < 100 && kill(child_, 0) == 0; ++i) {
                ProcessReapFinished();
                std::this_thread::sleep_for(10ms);
            }
        }
        std::filesystem::remove_all(folder_);
    }
    // A shell that notes its pid and then sleeps for `seconds`.
    std::string SleeperCommand(int seconds) {
        // exec turns the shell into sleep, so the pid written by $$ is that of the sleeping
        // program.
        return "sh -c " + QuoteCommandLineArgument("echo $$ > '" + PidFile() + "'; exec sleep " +
                                                   std::to_string(seconds));
    }
    std::string PidFile() const { return folder_ + "/pid"; }
    std::string folder_;
    pid_t child_ = -1;
};

TEST_F(ProcessRunWithFiles, AProgramThatEndsSucceeds) {
    LSignalObject stop;
    MainProcessNotify controller(stop);
    std::string marker = folder_ + "/ran";
    // Exit code 3 still counts as success, as the process ended; the marker shows that the command
    // really ran.
    EXPECT_EQ(ProcessRunCommandLineProcess(
                  controller, "sh -c " + QuoteCommandLineArgument("touch '" + marker + "'; exit 3"),
                  10000),
              LPROCESS_SUCCEEDED);
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(ProcessRunWithFiles, TimeOutFailsAndLeavesTheProgramRunning) {
    LSignalObject stop;
    MainProcessNotify controller(stop);
    EXPECT_EQ(ProcessRunCommandLineProcess(controller, SleeperCommand(5), 300), LPROCESS_FAILED);
    child_ = ReadPid(PidFile());
    ASSERT_GT(child_, 0);
    EXPECT_EQ(kill(child_, 0), 0);  // still running
    int status = 0;
    // With WNOHANG, 0 means the child exists and has not ended.
    EXPECT_EQ(waitpid(child_, &status, WNOHANG), 0);  // not a zombie either
    // Once it ends, it is reaped.
    kill(child_, SIGTERM);
    for (int i = 0; i < 100 && kill(child_, 0) == 0; ++i) {
        std::this_thread::sleep_for(10ms);
        ProcessReapFinished();
    }
    EXPECT_NE(kill(child_, 0), 0);
    child_ = -1;
}

TEST_F(ProcessRunWithFiles, TheStopSignalStopsTheWaitButNotTheProgram) {
    LSignalObject stop;
    MainProcessNotify controller(stop);
    // The stop comes after 200 ms, long before the five-second sleep or the 60-second limit ends;
    // the sleeper keeps running until TearDown kills it.
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.Set();
    });
    EXPECT_EQ(ProcessRunCommandLineProcess(controller, SleeperCommand(5), 60000), LPROCESS_STOPPED);
    stopper.join();
    child_ = ReadPid(PidFile());
    ASSERT_GT(child_, 0);
    EXPECT_EQ(kill(child_, 0), 0);
}

}  // namespace
