#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/LProcessController.h"

// The FTP operations the incoming loader needs, answering LPROCESS_* (1 when the controller
// was stopped). The FTP client lives above this library; the program hands the loader a
// factory for its sessions.
class IncomingFtp {
public:
    struct Entry {
        std::string szName;
        long long tWrite = 0;  // seconds since 1970
    };

    virtual ~IncomingFtp() = default;
    virtual int LogOn(LProcessController& controller, const std::string& szServer,
                      const std::string& szUser, const std::string& szPassword) = 0;
    virtual int SetDirectory(LProcessController& controller, const std::string& szDir) = 0;
    // The files (not directories) of the current directory whose names match the pattern.
    virtual std::vector<Entry> List(LProcessController& controller,
                                    const std::string& szPattern) = 0;
    virtual int Rename(LProcessController& controller, const std::string& szFrom,
                       const std::string& szTo) = 0;
    virtual int Delete(LProcessController& controller, const std::string& szName) = 0;
    virtual int Download(LProcessController& controller, const std::string& szName,
                         const std::string& szLocal) = 0;
    virtual int Upload(LProcessController& controller, const std::string& szName,
                       const std::string& szLocal) = 0;
};

using IncomingFtpFactory = std::function<std::unique_ptr<IncomingFtp>()>;
