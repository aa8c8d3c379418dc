#pragma once

#include <memory>
#include <string>

#include "platform/PedalDevices.h"
#include "platform/PedalSource.h"
#include "runtime/SettingsDefaults.h"

// The name of the keyboard-type pedal (port 12), as its input device calls itself.
inline constexpr StringSetting kPedalsDevice{"settings", "pedalsdevice", ""};

// The pedals of the port the settings choose ("pedalsport"), with the layout they give.
class FootPedalsControl : public PedalSource {
public:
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
    PedalLayout layout;
    int nPort = 0;
    std::unique_ptr<PedalReader> pReader;
    PedalOpenError error;
};
