/*
 * Copies one file to another in fixed chunks for a process controller, showing the destination's
 * name and reporting progress, and checks for a stop before every chunk.
 */
#include "runtime/LProcessCopyFile.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "runtime/FilePaths.h"
#include "runtime/LFile.h"

int Process(LProcessController& controller, const LProcessCopyFile& copy) {
    constexpr long long kChunk = 32768;
    controller.SetText("Copy File", 0);
    controller.SetText(_GetFileFromPath(copy.destination), 1);
    controller.SetProgress(0);

    LFile source;
    if (!source.Open(copy.source, LFILE_READ, LFILE_SHARE_READ, LFileDisposition::OpenExisting)) {
        return LPROCESS_FAILED;
    }
    LFile destination;
    if (!destination.Open(copy.destination, LFILE_READ | LFILE_WRITE, LFILE_SHARE_NONE,
                          LFileDisposition::CreateAlways)) {
        return LPROCESS_FAILED;
    }

    long long remaining = source.GetFileSizeBytes();
    // Progress added per chunk; the max keeps it at most 1. For 100000 bytes the step is 0.32768,
    // and the four chunks (three of 32768, one of 1696) report 0, 0.33, 0.66 and 0.98. A file of
    // 32768 bytes or less gets a step of 1 and reports only 0.
    const double step =
        static_cast<double>(kChunk) / static_cast<double>(std::max(remaining, kChunk));
    double fraction = 0;
    std::vector<char> buffer(kChunk);
    while (remaining > 0) {
        if (controller.IsStopped()) {
            destination.Close();
            unlink(copy.destination.c_str());
            return LPROCESS_STOPPED;
        }
        long long chunk = std::min(remaining, kChunk);
        // Short reads and write errors are not checked: the copy goes on with what it has.
        long got = source.Read(buffer.data(), static_cast<size_t>(chunk));
        if (got > 0) {
            destination.Write(buffer.data(), static_cast<size_t>(got));
        }
        controller.SetProgress(fraction);
        fraction += step;
        remaining -= chunk;
    }
    return LPROCESS_SUCCEEDED;
}
