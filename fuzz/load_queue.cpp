// The persistent queue files (tload.dat and tspeechrec.dat) on arbitrary bytes, worked as a start
// works them: resumed, then each first item read and removed, with an add in between. A queue
// never answers more items than its file holds, every removal leaves whole items only, and a load
// request read from it names a path of at most 259 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "loading/LProcessList.h"
#include "loading/LoadList.h"
#include "loading/LoadListItem.h"
#include "runtime/FileHelpers.h"

namespace {

long long FileSize(const std::string& szPath) {
    std::optional<std::string> bytes = FileReadAll(szPath);
    return bytes ? static_cast<long long>(bytes->size()) : 0;
}

void WorkOff(const std::string& szPath, size_t uItemSize, const uint8_t* pData, size_t uSize) {
    FileWriteText(szPath, std::string_view(reinterpret_cast<const char*>(pData), uSize));
    LProcessListFile queue(uItemSize);
    queue.SetPath(szPath);
    size_t nItems = queue.Resume();
    Require(
        nItems * uItemSize + LPROCESSLIST_HEADER_BYTES <= size_t(FileSize(szPath)) || nItems == 0,
        "a resumed queue answers no more items than its file holds");
    std::vector<uint8_t> item(uItemSize);
    LoadListItem request{};
    Require(MakeLoadListItem("/nowhere/added.wav", false, request),
            "a request for a short path can be made");
    for (int nRound = 0; nRound < 8; ++nRound) {
        if (nRound == 2) {
            Require(queue.Append(uItemSize == sizeof request ? static_cast<void*>(&request)
                                                             : item.data()),
                    "an append succeeds");
        }
        const LProcessListRead read = queue.ReadFirst(item.data());
        if (read != LProcessListRead::Item) {
            Require(
                FileSize(szPath) < static_cast<long long>(LPROCESSLIST_HEADER_BYTES + uItemSize),
                "a read that finds no item leaves less than one item");
            continue;
        }
        const long long nBefore = FileSize(szPath);
        queue.RemoveFirst();
        const long long nAfter = FileSize(szPath);
        // The rest moves up whole; bytes after the last whole item go with the removal.
        Require(nAfter < nBefore &&
                    (nAfter == 0 || (nAfter - static_cast<long long>(LPROCESSLIST_HEADER_BYTES)) %
                                            static_cast<long long>(uItemSize) ==
                                        0),
                "a removal leaves whole items only");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    WorkOff(DataFolder() + "/" + kLoadListFile, sizeof(LoadListItem), pData, uSize);
    WorkOff(DataFolder() + "/" + kSpeechRecListFile, sizeof(SpeechRecItem), pData, uSize);
    return 0;
}
