#include "loading/LSCSI.h"

#include <algorithm>
#include <thread>

#include "runtime/DebugLog.h"
#include "runtime/LSignalObject.h"

namespace {

LSCSIDrives* g_pDrives = nullptr;

constexpr uint32_t kTocBytes = 2048;
// 255 tracks, but a drive that claims more than the buffer holds gets only the entries in it:
// the 255th track's lead-out entry would lie past its end.
constexpr int kMaxTracks = std::min(255, int(kTocBytes - 12) / 8);

// READ TOC: addresses as logical blocks, format 0, from track 1.
std::vector<uint8_t> ReadTocBlock() {
    return {0x43,
            0x00,
            0x00,
            0x00,
            0x00,
            0x00,
            0x01,
            uint8_t(kTocBytes >> 8),
            uint8_t(kTocBytes & 0xff),
            0x00};
}

// READ CD of whole 2352-byte sectors (byte 9: sync, headers, user data and EDC).
std::vector<uint8_t> ReadCdBlock(uint32_t uLba, int nSectors) {
    return {0xbe,
            0x00,
            uint8_t(uLba >> 24),
            uint8_t(uLba >> 16),
            uint8_t(uLba >> 8),
            uint8_t(uLba),
            0x00,
            0x00,
            uint8_t(nSectors),
            0xf0,
            0x00,
            0x00};
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A drive that reports an error both in its status and in its sense data failed the command;
// either alone is taken as success, as drives set one of them on recovered conditions.
bool CommandFailed(const LSCSIResult& result) {
    return !result.bDelivered ||
           (result.uStatus != 0 && (result.uSenseKey | result.uAsc | result.uAscq) != 0);
}

}  // namespace

struct LSCSIPending::Shared {
    explicit Shared(uint32_t nLength) : data(nLength) {}
    LSignalObject done;
    LSCSIResult result;
    std::vector<uint8_t> data;
};

const std::vector<uint8_t>& LSCSIPending::Data() const {
    static const std::vector<uint8_t> empty;
    return pShared ? pShared->data : empty;
}

LSCSIDrives& CDROMDrives() {
    return g_pDrives ? *g_pDrives : SystemCDROMDrives();
}

void SetCDROMDrives(LSCSIDrives* pDrives) {
    g_pDrives = pDrives;
}

int LSCSI::GetCDROMDriveCount() {
    return CDROMDrives().Count();
}

bool LSCSI::OpenCDROMDrive(int iDrive) {
    pDevice = CDROMDrives().Open(iDrive);
    return pDevice != nullptr;
}

bool LSCSI::ProcessSCSIExecuteCommandAsync(const std::vector<uint8_t>& cdb, uint32_t nLength,
                                           LSCSIPending& pending) {
    if (!pDevice) {
        return false;
    }
    auto pShared = std::make_shared<LSCSIPending::Shared>(nLength);
    pending.pShared = pShared;
    // The thread keeps the drive and the buffer alive until the drive answers, however long
    // after the sender gave up on it.
    std::thread([pDevice = pDevice, cdb, pShared] {
        pShared->result = pDevice->ExecuteDataIn(cdb.data(), int(cdb.size()), pShared->data.data(),
                                                 uint32_t(pShared->data.size()));
        pShared->done.Set();
    }).detach();
    return true;
}

int LSCSI::WaitCommand(LProcessController& controller, LSCSIPending& pending, int nTimeoutMs) {
    if (!pending.pShared) {
        return LPROCESS_FAILED;
    }
    int r = controller.WaitForHandle(pending.pShared->done.Handle(), nTimeoutMs);
    if (r == LPROCESS_FAILED) {
        DebugTrace("LSCSI::ProcessSCSIExecuteCommand TIMED OUT");
        return r;
    }
    if (r == LPROCESS_SUCCEEDED && CommandFailed(pending.pShared->result)) {
        const LSCSIResult& result = pending.pShared->result;
        DebugTrace("LSCSI::ProcessSCSIExecuteCommand FAILED status %d sense %x/%x/%x",
                   result.uStatus, result.uSenseKey, result.uAsc, result.uAscq);
        return LPROCESS_FAILED;
    }
    return r;
}

int LSCSI::ProcessSCSIExecuteCommand(LProcessController& controller,
                                     const std::vector<uint8_t>& cdb, uint32_t nLength,
                                     int nTimeoutMs, LSCSIPending& pending) {
    if (!ProcessSCSIExecuteCommandAsync(cdb, nLength, pending)) {
        return LPROCESS_FAILED;
    }
    return WaitCommand(controller, pending, nTimeoutMs);
}

int LSCSI::ProcessSCSICDGetTOC(LProcessController& controller, std::vector<uint32_t>& starts) {
    LSCSIPending pending;
    int r =
        ProcessSCSIExecuteCommand(controller, ReadTocBlock(), kTocBytes, kCdTocTimeoutMs, pending);
    if (r != LPROCESS_SUCCEEDED) {
        return r;
    }
    const std::vector<uint8_t>& toc = pending.Data();
    int nTracks = ((toc[0] << 8 | toc[1]) - 10) / 8;
    if (nTracks < 0) {
        DebugTrace("LSCSI::ProcessSCSICDGetTOC iTracks Failed");
        return LPROCESS_FAILED;
    }
    nTracks = std::min(nTracks, kMaxTracks);
    starts.clear();
    for (int i = 0; i <= nTracks; i++) {
        starts.push_back(BigEndian32(&toc[8 + 8 * i]));
    }
    return LPROCESS_SUCCEEDED;
}

bool LSCSI::ProcessSCSICDReadDASectors(LSCSIPending& pending, int nSectors, uint32_t uLba) {
    return ProcessSCSIExecuteCommandAsync(ReadCdBlock(uLba, nSectors),
                                          uint32_t(nSectors) * kCdSectorBytes, pending);
}
