// The FTP listing parsers on arbitrary server output: every line as MLSD and as LIST (Unix and
// DOS forms), and the server field and log-on path splitters. A parsed entry must be a plain
// name that stays in its folder; nothing may crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dispatch/FtpListing.h"
#include "loading/IncomingSources.h"

namespace {

void Require(bool bHolds, const char* szPromise) {
    if (!bHolds) {
        std::fprintf(stderr, "broken: %s\n", szPromise);
        std::abort();
    }
}

void CheckEntry(const std::optional<FtpDirEntry>& entry) {
    if (!entry) {
        return;
    }
    const std::string& szName = entry->szName;
    Require(!szName.empty() && szName != "." && szName != "..", "a parsed name is a file name");
    Require(szName.find('/') == std::string::npos, "a parsed name holds no '/'");
    for (unsigned char c : szName) {
        Require(c >= 0x20 && c != 0x7f, "a parsed name holds no control character");
    }
    std::string szLocal = IncomingSafeLocalName(szName);
    Require(szLocal.find('/') == std::string::npos && szLocal[0] != '.' && szLocal[0] != '-',
            "a local name stays in its folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    size_t iStart = 0;
    while (iStart <= text.size()) {
        size_t iEnd = text.find('\n', iStart);
        std::string_view line = text.substr(
            iStart, iEnd == std::string_view::npos ? std::string_view::npos : iEnd - iStart);
        CheckEntry(ParseMlsdLine(line));
        CheckEntry(ParseListLine(line, 1797163200));
        if (iEnd == std::string_view::npos) {
            break;
        }
        iStart = iEnd + 1;
    }
    ParseFtpServer(text);
    SplitFtpLogOnPath(text);
    return 0;
}
