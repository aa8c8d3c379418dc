#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/FtpListing.h"
#include "platform/CurlFtp.h"
#include "runtime/LProcessController.h"

// The FTP client of forwarding, the incoming loader and the component downloader. The server
// is a bare name (plain FTP on port 21) or a URL (ftp://, ftps://, sftp://, each with an
// optional port). There is no dial-up: Connect always succeeds, and a missing network shows up
// at log-on. Used by one thread at a time; each user opens and closes its own session.
class LFileTransferProtocol {
public:
    LFileTransferProtocol() = default;
    ~LFileTransferProtocol() { Disconnect(); }
    LFileTransferProtocol(const LFileTransferProtocol&) = delete;
    LFileTransferProtocol& operator=(const LFileTransferProtocol&) = delete;

    bool Connect();
    void Disconnect();
    bool IsConnected() const { return bConnected; }

    // Anonymous, or with a user name and password (either may be empty).
    bool LogOnServer(const std::string& szServer);
    bool LogOnServer(const std::string& szServer, const std::string& szUser,
                     const std::string& szPassword);
    // "[scheme://][user[:password]@]server[/directory]": logs on and changes to the directory.
    bool LogOnServerPath(const std::string& szPath);
    void LogOff();
    bool IsLoggedOn() const { return pSession != nullptr; }

    // Empty: stays where it is. A relative directory counts from the current one.
    bool SetCurrentDirectory(const std::string& szDir);
    std::string CurrentDirectory() const { return szCurrentDir; }

    // Remote names count from the current directory. A download replaces the local file and
    // leaves none behind when it fails.
    bool GetFile(const std::string& szRemote, const std::string& szLocal);
    bool PutFile(const std::string& szLocal, const std::string& szRemote);
    bool DeleteFile(const std::string& szRemote);
    bool RenameFile(const std::string& szFrom, const std::string& szTo);
    // The file's last write, seconds since 1970; 0 when it is not there.
    long long GetFileDate(const std::string& szRemote);

    // The entries of the current directory whose names match the pattern ('*' and '?'), in the
    // server's order. From MLSD where the server offers it, else from its LIST lines.
    std::vector<FtpDirEntry> List(const std::string& szPattern);

    // Walks the matching entries as a find-first / find-next pair does.
    class DirIterator {
    public:
        DirIterator(LFileTransferProtocol& ftp, const std::string& szPattern)
            : entries(ftp.List(szPattern)) {}
        bool Done() const { return iNext >= entries.size(); }
        const FtpDirEntry& Entry() const { return entries[iNext]; }
        void Next() { ++iNext; }

    private:
        std::vector<FtpDirEntry> entries;
        size_t iNext = 0;
    };

    // Asked between pieces of every request; a request stopped by it fails (Process functions
    // tell the stop from a failure).
    void SetStopCheck(std::function<bool()> stopped);

    // For the Process functions: the transfers themselves, LPROCESS_* results.
    int Download(const std::string& szRemote, const CurlFtp::Receive& receive);
    int Upload(const std::string& szRemote, const CurlFtp::Send& send);
    long long DownloadSize() const;

private:
    std::string RemotePath(const std::string& szName) const;
    bool ReadListing(bool bMlsd, std::string& szListing);

    std::unique_ptr<CurlFtp> pSession;
    std::function<bool()> stopped;
    std::string szCurrentDir = "/";
    bool bConnected = false;
    bool bMlsdRefused = false;
};

// Process functions (LPROCESS_SUCCEEDED / STOPPED / FAILED) under a controller whose stop is
// noticed within 200 ms, progress running from 0.1 to 1 as the bytes go.
// "Uploading..." and the remote name. An empty local file makes an empty remote file.
int ProcessFtpUpload(LProcessController& controller, const std::string& szRemote,
                     const std::string& szLocal, LFileTransferProtocol& ftp);
// "Downloading". A server that does not say the size counts as 1 MiB for the progress. A
// partly written local file is left for the caller to remove.
int ProcessFtpDownload(LProcessController& controller, const std::string& szRemote,
                       const std::string& szLocal, LFileTransferProtocol& ftp);
int ProcessFtpLogOnServer(LProcessController& controller, LFileTransferProtocol& ftp,
                          const std::string& szServer, const std::string& szUser,
                          const std::string& szPassword);
int ProcessFtpSetCurrentDirectory(LProcessController& controller, LFileTransferProtocol& ftp,
                                  const std::string& szDir);
int ProcessFtpDeleteFile(LProcessController& controller, LFileTransferProtocol& ftp,
                         const std::string& szRemote);
int ProcessFtpRenameFile(LProcessController& controller, LFileTransferProtocol& ftp,
                         const std::string& szFrom, const std::string& szTo);
