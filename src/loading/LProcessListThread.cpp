#include "loading/LProcessListThread.h"

#include <algorithm>
#include <exception>

#include "loading/LControllerRelay.h"
#include "runtime/DebugLog.h"
#include "runtime/MainProcessNotify.h"

namespace {

constexpr size_t PATH_BYTES = 260;
// A worker past its last look at the queue has nothing left to do but return.
constexpr int LPROCESSLIST_LEAVE_WAIT_MS = 1000;

// Turns the running item's progress into the queue's overall progress.
class LQueueProgress : public LControllerRelay {
public:
    LQueueProgress(LProcessController& outer, LProcessListThreadBase& queue)
        : LControllerRelay(outer), m_queue(queue) {}

    void SetProgress(double fraction) override {
        m_outer.SetProgress(m_queue.OverallProgress(fraction));
    }

private:
    LProcessListThreadBase& m_queue;
};

}  // namespace

LProcessListThreadBase::LProcessListThreadBase(size_t uItemSize, bool bReportProgress)
    : m_file(uItemSize), m_bReportProgress(bReportProgress) {}

void LProcessListThreadBase::SetListFilePath(const std::string& szPath) {
    m_file.SetPath(szPath);
    // Started even without a whole item: a file that ends inside its first item is the
    // worker's to delete, or every item added later would be read out of line.
    Wake(uint32_t(m_file.Resume()));
}

bool LProcessListThreadBase::AddItem(const void* pItem) {
    if (m_file.Path().empty()) {
        DebugTrace("LProcessListThread<T>::Add called before SetListFilePath");
        return false;
    }
    if (!m_file.Append(pItem)) {
        return false;
    }
    Wake(1);
    return true;
}

// Only an idle worker needs a new thread; a leaving one is recalled instead, so that the
// caller (maybe the window's thread) never waits for a worker to finish its tail.
void LProcessListThreadBase::Wake(uint32_t nAdded) {
    {
        std::lock_guard lock(m_mutex);
        m_nQueued += nAdded;
        if (m_state == WorkerState::Leaving) {
            m_state = WorkerState::Recalled;
        }
        if (m_state != WorkerState::Idle) {
            return;
        }
        m_state = WorkerState::Working;
    }
    // An idle thread has only to return from its body; until it has, Start would take it for
    // a running worker. Should it not end in time, the next add tries again.
    if (!WaitEnded(LPROCESSLIST_LEAVE_WAIT_MS) || !Start(LTHREAD_PRIORITY_LOWEST)) {
        std::lock_guard lock(m_mutex);
        m_state = WorkerState::Idle;
    }
}

double LProcessListThreadBase::OverallProgress(double dFraction) {
    std::lock_guard lock(m_mutex);
    double dDone = (m_nCompleted + dFraction) / std::max<uint32_t>(m_nQueued, 1);
    return std::min(dDone, 1.0);
}

bool LProcessListThreadBase::TakeFirst(std::vector<uint8_t>& item) {
    std::lock_guard lock(m_mutex);
    if (m_file.ReadFirst(item.data()) == LProcessListRead::Item) {
        return true;
    }
    DebugTrace("LProcessListThread<T>::ThreadFunction Exit because file contains no data");
    m_nQueued = 0;
    m_nCompleted = 0;
    // Decided together with the read, so an item added from now on recalls the worker.
    m_state = WorkerState::Leaving;
    return false;
}

bool LProcessListThreadBase::Recalled() {
    std::lock_guard lock(m_mutex);
    bool bAgain = m_state == WorkerState::Recalled && !StopSignal().Test();
    m_state = bAgain ? WorkerState::Working : WorkerState::Idle;
    return bAgain;
}

// An exception in one item's work counts as its failure: the item is removed like any failed
// one instead of ending the worker, and so it cannot hold up the queue at every start.
int LProcessListThreadBase::RunGuarded(LProcessController& controller, void* pItem) {
    try {
        return RunItem(controller, pItem);
    } catch (const std::exception& error) {
        DebugTrace("LProcessListThread<T>::ThreadFunction work FAILED by an exception: %s",
                   error.what());
        return LPROCESS_FAILED;
    }
}

void LProcessListThreadBase::WorkOff(LProcessController& controller) {
    std::vector<uint8_t> item(m_file.ItemSize());
    while (!StopSignal().Test() && TakeFirst(item)) {
        item[PATH_BYTES - 1] = 0;
        if (RunGuarded(controller, item.data()) == LPROCESS_STOPPED) {
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_nCompleted++;
        }
        m_file.RemoveFirst();
    }
}

void LProcessListThreadBase::ThreadFunction() {
    MainProcessNotify notify(*this);
    notify.SetProgressReporting(m_bReportProgress);
    LQueueProgress controller(notify, *this);
    try {
        do {
            WorkOff(controller);
            controller.SetProgress(0);
        } while (Recalled());
    } catch (...) {
        // Also a cancel after a stop time-out unwinds through here: a worker that stayed
        // Working would make every later add take it for a running one.
        std::lock_guard lock(m_mutex);
        m_state = WorkerState::Idle;
        throw;
    }
}
