/*
 * Whenever an icon is set, the button is painted through the style with the text cleared from the
 * paint option. Without an icon, the plain QPushButton painting runs.
 */
#include "app/LIconPushButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

LIconPushButton::LIconPushButton(const QString& text, QWidget* pParent)
    : QPushButton(text, pParent) {}

void LIconPushButton::paintEvent(QPaintEvent* pEvent) {
    if (icon().isNull()) {
        QPushButton::paintEvent(pEvent);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
}
