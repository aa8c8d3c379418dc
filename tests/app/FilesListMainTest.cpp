/*
 * Runs the main window over a data folder made fresh for each test, holding two recordings, and
 * checks the list it shows against options sent as a later start would send them, a record
 * announced from another thread, and notes written at close. The fixture points the data and
 * config variables at a temporary folder and resets the data folders, then writes both records
 * before any window exists. The destructor removes the folder and resets again, so no later test
 * sees these records.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QTreeView>
#include <atomic>
#include <filesystem>
#include <thread>

#include "AppTestMain.h"
#include "app/MainDialog.h"
#include "app/TypingPad.h"
#include "dictation/FilesList.h"
#include "dictation/ListFixture.h"
#include "runtime/DataFolders.h"
#include "runtime/MainNotify.h"

namespace {

namespace fs = std::filesystem;
using listtest::RecordFixture;
using listtest::WriteRecord;

// The list inside the main window, driven by command-line options as a later start sends them.
class FilesListMainTest : public AppTest {
protected:
    FilesListMainTest() {
        // mkdtemp fills in the trailing XXXXXX in place, so the template has to be a writable
        // array rather than a pointer to a literal.
        char szTemplate[] = "/tmp/orvanta-listmain-XXXXXX";
        szRoot = mkdtemp(szTemplate);
        setenv("ORVANTA_DATA_DIR", (szRoot + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (szRoot + "/config").c_str(), 1);
        // Reset after the variables change, so CurrentFolder below resolves inside the new
        // temporary data folder.
        DataFoldersReset();
        for (const char* base : {"00000001", "00000002"}) {
            RecordFixture fixture;
            fixture.szBase = base;
            // The load paths end in upper-case .WAV, while the options below name them in lower
            // case or all in upper case, so those tests pass only if matching ignores case.
            fixture.keys = {{"name", std::string("rec") + base},
                            {"loadfile", std::string("/in/") + base + ".WAV"}};
            fixture.nWavFrames = 800;
            WriteRecord(CurrentFolder(), fixture);
        }
    }
    ~FilesListMainTest() override {
        fs::remove_all(szRoot);
        DataFoldersReset();
    }
    // Showing the dialog and pumping events a few times lets queued work, such as filling the
    // list, finish before anything is checked.
    static void Settle(MainDialog& dialog) {
        dialog.show();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    std::string szRoot;
};

TEST_F(FilesListMainTest, WindowShowsTheListAndOptionsActOnIt) {
    MainDialog dialog;
    Settle(dialog);
    // 100 is the control id the list view carries, as the view test checks.
    QTreeView* pView = dialog.ControlAs<QTreeView>(100);
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->model()->rowCount(), 2);
    // Right after start the first record, 00000001, is current.
    EXPECT_EQ(dialog.List().Current().szDat, CurrentFolder() + "/00000001.dat");

    // No record was loaded from this path: no row goes, and the selection ends up empty.
    dialog.EvRunArguments({"orvanta", "-deletefile", "/in/nothing.wav"}, false);
    EXPECT_EQ(pView->model()->rowCount(), 2);
    EXPECT_TRUE(dialog.List().SelectedRows().empty());

    // Option and path both in upper case still find record 00000002; done moves its audio into the
    // done folder under the record's base name.
    dialog.EvRunArguments({"orvanta", "-DONEFILE", "/IN/00000002.wav"}, false);
    EXPECT_EQ(pView->model()->rowCount(), 1);
    EXPECT_TRUE(fs::exists(DoneFolder() + "/00000002.wav"));

    // Options apply in order: -selectfile picks the record and -delete then removes it, .dat file
    // and all.
    dialog.EvRunArguments({"orvanta", "-selectfile", "/in/00000001.wav", "-delete"}, false);
    EXPECT_EQ(pView->model()->rowCount(), 0);
    EXPECT_FALSE(fs::exists(CurrentFolder() + "/00000001.dat"));
}

TEST_F(FilesListMainTest, LoaderThreadAnnouncesANewRecord) {
    MainDialog dialog;
    Settle(dialog);
    RecordFixture fixture;
    fixture.szBase = "00000003";
    fixture.keys = {{"name", "arrived"}};
    // The record appears outside this process, so the window learns of it only through NotifyAdd
    // below.
    listtest::InOtherProcess([&] { WriteRecord(CurrentFolder(), fixture); });

    std::atomic<bool> bDone{false};
    bool bHandled = false;
    // The main thread keeps dispatching events until the loader thread is done; joining at once
    // would leave any work NotifyAdd hands to the GUI thread unrun.
    std::thread loader([&] {
        bHandled = MainNotify::Instance().NotifyAdd(CurrentFolder() + "/00000003.dat");
        bDone = true;
    });
    while (!bDone) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // bHandled is a plain bool; it is read only after join, which orders the thread's write before
    // the read.
    loader.join();
    EXPECT_TRUE(bHandled);
    EXPECT_EQ(dialog.ControlAs<QTreeView>(100)->model()->rowCount(), 3);
    // Row 0 because the list sorts by recording name: "arrived" comes before "rec00000001".
    EXPECT_EQ(dialog.List().FindRow(CurrentFolder() + "/00000003.dat"), 0);
}

TEST_F(FilesListMainTest, NotesAreSavedAtShutdown) {
    {
        MainDialog dialog;
        Settle(dialog);
        dialog.ControlAs<TypingPad>(400)->setPlainText("typed before closing");
        // done(0) ends the dialog, and leaving the scope destroys it; the notes of the current
        // record, 00000001, must be on disk by then.
        dialog.done(0);
    }
    // The saved notes are the text plus one trailing NUL: 20 characters and the NUL make 21 bytes.
    EXPECT_EQ(listtest::ReadBytes(CurrentFolder() + "/00000001.txt"),
              std::string("typed before closing\0", 21));
}

}  // namespace
