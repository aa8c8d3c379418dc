/*
 * Presents the incoming loader's FTP operations over one LFileTransferProtocol session that this
 * object owns. Each call except List hands straight to the matching Process function, so the
 * caller gets LPROCESS_* results with stops told apart from failures. List calls the session
 * directly, keeps only entries that are not directories, and reduces each to its name and write
 * time. A stopped controller, a failed listing and an empty directory all give an empty list.
 */
#include "dispatch/IncomingFtpClient.h"

int IncomingFtpClient::LogOn(LProcessController& controller, const std::string& szServer,
                             const std::string& szUser, const std::string& szPassword) {
    return ProcessFtpLogOnServer(controller, ftp, szServer, szUser, szPassword);
}

int IncomingFtpClient::SetDirectory(LProcessController& controller, const std::string& szDir) {
    return ProcessFtpSetCurrentDirectory(controller, ftp, szDir);
}

std::vector<IncomingFtp::Entry> IncomingFtpClient::List(LProcessController& controller,
                                                        const std::string& szPattern) {
    std::vector<Entry> files;
    // Checked first so a stopped controller sends no listing request.
    if (controller.IsStopped()) {
        return files;
    }
    // The lambda holds the controller by reference, so it must be cleared before returning, as it
    // is below.
    ftp.SetStopCheck([&controller] { return controller.IsStopped(); });
    for (const FtpDirEntry& entry : ftp.List(szPattern)) {
        if (!entry.bDirectory) {
            // The size the parser may have read is dropped here; only name and last write reach
            // the loader.
            files.push_back({entry.szName, entry.tWrite});
        }
    }
    // Clearing the check keeps the session from calling into a controller that may no longer
    // exist.
    ftp.SetStopCheck({});
    return files;
}

int IncomingFtpClient::Rename(LProcessController& controller, const std::string& szFrom,
                              const std::string& szTo) {
    return ProcessFtpRenameFile(controller, ftp, szFrom, szTo);
}

int IncomingFtpClient::Delete(LProcessController& controller, const std::string& szName) {
    return ProcessFtpDeleteFile(controller, ftp, szName);
}

int IncomingFtpClient::Download(LProcessController& controller, const std::string& szName,
                                const std::string& szLocal) {
    // Download and Upload take the session last, unlike the other Process functions.
    return ProcessFtpDownload(controller, szName, szLocal, ftp);
}

int IncomingFtpClient::Upload(LProcessController& controller, const std::string& szName,
                              const std::string& szLocal) {
    return ProcessFtpUpload(controller, szName, szLocal, ftp);
}
