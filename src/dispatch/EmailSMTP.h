#pragma once

#include <string>
#include <vector>

#include "runtime/LProcessController.h"

// How the connection to the mail server is protected.
enum class MailSecurity : int {
    None = 0,      // plain SMTP
    StartTls = 1,  // plain at first, then STARTTLS before anything else is said
    Tls = 2,       // TLS from the first byte (the "submissions" port 465)
};

inline constexpr int kDefaultSmtpPort = 25;

// One message to send: a text body and any number of files attached in base64.
struct EmailSendRequest {
    std::string szTo;       // one or more addresses separated by commas
    std::string szFrom;     // the sender's (reply-to) address
    std::string szSubject;  // UTF-8
    std::string szBody;     // UTF-8, lines separated by CR LF
    std::vector<std::string> attachments;
    std::string szMailHost;  // host, or host:user:password
    int nPort = kDefaultSmtpPort;
    MailSecurity security = MailSecurity::None;
};

// Sends the message through the mail server itself, without mail software, reporting each step
// on the controller. 0 sent; 1 stopped at one of the points the user may cancel (no message);
// 2 failed, with the reason given to SetError. A To, From, Subject or attachment name that holds
// a line break is refused before anything is sent.
int EmailSMTPSendProcess(LProcessController& controller, const EmailSendRequest& request);
