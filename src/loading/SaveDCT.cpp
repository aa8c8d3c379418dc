/*
 * Builds a .dct container from a record's .dat settings and its side files. Process creates a
 * temporary file through ContainerFile. WriteContainer then reads the head (details, notes and
 * attachments), decides on encipherment and the version, writes the head, appends each track, and
 * finishes the writer. Only a complete container is committed to the target's name. Progress
 * reaches 0.1 after the head, and the tracks share the remaining 0.9 equally.
 */
#include "loading/SaveDCT.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include "dictation/RecordText.h"
#include "loading/DctFile.h"
#include "loading/LoadDCT.h"
#include "runtime/FileHelpers.h"
#include "runtime/FilePaths.h"
#include "runtime/LReplacementFile.h"
#include "runtime/RegistryStore.h"
#include "runtime/Settings.h"

namespace {

// The attachment count in the .dat is clamped to this, so a count of 300 packs 255 attachments.
constexpr size_t ATTACHMENTS_MAX = 255;
// Another program (a word processor, a player) may hold a file for a moment.
constexpr int ATTACHMENT_OPEN_WAIT_MS = 200;
constexpr int TRACK_OPEN_WAIT_MS = 100;

// The typing pad ends the notes file with a zero byte; what follows the text goes as it is.
std::string NotesBytes(const std::string& szFile) {
    // With no zero byte, find gives npos and uEnd becomes the size, so the whole file is
    // converted. For "abc\0xy", only "abc" is converted and "\0xy" follows unchanged.
    size_t uEnd = std::min(szFile.find('\0'), szFile.size());
    return RecordBytesFromText(std::string_view(szFile).substr(0, uEnd)) + szFile.substr(uEnd);
}

DCTHead ReadHead(const std::string& szDatPath, int nTracks) {
    DCTHead head;
    // Missing keys give 0, except the date, which falls back to the time of saving.
    head.uSenderId = uint32_t(SettingsReadInt(szDatPath, "file", "senderid", 0));
    head.uNumber = uint32_t(SettingsReadInt(szDatPath, "file", "number", 0));
    int nNow = int(std::time(nullptr));
    head.details.uDate = uint32_t(SettingsReadInt(szDatPath, "file", "date", nNow));
    // Each detail string is converted and limited to DCT_SHORT_STRING_MAX.
    for (size_t i = 0; i < DCT_STRING_COUNT; i++) {
        std::string szText = SettingsReadString(szDatPath, "file", g_szDCTStringKeys[i]);
        head.details.szStrings[i] = RecordBytesFromText(szText, DCT_SHORT_STRING_MAX);
    }
    head.details.uPriority =
        uint8_t(SettingsReadInt(szDatPath, "file", "priority", DCT_DEFAULT_PRIORITY));
    // The .dat path without its extension. Side files are named by appending to it.
    std::string szBase = _ApplyNewFileExtension(szDatPath, "");
    // A missing notes file gives empty notes.
    head.szNotes = NotesBytes(FileReadAll(szBase + ".txt").value_or(""));
    size_t nAttachments = size_t(
        std::clamp<int>(SettingsCountGet(szDatPath, "attachments", ""), 0, int(ATTACHMENTS_MAX)));
    for (size_t i = 0; i < nAttachments; i++) {
        std::string szName = SettingsReadString(szDatPath, "attachments", std::to_string(i));
        // The attachment's data is read from the base path with its stored name appended directly.
        head.attachments.push_back({RecordBytesFromText(szName, DCT_SHORT_STRING_MAX),
                                    DCTReadWholeFile(szBase + szName, ATTACHMENT_OPEN_WAIT_MS)});
    }
    head.nTracks = uint32_t(nTracks);
    return head;
}

// Encipherment is on when the user asked for it and the author's key is known.
bool PrepareKey(uint32_t uSenderId, DCTKey& key) {
    // key.Set is only tried when the setting is on. A key that cannot be set leaves the container
    // plain.
    return RegistryReadBool(RegistryStore::User, "Settings", "Reencrypt", false) &&
           key.Set(DCTKeyText(uSenderId));
}

// 2 when enciphered. Otherwise, for example, nowf 3 gives 1, while nowf 1 or 0 gives 0.
uint16_t ChooseVersion(bool bEncrypted, int nTracksKept) {
    if (bEncrypted) {
        return 2;
    }
    return nTracksKept > 1 ? 1 : 0;
}

// Appends one track file; answers LPROCESS_STOPPED when stopped between blocks. An unreadable
// file is written as an empty track, one that shrinks while it is read is padded with zeros.
int WriteTrack(LProcessController& controller, DCTWriter& writer, const std::string& szPath,
               double dStart, double dShare) {
    DCTFile track;
    track.OpenRead(szPath, TRACK_OPEN_WAIT_MS);
    // The length is capped to fit the 32-bit size BeginTrack takes.
    uint64_t uLength = std::min<uint64_t>(track.Size(), UINT32_MAX);
    writer.BeginTrack(uint32_t(uLength));
    std::vector<uint8_t> block(DCT_BLOCK_BYTES);
    // The fraction of the track each block covers. The max makes a track shorter than one block
    // count as a whole. For example, a 4-block track moves progress by dShare/4 per block. An
    // empty track writes no blocks and leaves progress unmoved.
    double dStep = double(DCT_BLOCK_BYTES) / double(std::max<uint64_t>(uLength, DCT_BLOCK_BYTES));
    double dProgress = dStart;
    for (uint64_t uDone = 0; uDone < uLength;) {
        if (controller.IsStopped()) {
            return LPROCESS_STOPPED;
        }
        size_t uPiece = std::min<uint64_t>(uLength - uDone, DCT_BLOCK_BYTES);
        size_t uRead = track.ReadAt(uDone, block.data(), uPiece);
        // Bytes missing from a short read are zeroed, so the track still holds the length promised
        // to BeginTrack.
        std::fill(block.begin() + uRead, block.begin() + uPiece, 0);
        writer.WriteData(block.data(), uPiece);
        uDone += uPiece;
        dProgress += dStep * dShare;
        controller.SetProgress(dProgress);
    }
    return LPROCESS_SUCCEEDED;
}

// The container takes the target's name only once it is complete.
class ContainerFile {
public:
    explicit ContainerFile(const std::string& szPath) : m_replacement(szPath) {}

    // The data goes to the replacement's temporary path, never straight to the target.
    bool Create() { return m_file.emplace().Create(m_replacement.TempPath()); }
    DCTFile& File() { return *m_file; }
    bool Commit() {
        // The file is closed before the temporary is committed under the target's name.
        m_file.reset();
        return m_replacement.Commit(true);
    }

private:
    LReplacementFile m_replacement;
    std::optional<DCTFile> m_file;  // closed before the replacement removes an unfinished file
};

int Fail(LProcessController& controller, const std::string& szPath, const char* szReason) {
    controller.SetError("Unable to save the file \"" + szPath + "\": " + szReason);
    return LPROCESS_FAILED;
}

int WriteContainer(LProcessController& controller, DCTFile& container, const SaveDCTProcess& save) {
    // nowf at 0 or below marks a record made from a plain audio file, packed as one track from its
    // .wav. Otherwise the count is clamped to 1..DCT_TRACKS_MAX; for example, nowf 2 packs
    // base_1.owf and base_2.owf.
    int nTracksKept = SettingsReadInt(save.szDatPath, "file", "nowf", 0);
    int nTracks = std::clamp<int>(nTracksKept, 1, int(DCT_TRACKS_MAX));
    controller.SetProgress(0.01);
    DCTHead head = ReadHead(save.szDatPath, nTracks);
    DCTKey key;
    bool bEncrypted = PrepareKey(head.uSenderId, key);
    head.uVersion = ChooseVersion(bEncrypted, nTracksKept);
    DCTWriter writer(container, bEncrypted ? &key : nullptr);
    writer.WriteHead(head);
    controller.SetProgress(0.1);
    std::string szBase = _ApplyNewFileExtension(save.szDatPath, "");
    for (int i = 1; i <= nTracks; i++) {
        std::string szTrack =
            nTracksKept <= 0 ? szBase + ".wav" : szBase + "_" + std::to_string(i) + ".owf";
        // With two tracks, track 1 covers 0.1 to 0.55 and track 2 covers 0.55 to 1.0.
        double dStart = 0.1 + 0.9 * (i - 1) / nTracks;
        // Only a stop ends the loop early. Write errors show up as a false result from Finish.
        if (WriteTrack(controller, writer, szTrack, dStart, 0.9 / nTracks) == LPROCESS_STOPPED) {
            return LPROCESS_STOPPED;
        }
    }
    return writer.Finish() ? LPROCESS_SUCCEEDED : LPROCESS_FAILED;
}

}  // namespace

int Process(LProcessController& controller, const SaveDCTProcess& save) {
    controller.SetText("Saving file...", 0);
    controller.SetText(save.szContainerPath, 1);
    controller.SetProgress(0);
    ContainerFile container(save.szContainerPath);
    if (!container.Create()) {
        return Fail(controller, save.szContainerPath, "it cannot be created in that folder.");
    }
    // A stop skips Commit and sets no error, so the target path is not replaced.
    int nResult = WriteContainer(controller, container.File(), save);
    if (nResult == LPROCESS_FAILED) {
        return Fail(controller, save.szContainerPath,
                    "it could not be written in full. The disk may be full.");
    }
    if (nResult == LPROCESS_SUCCEEDED && !container.Commit()) {
        return Fail(controller, save.szContainerPath, "it cannot replace what is at that path.");
    }
    return nResult;
}
