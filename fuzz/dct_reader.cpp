// The .dct container reader on arbitrary bytes: the layout parse, every region streamed with and
// without a key, and the file names given to attachments.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loading/DctFormat.h"

namespace {

void StreamRegion(DCTInput& input, const DCTRegion& region, const DCTKey* pKey) {
    size_t uTotal = 0;
    DCTForEachBlock(input, region, pKey, [&](const uint8_t*, size_t uLength) {
        uTotal += uLength;
        return true;
    });
    if (uTotal > region.uLength) {
        std::abort();
    }
}

void CheckStoredName(const std::string& szDisplayName) {
    std::string szName = DCTStoredAttachmentName(szDisplayName);
    bool bLeadsOut = szName.empty() || szName[0] == '.' || szName.size() > 226 ||
                     szName.find_first_of("/\\") != std::string::npos ||
                     szName.find("..") != std::string::npos;
    for (char c : szName) {
        bLeadsOut = bLeadsOut || uint8_t(c) < 0x20 || c == 0x7F;
    }
    if (bLeadsOut || DCTTextToUtf8(szName) != szName) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    DCTMemoryInput input({pData, uSize});
    DCTPreamble preamble;
    if (DCTReadPreamble(input, preamble) != DCTError::None || preamble.IsCancelNotice()) {
        return 0;
    }
    DCTLayout layout;
    if (DCTReadLayout(input, preamble, layout) != DCTError::None) {
        return 0;
    }
    DCTKey key;
    key.Set("fuzz key");
    const DCTKey* pKey = preamble.IsEncrypted() ? &key : nullptr;
    StreamRegion(input, layout.flatData, pKey);
    StreamRegion(input, layout.notes, pKey);
    for (const DCTAttachmentEntry& attachment : layout.attachments) {
        CheckStoredName(attachment.szDisplayName);
        StreamRegion(input, attachment.content, pKey);
    }
    for (const DCTRegion& track : layout.tracks) {
        StreamRegion(input, track, pKey);
    }
    for (const std::string& szText : layout.details.szStrings) {
        CheckStoredName(szText);
    }
    return 0;
}
