/*
 * Computes where each main-window control goes from plain sizes, without touching widgets, so
 * MainDialog::Layout only copies the rectangles out. MainLayoutCompute works bottom-up: it takes
 * off the status bar, then places the transport button row, the line of level, position and time
 * above it, the control group around both, the volume group to its right, and last the list and
 * typing pad in the space left above. Separate helpers rescale the divider on resize and fit the
 * saved window rectangle to the desktop.
 */
#include "app/MainLayout.h"

#include <algorithm>

namespace {

void PlaceTransportRow(MainLayout& layout, int nWidth, int nButtonPitch, int nRowTop,
                       int nRowHeight) {
    int x = 2;
    for (int i = 0; i < 6; ++i) {
        // A narrow window gives Stop whatever the other five leave over.
        int nPitch = (layout.bNarrow && i == 1) ? nWidth - 5 * nButtonPitch - 2 : nButtonPitch;
        // Each button is two pixels narrower than its pitch, leaving a two-pixel gap before the
        // next.
        layout.buttons[i] = QRect(x, nRowTop, nPitch - 2, nRowHeight);
        x += nPitch;
    }
}

void PlaceVolumeGroup(MainLayout& layout, int nWidth, int nButtonPitch, int nUnit) {
    const QRect& group = layout.controlGroup;
    // The volume group fills the width the seven-column grid leaves right of the six buttons. At
    // width 400 with f=52, the group starts at x=315 and is 83 wide.
    layout.volumeGroup =
        QRect(group.right() + 2, group.top(), nWidth - 6 * nButtonPitch - 5, group.height());
    int x = layout.volumeGroup.left() + 4;
    int cx = layout.volumeGroup.width() - 8;
    int y = group.top() + nUnit;
    layout.volume = QRect(x, y, cx, nUnit - 2);
    layout.speedLabel = QRect(x, y + nUnit, cx, nUnit - 2);
    layout.speed = QRect(x, y + 2 * nUnit, cx, nUnit - 2);
}

void PlaceUpperArea(MainLayout& layout, const MainLayoutInput& input, int nControlsTop) {
    int nTop = layout.bToolbar ? input.nToolbarHeight : 0;
    layout.bTypePad = input.bShowTypePad;
    if (!input.bShowTypePad) {
        layout.list = QRect(0, nTop, input.nWidth, nControlsTop - nTop);
        return;
    }
    int nLowest = layout.bCompact ? 15 : nTop + 35;
    // Clamped to at least nLowest and at most 20 above the controls; max is taken last, so nLowest
    // wins when the two cross. For example, with nTop 30 a stored 10 becomes 65.
    int d = std::max(std::min(input.nDividerY, nControlsTop - 20), nLowest);
    layout.nDividerY = d;
    // The list ends at d+1 and the pad starts at d+5; the pixels between form the strip the mouse
    // drags.
    layout.list = QRect(0, nTop, input.nWidth, d + 2 - nTop);
    layout.typePad = QRect(0, d + 5, input.nWidth, nControlsTop - d - 5);
}

}  // namespace

MainLayout MainLayoutCompute(const MainLayoutInput& input) {
    MainLayout layout;
    const int u = input.nUnit;
    const int nButtonHeight = u * 3 - 6;
    int nHeight = input.nHeight;
    layout.nDividerY = input.nDividerY;
    // A short window (under 250 with the pad, 180 without) drops the toolbar, status bar and list
    // header to keep room for the controls.
    layout.bCompact = nHeight < (input.bShowTypePad ? 250 : 180);
    layout.bListHeader = !layout.bCompact;
    layout.bToolbar = !layout.bCompact && input.bAnyButton;
    if (layout.bToolbar) {
        layout.toolbar = QRect(0, 0, input.nWidth, input.nToolbarHeight);
    }
    layout.bStatusBar = !layout.bCompact;
    if (layout.bStatusBar) {
        nHeight -= input.nStatusHeight;
        layout.status = QRect(0, nHeight, input.nWidth, input.nStatusHeight);
        layout.nStatusSplit = input.nWidth - 120;
    }
    layout.bNarrow = input.nWidth < 360;
    // Narrow windows split the width into six columns for the buttons alone; wider ones use seven,
    // the seventh for the volume group.
    int f = layout.bNarrow ? (input.nWidth - 4) / 6 : (input.nWidth - 32) / 7;

    int nRowTop = nHeight - 3 - nButtonHeight;
    PlaceTransportRow(layout, input.nWidth, f, nRowTop, nButtonHeight);
    int nLineTop = nRowTop - u;
    // Level spans Stop's column, position spans Start and Rewind, and time spans Fast forward and
    // End.
    layout.level = QRect(layout.buttons[1].left(), nLineTop, layout.buttons[1].width(), u - 2);
    layout.position = QRect(layout.buttons[2].left(), nLineTop, 2 * f - 2, u - 2);
    layout.time = QRect(layout.buttons[4].left(), nLineTop, 2 * f - 2, u - 2);
    int nControlsTop = nLineTop - u;
    layout.controlGroup =
        QRect(0, nControlsTop, layout.buttons[5].right() + 3, nHeight - nControlsTop);
    if (!layout.bNarrow) {
        PlaceVolumeGroup(layout, input.nWidth, f, u);
    }
    PlaceUpperArea(layout, input, nControlsTop);
    return layout;
}

int MainLayoutScaleDivider(int nDividerY, int nOldHeight, int nNewHeight) {
    if (nOldHeight <= 0) {
        return nDividerY;
    }
    // The product is taken in long long so that large heights do not overflow int; for example,
    // 300 at 600 scaled to 800 gives 400.
    return static_cast<int>(static_cast<long long>(nDividerY) * nNewHeight / nOldHeight);
}

QRect MainPlacementFit(const QRect& saved, const QRect& desktop) {
    int cx = std::min(saved.width(), desktop.width());
    int cy = std::min(saved.height(), desktop.height());
    int x = std::max(saved.x(), desktop.x());
    int y = std::max(saved.y(), desktop.y());
    // For example, saved (1800, 900, 400×300) on a 1920×1080 desktop moves to (1520, 780).
    x = std::min(x, desktop.x() + desktop.width() - cx);
    y = std::min(y, desktop.y() + desktop.height() - cy);
    return QRect(x, y, cx, cy);
}

QRect MainPlacementStored(const QRect& window, const QRect& desktop) {
    // Only the width changes; for example, x=1700 with width 400 is cut to width 220 on a desktop
    // ending at 1920.
    int nRight = std::min(window.x() + window.width(), desktop.x() + desktop.width());
    return QRect(window.x(), window.y(), nRight - window.x(), window.height());
}
