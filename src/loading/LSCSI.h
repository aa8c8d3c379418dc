#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ScsiDevice.h"
#include "runtime/LProcessController.h"

inline constexpr int kCdSectorBytes = 2352;  // 588 stereo frames of 16-bit PCM
inline constexpr int kCdSectorFrames = 588;
inline constexpr int kCdSectorsPerSecond = 75;
inline constexpr int kCdMaxSectorsPerRead = 27;
inline constexpr int kCdTocTimeoutMs = 20000;

// The drives the CD functions use: the system's, unless another set was put in place (a test's
// stand-in drives). Null puts the system's back.
LSCSIDrives& CDROMDrives();
void SetCDROMDrives(LSCSIDrives* pDrives);

// One command block sent and not yet waited for. It owns its data buffer and runs on a thread
// of its own, so a command given up on (a stop, a time-out) ends on its own without touching
// memory of whoever sent it.
class LSCSIPending {
public:
    // What the drive returned; to be read only once the command was waited for with success.
    const std::vector<uint8_t>& Data() const;

private:
    friend class LSCSI;
    struct Shared;
    std::shared_ptr<Shared> pShared;
};

// One CD drive addressed with raw MMC command blocks.
class LSCSI {
public:
    LSCSI() = default;
    ~LSCSI() { Close(); }
    LSCSI(const LSCSI&) = delete;
    LSCSI& operator=(const LSCSI&) = delete;

    static int GetCDROMDriveCount();
    bool OpenCDROMDrive(int iDrive);
    void Close() { pDevice.reset(); }

    // Starts a command that reads nLength bytes; false when there is no open drive.
    bool ProcessSCSIExecuteCommandAsync(const std::vector<uint8_t>& cdb, uint32_t nLength,
                                        LSCSIPending& pending);
    // Waits up to nTimeoutMs for a started command: 0 done, 1 stopped, 2 timed out or failed
    // (the drive answered with a status and sense data that are both non-zero, or not at all).
    int WaitCommand(LProcessController& controller, LSCSIPending& pending, int nTimeoutMs);
    int ProcessSCSIExecuteCommand(LProcessController& controller, const std::vector<uint8_t>& cdb,
                                  uint32_t nLength, int nTimeoutMs, LSCSIPending& pending);

    // The start addresses of the disc's tracks followed by the lead-out's (at most 255 tracks).
    int ProcessSCSICDGetTOC(LProcessController& controller, std::vector<uint32_t>& starts);
    // Starts reading nSectors (at most 27) whole audio sectors from uLba.
    bool ProcessSCSICDReadDASectors(LSCSIPending& pending, int nSectors, uint32_t uLba);

private:
    std::shared_ptr<LSCSIDevice> pDevice;
};
