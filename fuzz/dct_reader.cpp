// The .dct container reader on arbitrary bytes: the layout parse, every region streamed with and
// without a key, the file names given to attachments, the header summary, and a whole load
// into a record, after which every file written must lie beside that record.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "dictation/RecordText.h"
#include "loading/DctFormat.h"
#include "loading/LoadDCT.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "runtime/Settings.h"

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
    if (bLeadsOut || TextFromRecordBytes(szName) != szName) {
        std::abort();
    }
}

// Stops a load after a bounded number of blocks: a WAV track may claim gigabytes of data that
// are not there (read as silence), which would only make runs slow.
class QuietController : public LProcessController {
public:
    void SetText(const std::string&, int) override {}
    void SetProgress(double) override {}
    bool IsStopped() override { return ++nChecks > 64; }
    int Wait(int) override { return 0; }
    int WaitForHandle(int, int) override { return 0; }
    void SetError(const std::string&) override {}

private:
    int nChecks = 0;
};

namespace fs = std::filesystem;

// Loads the bytes as a container into record 00000001 and checks where files went.
void LoadIntoRecord(const uint8_t* pData, size_t uSize) {
    std::string szContainer = DataFolder() + "/fuzz.dct";
    std::string szBase = CurrentFolder() + "/00000001";
    FileWriteText(szContainer, std::string_view(reinterpret_cast<const char*>(pData), uSize));
    DCTHeaderSummary summary;
    DCTLoadHeader(szContainer, summary);
    QuietController controller;
    Process(controller, LoadDCTProcess{szContainer, szBase + ".wav", szBase + ".dat"});
    for (const auto& entry : fs::recursive_directory_iterator(DataFolder())) {
        std::string szPath = entry.path().string();
        bool bExpected =
            szPath == szContainer || szPath == SettingsFile() || szPath == CurrentFolder() ||
            szPath == DoneFolder() || szPath == StatusFolder() ||
            (szPath.starts_with(szBase) && entry.path().parent_path() == CurrentFolder());
        if (!bExpected) {
            std::abort();
        }
    }
    for (const auto& entry : fs::directory_iterator(CurrentFolder())) {
        fs::remove(entry.path());
    }
}

}  // namespace

// The load writes files: never into a real data folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!getenv("ORVANTA_DATA_DIR")) {
        static std::string szFolder = (fs::temp_directory_path() / "orvanta-fuzz-XXXXXX").string();
        setenv("ORVANTA_DATA_DIR", mkdtemp(szFolder.data()), 1);
    }
    DataFoldersReset();
    SettingsWriteString(SettingsFile(), "encrypt", "key4711", "fuzz key");
    SettingsWriteString(SettingsFile(), "encrypt", "key0", "fuzz key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    LoadIntoRecord(pData, uSize);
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
