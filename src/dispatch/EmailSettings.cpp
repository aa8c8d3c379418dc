#include "dispatch/EmailSettings.h"

#include "runtime/RegistryStore.h"

namespace {

constexpr int kMaxPort = 65535;
constexpr RegistryStore kStore = RegistryStore::Machine;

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
    RegistryWriteString(kStore, kEmailSection, kEmailHost, settings.szMailHost);
    RegistryWriteInt(kStore, kEmailSection, kEmailPort, settings.nPort);
    RegistryWriteInt(kStore, kEmailSection, kEmailSecurity, static_cast<int>(settings.security));
}

}  // namespace

EmailSettings ReadEmailSettings() {
    EmailSettings settings;
    settings.bUseMAPI = RegistryReadBool(kStore, kEmailSection, kEmailUseMAPI, true);
    settings.szMailHost = RegistryReadString(kStore, kEmailSection, kEmailHost);
    settings.szReplyTo = RegistryReadString(kStore, kEmailSection, kEmailReplyTo);
    const int port = RegistryReadInt(kStore, kEmailSection, kEmailPort, kDefaultSmtpPort);
    settings.nPort = port > 0 && port <= kMaxPort ? port : kDefaultSmtpPort;
    const int security = RegistryReadInt(kStore, kEmailSection, kEmailSecurity, 0);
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
    if (settings.bUseMAPI && !desktopMailAvailable()) {
        return kNoDesktopMail;
    }
    RegistryWriteBool(kStore, kEmailSection, kEmailUseMAPI, settings.bUseMAPI);
    if (!settings.bUseMAPI) {
        if (settings.szMailHost.empty()) {
            return kNoHost;
        }
        if (settings.nPort < 1 || settings.nPort > kMaxPort) {
            return kNoPort;
        }
        StoreServer(settings);
        if (settings.szReplyTo.empty()) {
            return kNoReplyTo;
        }
    } else {
        StoreServer(settings);
    }
    RegistryWriteString(kStore, kEmailSection, kEmailReplyTo, settings.szReplyTo);
    return std::nullopt;
}
