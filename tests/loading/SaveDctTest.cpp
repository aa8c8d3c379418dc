/*
 * Tests the saving of a dictation record as a DCT container. Each test builds a record, either by
 * loading a container built in memory or by writing the record's files by hand, and runs
 * SaveDCTProcess through a controller. It then reads the saved bytes back, either by parsing the
 * preamble and layout from memory or by loading them again with LoadDCTProcess and comparing the
 * result with the first record. The fixture's helpers share one DataFolderEnv and TestController.
 * Callers pass LoadRecord a distinct number for each load, so that two records in one test stay
 * apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DctFixtures.h"
#include "audio/AudioTestSupport.h"
#include "dictation/DictationRecord.h"
#include "dictation/RecordText.h"
#include "loading/DctFile.h"
#include "loading/LoadDCT.h"
#include "loading/SaveDCT.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FilePaths.h"
#include "runtime/FileSizeLimit.h"
#include "runtime/RegistryStore.h"
#include "runtime/Settings.h"

namespace {

namespace fs = std::filesystem;

class SaveDctTest : public testing::Test {
protected:
    // Loads a container into record number n and answers the record's path.
    std::string LoadRecord(const std::vector<uint8_t>& bytes, int n) {
        // The base is the current folder plus "0000000" plus n, so n=1 gives "00000001". The .wav
        // and .dat outputs share this base, and a larger n such as 1001 gives the longer
        // "00000001001".
        std::string szBase = CurrentFolder() + "/0000000" + std::to_string(n);
        // Each n gets its own input container, so a second load does not overwrite the bytes the
        // first one read.
        std::string szContainer = env.data() + "/in" + std::to_string(n) + ".dct";
        WriteText(szContainer, std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(
            Process(controller, LoadDCTProcess{szContainer, szBase + ".wav", szBase + ".dat"}),
            LPROCESS_SUCCEEDED);
        // Callers strip the extension from this path to find the notes, attachments and tracks
        // written beside the record.
        return szBase + ".dat";
    }

    // Every call writes to the same output name, so each save replaces the previous one. EXPECT
    // rather than ASSERT lets the helper still return whatever bytes were written.
    std::vector<uint8_t> Save(const std::string& szDatPath) {
        std::string szOut = env.data() + "/saved.dct";
        EXPECT_EQ(Process(controller, SaveDCTProcess{szOut, szDatPath}), LPROCESS_SUCCEEDED);
        std::string szBytes = ReadText(szOut);
        return std::vector<uint8_t>(szBytes.begin(), szBytes.end());
    }

    // Parses only the preamble from memory, which is enough to check the version and the
    // encryption flag.
    DCTPreamble Preamble(const std::vector<uint8_t>& bytes) {
        DCTMemoryInput input(bytes);
        DCTPreamble preamble;
        EXPECT_EQ(DCTReadPreamble(input, preamble), DCTError::None);
        return preamble;
    }

    // The record as a loader leaves it, apart from the load keys of the pipeline.
    static std::string RecordWithoutLoadKeys(const std::string& szDatPath) {
        IniText record = SettingsLoad(szDatPath);
        // Removing this key lets records loaded from two different containers compare equal on
        // everything else.
        record.DeleteKey("file", "loadfile");
        return record.Text();
    }

    // What a folder holds, so that a temporary file left behind shows.
    static std::vector<std::string> Names(const std::string& szFolder) {
        std::vector<std::string> names;
        // directory_iterator gives no fixed order, so the names are sorted before any comparison.
        for (const fs::directory_entry& entry : fs::directory_iterator(szFolder)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    DataFolderEnv env;
    TestController controller;
};

TEST_F(SaveDctTest, SavedContainerLoadsBackWithTheSameRecordAndFiles) {
    DCTKey key;
    ASSERT_TRUE(key.Set("author key"));
    struct Case {
        bool bReencrypt;
        size_t nTracks;
        uint16_t uExpectedVersion;
    };
    // Each case gives the re-encrypt flag, the track count and the expected version: unencrypted
    // with one track gives 0, unencrypted with three tracks gives 1, and re-encrypted gives 2 for
    // both one and two tracks.
    const Case cases[] = {{false, 1, 0}, {false, 3, 1}, {true, 1, 2}, {true, 2, 2}};
    TempFolder scratch;
    // The first track is the longest. The check at 115 expects the merged wave to hold 35000
    // samples per channel, so with three tracks it holds 105000 samples.
    const std::vector<std::string> allTracks = {PcmWave(scratch / "1.wav", 8000, 1, 35000),
                                                PcmWave(scratch / "2.wav", 8000, 1, 3001),
                                                PcmWave(scratch / "3.wav", 8000, 2, 77)};
    // The same passphrase as the DCTKey used to build the input containers is stored under
    // "key4711" in the settings file.
    SettingsWriteString(SettingsFile(), "encrypt", "key4711", "author key");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bReencrypt << " " << c.nTracks);
        // The Reencrypt user setting is what the check at 100 ties to the saved container's
        // encryption flag.
        RegistryWriteBool(RegistryStore::User, "Settings", "Reencrypt", c.bReencrypt);
        DCTHead head = SampleHead(2);
        // The second attachment has no name before its extension; the loop at 106 finds it beside
        // the record as "Default.xls".
        head.attachments = {{"letter.doc", std::string(100, 'L')}, {".xls", "sheet"}};
        std::vector<std::string> tracks(allTracks.begin(), allTracks.begin() + c.nTracks);
        // Every case reuses records 1 and 2, overwriting those of the previous case.
        std::string szFirst = LoadRecord(BuildContainer(head, tracks, &key), 1);

        std::vector<uint8_t> saved = Save(szFirst);
        DCTPreamble preamble = Preamble(saved);
        EXPECT_EQ(preamble.uVersion, c.uExpectedVersion);
        EXPECT_EQ(preamble.IsEncrypted(), c.bReencrypt);
        std::string szSecond = LoadRecord(saved, 2);

        EXPECT_EQ(RecordWithoutLoadKeys(szSecond), RecordWithoutLoadKeys(szFirst));
        // An empty extension leaves the bare base path, to which suffixes such as "letter.doc" are
        // appended with no separator.
        std::string szBase1 = _ApplyNewFileExtension(szFirst, "");
        std::string szBase2 = _ApplyNewFileExtension(szSecond, "");
        for (const char* szSuffix : {".txt", "letter.doc", "Default.xls"}) {
            EXPECT_EQ(ReadText(szBase2 + szSuffix), ReadText(szBase1 + szSuffix)) << szSuffix;
        }
        for (size_t i = 1; i <= c.nTracks; i++) {
            // Each track is stored as "_<i>.owf" beside the record, and its bytes must equal the
            // string PcmWave returned for that track.
            std::string szTrack = "_" + std::to_string(i) + ".owf";
            EXPECT_EQ(ReadText(szBase2 + szTrack), tracks[i - 1]);
        }
        WaveContent audio = ReadWave(szBase2 + ".wav");
        EXPECT_EQ(audio.nChannels, int(c.nTracks));
        EXPECT_EQ(audio.samples.size(), 35000u * c.nTracks);
        EXPECT_EQ(audio.samples, ReadWave(szBase1 + ".wav").samples);
    }
}

// Containers from Windows recorders carry their texts in Windows-1252. Notes that went through
// the typing pad come back from it as UTF-8 with the pad's terminating zero.
TEST_F(SaveDctTest, ReceivedWindows1252ContainerGoesBackUnchanged) {
    struct Case {
        const char* szLabel;
        std::string szName;
        std::string szSender;
        std::string szAttachment;
        std::string szNotes;
        bool bTypedNotes;
    };
    // The last case's name is 252 letters plus three bytes, 255 bytes in all.
    const Case cases[] = {
        {"Latin-1 letters", "Brief an M\xFCller", "Fran\xE7oise \xC5s", "caf\xE9.txt",
         "Gr\xFC\xDF Gott\r\nZeile \xE9t\xE9", false},
        {"the 0x80-0x9F range", "\x84Zitat\x93 \x80 50", "Firma\x99 \x8A\x9E \x81\x8D",
         "\x96Notiz\x85.doc", "Bitte \x84schnell\x93 tippen, \x80 12", false},
        {"notes typed on the pad", "Sch\xF6n", "Z\xFCrich \x8C", "\xC4nderung.rtf",
         std::string("Gr\xFC\xDF Gott \x80\r\nzweite Zeile") + '\0', true},
        {"longest name", std::string(252, 'x') + "\xE4\xF6\x80", "S", "a\xFF.txt", "", false},
    };
    TempFolder scratch;
    const std::string szTrack = PcmWave(scratch / "t.wav", 8000, 1, 100);
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szLabel);
        DCTHead head = SampleHead(0);
        head.details.szStrings[0] = c.szName;
        head.details.szStrings[1] = c.szSender;
        head.szNotes = c.szNotes;
        head.attachments = {{c.szAttachment, "content"}};
        // No key is passed here, so the received container is unencrypted.
        const std::vector<uint8_t> received = BuildContainer(head, {szTrack});
        const std::string szDat = LoadRecord(received, n++);
        const std::string szNotesPath = _ApplyNewFileExtension(szDat, ".txt");
        // Sending the notes through ReadNotes and WriteNotes leaves the .txt file as the typing
        // pad would; the save must still reproduce the received notes bytes.
        if (c.bTypedNotes) {
            ASSERT_TRUE(WriteNotes(szNotesPath, ReadNotes(szNotesPath)));
        }
        const std::vector<uint8_t> saved = Save(szDat);
        // The whole saved container must be byte-identical to the received one, not just its
        // texts.
        EXPECT_EQ(std::string(saved.begin(), saved.end()),
                  std::string(received.begin(), received.end()));
    }
}

// A text that Windows-1252 cannot carry, or whose Windows-1252 bytes would read as other
// letters, goes as UTF-8; each text is cut to 255 bytes on a letter's boundary.
TEST_F(SaveDctTest, EachSavedTextLoadsBackAsTheRecordHeldIt) {
    struct Case {
        const char* szLabel;
        std::string szText;
        std::string szStored;       // each of the strings, cut to 255 bytes
        std::string szStoredNotes;  // the notes, which have no such limit
    };
    // In "cut Windows-1252", 254 letters plus two 2-byte UTF-8 letters become one byte each, so
    // the strings keep 255 bytes, drop the second letter, and the notes keep both. In "cut UTF-8",
    // the letter cannot go as one byte, and 254 plus 2 would be 256, so the strings keep only the
    // 254 letters.
    const Case cases[] = {
        {"ASCII", "Memo 12", "Memo 12", "Memo 12"},
        {"Latin-1", "M\xC3\xBCller", "M\xFCller", "M\xFCller"},
        {"euro and quotes", "\xE2\x80\x9EOffer\xE2\x80\x9C \xE2\x82\xAC 5\xE2\x84\xA2",
         "\x84Offer\x93 \x80 5\x99", "\x84Offer\x93 \x80 5\x99"},
        {"letter outside", "\xC5\x81ukasz M\xC3\xBCller", "\xC5\x81ukasz M\xC3\xBCller",
         "\xC5\x81ukasz M\xC3\xBCller"},
        {"emoji", "Call \xF0\x9F\x98\x80", "Call \xF0\x9F\x98\x80", "Call \xF0\x9F\x98\x80"},
        {"reads as UTF-8", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9", "\xC3\x83\xC2\xA9"},
        {"cut Windows-1252", std::string(254, 'x') + "\xC3\xA9\xC3\xBC",
         std::string(254, 'x') + "\xE9", std::string(254, 'x') + "\xE9\xFC"},
        {"cut UTF-8", std::string(254, 'x') + "\xC5\x81", std::string(254, 'x'),
         std::string(254, 'x') + "\xC5\x81"},
    };
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szLabel);
        // The file name is "0000001" plus n, so the first case is "00000011". Loading back uses
        // 1000 + n so that it does not collide with this record.
        const std::string szDat = CurrentFolder() + "/0000001" + std::to_string(n) + ".dat";
        const std::string szBase = _ApplyNewFileExtension(szDat, "");
        SettingsWriteString(szDat, "file", "name", c.szText);
        // address4 is the key that the check at 205 finds in szStrings[10] of the saved details.
        SettingsWriteString(szDat, "file", "address4", c.szText);
        // Attachment names are limited to 200 bytes; for shorter texts substr leaves the whole
        // text.
        SettingsWriteString(szDat, "attachments", "0", c.szText.substr(0, 200));
        SettingsWriteInt(szDat, "attachments", "count", 1);
        WriteText(szBase + c.szText.substr(0, 200), "attached");
        WriteNotes(szBase + ".txt", c.szText);
        // Saving takes the record's .wav as its audio, as the test at 226 shows with the same
        // bytes.
        WriteText(szBase + ".wav", "RIFF wave bytes");

        const std::vector<uint8_t> saved = Save(szDat);
        DCTMemoryInput input(saved);
        DCTPreamble preamble;
        DCTLayout layout;
        ASSERT_EQ(DCTReadPreamble(input, preamble), DCTError::None);
        ASSERT_EQ(DCTReadLayout(input, preamble, layout), DCTError::None);
        EXPECT_EQ(layout.details.szStrings[0], c.szStored);
        EXPECT_EQ(layout.details.szStrings[10], c.szStored);
        // The notes are sliced out of the container by their offset and length; the check at 209
        // expects a terminating zero byte after them.
        const std::string szNotes(
            saved.begin() + long(layout.notes.uOffset),
            saved.begin() + long(layout.notes.uOffset + layout.notes.uLength));
        EXPECT_EQ(szNotes, c.szStoredNotes + '\0');
        ASSERT_EQ(layout.attachments.size(), 1u);
        EXPECT_EQ(layout.attachments[0].szDisplayName, c.szStored.substr(0, 200));

        const std::string szBack = LoadRecord(saved, 1000 + n++);
        const std::string szBackBase = _ApplyNewFileExtension(szBack, "");
        const std::string szName = SettingsReadString(szBack, "file", "name");
        EXPECT_EQ(szName, TextFromRecordBytes(c.szStored));
        // The loaded name must be a prefix of the original text, so a cut may shorten the text but
        // never changes the letters before the cut.
        EXPECT_EQ(szName, c.szText.substr(0, szName.size()));
        EXPECT_EQ(SettingsReadString(szBack, "file", "address4"), szName);
        // The notes have no 255-byte limit, so they come back whole even when the strings were
        // cut.
        EXPECT_EQ(ReadNotes(szBackBase + ".txt"), c.szText);
        const std::string szAttachment = SettingsReadString(szBack, "attachments", "0");
        EXPECT_EQ(szAttachment, c.szText.substr(0, 200));
        EXPECT_EQ(ReadText(szBackBase + szAttachment), "attached");
    }
}

// A record made of a .dat with only a name and a .wav, with no .owf tracks, attachments or notes,
// saves as version 0. The default priority is filled in, and the one track holds the .wav bytes.
TEST_F(SaveDctTest, RecordFromAPlainAudioFileSavesItsWavAsVersion0) {
    std::string szDat = CurrentFolder() + "/00000003.dat";
    SettingsWriteString(szDat, "file", "name", "Memo");
    WriteText(CurrentFolder() + "/00000003.wav", "RIFF wave bytes");
    std::vector<uint8_t> saved = Save(szDat);
    DCTMemoryInput input(saved);
    DCTPreamble preamble;
    DCTLayout layout;
    ASSERT_EQ(DCTReadPreamble(input, preamble), DCTError::None);
    ASSERT_EQ(DCTReadLayout(input, preamble, layout), DCTError::None);
    EXPECT_EQ(preamble.uVersion, 0);
    EXPECT_FALSE(preamble.HasAttachments());
    EXPECT_EQ(layout.details.szStrings[0], "Memo");
    EXPECT_EQ(layout.details.uPriority, DCT_DEFAULT_PRIORITY);
    EXPECT_EQ(layout.notes.uLength, 0u);
    ASSERT_EQ(layout.tracks.size(), 1u);
    // The track runs from its offset to the end of the container, so it must be the last section
    // and unaltered.
    std::string szTrack(saved.begin() + long(layout.tracks[0].uOffset), saved.end());
    EXPECT_EQ(szTrack, "RIFF wave bytes");
}

// The container takes the target's name only when it is complete: a stop or a failure leaves a
// file the user chose to replace as it was, and nothing else beside it.
TEST_F(SaveDctTest, OnlyACompleteContainerReplacesTheTarget) {
    TempFolder scratch;
    // 50000 samples make a container well over the 20000-byte limit of the "disk full" case.
    std::string szTrack = PcmWave(scratch / "long.wav", 8000, 1, 50000);
    std::string szDat = LoadRecord(BuildContainer(SampleHead(1), {szTrack}), 1);
    const std::string szEarlier = "an earlier container the user chose to overwrite";
    struct Case {
        const char* szName;
        int nStopAfter;
        rlim_t nFileLimit;  // 0: no limit
        int nResult;
    };
    // "stopped" has the controller stop after its first check, "disk full" caps the process's file
    // size so that writing fails, and "complete" runs without a limit.
    const Case cases[] = {
        {"stopped", 1, 0, LPROCESS_STOPPED},
        {"disk full", -1, 20000, LPROCESS_FAILED},
        {"complete", -1, 0, LPROCESS_SUCCEEDED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        TempFolder out;
        std::string szOut = out / "saved.dct";
        WriteText(szOut, szEarlier);
        TestController stopper;
        stopper.nStopAfter = c.nStopAfter;
        std::optional<FileSizeLimit> limit;
        if (c.nFileLimit > 0) {
            // The limit is set only around the Process call and is reset at 276, so the checks
            // that follow can read and compare without it.
            limit.emplace(c.nFileLimit);
        }
        int nResult = Process(stopper, SaveDCTProcess{szOut, szDat});
        limit.reset();
        EXPECT_EQ(nResult, c.nResult);
        // Only a failure reports an error; a stop reports none.
        EXPECT_EQ(stopper.errors.size(), c.nResult == LPROCESS_FAILED ? 1u : 0u);
        // Only "saved.dct" may remain in the folder, so no temporary file may be left behind in
        // any case.
        EXPECT_EQ(Names(out.path()), std::vector<std::string>{"saved.dct"});
        if (c.nResult == LPROCESS_SUCCEEDED) {
            DCTHeaderSummary summary;
            EXPECT_TRUE(DCTLoadHeader(szOut, summary));
            // A complete container must parse as a header and be larger than its single track.
            EXPECT_GT(fs::file_size(szOut), szTrack.size());
        } else {
            EXPECT_TRUE(ReadText(szOut) == szEarlier);  // not the bytes: a broken copy is large
        }
    }
}

// Every failure says why, with the path the user chose, in the controller's error.
TEST_F(SaveDctTest, FailureIsReportedWithThePath) {
    TempFolder scratch;
    // The wave lives in the data folder, so the scratch folder starts with nothing but "taken".
    std::string szTrack = PcmWave(env.data() + "/short.wav", 8000, 1, 100);
    std::string szDat = LoadRecord(BuildContainer(SampleHead(1), {szTrack}), 1);
    fs::create_directory(scratch / "taken");
    const std::string paths[] = {
        env.data() + "/no/such/folder/x.dct",  // cannot be created
        scratch / "taken",                     // a folder stands at the target
    };
    for (const std::string& szOut : paths) {
        SCOPED_TRACE(szOut);
        TestController reporter;
        EXPECT_EQ(Process(reporter, SaveDCTProcess{szOut, szDat}), LPROCESS_FAILED);
        ASSERT_EQ(reporter.errors.size(), 1u);
        // The error text must contain the exact target path the caller passed.
        EXPECT_NE(reporter.errors[0].find(szOut), std::string::npos) << reporter.errors[0];
    }
    EXPECT_TRUE(fs::is_directory(scratch / "taken"));
    // The failed save must leave the existing folder in place and create nothing beside it.
    EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"taken"});
}

// The target's folder does not exist, and this test writes no record at the given path; the save
// must report failure.
TEST_F(SaveDctTest, UncreatableContainerFails) {
    EXPECT_EQ(Process(controller, SaveDCTProcess{env.data() + "/no/such/folder/x.dct",
                                                 CurrentFolder() + "/00000001.dat"}),
              LPROCESS_FAILED);
}

}  // namespace
