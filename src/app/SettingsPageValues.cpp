/*
 * Moves the settings pages' values between the stores and plain structs. Each Load reads its
 * settings with ReadSetting or ReadRegistry and narrows a few values to the ranges its controls
 * use; Store writes them back the same way. Playback's plain numbers go through one table of
 * pointers to members, so Load and Store always cover the same fields. ParseTypedInt turns edit
 * text into numbers.
 */
#include "app/SettingsPageValues.h"

#include <charconv>

#include "runtime/SettingsDefaults.h"

int ParseTypedInt(const std::string& szText) {
    // Only spaces and tabs are trimmed; empty or all-blank text gives 0.
    const size_t iFirst = szText.find_first_not_of(" \t");
    if (iFirst == std::string::npos) {
        return 0;
    }
    const size_t iLast = szText.find_last_not_of(" \t");
    const char* pBegin = szText.data() + iFirst;
    const char* pEnd = szText.data() + iLast + 1;
    int nValue = 0;
    auto [pStop, error] = std::from_chars(pBegin, pEnd, nValue);
    // The whole trimmed text must parse. " 42\t" gives 42. "12ab" stops at 'a' and gives 0. "+5"
    // gives 0 because from_chars takes a leading '-' but not '+'. A value beyond int is
    // result_out_of_range and gives 0.
    return error == std::errc() && pStop == pEnd ? nValue : 0;
}

namespace {

// The page's numbers, each stored as it stands.
struct PlaybackNumber {
    const IntSetting& setting;
    int PlaybackValues::*pValue;
};
// Each row pairs a setting with the field it fills; one new row is picked up by both Load and
// Store.
const PlaybackNumber kPlaybackNumbers[] = {
    {kSoundOutDevice, &PlaybackValues::iDevice},  {kSlowSpeed, &PlaybackValues::nSlowSpeed},
    {kFastSpeed, &PlaybackValues::nFastSpeed},    {kHighPass, &PlaybackValues::nHighPass},
    {kBackStep, &PlaybackValues::nBackStep},      {kRwdStep, &PlaybackValues::nRwdStep},
    {kRwdSpeed, &PlaybackValues::nRwdSpeed},      {kRwdSpeedMax, &PlaybackValues::nRwdSpeedMax},
    {kFwdStep, &PlaybackValues::nFwdStep},        {kFwdSpeed, &PlaybackValues::nFwdSpeed},
    {kFwdSpeedMax, &PlaybackValues::nFwdSpeedMax}};

}  // namespace

PlaybackValues PlaybackValues::Load() {
    PlaybackValues values;
    for (const PlaybackNumber& number : kPlaybackNumbers) {
        values.*number.pValue = ReadSetting(number.setting);
    }
    values.nVolumeDB = ReadSetting(kSoundOutVolume);
    // Any mode but the first is constant speed, any time mode but the first recording time.
    values.iSpoolMode = ReadSetting(kRwdFwdMode) == 0 ? 0 : 1;
    values.iTimeMode = ReadSetting(kTimeMode) == 0 ? 0 : 1;
    return values;
}

void PlaybackValues::Store() const {
    for (const PlaybackNumber& number : kPlaybackNumbers) {
        WriteSetting(number.setting, this->*number.pValue);
    }
    WriteSetting(kSoundOutVolume, nVolumeDB);
    WriteSetting(kRwdFwdMode, iSpoolMode);
    WriteSetting(kTimeMode, iTimeMode);
}

ControlValues ControlValues::Load() {
    ControlValues values;
    values.bPedals = ReadSetting(kPedals);
    const int nPort = ReadSetting(kPedalsPort);
    // Stored ports count from 1 and the list counts from 0: "pedalsport" 4 gives iPort 3, "COM1
    // (Serial)". A value of 0, or one above kPedalPortCount, falls back to the first port.
    values.iPort = nPort >= 1 && nPort <= kPedalPortCount ? nPort - 1 : 0;
    // Only 3 means three pedals; any other stored number, 2 included, gives two.
    values.iNumber = ReadSetting(kPedalsNo) == 3 ? 1 : 0;
    values.bTapLock = ReadSetting(kPedalsTapLock);
    values.szDevice = ReadSetting(kPedalsDevice);
    return values;
}

void ControlValues::Store() const {
    // Pedals() converts back, so iPort 3 is stored as port 4 and iNumber 1 as 3 pedals. For
    // in-range values, Load after Store gives the same struct.
    const PedalChoice pedals = Pedals();
    WriteSetting(kPedals, bPedals);
    WriteSetting(kPedalsPort, pedals.nPort);
    WriteSetting(kPedalsNo, pedals.nPedals);
    WriteSetting(kPedalsTapLock, bTapLock);
    WriteSetting(kPedalsDevice, pedals.szDevice);
}

OtherValues OtherValues::Load() {
    OtherValues values;
    values.bSr = ReadSetting(kSr);
    values.iSrEngine = ReadSetting(kSrEngine);
    values.bPlaySnd = ReadSetting(kPlaySnd);
    values.szPlaySndWav = ReadSetting(kPlaySndWav);
    // This value, unlike its neighbours, goes through ReadRegistry, and Store writes it back with
    // WriteRegistry.
    values.bUseWordProc = ReadRegistry(kUseWordProc);
    values.bShowTip = ReadSetting(kShowTip);
    values.bTopMost = ReadSetting(kTopMost);
    return values;
}

void OtherValues::Store() const {
    WriteSetting(kSr, bSr);
    WriteSetting(kSrEngine, iSrEngine);
    WriteSetting(kPlaySnd, bPlaySnd);
    WriteSetting(kPlaySndWav, szPlaySndWav);
    WriteRegistry(kUseWordProc, bUseWordProc);
    WriteSetting(kShowTip, bShowTip);
    WriteSetting(kTopMost, bTopMost);
}

std::string SoundFileFolder() {
    // Returned as stored; the folders are neither checked nor created here.
    return ReadRegistry(kSoundDir);
}

void RememberSoundFileFolder(const std::string& szFolder) {
    WriteRegistry(kSoundDir, szFolder);
}

std::string TemplateFolder() {
    return ReadRegistry(kWordDir);
}

void RememberTemplateFolder(const std::string& szFolder) {
    WriteRegistry(kWordDir, szFolder);
}
