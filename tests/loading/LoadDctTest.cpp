/*
 * Tests the DCT container loader. Process, run on a LoadDCTProcess or a LoadListItem, writes a
 * container's record keys, notes, attachments and tracks into the Current folder, then mixes the
 * tracks into one wave beside the record's .dat. SetUp points the main-window notifications at a
 * RecordingTarget and stores the container path as the record's loadfile; TearDown resets
 * MainNotify. Containers come from BuildContainer over SampleHead fixtures and are patched byte by
 * byte to provoke each refusal, while TestController collects error messages, progress values and
 * the stop request. Further tests cover DCTLoadHeader's summary, keys, per-file size limits
 * through FileSizeLimit, and cleanup after a failed load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DctFixtures.h"
#include "audio/AudioTestSupport.h"
#include "loading/LoadDCT.h"
#include "loading/LoadListItem.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FileSizeLimit.h"
#include "runtime/MainNotify.h"
#include "runtime/Settings.h"

namespace {

namespace fs = std::filesystem;

// The main window as the loader sees it: every message, with the path of those that carry one.
class RecordingTarget : public MainNotifyTarget {
public:
    // One recorded notification: the message, both parameters and, for sent messages, the text
    // lParam pointed at.
    struct Message {
        int nMessage;
        intptr_t wParam;
        intptr_t lParam;
        std::string szText;
    };
    // A sent message's lParam is read as a C string and kept as szText, with lParam recorded as 0.
    // Returning true reports the message as handled.
    bool Send(int message, intptr_t wParam, intptr_t lParam, int) override {
        messages.push_back({message, wParam, 0, reinterpret_cast<const char*>(lParam)});
        return true;
    }
    // A posted message keeps its lParam as a number, such as a recover notice's record number,
    // with no text.
    void Post(int message, intptr_t wParam, intptr_t lParam) override {
        messages.push_back({message, wParam, lParam, ""});
    }
    // Returns the matching messages in the order they arrived.
    std::vector<Message> Of(int nMessage) const {
        std::vector<Message> found;
        std::copy_if(messages.begin(), messages.end(), std::back_inserter(found),
                     [&](const Message& m) { return m.nMessage == nMessage; });
        return found;
    }
    std::vector<Message> messages;
};

// Where the notes' length lies in a container without flat data or key check.
size_t NotesLengthOffset(const DCTHead& head) {
    // The layout is an 18-byte preamble, a 4-byte date, each string behind a one-byte length, then
    // a one-byte priority; the 32-bit notes length follows. For example, two strings "ab" and "c"
    // give 22 + 3 + 2 + 1 = 28.
    size_t uOffset = 18 + 4;  // the preamble, the date
    for (const std::string& szText : head.details.szStrings) {
        uOffset += 1 + szText.size();
    }
    return uOffset + 1;  // the priority
}

class LoadDctTest : public testing::Test {
protected:
    void SetUp() override {
        szContainer = env.data() + "/incoming.dct";
        // The record's files all start with this base: .dat, .wav, .txt, attachments by name and
        // tracks as _N.owf.
        szBase = CurrentFolder() + "/00000007";
        load = {szContainer, szBase + ".wav", szBase + ".dat"};
        // The .dat already holds the container path under file/loadfile before Process runs; the
        // first test checks that the load leaves it there.
        SettingsWriteString(load.szDatPath, "file", "loadfile", szContainer);
        MainNotify::Instance().SetTarget(&target);
    }

    // Resetting keeps MainNotify from holding a pointer to this fixture's target after it is
    // destroyed.
    void TearDown() override { MainNotify::Instance().Reset(); }

    // Each call overwrites the container, so one test can load several containers in turn.
    int Load(const std::vector<uint8_t>& bytes) {
        WriteText(szContainer, std::string(bytes.begin(), bytes.end()));
        return Process(controller, load);
    }

    // The container is refused with one message that holds szMessagePart.
    void ExpectRefused(const std::vector<uint8_t>& bytes, const char* szMessagePart) {
        // Clearing first makes the count below cover only this load.
        controller.errors.clear();
        EXPECT_EQ(Load(bytes), LPROCESS_FAILED);
        ASSERT_EQ(controller.errors.size(), 1u);
        EXPECT_NE(controller.errors[0].find(szMessagePart), std::string::npos)
            << controller.errors[0];
    }

    // "<missing>" tells an absent key from an empty value, so tests can check that a refused load
    // wrote no key.
    std::string Key(const char* szSection, const char* szKey) {
        return SettingsReadString(load.szDatPath, szSection, szKey, "<missing>");
    }

    // Every file below the data folder, relative to it.
    // A path for building fixture files, outside the dictation folder.
    std::string Scratch() { return scratch / ("w" + std::to_string(nScratch++) + ".wav"); }

    // The names in "Current", files and folders.
    static std::vector<std::string> CurrentNames() {
        // The names are sorted so a test can compare them with a sorted list.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(CurrentFolder())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Only regular files are listed, as paths relative to the data folder and sorted.
    std::vector<std::string> DataFiles() {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(env.data())) {
            if (entry.is_regular_file()) {
                files.push_back(fs::relative(entry.path(), env.data()).string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The data folder all paths below are built in; szContainer and the Current folder depend on
    // it, so it is declared first.
    DataFolderEnv env;
    TempFolder scratch;
    int nScratch = 0;
    // Collects error messages, progress values and, through nStopAfter, when to ask the load to
    // stop.
    TestController controller;
    RecordingTarget target;
    std::string szContainer;
    std::string szBase;
    // The container path, then the record's .wav and .dat paths.
    LoadDCTProcess load;
};

TEST_F(LoadDctTest, PlainContainerFillsTheRecordAndKeepsFilesInTheDictationFolder) {
    DCTHead head = SampleHead(1);
    // The sender name is stored converted to UTF-8, as the sendername check shows.
    head.details.szStrings[1] = "Ren\xE9 M\xFCller";  // Windows-1252 sender name
    // The second name is only an extension and the third climbs out of the folder; both must land
    // as plain files in the dictation folder.
    head.attachments = {{"letter.doc", "dear sir"}, {".doc", "default"}, {"../../x", "evil"}};
    std::string szTrackOne = PcmWave(Scratch(), 8000, 1, 1000);
    std::string szTrackTwo = PcmWave(Scratch(), 8000, 1, 600);
    ASSERT_EQ(Load(BuildContainer(head, {szTrackOne, szTrackTwo})), LPROCESS_SUCCEEDED);
    EXPECT_TRUE(controller.errors.empty());

    // Each header field becomes a "file" key in the .dat, with "nowf" holding the number of tracks
    // extracted.
    EXPECT_EQ(Key("file", "senderid"), "4711");
    EXPECT_EQ(Key("file", "number"), "12");
    EXPECT_EQ(Key("file", "status"), "Received");
    EXPECT_EQ(Key("file", "date"), "1700000000");
    EXPECT_EQ(Key("file", "priority"), "80");
    EXPECT_EQ(Key("file", "name"), "name value");
    EXPECT_EQ(Key("file", "sendername"), "Ren\xC3\xA9 M\xC3\xBCller");
    EXPECT_EQ(Key("file", "address4"), "address4 value");
    EXPECT_EQ(Key("file", "nowf"), "2");
    EXPECT_EQ(Key("file", "loadfile"), szContainer);
    EXPECT_EQ(ReadText(szBase + ".txt"), head.szNotes);

    EXPECT_EQ(Key("attachments", "count"), "3");
    EXPECT_EQ(Key("attachments", "0"), "letter.doc");
    // A name that is only an extension gets "Default" in front, and "../../x" loses every
    // separator, so each attachment is a file in the dictation folder.
    EXPECT_EQ(Key("attachments", "1"), "Default.doc");
    EXPECT_EQ(Key("attachments", "2"), "Default______x");
    EXPECT_EQ(ReadText(szBase + "letter.doc"), "dear sir");
    EXPECT_EQ(ReadText(szBase + "Default.doc"), "default");
    EXPECT_EQ(ReadText(szBase + "Default______x"), "evil");
    EXPECT_EQ(ReadText(szBase + "_1.owf"), szTrackOne);
    EXPECT_EQ(ReadText(szBase + "_2.owf"), szTrackTwo);
    // Each track is one channel; the first track's length counts, the shorter one is padded.
    WaveContent audio = ReadWave(load.szWavPath);
    WaveContent one = ReadWave(szBase + "_1.owf");
    WaveContent two = ReadWave(szBase + "_2.owf");
    EXPECT_EQ(audio.nRate, 8000);
    ASSERT_EQ(audio.nChannels, 2);
    // 1000 frames of the first track times two channels, interleaved as left then right.
    ASSERT_EQ(audio.samples.size(), 2000u);
    for (size_t i = 0; i < 1000; i++) {
        ASSERT_EQ(audio.samples[2 * i], one.samples[i]) << i;
        ASSERT_EQ(audio.samples[2 * i + 1], i < 600 ? two.samples[i] : 0) << i;
    }
    // Exactly one add notice is sent, and its text is the record's .dat path.
    auto added = target.Of(MAINNOTIFY_ADD);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].szText, load.szDatPath);

    // Nothing is written outside the dictation folder except the container itself.
    for (const std::string& szFile : DataFiles()) {
        EXPECT_TRUE(szFile == "incoming.dct" || szFile.starts_with("Current/00000007")) << szFile;
    }
}

TEST_F(LoadDctTest, EncryptedContainerNeedsTheAuthorsKey) {
    DCTKey key;
    ASSERT_TRUE(key.Set("open sesame"));
    DCTHead head = SampleHead(2);
    head.szNotes = "odd length note";  // 15 bytes
    head.attachments = {{"a.txt", "12345"}};
    // A full block and a tail that is not a multiple of 8.
    std::string szTrack = PcmWave(Scratch(), 8000, 1, 20003);
    // The track's size is not a multiple of 8, so the load must handle a final partial block.
    ASSERT_NE(szTrack.size() % 8, 0u);
    std::vector<uint8_t> bytes = BuildContainer(head, {szTrack}, &key);

    struct Case {
        const char* szStoredKey;  // null: none stored
        int nResult;
        const char* szErrorStart;
    };
    // The stored key is looked up by the sender id. No key, a key one letter off and the right key
    // are tried in that order; the successful case comes last so the checks after the loop read
    // its files.
    const Case cases[] = {
        {nullptr, LPROCESS_FAILED, "Unable to load an encrypted recording because encryption key"},
        {"open sesamf", LPROCESS_FAILED, "Unable to load an encrypted file - key is incorrect."},
        {"open sesame", LPROCESS_SUCCEEDED, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szStoredKey ? c.szStoredKey : "no key");
        // A null value stands for no stored key.
        SettingsWriteString(SettingsFile(), "encrypt", "key4711", c.szStoredKey);
        controller.errors.clear();
        EXPECT_EQ(Load(bytes), c.nResult);
        if (c.szErrorStart) {
            ASSERT_EQ(controller.errors.size(), 1u);
            EXPECT_TRUE(controller.errors[0].starts_with(c.szErrorStart)) << controller.errors[0];
            // A refused container writes no record key.
            EXPECT_EQ(Key("file", "senderid"), "<missing>");
        }
    }
    // Errors were cleared at the start of the last case, so this covers only the successful load.
    EXPECT_TRUE(controller.errors.empty());
    EXPECT_EQ(ReadText(szBase + ".txt"), "odd length note");
    EXPECT_EQ(ReadText(szBase + "a.txt"), "12345");
    EXPECT_EQ(ReadText(szBase + "_1.owf"), szTrack);
    EXPECT_EQ(ReadWave(load.szWavPath).samples, ReadWave(szBase + "_1.owf").samples);
}

TEST_F(LoadDctTest, CancelNoticeIsHonouredOnlyWithTheRightKey) {
    DCTKey key;
    ASSERT_TRUE(key.Set("k"));
    DCTHead head = SampleHead(2);
    head.uFlags = DCT_FLAG_CANCEL_NOTICE;

    // Without a key the cancel notice is honoured at once: the load fails and shows no message.
    EXPECT_EQ(Load(BuildContainer(head, {})), LPROCESS_FAILED);
    EXPECT_TRUE(controller.errors.empty());

    // An enciphered notice with no stored key is refused with an error and not honoured.
    EXPECT_EQ(Load(BuildContainer(head, {}, &key)), LPROCESS_FAILED);
    ASSERT_EQ(controller.errors.size(), 1u);
    EXPECT_TRUE(controller.errors[0].starts_with("Unable to load an encrypted recording"));

    SettingsWriteString(SettingsFile(), "encrypt", "key4711", "k");
    controller.errors.clear();
    // With the right key the notice is honoured and, as with the plain one, no record is made.
    EXPECT_EQ(Load(BuildContainer(head, {}, &key)), LPROCESS_FAILED);
    EXPECT_TRUE(controller.errors.empty());
    EXPECT_EQ(Key("file", "senderid"), "<missing>");

    // The plain notice and the keyed one were honoured; the one without a key was not.
    auto notices = target.Of(MAINNOTIFY_RECOVERNOTICE);
    // Each honoured notice is posted with the sender id in wParam and the record number in lParam.
    ASSERT_EQ(notices.size(), 2u);
    for (const auto& notice : notices) {
        EXPECT_EQ(notice.wParam, 4711);
        EXPECT_EQ(notice.lParam, 12);
    }
    EXPECT_TRUE(target.Of(MAINNOTIFY_ADD).empty());
}

TEST_F(LoadDctTest, RefusedContainersGiveTheirMessageBeforeAnyRecordKey) {
    // The tail is a one-byte track count, a 4-byte track length and "track": 10 bytes in all.
    std::vector<uint8_t> good = BuildContainer(SampleHead(1), {"track"});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> newer = good;
    // The first byte is the version, and 4 is past those supported.
    newer[0] = 4;
    std::vector<uint8_t> hugeNotes = good;
    // A notes length beyond the container's size.
    PatchU32(hugeNotes, NotesLengthOffset(SampleHead(1)), uint32_t(good.size() + 1));
    std::vector<uint8_t> noTracks = good;
    noTracks[good.size() - 10] = 0;  // the track count before the track "track"
    DCTHead withAttachment = SampleHead(1);
    withAttachment.szNotes = "";
    withAttachment.attachments = {{"a", ""}};
    std::vector<uint8_t> hugeAttachment = BuildContainer(withAttachment, {"t"});
    // Here the tail is the 4-byte attachment length, its empty content, the count byte, the track
    // length and "t", so the length sits 10 bytes from the end.
    PatchU32(hugeAttachment, hugeAttachment.size() - 10, 0xFFFFFFFF);

    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {longer, "(length error)"},
        {Resized(good, good.size() - 1), "(length error)"},
        {newer, "file version not supported"},
        {hugeNotes, "(notes error)"},
        {noTracks, "(zero channels error)"},
        {hugeAttachment, "(attachment too large)"},
    };
    // Every refusal shows one message naming its cause and writes no record key.
    for (const auto& [bytes, szMessagePart] : cases) {
        SCOPED_TRACE(szMessagePart);
        ExpectRefused(bytes, szMessagePart);
        EXPECT_EQ(Key("file", "senderid"), "<missing>");
    }
    // A refused container posts and sends nothing to the main window.
    EXPECT_TRUE(target.messages.empty());
}

// The load dialog lists a container by what precedes its notes and their start; damage after
// that is for the load to refuse.
TEST_F(LoadDctTest, HeaderReadsFromContainersDamagedAfterTheNotes) {
    DCTHead head = SampleHead(1);
    head.attachments = {{"a", "attached"}};
    // ... its length, "attached", the track count, the track's length, "track".
    std::vector<uint8_t> good = BuildContainer(head, {"track"});
    // The count byte, a 4-byte length and the 5 bytes of "track" make 10.
    size_t uTrackCount = good.size() - 10;
    // The 4-byte attachment length precedes its 8 bytes of "attached".
    size_t uAttachmentLength = uTrackCount - 12;
    auto patched = [&](size_t uOffset, uint32_t uValue) {
        std::vector<uint8_t> bytes = good;
        PatchU32(bytes, uOffset, uValue);
        return bytes;
    };
    std::vector<uint8_t> noTracks = good;
    noTracks[uTrackCount] = 0;
    // In version 0 the notes are followed by the track alone, here an empty one.
    DCTHead notesLast = SampleHead(0);
    std::vector<uint8_t> cutNotes = BuildContainer(notesLast, {""});
    PatchU32(cutNotes, NotesLengthOffset(notesLast), uint32_t(cutNotes.size() + 1));

    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {noTracks, "(zero channels error)"},
        {patched(uAttachmentLength, uint32_t(good.size() + 1)), "(attachment too large)"},
        {patched(uAttachmentLength, 19), "(length error)"},
        {patched(good.size() - 9, 6), "(length error)"},
        {cutNotes, "(notes error)"},
    };
    for (const auto& [bytes, szMessagePart] : cases) {
        SCOPED_TRACE(szMessagePart);
        ExpectRefused(bytes, szMessagePart);

        DCTHeaderSummary summary;
        // The header still reads because it stops at the start of the notes.
        ASSERT_TRUE(DCTLoadHeader(szContainer, summary));
        EXPECT_EQ(summary.uSenderId, 4711u);
        EXPECT_EQ(summary.uPriority, 80);
        EXPECT_EQ(summary.szStrings[1], "sendername value");
        EXPECT_EQ(summary.szNote, head.szNotes);
    }
}

TEST_F(LoadDctTest, MissingContainerFailsSilently) {
    // No container file: the load fails without a message.
    EXPECT_EQ(Process(controller, load), LPROCESS_FAILED);
    EXPECT_TRUE(controller.errors.empty());
}

TEST_F(LoadDctTest, Only32Of33TracksAreExtracted) {
    std::vector<std::string> tracks;
    for (int i = 1; i <= 33; i++) {
        tracks.push_back("track " + std::to_string(i));
    }
    ASSERT_EQ(Load(BuildContainer(SampleHead(1), tracks)), LPROCESS_SUCCEEDED);
    // Only 32 of the 33 tracks become files, and "nowf" says 32.
    EXPECT_EQ(Key("file", "nowf"), "32");
    EXPECT_EQ(ReadText(szBase + "_32.owf"), "track 32");
    EXPECT_FALSE(fs::exists(szBase + "_33.owf"));
}

TEST_F(LoadDctTest, StopDuringExtractionKeepsTheTracksWrittenSoFar) {
    std::string szLong(3 * DCT_BLOCK_BYTES, 'x');
    // The track is three blocks long, so the stop lands after its second block.
    controller.nStopAfter = 2;  // the first track's first two blocks
    EXPECT_EQ(Load(BuildContainer(SampleHead(1), {szLong, "second"})), LPROCESS_STOPPED);
    // The stopped track keeps its first two blocks, and the next track is never started.
    EXPECT_EQ(fs::file_size(szBase + "_1.owf"), 2 * DCT_BLOCK_BYTES);
    EXPECT_FALSE(fs::exists(szBase + "_2.owf"));
    // Progress never goes backwards, even across the stop.
    for (size_t i = 1; i < controller.progress.size(); i++) {
        EXPECT_GE(controller.progress[i], controller.progress[i - 1]);
    }
}

TEST_F(LoadDctTest, SingleTrackIsConvertedWholeEvenAtAnExactMultipleOfTheBlock) {
    // The frame count is a multiple of 8192; every one of the 2 × 2 × 8192 samples must reach the
    // record.
    std::string szTrack = PcmWave(Scratch(), 11025, 2, 2 * 8192);
    ASSERT_EQ(Load(BuildContainer(SampleHead(0), {szTrack})), LPROCESS_SUCCEEDED);
    EXPECT_TRUE(controller.errors.empty());
    WaveContent audio = ReadWave(load.szWavPath);
    EXPECT_EQ(audio.nRate, 11025);
    EXPECT_EQ(audio.nChannels, 2);
    EXPECT_EQ(audio.samples, ReadWave(szBase + "_1.owf").samples);
    EXPECT_EQ(audio.samples.size(), 2u * 2 * 8192);
    // Progress only rises and never passes 1.0.
    for (size_t i = 1; i < controller.progress.size(); i++) {
        EXPECT_GE(controller.progress[i], controller.progress[i - 1]);
        EXPECT_LE(controller.progress[i], 1.0);
    }
}

TEST_F(LoadDctTest, EncryptedGsmTracksBecomeChannelsOfAPcmWave) {
    SettingsWriteString(SettingsFile(), "encrypt", "key4711", "gsm key");
    DCTKey key;
    ASSERT_TRUE(key.Set("gsm key"));
    std::string szLeft = GsmWave(Scratch(), 8000, 8000);
    std::string szRight = GsmWave(Scratch(), 8000, 4000);
    ASSERT_EQ(Load(BuildContainer(SampleHead(2), {szLeft, szRight}, &key)), LPROCESS_SUCCEEDED);
    EXPECT_TRUE(controller.errors.empty());
    WaveContent audio = ReadWave(load.szWavPath);
    WaveContent left = ReadWave(szBase + "_1.owf");
    WaveContent right = ReadWave(szBase + "_2.owf");
    // GSM tracks are decoded, so the record's audio is a PCM wave.
    EXPECT_TRUE(LWaveFile::IsPCMWave(load.szWavPath));
    EXPECT_EQ(audio.nRate, 8000);
    ASSERT_EQ(audio.nChannels, 2);
    ASSERT_EQ(audio.samples.size(), 2 * left.samples.size());
    // The record holds the decoded samples rounded to 16 bits.
    auto pcm = [](int32_t nSample) { return LSampleFrom16(LSampleTo16(nSample)); };
    for (size_t i = 0; i < left.samples.size(); i++) {
        ASSERT_EQ(audio.samples[2 * i], pcm(left.samples[i])) << i;
        // The right track is half as long and is padded with zeros.
        int32_t nRight = i < right.samples.size() ? pcm(right.samples[i]) : 0;
        ASSERT_EQ(audio.samples[2 * i + 1], nRight) << i;
    }
}

TEST_F(LoadDctTest, TracksOfDifferentRatesPlayAtTheRateOfTheLastTrack) {
    std::string szSlow = PcmWave(Scratch(), 8000, 1, 8000);
    std::string szFast = PcmWave(Scratch(), 16000, 2, 4000);  // stereo: its left channel counts
    ASSERT_EQ(Load(BuildContainer(SampleHead(1), {szSlow, szFast})), LPROCESS_SUCCEEDED);
    WaveContent audio = ReadWave(load.szWavPath);
    // The record takes the rate of the last track, 16000.
    EXPECT_EQ(audio.nRate, 16000);
    EXPECT_EQ(audio.nChannels, 2);
    // One second of the first track at the new rate.
    EXPECT_NEAR(double(audio.samples.size()) / 2, 16000, 64);
}

TEST_F(LoadDctTest, MissingCodecStillGivesACompleteRecordWithItsTracks) {
    // A track that is not a wave gives one codec message, but the load still succeeds with the
    // track file and an empty .wav.
    ASSERT_EQ(Load(BuildContainer(SampleHead(1), {"not a wave"})), LPROCESS_SUCCEEDED);
    ASSERT_EQ(controller.errors.size(), 1u);
    EXPECT_TRUE(
        controller.errors[0].starts_with("Unable to open dct or wav file because audio "
                                         "compression codec is not installed"));
    EXPECT_EQ(ReadText(szBase + "_1.owf"), "not a wave");
    EXPECT_TRUE(ReadWave(load.szWavPath).samples.empty());
    EXPECT_EQ(Key("file", "nowf"), "1");
}

TEST_F(LoadDctTest, StopDuringConversionEndsTheLoadAsStopped) {
    std::string szTrack = PcmWave(Scratch(), 8000, 1, 5 * 8192);
    // The track stays under three blocks, so extraction takes three steps before conversion
    // begins.
    ASSERT_LT(szTrack.size(), 3 * DCT_BLOCK_BYTES);
    controller.nStopAfter = 4;  // three extraction blocks, then one conversion block
    EXPECT_EQ(Load(BuildContainer(SampleHead(0), {szTrack})), LPROCESS_STOPPED);
    // A stop during conversion ends the load as stopped and leaves the extracted track whole.
    EXPECT_EQ(ReadText(szBase + "_1.owf"), szTrack);
}

// A dictation whose files cannot all be written, because the disk is full or a name is taken,
// is not loaded: with a missing or cut track, note or attachment the record would be incomplete,
// and an input flagged for deletion would be gone.
TEST_F(LoadDctTest, ExtractionOrConversionThatCannotBeCompletedFailsTheLoad) {
    DCTHead head = SampleHead(1);
    // 36000 bytes of notes fall between the 20000 and 38000 limits below.
    head.szNotes = std::string(36000, 'n');
    head.attachments = {{"letter.doc", "dear sir"}};
    // Two 40046-byte tracks become one 80046-byte stereo .wav.
    std::string szTrack = PcmWave(Scratch(), 8000, 1, 20000);
    // Limits of 20000, 38000 and 60000 each cut one more kind of file: notes of 36000, tracks of
    // 40046, then the 80046-byte audio.
    std::vector<uint8_t> bytes = BuildContainer(head, {szTrack, szTrack});

    struct Case {
        const char* szName;
        // A folder at the destination path keeps that file from being created.
        const char* szTakenName;  // a folder where this file of the record should go
        rlim_t nFileLimit;        // 0: no limit
        int nResult;
        bool bAnnounced;
    } cases[] = {
        {"notes cannot be created", ".txt", 0, LPROCESS_FAILED, false},
        {"attachment cannot be created", "letter.doc", 0, LPROCESS_FAILED, false},
        {"track cannot be created", "_2.owf", 0, LPROCESS_FAILED, true},
        {"audio cannot be created", ".wav", 0, LPROCESS_FAILED, true},
        {"notes cut by a full disk", nullptr, 20000, LPROCESS_FAILED, false},
        {"track cut by a full disk", nullptr, 38000, LPROCESS_FAILED, true},
        {"audio cut by a full disk", nullptr, 60000, LPROCESS_FAILED, true},
        {"room for everything", nullptr, 200000, LPROCESS_SUCCEEDED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        // Each case starts from an empty Current folder.
        fs::remove_all(CurrentFolder());
        fs::create_directories(CurrentFolder());
        target.messages.clear();
        if (c.szTakenName) {
            fs::create_directory(szBase + c.szTakenName);
        }
        WriteText(szContainer, std::string(bytes.begin(), bytes.end()));
        std::optional<FileSizeLimit> limit;
        if (c.nFileLimit > 0) {
            limit.emplace(c.nFileLimit);
        }
        int nResult = Process(controller, load);
        // The limit is lifted before the checks so the test's own file reads are not limited.
        limit.reset();
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(target.Of(MAINNOTIFY_ADD).size(), c.bAnnounced ? 1u : 0u);
        if (nResult == LPROCESS_FAILED) {
            // The record's .dat is the caller's to delete; what stood in the way stays.
            std::vector<std::string> kept = {"00000007.dat"};
            if (c.szTakenName) {
                kept.push_back(std::string("00000007") + c.szTakenName);
                std::sort(kept.begin(), kept.end());
            }
            EXPECT_EQ(CurrentNames(), kept);
        }
    }
    // The last case had room for everything, so its files are complete.
    EXPECT_EQ(ReadText(szBase + "_2.owf"), szTrack);
    EXPECT_EQ(ReadWave(load.szWavPath).samples.size(), 2u * 20000);
}

// The incoming loader asks for every input to be deleted after loading: a container that could
// not be written out must survive, and no record may claim it.
TEST_F(LoadDctTest, FlaggedContainerIsKeptWhenTheDiskIsFull) {
    std::string szTrack = PcmWave(Scratch(), 8000, 1, 20000);
    std::vector<uint8_t> bytes = BuildContainer(SampleHead(1), {szTrack});
    WriteText(szContainer, std::string(bytes.begin(), bytes.end()));
    LoadListItem item;
    // true asks for the container to be deleted after loading.
    ASSERT_TRUE(MakeLoadListItem(szContainer, true, item));
    int nResult;
    {
        // Half a track's size is too small for the track, so the load fails; the scope ends the
        // limit before the checks.
        FileSizeLimit limit(szTrack.size() / 2);
        nResult = Process(controller, item);
    }
    EXPECT_EQ(nResult, LPROCESS_FAILED);
    // No loaded record names the container, and its .dat is gone.
    EXPECT_TRUE(LoadedRecordsOf(szContainer).empty());
    EXPECT_FALSE(fs::exists(load.szDatPath));
    // The container is kept unchanged in the rejected folder.
    std::string szKept = ReadText(RejectedFolder() + "/incoming.dct");
    EXPECT_EQ(szKept, std::string(bytes.begin(), bytes.end()));
}

// A record that failed to load is deleted, and with it every file its load made: nothing would
// ever find them again. A file that was in the folder before stays as it was.
TEST_F(LoadDctTest, FailedLoadLeavesNoFileBehind) {
    DCTHead head = SampleHead(1);
    head.attachments = {{"letter.doc", "dear sir"}};
    // 40044 bytes of track become an 80044-byte 16-bit .wav.
    int32_t nFrames = 40000;
    std::string szScratch = Scratch();
    std::string szTrack =
        WaveBytes(szScratch, LWaveFile::OpenSinkPCM(szScratch, 8000, 0, 8, 1), nFrames);
    DCTKey key;
    ASSERT_TRUE(key.Set("right"));
    // A stored key that differs from the container's key.
    SettingsWriteString(SettingsFile(), "encrypt", "key4711", "wrong");
    DCTHead encrypted = head;
    encrypted.uVersion = 2;
    DCTHead cancel = head;
    cancel.uFlags = DCT_FLAG_CANCEL_NOTICE;

    struct Case {
        const char* szName;
        std::vector<uint8_t> bytes;
        rlim_t nFileLimit;  // 0: no limit
    } cases[] = {
        {"audio cut by a full disk", BuildContainer(head, {szTrack}), 60000},
        {"wrong key", BuildContainer(encrypted, {szTrack}, &key), 0},
        {"cancel notice", BuildContainer(cancel, {szTrack}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        fs::remove_all(CurrentFolder());
        fs::create_directories(CurrentFolder());
        // A file already in the folder must survive each failed load untouched.
        WriteText(CurrentFolder() + "/unrelated.doc", "kept");
        WriteText(szContainer, std::string(c.bytes.begin(), c.bytes.end()));
        LoadListItem item;
        // false: the container is not flagged for deletion.
        ASSERT_TRUE(MakeLoadListItem(szContainer, false, item));
        std::optional<FileSizeLimit> limit;
        if (c.nFileLimit > 0) {
            limit.emplace(c.nFileLimit);
        }
        int nResult = Process(controller, item);
        limit.reset();
        EXPECT_EQ(nResult, LPROCESS_FAILED);
        // Every file the failed load made is gone; only the file from before remains.
        EXPECT_EQ(CurrentNames(), std::vector<std::string>{"unrelated.doc"});
        EXPECT_EQ(ReadText(CurrentFolder() + "/unrelated.doc"), "kept");
    }
    // The limit let the tracks through: the load failed at the audio.
    EXPECT_LT(szTrack.size(), cases[0].nFileLimit);
    // Only the audio case got far enough to announce its record; the wrong key and the cancel
    // notice fail before that.
    EXPECT_EQ(target.Of(MAINNOTIFY_ADD).size(), 1u);
}

TEST_F(LoadDctTest, HeaderSummaryReadsWithoutKeyAndCutsTheNote) {
    DCTKey key;
    ASSERT_TRUE(key.Set("k"));
    DCTHead head = SampleHead(2);
    head.szNotes = std::string(300, 'n');
    DCTHeaderSummary summary;

    WriteText(szContainer, "");
    // An empty file and a missing file both fail to read.
    EXPECT_FALSE(DCTLoadHeader(szContainer, summary));
    EXPECT_FALSE(DCTLoadHeader(env.data() + "/missing.dct", summary));

    std::vector<uint8_t> plain = BuildContainer(head, {"t"});
    WriteText(szContainer, std::string(plain.begin(), plain.end()));
    ASSERT_TRUE(DCTLoadHeader(szContainer, summary));
    EXPECT_EQ(summary.uSenderId, 4711u);
    EXPECT_EQ(summary.uNumber, 12u);
    EXPECT_EQ(summary.uDate, 1700000000u);
    EXPECT_EQ(summary.uPriority, 80);
    EXPECT_FALSE(summary.bEncrypted);
    EXPECT_EQ(summary.szStrings[0], "name value");
    // The note is cut to its first 255 bytes.
    EXPECT_EQ(summary.szNote, std::string(255, 'n'));

    std::vector<uint8_t> enciphered = BuildContainer(head, {"t"}, &key);
    WriteText(szContainer, std::string(enciphered.begin(), enciphered.end()));
    ASSERT_TRUE(DCTLoadHeader(szContainer, summary));
    EXPECT_TRUE(summary.bEncrypted);
    // Without a key the note shows as "Encrypted", while the strings are still read.
    EXPECT_EQ(summary.szNote, "Encrypted");
    EXPECT_EQ(summary.szStrings[1], "sendername value");

    // A cut through a two-byte sequence drops its first byte; a Windows-1252 note converts.
    const std::pair<std::string, std::string> notes[] = {
        {std::string(254, 'n') + "\xC3\xA9", std::string(254, 'n')},
        {"caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto& [szStored, szShown] : notes) {
        DCTHead noted = SampleHead(1);
        noted.szNotes = szStored;
        std::vector<uint8_t> bytes = BuildContainer(noted, {"t"});
        WriteText(szContainer, std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(DCTLoadHeader(szContainer, summary));
        EXPECT_EQ(summary.szNote, szShown);
    }

    head.uFlags = DCT_FLAG_CANCEL_NOTICE;
    std::vector<uint8_t> cancel = BuildContainer(head, {});
    WriteText(szContainer, std::string(cancel.begin(), cancel.end()));
    ASSERT_TRUE(DCTLoadHeader(szContainer, summary));
    // A cancel notice reads as "Cancel Notice" with date 0.
    EXPECT_EQ(summary.szStrings[0], "Cancel Notice");
    EXPECT_EQ(summary.uDate, 0u);
}

}  // namespace
