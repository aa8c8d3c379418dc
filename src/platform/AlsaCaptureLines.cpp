/*
 * Decides, from plain descriptions of mixer elements, which elements are recording lines, which
 * selector items count as lines of their own, how each is listed, which switches a choice turns
 * off and what raw volume a level maps to. AlsaCaptureLines and AlsaSourceItems both return
 * positions into the same elements vector the caller passed, so a caller can go back from a line
 * to its element. AlsaMixerForDevice picks the mixer whose elements are then described and fed in.
 */
#include "platform/AlsaCaptureLines.h"

#include <strings.h>

#include <cmath>
#include <regex>

#include "platform/SoundDevice.h"

namespace {

// The cut comes after the index is appended, so the index suffix is what a long name loses first.
constexpr size_t nMaxNameLength = 31;
// Dividing LSoundMixerValue's result by this turns it into a share between 0 and 1.
constexpr double dMixerFullScale = 65535.0;

// Examples: ("Mic", 0) gives "Mic" and ("Mic", 1) gives "Mic 1"; a 30-byte name with index 2
// becomes 32 bytes and is cut to 31, ending in the space.
std::string Listed(std::string szName, unsigned iIndex) {
    if (iIndex > 0) {
        szName += " " + std::to_string(iIndex);
    }
    return szName.substr(0, nMaxNameLength);
}

// Compared without regard to case, and only against elements that are lines, so an item named like
// a selector or a non-recording element still becomes a source of its own.
bool NamesAnElementLine(const std::vector<AlsaElementCaps>& elements, const std::string& szItem) {
    for (const AlsaElementCaps& element : elements) {
        if (AlsaIsCaptureLine(element) && strcasecmp(element.szName.c_str(), szItem.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

// The first line element named "Capture" in any case that has the selector's ALSA index; -1 when
// none exists.
int GateOf(const std::vector<AlsaElementCaps>& elements, const AlsaElementCaps& selector) {
    for (size_t i = 0; i < elements.size(); ++i) {
        if (AlsaIsCaptureLine(elements[i]) && elements[i].iIndex == selector.iIndex &&
            strcasecmp(elements[i].szName.c_str(), "Capture") == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

bool AlsaIsCaptureLine(const AlsaElementCaps& element) {
    // An enumeration is never a line, even if it also has a capture volume or switch.
    return !element.bCaptureEnum && (element.bCaptureVolume || element.bCaptureSwitch);
}

bool AlsaIsCaptureSourceSelector(const AlsaElementCaps& element) {
    return element.bCaptureEnum && (strcasecmp(element.szName.c_str(), "Capture Source") == 0 ||
                                    strcasecmp(element.szName.c_str(), "Input Source") == 0);
}

std::vector<int> AlsaCaptureLines(const std::vector<AlsaElementCaps>& elements) {
    std::vector<int> lines;
    // Stops once kAlsaMaxLines are found, so later lines are not reported.
    for (size_t i = 0; i < elements.size() && lines.size() < kAlsaMaxLines; ++i) {
        if (AlsaIsCaptureLine(elements[i])) {
            lines.push_back(static_cast<int>(i));
        }
    }
    return lines;
}

std::string AlsaLineName(const AlsaElementCaps& element) {
    return Listed(element.szName, element.iIndex);
}

std::vector<AlsaSourceItem> AlsaSourceItems(const std::vector<AlsaElementCaps>& elements,
                                            const std::vector<std::vector<std::string>>& items) {
    std::vector<AlsaSourceItem> sources;
    // Only walks as far as both vectors reach, so a shorter items vector leaves later selectors
    // unlisted. The selector's index, not the item's position, is appended to the item's name.
    for (size_t i = 0; i < elements.size() && i < items.size(); ++i) {
        if (!AlsaIsCaptureSourceSelector(elements[i])) {
            continue;
        }
        for (size_t j = 0; j < items[i].size(); ++j) {
            if (!NamesAnElementLine(elements, items[i][j])) {
                sources.push_back({static_cast<int>(i), static_cast<int>(j),
                                   GateOf(elements, elements[i]),
                                   Listed(items[i][j], elements[i].iIndex)});
            }
        }
    }
    return sources;
}

bool AlsaSwitchedOffBy(const AlsaElementCaps& other, const AlsaElementCaps& chosen) {
    // Elements count as the same only when both name and index match.
    const bool bSame = other.szName == chosen.szName && other.iIndex == chosen.iIndex;
    // A chosen element in no group (-1) switches nothing off, not even other elements with -1.
    return !bSame && other.bCaptureSwitch && chosen.iExclusiveGroup >= 0 &&
           other.iExclusiveGroup == chosen.iExclusiveGroup;
}

// The first matching item wins; an empty list gives -1.
int AlsaMatchingItem(const std::vector<std::string>& items, const std::string& szLine) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (strcasecmp(items[i].c_str(), szLine.c_str()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Example: with nMin 0 and nMax 31, a mixer value of 32768 gives a share of 0.500008 and a volume
// of lround(15.50023) = 16. Working from nMax - nMin keeps ranges that start below zero correct.
long AlsaCaptureVolume(int nLevelDB, long nMin, long nMax) {
    const double dShare = LSoundMixerValue(nLevelDB) / dMixerFullScale;
    return nMin + std::lround(dShare * static_cast<double>(nMax - nMin));
}

// Example: "USB Audio (hw:1,0)" yields "hw:1". The pattern must end the name, so "(hw:1,0) extra"
// yields "default". Only the card number is kept.
std::string AlsaMixerForDevice(const std::string& szDeviceName) {
    static const std::regex card(R"(\(hw:(\d+),\d+\)$)");
    std::smatch match;
    if (std::regex_search(szDeviceName, match, card)) {
        return "hw:" + match[1].str();
    }
    return "default";
}
