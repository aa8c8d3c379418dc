#pragma once

#include <QPushButton>

// A push button that shows its icon alone once it has one, and its text while it has none. The
// text stays the button's text either way: the keyboard's mnemonics, screen readers and the
// tests find the button by it.
class LIconPushButton : public QPushButton {
    Q_OBJECT

public:
    explicit LIconPushButton(const QString& text, QWidget* pParent = nullptr);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
};
