/*
 * Checks the recovery of finished dictations: listing the records in a Done folder with their
 * details and cleaned-up notes, and moving one dictation's files back to a Current folder. Each
 * test gets a temporary folder with Done and Current subfolders. The constructor creates them
 * before the test body writes records through WriteRecord. RecoverDictation answers the new .dat
 * path when it succeeds and an empty string when the dictation stays in Done.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dictation/DictationRecord.h"
#include "dictation/ListFixture.h"
#include "dictation/Recovery.h"
#include "runtime/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using listtest::FileNames;
using listtest::ReadBytes;
using listtest::RecordFixture;
using listtest::WriteBytes;
using listtest::WriteRecord;

class RecoveryTest : public ::testing::Test {
protected:
    RecoveryTest() {
        // Members are initialised in declaration order, so folder exists before szDone and
        // szCurrent are built from it. The constructor body runs only after all three are set.
        fs::create_directories(szDone);
        fs::create_directories(szCurrent);
    }

    TempFolder folder;
    const std::string szDone = folder / "Done";
    const std::string szCurrent = folder / "Current";
};

TEST_F(RecoveryTest, DoneDictationsAreListedWithTheirDetailsAndNotes) {
    // The notes hold a CRLF and an embedded NUL. Listing turns each CR and each LF into a space
    // and drops everything from the NUL on, which gives "Dear Sir,  thank you" with two spaces.
    WriteRecord(szDone,
                {"00000001",
                 {{"name", "Letter"}, {"sendername", "Ann"}, {"number", "7"}, {"date", "0"}},
                 8000,
                 std::string("Dear Sir,\r\nthank you") + '\0' + "hidden",
                 {}});
    WriteRecord(szDone, {"00000002", {{"name", "Memo"}, {"date", "86400"}}, 8000, "", {}});
    const std::vector<DoneDictation> done = ListDoneDictations(szDone);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].szDat, szDone + "/00000001.dat");
    EXPECT_EQ(done[0].szName, "Letter");
    EXPECT_EQ(done[0].szSender, "Ann");
    EXPECT_EQ(done[0].nNumber, 7);
    EXPECT_EQ(done[0].szNotes, "Dear Sir,  thank you");
    EXPECT_EQ(DoneDateText(done[0].nDate), "") << "a date of 0 shows no date";
    EXPECT_EQ(done[1].szNotes, "") << "a dictation without notes";
    // A record without a number setting lists as -1.
    EXPECT_EQ(done[1].nNumber, -1);
    EXPECT_EQ(DoneDateText(done[1].nDate), RecordDateText(86400));
}

TEST_F(RecoveryTest, RecoveringMovesTheDictationsOwnFilesAndReplacesLeftovers) {
    WriteRecord(szDone, {"00000001", {{"name", "Letter"}}, 8000, "typed", {"letter.doc"}});
    // A neighbour whose base name begins with the recovered one's stays in Done.
    WriteRecord(szDone, {"000000012", {{"name", "Other"}}, 8000, "", {}});
    // A leftover notes file already in Current is overwritten by the recovered notes, as the check
    // below on its content shows.
    WriteBytes(szCurrent + "/00000001.txt", "left behind");

    EXPECT_EQ(RecoverDictation(szDone + "/00000001.dat", szCurrent), szCurrent + "/00000001.dat");
    EXPECT_EQ(FileNames(szCurrent),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav",
                                        "00000001letter.doc"}));
    EXPECT_EQ(ReadBytes(szCurrent + "/00000001.txt"), "typed");
    EXPECT_EQ(FileNames(szDone), (std::vector<std::string>{"000000012.dat", "000000012.wav"}));
}

// Before, a file that could not be moved stayed in Done while the rest went to Current: the
// dictation was split between the folders.
TEST_F(RecoveryTest, AFileThatCannotBeMovedLeavesTheDictationInDoneWhole) {
    WriteRecord(szDone, {"00000001", {{"name", "Letter"}}, 8000, "typed", {}});
    // In the place of the notes, a folder that neither a delete nor a move can replace.
    fs::create_directories(szCurrent + "/00000001.txt/inside");

    // A single file that cannot be moved makes the whole recovery fail. Every file, the notes
    // included, is then found back in Done, and only the blocking folder is in Current.
    EXPECT_EQ(RecoverDictation(szDone + "/00000001.dat", szCurrent), "");
    EXPECT_EQ(FileNames(szDone),
              (std::vector<std::string>{"00000001.dat", "00000001.txt", "00000001.wav"}));
    EXPECT_EQ(FileNames(szCurrent), std::vector<std::string>{"00000001.txt"});
    EXPECT_EQ(ReadBytes(szDone + "/00000001.txt"), "typed");

    // A record that does not exist also gives an empty result, not an exception.
    EXPECT_EQ(RecoverDictation(szDone + "/00000009.dat", szCurrent), "") << "no such record";
}

}  // namespace
