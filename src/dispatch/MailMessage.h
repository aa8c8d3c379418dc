#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// The pieces of an outgoing mail message and of the SMTP dialogue, as plain text functions.

// The "MailSMTPHost" setting: host, or host:user:password (the password may hold ':').
struct MailHost {
    std::string szHost;
    std::string szUser;
    std::string szPassword;
};
MailHost SplitMailHost(std::string_view hostSetting);

// The entries of a comma-separated recipient list, as written (not trimmed); empty ones skipped.
std::vector<std::string> SplitRecipients(std::string_view to);

// RFC 4648 base64 with '=' padding, no line breaks.
std::string Base64Encode(std::string_view bytes);

// The Date header's value for the local time at `now`: "Sun, 06 Dec 2026 14:05:09 +0100".
std::string MailDateText(std::time_t now);

// "gc0p4Jq0M2Yt08jU534c<n>" for the first n that does not occur in the body (n = 99 at most).
std::string ChooseBoundary(std::string_view body);

// "audio/wav", "audio/mpeg" or "application/octet-stream" by the name's extension.
const char* AttachmentContentType(std::string_view fileName);

// The name of the first field (To, From, Subject, an attachment's name) that holds a line break,
// which would end the header line or command it goes into; empty when none does.
struct MailFields {
    std::string_view to;
    std::string_view from;
    std::string_view subject;
    const std::vector<std::string>* pAttachments = nullptr;
};
std::string FieldWithLineBreak(const MailFields& fields);

// A header value as RFC 2047 encoded words when it is not plain ASCII, folded between words.
std::string EncodeHeaderText(std::string_view text);

// The header block, up to the line before the content type.
std::string MailHeaderBlock(const MailFields& fields, std::string_view date);
// The text part's header lines and the blank line after them.
std::string TextPartHeader(std::string_view body);
// The lines that open an attachment part (boundary, type, name, encoding, disposition).
std::string AttachmentPartHeader(std::string_view boundary, std::string_view fileName);

// The body as the message text carries it: every line ending CR LF, and a '.' that starts a line
// doubled so the server does not take it for the end of the message.
std::string BodyForData(std::string_view body);
