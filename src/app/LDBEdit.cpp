/*
 * Implements the decibel slider. The track sits right of an optional text box; ThumbX turns a
 * level into a thumb position and ValueAt turns a point back into a level. Mouse presses and
 * drags, keypad keys in the compact form, and typing in the text box all pass through TakeValue.
 * TakeValue sets the level with SetValue and emits Changed only when the level really moved, while
 * SetValue alone emits nothing. The text box shows the formatted level except while it has focus.
 */
#include "app/LDBEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/LDialog.h"
#include "runtime/Settings.h"

namespace {

constexpr int kTextBoxMinWidth = 32;
constexpr int kTextBoxMargins = 10;  // the line edit's frame and text margins
constexpr int kThumbHalf = 4;
constexpr int kRepaintMargin = 12;  // pixels either side of the thumb's old and new places

// Wide enough for the widest level text of the usual ranges in the box's own font.
int TextBoxWidth(const QLineEdit* pTextBox) {
    // Never narrower than 32 pixels; Track starts the track right after this width.
    return std::max(
        kTextBoxMinWidth,
        pTextBox->fontMetrics().horizontalAdvance(QStringLiteral("-36dB")) + kTextBoxMargins);
}

}  // namespace

LDBEdit::LDBEdit(QWidget* pParent, bool bCompact) : QWidget(pParent) {
    // Needed so mouseMoveEvent arrives without a button held, which lets the cursor change over
    // the thumb.
    setMouseTracking(true);
    if (bCompact) {
        // The compact form takes focus itself so it receives the keypad keys; the normal form
        // passes focus to its text box.
        setFocusPolicy(Qt::StrongFocus);
    } else {
        pTextBox = new QLineEdit(this);
        LDialog::SetControlId(pTextBox, kTextBoxId);
        setFocusProxy(pTextBox);
        connect(pTextBox, &QLineEdit::textEdited, this, &LDBEdit::EvTextEdited);
        // When editing finishes, the typed text is replaced by the formatted current level.
        connect(pTextBox, &QLineEdit::editingFinished, this, &LDBEdit::ShowText);
    }
    ShowText();
}

void LDBEdit::SetValue(int nDB) {
    // Clamping comes first, so a request that clamps to the current level returns without
    // repainting.
    nDB = std::clamp(nDB, nMinimum, nMaximum);
    if (nDB == nValue) {
        return;
    }
    // Both positions are taken before nValue changes, because ThumbX reads the range and the old
    // position is needed for the repaint strip.
    const int xOld = ThumbX(nValue);
    const int xNew = ThumbX(nDB);
    nValue = nDB;
    // The text is not rewritten under the user while typing; ShowText runs again when editing
    // finishes.
    if (pTextBox && !pTextBox->hasFocus()) {
        ShowText();
    }
    update(QRect(std::min(xOld, xNew) - kRepaintMargin, 0,
                 std::abs(xNew - xOld) + 2 * kRepaintMargin, height()));
}

void LDBEdit::SetRange(int nMinimumDB, int nMaximumDB) {
    nMinimum = nMinimumDB;
    // A reversed range collapses to one level: SetRange(5, 0) gives 5 to 5. The current level is
    // then clamped into it without a Changed signal, and everything is repainted because every
    // thumb position moves.
    nMaximum = std::max(nMinimumDB, nMaximumDB);
    SetValue(nValue);
    update();
}

QRect LDBEdit::Track() const {
    // The left edge leaves half a thumb of room so the thumb fits at the lowest level, plus a
    // 2-pixel gap after the text box in the normal form.
    const int nLeft = pTextBox ? TextBoxWidth(pTextBox) + kThumbHalf + 2 : kThumbHalf;
    return QRect(nLeft, 0, std::max(width() - nLeft - kThumbHalf, 1), height());
}

int LDBEdit::ThumbX(int nDB) const {
    const QRect track = Track();
    const int nSpan = std::max(nMaximum - nMinimum, 1);
    // Example: track left 4 and width 101 with range -36 to 12 (span 48) put 0 dB at 4 + 36 * 100
    // / 48 = 79.
    return track.left() + (nDB - nMinimum) * (track.width() - 1) / nSpan;
}

int LDBEdit::ValueAt(int x) const {
    const QRect track = Track();
    const int nSpan = nMaximum - nMinimum;
    const int nOffset = std::clamp(x - track.left(), 0, track.width() - 1);
    // Rounded to the nearest level so that a click on a thumb position gives that level.
    return nMinimum + (nOffset * nSpan + (track.width() - 1) / 2) / std::max(track.width() - 1, 1);
}

bool LDBEdit::OverThumb(int x) const {
    return std::abs(x - ThumbX(nValue)) <= kThumbHalf;
}

void LDBEdit::TakeValue(int nDB) {
    const int nOld = nValue;
    SetValue(nDB);
    if (nValue != nOld) {
        emit Changed(nValue);
    }
}

void LDBEdit::EvTextEdited(const QString& text) {
    TakeValue(SettingsParseLevel(text.toStdString()));
}

void LDBEdit::ShowText() {
    if (pTextBox) {
        pTextBox->setText(QString::fromStdString(SettingsFormatLevel(nValue)));
    }
}

void LDBEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect track = Track();
    const int yMid = height() / 2;
    painter.fillRect(QRect(track.left(), yMid - 1, track.width(), 3),
                     palette().color(isEnabled() ? QPalette::Mid : QPalette::Midlight));
    const int x0 = ThumbX(0);
    if (nMinimum < 0 && nMaximum > 0) {
        painter.fillRect(QRect(x0, yMid - 4, 1, 9), palette().color(QPalette::Dark));
    }
    const QRect thumb(ThumbX(nValue) - kThumbHalf, 1, 2 * kThumbHalf + 1, height() - 2);
    painter.fillRect(thumb, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(thumb.adjusted(0, 0, -1, -1));
}

void LDBEdit::resizeEvent(QResizeEvent*) {
    if (pTextBox) {
        pTextBox->setGeometry(0, 0, TextBoxWidth(pTextBox), height());
    }
}

void LDBEdit::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() != Qt::LeftButton ||
        pEvent->position().x() < Track().left() - kThumbHalf) {
        QWidget::mousePressEvent(pEvent);
        return;
    }
    // Dragging lasts only while the left button stays down; any move without it clears the flag.
    bDragging = true;
    TakeValue(ValueAt(static_cast<int>(pEvent->position().x())));
}

void LDBEdit::mouseMoveEvent(QMouseEvent* pEvent) {
    const int x = static_cast<int>(pEvent->position().x());
    if (bDragging && (pEvent->buttons() & Qt::LeftButton)) {
        TakeValue(ValueAt(x));
        return;
    }
    bDragging = false;
    if (OverThumb(x)) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void LDBEdit::mouseReleaseEvent(QMouseEvent*) {
    bDragging = false;
}

void LDBEdit::keyPressEvent(QKeyEvent* pEvent) {
    const bool bKeypad = pEvent->modifiers() & Qt::KeypadModifier;
    // The keypad keys work only in the compact form. Stepping past the range is clamped by
    // SetValue, so at the maximum '+' changes nothing and emits nothing.
    if (!pTextBox && bKeypad && pEvent->key() == Qt::Key_Plus) {
        TakeValue(nValue + 1);
    } else if (!pTextBox && bKeypad && pEvent->key() == Qt::Key_Minus) {
        TakeValue(nValue - 1);
    } else {
        QWidget::keyPressEvent(pEvent);
    }
}
