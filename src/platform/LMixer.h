#pragma once

#include <cstdint>
#include <string>

// The recording lines of the input devices and their level. Where a PulseAudio server runs (or
// PipeWire's), the input devices record from its default source: the lines are the source's
// ports, selecting one makes it the active port, and the level is the source's volume. Without
// a server the lines are the capture controls of the device's card in the ALSA mixer (see
// AlsaMixer.h). With neither there are no lines and nothing changes.
class LMixer {
public:
    // A channel with this bit set names no line: the choice that leaves the mixer as it is.
    static constexpr int kNoChange = 0x80;

    // The number of lines of the input device, at most 127; 0 on any failure.
    static int GetInputChannelCount(int iInputDevice);
    // The line's name, at most 31 characters; "No change" for kNoChange; empty on failure.
    static std::string GetInputChannelName(int iInputDevice, int iChannel);
    // Makes the line the active one (when the device has it) and sets the recording level by
    // the mixer value of nLevelDB. A channel with kNoChange set changes nothing. False when
    // neither the server nor the card's mixer could be reached, or they refused.
    static bool SetInputChannel(int iInputDevice, int iChannel, int nLevelDB);
};
