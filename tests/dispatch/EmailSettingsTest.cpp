#include "dispatch/EmailSettings.h"

#include <gtest/gtest.h>

#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"

namespace {

TEST(EmailSettings, MissingEmptyAndOutOfRangeValuesGiveTheirDefaults) {
    DataFolderEnv env;
    EmailSettings settings = ReadEmailSettings();
    EXPECT_TRUE(settings.bUseMAPI);
    EXPECT_EQ(settings.nPort, 25);
    EXPECT_EQ(settings.security, MailSecurity::None);

    const struct {
        const char* useMapi;
        const char* port;
        const char* security;
        bool bUseMAPI;
        int nPort;
        MailSecurity expected;
    } cases[] = {
        {"", "", "", true, 25, MailSecurity::None},
        {"0", "587", "1", false, 587, MailSecurity::StartTls},
        {"1", "465", "2", true, 465, MailSecurity::Tls},
        {"0", "0", "3", false, 25, MailSecurity::None},
        {"false", "70000", "-1", true, 25, MailSecurity::None},
    };
    for (const auto& c : cases) {
        RegistryWriteString(RegistryStore::Machine, kEmailSection, kEmailUseMAPI, c.useMapi);
        RegistryWriteString(RegistryStore::Machine, kEmailSection, kEmailPort, c.port);
        RegistryWriteString(RegistryStore::Machine, kEmailSection, kEmailSecurity, c.security);
        settings = ReadEmailSettings();
        EXPECT_EQ(settings.bUseMAPI, c.bUseMAPI) << c.useMapi;
        EXPECT_EQ(settings.nPort, c.nPort) << c.port;
        EXPECT_EQ(settings.security, c.expected) << c.security;
    }
}

TEST(EmailSettings, HostStringKeepsItsFormAndReachesTheRequest) {
    DataFolderEnv env;
    RegistryWriteString(RegistryStore::Machine, kEmailSection, kEmailHost,
                        "mail.example.org:typist:pa:ss");
    RegistryWriteString(RegistryStore::Machine, kEmailSection, kEmailPort, "587");
    RegistryWriteString(RegistryStore::Machine, kEmailSection, kEmailSecurity, "1");
    EmailSendRequest request;
    ApplyMailServer(ReadEmailSettings(), request);
    EXPECT_EQ(request.szMailHost, "mail.example.org:typist:pa:ss");
    EXPECT_EQ(request.nPort, 587);
    EXPECT_EQ(request.security, MailSecurity::StartTls);
}

}  // namespace
