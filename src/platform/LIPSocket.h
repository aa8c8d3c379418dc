#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "runtime/LProcessController.h"

// What one attempt to move bytes did, or what it waits for.
enum class LIPSocketIo { Done, WantRead, WantWrite, Closed, Failed };

// A TCP connection for the mail client, never blocking for long: every wait is a poll of at most
// 200 ms followed by the controller's stop check, so a progress window stays responsive and
// Cancel is noticed within 200 ms. The connection may be switched to TLS, after which sends and
// receives go through it unchanged.
class LIPSocketStream {
public:
    LIPSocketStream();
    ~LIPSocketStream();
    LIPSocketStream(const LIPSocketStream&) = delete;
    LIPSocketStream& operator=(const LIPSocketStream&) = delete;

    bool IsOpen() const { return fd >= 0; }
    bool IsSecure() const { return pTls != nullptr; }
    void Close();

private:
    struct Tls;

    LIPSocketIo TrySend(const char* data, size_t length, size_t& sent);
    LIPSocketIo TryRecv(char* buffer, size_t size, size_t& received);
    size_t Pending() const;

    int fd = -1;
    std::unique_ptr<Tls> pTls;

    friend int ProcessConnect(LProcessController&, LIPSocketStream&, const std::string&, bool, int,
                              int);
    friend int ProcessSend(LProcessController&, LIPSocketStream&, const void*, size_t, int);
    friend int ProcessRecvReady(LProcessController&, LIPSocketStream&, char*, size_t, int, size_t&);
    friend int ProcessStartTls(LProcessController&, LIPSocketStream&, const std::string&, int,
                               std::string&);
};

// Connects to host (a name, resolved for IPv4 and IPv6, or a numeric address) on port, trying
// each address the name has until one answers or the time-out is used up. 0 connected,
// 1 stopped, 2 failed.
int ProcessConnect(LProcessController& controller, LIPSocketStream& stream, const std::string& host,
                   bool bNoDelay, int timeoutMs, int port);

// Sends all the bytes, at most 1024 per call; each wait for the peer to take more counts
// against the time-out. 0 sent, 1 stopped, 2 failed or timed out.
int ProcessSend(LProcessController& controller, LIPSocketStream& stream, const void* data,
                size_t length, int timeoutMs);

// Receives what is there, at most size bytes, once something arrives. 0 with count > 0;
// 1 stopped; 2 failed, closed by the peer or timed out.
int ProcessRecvReady(LProcessController& controller, LIPSocketStream& stream, char* buffer,
                     size_t size, int timeoutMs, size_t& count);

// Switches the connection to TLS. The server's certificate must chain to the system's store
// (or the file in SSL_CERT_FILE) and be made out to host (a name or a numeric address).
// 0 secure, 1 stopped, 2 failed with szError saying why.
int ProcessStartTls(LProcessController& controller, LIPSocketStream& stream,
                    const std::string& host, int timeoutMs, std::string& szError);

// This computer's host name, as the mail client greets the server with it.
std::string LIPLocalHostName();
