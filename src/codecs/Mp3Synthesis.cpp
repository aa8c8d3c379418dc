/*
 * Turns each slot of 32 subband samples into 32 output samples for one channel. A 32-point DCT
 * fills one 64-value V vector in a ring of 16, and the output sums windowed halves of the 16 most
 * recent vectors.
 */
#include "codecs/Mp3Synthesis.h"

#include <cstring>

#include "codecs/Mp3Dct.h"
#include "codecs/Mp3Tables.h"

void Mp3SynthesisFilter::Reset() {
    std::memset(m_aafV, 0, sizeof(m_aafV));
    m_iNewest = 0;
}

void Mp3SynthesisFilter::Synthesize(const float* pfSubbands, float* pfOut) {
    float afC[32];
    Mp3Dct<32>::Transform(pfSubbands, afC);
    // Steps the ring back by one, modulo 16, so lag k sits at (m_iNewest + k) & 15.
    m_iNewest = (m_iNewest + 15) & 15;
    // V[i] = C[i + 16] with C[32] = 0, C[64 - n] = -C[n] and C[64 + n] = -C[n].
    float* pfV = m_aafV[m_iNewest];
    for (int i = 0; i < 16; ++i) {
        pfV[i] = afC[i + 16];
        pfV[48 + i] = -afC[i];
    }
    pfV[16] = 0.0f;
    for (int i = 17; i < 48; ++i) {
        pfV[i] = -afC[48 - i];
    }
    const float* pfWindow = Mp3Numeric().afSynthesisWindow;
    float afSum[32] = {};
    for (int iLag = 0; iLag < 16; ++iLag) {
        // Even lags take the first half of their vector and odd lags the second half.
        const float* pfPast = m_aafV[(m_iNewest + iLag) & 15] + (iLag & 1) * 32;
        const float* pfD = pfWindow + 32 * iLag;
        for (int j = 0; j < 32; ++j) {
            afSum[j] += pfPast[j] * pfD[j];
        }
    }
    std::memcpy(pfOut, afSum, sizeof(afSum));
}
