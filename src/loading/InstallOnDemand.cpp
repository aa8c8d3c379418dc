/*
 * Downloads a named installer from the configured component FTP servers into the user's
 * "Components" folder, runs it, and then removes the file. Process drives the work.
 * DownloadFromServers tries each configured server in turn, ComponentServer parses the address
 * stored for it, and Download walks to "components" below the server's entry path and streams the
 * file to disk. Any result other than failure ends the search, so a stop is not followed by the
 * fallback.
 */
#include "loading/InstallOnDemand.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/CurlFtp.h"
#include "platform/ProcessRun.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

// "host" (port 21) or "host:port"; nothing for an empty or malformed value.
std::optional<CurlFtpServer> ComponentServer(const std::string& szValue) {
    CurlFtpServer server;
    server.szHost = szValue;
    size_t iColon = szValue.rfind(':');
    if (iColon != std::string::npos) {
        const char* pEnd = szValue.data() + szValue.size();
        auto [pStop, error] = std::from_chars(szValue.data() + iColon + 1, pEnd, server.nPort);
        // The port must be the whole rest of the value and lie in 1 to 65535: "host:2121" parses,
        // while "host:" and "host:21x" give nothing.
        if (error != std::errc() || pStop != pEnd || server.nPort <= 0 || server.nPort > 65535) {
            return std::nullopt;
        }
        server.szHost = szValue.substr(0, iColon);
    }
    if (server.szHost.empty()) {
        return std::nullopt;
    }
    return server;
}

int Download(LProcessController& controller, const CurlFtpServer& server,
             const std::string& szRemote, const std::string& szLocal) {
    CurlFtp ftp(server);
    ftp.SetStopCheck([&controller] { return controller.IsStopped(); });
    // The entry path is read after probing "/", and the components directory below it is probed
    // before any local file is created.
    CurlFtp::Result r = ftp.Probe("/");
    std::string szDir = ftp.EntryPath();
    szDir += (szDir.ends_with('/') ? "" : "/") + std::string("components/");
    if (r == CurlFtp::kOk) {
        r = ftp.Probe(szDir);
    }
    if (r == CurlFtp::kOk) {
        std::ofstream out(szLocal, std::ios::binary | std::ios::trunc);
        // The sink answers false once the stream has failed; a failure seen only at close still
        // turns success into kFailed.
        r = ftp.Download(szDir + szRemote, [&out](const char* pData, size_t nBytes) {
            return bool(out.write(pData, std::streamsize(nBytes)));
        });
        out.close();
        if (r == CurlFtp::kOk && !out) {
            r = CurlFtp::kFailed;
        }
    }
    if (r == CurlFtp::kFailed) {
        DebugTrace("InstallOnDemand download from %s FAILED: %s", server.szHost.c_str(),
                   ftp.LastError().c_str());
    }
    return r;
}

// The primary server, then the fallback; a stop ends the attempt.
int DownloadFromServers(LProcessController& controller, const std::string& szRemote,
                        const std::string& szLocal) {
    int r = LPROCESS_FAILED;
    for (const char* szValue : {kComponentServerName, kComponentFallbackServerName}) {
        std::optional<CurlFtpServer> server = ComponentServer(
            RegistryReadString(RegistryStore::Machine, kComponentServersKey, szValue));
        if (server) {
            r = Download(controller, *server, szRemote, szLocal);
        }
        // An unset or malformed value leaves r at LPROCESS_FAILED, so the next server is tried.
        if (r != LPROCESS_FAILED) {
            break;
        }
    }
    return r;
}

}  // namespace

int Process(LProcessController& controller, const LInstallOnDemand& install) {
    const std::string szRemote = install.szName + ".exe";
    const std::string szLocal = UserDataSubFolder("Components") + "/" + szRemote;
    controller.SetText("Download install-on-demand", 0);
    controller.SetText(szRemote, 1);
    int r = DownloadFromServers(controller, szRemote, szLocal);
    std::error_code error;
    if (r == LPROCESS_SUCCEEDED) {
        controller.SetText("Running install-on-demand", 0);
        fs::permissions(szLocal, fs::perms::owner_all, error);
        ProcessRunCommandLineProcess(controller, QuoteCommandLineArgument(szLocal),
                                     install.nLimitMs);
    }
    // Removes the local file on every path, so a partly downloaded file is not left behind; the
    // error_code overloads keep failures from throwing.
    fs::remove(szLocal, error);
    return r;
}
