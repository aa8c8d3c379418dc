/*
 * Reads one SMTP reply from bytes as they arrive. Feed collects the characters of each line, and
 * the reply's last line sets the code.
 */
#include "dispatch/SmtpReply.h"

namespace {

constexpr size_t kMaxLine = 258;
// No reply code has more digits; a longer run of digits is no code.
constexpr size_t kMaxCodeDigits = 3;

}  // namespace

size_t SmtpReply::Feed(const char* data, size_t length) {
    size_t used = 0;
    // Stops just after the LF that completes the reply, so the returned count leaves any bytes
    // after it for the caller.
    while (used < length && !bComplete) {
        const char c = data[used++];
        if (c == '\n') {
            EndLine();
        } else if (szLine.size() < kMaxLine) {
            szLine += c;
        }
    }
    return used;
}

void SmtpReply::EndLine() {
    if (szLine.size() >= 4 && szLine[3] == '-') {
        szLine.clear();
        return;
    }
    bComplete = true;
    size_t digits = 0;
    while (digits < szLine.size() && szLine[digits] >= '0' && szLine[digits] <= '9') {
        ++digits;
    }
    // "250 OK" gives 250; "1234 x" has four digits and leaves the code at 0.
    if (digits > 0 && digits <= kMaxCodeDigits) {
        nCode = std::stoi(szLine.substr(0, digits));
    }
}
