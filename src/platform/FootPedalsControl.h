#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/PedalDevices.h"
#include "platform/PedalSource.h"
#include "runtime/SettingsDefaults.h"

// A pedal port, the input device name of a keyboard-type pedal and the number of pedals.
struct PedalChoice {
    int nPort = 0;
    std::string szDevice;
    int nPedals = 3;

    // "pedalsport", "pedalsdevice" and "pedalsno".
    static PedalChoice Stored();
};

// The pedals of one port, with the layout the settings and the choice give.
class FootPedalsControl : public PedalSource {
public:
    // The stored choice, and nothing while pedal control is off.
    FootPedalsControl() = default;
    // This choice whether pedal control is on or off: the wizard learns the pedals the typist
    // has just picked, before the settings hold them.
    explicit FootPedalsControl(PedalChoice choice) : chosen(std::move(choice)) {}

    bool Open() override;
    void Close() override;
    uint16_t Scan() override;
    const PedalLayout& Layout() const override { return layout; }
    // VEC pedals that are missing or that the user may not read are reported each time the
    // pedals open.
    PedalNotice Notice() const override;

    // Why the port did not open at the last Open; an empty device when it did.
    const PedalOpenError& Error() const { return error; }

private:
    std::optional<PedalChoice> chosen;
    PedalLayout layout;
    int nPort = 0;
    std::unique_ptr<PedalReader> pReader;
    PedalOpenError error;
};
