/*
 * Tests the load-file dialog and its free helpers: listing a folder with columns read from .dct
 * headers, sorting rows, sizing the notes column, the recent-folder list, queuing the selected
 * files, one message for refusals, window placement and how often the folder is read. The fixture
 * fills a folder under the DataFolderEnv data folder with one valid container, one broken .dct and
 * files of several extensions. ProbeLoadDialog counts raw-settings prompts instead of opening a
 * dialog. Each test passes a queue callback that records or refuses the paths handed to it.
 */
#include "app/LoadFileDlg.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestMain.h"
#include "MessageBoxRecorder.h"
#include "loading/DctFormat.h"
#include "loading/LoadListItem.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/RegistryStore.h"

namespace {

namespace fs = std::filesystem;

// Written in binary mode, so every byte reaches the file unchanged.
void WriteBytes(const std::string& szPath, const std::vector<uint8_t>& bytes) {
    std::ofstream out(szPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A container with a name, a sender, a date, a priority and notes with a line break.
std::vector<uint8_t> SmallContainer() {
    DCTHead head;
    head.uVersion = 1;
    head.details.uDate = 1700000000;  // 2023-11-14 22:13:20
    head.details.uPriority = 80;
    head.details.szStrings[0] = "Letter";
    head.details.szStrings[1] = "Ann Author";
    head.szNotes = "line one\nline two";
    DCTMemoryOutput output;
    DCTWriter writer(output, nullptr);
    writer.WriteHead(head);
    writer.BeginTrack(4);
    writer.WriteData("RIFF", 4);
    writer.Finish();
    return output.Bytes();
}

// AskRawSettings only counts, so a load of .vox files can be checked for prompting without a modal
// dialog.
class ProbeLoadDialog : public LoadFileDlg {
public:
    using LoadFileDlg::LoadFileDlg;
    using LoadFileDlg::OnCommand;
    void AskRawSettings() override { nAsked++; }
    int nAsked = 0;
};

class LoadDialog : public AppTest {
protected:
    LoadDialog() {
        szFolder = env.data() + "/in";
        fs::create_directories(szFolder);
        WriteBytes(szFolder + "/a.dct", SmallContainer());
        // Three bytes leave this .dct without a readable header, and the four-row listing leaves
        // it out along with c.txt.
        WriteBytes(szFolder + "/broken.dct", {1, 0, 9});
        for (const char* szName : {"b.WAV", "c.txt", "d.vox", "e.vox"}) {
            std::ofstream(szFolder + "/" + szName) << "x";
        }
    }
    std::string szFolder;
    DataFolderEnv env;
    // Each (path, delete flag) pair the dialog hands to its queue callback, in order.
    std::vector<std::pair<std::string, bool>> queued;
};

TEST_F(LoadDialog, ListsDictationFilesWithTheirDetails) {
    std::vector<LoadFileRow> rows = ListLoadFiles(szFolder);
    // Of the six files, a.dct, b.WAV, d.vox and e.vox are listed, so the upper-case WAV extension
    // is accepted.
    ASSERT_EQ(rows.size(), 4u);
    // The columns come from the header: the stored seconds are split into a date and a time, the
    // priority gets a percent sign, and the line break in the notes becomes a space.
    EXPECT_EQ(rows[0].szColumns,
              (std::array<std::string, 7>{"a.dct", "Letter", "Ann Author", "2023-11-14", "22:13:20",
                                          "80%", "line one line two"}));
    EXPECT_EQ(rows[1].szColumns[0], "b.WAV");
    // A file without a header still gets a ten-character date, while its title column stays empty.
    EXPECT_EQ(rows[1].szColumns[3].size(), 10u);
    EXPECT_EQ(rows[1].szColumns[1], "");
    EXPECT_EQ(rows[3].szColumns[0], "e.vox");
    // Sorting on column 0 with false puts e.vox first, so false gives descending order.
    SortLoadFileRows(rows, 0, false);
    EXPECT_EQ(rows[0].szColumns[0], "e.vox");
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(ListLoadFiles(szFolder + "/missing").empty());
    // The notes column gets the width less 495 and 8, so 740 gives 237. At 400 that would be
    // negative, so the minimum of 50 applies.
    EXPECT_EQ(LoadNotesColumnWidth(740), 740 - 495 - 8);
    EXPECT_EQ(LoadNotesColumnWidth(400), 50);
}

TEST_F(LoadDialog, RecentFoldersKeepNineWithoutRepeats) {
    // Ten folders overflow the nine slots, which drops /f1. Storing /f5 again moves it to the
    // front instead of adding a copy, giving f5, f10, f9, f8, f7, f6, f4, f3, f2.
    for (int i = 1; i <= 10; i++) {
        StoreRecentLoadFolder("/f" + std::to_string(i));
    }
    StoreRecentLoadFolder("/f5");
    std::vector<std::string> folders = RecentLoadFolders();
    ASSERT_EQ(folders.size(), 9u);
    EXPECT_EQ(folders[0], "/f5");
    EXPECT_EQ(folders[1], "/f10");
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "/f5"), 1);
    EXPECT_EQ(folders[8], "/f2");
}

TEST_F(LoadDialog, LoadQueuesTheSelectedRowsAndAsksOnceForVox) {
    // With this folder as the most recent one, the dialog opens on it and lists it at show.
    StoreRecentLoadFolder(szFolder);
    // true opens the load-and-delete variant: it sets the title, checks the delete box, and every
    // queued pair carries true.
    ProbeLoadDialog dialog(nullptr, true, [this](const std::string& szPath, bool bDelete) {
        queued.emplace_back(szPath, bDelete);
        return true;
    });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Load and DELETE file(s)");
    EXPECT_TRUE(dialog.ControlAs<QCheckBox>(LoadFileDlg::kIdDelete)->isChecked());
    auto* pList = dialog.ControlAs<QTreeWidget>(LoadFileDlg::kIdList);
    auto* pLoad = dialog.ControlAs<QPushButton>(LoadFileDlg::kIdLoad);
    ASSERT_EQ(pList->topLevelItemCount(), 4);
    // Load stays disabled until at least one row is selected.
    EXPECT_FALSE(pLoad->isEnabled());
    pList->topLevelItem(0)->setSelected(true);
    pList->topLevelItem(2)->setSelected(true);
    pList->topLevelItem(3)->setSelected(true);
    EXPECT_TRUE(pLoad->isEnabled());
    dialog.OnCommand(LoadFileDlg::kIdLoad);
    // d.vox and e.vox are both raw files, yet the raw settings are asked for once for the whole
    // batch.
    EXPECT_EQ(dialog.nAsked, 1);
    EXPECT_EQ(queued, (std::vector<std::pair<std::string, bool>>{{szFolder + "/a.dct", true},
                                                                 {szFolder + "/d.vox", true},
                                                                 {szFolder + "/e.vox", true}}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Accepting stores the dialog's width under LoadDialog in the machine store.
    EXPECT_EQ(RegistryReadInt(RegistryStore::Machine, "LoadDialog", "Width", 0), dialog.width());
}

TEST_F(LoadDialog, PlainLoadStartsUncheckedAndAnEmptyFolderListsNothing) {
    // false gives the plain variant with the box unchecked. No folder is stored, so the list stays
    // empty until the folder text is set and FillList runs.
    ProbeLoadDialog dialog(nullptr, false, [this](const std::string& szPath, bool bDelete) {
        queued.emplace_back(szPath, bDelete);
        return true;
    });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Load Dictation File(s)");
    EXPECT_FALSE(dialog.ControlAs<QCheckBox>(LoadFileDlg::kIdDelete)->isChecked());
    EXPECT_EQ(dialog.ControlAs<QTreeWidget>(LoadFileDlg::kIdList)->topLevelItemCount(), 0);
    dialog.ControlAs<QComboBox>(LoadFileDlg::kIdFolder)
        ->setCurrentText(QString::fromStdString(szFolder));
    dialog.FillList();
    EXPECT_EQ(dialog.ControlAs<QTreeWidget>(LoadFileDlg::kIdList)->topLevelItemCount(), 4);
    // Cancel queues nothing.
    dialog.OnCommand(LoadFileDlg::kIdCancel);
    EXPECT_TRUE(queued.empty());
}

TEST_F(LoadDialog, FilesThatCannotBeQueuedAreNamedInOneMessageWithTheReason) {
    // 250 characters plus the folder path and extension exceed the 259-character limit. This file
    // and the name holding a line feed are both ones MakeLoadListItem refuses.
    const std::string szLong = szFolder + "/" + std::string(250, 'n') + ".wav";
    const std::string szBreak = szFolder + "/line\nbreak.wav";
    for (const std::string& szPath : {szLong, szBreak}) {
        std::ofstream(szPath) << "x";
    }
    StoreRecentLoadFolder(szFolder);
    // The request is made as the load list makes it; b.WAV meets a load list that cannot be
    // written.
    ProbeLoadDialog dialog(nullptr, false, [this](const std::string& szPath, bool bDelete) {
        LoadListItem item;
        // The callback refuses b.WAV itself, standing in for a load list that cannot be written.
        if (szPath.ends_with("/b.WAV") || !MakeLoadListItem(szPath, bDelete, item)) {
            return false;
        }
        queued.emplace_back(szPath, bDelete);
        return true;
    });
    dialog.show();
    dialog.ControlAs<QTreeWidget>(LoadFileDlg::kIdList)->selectAll();
    MessageBoxRecorder recorder;
    dialog.OnCommand(LoadFileDlg::kIdLoad);
    // Refusals do not stop the batch: the three accepted files are still queued in list order.
    EXPECT_EQ(queued, (std::vector<std::pair<std::string, bool>>{{szFolder + "/a.dct", false},
                                                                 {szFolder + "/d.vox", false},
                                                                 {szFolder + "/e.vox", false}}));
    ASSERT_EQ(recorder.messages.size(), 1u);
    // All three refusals share one message, each with its reason, separated by blank lines and in
    // list order.
    EXPECT_EQ(recorder.messages[0],
              "These files could not be queued for loading:\n\n" + szFolder +
                  "/b.WAV: the load list could not be written\n\n" + szBreak +
                  ": the path holds a line break, which a dictation record cannot keep\n\n" +
                  szLong + ": the path is longer than 259 characters");
    // The dialog is accepted even though some files were refused.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Writes a non-maximized placement into the keys the dialog reads when it opens.
void StoreLoadPlacement(const QRect& rect) {
    RegistryWriteBool(RegistryStore::Machine, "LoadDialog", "Maximized", false);
    RegistryWriteInt(RegistryStore::Machine, "LoadDialog", "X", rect.x());
    RegistryWriteInt(RegistryStore::Machine, "LoadDialog", "Y", rect.y());
    RegistryWriteInt(RegistryStore::Machine, "LoadDialog", "Width", rect.width());
    RegistryWriteInt(RegistryStore::Machine, "LoadDialog", "Height", rect.height());
}

// Defaults of -1 turn a missing key into a visible mismatch.
QRect StoredLoadPlacement() {
    return QRect(RegistryReadInt(RegistryStore::Machine, "LoadDialog", "X", -1),
                 RegistryReadInt(RegistryStore::Machine, "LoadDialog", "Y", -1),
                 RegistryReadInt(RegistryStore::Machine, "LoadDialog", "Width", -1),
                 RegistryReadInt(RegistryStore::Machine, "LoadDialog", "Height", -1));
}

// The cases cover a placement that fits as stored, one hanging past the bottom right that is
// pulled back to end at the edge, one above and left of the desktop that moves to its corner, and
// one larger than the desktop that shrinks to fill it.
TEST_F(LoadDialog, StoredPlacementIsFittedToTheDesktopAndKeptAcrossOpenAndClose) {
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    const int x = desktop.x();
    const int y = desktop.y();
    const int w = desktop.width();
    const int h = desktop.height();
    struct {
        QRect stored;
        QRect restored;  // frame corner and client size
    } cases[] = {
        {{x + 10, y + 20, 300, 200}, {x + 10, y + 20, 300, 200}},
        {{x + w - 100, y + h - 50, 300, 200}, {x + w - 300, y + h - 200, 300, 200}},
        {{x - 500, y - 400, 300, 200}, {x, y, 300, 200}},
        {{x + 40, y + 30, w + 200, h + 100}, {x, y, w, h}},
    };
    for (const auto& c : cases) {
        StoreLoadPlacement(c.stored);
        // The second open starts from what the first close stored, so the fitted placement must
        // survive a round trip unchanged.
        for (int nOpen = 0; nOpen < 2; nOpen++) {
            ProbeLoadDialog dialog(nullptr, false, [](const std::string&, bool) { return true; });
            dialog.show();
            EXPECT_EQ(QRect(dialog.pos(), dialog.size()), c.restored) << c.stored.x() << nOpen;
            dialog.OnCommand(LoadFileDlg::kIdCancel);
            EXPECT_EQ(StoredLoadPlacement(), c.restored) << c.stored.x() << nOpen;
        }
    }
    ProbeLoadDialog dialog(nullptr, false, [](const std::string&, bool) { return true; });
    dialog.show();
    // Closing while minimized leaves the stored placement as the last case left it, so the move
    // made before minimizing is not saved.
    dialog.move(x + 5, y + 5);
    dialog.showMinimized();
    dialog.OnCommand(LoadFileDlg::kIdCancel);
    EXPECT_EQ(StoredLoadPlacement(), cases[3].restored);
}

TEST_F(LoadDialog, FileNameThatIsNotUtf8IsShownDecodedAndQueuedByItsBytes) {
    // The lone byte 0xE9 after "caf" is not valid UTF-8.
    const std::string szLatin1 = szFolder + "/caf\xe9.wav";
    std::ofstream(szLatin1) << "x";
    StoreRecentLoadFolder(szFolder);
    ProbeLoadDialog dialog(nullptr, false, [this](const std::string& szPath, bool bDelete) {
        queued.emplace_back(szPath, bDelete);
        return true;
    });
    dialog.show();
    auto* pList = dialog.ControlAs<QTreeWidget>(LoadFileDlg::kIdList);
    QTreeWidgetItem* pItem = nullptr;
    for (int i = 0; i < pList->topLevelItemCount(); i++) {
        // The row is found by the name decoded as Qt decodes file names. The queued path must
        // still be the original bytes, not a re-encoding of the shown text.
        if (pList->topLevelItem(i)->text(0) == QFile::decodeName("caf\xe9.wav")) {
            pItem = pList->topLevelItem(i);
        }
    }
    ASSERT_NE(pItem, nullptr);
    pItem->setSelected(true);
    dialog.OnCommand(LoadFileDlg::kIdLoad);
    EXPECT_EQ(queued, (std::vector<std::pair<std::string, bool>>{{szLatin1, false}}));
}

// How many times the folder itself is opened for reading while fn runs. The system merges an
// event into an unread one just like it, so reads with nothing opened between them count once;
// the .dct header read between listings keeps them apart.
int FolderReads(const std::string& szFolder, const std::function<void()>& fn) {
    // Non-blocking, so the read loop ends once the queue is drained instead of waiting for more
    // events.
    const int fd = inotify_init1(IN_NONBLOCK);
    EXPECT_GE(fd, 0);
    EXPECT_GE(inotify_add_watch(fd, szFolder.c_str(), IN_OPEN), 0);
    fn();
    int nReads = 0;
    // Aligned for inotify_event, so the casts into the buffer below are aligned.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + at);
            // Only opens of the watched folder itself count: they carry IN_ISDIR and no name,
            // while events for entries inside carry a name.
            nReads += (pEvent->mask & IN_ISDIR) && pEvent->len == 0;
            // Each record is the fixed header followed by len bytes of name, so the offset
            // advances past both.
            at += ssize_t(sizeof(inotify_event) + pEvent->len);
        }
    }
    close(fd);
    return nReads;
}

TEST_F(LoadDialog, FolderIsReadOnceForAListingAndEnterListsItOnce) {
    // One listing opens the folder once, even though it also reads the .dct header.
    EXPECT_EQ(FolderReads(szFolder, [&] { EXPECT_EQ(ListLoadFiles(szFolder).size(), 4u); }), 1);

    ProbeLoadDialog dialog(nullptr, false, [](const std::string&, bool) { return true; });
    dialog.show();
    auto* pFolder = dialog.ControlAs<QComboBox>(LoadFileDlg::kIdFolder);
    auto* pList = dialog.ControlAs<QTreeWidget>(LoadFileDlg::kIdList);
    pFolder->setEditText(QString::fromStdString(szFolder));
    auto pressEnter = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(pFolder->lineEdit(), &press);
    };
    // Enter in the folder box lists the folder with a single read.
    EXPECT_EQ(FolderReads(szFolder, pressEnter), 1);
    EXPECT_EQ(pList->topLevelItemCount(), 4);
    // The same folder again lists nothing new; a changed one is listed.
    EXPECT_EQ(FolderReads(szFolder, pressEnter), 0);
    // The trailing slash makes the text differ, so Enter lists again and finds the same four
    // files.
    pFolder->setEditText(QString::fromStdString(szFolder + "/"));
    EXPECT_EQ(FolderReads(szFolder, pressEnter), 1);
    EXPECT_EQ(pList->topLevelItemCount(), 4);
}

}  // namespace
