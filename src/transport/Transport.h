#pragma once

#include <climits>
#include <string>

#include "dictation/FilesListHost.h"
#include "transport/TransportInterfaces.h"

// The texts the transport shows, apart from the widgets that show them.
namespace TransportText {
// Time mode 0: the audio time "h:mm:ss.t"; otherwise the time of day the recording was made,
// counted from nRecordingStart (tenths of a second since local midnight).
std::string Time(long nMs, int nTimeMode, long nRecordingStart);
// nSeconds -1 (position 0) gives the bare name, otherwise "m:ss Orvanta".
std::string Title(long nSeconds);
std::string SpeedLabel(int nSpeed);
// 0..100 covers 25..225 %.
int SpeedScroll(int nSpeed);
}  // namespace TransportText

// Plays the current dictation: play at the current, real, slow or fast speed, stop with a
// back-step, go to start or end, step 5 s, audible rewind and fast forward while a control is
// held. Keeps the position, the time display, the position and speed scroll bars, the volume
// and the window title. Every control path (buttons, menus, keys, hotkeys, pedals, media keys,
// command line) ends here. Runs on the window's thread; the device reports arrive there too.
class Transport : public DictationPlayer, public LSoundPlayerListener {
public:
    Transport(TransportDevice& device, TransportDisplay& display, TransportTimer& speedTimer);
    ~Transport() override;

    // The window's first state: volume control from the settings, speed shown, time mode read.
    void Init();
    // "timemode" again, after the settings changed.
    void ReadTimeMode();

    void CmPlay();
    void CmPlay(int nSpeed);
    void CmPlayReal();
    void CmPlaySlow();
    void CmPlayFast();
    void CmStop();
    void CmStart();
    void CmEnd();
    void CmBack();
    void CmFwd();
    void CmBackFwdStop();
    void CmStepBack();
    void CmStepForward();
    void CmVolumeUp();
    void CmVolumeDown();

    void EvVolumeChange();
    void EvScrollSpeed(TransportScroll code, int nThumb);
    void EvScrollTime(TransportScroll code, int nThumb);
    void EvSpeedTimer();

    // Clamped to 0; moves the playing device, or the stored position when idle.
    void Seek(long nMs);
    // The position as "currentfiletime", at shutdown.
    void StorePosition();

    long Position() const { return nPosition; }
    long Duration() const { return nDuration; }
    int Speed() const { return nSpeed; }
    bool Rewinding() const { return bRewinding; }
    bool FastForwarding() const { return bFastForwarding; }
    bool ResumeAfterSpool() const { return bResumeAfterSpool; }
    const std::string& CurrentWav() const { return szWav; }

    // DictationPlayer
    bool IsPlaying() override;
    void Stop() override { CmStop(); }
    void Play() override { CmPlay(); }
    void SetDictation(const CurrentDictation& dictation) override;
    // Stores the position and refreshes the time display, the scroll bar and the title.
    void SetPosition(long nMs) override;
    void SetDuration(long nMs) override;

    // LSoundPlayerListener
    void OnPlay(int32_t) override;
    void OnStop(int32_t) override;
    void OnPosition(int32_t, int32_t nMilliseconds) override;
    void OnLevels(const LSoundLevels& levels, int32_t) override;

private:
    struct Spool;

    // The current dictation's chain (file, channel mix, high-pass) on the configured device and
    // volume; null when it cannot be opened.
    LSoundSourceRef BuildChain();
    void StartSpool(const Spool& spool, bool& bMode);
    long DevicePositionMs() const;
    void SeekDevice(long nMs);
    void ShowSpeed();
    void ShowTitle();
    void SetVolumeControl(int nLevelDB);

    TransportDevice& device;
    TransportDisplay& display;
    TransportTimer& speedTimer;
    std::string szWav;
    long nPosition = 0;
    long nDuration = 0;
    long nRecordingStart = 0;
    long nTitleSeconds = LONG_MIN;  // the title shown last; none yet
    int nSpeed = 100;
    int nTimeMode = 0;
    bool bRewinding = false;
    bool bFastForwarding = false;
    bool bResumeAfterSpool = false;
};
