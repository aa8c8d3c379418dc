#pragma once

#include <cstdint>

// The basic arithmetic of GSM 06.10 clause 5.1: 16-bit words and 32-bit long words with
// saturation. Bit exactness against other implementations depends on these, so every stage of
// the codec goes through them rather than plain C++ arithmetic.
namespace gsm {

using Word = int16_t;
using LongWord = int32_t;

constexpr int32_t kMaxWord = 32767;
constexpr int32_t kMinWord = -32768;
constexpr int64_t kMaxLong = 2147483647;
constexpr int64_t kMinLong = -2147483648LL;

inline Word Saturate(int32_t value) {
    return static_cast<Word>(value > kMaxWord ? kMaxWord : (value < kMinWord ? kMinWord : value));
}

inline LongWord SaturateLong(int64_t value) {
    return static_cast<LongWord>(value > kMaxLong ? kMaxLong
                                                  : (value < kMinLong ? kMinLong : value));
}

inline Word Add(Word a, Word b) {
    return Saturate(int32_t{a} + b);
}
inline Word Sub(Word a, Word b) {
    return Saturate(int32_t{a} - b);
}

inline Word Mult(Word a, Word b) {
    if (a == kMinWord && b == kMinWord) {
        return kMaxWord;
    }
    return static_cast<Word>((int32_t{a} * b) >> 15);
}

inline Word MultR(Word a, Word b) {
    if (a == kMinWord && b == kMinWord) {
        return kMaxWord;
    }
    return static_cast<Word>((int32_t{a} * b + 16384) >> 15);
}

// mult_r for a factor that is never -32768, as reflection coefficients never are: the
// saturating special case cannot arise, and filters can keep their state in full-width
// registers.
inline int32_t MultRound(int32_t a, int32_t b) {
    return (a * b + 16384) >> 15;
}

// Saturation is rare in real signals: a branch that is almost never taken keeps it off the
// critical path of the lattice filters, where a conditional move would sit on it.
inline int32_t Clamp16(int32_t value) {
    if (__builtin_expect(static_cast<uint32_t>(value - kMinWord) > 0xffff, 0)) {
        return value < 0 ? kMinWord : kMaxWord;
    }
    return value;
}

inline Word Abs(Word a) {
    return a == kMinWord ? kMaxWord : static_cast<Word>(a < 0 ? -a : a);
}

inline LongWord LMult(Word a, Word b) {
    if (a == kMinWord && b == kMinWord) {
        return static_cast<LongWord>(kMaxLong);
    }
    return (int32_t{a} * b) * 2;
}

inline LongWord LAdd(LongWord a, LongWord b) {
    return SaturateLong(int64_t{a} + b);
}

// Shifts of clause 5.1: a negative count shifts the other way.
inline Word ShiftLeft(Word a, int count) {
    return count >= 0 ? Saturate(int32_t{a} * (1 << count)) : static_cast<Word>(a >> -count);
}

inline Word ShiftRight(Word a, int count) {
    return count >= 0 ? static_cast<Word>(a >> count) : ShiftLeft(a, -count);
}

// Left shifts that bring a positive long word into 0x40000000..0x7fffffff.
inline int Norm(LongWord value) {
    return __builtin_clz(static_cast<uint32_t>(value)) - 1;
}

// Fractional division for 0 <= num <= denum, 15 bits of quotient.
inline Word Div(Word num, Word denum) {
    int32_t remainder = num;
    int32_t quotient = 0;
    for (int k = 0; k < 15; ++k) {
        quotient <<= 1;
        remainder <<= 1;
        if (remainder >= denum) {
            remainder -= denum;
            ++quotient;
        }
    }
    return static_cast<Word>(quotient);
}

}  // namespace gsm
