/*
 * Checks how the email settings come back from the settings store. It covers the fallbacks for
 * empty, non-numeric and out-of-range text, and checks that the dialog's store, the typed values
 * and the outgoing server request all see one set of values. Each test writes raw text or typed
 * values into a fresh data folder first, then reads them back through ReadEmailSettings.
 */
#include "dispatch/EmailSettings.h"

#include <gtest/gtest.h>

#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"
#include "runtime/SettingsDefaults.h"

namespace {

// The value's text as it stands in the store, whatever it holds.
template <class Value>
void WriteStoredText(const Value& value, const char* szText) {
    // Writes through the value's own store, subkey and name as a string. This lets the reader be
    // handed text the typed writers would never produce, such as an empty or non-numeric value.
    RegistryWriteString(value.store, value.subkey, value.name, szText);
}

TEST(EmailSettings, MissingEmptyAndOutOfRangeValuesGiveTheirDefaults) {
    // The data folder starts with nothing stored, so these first reads show the defaults.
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
    // Per row: "0" and "1" set the flag, while empty or non-numeric text keeps it true. Port 0 and
    // 70000 fall back to 25. Security "3" and "-1" fall back to None, so of the values tried only
    // "1" and "2" pick a mode.
    for (const auto& c : cases) {
        WriteStoredText(kEmailUseMapi, c.useMapi);
        WriteStoredText(kEmailSmtpPort, c.port);
        WriteStoredText(kEmailSmtpSecurity, c.security);
        settings = ReadEmailSettings();
        EXPECT_EQ(settings.bUseMAPI, c.bUseMAPI) << c.useMapi;
        EXPECT_EQ(settings.nPort, c.nPort) << c.port;
        EXPECT_EQ(settings.security, c.expected) << c.security;
    }
}

TEST(EmailSettings, HostStringKeepsItsFormAndReachesTheRequest) {
    DataFolderEnv env;
    // The host goes in with its user and password parts. ApplyMailServer copies host, port and
    // security into the request without splitting them.
    WriteRegistry(kEmailSmtpHost, "mail.example.org:typist:pa:ss");
    WriteStoredText(kEmailSmtpPort, "587");
    WriteStoredText(kEmailSmtpSecurity, "1");
    EmailSendRequest request;
    ApplyMailServer(ReadEmailSettings(), request);
    EXPECT_EQ(request.szMailHost, "mail.example.org:typist:pa:ss");
    EXPECT_EQ(request.nPort, 587);
    EXPECT_EQ(request.security, MailSecurity::StartTls);
}

// The dialog's values and the ones the dispatch and the settings table read are one set:
// whatever either side stores, the other reads, and both fall back to the same defaults.
TEST(EmailSettings, AreTheValuesOfTheSettingsTable) {
    DataFolderEnv env;
    const EmailSettings defaults = ReadEmailSettings();
    EXPECT_EQ(ReadRegistry(kEmailUseMapi), defaults.bUseMAPI);
    EXPECT_EQ(ReadRegistry(kEmailSmtpPort), defaults.nPort);
    EXPECT_EQ(ReadRegistry(kEmailSmtpSecurity), static_cast<int>(defaults.security));

    // Brace order is flag, host, reply-to, port, security, as the checks below confirm. The store
    // must return false with a callback that returns false before any stored value is checked.
    const EmailSettings smtp{false, "smtp.example.org", "typist@example.org", 2525,
                             MailSecurity::StartTls};
    ASSERT_FALSE(StoreEmailSettings(smtp, [] { return false; }));
    EXPECT_FALSE(ReadRegistry(kEmailUseMapi));
    EXPECT_EQ(ReadRegistry(kEmailSmtpHost), "smtp.example.org");
    EXPECT_EQ(ReadRegistry(kEmailSmtpPort), 2525);
    EXPECT_EQ(ReadRegistry(kEmailSmtpSecurity), static_cast<int>(MailSecurity::StartTls));
    EXPECT_EQ(ReadRegistry(kEmailReplyTo), "typist@example.org");

    // The reverse direction: typed writes of every field must come back through ReadEmailSettings.
    WriteRegistry(kEmailSmtpHost, "relay.example.org:u:p");
    WriteRegistry(kEmailReplyTo, "night@example.org");
    WriteRegistry(kEmailSmtpPort, 465);
    WriteRegistry(kEmailSmtpSecurity, static_cast<int>(MailSecurity::Tls));
    WriteRegistry(kEmailUseMapi, true);
    const EmailSettings read = ReadEmailSettings();
    EXPECT_TRUE(read.bUseMAPI);
    EXPECT_EQ(read.szMailHost, "relay.example.org:u:p");
    EXPECT_EQ(read.szReplyTo, "night@example.org");
    EXPECT_EQ(read.nPort, 465);
    EXPECT_EQ(read.security, MailSecurity::Tls);
}

}  // namespace
