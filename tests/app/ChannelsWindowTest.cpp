/*
 * Checks the per-channel level widgets and the window that holds them. LDBEdit is driven by typed
 * text, mouse drags and keypad keys; it must clamp to its range and emit Changed only for user
 * actions. LDBDisplay's Fill is checked by numbers first and then by painted pixels. LMCDisp owns
 * the Channels window: Display creates or reuses it and Close deletes it. Its slots keep each
 * channel's on state and level between windows, and each change runs the playback callback through
 * the event queue, not during the click.
 */
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "AppTestMain.h"
#include "app/ChannelsWindow.h"
#include "app/LDBDisplay.h"
#include "app/LDBEdit.h"

namespace {

class ChannelsWindowTest : public AppTest {
protected:
    // Places the event at x and at the vertical middle. The single button is NoButton on moves, as
    // Qt expects for a move event, while buttons gives the buttons held down.
    void SendMouse(QWidget* pWidget, QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF at(x, pWidget->height() / 2);
        QMouseEvent event(type, at, pWidget->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(pWidget, &event);
    }
};

TEST_F(ChannelsWindowTest, LevelEditClampsToItsRangeAndReportsOnlyTheUsersChanges) {
    LDBEdit edit;
    edit.resize(200, 16);
    int nReports = 0;
    QObject::connect(&edit, &LDBEdit::Changed, [&nReports] { ++nReports; });
    // A default edit spans -36 to 12 dB.
    EXPECT_EQ(edit.Minimum(), -36);
    EXPECT_EQ(edit.Maximum(), 12);
    edit.SetValue(50);
    EXPECT_EQ(edit.Value(), 12);
    EXPECT_EQ(edit.TextBox()->text(), "12dB");
    edit.SetValue(-60);
    EXPECT_EQ(edit.Value(), -36);
    // SetValue clamps but emits no Changed; only typed text reports.
    EXPECT_EQ(nReports, 0);

    struct Case {
        const char* szTyped;
        int nMinimum;
        int nExpected;
    };
    // "--dB" reads as the current minimum, so it yields -127 or -36 depending on the range.
    // "+50dB" clamps to the 12 dB top.
    const Case cases[] = {{"+3dB", -36, 3},
                          {"+50dB", -36, 12},
                          {"--dB", -127, -127},
                          {"--dB", -36, -36},
                          {"-6dB", -36, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szTyped);
        edit.SetRange(c.nMinimum, 12);
        // Resetting to 0 makes every typed value a change, so each case must report exactly once.
        edit.SetValue(0);
        nReports = 0;
        emit edit.TextBox()->textEdited(QString::fromUtf8(c.szTyped));
        EXPECT_EQ(edit.Value(), c.nExpected);
        EXPECT_EQ(nReports, 1);
    }
    // The text typed without its suffix parses to the -6 already held.
    emit edit.TextBox()->textEdited(QStringLiteral("-6"));  // no change, no report
    EXPECT_EQ(nReports, 1);
}

TEST_F(ChannelsWindowTest, LevelEditFollowsTheMouseAcrossTheTrack) {
    LDBEdit edit(nullptr, true);
    edit.resize(200, 16);
    std::vector<int> reports;
    QObject::connect(&edit, &LDBEdit::Changed, [&reports](int nDB) { reports.push_back(nDB); });
    // ThumbX gives the x position of the thumb for a value; hovering over the thumb shows the
    // pointing hand.
    SendMouse(&edit, QEvent::MouseMove, edit.ThumbX(0), Qt::NoButton);
    EXPECT_EQ(edit.cursor().shape(), Qt::PointingHandCursor);
    SendMouse(&edit, QEvent::MouseButtonPress, edit.ThumbX(0), Qt::LeftButton);
    SendMouse(&edit, QEvent::MouseMove, edit.ThumbX(6), Qt::LeftButton);
    // Dragging past the right end clamps to 12. The release reports nothing further, so only 6 and
    // 12 are seen.
    SendMouse(&edit, QEvent::MouseMove, edit.width() + 50, Qt::LeftButton);
    SendMouse(&edit, QEvent::MouseButtonRelease, edit.width() + 50, Qt::NoButton);
    EXPECT_EQ(reports, (std::vector<int>{6, 12}));
    // With no button held, a move changes no value, and away from the thumb the cursor returns to
    // the arrow.
    SendMouse(&edit, QEvent::MouseMove, edit.ThumbX(-30), Qt::NoButton);
    EXPECT_EQ(edit.Value(), 12);
    EXPECT_EQ(edit.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ChannelsWindowTest, CompactLevelEditTakesTheKeypadKeys) {
    LDBEdit edit(nullptr, true);
    EXPECT_EQ(edit.TextBox(), nullptr);
    // 99 lies outside the range, so nLast proves that Changed fired with the new value.
    int nLast = 99;
    QObject::connect(&edit, &LDBEdit::Changed, [&nLast](int nDB) { nLast = nDB; });
    for (auto [key, nExpected] : {std::pair{Qt::Key_Plus, 1}, {Qt::Key_Minus, 0}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier);
        QApplication::sendEvent(&edit, &press);
        EXPECT_EQ(edit.Value(), nExpected);
        EXPECT_EQ(nLast, nExpected);
    }
    // Without the keypad modifier, the plus key leaves the value at 0.
    QKeyEvent plainPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QApplication::sendEvent(&edit, &plainPlus);
    EXPECT_EQ(edit.Value(), 0);
}

TEST_F(ChannelsWindowTest, LevelMeterRows) {
    struct Case {
        int nDB;
        int nGreenEnd;
        int nRedEnd;
    };
    // Across 480 pixels, green maps -36..0 dB onto 0..360 at 10 pixels per dB, so -12 gives 240.
    // Above 0 dB, red continues at the same rate: 6 dB gives 420, and 20 dB stops at the full 480.
    const Case cases[] = {{-60, 0, 0},   {-36, 0, 0},   {-12, 240, 240},
                          {0, 360, 360}, {6, 360, 420}, {20, 360, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nDB);
        const LDBDisplay::RowFill fill = LDBDisplay::Fill(c.nDB, 480);
        EXPECT_EQ(fill.nGreenEnd, c.nGreenEnd);
        EXPECT_EQ(fill.nRedEnd, c.nRedEnd);
    }

    LDBDisplay meter;
    meter.resize(480, 20);
    QImage empty = meter.grab().toImage();
    // A meter with no levels set paints gray.
    EXPECT_EQ(empty.pixelColor(240, 5), QColor(Qt::gray));
    // The two levels make two rows. At y 5 the first row, at 20 dB, is green and then red. At y 15
    // the second row, at -60 dB, stays black and unfilled.
    meter.SetLevels({20, -60});
    QImage image = meter.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(400, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(100, 15), QColor(Qt::black));
    meter.setEnabled(false);
    // When disabled, even a filled row paints gray.
    EXPECT_EQ(meter.grab().toImage().pixelColor(100, 5), QColor(Qt::gray));
}

TEST_F(ChannelsWindowTest, WindowShowsOneRowPerChannelAtTheParentsTopRight) {
    QWidget parent;
    parent.setGeometry(100, 100, 500, 400);
    parent.show();
    LMCDisp disp([] {});
    disp.Display(&parent, 3);
    ChannelsDialog* pWindow = disp.Window();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->windowTitle(), "Channels");
    // The window has a fixed 120 by 80 size, with its right edge on the parent's and its top 50
    // pixels below the parent's.
    EXPECT_EQ(pWindow->size(), QSize(120, 80));
    EXPECT_EQ(pWindow->frameGeometry().right(), parent.frameGeometry().right());
    EXPECT_EQ(pWindow->frameGeometry().top(), parent.frameGeometry().top() + 50);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(pWindow->OnBox(i), nullptr);
        EXPECT_EQ(pWindow->OnBox(i)->text(), QString::number(i));
        EXPECT_TRUE(pWindow->OnBox(i)->isChecked());
        // Level controls take the odd ids 2i+1.
        EXPECT_EQ(LDialog::ControlId(pWindow->Level(i)), 2 * i + 1);
    }
    // Displaying again on the same parent keeps the same window.
    disp.Display(&parent, 3);
    EXPECT_EQ(disp.Window(), pWindow);
    disp.Display(&parent, 20);
    // Asking for 20 channels gives 15 rows.
    EXPECT_EQ(disp.Window()->Count(), 15);
    disp.Close();
    EXPECT_EQ(disp.Window(), nullptr);
}

TEST_F(ChannelsWindowTest, EveryChangeIsReadBackAndRestartsPlaybackAfterTheEvent) {
    int nPlays = 0;
    LMCDisp disp([&nPlays] { ++nPlays; });
    disp.Display(nullptr, 4);
    disp.Window()->OnBox(1)->click();
    EXPECT_FALSE(disp.GetOn(1));
    EXPECT_EQ(nPlays, 0);  // posted, not called from inside the click
    // Processing events runs the posted call, once for each change.
    QApplication::processEvents();
    EXPECT_EQ(nPlays, 1);
    emit disp.Window()->Level(2)->TextBox()->textEdited(QStringLiteral("-9dB"));
    QApplication::processEvents();
    EXPECT_EQ(disp.GetDB(2), -9);
    EXPECT_EQ(nPlays, 2);
    // The slots record both changes.
    EXPECT_TRUE(disp.Slots()[1].bOn == false && disp.Slots()[2].nDB == -9);

    // Closing keeps the levels for the next window.
    disp.Close();
    disp.Display(nullptr, 4);
    // Reopening restores the unchecked box and the -9 dB level from the slots.
    EXPECT_FALSE(disp.Window()->OnBox(1)->isChecked());
    EXPECT_EQ(disp.Window()->Level(2)->Value(), -9);
    // Indices outside the slots, here -1 and 16, read as off at -127 dB.
    for (int i : {-1, 16}) {
        EXPECT_FALSE(disp.GetOn(i));
        EXPECT_EQ(disp.GetDB(i), -127);
    }
}

}  // namespace
