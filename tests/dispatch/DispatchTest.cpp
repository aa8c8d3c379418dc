/*
 * Tests how a finished dictation is mailed back to its author. It covers the fields the dispatch
 * opens with, the send request built from those fields and the email settings, delivery through a
 * local SMTP test server, the storing of email settings check by check, and hand-off to a desktop
 * mail program. The DesktopMail fixture points the XDG locations into a temporary folder and
 * registers a shell script as the mailto: handler. The script writes the link it receives into a
 * file, and the tests percent-decode that link.
 */
#include "dispatch/Dispatch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SmtpTestServer.h"
#include "platform/DesktopMail.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"
#include "runtime/ScopedEnv.h"
#include "runtime/SettingsDefaults.h"

namespace {

TEST(Dispatch, OpensWithTheAuthorTheNameTheNotesAndTheLastAttachment) {
    TempFolder folder;
    WriteText(folder / "00000001.txt", "Typed line one\r\nline two\r\n");
    // The fields are the record path, the author's address, the dictation name, the notes file and
    // the attachment.
    DispatchRequest request{folder / "00000001.dat", "author@example.org", "Letter to Smith",
                            folder / "00000001.txt", folder / "00000001report.doc"};
    const DispatchFields fields = DispatchOpeningFields(request);
    EXPECT_EQ(fields.szTo, "author@example.org");
    EXPECT_EQ(fields.szSubject, "Dictation (Letter to Smith)");
    EXPECT_EQ(fields.szBody, "Typed line one\r\nline two\r\n");
    EXPECT_EQ(fields.szAttachment, folder / "00000001report.doc");

    WriteText(folder / "00000001.txt", std::string(70000, 'x'));
    // The body is cut to 65536 bytes, so a 70000-byte notes file opens with only its first 65536.
    EXPECT_EQ(DispatchOpeningFields(request).szBody.size(), 65536u);
    request.szNotesPath = folder / "missing.txt";
    // A notes file that does not exist gives an empty body, not a failure.
    EXPECT_EQ(DispatchOpeningFields(request).szBody, "");
}

TEST(Dispatch, MailGoesFromTheTypistWithOneAttachmentEntryEvenWhenEmpty) {
    EmailSettings settings;
    settings.szReplyTo = "typist@example.org";
    // The host string with user and password is passed on unchanged for the sender to split.
    settings.szMailHost = "mail.example.org:typist:secret";
    settings.nPort = 587;
    settings.security = MailSecurity::StartTls;
    const EmailSendRequest request =
        DispatchMailRequest({"author@example.org", "Dictation (x)", "text", ""}, settings);
    EXPECT_EQ(request.szFrom, "typist@example.org");
    EXPECT_EQ(request.szTo, "author@example.org");
    // An empty attachment path still yields one entry in the list.
    EXPECT_EQ(request.attachments, std::vector<std::string>{""});
    EXPECT_EQ(request.szMailHost, "mail.example.org:typist:secret");
    EXPECT_EQ(request.nPort, 587);
    EXPECT_EQ(request.security, MailSecurity::StartTls);
}

TEST(Dispatch, EmptyAttachFileStillSendsAnEmptyPartBySmtp) {
    SmtpTestServer server;
    EmailSettings settings;
    settings.szReplyTo = "typist@example.org";
    settings.szMailHost = "127.0.0.1";
    settings.nPort = server.Port();
    MailController controller;
    const EmailSendRequest request =
        DispatchMailRequest({"author@example.org", "Dictation (x)", "typed", ""}, settings);
    ASSERT_EQ(SendMailProcess(controller, request, false), LPROCESS_SUCCEEDED);
    // That empty entry arrives as one empty part, att-0, and no second part follows it.
    EXPECT_EQ(server.Read(0, "att-0.bin"), "");
    EXPECT_FALSE(std::filesystem::exists(server.Message(0) + "/att-1.name"));
    EXPECT_EQ(server.Read(0, "envelope-from"), "typist@example.org");
}

// The settings the dialog holds, and what the store keeps of them at each refusal.
TEST(EmailSettingsStore, EachCheckStoresWhatCameBeforeIt) {
    // Each case's settings give, in order, whether desktop mail is used, the host, the reply-to
    // address, the port and the security.
    struct Case {
        const char* what;
        EmailSettings settings;
        bool bDesktopMail;
        const char* caption;  // "" when everything is stored
        const char* storedUseMapi;
        const char* storedHost;
        const char* storedReplyTo;
    } cases[] = {
        {"no mail program",
         {true, "h", "r", 25, MailSecurity::None},
         false,
         "MAPI Not Detected",
         "",
         "",
         ""},
        {"mail program", {true, "", "", 25, MailSecurity::None}, true, "", "1", "", ""},
        {"SMTP without host",
         {false, "", "r", 25, MailSecurity::None},
         true,
         "Mailhost Required",
         "0",
         "",
         ""},
        {"SMTP with bad port",
         {false, "h", "r", 0, MailSecurity::None},
         true,
         "Port Required",
         "0",
         "",
         ""},
        {"SMTP without reply-to",
         {false, "h", "", 25, MailSecurity::None},
         true,
         "Reply Email Required",
         "0",
         "h",
         ""},
        {"SMTP complete",
         {false, "h:u:p", "me@x.org", 465, MailSecurity::Tls},
         false,
         "",
         "0",
         "h:u:p",
         "me@x.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh data folder for each case keeps one case's stored values out of the next.
        DataFolderEnv env;
        // The lambda answers whether a desktop mail program is found. The checks run in order:
        // mail program, host, port, reply-to. Only the fields before the failing check are stored,
        // so the case "SMTP without reply-to" stores "0" and host "h" but no reply-to.
        const auto problem = StoreEmailSettings(c.settings, [&] { return c.bDesktopMail; });
        EXPECT_EQ(problem ? problem->szCaption : "", c.caption);
        // The use flag is stored as "1" or "0", and it stays empty when the very first check
        // refuses.
        EXPECT_EQ(RegistryReadString(kEmailUseMapi.store, kEmailUseMapi.subkey, kEmailUseMapi.name),
                  c.storedUseMapi);
        EXPECT_EQ(ReadRegistry(kEmailSmtpHost), c.storedHost);
        EXPECT_EQ(ReadRegistry(kEmailReplyTo), c.storedReplyTo);
        if (!problem) {
            const EmailSettings stored = ReadEmailSettings();
            EXPECT_EQ(stored.nPort, c.settings.nPort);
            EXPECT_EQ(stored.security, c.settings.security);
        }
    }
}

std::string PercentDecode(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // A % followed by two hex digits becomes that byte, so %20 gives a space. A % without two
        // characters after it is kept as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// A desktop without a desktop environment whose mailto: handler is a stand-in program that
// writes the link it is given into a file.
class DesktopMail : public ::testing::Test {
protected:
    // With the XDG data and config locations inside the temporary folder, only the handler this
    // fixture registers can be found. DISPLAY is set, and the desktop name variables are emptied.
    DesktopMail()
        : data("XDG_DATA_HOME", folder / "data"),
          dirs("XDG_DATA_DIRS", folder / "data"),
          config("XDG_CONFIG_HOME", folder / "config"),
          display("DISPLAY", ":77"),
          desktop("XDG_CURRENT_DESKTOP", ""),
          session("DESKTOP_SESSION", "") {
        std::filesystem::create_directories(folder / "data/applications");
        std::filesystem::create_directories(folder / "config");
        // The script writes its first argument, the link, into the file named link, with no
        // newline added.
        WriteText(folder / "fake-mail",
                  "#!/bin/sh\nprintf '%s' \"$1\" > '" + (folder / "link") + "'\n");
        // Mode 0700 makes the script executable for its owner.
        chmod((folder / "fake-mail").c_str(), 0700);
    }
    void RegisterHandler() {
        WriteText(folder / "data/applications/fake-mail.desktop",
                  "[Desktop Entry]\nType=Application\nName=Fake Mail\nExec=" +
                      (folder / "fake-mail") + " %u\nMimeType=x-scheme-handler/mailto;\n");
        // The mimeapps.list entry makes the desktop entry the default mailto: handler.
        WriteText(folder / "config/mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n");
    }

    TempFolder folder;
    ScopedEnv data, dirs, config, display, desktop, session;
};

TEST_F(DesktopMail, AvailableOnlyWithAMailtoHandler) {
    EXPECT_FALSE(DesktopMailAvailable());
    RegisterHandler();
    EXPECT_TRUE(DesktopMailAvailable());
}

TEST_F(DesktopMail, MessageReachesTheMailProgramWholeWithItsAttachment) {
    RegisterHandler();
    WriteText(folder / "report 1.doc", "x");
    EmailSendRequest request;
    request.szTo = "author@example.org,second@example.org";
    // The non-ASCII letters and the '&' must survive percent-encoding, so the decoded link shows
    // the subject exactly as given.
    request.szSubject = "Dictation (M\xc3\xbcller & Co)";
    request.szBody = "Line one\r\nLine two";
    request.attachments = {folder / "report 1.doc"};
    MailController controller;
    ASSERT_EQ(SendMailProcess(controller, request, true), LPROCESS_SUCCEEDED);
    const std::string link = ReadText(folder / "link");
    ASSERT_EQ(link.rfind("mailto:", 0), 0u) << link;
    EXPECT_EQ(PercentDecode(link),
              "mailto:author@example.org,second@example.org?subject=Dictation (M\xc3\xbcller & "
              "Co)&body=Line one\r\nLine two&attach=" +
                  (folder / "report 1.doc"));
}

TEST_F(DesktopMail, EmptyAttachmentEntryIsNotHandedOn) {
    RegisterHandler();
    EmailSendRequest request;
    request.szTo = "author@example.org";
    request.szSubject = "s";
    request.attachments = {""};
    MailController controller;
    ASSERT_EQ(SendMailProcess(controller, request, true), LPROCESS_SUCCEEDED);
    EXPECT_EQ(ReadText(folder / "link").find("attach"), std::string::npos);
    // With no attachments, only --utf8, the subject, the body and the recipient reach the
    // xdg-email command line. In the next call, the empty subject and body add no options, and the
    // recipient still comes last.
    const std::vector<std::string> arguments = DesktopMailArguments({"a@x.org", "s", "b", {}});
    EXPECT_EQ(arguments, (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "s",
                                                   "--body", "b", "a@x.org"}));
    EXPECT_EQ(DesktopMailArguments({"a@x.org", "", "", {"/f"}}),
              (std::vector<std::string>{"xdg-email", "--utf8", "--attach", "/f", "a@x.org"}));
}

}  // namespace
