#pragma once

#include <cstdint>

// Decibel bytes: signed levels in dB, -127 meaning off.
namespace LDB {

inline constexpr int LDB_OFF = -127;

inline int Clamp(int nDB) {
    return nDB < -127 ? -127 : (nDB > 127 ? 127 : nDB);
}

// 8.24 factors for every decibel byte -128..127; -128 and -127 are 0, values that would reach
// 2^31 - 1 saturate there. Built once.
class LDBTablesClass {
public:
    LDBTablesClass();

    int32_t Amplitude(int nDB) const { return amplitude[Index(nDB)]; }
    int32_t Power(int nDB) const { return power[Index(nDB)]; }

private:
    static int Index(int nDB) { return (nDB < -128 ? -128 : (nDB > 127 ? 127 : nDB)) + 128; }

    int32_t amplitude[256];
    int32_t power[256];
};

const LDBTablesClass& Tables();

}  // namespace LDB
