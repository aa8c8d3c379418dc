/*
 * Runs the short-term (LPC) stages of GSM 06.10 full rate. AnalyseLpc turns a 160-sample frame
 * into eight coded log-area ratios by autocorrelation, Schur recursion, piecewise LAR
 * approximation and quantisation. DecodeLar undoes the quantisation, and SegmentCoefficients
 * blends the previous and current decoded LARs per sub-segment before turning them back into
 * reflection coefficients. The two lattice filters apply one row of those coefficients to count
 * samples in place. Their state arrays, u with eight words and v with nine, belong to the caller
 * and carry over between calls, so they must be passed unchanged for consecutive segments.
 */
#include "codecs/GsmStages.h"

#include <algorithm>

namespace gsm {
namespace {

// Table 5.1 of GSM 06.10: LAR quantiser slope, offset, ranges and inverse slope.
constexpr Word kA[8] = {20480, 20480, 20480, 20480, 13964, 15360, 8534, 9036};
constexpr Word kB[8] = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
constexpr Word kMic[8] = {-32, -32, -16, -16, -8, -8, -4, -4};
constexpr Word kMac[8] = {31, 31, 15, 15, 7, 7, 3, 3};
constexpr Word kInvA[8] = {13107, 13107, 13107, 13107, 19223, 17476, 31454, 29708};

constexpr int kFrame = 160;
constexpr int kOrder = 8;

// Clause 4.2.4. The input is scaled down for the sums and back up afterwards, losing its low
// bits exactly as the standard does; the later stages see the rescaled signal.
void Autocorrelation(Word* s, LongWord* L_ACF) {
    Word smax = 0;
    for (int k = 0; k < kFrame; ++k) {
        Word temp = Abs(s[k]);
        if (temp > smax) {
            smax = temp;
        }
    }
    // Scaling starts once smax reaches 2048: Norm(2048 << 16) is 3, so scalauto is 1 and the
    // factor 16384 halves each sample. A peak of 16384 gives scalauto 4 and factor 2048, a
    // division by 16. Below 2048, scalauto is negative and nothing is scaled.
    const int scalauto = smax == 0 ? 0 : 4 - Norm(LongWord{smax} << 16);
    if (scalauto > 0) {
        const Word factor = static_cast<Word>(16384 >> (scalauto - 1));
        for (int k = 0; k < kFrame; ++k) {
            s[k] = MultR(s[k], factor);
        }
    }
    for (int k = 0; k <= kOrder; ++k) {
        LongWord sum = 0;
        for (int i = k; i < kFrame; ++i) {
            sum = LAdd(sum, LMult(s[i], s[i - k]));
        }
        L_ACF[k] = sum;
    }
    if (scalauto > 0) {
        for (int k = 0; k < kFrame; ++k) {
            s[k] = ShiftLeft(s[k], scalauto);
        }
    }
}

// Clause 4.2.5: Schur recursion.
void ReflectionCoefficients(const LongWord* L_ACF, Word* r) {
    for (int i = 0; i < kOrder; ++i) {
        r[i] = 0;
    }
    // A silent frame leaves all eight reflection coefficients at zero.
    if (L_ACF[0] == 0) {
        return;
    }
    const int shift = Norm(L_ACF[0]);
    Word P[9];
    Word K[9];
    for (int i = 0; i <= kOrder; ++i) {
        // The shift moves L_ACF[0] to the top of a 32-bit word before its upper 16 bits are kept.
        // Applying the same shift to every lag preserves their ratios.
        P[i] = static_cast<Word>((L_ACF[i] * (LongWord{1} << shift)) >> 16);
    }
    for (int i = 1; i < kOrder; ++i) {
        K[9 - i] = P[i];
    }
    for (int n = 1; n <= kOrder; ++n) {
        // Div needs |P[1]| <= P[0]; when that fails, this and any later coefficients stay zero.
        if (P[0] < Abs(P[1])) {
            return;
        }
        Word rn = Div(Abs(P[1]), P[0]);
        // The coefficient takes the opposite sign of P[1].
        if (P[1] > 0) {
            rn = Sub(0, rn);
        }
        r[n - 1] = rn;
        if (n == kOrder) {
            return;
        }
        P[0] = Add(P[0], MultR(P[1], rn));
        for (int m = 1; m <= kOrder - n; ++m) {
            P[m] = Add(P[m + 1], MultR(K[9 - m], rn));
            K[9 - m] = Add(K[9 - m], MultR(P[m + 1], rn));
        }
    }
}

// Clause 4.2.6: piecewise-linear approximation of the log-area ratio.
Word ReflectionToLar(Word r) {
    // Below 22118 the LAR is r / 2, below 31130 it is r - 11059, and above that 4 * (r - 26112).
    // E.g. 16384 gives 8192, and 25000 gives 13941.
    Word temp = Abs(r);
    if (temp < 22118) {
        temp = static_cast<Word>(temp >> 1);
    } else if (temp < 31130) {
        temp = Sub(temp, 11059);
    } else {
        temp = ShiftLeft(Sub(temp, 26112), 2);
    }
    return r < 0 ? Sub(0, temp) : temp;
}

// Clause 4.2.7; the result is offset by -MIC so that it is transmitted unsigned.
Word QuantizeLar(int i, Word LAR) {
    // Adding 256 rounds before the shift by 9. E.g. for i = 0 and LAR 8192: Mult(20480, 8192) =
    // 5120, plus 256 is 5376, and the shift gives 10, returned as 10 + 32 = 42.
    Word temp = Add(Add(Mult(kA[i], LAR), kB[i]), 256);
    temp = static_cast<Word>(temp >> 9);
    if (temp > kMac[i]) {
        temp = kMac[i];
    } else if (temp < kMic[i]) {
        temp = kMic[i];
    }
    return Sub(temp, kMic[i]);
}

// Clause 4.2.9.2: LAR' back to a reflection coefficient.
Word LarToReflection(Word LARp) {
    // Inverse of ReflectionToLar, e.g. 8192 gives 16384. The result never reaches -32768, because
    // Add saturates at 32767 and Sub(0, 32767) is -32767; MultRound relies on this.
    Word temp = Abs(LARp);
    if (temp < 11059) {
        temp = ShiftLeft(temp, 1);
    } else if (temp < 20070) {
        temp = Add(temp, 11059);
    } else {
        temp = Add(static_cast<Word>(temp >> 2), 26112);
    }
    return LARp < 0 ? Sub(0, temp) : temp;
}

// Clause 4.2.9.1: LAR' of sub-segment 0..3.
Word InterpolateLar(int segment, Word previous, Word current) {
    // Segment 0 is 3/4 of the previous frame plus 1/4 of the current, segment 1 is half of each,
    // segment 2 is 1/4 previous plus 3/4 current, and any later segment is the current frame
    // alone.
    switch (segment) {
        case 0:
            return Add(Add(static_cast<Word>(previous >> 2), static_cast<Word>(current >> 2)),
                       static_cast<Word>(previous >> 1));
        case 1:
            return Add(static_cast<Word>(previous >> 1), static_cast<Word>(current >> 1));
        case 2:
            return Add(Add(static_cast<Word>(previous >> 2), static_cast<Word>(current >> 2)),
                       static_cast<Word>(current >> 1));
        default:
            return current;
    }
}

}  // namespace

void AnalyseLpc(Word* s, Word* LARc) {
    LongWord L_ACF[kOrder + 1];
    Word r[kOrder];
    Autocorrelation(s, L_ACF);
    ReflectionCoefficients(L_ACF, r);
    for (int i = 0; i < kOrder; ++i) {
        LARc[i] = QuantizeLar(i, ReflectionToLar(r[i]));
    }
}

void DecodeLar(const Word* LARc, Word* LARpp) {
    for (int i = 0; i < kOrder; ++i) {
        // Undoes QuantizeLar: for i = 0 and LARc 42, (42 - 32) << 10 = 10240, MultR(13107, 10240)
        // = 4096, and doubling gives 8192, the LAR from the QuantizeLar example.
        Word temp1 = ShiftLeft(Add(LARc[i], kMic[i]), 10);
        temp1 = Sub(temp1, ShiftLeft(kB[i], 1));
        temp1 = MultR(kInvA[i], temp1);
        LARpp[i] = Add(temp1, temp1);
    }
}

void SegmentCoefficients(const Word* LARppPrevious, const Word* LARpp, Word rp[kSegmentCount][8]) {
    for (int segment = 0; segment < kSegmentCount; ++segment) {
        for (int i = 0; i < kOrder; ++i) {
            rp[segment][i] = LarToReflection(InterpolateLar(segment, LARppPrevious[i], LARpp[i]));
        }
    }
}

void ShortTermAnalysis(Word* u, const Word* rp, Word* s, int count) {
    int32_t state[kOrder];
    // The state is copied into full-width locals. Clamp16 after each step gives the same results
    // as the saturating Add, so every value stays within 16 bits.
    std::copy_n(u, kOrder, state);
    for (int k = 0; k < count; ++k) {
        int32_t di = s[k];
        int32_t sav = di;
        for (int i = 0; i < kOrder; ++i) {
            // Per stage, temp becomes the backward value passed to the next stage and di is the
            // forward error. The backward value this stage received (sav) is stored as its state,
            // so stage 0 stores the input sample itself. The final di, the residual, replaces
            // s[k].
            const int32_t temp = Clamp16(state[i] + MultRound(rp[i], di));
            di = Clamp16(di + MultRound(rp[i], state[i]));
            state[i] = sav;
            sav = temp;
        }
        s[k] = static_cast<Word>(di);
    }
    std::copy_n(state, kOrder, u);
}

// The decoder's inner loop: its state stays in registers for the whole segment.
void ShortTermSynthesis(Word* v, const Word* rrp, Word* s, int count) {
    // state[0] is the last output, and state[i + 1] is the backward value after stage i. Stages
    // run from the last coefficient to the first, and each output overwrites s[k].
    int32_t state[kOrder + 1];
    std::copy_n(v, kOrder + 1, state);
    for (int k = 0; k < count; ++k) {
        int32_t sri = s[k];
        for (int i = kOrder - 1; i >= 0; --i) {
            sri = Clamp16(sri - MultRound(rrp[i], state[i]));
            state[i + 1] = Clamp16(state[i] + MultRound(rrp[i], sri));
        }
        s[k] = static_cast<Word>(sri);
        state[0] = sri;
    }
    std::copy_n(state, kOrder + 1, v);
}

}  // namespace gsm
