#include <gtest/gtest.h>

#include <random>

#include "AudioTestSupport.h"
#include "audio/LFixedPoint.h"
#include "audio/LSRCSpeedChange.h"

namespace {

// The pitch heard inside the segments: the median distance between upward zero crossings
// (interpolated between samples). Joins between segments disturb a few distances only.
double SegmentPitch(const std::vector<int32_t>& samples, int nChans, int32_t nRate) {
    std::vector<double> crossings;
    const size_t nFrames = samples.size() / nChans;
    for (size_t i = 1; i < nFrames; ++i) {
        const double a = samples[(i - 1) * nChans], b = samples[i * nChans];
        if (a < 0 && b >= 0) {
            crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
        }
    }
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); ++i) {
        periods.push_back(crossings[i] - crossings[i - 1]);
    }
    if (periods.empty()) {
        return 0;
    }
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return nRate / periods[periods.size() / 2];
}

std::vector<int32_t> Counting(int32_t nCount, int nChans = 1) {
    std::vector<int32_t> samples(static_cast<size_t>(nCount) * nChans);
    for (int32_t i = 0; i < nCount; ++i) {
        for (int c = 0; c < nChans; ++c) {
            samples[static_cast<size_t>(i) * nChans + c] = i * 16 + c;
        }
    }
    return samples;
}

TEST(SpeedChange, SegmentLengthFollowsTheRate) {
    struct Case {
        int32_t nRate;
        int nChans;
        int32_t nSeg;
    } cases[] = {
        {8000, 1, 88}, {11025, 1, 122}, {44100, 1, 490},   {44100, 2, 980},
        {1799, 1, 20}, {1000, 2, 40},   {245700, 1, 2730}, {400000, 1, 2730},
    };
    for (const auto& c : cases) {
        LSRCSpeedChange speed(MakeMemorySource({}, c.nChans, c.nRate), 0, 1.0, 1.0);
        EXPECT_EQ(speed.SegmentSamples(), c.nSeg) << c.nRate;
    }
}

TEST(SpeedChange, SpeedOneGivesTheInputUnchanged) {
    for (int nChans : {1, 2}) {
        const auto in = Sine(440, 8000, 20000, 0x7fff0, nChans);
        LSRCSpeedChange speed(MakeMemorySource(in, nChans, 8000), 0, 1.0, 1.0);
        const auto out = ReadAll(speed, 20000, 333);
        EXPECT_EQ(out, in) << nChans;
    }
}

TEST(SpeedChange, DurationScalesAndPitchStays) {
    struct Case {
        double dSpeed;
        int32_t nRate;
        int nChans;
    } cases[] = {{0.5, 8000, 1}, {2.0, 8000, 1}, {0.5, 44100, 2}, {2.0, 44100, 2}, {1.5, 11025, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dSpeed) + " @ " + std::to_string(c.nRate));
        const int32_t nInFrames = 4 * c.nRate;
        LSRCSpeedChange speed(
            MakeMemorySource(Sine(440, c.nRate, nInFrames, 0x40000, c.nChans), c.nChans, c.nRate),
            0, 1.0, c.dSpeed);
        const int32_t nOutFrames = c.nRate;  // one second of output
        const auto out = ReadAll(speed, nOutFrames, 1000);
        // The position is the start of the stream being joined: within one step of the ideal.
        const double dStepFrames = speed.SegmentSamples() / c.nChans * std::max(c.dSpeed, 1.0);
        EXPECT_NEAR(speed.GetPosition(), nOutFrames * c.dSpeed, dStepFrames);
        EXPECT_NEAR(SegmentPitch(out, c.nChans, c.nRate), 440, 440 * 0.02);
    }
}

TEST(SpeedChange, HalfSpeedAdvancesHalfASegmentPerSegment) {
    LSRCSpeedChange speed(MakeMemorySource(Counting(20000), 1, 8000), 0, 1.0, 0.5);
    EXPECT_EQ(speed.Step(), 44);
    const auto out = ReadAll(speed, 88 * 10, 88);
    // The first half of segment k continues the stream joined in segment k-1, which started
    // 44 k - 44 samples in; copies are exact.
    for (int k = 1; k < 10; ++k) {
        for (int x = 0; x < 44; ++x) {
            ASSERT_EQ(out[k * 88 + x], (44 * (k - 1) + 88 + x) * 16) << k << " " << x;
        }
    }
}

TEST(SpeedChange, FarJumpsAtHighSpeed) {
    // Speed 8 at 44100 Hz stereo: every segment needs a jump beyond the buffer.
    const int32_t nFrames = 44100 * 20;
    LSRCSpeedChange speed(MakeMemorySource(Counting(nFrames, 2), 2, 44100), 0, 1.0, 8.0);
    EXPECT_EQ(speed.Step(), 7840);
    const auto out = ReadAll(speed, 44100, 1000);
    EXPECT_NEAR(speed.GetPosition(), 8 * 44100, 3920);
    // Segment starts keep the channels apart and the copied halves run forwards.
    for (int k = 1; k < 80; ++k) {
        const size_t iStart = static_cast<size_t>(k) * 980;
        ASSERT_EQ(out[iStart] % 16, 0) << k;
        ASSERT_EQ(out[iStart + 1], out[iStart] + 1) << k;
        ASSERT_EQ(out[iStart + 2], out[iStart] + 16) << k;
        ASSERT_EQ(out[iStart] / 16, 7840 / 2 * (k - 1) + 490) << k;
    }
}

TEST(SpeedChange, BackwardPlaysSegmentsInReverseOrder) {
    const int32_t nStart = 40000;
    auto pSource = MakeMemorySource(Counting(60000), 1, 8000);
    pSource->Seek(nStart);
    LSRCSpeedChange speed(pSource, 0, -1.0, -1.0);
    // The first segment is the one that starts one segment before the start, played forwards.
    const auto first = ReadAll(speed, 44);
    for (int x = 0; x < 44; ++x) {
        ASSERT_EQ(first[x], (nStart - 88 + x) * 16) << x;
    }
    ReadAll(speed, 44);
    int32_t nPosition = speed.GetPosition();
    EXPECT_EQ(speed.GetEndSample(), 2 * nPosition);
    // Then each segment continues from one segment earlier than the one before.
    for (int k = 1; k < 300; ++k) {
        const auto segment = ReadAll(speed, 88, 88);
        ASSERT_EQ(segment[0], (nStart - 88 * (k - 1)) * 16) << k;
        ASSERT_EQ(segment[43], (nStart - 88 * (k - 1) + 43) * 16) << k;
        ASSERT_EQ(speed.GetPosition(), nPosition - 88) << k;
        nPosition = speed.GetPosition();
    }
    // 300 segments back from 40000 stays clear of the start; the end tracks the position.
    EXPECT_EQ(speed.GetEndSample(), 2 * speed.GetPosition());
}

TEST(SpeedChange, BackwardPastTheStartReadsSilence) {
    auto pSource = MakeMemorySource(Counting(10000), 1, 8000);
    pSource->Seek(1000);
    LSRCSpeedChange speed(pSource, 0, -2.0, -2.0);
    std::vector<int32_t> out = ReadAll(speed, 4000, 500);
    EXPECT_LE(speed.GetPosition(), 0);
    EXPECT_EQ(out.back(), 0);
}

TEST(SpeedChange, RampReachesItsTargetAfterTheRampTime) {
    // 6000 ms at 8000 Hz mono from 1.5 to 8: 48000 output samples, one step per 88.
    LSRCSpeedChange speed(MakeMemorySource(Counting(400000), 1, 8000), 6000, 8.0, 1.5);
    EXPECT_EQ(speed.Step(), 132);
    std::vector<int32_t> steps;
    for (int nSegment = 0; nSegment < 560; ++nSegment) {
        ReadAll(speed, 88, 88);
        steps.push_back(speed.Step());
    }
    EXPECT_EQ(steps[0], 132);  // the first segment plays before any refill
    for (size_t i = 1; i < steps.size(); ++i) {
        const int32_t nIncrement = steps[i] - steps[i - 1];
        if (i <= 546) {
            ASSERT_TRUE(nIncrement == 1 || nIncrement == 2) << i << " " << nIncrement;
        } else {
            ASSERT_EQ(nIncrement, 0) << i;
        }
    }
    EXPECT_EQ(steps[545], 703);
    EXPECT_EQ(steps[546], 704);
}

TEST(SpeedChange, SeekRestartsAtTheFrame) {
    LSRCSpeedChange speed(MakeMemorySource(Counting(50000), 1, 8000), 0, 1.0, 0.5);
    ReadAll(speed, 5000);
    speed.Seek(20000);
    EXPECT_EQ(speed.GetPosition(), 20000);
    const auto out = ReadAll(speed, 44);
    EXPECT_EQ(out[0], 20000 * 16);
    EXPECT_EQ(out[43], 20043 * 16);
}

TEST(SpeedChange, FactoryAndErrors) {
    LSoundSourceRef pChain =
        LSRCSpeedChangeFactory(-1.5, -8.0, 6000).Create(MakeMemorySource({}, 1, 8000));
    auto* pSpeed = dynamic_cast<LSRCSpeedChange*>(pChain.Get());
    ASSERT_NE(pSpeed, nullptr);
    EXPECT_EQ(pSpeed->Step(), -132);
    LSRCSpeedChange broken(MakeMemorySource({}, 0, 8000), 0, 1.0, 1.0);
    EXPECT_EQ(broken.Error(), LSOUND_ERROR_INNER);
}

}  // namespace

namespace {

// Random speeds, ramps, read sizes and seeks: the output is always a blend of input samples
// with weights that add up to one, so it never leaves the input's range.
TEST(SpeedChange, RandomUseStaysWithinTheInputRange) {
    std::mt19937 random(5);
    for (int nRound = 0; nRound < 60; ++nRound) {
        const int nChans = 1 + static_cast<int>(random() % 3);
        const int32_t nRate = 1000 + static_cast<int32_t>(random() % 48000);
        const int32_t nFrames = 1 + static_cast<int32_t>(random() % 30000);
        const double dInitial = (static_cast<int>(random() % 4000) - 2000) / 200.0;
        const double dTarget = (static_cast<int>(random() % 4000) - 2000) / 200.0;
        auto pSource = MakeMemorySource(Sine(300, nRate, nFrames, 0x40000, nChans), nChans, nRate);
        pSource->Seek(static_cast<int32_t>(random() % (nFrames + 1)));
        LSRCSpeedChange speed(pSource, static_cast<int32_t>(random() % 3000), dTarget, dInitial);
        std::vector<int32_t> block(8192 * nChans);
        for (int nRead = 0; nRead < 10; ++nRead) {
            const auto nCount = 1 + static_cast<int32_t>(random() % 8192);
            speed.Read(block.data(), nCount);
            for (int32_t i = 0; i < nCount * nChans; ++i) {
                ASSERT_LE(std::abs(block[i]), 0x40000 + 2) << nRound;
            }
            if (random() % 5 == 0) {
                speed.Seek(static_cast<int32_t>(random() % (nFrames + 1000)) - 500);
            }
        }
    }
}

}  // namespace

namespace {

TEST(SpeedChange, CrossFadeLoopsMatchTheScalarProduct) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> sample(-0x3fffff, 0x3fffff);
    std::uniform_int_distribution<int32_t> weight(0, LGAIN_ONE);
    const int32_t nCount = 1003;  // not a multiple of any vector width
    std::vector<int32_t> leave(nCount), join(nCount), weights(nCount), expected(nCount);
    for (int32_t i = 0; i < nCount; ++i) {
        leave[i] = sample(random);
        join[i] = sample(random);
        weights[i] = weight(random);
        expected[i] = LProduct(leave[i], weights[i]) + LProduct(join[i], LGAIN_ONE - weights[i]);
    }
    for (int nLevel : {0, 1, 2}) {
        const LCrossFadeFunction pFade = LCrossFadeKernel(nLevel);
        if (pFade == nullptr) {
            continue;  // no vectors this wide on this processor
        }
        std::vector<int32_t> out(nCount);
        pFade(leave.data(), join.data(), weights.data(), out.data(), nCount);
        EXPECT_EQ(out, expected) << nLevel;
    }
}

}  // namespace
