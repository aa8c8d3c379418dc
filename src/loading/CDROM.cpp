/*
 * Reads CD audio through LSCSI, both for the track dialog and for loading. The table of contents
 * gives each drive's track starts, and a track is the sector range from its start to the next
 * start. RipLoop streams a sector range into a sink, using two buffers that take turns. A track
 * rip reads the table, wraps the caller's sink in rate and channel conversion, runs the sector
 * rip, and finishes the sink only when the rip succeeded. Track requests travel as pseudo .cda
 * paths, with the drive and track kept in the load list item.
 */
#include "loading/CDROM.h"

#include <algorithm>
#include <cstdio>

#include "audio/LSinkConvertRate.h"
#include "codecs/LWaveFile.h"
#include "loading/LSCSI.h"
#include "runtime/DebugLog.h"

namespace {

constexpr int kCdRate = 44100;
constexpr int kFirstReadSectors = 13;
// Caps the conversion buffer at this many stereo frames, twice as many samples, so a large read is
// written in pieces.
constexpr int kWriteFrames = 8192;

std::string Format(const char* szFormat, int n) {
    char sz[64];
    std::snprintf(sz, sizeof sz, szFormat, n);
    return sz;
}

// N table starts give N-1 tracks, each running from one start up to the next. The list is cleared
// first, so a drive that fails to open or give its table ends up with no tracks.
void ReadDriveTracks(LProcessController& controller, int iDrive, std::vector<LCDROMTrack>& tracks) {
    tracks.clear();
    LSCSI scsi;
    std::vector<uint32_t> starts;
    if (!scsi.OpenCDROMDrive(iDrive) ||
        scsi.ProcessSCSICDGetTOC(controller, starts) != LPROCESS_SUCCEEDED) {
        return;
    }
    for (size_t t = 0; t + 1 < starts.size(); t++) {
        // Computed as a signed value so that a start lower than the one before gives 0 seconds
        // instead of a wrapped distance.
        long long nDistance = (long long)starts[t + 1] - starts[t];
        tracks.push_back(
            {uint16_t(std::max(0LL, nDistance) / kCdSectorsPerSecond), starts[t], starts[t + 1]});
    }
}

// Writes the sectors' 16-bit little-endian samples into the sink as chain samples.
void WriteSectors(LSoundSinkBase& sink, const std::vector<uint8_t>& data, uint32_t nSectors) {
    // Stereo is interleaved with two samples per frame. Zero sectors write nothing, which the
    // first turn of RipLoop relies on.
    const size_t nSamples = size_t(nSectors) * kCdSectorFrames * 2;
    std::vector<int32_t> samples(std::min<size_t>(nSamples, size_t(kWriteFrames) * 2));
    for (size_t iDone = 0; iDone < nSamples;) {
        size_t nPiece = std::min(nSamples - iDone, samples.size());
        for (size_t i = 0; i < nPiece; i++) {
            const uint8_t* p = &data[2 * (iDone + i)];
            // Joins the little-endian bytes, sign-extends through int16_t and multiplies by 16;
            // for example, bytes 0xFF 0xFF give -1 and then -16.
            samples[i] = int32_t(int16_t(uint16_t(p[0] | p[1] << 8))) * 16;
        }
        sink.Write(samples.data(), int32_t(nPiece / 2));
        iDone += nPiece;
    }
}

// The next read's size: up to nMost sectors, none once stopped or at the end.
uint32_t NextCount(LProcessController& controller, uint32_t uPos, uint32_t uEnd, uint32_t nMost) {
    return controller.IsStopped() || uPos >= uEnd ? 0 : std::min(uEnd - uPos, nMost);
}

// Two buffers alternate: while the drive fills one, what it put into the other is converted
// into the sink.
int RipLoop(LProcessController& controller, LSCSI& scsi, const LCDROMRipSectors& rip) {
    uint32_t uPos = rip.uStart;
    // Progress grows by one full read's share each turn, so the smaller first read counts a little
    // high; the sum is clamped to 1.
    const double dStep =
        rip.uEnd > rip.uStart ? double(kCdMaxSectorsPerRead) / (rip.uEnd - rip.uStart) : 0;
    double dProgress = 0;
    LSCSIPending buffers[2];
    uint32_t counts[2] = {NextCount(controller, uPos, rip.uEnd, kFirstReadSectors), 0};
    // Each turn starts a read into one buffer, converts the other buffer's finished read, then
    // waits for the started read, and the buffers swap roles. For sectors [100, 110): counts are
    // {10, 0}. Turn 1 starts 10 sectors at 100 (uPos becomes 110), converts nothing, sets the
    // other count to 0 and waits. Turn 2 starts no read, converts those 10 sectors and returns.
    for (int iRead = 0;; iRead = 1 - iRead) {
        const int iConvert = 1 - iRead;
        if (counts[iRead] > 0) {
            if (!scsi.ProcessSCSICDReadDASectors(buffers[iRead], int(counts[iRead]), uPos)) {
                return LPROCESS_FAILED;
            }
            // uPos moves as soon as the read is started, so the next count is measured from the
            // end of this read.
            uPos += counts[iRead];
        }
        WriteSectors(*rip.pSink, buffers[iConvert].Data(), counts[iConvert]);
        if (counts[iRead] == 0) {
            // A stop makes NextCount return 0, so the last read still reaches the sink before the
            // stop is reported.
            return controller.IsStopped() ? LPROCESS_STOPPED : LPROCESS_SUCCEEDED;
        }
        dProgress += dStep;
        controller.SetProgress(std::min(dProgress, 1.0));
        counts[iConvert] = NextCount(controller, uPos, rip.uEnd, kCdMaxSectorsPerRead);
        int r = scsi.WaitCommand(controller, buffers[iRead], rip.nReadTimeoutMs);
        if (r != LPROCESS_SUCCEEDED) {
            return r;
        }
    }
}

}  // namespace

int Process(LProcessController& controller, LCDROMInfo& info) {
    controller.SetText("Loading CD Track List(s)", 0);
    controller.SetText("Please wait...", 1);
    // Drives beyond LCDROMINFO_MAXDRIVES are ignored because tracks has only that many slots. A
    // failing drive only empties its own list.
    info.nDrives = std::min(LSCSI::GetCDROMDriveCount(), LCDROMINFO_MAXDRIVES);
    for (int iDrive = 0; iDrive < info.nDrives; iDrive++) {
        ReadDriveTracks(controller, iDrive, info.tracks[iDrive]);
    }
    return LPROCESS_SUCCEEDED;
}

std::string CdDurationText(int nSeconds) {
    char sz[32];
    // %.2d pads the seconds to two digits: 125 gives "2:05".
    std::snprintf(sz, sizeof sz, "%d:%.2d", nSeconds / 60, nSeconds % 60);
    return sz;
}

int Process(LProcessController& controller, const LCDROMRipTrack& rip) {
    controller.SetText(Format("Loading CD Track %d", rip.iTrack + 1), 0);
    std::vector<uint32_t> starts;
    {
        LSCSI scsi;
        if (!scsi.OpenCDROMDrive(rip.iDrive)) {
            DebugTrace("Process(LCDROMRipTrack) scsi.OpenCDROMDrive FAILED");
            return LPROCESS_FAILED;
        }
        if (int r = scsi.ProcessSCSICDGetTOC(controller, starts); r != LPROCESS_SUCCEEDED) {
            return r;
        }
    }
    // Track i needs start i+1 as its end, so the last table entry starts no track.
    if (rip.iTrack < 0 || size_t(rip.iTrack) + 1 >= starts.size()) {
        DebugTrace("Process(LCDROMRipTrack) FAILED: no track %d", rip.iTrack + 1);
        return LPROCESS_FAILED;
    }
    // The ripper writes 44100 Hz stereo, and these wrappers adapt it to whatever the caller's sink
    // takes.
    LSoundSinkRef pChain = LSinkForChannels(LSinkForRate(rip.pSink, kCdRate), 2);
    int r = Process(controller,
                    LCDROMRipSectors{rip.iDrive, starts[rip.iTrack], starts[rip.iTrack + 1], pChain,
                                     Format("Track %d", rip.iTrack + 1), rip.nReadTimeoutMs});
    // The sink is finished only after a successful rip; a stopped or failed rip leaves it
    // unfinished.
    if (r == LPROCESS_SUCCEEDED && !pChain->Finish()) {
        DebugTrace("Process(LCDROMRipTrack) the sink cannot be finished");
        return LPROCESS_FAILED;
    }
    return r;
}

int Process(LProcessController& controller, const LCDROMRipSectors& rip) {
    controller.SetText("Loading " + rip.szName, 0);
    controller.SetText("Ripping Digital Audio...", 1);
    LSCSI scsi;
    if (!scsi.OpenCDROMDrive(rip.iDrive)) {
        DebugTrace("Process(LCDROMRipSectors) scsi.OpenCDROMDrive FAILED");
        return LPROCESS_FAILED;
    }
    int r = RipLoop(controller, scsi, rip);
    if (r == LPROCESS_SUCCEEDED && rip.pSink->Error() != 0) {
        DebugTrace("Process(LCDROMRipSectors) the sink cannot take the audio");
        return LPROCESS_FAILED;
    }
    return r;
}

bool MakeCdTrackRequest(int iDrive, int iTrack, LoadListItem& item) {
    // Limited to 0..255 so both indexes fit the uint8_t fields set below.
    if (iDrive < 0 || iDrive > 255 || iTrack < 0 || iTrack > 255) {
        return false;
    }
    char sz[64];
    // Shown 1-based: drive 0 and track 2 give "CD01Track03.cda".
    std::snprintf(sz, sizeof sz, "CD%.2dTrack%.2d.cda", iDrive + 1, iTrack + 1);
    if (!MakeLoadListItem(sz, false, item)) {
        return false;
    }
    item.uCdDrive = uint8_t(iDrive);
    item.uCdTrack = uint8_t(iTrack);
    return true;
}

int DecodeCdTrack(LProcessController& controller, int iDrive, int iTrack,
                  const std::string& szWav) {
    LSoundSinkRef pSink = LWaveFile::OpenSinkPCM(szWav, kCdRate, 0, 16, 2);
    return Process(controller, LCDROMRipTrack{iDrive, iTrack, pSink});
}
