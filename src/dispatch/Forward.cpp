/*
 * Forwards one dictation record as a container file. Process saves the record into a temporary
 * .dct file, hands it to the email, folder or FTP route chosen in the settings, and removes the
 * file whatever the result. Each route writes "Forwarded to ..." into the record's status only on
 * success. Each route sets an error text only on LPROCESS_FAILED, so a stop shows nothing. The
 * settings live in the per-user store under "Send" and are read, checked and stored through the
 * kSendValues table.
 */
#include "dispatch/Forward.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

#include "dictation/DictationRecord.h"
#include "dispatch/Dispatch.h"
#include "dispatch/LFileTransferProtocol.h"
#include "loading/SaveDCT.h"
#include "runtime/DataFolders.h"
#include "runtime/FilePaths.h"
#include "runtime/LProcessCopyFile.h"
#include "runtime/RegistryStore.h"
#include "runtime/Settings.h"
#include "runtime/TextFormat.h"

namespace {

constexpr RegistryStore kStore = RegistryStore::User;
constexpr char kSend[] = "Send";

const SettingsProblem kNoMethod = {"Please select a forward method.", "Method required"};
const SettingsProblem kNoAddress = {"Please enter the recipient's email address.",
                                    "Email required"};
const SettingsProblem kNoFolder = {
    "Please browse to select the folder you want to save files into.", "Folder location required"};
const SettingsProblem kNoFtp = {
    "Please enter the FTP server name, user name, password and directory.",
    "FTP Server Details Required."};

// One stored text value: its name under "Send", the ForwardSettings field it fills, and the method
// that uses it. The method lets storing write just the chosen method's fields.
struct SendValue {
    const char* szName;
    std::string ForwardSettings::*pField;
    ForwardMethod method;
};
constexpr SendValue kSendValues[] = {
    {"EmailTo", &ForwardSettings::szEmailTo, ForwardMethod::Email},
    {"Folder", &ForwardSettings::szFolder, ForwardMethod::Folder},
    {"FtpServer", &ForwardSettings::szFtpServer, ForwardMethod::Ftp},
    {"FtpUserName", &ForwardSettings::szFtpUserName, ForwardMethod::Ftp},
    {"FtpPassword", &ForwardSettings::szFtpPassword, ForwardMethod::Ftp},
    {"FtpDirectory", &ForwardSettings::szFtpDirectory, ForwardMethod::Ftp},
};

// Both strings are always passed to tplprintf; a format with one %s uses only a.
std::string Format(const char* szFormat, const std::string& a, const std::string& b = {}) {
    LGrowText text;
    tplprintf(text, szFormat, a.c_str(), b.c_str());
    return text.Text();
}

// Flushed at once so the status is on disk before the status files are rebuilt.
void WriteStatus(const std::string& datPath, const std::string& status) {
    SettingsWriteString(datPath, kRecordSection, kRecordStatus, status);
    SettingsFlush(datPath);
}

// The server keeps the name in lower case with '_' for spaces.
std::string FtpRemoteName(const std::string& fileName) {
    // For example "My Letter.DCT" becomes "my_letter.dct".
    std::string name = fileName;
    for (char& c : name) {
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

int ForwardByEmail(LProcessController& controller, const ForwardSettings& settings,
                   const std::string& datPath, const std::string& container) {
    const EmailSettings email = ReadEmailSettings();
    EmailSendRequest request;
    request.szTo = settings.szEmailTo;
    // The sender's address comes from the record; ApplyMailServer then fills in host, port and
    // security from the email settings.
    request.szFrom = ReadRecordString(datPath, kRecordSenderEmail);
    request.szSubject = "Orvanta Forwarded Dictation";
    request.szBody = ForwardMailBody(_GetFileFromPath(container),
                                     ReadRecordString(datPath, kRecordSenderName), request.szFrom);
    request.attachments = {container};
    ApplyMailServer(email, request);
    // SendMailProcess sends through the desktop mail program or SMTP, depending on bUseMAPI.
    const int result = SendMailProcess(controller, request, email.bUseMAPI);
    if (result == LPROCESS_SUCCEEDED) {
        WriteStatus(datPath, "Forwarded to " + settings.szEmailTo);
    }
    return result;
}

int ForwardToFolder(LProcessController& controller, const ForwardSettings& settings,
                    const std::string& datPath, const std::string& container) {
    const std::string name = _GetFileFromPath(container);
    const int result =
        Process(controller, LProcessCopyFile{container, FilePathCat(settings.szFolder, name)});
    if (result == LPROCESS_SUCCEEDED) {
        WriteStatus(datPath, "Forwarded to " + settings.szFolder);
    } else if (result == LPROCESS_FAILED) {
        controller.SetError(Format("Unable to copy the file \"%s\" into the send folder \"%s\".",
                                   name, settings.szFolder));
    }
    return result;
}

// Each step is preceded by a stop check; a stop shows no message.
int FtpSteps(LProcessController& controller, const ForwardSettings& settings,
             const std::string& container, LFileTransferProtocol& ftp) {
    const std::string remote = FtpRemoteName(_GetFileFromPath(container));
    if (controller.IsStopped()) {
        return LPROCESS_STOPPED;
    }
    // A failed connect gets its own message; the three steps below share one pattern.
    if (!ftp.Connect()) {
        controller.SetError("Cannot connect to the internet to send file by ftp.");
        return LPROCESS_FAILED;
    }
    // Each step pairs its action with the text shown if it returns LPROCESS_FAILED. All three
    // texts are formatted before any step runs.
    const std::pair<std::function<int()>, std::string> steps[] = {
        {[&] {
             return ProcessFtpLogOnServer(controller, ftp, settings.szFtpServer,
                                          settings.szFtpUserName, settings.szFtpPassword);
         },
         Format("Unable to logon to ftp server \"%s\" with user name \"%s\" and the entered "
                "password.",
                settings.szFtpServer, settings.szFtpUserName)},
        {[&] { return ProcessFtpSetCurrentDirectory(controller, ftp, settings.szFtpDirectory); },
         Format("Ftp upload failed because the directory \"%s\" was not found on the server "
                "\"%s\".",
                settings.szFtpDirectory, settings.szFtpServer)},
        {[&] { return ProcessFtpUpload(controller, remote, container, ftp); },
         Format("Ftp upload of file \"%s\" failed.", remote)},
    };
    for (const auto& [step, failure] : steps) {
        // A stop before a step skips it and returns LPROCESS_STOPPED; any other non-success result
        // ends the run as well.
        const int result = controller.IsStopped() ? LPROCESS_STOPPED : step();
        if (result == LPROCESS_FAILED) {
            controller.SetError(failure);
        }
        if (result != LPROCESS_SUCCEEDED) {
            return result;
        }
    }
    return LPROCESS_SUCCEEDED;
}

int ForwardByFtp(LProcessController& controller, const ForwardSettings& settings,
                 const std::string& datPath, const std::string& container) {
    controller.SetText("Connecting to...", 0);
    controller.SetText(settings.szFtpServer, 1);
    controller.SetProgress(0);
    LFileTransferProtocol ftp;
    const int result = FtpSteps(controller, settings, container, ftp);
    // Disconnect runs whatever FtpSteps returned, including a failed connect or a stop.
    ftp.Disconnect();
    if (result == LPROCESS_SUCCEEDED) {
        WriteStatus(datPath,
                    "Forwarded to " + settings.szFtpServer + "/" + settings.szFtpDirectory);
    }
    return result;
}

int SendContainer(LProcessController& controller, const ForwardSettings& settings,
                  const std::string& datPath, const std::string& container) {
    switch (settings.method) {
        case ForwardMethod::Email:
            return ForwardByEmail(controller, settings, datPath, container);
        case ForwardMethod::Folder:
            return ForwardToFolder(controller, settings, datPath, container);
        case ForwardMethod::Ftp:
            return ForwardByFtp(controller, settings, datPath, container);
        // Method None, or any unknown value, fails without an error text.
        default:
            return LPROCESS_FAILED;
    }
}

}  // namespace

ForwardSettings ReadForwardSettings() {
    ForwardSettings settings;
    // A stored method outside Email..Ftp, including the default 0, leaves None, which
    // CheckForwardSettings reports as kNoMethod.
    const int method = RegistryReadInt(kStore, kSend, "SendMethod", 0);
    if (method >= static_cast<int>(ForwardMethod::Email) &&
        method <= static_cast<int>(ForwardMethod::Ftp)) {
        settings.method = static_cast<ForwardMethod>(method);
    }
    // Every method's fields are read, whichever method is chosen, so switching methods in the
    // dialog shows values stored earlier.
    for (const SendValue& value : kSendValues) {
        settings.*value.pField = RegistryReadString(kStore, kSend, value.szName);
    }
    settings.bReencrypt = RegistryReadBool(kStore, "Settings", "Reencrypt", false);
    return settings;
}

std::optional<SettingsProblem> CheckForwardSettings(const ForwardSettings& settings) {
    switch (settings.method) {
        case ForwardMethod::Email:
            return settings.szEmailTo.empty() ? std::optional(kNoAddress) : std::nullopt;
        case ForwardMethod::Folder:
            return settings.szFolder.empty() ? std::optional(kNoFolder) : std::nullopt;
        case ForwardMethod::Ftp:
            // FTP needs all four fields; any one of them empty gives kNoFtp.
            return settings.szFtpServer.empty() || settings.szFtpUserName.empty() ||
                           settings.szFtpPassword.empty() || settings.szFtpDirectory.empty()
                       ? std::optional(kNoFtp)
                       : std::nullopt;
        default:
            return kNoMethod;
    }
}

void StoreForwardSettings(const ForwardSettings& settings) {
    // Only the chosen method's fields are written; the other methods' stored values stay as they
    // were.
    for (const SendValue& value : kSendValues) {
        if (value.method == settings.method) {
            RegistryWriteString(kStore, kSend, value.szName, settings.*value.pField);
        }
    }
    RegistryWriteInt(kStore, kSend, "SendMethod", static_cast<int>(settings.method));
    RegistryWriteBool(kStore, "Settings", "Reencrypt", settings.bReencrypt);
}

std::string ForwardMailBody(const std::string& fileName, const std::string& senderName,
                            const std::string& senderEmail) {
    return "The attached file is a REDIRECT / FORWARD dictation.\r\n\r\n File:  " + fileName +
           "\r\nFrom:  " + senderName + "\r\nEmail:  " + senderEmail +
           "\r\n\r\nPlease open the attached file to load the file into Orvanta.\r\n\r\nYou "
           "must have Orvanta installed to open the file. Orvanta can be downloaded free from "
           "https://www.brannoch.example/orvanta.";
}

int Process(LProcessController& controller, const ForwardSendProcess& forward) {
    // The container name comes from sender id and record number: sender 7 and record 42 give
    // dctfwd7-42.dct in the user's Forward folder.
    const int number = ReadRecordInt(forward.szDatPath, kRecordNumber, 0);
    const int senderId = ReadRecordInt(forward.szDatPath, kRecordSenderId, 0);
    const std::string container =
        FilePathCat(UserDataSubFolder("Forward"),
                    "dctfwd" + std::to_string(senderId) + "-" + std::to_string(number) + ".dct");
    // The record is saved into the container first, and only a successful save is sent.
    int result = Process(controller, SaveDCTProcess{container, forward.szDatPath});
    if (result == LPROCESS_SUCCEEDED) {
        // value_or always evaluates its argument, so ReadForwardSettings runs even when settings
        // are given; its result is then unused.
        result = SendContainer(controller, forward.settings.value_or(ReadForwardSettings()),
                               forward.szDatPath, container);
    }
    // Removal runs on every path, including a failed save, and its result is ignored.
    std::remove(container.c_str());
    // The status files are rebuilt whatever the result.
    if (forward.pStatus) {
        forward.pStatus->StartStatusUpdate();
    }
    return result;
}
