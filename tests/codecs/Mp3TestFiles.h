#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/LSoundSource.h"
#include "codecs/TestFiles.h"

// Test material made at run time with sox and lame, and the decoder under test and the
// reference decoder (mpg123, gapless trimming off) side by side.
namespace mp3test {

inline bool Run(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// A few seconds with what stresses an encoder: a sweep, noise bursts after quiet (short
// blocks), and different material in the two channels. The noise is the same in every run
// (sox -R), so that a test sees the same frames each time.
inline std::string MakeWave(const TempFolder& folder, int nRate, int nChannels) {
    const std::string path =
        folder.File("in" + std::to_string(nRate) + "_" + std::to_string(nChannels) + ".wav");
    const std::string head = "sox -R -n -r " + std::to_string(nRate) + " -c " +
                             std::to_string(nChannels) + " " + path + " ";
    Run(head +
        "synth 1.2 sine 150-5000 pinknoise gain -9 : synth 0.25 sine 330 gain -40 : "
        "synth 0.04 whitenoise gain -3 : synth 0.5 pinknoise sine 900 gain -12 : "
        "synth 0.2 sine 500 gain -45 : synth 0.03 whitenoise : synth 0.8 sine 60-9000 "
        "brownnoise gain -6");
    return path;
}

// Encodes with lame at the given rate; lameOptions choose bit rate, VBR and channel mode.
inline std::string MakeMp3(const TempFolder& folder, const std::string& name, int nRate,
                           int nChannels, const std::string& lameOptions) {
    const std::string wave = MakeWave(folder, nRate, nChannels);
    const std::string path = folder.File(name + ".mp3");
    char szKhz[32];
    std::snprintf(szKhz, sizeof(szKhz), "%g", nRate / 1000.0);
    Run("lame --quiet --resample " + std::string(szKhz) + " " + lameOptions + " " + wave + " " +
        path);
    return path;
}

// 16-bit interleaved samples of the reference decoder.
inline std::vector<int16_t> ReferenceDecode(const TempFolder& folder, const std::string& mp3) {
    const std::string raw = folder.File("reference.raw");
    Run("mpg123 -q --no-gapless -s " + mp3 + " > " + raw);
    const std::vector<uint8_t> bytes = ReadBytes(raw);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

// Reads a source to its end as a consumer does (blocks of 8192 frames until the position
// passes the length) and returns the valid frames as 16-bit samples, clipped.
inline std::vector<int16_t> ReadToEnd(LSoundSourceBase& source) {
    const int nChannels = source.Channels();
    std::vector<int32_t> block(8192 * nChannels);
    std::vector<int16_t> out;
    for (int nRounds = 0; nRounds < 100000; ++nRounds) {
        source.Read(block.data(), 8192);
        const int32_t nValid = source.GetPosition() >= source.GetEndSample()
                                   ? source.GetEndSample() - source.GetPosition() + 8192
                                   : 8192;
        for (int32_t i = 0; i < std::clamp(nValid, 0, 8192) * nChannels; ++i) {
            out.push_back(static_cast<int16_t>(std::clamp((block[i] + 8) >> 4, -32768, 32767)));
        }
        if (source.GetPosition() >= source.GetEndSample()) {
            break;
        }
    }
    return out;
}

// The lag (in frames) of `ours` behind `reference` with the highest normalised correlation of
// channel 0 over the first part.
inline int Align(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference,
                 int nChannels, int nMaxLag = 2400, int nWindow = 16384) {
    double dBest = -2.0;
    int iBest = 0;
    for (int iLag = -nMaxLag; iLag <= nMaxLag; ++iLag) {
        double dCross = 0, dOurs = 0, dRef = 0;
        for (int i = nMaxLag; i < nMaxLag + nWindow; ++i) {
            const size_t iOurs = static_cast<size_t>(i + iLag) * nChannels;
            const size_t iRef = static_cast<size_t>(i) * nChannels;
            if (iOurs >= ours.size() || iRef >= reference.size()) {
                break;
            }
            dCross += static_cast<double>(ours[iOurs]) * reference[iRef];
            dOurs += static_cast<double>(ours[iOurs]) * ours[iOurs];
            dRef += static_cast<double>(reference[iRef]) * reference[iRef];
        }
        const double dNorm = dCross / std::sqrt(std::max(dOurs * dRef, 1.0));
        if (dNorm > dBest) {
            dBest = dNorm;
            iBest = iLag;
        }
    }
    return iBest;
}

// Signal-to-noise ratio in dB of `ours` (shifted by the lag) against the reference, over every
// frame both hold.
inline double SnrDb(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference,
                    int nChannels, int iLag) {
    double dSignal = 0, dNoise = 0;
    const int64_t nFrames = static_cast<int64_t>(reference.size()) / nChannels;
    for (int64_t i = std::max<int64_t>(0, -iLag); i < nFrames; ++i) {
        const int64_t iOurs = (i + iLag) * nChannels;
        if (iOurs + nChannels > static_cast<int64_t>(ours.size())) {
            break;
        }
        for (int c = 0; c < nChannels; ++c) {
            const double d = static_cast<double>(ours[iOurs + c]) - reference[i * nChannels + c];
            dSignal +=
                static_cast<double>(reference[i * nChannels + c]) * reference[i * nChannels + c];
            dNoise += d * d;
        }
    }
    return 10.0 * std::log10(std::max(dSignal, 1.0) / std::max(dNoise, 1e-3));
}

}  // namespace mp3test
