#pragma once

// Tests that act as another account of the machine: a forked child drops to the user nobody and
// runs a body there. Changing user needs root, as CI runs the tests; elsewhere they skip.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#define SKIP_UNLESS_USER_CAN_CHANGE()                                                    \
    if (geteuid() != 0) {                                                                \
        GTEST_SKIP() << "acting as another user needs root (setresuid); running as uid " \
                     << geteuid();                                                       \
    }

// The child's exit code is the body's answer, 99 when it could not change user.
class OtherUser {
public:
    static constexpr uid_t kUid = 65534;

    explicit OtherUser(const std::function<int()>& body) {
        pid = fork();
        if (pid == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(kUid, kUid, kUid) != 0 ||
                setresuid(kUid, kUid, kUid) != 0) {
                _exit(99);
            }
            _exit(body());
        }
    }
    ~OtherUser() { Wait(); }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    int Wait() {
        if (pid > 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid = -1;
        }
        return nExit;
    }

private:
    pid_t pid = -1;
    int nExit = -1;
};

inline sockaddr_un SocketAddressOf(const std::string& szPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", szPath.c_str());
    return address;
}
