#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "FtpTestServer.h"
#include "runtime/TempFolder.h"

// vsftpd on a free loopback port, run as the test's own user, serving an anonymous login that
// may read, write, rename and delete under Root(), over explicit TLS only (control and data)
// with a certificate for 127.0.0.1 made for the test (Certificate(), to be trusted through
// SSL_CERT_FILE). Killed by its process id at the end.
class VsftpdTestServer {
public:
    VsftpdTestServer() : nPort(FreeLoopbackPort()) {
        std::filesystem::create_directories(folder / "root");
        std::filesystem::create_directories(folder / "empty");
        std::string szMake =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
            (folder / "server.key") + "' -out '" + Certificate() + "' >/dev/null 2>&1";
        if (std::system(szMake.c_str()) != 0) {
            return;
        }
        std::ofstream(folder / "vsftpd.conf")
            << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << nPort
            << "\nbackground=NO\nanonymous_enable=YES\nanon_root=" << Root()
            << "\nno_anon_password=YES\nlocal_enable=NO\nwrite_enable=YES\n"
               "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
               "anon_other_write_enable=YES\nanon_umask=022\nssl_enable=YES\n"
               "allow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
               "require_ssl_reuse=NO\nrsa_cert_file="
            << Certificate() << "\nrsa_private_key_file=" << (folder / "server.key")
            << "\nsecure_chroot_dir=" << (folder / "empty")
            << "\nseccomp_sandbox=NO\nrun_as_launching_user=YES\nxferlog_enable=NO\n";
        Start();
    }
    ~VsftpdTestServer() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    VsftpdTestServer(const VsftpdTestServer&) = delete;
    VsftpdTestServer& operator=(const VsftpdTestServer&) = delete;

    bool Listening() const { return bListening; }
    std::string Root() const { return folder / "root"; }
    std::string Certificate() const { return folder / "server.crt"; }
    std::string Url() const { return "ftps://127.0.0.1:" + std::to_string(nPort); }

private:
    void Start() {
        std::string szConfig = folder / "vsftpd.conf";
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execl("/usr/sbin/vsftpd", "/usr/sbin/vsftpd", szConfig.c_str(), nullptr);
            _exit(127);
        }
        // Listening once a connection is answered with the greeting.
        for (int i = 0; i < 100 && !bListening; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::string szProbe = "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(nPort) +
                                  " && head -c 3 <&3 | grep -q 220";
            bListening = std::system(("bash -c '" + szProbe + "' 2>/dev/null").c_str()) == 0;
        }
    }

    TempFolder folder;
    int nPort;
    pid_t pid = -1;
    bool bListening = false;
};
