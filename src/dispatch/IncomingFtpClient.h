/*
 * Binds the incoming loader's abstract FTP interface to the program's FTP client, one session per
 * object. Make lets callers obtain one through the base type.
 */
#pragma once

#include <memory>

#include "dispatch/LFileTransferProtocol.h"
#include "loading/IncomingFtp.h"

// The incoming loader's FTP sessions, over the program's FTP client.
class IncomingFtpClient : public IncomingFtp {
public:
    int LogOn(LProcessController& controller, const std::string& szServer,
              const std::string& szUser, const std::string& szPassword) override;
    int SetDirectory(LProcessController& controller, const std::string& szDir) override;
    std::vector<Entry> List(LProcessController& controller, const std::string& szPattern) override;
    int Rename(LProcessController& controller, const std::string& szFrom,
               const std::string& szTo) override;
    int Delete(LProcessController& controller, const std::string& szName) override;
    int Download(LProcessController& controller, const std::string& szName,
                 const std::string& szLocal) override;
    int Upload(LProcessController& controller, const std::string& szName,
               const std::string& szLocal) override;

    // Each call gives a new, separate client that is not logged on.
    static std::unique_ptr<IncomingFtp> Make() { return std::make_unique<IncomingFtpClient>(); }

private:
    // Owned outright; its destructor disconnects, so destroying the client ends the session.
    LFileTransferProtocol ftp;
};
