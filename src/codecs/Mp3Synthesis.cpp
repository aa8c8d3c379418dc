#include "codecs/Mp3Synthesis.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "codecs/Mp3Tables.h"

namespace {

// Butterfly factors 1 / (2 cos(pi (2n + 1) / 2N)) of the recursive DCT-II for N = 32 .. 2, the
// factors for size N starting at offset 32 - N.
struct DctFactors {
    float af[32];
};

DctFactors MakeFactors() {
    DctFactors f = {};
    for (int nSize = 32; nSize >= 2; nSize /= 2) {
        for (int n = 0; n < nSize / 2; ++n) {
            f.af[32 - nSize + n] =
                static_cast<float>(0.5 / std::cos(std::numbers::pi * (2 * n + 1) / (2.0 * nSize)));
        }
    }
    return f;
}

const float* Factors() {
    static const DctFactors factors = MakeFactors();
    return factors.af;
}

// X[k] = sum x[n] cos(pi (2n + 1) k / 2N), split into even and odd halves (B. G. Lee, 1984).
template <int N>
void Dct2(const float* pfIn, float* pfOut) {
    if constexpr (N == 1) {
        pfOut[0] = pfIn[0];
    } else {
        const float* pfFactor = Factors() + 32 - N;
        float afEven[N / 2], afOdd[N / 2], afEvenOut[N / 2], afOddOut[N / 2];
        for (int n = 0; n < N / 2; ++n) {
            afEven[n] = pfIn[n] + pfIn[N - 1 - n];
            afOdd[n] = (pfIn[n] - pfIn[N - 1 - n]) * pfFactor[n];
        }
        Dct2<N / 2>(afEven, afEvenOut);
        Dct2<N / 2>(afOdd, afOddOut);
        for (int k = 0; k < N / 2 - 1; ++k) {
            pfOut[2 * k] = afEvenOut[k];
            pfOut[2 * k + 1] = afOddOut[k] + afOddOut[k + 1];
        }
        pfOut[N - 2] = afEvenOut[N / 2 - 1];
        pfOut[N - 1] = afOddOut[N / 2 - 1];
    }
}

}  // namespace

void Mp3SynthesisFilter::Reset() {
    std::memset(m_aafV, 0, sizeof(m_aafV));
    m_iNewest = 0;
}

void Mp3SynthesisFilter::Synthesize(const float* pfSubbands, float* pfOut) {
    float afC[32];
    Dct2<32>(pfSubbands, afC);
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
        const float* pfPast = m_aafV[(m_iNewest + iLag) & 15] + (iLag & 1) * 32;
        const float* pfD = pfWindow + 32 * iLag;
        for (int j = 0; j < 32; ++j) {
            afSum[j] += pfPast[j] * pfD[j];
        }
    }
    std::memcpy(pfOut, afSum, sizeof(afSum));
}
