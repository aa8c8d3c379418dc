/*
 * Paints the level meter. SetLevels keeps its own copy of the levels and repaints only what
 * changed. paintEvent splits the height into one row per level with RowRect and colours each row
 * from Fill.
 */
#include "app/LDBDisplay.h"

#include <QPainter>
#include <algorithm>

LDBDisplay::LDBDisplay(QWidget* pParent) : QWidget(pParent) {}

LDBDisplay::RowFill LDBDisplay::Fill(int nDB, int nWidth) {
    const int nSpan = kCeilingDB - kFloorDB;
    // Levels outside the scale are clamped. For a width of 480 the span is 48 and 0 dB falls at
    // 360; -12 dB gives level 24 and x 240, all green. +6 dB gives x 420: green to 360, red from
    // 360 to 420.
    const int nLevel = std::clamp(nDB, kFloorDB, kCeilingDB) - kFloorDB;
    const int xZero = nWidth * -kFloorDB / nSpan;
    const int xLevel = nWidth * nLevel / nSpan;
    const int nGreenEnd = std::min(xLevel, xZero);
    return {nGreenEnd, std::max(xLevel, nGreenEnd)};
}

void LDBDisplay::SetLevels(const std::vector<int8_t>& newLevels) {
    // A new row count moves every row, so everything is repainted.
    if (newLevels.size() != levels.size()) {
        levels = newLevels;
        update();
        return;
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] != newLevels[i]) {
            levels[i] = newLevels[i];
            update(RowRect(static_cast<int>(i)));
        }
    }
}

QRect LDBDisplay::RowRect(int iRow) const {
    const int nRows = static_cast<int>(levels.size());
    // Rows come from proportional integer division, so they fill the height exactly: a height of
    // 10 with 3 rows gives tops 0, 3 and 6 and heights 3, 3 and 4.
    const int nTop = height() * iRow / nRows;
    return QRect(0, nTop, width(), height() * (iRow + 1) / nRows - nTop);
}

void LDBDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled() || levels.empty()) {
        painter.fillRect(rect(), Qt::gray);
        return;
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        const QRect row = RowRect(static_cast<int>(i));
        const RowFill fill = Fill(levels[i], row.width());
        painter.fillRect(row, Qt::black);
        painter.fillRect(QRect(row.left(), row.top(), fill.nGreenEnd, row.height()), Qt::green);
        painter.fillRect(QRect(row.left() + fill.nGreenEnd, row.top(),
                               fill.nRedEnd - fill.nGreenEnd, row.height()),
                         Qt::red);
    }
}
