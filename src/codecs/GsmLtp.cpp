/*
 * Computes the GSM 06.10 long-term predictor for one 40-sample sub-frame. LtpParameters picks the
 * lag Nc in 40..120 with the largest cross-correlation between the residual d and the past signal
 * dp, then codes the gain as bc in 0..3. LtpPrediction scales the past signal at that lag by the
 * coded gain. dp is read at negative offsets, so the 120 values before dp[0] must be readable.
 */
#include "codecs/GsmStages.h"

namespace gsm {
namespace {

constexpr int kSubframe = 40;
constexpr int kMinLag = 40;
constexpr int kMaxLag = 120;

// Table 5.3a/5.3b: gain decision levels and quantised gains.
constexpr Word kDlb[4] = {6554, 16384, 26214, 32767};
constexpr Word kQlb[4] = {3277, 11469, 21299, 32767};

// Sub-frame scaled so that the cross-correlation sums cannot overflow.
int ScaleSubframe(const Word* d, Word* wt) {
    Word dmax = 0;
    for (int k = 0; k < kSubframe; ++k) {
        Word temp = Abs(d[k]);
        if (temp > dmax) {
            dmax = temp;
        }
    }
    // E.g. a peak of 32767 gives Norm 0 and scal 6, while any peak below 512 gives scal 0.
    const int temp = dmax == 0 ? 0 : Norm(LongWord{dmax} << 16);
    const int scal = temp > 6 ? 0 : 6 - temp;
    for (int k = 0; k < kSubframe; ++k) {
        wt[k] = static_cast<Word>(d[k] >> scal);
    }
    return scal;
}

LongWord CrossCorrelation(const Word* wt, const Word* dp, int lag) {
    LongWord sum = 0;
    for (int k = 0; k < kSubframe; ++k) {
        sum = LAdd(sum, LMult(wt[k], dp[k - lag]));
    }
    return sum;
}

LongWord LagPower(const Word* dp, int lag) {
    LongWord sum = 0;
    for (int k = 0; k < kSubframe; ++k) {
        const Word temp = static_cast<Word>(dp[k - lag] >> 3);
        sum = LAdd(sum, LMult(temp, temp));
    }
    return sum;
}

Word QuantizeGain(LongWord L_max, LongWord L_power) {
    if (L_max <= 0) {
        return 0;
    }
    // Compares the ratio of L_max to the power against levels of about 0.2, 0.5 and 0.8, and a
    // ratio of 1 or more gives code 3. E.g. a ratio of 0.4 gives code 1, which kQlb maps to a gain
    // of about 0.35.
    if (L_max >= L_power) {
        return 3;
    }
    const int shift = Norm(L_power);
    const Word R = static_cast<Word>((L_max << shift) >> 16);
    const Word S = static_cast<Word>((L_power << shift) >> 16);
    for (Word bc = 0; bc < 3; ++bc) {
        if (R <= Mult(S, kDlb[bc])) {
            return bc;
        }
    }
    return 3;
}

}  // namespace

void LtpParameters(const Word* d, const Word* dp, Word& Nc, Word& bc) {
    Word wt[kSubframe];
    const int scal = ScaleSubframe(d, wt);
    LongWord L_max = 0;
    Nc = kMinLag;
    // Strict > keeps the smallest lag on ties. With no positive correlation, Nc stays 40 and the
    // gain code is 0.
    for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
        const LongWord sum = CrossCorrelation(wt, dp, lag);
        if (sum > L_max) {
            Nc = static_cast<Word>(lag);
            L_max = sum;
        }
    }
    // Completes a 6-bit reduction of L_max so that it is on the same scale as LagPower, whose
    // squares of dp >> 3 are also down by 6 bits.
    L_max >>= 6 - scal;
    bc = QuantizeGain(L_max, LagPower(dp, Nc));
}

void LtpPrediction(Word bc, Word N, const Word* dp, Word* dpp) {
    const Word bp = kQlb[bc];
    for (int k = 0; k < kSubframe; ++k) {
        dpp[k] = MultR(bp, dp[k - N]);
    }
}

}  // namespace gsm
