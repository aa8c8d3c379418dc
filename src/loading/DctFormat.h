#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loading/LBlowFish.h"

// The .dct dictation container: a little-endian preamble (version, file length, flags, sender
// id, number, key check), an optional flat-data block (version 3), the author's details, notes,
// attachments and one or more tracks, each a complete WAV file. Notes, attachment contents,
// flat data and tracks may be enciphered; an enciphered region of n bytes takes round8(n)
// bytes in the file. Lengths, names and the details are never enciphered.

inline constexpr uint16_t DCT_VERSION_MAX = 3;
inline constexpr uint32_t DCT_FLAG_CANCEL_NOTICE = 1;
inline constexpr uint32_t DCT_FLAG_ENCRYPTED = 2;  // honoured from version 2 on
inline constexpr uint32_t DCT_FLAG_ATTACHMENTS = 4;
inline constexpr uint32_t DCT_TRACKS_MAX = 32;
inline constexpr uint8_t DCT_DEFAULT_PRIORITY = 50;
inline constexpr size_t DCT_SHORT_STRING_MAX = 255;
inline constexpr size_t DCT_STRING_COUNT = 11;
inline constexpr size_t DCT_BLOCK_BYTES = 32768;

// The record keys of the eleven details strings, in the order the container stores them.
extern const std::array<const char*, DCT_STRING_COUNT> g_szDCTStringKeys;

constexpr uint64_t DCTRound8(uint64_t uLength) {
    return (uLength + 7) & ~uint64_t(7);
}

// Why a container was refused; each has its own message to the user.
enum class DCTError { None, Version, Length, Notes, Attachment, ZeroTracks };

const char* DCTErrorMessage(DCTError error);

// Fields 1 to 6.
struct DCTPreamble {
    uint16_t uVersion = 0;
    uint32_t uFileLength = 0;
    uint32_t uFlags = 0;
    uint32_t uSenderId = 0;
    uint32_t uNumber = 0;
    uint8_t uKeyCheck = 0;

    bool IsEncrypted() const { return uVersion >= 2 && (uFlags & DCT_FLAG_ENCRYPTED) != 0; }
    bool IsCancelNotice() const { return (uFlags & DCT_FLAG_CANCEL_NOTICE) != 0; }
    bool HasAttachments() const { return (uFlags & DCT_FLAG_ATTACHMENTS) != 0; }
};

struct DCTDetails {
    uint32_t uDate = 0;
    std::array<std::string, DCT_STRING_COUNT> szStrings;  // as stored, not yet taken as text
    uint8_t uPriority = DCT_DEFAULT_PRIORITY;
};

// Where a region's bytes lie. Its size in the file is uLength, or round8(uLength) enciphered.
struct DCTRegion {
    uint64_t uOffset = 0;
    uint32_t uLength = 0;
};

struct DCTAttachmentEntry {
    std::string szDisplayName;  // as stored
    DCTRegion content;
};

// Everything after the preamble, with every region checked to lie inside the file.
struct DCTLayout {
    DCTRegion flatData;
    DCTDetails details;
    DCTRegion notes;
    std::vector<DCTAttachmentEntry> attachments;
    uint32_t nStoredTracks = 1;     // the count as stored; at least 1
    std::vector<DCTRegion> tracks;  // the first DCT_TRACKS_MAX of them
};

// Positional reads from a container: the file itself, or bytes in memory.
class DCTInput {
public:
    virtual ~DCTInput() = default;
    virtual uint64_t Size() = 0;
    // Answers the number of bytes read; fewer than asked only at the end of the data.
    virtual size_t ReadAt(uint64_t uOffset, void* pBuffer, size_t uLength) = 0;
};

class DCTMemoryInput : public DCTInput {
public:
    explicit DCTMemoryInput(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    uint64_t Size() override { return m_bytes.size(); }
    size_t ReadAt(uint64_t uOffset, void* pBuffer, size_t uLength) override;

private:
    std::span<const uint8_t> m_bytes;
};

// Reads fields 1 to 6. A version above DCT_VERSION_MAX is refused before the length is
// checked; a stored length other than the input's size, or a preamble cut short, is a
// length error.
DCTError DCTReadPreamble(DCTInput& input, DCTPreamble& preamble);

// Reads the flat data's place, the details and the notes' length: what describes a container
// without the checks of what follows. layout.notes starts where the notes would, and its length
// is taken as stored, even when it passes the end of the file.
DCTError DCTReadHead(DCTInput& input, const DCTPreamble& preamble, DCTLayout& layout);

// Reads the rest of the layout without reading the bulk data. Nothing is allocated for a
// region before its length has been checked against the bytes left in the file.
DCTError DCTReadLayout(DCTInput& input, const DCTPreamble& preamble, DCTLayout& layout);

// The cipher of one author's key text, with the check byte that encrypted containers carry.
class DCTKey {
public:
    // false for an empty text, which is no key.
    bool Set(std::string_view szKeyText);
    uint8_t Check() const { return m_uCheck; }
    const LBlowFish& Cipher() const { return m_cipher; }

private:
    LBlowFish m_cipher;
    uint8_t m_uCheck = 0;
};

// Hands a region to block in pieces of at most DCT_BLOCK_BYTES, deciphered when pKey is set
// (round8 bytes are read, the padding is cut from the last piece). Answers false when block
// answers false or the input ends early.
bool DCTForEachBlock(DCTInput& input, const DCTRegion& region, const DCTKey* pKey,
                     const std::function<bool(const uint8_t* pData, size_t uLength)>& block);

// The file name under which a container's attachment is kept beside the record: the rule of
// AttachmentStoredName, which attachments added by the typist follow too.
std::string DCTStoredAttachmentName(std::string_view szDisplayName);

// Byte output for the writer: a new container file, or memory.
class DCTOutput {
public:
    virtual ~DCTOutput() = default;
    virtual bool Write(const void* pData, size_t uLength) = 0;
    virtual bool WriteAt(uint64_t uOffset, const void* pData, size_t uLength) = 0;
};

class DCTMemoryOutput : public DCTOutput {
public:
    bool Write(const void* pData, size_t uLength) override;
    bool WriteAt(uint64_t uOffset, const void* pData, size_t uLength) override;
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

struct DCTAttachmentData {
    std::string szName;
    std::string szContent;
};

// All of a container but its tracks, which the writer streams.
struct DCTHead {
    uint16_t uVersion = 0;
    uint32_t uFlags = 0;  // the writer adds the encrypted and attachments flags itself
    uint32_t uSenderId = 0;
    uint32_t uNumber = 0;
    std::string szFlatData;  // written from version 3 on
    DCTDetails details;
    std::string szNotes;
    std::vector<DCTAttachmentData> attachments;  // at most 255
    uint32_t nTracks = 1;                        // written from version 1 on
};

// Writes a container front to back: the head, then each track's length and data, then the
// real file length into the preamble. With a key every enciphered region is padded to round8
// and enciphered. A failed write is remembered and answered by Finish.
class DCTWriter {
public:
    DCTWriter(DCTOutput& output, const DCTKey* pKey) : m_output(output), m_pKey(pKey) {}

    void WriteHead(const DCTHead& head);
    // uLength is the track's length in bytes; its data follows in pieces through WriteData.
    void BeginTrack(uint32_t uLength);
    // Pieces are multiples of 8 bytes except the last of a region.
    void WriteData(const void* pData, size_t uLength);
    bool Finish();

private:
    void WriteRaw(const void* pData, size_t uLength);
    void WriteU8(uint8_t uValue);
    void WriteU16(uint16_t uValue);
    void WriteU32(uint32_t uValue);
    void WriteShortString(std::string_view szText);
    void WriteRegion(std::string_view szData);

    DCTOutput& m_output;
    const DCTKey* m_pKey;
    uint16_t m_uVersion = 0;
    uint64_t m_uWritten = 0;
    bool m_bFailed = false;
};
