// The SMTP reply reader on arbitrary server output, fed in pieces whose sizes the input chooses:
// it takes no byte past a reply's last line, a complete reply takes nothing more, and a code is
// at most three digits. The same bytes as a message body must leave no line that the server
// could take for the end of the message.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dispatch/MailMessage.h"
#include "dispatch/SmtpReply.h"

namespace {

void Require(bool bHolds, const char* szPromise) {
    if (!bHolds) {
        std::fprintf(stderr, "broken: %s\n", szPromise);
        std::abort();
    }
}

void ReadReplies(std::string_view text, size_t nPiece) {
    while (!text.empty()) {
        SmtpReply reply;
        size_t nTaken = 0;
        while (nTaken < text.size() && !reply.IsComplete()) {
            const size_t nOffered = std::min(nPiece, text.size() - nTaken);
            const size_t nUsed = reply.Feed(text.data() + nTaken, nOffered);
            Require(nUsed <= nOffered, "the reader takes only what it is offered");
            Require(nUsed == nOffered || reply.IsComplete(), "an incomplete reply takes it all");
            nTaken += nUsed;
        }
        if (!reply.IsComplete()) {
            return;
        }
        Require(text[nTaken - 1] == '\n', "a reply ends at a line feed");
        Require(reply.Code() >= 0 && reply.Code() <= 999, "a code has at most three digits");
        Require(reply.Feed(text.data(), text.size()) == 0, "a complete reply takes nothing more");
        text.remove_prefix(nTaken);
    }
}

void CheckBody(std::string_view body) {
    const std::string sent = "\r\n" + BodyForData(body) + "\r\n";
    Require(sent.find("\r\n.\r\n") == std::string::npos, "the body never ends the message");
    for (size_t i = 0; i < sent.size(); ++i) {
        Require(sent[i] != '\n' || (i > 0 && sent[i - 1] == '\r'), "every LF follows a CR");
        Require(sent[i] != '\r' || (i + 1 < sent.size() && sent[i + 1] == '\n'),
                "every CR comes before an LF");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    ReadReplies(text, 1 + pData[0] % 64);
    CheckBody(text);
    return 0;
}
