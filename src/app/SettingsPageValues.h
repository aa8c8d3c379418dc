#pragma once

#include <iterator>
#include <string>

#include "platform/FootPedalsControl.h"

// What the settings pages edit, read from and written to the stores without a window, so that
// the pages only move these values in and out of their controls.

// A number as the typist left it in an edit: a signed decimal integer, surrounding blanks
// ignored; anything else (empty, letters, out of range) is 0. Ranges are the users' business.
int ParseTypedInt(const std::string& szText);

// "Playback": device, volume, speeds, filter, back-step, rewind and fast forward, time mode.
struct PlaybackValues {
    int iDevice = 0;
    int nVolumeDB = 0;
    int nSlowSpeed = 0;
    int nFastSpeed = 0;
    int nHighPass = 0;
    int nBackStep = 0;
    int iSpoolMode = 0;  // 0 increasing speed, 1 constant speed
    int nRwdStep = 0;
    int nRwdSpeed = 0;
    int nRwdSpeedMax = 0;
    int nFwdStep = 0;
    int nFwdSpeed = 0;
    int nFwdSpeedMax = 0;
    int iTimeMode = 0;

    static PlaybackValues Load();
    void Store() const;
};

// The pedal ports the port list offers, in the order of "pedalsport" from 1.
inline constexpr const char* kPedalPortNames[] = {
    "GamePort1 or USBGame1", "GamePort2 or USBGame2", "VEC Pedals USB", "COM1 (Serial)",
    "COM2 (Serial)",         "COM3 (Serial)",         "COM4 (Serial)",  "USB Serial 1",
    "USB Serial 2",          "USB Serial 3",          "USB Serial 4",   "USB Keyboard Pedal"};
inline constexpr int kPedalPortCount = int(std::size(kPedalPortNames));

// "Control": the foot pedals (the hotkey table is stored as it is edited).
struct ControlValues {
    bool bPedals = true;
    int iPort = 0;    // index into kPedalPortNames
    int iNumber = 1;  // 0 two pedals, 1 three
    bool bTapLock = true;
    std::string szDevice;  // the keyboard-type pedal's input device name

    static ControlValues Load();
    void Store() const;
    // The pedals these values name, as "pedalsport", "pedalsdevice" and "pedalsno" will say.
    PedalChoice Pedals() const { return {iPort + 1, szDevice, iNumber + 2}; }
};

// "Other": what is stored on OK (the template list is stored as it is edited).
struct OtherValues {
    bool bSr = false;
    int iSrEngine = 0;
    bool bPlaySnd = false;
    std::string szPlaySndWav;
    bool bUseWordProc = false;
    bool bShowTip = false;
    bool bTopMost = false;

    static OtherValues Load();
    void Store() const;
};

// The folders the Other page's choosers start in: where the last sound file and the last
// word-processor templates were chosen (per user).
std::string SoundFileFolder();
void RememberSoundFileFolder(const std::string& szFolder);
std::string TemplateFolder();
void RememberTemplateFolder(const std::string& szFolder);
