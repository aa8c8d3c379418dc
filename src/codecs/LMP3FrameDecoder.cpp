/*
 * Turns layer III frames into chain samples. DecodeFrame parses the side info and lets
 * FillMainData move the frame's main data into the bit reservoir. Then, for each granule,
 * DecodeGranule reads the scale factors and spectrum of each channel and applies joint stereo, and
 * Synthesize runs the hybrid and synthesis filters. The reservoir and the filter histories carry
 * over between calls, so frames must come in stream order, with a Reset after a jump.
 */
#include "codecs/LMP3FrameDecoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "codecs/Mp3Stereo.h"
#include "codecs/Mp3Tables.h"

namespace {

// The furthest back a frame's main data may begin, so this many reservoir bytes are kept.
constexpr int kMaxMainDataBegin = 511;

const Mp3BandTable& BandsOf(const MP3Header& header) {
    return kMp3Bands[header.iVersion * 3 + header.iSampleRate];
}

// Limits and rounds 32 samples to chain samples without branches, so that the loop vectorises:
// (|f + L| - |f - L|) / 2 is f limited to +-L, and adding 1.5 x 2^23 leaves the nearest integer
// in the low mantissa bits.
void ToChainSamples(const float* pfPcm, int32_t* pnOut) {
    constexpr float kScale = 524288.0f;  // 1.0 = 16-bit full scale (32768 << 4)
    constexpr float kLimit = static_cast<float>(LMP3FrameDecoder::kPeak);
    // This is 1.5 x 2^23, whose float bits are 0x4b400000. Example: 1000.4 + kMagic rounds to
    // 12583912, and its bits less 0x4b400000 give 1000.
    constexpr float kMagic = 12582912.0f;
    for (int j = 0; j < 32; ++j) {
        const float f = pfPcm[j] * kScale;
        const float fLimited = 0.5f * (std::fabs(f + kLimit) - std::fabs(f - kLimit));
        pnOut[j] = std::bit_cast<int32_t>(fLimited + kMagic) - 0x4b400000;
    }
}

}  // namespace

void LMP3FrameDecoder::Reset() {
    m_nMainBytes = 0;
    for (int ch = 0; ch < 2; ++ch) {
        m_hybrid[ch].Reset();
        m_synthesis[ch].Reset();
    }
}

// Keeps the tail of the reservoir that the frame may reach back into and appends the frame's
// own main data. Returns false when the frame reaches back further than the data held.
bool LMP3FrameDecoder::FillMainData(const uint8_t* pMain, int nMainBytes, int nMainDataBegin) {
    const int nKeep = std::min(m_nMainBytes, kMaxMainDataBegin);
    // Example: with 900 bytes held, the last 511 move to the front, and a frame with
    // main_data_begin 100 then starts at 411. Right after Reset nothing is kept, so any frame that
    // reaches back fails.
    std::memmove(m_abMain, m_abMain + m_nMainBytes - nKeep, nKeep);
    m_nMainBytes = nKeep;
    const int nAppend = std::min(nMainBytes, kReservoirBytes - m_nMainBytes);
    // Bytes are appended even when the frame fails, so the next frame can reach back into them.
    std::memcpy(m_abMain + m_nMainBytes, pMain, std::max(nAppend, 0));
    m_nMainBytes += std::max(nAppend, 0);
    if (nMainDataBegin > nKeep) {
        return false;
    }
    m_iFrameMain = nKeep - nMainDataBegin;
    return true;
}

void LMP3FrameDecoder::DecodeFrame(const MP3Header& header, const uint8_t* pBody, int32_t* pnOut,
                                   int nOutChannels) {
    const int nSide = header.SideInfoBytes();
    m_sideInfo.Parse(header, pBody);
    const bool bValid =
        FillMainData(pBody + nSide, header.BodyBytes() - nSide, m_sideInfo.nMainDataBegin);
    m_iBit = m_iFrameMain * 8;
    for (int gr = 0; gr < header.Granules(); ++gr) {
        float aafLines[2][576];
        int anLines[2] = {0, 0};
        if (bValid) {
            DecodeGranule(header, gr, aafLines, anLines);
        } else {
            std::fill(&aafLines[0][0], &aafLines[0][0] + 2 * 576, 0.0f);
        }
        Synthesize(header, gr, aafLines, anLines, pnOut + gr * 576 * nOutChannels, nOutChannels);
    }
}

void LMP3FrameDecoder::DecodeChannel(const MP3Header& header, int gr, int ch, float* pfLines) {
    Mp3GranuleInfo& info = m_sideInfo.granules[gr][ch];
    Mp3ScaleFactors& factors = m_factors[gr][ch];
    Mp3BitReader bits(m_abMain, m_nMainBytes);
    bits.SetBitPosition(m_iBit);
    // The scale factors and the Huffman data both lie within part2_3 length; afterwards the cursor
    // jumps to iEnd, whatever was actually read.
    const int iEnd = m_iBit + info.nPart23Length;
    if (header.iVersion == 0) {
        // In MPEG-1, granule 1 may reuse granule 0's scale factors, as scfsi selects.
        factors.ReadMpeg1(info, m_sideInfo.aanScfsi[ch], gr == 1 ? &m_factors[0][ch] : nullptr,
                          bits);
    } else {
        const bool bIntensityRight = ch == 1 && header.iMode == 1 && (header.iModeExtension & 1);
        m_nIntensityScale = factors.ReadLsf(info, bIntensityRight, bits);
    }
    const Mp3BandTable& bands = BandsOf(header);
    m_spectrum[ch].Decode(info, bands, bits, iEnd);
    Mp3Requantize(info, factors, bands, m_spectrum[ch], pfLines);
    m_iBit = iEnd;
}

void LMP3FrameDecoder::DecodeGranule(const MP3Header& header, int gr, float (*pafLines)[576],
                                     int* pnLines) {
    const int nChannels = header.Channels();
    for (int ch = 0; ch < nChannels; ++ch) {
        DecodeChannel(header, gr, ch, pafLines[ch]);
        pnLines[ch] = m_spectrum[ch].nLines;
    }
    if (nChannels == 2 && header.iMode == 1 && header.iModeExtension != 0) {
        const Mp3StereoInput input = {&header,           &m_sideInfo.granules[gr][1],
                                      &m_factors[gr][1], &BandsOf(header),
                                      m_nIntensityScale, pnLines[0],
                                      pnLines[1],        m_spectrum[1].anValues};
        // Both channels take the line count that joint stereo returns.
        pnLines[0] = pnLines[1] = Mp3JointStereo(input, pafLines[0], pafLines[1]);
    }
}

void LMP3FrameDecoder::Synthesize(const MP3Header& header, int gr, float (*pafLines)[576],
                                  const int* pnLines, int32_t* pnOut, int nOutChannels) {
    const int nChannels = std::min(header.Channels(), nOutChannels);
    for (int ch = 0; ch < nChannels; ++ch) {
        float aafSlots[18][32];
        m_hybrid[ch].Process(m_sideInfo.granules[gr][ch], BandsOf(header), pafLines[ch],
                             pnLines[ch], aafSlots);
        for (int t = 0; t < 18; ++t) {
            float afPcm[32];
            int32_t anPcm[32];
            m_synthesis[ch].Synthesize(aafSlots[t], afPcm);
            ToChainSamples(afPcm, anPcm);
            // Sample j of slot t lands at frame t x 32 + j, interleaved by channel.
            int32_t* pnFrame = pnOut + t * 32 * nOutChannels + ch;
            for (int j = 0; j < 32; ++j) {
                pnFrame[j * nOutChannels] = anPcm[j];
            }
        }
    }
    if (nChannels < nOutChannels) {
        // For a mono stream sent to two output channels, the left samples are copied to the right.
        for (int i = 0; i < 576; ++i) {
            pnOut[i * 2 + 1] = pnOut[i * 2];
        }
    }
}
