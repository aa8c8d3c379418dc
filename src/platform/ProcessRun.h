#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/LProcessController.h"

// Runs an outside program and waits for it under a process controller.
//
// The program is started with the whole command line (split into arguments by the quoting rules
// below; the first names the program, searched in PATH when it has no '/'), the caller's
// environment and current folder, no inherited descriptors, standard input and output on
// /dev/null and a session of its own. The wait is made in slices of at most 500 ms on the
// process's pidfd; after each slice in which nothing happened, progress 1 - r is reported, r
// starting at 0.97 and shrinking by 1 % per report, so the bar creeps towards the end.
//
// Answers LPROCESS_SUCCEEDED when the program ended (its exit code is not examined),
// LPROCESS_STOPPED when the controller was stopped, LPROCESS_FAILED when the program could not
// be started or the time-out was used up. The program is never killed: on stop or time-out it
// keeps running, and it is reaped once it ends (at the next call, or ProcessReapFinished).
int ProcessRunCommandLineProcess(LProcessController& controller, const std::string& commandLine,
                                 int timeoutMs);

// Reaps programs left running by an earlier call that have ended since.
void ProcessReapFinished();

// Starts a program as ProcessRunCommandLineProcess does, from its arguments (the first names it),
// with standard output into stdoutFd when given; answers its process id, -1 when it could not
// start. The caller waits for it, or leaves it for ProcessReapFinished with ProcessLeaveRunning.
pid_t ProcessSpawn(const std::vector<std::string>& arguments, int stdoutFd = -1);
void ProcessLeaveRunning(pid_t pid);

// Command-line quoting: arguments are separated by spaces and tabs; double quotes group (inside
// them "" is a literal quote); backslashes are literal except before a double quote, where 2n
// backslashes give n and the quote keeps its meaning, and 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);
// The argument quoted so that SplitCommandLine gives it back unchanged.
std::string QuoteCommandLineArgument(std::string_view argument);
