#pragma once

#include "runtime/LProcessController.h"

// Every wait of the mail connection is cut into slices of this length, each followed by the
// controller's stop check.
inline constexpr int kLIPSocketSliceMs = 200;

// Waits until fd is ready for events (poll flags). Each slice that passes without it takes
// kLIPSocketSliceMs off timeoutMs. 0 ready (or the peer hung up), 1 stopped, 2 failed or timed
// out.
int LIPSocketWait(LProcessController& controller, int fd, short events, int& timeoutMs);
