#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/LSoundSink.h"
#include "loading/LoadListItem.h"
#include "runtime/LProcessController.h"

inline constexpr int LCDROMINFO_MAXDRIVES = 8;

struct LCDROMTrack {
    uint16_t nSeconds = 0;
    uint32_t uStart = 0;  // logical block addresses; the end is the next track's start
    uint32_t uEnd = 0;
};

// The drives and the tracks of the disc in each, for the track dialog. A drive that cannot be
// opened or whose disc has no readable table of contents has no tracks.
struct LCDROMInfo {
    int nDrives = 0;
    std::vector<LCDROMTrack> tracks[LCDROMINFO_MAXDRIVES];
};
int Process(LProcessController& controller, LCDROMInfo& info);

// A duration as the track list shows it, "m:ss".
std::string CdDurationText(int nSeconds);

// Reads a track's audio from the disc into the sink (44100 Hz stereo is taken as it comes; other
// sinks get the audio converted) and finishes the sink. 2 when the disc has no such track.
struct LCDROMRipTrack {
    int iDrive = 0;
    int iTrack = 0;
    LSoundSinkRef pSink;
    int nReadTimeoutMs = 40000;
};
int Process(LProcessController& controller, const LCDROMRipTrack& rip);

// Reads the sectors [uStart, uEnd) into a 44100 Hz stereo sink: the first read takes 13 sectors,
// so that audio reaches the sink soon, the later ones 27, each started before the one before is
// converted.
struct LCDROMRipSectors {
    int iDrive = 0;
    uint32_t uStart = 0;
    uint32_t uEnd = 0;
    LSoundSinkRef pSink;
    std::string szName;
    int nReadTimeoutMs = 40000;
};
int Process(LProcessController& controller, const LCDROMRipSectors& rip);

// The load request for a track: the pseudo path "CD01Track03.cda" for the first drive's third
// track (indexes 0-based, at most 255), with the drive and track. False for indexes out of range.
bool MakeCdTrackRequest(int iDrive, int iTrack, LoadListItem& item);

// Loads a .cda request's track into a 16-bit 44100 Hz stereo WAV file.
int DecodeCdTrack(LProcessController& controller, int iDrive, int iTrack, const std::string& szWav);
