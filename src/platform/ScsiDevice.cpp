#include "platform/ScsiDevice.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// The drive's own limit for one command; the caller waits for a shorter time of its own and
// leaves a command that outlives it to end here.
constexpr unsigned kDriveTimeoutMs = 200000;
// Enough for descriptor-format sense, which fixed-format readers' 14 bytes would cut.
constexpr unsigned char kSenseLength = 32;
// Drive numbers past gaps left by unplugged drives are still looked at, up to here.
constexpr int kHighestDriveNumber = 31;

class SgDevice : public LSCSIDevice {
public:
    explicit SgDevice(int fd) : fd_(fd) {}
    ~SgDevice() override { close(fd_); }
    SgDevice(const SgDevice&) = delete;
    SgDevice& operator=(const SgDevice&) = delete;

    LSCSIResult ExecuteDataIn(const uint8_t* pCdb, int nCdbLength, uint8_t* pData,
                              uint32_t nLength) override {
        std::vector<uint8_t> cdb(pCdb, pCdb + nCdbLength);
        uint8_t sense[kSenseLength] = {};
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.dxfer_direction = nLength > 0 ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
        io.cmd_len = (unsigned char)nCdbLength;
        io.mx_sb_len = kSenseLength;
        io.dxfer_len = nLength;
        io.dxferp = pData;
        io.cmdp = cdb.data();
        io.sbp = sense;
        io.timeout = kDriveTimeoutMs;
        LSCSIResult result;
        if (ioctl(fd_, SG_IO, &io) != 0 || io.host_status != 0) {
            return result;
        }
        result.bDelivered = true;
        result.uStatus = io.status;
        ParseSense(sense, io.sb_len_wr, result);
        return result;
    }

private:
    int fd_;
};

std::string DrivePath(int iNumber) {
    return "/dev/sr" + std::to_string(iNumber);
}

bool IsBlockDevice(const std::string& szPath) {
    struct stat info {};
    return stat(szPath.c_str(), &info) == 0 && S_ISBLK(info.st_mode);
}

class SystemDrives : public LSCSIDrives {
public:
    int Count() override { return int(Paths().size()); }
    std::shared_ptr<LSCSIDevice> Open(int iDrive) override {
        std::vector<std::string> paths = Paths();
        return iDrive >= 0 && iDrive < int(paths.size()) ? OpenSgDevice(paths[iDrive]) : nullptr;
    }

private:
    static std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (int i = 0; i <= kHighestDriveNumber; i++) {
            if (IsBlockDevice(DrivePath(i))) {
                paths.push_back(DrivePath(i));
            }
        }
        return paths;
    }
};

}  // namespace

void ParseSense(const uint8_t* pSense, size_t nLength, LSCSIResult& result) {
    uint8_t uFormat = nLength > 0 ? pSense[0] & 0x7f : 0;
    if ((uFormat == 0x70 || uFormat == 0x71) && nLength >= 14) {
        result.uSenseKey = pSense[2] & 0x0f;
        result.uAsc = pSense[12];
        result.uAscq = pSense[13];
    } else if ((uFormat == 0x72 || uFormat == 0x73) && nLength >= 4) {
        result.uSenseKey = pSense[1] & 0x0f;
        result.uAsc = pSense[2];
        result.uAscq = pSense[3];
    }
}

std::shared_ptr<LSCSIDevice> OpenSgDevice(const std::string& szPath) {
    // Non-blocking, so that a drive with no disc or an open tray still opens for its commands.
    int fd = open(szPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fd = open(szPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        return nullptr;
    }
    return std::make_shared<SgDevice>(fd);
}

LSCSIDrives& SystemCDROMDrives() {
    static SystemDrives drives;
    return drives;
}
