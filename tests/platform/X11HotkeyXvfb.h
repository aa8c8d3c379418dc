#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

// Runs a program with the given arguments; answers its pid, or -1.
inline pid_t SpawnProgram(const std::vector<std::string>& args,
                          const posix_spawn_file_actions_t* pActions = nullptr) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], pActions, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// A program started by a test and stopped by its pid when the test is done with it.
class TestProcess {
public:
    explicit TestProcess(const std::vector<std::string>& args,
                         const posix_spawn_file_actions_t* pActions = nullptr)
        : pid(SpawnProgram(args, pActions)) {}
    ~TestProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    // Waits at most the time given for the end; answers whether it exited with 0 by then.
    bool WaitFor(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid > 0) {
            int status = 0;
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid) {
                pid = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            if (ended < 0 || std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            usleep(20000);
        }
        return false;
    }

    // Waits for the end; answers whether it exited with 0.
    bool Wait() {
        int status = 0;
        const bool bDone = pid > 0 && waitpid(pid, &status, 0) == pid;
        pid = -1;
        return bDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid;
};

// Runs a program to its end; answers whether it exited with 0.
inline bool RunProgram(const std::vector<std::string>& args) {
    return TestProcess(args).Wait();
}

// A private X server for one test: Xvfb on a display it picks itself, stopped by its pid. It
// runs with -noreset: a server that resets when its last client leaves refuses the clients that
// connect while it resets, so a test's second program could find no display.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Nothing of the server's holds the test's output open, should the test die first.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pServer = std::make_unique<TestProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten",
                                     "tcp", "-noreset", "-screen", "0", "640x480x24"},
            &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        szDisplay = ":" + ReadLine(fds[0]);
        close(fds[0]);
        if (szDisplay == ":") {
            szDisplay.clear();
            return;
        }
        WaitUntilClientsConnect();
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Empty when the server did not start.
    const std::string& Display() const { return szDisplay; }

    // A command line that runs the program on this display.
    std::vector<std::string> OnDisplay(const std::vector<std::string>& args) const {
        std::vector<std::string> command = {"env", "DISPLAY=" + szDisplay};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    // Runs xdotool against this display to its end.
    bool XDoTool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        return RunProgram(OnDisplay(args));
    }

private:
    // The server names its display once it listens, yet a client that connects at once has been
    // seen refused ("Can't open display") on a busy machine; the first program a test starts
    // must find the server taking clients.
    void WaitUntilClientsConnect() const {
        for (int i = 0; i < 100 && !XDoTool({"getdisplaygeometry"}); ++i) {
            usleep(50000);
        }
    }

    static std::string ReadLine(int fd) {
        std::string line;
        char c = 0;
        while (read(fd, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    std::unique_ptr<TestProcess> pServer;
    std::string szDisplay;
};
