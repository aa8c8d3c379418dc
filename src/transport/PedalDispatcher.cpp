#include "transport/PedalDispatcher.h"

#include "runtime/SettingsDefaults.h"

namespace {

constexpr int kFirstPollMs = 500;
constexpr int kPollMs = 50;
constexpr int64_t kForwardHoldMs = 700;
constexpr int64_t kTapMs = 500;

}  // namespace

PedalDispatcher::PedalDispatcher(PedalSource& source, PedalTarget& target,
                                 TransportTimer& pollTimer, TransportClock& clock)
    : source(source), target(target), pollTimer(pollTimer), clock(clock) {}

void PedalDispatcher::PedalsOn() {
    const bool bOn = source.Open();
    bLeftHeld = bRightHeld = bMiddleHeld = false;
    // Pedals that are off read as nothing pressed; there is no point in asking.
    if (bOn) {
        pollTimer.Start(kFirstPollMs);
    }
}

void PedalDispatcher::PedalsOff() {
    source.Close();
    pollTimer.Stop();
}

void PedalDispatcher::EvPollTimer() {
    pollTimer.Stop();
    Dispatch(source.Scan());
    pollTimer.Start(kPollMs);
}

// Without a middle mask the middle pedal is the left and right pressed together, and then
// neither of those counts on its own.
PedalDispatcher::Pressed PedalDispatcher::Decode(uint16_t uState) const {
    const PedalLayout& layout = source.Layout();
    const bool bLeft = (uState & layout.uLeft) != 0;
    const bool bRight = (uState & layout.uRight) != 0;
    if (layout.uMid != 0) {
        return {bLeft, bRight, (uState & layout.uMid) != 0};
    }
    return {bLeft && !bRight, bRight && !bLeft, bLeft && bRight};
}

void PedalDispatcher::Dispatch(uint16_t uState) {
    const Pressed pressed = Decode(uState);
    const int64_t nNow = clock.NowMs();
    Rewind(pressed.bLeft);
    if (source.Layout().nPedals == 2) {
        PlayForward(pressed.bRight, nNow);
    } else {
        FastForward(pressed.bRight);
        Play(pressed.bMiddle, nNow);
    }
}

void PedalDispatcher::Rewind(bool bPressed) {
    if (bPressed != bLeftHeld) {
        target.RewindButton(bPressed);
    }
    bLeftHeld = bPressed;
}

void PedalDispatcher::FastForward(bool bPressed) {
    if (bPressed != bRightHeld) {
        target.FastForwardButton(bPressed);
    }
    bRightHeld = bPressed;
}

// A short press toggles play and stop; a long one fast-forwards from 700 ms until let go.
void PedalDispatcher::PlayForward(bool bPressed, int64_t nNow) {
    const bool bLong = nNow - nPlayPressMs > kForwardHoldMs;
    if (bPressed && !bRightHeld) {
        if (target.IsPlaying()) {
            target.CmStop();
        } else {
            target.CmPlay();
        }
        nPlayPressMs = nNow;
    } else if (bLong && (bPressed || bRightHeld)) {
        target.FastForwardButton(bPressed);
    }
    bRightHeld = bPressed;
}

// After a release the last press counts as old, so the next release of any length stops.
void PedalDispatcher::Play(bool bPressed, int64_t nNow) {
    if (bPressed && !bMiddleHeld) {
        if (!target.IsPlaying()) {
            target.CmPlay();
            nPlayPressMs = nNow;
        }
    } else if (!bPressed && bMiddleHeld) {
        if (nNow - nPlayPressMs > kTapMs || !ReadSetting(kPedalsTapLock)) {
            target.CmStop();
        }
        nPlayPressMs = nNow - kTapMs;
    }
    bMiddleHeld = bPressed;
}
