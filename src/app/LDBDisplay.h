#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

// A level meter: one horizontal row per channel on a scale from -36 dB (left edge) to +12 dB
// (right edge). A row is green up to its level or 0 dB, whichever is lower, red from 0 dB up to
// a positive level, and black beyond; a disabled or empty meter is grey.
class LDBDisplay : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFloorDB = -36;
    static constexpr int kCeilingDB = 12;

    explicit LDBDisplay(QWidget* pParent = nullptr);

    // One level per row; only rows whose level changed are repainted, all of them when the
    // row count changes.
    void SetLevels(const std::vector<int8_t>& newLevels);
    const std::vector<int8_t>& Levels() const { return levels; }

    // Where a row of nWidth pixels turns from green to red and from red to black.
    struct RowFill {
        int nGreenEnd;
        int nRedEnd;
    };
    static RowFill Fill(int nDB, int nWidth);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QRect RowRect(int iRow) const;

    std::vector<int8_t> levels;
};
