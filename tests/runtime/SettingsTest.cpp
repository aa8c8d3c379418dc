/*
 * Checks the ini reader and writer behind the settings: how integers, booleans, positions and
 * decibel levels are stored and parsed, where long strings are cut, which lines a read accepts,
 * and how a write edits, deletes or refuses keys while keeping the rest of the file. Further tests
 * cover the list helpers, permissions and symbolic links, and increments from threads and from a
 * forked process that must never be lost.
 */
#include "runtime/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace {

struct IntCase {
    const char* stored;
    int def;
    int expected;
};

// A read takes the leading decimal number: 12abc, 12 34 and 3.9 stop at the first non-digit. Text
// without digits, such as abc or a lone minus, gives 0 rather than the default; among stored
// values only an empty one gives the default. Overflow clamps to INT_MAX or INT_MIN.
TEST(SettingsFormats, IntegersReadTheLeadingNumber) {
    const IntCase cases[] = {
        {"42", 7, 42},
        {"-42", 7, -42},
        {"+5", 7, 5},
        {"12abc", 7, 12},
        {"12 34", 7, 12},
        {"abc", 7, 0},
        {"", 7, 7},
        {"-", 7, 0},
        {"007", 7, 7},
        {"99999999999", 7, INT_MAX},
        {"-99999999999", 7, INT_MIN},
        {"3.9", 7, 3},
    };
    TempFolder dir;
    std::string ini = dir / "a.ini";
    for (const IntCase& c : cases) {
        WriteText(ini, std::string("[s]\nk=") + c.stored + "\n");
        EXPECT_EQ(SettingsReadInt(ini, "s", "k", c.def), c.expected) << "stored " << c.stored;
    }
    // A missing key or a missing file gives the default.
    EXPECT_EQ(SettingsReadInt(ini, "s", "missing", -3), -3);
    EXPECT_EQ(SettingsReadInt(dir / "none.ini", "s", "k", 11), 11);
}

TEST(SettingsFormats, IntegersAreWrittenInDecimal) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    for (int value : {0, 1, -1, 256, INT_MAX, INT_MIN}) {
        ASSERT_TRUE(SettingsWriteInt(ini, "s", "k", value));
        EXPECT_EQ(SettingsReadString(ini, "s", "k"), std::to_string(value));
        EXPECT_EQ(SettingsReadInt(ini, "s", "k", 5), value);
    }
}

struct BoolCase {
    const char* stored;  // nullptr: key missing
    bool def;
    bool expected;
};

// Only a value starting with a lower-case t reads true, so tru and t do and True, TRUE, 1 and yes
// don't. A present but empty value reads false even with default true; the default applies only
// when the key is missing.
TEST(SettingsFormats, BooleansAreTrueOnALowerCaseT) {
    const BoolCase cases[] = {
        {"true", false, true}, {"false", true, false},  {"True", true, false},
        {"tru", false, true},  {"t", false, true},      {"TRUE", true, false},
        {"1", true, false},    {"", true, false},       {"yes", true, false},
        {nullptr, true, true}, {nullptr, false, false},
    };
    TempFolder dir;
    std::string ini = dir / "a.ini";
    for (const BoolCase& c : cases) {
        WriteText(ini, c.stored ? std::string("[s]\nb=") + c.stored + "\n" : "[s]\n");
        EXPECT_EQ(SettingsReadBool(ini, "s", "b", c.def), c.expected)
            << "stored " << (c.stored ? c.stored : "(missing)") << " default " << c.def;
    }
    ASSERT_TRUE(SettingsWriteBool(ini, "s", "b", true));
    EXPECT_EQ(SettingsReadString(ini, "s", "b"), "true");
    ASSERT_TRUE(SettingsWriteBool(ini, "s", "b", false));
    EXPECT_EQ(SettingsReadString(ini, "s", "b"), "false");
}

struct PositionCase {
    long ms;
    const char* text;
};

// Hours have no upper width, so 360000000 ms is 100:00:00.000; minutes and seconds take two digits
// and milliseconds three. A negative time is its magnitude with a leading minus, as -1500 gives
// -0:00:01.500, and each text reads back to the same ms.
TEST(SettingsFormats, PositionsAreWrittenAsHoursMinutesSecondsMilliseconds) {
    const PositionCase cases[] = {
        {0, "0:00:00.000"},
        {3723500, "1:02:03.500"},  // one hour, two minutes, three and a
                                   // half seconds
        {-1500, "-0:00:01.500"},
        {59999, "0:00:59.999"},
        {360000000, "100:00:00.000"},
        {-3723500, "-1:02:03.500"},
    };
    TempFolder dir;
    std::string ini = dir / "a.ini";
    for (const PositionCase& c : cases) {
        EXPECT_EQ(SettingsFormatPosition(c.ms), c.text);
        ASSERT_TRUE(SettingsWritePosition(ini, "s", "p", c.ms));
        EXPECT_EQ(SettingsReadString(ini, "s", "p"), c.text);
        EXPECT_EQ(SettingsReadPosition(ini, "s", "p", 77), c.ms) << c.text;
    }
}

struct ParseCase {
    const char* text;
    long ms;
};

// Colon-separated fields count from the right as seconds, minutes and hours, so 62:03 is 3723 s
// and 1: is one minute. The fraction takes its first three digits, .05 being 50 ms and .0059 being
// 5 ms. A minus anywhere makes the whole time negative, and trailing text such as x is ignored.
TEST(SettingsFormats, PositionsAreParsedFieldByField) {
    const ParseCase cases[] = {
        {"1:02:03.5", 3723500},
        {"1:02:03.500", 3723500},
        {"1:02:03.05", 3723050},
        {"1:02:03.005", 3723005},
        {"1:02:03.0059", 3723005},
        {"62:03", 3723000},
        {"3723", 3723000},
        {"-0:00:01.5", -1500},
        {"0:00:01.5-", -1500},
        {"0:0-0:01", -1000},
        {".25", 250},
        {"1:", 60000},
        {"abc", 0},
        {"0:01:00x", 60000},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(SettingsParsePosition(c.text), c.ms) << c.text;
    }
    TempFolder dir;
    std::string ini = dir / "a.ini";
    EXPECT_EQ(SettingsReadPosition(ini, "s", "p", 1234), 1234);
    WriteText(ini, "[s]\np=\n");
    EXPECT_EQ(SettingsReadPosition(ini, "s", "p", 1234), 1234);
}

struct LevelCase {
    int db;
    const char* text;
};

// Levels run from -126 to 127 dB; -127 and below are written --dB, and anything above 127 is
// clamped to 127.
TEST(SettingsFormats, LevelsAreWrittenInDecibels) {
    const LevelCase cases[] = {
        {0, "0dB"},       {-6, "-6dB"},   {12, "12dB"},   {127, "127dB"},
        {-126, "-126dB"}, {-127, "--dB"}, {-200, "--dB"}, {300, "127dB"},
    };
    TempFolder dir;
    std::string ini = dir / "a.ini";
    for (const LevelCase& c : cases) {
        EXPECT_EQ(SettingsFormatLevel(c.db), c.text);
        ASSERT_TRUE(SettingsWriteLevel(ini, "s", "l", c.db));
        EXPECT_EQ(SettingsReadString(ini, "s", "l"), c.text);
    }
}

struct LevelParseCase {
    const char* text;
    int db;
};

// Digits are gathered wherever they stand and other characters are skipped, so 1-2 is -12 and - 6
// dB is -6. A single minus negates; in these cases two minus signs, as in --dB and -1-2dB, give
// -127, and results are clamped to -127..127, as -200dB and 300dB show.
TEST(SettingsFormats, LevelsAreParsedDigitByDigit) {
    const LevelParseCase cases[] = {
        {"--dB", -127},   {"-6dB", -6},     {"6dB", 6},     {"-126dB", -126},
        {"-127dB", -127}, {"-200dB", -127}, {"300dB", 127}, {"-1-2dB", -127},
        {"1-2", -12},     {"dB", 0},        {"- 6 dB", -6}, {"12", 12},
    };
    for (const LevelParseCase& c : cases) {
        EXPECT_EQ(SettingsParseLevel(c.text), c.db) << c.text;
    }
    TempFolder dir;
    std::string ini = dir / "a.ini";
    EXPECT_EQ(SettingsReadLevel(ini, "s", "l", -15), -15);
    WriteText(ini, "[s]\nl=--dB\n");
    EXPECT_EQ(SettingsReadLevel(ini, "s", "l", 0), -127);
}

// Values are cut at 259 bytes. The cut backs off to 258 bytes when byte 259 would fall inside a
// two-byte UTF-8 character, while bytes that form no valid UTF-8 sequence are cut at 259 exactly.
TEST(SettingsStrings, LongValuesAreCutAt259Bytes) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    std::string longValue(300, 'x');
    ASSERT_TRUE(SettingsWriteString(ini, "s", "k", longValue));
    EXPECT_EQ(SettingsReadString(ini, "s", "k"), std::string(259, 'x'));
    // A cut never splits a UTF-8 sequence: "é" is two bytes.
    std::string accented = std::string(258, 'a') + "\xC3\xA9" + "b";
    ASSERT_TRUE(SettingsWriteString(ini, "s", "k", accented));
    EXPECT_EQ(SettingsReadString(ini, "s", "k"), std::string(258, 'a'));
    // Windows-1252 text is cut where asked.
    std::string latin = std::string(258, 'a') + "\xE9\xE9\xE9";
    ASSERT_TRUE(SettingsWriteString(ini, "s", "k", latin));
    EXPECT_EQ(SettingsReadString(ini, "s", "k").size(), 259u);
    EXPECT_EQ(SettingsReadString(ini, "s", "missing", "dflt"), "dflt");
}

// Surrounding spaces and CRLF endings are trimmed, and section names inside brackets and keys
// before the equals sign match without regard to case. Lines starting with a semicolon are
// comments, lines before any section or without an equals sign are ignored, and the first matching
// key wins, 40 over the later 30.
TEST(SettingsReading, FollowsThePrivateProfileRules) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    WriteText(ini,
              "orphan=before any section\r\n"
              "; comment=not a key\r\n"
              "  [ Settings ]  \r\n"
              "  SlowSpeed   =   40   \r\n"
              ";slowspeed=10\r\n"
              "slowspeed=30\r\n"
              "novalue\r\n"
              "empty=\r\n"
              "[other]\r\n"
              "slowspeed=20\r\n"
              "[settings]\r\n"
              "second=only in the second section\r\n");
    EXPECT_EQ(SettingsReadInt(ini, "settings", "slowspeed", 0), 40);
    EXPECT_EQ(SettingsReadInt(ini, "SETTINGS", "SLOWSPEED", 0), 40);
    EXPECT_EQ(SettingsReadInt(ini, "other", "slowspeed", 0), 20);
    // A present empty value reads as empty, unlike a key without an equals sign, which gives the
    // default.
    EXPECT_EQ(SettingsReadString(ini, "settings", "empty", "d"), "");
    EXPECT_EQ(SettingsReadString(ini, "settings", "novalue", "d"), "d");
    EXPECT_EQ(SettingsReadString(ini, "settings", "orphan", "d"), "d");
    EXPECT_EQ(SettingsReadString(ini, "settings", "; comment", "d"), "d");
    // Only the first section of a name counts.
    EXPECT_EQ(SettingsReadString(ini, "settings", "second", "d"), "d");
}

// A changed value stays in place with the stored spelling SlowSpeed, a new key goes after the
// section's last key and before its blank line, and a new section goes at the end; added lines
// copy the file's CRLF endings.
TEST(SettingsWriting, KeepsTheRestOfTheFile) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    WriteText(ini, "; top comment\r\n[Settings]\r\nSlowSpeed=40\r\n\r\n[other]\r\nx=1\r\n");
    ASSERT_TRUE(SettingsWriteInt(ini, "settings", "slowspeed", 45));
    ASSERT_TRUE(SettingsWriteInt(ini, "settings", "fastspeed", 150));
    ASSERT_TRUE(SettingsWriteInt(ini, "new", "y", 2));
    EXPECT_EQ(ReadText(ini),
              "; top comment\r\n[Settings]\r\nSlowSpeed=45\r\nfastspeed=150\r\n\r\n"
              "[other]\r\nx=1\r\n[new]\r\ny=2\r\n");
}

TEST(SettingsWriting, CreatesTheFileWithUnixLineBreaks) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    ASSERT_TRUE(SettingsWriteString(ini, "s", "a", "1"));
    ASSERT_TRUE(SettingsWriteString(ini, "s", "b", "2"));
    EXPECT_EQ(ReadText(ini), "[s]\na=1\nb=2\n");
    // A last line without a line break gets one before the next key.
    WriteText(ini, "[s]\na=1");
    ASSERT_TRUE(SettingsWriteString(ini, "s", "b", "2"));
    EXPECT_EQ(ReadText(ini), "[s]\na=1\nb=2\n");
}

// A null value deletes every spelling of the key in that section, k and K alike; a null key
// removes every section whose name matches, [a] and [A] alike. A write with all three null and a
// flush both return true and leave the file as it was.
TEST(SettingsWriting, NullValueDeletesTheKeyAndNullKeyTheSection) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    WriteText(ini, "[a]\nk=1\nK=2\nj=3\n[b]\nk=4\n[A]\nz=5\n");
    ASSERT_TRUE(SettingsWriteString(ini, "a", "k", nullptr));
    EXPECT_EQ(ReadText(ini), "[a]\nj=3\n[b]\nk=4\n[A]\nz=5\n");
    ASSERT_TRUE(SettingsWriteString(ini, "A", nullptr, nullptr));
    EXPECT_EQ(ReadText(ini), "[b]\nk=4\n");
    // Deleting from a missing file creates none.
    ASSERT_TRUE(SettingsWriteString(dir / "none.ini", "a", "k", nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
    // All null is the flush request.
    EXPECT_TRUE(SettingsWriteString(ini, nullptr, nullptr, nullptr));
    EXPECT_TRUE(SettingsFlush(ini));
    EXPECT_EQ(ReadText(ini), "[b]\nk=4\n");
}

// Line breaks in any part, an equals sign in the key, a closing bracket in the section, an empty
// or null section, and an empty key or one starting with a semicolon are all refused, and the file
// stays byte for byte as it was.
TEST(SettingsWriting, RefusesLineBreaksAndUnstorableNames) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    ASSERT_TRUE(SettingsWriteString(ini, "s", "k", "safe"));
    const std::string before = ReadText(ini);
    EXPECT_FALSE(SettingsWriteString(ini, "s", "k", "x\nforged=1"));
    EXPECT_FALSE(SettingsWriteString(ini, "s", "k", "x\rforged=1"));
    EXPECT_FALSE(SettingsWriteString(ini, "s", "k", "x\r\n[other]"));
    EXPECT_FALSE(SettingsWriteString(ini, "s", "k\nforged", "1"));
    EXPECT_FALSE(SettingsWriteString(ini, "s\n", "k", "1"));
    EXPECT_FALSE(SettingsWriteString(ini, "s", "a=b", "1"));
    EXPECT_FALSE(SettingsWriteString(ini, "s]x", "k", "1"));
    EXPECT_FALSE(SettingsWriteString(ini, "s", "", "1"));
    EXPECT_FALSE(SettingsWriteString(ini, "", "k", "1"));
    EXPECT_FALSE(SettingsWriteString(ini, "s", ";k", "1"));
    EXPECT_FALSE(SettingsWriteString(ini, nullptr, "k", "1"));
    EXPECT_EQ(ReadText(ini), before);
    EXPECT_EQ(SettingsReadString(ini, "s", "forged", "none"), "none");
}

// The count lives in the key formed from the prefix plus count, bmcount here.
// SettingsCountIncrement returns the count before adding one, so two calls give 0 and 1 and leave
// 2. SettingsIncrementInt likewise returns the old value, which is the default 1 when the key is
// missing.
TEST(SettingsLists, CountsAndItems) {
    TempFolder dir;
    std::string ini = dir / "a.dat";
    EXPECT_EQ(SettingsCountGet(ini, "bookmarks", "bm"), 0);
    EXPECT_EQ(SettingsCountIncrement(ini, "bookmarks", "bm"), 0);
    EXPECT_EQ(SettingsCountIncrement(ini, "bookmarks", "bm"), 1);
    EXPECT_EQ(SettingsCountGet(ini, "bookmarks", "bm"), 2);
    EXPECT_EQ(SettingsReadString(ini, "bookmarks", "bmcount"), "2");
    ASSERT_TRUE(SettingsCountSet(ini, "bookmarks", "bm", 5));
    EXPECT_EQ(SettingsCountGet(ini, "bookmarks", "bm"), 5);
    EXPECT_EQ(SettingsItemKey("bm", 3, "data"), "bm3data");
    EXPECT_EQ(SettingsItemKey("key", 12), "key12");

    ASSERT_TRUE(SettingsWriteString(ini, "bookmarks", "bm4createdate", "later"));
    // Moving item 4 to 2 copies the createdate suffix key and removes the source.
    ASSERT_TRUE(SettingsMoveItem(ini, "bookmarks", "bm", 2, 4, "createdate"));
    EXPECT_EQ(SettingsReadString(ini, "bookmarks", "bm2createdate"), "later");
    EXPECT_EQ(SettingsReadString(ini, "bookmarks", "bm4createdate", "gone"), "gone");
    // Moving a missing item stores an empty one.
    ASSERT_TRUE(SettingsMoveItem(ini, "bookmarks", "bm", 1, 9));
    EXPECT_EQ(SettingsReadString(ini, "bookmarks", "bm1", "d"), "");

    EXPECT_EQ(SettingsIncrementInt(ini, "settings", "number", 1), 1);
    EXPECT_EQ(SettingsIncrementInt(ini, "settings", "number", 1), 2);
    EXPECT_EQ(SettingsReadInt(ini, "settings", "number", 1), 3);
}

// The rewrite keeps the file's 0640 mode. Through a symbolic link it changes the target while the
// link stays a link, and afterwards the folder holds only a.ini and link.ini.
TEST(SettingsWriting, KeepsThePermissionsAndFollowsLinks) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    WriteText(ini, "[s]\nk=1\n");
    chmod(ini.c_str(), 0640);
    ASSERT_TRUE(SettingsWriteInt(ini, "s", "k", 2));
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    std::string link = dir / "link.ini";
    ASSERT_EQ(symlink(ini.c_str(), link.c_str()), 0);
    ASSERT_TRUE(SettingsWriteInt(link, "s", "k", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(SettingsReadInt(ini, "s", "k", 0), 3);
    // No lock or temporary files are left behind.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

// The write creates no folders, so it fails; the read then gives the default.
TEST(SettingsWriting, FailsInAMissingFolder) {
    TempFolder dir;
    EXPECT_FALSE(SettingsWriteString(dir / "no/such/a.ini", "s", "k", "v"));
    EXPECT_EQ(SettingsReadString(dir / "no/such/a.ini", "s", "k", "d"), "d");
}

// Four threads each increment one counter 50 times; a total of 200 holds only if no
// read-modify-write overlaps another. Each thread's own keys must all survive as well.
TEST(SettingsConcurrency, ThreadsIncrementWithoutLosingUpdates) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                SettingsCountIncrement(ini, "s", "n");
                SettingsWriteInt(ini, "t" + std::to_string(t), "i" + std::to_string(i), i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(SettingsCountGet(ini, "s", "n"), kThreads * kEach);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            EXPECT_EQ(SettingsReadInt(ini, "t" + std::to_string(t), "i" + std::to_string(i), -1),
                      i);
        }
    }
}

TEST(SettingsConcurrency, TwoProcessesWriteAndReadTheSameFile) {
    TempFolder dir;
    std::string ini = dir / "shared.ini";
    constexpr int kEach = 100;
    // The child and the parent each increment one shared counter and write keys of their own;
    // every write of the other process is visible to the next read.
    auto work = [&](const char* who) {
        int failures = 0;
        for (int i = 0; i < kEach; ++i) {
            SettingsCountIncrement(ini, "s", "n");
            std::string key = std::string(who) + std::to_string(i);
            if (!SettingsWriteInt(ini, "keys", key, i) ||
                SettingsReadInt(ini, "keys", key, -1) != i) {
                ++failures;
            }
        }
        return failures;
    };
    // _exit ends the child without returning into the rest of the test; the parent then runs the
    // same loop and waits for the child's exit status.
    pid_t pid = fork();
    if (pid == 0) {
        _exit(work("child") == 0 ? 0 : 1);
    }
    int parentFailures = work("parent");
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(parentFailures, 0);
    EXPECT_EQ(SettingsCountGet(ini, "s", "n"), 2 * kEach);
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(SettingsReadInt(ini, "keys", "child" + std::to_string(i), -1), i);
        EXPECT_EQ(SettingsReadInt(ini, "keys", "parent" + std::to_string(i), -1), i);
    }
}

// A failed read is one missing the head or tail key or holding a value of the wrong size, as a
// partly written file would.
TEST(SettingsConcurrency, ReadersNeverSeeAPartialFile) {
    TempFolder dir;
    std::string ini = dir / "a.ini";
    // Large values make each write many blocks long; a reader polling the raw file must
    // always find both sentinel keys and a complete value.
    const std::string big(60000, 'v');
    ASSERT_TRUE(SettingsWriteString(ini, "head", "first", "1"));
    ASSERT_TRUE(SettingsWriteString(ini, "body", "value", big));
    ASSERT_TRUE(SettingsWriteString(ini, "tail", "last", "1"));
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            std::string text = ReadText(ini);
            IniText parsed(text);
            std::string value = parsed.Get("body", "value").value_or("");
            if (!parsed.Get("head", "first") || !parsed.Get("tail", "last") ||
                value.size() != big.size()) {
                ++bad;
            }
            ++reads;
        }
    });
    for (int i = 0; i < 200; ++i) {
        std::string value(60000, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(SettingsWriteString(ini, "body", "value", value));
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

}  // namespace
