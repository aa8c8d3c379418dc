/*
 * Tests the building of per-sender status files from dictation records. Status reads the .dat
 * records in the done and current folders and groups them by their senderid key. It writes one
 * file per sender into the status folder: a four-byte zero header, then one 20-byte entry per
 * record. Each entry holds the record number as four little-endian bytes and then its status text,
 * cut to 15 bytes and padded with zeros. Rebuild and UpdateStatusFile write the files before
 * returning, while StartStatusUpdate and WaitEnded run rebuilds in the background. The shared
 * IncomingStatusState holds the wake signal, the busy flag and the status time.
 */
#include "loading/Status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/DataFolderEnv.h"
#include "runtime/DataFolders.h"
#include "runtime/FileHelpers.h"
#include "runtime/TempFolder.h"

namespace {

namespace fs = std::filesystem;

void WriteRecord(const std::string& szFolder, const std::string& szName,
                 const std::string& szKeys) {
    WriteText(szFolder + "/" + szName, "[file]\n" + szKeys);
}

// Byte i takes bits 8i to 8i+7, so 12 gives 0C 00 00 00, followed by the text and zeros up to 20
// bytes.
std::string Entry(uint32_t uNumber, const std::string& szText) {
    std::string entry(20, '\0');
    for (int i = 0; i < 4; ++i) {
        entry[i] = static_cast<char>((uNumber >> (8 * i)) & 0xff);
    }
    szText.copy(entry.data() + 4, szText.size());
    return entry;
}

const std::string kHeader(4, '\0');

// Sorted so that comparisons do not depend on the order in which the folder is listed.
std::vector<std::string> ListStatusFolder() {
    std::vector<std::string> names = FolderFileNames(StatusFolder());
    std::sort(names.begin(), names.end());
    return names;
}

class StatusFiles : public ::testing::Test {
protected:
    DataFolderEnv env;
    IncomingStatusState state;
    // Members are built in declaration order, so state exists before status takes a reference to
    // it.
    Status status{state};
};

TEST_F(StatusFiles, TwoListedDictationsOfOneSenderMakeTheFortyFourByteFile) {
    WriteRecord(CurrentFolder(), "00000001.dat", "senderid=7\nnumber=12\nstatus=List 1 of 2\n");
    WriteRecord(CurrentFolder(), "00000002.dat", "senderid=7\nnumber=13\nstatus=List 2 of 2\n");
    status.Rebuild();
    std::string expected = kHeader;
    // The entries are expected in the order FolderFileNames lists the current folder. The size is
    // 4 + 2 × 20 = 44.
    for (const std::string& szName : FolderFileNames(CurrentFolder())) {
        expected += szName == "00000001.dat" ? Entry(12, "List 1 of 2") : Entry(13, "List 2 of 2");
    }
    std::string bytes = ReadText(StatusFolder() + "/s0000007.sta");
    EXPECT_EQ(bytes.size(), 44u);
    EXPECT_TRUE(bytes == expected);
}

// Done records come before current ones. A missing status becomes "Done" or "List" by folder, and
// a missing senderid or number becomes 0. The unkeyed file still counts as a record, and a .wav is
// ignored.
TEST_F(StatusFiles, DoneComesFirstAndMissingKeysTakeTheirDefaults) {
    WriteRecord(CurrentFolder(), "00000003.dat", "senderid=42\nnumber=3\n");
    WriteRecord(DoneFolder(), "00000001.dat", "senderid=42\nnumber=1\n");
    WriteRecord(CurrentFolder(), "00000004.dat", "number=4\nstatus=Received\n");
    WriteRecord(CurrentFolder(), "00000005.dat", "garbage without keys");
    WriteText(CurrentFolder() + "/00000003.wav", "not a record");
    status.Rebuild();
    EXPECT_EQ(ListStatusFolder(), (std::vector<std::string>{"s0000000.sta", "s0000042.sta"}));
    EXPECT_TRUE(ReadText(StatusFolder() + "/s0000042.sta") ==
                kHeader + Entry(1, "Done") + Entry(3, "List"));
    std::string nobody = ReadText(StatusFolder() + "/s0000000.sta");
    ASSERT_EQ(nobody.size(), 44u);
    EXPECT_TRUE(nobody.find(Entry(4, "Received")) != std::string::npos);
    EXPECT_TRUE(nobody.find(Entry(0, "List")) != std::string::npos);
}

// The sender file name pads ids to seven digits, and a longer id such as 123456789 gives the wider
// "s123456789.sta". In the second case, 14 bytes plus a two-byte letter would make 16, so the cut
// falls back to 14.
TEST_F(StatusFiles, TextsAreCutToFifteenBytesAndLongSenderIdsWidenTheName) {
    struct Case {
        const char* szStatus;
        const char* szStored;
    } cases[] = {
        {"Forwarded to twentych", "Forwarded to tw"},
        {"12345678901234\xc3\xa9", "12345678901234"},  // a cut never splits a character
        {"123456789012345", "123456789012345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szStatus);
        // Each case starts from an empty current folder, so the file holds only that case's single
        // record.
        fs::remove_all(CurrentFolder());
        DataFoldersReset();
        WriteRecord(CurrentFolder(), "00000001.dat",
                    std::string("senderid=123456789\nnumber=9\nstatus=") + c.szStatus + "\n");
        status.Rebuild();
        EXPECT_TRUE(ReadText(StatusFolder() + "/s123456789.sta") == kHeader + Entry(9, c.szStored));
    }
}

// A rebuild deletes the file of a sender whose last record is gone, and keeps the others.
TEST_F(StatusFiles, ASenderWithoutDictationsLosesItsFile) {
    WriteRecord(CurrentFolder(), "00000001.dat", "senderid=5\nnumber=1\n");
    WriteRecord(DoneFolder(), "00000002.dat", "senderid=6\nnumber=2\n");
    status.Rebuild();
    EXPECT_EQ(ListStatusFolder(), (std::vector<std::string>{"s0000005.sta", "s0000006.sta"}));
    fs::remove(CurrentFolder() + "/00000001.dat");
    status.Rebuild();
    EXPECT_EQ(ListStatusFolder(), std::vector<std::string>{"s0000006.sta"});
}

TEST_F(StatusFiles, ARebuildWakesTheLoaderAndMovesTheStatusTime) {
    // Starting from 1 shows that the rebuild set the time to within five seconds of now.
    state.tStatusTime = 1;
    WriteRecord(CurrentFolder(), "00000001.dat", "senderid=5\nnumber=1\n");
    status.Rebuild();
    EXPECT_TRUE(state.wake.Test());
    EXPECT_FALSE(state.bStatusBusy);
    EXPECT_GE(state.tStatusTime.load(), static_cast<long long>(std::time(nullptr)) - 5);
}

TEST_F(StatusFiles, UpdatesAppendToTheSendersFile) {
    // The first update creates the file with its header, and the second appends to it.
    Status::UpdateStatusFile(1, 77, "Done");
    Status::UpdateStatusFile(2, 77, "Current");
    EXPECT_TRUE(ReadText(StatusFolder() + "/s0000077.sta") ==
                kHeader + Entry(1, "Done") + Entry(2, "Current"));
    EXPECT_EQ(Status::StatusFileName(42), "s0000042.sta");
    EXPECT_EQ(Status::StatusFileName(12345678), "s12345678.sta");
}

// Starts that arrive while a rebuild runs are worked off after it: the files end up showing
// the records as they were at the last start. The record watched is read first (from "Done"),
// and other senders' current records make a rebuild long enough for the starts to meet it
// under way.
TEST_F(StatusFiles, StartsDuringARebuildAreNotLost) {
    // 998 records of sender 4 make each rebuild slow enough for the starts below to arrive while
    // one is running.
    for (int i = 2; i < 1000; ++i) {
        WriteRecord(CurrentFolder(), std::to_string(10000000 + i) + ".dat",
                    "senderid=4\nnumber=" + std::to_string(i) + "\n");
    }
    for (int i = 0; i < 30; ++i) {
        WriteRecord(DoneFolder(), "00000001.dat",
                    "senderid=3\nnumber=1\nstatus=Step " + std::to_string(i) + "\n");
        status.StartStatusUpdate();
    }
    // The test fails if the background updates have not ended within the wait.
    ASSERT_TRUE(status.WaitEnded(10000));
    EXPECT_TRUE(ReadText(StatusFolder() + "/s0000003.sta") == kHeader + Entry(1, "Step 29"));
}

}  // namespace
