#pragma once

#include <functional>
#include <optional>
#include <string>

#include "dispatch/EmailSMTP.h"

// The email settings of the machine-wide store (the kEmail* values): how mail goes out and
// from whom.
struct EmailSettings {
    bool bUseMAPI = true;    // through the desktop's mail program rather than SMTP
    std::string szMailHost;  // host, or host:user:password
    std::string szReplyTo;
    int nPort = kDefaultSmtpPort;
    MailSecurity security = MailSecurity::None;
};

// Every value missing, empty or out of range gives its default.
EmailSettings ReadEmailSettings();

// The request's server part (host, port, security) from the settings.
void ApplyMailServer(const EmailSettings& settings, EmailSendRequest& request);

// A value a settings dialog cannot take, and the box (text and caption) that says so.
struct SettingsProblem {
    std::string szText;
    std::string szCaption;
};

// Stores what the email settings dialog holds, step by step as it checks it: the desktop's
// mail program must be there when chosen (nothing is stored otherwise); then the choice is
// stored; with SMTP the host, the port (1..65535) and the reply-to address must each be given
// before it is stored. Answers the first problem met, none once everything is stored.
std::optional<SettingsProblem> StoreEmailSettings(
    const EmailSettings& settings, const std::function<bool()>& desktopMailAvailable);
