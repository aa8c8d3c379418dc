/*
 * Tests how the main window's commands reach the user: each action's enabled state against the
 * command table, the load commands from toolbar, menu and keys, Ctrl+R opening the CD track
 * dialog, and files dropped on the window. The fixture writes settings that show every button and
 * places one dictation in Current. It then builds the window over a fake transport device, with
 * QueueRecorder as its subsystems so that queued loads and CD tracks are recorded. Modal dialogs
 * are answered by a zero-interval timer that fires inside their event loop.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "AppTestMain.h"
#include "MessageBoxRecorder.h"
#include "app/CDRipperDlg.h"
#include "app/LoadFileDlg.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "dictation/FilesList.h"
#include "loading/CdStandIn.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

// Records the files the window queues for loading; refuses paths that end in "refused".
class QueueRecorder : public MainSubsystems {
public:
    bool QueueLoad(const std::string& path, bool bDeleteOriginal) override {
        queued.emplace_back(path, bDeleteOriginal);
        return !path.ends_with("refused");
    }
    // Accepts every CD track.
    bool QueueCdTrack(int iDrive, int iTrack) override {
        cdTracks.emplace_back(iDrive, iTrack);
        return true;
    }
    std::vector<std::pair<std::string, bool>> queued;
    std::vector<std::pair<int, int>> cdTracks;
};

// The main window over a fake device with one dictation, selected, and every toolbar button
// shown (a hidden action counts as disabled).
class MainDialogCommandsTest : public AppTest {
protected:
    MainDialogCommandsTest() {
        WriteSetting(kShowButtons, 255);
        // An incoming source, so that the Load Now button shows too.
        WriteRegistry(kIncomingCount, 1);
        WriteRegistryAt(kIncomingType, 0, 0);
        WriteRegistryAt(kIncomingLoadMode, 0, 0);
        const std::string szCurrent = env.data() + "/Current";
        std::filesystem::create_directories(szCurrent);
        // A .dat record beside a .wav gives the list the one dictation that the tests expect to be
        // selected at start.
        std::ofstream(szCurrent + "/00000001.dat") << "[file]\nname=Letter\ndate=0\n";
        WriteTestWav(szCurrent + "/00000001.wav", 2000);
        pDialog = std::make_unique<MainDialog>(std::make_unique<FakeTransportDevice>());
        pDialog->SetSubsystems(&subsystems);
        pDialog->show();
        // Lets work posted during show run before the tests look at the window.
        QApplication::processEvents();
    }
    ~MainDialogCommandsTest() override { pDialog.reset(); }

    // Every menu item, list-menu item and toolbar button against the command table.
    void ExpectCommandsFollowTheTable(bool bSelection) {
        int nChecked = 0;
        for (QAction* pAction : pDialog->findChildren<QAction*>()) {
            // Only actions whose data holds a command id are checked against the table.
            if (!pAction->data().isValid()) {
                continue;
            }
            const int id = pAction->data().toInt();
            SCOPED_TRACE(pAction->text().toStdString() + " (" + std::to_string(id) + ")");
            const MainDialog::CommandRule rule = MainDialog::RuleOf(id);
            EXPECT_TRUE(rule.bKnown) << "a command the table does not know";
            // An action must be enabled exactly when its command is built and either needs nothing
            // or has a selection to act on.
            const bool bCanRun = rule.need == MainDialog::CommandNeed::Nothing || bSelection;
            EXPECT_EQ(pAction->isEnabled(), rule.bBuilt && bCanRun);
            ++nChecked;
        }
        // Requiring more than 60 checked actions stops the test passing merely because the loop
        // found almost none.
        EXPECT_GT(nChecked, 60);
    }

    // Runs the trigger and answers the state of "Delete file after loading" in the load dialog it
    // opened, which is then cancelled; nothing when no load dialog opened.
    std::optional<bool> LoadDialogOpenedBy(const std::function<void()>& trigger) {
        std::optional<bool> bDelete;
        QTimer poll;
        // The timer keeps polling and fires inside the modal loop that trigger() enters. Rejecting
        // the dialog ends that loop, so trigger returns, and bDelete stays empty if no load dialog
        // ever appeared.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* pLoad = qobject_cast<LoadFileDlg*>(QApplication::activeModalWidget())) {
                bDelete = pLoad->ControlAs<QCheckBox>(LoadFileDlg::kIdDelete)->isChecked();
                pLoad->reject();
            }
        });
        poll.start(0);
        trigger();
        return bDelete;
    }

    QAction* ToolbarAction(int id) {
        for (QAction* pAction : pDialog->ControlAs<QToolBar>(kIdToolbar)->actions()) {
            if (pAction->data().toInt() == id) {
                return pAction;
            }
        }
        return nullptr;
    }

    void SendKeyToFocus(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QWidget* pFocus = pDialog->focusWidget();
        // Falls back to the window when nothing has focus, so the key still reaches it.
        QApplication::sendEvent(pFocus ? pFocus : pDialog.get(), &press);
    }

    DataFolderEnv env;
    QueueRecorder subsystems;
    std::unique_ptr<MainDialog> pDialog;
};

TEST_F(MainDialogCommandsTest, EveryMenuItemAndButtonIsEnabledExactlyWhenItsCommandCanRun) {
    ASSERT_EQ(pDialog->List().SelectedRows(), std::vector<int>{0});
    ExpectCommandsFollowTheTable(true);
    // With no selection and no current row, every command that needs a selection must now be
    // disabled.
    pDialog->List().SelectRows({}, -1);
    ExpectCommandsFollowTheTable(false);
    pDialog->List().SelectRows({0}, 0);
    ExpectCommandsFollowTheTable(true);

    // The commands of this build that a typist must reach; the rest wait for their features.
    for (int id : {kCmLoadButton, kCmLoadDeleteButton, kCmFileLoad, kCmFileLoadDelete,
                   kCmFileDispatch, kCmFileDone, kCmFileDelete, kCmFileSave, kCmPlay, kCmExit,
                   kCmFileRecover, kCmAttachFiles, kCmOpenAttachments, kCmBookmarkSet,
                   kCmBookmarkGoto, kCmBookmarkPrevious, kCmBookmarkNext, kCmBookmarkOpenList,
                   kCmLoadNow}) {
        SCOPED_TRACE(id);
        // The first action registered for each of these commands must be enabled.
        EXPECT_TRUE(pDialog->Commands(id).front()->isEnabled());
    }
    EXPECT_TRUE(pDialog->Commands(kCmSettings).front()->isEnabled());
    EXPECT_TRUE(pDialog->Commands(kCmFileLoadCd).front()->isEnabled());
    // An unknown id reports bKnown false, which is what the table check above relies on.
    EXPECT_FALSE(MainDialog::RuleOf(4242).bKnown);
}

TEST_F(MainDialogCommandsTest, LoadCommandsOpenTheLoadDialogFromButtonsMenusAndKeys) {
    struct Case {
        const char* szHow;
        std::function<void()> trigger;
        bool bDelete;
    };
    const Case cases[] = {
        {"Load button", [this] { ToolbarAction(kCmLoadButton)->trigger(); }, false},
        {"Load && Delete button", [this] { ToolbarAction(kCmLoadDeleteButton)->trigger(); }, true},
        {"File menu", [this] { pDialog->Commands(kCmFileLoad).front()->trigger(); }, false},
        {"File menu, delete", [this] { pDialog->Commands(kCmFileLoadDelete).front()->trigger(); },
         true},
        {"Ctrl+L", [this] { SendKeyToFocus(Qt::Key_L, Qt::ControlModifier); }, false},
        {"Ctrl+Shift+L",
         [this] { SendKeyToFocus(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szHow);
        const std::optional<bool> bDelete = LoadDialogOpenedBy(c.trigger);
        ASSERT_TRUE(bDelete.has_value()) << "no load dialog";
        EXPECT_EQ(*bDelete, c.bDelete);
    }
}

TEST_F(MainDialogCommandsTest, CtrlROpensTheCdTrackDialogAndQueuesTheChosenTrack) {
    cd_stand_in::StandInDrives drives(
        {std::make_shared<cd_stand_in::StandInDrive>(cd_stand_in::Disc{{150, 900, 2000}})});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (auto* pCd = qobject_cast<CDRipperDlg*>(QApplication::activeModalWidget())) {
            // Inside the CD dialog's modal loop, this selects the second track and presses Load,
            // which queues drive 0, track 1.
            pCd->ControlAs<QTreeWidget>(CDRipperDlg::kIdTracks)->topLevelItem(1)->setSelected(true);
            pCd->Command(CDRipperDlg::kIdLoad);
        }
    });
    poll.start(0);
    SendKeyToFocus(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(subsystems.cdTracks, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(MainDialogCommandsTest, FilesDroppedOnTheWindowAreQueuedAndRefusalsNamed) {
    QMimeData data;
    // The web URL is not a local file, so it is skipped. Both local files go to QueueLoad with
    // delete false.
    data.setUrls({QUrl::fromLocalFile("/tmp/memo one.wav"), QUrl("https://example.org/x.wav"),
                  QUrl::fromLocalFile("/tmp/memo.refused")});
    const QPoint at = pDialog->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pDialog.get(), &enter);
    // The drag has to be accepted at enter for a real drag to be allowed to drop here.
    EXPECT_TRUE(enter.isAccepted());
    MessageBoxRecorder boxes;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pDialog.get(), &drop);
    using Queued = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(subsystems.queued,
              (Queued{{"/tmp/memo one.wav", false}, {"/tmp/memo.refused", false}}));
    ASSERT_EQ(boxes.messages.size(), 1u);
    // Only the refused file is named, and the accepted one is not mentioned.
    EXPECT_NE(boxes.messages[0].find("/tmp/memo.refused"), std::string::npos);
    EXPECT_EQ(boxes.messages[0].find("memo one"), std::string::npos);

    QMimeData webOnly;
    webOnly.setUrls({QUrl("https://example.org/x.wav")});
    QDragEnterEvent enterWeb(at, Qt::CopyAction, &webOnly, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pDialog.get(), &enterWeb);
    // A drag carrying only non-local URLs is refused at enter.
    EXPECT_FALSE(enterWeb.isAccepted());
}

}  // namespace
