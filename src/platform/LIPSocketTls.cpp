// The stream's byte transport, plain or through OpenSSL, and the switch to TLS.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/LIPSocket.h"
#include "platform/LIPSocketWait.h"
#include "runtime/DebugLog.h"

// Owns the OpenSSL context and session; the session is freed before the context it was made from.
struct LIPSocketStream::Tls {
    SSL_CTX* pContext = nullptr;
    SSL* pSsl = nullptr;
    ~Tls() {
        SSL_free(pSsl);
        SSL_CTX_free(pContext);
    }
};

namespace {

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the server has gone. The
// signal is held back on this thread for the call and a pending one discarded, so a closed
// connection is an error return like any other, whatever the program does with SIGPIPE.
class SigpipeHold {
public:
    // The signal set pending before the hold is recorded, so the destructor discards only a
    // SIGPIPE raised during the hold.
    SigpipeHold() {
        sigemptyset(&pipeSet);
        sigaddset(&pipeSet, SIGPIPE);
        sigpending(&pendingBefore);
        pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask);
    }
    ~SigpipeHold() {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) && !sigismember(&pendingBefore, SIGPIPE)) {
            const timespec none{0, 0};
            // A zero timeout makes sigtimedwait take the pending SIGPIPE without blocking; the old
            // mask is restored only after that.
            sigtimedwait(&pipeSet, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    }

private:
    sigset_t pipeSet, oldMask, pendingBefore;
};

bool IsNumericAddress(const std::string& host) {
    // A buffer sized for IPv6 also holds an IPv4 result, so one buffer serves both tests.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string CertificateError(long verify, const std::string& host) {
    // A name or address mismatch gets its own advice; every other verification code gets OpenSSL's
    // text for it.
    if (verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        return "The mail server's certificate is not made out to \"" + host +
               "\", so the connection is not secure. Enter the host name that the certificate "
               "names in the Email Settings.";
    }
    return std::string("The mail server's certificate cannot be trusted (") +
           X509_verify_cert_error_string(verify) + ").";
}

std::string HandshakeError(SSL* pSsl, const std::string& host) {
    // The verification result is checked first, since a rejected certificate also makes the
    // handshake fail and would otherwise be reported as a generic error.
    const long verify = SSL_get_verify_result(pSsl);
    if (verify != X509_V_OK) {
        return CertificateError(verify, host);
    }
    char text[256] = "the server closed the connection";
    // Takes the oldest queued OpenSSL error; with none queued, the default text about a closed
    // connection stays.
    if (const unsigned long error = ERR_get_error()) {
        ERR_error_string_n(error, text, sizeof(text));
    }
    return std::string("The secure connection to the mail server failed (") + text + ").";
}

// A context that checks the server against the system's store and the host's name or address.
SSL* NewClient(SSL_CTX* pContext, int fd, const std::string& host) {
    SSL* pSsl = SSL_new(pContext);
    if (!pSsl || SSL_set_fd(pSsl, fd) != 1) {
        return pSsl;
    }
    // A numeric address is matched against the certificate's IP entries and sends no server name;
    // a name is sent as SNI and required to match the certificate.
    if (IsNumericAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(pSsl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(pSsl, host.c_str());
        SSL_set1_host(pSsl, host.c_str());
    }
    return pSsl;
}

SSL_CTX* NewContext() {
    // Requires TLS 1.2 or later. Trusts the default verify paths, which OpenSSL takes from its
    // defaults or SSL_CERT_FILE. SSL_VERIFY_PEER with no callback makes any verification failure
    // abort the handshake.
    SSL_CTX* pContext = SSL_CTX_new(TLS_client_method());
    if (pContext) {
        SSL_CTX_set_min_proto_version(pContext, TLS1_2_VERSION);
        SSL_CTX_set_default_verify_paths(pContext);
        SSL_CTX_set_verify(pContext, SSL_VERIFY_PEER, nullptr);
    }
    return pContext;
}

}  // namespace

LIPSocketStream::LIPSocketStream() = default;

LIPSocketStream::~LIPSocketStream() {
    Close();
}

void LIPSocketStream::Close() {
    // close_notify is sent under the hold, because the peer may already be gone; the TLS state is
    // freed before the descriptor it uses is closed.
    if (pTls) {
        SigpipeHold hold;
        SSL_shutdown(pTls->pSsl);
    }
    pTls.reset();
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

size_t LIPSocketStream::Pending() const {
    // Counts only bytes OpenSSL has decrypted and buffered; a plain socket never has any.
    return pTls ? static_cast<size_t>(SSL_pending(pTls->pSsl)) : 0;
}

namespace {

// What an OpenSSL call's answer means: bytes moved, or what it waits for.
LIPSocketIo SslOutcome(SSL* pSsl, int returned, size_t& count) {
    // Any positive return is the byte count; zero or negative is classified by SSL_get_error.
    if (returned > 0) {
        count = static_cast<size_t>(returned);
        return LIPSocketIo::Done;
    }
    switch (SSL_get_error(pSsl, returned)) {
        case SSL_ERROR_WANT_READ:
            return LIPSocketIo::WantRead;
        case SSL_ERROR_WANT_WRITE:
            return LIPSocketIo::WantWrite;
        // ZERO_RETURN is the peer's orderly TLS close.
        case SSL_ERROR_ZERO_RETURN:
            return LIPSocketIo::Closed;
        default:
            return LIPSocketIo::Failed;
    }
}

bool WouldBlock() {
    // EINTR is treated like a full buffer, so the caller polls and tries again.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

LIPSocketIo LIPSocketStream::TrySend(const char* data, size_t length, size_t& sent) {
    sent = 0;
    if (pTls) {
        SigpipeHold hold;
        return SslOutcome(pTls->pSsl, SSL_write(pTls->pSsl, data, static_cast<int>(length)), sent);
    }
    // MSG_NOSIGNAL gives plain sends the same no-SIGPIPE behaviour that the hold gives OpenSSL's
    // writes.
    const ssize_t written = send(fd, data, length, MSG_NOSIGNAL);
    if (written >= 0) {
        sent = static_cast<size_t>(written);
        return LIPSocketIo::Done;
    }
    return WouldBlock() ? LIPSocketIo::WantWrite : LIPSocketIo::Failed;
}

LIPSocketIo LIPSocketStream::TryRecv(char* buffer, size_t size, size_t& received) {
    received = 0;
    if (pTls) {
        SigpipeHold hold;
        return SslOutcome(pTls->pSsl, SSL_read(pTls->pSsl, buffer, static_cast<int>(size)),
                          received);
    }
    const ssize_t read = recv(fd, buffer, size, 0);
    if (read > 0) {
        received = static_cast<size_t>(read);
        return LIPSocketIo::Done;
    }
    // recv returning 0 is the peer's orderly close, distinct from having nothing yet.
    if (read == 0) {
        return LIPSocketIo::Closed;
    }
    return WouldBlock() ? LIPSocketIo::WantRead : LIPSocketIo::Failed;
}

int ProcessStartTls(LProcessController& controller, LIPSocketStream& stream,
                    const std::string& host, int timeoutMs, std::string& szError) {
    auto pTls = std::make_unique<LIPSocketStream::Tls>();
    pTls->pContext = NewContext();
    // A missing context skips making a session, and both cases end in the same setup failure
    // below.
    pTls->pSsl = pTls->pContext ? NewClient(pTls->pContext, stream.fd, host) : nullptr;
    if (!pTls->pSsl) {
        szError = "The secure connection to the mail server cannot be set up.";
        return LPROCESS_FAILED;
    }
    // Clears older errors, so HandshakeError reports one from this handshake.
    ERR_clear_error();
    for (;;) {
        size_t ignored = 0;
        LIPSocketIo io;
        {
            SigpipeHold hold;
            // SSL_connect is re-entered after each wait until the non-blocking handshake
            // completes.
            io = SslOutcome(pTls->pSsl, SSL_connect(pTls->pSsl), ignored);
        }
        if (io == LIPSocketIo::Done) {
            // The stream gets the TLS state only on success; on failure it is freed on return and
            // the stream stays plain.
            stream.pTls = std::move(pTls);
            return LPROCESS_SUCCEEDED;
        }
        // Closed or Failed skip the wait and go straight to the error text.
        const bool bWaits = io == LIPSocketIo::WantRead || io == LIPSocketIo::WantWrite;
        const short events = io == LIPSocketIo::WantRead ? POLLIN : POLLOUT;
        const int waited =
            bWaits ? LIPSocketWait(controller, stream.fd, events, timeoutMs) : LPROCESS_FAILED;
        // A stop returns without setting szError.
        if (waited == LPROCESS_STOPPED) {
            return waited;
        }
        if (waited != LPROCESS_SUCCEEDED) {
            szError = HandshakeError(pTls->pSsl, host);
            DebugTrace("ProcessStartTls %s", szError.c_str());
            return LPROCESS_FAILED;
        }
    }
}
