/*
 * Records what a portable recorder plays into a sound input as a new dictation, and keeps the
 * dock's input choices in the settings. Open makes and numbers the dictation's record and derives
 * the audio path from it. StartTransfer needs that record; it empties the audio file and starts
 * the recorder. The recorder's callbacks then drive the view and the main window, and Finish
 * either completes the dictation or deletes its files. The levels also feed a quiet-end rule: with
 * activation on, the view is asked to finish once the sound has stayed at or below the activation
 * level for kDockQuietEndSeconds.
 */
#include "dock/DockSession.h"

#include <cstdio>
#include <ctime>

#include "codecs/LSNKPCMFile.h"
#include "dictation/DictationRecord.h"
#include "loading/LoadListItem.h"
#include "platform/LMixer.h"
#include "runtime/DebugLog.h"
#include "runtime/FilePaths.h"
#include "runtime/MainNotify.h"
#include "runtime/Settings.h"
#include "runtime/SettingsDefaults.h"

namespace {

constexpr int kDockNameModulo = 10000;
constexpr int kChannelFromLineName = -2;  // "docksoundinchan" as stored when it was never set

long long SecondsNow() {
    return static_cast<long long>(std::time(nullptr));
}

bool WriteDockRecord(const std::string& szDat, int nNumber, long long tNow) {
    char szName[32];
    // The name keeps only the last four digits, so number 12345 is named "Dock 2345", while the
    // full number is stored beside it.
    std::snprintf(szName, sizeof szName, "Dock %d", nNumber % kDockNameModulo);
    return SettingsUpdate(szDat, [&](IniText& record) {
        // The chain stops at the first Set that fails, and the callback answers false.
        return record.Set(kRecordSection, kRecordName, szName) &&
               record.Set(kRecordSection, kRecordNumber, std::to_string(nNumber)) &&
               record.Set(kRecordSection, kRecordDate, std::to_string(tNow)) &&
               record.Set(kRecordSection, kRecordSenderName, "Dock") &&
               record.Set(kRecordSection, kRecordSenderEmail, "");
    });
}

int MixerChannel(int iChannel) {
    // A negative channel, such as -1 when no line was found, leaves the mixer's input line
    // unchanged.
    return iChannel < 0 ? LMixer::kNoChange : iChannel;
}

}  // namespace

int DefaultDockChannel(int iDevice) {
    for (int i = LMixer::GetInputChannelCount(iDevice) - 1; i >= 0; --i) {
        std::string szName = LMixer::GetInputChannelName(iDevice, i);
        for (char& c : szName) {
            // The cast to unsigned char keeps characters above 127 from reaching toupper as
            // negative values.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (szName.find("LINE") != std::string::npos) {
            return i;
        }
    }
    return -1;
}

DockOptions ReadDockOptions() {
    DockOptions options;
    options.iDevice = ReadSetting(kDockSoundIn);
    options.iChannel = ReadSetting(kDockSoundInChan);
    // Only the never-set value -2 is replaced; an explicit -1 stays, and the mixer is left alone.
    if (options.iChannel == kChannelFromLineName) {
        options.iChannel = DefaultDockChannel(options.iDevice);
    }
    options.nRecordLevel = ReadSetting(kDockRecordVolume);
    options.bUseActivate = ReadSetting(kDockUseActivate);
    options.nActivateLevel = ReadSetting(kDockActivate);
    return options;
}

void StoreDockOptions(const DockOptions& options) {
    WriteSetting(kDockSoundIn, options.iDevice);
    WriteSetting(kDockSoundInChan, options.iChannel);
    WriteSetting(kDockRecordVolume, options.nRecordLevel);
    WriteSetting(kDockUseActivate, options.bUseActivate);
    WriteSetting(kDockActivate, options.nActivateLevel);
}

DockSession::DockSession(DockView& view, LSoundInDriver* pDriver, LNotifyDispatcher* pDispatcher)
    : view(view), recorder(pDriver, pDispatcher), clock(SecondsNow) {
    // Registers this session for the recorder's callbacks; the destructor removes it again after
    // stopping.
    recorder.SetListener(this, 0);
}

DockSession::~DockSession() {
    // The recorder is stopped before it loses its listener.
    recorder.Stop();
    recorder.SetListener(nullptr, 0);
}

bool DockSession::Open() {
    szDatPath = NewRecordPath(&nNumber);
    // An empty path or a failed write leaves szDatPath empty, so a later StartTransfer fails and
    // DeleteDictation does nothing.
    if (szDatPath.empty() || !WriteDockRecord(szDatPath, nNumber, clock())) {
        DebugTrace("DockSession::Open no record for the dock");
        szDatPath.clear();
        return false;
    }
    szWavPath = _ApplyNewFileExtension(szDatPath, ".wav");
    return true;
}

bool DockSession::StartTransfer(const DockOptions& options) {
    // The earlier take is stopped first, so its audio file is no longer being written when it is
    // removed below.
    recorder.Stop();
    LMixer::SetInputChannel(options.iDevice, MixerChannel(options.iChannel), options.nRecordLevel);
    SetActivation(options.bUseActivate, options.nActivateLevel);
    // A zero tLastLoud keeps the quiet-end rule unarmed until the new take hears its first loud
    // level.
    tLastLoud = 0;
    bDonePosted = false;
    // A restart begins again from nothing: what the earlier take wrote must not stay behind it.
    std::remove(szWavPath.c_str());
    LSoundSinkRef pSink(new LSNKPCM16File(szWavPath, kDockRate, 0, 1));
    recorder.SetDevice(options.iDevice);
    const int nThreshold = options.bUseActivate ? options.nActivateLevel : -127;
    // The short-circuit tries Start only when the sink opened without error and a record exists.
    const bool bStarted = pSink->Error() == 0 && !szDatPath.empty() &&
                          recorder.Start(pSink, kDockHoldMs, nThreshold, kDockMaxMs);
    view.ShowStatus(bStarted ? kDockStatusStarted : kDockStatusFailed);
    return bStarted;
}

void DockSession::SetActivation(bool bUse, int nLevel) {
    bUseActivate = bUse;
    nActivateLevel = nLevel;
}

void DockSession::Finish(const DockOptions& options) {
    // A second Finish does nothing, so options are stored and the main window notified at most
    // once per session.
    if (bFinished) {
        return;
    }
    bFinished = true;
    recorder.Stop();
    StoreDockOptions(options);
    // Once sound was heard, the dictation was already added to the list by OnRecording, so it is
    // completed; otherwise its record and audio are removed.
    if (bRecordingBegan) {
        MainNotify::Instance().NotifyLoadComplete(szDatPath);
    } else {
        DeleteDictation();
    }
    MainNotify::Instance().NotifyDock();
}

void DockSession::DeleteDictation() {
    if (szDatPath.empty()) {
        return;
    }
    SettingsFlush(szDatPath);
    std::remove(szDatPath.c_str());
    std::remove(szWavPath.c_str());
}

void DockSession::OnRecording(int32_t) {
    // bRecordingBegan is not reset by StartTransfer, so the main window hears of the dictation
    // once per session even across restarts.
    if (!bRecordingBegan) {
        bRecordingBegan = true;
        MainNotify::Instance().NotifyAdd(szDatPath);
    }
    view.EnableRecording(true, true);
    view.ShowStatus(kDockStatusRecording);
}

void DockSession::OnWaiting(int32_t) {
    // Restart becomes available while waiting only after some sound has been recorded.
    view.EnableRecording(bRecordingBegan, true);
}

void DockSession::OnStopped(int32_t) {
    view.EnableRecording(false, false);
    // Clearing tLastLoud disarms the quiet-end rule while stopped.
    tLastLoud = 0;
}

void DockSession::OnPosition(int32_t, int32_t nMs) {
    view.ShowPosition(nMs);
}

// The sound stopping for good is only seen as levels that stay low: once they have for long
// enough, the dock finishes by itself. The comparison is "at least", since levels arrive ten
// times a second but not always within every second.
void DockSession::OnLevels(const LSoundLevels& levels, int32_t) {
    const int nLevel = LRecorderOverallLevel(levels);
    view.ShowLevel(nLevel);
    // The seconds come from std::time unless a test has replaced the clock with SetClock.
    const long long tNow = clock();
    // With activation level -15, a level of -20 is quiet. If the last loud level came at second
    // 100, PostDone is called from the first levels at second 115 or later, and bDonePosted keeps
    // it to one call per take.
    if (nLevel > nActivateLevel) {
        tLastLoud = tNow;
    } else if (tLastLoud != 0 && bUseActivate && !bDonePosted &&
               tNow >= tLastLoud + kDockQuietEndSeconds) {
        bDonePosted = true;
        view.PostDone();
    }
}
