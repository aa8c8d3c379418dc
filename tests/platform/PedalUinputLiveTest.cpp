// A virtual keyboard-type pedal made through uinput, read back through evdev as the window
// reads a real one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/PedalDevices.h"

namespace {

constexpr const char* kName = "Orvanta Test Pedal";

// Makes a pedal the kernel sees as a USB keyboard with only the keys F13, F14 and F15, named kName
// so that OpenKeyboardPedals can find it by name. bCreated is true only when both UI_DEV_SETUP and
// UI_DEV_CREATE succeed, so the destructor destroys only a device that exists but closes any
// descriptor that opened.
class VirtualPedal {
public:
    VirtualPedal() {
        fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        ioctl(fd, UI_SET_EVBIT, EV_KEY);
        for (const int key : {KEY_F13, KEY_F14, KEY_F15}) {
            ioctl(fd, UI_SET_KEYBIT, key);
        }
        uinput_setup setup{};
        setup.id.bustype = BUS_USB;
        // The zero-initialised setup keeps its last byte as the terminator, since at most size
        // minus one bytes are copied.
        std::strncpy(setup.name, kName, sizeof setup.name - 1);
        bCreated = ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0;
    }
    ~VirtualPedal() {
        if (bCreated) {
            ioctl(fd, UI_DEV_DESTROY);
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    bool Created() const { return bCreated; }
    // Each key change is followed by SYN_REPORT, because evdev readers take events as frames that
    // a report ends.
    void Key(int key, int value) {
        Emit(EV_KEY, key, value);
        Emit(EV_SYN, SYN_REPORT, 0);
    }

private:
    void Emit(int type, int code, int value) {
        input_event event{};
        event.type = static_cast<uint16_t>(type);
        event.code = static_cast<uint16_t>(code);
        event.value = value;
        // A failed ASSERT here leaves only Emit, not the test that called it.
        ASSERT_EQ(write(fd, &event, sizeof event), static_cast<ssize_t>(sizeof event));
    }
    int fd = -1;
    bool bCreated = false;
};

// Polls as the window would, for at most two seconds.
uint16_t ScanUntil(PedalReader& reader, uint16_t uWanted) {
    // Forty tries 50 ms apart make the two seconds; the last mask is returned even when it is not
    // the wanted one, so the test's EXPECT shows what was read.
    uint16_t uMask = reader.Scan();
    for (int i = 0; i < 40 && uMask != uWanted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        uMask = reader.Scan();
    }
    return uMask;
}

TEST(PedalUinputLiveTest, VirtualKeyboardPedalIsGrabbedAndRead) {
    if (access("/dev/uinput", W_OK) != 0) {
        GTEST_SKIP() << "no writable /dev/uinput here (" << std::strerror(errno)
                     << "): the uinput module is not loaded or the device is not passed in";
    }
    VirtualPedal pedal;
    ASSERT_TRUE(pedal.Created());
    PedalOpenError error;
    std::unique_ptr<PedalReader> pReader;
    // The device just created may not be found at once, so the open is retried up to 40 times, 50
    // ms apart.
    for (int i = 0; i < 40 && !pReader; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pReader = OpenKeyboardPedals(kName, error);
    }
    ASSERT_TRUE(pReader) << PedalOpenErrorText(error);
    // The grab keeps the keys from every other reader, this program included.
    PedalOpenError second;
    EXPECT_FALSE(OpenKeyboardPedals(kName, second));
    EXPECT_EQ(second.nErrno, EBUSY);

    // The reader's bits follow key code order, F13 first: F14 alone is 0x2, F13 added gives 0x3,
    // and releasing both gives 0.
    pedal.Key(KEY_F14, 1);
    EXPECT_EQ(ScanUntil(*pReader, 0x2), 0x2);
    pedal.Key(KEY_F13, 1);
    EXPECT_EQ(ScanUntil(*pReader, 0x3), 0x3);
    pedal.Key(KEY_F14, 0);
    pedal.Key(KEY_F13, 0);
    EXPECT_EQ(ScanUntil(*pReader, 0x0), 0x0);
}

}  // namespace
