/*
 * Reads and writes the dct container. It holds a preamble (version, total length, flags, sender
 * id, number, and a key-check byte when enciphered), then optional flat data, the details, the
 * notes, optional attachments and the tracks. The readers never load contents: DCTCursor walks the
 * fields within the file's bounds and records each content as a DCTRegion of offset and length,
 * which DCTForEachBlock later streams and deciphers. DCTReadPreamble must run first, since
 * DCTReadHead and DCTReadLayout need its result. DCTWriter emits the same fields in the same
 * order, leaving the length at zero until Finish patches it.
 */
#include "loading/DctFormat.h"

#include <algorithm>
#include <cstring>

#include "dictation/Attachments.h"
#include "dictation/RecordText.h"

// Keys for the detail strings, matched by index to the slots of details.szStrings.
const std::array<const char*, DCT_STRING_COUNT> g_szDCTStringKeys = {
    "name", "sendername", "senderemail", "company",  "phone",    "cell",
    "fax",  "address1",   "address2",    "address3", "address4",
};

const char* DCTErrorMessage(DCTError error) {
    switch (error) {
        case DCTError::Version:
            return "Unable to load dct file because file version not supported. Please download "
                   "the latest version of this software.";
        case DCTError::Length:
            return "Unable to load dct file because of file corruption (length error). Please ask "
                   "the dictator to send it again.";
        case DCTError::Notes:
            return "Unable to load dct file because of file corruption (notes error). Please ask "
                   "the dictator to send it again.";
        case DCTError::Attachment:
            return "Unable to load dct file because of file corruption (attachment too large). "
                   "Please ask the dictator to send it again.";
        case DCTError::ZeroTracks:
            return "Unable to load dct file because of file corruption (zero channels error). "
                   "Please ask the dictator to send it again.";
        case DCTError::None:
            break;
    }
    return "";
}

size_t DCTMemoryInput::ReadAt(uint64_t uOffset, void* pBuffer, size_t uLength) {
    // An offset at or past the end reads nothing; otherwise the count is cut to the bytes that are
    // left.
    if (uOffset >= m_bytes.size()) {
        return 0;
    }
    size_t uCount = std::min<uint64_t>(uLength, m_bytes.size() - uOffset);
    std::memcpy(pBuffer, m_bytes.data() + uOffset, uCount);
    return uCount;
}

namespace {

// Sequential little-endian reads that never pass the end of the file.
class DCTCursor {
public:
    DCTCursor(DCTInput& input, uint64_t uStart, uint64_t uEnd)
        : m_input(input), m_uEnd(uEnd), m_uPosition(uStart) {}

    uint64_t Position() const { return m_uPosition; }
    uint64_t Left() const { return m_uEnd - m_uPosition; }

    bool ReadBytes(void* pBuffer, size_t uLength) {
        // The bounds are checked before reading, and the position moves only after a full read, so
        // a failed read leaves the cursor where it was.
        if (uLength > Left() || m_input.ReadAt(m_uPosition, pBuffer, uLength) != uLength) {
            return false;
        }
        m_uPosition += uLength;
        return true;
    }

    template <typename T>
    bool ReadLittleEndian(T& value) {
        uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T))) {
            return false;
        }
        value = 0;
        // Builds the value from the last byte down: bytes 0x34 0x12 give 0x1234 for a 16-bit T.
        for (size_t i = sizeof(T); i-- > 0;) {
            value = T(value << 8 | bytes[i]);
        }
        return true;
    }

    bool ReadShortString(std::string& szText) {
        uint8_t uLength = 0;
        // Checking the length byte against the bytes left makes a truncated file fail before the
        // string is sized.
        if (!ReadLittleEndian(uLength) || uLength > Left()) {
            return false;
        }
        szText.resize(uLength);
        return ReadBytes(szText.data(), uLength);
    }

    // Passes over a region of uLength bytes (round8 when enciphered) and notes where it lies.
    bool SkipRegion(uint32_t uLength, bool bEncrypted, DCTRegion& region) {
        // The region keeps the logical length while the cursor moves by the stored length, because
        // DCTWriter::WriteData pads enciphered data to DCTRound8 of its length.
        uint64_t uStored = bEncrypted ? DCTRound8(uLength) : uLength;
        if (uStored > Left()) {
            return false;
        }
        region = {m_uPosition, uLength};
        m_uPosition += uStored;
        return true;
    }

private:
    DCTInput& m_input;
    uint64_t m_uEnd;
    uint64_t m_uPosition;
};

// Fields 7 and 8.
DCTError ReadFlatData(DCTCursor& cursor, const DCTPreamble& preamble, DCTLayout& layout) {
    uint32_t uFlatSize = 0;
    // A flat-data size as large as the whole file or larger cannot fit, so it is reported as a
    // length error.
    if (!cursor.ReadLittleEndian(uFlatSize) || uFlatSize >= preamble.uFileLength ||
        !cursor.SkipRegion(uFlatSize, preamble.IsEncrypted(), layout.flatData)) {
        return DCTError::Length;
    }
    return DCTError::None;
}

// Fields 9 to 11.
bool ReadDetails(DCTCursor& cursor, DCTDetails& details) {
    if (!cursor.ReadLittleEndian(details.uDate)) {
        return false;
    }
    for (std::string& szText : details.szStrings) {
        if (!cursor.ReadShortString(szText)) {
            return false;
        }
    }
    return cursor.ReadLittleEndian(details.uPriority);
}

// Field 12. The notes begin right after it; their length is checked by CheckNotes.
bool ReadNotesLength(DCTCursor& cursor, DCTRegion& notes) {
    // Only the length is read here, so DCTReadHead succeeds without checking the notes themselves.
    if (!cursor.ReadLittleEndian(notes.uLength)) {
        return false;
    }
    notes.uOffset = cursor.Position();
    return true;
}

// Field 13.
DCTError CheckNotes(DCTCursor& cursor, const DCTPreamble& preamble, DCTLayout& layout) {
    // A notes length beyond the file's length is a notes error; one that fits the file but
    // overruns the bytes left is a length error.
    if (layout.notes.uLength > preamble.uFileLength) {
        return DCTError::Notes;
    }
    return cursor.SkipRegion(layout.notes.uLength, preamble.IsEncrypted(), layout.notes)
               ? DCTError::None
               : DCTError::Length;
}

// Fields 14 and 15.
DCTError ReadAttachments(DCTCursor& cursor, const DCTPreamble& preamble, DCTLayout& layout) {
    uint8_t nAttachments = 0;
    if (!cursor.ReadLittleEndian(nAttachments)) {
        return DCTError::Length;
    }
    for (int i = 0; i < nAttachments; i++) {
        DCTAttachmentEntry entry;
        uint32_t uLength = 0;
        if (!cursor.ReadShortString(entry.szDisplayName) || !cursor.ReadLittleEndian(uLength)) {
            return DCTError::Length;
        }
        // An attachment longer than the whole file gets its own error, before the bounds check.
        if (uLength > preamble.uFileLength) {
            return DCTError::Attachment;
        }
        if (!cursor.SkipRegion(uLength, preamble.IsEncrypted(), entry.content)) {
            return DCTError::Length;
        }
        layout.attachments.push_back(std::move(entry));
    }
    return DCTError::None;
}

// Fields 16 and 17. Version 0 holds one track without a length: the rest of the file.
DCTError ReadTracks(DCTCursor& cursor, const DCTPreamble& preamble, DCTLayout& layout) {
    if (preamble.uVersion == 0) {
        layout.nStoredTracks = 1;
        // Version 0 has no count and no length, so its one track is everything left after the
        // attachments.
        layout.tracks.push_back({cursor.Position(), uint32_t(cursor.Left())});
        return DCTError::None;
    }
    uint8_t nTracks = 0;
    if (!cursor.ReadLittleEndian(nTracks)) {
        return DCTError::Length;
    }
    if (nTracks == 0) {
        return DCTError::ZeroTracks;
    }
    // nStoredTracks keeps the stored count, but only the first DCT_TRACKS_MAX tracks are located.
    // Any beyond them are neither read nor checked, so tracks.size() can be smaller than this
    // count.
    layout.nStoredTracks = nTracks;
    for (uint32_t i = 0; i < std::min<uint32_t>(nTracks, DCT_TRACKS_MAX); i++) {
        uint32_t uLength = 0;
        DCTRegion region;
        if (!cursor.ReadLittleEndian(uLength) ||
            !cursor.SkipRegion(uLength, preamble.IsEncrypted(), region)) {
            return DCTError::Length;
        }
        layout.tracks.push_back(region);
    }
    return DCTError::None;
}

}  // namespace

DCTError DCTReadPreamble(DCTInput& input, DCTPreamble& preamble) {
    preamble = {};
    uint64_t uSize = input.Size();
    DCTCursor cursor(input, 0, uSize);
    // The version is checked before anything else, so a newer file reports a version error rather
    // than a length error.
    if (!cursor.ReadLittleEndian(preamble.uVersion)) {
        return DCTError::Length;
    }
    if (preamble.uVersion > DCT_VERSION_MAX) {
        return DCTError::Version;
    }
    // The stored length must equal the real size, so a truncated or lengthened file fails here.
    if (!cursor.ReadLittleEndian(preamble.uFileLength) || preamble.uFileLength != uSize ||
        !cursor.ReadLittleEndian(preamble.uFlags) || !cursor.ReadLittleEndian(preamble.uSenderId) ||
        !cursor.ReadLittleEndian(preamble.uNumber)) {
        return DCTError::Length;
    }
    if (preamble.IsEncrypted() && !cursor.ReadLittleEndian(preamble.uKeyCheck)) {
        return DCTError::Length;
    }
    return DCTError::None;
}

namespace {

// Version, file length, flags, sender id and number, then the key check when enciphered.
uint64_t PreambleSize(const DCTPreamble& preamble) {
    // This must match WriteHead: a 2-byte version and four 4-byte fields make 18 bytes, plus the
    // one check byte when enciphered.
    return preamble.IsEncrypted() ? 19 : 18;
}

}  // namespace

DCTError DCTReadHead(DCTInput& input, const DCTPreamble& preamble, DCTLayout& layout) {
    layout = {};
    // Runs from just after the preamble up to the stored length, which DCTReadPreamble has matched
    // to the real size.
    DCTCursor cursor(input, PreambleSize(preamble), preamble.uFileLength);
    if (preamble.uVersion >= 3) {
        DCTError error = ReadFlatData(cursor, preamble, layout);
        if (error != DCTError::None) {
            return error;
        }
    }
    // Stops after the notes length, leaving layout.notes.uOffset at the first byte of the notes.
    bool bRead = ReadDetails(cursor, layout.details) && ReadNotesLength(cursor, layout.notes);
    return bRead ? DCTError::None : DCTError::Length;
}

DCTError DCTReadLayout(DCTInput& input, const DCTPreamble& preamble, DCTLayout& layout) {
    DCTError error = DCTReadHead(input, preamble, layout);
    DCTCursor cursor(input, layout.notes.uOffset, preamble.uFileLength);
    if (error == DCTError::None) {
        error = CheckNotes(cursor, preamble, layout);
    }
    // Without the attachments flag, the tracks follow the notes directly.
    if (error == DCTError::None && preamble.HasAttachments()) {
        error = ReadAttachments(cursor, preamble, layout);
    }
    if (error == DCTError::None) {
        error = ReadTracks(cursor, preamble, layout);
    }
    return error;
}

bool DCTKey::Set(std::string_view szKeyText) {
    if (!m_cipher.SetKey(szKeyText)) {
        return false;
    }
    // The check is computed only for a key the cipher accepts; WriteHead stores it as the
    // preamble's check byte.
    m_uCheck = BlowFishKeyCheck(szKeyText);
    return true;
}

bool DCTForEachBlock(DCTInput& input, const DCTRegion& region, const DCTKey* pKey,
                     const std::function<bool(const uint8_t* pData, size_t uLength)>& block) {
    // Holds one block, or the whole padded region when that is smaller, so a short enciphered
    // region still has room for its padding.
    std::vector<uint8_t> buffer(std::min<size_t>(DCTRound8(region.uLength), DCT_BLOCK_BYTES));
    uint64_t uDone = 0;
    while (uDone < region.uLength) {
        size_t uPiece = std::min<uint64_t>(region.uLength - uDone, DCT_BLOCK_BYTES);
        // With a key each read takes the padded piece, and the next piece starts uPiece further
        // on. This matches the stored layout only while each full DCT_BLOCK_BYTES piece is already
        // a whole number of cipher blocks.
        size_t uStored = pKey ? DCTRound8(uPiece) : uPiece;
        if (input.ReadAt(region.uOffset + uDone, buffer.data(), uStored) != uStored) {
            return false;
        }
        if (pKey) {
            pKey->Cipher().DecipherBuffer(buffer.data(), uStored);
        }
        // The callback sees only the logical bytes, never the padding. Returning false stops the
        // walk, and the whole call then returns false.
        if (!block(buffer.data(), uPiece)) {
            return false;
        }
        uDone += uPiece;
    }
    return true;
}

namespace {

void StoreU32(uint8_t* pBytes, uint32_t uValue) {
    for (int i = 0; i < 4; i++) {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
        pBytes[i] = uint8_t(uValue >> (8 * i));
    }
}

}  // namespace

std::string DCTStoredAttachmentName(std::string_view szDisplayName) {
    return AttachmentStoredName(szDisplayName);
}

bool DCTMemoryOutput::Write(const void* pData, size_t uLength) {
    if (uLength > 0) {
        const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
        m_bytes.insert(m_bytes.end(), pBytes, pBytes + uLength);
    }
    return true;
}

bool DCTMemoryOutput::WriteAt(uint64_t uOffset, const void* pData, size_t uLength) {
    // Only bytes that have already been written can be patched.
    if (uOffset + uLength > m_bytes.size()) {
        return false;
    }
    std::memcpy(m_bytes.data() + uOffset, pData, uLength);
    return true;
}

void DCTWriter::WriteRaw(const void* pData, size_t uLength) {
    // After the first failure nothing more reaches the output, but m_uWritten keeps counting, and
    // Finish reports the failure.
    if (!m_bFailed && !m_output.Write(pData, uLength)) {
        m_bFailed = true;
    }
    m_uWritten += uLength;
}

void DCTWriter::WriteU8(uint8_t uValue) {
    WriteRaw(&uValue, 1);
}

void DCTWriter::WriteU16(uint16_t uValue) {
    uint8_t bytes[2] = {uint8_t(uValue), uint8_t(uValue >> 8)};
    WriteRaw(bytes, sizeof(bytes));
}

void DCTWriter::WriteU32(uint32_t uValue) {
    uint8_t bytes[4];
    StoreU32(bytes, uValue);
    WriteRaw(bytes, sizeof(bytes));
}

void DCTWriter::WriteShortString(std::string_view szText) {
    // Cut to DCT_SHORT_STRING_MAX bytes so the length fits the one-byte prefix that
    // ReadShortString reads back.
    std::string_view szCut = szText.substr(0, DCT_SHORT_STRING_MAX);
    WriteU8(uint8_t(szCut.size()));
    WriteRaw(szCut.data(), szCut.size());
}

void DCTWriter::WriteData(const void* pData, size_t uLength) {
    if (uLength == 0) {
        return;
    }
    if (!m_pKey) {
        WriteRaw(pData, uLength);
        return;
    }
    // Zero-padded to DCTRound8 of the length before enciphering; this is the stored length
    // SkipRegion passes over when reading.
    std::vector<uint8_t> block(DCTRound8(uLength), 0);
    std::memcpy(block.data(), pData, uLength);
    m_pKey->Cipher().EncipherBuffer(block.data(), block.size());
    WriteRaw(block.data(), block.size());
}

void DCTWriter::WriteRegion(std::string_view szData) {
    WriteU32(uint32_t(szData.size()));
    WriteData(szData.data(), szData.size());
}

void DCTWriter::WriteHead(const DCTHead& head) {
    m_uVersion = head.uVersion;
    // Enciphering needs both a key and version 2 or later. Otherwise the key is dropped below, so
    // every later WriteData writes plain bytes.
    bool bEncrypted = m_pKey && head.uVersion >= 2;
    // The enciphered and attachments flags follow what is actually written, whatever the caller
    // passed in.
    uint32_t uFlags = head.uFlags & ~(DCT_FLAG_ENCRYPTED | DCT_FLAG_ATTACHMENTS);
    uFlags |= (bEncrypted ? DCT_FLAG_ENCRYPTED : 0);
    uFlags |= (head.attachments.empty() ? 0 : DCT_FLAG_ATTACHMENTS);
    WriteU16(head.uVersion);
    // A placeholder for the total length at offset 2, which Finish patches.
    WriteU32(0);
    WriteU32(uFlags);
    WriteU32(head.uSenderId);
    WriteU32(head.uNumber);
    if (bEncrypted) {
        WriteU8(m_pKey->Check());
    } else {
        m_pKey = nullptr;
    }
    // A cancel notice consists of the preamble alone.
    if (uFlags & DCT_FLAG_CANCEL_NOTICE) {
        return;
    }
    if (head.uVersion >= 3) {
        WriteRegion(head.szFlatData);
    }
    WriteU32(head.details.uDate);
    for (const std::string& szText : head.details.szStrings) {
        WriteShortString(szText);
    }
    WriteU8(head.details.uPriority);
    WriteRegion(head.szNotes);
    if (!head.attachments.empty()) {
        WriteU8(uint8_t(head.attachments.size()));
        for (const DCTAttachmentData& attachment : head.attachments) {
            WriteShortString(attachment.szName);
            WriteRegion(attachment.szContent);
        }
    }
    if (head.uVersion >= 1) {
        // Version 0 stores no track count; its one track runs to the end of the file, as
        // ReadTracks expects.
        WriteU8(uint8_t(head.nTracks));
    }
}

void DCTWriter::BeginTrack(uint32_t uLength) {
    // From version 1 on, each track's length comes before its data.
    if (m_uVersion >= 1) {
        WriteU32(uLength);
    }
}

bool DCTWriter::Finish() {
    // The length field is 32 bits wide, so larger output fails.
    if (m_uWritten > UINT32_MAX) {
        return false;
    }
    uint8_t bytes[4];
    StoreU32(bytes, uint32_t(m_uWritten));
    // Patches the bytes right after the 2-byte version; a 1000-byte file gets E8 03 00 00 there.
    return !m_bFailed && m_output.WriteAt(2, bytes, sizeof(bytes));
}
