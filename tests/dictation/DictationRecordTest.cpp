/*
 * Tests record text coding and the files of a dictation. The RecordText tests cover reading record
 * bytes as UTF-8 or Windows-1252, writing text back as Windows-1252 only when it reads back the
 * same, cutting at a letter boundary and case-blind comparison. The DictationRecord tests cover
 * record names, companion file names, and priority, duration and local time texts. RecordFilesTest
 * works in a scratch folder and checks which files belong to a record, deleting, moving, notes
 * files, previews and purging old files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "dictation/DictationRecord.h"
#include "dictation/ListFixture.h"
#include "dictation/RecordText.h"
#include "runtime/FileHelpers.h"

namespace {

using listtest::ReadBytes;
using listtest::WriteBytes;
namespace fs = std::filesystem;

TEST(RecordText, Utf8IsKeptAndOtherBytesAreWindows1252) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain", "plain"},
        {"Ren\xC3\xA9", "Ren\xC3\xA9"},                                          // UTF-8 é stays
        {"Ren\xE9", "Ren\xC3\xA9"},                                              // Windows-1252 é
        {"\x80 \x93quoted\x94", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"},  // € “ ”
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // overlong '/' is not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate is not UTF-8
        {"\x81", "\xC2\x81"},                              // undefined byte keeps its value
    };
    for (const auto& c : cases) {
        // Valid UTF-8 is returned as is, and other bytes are read as Windows-1252. The overlong
        // and surrogate cases show that byte runs merely shaped like UTF-8 are converted too.
        EXPECT_EQ(TextFromRecordBytes(c.bytes), c.text) << c.bytes;
    }
}

TEST(RecordText, Windows1252HasABytePerLetterOfItsCodePageAndNoOther) {
    // A text fits only when every letter has a Windows-1252 byte. C1 controls fit only for the
    // bytes Windows-1252 leaves undefined, and invalid UTF-8, including text already in
    // Windows-1252, is refused.
    const struct {
        const char* label;
        std::string text;
        bool fits;
        std::string bytes;
    } cases[] = {
        {"empty", "", true, ""},
        {"ASCII", "Memo 12\r\n", true, "Memo 12\r\n"},
        {"Latin-1", "Ren\xC3\xA9 \xC3\x84\xC3\x9F\xC3\xBF\xC2\xA0", true,
         "Ren\xE9 \xC4\xDF\xFF\xA0"},
        {"euro", "\xE2\x82\xAC", true, "\x80"},
        {"low quote", "\xE2\x80\x9E", true, "\x84"},
        {"trade mark", "\xE2\x84\xA2", true, "\x99"},
        {"S caron, Y diaeresis", "\xC5\xA0\xC5\xB8", true, "\x8A\x9F"},
        {"undefined byte's control", "\xC2\x81\xC2\x9D", true, "\x81\x9D"},
        {"other C1 control", "a\xC2\x80", false, "unchanged"},
        {"L stroke", "\xC5\x81owicz", false, "unchanged"},
        {"emoji", "Call \xF0\x9F\x98\x80", false, "unchanged"},
        {"Windows-1252 already", "Ren\xE9", false, "unchanged"},
        {"cut sequence", "Ren\xC3", false, "unchanged"},
        {"overlong", "\xC0\xAF", false, "unchanged"},
    };
    for (const auto& c : cases) {
        // Starting from a marker shows that a failing conversion leaves the output untouched.
        std::string out = "unchanged";
        EXPECT_EQ(Utf8ToWindows1252(c.text, out), c.fits) << c.label;
        EXPECT_EQ(out, c.bytes) << c.label;
    }
}

TEST(RecordText, Windows1252IsTheReverseOfReadingIt) {
    std::string everyByte;
    // Every byte value except zero goes through both conversions and must come back unchanged.
    for (int byte = 1; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    std::string out;
    ASSERT_TRUE(Utf8ToWindows1252(Windows1252ToUtf8(everyByte), out));
    EXPECT_EQ(out, everyByte);
}

TEST(RecordText, ContainerBytesAreWindows1252WhereTheyReadBackTheSame) {
    const size_t whole = std::string::npos;
    // Text is written as Windows-1252 only if reading those bytes back gives the same text;
    // otherwise the UTF-8 bytes are kept. The limit is a byte count that never splits a letter:
    // "abc" plus two two-byte letters with limit 4 gives "abc" and one Windows-1252 byte.
    const struct {
        const char* label;
        std::string text;
        size_t limit;
        std::string bytes;
    } cases[] = {
        {"ASCII", "Memo", whole, "Memo"},
        {"Latin-1", "M\xC3\xBCller", whole, "M\xFCller"},
        {"0x80-0x9F range", "\xE2\x80\x9EOffer\xE2\x80\x9C \xE2\x82\xAC", whole,
         "\x84Offer\x93 \x80"},
        {"letter outside", "M\xC3\xBCller \xC5\x81", whole, "M\xC3\xBCller \xC5\x81"},
        {"emoji", "\xF0\x9F\x98\x80", whole, "\xF0\x9F\x98\x80"},
        {"Windows-1252 bytes that form UTF-8", "\xC3\x83\xC2\xA9", whole, "\xC3\x83\xC2\xA9"},
        {"Windows-1252 already", "\x84Zitat\x93 M\xFCller", whole, "\x84Zitat\x93 M\xFCller"},
        {"cut Windows-1252", "abc\xC3\xA9\xC3\xA9", 4, "abc\xE9"},
        {"cut before a letter outside", "ab\xC5\x81", 3, "ab"},
        {"cut Windows-1252 already", "\xE9\xE9\xE9", 2, "\xE9\xE9"},
        // "Ã©ÿ" is no UTF-8 in Windows-1252, but its first two bytes are: "é".
        {"cut that would form UTF-8", "\xC3\x83\xC2\xA9\xC3\xBF", 2, "\xC3\x83"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordBytesFromText(c.text, c.limit), c.bytes) << c.label;
        // Whatever bytes are chosen, reading them back must give the same text as reading the
        // input.
        EXPECT_EQ(TextFromRecordBytes(RecordBytesFromText(c.text)), TextFromRecordBytes(c.text))
            << c.label;
    }
}

TEST(RecordText, CutNeverSplitsALetterAndCompareIgnoresCase) {
    // A two-byte letter does not fit in a third byte, so the cut stops before it; a three-byte
    // letter with limit 2 leaves nothing.
    EXPECT_EQ(CutUtf8("ab\xC3\xA9", 3), "ab");
    EXPECT_EQ(CutUtf8("ab\xC3\xA9", 4), "ab\xC3\xA9");
    EXPECT_EQ(CutUtf8("\xE2\x82\xAC"
                      "x",
                      2),
              "");
    EXPECT_TRUE(EqualsNoCase("/In/File.WAV", "/in/file.wav"));
    EXPECT_FALSE(EqualsNoCase("/in/file.wav", "/in/file.wa"));
    EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
}

TEST(DictationRecord, NamesTextsAndKeys) {
    // Names keep the last eight decimal digits, zero padded: 123456789 gives 23456789, and
    // 100000000 gives eight zeros.
    EXPECT_EQ(RecordFileName(1), "00000001.dat");
    EXPECT_EQ(RecordFileName(123456789), "23456789.dat");
    EXPECT_EQ(RecordFileName(100000000), "00000000.dat");
    // The companion name is the .dat path without ".dat", followed directly by the suffix with no
    // separator.
    EXPECT_EQ(RecordCompanion("/d/Current/00000007.dat", ".wav"), "/d/Current/00000007.wav");
    EXPECT_EQ(RecordCompanion("/d/Current/00000007.dat", "letter.doc"),
              "/d/Current/00000007letter.doc");

    // Priorities of 75 and up read High, 34 to 74 read Normal, and 33 and below read Low.
    const struct {
        int priority;
        const char* text;
    } priorities[] = {{100, "High"},  {75, "High"}, {74, "Normal"},
                      {34, "Normal"}, {33, "Low"},  {0, "Low"}};
    for (const auto& p : priorities) {
        EXPECT_STREQ(PriorityText(p.priority), p.text) << p.priority;
    }
    // For priority 50 the key lies 43200 below the time given.
    EXPECT_EQ(ArrivalKey(100000, 50), 100000 - 43200);
    EXPECT_EQ(StatusListText(2, 3), "List 2 of 3");
    // Durations show minutes and whole seconds with the milliseconds dropped: 61999 ms is 61 s,
    // "01:01", and 5999000 ms is 5999 s, "99:59".
    EXPECT_EQ(DurationText(0), "00:00");
    EXPECT_EQ(DurationText(61999), "01:01");
    EXPECT_EQ(DurationText(5999000), "99:59");
}

TEST(DictationRecord, LocalDateTimeAndRecordingStart) {
    // The texts use local time, so TZ is set and tzset called before the checks, and TZ is left on
    // UTC at the end.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(RecordDateText(kRecordMissingDate), "1970-01-04");
    EXPECT_EQ(RecordTimeText(1700000000), "22:13:20");
    EXPECT_EQ(RecordDateText(1700000000), "2023-11-14");
    // The recording start is seconds since local midnight in tenths: 22:13:20 is 80000 s, so the
    // result is 800000.
    EXPECT_EQ(RecordingStartTenths(1700000000), (22 * 3600 + 13 * 60 + 20) * 10);
    setenv("TZ", "EST5", 1);
    tzset();
    // With a zone five hours behind UTC, the same instant reads 17:13:20.
    EXPECT_EQ(RecordTimeText(1700000000), "17:13:20");
    setenv("TZ", "UTC", 1);
    tzset();
}

class RecordFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps concurrent runs apart, and remove_all clears anything
        // left from an earlier run.
        folder = fs::temp_directory_path() / ("orvanta-files-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    void Touch(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            // Each file holds its own name, so after a move its content tells which file it was.
            WriteBytes(folder / name, name);
        }
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator yields no set order, so the names are sorted before comparing.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder;
};

// Each way of finding a dictation's files: the folder read per record, and one listing
// shared by a command, which must lose the names of what went.
TEST_F(RecordFilesTest, FilesOfADictationLeaveOtherBaseNamesWithTheSamePrefix) {
    // Another record, the record "WelcomeBack" with its files, and the lock file must remain. The
    // shared listing at the end matches this list without the lock file.
    const std::vector<std::string> left{".Welcome.dat.lock", "00000002.dat",
                                        "00000002.wav",      "WelcomeBack.dat",
                                        "WelcomeBack.wav",   "WelcomeBackmemo.doc"};
    for (const bool bShared : {false, true}) {
        SCOPED_TRACE(bShared ? "shared listing" : "folder read per record");
        Touch({"Welcome.dat", "Welcome.wav", "Welcome.txt", "Welcomeletter.doc", "WelcomeBack.dat",
               "WelcomeBack.wav", "WelcomeBackmemo.doc", ".Welcome.dat.lock", "00000001.dat",
               "00000001.wav", "00000001letter.doc", "00000002.dat", "00000002.wav"});
        const std::string welcome = (folder / "Welcome.dat").string();
        const std::string first = (folder / "00000001.dat").string();
        std::vector<std::string> names = FolderFileNames(folder.string());
        EXPECT_EQ(RecordFiles(welcome), RecordFilesAmong(welcome, names));
        // Welcome's four files are its .dat, .wav, .txt and "Welcomeletter.doc". Names starting
        // with "WelcomeBack" belong to that record, which has its own .dat.
        EXPECT_EQ(RecordFiles(welcome).size(), 4u);

        if (bShared) {
            // The shared listing must lose each deleted name, so the next record and
            // FolderRecordsAmong see only what is still on disk.
            DeleteRecordFiles(welcome, names);
            DeleteRecordFiles(first, names);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, std::vector<std::string>(left.begin() + 1, left.end()));
            EXPECT_EQ(FolderRecordsAmong(folder.string(), names), FolderRecords(folder.string()));
        } else {
            DeleteRecordFiles(welcome);
            DeleteRecordFiles(first);
        }
        EXPECT_EQ(Names(), left);
        // The folder is emptied and refilled so the second pass starts from the same files.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
}

TEST_F(RecordFilesTest, MoveReplacesFilesOfTheSameNameInTheTarget) {
    Touch({"00000003.dat", "00000003.wav", "00000003a.doc", "00000004.dat"});
    const fs::path done = folder / "Done";
    fs::create_directories(done);
    WriteBytes(done / "00000003.wav", "old");

    // The later check shows this listing has no "Done" entry, so it holds files only.
    std::vector<std::string> names = FolderFileNames(folder.string());
    // All three files of record 3 move, the existing "Done/00000003.wav" is replaced, and their
    // names leave the listing.
    MoveRecordFiles((folder / "00000003.dat").string(), done.string(), names);
    EXPECT_EQ(Names(), (std::vector<std::string>{"00000004.dat", "Done"}));
    EXPECT_EQ(names, std::vector<std::string>{"00000004.dat"});
    EXPECT_EQ(ReadBytes(done / "00000003.wav"), "00000003.wav");
    EXPECT_TRUE(fs::exists(done / "00000003a.doc"));
}

TEST_F(RecordFilesTest, NotesRoundTripWithTheirZeroByte) {
    const fs::path txt = folder / "00000001.txt";
    const std::string text = "Dear Sir,\r\nthank you \xE2\x80\x93 regards";
    // WriteNotes appends one zero byte. ReadNotes stops at the first zero byte, so "trailing" is
    // dropped below, and it reads non-UTF-8 bytes as Windows-1252.
    ASSERT_TRUE(WriteNotes(txt.string(), text));
    EXPECT_EQ(ReadBytes(txt), text + std::string(1, '\0'));
    EXPECT_EQ(ReadNotes(txt.string()), text);

    WriteBytes(txt, std::string("Caf\xE9 \x96 ok\0trailing", 17));
    EXPECT_EQ(ReadNotes(txt.string()), "Caf\xC3\xA9 \xE2\x80\x93 ok");
    // A missing file reads as empty.
    EXPECT_EQ(ReadNotes((folder / "missing.txt").string()), "");
}

TEST_F(RecordFilesTest, NotesPreviewBlanksControlsAndStopsAt127Bytes) {
    const fs::path txt = folder / "n.txt";
    WriteBytes(txt, "line one\r\nline\ttwo");
    // Each control character becomes a space, so "\r\n" gives two spaces.
    EXPECT_EQ(NotesPreview(txt.string()), "line one  line two");

    WriteBytes(txt, std::string(126, 'x') + "\xC3\xA9" + "tail");
    // 126 bytes plus a two-byte letter exceed 127, so the preview ends before the letter instead
    // of splitting it.
    EXPECT_EQ(NotesPreview(txt.string()), std::string(126, 'x'));

    WriteBytes(txt, std::string("Ren\xE9\n", 5));
    // Windows-1252 text comes back as UTF-8, and the newline as a space.
    EXPECT_EQ(NotesPreview(txt.string()), "Ren\xC3\xA9 ");
    EXPECT_EQ(NotesPreview((folder / "missing.txt").string()), "");
}

TEST_F(RecordFilesTest, PurgeDeletesFilesOlderThanTheDaysInFileTimeUnits) {
    Touch({"old.wav", "recent.wav", ".hidden"});
    const auto now = std::chrono::system_clock::now();
    const auto age = [&](std::chrono::hours hours) {
        return std::chrono::file_clock::from_sys(now - hours);
    };
    // Write times are set relative to now, and the same now goes to the purge, so 31 days is past
    // a 30-day limit and 29 days is not.
    fs::last_write_time(folder / "old.wav", age(std::chrono::hours(24 * 31)));
    fs::last_write_time(folder / "recent.wav", age(std::chrono::hours(24 * 29)));
    fs::last_write_time(folder / ".hidden", age(std::chrono::hours(24 * 400)));
    const std::time_t nowSeconds = std::chrono::system_clock::to_time_t(now);

    // A day count of zero or less deletes nothing.
    PurgeDoneFolder(folder.string(), 0, nowSeconds);
    PurgeDoneFolder(folder.string(), -3, nowSeconds);
    EXPECT_EQ(Names().size(), 3u);

    PurgeDoneFolder(folder.string(), 30, nowSeconds);
    // A name starting with a dot is kept even when it is far older than the limit.
    EXPECT_EQ(Names(), (std::vector<std::string>{".hidden", "recent.wav"}));
}

TEST(DictationRecord, FileTimeHighUnits) {
    // 2^32 x 100 ns is about 429.5 s; the Unix epoch is 116444736000000000 in file time.
    EXPECT_EQ(FileTimeHigh(0), 116444736000000000ULL >> 32);
    // A day is 86400 s, about 201.2 units of 429.5 s, so the high word grows by 201 between these
    // two times.
    EXPECT_EQ(FileTimeHigh(86400) - FileTimeHigh(0), 201u);
}

}  // namespace
