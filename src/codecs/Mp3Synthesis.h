#pragma once

// The polyphase synthesis filter bank of one channel (ISO/IEC 11172-3 2.4.3.4.10 and Annex
// A.2): each slot of 32 subband samples becomes 32 output samples. The matrixing is computed
// through a 32-point DCT-II, whose outputs give all 64 values of V by symmetry.
class Mp3SynthesisFilter {
public:
    // pfSubbands[32] in, pfOut[32] out (full scale 1.0).
    void Synthesize(const float* pfSubbands, float* pfOut);
    void Reset();

private:
    float m_aafV[16][64] = {};  // the last 16 V vectors, newest at m_iNewest
    int m_iNewest = 0;
};
