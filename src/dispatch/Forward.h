#pragma once

#include <optional>
#include <string>

#include "dictation/FilesListHost.h"
#include "dispatch/EmailSettings.h"
#include "runtime/LProcessController.h"

// Passing a dictation on to another typist as a container file: by mail, into a folder, or to
// an FTP server. Where it goes is kept in the per-user store ("Send").

enum class ForwardMethod : int { None = 0, Email = 1, Folder = 2, Ftp = 3 };

struct ForwardSettings {
    ForwardMethod method = ForwardMethod::None;
    std::string szEmailTo;
    std::string szFolder;
    std::string szFtpServer;
    std::string szFtpUserName;
    std::string szFtpPassword;
    std::string szFtpDirectory;
    bool bReencrypt = false;
};

ForwardSettings ReadForwardSettings();
// The chosen method needs its fields: an address, a folder, or all four FTP fields.
std::optional<SettingsProblem> CheckForwardSettings(const ForwardSettings& settings);
// Stores the chosen method's fields, the method and the re-encryption choice.
void StoreForwardSettings(const ForwardSettings& settings);

// The forward of one dictation record (Process(SendProcess)). The
// container is written to a private temporary file, sent, and always removed; on success the
// record's status says where it went. The status files are rebuilt afterwards through pStatus
// (when given) so the author's side sees it.
struct ForwardSendProcess {
    std::string szDatPath;
    StatusFileUpdater* pStatus = nullptr;
    // Where to: the stored settings when none is given.
    std::optional<ForwardSettings> settings;
};
int Process(LProcessController& controller, const ForwardSendProcess& forward);

// The text of a forwarding mail, for the container's file name and the author's details.
std::string ForwardMailBody(const std::string& fileName, const std::string& senderName,
                            const std::string& senderEmail);
