/*
 * Binds the window's transport controls to a Transport, which it owns and which calls back through
 * this object as both its display and its timer. Buttons, menu commands, scroll bars, the volume
 * control and the single-shot speed timer forward into Transport handlers. The Transport paints
 * time, position, speed, levels and button state back through the Set and Enable methods. Stop,
 * start, end, spool releases, scroll-bar actions and menu commands other than play are followed by
 * the jumped handler, and checking play or enabling the buttons runs the state-changed handler.
 * The spool buttons can be held by the mouse or through HoldButton, and iHeldButton keeps a button
 * held by HoldButton from ending its spool on its own release signal.
 */
#include "app/TransportView.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <optional>

#include "app/LDBDisplay.h"
#include "app/LDBEdit.h"
#include "app/LDialog.h"
#include "app/MainCommands.h"

namespace {

// The six buttons that EnableButtons enables or disables together.
constexpr int kTransportButtonIds[] = {
    TransportView::kIdPlay,   TransportView::kIdStop,        TransportView::kIdStart,
    TransportView::kIdRewind, TransportView::kIdFastForward, TransportView::kIdEnd,
};

// Maps a slider action to the transport's scroll code; any other action, such as SliderNoAction,
// gives nullopt, and the bar's input is then dropped.
std::optional<TransportScroll> ScrollCode(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            return TransportScroll::LineRight;
        case QAbstractSlider::SliderSingleStepSub:
            return TransportScroll::LineLeft;
        case QAbstractSlider::SliderPageStepAdd:
            return TransportScroll::PageRight;
        case QAbstractSlider::SliderPageStepSub:
            return TransportScroll::PageLeft;
        case QAbstractSlider::SliderToMinimum:
            return TransportScroll::LeftEnd;
        case QAbstractSlider::SliderToMaximum:
            return TransportScroll::RightEnd;
        case QAbstractSlider::SliderMove:
            return TransportScroll::ThumbTrack;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Members are built in declaration order, so transport comes last and gets this object as both its
// display and its timer; the channels lambda only names transport, calling CmPlay when it is
// invoked.
TransportView::TransportView(LDialog& windowRef, TransportDevice& device)
    : window(windowRef),
      pLevels(new LDBDisplay()),
      pVolume(new LDBEdit()),
      pSpeedTimer(new QTimer(this)),
      channels([this] { transport.CmPlay(); }),
      transport(device, *this, *this) {
    window.ReplaceControl(kIdLevel, pLevels);
    window.ReplaceControl(kIdVolume, pVolume);
    pVolume->setToolTip(QStringLiteral("Playback volume"));
    connect(pVolume, &LDBEdit::Changed, this, [this] { transport.EvVolumeChange(); });
    // Single-shot: each Start arms one timeout, and EvSpeedTimer runs once for it unless Stop
    // comes first.
    pSpeedTimer->setSingleShot(true);
    connect(pSpeedTimer, &QTimer::timeout, this, [this] { transport.EvSpeedTimer(); });
    ConnectButtons();
    ConnectScrollBar(kIdPosition, &Transport::EvScrollTime);
    ConnectScrollBar(kIdSpeed, &Transport::EvScrollSpeed);
    // Init runs after the controls are replaced and connected, so whatever it paints back reaches
    // the final widgets.
    transport.Init();
}

TransportView::~TransportView() {
    // The destructor body runs before any member is destroyed, so transport is still alive while
    // the channels window closes.
    channels.Close();
}

template <class T>
T* TransportView::Widget(int id) const {
    return window.ControlAs<T>(id);
}

void TransportView::ConnectButtons() {
    QPushButton* pPlay = Widget<QPushButton>(kIdPlay);
    pPlay->setCheckable(true);
    // The click toggles the button by itself; what counts is whether the device plays.
    connect(pPlay, &QPushButton::clicked, this, [this, pPlay] {
        transport.CmPlay();
        pPlay->setChecked(transport.IsPlaying());
    });
    const std::pair<int, void (Transport::*)()> clicks[] = {{kIdStop, &Transport::CmStop},
                                                            {kIdStart, &Transport::CmStart},
                                                            {kIdEnd, &Transport::CmEnd}};
    for (const auto& click : clicks) {
        connect(Widget<QPushButton>(click.first), &QPushButton::clicked, this,
                [this, handler = click.second] {
                    (transport.*handler)();
                    // Each of these moves the position, so the jumped handler follows the
                    // transport call.
                    EvJumped();
                });
    }
    // Holding rewind or fast forward keeps the spool going; letting go ends it. A button held
    // by a key, hotkey or pedal lets go only when that is released: a button loses its down
    // state, and says so, when it loses the focus, as it does while a global key grab is active.
    for (const int id : {kIdRewind, kIdFastForward}) {
        QPushButton* pButton = Widget<QPushButton>(id);
        connect(pButton, &QPushButton::pressed, this, [this, id] { EvSpoolPressed(id); });
        connect(pButton, &QPushButton::released, this, [this, id] {
            // While HoldButton holds this button, a release that Qt reports, such as on focus
            // loss, is ignored; HoldButton's own up ends the spool instead.
            if (iHeldButton != id) {
                EvSpoolReleased();
            }
        });
    }
}

void TransportView::EvSpoolPressed(int id) {
    // Any id other than kIdRewind spools forward.
    if (id == kIdRewind) {
        transport.CmBack();
    } else {
        transport.CmFwd();
    }
}

void TransportView::EvSpoolReleased() {
    // Ending a spool leaves the position moved, hence the jump notice.
    transport.CmBackFwdStop();
    EvJumped();
}

void TransportView::ConnectScrollBar(int id, void (Transport::*handler)(TransportScroll, int)) {
    QScrollBar* pBar = Widget<QScrollBar>(id);
    connect(pBar, &QAbstractSlider::actionTriggered, this, [this, pBar, handler](int action) {
        // When actionTriggered fires, sliderPosition already holds the position the action
        // proposes while value still holds the old one; the transport is given the proposal.
        const std::optional<TransportScroll> code = ScrollCode(action);
        if (!code) {
            return;
        }
        (transport.*handler)(*code, pBar->sliderPosition());
        EvJumped();
        // The bar shows what the transport made of the input, not the step the bar took.
        pBar->setSliderPosition(pBar->value());
    });
}

bool TransportView::OnCommand(int id) {
    using Command = void (Transport::*)();
    // A fixed table of menu ids; an unmatched id calls nothing and returns false.
    const std::pair<int, Command> commands[] = {
        {kCmPlay, static_cast<Command>(&Transport::CmPlay)},
        {kCmStop, &Transport::CmStop},
        {kCmStart, &Transport::CmStart},
        {kCmRewind, &Transport::CmBack},
        {kCmFastForward, &Transport::CmFwd},
        {kCmEnd, &Transport::CmEnd},
        {kCmPlayReal, &Transport::CmPlayReal},
        {kCmPlaySlow, &Transport::CmPlaySlow},
        {kCmPlayFast, &Transport::CmPlayFast},
    };
    for (const auto& [commandId, handler] : commands) {
        if (commandId == id) {
            (transport.*handler)();
            // Play toggles playback without moving the position, so it alone skips the jump
            // notice.
            if (id != kCmPlay) {
                EvJumped();
            }
            return true;
        }
    }
    return false;
}

void TransportView::HoldButton(int id, bool bDown) {
    Widget<QPushButton>(id)->setDown(bDown);
    // Recorded before the spool starts or ends, so the button's own released signal is ignored
    // while it is held; letting go clears it to 0.
    iHeldButton = bDown ? id : 0;
    if (bDown) {
        EvSpoolPressed(id);
    } else {
        EvSpoolReleased();
    }
}

void TransportView::SetWarningHandler(
    std::function<void(const std::string&, const std::string&)> handler) {
    warningHandler = std::move(handler);
}

void TransportView::SetChangeHandlers(std::function<void()> stateChanged,
                                      std::function<void()> jumped) {
    stateChangedHandler = std::move(stateChanged);
    jumpedHandler = std::move(jumped);
}

void TransportView::EvStateChanged() const {
    // With no handler set, no notice is given.
    if (stateChangedHandler) {
        stateChangedHandler();
    }
}

void TransportView::EvJumped() const {
    if (jumpedHandler) {
        jumpedHandler();
    }
}

void TransportView::SetTimeText(const std::string& szText) {
    Widget<QLabel>(kIdTime)->setText(QString::fromStdString(szText));
}

void TransportView::SetPositionScroll(int nPercent) {
    Widget<QScrollBar>(kIdPosition)->setValue(nPercent);
}

void TransportView::SetTitle(const std::string& szTitle) {
    window.setWindowTitle(QString::fromStdString(szTitle));
}

void TransportView::SetSpeedLabel(const std::string& szText) {
    Widget<QLabel>(kIdSpeedLabel)->setText(QString::fromStdString(szText));
}

void TransportView::SetSpeedScroll(int nValue) {
    Widget<QScrollBar>(kIdSpeed)->setValue(nValue);
}

void TransportView::SetPlayChecked(bool bChecked) {
    Widget<QPushButton>(kIdPlay)->setChecked(bChecked);
    // Every play-state change is reported, whether checked or not.
    EvStateChanged();
}

void TransportView::EnableLevels(bool bEnable) {
    pLevels->setEnabled(bEnable);
}

void TransportView::SetLevels(const LSoundLevels& levels) {
    // Only the first nCount entries are shown; nCount must not exceed the size of iLevel.
    pLevels->SetLevels(
        std::vector<int8_t>(levels.iLevel.begin(), levels.iLevel.begin() + levels.nCount));
}

void TransportView::EnableButtons(bool bEnable) {
    for (int id : kTransportButtonIds) {
        Widget<QPushButton>(id)->setEnabled(bEnable);
    }
    EvStateChanged();
}

int TransportView::VolumeDB() {
    return pVolume->Value();
}

void TransportView::SetVolumeDB(int nLevelDB) {
    pVolume->SetValue(nLevelDB);
}

void TransportView::ShowChannels(int nChannels) {
    channels.Display(&window, nChannels);
}

void TransportView::CloseChannels() {
    channels.Close();
}

const LChannelSettings& TransportView::ChannelSettings() {
    return channels.Slots();
}

void TransportView::ShowWarning(const std::string& szText, const std::string& szCaption) {
    if (warningHandler) {
        warningHandler(szText, szCaption);
        return;
    }
    QMessageBox::warning(&window, QString::fromStdString(szCaption),
                         QString::fromStdString(szText));
}

void TransportView::Start(int nMilliseconds) {
    // QTimer restarts the wait when the timer is already running.
    pSpeedTimer->start(nMilliseconds);
}

void TransportView::Stop() {
    pSpeedTimer->stop();
}
