/*
 * Drives bookmarks through the main window with a playback device the test moves by hand.
 * Bookmarks are set by hotkey, menu and Ctrl+B while playing. The list dialog removes one bookmark
 * and goes to another, and Go To, Previous and Next move between bookmarks and dictations. Each
 * check reads back the bookmark times stored in a dictation's .dat and the bookmark place in the
 * settings file. Two further tests cover the optional description prompt and the list's check box
 * that turns it on.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "AppTestMain.h"
#include "ModalDriver.h"
#include "app/BookmarkDialog.h"
#include "app/LTextEditDlg.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/TransportView.h"
#include "dictation/Bookmarks.h"
#include "dictation/FilesList.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

// The main window over a fake device with two 30-second dictations, "Letter" (selected) and
// "Memo".
class BookmarkDialogTest : public AppTest {
protected:
    BookmarkDialogTest() {
        std::filesystem::create_directories(szCurrent);
        for (const auto& [szBase, szName] :
             {std::pair{"00000001", "Letter"}, {"00000002", "Memo"}}) {
            // The two dictations differ in date, 0 for Letter and 100 for Memo, and each sound is
            // written 30000 long.
            std::ofstream(szCurrent + "/" + szBase + ".dat")
                << "[file]\nname=" << szName << "\ndate=" << (szName[0] == 'L' ? 0 : 100) << "\n";
            WriteTestWav(szCurrent + "/" + szBase + ".wav", 30000);
        }
        auto pFake = std::make_unique<FakeTransportDevice>();
        // The raw pointer is taken before the window takes ownership, and it stays valid as long
        // as pDialog.
        pDevice = pFake.get();
        pDialog = std::make_unique<MainDialog>(std::move(pFake));
        pDialog->show();
        QApplication::processEvents();
    }

    Transport& Logic() { return pDialog->Transport().Logic(); }
    const std::string& CurrentDat() { return pDialog->List().Current().szDat; }
    // Only the times in milliseconds, in the order ReadBookmarks returns them.
    std::vector<long> Positions(const std::string& szDat) {
        std::vector<long> positions;
        for (const Bookmark& bookmark : ReadBookmarks(szDat)) {
            positions.push_back(bookmark.nMs);
        }
        return positions;
    }
    void SendCtrlKey(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QWidget* pFocus = pDialog->focusWidget();
        // Sent to the focused widget if there is one, else to the window, so the key takes a real
        // keystroke's path.
        QApplication::sendEvent(pFocus ? pFocus : pDialog.get(), &press);
    }

    DataFolderEnv env;
    const std::string szCurrent = env.data() + "/Current";
    const std::string szLetter = szCurrent + "/00000001.dat";
    const std::string szMemo = szCurrent + "/00000002.dat";
    FakeTransportDevice* pDevice = nullptr;
    std::unique_ptr<MainDialog> pDialog;
};

TEST_F(BookmarkDialogTest, ATypistSetsThreeWhilePlayingRemovesOneAndGoesToAnother) {
    ASSERT_EQ(CurrentDat(), szLetter);
    Logic().CmPlay();
    pDevice->PlayTo(2000);
    CommandPress(*pDialog, kCommandSetBookmark);  // the hotkey
    pDevice->PlayTo(5000);
    pDialog->Commands(kCmBookmarkSet).front()->trigger();  // the menu
    pDevice->PlayTo(8000);
    SendCtrlKey(Qt::Key_B);  // the window's key
    // Each way stores the device's position at that moment.
    EXPECT_EQ(Positions(szLetter), (std::vector<long>{2000, 5000, 8000}));
    EXPECT_TRUE(Logic().IsPlaying()) << "setting a bookmark does not stop playback";

    // In the list: remove the second, then choose the one at 8 s.
    std::vector<QStringList> shown;
    QString szTitle;
    ModalDriver driver([&](QWidget* pModal) {
        auto* pList = qobject_cast<BookmarkDialog*>(pModal);
        if (!pList) {
            return;
        }
        szTitle = pList->windowTitle();
        QTreeWidget* pRows = pList->ControlAs<QTreeWidget>(BookmarkDialog::kIdList);
        QPushButton* pRemove = pList->ControlAs<QPushButton>(BookmarkDialog::kIdRemove);
        QPushButton* pOk = pList->ControlAs<QPushButton>(BookmarkDialog::kIdOk);
        if (pRows->selectedItems().isEmpty()) {
            EXPECT_FALSE(pRemove->isEnabled());
            EXPECT_FALSE(pOk->isEnabled());
        }
        QStringList times;
        for (int i = 0; i < pRows->topLevelItemCount(); ++i) {
            times << pRows->topLevelItem(i)->text(0);
        }
        // The driver can see the same list twice. An unchanged list means the last click is still
        // pending, so nothing is clicked again.
        if (!shown.empty() && shown.back() == times) {
            return;
        }
        shown.push_back(times);
        // Row 1 is the 5 s bookmark in the first list, which Remove deletes. In the second list it
        // is the 8 s one, which OK goes to.
        pRows->topLevelItem(1)->setSelected(true);
        ModalDriver::ClickLater(times.size() == 3 ? pRemove : pOk);
    });
    pDialog->Commands(kCmBookmarkOpenList).front()->trigger();

    EXPECT_EQ(szTitle, "Bookmarks of \"Letter\"");
    ASSERT_EQ(shown.size(), 2u);
    // Times show as hours, minutes, seconds and hundredths: 2000 ms is "0:00:02.00".
    EXPECT_EQ(shown[0], (QStringList{"0:00:02.00", "0:00:05.00", "0:00:08.00"}));
    EXPECT_EQ(shown[1], (QStringList{"0:00:02.00", "0:00:08.00"}));
    EXPECT_EQ(driver.messages,
              std::vector<std::string>{"Are you sure you want to remove the selected bookmark?"});
    EXPECT_EQ(Positions(szLetter), (std::vector<long>{2000, 8000}));
    EXPECT_TRUE(Logic().IsPlaying());
    // OK moves the playing device to the chosen bookmark, and the settings file records Letter as
    // the bookmark's dictation.
    EXPECT_EQ(pDevice->PositionMs(), 8000);
    EXPECT_EQ(ReadBookmarkPlace(SettingsFile()).szDat, szLetter);
}

TEST_F(BookmarkDialogTest, GoToBookmarkSelectsTheDictationItWasSetInAndPlaysFromIt) {
    // Set while idle, so the bookmark takes the stored position, 12 s.
    Logic().SetPosition(12000);
    CommandPress(*pDialog, kCommandSetBookmark);
    pDialog->List().SelectRows({pDialog->List().FindRow(szMemo)}, -1);
    ASSERT_EQ(CurrentDat(), szMemo);
    Logic().CmPlay();

    SendCtrlKey(Qt::Key_G);
    EXPECT_EQ(CurrentDat(), szLetter);
    EXPECT_EQ(pDialog->List().SelectedRows(), std::vector<int>{pDialog->List().FindRow(szLetter)});
    EXPECT_TRUE(Logic().IsPlaying());
    EXPECT_EQ(pDevice->PositionMs(), 12000);

    // Gone from the list (done, deleted): nothing happens.
    WriteBookmarkRecord(SettingsFile(), szCurrent + "/00000009.dat");
    pDialog->List().SelectRows({pDialog->List().FindRow(szMemo)}, -1);
    CommandPress(*pDialog, kCommandGoToBookmark);
    EXPECT_EQ(CurrentDat(), szMemo);
}

TEST_F(BookmarkDialogTest, PreviousAndNextStepBetweenBookmarksAndKeepPlaying) {
    for (long nMs : {10000L, 20000L}) {
        Logic().SetPosition(nMs);
        CommandPress(*pDialog, kCommandSetBookmark);
    }
    Logic().SetPosition(20500);
    CommandPress(*pDialog, kCommandPreviousBookmark);
    EXPECT_EQ(Logic().Position(), 10000) << "20 s was passed less than 700 ms ago";
    Logic().CmPlay();
    SendCtrlKey(Qt::Key_Period);
    EXPECT_TRUE(Logic().IsPlaying());
    EXPECT_EQ(pDevice->PositionMs(), 20000);
    pDevice->PlayTo(25000);
    SendCtrlKey(Qt::Key_Period);
    EXPECT_EQ(pDevice->PositionMs(), 29000) << "to the end, where playback restarts 1 s before it";
    pDevice->PlayTo(21000);
    // At 21000, the 20 s bookmark is 1000 ms back, more than 700 ms, so Previous stops at it
    // instead of skipping it.
    SendCtrlKey(Qt::Key_Comma);
    EXPECT_EQ(pDevice->PositionMs(), 20000);
}

TEST_F(BookmarkDialogTest, TheDescriptionIsAskedForWhenTheTypistWantsIt) {
    WriteRegistry(kBookmarkPromptDescription, true);
    QString szPrompt;
    bool bCancel = false;
    ModalDriver driver([&](QWidget* pModal) {
        auto* pAsk = qobject_cast<LTextEditDlg*>(pModal);
        if (pAsk && !pAsk->property("answered").toBool()) {
            pAsk->setProperty("answered", true);
            szPrompt = pAsk->ControlAs<QLabel>(LTextEditDlg::kIdPrompt)->text();
            pAsk->ControlAs<QLineEdit>(LTextEditDlg::kIdText)->setText("spelling of Smyth");
            ModalDriver::ClickLater(pAsk->ControlAs<QPushButton>(bCancel ? LTextEditDlg::kIdCancel
                                                                         : LTextEditDlg::kIdOk));
        }
    });
    Logic().SetPosition(3000);
    CommandPress(*pDialog, kCommandSetBookmark);
    EXPECT_EQ(szPrompt, "Enter Bookmark Description");
    ASSERT_EQ(ReadBookmarks(szLetter).size(), 1u);
    EXPECT_EQ(ReadBookmarks(szLetter)[0].szDescription, "spelling of Smyth");

    // Cancel writes no bookmark at 4 s, and the stored bookmark place stays at 3000.
    bCancel = true;
    Logic().SetPosition(4000);
    CommandPress(*pDialog, kCommandSetBookmark);
    EXPECT_EQ(Positions(szLetter), std::vector<long>{3000});
    EXPECT_EQ(ReadBookmarkPlace(SettingsFile()).nMs, 3000);
}

TEST_F(BookmarkDialogTest, TheListsCheckBoxSetsWhetherTheDescriptionIsAskedFor) {
    BookmarkDialog dialog(pDialog.get(), szLetter);
    QCheckBox* pPrompt = dialog.ControlAs<QCheckBox>(BookmarkDialog::kIdPrompt);
    EXPECT_FALSE(pPrompt->isChecked());
    pPrompt->setChecked(true);
    // Closing with reject still writes the box's state to the setting.
    dialog.reject();
    EXPECT_TRUE(ReadRegistry(kBookmarkPromptDescription));
}

}  // namespace
