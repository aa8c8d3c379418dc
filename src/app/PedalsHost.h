#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

#include "platform/FootPedalsControl.h"
#include "transport/PedalDispatcher.h"

class TransportView;

// The main window's foot pedals: the port the settings choose, polled by timer 2, driving the
// transport as its buttons would. PedalsOn and PedalsOff bracket the window's life and the
// settings sheet, so that a serial port is never held by the window and the wizard at once.
class PedalsHost : public QObject,
                   public TransportTimer,
                   public TransportClock,
                   public PedalTarget {
public:
    // The pedals of the port the settings choose.
    PedalsHost(TransportView& view, QObject* pParent);
    PedalsHost(TransportView& view, std::unique_ptr<PedalSource> pPedals, QObject* pParent);

    // Opens the pedals and says what the port wants said of a failure.
    void PedalsOn();
    void PedalsOff() { dispatcher.PedalsOff(); }

    // TransportTimer
    void Start(int nMilliseconds) override { timer.start(nMilliseconds); }
    void Stop() override { timer.stop(); }
    // TransportClock
    int64_t NowMs() override { return elapsed.elapsed(); }
    // PedalTarget: rewind and fast forward hold the window's buttons down while they spool.
    void CmPlay() override;
    void CmStop() override;
    void RewindButton(bool bDown) override;
    void FastForwardButton(bool bDown) override;
    bool IsPlaying() override;

private:
    TransportView& view;
    std::unique_ptr<PedalSource> pPedals;
    QTimer timer;
    QElapsedTimer elapsed;
    PedalDispatcher dispatcher;
};
