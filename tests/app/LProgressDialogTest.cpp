#include "app/LProgressDialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestMain.h"

namespace {

// A copy in chunks, written the way every Process function is: stop check before each unit of
// work, partial output removed on stop.
int ProcessChunkedCopy(LProcessController& controller, const std::string& szDestination,
                       int nChunks, const std::function<void(int)>& afterChunk) {
    controller.SetText("Copy File", 0);
    controller.SetText(std::filesystem::path(szDestination).filename().string(), 1);
    controller.SetProgress(0);
    std::ofstream out(szDestination, std::ios::binary);
    for (int i = 0; i < nChunks; ++i) {
        if (controller.IsStopped()) {
            out.close();
            std::filesystem::remove(szDestination);
            return LPROCESS_STOPPED;
        }
        out << std::string(32768, 'x');
        controller.SetProgress(static_cast<double>(i + 1) / nChunks);
        afterChunk(i);
    }
    return LPROCESS_SUCCEEDED;
}

class ProgressRun : public LProgressDialog {
public:
    explicit ProgressRun(std::function<int(ProgressRun&)> work)
        : LProgressDialog(QStringLiteral("Copying")), work(std::move(work)) {}
    int nResult = LPROCESS_FAILED;

protected:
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
        szFile = (std::filesystem::temp_directory_path() /
                  ("orvanta-progress-" + std::to_string(getpid())))
                     .string();
    }
    void TearDown() override { std::filesystem::remove(szFile); }

    static void PressCancel(LProgressDialog& dialog) {
        dialog.Window()->ControlAs<QPushButton>(2)->click();
    }

    std::string szFile;
    QWidget parent;
};

TEST_F(LProgressDialogTest, CancelDuringCopyRemovesThePartialFileAndGivesStopped) {
    bool bParentDisabled = false;
    ProgressRun run([&](ProgressRun& self) {
        return ProcessChunkedCopy(self, szFile, 10, [&](int i) {
            bParentDisabled = !parent.isEnabled();
            if (i == 2) {
                EXPECT_TRUE(std::filesystem::exists(szFile));
                PressCancel(self);
            }
        });
    });
    EXPECT_TRUE(run.Run(&parent));
    EXPECT_EQ(run.nResult, LPROCESS_STOPPED);
    EXPECT_FALSE(std::filesystem::exists(szFile));
    EXPECT_TRUE(bParentDisabled);
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_EQ(run.Window(), nullptr);
}

TEST_F(LProgressDialogTest, UncancelledCopyShowsTextsAndProgressAndSucceeds) {
    QString szLine0, szLine1;
    int nLastProgress = -1;
    bool bCancelUsable = false;
    ProgressRun run([&](ProgressRun& self) {
        return ProcessChunkedCopy(self, szFile, 4, [&](int) {
            szLine0 = self.Window()->ControlAs<QLabel>(100)->text();
            szLine1 = self.Window()->ControlAs<QLabel>(101)->text();
            nLastProgress = self.Window()->ControlAs<QProgressBar>(102)->value();
            bCancelUsable = self.Window()->Control(2)->isEnabled();
        });
    });
    EXPECT_TRUE(run.Run(&parent));
    EXPECT_EQ(run.nResult, LPROCESS_SUCCEEDED);
    EXPECT_EQ(std::filesystem::file_size(szFile), 4u * 32768u);
    EXPECT_EQ(szLine0, "Copy File");
    EXPECT_EQ(szLine1, QString::fromStdString(std::filesystem::path(szFile).filename().string()));
    EXPECT_EQ(nLastProgress, 100);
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
        outcome.nTimeOut = self.WaitForHandle(hPipe[0], 20);
        QTimer::singleShot(10, [&] { (void)!write(hPipe[1], "s", 1); });
        outcome.nSignalled = self.WaitForHandle(hPipe[0], 60000);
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
        bInnerRan = self.Run(&parent);
        return LPROCESS_SUCCEEDED;
    });
    EXPECT_TRUE(outer.Run(&parent));
    EXPECT_FALSE(bInnerRan);
}

TEST_F(LProgressDialogTest, EscapeCancelsLikeTheButton) {
    ProgressRun run([&](ProgressRun& self) {
        self.Window()->reject();
        return self.IsStopped() ? LPROCESS_STOPPED : LPROCESS_SUCCEEDED;
    });
    EXPECT_TRUE(run.Run(&parent));
    EXPECT_EQ(run.nResult, LPROCESS_STOPPED);
}

}  // namespace
