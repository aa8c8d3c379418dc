#pragma once

#include <string>

// Length of a dictation's audio in milliseconds; 0 when the file is missing or unreadable.
long WavDurationMs(const std::string& wavPath);
