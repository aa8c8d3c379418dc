/*
 * Starts outside programs with posix_spawnp and waits for them in slices under an
 * LProcessController, blocking on a pidfd where the kernel has one and otherwise polling waitpid
 * after each slice. A child still running when the wait ends goes into a shared list under a mutex
 * and is reaped by a later run or ProcessReapFinished. The command-line splitter and quoter follow
 * one set of rules, so quoting then splitting gives each argument back.
 */
#include "platform/ProcessRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "runtime/DebugLog.h"

extern char** environ;

namespace {

constexpr int kSliceMs = 500;

// Guards leftover, which ProcessLeaveRunning and ProcessReapFinished both change.
std::mutex leftoverMutex;
std::vector<pid_t> leftover;  // started by us, still running when we stopped waiting

// Reaps the child if it has ended; answers whether it has.
bool ReapIfEnded(pid_t pid) {
    // Ended means reaped now or ECHILD, no such child to wait for, so the entry leaves the list; 0
    // (still running) and other errors count as not ended.
    int status = 0;
    pid_t result = waitpid(pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    // Answers -1 when the kernel lacks the call, and the loop then polls instead.
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

void ProcessLeaveRunning(pid_t pid) {
    std::lock_guard lock(leftoverMutex);
    leftover.push_back(pid);
}

pid_t ProcessSpawn(const std::vector<std::string>& arguments, int stdoutFd) {
    // The pointers borrow from arguments, which must outlive the spawn.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // No descriptor from 3 up reaches the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with no blocked signals and every signal that can be set back at its
    // default action; SIGKILL and SIGSTOP are removed since their handling cannot be changed.
    // POSIX_SPAWN_SETSID gives it a session of its own.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp answers the error number itself rather than setting errno.
    if (error != 0) {
        DebugTrace("ProcessSpawn cannot start %s (errno %d)", argv[0], error);
        return -1;
    }
    return pid;
}

namespace {

// One slice of the wait: 0 the program ended, 1 stopped, 2 nothing happened.
int WaitSlice(LProcessController& controller, pid_t pid, int pidfd, int ms) {
    // WaitForHandle's answer is returned as it stands, in the same three codes; this path does not
    // reap, which is left to the caller.
    if (pidfd >= 0) {
        return controller.WaitForHandle(pidfd, ms);
    }
    // Without pidfds (kernels before 5.3): wait on the stop request, then look at the child.
    if (controller.Wait(ms) == 1) {
        return 1;
    }
    return ReapIfEnded(pid) ? 0 : 2;
}

}  // namespace

void ProcessReapFinished() {
    std::lock_guard lock(leftoverMutex);
    // remove_if calls ReapIfEnded on each pid, reaping each ended child as it drops it.
    leftover.erase(std::remove_if(leftover.begin(), leftover.end(), ReapIfEnded), leftover.end());
}

int ProcessRunCommandLineProcess(LProcessController& controller, const std::string& commandLine,
                                 int timeoutMs) {
    ProcessReapFinished();
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    // An empty or blank command line fails without spawning.
    pid_t pid = arguments.empty() ? -1 : ProcessSpawn(arguments);
    if (pid < 0) {
        DebugTrace("ProcessRunCommandLineProcess FAILED");
        return LPROCESS_FAILED;
    }
    int pidfd = PidfdOpen(pid);

    int result = LPROCESS_FAILED;
    // The first report is 0.03, the next 1 - 0.9603 = 0.0397, and so on towards 1 without reaching
    // it.
    double r = 0.97;
    int remaining = timeoutMs;
    for (;;) {
        if (remaining <= 0) {
            DebugTrace("ProcessRunCommandLineProcess TIME-OUT");
            break;
        }
        // Example: a 1200 ms time-out gives slices of 500, 500 and 200 ms.
        int slice = std::min(remaining, kSliceMs);
        int outcome = WaitSlice(controller, pid, pidfd, slice);
        // Remaining time counts slice lengths, not measured time.
        remaining -= slice;
        if (outcome == 0) {
            result = LPROCESS_SUCCEEDED;
            break;
        }
        if (outcome == 1) {
            DebugTrace("ProcessRunCommandLineProcess STOPPED");
            result = LPROCESS_STOPPED;
            break;
        }
        controller.SetProgress(1 - r);
        r *= 0.99;
    }
    if (pidfd >= 0) {
        close(pidfd);
    }
    // Reaps an ended child here; one still running after a stop or time-out is left for later
    // reaping.
    if (!ReapIfEnded(pid)) {
        ProcessLeaveRunning(pid);
    }
    return result;
}

// Blanks only end an argument outside quotes. An empty pair "" gives an empty argument, since the
// loop runs on its quotes and the argument is pushed even when nothing was added.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    size_t i = 0;
    auto blank = [&](size_t at) { return line[at] == ' ' || line[at] == '\t'; };
    while (i < line.size()) {
        while (i < line.size() && blank(i)) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        std::string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || !blank(i))) {
            if (line[i] == '\\') {
                size_t count = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++count;
                    ++i;
                }
                // Example: a, three backslashes, a quote, b gives a\"b: one backslash from the
                // pair and a literal quote from the odd one.
                if (i < line.size() && line[i] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(count, '\\');
                }
            } else if (line[i] == '"') {
                // Inside quotes, two quotes in a row give one literal quote and keep the group
                // open, e.g. "a""b" gives a"b.
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += line[i++];
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string QuoteCommandLineArgument(std::string_view argument) {
    // An empty argument falls through and becomes "", so splitting still finds it.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}
