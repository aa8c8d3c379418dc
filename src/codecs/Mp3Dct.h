#pragma once

#include <array>
#include <cmath>
#include <numbers>

// Unnormalised DCT-II, X[k] = sum x[n] cos(pi (2n + 1) k / 2N), by B. G. Lee's recursive split
// into an even and an odd half (the odd half pre-scaled by 1 / (2 cos(pi (2n + 1) / 2N))); odd
// sizes end the recursion with the plain sum.
template <int N>
struct Mp3Dct {
    static std::array<float, N / 2> MakeFactors() {
        std::array<float, N / 2> af{};
        for (int n = 0; n < N / 2; ++n) {
            af[n] = static_cast<float>(0.5 / std::cos(std::numbers::pi * (2 * n + 1) / (2.0 * N)));
        }
        return af;
    }
    // For odd N: cos(pi (2n + 1) k / 2N) for n below the middle; the sample pairs n and N - 1 - n
    // share it, added for even k and subtracted for odd k.
    static constexpr int kHalf = N / 2;
    static constexpr int kKernelSize = (N % 2) ? N * kHalf : 1;
    static std::array<float, kKernelSize> MakeKernel() {
        std::array<float, kKernelSize> af{};
        for (int k = 0; k < N && N % 2 == 1; ++k) {
            for (int n = 0; n < kHalf; ++n) {
                af[k * kHalf + n] =
                    static_cast<float>(std::cos(std::numbers::pi * (2 * n + 1) * k / (2.0 * N)));
            }
        }
        return af;
    }
    static inline const std::array<float, N / 2> kFactors = MakeFactors();
    static inline const std::array<float, kKernelSize> kKernel = MakeKernel();

    static void Transform(const float* pfIn, float* pfOut) {
        if constexpr (N % 2 == 1) {
            // The middle sample's cosine is cos(pi k / 2): 1, 0, -1, 0, ...
            float afSum[kHalf + 1], afDiff[kHalf + 1];
            for (int n = 0; n < kHalf; ++n) {
                afSum[n] = pfIn[n] + pfIn[N - 1 - n];
                afDiff[n] = pfIn[n] - pfIn[N - 1 - n];
            }
            const float fMiddle = pfIn[kHalf];
            for (int k = 0; k < N; ++k) {
                const float* pfPairs = (k & 1) ? afDiff : afSum;
                float fSum = (k & 1) ? 0.0f : ((k & 2) ? -fMiddle : fMiddle);
                for (int n = 0; n < kHalf; ++n) {
                    fSum += pfPairs[n] * kKernel[k * kHalf + n];
                }
                pfOut[k] = fSum;
            }
        } else {
            float afEven[N / 2], afOdd[N / 2], afEvenOut[N / 2], afOddOut[N / 2];
            for (int n = 0; n < N / 2; ++n) {
                afEven[n] = pfIn[n] + pfIn[N - 1 - n];
                afOdd[n] = (pfIn[n] - pfIn[N - 1 - n]) * kFactors[n];
            }
            Mp3Dct<N / 2>::Transform(afEven, afEvenOut);
            Mp3Dct<N / 2>::Transform(afOdd, afOddOut);
            for (int k = 0; k < N / 2 - 1; ++k) {
                pfOut[2 * k] = afEvenOut[k];
                pfOut[2 * k + 1] = afOddOut[k] + afOddOut[k + 1];
            }
            pfOut[N - 2] = afEvenOut[N / 2 - 1];
            pfOut[N - 1] = afOddOut[N / 2 - 1];
        }
    }
};

// DCT-IV, Y[k] = sum x[n] cos(pi (2n + 1)(2k + 1) / 4N), from the DCT-II V of
// u[n] = 2 x[n] cos(pi (2n + 1) / 4N): since cos((2k + 1) t) = 2 cos(t) cos(2kt) -
// cos((2k - 1) t), Y[0] = V[0] / 2 and Y[k] = V[k] - Y[k - 1].
template <int N>
struct Mp3DctIV {
    static std::array<float, N> MakeTwiddles() {
        std::array<float, N> af{};
        for (int n = 0; n < N; ++n) {
            af[n] = static_cast<float>(2.0 * std::cos(std::numbers::pi * (2 * n + 1) / (4.0 * N)));
        }
        return af;
    }
    static inline const std::array<float, N> kTwiddles = MakeTwiddles();

    static void Transform(const float* pfIn, float* pfOut) {
        float afScaled[N];
        for (int n = 0; n < N; ++n) {
            afScaled[n] = pfIn[n] * kTwiddles[n];
        }
        Mp3Dct<N>::Transform(afScaled, pfOut);
        pfOut[0] *= 0.5f;
        for (int k = 1; k < N; ++k) {
            pfOut[k] -= pfOut[k - 1];
        }
    }
};
