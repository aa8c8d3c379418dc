#pragma once

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "FtpTestServer.h"
#include "runtime/TempFolder.h"

// OpenSSH's sshd on a free loopback port, run as the test's own user with a host key made for
// the test, serving SFTP. The user's key and known_hosts are made in a home folder of the test
// (Home()), which the client is pointed at through HOME. Killed by its process id at the end.
class SshTestServer {
public:
    SshTestServer() {
        std::string szSsh = folder / "home/.ssh";
        std::string szMake = "mkdir -p '" + szSsh + "' && ssh-keygen -q -t ed25519 -N '' -f '" +
                             (folder / "hostkey") + "' && ssh-keygen -q -t ed25519 -N '' -f '" +
                             szSsh + "/id_ed25519' && cp '" + szSsh + "/id_ed25519.pub' '" +
                             (folder / "authorized_keys") + "'";
        if (std::system(szMake.c_str()) != 0) {
            return;
        }
        nPort = FreeLoopbackPort();
        std::ofstream(folder / "sshd_config")
            << "Port " << nPort << "\nListenAddress 127.0.0.1\nHostKey " << (folder / "hostkey")
            << "\nAuthorizedKeysFile " << (folder / "authorized_keys")
            << "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\nStrictModes no\n"
               "UsePAM no\nPidFile none\nSubsystem sftp internal-sftp\n";
        if (geteuid() == 0) {
            mkdir("/run/sshd", 0755);  // sshd run by root insists on its privilege separation
        }
        Start();
    }
    ~SshTestServer() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    SshTestServer(const SshTestServer&) = delete;
    SshTestServer& operator=(const SshTestServer&) = delete;

    // Whether sshd listens; the server's key is then in known_hosts, unless TrustHost(false).
    bool Listening() const { return bListening; }
    std::string Home() const { return folder / "home"; }
    std::string Log() const { return ReadText(folder / "sshd.log"); }
    std::string Url() const { return "sftp://127.0.0.1:" + std::to_string(nPort); }
    static std::string User() {
        struct passwd* pUser = getpwuid(geteuid());
        return pUser ? pUser->pw_name : "";
    }
    void TrustHost(bool bTrust) {
        std::ofstream known(folder / "home/.ssh/known_hosts", std::ios::trunc);
        if (bTrust) {
            std::string szKey = ReadText(folder / "hostkey.pub");
            known << "[127.0.0.1]:" << nPort << " " << szKey.substr(0, szKey.rfind(' ')) << "\n";
        }
    }

private:
    void Start() {
        std::string szLog = folder / "sshd.log";
        std::string szConfig = folder / "sshd_config";
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (freopen(szLog.c_str(), "w", stderr) == nullptr) {
                _exit(126);
            }
            execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", szConfig.c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && !bListening; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            bListening = ReadText(szLog).find("Server listening") != std::string::npos;
        }
        TrustHost(true);
    }

    TempFolder folder;
    pid_t pid = -1;
    int nPort = 0;
    bool bListening = false;
};
