// The main window's layout: the view options, the toolbar buttons shown, the controls placed by
// MainLayout, and the divider between the list and the typing pad that the mouse drags.
#include <QAction>
#include <QMouseEvent>
#include <QRubberBand>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <utility>

#include "app/MainCommands.h"
#include "app/MainDialog.h"
#include "app/MainLayout.h"
#include "loading/IncomingSources.h"
#include "runtime/SettingsDefaults.h"

// View options are stored the moment they are toggled.
void MainDialog::ToggleViewOption(const BoolSetting& option) {
    // The new value is written before ApplyViewOptions reads it back, so the menu checks and the
    // layout follow it at once.
    WriteSetting(option, !ReadSetting(option));
    ApplyViewOptions();
}

void MainDialog::ToggleShowButton(int iBit) {
    // XOR flips only bit iBit of the stored mask; for example, mask 0b0101 with iBit 1 becomes
    // 0b0111, and a second toggle restores 0b0101.
    WriteSetting(kShowButtons, ReadSetting(kShowButtons) ^ (1 << iBit));
    Layout();
}

// The Load Now bit is cleared only in the returned copy, so the stored setting keeps the user's
// choice and the button returns once an incoming source is configured.
unsigned MainDialog::ButtonsToShow() const {
    unsigned uButtons = static_cast<unsigned>(ReadSetting(kShowButtons));
    if (!IncomingSourceConfigured()) {
        uButtons &= ~kShowLoadNowBit;
    }
    return uButtons;
}

void MainDialog::ApplyViewOptions() {
    bool bShowTypePad = ReadSetting(kShowTypePad);
    CheckCommand(kCmShowTypePad, bShowTypePad);
    CheckCommand(kCmShowTypePadContext, bShowTypePad);
    bool bTopMost = ReadSetting(kTopMost);
    CheckCommand(kCmTopMost, bTopMost);
    // The flag is changed only when it differs from the window's. Changing window flags hides a
    // visible Qt widget, so show() is called again when it had been visible.
    if (bTopMost != bool(windowFlags() & Qt::WindowStaysOnTopHint)) {
        bool bVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, bTopMost);
        if (bVisible) {
            show();
        }
    }
    CheckCommand(kCmShowMc, ReadSetting(kShowMc));
    Layout();
}

void MainDialog::Layout() {
    // Nothing is placed until the client widget exists.
    if (!pClient) {
        return;
    }
    unsigned uButtons = ButtonsToShow();
    ShowToolbarButtons(uButtons);
    QStatusBar* pStatus = ControlAs<QStatusBar>(kIdStatusBar);
    MainLayoutInput input;
    input.nWidth = pClient->width();
    input.nHeight = pClient->height();
    input.nUnit = DialogUnitsY(10);
    input.bShowTypePad = ReadSetting(kShowTypePad);
    // An empty mask hides the toolbar even when the window is large enough for it.
    input.bAnyButton = uButtons != 0;
    input.nToolbarHeight = pToolbar->sizeHint().height();
    input.nStatusHeight = pStatus->sizeHint().height();
    // The stored value goes in unclamped. MainLayoutCompute returns the clamped one in
    // layout.nDividerY, which is not written back here, so the member keeps the position the user
    // chose.
    input.nDividerY = nDividerY;
    MainLayout layout = MainLayoutCompute(input);

    pToolbar->setVisible(layout.bToolbar);
    pToolbar->setGeometry(layout.toolbar);
    pStatus->setVisible(layout.bStatusBar);
    pStatus->setGeometry(layout.status);
    QWidget* pList = Control(kIdFilesList);
    pList->setGeometry(layout.list);
    // The header is shown or hidden only when the list is a QTreeView.
    if (QTreeView* pTree = qobject_cast<QTreeView*>(pList)) {
        pTree->setHeaderHidden(!layout.bListHeader);
    }
    QWidget* pPad = Control(kIdTypePad);
    pPad->setVisible(layout.bTypePad);
    pPad->setGeometry(layout.typePad);
    PlaceTransportControls(layout);
}

void MainDialog::ShowToolbarButtons(unsigned uButtons) {
    for (QAction* pAction : pToolbar->actions()) {
        // An action without a "showBit" property reads as 0 and is left visible as it is. The
        // property holds a mask value, tested with &, not a bit index as in ToggleShowButton.
        unsigned uBit = pAction->property("showBit").toUInt();
        if (uBit) {
            pAction->setVisible(uButtons & uBit);
        }
    }
    // The checks follow the stored mask, not the filtered uButtons, so a button hidden for lack of
    // an incoming source still shows its own choice in the menu.
    for (int i = 0; i < 8; ++i) {
        CheckCommand(kCmShowButtonFirst + i, ReadSetting(kShowButtons) & (1 << i));
    }
}

void MainDialog::PlaceTransportControls(const MainLayout& layout) {
    Control(kIdControlGroup)->setGeometry(layout.controlGroup);
    // lower() puts the group behind its sibling controls that are placed over the same area.
    Control(kIdControlGroup)->lower();
    for (int i = 0; i < 6; ++i) {
        Control(kTransportButtonIds[i])->setGeometry(layout.buttons[i]);
    }
    Control(kIdLevel)->setGeometry(layout.level);
    Control(kIdPosition)->setGeometry(layout.position);
    Control(kIdTime)->setGeometry(layout.time);
    const std::pair<int, QRect> volumeControls[] = {{kIdVolumeGroup, layout.volumeGroup},
                                                    {kIdVolume, layout.volume},
                                                    {kIdSpeedLabel, layout.speedLabel},
                                                    {kIdSpeed, layout.speed}};
    for (const auto& [id, rect] : volumeControls) {
        // When narrow, PlaceVolumeGroup is skipped, so these rectangles are empty as well as
        // hidden.
        Control(id)->setVisible(!layout.bNarrow);
        Control(id)->setGeometry(rect);
    }
    Control(kIdVolumeGroup)->lower();
}

bool MainDialog::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (EvWindowKey(pWatched, pEvent)) {
        return true;
    }
    if (pWatched == pClient) {
        if (pEvent->type() == QEvent::Resize) {
            int nHeight = pClient->height();
            // nLastClientHeight is 0 before the first resize, so the divider is not scaled from no
            // height. For example, a divider at 300 when 600 high grows to 800 and becomes 400.
            if (nLastClientHeight > 0 && nHeight != nLastClientHeight) {
                nDividerY = MainLayoutScaleDivider(nDividerY, nLastClientHeight, nHeight);
            }
            nLastClientHeight = nHeight;
            Layout();
        } else if (EvDividerMouse(pEvent)) {
            return true;
        }
    }
    return LDialog::eventFilter(pWatched, pEvent);
}

// The border between the list and the typing pad can be dragged; a thin bar follows the
// pointer and the new position is taken when the button is released.
bool MainDialog::EvDividerMouse(QEvent* pEvent) {
    if (pEvent->type() != QEvent::MouseButtonPress && pEvent->type() != QEvent::MouseMove &&
        pEvent->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    QMouseEvent* pMouse = static_cast<QMouseEvent*>(pEvent);
    // Events here come from the filter on pClient, so y is in client coordinates.
    int y = static_cast<int>(pMouse->position().y());
    QWidget* pPad = Control(kIdTypePad);
    // By the layout, the list ends at divider+1 and the pad begins at divider+5, so the strip
    // covers y from d+1 to d+4. The strip exists only while the pad is shown.
    bool bOverDivider = pPad->isVisible() && y >= Control(kIdFilesList)->geometry().bottom() &&
                        y < pPad->geometry().top();
    // The split cursor stays while a drag is under way, even after the pointer leaves the strip.
    pClient->setCursor(bOverDivider || bDraggingDivider ? Qt::SplitVCursor : Qt::ArrowCursor);
    if (pEvent->type() == QEvent::MouseButtonPress && pMouse->button() == Qt::LeftButton &&
        bOverDivider) {
        bDraggingDivider = true;
    } else if (!bDraggingDivider) {
        return false;
    }
    if (pEvent->type() == QEvent::MouseButtonRelease) {
        bDraggingDivider = false;
        pDividerBar->hide();
        // The release point becomes the stored divider, and Layout clamps it. A release at y=20
        // where the lowest allowed is 65 places the pad at 65.
        nDividerY = y;
        Layout();
    } else {
        // A 4-pixel bar, centred on the pointer and the full width, is drawn on the press and on
        // each move. The list and pad stay put until release.
        pDividerBar->setGeometry(0, y - 2, pClient->width(), 4);
        pDividerBar->show();
    }
    return true;
}
