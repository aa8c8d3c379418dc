#include "platform/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"

namespace {

// A start writes its whole block at once; a sender that stalls longer is not one of ours.
constexpr int kBlockReadTimeoutMs = 5000;

void PutInt32(char* p, int32_t value) {
    uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    }
}

int32_t GetInt32(const char* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
        u |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return static_cast<int32_t>(u);
}

// A folder only this user may enter: ours, and closed to group and others.
bool IsPrivateFolder(const std::string& szFolder) {
    struct stat status {};
    return stat(szFolder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

// The session's runtime folder where the desktop provides one; without it (a console login, a
// service, CI) a folder of the user's own. Empty when neither is private.
std::string RunSocketFolder() {
    const char* szRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (szRuntime != nullptr && szRuntime[0] == '/' && IsPrivateFolder(szRuntime)) {
        return szRuntime;
    }
    std::string szFolder = UserDataSubFolder("run");
    if (IsPrivateFolder(szFolder)) {
        return szFolder;
    }
    DebugTrace("RunSocketFolder no private folder: %s is open to others", szFolder.c_str());
    return {};
}

// The canonical folder is hashed (FNV-1a) to fit the address whatever the folder's length.
std::string RunSocketName(const std::string& dataFolder) {
    std::error_code error;
    std::string szFolder = std::filesystem::weakly_canonical(dataFolder, error).string();
    if (error) {
        szFolder = dataFolder;
    }
    uint64_t uHash = 14695981039346656037ull;
    for (unsigned char c : szFolder) {
        uHash = (uHash ^ c) * 1099511628211ull;
    }
    char szName[32];
    std::snprintf(szName, sizeof szName, "orvanta-%016llx", static_cast<unsigned long long>(uHash));
    return szName;
}

sockaddr_un SocketAddress(const std::string& szPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, szPath.c_str(), szPath.size() + 1);
    return address;
}

// Whether the process at the other end of a connection runs as this user. Root is another user
// too: nothing in a start needs it, and it reaches the socket only by bypassing the folder.
bool PeerIsThisUser(int hSocket) {
    ucred credentials{};
    socklen_t nLength = sizeof credentials;
    return getsockopt(hSocket, SOL_SOCKET, SO_PEERCRED, &credentials, &nLength) == 0 &&
           credentials.uid == geteuid();
}

bool SendAll(int hSocket, const char* p, size_t nBytes) {
    while (nBytes > 0) {
        ssize_t nSent = send(hSocket, p, nBytes, MSG_NOSIGNAL);
        if (nSent < 0 && errno == EINTR) {
            continue;
        }
        if (nSent <= 0) {
            return false;
        }
        p += nSent;
        nBytes -= static_cast<size_t>(nSent);
    }
    return true;
}

bool ReceiveAll(int hSocket, char* p, size_t nBytes, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (nBytes > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd poller{hSocket, POLLIN, 0};
        if (left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        ssize_t nRead = recv(hSocket, p, nBytes, 0);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            return false;
        }
        p += nRead;
        nBytes -= static_cast<size_t>(nRead);
    }
    return true;
}

// A connection to whoever listens at the path, or -1 when nobody does.
int ConnectTo(const std::string& szPath) {
    if (szPath.empty()) {
        return -1;
    }
    int hSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (hSocket < 0) {
        return -1;
    }
    sockaddr_un address = SocketAddress(szPath);
    if (connect(hSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(hSocket);
        return -1;
    }
    return hSocket;
}

// A connection to the running window's socket, or -1 when nobody listens; bForeign when a
// process of another user listens there (the connection is then closed unused).
int ConnectToRunningWindow(const std::string& dataFolder, bool& bForeign) {
    bForeign = false;
    int hSocket = ConnectTo(RunSocketPath(dataFolder));
    if (hSocket >= 0 && !PeerIsThisUser(hSocket)) {
        DebugTrace("RunArgumentsForward the socket of %s is held by another user",
                   dataFolder.c_str());
        close(hSocket);
        bForeign = true;
        return -1;
    }
    return hSocket;
}

}  // namespace

std::vector<char> RunArgumentsEncode(const std::vector<std::string>& arguments) {
    std::vector<char> block(kRunArgumentsBlock, 0);
    int nCount = static_cast<int>(std::min<size_t>(arguments.size(), kRunArgumentsMax));
    PutInt32(block.data(), nCount);
    for (int i = 0; i < nCount; ++i) {
        const std::string& szArgument = arguments[static_cast<size_t>(i)];
        std::memcpy(block.data() + 4 + i * kRunArgumentSlot, szArgument.data(),
                    std::min(szArgument.size(), kRunArgumentSlot - 1));
    }
    return block;
}

bool RunArgumentsDecode(const std::vector<char>& block, std::vector<std::string>& arguments) {
    if (block.size() != kRunArgumentsBlock) {
        return false;
    }
    int32_t nCount = GetInt32(block.data());
    if (nCount < 1 || nCount > kRunArgumentsMax) {
        DebugTrace("RunArgumentsDecode count %d refused", nCount);
        return false;
    }
    arguments.clear();
    for (int i = 0; i < nCount; ++i) {
        const char* pSlot = block.data() + 4 + i * kRunArgumentSlot;
        arguments.emplace_back(pSlot, strnlen(pSlot, kRunArgumentSlot - 1));
    }
    return true;
}

std::string RunLockPath(const std::string& dataFolder) {
    return (std::filesystem::path(dataFolder) / "orvanta.run").string();
}

std::string RunSocketPath(const std::string& dataFolder) {
    std::string szFolder = RunSocketFolder();
    if (szFolder.empty()) {
        return {};
    }
    std::string szPath = szFolder + "/" + RunSocketName(dataFolder);
    if (szPath.size() >= sizeof(sockaddr_un::sun_path)) {
        DebugTrace("RunSocketPath %s is too long for a socket", szPath.c_str());
        return {};
    }
    return szPath;
}

bool RunArgumentsListening(const std::string& dataFolder) {
    bool bForeign = false;
    int hSocket = ConnectToRunningWindow(dataFolder, bForeign);
    if (hSocket < 0) {
        return bForeign;
    }
    close(hSocket);
    return true;
}

RunForward RunArgumentsForward(const std::string& dataFolder,
                               const std::vector<std::string>& arguments) {
    bool bForeign = false;
    int hSocket = ConnectToRunningWindow(dataFolder, bForeign);
    if (hSocket < 0) {
        return bForeign ? RunForward::Foreign : RunForward::NoInstance;
    }
    std::vector<char> block = RunArgumentsEncode(arguments);
    RunForward result = RunForward::Broken;
    char cAck = 0;
    if (SendAll(hSocket, block.data(), block.size())) {
        ssize_t nRead;
        do {
            nRead = recv(hSocket, &cAck, 1, 0);
        } while (nRead < 0 && errno == EINTR);
        if (nRead == 1) {
            result = RunForward::Delivered;
        }
    }
    if (result == RunForward::Broken) {
        DebugTrace("RunArgumentsForward no acknowledgement");
    }
    close(hSocket);
    return result;
}

LRunArgumentsRequest::LRunArgumentsRequest(int hConnection, std::vector<std::string> arguments)
    : hConnection(hConnection), arguments(std::move(arguments)) {}

LRunArgumentsRequest::~LRunArgumentsRequest() {
    close(hConnection);
}

void LRunArgumentsRequest::Acknowledge() {
    const char cAck = 1;
    SendAll(hConnection, &cAck, 1);
}

LRunArgumentsServer::LRunArgumentsServer(const std::string& dataFolder) {
    std::string szPath = RunSocketPath(dataFolder);
    if (szPath.empty() || !Bind(szPath)) {
        DebugTrace("LRunArgumentsServer::LRunArgumentsServer cannot listen at %s (errno %d)",
                   szPath.c_str(), errno);
        Close();
    }
}

// A socket file left by a window that crashed answers no one and is replaced; a live one is
// left to its window, and this server does not listen.
bool LRunArgumentsServer::Bind(const std::string& szPath) {
    int hStale = ConnectTo(szPath);
    if (hStale >= 0) {
        close(hStale);
        errno = EADDRINUSE;
        return false;
    }
    unlink(szPath.c_str());
    hListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The socket file takes the mode of the socket at bind: the user's alone from the start.
    if (hListen < 0 || fchmod(hListen, 0600) != 0) {
        return false;
    }
    sockaddr_un address = SocketAddress(szPath);
    struct stat status {};
    if (bind(hListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        stat(szPath.c_str(), &status) != 0) {
        return false;
    }
    szSocketPath = szPath;
    uSocketInode = status.st_ino;
    return listen(hListen, 8) == 0;
}

LRunArgumentsServer::~LRunArgumentsServer() {
    Close();
}

// The file goes while the socket still listens: a start that connects meanwhile is broken off
// and asks again, and a window started after this one keeps the file it made.
void LRunArgumentsServer::Close() {
    struct stat status {};
    if (!szSocketPath.empty() && stat(szSocketPath.c_str(), &status) == 0 &&
        status.st_ino == uSocketInode) {
        unlink(szSocketPath.c_str());
    }
    szSocketPath.clear();
    if (hListen >= 0) {
        close(hListen);
        hListen = -1;
    }
}

std::unique_ptr<LRunArgumentsRequest> LRunArgumentsServer::Accept() {
    if (hListen < 0) {
        return nullptr;
    }
    int hConnection = accept4(hListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (hConnection < 0) {
        return nullptr;
    }
    if (!PeerIsThisUser(hConnection)) {
        DebugTrace("LRunArgumentsServer::Accept start of another user dropped");
        close(hConnection);
        return nullptr;
    }
    std::vector<char> block(kRunArgumentsBlock);
    std::vector<std::string> arguments;
    if (!ReceiveAll(hConnection, block.data(), block.size(), kBlockReadTimeoutMs) ||
        !RunArgumentsDecode(block, arguments)) {
        DebugTrace("LRunArgumentsServer::Accept block refused");
        close(hConnection);
        return nullptr;
    }
    return std::make_unique<LRunArgumentsRequest>(hConnection, std::move(arguments));
}
