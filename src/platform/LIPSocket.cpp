/*
 * Connects, sends and receives on the mail client's TCP connection without blocking for long. A
 * host is resolved to addresses that are tried in turn. Every wait for connect, send or receive
 * goes through LIPSocketWait, which checks the controller for a stop between slices. Bytes move
 * through the stream's TrySend and TryRecv, so the same loops serve a plain or a TLS connection.
 * timeoutMs is passed by reference and drawn down by each slice, so it is one budget: across all
 * addresses in ProcessConnect and across all waits within one ProcessSend.
 */
#include "platform/LIPSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/LIPSocketWait.h"
#include "runtime/DebugLog.h"

namespace {

constexpr size_t kSendChunk = 1024;

// Frees the getaddrinfo result on every return path of ProcessConnect.
struct AddressList {
    addrinfo* pFirst = nullptr;
    ~AddressList() {
        if (pFirst) {
            freeaddrinfo(pFirst);
        }
    }
};

int OpenNonBlocking(const addrinfo& address, bool bNoDelay) {
    // Non-blocking, so connect returns EINPROGRESS and its wait can be cut into slices; a failed
    // TCP_NODELAY setting is ignored.
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd >= 0 && bNoDelay) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
    return fd;
}

int ConnectError(int fd) {
    int error = 0;
    socklen_t length = sizeof(error);
    // After poll reports the socket writable, SO_ERROR tells whether the connect itself succeeded;
    // this matters because poll also counts POLLHUP and POLLERR as ready.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

// One address: 0 connected (fd kept), 1 stopped, 2 this address failed.
int ConnectOne(LProcessController& controller, const addrinfo& address, bool bNoDelay,
               int& timeoutMs, int& fdOut) {
    const int fd = OpenNonBlocking(address, bNoDelay);
    if (fd < 0) {
        return LPROCESS_FAILED;
    }
    int result = LPROCESS_SUCCEEDED;
    // An immediate connect success skips the wait; a stop during the wait returns stopped, and
    // ProcessConnect passes that straight on.
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        result = errno != EINPROGRESS ? LPROCESS_FAILED
                                      : LIPSocketWait(controller, fd, POLLOUT, timeoutMs);
        if (result == LPROCESS_SUCCEEDED && ConnectError(fd) != 0) {
            result = LPROCESS_FAILED;
        }
    }
    if (result != LPROCESS_SUCCEEDED) {
        close(fd);
        return result;
    }
    // The descriptor reaches the caller only on success; on any other outcome it is closed here.
    fdOut = fd;
    return LPROCESS_SUCCEEDED;
}

}  // namespace

int LIPSocketWait(LProcessController& controller, int fd, short events, int& timeoutMs) {
    for (;;) {
        pollfd entry{fd, events, 0};
        // Example with timeoutMs 500: the polls last 200, 200 and 100 ms. The budget goes 300,
        // 100, then -100, which reports failed. A poll cut short by EINTR still costs a full
        // slice.
        const int ready = poll(&entry, 1, std::min(timeoutMs, kLIPSocketSliceMs));
        if (ready > 0) {
            // A hang-up or error counts as ready, so the caller's next send, receive or SO_ERROR
            // check reports the real cause; revents without any of these flags is a failure.
            return (entry.revents & (events | POLLHUP | POLLERR)) ? LPROCESS_SUCCEEDED
                                                                  : LPROCESS_FAILED;
        }
        if (ready < 0 && errno != EINTR) {
            return LPROCESS_FAILED;
        }
        if (controller.IsStopped()) {
            return LPROCESS_STOPPED;
        }
        timeoutMs -= kLIPSocketSliceMs;
        if (timeoutMs <= 0) {
            return LPROCESS_FAILED;
        }
    }
}

std::string LIPLocalHostName() {
    char name[261] = {};
    // The buffer is zeroed and one byte held back, so the name stays terminated even when
    // gethostname truncates it.
    if (gethostname(name, sizeof(name) - 1) != 0) {
        return "localhost";
    }
    return name;
}

int ProcessConnect(LProcessController& controller, LIPSocketStream& stream, const std::string& host,
                   bool bNoDelay, int timeoutMs, int port) {
    stream.Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only address families the machine has configured addresses for are returned.
    hints.ai_flags = AI_ADDRCONFIG;
    AddressList addresses;
    // An empty host fails without any lookup.
    if (host.empty() ||
        getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses.pFirst) != 0) {
        DebugTrace("ProcessConnect cannot resolve %s", host.c_str());
        return LPROCESS_FAILED;
    }
    // Addresses are tried in the resolver's order until the shared budget runs out; a connect or a
    // stop ends the search at once.
    for (const addrinfo* p = addresses.pFirst; p && timeoutMs > 0; p = p->ai_next) {
        const int result = ConnectOne(controller, *p, bNoDelay, timeoutMs, stream.fd);
        if (result != LPROCESS_FAILED) {
            return result;
        }
    }
    DebugTrace("ProcessConnect cannot connect to %s:%d", host.c_str(), port);
    return LPROCESS_FAILED;
}

int ProcessSend(LProcessController& controller, LIPSocketStream& stream, const void* data,
                size_t length, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    // A stop is checked before each attempt, including retries after a partial send.
    while (!controller.IsStopped()) {
        size_t sent = 0;
        // Example: 2500 bytes go as 1024, 1024 and 452. With length 0, one zero-length attempt is
        // made and 0 is returned.
        const auto io = stream.TrySend(p, std::min(length, kSendChunk), sent);
        p += sent;
        length -= sent;
        if (length == 0) {
            return LPROCESS_SUCCEEDED;
        }
        // A partial send is retried at once without waiting; only a would-block answer leads to a
        // poll.
        if (io == LIPSocketIo::Done) {
            continue;
        }
        // Closed and Failed both end the send as failed.
        if (io != LIPSocketIo::WantRead && io != LIPSocketIo::WantWrite) {
            return LPROCESS_FAILED;
        }
        // TLS may need to read from the peer before it can write, hence POLLIN on WantRead.
        const short events = io == LIPSocketIo::WantRead ? POLLIN : POLLOUT;
        const int waited = LIPSocketWait(controller, stream.fd, events, timeoutMs);
        if (waited != LPROCESS_SUCCEEDED) {
            return waited;
        }
    }
    return LPROCESS_STOPPED;
}

int ProcessRecvReady(LProcessController& controller, LIPSocketStream& stream, char* buffer,
                     size_t size, int timeoutMs, size_t& count) {
    count = 0;
    if (!stream.IsOpen()) {
        return LPROCESS_FAILED;
    }
    // Zero capacity succeeds with count 0 and never touches the socket.
    if (size == 0) {
        return LPROCESS_SUCCEEDED;
    }
    short events = POLLIN;
    for (;;) {
        // TLS may already hold decoded bytes that poll on the descriptor cannot show, so the wait
        // is skipped while some are pending.
        if (stream.Pending() == 0) {
            const int waited = LIPSocketWait(controller, stream.fd, events, timeoutMs);
            if (waited != LPROCESS_SUCCEEDED) {
                return waited;
            }
        }
        const auto io = stream.TryRecv(buffer, size, count);
        if (io == LIPSocketIo::Done) {
            return LPROCESS_SUCCEEDED;
        }
        // A peer that closed (Closed) counts as failed, as does any error.
        if (io != LIPSocketIo::WantRead && io != LIPSocketIo::WantWrite) {
            return LPROCESS_FAILED;
        }
        // A TLS read may need to write first; the next wait polls for whatever it asked.
        events = io == LIPSocketIo::WantRead ? POLLIN : POLLOUT;
    }
}
