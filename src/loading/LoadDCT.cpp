#include "loading/LoadDCT.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "audio/LPRSourceToSink.h"
#include "audio/LSRCChannels.h"
#include "audio/LSRCConvertRate.h"
#include "codecs/LWaveFile.h"
#include "dictation/RecordText.h"
#include "loading/DctFile.h"
#include "loading/LControllerRelay.h"
#include "loading/LSRCTrackInterleave.h"
#include "runtime/DataFolders.h"
#include "runtime/DebugLog.h"
#include "runtime/FilePaths.h"
#include "runtime/MainNotify.h"
#include "runtime/Settings.h"

namespace {

// A recorder or copy may still hold the container for a moment.
constexpr int CONTAINER_OPEN_WAIT_MS = 1000;
constexpr int HEADER_OPEN_WAIT_MS = 50;

constexpr const char* CODEC_MESSAGE =
    "Unable to open dct or wav file because audio compression codec is not installed on this "
    "computer or file is corrupt. If the problem persists see "
    "https://www.brannoch.com/orvanta/codecs for more information about codecs. You might need "
    "to install further Audio Compression Manager codecs from your Windows CD-ROM. If it is a wav "
    "file, try to open it with Windows Media Player to auto-install codecs.";
constexpr const char* NO_KEY_MESSAGE =
    "Unable to load an encrypted recording because encryption key has not been supplied for the "
    "user who created the file. Please enter the user encryption key and ask the user to send "
    "their recording again.";
constexpr const char* WRONG_KEY_MESSAGE = "Unable to load an encrypted file - key is incorrect.";

// A text from the container as a record value: UTF-8, one line, at most 259 bytes.
std::string RecordText(std::string_view szStored) {
    std::string szText = TextFromRecordBytes(szStored);
    std::replace_if(
        szText.begin(), szText.end(), [](char c) { return uint8_t(c) < 0x20; }, ' ');
    return SettingsCutText(szText);
}

// The files one load makes beside the record. A failed load takes them away again: without a
// record nothing would ever find them. A file that was there before is not this load's to remove.
class DCTNewFiles {
public:
    // Called before the file at szPath is made.
    void Expect(const std::string& szPath) {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(szPath, error))) {
            m_szPaths.push_back(szPath);
        }
    }
    void RemoveAll() const {
        for (const std::string& szPath : m_szPaths) {
            std::remove(szPath.c_str());
        }
    }

private:
    std::vector<std::string> m_szPaths;
};

int Fail(LProcessController& controller, const char* szMessage) {
    controller.SetError(szMessage);
    return LPROCESS_FAILED;
}

// An encrypted container needs the author's key, proven by the check byte.
int PrepareKey(LProcessController& controller, const DCTPreamble& preamble, DCTKey& key) {
    std::string szKeyText = DCTKeyText(preamble.uSenderId);
    if (!key.Set(szKeyText)) {
        return Fail(controller, NO_KEY_MESSAGE);
    }
    if (key.Check() != preamble.uKeyCheck) {
        return Fail(controller, WRONG_KEY_MESSAGE);
    }
    return LPROCESS_SUCCEEDED;
}

void WriteDetails(const std::string& szDatPath, const DCTPreamble& preamble,
                  const DCTDetails& details) {
    SettingsUpdate(szDatPath, [&](IniText& record) {
        record.Set("file", "senderid", std::to_string(int32_t(preamble.uSenderId)));
        record.Set("file", "number", std::to_string(int32_t(preamble.uNumber)));
        record.Set("file", "status", "Received");
        record.Set("file", "date", std::to_string(int32_t(details.uDate)));
        for (size_t i = 0; i < DCT_STRING_COUNT; i++) {
            record.Set("file", g_szDCTStringKeys[i], RecordText(details.szStrings[i]));
        }
        record.Set("file", "priority", std::to_string(details.uPriority));
        return true;
    });
}

// Copies a region into a new file. proceed is asked before each block with the bytes done so
// far and answers false to stop. LPROCESS_FAILED when the file cannot be made whole: a record
// with a missing or cut file must not count as loaded, or the only copy may be deleted.
int ExtractRegion(DCTInput& input, const DCTRegion& region, const DCTKey* pKey,
                  const std::string& szPath, const std::function<bool(uint64_t)>& proceed,
                  DCTNewFiles& created) {
    DCTFile file;
    created.Expect(szPath);
    if (!file.Create(szPath)) {
        DebugTrace("Process(LoadDCTProcess) cannot create %s", szPath.c_str());
        return LPROCESS_FAILED;
    }
    if (!proceed(0)) {
        return LPROCESS_STOPPED;
    }
    uint64_t uDone = 0;
    bool bStopped = false;
    auto write = [&](const uint8_t* pData, size_t uLength) {
        if (!file.Write(pData, uLength)) {
            return false;
        }
        uDone += uLength;
        bStopped = uDone != region.uLength && !proceed(uDone);
        return !bStopped;
    };
    if (DCTForEachBlock(input, region, pKey, write)) {
        return LPROCESS_SUCCEEDED;
    }
    if (bStopped) {
        return LPROCESS_STOPPED;
    }
    DebugTrace("Process(LoadDCTProcess) cannot extract %s", szPath.c_str());
    return LPROCESS_FAILED;
}

bool ExtractWhole(DCTInput& input, const DCTRegion& region, const DCTKey* pKey,
                  const std::string& szPath, DCTNewFiles& created) {
    auto always = [](uint64_t) { return true; };
    return ExtractRegion(input, region, pKey, szPath, always, created) == LPROCESS_SUCCEEDED;
}

// False when a note or attachment cannot be written whole.
bool ExtractNotesAndAttachments(DCTInput& input, const DCTLayout& layout, const DCTKey* pKey,
                                const LoadDCTProcess& load, DCTNewFiles& created) {
    std::string szBase = _ApplyNewFileExtension(load.szDatPath, "");
    if (layout.notes.uLength > 0 &&
        !ExtractWhole(input, layout.notes, pKey, szBase + ".txt", created)) {
        return false;
    }
    if (layout.attachments.empty()) {
        return true;
    }
    for (size_t i = 0; i < layout.attachments.size(); i++) {
        const DCTAttachmentEntry& attachment = layout.attachments[i];
        std::string szName = DCTStoredAttachmentName(attachment.szDisplayName);
        SettingsWriteString(load.szDatPath, "attachments", std::to_string(i), szName);
        if (!ExtractWhole(input, attachment.content, pKey, szBase + szName, created)) {
            return false;
        }
    }
    SettingsWriteInt(load.szDatPath, "attachments", "count", int(layout.attachments.size()));
    return true;
}

// Writes every track beside the record; answers LPROCESS_STOPPED when stopped on the way and
// LPROCESS_FAILED when a track cannot be written whole.
int ExtractTracks(LProcessController& controller, DCTInput& input, const DCTLayout& layout,
                  const DCTKey* pKey, const std::string& szBase, DCTNewFiles& created) {
    double nTracks = double(layout.tracks.size());
    for (size_t i = 0; i < layout.tracks.size(); i++) {
        const DCTRegion& track = layout.tracks[i];
        double dWhole = std::max(1.0, nTracks * track.uLength);
        auto proceed = [&](uint64_t uDone) {
            if (controller.IsStopped()) {
                return false;
            }
            controller.SetProgress(0.1 + 0.3 * (double(i) * track.uLength + uDone) / dWhole);
            return true;
        };
        std::string szPath = szBase + "_" + std::to_string(i + 1) + ".owf";
        int nResult = ExtractRegion(input, track, pKey, szPath, proceed, created);
        if (nResult != LPROCESS_SUCCEEDED) {
            return nResult;
        }
    }
    return LPROCESS_SUCCEEDED;
}

// The chain that plays the extracted tracks together: one track as it is; several as one
// channel each at the rate of the last track. Null, after the codec message, when a track
// cannot be decoded.
LSoundSourceRef OpenTracks(LProcessController& controller, const std::string& szBase,
                           size_t nTracks) {
    std::vector<LSoundSourceRef> tracks;
    int32_t nRate = 22050;
    for (size_t i = 1; i <= nTracks; i++) {
        LSoundSourceRef pTrack = LWaveFile::OpenSource(szBase + "_" + std::to_string(i) + ".owf");
        if (pTrack->Error() != LSOUND_OK) {
            controller.SetError(CODEC_MESSAGE);
            return nullptr;
        }
        nRate = pTrack->SampleRate();
        tracks.push_back(pTrack);
    }
    if (tracks.size() == 1) {
        return tracks.front();
    }
    for (LSoundSourceRef& pTrack : tracks) {
        LSRCChannelsFactory(1).Apply(pTrack);
        LSRCConvertRateFactory(nRate).Apply(pTrack);
    }
    return LMakeRef<LSRCTrackInterleave>(std::move(tracks), nRate);
}

// Converts the tracks into the record's 16-bit PCM .wav. Tracks that cannot be decoded still
// leave a loaded record: the codec message has told the user, and a later save or forward still
// has the tracks. A .wav that cannot be written whole fails the load.
int ConvertTracks(LProcessController& controller, const std::string& szBase, size_t nTracks,
                  const std::string& szWavPath, DCTNewFiles& created) {
    LSoundSourceRef pChain = OpenTracks(controller, szBase, nTracks);
    if (!pChain) {
        return LPROCESS_SUCCEEDED;
    }
    created.Expect(szWavPath);
    LSoundSinkRef pSink =
        LWaveFile::OpenSinkPCM(szWavPath, pChain->SampleRate(), 0, 16, pChain->Channels());
    LProgressRange conversion(controller, 0.4, 0.95);
    return LPRSourceToSink::Process(conversion, pChain, pSink);
}

// Everything up to the bulk data: the preamble, the author's key for an encrypted container, a
// cancel notice (handed to the main window) and the layout. LPROCESS_SUCCEEDED when the
// container is to be loaded.
int ReadContainer(LProcessController& controller, DCTInput& container, DCTPreamble& preamble,
                  DCTKey& key, DCTLayout& layout) {
    DCTError error = DCTReadPreamble(container, preamble);
    if (error != DCTError::None) {
        return Fail(controller, DCTErrorMessage(error));
    }
    if (preamble.IsEncrypted() && PrepareKey(controller, preamble, key) != LPROCESS_SUCCEEDED) {
        return LPROCESS_FAILED;
    }
    if (preamble.IsCancelNotice()) {
        MainNotify::Instance().NotifyRecoverNotice(preamble.uSenderId, long(preamble.uNumber));
        return LPROCESS_FAILED;
    }
    error = DCTReadLayout(container, preamble, layout);
    return error == DCTError::None ? LPROCESS_SUCCEEDED : Fail(controller, DCTErrorMessage(error));
}

// The start of a note as text. A cut through a UTF-8 sequence is no reason to take the note as
// Windows-1252: when dropping the broken end makes it valid UTF-8, it is dropped.
std::string NotePreview(const std::string& szBytes, bool bCut) {
    for (size_t uDrop = 1; bCut && uDrop <= 3 && uDrop < szBytes.size(); uDrop++) {
        std::string_view szShorter(szBytes.data(), szBytes.size() - uDrop);
        if (!IsValidUtf8(szBytes) && IsValidUtf8(szShorter)) {
            return std::string(szShorter);
        }
    }
    return TextFromRecordBytes(szBytes);
}

int LoadContainer(LProcessController& controller, const LoadDCTProcess& load,
                  DCTNewFiles& created) {
    controller.SetProgress(0);
    DCTFile container;
    if (!container.OpenRead(load.szContainerPath, CONTAINER_OPEN_WAIT_MS)) {
        DebugTrace("Process(LoadDCTProcess) cannot open the container");
        return LPROCESS_FAILED;
    }
    controller.SetProgress(0.03);
    DCTPreamble preamble;
    DCTKey key;
    DCTLayout layout;
    if (ReadContainer(controller, container, preamble, key, layout) != LPROCESS_SUCCEEDED) {
        return LPROCESS_FAILED;
    }
    const DCTKey* pKey = preamble.IsEncrypted() ? &key : nullptr;
    WriteDetails(load.szDatPath, preamble, layout.details);
    controller.SetProgress(0.06);
    if (!ExtractNotesAndAttachments(container, layout, pKey, load, created)) {
        return LPROCESS_FAILED;
    }
    SettingsWriteInt(load.szDatPath, "file", "nowf", int(layout.tracks.size()));
    MainNotify::Instance().NotifyAdd(load.szDatPath);
    std::string szBase = _ApplyNewFileExtension(load.szDatPath, "");
    int nResult = ExtractTracks(controller, container, layout, pKey, szBase, created);
    if (nResult == LPROCESS_SUCCEEDED) {
        nResult = ConvertTracks(controller, szBase, layout.tracks.size(), load.szWavPath, created);
    }
    return nResult;
}

}  // namespace

std::string DCTKeyText(uint32_t uSenderId) {
    return SettingsReadString(SettingsFile(), "encrypt", "key" + std::to_string(uSenderId));
}

int Process(LProcessController& controller, const LoadDCTProcess& load) {
    DCTNewFiles created;
    int nResult = LoadContainer(controller, load, created);
    if (nResult == LPROCESS_FAILED) {
        created.RemoveAll();
    }
    return nResult;
}

bool DCTLoadHeader(const std::string& szPath, DCTHeaderSummary& summary) {
    summary = {};
    DCTFile container;
    DCTPreamble preamble;
    if (!container.OpenRead(szPath, HEADER_OPEN_WAIT_MS) ||
        DCTReadPreamble(container, preamble) != DCTError::None) {
        return false;
    }
    summary.uSenderId = preamble.uSenderId;
    summary.uNumber = preamble.uNumber;
    summary.bEncrypted = preamble.IsEncrypted();
    if (summary.bEncrypted) {
        summary.szNote = "Encrypted";
    }
    if (preamble.IsCancelNotice()) {
        summary.szStrings[0] = "Cancel Notice";
        return true;
    }
    // What follows the notes is the loader's to check: a container damaged there is still
    // listed with its author and notes.
    DCTLayout layout;
    if (DCTReadHead(container, preamble, layout) != DCTError::None) {
        return false;
    }
    summary.uDate = layout.details.uDate;
    summary.uPriority = layout.details.uPriority;
    for (size_t i = 0; i < DCT_STRING_COUNT; i++) {
        summary.szStrings[i] = TextFromRecordBytes(layout.details.szStrings[i]);
    }
    if (!summary.bEncrypted) {
        std::string szNote(std::min<size_t>(layout.notes.uLength, DCT_SHORT_STRING_MAX), '\0');
        szNote.resize(container.ReadAt(layout.notes.uOffset, szNote.data(), szNote.size()));
        summary.szNote = NotePreview(szNote, layout.notes.uLength > szNote.size());
    }
    return true;
}
