/*
 * Drives the transport view from a pedal source through a PedalDispatcher that uses this host as
 * its timer, clock and target. Polls run on a single-shot QTimer, time is counted from
 * construction, and pedal actions become the view's commands and held buttons.
 */
#include "app/PedalsHost.h"

#include <QMessageBox>

#include "app/MainCommands.h"
#include "app/TransportView.h"

PedalsHost::PedalsHost(TransportView& view, QObject* pParent)
    : PedalsHost(view, std::make_unique<FootPedalsControl>(), pParent) {}

PedalsHost::PedalsHost(TransportView& view, std::unique_ptr<PedalSource> pPedals, QObject* pParent)
    : QObject(pParent),
      view(view),
      pPedals(std::move(pPedals)),
      dispatcher(*this->pPedals, *this, *this, *this) {
    // Single-shot, so each Start gives exactly one EvPollTimer.
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { dispatcher.EvPollTimer(); });
    elapsed.start();
}

void PedalsHost::PedalsOn() {
    dispatcher.PedalsOn();
    // The notice is read after PedalsOn, so it reflects the attempt just made.
    const PedalNotice notice = pPedals->Notice();
    if (!notice.szText.empty()) {
        QMessageBox::information(nullptr, QString::fromStdString(notice.szCaption),
                                 QString::fromStdString(notice.szText));
    }
}

void PedalsHost::CmPlay() {
    view.OnCommand(kCmPlay);
}

void PedalsHost::CmStop() {
    view.OnCommand(kCmStop);
}

void PedalsHost::RewindButton(bool bDown) {
    view.HoldButton(TransportView::kIdRewind, bDown);
}

void PedalsHost::FastForwardButton(bool bDown) {
    view.HoldButton(TransportView::kIdFastForward, bDown);
}

bool PedalsHost::IsPlaying() {
    return view.Logic().IsPlaying();
}
