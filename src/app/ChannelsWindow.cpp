/*
 * Builds the floating Channels window and keeps the per-channel on/off and level settings that it
 * edits. For channel i, ChannelsDialog creates a checkbox with id 2i and a dB edit with id 2i+1,
 * seeded from the slots, and finds them again by those ids. LMCDisp owns channelSlots and a
 * QPointer to the window. Display opens or rebuilds the window, and each Changed signal runs
 * ReadBack, which copies every row into the slots and then posts onChange.
 */
#include "app/ChannelsWindow.h"

#include <QCheckBox>
#include <QTimer>
#include <algorithm>

#include "app/LDBEdit.h"
#include "runtime/DebugLog.h"

namespace {

constexpr int kWidth = 120;
// The window is one row taller than its rows: 4 channels give 100 pixels.
constexpr int kRowPitch = 20;
// The window's top sits this many pixels below the parent's top.
constexpr int kTopOffset = 50;

}  // namespace

ChannelsDialog::ChannelsDialog(QWidget* pParent, int nChannels,
                               const LChannelSettings& channelSlots)
    : LDialog(pParent), nCount(nChannels) {
    setWindowTitle(QStringLiteral("Channels"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing deletes the window, and the QPointer in LMCDisp then turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window appears without taking focus from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    for (int i = 0; i < nCount; ++i) {
        QCheckBox* pBox = new QCheckBox(QString::number(i), this);
        SetControlId(pBox, 2 * i);
        // Slots are indexed by channel; Display clamps nCount to 1..kMaxRows.
        pBox->setChecked(channelSlots[static_cast<size_t>(i)].bOn);
        connect(pBox, &QCheckBox::clicked, this, &ChannelsDialog::Changed);
        LDBEdit* pLevel = new LDBEdit(this);
        SetControlId(pLevel, 2 * i + 1);
        pLevel->SetValue(channelSlots[static_cast<size_t>(i)].nDB);
        connect(pLevel, &LDBEdit::Changed, this, &ChannelsDialog::Changed);
    }
    resize(kWidth, nCount * kRowPitch + kRowPitch);
}

QCheckBox* ChannelsDialog::OnBox(int i) const {
    return ControlAs<QCheckBox>(2 * i);
}

LDBEdit* ChannelsDialog::Level(int i) const {
    return ControlAs<LDBEdit>(2 * i + 1);
}

// Rows are spread evenly over the client height less 4 pixels, starting 2 pixels down.
void ChannelsDialog::Layout() {
    for (int i = 0; i < nCount; ++i) {
        // For example, a height of 100 with 4 rows gives y = 2, 26, 50 and 74.
        const int y = 2 + i * (height() - 4) / nCount;
        OnBox(i)->setGeometry(2, y, 24, 16);
        // The level starts at x 28 and fills the rest of the width, leaving a 2-pixel margin on
        // the right.
        Level(i)->setGeometry(28, y, width() - 30, 16);
    }
}

LMCDisp::LMCDisp(std::function<void()> onChangeFn) : onChange(std::move(onChangeFn)) {}

LMCDisp::~LMCDisp() {
    Close();
}

void LMCDisp::Display(QWidget* pParent, int nChannels) {
    // For example, 0 becomes 1 and 20 becomes 15.
    nChannels = std::clamp(nChannels, 1, kMaxRows);
    // When the count is the same, the open window keeps its values and its position.
    if (pWindow && pWindow->Count() == nChannels) {
        return;
    }
    Close();
    // The new rows start from the slots, so values read back from the previous window carry over.
    pWindow = new ChannelsDialog(pParent, nChannels, channelSlots);
    // The window is the connection's context, so the connection goes away with the window.
    QObject::connect(pWindow, &ChannelsDialog::Changed, pWindow, [this] { ReadBack(); });
    // Shown first: the frame's width is known only then.
    pWindow->show();
    if (pParent) {
        const QRect parent = pParent->frameGeometry();
        // For example, a parent whose right edge is 800 and a frame 130 wide give x = 671,
        // aligning the right edges.
        pWindow->move(parent.right() + 1 - pWindow->frameGeometry().width(),
                      parent.top() + kTopOffset);
    }
}

void LMCDisp::Close() {
    // After the window has closed itself the QPointer is null, and deleting null does nothing.
    delete pWindow.data();
}

bool LMCDisp::GetOn(int i) const {
    if (i < 0 || i >= static_cast<int>(channelSlots.size())) {
        DebugTrace("LMCDisp::GetOn index %d out of range", i);
        return false;
    }
    return channelSlots[static_cast<size_t>(i)].bOn;
}

int LMCDisp::GetDB(int i) const {
    if (i < 0 || i >= static_cast<int>(channelSlots.size())) {
        DebugTrace("LMCDisp::GetDB index %d out of range", i);
        // An index outside the slots answers -127 as its level.
        return -127;
    }
    return channelSlots[static_cast<size_t>(i)].nDB;
}

void LMCDisp::ReadBack() {
    for (int i = 0; i < pWindow->Count(); ++i) {
        LChannelSetting& slot = channelSlots[static_cast<size_t>(i)];
        slot.bOn = pWindow->OnBox(i)->isChecked();
        // The value is narrowed to int8_t, the type the slots store.
        slot.nDB = static_cast<int8_t>(pWindow->Level(i)->Value());
    }
    // Posted: the owner rebuilds the chain after the window has finished with the event.
    QTimer::singleShot(0, pWindow, [this] { onChange(); });
}
