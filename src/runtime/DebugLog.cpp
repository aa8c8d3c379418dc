/*
 * Appends timestamped trace lines to the file named by the environment, reading the variable on
 * every call so it can be set or cleared while the process runs.
 */
#include "runtime/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {
std::mutex logMutex;
}

void DebugTrace(const char* format, ...) {
    const char* path = std::getenv("ORVANTA_DEBUG_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    // Longer messages are cut to 1023 characters.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);

    // One append per line: lines from several processes sharing the log stay whole.
    std::lock_guard lock(logMutex);
    FILE* file = std::fopen(path, "a");
    if (file == nullptr) {
        return;
    }
    // The time is local, to the millisecond, taken from the nanosecond field.
    std::fprintf(file, "%02d:%02d:%02d.%03ld %s\n", local.tm_hour, local.tm_min, local.tm_sec,
                 now.tv_nsec / 1000000, text);
    std::fclose(file);
}
