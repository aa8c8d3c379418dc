#include "loading/LProcessListThread.h"

#include <algorithm>

#include "loading/LControllerRelay.h"
#include "runtime/DebugLog.h"
#include "runtime/MainProcessNotify.h"

namespace {

constexpr size_t PATH_BYTES = 260;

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
    size_t nWaiting = m_file.Resume();
    if (nWaiting > 0) {
        {
            std::lock_guard lock(m_mutex);
            m_nQueued += uint32_t(nWaiting);
        }
        Start(LTHREAD_PRIORITY_LOWEST);
    }
}

bool LProcessListThreadBase::AddItem(const void* pItem) {
    if (m_file.Path().empty()) {
        DebugTrace("LProcessListThread<T>::Add called before SetListFilePath");
        return false;
    }
    if (!m_file.Append(pItem)) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_nQueued++;
    }
    Start(LTHREAD_PRIORITY_LOWEST);
    return true;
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
    return false;
}

void LProcessListThreadBase::ThreadFunction() {
    MainProcessNotify notify(*this);
    notify.SetProgressReporting(m_bReportProgress);
    LQueueProgress controller(notify, *this);
    std::vector<uint8_t> item(m_file.ItemSize());
    while (!StopSignal().Test() && TakeFirst(item)) {
        item[PATH_BYTES - 1] = 0;
        if (RunItem(controller, item.data()) == LPROCESS_STOPPED) {
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            m_nCompleted++;
        }
        m_file.RemoveFirst();
    }
    controller.SetProgress(0);
}
