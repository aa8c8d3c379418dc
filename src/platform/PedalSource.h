#pragma once

#include <cstdint>
#include <string>

// Which bits of the pedal state belong to which pedal, as the settings said when the pedals
// were opened.
struct PedalLayout {
    int nPedals = 0;  // 0 while the pedals are off or not opened; else 2 or 3
    uint16_t uLeft = 0;
    uint16_t uRight = 0;
    // 0: the left and right pedals pressed together count as the middle pedal.
    uint16_t uMid = 0;
};

// A message box for the user: caption and text, both empty when there is nothing to say.
struct PedalNotice {
    std::string szCaption;
    std::string szText;
};

// The foot pedals of one port: opened from the settings, then read as one 16-bit mask.
class PedalSource {
public:
    virtual ~PedalSource() = default;

    // False when pedal control is off. A port that cannot be opened still answers true: it
    // reads as no pedal pressed, which is all the typist should notice outside the wizard.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // The state now; 0 while closed or when the port cannot be read.
    virtual uint16_t Scan() = 0;
    virtual const PedalLayout& Layout() const = 0;
    // What the window must say after Open: most ports say nothing when they fail.
    virtual PedalNotice Notice() const { return {}; }
};
