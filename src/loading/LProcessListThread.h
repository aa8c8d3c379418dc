#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "loading/LProcessList.h"
#include "runtime/LProcessController.h"
#include "runtime/LThread.h"

// A work queue whose items live in a file, so that requests survive a restart: one worker
// takes the first item, runs the work for it and removes it unless the work stopped early
// (LPROCESS_STOPPED keeps it first for the next run). After two starts that did not finish the
// first item the queue is abandoned. Items are fixed records that begin with a 260-byte path.
inline constexpr int LPROCESSLIST_STOP_WAIT_MS = 5000;

class LProcessListThreadBase : public LThread {
public:
    // Once at start-up: resumes the work left in the file.
    void SetListFilePath(const std::string& szPath);

    // The share of the queue's work done while the running item is at dFraction: items done
    // since the queue last ran empty against the items queued since then, never above 1.
    double OverallProgress(double dFraction);

protected:
    LProcessListThreadBase(size_t uItemSize, bool bReportProgress);

    bool AddItem(const void* pItem);
    virtual int RunItem(LProcessController& controller, void* pItem) = 0;

private:
    // Idle: no worker, or one past its last look at the queue. Leaving: the worker found the
    // queue empty and ends unless an add recalls it (Recalled) before it is Idle.
    enum class WorkerState { Idle, Working, Leaving, Recalled };

    void Wake(uint32_t nAdded);
    void ThreadFunction() override;
    void WorkOff(LProcessController& controller);
    int RunGuarded(LProcessController& controller, void* pItem);
    bool TakeFirst(std::vector<uint8_t>& item);
    bool Recalled();

    LProcessListFile m_file;
    bool m_bReportProgress;
    std::mutex m_mutex;  // the worker's read of the first item, its state and the counters
    WorkerState m_state = WorkerState::Idle;
    uint32_t m_nQueued = 0;
    uint32_t m_nCompleted = 0;
};

template <class T>
class LProcessListThread : public LProcessListThreadBase {
public:
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) >= 260);
    using Work = int (*)(LProcessController& controller, T& item);

    LProcessListThread(Work pWorkFunction, bool bReportProgress)
        : LProcessListThreadBase(sizeof(T), bReportProgress), m_pWork(pWorkFunction) {}
    // The worker runs RunItem: it must end before this class is gone.
    ~LProcessListThread() override { StopThreadTimed(LPROCESSLIST_STOP_WAIT_MS); }

    bool Add(const T& item) { return AddItem(&item); }

private:
    int RunItem(LProcessController& controller, void* pItem) override {
        T item;
        std::memcpy(&item, pItem, sizeof(T));
        return m_pWork(controller, item);
    }

    Work m_pWork;
};
