/*
 * Tests LFile, a file handle with Windows-style share modes. LFileRetryPauses gives the pause
 * schedule used by OpenRetry. A second open is refused with SharingViolation when it clashes with
 * an open held by a child process, and a refused truncating open leaves the data intact. OpenRetry
 * retries sharing violations only. The dispositions and position calls behave as their names say.
 * Each holder is a ChildProcess child that keeps a static LFile open until it is released, so
 * every clash is between processes.
 */
#include "runtime/LFile.h"

#include <gtest/gtest.h>

#include <thread>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace {

TEST(LFile, RetryPausesDoubleUntilTheWaitIsUsed) {
    // Each pause is double the one before. For 1000 there are eight pauses from 4 to 512, and for
    // 300 there are nine from 1 to 256; in both, the last pause stays below the wait. A wait of 0
    // gives a single pause of 0.
    EXPECT_EQ(LFileRetryPauses(1000), (std::vector<int>{4, 8, 16, 32, 64, 128, 256, 512}));
    EXPECT_EQ(LFileRetryPauses(300), (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128, 256}));
    EXPECT_EQ(LFileRetryPauses(0), (std::vector<int>{0}));
}

// One row holds the access and sharing of the child's open, those of the second open made here,
// and whether that second open should succeed.
struct SharingCase {
    unsigned holderAccess;
    unsigned holderSharing;
    unsigned access;
    unsigned sharing;
    bool opens;
};

// Opens held by another process against a second open, as the sharing modes decide.
TEST(LFile, SharingBetweenProcesses) {
    // The rows are checked one by one against the expected result. For example, a holder that
    // writes and shares only read refuses a reader sharing only read, but admits one sharing both
    // read and write.
    const SharingCase cases[] = {
        {LFILE_READ, LFILE_SHARE_NONE, LFILE_READ, LFILE_SHARE_READ, false},
        {LFILE_READ, LFILE_SHARE_READ, LFILE_READ, LFILE_SHARE_READ, true},
        {LFILE_READ, LFILE_SHARE_READ, LFILE_WRITE, LFILE_SHARE_NONE, false},
        {LFILE_READ, LFILE_SHARE_READ, LFILE_READ, LFILE_SHARE_NONE, false},
        {LFILE_WRITE, LFILE_SHARE_READ, LFILE_READ, LFILE_SHARE_READ, false},
        {LFILE_WRITE, LFILE_SHARE_READ, LFILE_READ, LFILE_SHARE_READ | LFILE_SHARE_WRITE, true},
        {LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE,
         false},
        {LFILE_READ, LFILE_SHARE_READ | LFILE_SHARE_WRITE, LFILE_WRITE, LFILE_SHARE_NONE, true},
    };
    TempFolder dir;
    std::string path = dir / "shared.wav";
    WriteText(path, "data");
    for (const SharingCase& c : cases) {
        ChildProcess holder([&] {
            static LFile file;  // stays open in the child until it is released
            return file.Open(path, c.holderAccess, c.holderSharing, LFileDisposition::OpenExisting);
        });
        // Makes sure the child really holds the file before the second open is tried.
        ASSERT_TRUE(holder.Took());
        LFile file;
        bool opened = file.Open(path, c.access, c.sharing, LFileDisposition::OpenExisting);
        EXPECT_EQ(opened, c.opens) << "holder " << c.holderAccess << "/" << c.holderSharing
                                   << " opener " << c.access << "/" << c.sharing;
        // Only refusals have their error checked, and each expected refusal here must be a sharing
        // violation rather than some other failure.
        if (!opened) {
            EXPECT_EQ(file.Error(), LFileError::SharingViolation);
        }
    }
}

TEST(LFile, ATruncatingOpenThatMeetsAHolderLeavesTheFileAlone) {
    TempFolder dir;
    std::string path = dir / "queue.dat";
    WriteText(path, "precious");
    ChildProcess holder([&] {
        static LFile file;
        return file.Open(path, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE,
                         LFileDisposition::OpenExisting);
    });
    ASSERT_TRUE(holder.Took());
    LFile file;
    // CreateAlways would truncate, but the clash with the holder is found first, so "precious"
    // survives.
    EXPECT_FALSE(file.Open(path, LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::CreateAlways));
    EXPECT_EQ(file.Error(), LFileError::SharingViolation);
    EXPECT_EQ(ReadText(path), "precious");
}

TEST(LFile, RetryingOpenGivesUpAfterTheScheduleAndSucceedsOnRelease) {
    TempFolder dir;
    std::string path = dir / "held.wav";
    WriteText(path, "data");
    {
        ChildProcess holder([&] {
            static LFile file;
            return file.Open(path, LFILE_READ, LFILE_SHARE_NONE, LFileDisposition::OpenExisting);
        });
        ASSERT_TRUE(holder.Took());
        LFile file;
        int attempts = 0;
        // The holder never lets go, so OpenRetry tries once and then once more after each pause of
        // the 300 schedule before failing; attempts reports how many tries were made.
        EXPECT_FALSE(file.OpenRetry(path, LFILE_READ, LFILE_SHARE_READ, 300,
                                    LFileDisposition::OpenExisting, &attempts));
        EXPECT_EQ(attempts, 1 + static_cast<int>(LFileRetryPauses(300).size()));
        EXPECT_EQ(file.Error(), LFileError::SharingViolation);

        // Released while the retrying open waits: it gets the file.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            holder.Release();
        });
        EXPECT_TRUE(file.OpenRetry(path, LFILE_READ, LFILE_SHARE_READ, 5000,
                                   LFileDisposition::OpenExisting, &attempts));
        release.join();
        EXPECT_GT(attempts, 1);
        EXPECT_LT(attempts, 1 + static_cast<int>(LFileRetryPauses(5000).size()));
    }
    // Other errors are not retried.
    LFile missing;
    int attempts = 0;
    // NotFound is not a sharing violation, so OpenRetry stops after its first try.
    EXPECT_FALSE(missing.OpenRetry(dir / "missing.wav", LFILE_READ, LFILE_SHARE_READ, 1000,
                                   LFileDisposition::OpenExisting, &attempts));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(missing.Error(), LFileError::NotFound);
}

TEST(LFile, DispositionsAndPositions) {
    TempFolder dir;
    std::string path = dir / "f.bin";
    LFile file;
    // On a missing file both OpenExisting and TruncateExisting fail; CreateNew then makes the
    // file.
    EXPECT_FALSE(file.Open(path, LFILE_READ, LFILE_SHARE_READ, LFileDisposition::OpenExisting));
    EXPECT_EQ(file.Error(), LFileError::NotFound);
    EXPECT_FALSE(
        file.Open(path, LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::TruncateExisting));
    ASSERT_TRUE(
        file.Open(path, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::CreateNew));
    EXPECT_EQ(file.Write("0123456789", 10), 10);
    EXPECT_EQ(file.Tell(), 10);
    file.Seek(4, LFileSeek::Begin);
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 3), 3);
    EXPECT_STREQ(buffer, "456");
    // Ten bytes minus 2 from the end puts the position at 8; one step back gives 7, and Truncate
    // cuts the file there, leaving size 7.
    file.Seek(-2, LFileSeek::End);
    EXPECT_EQ(file.Tell(), 8);
    file.Seek(-1, LFileSeek::Current);
    EXPECT_TRUE(file.Truncate());
    EXPECT_EQ(file.GetFileSizeBytes(), 7);
    file.Close();
    // The same object opens again after Close; CreateNew on an existing file fails with
    // AlreadyExists.
    EXPECT_FALSE(file.Open(path, LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::CreateNew));
    EXPECT_EQ(file.Error(), LFileError::AlreadyExists);
    ASSERT_TRUE(file.Open(path, LFILE_READ, LFILE_SHARE_READ, LFileDisposition::OpenExisting));
    EXPECT_EQ(file.Write("x", 1), -1);  // opened for reading only
    // OpenAlways keeps the 7 bytes, while CreateAlways empties the file.
    ASSERT_TRUE(file.Open(path, LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::OpenAlways));
    EXPECT_EQ(file.GetFileSizeBytes(), 7);
    ASSERT_TRUE(file.Open(path, LFILE_WRITE, LFILE_SHARE_NONE, LFileDisposition::CreateAlways));
    EXPECT_EQ(file.GetFileSizeBytes(), 0);
    file.Close();
    file.Seek(0, LFileSeek::Begin);  // traced, nothing happens
    // A closed LFile reports size 0 and Read returns -1.
    EXPECT_EQ(file.GetFileSizeBytes(), 0);
    EXPECT_EQ(file.Read(buffer, 1), -1);
}

}  // namespace
