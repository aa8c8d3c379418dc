#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OtherUser.h"
#include "platform/FootPedalsControl.h"
#include "platform/PedalDevices.h"
#include "platform/PedalHid.h"
#include "runtime/DataFolderEnv.h"
#include "runtime/TempFolder.h"

namespace {

// Both ends of a pipe that does not block; the reader's end goes to the reader under test.
struct Feed {
    Feed() {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        fdRead = fds[0];
        fdWrite = fds[1];
    }
    // A socket pair that keeps each write apart, as hidraw keeps each report.
    explicit Feed(bool) {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        fdRead = fds[0];
        fdWrite = fds[1];
    }
    ~Feed() { close(fdWrite); }
    template <class T>
    void Write(const T& record) {
        ASSERT_EQ(write(fdWrite, &record, sizeof record), static_cast<ssize_t>(sizeof record));
    }
    void Write(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(write(fdWrite, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int fdRead;
    int fdWrite;
};

js_event Joy(uint8_t type, uint8_t number, int16_t value) {
    return js_event{0, value, type, number};
}

input_event Key(uint16_t code, int32_t value, uint16_t type = EV_KEY) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

TEST(PedalDevicesTest, JoystickButtonsAndAxisThirds) {
    Feed feed;
    JoystickPedalReader reader(feed.fdRead, {ABS_X, ABS_Y, ABS_THROTTLE, ABS_RUDDER});
    struct Case {
        js_event event;
        uint16_t uExpected;
    };
    const Case cases[] = {
        {Joy(JS_EVENT_BUTTON | JS_EVENT_INIT, 0, 0), 0x0},
        {Joy(JS_EVENT_BUTTON, 0, 1), 0x1},
        {Joy(JS_EVENT_BUTTON, 3, 1), 0x9},
        {Joy(JS_EVENT_BUTTON, 4, 1), 0x9},  // a fifth button is no pedal
        {Joy(JS_EVENT_BUTTON, 0, 0), 0x8},
        {Joy(JS_EVENT_BUTTON, 3, 0), 0x0},
        // -32767 + trunc(0.33 * 65534) = -11141 and -32767 + trunc(0.66 * 65534) = 10485
        {Joy(JS_EVENT_AXIS, 0, -11142), 0x10},
        {Joy(JS_EVENT_AXIS, 0, -11141), 0x0},
        {Joy(JS_EVENT_AXIS, 0, 10485), 0x0},
        {Joy(JS_EVENT_AXIS, 0, 10486), 0x20},
        {Joy(JS_EVENT_AXIS, 1, -32767), 0x60},
        {Joy(JS_EVENT_AXIS, 2, 32767), 0x60},  // the throttle is not one of the three
        {Joy(JS_EVENT_AXIS, 3, 32767), 0x260},
        {Joy(JS_EVENT_AXIS | JS_EVENT_INIT, 3, -32000), 0x160},
        {Joy(JS_EVENT_AXIS, 0, 0), 0x140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.event.type) << " number "
                                        << int(c.event.number) << " value " << c.event.value);
        feed.Write(c.event);
        EXPECT_EQ(reader.Scan(), c.uExpected);
    }
}

TEST(PedalDevicesTest, JoystickEventsSplitAcrossReadsAndSeveralPerRead) {
    Feed feed;
    JoystickPedalReader reader(feed.fdRead, {ABS_X, ABS_Y});
    const js_event press = Joy(JS_EVENT_BUTTON, 1, 1);
    const auto* p = reinterpret_cast<const uint8_t*>(&press);
    feed.Write(std::vector<uint8_t>(p, p + 5));
    EXPECT_EQ(reader.Scan(), 0);
    feed.Write(std::vector<uint8_t>(p + 5, p + sizeof press));
    EXPECT_EQ(reader.Scan(), 0x2);
    feed.Write(Joy(JS_EVENT_BUTTON, 1, 0));
    feed.Write(Joy(JS_EVENT_BUTTON, 2, 1));
    feed.Write(Joy(JS_EVENT_AXIS, 1, 32767));
    EXPECT_EQ(reader.Scan(), 0x84);
    EXPECT_EQ(reader.Scan(), 0x84);  // nothing new: the state holds
}

TEST(PedalDevicesTest, KeyboardPedalKeysAreBitsInKeyCodeOrder) {
    Feed feed;
    KeyboardPedalReader reader(feed.fdRead, {KEY_B, KEY_A, KEY_C});
    struct Case {
        input_event event;
        uint16_t uExpected;
    };
    const Case cases[] = {
        {Key(KEY_C, 1), 0x2},  // A 30, C 46, B 48
        {Key(KEY_C, 2), 0x2},  // auto-repeat
        {Key(KEY_A, 1), 0x3},
        {Key(KEY_B, 1), 0x7},
        {Key(KEY_D, 1), 0x7},  // not one of the device's keys
        {Key(SYN_REPORT, 0, EV_SYN), 0x7},
        {Key(KEY_A, 1, EV_MSC), 0x7},
        {Key(KEY_C, 0), 0x5},
        {Key(KEY_A, 0), 0x4},
        {Key(KEY_B, 0), 0x0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.event.type << " code " << c.event.code
                                        << " value " << c.event.value);
        feed.Write(c.event);
        EXPECT_EQ(reader.Scan(), c.uExpected);
    }
}

// Each scan gets the reports listed, then answers the data byte.
struct VecScan {
    std::vector<std::vector<uint8_t>> reports;
    uint16_t uExpected;
};

void RunVecScans(bool bNumbered, const std::vector<VecScan>& scans) {
    Feed feed(true);
    VecPedalReader reader(feed.fdRead, bNumbered);
    for (size_t i = 0; i < scans.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "scan " << i);
        for (const std::vector<uint8_t>& report : scans[i].reports) {
            feed.Write(report);
        }
        EXPECT_EQ(reader.Scan(), scans[i].uExpected);
    }
}

TEST(PedalDevicesTest, VecReportsWithoutIdsGainOneAndGiveTheirFirstByte) {
    // Two data bytes become three with the id: the length is 3 from the first report on.
    RunVecScans(false, {{{{0x04, 0x00}}, 0x04},
                        {{}, 0x04},  // nothing new keeps the pedals as they were
                        {{{0x01, 0x00}, {0x03, 0x00}}, 0x03},
                        {{{0x00, 0x00}}, 0x00}});
    // One data byte becomes two: length 2.
    RunVecScans(false, {{{{0x02}}, 0x02}, {{{0x06}, {0x04}}, 0x04}});
}

TEST(PedalDevicesTest, VecReportLengthWaitsForACountThatDecidesIt) {
    // Numbered three-byte reports: two at once are six bytes, even and a multiple of three, so
    // the first scan keeps the last byte (none yet); one report alone then fixes the length.
    RunVecScans(true, {{{{0x01, 0x02, 0x00}, {0x01, 0x04, 0x00}}, 0x00},
                       {{{0x01, 0x01, 0x00}}, 0x01},
                       {{{0x01, 0x02, 0x00}, {0x01, 0x04, 0x00}}, 0x04}});
    // Numbered two-byte reports: four bytes are no multiple of three, so the length is 2.
    RunVecScans(true, {{{{0x01, 0x02}, {0x01, 0x05}}, 0x05}, {{{0x01, 0x00}}, 0x00}});
}

TEST(PedalDevicesTest, ReportIdsAreFoundInTheReportDescriptor) {
    // Usage page, usage, collection, report id 1, report size 8, end collection.
    const uint8_t aNumbered[] = {0x05, 0x01, 0x09, 0x04, 0xa1, 0x01, 0x85, 0x01, 0x75, 0x08, 0xc0};
    // The same without the report id, and a long item whose data holds an 0x85 byte.
    const uint8_t aPlain[] = {0x05, 0x01, 0x09, 0x04, 0xa1, 0x01, 0xfe,
                              0x02, 0x10, 0x85, 0x01, 0x75, 0x08, 0xc0};
    // A four-byte item whose data holds 0x85.
    const uint8_t aWide[] = {0x27, 0x85, 0x85, 0x85, 0x85, 0xc0};
    EXPECT_TRUE(HidHasReportIds(aNumbered, sizeof aNumbered));
    EXPECT_FALSE(HidHasReportIds(aPlain, sizeof aPlain));
    EXPECT_FALSE(HidHasReportIds(aWide, sizeof aWide));
}

// A pseudo-terminal opens as a serial port would, but has no modem-status lines.
TEST(PedalDevicesTest, SerialPortWithoutStatusLinesReadsAsNoPedal) {
    const int fdMaster = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(fdMaster, 0);
    ASSERT_EQ(grantpt(fdMaster), 0);
    ASSERT_EQ(unlockpt(fdMaster), 0);
    PedalOpenError error;
    std::unique_ptr<SerialPedalReader> pReader = OpenSerialPedals(ptsname(fdMaster), error);
    ASSERT_TRUE(pReader) << PedalOpenErrorText(error);
    EXPECT_TRUE(error.szDevice.empty());
    EXPECT_FALSE(pReader->StatusReadable());
    EXPECT_EQ(pReader->Scan(), 0);
    pReader.reset();
    close(fdMaster);
}

TEST(PedalDevicesTest, MissingDevicesNameTheirFile) {
    struct Case {
        int nPort;
        const char* szDevice;
    };
    const Case cases[] = {{2, "/dev/input/js1"},
                          {7, "/dev/ttyS3"},
                          {11, "/dev/ttyUSB3"},
                          {kPedalPortVec, "VEC USB pedals (USB 05f3:00ff)"},
                          {kPedalPortKeyboard, "the input device \"No Such Pedal 4711\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPort);
        if (std::filesystem::exists(c.szDevice)) {
            continue;  // this machine has that port
        }
        PedalOpenError error;
        EXPECT_FALSE(OpenPedalPort(c.nPort, "No Such Pedal 4711", error));
        EXPECT_EQ(error.szDevice, c.szDevice);
        EXPECT_EQ(PedalOpenErrorText(error), std::string(c.szDevice) +
                                                 ": missing (are the pedals plugged in, and is "
                                                 "this their port?)");
    }
    PedalOpenError error;
    EXPECT_FALSE(OpenPedalPort(0, "", error));
    EXPECT_EQ(error.nErrno, EINVAL);
}

// A device file of group "dialout" that only its group may read, opened by another user.
TEST(PedalDevicesTest, UnreadableDeviceSaysWhichGroupGrantsIt) {
    SKIP_UNLESS_USER_CAN_CHANGE();
    const group* pDialout = getgrnam("dialout");
    if (!pDialout) {
        GTEST_SKIP() << "this machine has no group dialout";
    }
    TempFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0711), 0);
    const std::string szDevice = folder / "ttyS9";
    WriteText(szDevice, "");
    ASSERT_EQ(chown(szDevice.c_str(), 0, pDialout->gr_gid), 0);
    ASSERT_EQ(chmod(szDevice.c_str(), 0660), 0);
    OtherUser other([&szDevice] {
        PedalOpenError error;
        if (OpenSerialPedals(szDevice, error) || error.nErrno != EACCES) {
            return 1;
        }
        const std::string szExpected = szDevice +
                                       ": permission denied; to read it, run: sudo usermod -aG "
                                       "dialout $USER, then log out and in again (or install the "
                                       "udev rule 70-orvanta-pedals.rules, see README)";
        return PedalOpenErrorText(error) == szExpected ? 0 : 2;
    });
    EXPECT_EQ(other.Wait(), 0);
}

class FootPedalsControlTest : public ::testing::Test {
protected:
    FootPedalsControlTest() { std::filesystem::create_directories(env.data()); }
    DataFolderEnv env;
    FootPedalsControl pedals;
};

TEST_F(FootPedalsControlTest, LayoutComesFromTheSettings) {
    struct Case {
        int nPedalsNo, nLeft, nRight, nMid;
        PedalLayout expected;
    };
    const Case cases[] = {
        {3, 2, 1, 4, {3, 2, 1, 4}},
        {3, 2, 1, 3, {3, 2, 1, 0}},  // the middle is both others: pressed together
        {3, 0x10, 0x20, 0x30, {3, 0x10, 0x20, 0}},
        {2, 8, 1, 4, {2, 8, 1, 4}},
        {7, 2, 1, 4, {3, 2, 1, 4}},
        {0, 2, 1, 4, {2, 2, 1, 4}},
    };
    WriteSetting(kPedalsPort, 99);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.nPedalsNo << " " << c.nLeft << " " << c.nRight << " " << c.nMid);
        WriteSetting(kPedalsNo, c.nPedalsNo);
        WriteSetting(kPedalsLeft, c.nLeft);
        WriteSetting(kPedalsRight, c.nRight);
        WriteSetting(kPedalsMid, c.nMid);
        ASSERT_TRUE(pedals.Open());
        EXPECT_EQ(pedals.Layout().nPedals, c.expected.nPedals);
        EXPECT_EQ(pedals.Layout().uLeft, c.expected.uLeft);
        EXPECT_EQ(pedals.Layout().uRight, c.expected.uRight);
        EXPECT_EQ(pedals.Layout().uMid, c.expected.uMid);
    }
}

TEST_F(FootPedalsControlTest, PedalsOffOpenNothing) {
    WriteSetting(kPedals, false);
    EXPECT_FALSE(pedals.Open());
    EXPECT_EQ(pedals.Layout().nPedals, 0);
    EXPECT_EQ(pedals.Scan(), 0);
}

// The typist notices only that the pedals do nothing; the reason waits for the wizard or the
// command line.
TEST_F(FootPedalsControlTest, APortThatDoesNotOpenStillCountsAsOnAndReadsEmpty) {
    WriteSetting(kPedalsPort, kPedalPortKeyboard);
    WriteSetting(kPedalsDevice, "No Such Pedal 4711");
    EXPECT_TRUE(pedals.Open());
    EXPECT_EQ(pedals.Error().szDevice, "the input device \"No Such Pedal 4711\"");
    EXPECT_EQ(pedals.Scan(), 0);
    EXPECT_TRUE(pedals.Notice().szText.empty());
    pedals.Close();
    EXPECT_EQ(pedals.Layout().nPedals, 0);
}

// The wizard's pedals: the port, device and count it was given, pedal control on or off, and
// the stored masks; the stored port and count play no part.
TEST_F(FootPedalsControlTest, AChoiceTakesThePlaceOfTheStoredPort) {
    WriteSetting(kPedals, false);
    WriteSetting(kPedalsPort, kPedalPortKeyboard);
    WriteSetting(kPedalsDevice, "Stored Pedal 4711");
    WriteSetting(kPedalsNo, 3);
    WriteSetting(kPedalsLeft, 0x10);
    struct Case {
        PedalChoice choice;
        std::string szDevice;
        int nPedals;
    } cases[] = {
        {{kPedalPortKeyboard, "Picked Pedal 4712", 2}, "the input device \"Picked Pedal 4712\"", 2},
        {{kPedalPortKeyboard, "Picked Pedal 4712", 9}, "the input device \"Picked Pedal 4712\"", 3},
        {{99, "", 2}, "pedal port 99", 2},
    };
    for (const Case& c : cases) {
        FootPedalsControl chosen(c.choice);
        EXPECT_TRUE(chosen.Open()) << c.szDevice;
        EXPECT_EQ(chosen.Error().szDevice, c.szDevice);
        EXPECT_EQ(chosen.Layout().nPedals, c.nPedals) << c.szDevice;
        EXPECT_EQ(chosen.Layout().uLeft, 0x10) << c.szDevice;
        EXPECT_EQ(chosen.Scan(), 0) << c.szDevice;
    }
    EXPECT_FALSE(pedals.Open());
}

// Unlike the other ports, VEC pedals that are not there are reported whenever the pedals open.
TEST_F(FootPedalsControlTest, MissingVecPedalsAreReported) {
    if (!FindVecPedals().empty()) {
        GTEST_SKIP() << "VEC pedals are plugged in here";
    }
    WriteSetting(kPedalsPort, kPedalPortVec);
    EXPECT_TRUE(pedals.Open());
    EXPECT_EQ(pedals.Notice().szCaption, "Pedals not Detected");
    EXPECT_EQ(pedals.Notice().szText,
              "No VEC USB pedals are detected. Please check (a) that your pedals are VEC pedals "
              "and (b) that they are plugged in.");
    pedals.Close();
    EXPECT_TRUE(pedals.Notice().szText.empty());
}

}  // namespace
