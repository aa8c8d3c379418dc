// Texts from records, notes and containers, on arbitrary bytes: whatever comes in is shown as
// valid UTF-8 (Windows-1252 where it is not UTF-8), and the bytes written back for a text read
// as that same text, cut only where the limit falls.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "dictation/RecordText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    FuzzedDataProvider provider(pData, uSize);
    const size_t uLimit = provider.ConsumeIntegralInRange<size_t>(0, 300);
    const std::string szBytes = provider.ConsumeRemainingBytesAsString();

    const std::string szText = TextFromRecordBytes(szBytes);
    Require(IsValidUtf8(szText), "record bytes are shown as valid UTF-8");
    Require(!IsValidUtf8(szBytes) || szText == szBytes, "valid UTF-8 is taken as it is");
    Require(IsValidUtf8(Windows1252ToUtf8(szBytes)), "Windows-1252 becomes valid UTF-8");

    const std::string szCut = CutUtf8(szText, uLimit);
    Require(szCut.size() <= uLimit && IsValidUtf8(szCut) && szText.starts_with(szCut),
            "a cut is a valid UTF-8 prefix within the limit");

    const std::string szStored = RecordBytesFromText(szText, uLimit);
    Require(szStored.size() <= uLimit, "stored bytes keep within the limit");
    const std::string szReadBack = TextFromRecordBytes(szStored);
    Require(szText.starts_with(szReadBack), "stored bytes read back as a prefix of the text");

    std::string szWindows;
    if (Utf8ToWindows1252(szText, szWindows)) {
        Require(Windows1252ToUtf8(szWindows) == szText, "Windows-1252 bytes read back as the text");
    }
    Require(CompareNoCase(szBytes, szBytes) == 0 && EqualsNoCase(szText, szText),
            "a text equals itself without regard to case");
    return 0;
}
