#pragma once

#include <QWidget>

class QLineEdit;

// A horizontal level slider in decibels. The normal form has a small text box on its left that
// shows the level text and takes typed levels; the compact form has none and takes the keypad
// '+' and '-' itself. Every change the user makes is reported with Changed (the control's
// notification code 0x300); levels set by the program are not reported.
class LDBEdit : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTextBoxId = 100;
    static constexpr int kNotifyChanged = 0x300;

    explicit LDBEdit(QWidget* pParent = nullptr, bool bCompact = false);

    int Value() const { return nValue; }
    // Clamped to the range; repaints only the strip the thumb moved over.
    void SetValue(int nDB);
    void SetRange(int nMinimumDB, int nMaximumDB);
    int Minimum() const { return nMinimum; }
    int Maximum() const { return nMaximum; }
    // Null in the compact form.
    QLineEdit* TextBox() const { return pTextBox; }

    // Where the thumb of a level sits, and the level at a point of the track.
    int ThumbX(int nDB) const;
    int ValueAt(int x) const;

signals:
    void Changed(int nDB);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    QRect Track() const;
    bool OverThumb(int x) const;
    // A change by the user: taken over and reported when it differs.
    void TakeValue(int nDB);
    void EvTextEdited(const QString& text);
    void ShowText();

    QLineEdit* pTextBox = nullptr;
    int nValue = 0;
    int nMinimum = -36;
    int nMaximum = 12;
    bool bDragging = false;
};
