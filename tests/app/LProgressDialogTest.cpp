/*
 * Tests LProgressDialog's run. Run opens the progress window, disables the parent while the window
 * is open, and calls Process. It then closes the window and re-enables the parent, leaving
 * Window() null. ProgressRun wraps a work function and reports every progress step to a test hook.
 * Its cases cancel a file copy part way, let one finish, and check what Wait and WaitForHandle
 * return. They also refuse a nested Run and treat reject as a cancel.
 */
#include "app/LProgressDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestMain.h"
#include "runtime/LProcessCopyFile.h"

namespace {

class ProgressRun : public LProgressDialog {
public:
    explicit ProgressRun(std::function<int(ProgressRun&)> work)
        : LProgressDialog(QStringLiteral("Copying")), work(std::move(work)) {}
    // The result stays LPROCESS_FAILED unless the work function runs and replaces it.
    int nResult = LPROCESS_FAILED;
    // Watches each progress step, as the user watching the bar does.
    std::function<void(double)> onProgress = [](double) {};

    // The base update runs first, so the hook sees the labels and bar already changed.
    void SetProgress(double fraction) override {
        LProgressDialog::SetProgress(fraction);
        onProgress(fraction);
    }

protected:
    // Process always returns true; the work's own outcome is kept in nResult.
    bool Process() override {
        nResult = work(*this);
        return true;
    }

private:
    std::function<int(ProgressRun&)> work;
};

class LProgressDialogTest : public AppTest {
protected:
    void SetUp() override {
        // The process id keeps paths from clashing between test runs going on at once.
        std::string szBase = (std::filesystem::temp_directory_path() /
                              ("orvanta-progress-" + std::to_string(getpid())))
                                 .string();
        copy.source = szBase + ".src";
        copy.destination = szBase + ".dst";
        // The source is 10 times 32768 bytes, 327680 in all.
        std::ofstream(copy.source, std::ios::binary) << std::string(10 * 32768, 'x');
    }
    void TearDown() override {
        std::filesystem::remove(copy.source);
        std::filesystem::remove(copy.destination);
    }

    static void PressCancel(LProgressDialog& dialog) {
        // Control 2 is the progress window's cancel button.
        dialog.Window()->ControlAs<QPushButton>(2)->click();
    }

    LProcessCopyFile copy;
    QWidget parent;
};

TEST_F(LProgressDialogTest, CancelDuringCopyRemovesThePartialFileAndGivesStopped) {
    bool bParentDisabled = false;
    bool bPartialSeen = false;
    ProgressRun run([&](ProgressRun& self) { return Process(self, copy); });
    run.onProgress = [&](double fraction) {
        bParentDisabled = !parent.isEnabled();
        // Cancel is pressed only while the window still exists, since progress steps can still
        // arrive after it.
        if (fraction >= 0.3 && run.Window()) {
            bPartialSeen = std::filesystem::exists(copy.destination);
            PressCancel(run);
        }
    };
    EXPECT_TRUE(run.Run(&parent));
    EXPECT_EQ(run.nResult, LPROCESS_STOPPED);
    EXPECT_TRUE(bPartialSeen);
    // A cancelled copy removes the partial destination and reports stopped.
    EXPECT_FALSE(std::filesystem::exists(copy.destination));
    // The parent was disabled during the run and is enabled again after it.
    EXPECT_TRUE(bParentDisabled);
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_EQ(run.Window(), nullptr);
}

TEST_F(LProgressDialogTest, UncancelledCopyShowsTextsAndProgressAndSucceeds) {
    QString szLine0, szLine1;
    int nLastProgress = -1;
    bool bCancelUsable = false;
    ProgressRun run([&](ProgressRun& self) { return Process(self, copy); });
    run.onProgress = [&](double) {
        szLine0 = run.Window()->ControlAs<QLabel>(100)->text();
        szLine1 = run.Window()->ControlAs<QLabel>(101)->text();
        nLastProgress = run.Window()->ControlAs<QProgressBar>(102)->value();
        bCancelUsable = run.Window()->Control(2)->isEnabled();
    };
    EXPECT_TRUE(run.Run(&parent));
    EXPECT_EQ(run.nResult, LPROCESS_SUCCEEDED);
    EXPECT_EQ(std::filesystem::file_size(copy.destination), 10u * 32768u);
    EXPECT_EQ(szLine0, "Copy File");
    EXPECT_EQ(szLine1,
              QString::fromStdString(std::filesystem::path(copy.destination).filename().string()));
    EXPECT_GE(nLastProgress, 80);  // the last step reports the fraction before it
    EXPECT_TRUE(bCancelUsable);
    EXPECT_EQ(run.Window(), nullptr);
}

TEST_F(LProgressDialogTest, WaitsPumpEventsAndAnswerHowTheyEnded) {
    int hPipe[2];
    ASSERT_EQ(pipe(hPipe), 0);
    struct Outcome {
        int nTimeOut = -1, nSignalled = -1, nWaitFull = -1, nCancelled = -1, nAfterCancel = -1;
    } outcome;
    ProgressRun run([&](ProgressRun& self) {
        // An empty pipe times out after 20 ms and gives failed. During the next wait a timer
        // writes a byte, which signals the handle; the timer can fire only because the wait keeps
        // events flowing.
        outcome.nTimeOut = self.WaitForHandle(hPipe[0], 20);
        // The negation with a void cast discards write's result.
        QTimer::singleShot(10, [&] { (void)!write(hPipe[1], "s", 1); });
        outcome.nSignalled = self.WaitForHandle(hPipe[0], 60000);
        // A Wait that runs its full time gives 0, and one ended by cancel gives 1. Once cancelled,
        // WaitForHandle gives stopped.
        outcome.nWaitFull = self.Wait(20);
        QTimer::singleShot(10, [&] { PressCancel(self); });
        outcome.nCancelled = self.Wait(60000);
        outcome.nAfterCancel = self.WaitForHandle(hPipe[0], 60000);
        return LPROCESS_SUCCEEDED;
    });
    EXPECT_TRUE(run.Run(&parent));
    EXPECT_EQ(outcome.nTimeOut, LPROCESS_FAILED);
    EXPECT_EQ(outcome.nSignalled, LPROCESS_SUCCEEDED);
    EXPECT_EQ(outcome.nWaitFull, 0);
    EXPECT_EQ(outcome.nCancelled, 1);
    EXPECT_EQ(outcome.nAfterCancel, LPROCESS_STOPPED);
    close(hPipe[0]);
    close(hPipe[1]);
}

TEST_F(LProgressDialogTest, SecondRunWhileOpenIsRefused) {
    bool bInnerRan = true;
    ProgressRun outer([&](ProgressRun& self) {
        // The inner Run, started while the outer window is open, gives false, while the outer one
        // still finishes.
        bInnerRan = self.Run(&parent);
        return LPROCESS_SUCCEEDED;
    });
    EXPECT_TRUE(outer.Run(&parent));
    EXPECT_FALSE(bInnerRan);
}

TEST_F(LProgressDialogTest, EscapeCancelsLikeTheButton) {
    ProgressRun run([&](ProgressRun& self) {
        // Escape in a QDialog calls reject, so rejecting the window marks the run stopped just as
        // the cancel button does.
        self.Window()->reject();
        return self.IsStopped() ? LPROCESS_STOPPED : LPROCESS_SUCCEEDED;
    });
    EXPECT_TRUE(run.Run(&parent));
    EXPECT_EQ(run.nResult, LPROCESS_STOPPED);
}

}  // namespace
