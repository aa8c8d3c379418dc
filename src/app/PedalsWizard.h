#pragma once

#include <QTimer>
#include <memory>

#include "app/LDialog.h"
#include "platform/FootPedalsControl.h"
#include "platform/PedalSource.h"
#include "transport/PedalWizard.h"

class QLabel;

// "Foot Pedals Setup Wizard": asks for each pedal in turn and learns its bits from the pedals
// themselves; the settings page opens it while the window's own pedals are closed.
class PedalsWizard : public LDialog, public PedalWizardView, public TransportTimer {
    Q_OBJECT

public:
    enum { kIdOk = 1, kIdCancel = 2, kIdHelp = 9, kIdPrompt = 101 };

    PedalsWizard(QWidget* pParent, std::unique_ptr<PedalSource> pPedals);

    // Checks the chosen port and, when its pedals can be read, runs the wizard on them; a failed
    // check is shown as "Foot Pedal Hardware Error" instead.
    static int Run(QWidget* pParent, const PedalChoice& choice);

    const PedalWizard& Logic() const { return wizard; }

    // PedalWizardView
    void ShowPrompt(const std::string& szText) override;
    void Finish() override;
    // TransportTimer (timer 1)
    void Start(int nMilliseconds) override { timer.start(nMilliseconds); }
    void Stop() override { timer.stop(); }

    void done(int nResult) override;

protected:
    void InitDialog() override;
    void OnCommand(int id) override;

private:
    std::unique_ptr<PedalSource> pPedals;
    QLabel* pPrompt;
    QTimer timer;
    PedalWizard wizard;
};
