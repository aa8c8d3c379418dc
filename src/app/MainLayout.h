#pragma once

#include <QRect>

// Where the main window's controls go for a given client size, computed without the window.
struct MainLayoutInput {
    int nWidth = 0;   // client width
    int nHeight = 0;  // client height
    int nUnit = 0;    // height of 10 dialog units in pixels
    bool bShowTypePad = true;
    bool bAnyButton = true;  // the toolbar has a button to show
    int nToolbarHeight = 0;
    int nStatusHeight = 0;
    int nDividerY = 0;  // top of the typing-pad area, as stored
};

// Transport buttons in their row order: Play, Stop, Start, Rewind, Fast forward, End.
inline constexpr int kTransportButtonIds[6] = {201, 203, 211, 212, 213, 214};

struct MainLayout {
    bool bCompact = false;
    bool bNarrow = false;  // the volume group is hidden
    bool bToolbar = false;
    bool bStatusBar = false;
    bool bListHeader = true;
    bool bTypePad = true;
    int nDividerY = 0;     // clamped
    int nStatusSplit = 0;  // right edge of the status bar's first part
    QRect toolbar, status, list, typePad;
    QRect controlGroup, level, position, time;     // 200, 251, 253, 252
    QRect buttons[6];                              // kTransportButtonIds
    QRect volumeGroup, volume, speedLabel, speed;  // 270, 271, 280, 281
};

MainLayout MainLayoutCompute(const MainLayoutInput& input);

// The divider keeps its share of the window when the client height changes.
int MainLayoutScaleDivider(int nDividerY, int nOldHeight, int nNewHeight);

// The saved window rectangle pulled inside the desktop: no larger than it, its top-left corner
// not above or left of it, and moved back so that it ends inside it.
QRect MainPlacementFit(const QRect& saved, const QRect& desktop);
// The rectangle stored at shutdown: the right edge first reduced to the desktop's.
QRect MainPlacementStored(const QRect& window, const QRect& desktop);
