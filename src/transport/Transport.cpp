/*
 * Drives playback of the current dictation file through a TransportDevice and keeps a
 * TransportDisplay in step. Each play or spool command builds a fresh chain from the file with the
 * current output, channel and filter settings. It then seeks the chain, applies a fixed speed or a
 * ramped spool speed, and starts the device with it. The position is nPosition while stopped and
 * the device's position while playing; SetPosition updates the time text, scroll bar and title
 * together. Device callbacks report play, stop, position and levels back, and OnStop clears the
 * spool flags.
 */
#include "transport/Transport.h"

#include <algorithm>
#include <cstdio>

#include "audio/LDB.h"
#include "audio/LPlaybackChain.h"
#include "audio/LSRCSpeedChange.h"
#include "audio/LSoundTime.h"
#include "codecs/OpenSoundFile.h"
#include "runtime/DebugLog.h"
#include "runtime/SettingsDefaults.h"

namespace {

constexpr long kStepMs = 5000;
constexpr long kScrollStepMs = 2000;
constexpr long kEndMarginMs = 1000;  // play and end go to one second before the end
constexpr int kSpoolRampMs = 6000;
constexpr int kSpeedLabelMs = 3000;
constexpr int kSpeedScrollStep = 20;
// Tenths of a second in 24 hours: 24 × 3600 × 10.
constexpr long kTenthsPerDay = 864000;

long ChainLengthMs(LSoundSourceBase& chain) {
    return LFramesToMilliseconds(chain.GetEndSample(), chain.SampleRate());
}

}  // namespace

namespace TransportText {

// Mode 0 shows elapsed time; any other mode shows the time of day, with nRecordingStart counted in
// tenths of a second and wrapping past midnight. E.g. 5000 ms from a start of 360000 gives t =
// 360050, shown as "10:00:05.0".
std::string Time(long nMs, int nTimeMode, long nRecordingStart) {
    if (nTimeMode == 0) {
        return LSoundTime(static_cast<int32_t>(nMs)).Format(LSoundTimeFormat::Tenths);
    }
    const long t = (nMs / 100 + nRecordingStart) % kTenthsPerDay;
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.2ld:%.2ld:%.2ld.%.1ld", t / 36000, t / 600 % 60,
                  t / 10 % 60, t % 10);
    return szText;
}

// A negative count gives the bare name; e.g. 125 puts "2:05" before it.
std::string Title(long nSeconds) {
    if (nSeconds < 0) {
        return "Orvanta";
    }
    char szText[48];
    std::snprintf(szText, sizeof szText, "%ld:%.2ld Orvanta", nSeconds / 60, nSeconds % 60);
    return szText;
}

std::string SpeedLabel(int nSpeed) {
    char szText[32];
    std::snprintf(szText, sizeof szText, "Speed (%d%%)", nSpeed);
    return szText;
}

// Inverts the thumb mapping in EvScrollSpeed (speed = thumb × 2 + 25), rounding down: speed 100
// gives 37, which maps back to 99.
int SpeedScroll(int nSpeed) {
    return (nSpeed - 25) / 2;
}

}  // namespace TransportText

// One direction of spooling and its settings.
struct Transport::Spool {
    int nSign;  // -1 rewind, +1 fast forward
    IntSetting step;
    IntSetting speed;
    IntSetting speedMax;
};

// The transport is the device's listener for its whole life; the destructor removes it again.
Transport::Transport(TransportDevice& deviceRef, TransportDisplay& displayRef,
                     TransportTimer& timerRef)
    : device(deviceRef), display(displayRef), speedTimer(timerRef) {
    device.SetListener(this);
}

Transport::~Transport() {
    device.SetListener(nullptr);
}

// The time mode is read before SetPosition formats the time, and the buttons stay disabled while
// no file is set.
void Transport::Init() {
    ReadTimeMode();
    display.EnableLevels(false);
    display.EnableButtons(!szWav.empty());
    display.SetVolumeDB(ReadSetting(kSoundOutVolume));
    ShowSpeed();
    SetPosition(nPosition);
}

void Transport::ReadTimeMode() {
    nTimeMode = ReadSetting(kTimeMode);
}

bool Transport::IsPlaying() {
    return device.IsPlaying();
}

// Device and volume are applied from the settings on every build, so changes take effect at the
// next play or spool. An empty reference means the file or the chain could not be opened.
LSoundSourceRef Transport::BuildChain() {
    const int32_t iDevice = ReadSetting(kSoundOutDevice);
    device.SetDevice(iDevice);
    device.SetOutputVolume(iDevice, ReadSetting(kSoundOutVolume));
    LSoundSourceRef pFile = OpenSoundFile(szWav);
    if (pFile->Error() != LSOUND_OK) {
        DebugTrace("Transport::BuildChain cannot open %s", szWav.c_str());
        return {};
    }
    // A mono file closes the channel display; a file with more channels is shown only when the
    // multichannel setting is on.
    if (pFile->Channels() < 2) {
        display.CloseChannels();
    } else if (ReadSetting(kShowMc)) {
        display.ShowChannels(pFile->Channels());
    }
    LSoundSourceRef pChain =
        LOpenPlaybackChain(std::move(pFile), display.ChannelSettings(), ReadSetting(kHighPass));
    if (pChain->Error() != LSOUND_OK) {
        return {};
    }
    return pChain;
}

void Transport::CmPlay() {
    // Stopping first makes every call restart at the current position and speed, even while
    // already playing.
    device.Stop();
    if (szWav.empty()) {
        return;
    }
    LSoundSourceRef pChain = BuildChain();
    if (!pChain) {
        return;
    }
    // Within the last second playback restarts one second before the end.
    nPosition = std::clamp(nPosition, 0L, std::max(ChainLengthMs(*pChain) - kEndMarginMs, 0L));
    if (nPosition > 0) {
        pChain->Seek(LMillisecondsToFrames(static_cast<int32_t>(nPosition), pChain->SampleRate()));
    }
    LAddPlaybackSpeed(pChain, nSpeed);
    if (!device.Start(std::move(pChain))) {
        DebugTrace("Transport::CmPlay device start failed");
        display.ShowWarning(LSOUNDPLAYER_START_ERROR_TEXT, LSOUNDPLAYER_START_ERROR_CAPTION);
    }
}

// The new speed is shown before restarting, so the label is right even if the file does not open.
void Transport::CmPlay(int nNewSpeed) {
    nSpeed = nNewSpeed;
    ShowSpeed();
    CmPlay();
}

void Transport::CmPlayReal() {
    CmPlay(100);
}

void Transport::CmPlaySlow() {
    CmPlay(ReadSetting(kSlowSpeed));
}

void Transport::CmPlayFast() {
    CmPlay(ReadSetting(kFastSpeed));
}

void Transport::CmStop() {
    if (!IsPlaying()) {
        return;
    }
    // The position is read before the device stops. A plain stop backs up by the back-step setting
    // but not below 0; a stop that ends a spool keeps the exact spot.
    long nMs = DevicePositionMs();
    if (!bRewinding && !bFastForwarding) {
        nMs = std::max(nMs - ReadSetting(kBackStep), 0L);
    }
    device.Stop();
    SetPosition(nMs);
}

void Transport::CmStart() {
    if (IsPlaying()) {
        device.Seek(0);
    } else {
        SetPosition(0);
    }
}

// While playing, this seeks to one second before the end; while stopped, it opens the file only to
// measure it and moves the position to its full length.
void Transport::CmEnd() {
    if (IsPlaying()) {
        const long nLength = LFramesToMilliseconds(device.EndSample(), device.SampleRate());
        SeekDevice(std::max(nLength - kEndMarginMs, 0L));
        return;
    }
    if (szWav.empty()) {
        return;
    }
    LSoundSourceRef pFile = OpenSoundFile(szWav);
    if (pFile->Error() == LSOUND_OK) {
        SetPosition(ChainLengthMs(*pFile));
    }
}

void Transport::CmStepBack() {
    if (IsPlaying()) {
        nPosition = std::max(DevicePositionMs() - kStepMs, 0L);
        SeekDevice(nPosition);
    } else {
        SetPosition(std::max(nPosition - kStepMs, 0L));
    }
}

void Transport::CmStepForward() {
    // While playing there is no upper clamp: the device stops at the end.
    if (IsPlaying()) {
        SeekDevice(DevicePositionMs() + kStepMs);
    } else {
        SetPosition(std::min(nPosition + kStepMs, nDuration));
    }
}

void Transport::CmBack() {
    StartSpool({-1, kRwdStep, kRwdSpeed, kRwdSpeedMax}, bRewinding);
}

void Transport::CmFwd() {
    StartSpool({+1, kFwdStep, kFwdSpeed, kFwdSpeedMax}, bFastForwarding);
}

// The chain plays backwards or forwards from one step beyond the position, starting at the
// spool speed and, in the "Increasing Speed" mode, accelerating to the maximum over 6 s.
void Transport::StartSpool(const Spool& spool, bool& bMode) {
    // The step is negative for rewind; e.g. a 3000 ms rewind step at 10000 ms starts the chain at
    // 7000.
    const long nStep = spool.nSign * static_cast<long>(ReadSetting(spool.step));
    long nStart = nPosition + nStep;
    if (IsPlaying()) {
        if (bMode) {
            return;  // a repeated press (key auto-repeat) keeps the spool going
        }
        nStart = DevicePositionMs() + nStep;
        // Only a spool started during playback resumes playing when it ends.
        bResumeAfterSpool = true;
    } else {
        bResumeAfterSpool = false;
    }
    if (szWav.empty()) {
        return;
    }
    LSoundSourceRef pChain = BuildChain();
    if (!pChain) {
        return;
    }
    // A fast forward that would start past the end moves to the end instead.
    if (spool.nSign > 0 && ChainLengthMs(*pChain) < nStart) {
        pChain = {};
        CmEnd();
        return;
    }
    // A start at or before 0, as in a rewind near the beginning, leaves the chain at its start.
    if (nStart > 0) {
        pChain->Seek(LMillisecondsToFrames(static_cast<int32_t>(nStart), pChain->SampleRate()));
    }
    const int nSpeedNow = ReadSetting(spool.speed);
    // Mode 0 ramps up to the maximum; any other mode holds the start speed. The sign makes rewind
    // speeds negative, e.g. 300 gives -3.0.
    const int nTarget = ReadSetting(kRwdFwdMode) == 0 ? ReadSetting(spool.speedMax) : nSpeedNow;
    LSRCSpeedChangeFactory(spool.nSign * nSpeedNow / 100.0, spool.nSign * nTarget / 100.0,
                           kSpoolRampMs)
        .Apply(pChain);
    if (device.Start(std::move(pChain))) {
        // The flag is set only once playback has really started; OnStop clears it.
        bMode = true;
    } else {
        DebugTrace("Transport::StartSpool device start failed");
    }
}

// Playback resumes only if the spool interrupted it.
void Transport::CmBackFwdStop() {
    device.Stop();
    if (bResumeAfterSpool) {
        bResumeAfterSpool = false;
        CmPlay();
    }
}

void Transport::CmVolumeUp() {
    const int v = display.VolumeDB();
    // Steps of 2 dB up to 127; e.g. 125 and 126 both go to 127.
    SetVolumeControl(v < 126 ? v + 2 : 127);
}

void Transport::CmVolumeDown() {
    const int v = display.VolumeDB();
    // Steps of 2 dB down to -127; below -125 the next step turns the output off, e.g. -126 gives
    // LDB_OFF.
    SetVolumeControl(v >= -125 ? v - 2 : LDB::LDB_OFF);
}

void Transport::SetVolumeControl(int nLevelDB) {
    display.SetVolumeDB(nLevelDB);
    EvVolumeChange();
}

// The setting is written first, and the device then takes its volume from the stored setting.
void Transport::EvVolumeChange() {
    WriteSetting(kSoundOutVolume, display.VolumeDB());
    device.SetOutputVolume(ReadSetting(kSoundOutDevice), ReadSetting(kSoundOutVolume));
}

void Transport::EvScrollSpeed(TransportScroll code, int nThumb) {
    switch (code) {
        case TransportScroll::LineRight:
        case TransportScroll::PageRight:
            nSpeed += kSpeedScrollStep;
            break;
        case TransportScroll::LineLeft:
        case TransportScroll::PageLeft:
            // Never below 25 %.
            if (nSpeed > 44) {
                nSpeed -= kSpeedScrollStep;
            }
            break;
        case TransportScroll::ThumbTrack:
        case TransportScroll::ThumbPosition:
            // e.g. thumb 0 gives 25 % and thumb 37 gives 99 %.
            nSpeed = nThumb * 2 + 25;
            break;
        case TransportScroll::LeftEnd:
            nSpeed = ReadSetting(kSlowSpeed);
            break;
        case TransportScroll::RightEnd:
            nSpeed = ReadSetting(kFastSpeed);
            break;
        case TransportScroll::EndScroll:
            return;  // follows every scroll action; restarting here would restart twice
    }
    ShowSpeed();
    // A running file restarts so that the new speed is heard at once.
    if (IsPlaying()) {
        CmPlay();
    }
}

void Transport::EvScrollTime(TransportScroll code, int nThumb) {
    long nTarget = nPosition;
    switch (code) {
        case TransportScroll::LineRight:
        case TransportScroll::PageRight:
            // e.g. with a duration of 10000 ms, a position of 9000 moves to 10000 rather than
            // 11000.
            nTarget = nPosition < nDuration - kScrollStepMs ? nPosition + kScrollStepMs : nDuration;
            break;
        case TransportScroll::LineLeft:
        case TransportScroll::PageLeft:
            nTarget = std::max(nPosition - kScrollStepMs, 0L);
            break;
        case TransportScroll::ThumbTrack:
        case TransportScroll::ThumbPosition:
            // The thumb is a percentage of the duration: 50 of 120000 ms gives 60000.
            nTarget = static_cast<long>(static_cast<double>(nDuration) * nThumb * 0.01);
            break;
        case TransportScroll::LeftEnd:
            CmStart();
            return;
        case TransportScroll::RightEnd:
            CmEnd();
            return;
        case TransportScroll::EndScroll:
            return;
    }
    Seek(nTarget);
}

void Transport::EvSpeedTimer() {
    // Once the timer fires, the label goes back to plain "Speed" and the timer stays off.
    speedTimer.Stop();
    display.SetSpeedLabel("Speed");
}

void Transport::ShowSpeed() {
    display.SetSpeedLabel(TransportText::SpeedLabel(nSpeed));
    display.SetSpeedScroll(TransportText::SpeedScroll(nSpeed));
    // Off-normal speeds stay on show; the normal band shows briefly, then just "Speed".
    if (LIsNormalSpeed(nSpeed)) {
        speedTimer.Start(kSpeedLabelMs);
    } else {
        speedTimer.Stop();
    }
}

void Transport::Seek(long nMs) {
    // Negative targets become 0 before either path is taken.
    nMs = std::max(nMs, 0L);
    if (IsPlaying()) {
        SeekDevice(nMs);
    } else {
        SetPosition(nMs);
    }
}

void Transport::SeekDevice(long nMs) {
    // The millisecond value is narrowed to 32 bits before it is converted to frames.
    device.Seek(LMillisecondsToFrames(static_cast<int32_t>(nMs), device.SampleRate()));
}

long Transport::DevicePositionMs() const {
    return LFramesToMilliseconds(device.Position(), device.SampleRate());
}

void Transport::SetPosition(long nMs) {
    nPosition = std::max(nMs, 0L);
    display.SetTimeText(TransportText::Time(nPosition, nTimeMode, nRecordingStart));
    // The duration grows to cover the position, so the scroll value stays within 0 to 100; e.g.
    // 30000 of 120000 gives 25.
    nDuration = std::max(nDuration, nPosition);
    display.SetPositionScroll(
        nDuration > 0 ? static_cast<int>(static_cast<double>(nPosition) / nDuration * 100) : 0);
    ShowTitle();
}

// The title changes at most once a second of position: other programs read it.
void Transport::ShowTitle() {
    // Position 0 yields -1, which shows the bare title.
    const long nSeconds = nPosition > 0 ? nPosition / 1000 : -1;
    if (nSeconds != nTitleSeconds) {
        nTitleSeconds = nSeconds;
        display.SetTitle(TransportText::Title(nSeconds));
    }
}

void Transport::SetDuration(long nMs) {
    // Only stores the value; the scroll bar follows at the next SetPosition.
    nDuration = nMs;
}

// A new dictation always starts at position 0, and the buttons are enabled only when a file is
// set.
void Transport::SetDictation(const CurrentDictation& dictation) {
    szWav = dictation.szWav;
    nDuration = dictation.nDurationMs;
    nRecordingStart = dictation.nRecordingStart;
    display.EnableButtons(!szWav.empty());
    SetPosition(0);
}

void Transport::StorePosition() {
    WriteSetting(kCurrentFileTime, nPosition);
}

void Transport::OnPlay(int32_t) {
    display.SetPlayChecked(true);
    display.EnableLevels(true);
}

void Transport::OnStop(int32_t) {
    display.SetPlayChecked(false);
    display.EnableLevels(false);
    // Clearing both flags here lets the next rewind or fast-forward press start a new spool.
    bRewinding = false;
    bFastForwarding = false;
}

void Transport::OnPosition(int32_t, int32_t nMilliseconds) {
    // Reports that arrive while the device is not playing are ignored, so they cannot override the
    // position a stop has set.
    if (IsPlaying()) {
        SetPosition(nMilliseconds);
    }
}

void Transport::OnLevels(const LSoundLevels& levels, int32_t) {
    display.SetLevels(levels);
}
