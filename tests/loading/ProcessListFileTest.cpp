#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "loading/LProcessList.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t ITEM = 263;

std::array<char, ITEM> Item(char cFill) {
    std::array<char, ITEM> item;
    item.fill(cFill);
    return item;
}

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
    EXPECT_EQ(fs::file_size(szPath), 271u);
    ASSERT_TRUE(queue.Append(Item('b').data()));
    EXPECT_EQ(ReadText(szPath), Header(0) + Items("ab"));
}

TEST_F(ProcessListFileTest, AppendPutsItsItemRightAfterTheLastWholeItem) {
    struct Case {
        std::string szContent;
        std::string szAfter;
    };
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
            FileSizeLimit full(szContent.size() + LPROCESSLIST_HEADER_BYTES + 100);
            EXPECT_FALSE(queue.Append(Item('b').data()));
        }
        EXPECT_EQ(ReadText(szPath), szContent);
        ASSERT_TRUE(queue.Append(Item('c').data()));
        EXPECT_EQ(ReadText(szPath), (szContent.empty() ? Header(0) : szContent) + Items("c"));
    }
}

TEST_F(ProcessListFileTest, RemovingShiftsItemsResetsFailCountAndEmptiesTheFile) {
    WriteText(szPath, Header(1) + Items("abc"));
    std::array<char, ITEM> item;
    ASSERT_EQ(queue.ReadFirst(item.data()), LProcessListRead::Item);
    EXPECT_EQ(item, Item('a'));
    queue.RemoveFirst();
    EXPECT_EQ(ReadText(szPath), Header(0) + Items("bc"));
    queue.RemoveFirst();
    queue.RemoveFirst();
    EXPECT_EQ(fs::file_size(szPath), 0u);
    EXPECT_EQ(queue.ReadFirst(item.data()), LProcessListRead::Empty);
    ASSERT_TRUE(queue.Append(Item('d').data()));
    EXPECT_EQ(ReadText(szPath), Header(0) + Items("d"));
}

TEST_F(ProcessListFileTest, PartialItemsAreCorruptOnlyWhenTheFirstIsPartial) {
    std::array<char, ITEM> item;
    WriteText(szPath, Header(0) + std::string(100, 'x'));
    EXPECT_EQ(queue.ReadFirst(item.data()), LProcessListRead::Corrupt);
    EXPECT_FALSE(fs::exists(szPath));

    WriteText(szPath, Header(0) + Items("a") + std::string(100, 'x'));
    EXPECT_EQ(queue.ReadFirst(item.data()), LProcessListRead::Item);
    queue.RemoveFirst();
    EXPECT_EQ(fs::file_size(szPath), 0u);
}

TEST_F(ProcessListFileTest, ResumeCountsTheStartOrAbandonsTheQueue) {
    struct Case {
        std::string szContent;
        size_t nExpected;
        std::string szAfter;  // empty: the file is gone
    };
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
        if (c.szAfter.empty()) {
            EXPECT_FALSE(fs::exists(szPath));
        } else {
            EXPECT_EQ(ReadText(szPath), c.szAfter);
        }
    }
    EXPECT_EQ(queue.Resume(), 0u);  // no file at all
    EXPECT_FALSE(fs::exists(szPath));
}

}  // namespace
