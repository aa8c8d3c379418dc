#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "dictation/FilesListHost.h"
#include "runtime/LSignalObject.h"
#include "runtime/LThread.h"

// What the status rebuild and the incoming loader share: while the rebuild deletes and
// rewrites the status files, the loader publishes none; after it, the loader is woken to
// publish the new files and checks its automatic sources sooner.
struct IncomingStatusState {
    std::atomic<bool> bStatusBusy{false};
    // Seconds since 1970 of the last rebuild; the program's start until then.
    std::atomic<long long> tStatusTime{static_cast<long long>(std::time(nullptr))};
    LSignalObject wake;
};

// The status files "s%.7ld.sta" in the data folder's "Status": one per sender id, a 4-byte
// header 0 and then, per dictation of that sender, its number (4 bytes, little-endian) and its
// status text (16 bytes: at most 15, padded with zero bytes). Authors' software reads them from
// the incoming folders and FTP directories where the loader publishes them.
class Status : public LThread, public StatusFileUpdater {
public:
    explicit Status(IncomingStatusState& state) : state(state) {}
    ~Status() override;

    // Appends one entry to the sender's file, creating it with its header when it is missing.
    // A text is cut to 15 bytes without splitting a UTF-8 sequence.
    static void UpdateStatusFile(int32_t nNumber, long long nSenderId, const std::string& szText);
    static std::string StatusFileName(long long nSenderId);

    // Rebuilds every status file from the records, first those in "Done", then those in
    // "Current", on a low-priority thread. A start while a rebuild runs is not lost: that
    // rebuild is followed by one more, which sees the records as they are then.
    void StartStatusUpdate() override;
    // The rebuild on the caller's thread (orvanta-cli, tests).
    void Rebuild();

protected:
    void ThreadFunction() override;

private:
    IncomingStatusState& state;
    std::mutex mutex;
    bool bAgain = false;
    bool bBodyRunning = false;
};

// The program's one loader state and status rebuild, created at first use.
IncomingStatusState& TheIncomingStatusState();
Status& TheStatus();
