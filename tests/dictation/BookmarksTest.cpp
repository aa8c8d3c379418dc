/*
 * Tests bookmarks in a dictation record. SetBookmark appends a numbered entry to the record's
 * "bookmark" section and writes the record and position to return to into a separate settings
 * file. RemoveBookmark closes the gap left by a removed entry, BookmarkStep picks the next or
 * previous position, and BookmarkTimeText formats positions. The fixture fixes the creation time
 * so the stored creation text can be compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "dictation/Bookmarks.h"
#include "dictation/ListFixture.h"
#include "runtime/Settings.h"
#include "runtime/TempFolder.h"

namespace {

// One record "00000001.dat" and a settings file in a folder of their own.
class BookmarksTest : public ::testing::Test {
protected:
    BookmarksTest() { listtest::WriteBytes(szDat, "[file]\nname=Letter\n"); }

    // An empty ask stores no description, while an ask returning nullopt cancels the whole
    // bookmark.
    int Set(long nMs, const BookmarkDescriptionAsk& ask = {}) {
        return SetBookmark(szDat, szSettings, nMs, tWhen, ask);
    }
    std::string Key(const char* szKey) { return SettingsReadString(szDat, "bookmark", szKey); }
    std::vector<long> Positions() {
        std::vector<long> positions;
        for (const Bookmark& bookmark : ReadBookmarks(szDat)) {
            positions.push_back(bookmark.nMs);
        }
        return positions;
    }

    TempFolder folder;
    const std::string szDat = folder / "00000001.dat";
    const std::string szSettings = folder / "settings.ini";
    const std::time_t tWhen = 1700000000;
};

TEST_F(BookmarksTest, BookmarksAreNumberedFromOneAndTheLastSetIsTheOneToGoTo) {
    // Positions are stored as h:mm:ss.mmm. 62003 ms is 62 s and 3 ms, giving "0:01:02.003";
    // 3723500 ms is 3600 s + 120 s + 3 s + 500 ms, giving "1:02:03.500".
    EXPECT_EQ(Set(1500), 1);
    EXPECT_EQ(Set(62003), 2);
    EXPECT_EQ(Set(3723500, [] { return std::optional<std::string>("check the name"); }), 3);

    EXPECT_EQ(Key("count"), "3");
    EXPECT_EQ(Key("bookmark1"), "0:00:01.500");
    EXPECT_EQ(Key("bookmark2"), "0:01:02.003");
    EXPECT_EQ(Key("bookmark3"), "1:02:03.500");
    EXPECT_EQ(Key("bookmark3data"), "check the name");
    EXPECT_EQ(Key("bookmark1data"), "") << "no description was entered";
    EXPECT_EQ(Key("bookmark2createdate"), BookmarkCreatedText(tWhen));
    EXPECT_THAT(BookmarkCreatedText(tWhen),
                ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));

    // The settings file holds the last bookmark set, with its position both as a number and as
    // text.
    const BookmarkPlace place = ReadBookmarkPlace(szSettings);
    EXPECT_EQ(place.szDat, szDat);
    EXPECT_EQ(place.nMs, 3723500);
    EXPECT_EQ(SettingsReadString(szSettings, "bookmark", "time"), "1:02:03.500");
}

TEST_F(BookmarksTest, ACancelledDescriptionStoresNothing) {
    Set(1000);
    // Pointing the settings at another record shows that a cancelled bookmark writes nothing there
    // either.
    WriteBookmarkRecord(szSettings, "elsewhere.dat");
    // Cancelling returns 0 instead of a bookmark number.
    EXPECT_EQ(Set(5000, [] { return std::nullopt; }), 0);
    EXPECT_EQ(Key("count"), "1");
    EXPECT_EQ(Key("bookmark2"), "");
    EXPECT_EQ(ReadBookmarkPlace(szSettings).szDat, "elsewhere.dat");
    EXPECT_EQ(ReadBookmarkPlace(szSettings).nMs, 1000);
}

TEST_F(BookmarksTest, RemovingABookmarkMovesTheLaterOnesDown) {
    Set(1000, [] { return std::optional<std::string>("first"); });
    Set(2000);
    Set(3000, [] { return std::optional<std::string>("third"); });

    // Bookmark numbers count from 1. After removing 2, the third one's position and description
    // move to number 2, and no "bookmark3" key remains.
    EXPECT_TRUE(RemoveBookmark(szDat, 2));
    EXPECT_EQ(Positions(), (std::vector<long>{1000, 3000}));
    EXPECT_EQ(Key("count"), "2");
    EXPECT_EQ(Key("bookmark2data"), "third");
    const std::string szText = listtest::ReadBytes(szDat);
    EXPECT_EQ(szText.find("bookmark3"), std::string::npos) << szText;

    // The first one, then one that is not there.
    EXPECT_TRUE(RemoveBookmark(szDat, 1));
    EXPECT_EQ(Positions(), std::vector<long>{3000});
    EXPECT_EQ(Key("bookmark1data"), "third");
    // 0 and numbers past the count return false.
    EXPECT_FALSE(RemoveBookmark(szDat, 2));
    EXPECT_FALSE(RemoveBookmark(szDat, 0));
    EXPECT_TRUE(RemoveBookmark(szDat, 1));
    EXPECT_TRUE(ReadBookmarks(szDat).empty());
}

TEST(BookmarkStep, PreviousSkipsABookmarkPassedWithin700Ms) {
    // The bookmarks are listed out of order, so the step cannot rely on the vector being sorted.
    const std::vector<Bookmark> bookmarks = {{1, 20000, "", ""}, {2, 10000, "", ""}};
    // Going back from 20500 passes 20000 by 500 ms, within 700, so it lands on 10000; from 20701
    // the gap is 701 ms and 20000 is chosen. Going forward moves only to a later bookmark, so from
    // 20000 it reaches the length, 60000.
    const struct {
        long nPosition;
        bool bNext;
        long nTarget;
    } cases[] = {
        {20500, false, 10000}, {20700, false, 10000}, {20701, false, 20000}, {20800, false, 20000},
        {10500, false, 0},     {5000, false, 0},      {5000, true, 10000},   {10000, true, 20000},
        {19999, true, 20000},  {20000, true, 60000},  {0, true, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nPosition) + (c.bNext ? " next" : " previous"));
        EXPECT_EQ(BookmarkStep(bookmarks, c.nPosition, 60000, c.bNext), c.nTarget);
    }
    // With no bookmarks, next gives the length and previous gives 0.
    EXPECT_EQ(BookmarkStep({}, 30000, 60000, true), 60000);
    EXPECT_EQ(BookmarkStep({}, 30000, 60000, false), 0);
}

TEST(BookmarkTimeText, HundredthsAreRounded) {
    // Hundredths are rounded half up: 1235 ms gives .24, and 59999 ms carries into the next
    // minute.
    EXPECT_EQ(BookmarkTimeText(0), "0:00:00.00");
    EXPECT_EQ(BookmarkTimeText(1234), "0:00:01.23");
    EXPECT_EQ(BookmarkTimeText(1235), "0:00:01.24");
    EXPECT_EQ(BookmarkTimeText(59999), "0:01:00.00");
    EXPECT_EQ(BookmarkTimeText(3723450), "1:02:03.45");
}

}  // namespace
