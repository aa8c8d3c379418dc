/*
 * Pins the chain's filters to exact numbers. It covers the high-pass coefficient and its one-pole
 * recurrence, the peak limiter's gain, look-ahead and ceiling, and the block peak and
 * rounding-shift helpers. It also covers the rate converter's design, inner loops, seeking and end
 * counts, and the channel mapper. Most tests feed a MemorySource into a stage or factory and read
 * the result through ReadAll, often with several chunk sizes, so block boundaries must never
 * change the output. Vector kernels may be missing on a processor: a test skips a kernel whose
 * getter returns null but always checks the scalar path.
 */
#include <gtest/gtest.h>

#include <random>

#include "AudioTestSupport.h"
#include "audio/LBlockMath.h"
#include "audio/LSRCChannels.h"
#include "audio/LSRCConvertRate.h"
#include "audio/LSRCHighPass.h"
#include "audio/LSRCPeakLimit.h"

namespace {

// Gives the largest absolute sample value, or 0 for an empty vector.
int32_t MaxMagnitude(const std::vector<int32_t>& samples) {
    int32_t nMax = 0;
    for (int32_t x : samples) {
        nMax = std::max(nMax, std::abs(x));
    }
    return nMax;
}

// The expected coefficients grow as the corner rises relative to the rate. For example, 800 Hz
// gives 27 at 44100 Hz but 119 at 8000 Hz.
TEST(HighPass, CoefficientTable) {
    struct Case {
        int32_t nFrequency, nRate, nK;
    } cases[] = {
        {800, 44100, 27}, {30, 8000, 5},  {100, 8000, 19},   {800, 8000, 119},
        {300, 44100, 10}, {31, 11025, 4}, {5000, 8000, 250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LHighPassCoefficient(c.nFrequency, c.nRate), c.nK)
            << c.nFrequency << "@" << c.nRate;
    }
}

// Only the second half of a one-second tone is measured, after the filter has settled. It is
// compared with the input's RMS, amplitude/√2. A tone an octave and more below the 800 Hz corner
// must drop under 20%, one at the corner must keep between 60% and 80%, and 5000 Hz must pass
// almost unchanged.
TEST(HighPass, AttenuatesBelowTheCornerAndPassesAbove) {
    struct Case {
        double dTone, dMinRatio, dMaxRatio;
    } cases[] = {{100, 0.05, 0.2}, {800, 0.6, 0.8}, {5000, 0.95, 1.05}};
    for (const auto& c : cases) {
        auto pTone = MakeMemorySource(Sine(c.dTone, 44100, 44100, 0x40000), 1, 44100);
        LSRCHighPass filter(pTone, 800);
        const auto out = ReadAll(filter, 44100);
        const double dRatio = Rms(out, 22050, 44100) / (0x40000 / std::sqrt(2.0));
        EXPECT_GT(dRatio, c.dMinRatio) << c.dTone;
        EXPECT_LT(dRatio, c.dMaxRatio) << c.dTone;
    }
}

// A constant input is a step from silence. The filter's declared peak doubles the source's, since
// a step can swing the output that far. Seeking back to 0 must clear the filter state, or the
// first ten samples would differ on the second read.
TEST(HighPass, DoublesASmallPeakAndSeekClearsTheState) {
    auto pDc = MakeMemorySource(std::vector<int32_t>(2000, 0x10000), 1, 8000);
    LSRCHighPass filter(pDc, 100);
    EXPECT_EQ(filter.Peak(), 2 * LSOUND_PEAK_16BIT);
    const auto first = ReadAll(filter, 10);
    ReadAll(filter, 500);
    filter.Seek(0);
    EXPECT_EQ(ReadAll(filter, 10), first);
    EXPECT_EQ(first[0], 0x10000);  // a step passes at once, then decays
    EXPECT_LT(first[9], first[0]);
}

// The one-pole recurrence written out sample by sample over the interleaved stream, wrapping
// like 32-bit registers.
std::vector<int32_t> HighPassReference(const std::vector<int32_t>& input, int nChans, int32_t nK) {
    // Keeps one state per channel, chosen by i % nChans over the interleaved stream. The state is
    // shifted as a signed value and accumulated as unsigned, so that it wraps instead of
    // overflowing. For example, with k 27 and two inputs of 1000, the first output is 1000 and the
    // state becomes 27000. The second output is 1000 - (27000 >> 8) = 895.
    std::vector<uint32_t> states(nChans, 0);
    std::vector<int32_t> output(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        uint32_t& uState = states[i % nChans];
        const uint32_t uOut = static_cast<uint32_t>(input[i]) -
                              static_cast<uint32_t>(static_cast<int32_t>(uState) >> 8);
        output[i] = static_cast<int32_t>(uOut);
        uState += uOut * static_cast<uint32_t>(nK);
    }
    return output;
}

// Each case runs at block sizes of 1, 7, 64, 457 and the whole 3001 frames. The state must carry
// across reads and tails, and the full-range inputs force the 32-bit wrap.
TEST(HighPass, BlocksOfAnySizeMatchTheSampleBySampleRecurrence) {
    struct Case {
        int nChans;
        int32_t nRange;  // input magnitude; the full range makes the state wrap
        int32_t nFrequency, nRate;
    } cases[] = {
        {1, 0x7ffff, 800, 16000}, {2, 0x7ffff, 800, 8000},    {3, 0x7ffff, 400, 44100},
        {6, 0x7ffff, 800, 48000}, {1, INT32_MAX, 800, 16000}, {2, INT32_MAX, 3000, 11025},
    };
    // A fixed seed makes any failing input reproducible.
    std::mt19937 random(5);
    for (const auto& c : cases) {
        std::uniform_int_distribution<int32_t> sample(-c.nRange, c.nRange);
        std::vector<int32_t> input(static_cast<size_t>(3001) * c.nChans);
        for (int32_t& x : input) {
            x = sample(random);
        }
        const int32_t nK = LHighPassCoefficient(c.nFrequency, c.nRate);
        const std::vector<int32_t> expected = HighPassReference(input, c.nChans, nK);
        for (int32_t nBlock : {1, 7, 64, 457, 3001}) {
            LSRCHighPass filter(MakeMemorySource(input, c.nChans, c.nRate), c.nFrequency);
            EXPECT_EQ(ReadAll(filter, 3001, nBlock), expected)
                << c.nChans << " channels, blocks of " << nBlock;
        }
    }
}

// A peak at or below the limit gives 0x1000000, which the second and last cases show is the value
// for no reduction. A peak of twice the limit (0xfffe0 against 0x7fff0) gives 0x7ffe00, just under
// half of that.
TEST(PeakLimit, GainTable) {
    struct Case {
        int32_t nPeak, nLimit, nGain;
    } cases[] = {
        {0xfffe0, 0x7fff0, 0x7ffe00}, {0x7fff0, 0x7fff0, 0x1000000},
        {0x7fff1, 0x7fff0, 0xfffe00}, {0x3fffff, 0x7fff0, 0x1ffe00},
        {INT32_MAX, 0x7fff0, 0xe00},  {0x100000, 0x3fffff, 0x1000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LPeakLimitGain(c.nPeak, c.nLimit), c.nGain) << std::hex << c.nPeak;
    }
}

// The magnitude of INT32_MIN saturates to INT32_MAX, and a count of 0 gives 0. With a shift of 4,
// the rounding shift behaves as (x + 8) >> 4, so halves round upward: 8 → 1, -8 → 0, 24 → 2, -24 →
// -1, and 7 → 0. The double copy must equal the shifted integers.
TEST(BlockMath, PeakAndRoundingShiftOverVectorAndTail) {
    const int32_t block[] = {5, -9, 7, INT32_MIN, 3, -40, 2};
    EXPECT_EQ(LBlockPeak(block, 3), 9);
    EXPECT_EQ(LBlockPeak(block, 4), INT32_MAX);
    EXPECT_EQ(LBlockPeak(block + 4, 3), 40);  // only the scalar tail
    EXPECT_EQ(LBlockPeak(block, 0), 0);

    std::vector<int32_t> samples = {8, 7, -8, -9, 24, -24, 0x7fff0, -0x80000, 12};
    std::vector<double> exact(samples.size());
    LBlockShiftRound(samples.data(), exact.data(), static_cast<int32_t>(samples.size()), 4);
    EXPECT_EQ(samples, (std::vector<int32_t>{1, 0, 0, -1, 2, -1, 0x7fff, -0x8000, 1}));
    EXPECT_EQ(exact, std::vector<double>(samples.begin(), samples.end()));
}

// Counts straddle likely vector widths, so both the vector body and the scalar tail are exercised.
// Every fourth trial uses the full 32-bit range, and every fifth trial plants INT32_MIN at a
// random index.
TEST(BlockMath, PeakLoopsMatchTheLargestMagnitude) {
    std::mt19937 random(9);
    std::uniform_int_distribution<int32_t> sample(-0x7ffff, 0x7ffff);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int32_t nCount : {0, 1, 3, 4, 8, 15, 16, 17, 31, 33, 1003}) {
        for (int iTrial = 0; iTrial < 20; ++iTrial) {
            std::vector<int32_t> block(nCount);
            for (int32_t& x : block) {
                x = iTrial % 4 == 3 ? any(random) : sample(random);
            }
            if (nCount > 0 && iTrial % 5 == 4) {
                block[std::uniform_int_distribution<int32_t>(0, nCount - 1)(random)] = INT32_MIN;
            }
            // The reference is computed in 64 bits so that |INT32_MIN| = 2^31 fits, then clamped
            // like the kernels.
            int64_t nExpected = 0;
            for (int32_t x : block) {
                nExpected = std::max(nExpected, std::abs(int64_t{x}));
            }
            nExpected = std::min<int64_t>(nExpected, INT32_MAX);
            for (bool bWide : {false, true}) {
                const LBlockPeakFunction pPeak = LBlockPeakKernel(bWide);
                if (pPeak == nullptr) {
                    continue;  // no wide vectors on this processor
                }
                EXPECT_EQ(pPeak(block.data(), nCount), nExpected) << nCount << " " << bWide;
            }
            EXPECT_EQ(LBlockPeak(block.data(), nCount), nExpected) << nCount;
        }
    }
}

// When the source's peak already fits the limit, the factory must hand back the very same source.
// A wide source gets a new stage whose declared peak is the limit.
TEST(PeakLimit, FactoryInsertsTheLimiterOnlyWhenNeeded) {
    auto pSixteen = MakeMemorySource({}, 1, 8000, LSOUND_PEAK_16BIT);
    EXPECT_EQ(LSRCPeakLimitFactory(LSOUND_PEAK_16BIT).Create(pSixteen), pSixteen);
    auto pWide = MakeMemorySource({}, 1, 8000, LSOUND_PEAK_WIDE);
    LSoundSourceRef pLimited = LSRCPeakLimitFactory(LSOUND_PEAK_16BIT).Create(pWide);
    EXPECT_NE(pLimited, pWide);
    EXPECT_EQ(pLimited->Peak(), LSOUND_PEAK_16BIT);
    // The limit never goes above the limiter's ceiling.
    EXPECT_EQ(LSRCPeakLimit(pWide, 0x7fffffff).Peak(), LSOUND_PEAK_LIMIT_MAX);
}

TEST(PeakLimit, RampsDownBeforeALoudBlockAndBackUpAfterIt) {
    // 3500 Hz gives blocks of exactly 100 frames; a constant level shows the gain directly.
    const int32_t nQuiet = 0x40000, nLoud = 0xfffe0;
    std::vector<int32_t> samples(1200, nQuiet);
    std::fill(samples.begin() + 500, samples.begin() + 600, nLoud);
    // The source declares nLoud as its peak. Reads of 37 frames cut across the 100-frame blocks,
    // so the gain ramps must not depend on where reads end.
    LSRCPeakLimit limiter(MakeMemorySource(samples, 1, 3500, nLoud), LSOUND_PEAK_16BIT);
    ASSERT_EQ(limiter.BlockFrames(), 100);
    const auto out = ReadAll(limiter, 1200, 37);
    // Gives the output-to-input ratio at frame i. Input samples are never zero here, so the
    // division is defined.
    auto gain = [&](int i) { return static_cast<double>(out[i]) / samples[i]; };

    EXPECT_EQ(gain(299), 1.0);
    EXPECT_NEAR(gain(399), 0.875, 0.01);  // block 5 is two blocks ahead: the average pulls down
    EXPECT_NEAR(gain(499), 0.5, 0.01);    // reached by the end of the block before
    for (int i = 500; i < 600; ++i) {
        ASSERT_LE(out[i], LSOUND_PEAK_16BIT) << i;
        ASSERT_GT(gain(i), 0.49) << i;
    }
    EXPECT_LT(gain(650), 0.9);  // the loud block still counts as the previous one
    EXPECT_NEAR(gain(799), 1.0, 0.01);
    for (int i = 800; i < 1200; ++i) {
        ASSERT_EQ(out[i], samples[i]) << i;
    }
}

// Every third stretch of 3000 samples is full-range noise and the others are sixteen times
// quieter, so the limiter has to keep moving its gain. The 2 × 44100 samples are 44100 stereo
// frames.
TEST(PeakLimit, NeverExceedsTheLimit) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> noise(-LSOUND_PEAK_LIMIT_MAX, LSOUND_PEAK_LIMIT_MAX);
    std::vector<int32_t> samples(2 * 44100);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Bursts of loud noise between quieter stretches.
        samples[i] = (i / 3000) % 3 == 0 ? noise(random) : noise(random) / 16;
    }
    for (int32_t nLimit : {LSOUND_PEAK_16BIT, 0x100000}) {
        LSRCPeakLimit limiter(MakeMemorySource(samples, 2, 44100, LSOUND_PEAK_LIMIT_MAX), nLimit);
        EXPECT_LE(MaxMagnitude(ReadAll(limiter, 44100, 1000)), nLimit);
    }
}

// The position must count output frames even though the limiter reads ahead. The end is the
// source's end unless the source streams, in which case three blocks of look-ahead are held back.
TEST(PeakLimit, PositionAccountsForTheLookAhead) {
    auto pSource = MakeMemorySource(std::vector<int32_t>(10000, 1), 1, 8000, LSOUND_PEAK_WIDE);
    LSRCPeakLimit limiter(pSource, LSOUND_PEAK_16BIT);
    EXPECT_EQ(limiter.GetPosition(), 0);
    ReadAll(limiter, 1234, 100);
    EXPECT_EQ(limiter.GetPosition(), 1234);
    limiter.Seek(5000);
    EXPECT_EQ(limiter.GetPosition(), 5000);
    EXPECT_EQ(limiter.GetEndSample(), 10000);
    // The source is flipped to streaming after the limiter was built, so the end must be asked of
    // the source each time.
    static_cast<MemorySource*>(pSource.Get())->bStreaming = true;
    EXPECT_EQ(limiter.GetEndSample(), 10000 - 3 * limiter.BlockFrames());
}

// nL and nM are the phase count and step whose ratio nL/nM gives the output rate over the input
// rate, approximated when the rates share no small ratio. For example, 16000 → 8000 gives 1 and 2,
// and 48000 → 44100 gives 34 and 37. The cutoff is 0.975 when upsampling, and the output/input
// ratio minus a margin when downsampling. Row 0 sums close to 65536.
TEST(RateDesign, PhasesCutoffAndCoefficients) {
    struct Case {
        int32_t nIn, nOut;
        bool bWide;
        int32_t nL, nM;
        double dCutoff;
        int32_t nCentre, nBeside, nFirst, nLastRowTap20, nSumRow0;
    } cases[] = {
        {44100, 16000, true, 37, 102, 16000.0 / 44100 - 0.09375, 17633, 15577, 44, -837, 65491},
        {16000, 8000, false, 1, 2, 0.453125, 29696, 20595, 7, 73, 65482},
        {11025, 44100, false, 4, 1, 0.975, 63898, 1636, 189, -1584, 65706},
        {22050, 44100, false, 2, 1, 0.975, 63898, 1636, 189, -1016, 65706},
        {48000, 44100, false, 34, 37, 44100.0 / 48000 - 0.046875, 57139, 8156, -4, 1280, 65539},
        {8000, 11025, false, 40, 29, 0.975, 63898, 1636, 189, -1331, 65706},
    };
    for (const auto& c : cases) {
        // With 63 taps, index 31 of a row is the middle tap. Row(j) holds the taps for phase j.
        const LRateDesign d = LDesignRateConverter(c.nIn, c.nOut, c.bWide, 63);
        SCOPED_TRACE(std::to_string(c.nIn) + "->" + std::to_string(c.nOut));
        EXPECT_EQ(d.nL, c.nL);
        EXPECT_EQ(d.nM, c.nM);
        EXPECT_DOUBLE_EQ(d.dCutoff, c.dCutoff);
        EXPECT_EQ(d.Row(0)[31], c.nCentre);
        EXPECT_EQ(d.Row(0)[30], c.nBeside);
        EXPECT_EQ(d.Row(0)[0], c.nFirst);
        EXPECT_EQ(d.Row(d.nL - 1)[20], c.nLastRowTap20);
        int32_t nSum = 0;
        for (int k = 0; k < 63; ++k) {
            nSum += d.Row(0)[k];
        }
        EXPECT_EQ(nSum, c.nSumRow0);
    }
}

// The taps are symmetric around the middle one. The middle tap equals the cutoff times 65536, here
// 0.453125 × 65536 = 29696, the same as the 63-tap design for these rates.
TEST(RateDesign, FifteenTapDesign) {
    const LRateDesign d = LDesignRateConverter(16000, 8000, false, 15);
    const std::vector<int32_t> expected = {-222,  727,  1308,  -1706, -4703, 2668, 19998, 29696,
                                           19998, 2668, -4703, -1706, 1308,  727,  -222};
    EXPECT_EQ(d.coefficients, expected);
}

// Going from 44100 to 8000 Hz yields an outer stage of M 2 with the downsampling margin, so the
// first stage stops at twice the target. The factory hands the source back unchanged for an equal
// rate or a zero-channel source. A stage built directly with a target of 0 reports a parameter
// error and keeps the input rate.
TEST(ConvertRate, FactoryUsesTwoStagesBelowAQuarterOfTheRate) {
    auto pSource = MakeMemorySource({}, 1, 44100);
    LSoundSourceRef pChain = LSRCConvertRateFactory(8000).Create(pSource);
    auto* pOuter = dynamic_cast<LSRCConvertRate*>(pChain.Get());
    ASSERT_NE(pOuter, nullptr);
    EXPECT_EQ(pOuter->SampleRate(), 8000);
    EXPECT_EQ(pOuter->Design().nM, 2);
    EXPECT_DOUBLE_EQ(pOuter->Design().dCutoff, 0.5 - 0.046875);
    EXPECT_EQ(pSource->References(), 2);  // held by the first stage only

    EXPECT_EQ(LSRCConvertRateFactory(44100).Create(pSource), pSource);
    auto pBroken = MakeMemorySource({}, 0, 44100);
    EXPECT_EQ(LSRCConvertRateFactory(8000).Create(pBroken), pBroken);
    LSRCConvertRate bad(pSource, 0, false);
    EXPECT_EQ(bad.Error(), LSOUND_ERROR_PARAMETERS);
    EXPECT_EQ(bad.SampleRate(), 44100);
}

TEST(ConvertRate, KeepsFrequencyAndLevelOfATone) {
    struct Case {
        int32_t nIn, nOut;
        int nChans;
    } cases[] = {{44100, 8000, 1},  {8000, 44100, 2},  {11025, 44100, 1},
                 {22050, 44100, 1}, {48000, 44100, 2}, {44100, 16000, 1}};
    const int32_t nAmplitude = LSOUND_PEAK_16BIT / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nIn) + "->" + std::to_string(c.nOut));
        auto pTone =
            MakeMemorySource(Sine(1000, c.nIn, 2 * c.nIn, nAmplitude, c.nChans), c.nChans, c.nIn);
        LSoundSourceRef pChain = LSRCConvertRateFactory(c.nOut).Create(pTone);
        const auto out = ReadAll(*pChain, c.nOut, 1000);
        for (int ch = 0; ch < c.nChans; ++ch) {
            // M / L approximates the ratio to within 0.001, e.g. 2/11 for 8000/44100.
            EXPECT_NEAR(MeasureFrequency(out, c.nChans, ch, c.nOut), 1000, 2.5);
        }
        // The first quarter of the samples is skipped, so the filter's start-up does not lower the
        // measured level.
        const double dLevel = Rms(out, out.size() / 4, out.size()) / (nAmplitude / std::sqrt(2.0));
        EXPECT_NEAR(dLevel, 1.0, 0.01);
    }
}

TEST(ConvertRate, RemovesWhatTheTargetCannotCarry) {
    // 6 kHz is above the 4 kHz Nyquist rate of 8000 Hz output: it must not alias into the band.
    auto pTone = MakeMemorySource(Sine(6000, 44100, 44100, 0x40000), 1, 44100);
    LSoundSourceRef pChain = LSRCConvertRateFactory(8000).Create(pTone);
    const auto out = ReadAll(*pChain, 8000, 1000);
    // The first 2000 output samples are skipped before measuring, to leave out the filter's
    // start-up.
    EXPECT_LT(Rms(out, 2000, 8000), 0x40000 * 0.01);
}

// Doubling the rate doubles the end. The even output frames are compared with the input frames
// they coincide with, within 1% of the amplitude.
TEST(ConvertRate, UpsamplingByTwoYieldsTwoFramesPerInputFrame) {
    auto pSource = MakeMemorySource(Sine(440, 22050, 22050, 0x7000), 1, 22050);
    LSRCConvertRate converter(pSource, 44100, false);
    EXPECT_EQ(converter.GetEndSample(), 44100);
    const auto out = ReadAll(converter, 44100, 500);
    // Even output frames sit exactly on input frames; the centre tap is trunc(65536 x 0.975).
    const auto in = Sine(440, 22050, 22050, 0x7000);
    for (int i = 200; i < 300; ++i) {
        EXPECT_NEAR(out[2 * i], in[i], 0x7000 * 0.01) << i;
    }
}

TEST(ConvertRate, RatesTooFarApartStillConvertWithoutDividingByZero) {
    // A damaged container can name any pair of rates; 62 -> 73536 Hz has no phase count.
    const LRateDesign d = LDesignRateConverter(62, 73536, false, 63);
    // The phase count stops at 255 instead of growing toward the exact ratio, and the converter
    // still makes output past the 62 input frames.
    EXPECT_EQ(d.nL, 255);
    EXPECT_EQ(d.nM, 1);
    auto pSource = MakeMemorySource(Sine(10, 62, 62, 0x7000), 1, 62);
    LSRCConvertRate converter(pSource, 73536, false);
    EXPECT_GT(converter.GetEndSample(), 62);
    const auto out = ReadAll(converter, 1000, 300);
    EXPECT_EQ(out.size(), 1000u);
}

TEST(ConvertRate, SeekGivesTheSameOutputAsReadingThrough) {
    // Quiet input keeps the normalising shift at 0, so both paths compute the same sums. The
    // reference reads the input behind k x M frames of silence, which puts every output frame
    // k x L frames later, so that it also shows what a seek before the start must give.
    const auto tone = Sine(700, 11025, 30000, 0x7000, 2);
    for (int32_t nOut : {44100, 8000, 16000}) {
        LSRCConvertRate converter(MakeMemorySource(tone, 2, 11025), nOut, false);
        const int32_t nL = converter.Design().nL, nM = converter.Design().nM;
        // The lead has nLead × nL > 400 output frames, so even the seek to -301 maps to a
        // non-negative frame of the reference. For example, at 11025 → 44100 Hz, nL is 4 and nM is
        // 1, so nLead is 101 and iZero is 404. The lead is then 101 silent input frames, which
        // make exactly 404 output frames.
        const int32_t nLead = 400 / nL + 1;
        // Holds nLead × nM stereo frames, hence the factor 2.
        std::vector<int32_t> delayed(static_cast<size_t>(2 * nLead * nM), 0);
        delayed.insert(delayed.end(), tone.begin(), tone.end());
        LSRCConvertRate reference(MakeMemorySource(delayed, 2, 11025), nOut, false);
        const int32_t iZero = nLead * nL;
        const int32_t nFrames = nOut;
        const auto straight = ReadAll(reference, iZero + nFrames, 777);
        // The targets cover seeks before the start, at and next to 0, and inside the output, each
        // read as 300 frames in reads of 100.
        for (int32_t iFrame : {-301, -64, -3, -1, 0, 1, 12345 % nFrames, nFrames / 2 + 3}) {
            converter.Seek(iFrame);
            reference.Seek(iZero + iFrame);
            EXPECT_EQ(converter.GetPosition(), reference.GetPosition() - iZero)
                << nOut << " seek " << iFrame;
            const auto part = ReadAll(converter, 300, 100);
            const std::vector<int32_t> expected(straight.begin() + 2 * (iZero + iFrame),
                                                straight.begin() + 2 * (iZero + iFrame + 300));
            EXPECT_EQ(part, expected) << nOut << " seek " << iFrame;
            // Frames whose taps all lie before the first input frame are silence.
            for (int32_t i = 0; (iFrame + i) * nM < -31 * nL; ++i) {
                ASSERT_EQ(part[2 * i], 0) << nOut << " seek " << iFrame << " frame " << i;
                ASSERT_EQ(part[2 * i + 1], 0) << nOut << " seek " << iFrame << " frame " << i;
            }
        }
    }
}

// Seeking to 0 must seek the inner source to -31, half of the 63-tap window, and then read 63
// frames to fill the history. The reported position must still be 0.
TEST(ConvertRate, SeekToZeroStartsTheInnerSourceBeforeItsStart) {
    auto pSource = MakeMemorySource(std::vector<int32_t>(100000, 1), 1, 11025);
    LSRCConvertRate converter(pSource, 44100, false);
    converter.Seek(0);
    EXPECT_EQ(pSource->GetPosition(), -31 + 63);  // sought to -31, then 63 frames of history
    EXPECT_EQ(converter.GetPosition(), 0);
    converter.Seek(4000);
    EXPECT_EQ(converter.GetPosition(), 4000);
}

TEST(ConvertRate, EndAndLatencyWhileStreaming) {
    auto pSource = MakeMemorySource(std::vector<int32_t>(11025), 1, 11025);
    LSRCConvertRate converter(pSource, 44100, false);
    EXPECT_EQ(converter.GetEndSample(), 44100);
    // The end shrinks by exactly Latency() once the source streams, matching the expectation
    // below.
    EXPECT_EQ(converter.Latency(), 4 * 8320 + 32);
    static_cast<MemorySource*>(pSource.Get())->bStreaming = true;
    EXPECT_EQ(converter.GetEndSample(), 44100 - converter.Latency());
}

// Silence that claims to be nEnd frames long, more than memory could hold.
class LongSilence : public MemorySource {
public:
    // Holds no samples, so every read is silence, but it reports nEnd as its end.
    LongSilence(int32_t nRate, int32_t nEndFrames) : MemorySource({}, 1, nRate), nEnd(nEndFrames) {}
    int32_t GetEndSample() override { return nEnd; }

private:
    int32_t nEnd;
};

// The end of a converting chain counts what the 64-bit count says while that fits 32 bits, and
// stays at the largest count beyond, never wrapping to a negative end. 8000 to 196000 Hz makes 24
// output frames of each input frame (the closest ratio of at most 255 phases), 44100 to 8000 Hz
// goes through a first stage at 16000 Hz.
TEST(ConvertRate, EndStopsAtTheLargestCountInsteadOfWrapping) {
    struct Case {
        int32_t nIn;
        int32_t nOut;
        int32_t nInputEnd;
        int64_t nCount;
    };
    // 8000 → 196000 Hz multiplies by 24. 89478485 × 24 = 2147483640 still fits, while 89478486 ×
    // 24 = 2147483664 passes INT32_MAX (2147483647), so from there the chain's end clamps. 11025 →
    // 44100 Hz multiplies by 4, so 600000000 input frames also pass the limit.
    const Case aCases[] = {
        {8000, 196000, 87000000, 2088000000},
        {8000, 196000, 89478485, 2147483640},
        {8000, 196000, 89478486, 2147483664},
        {8000, 196000, 691200000, 16588800000},
        {8000, 196000, INT32_MAX, int64_t{INT32_MAX} * 24},
        {11025, 44100, 600000000, 2400000000},
        {44100, 8000, 441000, 79985},
        {44100, 8000, INT32_MAX, 389494583},
        {48000, 48000, 1000, 1000},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(LConvertedFrames(c.nInputEnd, c.nIn, c.nOut), c.nCount) << c.nInputEnd;
        auto pSource = LMakeRef<LongSilence>(c.nIn, c.nInputEnd);
        LSoundSourceRef pChain = LSRCConvertRateFactory(c.nOut).Create(pSource);
        // The 64-bit count is what LConvertedFrames must give, while the chain's 32-bit end must
        // be that count clamped to INT32_MAX.
        const auto nEnd = static_cast<int32_t>(std::min<int64_t>(c.nCount, INT32_MAX));
        EXPECT_EQ(pChain->GetEndSample(), nEnd) << c.nIn << " " << c.nInputEnd;
    }
    // A single stage built directly must clamp too, not only the factory's chain.
    LSRCConvertRate converter(LMakeRef<LongSilence>(8000, INT32_MAX), 196000, false);
    EXPECT_EQ(converter.GetEndSample(), INT32_MAX);
}

// Output channel c takes input channel c modulo the input count. Two channels to three gives 1, 2,
// 1, and three to two drops the third. A factory for the source's own channel count, or for 0
// channels, returns the source itself.
TEST(ChannelConvert, MapsChannelsModuloTheInputCount) {
    struct Case {
        int nIn, nOut;
        std::vector<int32_t> in, out;
    } cases[] = {
        {2, 1, {1, 2, 3, 4}, {1, 3}},
        {1, 2, {5, 6}, {5, 5, 6, 6}},
        {3, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 4, 5}},
        {2, 3, {1, 2, 3, 4}, {1, 2, 1, 3, 4, 3}},
    };
    for (const auto& c : cases) {
        LSoundSourceRef pChain =
            LSRCChannelsFactory(c.nOut).Create(MakeMemorySource(c.in, c.nIn, 8000));
        EXPECT_EQ(pChain->Channels(), c.nOut);
        EXPECT_EQ(ReadAll(*pChain, 2), c.out) << c.nIn << "->" << c.nOut;
    }
    auto pStereo = MakeMemorySource({}, 2, 8000);
    EXPECT_EQ(LSRCChannelsFactory(2).Create(pStereo), pStereo);
    EXPECT_EQ(LSRCChannelsFactory(0).Create(pStereo), pStereo);
}

}  // namespace

namespace {

// Both inner loops must give exactly the integer result: even and odd partial sums, each
// halved, plus the rounding constant, shifted.
TEST(ConvertRate, InnerLoopsAreExactAndAgree) {
    std::mt19937 random(3);
    // Coefficients span ±65536 and samples are 16-bit, with 0x7fff planted periodically. Each row
    // has a stride of 64 slots but only 63 taps, and the 64th slot stays zero.
    std::uniform_int_distribution<int32_t> coefficient(-65536, 65536);
    std::uniform_int_distribution<int32_t> sample(-0x8000, 0x7fff);
    const int32_t nL = 3, nM = 7, nFrames = 500;
    std::vector<double> coefficients(nL * 64, 0);
    std::vector<int32_t> intCoefficients(nL * 64, 0);
    for (int j = 0; j < nL; ++j) {
        for (int k = 0; k < 63; ++k) {
            intCoefficients[j * 64 + k] = coefficient(random);
            coefficients[j * 64 + k] = intCoefficients[j * 64 + k];
        }
    }
    std::vector<std::vector<double>> planes(2, std::vector<double>(8255));
    std::vector<std::vector<int32_t>> intPlanes(2, std::vector<int32_t>(8255));
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 8255; ++i) {
            intPlanes[c][i] = (i % 97 == 0) ? 0x7fff : sample(random);  // full-scale peaks too
            planes[c][i] = intPlanes[c][i];
        }
    }
    const double* planePointers[2] = {planes[0].data(), planes[1].data()};
    // The 12 and 1 << 11 match the reference's final shift and rounding constant of 2048.
    const LRateRun run{coefficients.data(), planePointers, 2, nL, nM, 12, 1 << 11};

    std::vector<int32_t> expected(2 * nFrames);
    int32_t iBase = 0, iPhase = 0;
    // Each output frame advances the phase by nM, and every whole nL moves the base one input
    // frame. For example, with nL 3 and nM 7: frame 0 is base 0, phase 0; frame 1 is base 2, phase
    // 1; frame 2 is base 4, phase 2.
    for (int i = 0; i < nFrames; ++i) {
        iBase += iPhase / nL;
        iPhase %= nL;
        for (int c = 0; c < 2; ++c) {
            int64_t nEven = 0, nOdd = 0;
            for (int k = 0; k < 63; ++k) {
                const int64_t nProduct =
                    int64_t{intCoefficients[iPhase * 64 + k]} * intPlanes[c][iBase + k];
                (k % 2 == 0 ? nEven : nOdd) += nProduct;
            }
            // Each half is shifted separately, so the low bit of each partial sum is dropped
            // before the two are added.
            expected[2 * i + c] = static_cast<int32_t>(((nEven >> 1) + (nOdd >> 1) + 2048) >> 12);
        }
        iPhase += nM;
    }
    for (bool bWide : {false, true}) {
        const LRateRunFunction pRun = LRateKernel(bWide);
        if (pRun == nullptr) {
            continue;  // no 4-lane vectors on this processor
        }
        std::vector<int32_t> out(2 * nFrames);
        int32_t iRunBase = 0, iRunPhase = 0;
        // A kernel must produce all 500 frames in one call, starting from base 0 and phase 0.
        EXPECT_EQ(pRun(run, iRunBase, iRunPhase, out.data(), nFrames), nFrames);
        EXPECT_EQ(out, expected) << bWide;
    }
    // The scalar kernel must exist on every processor, since it is the fallback when no vector
    // kernel does.
    EXPECT_NE(LRateKernel(false), nullptr);
}

}  // namespace
