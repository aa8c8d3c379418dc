/*
 * Checks the process-wide MainNotify instance by pointing it at a FakeTarget that records every
 * sent and posted message under a mutex. The fixture resets the instance before and after each
 * test, so no target, pending error or remembered percentage carries over from one test to the
 * next. The last test drives MainProcessNotify, which forwards a worker's reports to the notifier
 * and waits on LSignalObject handles.
 */
#include "runtime/MainNotify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "runtime/LSignalObject.h"
#include "runtime/MainProcessNotify.h"

namespace {

using namespace std::chrono_literals;

struct Message {
    int message;
    intptr_t wParam;
    intptr_t lParam;
    std::string text;  // lParam's text for sent messages
    int timeoutMs;
};

class FakeTarget : public MainNotifyTarget {
public:
    // Sleeps before taking the lock so that a test can catch the call midway: sendStarted turns
    // true before the sleep, and sendFinished turns true only after the message is recorded. The
    // return value is handles, which the notifier passes back to its caller.
    bool Send(int message, intptr_t wParam, intptr_t lParam, int timeoutMs) override {
        sendStarted = true;
        if (sendDelay.count() > 0) {
            std::this_thread::sleep_for(sendDelay);
        }
        std::lock_guard lock(mutex);
        messages.push_back(
            {message, wParam, lParam, reinterpret_cast<const char*>(lParam), timeoutMs});
        sendFinished = true;
        return handles;
    }
    void Post(int message, intptr_t wParam, intptr_t lParam) override {
        std::lock_guard lock(mutex);
        messages.push_back({message, wParam, lParam, {}, 0});
    }
    int Count(int message) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const Message& m : messages) {
            n += m.message == message;
        }
        return n;
    }
    std::mutex mutex;
    std::vector<Message> messages;
    bool handles = true;
    std::chrono::milliseconds sendDelay{0};
    std::atomic<bool> sendStarted{false};
    std::atomic<bool> sendFinished{false};
};

class MainNotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainNotify::Instance().Reset();
        MainNotify::Instance().SetTarget(&target);
    }
    void TearDown() override { MainNotify::Instance().Reset(); }
    MainNotify& notify = MainNotify::Instance();
    FakeTarget target;
};

TEST_F(MainNotifyTest, SentMessagesCarryThePathAndTheTimeOut) {
    EXPECT_TRUE(notify.NotifyAdd("/data/Current/00000001.dat"));
    // With handles false the next Send returns false, and NotifyLoadComplete returns that result.
    target.handles = false;
    EXPECT_FALSE(notify.NotifyLoadComplete("/data/Current/00000002.dat"));
    ASSERT_EQ(target.messages.size(), 2u);
    EXPECT_EQ(target.messages[0].message, 1043);
    EXPECT_EQ(target.messages[0].text, "/data/Current/00000001.dat");
    EXPECT_EQ(target.messages[0].timeoutMs, 3000);
    EXPECT_EQ(target.messages[1].message, 1044);
    EXPECT_EQ(target.messages[1].text, "/data/Current/00000002.dat");
    notify.NotifyDock();
    notify.NotifyRecoverNotice(77, 5);
    notify.NotifyLoadNowComplete();
    ASSERT_EQ(target.messages.size(), 5u);
    EXPECT_EQ(target.messages[2].message, 1048);
    EXPECT_EQ(target.messages[3].message, 1051);
    EXPECT_EQ(target.messages[3].wParam, 77);
    EXPECT_EQ(target.messages[3].lParam, 5);
    EXPECT_EQ(target.messages[4].message, 1052);
}

// The list 0, 5, 5, 6, 6, 6, 0, 100 posts only 5, 6, 0 and 100: the first 0 matches the starting
// percentage, repeats are dropped, and a fall back to 0 counts as a change.
TEST_F(MainNotifyTest, ProgressIsPostedOnlyWhenThePercentageChanges) {
    for (int percent : {0, 5, 5, 6, 6, 6, 0, 100}) {
        notify.NotifyProgress(percent);
    }
    std::vector<intptr_t> posted;
    for (const Message& m : target.messages) {
        EXPECT_EQ(m.message, 1049);
        posted.push_back(m.lParam);
    }
    EXPECT_EQ(posted, (std::vector<intptr_t>{5, 6, 0, 100}));
    // Reset forgets the last percentage.
    notify.Reset();
    // Reset also drops the target, so it is set again; the following 100 differs from the
    // forgotten percentage and gives a fifth progress message.
    notify.SetTarget(&target);
    notify.NotifyProgress(100);
    EXPECT_EQ(target.Count(1049), 5);
}

// While an error is pending, later SetError calls neither send a message nor replace its text;
// ClearError lets the next one through. A 2000-byte text is kept at 1023 bytes.
TEST_F(MainNotifyTest, ASecondErrorWhileOneIsPendingIsDropped) {
    notify.SetError("first");
    notify.SetError("second");
    EXPECT_EQ(target.Count(1050), 1);
    EXPECT_EQ(notify.PendingError(), "first");
    notify.ClearError();
    notify.SetError("third");
    EXPECT_EQ(target.Count(1050), 2);
    EXPECT_EQ(notify.PendingError(), "third");
    notify.ClearError();
    notify.SetError(std::string(2000, 'e'));
    EXPECT_EQ(notify.PendingError().size(), 1023u);
}

// Eight workers call SetError 800 times in all between progress posts, yet only one error message
// goes out and the pending text is one worker's whole text; rfind at position 0 tests how it
// starts.
TEST_F(MainNotifyTest, ErrorsFromManyWorkersAtOnceGiveOneMessage) {
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([&, i] {
            for (int j = 0; j < 100; ++j) {
                notify.SetError("worker " + std::to_string(i));
                notify.NotifyProgress(j);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(target.Count(1050), 1);
    EXPECT_EQ(notify.PendingError().rfind("worker ", 0), 0u);
}

TEST_F(MainNotifyTest, NothingGoesOutWithoutATarget) {
    notify.Reset();
    EXPECT_FALSE(notify.NotifyAdd("/x.dat"));
    notify.NotifyProgress(50);
    notify.SetError("lost");
    notify.NotifyDock();
    EXPECT_TRUE(target.messages.empty());
    EXPECT_EQ(notify.PendingError(), "");
}

// The 200 ms delay holds the worker inside Send; Reset must not return until that Send has
// finished, which sendFinished shows right after Reset.
TEST_F(MainNotifyTest, ResetWaitsForASendUnderWay) {
    target.sendDelay = 200ms;
    std::thread worker([&] { notify.NotifyAdd("/slow.dat"); });
    // Reset must come while the send is inside the target, however slowly the worker starts.
    while (!target.sendStarted) {
        std::this_thread::sleep_for(1ms);
    }
    notify.Reset();
    EXPECT_TRUE(target.sendFinished);
    worker.join();
}

// Progress reaches the notifier only after SetProgressReporting(true), and SetText is not
// forwarded; the three fractions give only two progress messages because unchanged percentages are
// not posted. With stop unset, Wait times out with 0 and WaitForHandle with 2; a signalled handle
// gives 0, and once stop is set both give 1.
TEST_F(MainNotifyTest, TheWorkerControllerForwardsToTheNotifier) {
    LSignalObject stop;
    LSignalObject other;
    MainProcessNotify controller(stop);
    controller.SetText("ignored", 0);
    controller.SetProgress(0.5);
    EXPECT_TRUE(target.messages.empty());  // progress reporting is off
    controller.SetProgressReporting(true);
    controller.SetProgress(0.505);
    controller.SetProgress(0.509);
    controller.SetProgress(0.51);
    EXPECT_EQ(target.Count(1049), 2);
    controller.SetError("decoder failed");
    EXPECT_EQ(notify.PendingError(), "decoder failed");

    EXPECT_FALSE(controller.IsStopped());
    EXPECT_EQ(controller.Wait(5), 0);
    EXPECT_EQ(controller.WaitForHandle(other.Handle(), 5), 2);
    other.Set();
    EXPECT_EQ(controller.WaitForHandle(other.Handle(), 1000), 0);
    stop.Set();
    EXPECT_TRUE(controller.IsStopped());
    EXPECT_EQ(controller.Wait(1000), 1);
    EXPECT_EQ(controller.WaitForHandle(other.Handle(), 1000), 1);
}

}  // namespace
