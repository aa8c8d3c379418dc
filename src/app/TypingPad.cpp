/*
 * A plain-text editor registered as control 400 whose notes reach callers with "\r\n" breaks and
 * are shown with "\n" lines.
 */
#include "app/TypingPad.h"

#include "app/LDialog.h"

namespace {
constexpr int kTypingPadControlId = 400;
}

TypingPad::TypingPad(QWidget* pParent) : QPlainTextEdit(pParent) {
    LDialog::SetControlId(this, kTypingPadControlId);
    setToolTip(QStringLiteral("Typepad (including notes)"));
}

std::string TypingPad::Notes() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdString();
}

void TypingPad::SetNotes(const std::string& text) {
    QString lines = QString::fromStdString(text);
    // A lone "\r" is left as it is.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(lines);
}
