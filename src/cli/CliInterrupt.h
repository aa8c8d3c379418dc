#pragma once

#include <functional>

#include "runtime/LThreadQueuedNotify.h"

// Works off the queue's notifications until bDone answers true. Ctrl+C calls stop (and ends the
// wait for it); tick, when given, runs about once a second. Answers whether Ctrl+C was pressed.
bool CliRunUntil(LNotifyQueue& queue, const std::function<bool()>& bDone,
                 const std::function<void()>& stop, const std::function<void()>& tick = nullptr);
