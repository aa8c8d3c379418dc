// The main window's foot pedals: opened at start and after the settings sheet, closed before
// it and at the end.
#include "app/MainDialog.h"
#include "app/PedalsHost.h"

void MainDialog::PedalsOn() {
    if (!pPedals) {
        pPedals = new PedalsHost(*pTransport, this);
    }
    pPedals->PedalsOn();
}

void MainDialog::PedalsOff() {
    if (pPedals) {
        pPedals->PedalsOff();
    }
}
