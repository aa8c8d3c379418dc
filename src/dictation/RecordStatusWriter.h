#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dictation/FilesListHost.h"
#include "runtime/LSignalObject.h"
#include "runtime/LThread.h"

// The status text the list wants in one record.
struct RecordStatus {
    std::string szDat;
    std::string szStatus;
};

// Writes the list's status texts into the records on a thread of its own: each record is
// replaced on disk whole (Settings), which for a list of thousands takes far longer than the
// window may be held. Only the latest text asked for a record is written, and a record that is
// gone is never created again. Once every text asked for is in its record, the status files
// are rebuilt, so they show the new texts.
class RecordStatusWriter : public LThread {
public:
    RecordStatusWriter() = default;
    ~RecordStatusWriter() override;

    // The rebuild of the status files; called on the writer's thread. It must outlive the
    // writer's work: until Finish, or the writer's end.
    void SetStatusUpdater(StatusFileUpdater* pUpdater);

    // Queues the texts, each replacing a text still waiting for its record, and asks for a
    // rebuild of the status files once they are written (also when there are none).
    void Post(std::vector<RecordStatus> statuses);
    // The text waiting for a record or being written into it now.
    std::optional<std::string> Pending(const std::string& datPath) const;
    // Drops the text waiting for a record and waits while it is being written: the caller is
    // about to write, move or delete the record itself.
    void Forget(const std::string& datPath);
    // Waits up to ms (LWAIT_INFINITE: without limit) until every text posted is in its record
    // and the rebuild they asked for has been started; answers whether that happened.
    bool WaitWritten(int ms);
    // Stops the thread and writes on the caller's thread whatever is still waiting, then starts
    // the rebuild it asked for. A later Post starts the thread again.
    void Finish();

protected:
    void ThreadFunction() override;

private:
    bool WriteNext();
    void StartRebuild();
    bool Written() const;

    mutable std::mutex mutex;
    std::condition_variable written;
    std::map<std::string, std::string> waiting;  // record -> text, written in name order
    std::string szWriting;                       // the record being written, "" when none
    std::string szWritingText;
    bool bRebuild = false;
    StatusFileUpdater* pUpdater = nullptr;
    LSignalObject work;
};
