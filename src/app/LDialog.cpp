/*
 * Implements the id-based dialog base. An id is kept in a dynamic property on each control and in
 * the data of each menu action; buttons keep their id in their connection. Every command ends in
 * the virtual OnCommand. Lookups walk all descendants with findChildren on every call. setVisible
 * runs InitDialog once, just before the first show, and each resize runs Layout. Placements are
 * fitted to the available area of the window's screen.
 */
#include "app/LDialog.h"

#include "app/MainLayout.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVariant>

namespace {

const char kControlId[] = "controlId";

}  // namespace

LDialog::LDialog(QWidget* pParent) : QDialog(pParent) {}

void LDialog::SetControlId(QWidget* pControl, int id) {
    pControl->setProperty(kControlId, id);
}

int LDialog::ControlId(const QObject* pControl) {
    QVariant value = pControl->property(kControlId);
    // A widget that never got an id answers -1.
    return value.isValid() ? value.toInt() : -1;
}

QWidget* LDialog::Control(int id) const {
    for (QWidget* pChild : findChildren<QWidget*>()) {
        if (ControlId(pChild) == id) {
            return pChild;
        }
    }
    return nullptr;
}

QWidget* LDialog::ReplaceControl(int id, QWidget* pControl) {
    QWidget* pOld = Control(id);
    if (pOld) {
        // The new control takes parent, geometry and visibility before the old one is deleted.
        // When no control has the id, it only receives the id and keeps its own parent.
        pControl->setParent(pOld->parentWidget());
        pControl->setGeometry(pOld->geometry());
        pControl->setVisible(pOld->isVisibleTo(pOld->parentWidget()));
        delete pOld;
    }
    SetControlId(pControl, id);
    return pControl;
}

QAction* LDialog::AddCommand(QMenu* pMenu, const QString& text, int id) {
    QAction* pAction = pMenu->addAction(text);
    pAction->setData(id);
    connect(pAction, &QAction::triggered, this,
            [this, pAction] { OnCommand(pAction->data().toInt()); });
    return pAction;
}

void LDialog::BindButton(QAbstractButton* pButton, int id) {
    SetControlId(pButton, id);
    connect(pButton, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
}

QList<QAction*> LDialog::Commands(int id) const {
    QList<QAction*> actions;
    for (QAction* pAction : findChildren<QAction*>()) {
        // The isValid check keeps actions without data from matching id 0, which is what toInt
        // gives for an empty variant.
        if (pAction->data().isValid() && pAction->data().toInt() == id) {
            actions.append(pAction);
        }
    }
    return actions;
}

void LDialog::EnableCommand(int id, bool bEnable) {
    for (QAction* pAction : Commands(id)) {
        pAction->setEnabled(bEnable);
    }
    // Controls are matched as well, so a button bound with BindButton is enabled together with its
    // menu items.
    for (QWidget* pChild : findChildren<QWidget*>()) {
        if (ControlId(pChild) == id) {
            pChild->setEnabled(bEnable);
        }
    }
}

void LDialog::CheckCommand(int id, bool bCheck) {
    for (QAction* pAction : Commands(id)) {
        // Actions become checkable only once a check state is set on them.
        pAction->setCheckable(true);
        pAction->setChecked(bCheck);
    }
}

// Windows' dialog units: a quarter of the font's average character width across, an eighth of
// its height down.
int LDialog::DialogUnitsX(int nUnits) const {
    QFontMetrics metrics(font());
    const QString szSample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters divided by 26 give twice the average width, and adding one before halving
    // rounds it. An advance of 364 gives (14 + 1) / 2 = 7, so DialogUnitsX(8) is 8 * 7 / 4 = 14
    // pixels.
    int nAverage = (metrics.horizontalAdvance(szSample) / 26 + 1) / 2;
    return nUnits * nAverage / 4;
}

int LDialog::DialogUnitsY(int nUnits) const {
    return nUnits * QFontMetrics(font()).height() / 8;
}

void LDialog::setVisible(bool bVisible) {
    // InitDialog runs before the base class shows the window, so the controls are filled before
    // the first paint, whether show or exec opened it.
    if (bVisible && !bInitialised) {
        bInitialised = true;
        InitDialog();
    }
    QDialog::setVisible(bVisible);
}

void LDialog::OnCommand(int) {}

void LDialog::resizeEvent(QResizeEvent* pEvent) {
    QDialog::resizeEvent(pEvent);
    Layout();
}

void LDialog::RestorePlacement(const Placement& placement) {
    if (placement.bMaximized) {
        // The restored rectangle is set first so that leaving the maximised state returns the
        // window there.
        setGeometry(placement.rect);
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect place = MainPlacementFit(placement.rect, Desktop());
    move(place.topLeft());
    resize(place.size());
}

std::optional<LDialog::Placement> LDialog::PlacementToStore() const {
    if (isMaximized()) {
        return Placement{true, QRect()};
    }
    if (isMinimized()) {
        return std::nullopt;
    }
    return Placement{false, MainPlacementStored(QRect(pos(), size()), Desktop())};
}

QRect LDialog::Desktop() const {
    QScreen* pScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without any screen, a fixed 1024 by 768 area is assumed.
    return pScreen ? pScreen->availableGeometry() : QRect(0, 0, 1024, 768);
}
