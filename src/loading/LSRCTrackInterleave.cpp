/*
 * Presents several mono tracks as one multichannel source: the constructor takes the largest track
 * peak as the source's peak and flags an inner error if any track has one. Read fills channels
 * track by track through one shared buffer, and Seek moves every track together.
 */
#include "loading/LSRCTrackInterleave.h"

#include <algorithm>

namespace {

int32_t LargestPeak(const std::vector<LSoundSourceRef>& tracks) {
    int32_t nPeak = 0;
    for (const LSoundSourceRef& pTrack : tracks) {
        nPeak = std::max(nPeak, pTrack->Peak());
    }
    return nPeak;
}

}  // namespace

LSRCTrackInterleave::LSRCTrackInterleave(std::vector<LSoundSourceRef> trackSources,
                                         int32_t nSampleRate)
    : LSoundSourceBase(nSampleRate, int(trackSources.size()), LargestPeak(trackSources)),
      tracks(std::move(trackSources)),
      buffer(LSOUND_MAX_READ_FRAMES) {
    for (const LSoundSourceRef& pTrack : tracks) {
        if (pTrack->Error() != LSOUND_OK) {
            SetError(LSOUND_ERROR_INNER);
        }
    }
}

void LSRCTrackInterleave::Read(int32_t* pSamples, int32_t nFrames) {
    size_t nChannels = tracks.size();
    for (size_t k = 0; k < nChannels; k++) {
        // nFrames must not exceed LSOUND_MAX_READ_FRAMES, the buffer's size.
        tracks[k]->Read(buffer.data(), nFrames);
        for (int32_t i = 0; i < nFrames; i++) {
            // Track k fills slot k of each frame; with 2 channels, frame 3 of track 1 lands at
            // index 7.
            pSamples[size_t(i) * nChannels + k] = buffer[size_t(i)];
        }
    }
}

void LSRCTrackInterleave::Seek(int32_t iFrame) {
    for (const LSoundSourceRef& pTrack : tracks) {
        pTrack->Seek(iFrame);
    }
}
