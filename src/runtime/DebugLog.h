#pragma once

// The debug log: trace lines ("Class::Method short text") are appended to the file named by
// the environment variable ORVANTA_DEBUG_LOG. Without the variable nothing is written, so the
// calls cost one getenv.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
