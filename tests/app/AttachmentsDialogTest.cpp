/*
 * Drives the attachments feature through the main window. Attach Files is run through its file
 * dialog, and the attachments list is used to remove, save and open files. Each test checks the
 * dictation's .dat, the copies kept in Current, the list's icon and the saved folder setting.
 * Modal dialogs are answered from ModalDriver callbacks, which pick the dialog by its type. A
 * "file" URL handler catches the Open button's request, so no desktop program starts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestMain.h"
#include "ModalDriver.h"
#include "app/AttachmentsDialog.h"
#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "dictation/Attachments.h"
#include "dictation/FilesList.h"
#include "dictation/ListFixture.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/SettingsDefaults.h"
#include "transport/TransportFakes.h"

namespace {

using listtest::ReadBytes;
using listtest::WriteBytes;

// Where the desktop would open a file.
class OpenRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    // As the registered handler of "file" URLs, this slot receives each local file that
    // QDesktopServices is asked to open.
    void Open(const QUrl& url) { opened.push_back(url); }
};

// The main window over a fake device with one dictation "Letter", selected, and a folder of
// files to attach.
class AttachmentsDialogTest : public AppTest {
protected:
    // letter.doc holds 1500 bytes and notes.txt 13, which the list later shows as "2 KB" and "1
    // KB".
    AttachmentsDialogTest() {
        std::filesystem::create_directories(szCurrent);
        std::filesystem::create_directories(szFrom);
        std::ofstream(szDat) << "[file]\nname=Letter\ndate=0\n";
        WriteTestWav(szCurrent + "/00000001.wav", 1000);
        WriteBytes(szFrom + "/letter.doc", std::string(1500, 'L'));
        WriteBytes(szFrom + "/notes.txt", "notes to type");
        pDialog = std::make_unique<MainDialog>(std::make_unique<FakeTransportDevice>());
        pDialog->show();
        QApplication::processEvents();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "Open");
    }
    // Unregistering keeps later tests from reaching this fixture's opener once it is destroyed.
    ~AttachmentsDialogTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // The first row's image index: 0 with no attachments and 1 with attachments, as the tests
    // expect.
    int Icon() { return pDialog->List().Row(0).iImage; }

    // Chooses the files in the file dialog that opens; answers the dialog's title.
    static void ChooseIn(QWidget* pModal, const QString& szFolder, const QString& szFiles,
                         QString& szTitle) {
        auto* pFiles = qobject_cast<QFileDialog*>(pModal);
        // The driver can report the same modal more than once. The "answered" property makes each
        // file dialog be filled in and accepted a single time, and modals of other types are
        // ignored.
        if (!pFiles || pFiles->property("answered").toBool()) {
            return;
        }
        pFiles->setProperty("answered", true);
        szTitle = pFiles->windowTitle();
        pFiles->setDirectory(szFolder);
        pFiles->selectFile(szFiles);
        // Queued, the accept runs from the dialog's own event loop after this callback returns,
        // not inside it.
        QMetaObject::invokeMethod(pFiles, &QDialog::accept, Qt::QueuedConnection);
    }

    DataFolderEnv env;
    const std::string szCurrent = env.data() + "/Current";
    const std::string szFrom = env.data() + "/../from";
    const std::string szDat = szCurrent + "/00000001.dat";
    OpenRecorder opener;
    std::unique_ptr<MainDialog> pDialog;
};

TEST_F(AttachmentsDialogTest, ATypistAttachesTwoRemovesOneSavesAndOpensTheOther) {
    EXPECT_EQ(Icon(), 0);
    QString szTitle;
    {
        // This driver lives only for the block, so it no longer answers modals once the list
        // dialog opens below.
        ModalDriver driver([&](QWidget* pModal) {
            ChooseIn(pModal, QString::fromStdString(szFrom), "\"letter.doc\" \"notes.txt\"",
                     szTitle);
        });
        pDialog->Commands(kCmAttachFiles).front()->trigger();
    }
    EXPECT_EQ(szTitle, "Attach Files");
    // Both chosen files are recorded in the dictation's .dat, in the order they were chosen.
    EXPECT_EQ(AttachmentNames(szDat), (std::vector<std::string>{"letter.doc", "notes.txt"}));
    EXPECT_EQ(Icon(), 1);
    // szFrom contains "..", so the stored folder is compared with its canonical form: the setting
    // holds the resolved path.
    EXPECT_EQ(std::filesystem::path(ReadRegistry(kAddAttachmentDir)),
              std::filesystem::canonical(szFrom));

    // The list: remove the letter, save the notes where the typist wants them, open them.
    const std::string szSaved = env.data() + "/../saved notes.txt";
    std::vector<QStringList> shown;
    QString szProposed;
    // Each button, and what shows that its click was worked off.
    const std::pair<int, std::function<bool()>> steps[] = {
        {AttachmentsDialog::kIdRemove, [&] { return AttachmentNames(szDat).size() == 1; }},
        {AttachmentsDialog::kIdSaveAs, [&] { return std::filesystem::exists(szSaved); }},
        {AttachmentsDialog::kIdOpen, [&] { return !opener.opened.empty(); }},
        {AttachmentsDialog::kIdClose, [] { return true; }},
    };
    // iStep is the button being worked on. bClicked says its click was sent, so the next call must
    // first see that step's effect.
    size_t iStep = 0;
    bool bClicked = false;
    ModalDriver driver([&](QWidget* pModal) {
        if (auto* pFiles = qobject_cast<QFileDialog*>(pModal)) {
            if (!pFiles->property("answered").toBool()) {
                // The dialog's first proposal is read before ChooseIn changes folder, so
                // szProposed is the name the dialog offered.
                szProposed = pFiles->selectedFiles().value(0);
            }
            ChooseIn(pModal, QString::fromStdString(env.data() + "/.."), "saved notes.txt",
                     szTitle);
            return;
        }
        auto* pList = qobject_cast<AttachmentsDialog*>(pModal);
        // The callback does nothing for modals other than the list, after all steps, or while the
        // clicked step's effect is not yet visible. After Close, advancing makes iStep reach 4,
        // and nothing more is clicked.
        if (!pList || iStep == std::size(steps) || (bClicked && !steps[iStep].second()) ||
            (bClicked && ++iStep == std::size(steps))) {
            return;
        }
        QTreeWidget* pRows = pList->ControlAs<QTreeWidget>(AttachmentsDialog::kIdList);
        QStringList rows;
        for (int i = 0; i < pRows->topLevelItemCount(); ++i) {
            rows << pRows->topLevelItem(i)->text(0) + " " + pRows->topLevelItem(i)->text(1);
        }
        shown.push_back(rows);
        pRows->clearSelection();
        // Row 0 is chosen each time. For Remove it is the letter; once the letter is gone, it is
        // the notes for Save As and Open.
        pRows->topLevelItem(0)->setSelected(true);
        ModalDriver::ClickLater(pList->ControlAs<QPushButton>(steps[iStep].first));
        bClicked = true;
    });
    pDialog->Commands(kCmOpenAttachments).front()->trigger();

    // shown gains one entry per clicked step, so its first two entries are the list before and
    // after the removal.
    ASSERT_GE(shown.size(), 2u);
    // Sizes round up to whole kilobytes: 1500 bytes show as 2 KB and 13 bytes as 1 KB.
    EXPECT_EQ(shown[0], (QStringList{"letter.doc 2 KB", "notes.txt 1 KB"}));
    EXPECT_EQ(shown[1], QStringList{"notes.txt 1 KB"});
    EXPECT_EQ(driver.messages, std::vector<std::string>{
                                   "Are you sure you want to remove the selected attachments(s)?"});
    EXPECT_EQ(AttachmentNames(szDat), std::vector<std::string>{"notes.txt"});
    // Removing also deletes the copy in Current, which is named with the dictation's base name
    // followed by the file name.
    EXPECT_FALSE(std::filesystem::exists(szCurrent + "/00000001letter.doc"));
    EXPECT_EQ(szTitle, "Save Attachment As");
    EXPECT_TRUE(szProposed.endsWith("/notes.txt")) << szProposed.toStdString();
    EXPECT_EQ(ReadBytes(szSaved), "notes to type");
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0].toLocalFile().toStdString(), szCurrent + "/00000001notes.txt");
    EXPECT_EQ(Icon(), 1);
}

TEST_F(AttachmentsDialogTest, RemovingEveryAttachmentClearsTheListsIcon) {
    AddAttachment(szDat, szFrom + "/letter.doc");
    // The attachment was added outside the list, so its icon is refreshed by hand before the test
    // relies on it.
    pDialog->List().UpdateFileAttachmentImage(szDat, 0);
    ASSERT_EQ(Icon(), 1);
    ModalDriver driver([](QWidget* pModal) {
        auto* pList = qobject_cast<AttachmentsDialog*>(pModal);
        QTreeWidget* pRows =
            pList ? pList->ControlAs<QTreeWidget>(AttachmentsDialog::kIdList) : nullptr;
        // Remove is clicked only while rows exist and none is selected, which sends one click per
        // row. An empty list gets Close.
        if (pRows && pRows->topLevelItemCount() > 0 && pRows->selectedItems().isEmpty()) {
            pRows->topLevelItem(0)->setSelected(true);
            ModalDriver::ClickLater(pList->ControlAs<QPushButton>(AttachmentsDialog::kIdRemove));
        } else if (pRows && pRows->topLevelItemCount() == 0) {
            ModalDriver::ClickLater(pList->ControlAs<QPushButton>(AttachmentsDialog::kIdClose));
        }
    });
    pDialog->Commands(kCmOpenAttachments).front()->trigger();
    EXPECT_TRUE(AttachmentNames(szDat).empty());
    EXPECT_EQ(Icon(), 0);
}

// Saving over a file asks first: "No" offers the save dialog again, "Cancel" saves nothing and
// "Yes" replaces it.
TEST_F(AttachmentsDialogTest, SavingOverAFileAsksWhetherToReplaceIt) {
    AddAttachment(szDat, szFrom + "/notes.txt");
    // The save target is the attachment's own source, rewritten with other text so that any
    // replacement would show.
    const std::string szTarget = szFrom + "/notes.txt";
    WriteBytes(szTarget, "the typist's own notes");
    AttachmentsDialog dialog(pDialog.get(), szDat);
    dialog.ControlAs<QTreeWidget>(AttachmentsDialog::kIdList)->topLevelItem(0)->setSelected(true);

    // Cancel ends at the first question. No brings a second file dialog, whose question is
    // answered Cancel. Either way the target keeps its text.
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::No}) {
        int nDialogs = 0;
        QString szTitle;
        // Declared before it is built, so the callback can set the answer for the next question.
        std::unique_ptr<ModalDriver> pDriver;
        pDriver = std::make_unique<ModalDriver>(
            [&](QWidget* pModal) {
                if (qobject_cast<QFileDialog*>(pModal) && !pModal->property("answered").toBool()) {
                    // After "No", the second dialog is answered with "Cancel".
                    pDriver->answer = ++nDialogs == 1 ? answer : QMessageBox::Cancel;
                    ChooseIn(pModal, QString::fromStdString(szFrom), "notes.txt", szTitle);
                }
            },
            answer);
        dialog.ControlAs<QPushButton>(AttachmentsDialog::kIdSaveAs)->click();
        // One file dialog and one question for Cancel; two of each for No.
        EXPECT_EQ(nDialogs, answer == QMessageBox::No ? 2 : 1);
        EXPECT_EQ(pDriver->messages.size(), size_t(nDialogs));
        EXPECT_EQ(pDriver->messages.front(),
                  "Another file with the same name already exists. Do you want to replace it?");
        EXPECT_EQ(ReadBytes(szTarget), "the typist's own notes");
    }

    // Answering Yes to the single question copies the attachment's text over the target.
    ModalDriver driver(
        [&](QWidget* pModal) {
            QString szTitle;
            ChooseIn(pModal, QString::fromStdString(szFrom), "notes.txt", szTitle);
        },
        QMessageBox::Yes);
    dialog.ControlAs<QPushButton>(AttachmentsDialog::kIdSaveAs)->click();
    EXPECT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(ReadBytes(szTarget), "notes to type");
}

TEST_F(AttachmentsDialogTest, RemoveSaveAndOpenWaitForASelectedRow) {
    AddAttachment(szDat, szFrom + "/letter.doc");
    AttachmentsDialog dialog(pDialog.get(), szDat);
    EXPECT_EQ(dialog.windowTitle(), "Attachments of \"Letter\"");
    // Remove, Save As and Open stay disabled until a row is selected.
    for (int id :
         {AttachmentsDialog::kIdRemove, AttachmentsDialog::kIdSaveAs, AttachmentsDialog::kIdOpen}) {
        EXPECT_FALSE(dialog.Control(id)->isEnabled()) << id;
    }
    dialog.ControlAs<QTreeWidget>(AttachmentsDialog::kIdList)->topLevelItem(0)->setSelected(true);
    for (int id :
         {AttachmentsDialog::kIdRemove, AttachmentsDialog::kIdSaveAs, AttachmentsDialog::kIdOpen}) {
        EXPECT_TRUE(dialog.Control(id)->isEnabled()) << id;
    }
}

}  // namespace

#include "AttachmentsDialogTest.moc"
