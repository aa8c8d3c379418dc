#pragma once

#include <cstdint>
#include <string>

// Names the input devices as the settings number them.
class LSoundRecordDevice {
public:
    // "[Default Sound In]" for 0 or less, otherwise the product name of device n (empty when
    // there is no such device).
    static std::string GetText(int32_t iDevice);
    // How many input devices there are besides the default one.
    static int GetCount();
};
