/*
 * Tests LSRCTrackInterleave, which merges single-channel tracks into one source with one channel
 * per track. The first track's length sets the end, a shorter track reads as zeros after its end,
 * and a longer one is cut. Here the merged peak matches the GSM peak that only the third track
 * declares. A track in error leaves the merged source in error.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/AudioTestSupport.h"
#include "loading/LSRCTrackInterleave.h"

namespace {

TEST(TrackInterleave, TrackKBecomesChannelKAndTheFirstTrackDecidesTheEnd) {
    std::vector<LSoundSourceRef> tracks = {
        MakeMemorySource({1, 2, 3}, 1, 8000),
        MakeMemorySource({10, 20}, 1, 8000),  // shorter: silence after its end
        MakeMemorySource({100, 200, 300, 400}, 1, 8000, LSOUND_PEAK_GSM),  // longer: cut
    };
    LSRCTrackInterleave merged(tracks, 8000);
    EXPECT_EQ(merged.Error(), LSOUND_OK);
    EXPECT_EQ(merged.Channels(), 3);
    EXPECT_EQ(merged.SampleRate(), 8000);
    EXPECT_EQ(merged.Peak(), LSOUND_PEAK_GSM);
    EXPECT_EQ(merged.GetEndSample(), 3);
    // Frames interleave one sample per track; track 2 is already exhausted at frame 3, so it reads
    // 0.
    EXPECT_EQ(ReadAll(merged, 3), (std::vector<int32_t>{1, 10, 100, 2, 20, 200, 3, 0, 300}));
    EXPECT_EQ(merged.GetPosition(), 3);

    // Seek counts frames, so position 1 starts at the second sample of every track.
    merged.Seek(1);
    EXPECT_EQ(ReadAll(merged, 1), (std::vector<int32_t>{2, 20, 200}));
}

TEST(TrackInterleave, ATrackInErrorMakesTheWholeSourceRefused) {
    std::vector<LSoundSourceRef> tracks = {MakeMemorySource({1}, 1, 8000),
                                           LMakeEmptySource(LSOUND_ERROR_CODEC)};
    LSRCTrackInterleave merged(tracks, 8000);
    EXPECT_NE(merged.Error(), LSOUND_OK);
}

}  // namespace
