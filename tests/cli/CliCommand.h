// Runs orvanta-cli (or any command line) through the shell, as a script would.

#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandOutput {
    int nExit = -1;  // -1 when the command did not exit by itself
    std::string szOut;
};

// What the command wrote to its standard output, and how it exited.
inline CommandOutput RunCommandLine(const std::string& szCommand) {
    CommandOutput result;
    FILE* pPipe = popen(szCommand.c_str(), "r");
    if (!pPipe) {
        return result;
    }
    char a[4096];
    for (size_t n; (n = fread(a, 1, sizeof a, pPipe)) > 0;) {
        result.szOut.append(a, n);
    }
    const int nStatus = pclose(pPipe);
    result.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return result;
}
