// The "Load Audio CD Track(s)" dialog over stand-in drives.

#include "app/CDRipperDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>

#include "AppTestMain.h"
#include "MessageBoxRecorder.h"
#include "loading/CdStandIn.h"
#include "runtime/DataFolderEnv.h"

namespace {

using namespace cd_stand_in;

using Queued = std::vector<std::pair<int, int>>;

// The first drive's disc has three tracks (10 s, 0:00 for a backward step, 65 s), the second's
// one of 2 s; the third drive cannot be opened.
class CDRipperDlgTest : public AppTest {
protected:
    // The expected durations treat these offsets as positions at 75 per second: 900−150 = 750
    // gives 0:10, 5675−800 = 4875 gives 1:05, and 800 after 900 gives 0:00 instead of a negative
    // time. The null third entry is the drive that cannot be opened.
    StandInDrives drives{{std::make_shared<StandInDrive>(Disc{{150, 900, 800, 5675}}),
                          std::make_shared<StandInDrive>(Disc{{0, 150}}), nullptr}};
    DataFolderEnv env;
    Queued queued;
    // Each Load call passes zero-based drive and track indices, so selecting the first and third
    // rows of drive 0 records {0,0} and {0,2}. Answering true lets the dialog accept.
    CDRipperDlg dialog{nullptr, [this](int iDrive, int iTrack) {
                           queued.emplace_back(iDrive, iTrack);
                           return true;
                       }};

    QComboBox* Drives() { return dialog.ControlAs<QComboBox>(CDRipperDlg::kIdDrives); }
    QTreeWidget* Tracks() { return dialog.ControlAs<QTreeWidget>(CDRipperDlg::kIdTracks); }
    // Joins the first two columns of each row with a space, giving strings such as "Track 1 0:10".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < Tracks()->topLevelItemCount(); i++) {
            QTreeWidgetItem* pItem = Tracks()->topLevelItem(i);
            rows.push_back((pItem->text(0) + " " + pItem->text(1)).toStdString());
        }
        return rows;
    }
    // Runs the dialog; act works it once, when it is shown.
    int RunWith(std::function<void()> act) {
        QTimer poll;
        // The zero-interval timer fires from inside the dialog's own event loop. Stopping it
        // before act runs keeps act to a single call, even if act processes events itself.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() == &dialog) {
                poll.stop();
                act();
            }
        });
        poll.start(0);
        // Run blocks until act closes the dialog, then returns its result code.
        return dialog.Run();
    }
};

TEST_F(CDRipperDlgTest, ListsEachDriveAndTheTracksOfItsDiscWithTheirDurations) {
    std::vector<std::string> first, second, third;
    int r = RunWith([&] {
        first = Rows();
        Drives()->setCurrentIndex(1);
        second = Rows();
        Drives()->setCurrentIndex(2);
        third = Rows();
        dialog.Command(CDRipperDlg::kIdCancel);
    });
    EXPECT_EQ(r, QDialog::Rejected);
    ASSERT_EQ(Drives()->count(), 3);
    EXPECT_EQ(Drives()->itemText(0), "CD-ROM 1");
    // Every drive gets a numbered name, including the third one that cannot be opened.
    EXPECT_EQ(Drives()->itemText(2), "CD-ROM 3");
    EXPECT_EQ(first, (std::vector<std::string>{"Track 1 0:10", "Track 2 0:00", "Track 3 1:05"}));
    EXPECT_EQ(second, std::vector<std::string>{"Track 1 0:02"});
    // Choosing the drive that cannot be opened empties the list instead of leaving the second
    // drive's track in it.
    EXPECT_TRUE(third.empty());
    EXPECT_TRUE(queued.empty());
}

TEST_F(CDRipperDlgTest, LoadQueuesEverySelectedTrackOfTheChosenDrive) {
    int r = RunWith([&] {
        Tracks()->topLevelItem(0)->setSelected(true);
        Tracks()->topLevelItem(2)->setSelected(true);
        dialog.Command(CDRipperDlg::kIdLoad);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(queued, (Queued{{0, 0}, {0, 2}}));

    queued.clear();
    r = RunWith([&] {
        Drives()->setCurrentIndex(1);
        QTreeWidgetItem* pItem = Tracks()->topLevelItem(0);
        pItem->setSelected(true);
        // Double-clicking a selected row loads it and closes the dialog, as the Load command does.
        emit Tracks()->itemDoubleClicked(pItem, 0);
    });
    EXPECT_EQ(r, QDialog::Accepted);
    EXPECT_EQ(queued, (Queued{{1, 0}}));
}

TEST_F(CDRipperDlgTest, RefreshReadsTheDiscsAgain) {
    std::vector<std::string> rows;
    RunWith([&] {
        // Once this set exists, the dialog reads it instead of the fixture's drives. Its two steps
        // of 75 give two tracks of 0:01 each.
        StandInDrives changed({std::make_shared<StandInDrive>(Disc{{0, 75, 150}})});
        dialog.Command(CDRipperDlg::kIdRefresh);
        rows = Rows();
        dialog.Command(CDRipperDlg::kIdCancel);
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"Track 1 0:01", "Track 2 0:01"}));
}

TEST_F(CDRipperDlgTest, WithoutADriveTheDialogSaysSoAndCloses) {
    // An empty set replaces the fixture's three drives, so Run closes at once after showing its
    // one message box.
    StandInDrives none({});
    MessageBoxRecorder boxes;
    EXPECT_EQ(dialog.Run(), QDialog::Rejected);
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_TRUE(boxes.messages[0].starts_with("No CD-ROM drives have been detected."));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(queued.empty());
}

}  // namespace
