#pragma once

#include <cstdint>

#include "codecs/Mp3Header.h"
#include "codecs/Mp3Hybrid.h"
#include "codecs/Mp3SideInfo.h"
#include "codecs/Mp3Spectrum.h"
#include "codecs/Mp3Synthesis.h"

// Decodes layer III frames one after another: keeps the bit reservoir, the IMDCT overlap and
// the synthesis history between them. Output samples are the 32-bit chain samples of the
// sound sources (16-bit full scale = 0x7fff0), limited to +-kPeak.
class LMP3FrameDecoder {
public:
    static constexpr int32_t kPeak = 0x200000;
    static constexpr int kMaxBody = 2048;

    // Decodes the frame whose header has been read; pBody holds its BodyBytes() bytes.
    // Writes SamplesPerFrame() frames of nOutChannels interleaved samples (a mono stream is
    // copied to both channels of a stereo output; a stereo one keeps its left channel for mono).
    // A frame whose bit reservoir reaches back before the data seen so far decodes as silence.
    void DecodeFrame(const MP3Header& header, const uint8_t* pBody, int32_t* pnOut,
                     int nOutChannels);
    // Forgets the reservoir, the overlap and the synthesis history (after a seek).
    void Reset();

private:
    bool FillMainData(const uint8_t* pMain, int nMainBytes, int nMainDataBegin);
    // Fills pafLines and pnLines (lines up to the last non-zero one) of each channel.
    void DecodeGranule(const MP3Header& header, int gr, float (*pafLines)[576], int* pnLines);
    void DecodeChannel(const MP3Header& header, int gr, int ch, float* pfLines);
    void Synthesize(const MP3Header& header, int gr, float (*pafLines)[576], const int* pnLines,
                    int32_t* pnOut, int nOutChannels);

    static constexpr int kReservoirBytes = 512 + kMaxBody;

    Mp3SideInfo m_sideInfo;
    Mp3ScaleFactors m_factors[2][2];  // [granule][channel]
    uint8_t m_abMain[kReservoirBytes];
    int m_nMainBytes = 0;  // bytes held in m_abMain
    int m_iFrameMain = 0;  // where this frame's main data starts within m_abMain
    int m_iBit = 0;        // bit position of the next part2_3 data
    int m_nIntensityScale = 0;
    Mp3Spectrum m_spectrum[2];
    Mp3HybridFilter m_hybrid[2];
    Mp3SynthesisFilter m_synthesis[2];
};
