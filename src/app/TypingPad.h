#pragma once

#include <QPlainTextEdit>
#include <string>

// The typing pad (control 400): the notes of the current dictation. Notes files keep the
// "\r\n" line breaks of the recorders' side; the pad shows plain lines.
class TypingPad : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TypingPad(QWidget* pParent = nullptr);

    std::string Notes() const;
    void SetNotes(const std::string& text);
};
