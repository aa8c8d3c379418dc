/*
 * Checks the pure layout arithmetic for the main window. MainLayoutCompute turns a client size,
 * unit sizes, a divider position and visibility flags into rectangles and mode flags, and
 * MainLayoutScaleDivider rescales the divider to a new client height. The placement helpers fit a
 * saved window rectangle into the desktop and trim the one to be stored. Every layout case starts
 * from Input, which fixes a 20-pixel unit, a 30-pixel toolbar, a 22-pixel status bar and a divider
 * at 200, so the expected rectangles follow from those numbers.
 */
#include "app/MainLayout.h"

#include <gtest/gtest.h>

namespace {

MainLayoutInput Input(int nWidth, int nHeight) {
    MainLayoutInput input;
    input.nWidth = nWidth;
    input.nHeight = nHeight;
    input.nUnit = 20;
    input.nToolbarHeight = 30;
    input.nStatusHeight = 22;
    input.nDividerY = 200;
    return input;
}

TEST(MainLayout, ModesByWindowSize) {
    struct Case {
        int nWidth, nHeight;
        bool bShowTypePad, bAnyButton;
        bool bCompact, bToolbar, bStatusBar, bNarrow;
    };
    // Each row gives the size, pad shown and any button, then the expected compact, toolbar,
    // status bar and narrow flags. With the pad shown, heights below 250 are compact, and without
    // it below 180; widths below 360 are narrow; the toolbar needs a button and a non-compact
    // window.
    const Case cases[] = {
        {500, 400, true, true, false, true, true, false},
        {500, 400, true, false, false, false, true, false},  // showbuttons 0
        {500, 249, true, true, true, false, false, false},
        {500, 250, true, true, false, true, true, false},
        {500, 249, false, true, false, true, true, false},  // no typing pad: compact below 180
        {500, 179, false, true, true, false, false, false},
        {359, 400, true, true, false, true, true, true},
        {360, 400, true, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        MainLayoutInput input = Input(c.nWidth, c.nHeight);
        input.bShowTypePad = c.bShowTypePad;
        input.bAnyButton = c.bAnyButton;
        MainLayout layout = MainLayoutCompute(input);
        std::string szCase = std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight);
        EXPECT_EQ(layout.bCompact, c.bCompact) << szCase;
        EXPECT_EQ(layout.bListHeader, !c.bCompact) << szCase;
        EXPECT_EQ(layout.bToolbar, c.bToolbar) << szCase;
        EXPECT_EQ(layout.bStatusBar, c.bStatusBar) << szCase;
        EXPECT_EQ(layout.bNarrow, c.bNarrow) << szCase;
        // The list starts below the 30-pixel toolbar when it is shown, else at 0.
        EXPECT_EQ(layout.list.top(), c.bToolbar ? 30 : 0) << szCase;
    }
}

TEST(MainLayout, ListAndTypingPadMeetAtTheDivider) {
    MainLayout layout = MainLayoutCompute(Input(500, 400));
    EXPECT_EQ(layout.nDividerY, 200);
    // The list runs from the toolbar at 30 down to 202, two pixels past the divider; the pad
    // starts at 205.
    EXPECT_EQ(layout.list, QRect(0, 30, 500, 172));
    EXPECT_EQ(layout.typePad.top(), 205);
    EXPECT_EQ(layout.typePad.bottom() + 1, layout.controlGroup.top());
    // The status bar fills the last 22 pixels: 400 - 22 = 378.
    EXPECT_EQ(layout.status, QRect(0, 378, 500, 22));
    EXPECT_EQ(layout.nStatusSplit, 380);
    // The button row sits 3 pixels above the status bar, 3 x 10 dialog units less 6 high.
    EXPECT_EQ(layout.buttons[0], QRect(2, 378 - 3 - 54, 64, 54));
}

TEST(MainLayout, DividerIsClampedBetweenToolbarAndControls) {
    struct Case {
        int nHeight, nDividerY;
        bool bAnyButton;
        int nExpected;
    };
    MainLayout plain = MainLayoutCompute(Input(500, 400));
    // The highest divider expected in a 400-high window, 20 pixels above the control group.
    int nHighest = plain.controlGroup.top() - 20;
    // A divider that is too high up is pushed down to 35 below the toolbar (30 + 35 = 65), or to
    // 35 without a toolbar; one too low is raised to nHighest; at a height of 200 the compact
    // layout gives a minimum of 15.
    const Case cases[] = {
        {400, 10, true, 30 + 35},
        {400, 10, false, 35},
        {400, 1000, true, nHighest},
        {200, 2, true, 15},  // compact: the toolbar is gone
    };
    for (const Case& c : cases) {
        MainLayoutInput input = Input(500, c.nHeight);
        input.nDividerY = c.nDividerY;
        input.bAnyButton = c.bAnyButton;
        EXPECT_EQ(MainLayoutCompute(input).nDividerY, c.nExpected) << c.nDividerY;
    }
}

TEST(MainLayout, HiddenTypingPadGivesTheListTheWholeArea) {
    MainLayoutInput input = Input(500, 400);
    input.bShowTypePad = false;
    MainLayout layout = MainLayoutCompute(input);
    EXPECT_FALSE(layout.bTypePad);
    EXPECT_EQ(layout.list.bottom() + 1, layout.controlGroup.top());
}

TEST(MainLayout, NarrowWindowHidesVolumeAndWidensStop) {
    MainLayout wide = MainLayoutCompute(Input(500, 400));
    // Wide windows split the width less 32 into seven steps: (500 - 32) / 7 = 66, so each button
    // is 64 wide at 2 + i * 66, and the volume group takes the rest, 500 - 396 - 5 = 99, ending 3
    // pixels from the edge.
    int f = (500 - 32) / 7;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(wide.buttons[i].width(), f - 2) << i;
        EXPECT_EQ(wide.buttons[i].left(), 2 + i * f) << i;
    }
    EXPECT_EQ(wide.volumeGroup.width(), 500 - 6 * f - 5);
    EXPECT_GT(wide.volumeGroup.left(), wide.buttons[5].right());
    EXPECT_EQ(wide.volumeGroup.right(), 500 - 3);

    MainLayout narrow = MainLayoutCompute(Input(300, 400));
    // Narrow windows use six steps of (300 - 4) / 6 = 49; button 1 takes the remainder, 300 - 245
    // - 4 = 51 wide, and the level control starts under it.
    int g = (300 - 4) / 6;
    EXPECT_TRUE(narrow.bNarrow);
    EXPECT_EQ(narrow.buttons[1].width(), 300 - 5 * g - 2 - 2);
    EXPECT_GT(narrow.buttons[1].width(), narrow.buttons[0].width());
    EXPECT_EQ(narrow.buttons[5].right(), 300 - 3);
    EXPECT_EQ(narrow.level.left(), narrow.buttons[1].left());
    EXPECT_EQ(narrow.position.width(), 2 * g - 2);
}

TEST(MainLayout, DividerScalesWithTheClientHeight) {
    // The divider scales with new over old height: 200 * 200 / 400 = 100 and 200 * 600 / 400 =
    // 300; an old height of 0 leaves it at 200.
    EXPECT_EQ(MainLayoutScaleDivider(200, 400, 200), 100);
    EXPECT_EQ(MainLayoutScaleDivider(200, 400, 600), 300);
    EXPECT_EQ(MainLayoutScaleDivider(200, 0, 600), 200);
}

}  // namespace

namespace {

TEST(MainPlacement, SavedPlacementIsPulledInsideTheDesktop) {
    const QRect desktop(0, 0, 1024, 768);
    struct Case {
        QRect saved, expected;
    };
    // Rectangles off the desktop are moved in, for example x = 1024 - 500 = 524; a rectangle
    // larger than the desktop is cut down to it.
    const Case cases[] = {
        {{160, 80, 500, 400}, {160, 80, 500, 400}},
        {{-50, -20, 500, 400}, {0, 0, 500, 400}},
        {{900, 700, 500, 400}, {524, 368, 500, 400}},
        {{10, 10, 3000, 2000}, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainPlacementFit(c.saved, desktop), c.expected) << c.saved.x();
    }
    // Fitting uses the desktop's own origin, so a rectangle at 0,0 moves to 100,50.
    EXPECT_EQ(MainPlacementFit({0, 0, 500, 400}, {100, 50, 800, 600}), QRect(100, 50, 500, 400));
}

TEST(MainPlacement, StoredRightEdgeEndsAtTheDesktop) {
    const QRect desktop(0, 0, 1024, 768);
    // Only the part past the desktop's right edge is cut: 1024 - 900 = 124 wide; a rectangle
    // already inside is stored unchanged.
    EXPECT_EQ(MainPlacementStored({900, 80, 500, 400}, desktop), QRect(900, 80, 124, 400));
    EXPECT_EQ(MainPlacementStored({160, 80, 500, 400}, desktop), QRect(160, 80, 500, 400));
}

}  // namespace
