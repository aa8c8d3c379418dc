/*
 * Tests LProcessListFile, a queue stored in a file as an 8-byte header followed by fixed-size
 * items placed back to back. Header() builds that header in little-endian order: a 16-bit version,
 * a 16-bit fail count and a 32-bit item size. The tests cover appending, reading and removing the
 * first item, trailing partial items, how Resume counts starts or abandons the queue, and an add
 * that races with the clean-up of a partial item.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "loading/LProcessList.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

// Every item has this size; the queue is built with it, and Header records it by default.
constexpr size_t ITEM = 263;

std::array<char, ITEM> Item(char cFill) {
    std::array<char, ITEM> item;
    item.fill(cFill);
    return item;
}

// Only the low byte of the fail count and the low two bytes of the size are written, which covers
// every value used here (at most 524).
std::string Header(uint16_t uFailCount, uint32_t uSize = ITEM, uint16_t uVersion = 1) {
    return std::string{char(uVersion),
                       char(uVersion >> 8),
                       char(uFailCount),
                       0,
                       char(uSize),
                       char(uSize >> 8),
                       0,
                       0};
}

// Each letter becomes one whole item, so Items("ab") is 526 bytes.
std::string Items(const std::string& szFills) {
    std::string szItems;
    for (char c : szFills) {
        szItems += std::string(ITEM, c);
    }
    return szItems;
}

class ProcessListFileTest : public testing::Test {
protected:
    void SetUp() override { queue.SetPath(szPath); }

    TempFolder folder;
    std::string szPath = folder / "tload.dat";
    LProcessListFile queue{ITEM};
};

TEST_F(ProcessListFileTest, AppendWritesAHeaderIntoAnEmptyFileOnly) {
    ASSERT_TRUE(queue.Append(Item('a').data()));
    // 8 header bytes plus one item of 263 bytes gives 271.
    EXPECT_EQ(fs::file_size(szPath), 271u);
    ASSERT_TRUE(queue.Append(Item('b').data()));
    EXPECT_EQ(ReadText(szPath), Header(0) + Items("ab"));
}

TEST_F(ProcessListFileTest, AppendPutsItsItemRightAfterTheLastWholeItem) {
    struct Case {
        std::string szContent;
        std::string szAfter;
    };
    // An empty header, a cut 3-byte header, or a header followed by 100 stray bytes each ends as a
    // fresh header plus "n". A 262-byte tail after two items is overwritten, and the fail count of
    // 1 is kept.
    const Case cases[] = {
        {Header(0), Header(0) + Items("n")},
        {Header(0).substr(0, 3), Header(0) + Items("n")},
        {Header(0) + std::string(100, 'x'), Header(0) + Items("n")},
        {Header(1) + Items("ab") + std::string(262, 'x'), Header(1) + Items("abn")},
    };
    for (const Case& c : cases) {
        WriteText(szPath, c.szContent);
        ASSERT_TRUE(queue.Append(Item('n').data()));
        EXPECT_EQ(ReadText(szPath), c.szAfter) << c.szContent.size() << " bytes before";
    }
}

TEST_F(ProcessListFileTest, AppendCutShortByAFullDiskLeavesTheFileAsItWas) {
    for (const std::string& szContent : {std::string(), Header(0) + Items("a")}) {
        WriteText(szPath, szContent);
        {
            // The limit is 8 + 100 = 108 bytes for the empty file, which cannot hold 271, and 271
            // + 108 = 379 bytes for one item, which cannot hold 534.
            FileSizeLimit full(szContent.size() + LPROCESSLIST_HEADER_BYTES + 100);
            EXPECT_FALSE(queue.Append(Item('b').data()));
        }
        // The failed append left the file exactly as it was, with no header and no partial item.
        EXPECT_EQ(ReadText(szPath), szContent);
        ASSERT_TRUE(queue.Append(Item('c').data()));
        // A header is written only when the file was empty; an existing header is kept as it is.
        EXPECT_EQ(ReadText(szPath), (szContent.empty() ? Header(0) : szContent) + Items("c"));
    }
}

TEST_F(ProcessListFileTest, RemovingShiftsItemsResetsFailCountAndEmptiesTheFile) {
    WriteText(szPath, Header(1) + Items("abc"));
    std::array<char, ITEM> item;
    // ReadFirst copies the first item without removing it.
    ASSERT_EQ(queue.ReadFirst(item.data()), LProcessListRead::Item);
    EXPECT_EQ(item, Item('a'));
    queue.RemoveFirst();
    // Removing an item moves the rest forward and sets the fail count in the header from 1 back to
    // 0.
    EXPECT_EQ(ReadText(szPath), Header(0) + Items("bc"));
    queue.RemoveFirst();
    queue.RemoveFirst();
    // Removing the last item leaves a zero-byte file in place, so the next append writes a new
    // header.
    EXPECT_EQ(fs::file_size(szPath), 0u);
    EXPECT_EQ(queue.ReadFirst(item.data()), LProcessListRead::Empty);
    ASSERT_TRUE(queue.Append(Item('d').data()));
    EXPECT_EQ(ReadText(szPath), Header(0) + Items("d"));
}

TEST_F(ProcessListFileTest, PartialItemsAreCorruptOnlyWhenTheFirstIsPartial) {
    std::array<char, ITEM> item;
    WriteText(szPath, Header(0) + std::string(100, 'x'));
    EXPECT_EQ(queue.ReadFirst(item.data()), LProcessListRead::Corrupt);
    EXPECT_EQ(fs::file_size(szPath), 0u);  // emptied in place, not unlinked under an add

    // The first item is whole, so it reads fine; after it is removed, only the 100-byte partial
    // remains, and the file is emptied.
    WriteText(szPath, Header(0) + Items("a") + std::string(100, 'x'));
    EXPECT_EQ(queue.ReadFirst(item.data()), LProcessListRead::Item);
    queue.RemoveFirst();
    EXPECT_EQ(fs::file_size(szPath), 0u);
}

TEST_F(ProcessListFileTest, ResumeCountsTheStartOrAbandonsTheQueue) {
    struct Case {
        std::string szContent;
        size_t nExpected;
        std::string szAfter;  // empty: the file is emptied in place
    };
    // A fail count below 2 is raised by one and the item count is returned. A count of 2, a wrong
    // item size (524), version 2, a 7-byte header or an empty file each give 0 and leave the file
    // empty.
    const Case cases[] = {
        {Header(0) + Items("ab"), 2, Header(1) + Items("ab")},
        {Header(1) + Items("a"), 1, Header(2) + Items("a")},
        {Header(2) + Items("a"), 0, ""},
        {Header(0, 524) + Items("a"), 0, ""},
        {Header(0, ITEM, 2) + Items("a"), 0, ""},
        {Header(0).substr(0, 7), 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        WriteText(szPath, c.szContent);
        EXPECT_EQ(queue.Resume(), c.nExpected);
        EXPECT_EQ(fs::file_size(szPath), c.szAfter.size());
        EXPECT_EQ(ReadText(szPath), c.szAfter);
    }
    fs::remove(szPath);
    // When the file is missing, Resume returns 0 and leaves an empty file at the path.
    EXPECT_EQ(queue.Resume(), 0u);  // no file at all
    EXPECT_EQ(fs::file_size(szPath), 0u);
}

// Waits until the thread is blocked opening a pipe that nobody reads yet.
bool WaitBlockedOnPipe(pid_t tid) {
    // It polls every 5 ms, up to 2000 times, which is about 10 s before giving up.
    const std::string szWchan = "/proc/self/task/" + std::to_string(tid) + "/wchan";
    for (int i = 0; i < 2000; i++) {
        if (ReadText(szWchan) == "wait_for_partner") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The worker finds a partial first item (a write cut short by a crash) while an add comes in:
// the added item must not go with the partial one. The clean-up's trace goes into a pipe that
// nobody reads yet, so the worker is held at the trace while the item is added.
TEST_F(ProcessListFileTest, AnItemAddedWhileAPartialFirstItemIsDroppedIsKept) {
    std::string szTrace = folder / "trace";
    // Opening a FIFO for writing blocks until a reader opens it, so the worker stops at its trace.
    ASSERT_EQ(mkfifo(szTrace.c_str(), 0600), 0);
    WriteText(szPath, Header(0) + std::string(100, 'x'));
    // The debug-log variable sends the queue's trace output to the FIFO.
    setenv("ORVANTA_DEBUG_LOG", szTrace.c_str(), 1);
    std::atomic<pid_t> tid{0};
    std::array<char, ITEM> item;
    auto read = std::async(std::launch::async, [&] {
        tid = gettid();
        return queue.ReadFirst(item.data());
    });
    // The loop waits until the worker has published its thread id, which WaitBlockedOnPipe needs.
    while (tid == 0) {
        std::this_thread::yield();
    }
    bool bHeld = WaitBlockedOnPipe(tid);
    auto add = std::async(std::launch::async, [&] { return queue.Append(Item('n').data()); });
    // Long enough for an add that finds the file free; one that meets the clean-up's lock waits.
    add.wait_for(std::chrono::milliseconds(100));
    // O_NONBLOCK lets this open return at once, and the presence of a reader lets the worker's
    // blocked open finish.
    int fdTrace = open(szTrace.c_str(), O_RDONLY | O_NONBLOCK);  // lets the worker go on
    LProcessListRead result = read.get();
    bool bAdded = add.get();
    close(fdTrace);
    unsetenv("ORVANTA_DEBUG_LOG");
    ASSERT_TRUE(bHeld) << "the worker never traced the partial item";
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(result, LProcessListRead::Corrupt);
    // Only the 100 partial bytes were dropped; the item added during the clean-up follows the
    // header.
    EXPECT_EQ(ReadText(szPath), Header(0) + Items("n"));
}

}  // namespace
