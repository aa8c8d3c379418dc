/*
 * Tests the DCT container reader on containers built in memory by the writer. Parse reads the
 * preamble and then, unless it is a cancel notice, the layout, keeping the first error. ReadRegion
 * feeds one region's blocks through DCTForEachBlock, deciphering them when a key is given. The
 * tests cover round trips for versions 0 to 3, padding of enciphered regions, refusal of wrong
 * stored lengths, truncations, oversized fields and newer versions, the 32-track limit, cancel
 * notices, and the mapping of attachment display names to stored file names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DctFixtures.h"
#include "dictation/RecordText.h"
#include "loading/DctFormat.h"

namespace {

struct Parsed {
    DCTError error = DCTError::None;
    DCTPreamble preamble;
    DCTLayout layout;
};

// The layout is read only after a clean preamble that is not a cancel notice, since a cancel
// notice has nothing behind its preamble.
Parsed Parse(const std::vector<uint8_t>& bytes) {
    Parsed parsed;
    DCTMemoryInput input(bytes);
    parsed.error = DCTReadPreamble(input, parsed.preamble);
    if (parsed.error == DCTError::None && !parsed.preamble.IsCancelNotice()) {
        parsed.error = DCTReadLayout(input, parsed.preamble, parsed.layout);
    }
    return parsed;
}

// Appends every block and returns true so the walk goes on. A failed walk is flagged but still
// returns what was read.
std::string ReadRegion(const std::vector<uint8_t>& bytes, const DCTRegion& region,
                       const DCTKey* pKey) {
    DCTMemoryInput input(bytes);
    std::string szData;
    bool bRead = DCTForEachBlock(input, region, pKey, [&](const uint8_t* pData, size_t uLength) {
        szData.append(reinterpret_cast<const char*>(pData), uLength);
        return true;
    });
    EXPECT_TRUE(bRead);
    return szData;
}

// A key that Set refuses fails the test where it is made.
DCTKey MakeKey(const char* szText) {
    DCTKey key;
    EXPECT_TRUE(key.Set(szText));
    return key;
}

struct VersionCase {
    uint16_t uVersion;
    bool bEncrypted;
    size_t nTracks;
};

// Versions 0 and 1 are tried only in plain form, and versions 2 and 3 in both plain and enciphered
// form. Flat data is compared only from version 3, the only version whose layout is checked for
// it.
TEST(DctFormat, EveryVersionReadsBackWhatWasWritten) {
    const VersionCase cases[] = {
        {0, false, 1}, {1, false, 1}, {1, false, 3}, {2, false, 2},
        {2, true, 1},  {2, true, 3},  {3, false, 2}, {3, true, 2},
    };
    DCTKey key = MakeKey("secret");
    // Lengths that are not multiples of 8 and one longer than a block.
    const std::vector<std::string> allTracks = {std::string(40000, 'a'), "RIFF-b", "track c!!"};
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.uVersion << " enc " << c.bEncrypted
                                        << " tracks " << c.nTracks);
        DCTHead head = SampleHead(c.uVersion);
        head.szFlatData = "flat data of version 3";
        head.attachments = {{"letter.doc", "attachment body"}, {".txt", ""}};
        std::vector<std::string> tracks(allTracks.begin(), allTracks.begin() + c.nTracks);
        const DCTKey* pKey = c.bEncrypted ? &key : nullptr;
        std::vector<uint8_t> bytes = BuildContainer(head, tracks, pKey);

        Parsed parsed = Parse(bytes);
        ASSERT_EQ(parsed.error, DCTError::None);
        EXPECT_EQ(parsed.preamble.uVersion, c.uVersion);
        EXPECT_EQ(parsed.preamble.IsEncrypted(), c.bEncrypted);
        EXPECT_EQ(parsed.preamble.uSenderId, 4711u);
        EXPECT_EQ(parsed.preamble.uNumber, 12u);
        if (c.bEncrypted) {
            // The stored check byte must match the byte sum of the key text.
            EXPECT_EQ(parsed.preamble.uKeyCheck, BlowFishKeyCheck("secret"));
        }
        const DCTLayout& layout = parsed.layout;
        EXPECT_EQ(layout.details.uDate, 1700000000u);
        EXPECT_EQ(layout.details.uPriority, 80);
        EXPECT_EQ(layout.details.szStrings, head.details.szStrings);
        EXPECT_EQ(ReadRegion(bytes, layout.notes, pKey), head.szNotes);
        if (c.uVersion >= 3) {
            EXPECT_EQ(ReadRegion(bytes, layout.flatData, pKey), head.szFlatData);
        }
        ASSERT_EQ(layout.attachments.size(), 2u);
        EXPECT_EQ(layout.attachments[0].szDisplayName, "letter.doc");
        EXPECT_EQ(ReadRegion(bytes, layout.attachments[0].content, pKey), "attachment body");
        EXPECT_EQ(layout.attachments[1].szDisplayName, ".txt");
        // An attachment with empty content keeps its name and gets a zero-length region.
        EXPECT_EQ(layout.attachments[1].content.uLength, 0u);
        ASSERT_EQ(layout.tracks.size(), c.nTracks);
        EXPECT_EQ(layout.nStoredTracks, c.nTracks);
        for (size_t i = 0; i < c.nTracks; i++) {
            EXPECT_EQ(ReadRegion(bytes, layout.tracks[i], pKey), tracks[i]);
        }
    }
}

// Each enciphered region is padded up to a multiple of 8 bytes: the 10-byte note takes 16 and the
// 5-byte track takes 8.
TEST(DctFormat, EncipheredRegionsTakeRound8BytesAndHideTheirContent) {
    DCTKey key = MakeKey("k");
    DCTHead head = SampleHead(2);
    head.szNotes = "ABCDEFGHIJ";  // 10 bytes, stored as 16
    std::vector<uint8_t> plain = BuildContainer(head, {"12345"});
    std::vector<uint8_t> enciphered = BuildContainer(head, {"12345"}, &key);
    // One key-check byte, 6 bytes of note padding and 3 of track padding.
    EXPECT_EQ(enciphered.size(), plain.size() + 1 + 6 + 3);
    std::string szFile(enciphered.begin(), enciphered.end());
    // Not finding the note's first 8 bytes shows its first block is not stored in clear.
    EXPECT_EQ(szFile.find("ABCDEFGH"), std::string::npos);
    EXPECT_NE(szFile.find("name value"), std::string::npos);  // details stay readable
}

// Byte 6 holds the flags. A version 1 container ignores the encryption bit and reads back without
// a key.
TEST(DctFormat, EncryptedFlagCountsOnlyFromVersion2) {
    std::vector<uint8_t> bytes = BuildContainer(SampleHead(1), {"track"});
    bytes[6] |= DCT_FLAG_ENCRYPTED;
    Parsed parsed = Parse(bytes);
    ASSERT_EQ(parsed.error, DCTError::None);
    EXPECT_FALSE(parsed.preamble.IsEncrypted());
    EXPECT_EQ(ReadRegion(bytes, parsed.layout.tracks[0], nullptr), "track");
}

// The stored length must equal the real size exactly, so one byte more or less gives Length.
// Version 4 gives Version. Stubs too short to hold the length field also give Length.
TEST(DctFormat, StoredLengthOffByOneOrNewerVersionIsRefused) {
    std::vector<uint8_t> bytes = BuildContainer(SampleHead(1), {"track"});
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
    std::vector<uint8_t> newer = bytes;
    newer[0] = 4;
    std::vector<uint8_t> stubs[] = {{}, {1}, {1, 0, 3}};
    EXPECT_EQ(Parse(longer).error, DCTError::Length);
    EXPECT_EQ(Parse(shorter).error, DCTError::Length);
    EXPECT_EQ(Parse(newer).error, DCTError::Version);
    for (const auto& stub : stubs) {
        EXPECT_EQ(Parse(stub).error, DCTError::Length);
    }
}

// Resized rewrites the stored length for every prefix of 6 bytes or more, so the refusal must come
// from the layout reader. This is checked for both plain and enciphered containers.
TEST(DctFormat, EveryTruncationIsRefusedEvenWithAMatchingStoredLength) {
    DCTKey key = MakeKey("secret");
    DCTHead head = SampleHead(3);
    head.attachments = {{"a.doc", "content"}};
    for (const DCTKey* pKey :
         {static_cast<const DCTKey*>(nullptr), static_cast<const DCTKey*>(&key)}) {
        std::vector<uint8_t> bytes = BuildContainer(head, {"one", "two"}, pKey);
        for (size_t uSize = 0; uSize < bytes.size(); uSize++) {
            SCOPED_TRACE(uSize);
            EXPECT_NE(Parse(Resized(bytes, uSize)).error, DCTError::None);
        }
    }
}

// With empty notes, flat data and attachment, every field after the strings is a length or count
// at a known offset. The assert checks that the track length field is the last 4 bytes.
TEST(DctFormat, OversizedLengthsGiveTheirOwnErrors) {
    DCTHead head = SampleHead(3);
    head.szFlatData = "";
    head.szNotes = "";
    head.attachments = {{"a", ""}};
    std::vector<uint8_t> bytes = BuildContainer(head, {""});
    // Offsets in this container: flat size 18, date 22, strings from 26.
    size_t uStrings = 26;
    for (const std::string& s : head.details.szStrings) {
        uStrings += 1 + s.size();
    }
    size_t uNotes = uStrings + 1;             // after the priority byte
    size_t uAttachment = uNotes + 4 + 1 + 2;  // count byte, then the name "a"
    size_t uTrack = uAttachment + 4 + 1;      // then the track count
    ASSERT_EQ(uTrack + 4, bytes.size());
    uint32_t uFileLength = uint32_t(bytes.size());

    struct Case {
        size_t uOffset;
        uint32_t uValue;
        DCTError expected;
    };
    // A length larger than the whole file gives the region's own error. A length that fits the
    // file but runs past its end gives Length. The track length always gives Length, since nothing
    // follows it.
    const Case cases[] = {
        {18, uFileLength, DCTError::Length},         // flat data as long as the file
        {18, uFileLength - 1, DCTError::Length},     // shorter, but beyond the end
        {uNotes, uFileLength + 1, DCTError::Notes},  // notes longer than the file
        {uNotes, 0xFFFFFFFF, DCTError::Notes},
        {uNotes, uFileLength, DCTError::Length},  // not above the length, beyond the end
        {uAttachment, uFileLength + 1, DCTError::Attachment},
        {uAttachment, 0xFFFFFFF0, DCTError::Attachment},
        {uAttachment, 10, DCTError::Length},
        {uTrack, 1, DCTError::Length},
        {uTrack, 0xFFFFFFFF, DCTError::Length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uOffset);
        std::vector<uint8_t> patched = bytes;
        PatchU32(patched, c.uOffset, c.uValue);
        EXPECT_EQ(Parse(patched).error, c.expected);
    }
    std::vector<uint8_t> noTracks = bytes;
    // This is the track count byte just before the track length. Zero tracks has its own error.
    noTracks[uTrack - 1] = 0;
    EXPECT_EQ(Parse(noTracks).error, DCTError::ZeroTracks);
}

// All 33 are stored and nStoredTracks reports 33, but only 32 regions are taken. Index 31, the
// last one kept, still reads correctly.
TEST(DctFormat, Only32Of33TracksAreTaken) {
    std::vector<std::string> tracks;
    for (int i = 0; i < 33; i++) {
        tracks.push_back("track " + std::to_string(i));
    }
    std::vector<uint8_t> bytes = BuildContainer(SampleHead(1), tracks);
    Parsed parsed = Parse(bytes);
    ASSERT_EQ(parsed.error, DCTError::None);
    EXPECT_EQ(parsed.layout.nStoredTracks, 33u);
    ASSERT_EQ(parsed.layout.tracks.size(), 32u);
    EXPECT_EQ(ReadRegion(bytes, parsed.layout.tracks[31], nullptr), "track 31");
}

// A cancel notice with no tracks is the 18-byte preamble alone, plus one key-check byte when
// enciphered. Parse stops there and keeps the check byte.
TEST(DctFormat, CancelNoticeEndsAfterThePreamble) {
    DCTKey key = MakeKey("secret");
    DCTHead head = SampleHead(2);
    head.uFlags = DCT_FLAG_CANCEL_NOTICE;
    std::vector<uint8_t> plain = BuildContainer(head, {});
    std::vector<uint8_t> enciphered = BuildContainer(head, {}, &key);
    EXPECT_EQ(plain.size(), 18u);
    EXPECT_EQ(enciphered.size(), 19u);
    Parsed parsed = Parse(enciphered);
    ASSERT_EQ(parsed.error, DCTError::None);
    EXPECT_TRUE(parsed.preamble.IsCancelNotice());
    EXPECT_EQ(parsed.preamble.uKeyCheck, key.Check());
}

// Separators, controls and ".." become '_', and an empty base name becomes "Default". Windows-1252
// bytes become UTF-8. Names ending in .dat, or of the form _digits.owf, are changed so they cannot
// pass for dictation or track files.
TEST(DctFormat, AttachmentNamesStayInsideTheDictationFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"report.doc", "report.doc"},
        {".doc", "Default.doc"},
        {"", "Default"},
        {"..", "Default__"},
        {"../../etc/passwd", "Default______etc_passwd"},
        {"/etc/passwd", "_etc_passwd"},
        {"C:\\Windows\\win.ini", "C:_Windows_win.ini"},
        {"a\nb\tc\x7f", "a_b_c_"},
        {"x..y", "x__y"},
        {"caf\xE9.doc", "caf\xC3\xA9.doc"},                        // Windows-1252 e acute
        {"\x85note", "\xE2\x80\xA6note"},                          // Windows-1252 ellipsis
        {"r\xC3\xA9sum\xC3\xA9.doc", "r\xC3\xA9sum\xC3\xA9.doc"},  // already UTF-8
        {"x.dat", "x_dat"},                                        // would be listed as a dictation
        {"X.DAT", "X_DAT"},
        {".dat", "Default_dat"},
        {"_1.owf", "_1_owf"},  // would be track 1
        {"_12.OWF", "_12_OWF"},
        {"_a.owf", "_a.owf"},
        {"take_1.owf", "take_1.owf"},
        {"data.txt", "data.txt"},
    };
    for (const auto& [szDisplay, szStored] : cases) {
        EXPECT_EQ(DCTStoredAttachmentName(szDisplay), szStored) << szDisplay;
    }
    // A 255-byte name grows by "Default" and is cut to 226 bytes, keeping 218 of its x's.
    EXPECT_EQ(DCTStoredAttachmentName("." + std::string(254, 'x')),
              "Default." + std::string(218, 'x'));
    // 255 bytes of Windows-1252 e acute become two UTF-8 bytes each: cut between sequences.
    std::string szLong = DCTStoredAttachmentName(std::string(255, '\xE9'));
    // 255 bytes of 0xE9 become 510 bytes of UTF-8, cut to 226 bytes, which is 113 whole two-byte
    // sequences, so the result stays valid UTF-8.
    EXPECT_EQ(szLong.size(), 226u);
    EXPECT_TRUE(IsValidUtf8(szLong));
}

}  // namespace
