/*
 * Builds the dispatch dialog's opening fields from a request and turns the edited fields into a
 * mail request that carries the settings' reply-to address and mail server. SendMailProcess then
 * sends that request either over SMTP or through the desktop mail program.
 */
#include "dispatch/Dispatch.h"

#include "platform/DesktopMail.h"
#include "runtime/FileHelpers.h"

DispatchFields DispatchOpeningFields(const DispatchRequest& request) {
    DispatchFields fields;
    fields.szTo = request.szSenderEmail;
    // A name "Smith" gives the subject "Dictation (Smith)".
    fields.szSubject = "Dictation (" + request.szName + ")";
    // An unreadable notes file leaves the body empty.
    fields.szBody = FileReadText(request.szNotesPath).value_or("");
    fields.szAttachment = request.szAttachmentPath;
    return fields;
}

EmailSendRequest DispatchMailRequest(const DispatchFields& fields, const EmailSettings& settings) {
    EmailSendRequest request;
    request.szTo = fields.szTo;
    request.szFrom = settings.szReplyTo;
    request.szSubject = fields.szSubject;
    request.szBody = fields.szBody;
    // Always one entry, empty when the dictation has no attachment. The desktop path skips empty
    // entries.
    request.attachments = {fields.szAttachment};
    ApplyMailServer(settings, request);
    return request;
}

int SendMailProcess(LProcessController& controller, const EmailSendRequest& request,
                    bool bUseDesktopMail) {
    if (!bUseDesktopMail) {
        return EmailSMTPSendProcess(controller, request);
    }
    // xdg-email turns each line end into CR LF itself.
    std::string body = request.szBody;
    // After an erase, at points at the LF, so the search resumes past it: "a\r\nb\r\n" becomes
    // "a\nb\n".
    for (size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at)) {
        body.erase(at, 1);
    }
    DesktopMailMessage message{request.szTo, request.szSubject, body, {}};
    // The mail program is handed files, and an empty entry names none.
    for (const std::string& path : request.attachments) {
        if (!path.empty()) {
            message.attachments.push_back(path);
        }
    }
    // Any outcome other than success is reported as LPROCESS_FAILED.
    return DesktopMailSendProcess(controller, message) == LPROCESS_SUCCEEDED ? LPROCESS_SUCCEEDED
                                                                             : LPROCESS_FAILED;
}
