#pragma once

#include <string>
#include <vector>

// The recording lines of an ALSA mixer, used where no sound server owns the card. szMixer is
// the mixer's ALSA name: "hw:0", "default", or a control plugin's name.

// The lines' names in the card's order; empty when the mixer cannot be opened or has none.
std::vector<std::string> LAlsaCaptureLineNames(const std::string& szMixer);

// Makes line iLine the recording source (its capture switch on, the members of its exclusive
// capture group off, source selectors set to the item of its name) and sets its capture volume
// for the level. False when the mixer cannot be opened, has no such line, or refuses.
bool LAlsaSelectCaptureLine(const std::string& szMixer, int iLine, int nLevelDB);
