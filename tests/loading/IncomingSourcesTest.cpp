/*
 * Tests the incoming-source helpers. It covers the rule that decides when a source is due for a
 * check, the file patterns chosen from the file-type bits, and the computer tag with the locked
 * and restored names built from it. It also covers case-insensitive name matching, mapping a
 * remote name to a local one, and reading source settings from the machine store. Each case table
 * is run through the function under test with the row's text streamed into the failure message, so
 * a failing row names itself. The last test writes its settings inside a DataFolderEnv.
 */
#include "loading/IncomingSources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"

namespace {

TEST(IncomingSources, DueRule) {
    // A fixed "now" in seconds; every time in the table is an offset from it.
    constexpr long long kNow = 1000000;
    constexpr long long kStart = kNow - 3600;  // the program's start: no status change since
    // Each row gives the last check time, the interval in minutes (30 means 1800 s in the rows
    // below), the time of the last status change and whether the source is due.
    struct Case {
        const char* szWhat;
        long long tLast;
        int nInterval;
        long long tStatus;
        bool bDue;
    } cases[] = {
        {"never checked (the default 1)", 1, 30, kStart, true},
        {"checked 20 min ago, interval 30", kNow - 1200, 30, kNow - 7200, false},
        {"checked 20 min ago, status changed since", kNow - 1200, 30, kNow - 60, true},
        {"checked 14 min ago, status changed since", kNow - 840, 30, kNow - 60, false},
        {"checked exactly one interval ago", kNow - 1800, 30, kNow - 7200, false},
        {"checked one second more than an interval ago", kNow - 1801, 30, kNow - 7200, true},
        {"an odd half interval rounds up: 1 min halves to 30 s", kNow - 31, 1, kNow, true},
        {"... and 30 s is not past it", kNow - 30, 1, kNow, false},
        {"clock set back", kNow + 100, 30, kNow - 7200, true},
        {"last check 0 is due even without an interval", 0, 0, kStart, true},
        {"interval 0 never comes due", kNow - 100000, 0, kStart, false},
        {"negative interval never comes due", kNow - 100000, -5, kStart, false},
    };
    // The rows show the rule. A source is due once more than the interval has passed since the
    // last check, and exactly one interval is not enough. After a status change that follows the
    // last check, half the interval suffices: 1200 s is past 900 s, but 840 s is not. A last check
    // in the future, or at 0 or 1, is due. An interval of 0 or less otherwise never is.
    for (const Case& c : cases) {
        EXPECT_EQ(IncomingSourceDue(kNow, c.tLast, c.nInterval, c.tStatus), c.bDue) << c.szWhat;
    }
}

// Bit 1 gives "*.dct", bit 2 "*.wav", bit 4 "*.mp3" and bit 8 both AIFF spellings, in bit order.
// For example, 6 = 2 | 4 gives wav then mp3, and 0 gives no pattern.
TEST(IncomingSources, PatternsFollowTheFileTypeBits) {
    using Patterns = std::vector<std::string>;
    EXPECT_EQ(IncomingPatterns(15), (Patterns{"*.dct", "*.wav", "*.mp3", "*.aif", "*.aiff"}));
    EXPECT_EQ(IncomingPatterns(6), (Patterns{"*.wav", "*.mp3"}));
    EXPECT_EQ(IncomingPatterns(8), (Patterns{"*.aif", "*.aiff"}));
    EXPECT_TRUE(IncomingPatterns(0).empty());
}

// The tag is the computer name lower-cased, with spaces turned to underscores and cut to 20
// characters. A locked name is the stem, "_", the extension with its dot, "_" and the tag; the
// split is at the last dot, and a name without one gets two underscores.
TEST(IncomingSources, ComputerTagAndLockedNames) {
    EXPECT_EQ(IncomingComputerTag("Typing Pool PC Number Seven"), "typing_pool_pc_numbe");
    EXPECT_EQ(IncomingComputerTag("PC1"), "pc1");
    EXPECT_EQ(IncomingLockedName("report.dct", "pc1"), "report_.dct_pc1");
    EXPECT_EQ(IncomingLockedName("a.b.WAV", "pc1"), "a.b_.WAV_pc1");
    EXPECT_EQ(IncomingLockedName("noext", "pc1"), "noext__pc1");
    // A locked name stays loadable by its pattern once restored.
    EXPECT_EQ(IncomingRestoredName("report_.dct_pc1", ".dct"), "report_.dct");
    EXPECT_EQ(IncomingRestoredName("a.b_.WAV_pc1", ".wav"), "a.b_.wav");
}

// Matching is case-insensitive and must cover the whole name: '*' takes any run, even an empty
// one, and '?' exactly one character. Because "*.aif" does not match "a.aiff", bit 8 needs both
// patterns.
TEST(IncomingSources, PatternsMatchWithoutRegardToCase) {
    struct Case {
        const char* szName;
        const char* szPattern;
        bool bMatches;
    } cases[] = {
        {"report.dct", "*.dct", true},
        {"REPORT.DCT", "*.dct", true},
        {"report.dct.part", "*.dct", false},
        {"report_.dct_pc1", "*.dct", false},
        {"a.aiff", "*.aif", false},
        {"a.aiff", "*.aiff", true},
        {"report_.dct_pc1", "*_.dct_pc1", true},
        {"report_.dct_pc12", "*_.dct_pc1", false},
        {"x.wav", "?.wav", true},
        {"xy.wav", "?.wav", false},
        {"a.b.c.dct", "*.*.dct", true},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameMatches(c.szName, c.szPattern), c.bMatches)
            << c.szName << " ~ " << c.szPattern;
    }
}

// Separators and tabs become '_', and a leading '.' or '-' becomes '_'. Only the first character
// is treated this way: "../../etc/passwd" keeps its later dots, and "in-between" keeps its hyphen.
// An empty name becomes "_".
TEST(IncomingSources, LocalNamesStayInTheirFolder) {
    struct Case {
        const char* szRemote;
        const char* szLocal;
    } cases[] = {
        {"report.dct", "report.dct"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {"..", "_."},
        {"-rf.wav", "_rf.wav"},
        {".hidden.dct", "_hidden.dct"},
        {"a\\b.dct", "a_b.dct"},
        {"tab\there.wav", "tab_here.wav"},
        {"", "_"},
        {"in-between.wav", "in-between.wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IncomingSafeLocalName(c.szRemote), c.szLocal) << c.szRemote;
    }
}

TEST(IncomingSources, ReadFromTheMachineStoreWithTheirDefaults) {
    DataFolderEnv env;
    // The count says how many sections, Incoming0 to Incoming(Count-1), are read.
    RegistryWriteInt(RegistryStore::Machine, "Incoming", "Count", 2);
    RegistryWriteInt(RegistryStore::Machine, "Incoming0", "Type", 1);
    RegistryWriteString(RegistryStore::Machine, "Incoming0", "FtpServer", "ftp://pool:2121");
    RegistryWriteString(RegistryStore::Machine, "Incoming0", "UserName", "anna");
    RegistryWriteInt(RegistryStore::Machine, "Incoming1", "Type", 0);
    EXPECT_FALSE(IncomingSourceConfigured());  // neither has a load mode

    IncomingSource ftp = ReadIncomingSource(0);
    EXPECT_EQ(ftp.nType, INCOMING_TYPE_FTP);
    EXPECT_EQ(ftp.szServer, "ftp://pool:2121");  // the settings page's spelling is read too
    EXPECT_EQ(ftp.szUser, "anna");
    // Unset keys fall back to their defaults: load mode -1, a 30-minute interval, all four
    // file-type bits (15) and a last check of 1, which the due rule treats as never checked.
    EXPECT_EQ(ftp.nLoadMode, -1);
    EXPECT_EQ(ftp.nCheckInterval, 30);
    EXPECT_EQ(ftp.nFileTypes, 15);
    EXPECT_EQ(ftp.tLastCheck, 1);

    // One source below the count with a load mode is enough for the check to be true.
    RegistryWriteInt(RegistryStore::Machine, "Incoming1", "LoadMode", 0);
    EXPECT_TRUE(IncomingSourceConfigured());
    // The last check time round-trips through the store for that source's index.
    WriteIncomingLastCheck(1, 1797163200);
    EXPECT_EQ(ReadIncomingSource(1).tLastCheck, 1797163200);
    // Lowering the count hides source 1, the only one with a load mode.
    RegistryWriteInt(RegistryStore::Machine, "Incoming", "Count", 1);
    EXPECT_FALSE(IncomingSourceConfigured());  // past the count
}

}  // namespace
