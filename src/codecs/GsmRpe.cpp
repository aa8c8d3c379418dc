/*
 * Codes the regular-pulse excitation of one 40-sample sub-frame and rebuilds it. EncodeRpe weights
 * the LTP residual, keeps the 13 samples x[Mc + 3i] of the grid with most energy, codes their
 * largest magnitude as a 6-bit xmaxc and quantises each pulse against it. DecodeRpe turns the same
 * three values back into 40 samples that are zero off the grid. Both sides use XmaxExpMant, so
 * they derive the same exponent and mantissa from xmaxc.
 */
#include "codecs/GsmStages.h"

namespace gsm {
namespace {

constexpr int kSubframe = 40;
constexpr int kPulses = 13;

// Table 4.4: impulse response of the weighting filter.
constexpr Word kH[11] = {-134, -374, 0, 2054, 5741, 8192, 5741, 2054, 0, -374, -134};
// Table 4.5/4.6: normalised inverse mantissa and mantissa of xmax.
constexpr Word kNrFac[8] = {29128, 26215, 23832, 21846, 20165, 18725, 17476, 16384};
constexpr Word kFac[8] = {18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767};

// Clause 4.2.13: the residual filtered over a window padded with five zeros either side.
void WeightingFilter(const Word* e, Word* x) {
    // Fifty entries, because k + i runs 0..49; output k is then centred on e[k] at the middle tap
    // kH[5].
    Word padded[kSubframe + 10] = {};
    for (int k = 0; k < kSubframe; ++k) {
        padded[k + 5] = e[k];
    }
    for (int k = 0; k < kSubframe; ++k) {
        // The two doublings below turn 8192 into 32768, half of the 65536 that the shift by 16
        // divides by, so the result is rounded.
        LongWord sum = 8192;
        for (int i = 0; i < 11; ++i) {
            sum = LAdd(sum, LMult(padded[k + i], kH[i]));
        }
        sum = LAdd(sum, sum);
        sum = LAdd(sum, sum);
        x[k] = static_cast<Word>(sum >> 16);
    }
}

// Clause 4.2.14: the one of the four decimated grids with the most energy.
Word SelectGrid(const Word* x, Word* xM) {
    LongWord EM = 0;
    Word Mc = 0;
    for (Word m = 0; m < 4; ++m) {
        LongWord sum = 0;
        for (int i = 0; i < kPulses; ++i) {
            const Word temp = static_cast<Word>(x[m + 3 * i] >> 2);
            sum = LAdd(sum, LMult(temp, temp));
        }
        // The comparison is strict, so a tie keeps the lower grid and an all-zero sub-frame picks
        // grid 0.
        if (sum > EM) {
            Mc = m;
            EM = sum;
        }
    }
    for (int i = 0; i < kPulses; ++i) {
        xM[i] = x[Mc + 3 * i];
    }
    return Mc;
}

// Clause 4.2.15: the block maximum as a 3-bit exponent and 3-bit mantissa.
Word QuantizeXmax(const Word* xM) {
    Word xmax = 0;
    for (int i = 0; i < kPulses; ++i) {
        Word temp = Abs(xM[i]);
        if (temp > xmax) {
            xmax = temp;
        }
    }
    Word exp = 0;
    Word temp = static_cast<Word>(xmax >> 9);
    bool itest = false;
    // exp counts how many times xmax >> 9 can be halved before it reaches zero, at most 6. For
    // xmax = 1000, 1000 >> 9 = 1 allows one halving, so exp = 1 and the code is (1000 >> 6) + 8 =
    // 23.
    for (int i = 0; i <= 5; ++i) {
        if (temp <= 0) {
            itest = true;
        }
        temp = static_cast<Word>(temp >> 1);
        if (!itest) {
            exp = Add(exp, 1);
        }
    }
    return Add(static_cast<Word>(xmax >> Add(exp, 5)), static_cast<Word>(exp << 3));
}

// Clause 4.2.15: exponent and normalised mantissa index (0..7) of a coded xmax.
void XmaxExpMant(Word xmaxc, Word& exp, Word& mant) {
    exp = 0;
    // This inverts the coding above. 23 gives exp 1 and mant 15, which becomes index 7. 5 gives
    // exp 0 and mant 5; one doubling makes 11 with exp -1, so the index is 3.
    if (xmaxc > 15) {
        exp = Sub(static_cast<Word>(xmaxc >> 3), 1);
    }
    mant = Sub(xmaxc, static_cast<Word>(exp << 3));
    if (mant == 0) {
        exp = -4;
        mant = 7;
        return;
    }
    for (int i = 0; i < 3 && mant <= 7; ++i) {
        mant = static_cast<Word>(mant << 1 | 1);
        exp = Sub(exp, 1);
    }
    mant = Sub(mant, 8);
}

void QuantizePulses(const Word* xM, Word xmaxc, Word* xMc) {
    Word exp;
    Word mant;
    XmaxExpMant(xmaxc, exp, mant);
    const int shift = 6 - exp;
    for (int i = 0; i < kPulses; ++i) {
        Word temp = static_cast<Word>(xM[i] << shift);
        temp = static_cast<Word>(Mult(temp, kNrFac[mant]) >> 12);
        // Adding 4 moves the signed level into 0..7; DecodeRpe's 2 × xMc − 7 maps that back to the
        // odd levels −7..7.
        xMc[i] = Add(temp, 4);
    }
}

}  // namespace

void EncodeRpe(const Word* e, Word& Mc, Word& xmaxc, Word* xMc) {
    Word x[kSubframe];
    Word xM[kPulses];
    WeightingFilter(e, x);
    Mc = SelectGrid(x, xM);
    xmaxc = QuantizeXmax(xM);
    QuantizePulses(xM, xmaxc, xMc);
}

void DecodeRpe(Word Mc, Word xmaxc, const Word* xMc, Word* ep) {
    Word exp;
    Word mant;
    XmaxExpMant(xmaxc, exp, mant);
    const Word temp1 = kFac[mant];
    const int temp2 = 6 - exp;
    // The rounding term is half the divisor. temp2 is 0 only for xmaxc 56..63 (exp 6); there
    // nothing is rounded and a shift by −1 is avoided.
    const Word temp3 = temp2 > 0 ? static_cast<Word>(1 << (temp2 - 1)) : 0;
    for (int k = 0; k < kSubframe; ++k) {
        ep[k] = 0;
    }
    for (int i = 0; i < kPulses; ++i) {
        Word temp = static_cast<Word>(((xMc[i] << 1) - 7) << 12);
        temp = Add(MultR(temp1, temp), temp3);
        ep[Mc + 3 * i] = static_cast<Word>(temp >> temp2);
    }
}

}  // namespace gsm
