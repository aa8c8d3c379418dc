#pragma once

#include <string>

#include "runtime/LProcessController.h"

// Copies one file with progress, in 32768-byte chunks with a stop check before each.
struct LProcessCopyFile {
    std::string source;
    std::string destination;
};

// LPROCESS_SUCCEEDED; LPROCESS_STOPPED with the partial destination deleted; LPROCESS_FAILED
// when the source cannot be opened or the destination cannot be created.
int Process(LProcessController& controller, const LProcessCopyFile& copy);
