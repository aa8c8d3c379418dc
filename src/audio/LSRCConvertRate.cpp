#include "audio/LSRCConvertRate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/LBlockMath.h"
#include "audio/LVector.h"

namespace {

constexpr int nTaps = 63;
constexpr int nPaddedTaps = 64;
constexpr int32_t nHistory = nTaps;
constexpr int32_t nBlock = LSOUND_MAX_READ_FRAMES;
constexpr int32_t nBufferFrames = nHistory + nBlock;
constexpr int32_t nCentre = nTaps / 2;

double BesselI0(double x) {
    double dSum = 0;
    double dTerm = 1;  // (x/2)^m / m!
    for (int m = 0; m <= 6; ++m) {
        if (m > 0) {
            dTerm *= (x / 2) / m;
        }
        dSum += dTerm * dTerm;
    }
    return dSum;
}

// The first L that approximates the ratio well enough, else the best of 1..255.
void ChoosePhases(double dRatio, int32_t& nL, int32_t& nM) {
    nL = 1;
    double dBest = std::fabs(dRatio - std::round(dRatio));
    for (int32_t nTry = 1; nTry <= 255; ++nTry) {
        const double dError = std::fabs(dRatio - std::round(dRatio * nTry) / nTry);
        if (dError < dBest) {
            dBest = dError;
            nL = nTry;
        }
        if (dError < 0.001) {
            break;
        }
    }
    nM = static_cast<int32_t>(std::lround(dRatio * nL));
    if (nM < 1) {
        // Upsampling by more than 255:1 has no phase count; the steepest one we have keeps
        // the converter's divisions defined (a crafted file can ask for any pair of rates).
        nL = 255;
        nM = 1;
    }
}

// n x nTo / nFrom rounded down, in two steps so that the product stays small. Rounding down
// (not towards zero) puts frames before the start on the same grid as those after it.
int64_t Rescale(int64_t n, int64_t nFrom, int64_t nTo) {
    const int64_t nWhole = n / nFrom - (n % nFrom < 0 ? 1 : 0);
    return nTo * nWhole + nTo * (n - nWhole * nFrom) / nFrom;
}

// Below a quarter of the inner rate a first stage converts to twice the target.
bool TwoStages(int32_t nInRate, int32_t nOutRate) {
    return nOutRate < nInRate / 4;
}

int64_t StageFrames(int64_t nFrames, int32_t nInRate, int32_t nOutRate) {
    int32_t nL = 1, nM = 1;
    ChoosePhases(static_cast<double>(nInRate) / nOutRate, nL, nM);
    return Rescale(nFrames, nM, nL);
}

int32_t Coefficient(double h, double g, double b, double dHalfSquared) {
    if (h == 0) {
        return static_cast<int32_t>(65536 * g + 0.5);
    }
    const double x = std::numbers::pi * g * h;
    const double dWindow = BesselI0(b * std::sqrt(1 - h * h / dHalfSquared)) / BesselI0(b);
    return static_cast<int32_t>(std::round(65536 * g * std::sin(x) / x * dWindow));
}

// Even and odd taps side by side in 2- or 4-lane vectors; GCC and Clang map these onto the
// target's vector unit.
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

// Two partial sums (even and odd taps), each halved before they are added. The products of
// 15-bit samples and 17-bit coefficients, and their sums, are exact in a double, so the sums
// come out exactly as integer arithmetic would give them, without 32-bit overflow where a
// full-scale peak sits under the centre tap.
template <class V>
[[gnu::always_inline]] inline int64_t Dot(const double* c, const double* x) {
    constexpr int nLanes = sizeof(V) / sizeof(double);
    V a0 = {}, a1 = {}, a2 = {}, a3 = {};
    for (int k = 0; k < nPaddedTaps; k += 4 * nLanes) {
        V c0, c1, c2, c3, x0, x1, x2, x3;
        std::memcpy(&c0, c + k, sizeof(V));
        std::memcpy(&c1, c + k + nLanes, sizeof(V));
        std::memcpy(&c2, c + k + 2 * nLanes, sizeof(V));
        std::memcpy(&c3, c + k + 3 * nLanes, sizeof(V));
        std::memcpy(&x0, x + k, sizeof(V));
        std::memcpy(&x1, x + k + nLanes, sizeof(V));
        std::memcpy(&x2, x + k + 2 * nLanes, sizeof(V));
        std::memcpy(&x3, x + k + 3 * nLanes, sizeof(V));
        a0 += c0 * x0;
        a1 += c1 * x1;
        a2 += c2 * x2;
        a3 += c3 * x3;
    }
    const V sum = (a0 + a1) + (a2 + a3);
    double dEven = 0, dOdd = 0;
    for (int i = 0; i < nLanes; i += 2) {
        dEven += sum[i];
        dOdd += sum[i + 1];
    }
    return (static_cast<int64_t>(dEven) >> 1) + (static_cast<int64_t>(dOdd) >> 1);
}

// Computes output frames until the request is met or the buffer needs a refill; answers how
// many frames it delivered.
template <class V>
[[gnu::always_inline]] inline int32_t RunLanes(const LRateRun& run, int32_t& iBase, int32_t& iPhase,
                                               int32_t* pOut, int32_t nFrames) {
    int32_t i = 0;
    for (; i < nFrames; ++i, pOut += run.nChans) {
        if (iPhase >= run.nL) {
            iBase += iPhase / run.nL;
            iPhase %= run.nL;
        }
        if (iBase > nBlock - 1) {
            break;
        }
        const double* pRow = run.pCoefficients + iPhase * nPaddedTaps;
        for (int c = 0; c < run.nChans; ++c) {
            const int64_t nSum = Dot<V>(pRow, run.ppPlanes[c] + iBase);
            pOut[c] = static_cast<int32_t>((nSum + run.nRounding) >> run.nOutShift);
        }
        iPhase += run.nM;
    }
    return i;
}

int32_t RunNarrow(const LRateRun& run, int32_t& iBase, int32_t& iPhase, int32_t* pOut,
                  int32_t nFrames) {
    return RunLanes<Lanes2>(run, iBase, iPhase, pOut, nFrames);
}

}  // namespace

#if LVECTOR_WIDE_AVAILABLE
LVECTOR_WIDE static int32_t RunWide(const LRateRun& run, int32_t& iBase, int32_t& iPhase,
                                    int32_t* pOut, int32_t nFrames) {
    return RunLanes<Lanes4>(run, iBase, iPhase, pOut, nFrames);
}
#endif

LRateRunFunction LRateKernel(bool bWide) {
    return LSelectKernel<LRateRunFunction>(bWide, RunNarrow, LVECTOR_IF_WIDE(RunWide));
}

LRateDesign LDesignRateConverter(int32_t nInRate, int32_t nOutRate, bool bWide, int nTapCount) {
    LRateDesign design;
    design.nTaps = nTapCount;
    const double r = static_cast<double>(nInRate) / nOutRate;
    ChoosePhases(r, design.nL, design.nM);
    if (nInRate < nOutRate) {
        design.dCutoff = 0.975;
        design.dKaiser = 2.12;
    } else {
        design.dCutoff = static_cast<double>(nOutRate) / nInRate - (bWide ? 0.09375 : 0.046875);
        design.dKaiser = 4.538;
    }
    const int nHalf = (nTapCount + 1) / 2;
    const double dHalfSquared = static_cast<double>(nHalf) * nHalf;
    const int nMiddle = nTapCount / 2;
    design.coefficients.resize(static_cast<size_t>(design.nL) * nTapCount);
    for (int32_t j = 0; j < design.nL; ++j) {
        for (int k = 0; k < nTapCount; ++k) {
            const double h = k - nMiddle - static_cast<double>(j) / design.nL;
            design.coefficients[static_cast<size_t>(j) * nTapCount + k] =
                Coefficient(h, design.dCutoff, design.dKaiser, dHalfSquared);
        }
    }
    return design;
}

LSRCConvertRate::LSRCConvertRate(LSoundSourceRef pInnerSource, int32_t nTargetRate, bool bWide)
    : LSRCFilterBase(std::move(pInnerSource)), iBase(nBlock + 32) {
    SetSampleRate(nTargetRate);
    DoublePeakIfRoom();
    design = LDesignRateConverter(pInner->SampleRate(), SampleRate(), bWide, nTaps);
    coefficients.assign(static_cast<size_t>(design.nL) * nPaddedTaps, 0);
    for (int32_t j = 0; j < design.nL; ++j) {
        std::copy_n(design.Row(j), nTaps, coefficients.begin() + j * nPaddedTaps);
    }
    planes.assign(Channels(), std::vector<int32_t>(nBufferFrames, 0));
    normalised.assign(Channels(), std::vector<double>(nBufferFrames, 0));
    for (const auto& plane : normalised) {
        planePointers.push_back(plane.data());
    }
    readBuffer.resize(static_cast<size_t>(nBlock) * Channels());
}

int32_t LSRCConvertRate::Latency() const {
    const int32_t nL = design.nL, nM = design.nM;
    return nL * (8320 / nM) + nL * (8320 % nM) / nM + 32;
}

// Reads nFrames from the inner source into every channel's plane from iFrame on.
void LSRCConvertRate::ReadInto(int32_t iFrame, int32_t nFrames) {
    pInner->Read(readBuffer.data(), nFrames);
    const int nChans = Channels();
    for (int c = 0; c < nChans; ++c) {
        int32_t* pPlane = planes[c].data() + iFrame;
        const int32_t* pIn = readBuffer.data() + c;
        for (int32_t i = 0; i < nFrames; ++i, pIn += nChans) {
            pPlane[i] = *pIn;
        }
    }
}

// The smallest shift that brings the buffer's peak to 15 bits. Capped at 15: chain samples
// never come near 2^30, where a 16th bit would be needed.
int LSRCConvertRate::FindShift() const {
    int32_t nPeak = 0;
    for (const auto& plane : planes) {
        nPeak = std::max(nPeak, LBlockPeak(plane.data(), nBufferFrames));
    }
    int nNewShift = 0;
    while (nNewShift < 15 && (nPeak >> nNewShift) > 0x7fff) {
        ++nNewShift;
    }
    return nNewShift;
}

void LSRCConvertRate::Refill() {
    for (auto& plane : planes) {
        for (int32_t i = 0; i < nHistory; ++i) {
            plane[i] = static_cast<int32_t>(static_cast<uint32_t>(plane[nBlock + i]) << nShift);
        }
    }
    ReadInto(nHistory, nBlock);
    nShift = FindShift();
    for (size_t c = 0; c < planes.size(); ++c) {
        LBlockShiftRound(planes[c].data(), normalised[c].data(), nBufferFrames, nShift);
    }
    iBase -= nBlock;
}

void LSRCConvertRate::Read(int32_t* pSamples, int32_t nFrames) {
    static const LRateRunFunction pRun = LBestKernel(LRateKernel(false), LRateKernel(true));
    LRateRun run{coefficients.data(),
                 planePointers.data(),
                 Channels(),
                 design.nL,
                 design.nM,
                 15 - nShift,
                 (int64_t{1} << (15 - nShift)) >> 1};
    while (nFrames > 0) {
        const int32_t nDone = pRun(run, iBase, iPhase, pSamples, nFrames);
        pSamples += static_cast<size_t>(nDone) * run.nChans;
        nFrames -= nDone;
        if (nFrames > 0) {
            Refill();
            run.nOutShift = 15 - nShift;
            run.nRounding = (int64_t{1} << run.nOutShift) >> 1;
        }
    }
}

// Up-converting a long input can count more output frames than 32 bits hold; a wrapped count
// would put the end before the start, so the count stops at the largest one instead.
int32_t LSRCConvertRate::InputToOutput(int32_t nInput) const {
    return static_cast<int32_t>(
        std::clamp<int64_t>(Rescale(nInput, design.nM, design.nL), INT32_MIN, INT32_MAX));
}

int32_t LSRCConvertRate::GetPosition() {
    return InputToOutput(pInner->GetPosition() + iBase - (nBlock + 32));
}

int32_t LSRCConvertRate::GetEndSample() {
    const int32_t nEnd = InputToOutput(pInner->GetEndSample());
    return pInner->IsStreaming() ? nEnd - Latency() : nEnd;
}

void LSRCConvertRate::Seek(int32_t iFrame) {
    const int64_t nInput = Rescale(iFrame, design.nL, design.nM);
    pInner->Seek(static_cast<int32_t>(nInput - nCentre));
    // What the rounding down left over: 0..L-1 for frames before the start too.
    iPhase = static_cast<int32_t>(int64_t{iFrame} * design.nM - nInput * design.nL);
    iBase = nBlock;
    // The history is read raw, so the next refill must not scale it back up.
    nShift = 0;
    ReadInto(nBlock, nHistory);
}

LSoundSourceRef LSRCConvertRateFactory::CreateFilter(const LSoundSourceRef& pInnerSource) const {
    const int32_t nInnerRate = pInnerSource->SampleRate();
    if (pInnerSource->Error() != LSOUND_OK || nInnerRate == nRate) {
        return pInnerSource;
    }
    if (TwoStages(nInnerRate, nRate)) {
        auto pFirst = LMakeRef<LSRCConvertRate>(pInnerSource, 2 * nRate, true);
        return LMakeRef<LSRCConvertRate>(pFirst, nRate, false);
    }
    return LMakeRef<LSRCConvertRate>(pInnerSource, nRate, false);
}

int64_t LConvertedFrames(int64_t nFrames, int32_t nInRate, int32_t nOutRate) {
    if (nInRate == nOutRate) {
        return nFrames;
    }
    if (TwoStages(nInRate, nOutRate)) {
        return StageFrames(StageFrames(nFrames, nInRate, 2 * nOutRate), 2 * nOutRate, nOutRate);
    }
    return StageFrames(nFrames, nInRate, nOutRate);
}
