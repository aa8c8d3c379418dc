#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dispatch/FtpListing.h"

// The kernel's next free loopback port: bound once, then given up for a server to take.
inline int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength);
    close(fd);
    return ntohs(address.sin_port);
}

// A real FTP server (pyftpdlib, Debian's python3-pyftpdlib) on a free loopback port, started
// for one test and killed by its process id at the end. It dies with the test program too.
class FtpTestServer {
public:
    // `options` go to tests/dispatch/ftp_server.py: --user NAME:PASSWORD, --anonymous,
    // --drop COMMAND, --rate BYTES_PER_SECOND, --tls PEM.
    FtpTestServer(const std::string& szRoot, std::vector<std::string> options) {
        std::vector<std::string> arguments = {"/usr/bin/python3",
                                              ORVANTA_SOURCE_DIR "/tests/dispatch/ftp_server.py",
                                              "--root", szRoot};
        arguments.insert(arguments.end(), options.begin(), options.end());
        int output[2];
        if (pipe(output) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(output[1], 1);
            close(output[0]);
            close(output[1]);
            std::vector<char*> argv;
            for (std::string& szArgument : arguments) {
                argv.push_back(szArgument.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(output[1]);
        std::string szLine;
        char c = 0;
        while (read(output[0], &c, 1) == 1 && c != '\n') {
            szLine += c;
        }
        close(output[0]);
        nPort = szLine.empty() ? 0 : std::stoi(szLine);
    }
    ~FtpTestServer() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    int Port() const { return nPort; }
    // "ftp://127.0.0.1:PORT" with the scheme asked for.
    std::string Url(const std::string& szScheme = "ftp") const {
        return szScheme + "://127.0.0.1:" + std::to_string(nPort);
    }

private:
    pid_t pid = -1;
    int nPort = 0;
};

// The names of listed entries, sorted.
inline std::vector<std::string> EntryNames(const std::vector<FtpDirEntry>& entries) {
    std::vector<std::string> names;
    for (const FtpDirEntry& entry : entries) {
        names.push_back(entry.szName);
    }
    std::sort(names.begin(), names.end());
    return names;
}
