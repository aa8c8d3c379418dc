#pragma once

// A stand-in CD drive: it answers the READ TOC and READ CD command blocks the way an MMC drive
// does, from a disc made in the test, and notes every block it was sent.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "loading/LSCSI.h"

namespace cd_stand_in {

inline constexpr uint8_t kCheckCondition = 0x02;

// A disc: the start addresses of its tracks and of the lead-out. Its audio is made up from each
// sample's place, so that a sector read from the wrong address, a frame out of order or a
// swapped channel shows.
struct Disc {
    std::vector<uint32_t> starts;
};

inline int16_t DiscSample(uint32_t uLba, int iFrame, int iChannel) {
    uint32_t n = uLba * kCdSectorFrames + uint32_t(iFrame);
    return int16_t(iChannel == 0 ? n * 7 + 3 : 0x4000 - n * 5);
}

// The chain samples (16-bit value x 16) of the sectors [uFrom, uTo).
inline std::vector<int32_t> DiscChainSamples(uint32_t uFrom, uint32_t uTo) {
    std::vector<int32_t> samples;
    for (uint32_t uLba = uFrom; uLba < uTo; uLba++) {
        for (int i = 0; i < kCdSectorFrames; i++) {
            samples.push_back(DiscSample(uLba, i, 0) * 16);
            samples.push_back(DiscSample(uLba, i, 1) * 16);
        }
    }
    return samples;
}

class StandInDrive : public LSCSIDevice {
public:
    explicit StandInDrive(Disc disc) : disc_(std::move(disc)) {}
    ~StandInDrive() override { Release(); }

    LSCSIResult ExecuteDataIn(const uint8_t* pCdb, int nCdbLength, uint8_t* pData,
                              uint32_t nLength) override {
        std::unique_lock<std::mutex> lock(mutex_);
        std::vector<uint8_t> cdb(pCdb, pCdb + nCdbLength);
        blocks_.push_back(cdb);
        if (cdb[0] == 0xbe && ++nReads_ == iHangOnRead) {
            released_.wait(lock, [this] { return bReleased_; });
        }
        if (cdb[0] == 0x43 && cdb == kReadToc && nLength == 2048) {
            return bTocFails ? Sense(5, 0x24, 0) : Toc(pData);
        }
        if (cdb[0] == 0xbe && IsReadCd(cdb) && nLength == cdb[8] * 2352u) {
            return nReads_ == iFailRead ? Sense(3, 0x11, 0) : Sectors(cdb, pData);
        }
        return Sense(5, 0x20, 0);  // invalid command operation code
    }

    // The sector counts of the READ CD blocks in the order they came.
    std::vector<int> ReadSizes() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<int> sizes;
        for (const std::vector<uint8_t>& cdb : blocks_) {
            if (cdb[0] == 0xbe) {
                sizes.push_back(cdb[8]);
            }
        }
        return sizes;
    }
    std::vector<uint32_t> ReadAddresses() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<uint32_t> addresses;
        for (const std::vector<uint8_t>& cdb : blocks_) {
            if (cdb[0] == 0xbe) {
                addresses.push_back(Lba(cdb));
            }
        }
        return addresses;
    }
    int TocDataLength() const { return nTocDataLength_; }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        bReleased_ = true;
        released_.notify_all();
    }

    int iHangOnRead = 0;  // the READ CD (1-based) that waits for Release
    int iFailRead = 0;    // the READ CD (1-based) answered with a medium error
    bool bTocFails = false;

private:
    static inline const std::vector<uint8_t> kReadToc = {0x43, 0, 0, 0, 0, 0, 1, 0x08, 0, 0};

    static bool IsReadCd(const std::vector<uint8_t>& cdb) {
        return cdb.size() == 12 && cdb[1] == 0 && cdb[6] == 0 && cdb[7] == 0 && cdb[8] >= 1 &&
               cdb[8] <= 27 && cdb[9] == 0xf0 && cdb[10] == 0 && cdb[11] == 0;
    }
    static uint32_t Lba(const std::vector<uint8_t>& cdb) {
        return uint32_t(cdb[2]) << 24 | uint32_t(cdb[3]) << 16 | uint32_t(cdb[4]) << 8 | cdb[5];
    }
    static LSCSIResult Sense(uint8_t uKey, uint8_t uAsc, uint8_t uAscq) {
        return {true, kCheckCondition, uKey, uAsc, uAscq};
    }
    LSCSIResult Toc(uint8_t* pData) {
        const size_t nEntries = disc_.starts.size();
        nTocDataLength_ = int(2 + 8 * nEntries);
        pData[0] = uint8_t(nTocDataLength_ >> 8);
        pData[1] = uint8_t(nTocDataLength_);
        pData[2] = 1;
        pData[3] = uint8_t(nEntries - 1);
        for (size_t i = 0; i < nEntries; i++) {
            uint8_t* pEntry = pData + 4 + 8 * i;
            pEntry[1] = 0x10;                                       // audio, no preemphasis
            pEntry[2] = i + 1 == nEntries ? 0xaa : uint8_t(i + 1);  // 0xaa: the lead-out
            for (int b = 0; b < 4; b++) {
                pEntry[4 + b] = uint8_t(disc_.starts[i] >> (24 - 8 * b));
            }
        }
        return {true, 0, 0, 0, 0};
    }
    LSCSIResult Sectors(const std::vector<uint8_t>& cdb, uint8_t* pData) {
        for (int s = 0; s < cdb[8]; s++) {
            for (int f = 0; f < kCdSectorFrames; f++) {
                for (int c = 0; c < 2; c++) {
                    uint16_t v = uint16_t(DiscSample(Lba(cdb) + s, f, c));
                    uint8_t* p = pData + s * 2352 + f * 4 + c * 2;
                    p[0] = uint8_t(v);
                    p[1] = uint8_t(v >> 8);
                }
            }
        }
        return {true, 0, 0, 0, 0};
    }

    Disc disc_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool bReleased_ = false;
    std::vector<std::vector<uint8_t>> blocks_;
    int nReads_ = 0;
    int nTocDataLength_ = 0;
};

// Stand-in drives in place of the system's for the life of the object. A null drive is one
// that cannot be opened.
class StandInDrives : public LSCSIDrives {
public:
    explicit StandInDrives(std::vector<std::shared_ptr<StandInDrive>> drives)
        : drives_(std::move(drives)) {
        SetCDROMDrives(this);
    }
    ~StandInDrives() override { SetCDROMDrives(nullptr); }
    int Count() override { return int(drives_.size()); }
    std::shared_ptr<LSCSIDevice> Open(int iDrive) override {
        return iDrive >= 0 && iDrive < Count() ? drives_[iDrive] : nullptr;
    }

private:
    std::vector<std::shared_ptr<StandInDrive>> drives_;
};

}  // namespace cd_stand_in
