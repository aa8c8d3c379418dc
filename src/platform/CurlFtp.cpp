/*
 * Runs FTP, FTPS and SFTP file operations through one libcurl easy handle driven by a multi
 * handle, so a transfer can be polled and abandoned when the caller's stop check says so. Each
 * public operation checks its paths, fills a Request with the URL and callbacks, and hands it to
 * Perform. Perform resets and configures the easy handle, pumps it until it finishes and maps the
 * outcome to kOk, kFailed or kStopped, leaving error text in szLastError and the server's entry
 * directory in szEntryPath. The handle is reused, so one object runs one operation at a time, and
 * Delete and Rename go as quote commands before a body-less request.
 */
#include "platform/CurlFtp.h"

#include <curl/curl.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>

#include "runtime/DebugLog.h"

namespace {

constexpr long kConnectTimeoutS = 30;
// Also serves as the low-speed window: a transfer slower than 1 byte per second for this long is
// aborted.
constexpr long kResponseTimeoutS = 60;
// Bounds each wait for socket activity, and with it how late a stop is noticed between callbacks.
constexpr int kPollMs = 50;

void GlobalInit() {
    static std::once_flag once;
    // call_once runs libcurl's global setup exactly once, even when objects are built on several
    // threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A line break or a zero byte in a path would end the command it is sent in and start
// another one on the server.
bool PathIsSendable(const std::string& szPath) {
    // The explicit length 3 puts the zero byte into the set; a plain literal would end before it.
    return szPath.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string SshFolder() {
    const char* szHome = getenv("HOME");
    // With HOME unset or empty, this gives "/.ssh".
    return std::string(szHome && *szHome ? szHome : "") + "/.ssh";
}

// The user's own key, the newer kinds first: OpenSSH refuses the SHA-1 signatures that an RSA
// key gets here, so an RSA key serves only where nothing newer exists.
std::string SshPrivateKeyFile() {
    // The first readable file wins; none gives an empty path, and then no key option is set.
    for (const char* szName : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
        std::string szPath = SshFolder() + "/" + szName;
        if (access(szPath.c_str(), R_OK) == 0) {
            return szPath;
        }
    }
    return "";
}

}  // namespace

struct CurlFtp::Handles {
    // Either pointer may be null if its init failed; Perform then refuses to run.
    CURL* pEasy = nullptr;
    CURLM* pMulti = nullptr;
    // libcurl writes its detailed message here; SetOptions clears it so that only the current
    // request's text is reported.
    char szError[CURL_ERROR_SIZE] = {};
    ~Handles() {
        if (pEasy) {
            curl_easy_cleanup(pEasy);
        }
        if (pMulti) {
            curl_multi_cleanup(pMulti);
        }
    }
};

// Lives on the caller's stack for the whole transfer, because libcurl holds its address as
// callback data and uses its quote list.
struct CurlFtp::Request {
    std::string szUrl;
    bool bNoBody = false;
    const char* szCustom = nullptr;
    curl_slist* pQuote = nullptr;
    const Receive* pReceive = nullptr;
    const Send* pSend = nullptr;
    const std::function<bool()>* pStopped = nullptr;
    // Latches the first positive check, so the user's check is not called again and Perform can
    // tell a stop from a failure afterwards.
    bool bStopSeen = false;
    ~Request() { curl_slist_free_all(pQuote); }

    bool Stopped() {
        if (!bStopSeen && pStopped && *pStopped && (*pStopped)()) {
            bStopSeen = true;
        }
        return bStopSeen;
    }
    // Returning fewer bytes than handed over makes libcurl end the transfer with a write error;
    // that happens on a stop or when the receiver returns false.
    static size_t Write(char* pData, size_t, size_t nBytes, void* pContext) {
        Request* pRequest = static_cast<Request*>(pContext);
        if (pRequest->Stopped()) {
            return 0;
        }
        if (pRequest->pReceive && !(*pRequest->pReceive)(pData, nBytes)) {
            return 0;
        }
        return nBytes;
    }
    // The sender returns the bytes it filled, 0 to end the upload as complete, or a negative value
    // to abort it.
    static size_t Read(char* pData, size_t, size_t nBytes, void* pContext) {
        Request* pRequest = static_cast<Request*>(pContext);
        if (pRequest->Stopped()) {
            return CURL_READFUNC_ABORT;
        }
        long nGiven = (*pRequest->pSend)(pData, nBytes);
        return nGiven < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(nGiven);
    }
    // A nonzero return makes libcurl abort, so a stop is noticed even while no data flows.
    static int Progress(void* pContext, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Request*>(pContext)->Stopped() ? 1 : 0;
    }
};

CurlFtp::CurlFtp(const CurlFtpServer& server) : server(server), pHandles(new Handles) {
    GlobalInit();
    // An init failure leaves the handle null, which Perform reports as kFailed.
    pHandles->pEasy = curl_easy_init();
    pHandles->pMulti = curl_multi_init();
}

CurlFtp::~CurlFtp() = default;

void CurlFtp::SetStopCheck(std::function<bool()> stoppedCheck) {
    stopped = std::move(stoppedCheck);
}

std::string CurlFtp::Url(const std::string& szPath) const {
    std::string szHost =
        server.szHost.find(':') != std::string::npos ? "[" + server.szHost + "]" : server.szHost;
    std::string szUrl = server.scheme == CurlFtpScheme::Sftp ? "sftp://" : "ftp://";
    szUrl += szHost + ":" + std::to_string(server.nPort) + "/";
    // FTP paths in a URL count from the log-on directory; "%2F" makes them count from the root.
    if (server.scheme != CurlFtpScheme::Sftp) {
        szUrl += "%2F";
    }
    // A leading slash is skipped because the URL already ends in one. A trailing slash yields an
    // empty last segment, so the URL keeps its trailing slash.
    size_t iStart = szPath.empty() || szPath[0] != '/' ? 0 : 1;
    while (iStart <= szPath.size()) {
        size_t iEnd = szPath.find('/', iStart);
        std::string szSegment =
            szPath.substr(iStart, iEnd == std::string::npos ? std::string::npos : iEnd - iStart);
        char* szEscaped = curl_easy_escape(pHandles->pEasy, szSegment.c_str(),
                                           static_cast<int>(szSegment.size()));
        szUrl += szEscaped ? szEscaped : "";
        curl_free(szEscaped);
        if (iEnd == std::string::npos) {
            break;
        }
        szUrl += "/";
        iStart = iEnd + 1;
    }
    return szUrl;
}

// The connection's security: TLS for FTPS, the known hosts and the own key for SFTP.
void CurlFtp::SetSchemeOptions() {
    CURL* pEasy = pHandles->pEasy;
    if (server.scheme == CurlFtpScheme::Ftps) {
        // TLS is required on both the control and the data connection.
        curl_easy_setopt(pEasy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        // Over TLS 1.3 this libcurl ends an upload's data connection so that vsftpd answers 426
        // and drops the file (most uploads; curl's own tool too): FTPS stays on TLS 1.2.
        curl_easy_setopt(pEasy, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                             static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        // A CA bundle named in the environment replaces libcurl's default.
        const char* szCaFile = getenv("SSL_CERT_FILE");
        if (szCaFile && *szCaFile) {
            curl_easy_setopt(pEasy, CURLOPT_CAINFO, szCaFile);
        }
    }
    if (server.scheme == CurlFtpScheme::Sftp) {
        std::string szKnownHosts = SshFolder() + "/known_hosts";
        // libcurl copies option strings, so the local string may end before the transfer.
        curl_easy_setopt(pEasy, CURLOPT_SSH_KNOWNHOSTS, szKnownHosts.c_str());
        std::string szKey = SshPrivateKeyFile();
        if (!szKey.empty()) {
            curl_easy_setopt(pEasy, CURLOPT_SSH_PRIVATE_KEYFILE, szKey.c_str());
        }
    }
}

void CurlFtp::SetOptions(Request& request) {
    CURL* pEasy = pHandles->pEasy;
    // The reset clears every option of the previous request, including callbacks that pointed at a
    // Request that no longer exists.
    curl_easy_reset(pEasy);
    // stopped is a member, so the pointer stays valid for the whole transfer; an empty function
    // never reports a stop.
    request.pStopped = &stopped;
    curl_easy_setopt(pEasy, CURLOPT_URL, request.szUrl.c_str());
    // Only FTP and SFTP URLs are accepted; FTPS is FTP with CURLOPT_USE_SSL.
    curl_easy_setopt(pEasy, CURLOPT_PROTOCOLS_STR, "ftp,sftp");
    // Keeps libcurl from using signals, which matters when transfers run on worker threads.
    curl_easy_setopt(pEasy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pEasy, CURLOPT_ERRORBUFFER, pHandles->szError);
    curl_easy_setopt(pEasy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
    curl_easy_setopt(pEasy, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS);
    curl_easy_setopt(pEasy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(pEasy, CURLOPT_LOW_SPEED_TIME, kResponseTimeoutS);
    // Sends one CWD to the full directory, then the file command, instead of one CWD per path
    // segment.
    curl_easy_setopt(pEasy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    if (!server.szUser.empty()) {
        curl_easy_setopt(pEasy, CURLOPT_USERNAME, server.szUser.c_str());
        curl_easy_setopt(pEasy, CURLOPT_PASSWORD, server.szPassword.c_str());
    }
    SetSchemeOptions();
    curl_easy_setopt(pEasy, CURLOPT_NOBODY, request.bNoBody ? 1L : 0L);
    if (request.szCustom) {
        curl_easy_setopt(pEasy, CURLOPT_CUSTOMREQUEST, request.szCustom);
    }
    if (request.pQuote) {
        curl_easy_setopt(pEasy, CURLOPT_QUOTE, request.pQuote);
    }
    curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, &Request::Write);
    curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, &request);
    if (request.pSend) {
        curl_easy_setopt(pEasy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(pEasy, CURLOPT_READFUNCTION, &Request::Read);
        curl_easy_setopt(pEasy, CURLOPT_READDATA, &request);
    }
    // Progress callbacks are off by default; switching them on lets the stop check run during
    // quiet periods.
    curl_easy_setopt(pEasy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pEasy, CURLOPT_XFERINFOFUNCTION, &Request::Progress);
    curl_easy_setopt(pEasy, CURLOPT_XFERINFODATA, &request);
    pHandles->szError[0] = 0;
}

CurlFtp::Result CurlFtp::Perform(Request& request) {
    CURL* pEasy = pHandles->pEasy;
    if (!pEasy || !pHandles->pMulti) {
        return kFailed;
    }
    SetOptions(request);

    curl_multi_add_handle(pHandles->pMulti, pEasy);
    CURLcode code = CURLE_OK;
    int nRunning = 1;
    // Ends when libcurl reports no running transfer, when the multi handle fails, or when a stop
    // is noticed.
    while (nRunning > 0) {
        if (curl_multi_perform(pHandles->pMulti, &nRunning) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        // Leaving with nRunning above 0 abandons the transfer; removing the handle below cancels
        // it.
        if (nRunning > 0 && request.Stopped()) {
            break;
        }
        if (nRunning > 0) {
            curl_multi_poll(pHandles->pMulti, nullptr, 0, kPollMs, nullptr);
        }
    }
    int nQueued = 0;
    // The DONE message carries the transfer's own result. After an early break there may be none,
    // and code keeps its earlier value.
    while (CURLMsg* pMessage = curl_multi_info_read(pHandles->pMulti, &nQueued)) {
        if (pMessage->msg == CURLMSG_DONE) {
            code = pMessage->data.result;
        }
    }
    curl_multi_remove_handle(pHandles->pMulti, pEasy);

    // A stop outranks any error the abort produced.
    if (request.bStopSeen) {
        return kStopped;
    }
    if (nRunning > 0 || code != CURLE_OK) {
        long nReply = 0;
        curl_easy_getinfo(pEasy, CURLINFO_RESPONSE_CODE, &nReply);
        // Example: a 550 reply gives "550 " followed by libcurl's message; with no reply at all
        // the text starts with "0".
        szLastError = std::to_string(nReply) + " " +
                      (pHandles->szError[0] ? pHandles->szError : curl_easy_strerror(code));
        DebugTrace("CurlFtp::Perform %s", szLastError.c_str());
        return kFailed;
    }
    char* szEntry = nullptr;
    // Only an absolute entry path is kept; otherwise the previous value stays.
    if (curl_easy_getinfo(pEasy, CURLINFO_FTP_ENTRY_PATH, &szEntry) == CURLE_OK && szEntry &&
        szEntry[0] == '/') {
        szEntryPath = szEntry;
    }
    return kOk;
}

CurlFtp::Result CurlFtp::Probe(const std::string& szDir) {
    if (!PathIsSendable(szDir)) {
        return kFailed;
    }
    if (server.scheme == CurlFtpScheme::Sftp) {
        // An SFTP request without a body does not open the directory: list it instead.
        return List(szDir, false, [](const char*, size_t) { return true; });
    }
    Request request;
    // The trailing slash makes the URL name a directory rather than a file.
    request.szUrl = Url(szDir.empty() || szDir.back() == '/' ? szDir : szDir + "/");
    request.bNoBody = true;
    return Perform(request);
}

CurlFtp::Result CurlFtp::List(const std::string& szDir, bool bMlsd, const Receive& receive) {
    if (!PathIsSendable(szDir)) {
        return kFailed;
    }
    if (bMlsd && server.scheme == CurlFtpScheme::Sftp) {
        return kFailed;  // SSH lists in the "ls -l" form only
    }
    Request request;
    request.szUrl = Url(szDir.empty() || szDir.back() == '/' ? szDir : szDir + "/");
    if (bMlsd) {
        // Replaces the default listing command, so the receiver gets MLSD's entry format instead.
        request.szCustom = "MLSD";
    }
    request.pReceive = &receive;
    return Perform(request);
}

CurlFtp::Result CurlFtp::Download(const std::string& szPath, const Receive& receive) {
    if (!PathIsSendable(szPath)) {
        return kFailed;
    }
    Request request;
    request.szUrl = Url(szPath);
    request.pReceive = &receive;
    return Perform(request);
}

CurlFtp::Result CurlFtp::Upload(const std::string& szPath, const Send& send) {
    if (!PathIsSendable(szPath)) {
        return kFailed;
    }
    Request request;
    request.szUrl = Url(szPath);
    request.pSend = &send;
    return Perform(request);
}

long long CurlFtp::DownloadSize() const {
    // -1 when libcurl does not know the size; the value always belongs to the most recent request
    // on this handle.
    curl_off_t nSize = -1;
    if (curl_easy_getinfo(pHandles->pEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nSize) !=
        CURLE_OK) {
        return -1;
    }
    return nSize;
}

// FTP commands take the rest of the line as their argument, so FTP paths stay unquoted. SFTP paths
// are wrapped in double quotes with quotes and backslashes escaped: a"b becomes "a\"b".
std::string CurlFtp::QuotedPath(const std::string& szPath) const {
    if (server.scheme != CurlFtpScheme::Sftp) {
        return szPath;
    }
    std::string szQuoted = "\"";
    for (char c : szPath) {
        if (c == '"' || c == '\\') {
            szQuoted += '\\';
        }
        szQuoted += c;
    }
    return szQuoted + "\"";
}

// Checks no paths itself; Delete and Rename check theirs first. The commands run in order before a
// body-less request for the root, and a failing command makes Perform report failure.
CurlFtp::Result CurlFtp::Quote(const std::vector<std::string>& commands) {
    Request request;
    request.szUrl = Url("/");
    request.bNoBody = true;
    for (const std::string& szCommand : commands) {
        request.pQuote = curl_slist_append(request.pQuote, szCommand.c_str());
    }
    return Perform(request);
}

CurlFtp::Result CurlFtp::Delete(const std::string& szPath) {
    if (!PathIsSendable(szPath)) {
        return kFailed;
    }
    bool bSftp = server.scheme == CurlFtpScheme::Sftp;
    // The path is quoted for SFTP and left as it is for FTP.
    return Quote({(bSftp ? "rm " : "DELE ") + QuotedPath(szPath)});
}

CurlFtp::Result CurlFtp::Rename(const std::string& szFrom, const std::string& szTo) {
    if (!PathIsSendable(szFrom) || !PathIsSendable(szTo)) {
        return kFailed;
    }
    if (server.scheme == CurlFtpScheme::Sftp) {
        return Quote({"rename " + QuotedPath(szFrom) + " " + QuotedPath(szTo)});
    }
    // FTP renames take two commands, RNFR before RNTO.
    return Quote({"RNFR " + szFrom, "RNTO " + szTo});
}
