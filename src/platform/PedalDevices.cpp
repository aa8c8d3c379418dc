/*
 * Opens pedal devices of several kinds and turns what they report into a 16-bit mask on each Scan.
 * OpenPedalPort maps a port number to a joystick, hidraw, evdev or serial opener. Each opener
 * opens its device without blocking and wraps the descriptor in a reader that owns it. Stream
 * readers read up to 16 times per Scan, pass the bytes to Take, call EndOfScan and return Mask;
 * record readers rejoin fixed-size records split across reads before TakeRecord sees them. Serial
 * readers instead sample the modem-status lines. On failure an opener returns null and fills a
 * PedalOpenError, which PedalOpenErrorText turns into a message.
 */
#include "platform/PedalDevices.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/PedalHid.h"

namespace {

// Enough for every report a pedal sends between two polls, and no endless loop on a device
// that floods.
constexpr int kReadsPerScan = 16;
// Bounds the joystick driver's axis values; TakeAxis splits -kAxisMax..kAxisMax into thirds.
constexpr int kAxisMax = 32767;

// errno is stored right after open, before another call can change it, together with the path that
// failed.
int OpenDevice(const std::string& szPath, int flags, PedalOpenError& error) {
    const int fd = open(szPath.c_str(), flags | O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = {szPath, errno};
    }
    return fd;
}

// Axis 0 is X, 1 is Y, 2 is the rudder (the throttle-style third axis of game pedals).
int AxisSlot(uint8_t uCode) {
    switch (uCode) {
        case ABS_X:
            return 0;
        case ABS_Y:
            return 1;
        case ABS_RZ:
        case ABS_RUDDER:
            return 2;
        default:
            return -1;
    }
}

// The ABS_ code of every axis number, trimmed to the device's axis count. If either ioctl fails
// the map is empty, and TakeRecord then ignores every axis and keeps only the buttons.
std::vector<uint8_t> JoystickAxisMap(int fd) {
    uint8_t nAxes = 0;
    std::vector<uint8_t> map(ABS_CNT);
    if (ioctl(fd, JSIOCGAXES, &nAxes) < 0 || ioctl(fd, JSIOCGAXMAP, map.data()) < 0) {
        return {};
    }
    map.resize(std::min<size_t>(nAxes, map.size()));
    return map;
}

std::string DeviceName(int fd) {
    char szName[256] = {};
    // Passing one byte less than the buffer keeps its last zero byte, so the name always ends.
    if (ioctl(fd, EVIOCGNAME(sizeof szName - 1), szName) < 0) {
        return {};
    }
    return szName;
}

std::vector<uint16_t> DeviceKeys(int fd) {
    // One bit per key code from 0 to KEY_MAX. The scan runs upward, so the codes come out
    // ascending; for example, code 30 is bit 6 of byte 3.
    uint8_t aBits[KEY_MAX / 8 + 1] = {};
    std::vector<uint16_t> keys;
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof aBits), aBits) < 0) {
        return keys;
    }
    for (uint16_t code = 0; code <= KEY_MAX; ++code) {
        if (aBits[code / 8] & (1u << (code % 8))) {
            keys.push_back(code);
        }
    }
    return keys;
}

// Sorted as strings, so event10 comes before event2. This order decides which device wins when two
// share a name.
std::vector<std::string> EventDevices() {
    std::vector<std::string> paths;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/input", ignored)) {
        if (entry.path().filename().string().rfind("event", 0) == 0) {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string GroupOf(const std::string& szPath) {
    struct stat st {};
    if (stat(szPath.c_str(), &st) != 0) {
        return {};
    }
    const group* pGroup = getgrgid(st.st_gid);
    // A device owned by group 0 gives an empty group, so the message suggests the udev rule rather
    // than joining that group.
    return pGroup && st.st_gid != 0 ? pGroup->gr_name : "";
}

}  // namespace

PedalStreamReader::PedalStreamReader(int fd) : fd(fd) {}

PedalStreamReader::~PedalStreamReader() {
    close(fd);
}

// Non-blocking reads end the loop at the first one that returns nothing or fails (EAGAIN when
// nothing is waiting). Mask is answered even when nothing new arrived, so the state stays as it
// was.
uint16_t PedalStreamReader::Scan() {
    std::vector<uint8_t> buffer(ReadSize());
    for (int i = 0; i < kReadsPerScan; ++i) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        Take(buffer.data(), static_cast<size_t>(n));
    }
    EndOfScan();
    return Mask();
}

PedalRecordReader::PedalRecordReader(int fd, size_t nRecordSize)
    : PedalStreamReader(fd), nRecordSize(nRecordSize) {}

// For example, with 8-byte records, 5 pending bytes plus 20 new ones make 25: records at 0, 8 and
// 16 are taken, and 1 byte waits for the next read.
void PedalRecordReader::Take(const uint8_t* p, size_t n) {
    pending.insert(pending.end(), p, p + n);
    size_t iAt = 0;
    for (; pending.size() - iAt >= nRecordSize; iAt += nRecordSize) {
        TakeRecord(pending.data() + iAt);
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(iAt));
}

JoystickPedalReader::JoystickPedalReader(int fd, std::vector<uint8_t> axisMap)
    : PedalRecordReader(fd, sizeof(js_event)), axisMap(std::move(axisMap)) {}

void JoystickPedalReader::TakeRecord(const uint8_t* pRecord) {
    js_event event;
    std::memcpy(&event, pRecord, sizeof event);
    // With JS_EVENT_INIT masked off, the state events the driver sends on open count as changes,
    // so the mask starts out right.
    const unsigned type = event.type & ~JS_EVENT_INIT;
    // Only buttons 0 to 3 are taken, so a higher button cannot reach the axis bits, which start at
    // 0x10.
    if (type == JS_EVENT_BUTTON && event.number < 4) {
        const uint16_t uBit = static_cast<uint16_t>(1u << event.number);
        uButtons = event.value ? (uButtons | uBit) : (uButtons & ~uBit);
    } else if (type == JS_EVENT_AXIS && event.number < axisMap.size()) {
        TakeAxis(event.number, event.value);
    }
}

// The driver scales every axis to -32767..32767; thirds of that range as the game-port
// pedals were read.
void JoystickPedalReader::TakeAxis(unsigned iAxis, int nValue) {
    const int iSlot = AxisSlot(axisMap[iAxis]);
    if (iSlot < 0) {
        return;
    }
    const int nMin = -kAxisMax;
    const int nRange = 2 * kAxisMax;
    // Slot 0 gives 0x10 and 0x20, slot 1 gives 0x40 and 0x80, and slot 2 gives 0x100 and 0x200.
    const uint16_t uLow = static_cast<uint16_t>(0x10u << (2 * iSlot));
    const uint16_t uHigh = static_cast<uint16_t>(uLow << 1);
    // Both bits are cleared first, so a value in the middle third leaves neither set.
    uAxes &= ~(uLow | uHigh);
    // With a range of 65534 the bounds are -32767 + 21626 = -11141 for the low bit and -32767 +
    // 43252 = 10485 for the high one.
    if (nValue < nMin + nRange * 33 / 100) {
        uAxes |= uLow;
    } else if (nValue > nMin + nRange * 66 / 100) {
        uAxes |= uHigh;
    }
}

KeyboardPedalReader::KeyboardPedalReader(int fd, std::vector<uint16_t> keyCodes)
    : PedalRecordReader(fd, sizeof(input_event)), keyCodes(std::move(keyCodes)) {
    // Sorting makes a code's rank its bit and lets lower_bound find it.
    std::sort(this->keyCodes.begin(), this->keyCodes.end());
}

void KeyboardPedalReader::TakeRecord(const uint8_t* pRecord) {
    input_event event;
    std::memcpy(&event, pRecord, sizeof event);
    if (event.type != EV_KEY) {
        return;
    }
    const auto it = std::lower_bound(keyCodes.begin(), keyCodes.end(), event.code);
    const ptrdiff_t iRank = it - keyCodes.begin();
    // Codes the device did not report, and every key ranked past the 16th, are ignored.
    if (it == keyCodes.end() || *it != event.code || iRank >= 16) {
        return;
    }
    const uint16_t uBit = static_cast<uint16_t>(1u << iRank);
    // A value of 1 (press) or 2 (auto-repeat) sets the bit, and 0 (release) clears it.
    uMask = event.value ? (uMask | uBit) : (uMask & ~uBit);
}

VecPedalReader::VecPedalReader(int fd, bool bNumberedReports)
    : PedalStreamReader(fd), bNumberedReports(bNumberedReports) {}

void VecPedalReader::Take(const uint8_t* p, size_t n) {
    if (!bNumberedReports) {
        // A 0 id byte is put in front of each unnumbered report, so every report in received
        // starts with an id byte.
        received.push_back(0);
    }
    received.insert(received.end(), p, p + n);
}

void VecPedalReader::EndOfScan() {
    const size_t nCount = received.size();
    // For example, one unnumbered 2-byte read becomes 3 bytes, an odd count, so the report length
    // is 3. Six bytes, which are even and a multiple of 3, leave the length unknown.
    if (nReportLength == 0 && nCount != 0) {
        if (nCount % 2 == 1) {
            nReportLength = 3;
        } else if (nCount % 3 != 0) {
            nReportLength = 2;
        }
    }
    if (nReportLength != 0 && nCount >= nReportLength) {
        // For example, 9 bytes with a length of 3 give received[7], the byte after the last
        // report's id.
        uData = received[nCount - nReportLength + 1];
    }
    received.clear();
}

SerialPedalReader::SerialPedalReader(int fd) : fd(fd) {}

// The exclusive mode outlives this descriptor while another holds the port open.
SerialPedalReader::~SerialPedalReader() {
    ioctl(fd, TIOCNXCL);
    close(fd);
}

uint16_t SerialPedalReader::Scan() {
    int status = 0;
    if (ioctl(fd, TIOCMGET, &status) < 0) {
        return 0;
    }
    // Only these four lines are sampled, so the mask stays within 0 to 15.
    return ((status & TIOCM_CTS) ? 0x1 : 0) | ((status & TIOCM_DSR) ? 0x2 : 0) |
           ((status & TIOCM_RNG) ? 0x4 : 0) | ((status & TIOCM_CAR) ? 0x8 : 0);
}

// The same TIOCMGET that Scan uses, here only as a probe.
bool SerialPedalReader::StatusReadable() const {
    int status = 0;
    return ioctl(fd, TIOCMGET, &status) == 0;
}

std::string PedalOpenErrorText(const PedalOpenError& error) {
    const std::string& szDevice = error.szDevice;
    // Each of these three errors is reported as a missing device.
    switch (error.nErrno) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return szDevice + ": missing (are the pedals plugged in, and is this their port?)";
        case EACCES:
        case EPERM: {
            // The group that owns the device file; joining it grants read access.
            const std::string szGroup = GroupOf(szDevice);
            const std::string szFix =
                szGroup.empty() ? "install the udev rule 70-orvanta-pedals.rules (see README)"
                                : "run: sudo usermod -aG " + szGroup +
                                      " $USER, then log out and in again (or install the udev "
                                      "rule 70-orvanta-pedals.rules, see README)";
            return szDevice + ": permission denied; to read it, " + szFix;
        }
        case EBUSY:
            return szDevice + ": in use by another program";
        default:
            return szDevice + ": " + std::strerror(error.nErrno);
    }
}

// For example, port 2 gives js1, port 6 gives ttyS2 and port 9 gives ttyUSB1. Ports 3 and 12, and
// any number outside these ranges, have no device file.
std::string PedalPortDevice(int nPort) {
    if (nPort == 1 || nPort == 2) {
        return "/dev/input/js" + std::to_string(nPort - 1);
    }
    if (nPort >= 4 && nPort <= 7) {
        return "/dev/ttyS" + std::to_string(nPort - 4);
    }
    if (nPort >= 8 && nPort <= 11) {
        return "/dev/ttyUSB" + std::to_string(nPort - 8);
    }
    return {};
}

std::unique_ptr<PedalReader> OpenJoystickPedals(const std::string& szPath, PedalOpenError& error) {
    const int fd = OpenDevice(szPath, 0, error);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<JoystickPedalReader>(fd, JoystickAxisMap(fd));
}

// Opened for this program alone, its line settings read and written back unchanged.
std::unique_ptr<SerialPedalReader> OpenSerialPedals(const std::string& szPath,
                                                    PedalOpenError& error) {
    const int fd = OpenDevice(szPath, O_NOCTTY, error);
    if (fd < 0) {
        return nullptr;
    }
    // After TIOCEXCL, further opens of the tty fail with EBUSY except for root. The result is not
    // checked.
    ioctl(fd, TIOCEXCL);
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        tcsetattr(fd, TCSANOW, &settings);
    }
    return std::make_unique<SerialPedalReader>(fd);
}

std::unique_ptr<PedalReader> OpenKeyboardPedals(const std::string& szName, PedalOpenError& error) {
    // Set in advance to a missing device under a readable name. It changes only when a matching
    // device cannot be read or grabbed.
    error = {"the input device \"" + szName + "\"", ENOENT};
    for (const std::string& szPath : EventDevices()) {
        PedalOpenError openError;
        const int fd = OpenDevice(szPath, 0, openError);
        if (fd < 0) {
            // A device we may not read could be the one: say so rather than "missing".
            if (openError.nErrno == EACCES) {
                error = openError;
            }
            continue;
        }
        // An empty name matches no device.
        if (szName.empty() || DeviceName(fd) != szName) {
            close(fd);
            continue;
        }
        // When another program already holds the grab, the error names this device and the search
        // stops.
        if (ioctl(fd, EVIOCGRAB, 1) < 0) {
            error = {szPath, errno};
            close(fd);
            return nullptr;
        }
        return std::make_unique<KeyboardPedalReader>(fd, DeviceKeys(fd));
    }
    return nullptr;
}

std::unique_ptr<PedalReader> OpenVecPedals(PedalOpenError& error) {
    const std::string szPath = FindVecPedals();
    if (szPath.empty()) {
        // ENODEV makes PedalOpenErrorText print the missing-device message.
        error = {"VEC USB pedals (USB " + std::string(kVecPedalsUsbId) + ")", ENODEV};
        return nullptr;
    }
    const int fd = OpenDevice(szPath, 0, error);
    if (fd < 0) {
        return nullptr;
    }
    hidraw_report_descriptor descriptor{};
    int nSize = 0;
    bool bNumbered = false;
    // The descriptor's size is asked for first, and HIDIOCGRDESC then reads that many bytes into
    // descriptor.value. If either call fails, the device is read as one without report ids.
    if (ioctl(fd, HIDIOCGRDESCSIZE, &nSize) == 0 && nSize > 0) {
        descriptor.size = static_cast<uint32_t>(nSize);
        if (ioctl(fd, HIDIOCGRDESC, &descriptor) == 0) {
            bNumbered = HidHasReportIds(descriptor.value, descriptor.size);
        }
    }
    return std::make_unique<VecPedalReader>(fd, bNumbered);
}

std::unique_ptr<PedalReader> OpenPedalPort(int nPort, const std::string& szDeviceName,
                                           PedalOpenError& error) {
    // Cleared so that an open that succeeds leaves no stale error behind.
    error = {};
    if (nPort == 1 || nPort == 2) {
        return OpenJoystickPedals(PedalPortDevice(nPort), error);
    }
    if (nPort == kPedalPortVec) {
        return OpenVecPedals(error);
    }
    if (nPort == kPedalPortKeyboard) {
        return OpenKeyboardPedals(szDeviceName, error);
    }
    // Every other port number is taken as a serial port. A number with no device file gives EINVAL
    // under the name "pedal port N".
    const std::string szPath = PedalPortDevice(nPort);
    if (szPath.empty()) {
        error = {"pedal port " + std::to_string(nPort), EINVAL};
        return nullptr;
    }
    return OpenSerialPedals(szPath, error);
}
