/*
 * Helps player tests record notifications and wait for them. RecordingListener appends one Event
 * per callback in arrival order and can run a hook on each position. RunNotificationsUntil keeps
 * working off an LNotifyQueue until a test's condition holds or a time limit passes.
 */
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "audio/LSoundPlayer.h"
#include "runtime/LThreadQueuedNotify.h"

// Keeps every notification a player raised, in order.
class RecordingListener : public LSoundPlayerListener {
public:
    enum Kind { Play, Stop, Position, Levels };
    struct Event {
        Kind kind;
        int32_t nId;
        int32_t nValue;  // milliseconds for Position
        LSoundLevels levels;
    };

    void OnPlay(int32_t nId) override { events.push_back({Play, nId, 0, {}}); }
    void OnStop(int32_t nId) override { events.push_back({Stop, nId, 0, {}}); }
    void OnPosition(int32_t nId, int32_t nMs) override {
        events.push_back({Position, nId, nMs, {}});
        // The hook runs after the position is logged, so the event is already in the list when the
        // hook sees it.
        if (onPosition) {
            onPosition(nMs);
        }
    }
    void OnLevels(const LSoundLevels& levels, int32_t nId) override {
        events.push_back({Levels, nId, 0, levels});
    }

    int Count(Kind kind) const {
        int n = 0;
        for (const Event& event : events) {
            n += event.kind == kind ? 1 : 0;
        }
        return n;
    }
    bool Stopped() const { return Count(Stop) > 0; }
    std::vector<int32_t> Positions() const {
        std::vector<int32_t> positions;
        for (const Event& event : events) {
            if (event.kind == Position) {
                positions.push_back(event.nValue);
            }
        }
        return positions;
    }

    std::vector<Event> events;
    std::function<void(int32_t)> onPosition;
};

// Works off the player's notifications until `done` holds or the time is up; answers `done`.
inline bool RunNotificationsUntil(LNotifyQueue& queue, const std::function<bool()>& done,
                                  std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so a condition that already holds returns true
    // even with a zero limit. It is tested again after each WaitAndRun returns.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        queue.WaitAndRun(20);
    }
    return true;
}
