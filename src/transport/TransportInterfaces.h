#pragma once

#include <cstdint>
#include <string>

#include "audio/LSRCChannelMix.h"
#include "audio/LSoundPlayer.h"
#include "audio/LSoundSource.h"

// What the transport drives: one playback device that plays a chain, reports through a
// LSoundPlayerListener on the window's thread and seeks while playing. LTransportSoundPlayer is
// the real one; tests answer in its place.
class TransportDevice {
public:
    virtual ~TransportDevice() = default;

    virtual void SetListener(LSoundPlayerListener* pListener) = 0;
    // 0 = the default device, n > 0 = the (n-1)-th; taken at the next Start.
    virtual void SetDevice(int32_t iDevice) = 0;
    // The mixer's output volume of a device, in decibels.
    virtual void SetOutputVolume(int32_t iDevice, int nLevelDB) = 0;
    // Stops what plays and plays the chain from its current position; false when nothing plays.
    virtual bool Start(LSoundSourceRef pChain) = 0;
    virtual void Stop() = 0;
    virtual void Seek(int32_t iFrame) = 0;
    virtual bool IsPlaying() const = 0;
    // The frame just heard, the rate and the length of what plays.
    virtual int32_t Position() const = 0;
    virtual int32_t SampleRate() const = 0;
    virtual int32_t EndSample() = 0;
};

// What the window shows of the transport. Widgets only paint what they are told here.
class TransportDisplay {
public:
    virtual ~TransportDisplay() = default;

    virtual void SetTimeText(const std::string& szText) = 0;
    virtual void SetPositionScroll(int nPercent) = 0;
    virtual void SetTitle(const std::string& szTitle) = 0;
    virtual void SetSpeedLabel(const std::string& szText) = 0;
    virtual void SetSpeedScroll(int nValue) = 0;
    virtual void SetPlayChecked(bool bChecked) = 0;
    virtual void EnableLevels(bool bEnable) = 0;
    virtual void SetLevels(const LSoundLevels& levels) = 0;
    // The transport buttons work only while there is a current dictation.
    virtual void EnableButtons(bool bEnable) = 0;
    // The volume control: the value it holds (within its own range) and a new one, set without
    // reporting a change.
    virtual int VolumeDB() = 0;
    virtual void SetVolumeDB(int nLevelDB) = 0;
    // The "Channels" window and the levels the typist set in it.
    virtual void ShowChannels(int nChannels) = 0;
    virtual void CloseChannels() = 0;
    virtual const LChannelSettings& ChannelSettings() = 0;
    virtual void ShowWarning(const std::string& szText, const std::string& szCaption) = 0;
};

// A one-shot timer of the window (timer 5, the speed label's reset): once started it calls
// Transport::EvSpeedTimer unless stopped or started again first.
class TransportTimer {
public:
    virtual ~TransportTimer() = default;
    virtual void Start(int nMilliseconds) = 0;
    virtual void Stop() = 0;
};

// Scroll-bar input, as the scroll bars report it.
enum class TransportScroll {
    LineLeft,
    LineRight,
    PageLeft,
    PageRight,
    ThumbTrack,
    ThumbPosition,
    LeftEnd,
    RightEnd,
    EndScroll,
};
