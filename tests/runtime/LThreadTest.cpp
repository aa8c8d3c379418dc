/*
 * Tests LThread, whose ThreadFunction runs in a new thread after Start. A second Start while the
 * body runs starts nothing new. A Start after the body has ended clears the stop signal and runs
 * the body again. WaitEnded reports only a body that returned on its own. StopThreadTimed sets the
 * stop signal and waits; after the timeout it cancels a body that ignores the signal, writing an
 * error to the debug log, and if the body reaches no cancellation point it leaves it detached.
 */
#include "runtime/LThread.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TempFolder.h"

namespace {

using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& condition) {
    // Polls up to 500 times, 10 ms apart (about five seconds), then checks once more.
    for (int i = 0; i < 500 && !condition(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Counts its runs; with `loop` it polls its stop signal, else it returns at once.
class CountingThread : public LThread {
public:
    explicit CountingThread(bool loop) : loop_(loop) {}
    // Stops the thread while the object is still whole; when no thread runs, StopThreadTimed does
    // nothing.
    ~CountingThread() override { StopThreadTimed(5000); }
    std::atomic<int> runs{0};
    std::atomic<bool> sawStopSet{false};

protected:
    void ThreadFunction() override {
        // Records whether the stop signal was already set on entry; Start is expected to have
        // cleared it.
        sawStopSet = StopSignal().Test();
        ++runs;
        // Wait(20) returns true once the signal is set, which ends the loop.
        while (loop_ && !StopSignal().Wait(20)) {
        }
    }

private:
    bool loop_;
};

TEST(LThread, StartRunsTheBodyOnceWhileItRuns) {
    CountingThread thread(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Start(LTHREAD_PRIORITY_LOWEST));
    EXPECT_TRUE(thread.IsRunning());
    // A second Start while running returns true but starts no second body; runs is still 1 after
    // 50 ms.
    EXPECT_TRUE(thread.Start(LTHREAD_PRIORITY_LOWEST));
    ASSERT_TRUE(WaitUntil([&] { return thread.runs == 1; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(thread.runs, 1);
    thread.StopThreadTimed(5000);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.StopSignal().Test());  // stays set until the next start
    thread.StopThreadTimed(5000);             // no thread: nothing to do
}

TEST(LThread, StartAfterTheBodyReturnedStartsAgainWithTheSignalReset) {
    CountingThread thread(false);
    // The signal is set before Start, yet the body sees it clear.
    thread.StopSignal().Set();
    ASSERT_TRUE(thread.Start(LTHREAD_PRIORITY_NORMAL));
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(thread.runs, 1);
    EXPECT_FALSE(thread.sawStopSet);
    thread.StopSignal().Set();
    ASSERT_TRUE(thread.Start(LTHREAD_PRIORITY_BELOW_NORMAL));
    ASSERT_TRUE(WaitUntil([&] { return thread.runs == 2 && !thread.IsRunning(); }));
    EXPECT_FALSE(thread.sawStopSet);
}

TEST(LThread, WaitEndedReturnsOnlyWhenTheBodyHasReturnedByItself) {
    CountingThread looping(true);
    // WaitEnded is true for a thread that was never started.
    EXPECT_TRUE(looping.WaitEnded(0));  // never started
    ASSERT_TRUE(looping.Start(LTHREAD_PRIORITY_NORMAL));
    // The looping body does not end, and WaitEnded does not set the stop signal.
    EXPECT_FALSE(looping.WaitEnded(50));
    EXPECT_TRUE(looping.IsRunning());
    EXPECT_FALSE(looping.StopSignal().Test());

    CountingThread once(false);
    ASSERT_TRUE(once.Start(LTHREAD_PRIORITY_NORMAL));
    ASSERT_TRUE(once.WaitEnded(5000));
    EXPECT_FALSE(once.IsRunning());
    EXPECT_EQ(once.runs, 1);
    ASSERT_TRUE(once.Start(LTHREAD_PRIORITY_NORMAL));  // a reaped thread starts again
    ASSERT_TRUE(once.WaitEnded(5000));
    EXPECT_EQ(once.runs, 2);
}

// Set by the Guard destructor, showing that cancellation unwound the body's stack.
std::atomic<bool> unwound{false};

// Never looks at its stop signal, but sleeps: a cancellation point.
class DeafThread : public LThread {
public:
    ~DeafThread() override { StopThreadTimed(5000); }

protected:
    void ThreadFunction() override {
        struct Guard {
            ~Guard() { unwound = true; }
        } guard;
        for (;;) {
            std::this_thread::sleep_for(5ms);
        }
    }
};

TEST(LThread, StopThreadTimedCancelsABodyThatIgnoresTheStopSignal) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's runtime misreads a stack that cancellation unwound (the redzones of the
    // popped frames stay poisoned and its own no-return hook trips over them).
    GTEST_SKIP() << "thread cancellation is not supported under AddressSanitizer";
#endif
    TempFolder dir;
    std::string log = dir / "debug.log";
    // Sends the debug log to a temporary file so the timeout error can be found afterwards.
    setenv("ORVANTA_DEBUG_LOG", log.c_str(), 1);
    unwound = false;
    {
        DeafThread thread;
        ASSERT_TRUE(thread.Start(LTHREAD_PRIORITY_NORMAL));
        auto before = std::chrono::steady_clock::now();
        thread.StopThreadTimed(200);
        auto took = std::chrono::steady_clock::now() - before;
        // StopThreadTimed waits the full 200 before cancelling.
        EXPECT_GE(took, 200ms);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(unwound);  // its stack was unwound: destructors ran
    }
    unsetenv("ORVANTA_DEBUG_LOG");
    EXPECT_NE(ReadText(log).find("LThread::StopThreadTimed TimeOut ERROR"), std::string::npos);
}

// Atomic because these flags are read and written by both the test and the spinning body.
std::atomic<bool> spinRelease{false};
std::atomic<bool> spinEnded{false};

// Spins without any cancellation point until released from outside.
class SpinningThread : public LThread {
public:
    ~SpinningThread() override { StopThreadTimed(5000); }

protected:
    void ThreadFunction() override {
        // The empty spin does nothing but atomic loads, so it never reaches a cancellation point.
        while (!spinRelease.load()) {
        }
        spinEnded = true;
    }
};

TEST(LThread, ABodyWithoutCancellationPointIsLeftDetached) {
    spinRelease = false;
    spinEnded = false;
    {
        SpinningThread thread;
        ASSERT_TRUE(thread.Start(LTHREAD_PRIORITY_LOWEST));
        // The body cannot be cancelled, yet StopThreadTimed returns with IsRunning false while the
        // body still spins, as the spinEnded check shows.
        thread.StopThreadTimed(100);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_FALSE(spinEnded);
        // Releases the detached body so it ends while the test still waits for it.
        spinRelease = true;
        EXPECT_TRUE(WaitUntil([] { return spinEnded.load(); }));
    }
}

}  // namespace
