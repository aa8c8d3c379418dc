/*
 * Gives each settings page lookup of its controls by id, and loads the controls once, on the
 * page's first show.
 */
#include "app/LSettingsPage.h"

#include <algorithm>

LSettingsPage::LSettingsPage(const QString& title, QWidget* pParent)
    : QWidget(pParent), title(title) {}

QWidget* LSettingsPage::Control(int id) const {
    // findChildren searches all descendants; the first with a matching id wins, and null comes
    // back when none matches.
    const QList<QWidget*> children = findChildren<QWidget*>();
    auto it = std::find_if(children.begin(), children.end(), [id](const QWidget* pChild) {
        return LDialog::ControlId(pChild) == id;
    });
    return it == children.end() ? nullptr : *it;
}

void LSettingsPage::showEvent(QShowEvent* pEvent) {
    if (!bLoaded) {
        bLoaded = true;
        LoadControls();
    }
    QWidget::showEvent(pEvent);
}
