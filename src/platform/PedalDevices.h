#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One open pedal device, read without waiting: each Scan takes in whatever the device reported
// since the last one and answers the pedal state as one 16-bit mask.
class PedalReader {
public:
    virtual ~PedalReader() = default;
    virtual uint16_t Scan() = 0;
};

// A reader of a device that reports changes as a stream: the bytes are parsed by Take, which
// also serves the fuzzer. The reader owns the descriptor.
class PedalStreamReader : public PedalReader {
public:
    explicit PedalStreamReader(int fd);
    ~PedalStreamReader() override;
    PedalStreamReader(const PedalStreamReader&) = delete;
    PedalStreamReader& operator=(const PedalStreamReader&) = delete;

    uint16_t Scan() override;
    virtual void Take(const uint8_t* p, size_t n) = 0;
    virtual uint16_t Mask() const = 0;

protected:
    // How many bytes one read may return: the record or report size.
    virtual size_t ReadSize() const = 0;
    // Called once a Scan has read all there was.
    virtual void EndOfScan() {}

private:
    int fd;
};

// Records of a fixed size that may arrive split across reads.
class PedalRecordReader : public PedalStreamReader {
public:
    PedalRecordReader(int fd, size_t nRecordSize);
    void Take(const uint8_t* p, size_t n) override;

protected:
    size_t ReadSize() const override { return nRecordSize * 16; }
    virtual void TakeRecord(const uint8_t* pRecord) = 0;

private:
    size_t nRecordSize;
    std::vector<uint8_t> pending;
};

// A Linux joystick device (js_event records): buttons 1 to 4 give 0x1 to 0x8, and the X, Y and
// rudder axes set their low bit (0x10, 0x40, 0x100) in the lowest third of their range and their
// high bit (0x20, 0x80, 0x200) in the highest.
class JoystickPedalReader : public PedalRecordReader {
public:
    // axisMap: the ABS_ code of each axis number, as the device's axis map gives it.
    JoystickPedalReader(int fd, std::vector<uint8_t> axisMap);
    uint16_t Mask() const override { return uButtons | uAxes; }

protected:
    void TakeRecord(const uint8_t* pRecord) override;

private:
    void TakeAxis(unsigned iAxis, int nValue);

    std::vector<uint8_t> axisMap;
    uint16_t uButtons = 0;
    uint16_t uAxes = 0;
};

// A keyboard-type pedal through evdev (input_event records): the device's keys, in the order of
// their key codes, give the bits 0x1, 0x2, 0x4, ...; auto-repeats keep a key down.
class KeyboardPedalReader : public PedalRecordReader {
public:
    KeyboardPedalReader(int fd, std::vector<uint16_t> keyCodes);
    uint16_t Mask() const override { return uMask; }

protected:
    void TakeRecord(const uint8_t* pRecord) override;

private:
    std::vector<uint16_t> keyCodes;  // ascending
    uint16_t uMask = 0;
};

// VEC USB pedals through hidraw. Every report is taken as the system's HID reads give it, a
// report-id byte first (0 for a device without numbered reports, whose hidraw reads lack it).
// From all that arrived since the last scan, the report length is learnt once (an odd count
// means 3, a count that is no multiple of 3 means 2; a count that is both even and a multiple of
// 3 leaves it for a later read) and the data byte is the one after the last report's id. A scan
// with nothing new keeps the last state.
class VecPedalReader : public PedalStreamReader {
public:
    VecPedalReader(int fd, bool bNumberedReports);
    // One report, as one hidraw read returns it.
    void Take(const uint8_t* p, size_t n) override;
    uint16_t Mask() const override { return uData; }

protected:
    size_t ReadSize() const override { return 64; }
    void EndOfScan() override;

private:
    bool bNumberedReports;
    std::vector<uint8_t> received;
    size_t nReportLength = 0;
    uint8_t uData = 0;
};

// Serial pedals close the modem-status lines: CTS 0x1, DSR 0x2, ring 0x4, carrier 0x8. A port
// whose status cannot be read gives 0.
class SerialPedalReader : public PedalReader {
public:
    explicit SerialPedalReader(int fd);
    ~SerialPedalReader() override;
    SerialPedalReader(const SerialPedalReader&) = delete;
    SerialPedalReader& operator=(const SerialPedalReader&) = delete;

    uint16_t Scan() override;
    // False when the port has no modem-status lines to read.
    bool StatusReadable() const;

private:
    int fd;
};

// Why a pedal port did not open: the device file and the error number (ENOENT when there is no
// such device).
struct PedalOpenError {
    std::string szDevice;
    int nErrno = 0;
};

// One line for the user: the device file, what went wrong and, for a missing permission, the
// command that grants it.
std::string PedalOpenErrorText(const PedalOpenError& error);

// Ports: 1 and 2 the joysticks /dev/input/js0 and js1, 3 VEC USB pedals, 4 to 7 the serial
// ports /dev/ttyS0 to 3, 8 to 11 the USB serial adapters /dev/ttyUSB0 to 3, 12 the keyboard-type
// pedal named szDeviceName, grabbed so that its keys reach no other program. Null with the
// error set when the port cannot be opened.
std::unique_ptr<PedalReader> OpenPedalPort(int nPort, const std::string& szDeviceName,
                                           PedalOpenError& error);

// The openers of the ports by device file, for the ports whose file is known.
std::unique_ptr<PedalReader> OpenJoystickPedals(const std::string& szPath, PedalOpenError& error);
std::unique_ptr<SerialPedalReader> OpenSerialPedals(const std::string& szPath,
                                                    PedalOpenError& error);
// The first input device of that name (a keyboard-type pedal), grabbed.
std::unique_ptr<PedalReader> OpenKeyboardPedals(const std::string& szName, PedalOpenError& error);

inline constexpr int kPedalPortVec = 3;
inline constexpr int kPedalPortKeyboard = 12;
// The device file of a joystick or serial port; empty for the others.
std::string PedalPortDevice(int nPort);
