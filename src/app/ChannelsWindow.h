#pragma once

#include <QPointer>
#include <functional>

#include "app/LDialog.h"
#include "audio/LSRCChannelMix.h"

class QCheckBox;
class LDBEdit;

// The floating "Channels" window: one row per channel of a multichannel dictation with an
// on/off box (id 2i) and a level (id 2i + 1).
class ChannelsDialog : public LDialog {
    Q_OBJECT

public:
    ChannelsDialog(QWidget* pParent, int nChannels, const LChannelSettings& channelSlots);

    int Count() const { return nCount; }
    QCheckBox* OnBox(int i) const;
    LDBEdit* Level(int i) const;

signals:
    // A box was clicked or a level changed.
    void Changed();

protected:
    void Layout() override;

private:
    int nCount;
};

// The typist's per-channel levels, kept as long as the main window lives, and the "Channels"
// window that edits them. Every change in the window is read back into the slots and the owner
// is told, after the window's own event, to restart playback with them.
class LMCDisp {
public:
    static constexpr int kMaxRows = 15;

    // onChange is called once the change has been handled (the "Play" command to the owner).
    explicit LMCDisp(std::function<void()> onChange);
    ~LMCDisp();

    // Opens the window for nChannels (1..15) at the parent's top right, or rebuilds it when the
    // count changed.
    void Display(QWidget* pParent, int nChannels);
    void Close();
    ChannelsDialog* Window() const { return pWindow; }

    // An index outside 0..15 answers off and -127.
    bool GetOn(int i) const;
    int GetDB(int i) const;
    const LChannelSettings& Slots() const { return channelSlots; }

private:
    void ReadBack();

    std::function<void()> onChange;
    LChannelSettings channelSlots;
    QPointer<ChannelsDialog> pWindow;
};
