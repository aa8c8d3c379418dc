/*
 * Implements LFileTransferProtocol over a CurlFtp session held in pSession, and the Process
 * functions that run its operations under an LProcessController. Log-on parses the server text,
 * builds a new CurlFtp, probes "/" and only then installs it. The current directory is kept
 * locally and joined to relative names by RemotePath. The stop check is stored so every new
 * session gets it; StopScope installs a controller's stop for one Process call and clears it
 * after. Transfers stream through callbacks into or out of an LFile, with TransferProgress turning
 * bytes into progress.
 */
#include "dispatch/LFileTransferProtocol.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "loading/IncomingSources.h"
#include "runtime/DebugLog.h"
#include "runtime/LFile.h"

namespace {

// Size assumed for progress when the server states none; progress then stops at 1 once this many
// bytes have arrived.
constexpr long long kUnknownDownloadSize = 1048576;
// Wait in milliseconds handed to OpenRetry when the upload source cannot be opened at once.
constexpr int kUploadOpenWaitMs = 300;

// Every result other than kOk and kStopped counts as a failure.
int ResultOf(CurlFtp::Result result) {
    switch (result) {
        case CurlFtp::kOk:
            return LPROCESS_SUCCEEDED;
        case CurlFtp::kStopped:
            return LPROCESS_STOPPED;
        default:
            return LPROCESS_FAILED;
    }
}

// Puts the controller's stop in charge of the session for one Process function.
class StopScope {
public:
    // The lambda holds the controller by reference; the destructor clears it so the session never
    // keeps a dangling check.
    StopScope(LFileTransferProtocol& ftp, LProcessController& controller) : ftp(ftp) {
        ftp.SetStopCheck([&controller] { return controller.IsStopped(); });
    }
    ~StopScope() { ftp.SetStopCheck({}); }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    LFileTransferProtocol& ftp;
};

// Progress from 0.1 to 1 over the bytes of a transfer.
class TransferProgress {
public:
    explicit TransferProgress(LProcessController& controller) : controller(controller) {}
    // Clamped to at least 1 so Add never divides by zero; an empty file's size 0 becomes 1.
    void SetSize(long long nBytes) { nSize = std::max(nBytes, 1LL); }
    void Add(size_t nBytes) {
        nDone += static_cast<long long>(nBytes);
        // With nSize 1000, after 500 bytes: 0.1 + 0.9 * 0.5 = 0.55; the cap holds it at 1 when
        // more bytes arrive than the size said.
        double fraction = 0.1 + 0.9 * static_cast<double>(nDone) / static_cast<double>(nSize);
        controller.SetProgress(std::min(fraction, 1.0));
    }

private:
    LProcessController& controller;
    // Starts at 1 so Add before SetSize still divides by a non-zero value.
    long long nSize = 1;
    long long nDone = 0;
};

using BytesDone = std::function<void(size_t nBytes)>;

int ReceiveInto(LFileTransferProtocol& ftp, const std::string& szRemote, LFile& local,
                const BytesDone& onBytes) {
    return ftp.Download(szRemote, [&](const char* pData, size_t nBytes) {
        // A short write answers false to the session, and the bytes are then not counted.
        if (local.Write(pData, nBytes) != static_cast<long>(nBytes)) {
            return false;
        }
        onBytes(nBytes);
        return true;
    });
}

int SendFrom(LFileTransferProtocol& ftp, const std::string& szRemote, LFile& local,
             const BytesDone& onBytes) {
    return ftp.Upload(szRemote, [&](char* pData, size_t nBytes) {
        // Read's count is passed straight back to the session; only positive counts are reported
        // as progress.
        long nRead = local.Read(pData, nBytes);
        if (nRead > 0) {
            onBytes(static_cast<size_t>(nRead));
        }
        return nRead;
    });
}

// An operation that answers true or false, skipped once stopped; a failure that the stop
// caused counts as the stop.
template <typename Operation>
int RunOperation(LProcessController& controller, LFileTransferProtocol& ftp, Operation operation) {
    // A controller already stopped sends no request at all.
    if (controller.IsStopped()) {
        return LPROCESS_STOPPED;
    }
    StopScope scope(ftp, controller);
    if (operation()) {
        return LPROCESS_SUCCEEDED;
    }
    // A false answer after the stop was raised is reported as the stop.
    return controller.IsStopped() ? LPROCESS_STOPPED : LPROCESS_FAILED;
}

bool OpenDownloadTarget(LFile& local, const std::string& szLocal) {
    // CreateAlways replaces any existing local file; no sharing while it is written.
    return local.Open(szLocal, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE,
                      LFileDisposition::CreateAlways);
}

bool OpenUploadSource(LFile& local, const std::string& szLocal) {
    // OpenExisting, so a missing local file fails instead of being created.
    return local.OpenRetry(szLocal, LFILE_READ, LFILE_SHARE_READ, kUploadOpenWaitMs,
                           LFileDisposition::OpenExisting);
}

}  // namespace

bool LFileTransferProtocol::Connect() {
    // Only sets the flag; an unreachable network shows at the Probe of log-on.
    bConnected = true;
    return true;
}

void LFileTransferProtocol::Disconnect() {
    LogOff();
    bConnected = false;
}

bool LFileTransferProtocol::LogOnServer(const std::string& szServer) {
    return LogOnServer(szServer, "", "");
}

bool LFileTransferProtocol::LogOnServer(const std::string& szServer, const std::string& szUser,
                                        const std::string& szPassword) {
    if (!Connect()) {
        return false;
    }
    // The old session goes before anything is checked, so any failed log-on leaves the object not
    // logged on.
    LogOff();
    std::optional<CurlFtpServer> server = ParseFtpServer(szServer);
    if (!server) {
        DebugTrace("LFileTransferProtocol::LogOnServer no server in \"%s\"", szServer.c_str());
        return false;
    }
    server->szUser = szUser;
    server->szPassword = szPassword;
    auto pNew = std::make_unique<CurlFtp>(*server);
    // Given the current stop check before Probe, so a stop can cut the first request short.
    pNew->SetStopCheck(stopped);
    // On failure the new session is destroyed here and pSession stays empty.
    if (pNew->Probe("/") != CurlFtp::kOk) {
        return false;
    }
    szCurrentDir = pNew->EntryPath();
    // A trailing '/' lets RemotePath append names: entry path "/home/u" becomes "/home/u/", and
    // "a.txt" then maps to "/home/u/a.txt".
    if (szCurrentDir.back() != '/') {
        szCurrentDir += '/';
    }
    // The new server gets its own chance at MLSD.
    bMlsdRefused = false;
    pSession = std::move(pNew);
    return true;
}

bool LFileTransferProtocol::LogOnServerPath(const std::string& szPath) {
    FtpLogOnPath parts = SplitFtpLogOnPath(szPath);
    // The directory is changed only after log-on succeeded; an empty directory keeps the entry
    // path.
    return LogOnServer(parts.szServer, parts.szUser, parts.szPassword) &&
           SetCurrentDirectory(parts.szDirectory);
}

void LFileTransferProtocol::LogOff() {
    pSession.reset();
}

void LFileTransferProtocol::SetStopCheck(std::function<bool()> newStopped) {
    // Kept so a later log-on passes it to the new session too.
    stopped = std::move(newStopped);
    if (pSession) {
        pSession->SetStopCheck(stopped);
    }
}

std::string LFileTransferProtocol::RemotePath(const std::string& szName) const {
    // Names beginning with '/' are used as they are; others are appended to szCurrentDir, which
    // always ends in '/'.
    return !szName.empty() && szName[0] == '/' ? szName : szCurrentDir + szName;
}

bool LFileTransferProtocol::SetCurrentDirectory(const std::string& szDir) {
    // Answers true even with no session, since nothing needs changing.
    if (szDir.empty()) {
        return true;
    }
    if (!pSession) {
        return false;
    }
    std::string szNew = RemotePath(szDir);
    // From "/in/", "sub" becomes "/in/sub/"; the probe below runs before the change, so a missing
    // directory leaves the current one in place.
    if (szNew.back() != '/') {
        szNew += '/';
    }
    if (pSession->Probe(szNew) != CurlFtp::kOk) {
        return false;
    }
    szCurrentDir = szNew;
    return true;
}

int LFileTransferProtocol::Download(const std::string& szRemote, const CurlFtp::Receive& receive) {
    if (!pSession) {
        return LPROCESS_FAILED;
    }
    return ResultOf(pSession->Download(RemotePath(szRemote), receive));
}

int LFileTransferProtocol::Upload(const std::string& szRemote, const CurlFtp::Send& send) {
    if (!pSession) {
        return LPROCESS_FAILED;
    }
    return ResultOf(pSession->Upload(RemotePath(szRemote), send));
}

long long LFileTransferProtocol::DownloadSize() const {
    return pSession ? pSession->DownloadSize() : -1;
}

bool LFileTransferProtocol::GetFile(const std::string& szRemote, const std::string& szLocal) {
    LFile local;
    // The session is checked first, so no local file is created or truncated when not logged on.
    if (!pSession || !OpenDownloadTarget(local, szLocal)) {
        return false;
    }
    int nResult = ReceiveInto(*this, szRemote, local, [](size_t) {});
    local.Close();
    // Closed before unlink, so no partly written file is left behind.
    if (nResult != LPROCESS_SUCCEEDED) {
        unlink(szLocal.c_str());
    }
    return nResult == LPROCESS_SUCCEEDED;
}

bool LFileTransferProtocol::PutFile(const std::string& szLocal, const std::string& szRemote) {
    LFile local;
    if (!pSession || !OpenUploadSource(local, szLocal)) {
        return false;
    }
    return SendFrom(*this, szRemote, local, [](size_t) {}) == LPROCESS_SUCCEEDED;
}

bool LFileTransferProtocol::DeleteFile(const std::string& szRemote) {
    return pSession && pSession->Delete(RemotePath(szRemote)) == CurlFtp::kOk;
}

bool LFileTransferProtocol::RenameFile(const std::string& szFrom, const std::string& szTo) {
    return pSession && pSession->Rename(RemotePath(szFrom), RemotePath(szTo)) == CurlFtp::kOk;
}

bool LFileTransferProtocol::ReadListing(bool bMlsd, std::string& szListing) {
    szListing.clear();
    // Needs a session; only List calls this, after checking. The whole current directory is read;
    // the pattern is applied by the caller.
    return pSession->List(szCurrentDir, bMlsd, [&](const char* pData, size_t nBytes) {
        szListing.append(pData, nBytes);
        return true;
    }) == CurlFtp::kOk;
}

std::vector<FtpDirEntry> LFileTransferProtocol::List(const std::string& szPattern) {
    std::vector<FtpDirEntry> entries;
    if (!pSession) {
        return entries;
    }
    std::string szListing;
    // MLSD is tried until one refusal; a listing that fails by MLSD is retried as LIST, and the
    // refusal is remembered only when LIST then succeeds.
    bool bMlsd = !bMlsdRefused && ReadListing(true, szListing);
    if (!bMlsd) {
        if (!ReadListing(false, szListing)) {
            return entries;
        }
        bMlsdRefused = true;
    }
    // Taken once, so every LIST line's yearless date is read against the same moment.
    long long tNow = static_cast<long long>(time(nullptr));
    size_t iStart = 0;
    while (iStart < szListing.size()) {
        size_t iEnd = szListing.find('\n', iStart);
        std::string_view line(szListing.data() + iStart,
                              (iEnd == std::string::npos ? szListing.size() : iEnd) - iStart);
        // A final line without '\n' is still parsed; "a\nb\n" yields "a" and "b" and no empty
        // third line.
        iStart = iEnd == std::string::npos ? szListing.size() : iEnd + 1;
        std::optional<FtpDirEntry> entry = bMlsd ? ParseMlsdLine(line) : ParseListLine(line, tNow);
        // A line the parser rejects is skipped without ending the listing.
        if (entry && FileNameMatches(entry->szName, szPattern)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

long long LFileTransferProtocol::GetFileDate(const std::string& szRemote) {
    // The name is also the pattern, but a name with '*' or '?' can match others, so only an exact
    // name counts; 0 also when listing fails.
    for (const FtpDirEntry& entry : List(szRemote)) {
        if (entry.szName == szRemote) {
            return entry.tWrite;
        }
    }
    return 0;
}

int ProcessFtpUpload(LProcessController& controller, const std::string& szRemote,
                     const std::string& szLocal, LFileTransferProtocol& ftp) {
    // The texts are shown before the log-on check, so a failure still names the file.
    controller.SetText("Uploading...", 0);
    controller.SetText(szRemote, 1);
    if (!ftp.IsLoggedOn()) {
        return LPROCESS_FAILED;
    }
    // 0.05 once logged on, 0.1 once the local file is open and sized.
    controller.SetProgress(0.05);
    LFile local;
    if (!OpenUploadSource(local, szLocal)) {
        return LPROCESS_FAILED;
    }
    TransferProgress progress(controller);
    progress.SetSize(local.GetFileSizeBytes());
    controller.SetProgress(0.1);
    // Only the transfer itself can be stopped; opening the local file cannot.
    StopScope scope(ftp, controller);
    return SendFrom(ftp, szRemote, local, [&](size_t nBytes) { progress.Add(nBytes); });
}

int ProcessFtpDownload(LProcessController& controller, const std::string& szRemote,
                       const std::string& szLocal, LFileTransferProtocol& ftp) {
    controller.SetText("Downloading", 0);
    if (!ftp.IsLoggedOn()) {
        return LPROCESS_FAILED;
    }
    controller.SetProgress(0.05);
    LFile local;
    if (!OpenDownloadTarget(local, szLocal)) {
        return LPROCESS_FAILED;
    }
    TransferProgress progress(controller);
    bool bSized = false;
    StopScope scope(ftp, controller);
    // The size is asked for when the first chunk arrives, not before the request is sent.
    return ReceiveInto(ftp, szRemote, local, [&](size_t nBytes) {
        if (!bSized) {
            long long nSize = ftp.DownloadSize();
            // A size of 0 or -1 counts as kUnknownDownloadSize.
            progress.SetSize(nSize > 0 ? nSize : kUnknownDownloadSize);
            bSized = true;
        }
        progress.Add(nBytes);
    });
}

int ProcessFtpLogOnServer(LProcessController& controller, LFileTransferProtocol& ftp,
                          const std::string& szServer, const std::string& szUser,
                          const std::string& szPassword) {
    // Each Process wrapper below runs one true/false call through RunOperation.
    return RunOperation(controller, ftp,
                        [&] { return ftp.LogOnServer(szServer, szUser, szPassword); });
}

int ProcessFtpSetCurrentDirectory(LProcessController& controller, LFileTransferProtocol& ftp,
                                  const std::string& szDir) {
    return RunOperation(controller, ftp, [&] { return ftp.SetCurrentDirectory(szDir); });
}

int ProcessFtpDeleteFile(LProcessController& controller, LFileTransferProtocol& ftp,
                         const std::string& szRemote) {
    return RunOperation(controller, ftp, [&] { return ftp.DeleteFile(szRemote); });
}

int ProcessFtpRenameFile(LProcessController& controller, LFileTransferProtocol& ftp,
                         const std::string& szFrom, const std::string& szTo) {
    return RunOperation(controller, ftp, [&] { return ftp.RenameFile(szFrom, szTo); });
}
