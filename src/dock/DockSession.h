#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "audio/LSoundRecorder.h"

// The audio-cable dock's choices, as its window shows them and the settings keep them.
struct DockOptions {
    int iDevice = 0;       // 0 = the default input device, n = device n - 1
    int iChannel = -1;     // mixer input line; -1 leaves the mixer as it is
    int nRecordLevel = 0;  // dB
    bool bUseActivate = true;
    int nActivateLevel = -15;  // dB
};

// The dock's settings; a missing "docksoundinchan" picks the device's last line with "LINE" in
// its name, since a portable is plugged into the line input.
DockOptions ReadDockOptions();
void StoreDockOptions(const DockOptions& options);
// The last line of the device whose name contains "LINE" (compared in capitals), or -1.
int DefaultDockChannel(int iDevice);

// What the dock window shows; the dock tells it from the window's thread.
class DockView {
public:
    virtual ~DockView() = default;
    virtual void ShowStatus(const std::string& szText) = 0;
    // "Restart", the time display and the level meter.
    virtual void EnableRecording(bool bRestart, bool bTimeAndLevel) = 0;
    virtual void ShowPosition(int32_t nMs) = 0;
    virtual void ShowLevel(int nLevel) = 0;
    // The dock has heard nothing for long enough and asks the window to finish ("&Done").
    virtual void PostDone() = 0;
};

inline constexpr const char* kDockStatusStarted =
    "Please connect your portable recorder to your computer and press the play button on your "
    "portable.";
inline constexpr const char* kDockStatusFailed =
    "Unable to start transfer.\nThis may be because the correct sound card has not been "
    "selected or is being used.";
inline constexpr const char* kDockStatusRecording =
    "Recording dictation.\nWhen complete please click Done.";
// With voice activation on, the dock finishes once this long has passed since the last loud
// level.
inline constexpr long long kDockQuietEndSeconds = 15;
inline constexpr int32_t kDockHoldMs = 3000;
inline constexpr int32_t kDockMaxMs = 14400000;
inline constexpr int32_t kDockRate = 11025;

// Records what a portable recorder plays into the sound input as a new dictation: the record is
// made in "Current" when the dock opens, the dictation joins the list as soon as sound is heard,
// and finishing either completes it or, when nothing was heard, removes every trace of it.
class DockSession : private LSoundRecorderListener {
public:
    // Without a driver the sound system's own; without a dispatcher the process default.
    explicit DockSession(DockView& view, LSoundInDriver* pDriver = nullptr,
                         LNotifyDispatcher* pDispatcher = nullptr);
    ~DockSession() override;

    // Numbers and writes the dock's record; false when no record could be made.
    bool Open();
    // Starts recording again into an empty audio file with these choices, and shows whether
    // the device could be started.
    bool StartTransfer(const DockOptions& options);
    // The activation check box and level as the window shows them now.
    void SetActivation(bool bUseActivate, int nActivateLevel);
    // Stops, stores the choices and completes the dictation, or deletes it when no sound was
    // heard. The main window learns either way.
    void Finish(const DockOptions& options);

    const std::string& RecordPath() const { return szDatPath; }
    const std::string& AudioPath() const { return szWavPath; }
    int Number() const { return nNumber; }
    bool RecordingBegan() const { return bRecordingBegan; }
    // For tests: where the seconds of the quiet-end rule come from.
    void SetClock(std::function<long long()> newClock) { clock = std::move(newClock); }

private:
    void OnRecording(int32_t) override;
    void OnWaiting(int32_t) override;
    void OnStopped(int32_t) override;
    void OnPosition(int32_t, int32_t nMs) override;
    void OnLevels(const LSoundLevels& levels, int32_t) override;
    void DeleteDictation();

    DockView& view;
    LSoundRecorder recorder;
    std::function<long long()> clock;
    std::string szDatPath;
    std::string szWavPath;
    int nNumber = 0;
    bool bRecordingBegan = false;
    bool bUseActivate = true;
    int nActivateLevel = -15;
    long long tLastLoud = 0;
    bool bDonePosted = false;
    bool bFinished = false;
};
