#include "dispatch/EmailSettings.h"

#include "runtime/RegistryStore.h"

namespace {

constexpr int kMaxPort = 65535;

}  // namespace

EmailSettings ReadEmailSettings() {
    constexpr RegistryStore kStore = RegistryStore::Machine;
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
