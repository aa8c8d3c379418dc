#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dispatch/EmailSMTP.h"
#include "runtime/LProcessController.h"
#include "runtime/TempFolder.h"

// The mail server of the tests: aiosmtpd on a free loopback port, started by the test and
// stopped by its process id. What it received is laid out under Out() (see smtp_server.py).
class SmtpTestServer {
public:
    explicit SmtpTestServer(std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"/usr/bin/python3",
                                         ORVANTA_SOURCE_DIR "/tests/dispatch/smtp_server.py",
                                         "--out", out.path()};
        args.insert(args.end(), options.begin(), options.end());
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            std::vector<char*> argv;
            for (std::string& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        port = ReadPort(fds[0]);
        close(fds[0]);
    }
    ~SmtpTestServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int Port() const { return port; }
    // The folder of the n-th message received (0-based); it exists only once it arrived whole.
    std::string Message(int n) const { return out / std::to_string(n); }
    std::string Read(int n, const std::string& name) const {
        return ReadText(Message(n) + "/" + name);
    }
    bool Received(int n) const { return std::filesystem::exists(Message(n)); }

private:
    // The server prints its port once it listens; it has 20 s to start.
    static int ReadPort(int fd) {
        std::string line;
        for (int slice = 0; slice < 200 && line.find('\n') == std::string::npos; ++slice) {
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, 100) <= 0) {
                continue;
            }
            char buffer[32];
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            line.append(buffer, static_cast<size_t>(n));
        }
        return line.find('\n') == std::string::npos ? 0 : std::stoi(line);
    }

    TempFolder out;
    pid_t pid = -1;
    int port = 0;
};

// A loopback port that takes connections and never says a word.
class SilentServer {
public:
    SilentServer() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(fd, reinterpret_cast<sockaddr*>(&address), length);
        listen(fd, 4);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd); }
    int Port() const { return port; }

private:
    int fd = -1;
    int port = 0;
};

// Records what a send reports, and stops it once a given text has been shown.
class MailController : public LProcessController {
public:
    std::string szStopAtText;
    std::vector<std::string> texts;
    std::vector<std::string> errors;
    double lastProgress = 0;
    bool bStopped = false;

    void SetText(const std::string& text, int) override {
        texts.push_back(text);
        bStopped = bStopped || (!szStopAtText.empty() && text == szStopAtText);
    }
    void SetProgress(double fraction) override { lastProgress = fraction; }
    bool IsStopped() override { return bStopped; }
    int Wait(int) override { return bStopped ? 1 : 0; }
    int WaitForHandle(int, int) override { return bStopped ? LPROCESS_STOPPED : LPROCESS_FAILED; }
    void SetError(const std::string& text) override { errors.push_back(text); }
};

// A short message to the given server.
inline EmailSendRequest TestMailRequest(int port, const std::string& host,
                                        MailSecurity security = MailSecurity::None) {
    EmailSendRequest request;
    request.szTo = "author@example.org";
    request.szFrom = "typist@example.org";
    request.szSubject = "Dictation (letter)";
    request.szBody = "Dear Sir,\r\nthe letter.\r\n";
    request.szMailHost = host;
    request.nPort = port;
    request.security = security;
    return request;
}
