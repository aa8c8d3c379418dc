// The SG_IO drive layer where no CD drive is at hand: sense data in both formats, and device
// files that are missing or are no SCSI device.

#include "platform/ScsiDevice.h"

#include <gtest/gtest.h>

#include <fstream>

#include "runtime/TempFolder.h"

namespace {

TEST(ScsiDevice, SenseKeyCodeAndQualifierComeFromEitherFormat) {
    struct Case {
        std::vector<uint8_t> sense;
        uint8_t uKey, uAsc, uAscq;
    };
    const Case kCases[] = {
        // Fixed format, current and deferred errors (the valid bit set in the second).
        {{0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0x05}, 3, 0x11, 0x05},
        {{0xf1, 0, 0x25, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00}, 5, 0x24, 0x00},
        // Descriptor format.
        {{0x72, 0x02, 0x3a, 0x01, 0, 0, 0, 0}, 2, 0x3a, 0x01},
        // Too short for its format, of no known format, or none at all.
        {{0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11}, 0, 0, 0},
        {{0x7f, 0x02, 0x3a, 0x01}, 0, 0, 0},
        {{}, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.sense));
        LSCSIResult result;
        ParseSense(c.sense.data(), c.sense.size(), result);
        EXPECT_EQ(result.uSenseKey, c.uKey);
        EXPECT_EQ(result.uAsc, c.uAsc);
        EXPECT_EQ(result.uAscq, c.uAscq);
    }
}

TEST(ScsiDevice, AMissingDeviceDoesNotOpenAndAPlainFileTakesNoCommand) {
    TempFolder folder;
    EXPECT_EQ(OpenSgDevice(folder / "sr9"), nullptr);

    std::ofstream(folder / "sr0") << "not a drive";
    std::shared_ptr<LSCSIDevice> pFile = OpenSgDevice(folder / "sr0");
    ASSERT_NE(pFile, nullptr);
    const uint8_t kTestUnitReady[6] = {};
    uint8_t data[8] = {};
    EXPECT_FALSE(pFile->ExecuteDataIn(kTestUnitReady, 6, data, sizeof data).bDelivered);
}

TEST(ScsiDevice, TheSystemDrivesOpenOnlyWithinTheirCount) {
    LSCSIDrives& drives = SystemCDROMDrives();
    EXPECT_EQ(drives.Open(-1), nullptr);
    EXPECT_EQ(drives.Open(drives.Count()), nullptr);
}

}  // namespace
