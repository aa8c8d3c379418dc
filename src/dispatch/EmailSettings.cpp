/*
 * Reads and stores the machine-wide email settings. The dialog's values are checked in a fixed
 * order, and each part is written as soon as its checks pass.
 */
#include "dispatch/EmailSettings.h"

#include "runtime/SettingsDefaults.h"

namespace {

constexpr int kMaxPort = 65535;
// The store's defaults must match the struct's, so a missing value reads the same as an untouched
// EmailSettings.
static_assert(kEmailSmtpPort.def == kDefaultSmtpPort);
static_assert(kEmailSmtpSecurity.def == static_cast<int>(MailSecurity::None));

const SettingsProblem kNoDesktopMail = {
    "Your email software (eg. Eudora / Outlook) has not been setup for MAPI. Refer to your email "
    "software Help to find out how to set it up for MAPI. Otherwise use the SMTP option.",
    "MAPI Not Detected"};
const SettingsProblem kNoHost = {
    "If you choose SMTP you must enter a SMTP mailhost. Call your ISP if you don't know what your "
    "SMTP mailhost is.",
    "Mailhost Required"};
const SettingsProblem kNoPort = {
    "If you choose SMTP you must enter the mail server's port, a number from 1 to 65535 (25, 587 "
    "or 465 as a rule; your ISP can tell you).",
    "Port Required"};
const SettingsProblem kNoReplyTo = {
    "If you choose SMTP you must enter a valid reply-to address. Enter your email address.",
    "Reply Email Required"};

void StoreServer(const EmailSettings& settings) {
    WriteRegistry(kEmailSmtpHost, settings.szMailHost);
    WriteRegistry(kEmailSmtpPort, settings.nPort);
    WriteRegistry(kEmailSmtpSecurity, static_cast<int>(settings.security));
}

}  // namespace

EmailSettings ReadEmailSettings() {
    EmailSettings settings;
    settings.bUseMAPI = ReadRegistry(kEmailUseMapi);
    settings.szMailHost = ReadRegistry(kEmailSmtpHost);
    settings.szReplyTo = ReadRegistry(kEmailReplyTo);
    const int port = ReadRegistry(kEmailSmtpPort);
    // A port outside 1..65535, including a stored 0, falls back to 25.
    settings.nPort = port > 0 && port <= kMaxPort ? port : kDefaultSmtpPort;
    // An out-of-range security value leaves the default, None.
    const int security = ReadRegistry(kEmailSmtpSecurity);
    if (security >= static_cast<int>(MailSecurity::None) &&
        security <= static_cast<int>(MailSecurity::Tls)) {
        settings.security = static_cast<MailSecurity>(security);
    }
    return settings;
}

void ApplyMailServer(const EmailSettings& settings, EmailSendRequest& request) {
    request.szMailHost = settings.szMailHost;
    request.nPort = settings.nPort;
    request.security = settings.security;
}

std::optional<SettingsProblem> StoreEmailSettings(
    const EmailSettings& settings, const std::function<bool()>& desktopMailAvailable) {
    // The desktop mail check comes before any write, so a missing mail program leaves everything
    // as stored before.
    if (settings.bUseMAPI && !desktopMailAvailable()) {
        return kNoDesktopMail;
    }
    // The method choice is written before the SMTP checks, so it stays stored even when one of
    // them fails.
    WriteRegistry(kEmailUseMapi, settings.bUseMAPI);
    if (!settings.bUseMAPI) {
        if (settings.szMailHost.empty()) {
            return kNoHost;
        }
        if (settings.nPort < 1 || settings.nPort > kMaxPort) {
            return kNoPort;
        }
        StoreServer(settings);
        // The reply-to address is checked after the server is stored, so a missing address still
        // keeps host, port and security.
        if (settings.szReplyTo.empty()) {
            return kNoReplyTo;
        }
    } else {
        // With desktop mail the server values are stored unchecked, and the reply-to address below
        // may be empty.
        StoreServer(settings);
    }
    WriteRegistry(kEmailReplyTo, settings.szReplyTo);
    return std::nullopt;
}
