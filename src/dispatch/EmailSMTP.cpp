/*
 * Sends one message straight to an SMTP server. EmailSMTPSendProcess first refuses header fields
 * that hold line breaks, then an SmtpSession runs connect, logon, envelope, message and quit in
 * that order, and each step runs only when the one before returned LPROCESS_SUCCEEDED. Every
 * command goes through Command, which sends a line and waits for the numeric reply, so each step
 * decides on reply codes alone. The session shares one socket stream and the controller; the
 * controller receives progress, step text, stop requests and the error text. Any failure goes
 * through Fail, which closes the stream.
 */
#include "dispatch/EmailSMTP.h"

#include <ctime>

#include "dispatch/MailMessage.h"
#include "dispatch/SmtpReply.h"
#include "platform/LIPSocket.h"
#include "runtime/FilePaths.h"
#include "runtime/LFile.h"

namespace {

// Timeouts in milliseconds: 10 s to connect, 20 s for each reply, 30 s to send the body text.
constexpr int kConnectTimeoutMs = 10000;
constexpr int kReplyTimeoutMs = 20000;
constexpr int kBodyTimeoutMs = 30000;
constexpr size_t kReceiveBuffer = 512;
// 57 input bytes encode to exactly 76 base64 characters, which is MIME's limit for one line before
// CR LF.
constexpr size_t kBase64LineBytes = 57;
// Attachments are read a block of whole base64 lines at a time: the lines are those of 57-byte
// reads, with a thousandth of the system calls.
constexpr size_t kAttachmentBlockLines = 144;
constexpr int kOpenRetryMs = 1000;

constexpr char kNoHost[] =
    "Unable to send email because you have not entered your SMTP host using Email Settings.";
constexpr char kNoConnection[] = "Unable to connect to the mail server";
constexpr char kNoGreeting[] = "Mail server not responding";
constexpr char kNoStartTls[] =
    "The mail server does not offer a secure connection (STARTTLS). Choose another security "
    "setting in the Email Settings.";
constexpr char kHeloRefused[] = "Mail host server error (HELO not accepted)";
constexpr char kAuthRefused[] = "Email authentication username or password not accepted";
constexpr char kFromRefused[] = "Mail host server error (MAIL FROM not accepted)";
constexpr char kNoRecipient[] =
    "Mail send error (RCPT TO not accepted). Your server may required authenticated email. "
    "Append :username:password to the SMTP server name for authentication.";
constexpr char kDataRefused[] = "Mail host server error (DATA not accepted)";
constexpr char kEndRefused[] = "Mail host server error (data terminator not accepted)";

// Holds one send's state. The request is held by reference, so it must outlive the session. The
// host is split from szMailHost into host, user and password. The session also holds the socket
// and the multipart boundary, which is set only when there are attachments.
class SmtpSession {
public:
    SmtpSession(LProcessController& controller, const EmailSendRequest& request)
        : controller(controller), request(request), host(SplitMailHost(request.szMailHost)) {}

    int Run();

private:
    // Every failing step ends here, so an error text is always set and the connection closed
    // before LPROCESS_FAILED travels back up through Run.
    int Fail(const std::string& text) {
        controller.SetError(text);
        stream.Close();
        return LPROCESS_FAILED;
    }
    // A failed send shows up as a missing or wrong reply, so its result is not needed.
    void Send(std::string_view text, int timeoutMs = kReplyTimeoutMs) {
        ProcessSend(controller, stream, text.data(), text.size(), timeoutMs);
    }
    int Reply();
    int Command(std::string_view text) {
        Send(text);
        return Reply();
    }
    int Connect();
    int StartTls();
    int Logon();
    bool Authenticate();
    int Envelope();
    int Message();
    void SendContent();
    void SendTextPart();
    void SendAttachment(const std::string& path, size_t index);
    bool SendBase64Block(const char* data, size_t length);

    LProcessController& controller;
    const EmailSendRequest& request;
    MailHost host;
    LIPSocketStream stream;
    std::string szBoundary;
};

// Feeds 512-byte reads into SmtpReply until it reports a complete reply, which may take several
// reads, then answers its code. Any receive result other than LPROCESS_SUCCEEDED gives 0, which
// matches no expected code, so callers treat it as a refusal.
int SmtpSession::Reply() {
    SmtpReply reply;
    char buffer[kReceiveBuffer];
    while (!reply.IsComplete()) {
        size_t count = 0;
        if (ProcessRecvReady(controller, stream, buffer, sizeof(buffer), kReplyTimeoutMs, count) !=
            LPROCESS_SUCCEEDED) {
            return 0;
        }
        reply.Feed(buffer, count);
    }
    return reply.Code();
}

int SmtpSession::Connect() {
    controller.SetText("Connecting to server", 1);
    std::string szTlsError;
    int result =
        ProcessConnect(controller, stream, host.szHost, false, kConnectTimeoutMs, request.nPort);
    // With implicit TLS the handshake runs right after the TCP connect, before the server's
    // greeting is read in Logon.
    if (result == LPROCESS_SUCCEEDED && request.security == MailSecurity::Tls) {
        result = ProcessStartTls(controller, stream, host.szHost, kReplyTimeoutMs, szTlsError);
    }
    if (result != LPROCESS_SUCCEEDED) {
        // An empty host is reported as missing settings rather than a connection failure;
        // otherwise the handshake's own error text is preferred when it gave one.
        return Fail(host.szHost.empty()  ? kNoHost
                    : szTlsError.empty() ? kNoConnection
                                         : szTlsError);
    }
    if (controller.IsStopped()) {
        stream.Close();
        return LPROCESS_STOPPED;
    }
    return LPROCESS_SUCCEEDED;
}

// STARTTLS comes before the greeting proper, so the user name and password travel encrypted.
int SmtpSession::StartTls() {
    // A server offers STARTTLS only in answer to EHLO, so EHLO comes first. Logon then greets
    // again over the encrypted stream, as SMTP requires after STARTTLS.
    if (Command("EHLO " + LIPLocalHostName() + "\r\n") != 250) {
        return Fail(kHeloRefused);
    }
    if (Command("STARTTLS\r\n") != 220) {
        return Fail(kNoStartTls);
    }
    std::string szError;
    if (ProcessStartTls(controller, stream, host.szHost, kReplyTimeoutMs, szError) !=
        LPROCESS_SUCCEEDED) {
        return Fail(szError.empty() ? kNoConnection : szError);
    }
    return LPROCESS_SUCCEEDED;
}

int SmtpSession::Logon() {
    controller.SetProgress(0.1);
    controller.SetText("Logon to mail server", 1);
    // The server speaks first: its 220 greeting must be read before any command is sent.
    if (Reply() != 220) {
        return Fail(kNoGreeting);
    }
    if (request.security == MailSecurity::StartTls && StartTls() != LPROCESS_SUCCEEDED) {
        return LPROCESS_FAILED;
    }
    // HELO when there are no credentials. EHLO when there are, since AUTH is an extension offered
    // only in an EHLO session.
    const char* szGreet = host.szUser.empty() ? "HELO " : "EHLO ";
    if (Command(szGreet + LIPLocalHostName() + "\r\n") != 250) {
        return Fail(kHeloRefused);
    }
    if (!host.szUser.empty() && !Authenticate()) {
        return Fail(kAuthRefused);
    }
    return LPROCESS_SUCCEEDED;
}

// A server that does not ask for the credentials gets none, and the send goes on without.
bool SmtpSession::Authenticate() {
    // AUTH LOGIN sends the user name and then the password, each base64-encoded after a 334
    // prompt; 235 means accepted. Only a refused password makes this return false.
    if (Command("AUTH LOGIN\r\n") != 334) {
        return true;
    }
    if (Command(Base64Encode(host.szUser) + "\r\n") != 334) {
        return true;
    }
    return Command(Base64Encode(host.szPassword) + "\r\n") == 235;
}

int SmtpSession::Envelope() {
    if (Command("MAIL FROM:<" + request.szFrom + ">\r\n") != 250) {
        return Fail(kFromRefused);
    }
    bool bRecipient = false;
    // Each comma-separated address gets its own RCPT TO, and the envelope goes on if at least one
    // is accepted. For example, two addresses answered 550 then 250 still send, to the second
    // only.
    for (const std::string& entry : SplitRecipients(request.szTo)) {
        const int code = Command("RCPT TO:<" + entry + ">\r\n");
        bRecipient = bRecipient || code == 250 || code == 251;
    }
    return bRecipient ? LPROCESS_SUCCEEDED : Fail(kNoRecipient);
}

int SmtpSession::Message() {
    if (controller.IsStopped()) {
        stream.Close();
        return LPROCESS_STOPPED;
    }
    // After 354 the server takes message lines until the terminator.
    if (Command("DATA\r\n") != 354) {
        return Fail(kDataRefused);
    }
    SendContent();
    if (controller.IsStopped()) {
        stream.Close();
        return LPROCESS_STOPPED;
    }
    // The leading CR LF puts the terminating dot on a line of its own even when the content did
    // not end with a line break. A 250 reply means the server has taken the message.
    if (Command("\r\n.\r\n") != 250) {
        return Fail(kEndRefused);
    }
    return LPROCESS_SUCCEEDED;
}

void SmtpSession::SendContent() {
    controller.SetProgress(0.2);
    controller.SetText("Sending Message Text", 1);
    // The header block here carries no attachments pointer; the attachment names were already
    // checked for line breaks in EmailSMTPSendProcess.
    const MailFields fields{request.szTo, request.szFrom, request.szSubject, nullptr};
    Send(MailHeaderBlock(fields, MailDateText(std::time(nullptr))));
    // Without attachments the message is a single text part with no boundary.
    if (request.attachments.empty()) {
        SendTextPart();
        return;
    }
    // The boundary is chosen from the body as it will be sent, and the same boundary separates
    // every part below.
    szBoundary = ChooseBoundary(BodyForData(request.szBody));
    Send("Content-Type: multipart/mixed; boundary=" + szBoundary + "\r\n\r\n--" + szBoundary +
         "\r\n");
    SendTextPart();
    controller.SetProgress(0.3);
    controller.SetText("Sending Message Attachment(s)", 1);
    // Each attachment becomes its own part after the text part; the closing boundary with a
    // trailing "--" ends the multipart body.
    for (size_t j = 0; j < request.attachments.size(); ++j) {
        SendAttachment(request.attachments[j], j);
    }
    Send("\r\n--" + szBoundary + "--\r\n");
}

void SmtpSession::SendTextPart() {
    Send(TextPartHeader(request.szBody));
    Send(BodyForData(request.szBody), kBodyTimeoutMs);
}

// An attachment that cannot be opened or read goes out as an empty part.
void SmtpSession::SendAttachment(const std::string& path, size_t index) {
    Send(AttachmentPartHeader(szBoundary, _GetFileFromPath(path)));
    LFile file;
    if (path.empty() || !file.OpenRetry(path, LFILE_READ, LFILE_SHARE_READ, kOpenRetryMs,
                                        LFileDisposition::OpenExisting)) {
        return;
    }
    // The size is floored at 1 so an empty file cannot divide by zero in the progress sum.
    const double size = static_cast<double>(std::max<long long>(file.GetFileSizeBytes(), 1));
    const double count = static_cast<double>(request.attachments.size());
    // 57 × 144 = 8208 bytes, so each full block encodes to 144 whole lines and line breaks stay
    // every 76 characters across blocks.
    char block[kBase64LineBytes * kAttachmentBlockLines];
    long long position = 0;
    long read = 0;
    while ((read = file.Read(block, sizeof(block))) > 0) {
        position += read;
        if (!SendBase64Block(block, static_cast<size_t>(read))) {
            return;
        }
        // The attachments share the range 0.3 to 0.9 equally. With 2 attachments, halfway through
        // the second (index 1) gives 0.3 + 0.6·1/2 + 0.6·0.5/2 = 0.75.
        controller.SetProgress(0.3 + 0.6 * static_cast<double>(index) / count +
                               0.6 * (static_cast<double>(position) / size) / count);
    }
}

// False when the user stopped the send.
bool SmtpSession::SendBase64Block(const char* data, size_t length) {
    std::string lines;
    // Each line is 76 characters plus CR LF, or 78 bytes. A full 8208-byte block reserves room for
    // 145 lines, one more than it fills.
    lines.reserve((length / kBase64LineBytes + 1) * 78);
    for (size_t i = 0; i < length; i += kBase64LineBytes) {
        // Only the last slice can be shorter than 57 bytes, so base64 padding appears only there.
        lines += Base64Encode(std::string_view(data + i, std::min(kBase64LineBytes, length - i)));
        lines += "\r\n";
    }
    Send(lines);
    // Checking for a stop after each block lets a long attachment be cancelled between blocks.
    return !controller.IsStopped();
}

int SmtpSession::Run() {
    // Each step has already reported its own failure or stop, so a non-success result is passed
    // back unchanged.
    int result = Connect();
    if (result == LPROCESS_SUCCEEDED) {
        result = Logon();
    }
    if (result == LPROCESS_SUCCEEDED) {
        result = Envelope();
    }
    if (result == LPROCESS_SUCCEEDED) {
        result = Message();
    }
    if (result != LPROCESS_SUCCEEDED) {
        return result;
    }
    controller.SetProgress(0.95);
    controller.SetText("Quit", 1);
    // The QUIT reply is awaited but not checked: the message was already accepted when the
    // terminator got 250.
    Command("QUIT\r\n");
    stream.Close();
    return LPROCESS_SUCCEEDED;
}

}  // namespace

int EmailSMTPSendProcess(LProcessController& controller, const EmailSendRequest& request) {
    controller.SetText("Sending Email", 0);
    controller.SetProgress(0);
    const MailFields fields{request.szTo, request.szFrom, request.szSubject, &request.attachments};
    // FieldWithLineBreak names the first field (To, From, Subject or an attachment name) that
    // holds a line break. Such a break would end a header or command early, so nothing is sent.
    const std::string field = FieldWithLineBreak(fields);
    if (!field.empty()) {
        controller.SetError("The " + field +
                            " holds a line break, which mail cannot carry. Remove it and "
                            "send again.");
        return LPROCESS_FAILED;
    }
    return SmtpSession(controller, request).Run();
}
