#include "platform/AlsaCaptureLines.h"

#include <strings.h>

#include <cmath>
#include <regex>

#include "platform/SoundDevice.h"

namespace {

constexpr size_t nMaxLines = 127;
constexpr size_t nMaxNameLength = 31;
constexpr double dMixerFullScale = 65535.0;

}  // namespace

bool AlsaIsCaptureLine(const AlsaElementCaps& element) {
    return !element.bCaptureEnum && (element.bCaptureVolume || element.bCaptureSwitch);
}

bool AlsaIsCaptureSourceSelector(const AlsaElementCaps& element) {
    return element.bCaptureEnum && (strcasecmp(element.szName.c_str(), "Capture Source") == 0 ||
                                    strcasecmp(element.szName.c_str(), "Input Source") == 0);
}

std::vector<int> AlsaCaptureLines(const std::vector<AlsaElementCaps>& elements) {
    std::vector<int> lines;
    for (size_t i = 0; i < elements.size() && lines.size() < nMaxLines; ++i) {
        if (AlsaIsCaptureLine(elements[i])) {
            lines.push_back(static_cast<int>(i));
        }
    }
    return lines;
}

std::string AlsaLineName(const AlsaElementCaps& element) {
    std::string szName = element.szName;
    if (element.iIndex > 0) {
        szName += " " + std::to_string(element.iIndex);
    }
    return szName.substr(0, nMaxNameLength);
}

bool AlsaSwitchedOffBy(const AlsaElementCaps& other, const AlsaElementCaps& chosen) {
    const bool bSame = other.szName == chosen.szName && other.iIndex == chosen.iIndex;
    return !bSame && other.bCaptureSwitch && chosen.iExclusiveGroup >= 0 &&
           other.iExclusiveGroup == chosen.iExclusiveGroup;
}

int AlsaMatchingItem(const std::vector<std::string>& items, const std::string& szLine) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (strcasecmp(items[i].c_str(), szLine.c_str()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

long AlsaCaptureVolume(int nLevelDB, long nMin, long nMax) {
    const double dShare = LSoundMixerValue(nLevelDB) / dMixerFullScale;
    return nMin + std::lround(dShare * static_cast<double>(nMax - nMin));
}

std::string AlsaMixerForDevice(const std::string& szDeviceName) {
    static const std::regex card(R"(\(hw:(\d+),\d+\)$)");
    std::smatch match;
    if (std::regex_search(szDeviceName, match, card)) {
        return "hw:" + match[1].str();
    }
    return "default";
}
