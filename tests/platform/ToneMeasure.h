#pragma once

// What a recorded tone measures: its frequency and level.

#include <cmath>
#include <cstdint>
#include <vector>

// One channel of interleaved samples, from iFrom frames on.
inline std::vector<double> Channel(const std::vector<int16_t>& samples, int nChannels, int c,
                                   size_t iFrom) {
    std::vector<double> channel;
    for (size_t i = iFrom * nChannels + c; i < samples.size(); i += nChannels) {
        channel.push_back(samples[i]);
    }
    return channel;
}

// The amplitude of the component at dFrequency (a single-bin Fourier transform).
inline double AmplitudeAt(const std::vector<double>& samples, int nRate, double dFrequency) {
    double re = 0, im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        re += samples[i] * std::cos(2 * M_PI * dFrequency * i / nRate);
        im += samples[i] * std::sin(2 * M_PI * dFrequency * i / nRate);
    }
    return 2 * std::hypot(re, im) / samples.size();
}

inline double Rms(const std::vector<double>& samples) {
    double sum = 0;
    for (const double v : samples) {
        sum += v * v;
    }
    return std::sqrt(sum / samples.size());
}

// Upward zero crossings per second.
inline double Frequency(const std::vector<double>& samples, int nRate) {
    int nCrossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        nCrossings += samples[i - 1] < 0 && samples[i] >= 0 ? 1 : 0;
    }
    return nCrossings * static_cast<double>(nRate) / samples.size();
}
