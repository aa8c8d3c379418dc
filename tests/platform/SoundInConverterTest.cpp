// Recording one format from a device that delivers another: rate, channels, and the recorder's
// buffers filled in order without drift.

#include "platform/SoundInConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/SoundInDevice.h"
#include "platform/SoundInRing.h"
#include "platform/ToneMeasure.h"

namespace {

// nFrames frames of a tone of dFrequency at amplitude dPeak on the channels set in mask, silence
// on the others.
std::vector<int16_t> Tone(const LSoundFormat& format, int nFrames, double dFrequency, double dPeak,
                          unsigned mask = ~0u) {
    std::vector<int16_t> samples(static_cast<size_t>(nFrames) * format.nChannels);
    for (int i = 0; i < nFrames; ++i) {
        const double v = dPeak * std::sin(2 * M_PI * dFrequency * i / format.nSampleRate);
        for (int c = 0; c < format.nChannels; ++c) {
            samples[static_cast<size_t>(i) * format.nChannels + c] =
                (mask >> c & 1) != 0 ? static_cast<int16_t>(std::lround(v)) : 0;
        }
    }
    return samples;
}

// Feeds the device samples through the converter in blocks of varying size, as a sound system's
// callback delivers them.
std::vector<int16_t> Convert(const LSoundFormat& device, const LSoundFormat& wanted,
                             const std::vector<int16_t>& samples) {
    LSoundInConverter converter(device, wanted);
    EXPECT_TRUE(converter.Ready());
    std::mt19937 random(7);
    std::vector<int16_t> out;
    const size_t nFrames = samples.size() / device.nChannels;
    for (size_t i = 0; i < nFrames;) {
        const size_t n =
            std::min<size_t>(std::uniform_int_distribution<>(1, 1500)(random), nFrames - i);
        const auto converted =
            converter.Convert(samples.data() + i * device.nChannels, static_cast<int32_t>(n));
        out.insert(out.end(), converted.begin(), converted.end());
        i += n;
    }
    return out;
}

TEST(SoundInMixMatrix, ChannelsSpreadMixOrMapByPosition) {
    struct Case {
        int nIn, nOut;
        std::vector<double> matrix;  // a row of nIn per output channel
    } cases[] = {
        {2, 1, {0.5, 0.5}},
        {4, 1, {0.25, 0.25, 0.25, 0.25}},
        {1, 2, {1, 1}},
        {1, 1, {1}},
        {2, 2, {1, 0, 0, 1}},
        {4, 2, {1, 0, 0, 0, 0, 1, 0, 0}},
        {2, 3, {1, 0, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LSoundInMixMatrix(c.nIn, c.nOut), c.matrix) << c.nIn << " to " << c.nOut;
    }
}

TEST(SoundInConverter, AToneKeepsItsFrequencyAndLevelAcrossRatesAndChannels) {
    struct Case {
        LSoundFormat device, wanted;
        unsigned mask;         // the device channels the tone is on
        double dExpectedPeak;  // on every wanted channel
    } cases[] = {
        {{48000, 2}, {11025, 1}, 3u, 8000},  // the dock's format from a common card
        {{48000, 2}, {11025, 1}, 1u, 4000},  // left only: the mean halves it
        {{44100, 1}, {11025, 2}, 1u, 8000}, {{44100, 2}, {22050, 2}, 3u, 8000},
        {{8000, 1}, {11025, 1}, 1u, 8000},   // upwards too
        {{11025, 2}, {11025, 1}, 3u, 8000},  // channels alone
    };
    for (const Case& c : cases) {
        const int nSeconds = 4;
        const std::vector<int16_t> out =
            Convert(c.device, c.wanted,
                    Tone(c.device, nSeconds * c.device.nSampleRate, 1000, 8000, c.mask));
        const std::string szCase = std::to_string(c.device.nSampleRate) + " x " +
                                   std::to_string(c.device.nChannels) + " to " +
                                   std::to_string(c.wanted.nSampleRate) + " x " +
                                   std::to_string(c.wanted.nChannels);
        for (int ch = 0; ch < c.wanted.nChannels; ++ch) {
            // Past the filter's start-up; a whole number of periods.
            std::vector<double> samples = Channel(out, c.wanted.nChannels, ch, 441);
            samples.resize(static_cast<size_t>(3 * c.wanted.nSampleRate));
            EXPECT_NEAR(Frequency(samples, c.wanted.nSampleRate), 1000, 1) << szCase;
            EXPECT_NEAR(AmplitudeAt(samples, c.wanted.nSampleRate, 1000), c.dExpectedPeak,
                        c.dExpectedPeak * 0.02)
                << szCase;
            // Nothing but the tone: its RMS is its peak over the square root of two.
            EXPECT_NEAR(Rms(samples), c.dExpectedPeak / std::sqrt(2), c.dExpectedPeak * 0.02)
                << szCase;
        }
    }
}

TEST(SoundInConverter, WhatLiesAboveTheNewNyquistFrequencyIsNotFoldedBack) {
    // 7 kHz at 48 kHz would come back as 4025 Hz at 11025 Hz, loud in a speech band.
    const std::vector<int16_t> out =
        Convert({48000, 1}, {11025, 1}, Tone({48000, 1}, 2 * 48000, 7000, 16000));
    const std::vector<double> samples = Channel(out, 1, 0, 441);
    EXPECT_LT(AmplitudeAt(samples, 11025, 4025), 16000 * 0.001);
    EXPECT_LT(Rms(samples), 16000 * 0.01);
}

// A minute of a 48 kHz stereo card, delivered in blocks of every size, fills the dock's 100 ms
// buffers of 11025 Hz mono one after another, each to the last frame; the number filled is the
// minute's length at the new rate, less only the resampler's constant delay.
TEST(SoundInConverter, TheRecordersBuffersFillWholeAndInStepWithTheDeviceClock) {
    const LSoundFormat device{48000, 2}, wanted{11025, 1};
    constexpr int nBufferFrames = 1102;
    constexpr int nSeconds = 60;
    LSoundInQueue queue(wanted.nChannels, nullptr);
    SoundInRing ring(queue, 30, nBufferFrames);
    ASSERT_TRUE(ring.QueueAll());
    queue.Start();

    LSoundInConverter converter(device, wanted);
    ASSERT_TRUE(converter.Ready());
    const std::vector<int16_t> second = Tone(device, device.nSampleRate, 1000, 8000);
    std::mt19937 random(11);
    long nFrames = 0;
    std::vector<int16_t> recording;
    for (int s = 0; s < nSeconds; ++s) {
        for (int i = 0; i < device.nSampleRate;) {
            const int n =
                std::min(std::uniform_int_distribution<>(64, 2048)(random), device.nSampleRate - i);
            const auto converted = converter.Convert(second.data() + static_cast<size_t>(i) * 2, n);
            nFrames += static_cast<long>(converted.size());
            queue.Push(converted.data(), static_cast<int32_t>(converted.size()));
            i += n;
            ASSERT_TRUE(ring.TakeBack(recording));
        }
    }
    const long nExpected = static_cast<long>(nSeconds) * wanted.nSampleRate;
    EXPECT_LE(nFrames, nExpected);
    EXPECT_GE(nFrames, nExpected - 64);
    EXPECT_EQ(static_cast<long>(recording.size()), nFrames / nBufferFrames * nBufferFrames);
    EXPECT_EQ(queue.QueuedBuffers(), ring.Size());
}

TEST(SoundInConverter, ImpossibleFormatsAreRefused) {
    EXPECT_FALSE(LSoundInConverter({0, 2}, {11025, 1}).Ready());
    EXPECT_FALSE(LSoundInConverter({48000, 0}, {11025, 1}).Ready());
    EXPECT_FALSE(LSoundInConverter({48000, 2}, {11025, 0}).Ready());
    LSoundInConverter refused({48000, 2}, {0, 1});
    EXPECT_TRUE(refused.Convert(Tone({48000, 2}, 100, 1000, 100).data(), 100).empty());
}

}  // namespace
