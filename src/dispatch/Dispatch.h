#pragma once

#include <string>

#include "dictation/FilesListHost.h"
#include "dispatch/EmailSMTP.h"
#include "dispatch/EmailSettings.h"
#include "runtime/LProcessController.h"

// Sending the typed work back to the dictation's author: what the dispatch dialog starts with,
// the mail it sends, and the send itself by the desktop's mail program or by SMTP.

struct DispatchFields {
    std::string szTo;
    std::string szSubject;
    std::string szBody;        // the typed text, lines ending CR LF
    std::string szAttachment;  // a file's full path, or empty
};

// To = the author's address, Subject = "Dictation (<name>)", the body from the notes file (its
// first 64 KiB), the attachment = the dictation's last attachment.
DispatchFields DispatchOpeningFields(const DispatchRequest& request);

// The message for what the dialog holds: From = the typist's reply-to address, one attachment
// entry even when the field is empty (an empty part then goes out).
EmailSendRequest DispatchMailRequest(const DispatchFields& fields, const EmailSettings& settings);

// Sends through the desktop's mail program when the settings say so (0 when it took the message,
// else 2, with no message of ours), otherwise by SMTP with its messages.
int SendMailProcess(LProcessController& controller, const EmailSendRequest& request,
                    bool bUseDesktopMail);
