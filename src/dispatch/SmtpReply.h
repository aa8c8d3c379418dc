#pragma once

#include <cstddef>
#include <string>

// Reads one SMTP reply from the bytes as they arrive. Lines end at LF; a line whose fourth
// character is '-' (such as "250-SIZE") is followed by more, any other is the reply's last,
// and its leading decimal number is the reply code. At most 258 characters of a line are kept.
class SmtpReply {
public:
    // Takes bytes until the reply is complete; answers how many it took.
    size_t Feed(const char* data, size_t length);
    bool IsComplete() const { return bComplete; }
    // The reply code once complete; 0 before, or when the last line starts with no number.
    int Code() const { return nCode; }

private:
    void EndLine();

    std::string szLine;
    int nCode = 0;
    bool bComplete = false;
};
