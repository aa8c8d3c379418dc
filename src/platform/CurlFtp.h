#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where a file-transfer session goes.
enum class CurlFtpScheme {
    Ftp,   // plain FTP
    Ftps,  // FTP with explicit TLS (AUTH TLS) on the control and data connections
    Sftp,  // SSH file transfer
};

struct CurlFtpServer {
    CurlFtpScheme scheme = CurlFtpScheme::Ftp;
    std::string szHost;  // a name, an IPv4 address or an IPv6 address without brackets
    int nPort = 21;
    std::string szUser;  // empty: anonymous
    std::string szPassword;
};

// One FTP, FTPS or SFTP session over libcurl. An FTPS server's certificate is checked against the
// system's store (or the file SSL_CERT_FILE names, as OpenSSL's own tools do); an SFTP server's
// key must be in ~/.ssh/known_hosts, and the user logs on with the password or the own key in
// ~/.ssh (id_ed25519, id_ecdsa or id_rsa). Requests reuse the connection that the session
// keeps open between them. Every remote path is absolute ("/dir/name"; a directory ends with
// '/'), so a request never depends on where an earlier one left the server's current directory.
// A request runs until it is done or the stop check answers true; the check is asked at least
// every 50 ms, also while the server is silent.
class CurlFtp {
public:
    enum Result : int { kOk = 0, kStopped = 1, kFailed = 2 };
    // Takes the bytes received; false ends the request as failed.
    using Receive = std::function<bool(const char* pData, size_t nBytes)>;
    // Fills up to nBytes; answers the bytes given, 0 at the end, -1 on a read error.
    using Send = std::function<long(char* pData, size_t nBytes)>;

    explicit CurlFtp(const CurlFtpServer& server);
    ~CurlFtp();
    CurlFtp(const CurlFtp&) = delete;
    CurlFtp& operator=(const CurlFtp&) = delete;

    void SetStopCheck(std::function<bool()> stopped);

    // Logs on (when not yet connected) and checks that the directory exists.
    Result Probe(const std::string& szDir);
    // The directory's listing in the form asked for: MLSD lines (not over SFTP, which fails
    // them), or the server's LIST lines (over SFTP the "ls -l" form).
    Result List(const std::string& szDir, bool bMlsd, const Receive& receive);
    Result Download(const std::string& szPath, const Receive& receive);
    Result Upload(const std::string& szPath, const Send& send);
    Result Delete(const std::string& szPath);
    Result Rename(const std::string& szFrom, const std::string& szTo);

    // The directory the server put the session in at log-on ("/" when it did not say).
    std::string EntryPath() const { return szEntryPath; }
    // The size of the file being downloaded, as the server announced it; -1 while unknown.
    long long DownloadSize() const;
    // The server's last reply code (FTP) and libcurl's words on the last failure, for the log.
    std::string LastError() const { return szLastError; }

private:
    struct Handles;
    struct Request;
    void SetOptions(Request& request);
    void SetSchemeOptions();
    Result Perform(Request& request);
    Result Quote(const std::vector<std::string>& commands);
    std::string Url(const std::string& szPath) const;
    std::string QuotedPath(const std::string& szPath) const;

    CurlFtpServer server;
    std::unique_ptr<Handles> pHandles;
    std::function<bool()> stopped;
    std::string szEntryPath = "/";
    std::string szLastError;
};
