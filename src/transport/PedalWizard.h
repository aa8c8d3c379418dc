#pragma once

#include <cstdint>
#include <string>

#include "platform/PedalSource.h"
#include "transport/TransportInterfaces.h"

// Tries the port the settings choose before the wizard learns the pedals on it: empty when the
// pedals can be read, else the text for the "Foot Pedal Hardware Error" box.
std::string PedalHardwareCheck(int nPort, const std::string& szDeviceName);

// What the wizard's window shows and does.
class PedalWizardView {
public:
    virtual ~PedalWizardView() = default;
    virtual void ShowPrompt(const std::string& szText) = 0;
    // Every pedal is learnt: the window closes as with OK.
    virtual void Finish() = 0;
};

// Learns which bits the pedals set: the rewind pedal, then the fast-forward (or, with two
// pedals, the play/forward) pedal, then with three pedals the play pedal, each pressed and let
// go. Bits set while no pedal is pressed are never taken for a pedal. The timer polls 200 ms
// after Start and every 100 ms after that. Only a wizard that learnt every pedal writes the
// masks, when it closes.
class PedalWizard {
public:
    PedalWizard(PedalSource& pedals, TransportTimer& timer, PedalWizardView& view);

    void Start();
    void EvTimer();
    void Close();

    int State() const { return nState; }
    uint16_t Left() const { return uLeft; }
    uint16_t Right() const { return uRight; }
    uint16_t Middle() const { return uMiddle; }

private:
    void Step(uint16_t uScan);
    void Next(int nNextState, const char* szPrompt);

    PedalSource& pedals;
    TransportTimer& timer;
    PedalWizardView& view;
    int nState = 0;
    uint16_t uIdle = 0;
    uint16_t uLeft = 0;
    uint16_t uRight = 0;
    uint16_t uMiddle = 0;
};
