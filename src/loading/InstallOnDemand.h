#pragma once

#include <string>

#include "runtime/LProcessController.h"

// Where component installers come from: section "Components" of the machine-wide store, values
// "Server" and "FallbackServer", each a host name or host:port of an anonymous FTP server.
// None is set by default.
inline constexpr const char* kComponentServersKey = "Components";
inline constexpr const char* kComponentServerName = "Server";
inline constexpr const char* kComponentFallbackServerName = "FallbackServer";

// Fetches the installer "<name>.exe" from the directory "components" of the component server,
// or, when that fails, of the fallback server, into a private folder of the user, runs it and
// waits up to nLimitMs for it (it is left running after that), then deletes it. The installer
// is to write the component's "Path" into the store; its exit code is not looked at. Answers
// the download's result: 0 fetched, 1 stopped (the fallback is then not tried), 2 no server
// set or neither served the file.
struct LInstallOnDemand {
    std::string szName;
    int nLimitMs = 120000;
};
int Process(LProcessController& controller, const LInstallOnDemand& install);
