// Mail over TLS against the test server, whose self-signed certificate the tests trust through
// SSL_CERT_FILE in place of the system's store.
#include <gtest/gtest.h>

#include "SmtpTestServer.h"
#include "dispatch/EmailSMTP.h"
#include "runtime/ScopedEnv.h"

namespace {

// A key and a self-signed certificate made out to the given names and addresses.
bool MakeCertificate(const TempFolder& folder, const std::string& name,
                     const std::string& altNames) {
    // The key is unencrypted (-nodes) and the certificate lasts two days. Both are written as
    // name.key and name.pem inside the folder. Paths are single-quoted for the shell, and
    // openssl's error output is discarded.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name + " -keyout '" +
        (folder / name) + ".key' -out '" + (folder / name) +
        ".pem' -addext 'subjectAltName=" + altNames + "' 2>/dev/null";
    // std::system returns 0 only when the shell command exits with success, so any openssl failure
    // gives false.
    return std::system(command.c_str()) == 0;
}

class EmailTls : public ::testing::Test {
protected:
    void SetUp() override {
        // The "localhost" certificate covers both the name and 127.0.0.1. The "elsewhere" one
        // covers only a name no request here connects to, which the refusal tests rely on.
        ASSERT_TRUE(MakeCertificate(certs, "localhost", "DNS:localhost,IP:127.0.0.1"));
        ASSERT_TRUE(MakeCertificate(certs, "elsewhere", "DNS:mail.elsewhere.example"));
    }
    std::vector<std::string> ServerOptions(const char* mode, const std::string& cert) {
        // Certificate and key share a base name inside certs, so one argument picks both.
        return {"--tls", mode, "--cert", certs / cert + ".pem", "--key", certs / cert + ".key"};
    }
    EmailSendRequest Request(const SmtpTestServer& server, const std::string& host,
                             MailSecurity security) {
        // The host string may carry ":user:password" after the address, as the StartTls tests pass
        // it.
        return TestMailRequest(server.Port(), host, security);
    }

    TempFolder certs;
    MailController controller;
};

TEST_F(EmailTls, StartTlsCarriesTheLoginAndMessageEncrypted) {
    ScopedEnv trust("SSL_CERT_FILE", certs / "localhost.pem");
    SmtpTestServer server(ServerOptions("starttls", "localhost"));
    ASSERT_EQ(EmailSMTPSendProcess(
                  controller, Request(server, "127.0.0.1:typist:secret", MailSecurity::StartTls)),
              LPROCESS_SUCCEEDED)
        << (controller.errors.empty() ? "" : controller.errors[0]);
    // The server records each message by index. "tls" shows the login and body arrived after the
    // upgrade, and the body is matched as a prefix, since rfind at position 0 only finds a leading
    // match.
    EXPECT_EQ(server.Read(0, "tls"), "yes");
    EXPECT_EQ(server.Read(0, "login"), "typist");
    EXPECT_EQ(server.Read(0, "body").rfind("Dear Sir,\r\nthe letter.\r\n", 0), 0u);
}

// "localhost" also names ::1, where nothing listens: the next address is tried.
TEST_F(EmailTls, ImplicitTlsChecksTheServerByName) {
    ScopedEnv trust("SSL_CERT_FILE", certs / "localhost.pem");
    SmtpTestServer server(ServerOptions("implicit", "localhost"));
    ASSERT_EQ(EmailSMTPSendProcess(controller, Request(server, "localhost", MailSecurity::Tls)),
              LPROCESS_SUCCEEDED)
        << (controller.errors.empty() ? "" : controller.errors[0]);
    EXPECT_EQ(server.Read(0, "tls"), "yes");
    // Implicit TLS with a bare host and no credentials; the server records the greeting the client
    // sent.
    EXPECT_EQ(server.Read(0, "greeting"), "HELO");
}

TEST_F(EmailTls, CertificateForAnotherNameIsRefusedWithTheName) {
    ScopedEnv trust("SSL_CERT_FILE", certs / "elsewhere.pem");
    const std::pair<const char*, MailSecurity> modes[] = {{"implicit", MailSecurity::Tls},
                                                          {"starttls", MailSecurity::StartTls}};
    // In both modes the error must quote only the address, without the ":typist:secret" part. The
    // refusal must also come before the server accepts any message.
    for (const auto& [mode, security] : modes) {
        SmtpTestServer server(ServerOptions(mode, "elsewhere"));
        MailController refused;
        EXPECT_EQ(
            EmailSMTPSendProcess(refused, Request(server, "127.0.0.1:typist:secret", security)),
            LPROCESS_FAILED);
        ASSERT_EQ(refused.errors.size(), 1u) << mode;
        EXPECT_EQ(refused.errors[0].rfind(
                      "The mail server's certificate is not made out to \"127.0.0.1\"", 0),
                  0u)
            << refused.errors[0];
        EXPECT_FALSE(server.Received(0));
    }
}

TEST_F(EmailTls, CertificateOutsideTheTrustedStoreIsRefused) {
    ScopedEnv trust("SSL_CERT_FILE", certs / "elsewhere.pem");
    SmtpTestServer server(ServerOptions("implicit", "localhost"));
    EXPECT_EQ(EmailSMTPSendProcess(controller, Request(server, "127.0.0.1", MailSecurity::Tls)),
              LPROCESS_FAILED);
    ASSERT_EQ(controller.errors.size(), 1u);
    EXPECT_EQ(controller.errors[0].rfind("The mail server's certificate cannot be trusted (", 0),
              0u)
        << controller.errors[0];
}

TEST_F(EmailTls, StartTlsAgainstAPlainServerIsReportedNotSentInTheClear) {
    // A server started with no TLS options offers no upgrade. Asking for StartTls must then end
    // with one error and no message received.
    SmtpTestServer server;
    EXPECT_EQ(EmailSMTPSendProcess(
                  controller, Request(server, "127.0.0.1:typist:secret", MailSecurity::StartTls)),
              LPROCESS_FAILED);
    ASSERT_EQ(controller.errors.size(), 1u);
    EXPECT_EQ(controller.errors[0].rfind("The mail server does not offer a secure connection", 0),
              0u);
    EXPECT_FALSE(server.Received(0));
}

}  // namespace
