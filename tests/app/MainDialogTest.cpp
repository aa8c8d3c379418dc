/*
 * Drives the full MainDialog under the test application and checks its behaviour: start arguments
 * and the run lock, forwarding of a later start, the toolbar and compact layout, the typing pad,
 * window placement kept in the registry, the divider drag, worker notifications and the Word
 * template menu. Each test writes the settings it needs, then builds the dialog, shows it and
 * pumps events so that the deferred start-up work runs. Settings and data go under a fresh
 * temporary root selected through environment variables, so no test sees values stored by another.
 */
#include "app/MainDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "AppTestMain.h"
#include "app/MainCommands.h"
#include "platform/SingleInstance.h"
#include "runtime/DataFolders.h"
#include "runtime/MainNotify.h"
#include "runtime/OfdLock.h"
#include "runtime/Settings.h"
#include "runtime/SettingsDefaults.h"

namespace {

// Each test gets its own data and settings folders.
class MainDialogTest : public AppTest {
protected:
    MainDialogTest() {
        // mkdtemp replaces the X's in place, so the template must be a writable array rather than
        // a string literal.
        char szTemplate[] = "/tmp/orvanta-main-XXXXXX";
        szRoot = mkdtemp(szTemplate);
        setenv("ORVANTA_DATA_DIR", (szRoot + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (szRoot + "/config").c_str(), 1);
        // Resets the cached folder paths so the new environment variables take effect; the
        // destructor resets them again after deleting the root, so the next test starts from
        // nothing.
        DataFoldersReset();
    }
    ~MainDialogTest() override {
        std::filesystem::remove_all(szRoot);
        DataFoldersReset();
    }

    // Shows the window and lets the own-arguments timer run.
    static void ShowAndSettle(MainDialog& dialog) {
        dialog.show();
        // The own-arguments run is deferred to the event loop, so show() alone does not run it;
        // these passes do.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    std::string szRoot;
};

TEST_F(MainDialogTest, OwnArgumentsRunAfterTheWindowIsUpThenTheRunLockIsReleased) {
    MainDialog dialog;
    // The dialog takes ownership of the run lock; no arguments server is given.
    dialog.SetStart({"orvanta", "-exit"}, std::make_unique<OfdPathLock>(RunLockPath(DataFolder())),
                    nullptr);
    EXPECT_TRUE(dialog.RunLockHeld());
    int nResult = -1;
    QObject::connect(&dialog, &QDialog::finished, [&](int n) { nResult = n; });
    dialog.show();
    // show() only schedules the start work, so the lock is still held; it is released after the
    // arguments have run inside the loop.
    EXPECT_TRUE(dialog.RunLockHeld());  // not before the loop runs
    ShowAndSettle(dialog);
    EXPECT_FALSE(dialog.RunLockHeld());
    // finished reports Rejected, which is how the "-exit" argument ends the dialog.
    EXPECT_EQ(nResult, QDialog::Rejected);  // "-exit" closed it
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MainDialogTest, LaterStartIsServedOnTheWindowsLoopAndAcknowledgedAfterTheWalk) {
    LRunArgumentsServer server(DataFolder());
    MainDialog dialog;
    dialog.SetStart({"orvanta"}, nullptr, &server);
    ShowAndSettle(dialog);
    dialog.showMinimized();
    std::atomic<int> nForward{-1};
    // The forward blocks until the dialog answers, so it runs on its own thread while this thread
    // pumps the window's loop; nForward stays -1 until the forward returns.
    std::thread sender([&] {
        nForward = static_cast<int>(RunArgumentsForward(DataFolder(), {"orvanta", "-front"}));
    });
    while (nForward == -1) {
        // Each pass waits at most 50 ms, so nForward is rechecked regularly.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    sender.join();
    // Delivered means the dialog acknowledged the arguments after it handled them.
    EXPECT_EQ(nForward, static_cast<int>(RunForward::Delivered));
    EXPECT_FALSE(dialog.isMinimized());  // a later start brings the window to the front
    EXPECT_FALSE(dialog.isMaximized());

    // A maximised window comes back maximised.
    dialog.showMaximized();
    dialog.showMinimized();
    // BringToFront restores the state the window had before it was minimised, here maximised.
    dialog.BringToFront();
    EXPECT_FALSE(dialog.isMinimized());
    EXPECT_TRUE(dialog.isMaximized());
}

TEST_F(MainDialogTest, ToolbarFollowsShowButtonsAndCompactWindowDropsBars) {
    // 0 hides every toolbar button, so the toolbar is hidden and the list starts at the top of the
    // client.
    WriteSetting(kShowButtons, 0);
    MainDialog dialog;
    ShowAndSettle(dialog);
    dialog.resize(500, 400);
    QApplication::processEvents();
    QWidget* pToolbar = dialog.Control(kIdToolbar);
    EXPECT_FALSE(pToolbar->isVisible());
    EXPECT_EQ(dialog.Control(kIdFilesList)->geometry().top(), 0);

    // Shows button index 3; the mask becomes 8, the bit for that index, and the toolbar reappears
    // with the list directly below it.
    dialog.Command(kCmShowButtonFirst + 3);  // Done
    EXPECT_EQ(ReadSetting(kShowButtons), 8);
    EXPECT_TRUE(pToolbar->isVisible());
    EXPECT_EQ(dialog.Control(kIdFilesList)->geometry().top(), pToolbar->geometry().bottom() + 1);
    EXPECT_TRUE(dialog.Commands(kCmShowButtonFirst + 3).front()->isChecked());

    // At a height of 200 the client falls under 250, where the layout turns compact while the
    // typing pad is shown, and the toolbar, status bar and list header are dropped.
    dialog.resize(500, 200);
    QApplication::processEvents();
    ASSERT_LT(dialog.Client()->height(), 250);
    EXPECT_FALSE(pToolbar->isVisible());
    EXPECT_FALSE(dialog.Control(kIdStatusBar)->isVisible());
    EXPECT_TRUE(dialog.ControlAs<QTreeView>(kIdFilesList)->isHeaderHidden());
}

TEST_F(MainDialogTest, LoadNowButtonNeedsAnIncomingSource) {
    // With these bits set, Load Now still stays hidden until an incoming source exists.
    WriteSetting(kShowButtons, 128 | 8);
    auto LoadNowVisible = [](MainDialog& dialog) {
        for (QAction* pAction : dialog.ControlAs<QToolBar>(kIdToolbar)->actions()) {
            if (pAction->data().toInt() == kCmLoadNow) {
                return pAction->isVisible();
            }
        }
        return false;
    };
    MainDialog dialog;
    ShowAndSettle(dialog);
    EXPECT_FALSE(LoadNowVisible(dialog));
    // One source at index 0, with type 0 and load mode 2; writing the registry does not lay out
    // the toolbar again, so a view command follows.
    WriteRegistry(kIncomingCount, 1);
    WriteRegistryAt(kIncomingType, 0, 0);
    WriteRegistryAt(kIncomingLoadMode, 0, 2);
    dialog.Command(kCmShowButtonFirst + 0);  // any view change lays out again
    EXPECT_TRUE(LoadNowVisible(dialog));
}

TEST_F(MainDialogTest, TypingPadToggleIsStoredAndGivesTheListTheArea) {
    MainDialog dialog;
    ShowAndSettle(dialog);
    QWidget* pPad = dialog.Control(kIdTypePad);
    EXPECT_TRUE(pPad->isVisible());
    // The context-menu toggle changes the stored setting and clears the check of the main-menu
    // action together.
    dialog.Command(kCmShowTypePadContext);
    EXPECT_FALSE(ReadSetting(kShowTypePad));
    EXPECT_FALSE(pPad->isVisible());
    EXPECT_FALSE(dialog.Commands(kCmShowTypePad).front()->isChecked());
    // With the pad hidden, the list reaches all the way down to the control group.
    EXPECT_EQ(dialog.Control(kIdFilesList)->geometry().bottom() + 1,
              dialog.Control(kIdControlGroup)->geometry().top());
}

TEST_F(MainDialogTest, PlacementIsRestoredPulledInsideAndStoredAtClose) {
    // An X of -400 lies off the desktop and is pulled to 0 on restore; the stored size and divider
    // are kept.
    WriteRegistry(kMainWindowX, -400);
    WriteRegistry(kMainWindowY, 30);
    WriteRegistry(kMainWindowWidth, 520);
    WriteRegistry(kMainWindowHeight, 410);
    WriteRegistry(kNotesDividerY, 150);
    {
        MainDialog dialog;
        ShowAndSettle(dialog);
        EXPECT_EQ(dialog.pos().x(), 0);
        EXPECT_EQ(dialog.size(), QSize(520, 410));
        EXPECT_EQ(dialog.DividerY(), 150);
        dialog.move(40, 50);
        dialog.resize(600, 450);
        QApplication::processEvents();
        dialog.close();
    }
    EXPECT_EQ(ReadRegistry(kMainWindowX), 40);
    EXPECT_EQ(ReadRegistry(kMainWindowY), 50);
    EXPECT_EQ(ReadRegistry(kMainWindowWidth), 600);
    EXPECT_EQ(ReadRegistry(kMainWindowHeight), 450);
    EXPECT_FALSE(ReadRegistry(kMainWindowMaximized));
    // The divider kept its share of the taller window.
    EXPECT_GT(ReadRegistry(kNotesDividerY), 150);
}

TEST_F(MainDialogTest, EscapeKeepsTheWindow) {
    MainDialog dialog;
    ShowAndSettle(dialog);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // A plain QDialog rejects on Escape; this dialog must stay open.
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(MainDialogTest, WorkersReachTheWindowWhileItLivesAndNotAfterItsShutdown) {
    auto pDialog = std::make_unique<MainDialog>();
    ShowAndSettle(*pDialog);
    QLabel* pProgress = pDialog->ControlAs<QLabel>(kIdLoadProgress);
    // The progress comes from another thread and reaches the label only once processEvents
    // delivers it; a progress of 0 clears the label.
    std::thread([] { MainNotify::Instance().NotifyProgress(42); }).join();
    QApplication::processEvents();
    EXPECT_EQ(pProgress->text(), "Loading 42%");
    std::thread([] { MainNotify::Instance().NotifyProgress(0); }).join();
    QApplication::processEvents();
    EXPECT_EQ(pProgress->text(), "");

    // After close the window is no longer the notify target, so sends from workers fail at once.
    pDialog->close();
    bool bAdded = true;
    std::thread([&] { bAdded = MainNotify::Instance().NotifyAdd("/data/x.dat"); }).join();
    EXPECT_FALSE(bAdded);  // no window registered: refused at once, no time-out
}

TEST_F(MainDialogTest, TypingPadInsertsAndCopiesTheCurrentDictationsItems) {
    std::string szDat = CurrentFolder() + "/00000001.dat";
    // The current dictation's .dat file is written before the dialog opens, so its sender name and
    // phone are there when the window loads it.
    SettingsWriteString(szDat, "file", "sendername", "Dr Jones");
    SettingsWriteString(szDat, "file", "phone", "0123");
    MainDialog dialog;
    ShowAndSettle(dialog);
    QPlainTextEdit* pPad = dialog.ControlAs<QPlainTextEdit>(kIdTypePad);
    pPad->setPlainText("Dear ");
    pPad->moveCursor(QTextCursor::End);
    // Inserts at the cursor, which was moved to the end of "Dear ".
    dialog.Command(kCmInsertFirst + 1);  // Sender's Name
    EXPECT_EQ(pPad->toPlainText(), "Dear Dr Jones");
    // Sender's Details puts the name first, then the phone on a second line tagged with its key in
    // brackets.
    dialog.Command(kCmCopyItemFirst + 3);  // Sender's Details
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Dr Jones\n[phone] 0123");
    // Copy All takes the pad's whole text, not the dictation's items.
    dialog.Command(kCmCopyAll);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Dear Dr Jones");
}

TEST_F(MainDialogTest, WordButtonArrowListsTheTemplatesWithTheDefaultMarked) {
    // Two templates are listed, and the second (index 1) is the default.
    WriteSetting(kShowButtons, 16);
    WriteRegistry(kWordCount, 2);
    WriteRegistryAt(kWordItem, 0, "/t/Letter.odt");
    WriteRegistryAt(kWordItem, 1, "/t/Memo %client%.odt");
    WriteRegistry(kWordDefault, 1);
    MainDialog dialog;
    ShowAndSettle(dialog);
    QToolBar* pToolbar = dialog.ControlAs<QToolBar>(kIdToolbar);
    QMenu* pArrowMenu = nullptr;
    for (QAction* pAction : pToolbar->actions()) {
        if (pAction->data().toInt() == kCmWordButton) {
            // The arrow menu belongs to the tool button that the toolbar created for the action,
            // reached through widgetForAction.
            pArrowMenu = qobject_cast<QToolButton*>(pToolbar->widgetForAction(pAction))->menu();
        }
    }
    ASSERT_NE(pArrowMenu, nullptr);
    emit pArrowMenu->aboutToShow();
    emit pArrowMenu->aboutToShow();  // filled afresh each time, not appended
    QList<QAction*> entries = pArrowMenu->actions();
    // Default entry, separator, then one entry per template, with command ids counting up from
    // kCmWordDocumentFirst and a check on the default.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->data().toInt(), kCmWordDefault);
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), "/t/Letter.odt");
    EXPECT_EQ(entries[2]->data().toInt(), kCmWordDocumentFirst);
    EXPECT_FALSE(entries[2]->isChecked());
    EXPECT_EQ(entries[3]->data().toInt(), kCmWordDocumentFirst + 1);
    EXPECT_TRUE(entries[3]->isChecked());
}

TEST_F(MainDialogTest, DraggingTheDividerMovesTheBorderBetweenListAndTypingPad) {
    MainDialog dialog;
    ShowAndSettle(dialog);
    dialog.resize(500, 500);
    QApplication::processEvents();
    QWidget* pClient = dialog.Client();
    QWidget* pPad = dialog.Control(kIdTypePad);
    // The pad starts 5 pixels below the divider and the list ends 2 below it, so 2 pixels above
    // the pad's top lies on the bar between them.
    int yBorder = pPad->geometry().top() - 2;
    auto Mouse = [&](QEvent::Type type, int y) {
        QMouseEvent event(
            type, QPointF(100, y), pClient->mapToGlobal(QPointF(100, y)), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pClient, &event);
    };
    Mouse(QEvent::MouseButtonPress, yBorder);
    Mouse(QEvent::MouseMove, yBorder + 40);
    EXPECT_EQ(pPad->geometry().top(), yBorder + 2);  // only the bar follows while dragging
    Mouse(QEvent::MouseButtonRelease, yBorder + 40);
    // The release y becomes the new divider; the list then ends 2 pixels below it and the pad
    // starts 5 below it, as the layout computes.
    EXPECT_EQ(dialog.DividerY(), yBorder + 40);
    EXPECT_EQ(pPad->geometry().top(), yBorder + 45);
    EXPECT_EQ(dialog.Control(kIdFilesList)->geometry().bottom() + 1, yBorder + 42);

    // A press elsewhere is no drag.
    Mouse(QEvent::MouseButtonPress, 5);
    // The press missed the bar, so this release leaves the divider where it was.
    Mouse(QEvent::MouseButtonRelease, 300);
    EXPECT_EQ(dialog.DividerY(), yBorder + 40);
}

TEST_F(MainDialogTest, MaximizedPlacementIsRestoredAndOnlyTheFlagIsStored) {
    // The saved X is written alongside the maximised flag to check that closing does not overwrite
    // it.
    WriteRegistry(kMainWindowMaximized, true);
    WriteRegistry(kMainWindowX, 33);
    {
        MainDialog dialog;
        ShowAndSettle(dialog);
        EXPECT_TRUE(dialog.isMaximized());
        // Closing while maximised stores the flag but leaves the saved rectangle, so X still reads
        // 33.
        dialog.close();
    }
    EXPECT_TRUE(ReadRegistry(kMainWindowMaximized));
    EXPECT_EQ(ReadRegistry(kMainWindowX), 33);
}

}  // namespace
