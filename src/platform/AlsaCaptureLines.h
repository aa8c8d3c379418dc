#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Which of a card's simple mixer elements are recording lines and how a line is chosen, apart
// from ALSA itself so that the choice can be checked without a card.

// What the capture side of one simple mixer element offers.
struct AlsaElementCaps {
    std::string szName;
    unsigned iIndex = 0;  // ALSA's index among elements of the same name
    bool bCaptureVolume = false;
    bool bCaptureSwitch = false;
    bool bCaptureEnum = false;  // an enumeration on the capture side
    int iExclusiveGroup = -1;   // the capture group its switch shares exclusively; -1 none
};

// A mixer lists at most this many lines.
inline constexpr size_t kAlsaMaxLines = 127;

// A line is an element that records: it has a capture volume or a capture switch.
bool AlsaIsCaptureLine(const AlsaElementCaps& element);
// An enumeration that chooses the card's recording source by the source's name.
bool AlsaIsCaptureSourceSelector(const AlsaElementCaps& element);
// The positions in elements of the lines, in the card's order, at most 127.
std::vector<int> AlsaCaptureLines(const std::vector<AlsaElementCaps>& elements);
// The line's name as listed: the element's name, its index after it when it is not the first
// of that name, at most 31 characters.
std::string AlsaLineName(const AlsaElementCaps& element);
// A source that a selector chooses by one of its items and that no element stands for: HD-audio
// cards pick Mic, Front Mic or Line this way, recorded through one capture gate per selector.
struct AlsaSourceItem {
    int iSelector = -1;  // the selector's position among the elements
    int iItem = -1;
    int iGate = -1;      // the "Capture" element of the selector's index; -1 when there is none
    std::string szName;  // as listed: the item's name, the selector's index after it when not 0
};
// The selectors' items that are lines of their own, in the card's order. items holds each
// element's enumeration items (empty for elements that are not selectors). An item named like
// an element line is no line of its own: choosing that element already selects it.
std::vector<AlsaSourceItem> AlsaSourceItems(const std::vector<AlsaElementCaps>& elements,
                                            const std::vector<std::vector<std::string>>& items);
// Whether choosing chosen has to switch other off: both share an exclusive capture group.
bool AlsaSwitchedOffBy(const AlsaElementCaps& other, const AlsaElementCaps& chosen);
// The item of a source selector whose name is the line's (case aside); -1 when none is.
int AlsaMatchingItem(const std::vector<std::string>& items, const std::string& szLine);
// The element's capture volume for a level: the level's mixer value (0..65535) spread over
// nMin..nMax.
long AlsaCaptureVolume(int nLevelDB, long nMin, long nMax);
// The ALSA mixer of a PortAudio input device by its name: "hw:N" for a device on card N (its
// name ends in "(hw:N,M)"), otherwise "default", the mixer of the system's default card.
std::string AlsaMixerForDevice(const std::string& szDeviceName);
