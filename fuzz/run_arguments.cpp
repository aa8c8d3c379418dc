// The run-arguments block another start sends over the socket, on arbitrary bytes: a block is
// taken only at its exact size with a count of 1..64, and what is taken reads back the same
// when it is sent on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    const std::vector<char> raw(pData, pData + uSize);
    std::vector<std::string> arguments;
    if (RunArgumentsDecode(raw, arguments) && uSize != kRunArgumentsBlock) {
        std::abort();
    }
    // The same bytes padded or cut to a whole block, as a sender that filled it would.
    std::vector<char> block(raw);
    block.resize(kRunArgumentsBlock, 0);
    if (!RunArgumentsDecode(block, arguments)) {
        return 0;
    }
    if (arguments.empty() || arguments.size() > size_t(kRunArgumentsMax)) {
        std::abort();
    }
    for (const std::string& szArgument : arguments) {
        if (szArgument.size() >= kRunArgumentSlot || szArgument.find('\0') != std::string::npos) {
            std::abort();
        }
    }
    std::vector<std::string> again;
    if (!RunArgumentsDecode(RunArgumentsEncode(arguments), again) || again != arguments) {
        std::abort();
    }
    return 0;
}
