/*
 * Builds the text pieces of a MIME mail message and its SMTP submission. Settings are split into
 * host and credentials and recipient lists into addresses; header text is checked for line breaks
 * and turned into UTF-8 encoded words when it is not plain ASCII. Part headers declare text and
 * base64 attachments, with attachment names carried as quoted or RFC 2231 parameters. BodyForData
 * prepares a body for the DATA phase. Each function returns a new string and keeps no state.
 */
#include "dispatch/MailMessage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kBoundaryTries = 100;
// UTF-8 bytes per encoded word: 60 base64 characters keep each word under the 75 allowed.
constexpr size_t kEncodedWordBytes = 45;

bool IsPlainAscii(std::string_view text) {
    // Only printable ASCII passes: tab, CR, LF and any byte from 0x80 fail.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The longest prefix of at most `limit` bytes that does not cut a UTF-8 sequence.
size_t Utf8Prefix(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    size_t end = limit;
    // Steps back over continuation bytes (10xxxxxx) until text[end] starts a sequence; limit 45
    // with a 3-byte character begun at byte 44 gives 44.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) {
        --end;
    }
    // If every byte back to the start is a continuation byte, the cut falls at limit.
    return end > 0 ? end : limit;
}

// A MIME parameter: name="value" when the value can be quoted as it is, else the RFC 2231
// form name*=utf-8''%XX.. that carries any bytes.
std::string MimeParameter(std::string_view name, std::string_view value) {
    // The quoted form needs printable ASCII with no '"' or '\\', which quoting could not carry.
    if (IsPlainAscii(value) && value.find_first_of("\"\\") == std::string_view::npos) {
        return std::string(name) + "=\"" + std::string(value) + "\"";
    }
    std::string text = std::string(name) + "*=utf-8''";
    for (const char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Letters, digits and these marks stay; each other byte becomes '%' and two upper-case hex
        // digits, so a space becomes "%20".
        if (std::isalnum(byte) || std::string_view("!#$&+-.^_`|~").find(c) != std::string::npos) {
            text += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", byte);
            text += escaped;
        }
    }
    return text;
}

}  // namespace

// Splits "host:user:password" at the first two colons, so the password may hold colons:
// "smtp:u:p:q" gives host "smtp", user "u", password "p:q".
MailHost SplitMailHost(std::string_view hostSetting) {
    MailHost host;
    const size_t userStart = hostSetting.find(':');
    host.szHost = std::string(hostSetting.substr(0, userStart));
    if (userStart == std::string_view::npos) {
        return host;
    }
    const std::string_view rest = hostSetting.substr(userStart + 1);
    const size_t passwordStart = rest.find(':');
    host.szUser = std::string(rest.substr(0, passwordStart));
    if (passwordStart != std::string_view::npos) {
        host.szPassword = std::string(rest.substr(passwordStart + 1));
    }
    return host;
}

std::vector<std::string> SplitRecipients(std::string_view to) {
    std::vector<std::string> entries;
    size_t start = 0;
    // The "<=" takes the piece after the last comma; empty pieces are skipped and spaces kept:
    // "a,,b," gives "a" and "b", "a, b" gives "a" and " b".
    while (start <= to.size()) {
        const size_t comma = std::min(to.find(',', start), to.size());
        if (comma > start) {
            entries.emplace_back(to.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return entries;
}

std::string Base64Encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        unsigned long group = 0;
        for (size_t k = 0; k < 3; ++k) {
            // Packs up to three bytes into 24 bits, zero-filling missing ones.
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (size_t k = 0; k < 4; ++k) {
            // n input bytes give n + 1 characters and '=' for the rest; one byte gives two
            // characters and "==".
            text += k <= n ? kBase64[(group >> (18 - 6 * k)) & 0x3f] : '=';
        }
    }
    return text;
}

std::string MailDateText(std::time_t now) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    // Empty when the local time cannot be found.
    if (!localtime_r(&now, &local)) {
        return {};
    }
    // tm_gmtoff is seconds east of UTC; -18000 prints as "-0500".
    const long offset = std::labs(local.tm_gmtoff);
    char text[64];
    std::snprintf(text, sizeof(text), "%s, %.2d %s 20%.2d %.2d:%.2d:%.2d %s%.2ld%.2ld",
                  kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year % 100,
                  local.tm_hour, local.tm_min, local.tm_sec, local.tm_gmtoff < 0 ? "-" : "+",
                  offset / 3600, offset % 3600 / 60);
    return text;
}

std::string ChooseBoundary(std::string_view body) {
    std::string boundary;
    for (int n = 0; n < kBoundaryTries; ++n) {
        // Candidates are the fixed text with 0 to 99 appended; the first absent from the body
        // wins, and if all appear the last is returned anyway.
        boundary = "gc0p4Jq0M2Yt08jU534c" + std::to_string(n);
        if (body.find(boundary) == std::string_view::npos) {
            break;
        }
    }
    return boundary;
}

const char* AttachmentContentType(std::string_view fileName) {
    // Taken from the last dot and lower-cased, so "a.WAV" is audio/wav; no dot gives
    // application/octet-stream.
    const size_t dot = fileName.rfind('.');
    std::string extension(dot == std::string_view::npos ? "" : fileName.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".wav") {
        return "audio/wav";
    }
    return extension == ".mp3" ? "audio/mpeg" : "application/octet-stream";
}

std::string FieldWithLineBreak(const MailFields& fields) {
    // Names the first field holding CR or LF, in this order, so a caller can refuse a header that
    // would split; empty when none does.
    if (HasLineBreak(fields.to)) {
        return "To";
    }
    if (HasLineBreak(fields.from)) {
        return "From";
    }
    if (HasLineBreak(fields.subject)) {
        return "Subject";
    }
    if (fields.pAttachments) {
        for (const std::string& path : *fields.pAttachments) {
            if (HasLineBreak(path)) {
                return "attachment name";
            }
        }
    }
    return {};
}

std::string EncodeHeaderText(std::string_view text) {
    if (IsPlainAscii(text)) {
        return std::string(text);
    }
    std::string encoded;
    while (!text.empty()) {
        const size_t take = Utf8Prefix(text, kEncodedWordBytes);
        // 45 bytes make 60 base64 characters, 72 with the wrapper; later words start on a folded
        // line ("\r\n "). A 100-byte subject gives words of 45, 45 and 10 bytes.
        encoded += (encoded.empty() ? "=?utf-8?B?" : "\r\n =?utf-8?B?") +
                   Base64Encode(text.substr(0, take)) + "?=";
        text.remove_prefix(take);
    }
    return encoded;
}

std::string MailHeaderBlock(const MailFields& fields, std::string_view date) {
    // Only Subject is encoded; From and To go in as given.
    return "MIME-Version: 1.0\r\nFrom: " + std::string(fields.from) +
           "\r\nTo: " + std::string(fields.to) +
           "\r\nSubject: " + EncodeHeaderText(fields.subject) + "\r\nDate: " + std::string(date) +
           "\r\nX-Mailer: Orvanta (https://www.brannoch.example/orvanta)\r\n";
}

std::string TextPartHeader(std::string_view body) {
    // Text beyond ASCII goes out as 8-bit lines, which the part must declare.
    if (std::all_of(body.begin(), body.end(), [](char c) { return (c & 0x80) == 0; })) {
        return "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    }
    return "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
}

std::string AttachmentPartHeader(std::string_view boundary, std::string_view fileName) {
    // The leading CRLF puts the delimiter on its own line after the previous part's content.
    return "\r\n--" + std::string(boundary) +
           "\r\nContent-Type: " + AttachmentContentType(fileName) + "; " +
           MimeParameter("name", fileName) +
           "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; " +
           MimeParameter("filename", fileName) + "\r\n\r\n";
}

std::string BodyForData(std::string_view body) {
    std::string text;
    // A little room for the CRs and dots that get added.
    text.reserve(body.size() + body.size() / 32);
    bool bLineStart = true;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r' || c == '\n') {
            text += "\r\n";
            // CR, LF and CRLF each become one CRLF, so "\r\r\n" gives two line ends.
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
                ++i;
            }
            bLineStart = true;
            continue;
        }
        // A line starting with '.' gets a second one so it cannot end DATA: "a\n.b" becomes
        // "a\r\n..b".
        if (bLineStart && c == '.') {
            text += '.';
        }
        text += c;
        bLineStart = false;
    }
    return text;
}
