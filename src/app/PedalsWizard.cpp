/*
 * Hosts the pedal-learning PedalWizard in a dialog: the dialog shows its prompts in a large label,
 * lends it a single-shot QTimer and turns its Finish into OK. Run checks the chosen port's
 * hardware before any dialog or pedal source exists. done closes the wizard's pedals on every
 * exit.
 */
#include "app/PedalsWizard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "runtime/DebugLog.h"

PedalsWizard::PedalsWizard(QWidget* pParent, std::unique_ptr<PedalSource> pPedals)
    : LDialog(pParent),
      pPedals(std::move(pPedals)),
      pPrompt(AddControl(this, kIdPrompt, new QLabel())),
      wizard(*this->pPedals, *this, *this) {
    setWindowTitle(QStringLiteral("Foot Pedals Setup Wizard"));
    pPrompt->setAlignment(Qt::AlignCenter);
    auto* pLine = new QFrame();
    pLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"));
    auto* pHelp = new QPushButton(QStringLiteral("Help"));
    BindButton(pCancel, kIdCancel);
    BindButton(pHelp, kIdHelp);
    auto* pButtons = new QHBoxLayout();
    pButtons->addStretch();
    pButtons->addWidget(pCancel);
    pButtons->addWidget(pHelp);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pPrompt, 1);
    pLayout->addWidget(pLine);
    pLayout->addLayout(pButtons);
    resize(DialogUnitsX(200), DialogUnitsY(63));
    timer.setSingleShot(true);
    // Single-shot, so each Start from the wizard yields one EvTimer.
    connect(&timer, &QTimer::timeout, this, [this] { wizard.EvTimer(); });
}

int PedalsWizard::Run(QWidget* pParent, const PedalChoice& choice) {
    // A failed check returns Rejected, the same result Cancel gives, without opening the pedals.
    const std::string szError = PedalHardwareCheck(choice.nPort, choice.szDevice);
    if (!szError.empty()) {
        QMessageBox::warning(pParent, QStringLiteral("Foot Pedal Hardware Error"),
                             QString::fromStdString(szError));
        return QDialog::Rejected;
    }
    PedalsWizard wizard(pParent, std::make_unique<FootPedalsControl>(choice));
    // The dialog lives on this stack frame, so exec returns only after done has closed the wizard.
    return wizard.exec();
}

// The prompt is read from across the room while the feet do the work.
void PedalsWizard::InitDialog() {
    QFont font = pPrompt->font();
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(18);
    font.setWeight(QFont::Normal);
    pPrompt->setFont(font);
    // Started after the font is set, so the first prompt already shows in it.
    wizard.Start();
}

void PedalsWizard::ShowPrompt(const std::string& szText) {
    pPrompt->setText(QString::fromStdString(szText));
}

void PedalsWizard::Finish() {
    // Deferred through the event loop, so accept, and the Close in done, run only after the
    // wizard's own call into Finish has returned.
    QTimer::singleShot(0, this, [this] { OnCommand(kIdOk); });
}

void PedalsWizard::OnCommand(int id) {
    switch (id) {
        case kIdOk:
            accept();
            break;
        case kIdCancel:
            reject();
            break;
        case kIdHelp:
            // The help pages are not part of this build yet.
            DebugTrace("PedalsWizard::OnCommand help context 106");
            break;
        default:
            break;
    }
}

// However the wizard closes, it lets go of the pedals; only a finished one keeps what it learnt.
void PedalsWizard::done(int nResult) {
    // Close comes before the base done, for OK, Cancel and the window's close alike.
    wizard.Close();
    LDialog::done(nResult);
}
