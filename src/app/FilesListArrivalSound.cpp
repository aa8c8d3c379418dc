/*
 * Plays the arrival sound through a player made on first use and kept for later arrivals.
 */
#include "app/FilesListArrivalSound.h"

#include "audio/LSoundPlayer.h"
#include "codecs/LWaveFile.h"
#include "runtime/DebugLog.h"
#include "runtime/Settings.h"

FilesListArrivalSound::FilesListArrivalSound(LSoundOutDriver* pDriver) : pDriver(pDriver) {}

FilesListArrivalSound::~FilesListArrivalSound() = default;

void FilesListArrivalSound::Play(const std::string& wavPath, const std::string& settingsFile) {
    if (!pPlayer) {
        pPlayer = std::make_unique<LSoundPlayer>(pDriver);
    }
    // The device is read from the settings at every play, 0 when unset, so a changed device takes
    // effect at the next arrival.
    pPlayer->SetDevice(SettingsReadInt(settingsFile, "settings", "soundoutdevice", 0));
    if (!pPlayer->Start(LWaveFile::OpenSource(wavPath))) {
        DebugTrace("FilesListArrivalSound::Play cannot play %s", wavPath.c_str());
    }
}
