#pragma once

#include <cstdint>
#include <memory>
#include <string>

// How a command block ended.
struct LSCSIResult {
    bool bDelivered = false;  // the command reached the drive and its answer came back
    uint8_t uStatus = 0;      // the SCSI status byte
    uint8_t uSenseKey = 0;
    uint8_t uAsc = 0;   // additional sense code
    uint8_t uAscq = 0;  // its qualifier
};

// A drive that takes raw SCSI/MMC command blocks, one at a time.
class LSCSIDevice {
public:
    virtual ~LSCSIDevice() = default;
    // Sends a command block that reads up to nLength bytes into pData and blocks until the drive
    // has answered. Safe to call from a thread other than the opener's.
    virtual LSCSIResult ExecuteDataIn(const uint8_t* pCdb, int nCdbLength, uint8_t* pData,
                                      uint32_t nLength) = 0;
};

// The CD drives a program can address, in a fixed order.
class LSCSIDrives {
public:
    virtual ~LSCSIDrives() = default;
    virtual int Count() = 0;
    // Null when the drive cannot be opened.
    virtual std::shared_ptr<LSCSIDevice> Open(int iDrive) = 0;
};

// The sense key, code and qualifier of sense data in fixed (0x70, 0x71) or descriptor (0x72,
// 0x73) format; all zero for anything else.
void ParseSense(const uint8_t* pSense, size_t nLength, LSCSIResult& result);

// A drive reached through SG_IO on its device file; null when the file cannot be opened.
std::shared_ptr<LSCSIDevice> OpenSgDevice(const std::string& szPath);

// The drives /dev/sr0 and onwards that exist (block devices), in number order.
LSCSIDrives& SystemCDROMDrives();
