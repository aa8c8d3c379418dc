/*
 * Tests LThreadQueuedNotify. Queue, called from any thread, posts the object to a dispatcher, and
 * Notify then runs in whichever thread drains that dispatcher. LNotifyQueue gathers posts behind a
 * descriptor, and WaitAndRun and RunPending run them and return how many ran. Destroying an object
 * drops its pending posts, and a Queue made inside Notify runs on the next turn.
 * SetDefaultNotifyDispatcher swaps the default dispatcher, and passing nullptr brings back
 * DefaultNotifyQueue.
 */
#include "runtime/LThreadQueuedNotify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The owner keeps a flag under its own lock; workers set it and queue a notification.
class Owner : public LThreadQueuedNotify {
public:
    // With no dispatcher the object uses the default one, as the last test shows.
    explicit Owner(LNotifyDispatcher* dispatcher = nullptr) : LThreadQueuedNotify(dispatcher) {}
    void WorkerReports(int value) {
        {
            // The value is stored under the lock before Queue, so Notify in the draining thread
            // finds it.
            std::lock_guard lock(mutex_);
            latest_ = value;
            pending_ = true;
        }
        Queue();
    }
    int notifications = 0;
    int handled = 0;
    std::vector<std::thread::id> threads;

protected:
    void Notify() override {
        ++notifications;
        // Records the calling thread so the test can check that every callback ran in the thread
        // that drained the queue.
        threads.push_back(std::this_thread::get_id());
        std::lock_guard lock(mutex_);
        if (pending_) {
            pending_ = false;
            handled = latest_;
        }
    }

private:
    std::mutex mutex_;
    bool pending_ = false;
    int latest_ = 0;
};

TEST(LThreadQueuedNotify, CallbacksRunInTheOwnersThread) {
    LNotifyQueue queue;
    Owner owner(&queue);
    std::thread worker([&] {
        for (int i = 1; i <= 10; ++i) {
            owner.WorkerReports(i);
        }
    });
    worker.join();
    // The queue's descriptor is readable while posts wait and no longer readable once they are
    // drained.
    EXPECT_TRUE(WaitForDescriptor(queue.Handle(), 0));
    // Ten Queue calls lead to ten runs; posts are not merged.
    EXPECT_EQ(queue.WaitAndRun(1000), 10);
    EXPECT_EQ(owner.notifications, 10);
    EXPECT_EQ(owner.handled, 10);
    for (std::thread::id id : owner.threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
    EXPECT_FALSE(WaitForDescriptor(queue.Handle(), 0));
    EXPECT_EQ(queue.WaitAndRun(10), 0);
}

TEST(LThreadQueuedNotify, NotificationsOfADestroyedObjectAreDropped) {
    LNotifyQueue queue;
    Owner kept(&queue);
    {
        Owner gone(&queue);
        gone.Queue();
        kept.Queue();
        gone.Queue();
    }
    // The destroyed object queued twice, but only the kept object's single post runs.
    EXPECT_EQ(queue.RunPending(), 1);
    EXPECT_EQ(kept.notifications, 1);
}

// A callback that queues again runs again at the next turn, not in the same one.
class Requeuing : public LThreadQueuedNotify {
public:
    using LThreadQueuedNotify::LThreadQueuedNotify;
    int runs = 0;

protected:
    void Notify() override {
        if (++runs < 3) {
            Queue();
        }
    }
};

TEST(LThreadQueuedNotify, QueuingFromTheCallbackWaitsForTheNextTurn) {
    LNotifyQueue queue;
    Requeuing object(&queue);
    object.Queue();
    // Each RunPending runs only the posts present when it starts; a re-queue made during a run
    // waits for the next call.
    EXPECT_EQ(queue.RunPending(), 1);
    EXPECT_EQ(queue.RunPending(), 1);
    EXPECT_EQ(queue.RunPending(), 1);
    EXPECT_EQ(queue.RunPending(), 0);
    EXPECT_EQ(object.runs, 3);
}

// Runs the target at once inside Post, and counts Post and Cancel calls.
class CountingDispatcher : public LNotifyDispatcher {
public:
    void Post(LThreadQueuedNotify* target) override {
        ++posts;
        target->RunNotify();
    }
    // Counted once here, for the one Owner destroyed while this dispatcher was the default.
    void Cancel(LThreadQueuedNotify*) override { ++cancels; }
    int posts = 0;
    int cancels = 0;
};

TEST(LThreadQueuedNotify, TheDefaultDispatcherCanBeReplaced) {
    {
        Owner owner;
        owner.Queue();
        // An Owner made without a dispatcher posts to DefaultNotifyQueue.
        EXPECT_EQ(DefaultNotifyQueue().RunPending(), 1);
        EXPECT_EQ(owner.notifications, 1);
    }
    CountingDispatcher dispatcher;
    SetDefaultNotifyDispatcher(&dispatcher);
    {
        Owner owner;
        owner.Queue();
        EXPECT_EQ(owner.notifications, 1);
    }
    SetDefaultNotifyDispatcher(nullptr);
    EXPECT_EQ(dispatcher.posts, 1);
    EXPECT_EQ(dispatcher.cancels, 1);
    // After the reset to nullptr, the default is DefaultNotifyQueue again.
    EXPECT_EQ(DefaultNotifyDispatcher(), &DefaultNotifyQueue());
}

}  // namespace
