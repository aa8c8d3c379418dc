#include "dictation/RecordStatusWriter.h"

#include <chrono>
#include <utility>

#include "dictation/DictationRecord.h"
#include "runtime/DebugLog.h"
#include "runtime/Settings.h"

namespace {

constexpr int kStopWaitMs = 5000;

// An empty text is a record that is gone (done, deleted) or was never written: a status alone
// would make it a row of its own at the next rebuild.
void WriteStatus(const std::string& datPath, const std::string& status) {
    const bool stored = SettingsUpdate(datPath, [&](IniText& record) {
        return !record.Text().empty() && record.Set(kRecordSection, kRecordStatus, status);
    });
    if (!stored) {
        DebugTrace("RecordStatusWriter::WriteStatus not written %s", datPath.c_str());
    }
}

}  // namespace

RecordStatusWriter::~RecordStatusWriter() {
    Finish();
}

void RecordStatusWriter::SetStatusUpdater(StatusFileUpdater* pNewUpdater) {
    std::lock_guard lock(mutex);
    pUpdater = pNewUpdater;
}

void RecordStatusWriter::Post(std::vector<RecordStatus> statuses) {
    {
        std::lock_guard lock(mutex);
        for (auto& status : statuses) {
            waiting[std::move(status.szDat)] = std::move(status.szStatus);
        }
        bRebuild = true;
    }
    work.Set();
    Start(LTHREAD_PRIORITY_LOWEST);
}

std::optional<std::string> RecordStatusWriter::Pending(const std::string& datPath) const {
    std::lock_guard lock(mutex);
    const auto it = waiting.find(datPath);
    if (it != waiting.end()) {
        return it->second;
    }
    return datPath == szWriting ? std::optional<std::string>(szWritingText) : std::nullopt;
}

void RecordStatusWriter::Forget(const std::string& datPath) {
    std::unique_lock lock(mutex);
    waiting.erase(datPath);
    written.wait(lock, [&] { return szWriting != datPath; });
}

bool RecordStatusWriter::Written() const {
    return waiting.empty() && szWriting.empty() && !bRebuild;
}

bool RecordStatusWriter::WaitWritten(int ms) {
    std::unique_lock lock(mutex);
    if (ms < 0) {
        written.wait(lock, [this] { return Written(); });
        return true;
    }
    return written.wait_for(lock, std::chrono::milliseconds(ms), [this] { return Written(); });
}

void RecordStatusWriter::Finish() {
    StopThreadTimed(kStopWaitMs);
    while (WriteNext()) {
    }
    StartRebuild();
}

bool RecordStatusWriter::WriteNext() {
    std::string datPath;
    std::string status;
    {
        std::lock_guard lock(mutex);
        if (waiting.empty()) {
            return false;
        }
        auto first = waiting.begin();
        szWriting = datPath = first->first;
        szWritingText = status = std::move(first->second);
        waiting.erase(first);
    }
    WriteStatus(datPath, status);
    {
        std::lock_guard lock(mutex);
        szWriting.clear();
        szWritingText.clear();
    }
    written.notify_all();
    return true;
}

// A rebuild started while texts still wait would publish some of them; the next one would
// follow soon after.
void RecordStatusWriter::StartRebuild() {
    StatusFileUpdater* pStart = nullptr;
    {
        std::lock_guard lock(mutex);
        if (!bRebuild || !waiting.empty()) {
            return;
        }
        pStart = pUpdater;
    }
    if (pStart) {
        pStart->StartStatusUpdate();
    }
    {
        std::lock_guard lock(mutex);
        bRebuild = !waiting.empty();
    }
    written.notify_all();
}

// One text at a time, so that a stop, a newer text for a record or a Forget takes effect
// between two records.
void RecordStatusWriter::ThreadFunction() {
    while (!StopSignal().Test()) {
        work.Reset();
        while (!StopSignal().Test() && WriteNext()) {
        }
        StartRebuild();
        StopSignal().WaitSignalDual(work.Handle(), LWAIT_INFINITE);
    }
}
