/*
 * Mixes input channels to stereo with per-channel 8.24 gains taken from decibel bytes, and derives
 * those bytes by panning channels across the field. Read pulls the inner source in chunks that fit
 * the buffer and sums each frame's weighted channels.
 */
#include "audio/LSRCChannelMix.h"

#include <algorithm>

#include "audio/LDB.h"
#include "audio/LFixedPoint.h"

namespace {
constexpr int32_t nBufferSamples = 16384;

inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
}  // namespace

LSRCChannelMix::LSRCChannelMix(LSoundSourceRef pInnerSource, const std::vector<int8_t>& leftLevels,
                               const std::vector<int8_t>& rightLevels)
    : LSRCFilterBase(std::move(pInnerSource)),
      nInChannels(Channels()),
      buffer(std::max<size_t>(nBufferSamples, nInChannels)) {
    // nInChannels was taken from the inner source before this changes the reported count to two.
    SetChannels(2);
    SetPeak(LSOUND_PEAK_WIDE);
    SetGains(leftGains, leftLevels);
    SetGains(rightGains, rightLevels);
}

void LSRCChannelMix::SetGains(std::array<int32_t, 256>& gains, const std::vector<int8_t>& levels) {
    // Unlisted channels keep a zero gain, and levels past 256 are ignored.
    const size_t nCount = std::min(levels.size(), gains.size());
    for (size_t k = 0; k < nCount; ++k) {
        gains[k] = LDB::Tables().Amplitude(levels[k]);
    }
}

void LSRCChannelMix::Read(int32_t* pSamples, int32_t nFrames) {
    const int n = nInChannels;
    const int32_t nMaxChunk = static_cast<int32_t>(buffer.size()) / n;
    while (nFrames > 0) {
        const int32_t nChunk = std::min(nFrames, nMaxChunk);
        pInner->Read(buffer.data(), nChunk);
        const int32_t* pIn = buffer.data();
        for (int32_t j = 0; j < nChunk; ++j, pIn += n, pSamples += 2) {
            int32_t nLeft = 0, nRight = 0;
            for (int c = 0; c < n; ++c) {
                // Sums wrap instead of saturating; a 0 dB gain of LGAIN_ONE passes a sample
                // through unchanged.
                nLeft = WrapAdd(nLeft, LProduct(pIn[c], leftGains[c]));
                nRight = WrapAdd(nRight, LProduct(pIn[c], rightGains[c]));
            }
            pSamples[0] = nLeft;
            pSamples[1] = nRight;
        }
        nFrames -= nChunk;
    }
}

LSoundSourceRef LSRCChannelMixFactory::CreateFilter(const LSoundSourceRef& pInnerSource) const {
    if (pInnerSource->Error() != LSOUND_OK) {
        return pInnerSource;
    }
    return LMakeRef<LSRCChannelMix>(pInnerSource, left, right);
}

void LPanLevels(int nChannels, const LChannelSettings& settings, std::vector<int8_t>& left,
                std::vector<int8_t>& right) {
    left.assign(nChannels, 0);
    right.assign(nChannels, 0);
    for (int i = 0; i < nChannels; ++i) {
        int d = 0;
        if (i < static_cast<int>(settings.size())) {
            d = settings[i].bOn ? LDB::Clamp(settings[i].nDB) : LDB::LDB_OFF;
        }
        // Three channels give p of 0, 0.5 and 1: the first loses 18 dB on the right, the middle
        // none, the last 18 dB on the left; an off channel stays at -127 after clamping.
        const double p = nChannels > 1 ? static_cast<double>(i) / (nChannels - 1) : 0.0;
        int nLeft = d, nRight = d;
        if (p > 0.5) {
            nLeft = LDB::Clamp(d - static_cast<int>((p - 0.5) * 36));
        } else {
            nRight = LDB::Clamp(d - static_cast<int>((0.5 - p) * 36));
        }
        left[i] = static_cast<int8_t>(nLeft);
        right[i] = static_cast<int8_t>(nRight);
    }
}
