#pragma once

#include <cstdint>

#include "platform/PedalSource.h"
#include "transport/TransportInterfaces.h"

// The transport operations the pedals drive, and the one state they read. Rewind and fast
// forward are held as their buttons are: down starts the spool (again while already down, which
// keeps it going), up ends it.
class PedalTarget {
public:
    virtual ~PedalTarget() = default;
    virtual void CmPlay() = 0;
    virtual void CmStop() = 0;
    virtual void RewindButton(bool bDown) = 0;
    virtual void FastForwardButton(bool bDown) = 0;
    virtual bool IsPlaying() = 0;
};

// Milliseconds from any fixed start; only differences count.
class TransportClock {
public:
    virtual ~TransportClock() = default;
    virtual int64_t NowMs() = 0;
};

// Turns the pedals' state into transport operations. The window's pedal timer (timer 2) polls
// 500 ms after PedalsOn and every 50 ms after that. The left pedal rewinds while held. With two
// pedals the right one toggles play and stop, and fast-forwards once held past 700 ms; with three
// it fast-forwards while held and the middle one plays. A tap on the play pedal of at most
// 500 ms leaves playback running while "pedalstaplock" is on.
class PedalDispatcher {
public:
    PedalDispatcher(PedalSource& source, PedalTarget& target, TransportTimer& pollTimer,
                    TransportClock& clock);

    void PedalsOn();
    void PedalsOff();
    void EvPollTimer();

private:
    struct Pressed {
        bool bLeft;
        bool bRight;
        bool bMiddle;
    };
    Pressed Decode(uint16_t uState) const;
    void Dispatch(uint16_t uState);
    void Rewind(bool bPressed);
    void FastForward(bool bPressed);
    void PlayForward(bool bPressed, int64_t nNow);
    void Play(bool bPressed, int64_t nNow);

    PedalSource& source;
    PedalTarget& target;
    TransportTimer& pollTimer;
    TransportClock& clock;
    bool bLeftHeld = false;
    bool bRightHeld = false;
    bool bMiddleHeld = false;
    // The last play-type press; long ago until the first.
    int64_t nPlayPressMs = INT64_MIN / 2;
};
