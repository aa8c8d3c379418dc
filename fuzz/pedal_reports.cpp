// The foot-pedal readers on arbitrary device input: joystick and evdev records fed whole and in
// pieces, VEC reports through a socket that keeps each report apart as hidraw does, and HID
// report descriptors. A record reader must reach the same state however its input was split,
// masks keep to the bits their device can set, and a scan with nothing new keeps the state.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/PedalDevices.h"
#include "platform/PedalHid.h"

namespace {

void Require(bool bHolds, const char* szPromise) {
    if (!bHolds) {
        std::fprintf(stderr, "broken: %s\n", szPromise);
        std::abort();
    }
}

int DevNull() {
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// ABS_X, ABS_Y, ABS_THROTTLE and ABS_RUDDER, as a joystick's axis map names them.
const std::vector<uint8_t> kAxisMap = {0x00, 0x01, 0x06, 0x07};
// Three keys out of order, and one beyond the sixteen a mask can hold is never there.
const std::vector<uint16_t> kKeys = {0x1e, 0x30, 0x2e};

void Fed(PedalStreamReader& reader, const uint8_t* p, size_t n, size_t nStep) {
    for (size_t i = 0; i < n; i += nStep) {
        reader.Take(p + i, std::min(nStep, n - i));
    }
}

void RecordReaders(const uint8_t* p, size_t n, size_t nStep) {
    JoystickPedalReader joyWhole(DevNull(), kAxisMap);
    JoystickPedalReader joySplit(DevNull(), kAxisMap);
    Fed(joyWhole, p, n, n);
    Fed(joySplit, p, n, nStep);
    Require(joyWhole.Mask() == joySplit.Mask(), "a joystick's state does not depend on reads");
    Require((joyWhole.Mask() & ~0x3ffu) == 0, "a joystick sets only buttons 1-4 and 3 axes");
    Require((joyWhole.Mask() & (joyWhole.Mask() >> 1) & 0x150u) == 0,
            "an axis is never in its lowest and highest third at once");

    KeyboardPedalReader keysWhole(DevNull(), kKeys);
    KeyboardPedalReader keysSplit(DevNull(), kKeys);
    Fed(keysWhole, p, n, n);
    Fed(keysSplit, p, n, nStep);
    Require(keysWhole.Mask() == keysSplit.Mask(), "a keyboard's state does not depend on reads");
    Require(keysWhole.Mask() <= 0x7, "three keys set three bits");
}

// Reports as length-prefixed pieces of the input, scanned in batches of as many as one scan
// reads, then a scan of nothing.
constexpr int kReportsPerScan = 16;

void VecReader(const uint8_t* p, size_t n, bool bNumbered) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        return;
    }
    VecPedalReader reader(fds[0], bNumbered);
    int nWritten = 0;
    for (size_t i = 0; i + 1 < n;) {
        const size_t nLength = std::min<size_t>(1 + p[i] % 64, n - i - 1);
        if (write(fds[1], p + i + 1, nLength) < 0) {
            break;
        }
        i += 1 + nLength;
        if (++nWritten % kReportsPerScan == 0) {
            reader.Scan();
        }
    }
    const uint16_t uMask = reader.Scan();
    Require(uMask <= 0xff, "VEC pedals report one byte");
    Require(reader.Scan() == uMask, "nothing new keeps the pedals as they were");
    close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t n) {
    if (n < 1) {
        return 0;
    }
    const size_t nStep = 1 + p[0] % 31;
    const bool bNumbered = (p[0] & 0x80) != 0;
    RecordReaders(p + 1, n - 1, nStep);
    VecReader(p + 1, n - 1, bNumbered);
    HidHasReportIds(p + 1, n - 1);
    return 0;
}
