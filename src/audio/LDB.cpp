/*
 * Builds the 8.24 amplitude and power tables once, on the first call to Tables.
 */
#include "audio/LDB.h"

#include <cmath>

namespace LDB {

namespace {
int32_t Factor(double dValue) {
    // Scales by 2^24, so 0 dB gives exactly 16777216; large power values such as +127 dB saturate.
    const double dScaled = std::round(dValue * 16777216.0);
    return dScaled >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(dScaled);
}
}  // namespace

LDBTablesClass::LDBTablesClass() {
    for (int nDB = -128; nDB <= 127; ++nDB) {
        const bool bOff = nDB <= LDB_OFF;
        amplitude[nDB + 128] = bOff ? 0 : Factor(std::pow(10.0, nDB / 20.0));
        power[nDB + 128] = bOff ? 0 : Factor(std::pow(10.0, nDB / 10.0));
    }
}

const LDBTablesClass& Tables() {
    static const LDBTablesClass tables;
    return tables;
}

}  // namespace LDB
