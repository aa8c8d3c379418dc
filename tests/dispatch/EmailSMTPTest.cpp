/*
 * Sends mail through EmailSMTPSendProcess to a local SMTP test server, which stores each received
 * message as parts that Read answers by name, such as att-0.bin, body, envelope-to or raw.eml. The
 * tests check attachments, base64 line layout, authentication, recipient handling, dot lines,
 * boundaries, non-ASCII text, refused header fields, unreachable hosts, time-outs and cancelling.
 * MailController collects the progress texts and errors the send reports, and it cancels the send
 * when its szStopAtText appears among them. SilentServer stands for a server that never greets.
 */
#include "dispatch/EmailSMTP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "SmtpTestServer.h"

namespace {

std::string RandomBytes(size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on every run, and each test uses its own seed.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

// The parser hands text back with LF line ends.
std::string Lf(std::string text) {
    // Removing every CR turns each CRLF into an LF.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

EmailSendRequest Request(const SmtpTestServer& server, const std::string& host = "127.0.0.1") {
    // The host may carry ":user:password" after its name, as the login tests use.
    return TestMailRequest(server.Port(), host);
}

class EmailSMTP : public ::testing::Test {
protected:
    TempFolder files;
    MailController controller;
};

TEST_F(EmailSMTP, AttachmentsArriveByteForByteWithTheirNamesAndTypes) {
    SmtpTestServer server;
    ASSERT_GT(server.Port(), 0);
    const std::string binary = RandomBytes(1000, 1);
    // 3 MiB plus 17 bytes is 3145745 bytes. That is not a multiple of 3, so the last base64 group
    // needs padding.
    const std::string large = RandomBytes(3 * 1024 * 1024 + 17, 2);
    WriteText(files / "voice.WAV", binary);
    WriteText(files / "empty.doc", "");
    WriteText(files / "large.bin", large);
    EmailSendRequest request = Request(server);
    // The missing file still becomes a named, empty part, and no error is reported for it.
    request.attachments = {files / "voice.WAV", files / "empty.doc", files / "large.bin",
                           files / "missing.doc"};

    ASSERT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_SUCCEEDED);
    EXPECT_TRUE(controller.errors.empty());
    const std::pair<std::string, std::string> expected[] = {
        {"voice.WAV", "audio/wav"},
        {"empty.doc", "application/octet-stream"},
        {"large.bin", "application/octet-stream"},
        {"missing.doc", "application/octet-stream"}};
    const std::string contents[] = {binary, "", large, ""};
    for (int j = 0; j < 4; ++j) {
        const std::string att = "att-" + std::to_string(j);
        EXPECT_EQ(server.Read(0, att + ".name"), expected[j].first);
        EXPECT_EQ(server.Read(0, att + ".type"), expected[j].second);
        // A plain == avoids printing megabytes if the bytes differ.
        EXPECT_TRUE(server.Read(0, att + ".bin") == contents[j]) << j;
    }
    EXPECT_EQ(Lf(server.Read(0, "body")), "Dear Sir,\nthe letter.\n");
    EXPECT_EQ(server.Read(0, "subject"), "Dictation (letter)");
    EXPECT_EQ(server.Read(0, "from"), "typist@example.org");
    EXPECT_EQ(server.Read(0, "envelope-from"), "typist@example.org");
    EXPECT_NE(server.Read(0, "date"), "");
    EXPECT_EQ(controller.texts.back(), "Quit");
}

TEST_F(EmailSMTP, Base64LinesHoldFiftySevenBytesEach) {
    SmtpTestServer server;
    // 57 * 3 + 5 is 176 bytes. Each full 57-byte line encodes to 76 characters plus CRLF, which is
    // 78. The last 5 bytes make two groups, 8 characters, plus CRLF, so the total is 3 * 78 + 8 +
    // 2 = 244.
    WriteText(files / "a.bin", RandomBytes(57 * 3 + 5, 3));
    EmailSendRequest request = Request(server);
    request.attachments = {files / "a.bin"};
    ASSERT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_SUCCEEDED);
    const std::string raw = server.Read(0, "raw.eml");
    // The part's content starts after the blank line that follows its header with the file name,
    // and it ends at the next boundary line.
    const size_t start = raw.find("\r\n\r\n", raw.find("filename=\"a.bin\"")) + 4;
    const std::string lines = raw.substr(start, raw.find("\r\n--", start) - start);
    EXPECT_EQ(lines.size(), 3 * 78 + 8 + 2) << lines;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines.substr(i * 78 + 76, 2), "\r\n");
    }
}

TEST_F(EmailSMTP, LoginWithColonInPasswordGreetsWithEhloAndAuthenticates) {
    SmtpTestServer server({"--user", "typist", "--password", "pa:ss:word"});
    // The password holds colons, so only the first two colons of the host string act as
    // separators, and everything after the second is the password.
    EmailSendRequest request = Request(server, "127.0.0.1:typist:pa:ss:word");
    ASSERT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_SUCCEEDED);
    EXPECT_EQ(server.Read(0, "greeting"), "EHLO");
    EXPECT_EQ(server.Read(0, "login"), "typist");
    EXPECT_EQ(server.Read(0, "password"), "pa:ss:word");
}

TEST_F(EmailSMTP, HostAloneGreetsWithHeloAndSendsNoCredentials) {
    SmtpTestServer server;
    ASSERT_EQ(EmailSMTPSendProcess(controller, Request(server)), LPROCESS_SUCCEEDED);
    EXPECT_EQ(server.Read(0, "greeting"), "HELO");
    EXPECT_EQ(server.Read(0, "tls"), "no");
    EXPECT_FALSE(std::filesystem::exists(server.Message(0) + "/login"));
}

TEST_F(EmailSMTP, ServerThatRefusesAuthLoginStillGetsTheMessage) {
    // The server does not accept AUTH LOGIN. The message is still sent with EHLO and no login,
    // even though credentials were given.
    SmtpTestServer server({"--no-login"});
    ASSERT_EQ(EmailSMTPSendProcess(controller, Request(server, "127.0.0.1:typist:secret")),
              LPROCESS_SUCCEEDED);
    EXPECT_EQ(server.Read(0, "greeting"), "EHLO");
    EXPECT_FALSE(std::filesystem::exists(server.Message(0) + "/login"));
}

TEST_F(EmailSMTP, WrongPasswordIsReportedAndNothingSent) {
    SmtpTestServer server;
    EXPECT_EQ(EmailSMTPSendProcess(controller, Request(server, "127.0.0.1:typist:wrong")),
              LPROCESS_FAILED);
    EXPECT_EQ(controller.errors,
              std::vector<std::string>{"Email authentication username or password not accepted"});
    EXPECT_FALSE(server.Received(0));
}

TEST_F(EmailSMTP, EachRecipientEntryGetsItsOwnRcptAndRefusedOnesAreSkipped) {
    SmtpTestServer server({"--refuse", "nobody"});
    EmailSendRequest request = Request(server);
    // The empty entry between the commas is skipped, and so is the refused address. The To header
    // still carries the whole string as typed.
    request.szTo = "author@example.org,,nobody@example.org,second@example.org";
    ASSERT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_SUCCEEDED);
    EXPECT_EQ(server.Read(0, "envelope-to"), "author@example.org\nsecond@example.org\n");
    EXPECT_NE(server.Read(0, "raw.eml").find("\r\nTo: " + request.szTo + "\r\n"),
              std::string::npos);
}

TEST_F(EmailSMTP, NoAcceptedRecipientIsReported) {
    SmtpTestServer server({"--refuse", "nobody"});
    EmailSendRequest request = Request(server);
    // Only refused and empty entries are left, so no RCPT is accepted and nothing is sent.
    request.szTo = "nobody@example.org,,";
    EXPECT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_FAILED);
    ASSERT_EQ(controller.errors.size(), 1u);
    // Only the start of the error is checked, with rfind at position 0.
    EXPECT_EQ(controller.errors[0].rfind("Mail send error (RCPT TO not accepted).", 0), 0u);
    EXPECT_FALSE(server.Received(0));
}

TEST_F(EmailSMTP, LinesStartingWithADotArriveUnchanged) {
    SmtpTestServer server;
    EmailSendRequest request = Request(server);
    // Lines that begin with a dot must be doubled on the wire and undoubled by the server, so they
    // arrive unchanged. The last line gains a line end.
    request.szBody = ".first\r\n.\r\n..two dots\r\nlast line.";
    ASSERT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_SUCCEEDED);
    EXPECT_EQ(Lf(server.Read(0, "body")), ".first\n.\n..two dots\nlast line.\n");
}

TEST_F(EmailSMTP, BodyHoldingTheBoundaryGetsTheNextOne) {
    SmtpTestServer server;
    WriteText(files / "a.doc", "document");
    EmailSendRequest request = Request(server);
    // The body holds the first boundary, so the message uses the next one, ending in 1 instead of
    // 0. The body text itself still arrives unchanged.
    request.szBody = "quote: --gc0p4Jq0M2Yt08jU534c0\r\n";
    request.attachments = {files / "a.doc"};
    ASSERT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_SUCCEEDED);
    EXPECT_NE(server.Read(0, "raw.eml").find("boundary=gc0p4Jq0M2Yt08jU534c1\r\n"),
              std::string::npos);
    EXPECT_EQ(Lf(server.Read(0, "body")), "quote: --gc0p4Jq0M2Yt08jU534c0\n");
    EXPECT_EQ(server.Read(0, "att-0.bin"), "document");
}

TEST_F(EmailSMTP, AccentedSubjectNameAndBodyArriveAsTyped) {
    SmtpTestServer server;
    const std::string name = "Brief M\xc3\xbcller \xe2\x80\x93 \xc3\x84nderung.doc";
    WriteText(files / name, "text");
    EmailSendRequest request = Request(server);
    // The subject is both non-ASCII and over 70 characters long, and it must still read back
    // exactly as it was set.
    request.szSubject =
        "Dictation (M\xc3\xbcller, Stra\xc3\x9f"
        "e " +
        std::string(60, 'x') + ")";
    request.szBody =
        "Gr\xc3\xbc\xc3\x9f"
        "e\r\n";
    request.attachments = {files / name};
    ASSERT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_SUCCEEDED);
    EXPECT_EQ(server.Read(0, "subject"), request.szSubject);
    EXPECT_EQ(server.Read(0, "att-0.name"), name);
    EXPECT_EQ(server.Read(0, "body-charset"), "utf-8");
    EXPECT_EQ(Lf(server.Read(0, "body")),
              "Gr\xc3\xbc\xc3\x9f"
              "e\n");
}

TEST_F(EmailSMTP, LineBreakInAHeaderFieldIsRefusedBeforeConnecting) {
    SmtpTestServer server;
    // A file name with a newline in it, for the attachment-name case.
    WriteText(files / "a\nb.doc", "x");
    const char* fields[] = {"To", "From", "Subject", "attachment name"};
    for (const char* field : fields) {
        EmailSendRequest request = Request(server);
        // field is a const char*, so each comparison goes through std::string, not through pointer
        // comparison.
        if (field == std::string("To")) {
            request.szTo = "author@example.org>\r\nRCPT TO:<other@example.org";
        } else if (field == std::string("From")) {
            request.szFrom = "typist@example.org\n";
        } else if (field == std::string("Subject")) {
            request.szSubject = "Dictation\r\nBcc: other@example.org";
        } else {
            request.attachments = {files / "a\nb.doc"};
        }
        MailController refused;
        EXPECT_EQ(EmailSMTPSendProcess(refused, request), LPROCESS_FAILED) << field;
        ASSERT_EQ(refused.errors.size(), 1u) << field;
        EXPECT_EQ(refused.errors[0], "The " + std::string(field) +
                                         " holds a line break, which mail cannot carry. Remove "
                                         "it and send again.");
        // The refusal comes before any connection, so the "Connecting to server" progress text
        // never appears.
        EXPECT_EQ(std::find(refused.texts.begin(), refused.texts.end(), "Connecting to server"),
                  refused.texts.end());
    }
    EXPECT_FALSE(server.Received(0));
}

TEST_F(EmailSMTP, HostThatCannotBeReachedIsReported) {
    int freePort = 0;
    {
        SilentServer gone;  // its port, free again once it closed, refuses connections
        freePort = gone.Port();
    }
    const struct {
        const char* host;
        const char* text;
    } cases[] = {
        {"",
         "Unable to send email because you have not entered your SMTP host using Email "
         "Settings."},
        {"no-such-host.invalid", "Unable to connect to the mail server"},
        {"127.0.0.1", "Unable to connect to the mail server"},
    };
    for (const auto& c : cases) {
        MailController failing;
        EXPECT_EQ(EmailSMTPSendProcess(failing, TestMailRequest(freePort, c.host)), LPROCESS_FAILED)
            << c.host;
        EXPECT_EQ(failing.errors, std::vector<std::string>{c.text}) << c.host;
    }
}

TEST_F(EmailSMTP, ServerThatNeverGreetsFailsAfterTheReplyTimeOut) {
    SilentServer silent;
    const EmailSendRequest request = TestMailRequest(silent.Port(), "127.0.0.1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_FAILED);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(controller.errors, std::vector<std::string>{"Mail server not responding"});
    // The send gives up only after waiting at least 19 seconds for the greeting.
    EXPECT_GE(waited, std::chrono::seconds(19));
}

TEST_F(EmailSMTP, CancelWhileWaitingForTheGreetingReportsIt) {
    SilentServer silent;
    const EmailSendRequest request = TestMailRequest(silent.Port(), "127.0.0.1");
    // Cancelling at the logon step, while the greeting is still awaited, ends the send within 5
    // seconds with the same error as the time-out.
    controller.szStopAtText = "Logon to mail server";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_FAILED);
    EXPECT_EQ(controller.errors, std::vector<std::string>{"Mail server not responding"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(EmailSMTP, CancelWhileTheMessageIsSentStopsWithoutAMessage) {
    SmtpTestServer server;
    // The 8 MiB attachment keeps the send going long enough for the cancel to land while it is
    // under way. The result is LPROCESS_STOPPED with no error, progress under 0.4 and no message
    // on the server.
    WriteText(files / "large.bin", RandomBytes(8 * 1024 * 1024, 4));
    EmailSendRequest request = Request(server);
    request.attachments = {files / "large.bin"};
    controller.szStopAtText = "Sending Message Attachment(s)";
    EXPECT_EQ(EmailSMTPSendProcess(controller, request), LPROCESS_STOPPED);
    EXPECT_TRUE(controller.errors.empty());
    EXPECT_LT(controller.lastProgress, 0.4);
    EXPECT_FALSE(server.Received(0));
}

}  // namespace
