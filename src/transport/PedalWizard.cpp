/*
 * Tests whether the chosen pedal port opens and turns each failure into advice for the user. Also
 * runs the pedal-learning wizard as a state machine driven by the timer. Start records the idle
 * bit pattern, and each EvTimer feeds one scan to Step until every pedal is learnt. Close writes
 * the masks only after a complete run.
 */
#include "transport/PedalWizard.h"

#include <cerrno>

#include "platform/PedalDevices.h"
#include "runtime/SettingsDefaults.h"

namespace {

constexpr int kFirstTickMs = 200;
constexpr int kTickMs = 100;
// States 0 to 5 are a press and a release for each of up to three pedals; 6 means done.
constexpr int kLearnt = 6;

constexpr const char* kRelease = "Release the pedal.";

// The device is absent rather than refused: no such file, no such device, or no device behind the
// node.
bool Missing(int nErrno) {
    return nErrno == ENOENT || nErrno == ENODEV || nErrno == ENXIO;
}

std::string JoystickFailure(const PedalOpenError& error) {
    if (Missing(error.nErrno)) {
        return "The foot pedals are not connected correctly to the selected port.\n\r\n\r"
               "Check that you have selected the correct port and have plugged-in the cable "
               "from the foot pedals. If you have connected your cable to the correct port and "
               "continue to see this message, check that the system has found the pedals as a "
               "joystick: " +
               error.szDevice +
               " does not exist (it appears once the joystick driver, the kernel module joydev, "
               "has found them).\n\r\n\r"
               "If you have made your own hardware cable, check that you have connected pins 1, "
               "3 and 6.";
    }
    return "Hardware not detected or no driver installed.\n\r\n\r(1) Check that you may read "
           "the pedals' device: " +
           PedalOpenErrorText(error) +
           ". (2) Check that you have selected the correct port. (3) Check that you have "
           "plugged-in the cable from the foot pedals. (4) If you have made your own hardware "
           "cable, check that you have connected pins 1, 3 and 6.";
}

// Found but not readable: what the user must do to reach the pedals.
std::string AccessFailure(const std::string& szFirst, const PedalOpenError& error) {
    // For an absent device the first text stands alone; any other error appends its own
    // description.
    return Missing(error.nErrno) ? szFirst : szFirst + "\n\r\n\r" + PedalOpenErrorText(error);
}

std::string SerialFailure(int nPort) {
    PedalOpenError error;
    // The serial port is opened only to test it.
    const auto pSerial = OpenSerialPedals(PedalPortDevice(nPort), error);
    if (!pSerial) {
        return AccessFailure(
            "Unable to open COM port.\n\r\n\rThis means you have selected the wrong COM port and "
            "it is either being used for something else or is does not exist in your computer.",
            error);
    }
    if (!pSerial->StatusReadable()) {
        return "Unable to get port status - your COM port does not support hardware.";
    }
    return {};
}

}  // namespace

std::string PedalHardwareCheck(int nPort, const std::string& szDeviceName) {
    // A port of zero or below is rejected before anything is opened.
    if (nPort <= 0) {
        return "Invalid Port!";
    }
    // Ports from 4 up to just below kPedalPortKeyboard are serial and are tested by SerialFailure
    // instead.
    if (nPort >= 4 && nPort < kPedalPortKeyboard) {
        return SerialFailure(nPort);
    }
    PedalOpenError error;
    if (OpenPedalPort(nPort, szDeviceName, error)) {
        return {};
    }
    if (nPort == kPedalPortVec) {
        return AccessFailure("Unable to find VEC Infinity USB pedals.", error);
    }
    if (nPort == kPedalPortKeyboard) {
        return "Unable to find the keyboard pedal.\n\r\n\r" + PedalOpenErrorText(error);
    }
    return JoystickFailure(error);
}

PedalWizard::PedalWizard(PedalSource& pedals, TransportTimer& timer, PedalWizardView& view)
    : pedals(pedals), timer(timer), view(view) {}

void PedalWizard::Start() {
    pedals.Open();
    nState = 0;
    // The bits set now, while no pedal is touched, are the idle pattern that every later scan is
    // compared with.
    uIdle = pedals.Scan();
    // The masks start from the stored settings; with two pedals uMiddle is never learnt, so Close
    // writes its stored value back unchanged.
    uLeft = static_cast<uint16_t>(ReadSetting(kPedalsLeft));
    uRight = static_cast<uint16_t>(ReadSetting(kPedalsRight));
    uMiddle = static_cast<uint16_t>(ReadSetting(kPedalsMid));
    view.ShowPrompt("Press the rewind pedal.");
    timer.Start(kFirstTickMs);
}

void PedalWizard::EvTimer() {
    timer.Stop();
    Step(pedals.Scan());
    // Polling restarts only while learning continues, so it ends with the last release.
    if (nState == kLearnt) {
        view.Finish();
    } else {
        timer.Start(kTickMs);
    }
}

// Even states wait for pedal nState / 2 to go down, odd ones for every pedal to come up again.
void PedalWizard::Step(uint16_t uScan) {
    if (nState >= kLearnt) {
        return;
    }
    if (nState % 2 == 0) {
        uint16_t* const apMasks[] = {&uLeft, &uRight, &uMiddle};
        // Any scan other than idle counts as a press, and the mask keeps only the newly set bits;
        // e.g. idle 0x0001 and scan 0x0005 give 0x0004.
        if (uScan != uIdle) {
            *apMasks[nState / 2] = uScan & ~uIdle;
            Next(nState + 1, kRelease);
        }
        return;
    }
    // A release needs the scan to match the idle pattern exactly.
    if (uScan != uIdle) {
        return;
    }
    const bool bTwoPedals = pedals.Layout().nPedals == 2;
    // State 5 is the release after the third pedal; with two pedals, state 3 is the release after
    // the second.
    if (nState == 5 || (nState == 3 && bTwoPedals)) {
        nState = kLearnt;
    } else if (nState == 1) {
        Next(2, bTwoPedals ? "Press the play/forward pedal." : "Press the fast-forward pedal.");
    } else {
        Next(4, "Press the play pedal.");
    }
}

void PedalWizard::Next(int nNextState, const char* szPrompt) {
    nState = nNextState;
    view.ShowPrompt(szPrompt);
}

void PedalWizard::Close() {
    timer.Stop();
    pedals.Close();
    if (nState != kLearnt) {
        return;
    }
    WriteSetting(kPedalsLeft, uLeft);
    WriteSetting(kPedalsRight, uRight);
    WriteSetting(kPedalsMid, uMiddle);
}
