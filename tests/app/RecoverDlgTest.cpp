/*
 * Tests the "Recover Old Files" dialog over a data folder the fixture fills: three records in Done
 * and one in Current. It checks listing and sorting, buttons that need a selection, playback
 * through FakeTransportDevice, and recovery that moves a record's files into Current. It also
 * checks refusal when a move cannot complete, the stored placement, and the main window's menu
 * command. Select, Column, Button and ClickHeader reach the dialog's widgets by id. ModalDriver
 * answers message boxes and works modal dialogs opened by the code under test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "AppTestMain.h"
#include "ModalDriver.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/RecoverDlg.h"
#include "dictation/DictationRecord.h"
#include "dictation/FilesList.h"
#include "dictation/ListFixture.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

namespace fs = std::filesystem;
using listtest::FileNames;
using listtest::ReadBytes;
using listtest::WriteBytes;
using listtest::WriteRecord;

// Seconds in a day: record 00000002's date, one day after 0.
constexpr long kDay = 86400;

// "Done" holds two dictations named "Letter" (Ann's with notes and a 1 s recording, Bob's
// without notes and 2 s long) and Carol's "Memo"; "Current" holds one dictation.
class RecoverDlgTest : public AppTest {
protected:
    RecoverDlgTest() {
        fs::create_directories(szDone);
        fs::create_directories(szCurrent);
        // Date 0, which the list shows blank, notes with a CRLF, and 8000 samples.
        WriteRecord(szDone, {"00000001",
                             {{"name", "Letter"}, {"sendername", "Ann"}, {"date", "0"}},
                             8000,
                             "Dear Sir,\r\nthank you",
                             {"letter.doc"}});
        // 16000 samples and no notes; later tests pick this record out by its sample count.
        WriteRecord(szDone,
                    {"00000002",
                     {{"name", "Letter"}, {"sendername", "Bob"}, {"date", std::to_string(kDay)}},
                     16000,
                     "",
                     {}});
        WriteRecord(
            szDone,
            {"00000003", {{"name", "Memo"}, {"sendername", "Carol"}, {"date", "1"}}, 8000, "", {}});
        // Current starts with this one record, its .dat and .wav.
        WriteRecord(szCurrent, {"00000005", {{"name", "Today"}}, 8000, "", {}});
    }

    static QTreeWidget* List(RecoverDlg& dialog) {
        return dialog.ControlAs<QTreeWidget>(RecoverDlg::kIdList);
    }
    static QPushButton* Button(RecoverDlg& dialog, int id) {
        return dialog.ControlAs<QPushButton>(id);
    }
    // Selects the row whose column shows text; answers it.
    static QTreeWidgetItem* Select(RecoverDlg& dialog, int column, const QString& szText) {
        QTreeWidget* pList = List(dialog);
        for (int i = 0; i < pList->topLevelItemCount(); ++i) {
            if (pList->topLevelItem(i)->text(column) == szText) {
                pList->setCurrentItem(pList->topLevelItem(i));
                return pList->topLevelItem(i);
            }
        }
        ADD_FAILURE() << "no row " << szText.toStdString();
        return nullptr;
    }
    static QStringList Column(RecoverDlg& dialog, int column) {
        QStringList texts;
        for (int i = 0; i < List(dialog)->topLevelItemCount(); ++i) {
            texts << List(dialog)->topLevelItem(i)->text(column);
        }
        return texts;
    }
    static void ClickHeader(RecoverDlg& dialog, int column) {
        QHeaderView* pHeader = List(dialog)->header();
        // The middle of the column's section in viewport coordinates; sectionViewportPosition
        // allows for any scroll.
        const QPoint at(pHeader->sectionViewportPosition(column) + pHeader->sectionSize(column) / 2,
                        pHeader->height() / 2);
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, pHeader->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            // A real press and release on the viewport, so the header's own sort handling runs.
            QApplication::sendEvent(pHeader->viewport(), &event);
        }
    }

    DataFolderEnv env;
    const std::string szDone = env.data() + "/Done";
    const std::string szCurrent = env.data() + "/Current";
    FakeTransportDevice device;
};

TEST_F(RecoverDlgTest, ListsEveryDoneDictationAndSortsByTheClickedColumn) {
    RecoverDlg dialog(nullptr, device);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Recover Old Files");
    QTreeWidgetItem* pHeader = List(dialog)->headerItem();
    EXPECT_EQ((QStringList{pHeader->text(0), pHeader->text(1), pHeader->text(2), pHeader->text(3)}),
              (QStringList{"Recording", "Date", "Sender", "Notes"}));
    EXPECT_EQ(Column(dialog, RecoverDlg::kColumnRecording),
              (QStringList{"Letter", "Letter", "Memo"}));
    QTreeWidgetItem* pAnn = Select(dialog, RecoverDlg::kColumnSender, "Ann");
    EXPECT_EQ(pAnn->text(RecoverDlg::kColumnDate), "") << "a date of 0 shows none";
    // The CRLF in the notes shows as two spaces, one for each character.
    EXPECT_EQ(pAnn->text(RecoverDlg::kColumnNotes), "Dear Sir,  thank you");
    QTreeWidgetItem* pBob = Select(dialog, RecoverDlg::kColumnSender, "Bob");
    EXPECT_EQ(pBob->text(RecoverDlg::kColumnDate), QString::fromStdString(RecordDateText(kDay)));
    EXPECT_EQ(pBob->text(RecoverDlg::kColumnNotes), "") << "no typed text";

    ClickHeader(dialog, RecoverDlg::kColumnSender);
    EXPECT_EQ(Column(dialog, RecoverDlg::kColumnSender), (QStringList{"Ann", "Bob", "Carol"}));
    // A second click on the same column reverses the order.
    ClickHeader(dialog, RecoverDlg::kColumnSender);
    EXPECT_EQ(Column(dialog, RecoverDlg::kColumnSender), (QStringList{"Carol", "Bob", "Ann"}));
    ClickHeader(dialog, RecoverDlg::kColumnRecording);
    EXPECT_EQ(Column(dialog, RecoverDlg::kColumnRecording),
              (QStringList{"Letter", "Letter", "Memo"}));
}

TEST_F(RecoverDlgTest, WithoutASelectedRowPlayAndRecoverDoNothing) {
    RecoverDlg dialog(nullptr, device);
    dialog.show();
    EXPECT_FALSE(Button(dialog, RecoverDlg::kIdRecover)->isEnabled());
    EXPECT_FALSE(Button(dialog, RecoverDlg::kIdPlay)->isEnabled());
    // With no row selected, both commands leave the dialog open, start no playback and move no
    // file.
    dialog.Command(RecoverDlg::kIdRecover);
    dialog.Command(RecoverDlg::kIdPlay);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(device.nStarts, 0);
    EXPECT_EQ(FileNames(szCurrent), (std::vector<std::string>{"00000005.dat", "00000005.wav"}));

    Select(dialog, RecoverDlg::kColumnSender, "Ann");
    EXPECT_TRUE(Button(dialog, RecoverDlg::kIdRecover)->isEnabled());
    EXPECT_TRUE(Button(dialog, RecoverDlg::kIdPlay)->isEnabled());
}

// "&Recover" is the dialog's OK button: Enter in the list recovers the selected row.
TEST_F(RecoverDlgTest, EnterInTheListRecoversTheSelectedRow) {
    RecoverDlg dialog(nullptr, device);
    dialog.show();
    Select(dialog, RecoverDlg::kColumnSender, "Carol");
    List(dialog)->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(List(dialog), &enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::exists(szCurrent + "/00000003.dat"));
}

// Before, "&Play" and "&Recover" took the first record of the folder with the selected row's
// name: Ann's letter, whichever letter was chosen.
TEST_F(RecoverDlgTest, PlayAndRecoverActOnTheSelectedRowAmongRowsOfTheSameName) {
    // Read back below as the device set and the volume pair {2, -6}.
    WriteSetting(kSoundOutDevice, 2);
    WriteSetting(kSoundOutVolume, -6);
    RecoverDlg dialog(nullptr, device);
    dialog.show();
    ClickHeader(dialog, RecoverDlg::kColumnSender);
    // Descending by sender puts the second letter's row before the first one's, so picking by name
    // alone would pick the wrong record.
    ClickHeader(dialog, RecoverDlg::kColumnSender);  // Bob's letter before Ann's
    Select(dialog, RecoverDlg::kColumnSender, "Bob");

    // Play toggles: the button reads "&Stop" while playing and "&Play" after.
    Button(dialog, RecoverDlg::kIdPlay)->click();
    ASSERT_TRUE(device.IsPlaying());
    EXPECT_EQ(device.EndSample(), 16000) << "Bob's recording";
    EXPECT_EQ(device.iDeviceSet, 2);
    EXPECT_EQ(device.volumes.back(), (std::pair<int32_t, int>{2, -6}));
    EXPECT_EQ(Button(dialog, RecoverDlg::kIdPlay)->text(), "&Stop");
    Button(dialog, RecoverDlg::kIdPlay)->click();
    EXPECT_FALSE(device.IsPlaying());
    EXPECT_EQ(Button(dialog, RecoverDlg::kIdPlay)->text(), "&Play");

    // Started again so recovering is seen to stop it. Only record 00000002's files move; record
    // 00000001 stays in Done.
    Button(dialog, RecoverDlg::kIdPlay)->click();
    Button(dialog, RecoverDlg::kIdRecover)->click();
    EXPECT_FALSE(device.IsPlaying()) << "recovering stops playback";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(FileNames(szCurrent), (std::vector<std::string>{"00000002.dat", "00000002.wav",
                                                              "00000005.dat", "00000005.wav"}));
    EXPECT_TRUE(fs::exists(szDone + "/00000001.dat"));
}

TEST_F(RecoverDlgTest, ADictationThatCannotMoveWholeStaysInDoneAndTheDialogOpen) {
    // In the place of Ann's notes in "Current", a folder that no move can replace.
    fs::create_directories(szCurrent + "/00000001.txt/inside");
    // An empty act: the driver only answers the message box with Ok and keeps its text.
    ModalDriver driver([](QWidget*) {});
    RecoverDlg dialog(nullptr, device);
    dialog.show();
    Select(dialog, RecoverDlg::kColumnSender, "Ann");
    Button(dialog, RecoverDlg::kIdRecover)->click();
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0],
              "\"Letter\" could not be moved back into the list. Its files stay with the old "
              "files.");
    EXPECT_TRUE(dialog.isVisible());
    // Eight is every file the fixture wrote into Done, so nothing of record 00000001 left.
    EXPECT_EQ(FileNames(szDone).size(), 8u) << "all three dictations whole";
    EXPECT_EQ(ReadBytes(szDone + "/00000001.txt").substr(0, 9), "Dear Sir,");
}

TEST_F(RecoverDlgTest, PlacementIsRestoredAndStoredAndTheButtonsSitBottomRight) {
    WriteRegistry(kRecoverDialogX, 30);
    WriteRegistry(kRecoverDialogY, 40);
    WriteRegistry(kRecoverDialogWidth, 600);
    WriteRegistry(kRecoverDialogHeight, 400);
    {
        RecoverDlg dialog(nullptr, device);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.size(), QSize(600, 400));
        // At 600 × 400, Close ends at x 596, 4 px from the edge. Play sits at 496 − 101 = 395 and
        // Recover at 395 − 101 = 294, 1 px apart. The row is at y 400 − 24 = 376, and the list
        // fills the height above it.
        EXPECT_EQ(Button(dialog, RecoverDlg::kIdClose)->geometry(), QRect(496, 376, 100, 24));
        EXPECT_EQ(Button(dialog, RecoverDlg::kIdPlay)->geometry(), QRect(395, 376, 100, 24));
        EXPECT_EQ(Button(dialog, RecoverDlg::kIdRecover)->geometry(), QRect(294, 376, 100, 24));
        EXPECT_EQ(List(dialog)->geometry(), QRect(0, 0, 600, 376));
        dialog.resize(240, 300);
        QApplication::processEvents();
        // At width 240 the button narrows to 80 but keeps the 4 px margin: 156 + 80 = 236.
        EXPECT_EQ(Button(dialog, RecoverDlg::kIdClose)->geometry(), QRect(156, 276, 80, 24));
        dialog.move(50, 70);
        QApplication::processEvents();
        Button(dialog, RecoverDlg::kIdClose)->click();
    }
    EXPECT_EQ(ReadRegistry(kRecoverDialogWidth), 240);
    EXPECT_EQ(ReadRegistry(kRecoverDialogHeight), 300);
    EXPECT_EQ(ReadRegistry(kRecoverDialogX), 50);
    EXPECT_EQ(ReadRegistry(kRecoverDialogY), 70);
    EXPECT_FALSE(ReadRegistry(kRecoverDialogMaximized));
}

// The typist opens "Recover Old Files" from the menu, chooses Bob's letter, and finds it in
// the list again, with a file it had left in "Current" replaced by the old copy.
TEST_F(RecoverDlgTest, ARecoveredDictationIsListedAgain) {
    // A stray audio file under record 00000002's name; after recovery its size shows the Done copy
    // replaced it.
    WriteBytes(szCurrent + "/00000002.wav", "left behind");
    MainDialog window(std::make_unique<FakeTransportDevice>());
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(window.List().RowCount(), 1);
    bool bChosen = false;
    // act runs on every tick while the dialog is modal; bChosen keeps the choice to one time. The
    // queued click lets the dialog's own loop carry out the recovery.
    ModalDriver driver([&](QWidget* pModal) {
        auto* pDialog = qobject_cast<RecoverDlg*>(pModal);
        if (pDialog && !bChosen) {
            bChosen = true;
            Select(*pDialog, RecoverDlg::kColumnSender, "Bob");
            ModalDriver::ClickLater(Button(*pDialog, RecoverDlg::kIdRecover));
        }
    });
    // Returns only after the modal dialog has run, so bChosen can be checked at once.
    window.Commands(kCmFileRecover).front()->trigger();
    ASSERT_TRUE(bChosen);
    EXPECT_EQ(window.List().RowCount(), 2);
    const int iRow = window.List().FindRow(szCurrent + "/00000002.dat");
    ASSERT_GE(iRow, 0);
    EXPECT_EQ(window.List().Row(iRow).szColumn[kColumnRecording], "Letter");
    // A 44-byte header plus 2 bytes for each of the 16000 samples: 32044, not the stray file's
    // size.
    EXPECT_EQ(fs::file_size(szCurrent + "/00000002.wav"), 44u + 2 * 16000);
    EXPECT_FALSE(fs::exists(szDone + "/00000002.dat"));
}

}  // namespace
