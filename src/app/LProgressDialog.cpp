/*
 * Shows a small modeless progress window while a derived class's Process runs on the same thread,
 * and answers the progress, stop and wait calls that Process makes. LProgressWindow only builds
 * and places the controls, and it turns Cancel or Escape into EvCancel, which clears pWindow. A
 * null pWindow is the one sign of a stop that the other methods read. Waits run a nested event
 * loop that EvCancel can quit early.
 */
#include "app/LProgressDialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include "runtime/DebugLog.h"

namespace {

// SetText reaches the two text lines as kLine0 plus 0 or 1, so kLine1 must stay kLine0 + 1.
enum : int { kLine0 = 100, kLine1 = 101, kProgress = 102, kIcon = 103, kProduct = 104 };
enum : int { kCancel = 2 };

// The window's template in dialog units: x, y, width, height.
struct ControlPlace {
    int id, x, y, cx, cy;
};
constexpr ControlPlace kPlaces[] = {
    {kIcon, 4, 3, 24, 24},       {kLine0, 32, 6, 164, 8},    {kLine1, 32, 14, 164, 8},
    {kProgress, 4, 28, 192, 11}, {kProduct, 4, 42, 132, 16}, {kCancel, 136, 44, 60, 14},
};

QLabel* AddLabel(LDialog* pDialog, int id, const QString& szText) {
    QLabel* pLabel = new QLabel(szText, pDialog);
    LDialog::SetControlId(pLabel, id);
    return pLabel;
}

}  // namespace

LProgressWindow::LProgressWindow(LProgressDialog* pOwner, QWidget* pParent)
    : LDialog(pParent), pOwner(pOwner) {
    QLabel* pIcon = AddLabel(this, kIcon, QString());
    pIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    AddLabel(this, kLine0, QString());
    AddLabel(this, kLine1, QString());
    AddLabel(this, kProduct, QStringLiteral("Orvanta"));
    QProgressBar* pProgress = new QProgressBar(this);
    SetControlId(pProgress, kProgress);
    pProgress->setRange(0, 100);
    pProgress->setValue(0);
    pProgress->setTextVisible(false);
    BindButton(new QPushButton(QStringLiteral("Cancel"), this), kCancel);
    setFixedSize(DialogUnitsX(200), DialogUnitsY(63));
}

void LProgressWindow::Layout() {
    for (const ControlPlace& place : kPlaces) {
        Control(place.id)->setGeometry(DialogUnitsX(place.x), DialogUnitsY(place.y),
                                       DialogUnitsX(place.cx), DialogUnitsY(place.cy));
    }
}

void LProgressWindow::OnCommand(int id) {
    if (id == kCancel) {
        reject();
    }
}

// Cancel and Escape: the window goes at once; that is the stop request.
void LProgressWindow::reject() {
    hide();
    if (pOwner) {
        pOwner->EvCancel();
        // Cleared so that a later reject, such as Escape after Cancel, does not call EvCancel a
        // second time.
        pOwner = nullptr;
    }
    // Deferred, since reject runs inside this window's own event handling.
    deleteLater();
}

LProgressDialog::LProgressDialog(const QString& szTitle) : szTitle(szTitle) {}

LProgressDialog::~LProgressDialog() {
    delete pWindow;
}

LDialog* LProgressDialog::Window() const {
    return pWindow;
}

bool LProgressDialog::Run(QWidget* pParent) {
    // A second Run while a window is open is refused before anything is disabled.
    if (pWindow) {
        DebugTrace("LProgressDialog::Open Called when already open!");
        return false;
    }
    pWindow = new LProgressWindow(this, pParent);
    pWindow->setWindowTitle(szTitle);
    if (pParent) {
        pParent->setEnabled(false);
        // A child window inherits the owner's disabled state; Cancel must stay usable.
        pWindow->setEnabled(true);
    }
    pWindow->show();
    // Runs synchronously; the window answers input only while Process pumps events through
    // IsStopped and the waits.
    bool bRan = Process();
    if (pParent) {
        pParent->setEnabled(true);
        pParent->activateWindow();
        pParent->setFocus();
    }
    // After a cancel pWindow is already null, so this deletes nothing and the window's own
    // deleteLater removes it.
    delete pWindow;
    return bRan;
}

void LProgressDialog::EvCancel() {
    // Clearing pWindow is the stop that IsStopped and WaitForHandle read; quitting a running wait
    // ends it before its timeout.
    pWindow = nullptr;
    if (pWaitLoop) {
        pWaitLoop->quit();
    }
}

void LProgressDialog::SetText(const std::string& text, int line) {
    if (!pWindow || line < 0 || line > 1) {
        return;
    }
    QLabel* pLabel = pWindow->ControlAs<QLabel>(kLine0 + line);
    pLabel->setText(QString::fromStdString(text));
}

void LProgressDialog::SetProgress(double fraction) {
    if (pWindow) {
        // For example 0.456 gives 45, because the cast truncates.
        pWindow->ControlAs<QProgressBar>(kProgress)->setValue(static_cast<int>(fraction * 100));
    }
}

bool LProgressDialog::IsStopped() {
    // Delivers pending input, such as a Cancel click, before the check.
    QCoreApplication::processEvents();
    return !pWindow;
}

int LProgressDialog::Wait(int milliseconds) {
    return WaitForHandle(-1, milliseconds) == LPROCESS_STOPPED ? 1 : 0;
}

int LProgressDialog::WaitForHandle(int fd, int milliseconds) {
    if (IsStopped()) {
        return LPROCESS_STOPPED;
    }
    QEventLoop loop;
    bool bSignalled = false;
    // With the loop as context, the timer is dropped if the loop is gone before it fires.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    std::unique_ptr<QSocketNotifier> pNotifier;
    if (fd >= 0) {
        pNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(pNotifier.get(), &QSocketNotifier::activated, &loop, [&] {
            bSignalled = true;
            loop.quit();
        });
    }
    pWaitLoop = &loop;
    loop.exec();
    pWaitLoop = nullptr;
    if (bSignalled) {
        return LPROCESS_SUCCEEDED;
    }
    // When the handle did not become readable, the loop ended either by timeout while the window
    // is still open, or by EvCancel.
    return pWindow ? LPROCESS_FAILED : LPROCESS_STOPPED;
}

void LProgressDialog::SetError(const std::string& text) {
    QMessageBox::warning(pWindow, QStringLiteral("Error"), QString::fromStdString(text));
}
