/*
 * Exercises the list view over a list of test recordings: columns and widths, sorting by header
 * clicks, row shading and attachment icons, a selection kept in step both ways, delete
 * confirmation, and the window host's typing pad, dispatch, arrival sound and saving of
 * containers. Records are written from another process, by WriteThree or by the test itself. Show
 * then builds the view over the fixture's list and calls SetupFilesList only afterwards, so the
 * view is already attached when the rows arrive. Headers are clicked with real press and release
 * events, so the view's own sort handling runs.
 */
#include "app/FilesListView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include "AppTestMain.h"
#include "MessageBoxRecorder.h"
#include "app/FilesListWindowHost.h"
#include "app/LDialog.h"
#include "app/LProgressDialog.h"
#include "app/TypingPad.h"
#include "audio/FakeSoundDevice.h"
#include "dictation/ListFixture.h"
#include "loading/LoadDCT.h"
#include "runtime/DataFolders.h"
#include "runtime/Settings.h"

namespace {

using listtest::InOtherProcess;
using listtest::RecordFixture;
using listtest::WriteRecord;
namespace fs = std::filesystem;

// Base for record dates; each record adds an offset, so all three dates differ.
constexpr long kDay = 1700000000;

RecordFixture Record(const std::string& base, const std::string& name, const std::string& sender,
                     long date) {
    RecordFixture fixture;
    fixture.szBase = base;
    fixture.keys = {{"name", name}, {"sendername", sender}, {"date", std::to_string(date)}};
    // 8000 frames, which the duration column shows as 00:01.
    fixture.nWavFrames = 8000;
    return fixture;
}

// Watches the windows while a save runs: records and closes the message boxes, and cancels the
// progress window at its first stop check when asked to.
class SaveWatcher : public MessageBoxRecorder {
public:
    // The recorder hands each widget it sees to this callback. Only a visible progress window is
    // rejected, and only when bCancel is set, which stops the save under way.
    explicit SaveWatcher(bool bCancel)
        : MessageBoxRecorder([bCancel](QWidget* pWidget) {
              auto* pProgress = qobject_cast<LProgressWindow*>(pWidget);
              if (bCancel && pProgress && pProgress->isVisible()) {
                  pProgress->reject();
              }
          }) {}
};

class FilesListViewTest : public listtest::ListTest {
protected:
    // Creates the test application, so widgets can be built in the fixture and the tests.
    FilesListViewTest() { TestApplication(); }

    void Show() {
        pView = std::make_unique<FilesListView>(*list);
        pView->resize(900, 300);
        pView->show();
        // Called after the view is shown, so the rows reach a view that is already attached.
        list->SetupFilesList();
    }
    void WriteThree() {
        InOtherProcess([&] {
            WriteRecord(Current(), Record("00000001", "beta", "Carol", kDay + 20));
            RecordFixture alpha = Record("00000002", "alpha", "Bob", kDay + 10);
            // Only this record, alpha, has an attachment; the icon test depends on that.
            alpha.attachments = {"memo.doc"};
            WriteRecord(Current(), alpha);
            WriteRecord(Current(), Record("00000003", "Gamma", "alice", kDay + 30));
        });
    }
    void ClickHeader(int column) {
        QHeaderView* pHeader = pView->header();
        // The middle of the column's section, in header viewport coordinates; press and release
        // both land there, which makes it a click.
        const QPoint at(pHeader->sectionViewportPosition(column) + pHeader->sectionSize(column) / 2,
                        pHeader->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, pHeader->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, pHeader->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pHeader->viewport(), &press);
        QApplication::sendEvent(pHeader->viewport(), &release);
    }
    // Reads from the view's model, so the texts come out in the order the rows are shown.
    std::vector<std::string> Shown(int column) const {
        std::vector<std::string> texts;
        const QAbstractItemModel* pModel = pView->model();
        for (int row = 0; row < pModel->rowCount(); ++row) {
            texts.push_back(pModel->index(row, column).data().toString().toStdString());
        }
        return texts;
    }

    std::unique_ptr<FilesListView> pView;
};

TEST_F(FilesListViewTest, ColumnsHeadersAndWidths) {
    WriteThree();
    Show();
    EXPECT_EQ(LDialog::ControlId(pView.get()), 100);
    const struct {
        const char* header;
        int width;
    } columns[] = {{"Recording", 105}, {"Sender", 95},   {"Date", 80},  {"Time", 70},
                   {"Dur", 50},        {"Priority", 60}, {"Notes", 800}};
    const QAbstractItemModel* pModel = pView->model();
    // Eight columns, but only seven are visible; the eighth, kColumnRecord, is hidden and holds
    // the record's .dat path.
    ASSERT_EQ(pModel->columnCount(), 8);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(pModel->headerData(column, Qt::Horizontal).toString(), columns[column].header);
        EXPECT_EQ(pView->header()->sectionSize(column), columns[column].width) << column;
        EXPECT_FALSE(pView->isColumnHidden(column));
    }
    EXPECT_TRUE(pView->isColumnHidden(kColumnRecord));
    // Sorted by name with case ignored: alpha, beta, Gamma. A byte-wise sort would put Gamma
    // first.
    EXPECT_EQ(Shown(kColumnRecording), (std::vector<std::string>{"alpha", "beta", "Gamma"}));
    // Row 0 is alpha, whose base is 00000002.
    EXPECT_EQ(Shown(kColumnRecord)[0], Dat("00000002"));
    EXPECT_EQ(Shown(kColumnDuration)[0], "00:01");
}

TEST_F(FilesListViewTest, HeaderClicksSortAndShowTheDirection) {
    WriteThree();
    Show();
    EXPECT_EQ(pView->header()->sortIndicatorSection(), kColumnRecording);
    EXPECT_EQ(pView->header()->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickHeader(kColumnSender);
    EXPECT_EQ(Shown(kColumnSender), (std::vector<std::string>{"alice", "Bob", "Carol"}));
    EXPECT_EQ(pView->header()->sortIndicatorSection(), kColumnSender);
    EXPECT_EQ(pView->header()->sortIndicatorOrder(), Qt::AscendingOrder);

    // A second click on the same header reverses the order.
    ClickHeader(kColumnSender);
    EXPECT_EQ(Shown(kColumnSender), (std::vector<std::string>{"Carol", "Bob", "alice"}));
    EXPECT_EQ(pView->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // The selected dictation stays selected wherever the sort puts it.
    EXPECT_EQ(list->Current().szDat, Dat("00000002"));
    const QModelIndexList selected = pView->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // The selected record, alpha, sorts into the middle by sender in descending order, so the
    // selection moves to row 1.
    EXPECT_EQ(selected[0].row(), 1);
}

TEST_F(FilesListViewTest, EvenRowsShadedAndAttachmentIcon) {
    WriteThree();
    Show();
    const QAbstractItemModel* pModel = pView->model();
    for (int row = 0; row < 3; ++row) {
        const QVariant background = pModel->index(row, kColumnNotes).data(Qt::BackgroundRole);
        if (row % 2 == 0) {
            EXPECT_EQ(background.value<QColor>(), QColor(245, 245, 245)) << row;
        } else {
            EXPECT_FALSE(background.isValid()) << row;
        }
    }
    const auto image = [&](int row) {
        return pModel->index(row, kColumnRecording)
            .data(Qt::DecorationRole)
            .value<QIcon>()
            .pixmap(16, 16)
            .toImage();
    };
    EXPECT_FALSE(pModel->index(0, kColumnSender).data(Qt::DecorationRole).isValid());
    EXPECT_EQ(image(1), image(2));  // beta and Gamma have no attachments
    EXPECT_NE(image(0), image(1));  // alpha has one
}

TEST_F(FilesListViewTest, SelectionTravelsBothWays) {
    WriteThree();
    Show();
    // Selecting in the view updates the list's own selection and its current record.
    pView->selectionModel()->select(
        pView->model()->index(2, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(list->Current().szDat, Dat("00000003"));

    // The sort column is clicked again, which makes the order descending; the selection follows
    // the record.
    ClickHeader(kColumnRecording);  // reverse: Gamma moves to row 0
    EXPECT_EQ(pView->selectionModel()->selectedRows().value(0).row(), 0);

    SettingsWriteString(Dat("00000001"), "file", "loadfile", "/in/b.wav");
    // The stored load path is lower case and the lookup is upper case; the record is still found,
    // selected and made the view's current index.
    EXPECT_TRUE(list->SelectByLoadFile("/IN/B.WAV"));
    const QModelIndexList selected = pView->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data().toString(), "beta");
    EXPECT_EQ(pView->selectionModel()->currentIndex().row(), selected[0].row());
}

TEST_F(FilesListViewTest, DeleteKeyAsksBeforeDeleting) {
    WriteThree();
    Show();
    // The fixture's host answers No, so the confirmation is asked exactly once and every row
    // stays.
    host.answer = ListAnswer::No;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(pView.get(), &press);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].second, "Confirm Delete");
    EXPECT_EQ(pView->model()->rowCount(), 3);
}

TEST_F(FilesListViewTest, TypingPadKeepsNotesOfEachDictation) {
    WriteThree();
    QWidget window;
    TypingPad pad(&window);
    // The window host is wired by hand, with the view and the pad under one window, as the main
    // window would do it.
    FilesListWindowHost windowHost(&window);
    FilesList windowList(FilesListFolders{Current().string(), Done().string(), Settings().string()},
                         windowHost);
    FilesListView view(windowList, &window);
    windowHost.SetWidgets(&view, &pad);
    bool fileCommands = false;
    // SetupFilesList with rows present must call this with true.
    windowHost.SetFileCommandsHandler([&](bool enable) { fileCommands = enable; });
    EXPECT_EQ(LDialog::ControlId(&pad), 400);
    EXPECT_EQ(pad.toolTip(), "Typepad (including notes)");

    // Notes on disk use CRLF line ends and end in a NUL: 6 + 2 + 6 + 1 makes 15 bytes.
    listtest::WriteBytes(Current() / "00000001.txt", std::string("Line 1\r\nLine 2\0", 15));
    windowList.SetupFilesList();
    EXPECT_TRUE(fileCommands);
    // Typed while alpha (00000002) is current. Moving to row 1 saves it with CRLF and a NUL, 11 +
    // 2 + 11 + 1 making 25 bytes, and then loads beta's notes with plain newlines and no NUL.
    pad.setPlainText("alpha typed\nsecond line");
    view.selectionModel()->select(view.model()->index(1, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(listtest::ReadBytes(Current() / "00000002.txt"),
              std::string("alpha typed\r\nsecond line\0", 25));
    EXPECT_EQ(pad.toPlainText(), "Line 1\nLine 2");

    pad.setPlainText("at shutdown");
    // SaveNotes writes the pad into the current record's notes, which is beta's file 00000001.txt.
    windowList.SaveNotes();
    EXPECT_EQ(listtest::ReadBytes(Current() / "00000001.txt"), std::string("at shutdown\0", 12));
}

TEST_F(FilesListViewTest, DispatchGoesThroughThePluggedDialog) {
    WriteThree();
    QWidget window;
    FilesListWindowHost windowHost(&window);
    FilesList windowList(FilesListFolders{Current().string(), Done().string(), Settings().string()},
                         windowHost);
    windowList.SetupFilesList();
    windowList.CmFileDispatch(true);  // no dialog yet: nothing leaves the list
    EXPECT_EQ(windowList.RowCount(), 3);

    std::vector<std::string> dialogs;
    // The dialog is asked once, for the current record alpha; returning true sends it, so it
    // leaves the list and its .dat moves to the done folder.
    windowHost.SetDispatchDialog([&](const DispatchRequest& request) {
        dialogs.push_back(request.szName);
        return true;
    });
    windowList.CmFileDispatch(true);
    EXPECT_EQ(dialogs, std::vector<std::string>{"alpha"});
    EXPECT_EQ(windowList.RowCount(), 2);
    EXPECT_TRUE(fs::exists(Done() / "00000002.dat"));
}

TEST_F(FilesListViewTest, ArrivalSoundPlaysOnTheConfiguredDevice) {
    // The test points the data folder at the fixture's root so that SettingsFile lands there; the
    // old value is put back at the end.
    const char* szOldData = getenv("ORVANTA_DATA_DIR");
    const std::string oldData = szOldData ? szOldData : "";
    setenv("ORVANTA_DATA_DIR", (root / "data").c_str(), 1);
    DataFoldersReset();
    // Device 2 is written before the host is created, and PlayArrivalSound must open that device.
    SettingsWriteInt(SettingsFile(), "settings", "soundoutdevice", 2);
    listtest::WriteTestWav(root / "ding.wav", 800, 11025);
    FakeSoundDriver driver;
    {
        QWidget window;
        FilesListWindowHost windowHost(&window, &driver);
        windowHost.PlayArrivalSound((root / "ding.wav").string());
        const std::vector<FakeOpen> opens = driver.Opens();
        // One open, on the configured device, at the WAV's own sample rate of 11025.
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].iDevice, 2);
        EXPECT_EQ(opens[0].format.nSampleRate, 11025);
    }
    if (szOldData) {
        setenv("ORVANTA_DATA_DIR", oldData.c_str(), 1);
    } else {
        unsetenv("ORVANTA_DATA_DIR");
    }
    DataFoldersReset();
}

TEST_F(FilesListViewTest, SavedContainerCarriesTheRecord) {
    InOtherProcess([&] {
        RecordFixture fixture = Record("00000004", "Letter to Smith", "Carol", kDay);
        fixture.keys["number"] = "12";
        // Notes with a trailing NUL, like the notes the list writes.
        fixture.szNotes = std::string("notes\0", 6);
        WriteRecord(Current(), fixture);
    });
    QWidget window;
    FilesListWindowHost windowHost(&window);
    const std::string container = (root / "saved.dct").string();
    // The container's header, read back, carries the record's name, its number key 12 and its
    // date.
    ASSERT_TRUE(windowHost.SaveDictationFile(container, Dat("00000004")));
    DCTHeaderSummary summary;
    ASSERT_TRUE(DCTLoadHeader(container, summary));
    EXPECT_EQ(summary.szStrings[0], "Letter to Smith");
    EXPECT_EQ(summary.uNumber, 12u);
    EXPECT_EQ(summary.uDate, static_cast<uint32_t>(kDay));
}

// A save that fails says why in a message box; one the user stops says nothing. Neither touches
// what stands at the chosen path.
TEST_F(FilesListViewTest, FailedSaveIsShownAndStoppedSaveIsNot) {
    InOtherProcess([&] { WriteRecord(Current(), Record("00000004", "Letter", "Carol", kDay)); });
    const std::string earlier = (root / "earlier.dct").string();
    listtest::WriteBytes(earlier, "earlier container");
    const std::string folder = (root / "taken").string();
    fs::create_directory(folder);
    struct Case {
        std::string target;
        bool bCancel;
        size_t nMessages;
    };
    // A target that is an existing folder fails with one message naming the path. An existing
    // file, with the save cancelled, fails with no message.
    const Case cases[] = {{folder, false, 1}, {earlier, true, 0}};
    QWidget window;
    FilesListWindowHost windowHost(&window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // A new watcher for each case, so each case counts only its own messages.
        SaveWatcher watcher(c.bCancel);
        EXPECT_FALSE(windowHost.SaveDictationFile(c.target, Dat("00000004")));
        EXPECT_EQ(watcher.messages.size(), c.nMessages);
        for (const std::string& message : watcher.messages) {
            EXPECT_NE(message.find(c.target), std::string::npos) << message;
        }
    }
    // Neither failure replaced what was at the target: the folder is still a folder, and the file
    // keeps its bytes.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(listtest::ReadBytes(earlier), "earlier container");
}

}  // namespace
