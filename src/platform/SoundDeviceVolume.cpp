/*
 * Converts a decibel level into a 0..65535 mixer value and that value into a linear gain. It keeps
 * one atomic gain per device index, created at 1.0 on first use, which LSoundOutSetVolume stores
 * and LSoundOutGain loads.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/SoundDevice.h"

namespace {

std::mutex gainMutex;
std::map<int, std::shared_ptr<std::atomic<float>>> gains;

}  // namespace

int LSoundMixerValue(int nLevelDB) {
    if (nLevelDB < -35) {
        return 0;
    }
    // For example, 0 dB gives 51264 and gain 1.0, and -20 dB gives 22784 and gain 0.1; from 11 dB
    // up the value caps at 65535.
    return std::min(nLevelDB * 1424 + 51264, 65535);
}

double LSoundMixerGain(int nMixerValue) {
    if (nMixerValue <= 0) {
        return 0;
    }
    const double dDecibels = (nMixerValue - 51264) / 1424.0;
    return std::pow(10.0, dDecibels / 20.0);
}

std::shared_ptr<std::atomic<float>> LSoundOutGainCell(int iDevice) {
    std::lock_guard lock(gainMutex);
    // A negative device index shares the cell of index 0.
    auto& cell = gains[std::max(iDevice, 0)];
    if (!cell) {
        cell = std::make_shared<std::atomic<float>>(1.0f);
    }
    return cell;
}

void LSoundOutSetVolume(int iDevice, int nLevelDB, int nOffsetDB) {
    const int nLevel = std::clamp(nLevelDB + nOffsetDB, -127, 127);
    LSoundOutGainCell(iDevice)->store(
        static_cast<float>(LSoundMixerGain(LSoundMixerValue(nLevel))));
}

double LSoundOutGain(int iDevice) {
    return LSoundOutGainCell(iDevice)->load();
}
