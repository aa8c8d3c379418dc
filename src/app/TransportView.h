#pragma once

#include <QObject>
#include <functional>

#include "app/ChannelsWindow.h"

#include "transport/Transport.h"

class LDialog;
class LDBDisplay;
class LDBEdit;
class QAbstractSlider;
class QTimer;

// The main window's transport controls over the Transport: buttons, scroll bars and the volume
// control forward their input, and the transport's state is painted back into them. It puts
// the level meter (251) and the volume control (271) in place of the window's own stand-ins,
// and keeps the "Channels" window.
class TransportView : public QObject, public TransportDisplay, public TransportTimer {
    Q_OBJECT

public:
    // Control ids of the transport buttons.
    enum : int {
        kIdPlay = 201,
        kIdStop = 203,
        kIdStart = 211,
        kIdRewind = 212,
        kIdFastForward = 213,
        kIdEnd = 214,
    };

    TransportView(LDialog& window, TransportDevice& device);
    ~TransportView() override;

    Transport& Logic() { return transport; }
    LMCDisp& Channels() { return channels; }
    // The transport's menu commands; false for any other id.
    bool OnCommand(int id);
    // Keys, hotkeys and pedals hold the rewind (212) or fast-forward (213) button as a mouse
    // would: down starts the spool, up ends it.
    void HoldButton(int id, bool bDown);
    // Where the warning goes instead of a message box (tests).
    void SetWarningHandler(std::function<void(const std::string&, const std::string&)> handler);
    // Who hears that playback started or stopped or the dictation changed, and that the
    // position jumped (any button, menu command or scroll-bar input other than play).
    void SetChangeHandlers(std::function<void()> stateChanged, std::function<void()> jumped);

    // TransportDisplay
    void SetTimeText(const std::string& szText) override;
    void SetPositionScroll(int nPercent) override;
    void SetTitle(const std::string& szTitle) override;
    void SetSpeedLabel(const std::string& szText) override;
    void SetSpeedScroll(int nValue) override;
    void SetPlayChecked(bool bChecked) override;
    void EnableLevels(bool bEnable) override;
    void SetLevels(const LSoundLevels& levels) override;
    void EnableButtons(bool bEnable) override;
    int VolumeDB() override;
    void SetVolumeDB(int nLevelDB) override;
    void ShowChannels(int nChannels) override;
    void CloseChannels() override;
    const LChannelSettings& ChannelSettings() override;
    void ShowWarning(const std::string& szText, const std::string& szCaption) override;

    // TransportTimer
    void Start(int nMilliseconds) override;
    void Stop() override;

private:
    void ConnectButtons();
    void ConnectScrollBar(int id, void (Transport::*handler)(TransportScroll, int));
    template <class T>
    T* Widget(int id) const;
    void EvSpoolPressed(int id);
    void EvSpoolReleased();
    void EvStateChanged() const;
    void EvJumped() const;

    LDialog& window;
    LDBDisplay* pLevels;
    LDBEdit* pVolume;
    QTimer* pSpeedTimer;
    // The spool button that a key, hotkey or pedal holds down, or 0.
    int iHeldButton = 0;
    LMCDisp channels;
    std::function<void(const std::string&, const std::string&)> warningHandler;
    std::function<void()> stateChangedHandler;
    std::function<void()> jumpedHandler;
    Transport transport;
};
