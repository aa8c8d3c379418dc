#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// A voiced-sounding test signal in chain units: a gliding harmonic tone with some noise, about
// 12 dB below full scale so that no coder along the way clips it.
inline std::vector<int32_t> SpeechLike(int count) {
    std::vector<int32_t> samples(count);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 300.0);
    double phase = 0;
    for (int n = 0; n < count; ++n) {
        const double f0 = 120.0 + 60.0 * std::sin(2 * M_PI * n / 8000.0);
        phase += 2 * M_PI * f0 / 8000.0;
        double v = 0;
        for (int h = 1; h <= 12; ++h) {
            v += std::sin(h * phase) * 2500.0 / h;
        }
        samples[n] = static_cast<int32_t>(v + noise(random)) * 16;
    }
    return samples;
}

// Signal-to-error ratio of test against reference over [from, end of the shorter).
inline double SnrDb(const std::vector<int32_t>& reference, const std::vector<int32_t>& test,
                    size_t from = 0) {
    double signal = 0;
    double error = 0;
    const size_t n = std::min(reference.size(), test.size());
    for (size_t i = from; i < n; ++i) {
        const double r = reference[i];
        signal += r * r;
        error += (r - test[i]) * (r - test[i]);
    }
    return 10 * std::log10(signal / std::max(error, 1.0));
}
