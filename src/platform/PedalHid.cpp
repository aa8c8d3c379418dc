#include "platform/PedalHid.h"

#include <hidapi/hidapi.h>

namespace {

constexpr uint8_t kLongItem = 0xfe;
constexpr uint8_t kReportIdTag = 0x84;  // global item "Report ID", size bits masked off

}  // namespace

std::string FindVecPedals() {
    if (hid_init() != 0) {
        return {};
    }
    hid_device_info* pDevices = hid_enumerate(kVecPedalsVendor, kVecPedalsProduct);
    std::string szPath = pDevices && pDevices->path ? pDevices->path : "";
    hid_free_enumeration(pDevices);
    return szPath;
}

// Short items carry 0, 1, 2 or 4 data bytes (size code 3 means 4); a long item gives its own
// data size in its second byte.
bool HidHasReportIds(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        const uint8_t uPrefix = p[i];
        if (uPrefix == kLongItem) {
            i += 3 + (i + 1 < n ? p[i + 1] : 0);
            continue;
        }
        if ((uPrefix & 0xfc) == kReportIdTag) {
            return true;
        }
        const size_t nData = (uPrefix & 3) == 3 ? 4 : (uPrefix & 3);
        i += 1 + nData;
    }
    return false;
}
