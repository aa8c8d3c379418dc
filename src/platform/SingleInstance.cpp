#include "platform/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

// Abstract socket names have no file behind them, so a crashed instance leaves nothing stale.
// The canonical folder is hashed (FNV-1a) to fit the address whatever the folder's length.
sockaddr_un RunSocketAddress(const std::string& dataFolder, socklen_t& nLength) {
    std::error_code error;
    std::string szFolder = std::filesystem::weakly_canonical(dataFolder, error).string();
    if (error) {
        szFolder = dataFolder;
    }
    uint64_t uHash = 14695981039346656037ull;
    for (unsigned char c : szFolder) {
        uHash = (uHash ^ c) * 1099511628211ull;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int nName = std::snprintf(address.sun_path + 1, sizeof(address.sun_path) - 1, "Orvanta-%016llx",
                              static_cast<unsigned long long>(uHash));
    nLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nName);
    return address;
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

// A connection to the running window's socket, or -1 when nobody listens.
int ConnectToRunningWindow(const std::string& dataFolder) {
    int hSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (hSocket < 0) {
        return -1;
    }
    socklen_t nLength = 0;
    sockaddr_un address = RunSocketAddress(dataFolder, nLength);
    if (connect(hSocket, reinterpret_cast<sockaddr*>(&address), nLength) != 0) {
        close(hSocket);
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

bool RunArgumentsListening(const std::string& dataFolder) {
    int hSocket = ConnectToRunningWindow(dataFolder);
    if (hSocket < 0) {
        return false;
    }
    close(hSocket);
    return true;
}

RunForward RunArgumentsForward(const std::string& dataFolder,
                               const std::vector<std::string>& arguments) {
    int hSocket = ConnectToRunningWindow(dataFolder);
    if (hSocket < 0) {
        return RunForward::NoInstance;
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
    hListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (hListen < 0) {
        DebugTrace("LRunArgumentsServer::LRunArgumentsServer socket failed (errno %d)", errno);
        return;
    }
    socklen_t nLength = 0;
    sockaddr_un address = RunSocketAddress(dataFolder, nLength);
    if (bind(hListen, reinterpret_cast<sockaddr*>(&address), nLength) != 0 ||
        listen(hListen, 8) != 0) {
        DebugTrace("LRunArgumentsServer::LRunArgumentsServer cannot listen (errno %d)", errno);
        close(hListen);
        hListen = -1;
    }
}

LRunArgumentsServer::~LRunArgumentsServer() {
    Close();
}

void LRunArgumentsServer::Close() {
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
