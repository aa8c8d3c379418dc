/*
 * Tests the cross-thread notification path from worker threads to the main window under Qt.
 * MainNotify forwards to a QtMainNotifyTarget that wraps a Receiver. A send from a worker waits
 * for the receiver's thread to handle it and fails if that thread does not pump in time. A send
 * from the receiver's own thread is handled at once. Separately, QtQueuedNotifyDispatcher runs
 * LThreadQueuedNotify callbacks on the owner's event loop and drops the callbacks of objects
 * destroyed before the loop gets to them.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AppTestMain.h"
#include "app/QtMainNotifyTarget.h"
#include "app/QtQueuedNotifyDispatcher.h"
#include "runtime/MainNotify.h"

namespace {

// Stands in for the main window: records what its handler saw.
class Receiver : public QObject {
public:
    struct Seen {
        int message;
        intptr_t wParam;
        std::string text;  // the path of the sent messages
        intptr_t lParam;
    };
    std::vector<Seen> seen;

    // Other events go on to QObject; Deliver unpacks a notify event into message, wParam and
    // lParam.
    bool event(QEvent* pEvent) override {
        if (!LNotifyEvent::IsNotify(pEvent)) {
            return QObject::event(pEvent);
        }
        static_cast<LNotifyEvent*>(pEvent)->Deliver([this](int message, intptr_t w, intptr_t l) {
            // For ADD and LOADCOMPLETE, lParam carries a C-string path, copied into text while the
            // handler runs.
            bool bText = message == MAINNOTIFY_ADD || message == MAINNOTIFY_LOADCOMPLETE;
            seen.push_back({message, w, bText ? reinterpret_cast<const char*>(l) : "", l});
        });
        return true;
    }
};

class MainNotifyQtTest : public AppTest {
protected:
    // Every test routes MainNotify to this receiver, and the destructor resets it so later tests
    // start without a target.
    MainNotifyQtTest() { MainNotify::Instance().SetTarget(&target); }
    ~MainNotifyQtTest() override { MainNotify::Instance().Reset(); }

    // Pumps the receiver's loop until the worker is done.
    static void PumpUntil(const std::atomic<bool>& bDone) {
        while (!bDone) {
            // Each pass is bounded to 20 ms so bDone is rechecked; the final pass handles anything
            // queued just before the worker finished.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QCoreApplication::processEvents();
    }

    Receiver receiver;
    // Declared after receiver, whose address it is built from.
    QtMainNotifyTarget target{&receiver};
};

TEST_F(MainNotifyQtTest, WorkersSendAndPostReachTheHandler) {
    std::atomic<bool> bDone{false};
    bool bAdded = false;
    std::thread worker([&] {
        bAdded = MainNotify::Instance().NotifyAdd("/data/Current/00000007.dat");
        MainNotify::Instance().NotifyProgress(42);
        // The three notifications reach the handler in the order sent, as the checks below expect.
        MainNotify::Instance().NotifyRecoverNotice(1234, 56);
        bDone = true;
    });
    PumpUntil(bDone);
    worker.join();
    EXPECT_TRUE(bAdded);
    ASSERT_EQ(receiver.seen.size(), 3u);
    EXPECT_EQ(receiver.seen[0].message, MAINNOTIFY_ADD);
    EXPECT_EQ(receiver.seen[0].text, "/data/Current/00000007.dat");
    EXPECT_EQ(receiver.seen[1].message, MAINNOTIFY_PROGRESS);
    EXPECT_EQ(receiver.seen[1].lParam, 42);
    EXPECT_EQ(receiver.seen[2].message, MAINNOTIFY_RECOVERNOTICE);
    EXPECT_EQ(receiver.seen[2].wParam, 1234);
    EXPECT_EQ(receiver.seen[2].lParam, 56);
}

TEST_F(MainNotifyQtTest, SendToABusyWindowTimesOutAndIsNeverHandled) {
    bool bAdded = true;
    // The receiver's thread is busy joining the worker: nothing pumps its events.
    std::thread worker([&] { bAdded = MainNotify::Instance().NotifyAdd("/data/x.dat"); });
    worker.join();
    // The send gave up without the handler running, so the result is false.
    EXPECT_FALSE(bAdded);
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.seen.empty());  // the worker's path is gone; the late event is dropped
}

TEST_F(MainNotifyQtTest, SendFromTheWindowsOwnThreadIsHandledAtOnce) {
    EXPECT_TRUE(MainNotify::Instance().NotifyLoadComplete("/data/y.dat"));
    ASSERT_EQ(receiver.seen.size(), 1u);
    EXPECT_EQ(receiver.seen[0].message, MAINNOTIFY_LOADCOMPLETE);
    EXPECT_EQ(receiver.seen[0].text, "/data/y.dat");
}

// Counts into a counter that outlives it.
class CountingNotify : public LThreadQueuedNotify {
public:
    CountingNotify(LNotifyDispatcher* pDispatcher, int& nCalls)
        : LThreadQueuedNotify(pDispatcher), nCalls(nCalls) {}
    bool bOnOwnerThread = true;

protected:
    void Notify() override {
        ++nCalls;
        // Stays true only if every call ran on the application's main thread.
        bOnOwnerThread = bOnOwnerThread && QThread::currentThread() == qApp->thread();
    }

private:
    int& nCalls;
};

TEST(QtQueuedNotifyDispatcher, QueueFromAWorkerRunsOnTheOwnersLoop) {
    TestApplication();
    QtQueuedNotifyDispatcher dispatcher;
    int nCalls = 0;
    CountingNotify notify(&dispatcher, nCalls);
    std::thread worker([&] {
        // Two queued calls give two calls to Notify, nothing merged.
        notify.Queue();
        notify.Queue();
    });
    worker.join();
    EXPECT_EQ(nCalls, 0);  // nothing runs until the owner's loop does
    QCoreApplication::processEvents();
    EXPECT_EQ(nCalls, 2);
    EXPECT_TRUE(notify.bOnOwnerThread);
}

TEST(QtQueuedNotifyDispatcher, NotificationsOfADestroyedObjectAreDropped) {
    TestApplication();
    QtQueuedNotifyDispatcher dispatcher;
    int nGoneCalls = 0;
    int nKeptCalls = 0;
    auto pGone = std::make_unique<CountingNotify>(&dispatcher, nGoneCalls);
    CountingNotify kept(&dispatcher, nKeptCalls);
    pGone->Queue();
    kept.Queue();
    // Destroying the object before the loop runs cancels its pending call; the other object's call
    // still runs.
    pGone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(nGoneCalls, 0);
    EXPECT_EQ(nKeptCalls, 1);
}

}  // namespace
