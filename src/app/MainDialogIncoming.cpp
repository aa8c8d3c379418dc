// "Load Now": the incoming loader fetches from its manual sources at once; the toolbar button
// stays pressed, reading "Loading...", until the loader's pass has ended.
#include <QAction>
#include <QMessageBox>
#include <QToolBar>

#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "loading/IncomingSources.h"

namespace {

QAction* LoadNowButton(QToolBar* pToolbar) {
    for (QAction* pAction : pToolbar->actions()) {
        if (pAction->data().toInt() == kCmLoadNow) {
            return pAction;
        }
    }
    return nullptr;
}

}  // namespace

void MainDialog::CmLoadNow(int) {
    if (!IncomingSourceConfigured()) {
        QMessageBox::information(
            this, QStringLiteral("Incoming Item Not Set"),
            QStringLiteral("You can only use the Load Now option after you have setup for "
                           "automatic downloading. To do this open Settings, select the "
                           "\"Incoming\" tab and click \"Add\"."));
        return;
    }
    if (QAction* pButton = LoadNowButton(pToolbar)) {
        pButton->setCheckable(true);
        pButton->setChecked(true);
        pButton->setText(QStringLiteral("Loading..."));
    }
    pSubsystems->LoadNow();
}

void MainDialog::EvLoadNowComplete() {
    if (QAction* pButton = LoadNowButton(pToolbar)) {
        pButton->setChecked(false);
        pButton->setText(QStringLiteral("Load Now"));
    }
}
