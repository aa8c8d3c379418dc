#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "loading/IncomingFtp.h"
#include "loading/IncomingSources.h"
#include "loading/Status.h"
#include "runtime/LProcessController.h"
#include "runtime/LThread.h"

// The background incoming loader: polls the incoming folders and FTP servers, fetches waiting
// recordings into a private folder of the user and queues each for loading (deleted once
// loaded), and publishes the status files to every source it polls. When several computers
// share a source in "Manual one at a time" mode each file reaches exactly one of them: a lock
// file beside it in a folder, a rename that tags it with the computer's name on a server; a
// file is only queued once it is gone from the source.
class BGLoad : public LThread {
public:
    // queue: adds a load request that deletes the file once loaded; false when not queued.
    using Queue = std::function<bool(const std::string& szPath)>;

    BGLoad(IncomingStatusState& state, IncomingFtpFactory ftpFactory, Queue queue);
    ~BGLoad() override;

    // "Load Now": manual sources fetch at the next pass, which starts at once (a request made
    // while a pass runs is worked off by the pass after it).
    void LoadNow();
    bool LoadNowPending() const { return bLoadNow; }

    // One pass over every source, on the caller's thread; tells the main window when it ends.
    void RunPass(LProcessController& controller);

    // The computer's name as the system reports it; tests give each poller its own.
    void SetComputerName(const std::string& szName) { szComputerName = szName; }
    // Where fetched files wait for the load: "Incoming" in the user folder (private to the
    // user, never the shared temporary folder) unless set.
    void SetFetchFolder(const std::string& szFolder) { szFetchFolder = szFolder; }
    std::string FetchFolder() const;

protected:
    void ThreadFunction() override;

private:
    void PollSource(LProcessController& controller, const IncomingSource& source);
    void PollFolder(LProcessController& controller, const IncomingSource& source);
    void PollFtp(LProcessController& controller, const IncomingSource& source);
    int FolderPass(LProcessController& controller, const std::string& szFolder, bool bSingle,
                   int nFileTypes);
    int FolderSingleFile(LProcessController& controller, const std::string& szFolder,
                         const std::string& szPattern);
    int FolderAllFiles(const std::string& szFolder, const std::string& szPattern);
    int LockedCopyAndDelete(LProcessController& controller, const std::string& szPath,
                            const std::string& szLocal);
    int FtpPass(LProcessController& controller, IncomingFtp& ftp, const IncomingSource& source,
                bool bSingle);
    int FtpSingleFile(LProcessController& controller, IncomingFtp& ftp,
                      const std::string& szPattern);
    int FtpAllFiles(LProcessController& controller, IncomingFtp& ftp, const std::string& szPattern);
    int FtpLockedDownloadAndDelete(LProcessController& controller, IncomingFtp& ftp,
                                   const std::string& szName, const std::string& szLocal);
    void PublishStatusToFolder(LProcessController& controller, const std::string& szFolder);
    void PublishStatusToFtp(LProcessController& controller, IncomingFtp& ftp);
    // The status files with the two names each is published under.
    struct Published {
        std::string szPath;
        std::string szPlainName;
        std::string szComputerName;
    };
    std::vector<Published> StatusFilesToPublish() const;
    // A path for a fetched file in the fetch folder that no waiting file has.
    std::string FetchPath(const std::string& szRemoteName) const;

    IncomingStatusState& state;
    IncomingFtpFactory ftpFactory;
    Queue queue;
    std::atomic<bool> bLoadNow{false};
    bool bPassLoadNow = false;  // the request the running pass works off
    std::string szComputerName;
    std::string szFetchFolder;
};
