#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loading/LProcessListThread.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/MainNotify.h"

namespace {

namespace fs = std::filesystem;

struct Request {
    char szPath[260];
    uint8_t uExtra[3];
};

// What the work saw, and what it answers, per first letter of the path.
struct WorkLog {
    std::mutex mutex;
    std::vector<std::string> paths;
    std::vector<double> overall;
    int nStoppedFor = -1;  // first letter whose work answers LPROCESS_STOPPED
    int nThrowFor = -1;    // first letter whose work throws
    int nHangFor = -1;     // first letter whose work waits until the thread is cancelled
};
WorkLog g_log;

int RecordWork(LProcessController& controller, Request& request) {
    controller.SetProgress(0.5);
    bool bHang = false;
    int nResult = LPROCESS_FAILED;
    {
        std::lock_guard lock(g_log.mutex);
        g_log.paths.push_back(request.szPath);
        if (request.szPath[0] == g_log.nThrowFor) {
            throw std::runtime_error("work broken");
        }
        bHang = request.szPath[0] == g_log.nHangFor;
        nResult = request.szPath[0] == g_log.nStoppedFor ? LPROCESS_STOPPED : LPROCESS_FAILED;
    }
    if (bHang) {
        std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    return nResult;
}

// Changes what the work answers for a letter; a worker may be reading it.
void SetLetter(int WorkLog::*pField, int nLetter) {
    std::lock_guard lock(g_log.mutex);
    g_log.*pField = nLetter;
}

class ProgressTarget : public MainNotifyTarget {
public:
    bool Send(int, intptr_t, intptr_t, int) override { return true; }
    void Post(int message, intptr_t, intptr_t lParam) override {
        if (message != MAINNOTIFY_PROGRESS) {
            return;
        }
        {
            std::lock_guard lock(mutex);
            percents.push_back(int(lParam));
        }
        if (onProgress) {
            onProgress(int(lParam));
        }
    }
    std::mutex mutex;
    std::vector<int> percents;
    std::function<void(int)> onProgress;  // runs on the worker's thread
};

Request MakeRequest(const std::string& szPath) {
    Request request{};
    std::memset(request.szPath, 'x', sizeof(request.szPath));  // no terminator of its own
    std::memcpy(request.szPath, szPath.c_str(), szPath.size() + 1);
    return request;
}

class ProcessListThreadTest : public testing::Test {
protected:
    void SetUp() override {
        std::lock_guard lock(g_log.mutex);
        g_log.paths.clear();
        g_log.nStoppedFor = -1;
        g_log.nThrowFor = -1;
        g_log.nHangFor = -1;
        MainNotify::Instance().SetTarget(&target);
    }
    void TearDown() override { MainNotify::Instance().Reset(); }

    static void WaitIdle(LThread& thread) {
        for (int i = 0; i < 500 && thread.IsRunning(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(thread.IsRunning());
    }

    // Puts requests into the queue file as an earlier run would have left them.
    void Store(const std::vector<std::string>& paths) {
        LProcessListFile file(sizeof(Request));
        file.SetPath(szQueue);
        for (const std::string& szPath : paths) {
            Request request = MakeRequest(szPath);
            ASSERT_TRUE(file.Append(&request));
        }
    }

    std::vector<std::string> Worked() {
        std::lock_guard lock(g_log.mutex);
        return g_log.paths;
    }

    DataFolderEnv env;
    ProgressTarget target;
    std::string szQueue = env.data() + "/tqueue.dat";
};

TEST_F(ProcessListThreadTest, ResumedItemsAreWorkedOffInOrderWithOverallProgress) {
    fs::create_directories(env.data());
    Store({"a.wav", "b.dct", "c.mp3"});
    LProcessListThread<Request> queue(RecordWork, true);
    EXPECT_FALSE(queue.Add(MakeRequest("too early")));
    queue.SetListFilePath(szQueue);
    WaitIdle(queue);
    EXPECT_EQ(Worked(), (std::vector<std::string>{"a.wav", "b.dct", "c.mp3"}));
    EXPECT_EQ(fs::file_size(szQueue), 0u);
    // Each item reports half its work: (done + 0.5) / 3, then 0 once the queue ran empty.
    std::lock_guard lock(target.mutex);
    EXPECT_EQ(target.percents, (std::vector<int>{16, 50, 83, 0}));
}

TEST_F(ProcessListThreadTest, PathWithoutTerminatorIsCutAtByte259) {
    fs::create_directories(env.data());
    LProcessListThread<Request> queue(RecordWork, false);
    queue.SetListFilePath(szQueue);
    Request request{};
    std::memset(request.szPath, 'p', sizeof(request.szPath));
    ASSERT_TRUE(queue.Add(request));
    WaitIdle(queue);
    EXPECT_EQ(Worked(), (std::vector<std::string>{std::string(259, 'p')}));
}

TEST_F(ProcessListThreadTest, StoppedItemStaysFirstAndIsResumedAtTheNextStart) {
    fs::create_directories(env.data());
    {
        std::lock_guard lock(g_log.mutex);
        g_log.nStoppedFor = 'b';
    }
    {
        // Stored before the start: an add after "b" stopped would rightly run it again.
        Store({"a", "b", "c"});
        LProcessListThread<Request> queue(RecordWork, false);
        queue.SetListFilePath(szQueue);
        WaitIdle(queue);
        // The work for "a" ended (failed) and was removed; "b" stopped and stays first.
        EXPECT_EQ(Worked(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(fs::file_size(szQueue), 8 + 2 * sizeof(Request));
    }
    {
        std::lock_guard lock(g_log.mutex);
        g_log.nStoppedFor = -1;
        g_log.paths.clear();
    }
    LProcessListThread<Request> restarted(RecordWork, false);
    restarted.SetListFilePath(szQueue);
    WaitIdle(restarted);
    EXPECT_EQ(Worked(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(ProcessListThreadTest, FileEndingInsideAnItemLeavesNothingBeforeLaterItems) {
    fs::create_directories(env.data());
    struct Case {
        std::vector<std::string> stored;
        size_t nKeptBytes;
        std::vector<std::string> worked;
    };
    const Case cases[] = {
        {{"a"}, 8 + 100, {"new"}},
        {{"a", "b"}, 8 + sizeof(Request) + 100, {"a", "new"}},
    };
    for (const Case& c : cases) {
        Store(c.stored);
        fs::resize_file(szQueue, c.nKeptBytes);
        {
            std::lock_guard lock(g_log.mutex);
            g_log.paths.clear();
        }
        LProcessListThread<Request> queue(RecordWork, false);
        queue.SetListFilePath(szQueue);
        WaitIdle(queue);
        EXPECT_TRUE(!fs::exists(szQueue) || fs::file_size(szQueue) == 0) << c.nKeptBytes;
        ASSERT_TRUE(queue.Add(MakeRequest("new")));
        WaitIdle(queue);
        EXPECT_EQ(Worked(), c.worked) << c.nKeptBytes;
    }
}

// The worker reports progress 0 after it found the queue empty and before its body returns:
// an item added right then must not wait for the next start.
TEST_F(ProcessListThreadTest, ItemAddedWhileTheWorkerLeavesIsWorkedOff) {
    fs::create_directories(env.data());
    LProcessListThread<Request> queue(RecordWork, true);
    queue.SetListFilePath(szQueue);
    bool bLateAdded = false;
    target.onProgress = [&](int nPercent) {
        if (nPercent == 0 && !bLateAdded) {
            std::thread([&] { bLateAdded = queue.Add(MakeRequest("late")); }).join();
        }
    };
    ASSERT_TRUE(queue.Add(MakeRequest("a")));
    WaitIdle(queue);
    EXPECT_TRUE(bLateAdded);
    EXPECT_EQ(Worked(), (std::vector<std::string>{"a", "late"}));
}

// An exception in the work fails its item only: the worker goes on with the items behind it,
// and later adds start it again.
TEST_F(ProcessListThreadTest, WorkThatThrowsFailsItsItemOnly) {
    fs::create_directories(env.data());
    SetLetter(&WorkLog::nThrowFor, 't');
    Store({"a", "t", "c"});
    LProcessListThread<Request> queue(RecordWork, false);
    queue.SetListFilePath(szQueue);
    WaitIdle(queue);
    EXPECT_EQ(Worked(), (std::vector<std::string>{"a", "t", "c"}));
    EXPECT_EQ(fs::file_size(szQueue), 0u);
    for (const char* szPath : {"t", "d"}) {
        ASSERT_TRUE(queue.Add(MakeRequest(szPath)));
        WaitIdle(queue);
    }
    EXPECT_EQ(Worked(), (std::vector<std::string>{"a", "t", "c", "t", "d"}));
}

// A worker cancelled after the stop time-out, in the middle of an item, leaves the queue to a
// new worker at the next add; the cancelled item is still first.
TEST_F(ProcessListThreadTest, AWorkerCancelledInItsWorkIsReplacedAtTheNextAdd) {
    fs::create_directories(env.data());
    SetLetter(&WorkLog::nHangFor, 'h');
    LProcessListThread<Request> queue(RecordWork, false);
    queue.SetListFilePath(szQueue);
    ASSERT_TRUE(queue.Add(MakeRequest("h")));
    for (int i = 0; i < 500 && Worked().empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(Worked().size(), 1u);
    queue.StopThreadTimed(50);
    ASSERT_FALSE(queue.IsRunning());
    SetLetter(&WorkLog::nHangFor, -1);
    ASSERT_TRUE(queue.Add(MakeRequest("b")));
    WaitIdle(queue);
    EXPECT_EQ(Worked(), (std::vector<std::string>{"h", "h", "b"}));
}

TEST_F(ProcessListThreadTest, QueueThatFailedTwiceIsAbandonedAtStart) {
    fs::create_directories(env.data());
    {
        LProcessListThread<Request> queue(RecordWork, false);
        queue.SetListFilePath(szQueue);
        std::lock_guard lock(g_log.mutex);
        g_log.nStoppedFor = 'a';
    }
    {
        LProcessListThread<Request> queue(RecordWork, false);
        queue.SetListFilePath(szQueue);
        WaitIdle(queue);  // else the start's worker may take "a" too, and "a" runs twice
        queue.Add(MakeRequest("a"));
        WaitIdle(queue);
    }
    for (int nStart = 0; nStart < 2; nStart++) {
        LProcessListThread<Request> queue(RecordWork, false);
        queue.SetListFilePath(szQueue);  // counts a start that does not finish "a"
        WaitIdle(queue);
    }
    EXPECT_EQ(Worked().size(), 3u);
    LProcessListThread<Request> third(RecordWork, false);
    third.SetListFilePath(szQueue);
    WaitIdle(third);
    EXPECT_EQ(Worked().size(), 3u);
    EXPECT_EQ(fs::file_size(szQueue), 0u);
}

}  // namespace
