// The record reader behind the dictation list, on arbitrary bytes: a record, its notes and its
// audio header written into "Current" and listed as the list lists an arriving dictation. Every
// column shows valid UTF-8 of bounded length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "dictation/DictationRecord.h"
#include "dictation/FilesList.h"
#include "dictation/RecordText.h"
#include "runtime/FileHelpers.h"

namespace {

// The list asks nothing of its window while it only reads rows.
class QuietHost : public FilesListHost {
public:
    std::string NotesText() override { return {}; }
    void SetNotesText(const std::string&) override {}
    ListAnswer Ask(const std::string&, const std::string&) override { return ListAnswer::Cancel; }
    void BringToFront() override {}
    void EnableFileCommands(bool) override {}
    void FocusList() override {}
    void ShowBusy(bool) override {}
    bool RunDispatchDialog(const DispatchRequest&) override { return false; }
    void SaveDictationAs(const CurrentDictation&) override {}
    void PlayArrivalSound(const std::string&) override {}
};

// Attachment names beyond these are not read: a record may claim any count.
constexpr int kAttachmentsChecked = 32;

}  // namespace

// The input: one byte each for the lengths of the notes and the audio, then the notes, the audio
// and the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    const std::string szInput(reinterpret_cast<const char*>(pData), uSize);
    const size_t nNotes = uSize > 0 ? pData[0] : 0;
    const size_t nWav = uSize > 1 ? pData[1] : 0;
    const std::string szNotes = szInput.substr(std::min<size_t>(2, uSize), nNotes);
    const std::string szWav = szInput.substr(std::min(2 + nNotes, uSize), nWav);
    const std::string szRecord = szInput.substr(std::min(2 + nNotes + nWav, uSize));
    const std::string szDat = CurrentFolder() + "/00000001.dat";
    FileWriteText(szDat, szRecord);
    FileWriteText(RecordCompanion(szDat, ".txt"), szNotes);
    FileWriteText(RecordCompanion(szDat, ".wav"), szWav);

    QuietHost host;
    FilesList list(DataFilesListFolders(), host);
    const int iRow = list.AddFile(szDat);
    for (const std::string& szColumn : list.Row(iRow).szColumn) {
        Require(IsValidUtf8(szColumn) && szColumn.size() <= 4 * 260,
                "a column is valid UTF-8 of bounded length");
    }
    Require(IsValidUtf8(ReadNotes(RecordCompanion(szDat, ".txt"))), "notes read as valid UTF-8");
    // Names a record holds are read as the dispatch and the attachment commands read them.
    const int nAttachments = AttachmentCount(szDat);
    for (int i = 0; i < nAttachments && i < kAttachmentsChecked; ++i) {
        AttachmentPath(szDat, i);
    }
    return 0;
}
