/*
 * Converts times between milliseconds, frame counts and text. Frame conversions split the value
 * into whole seconds and a remainder, so the multiplication by 1000 or by the rate works on small
 * numbers. Format rounds first, then breaks milliseconds into h:mm:ss and a fraction. Parse reads
 * such text back and saturates on oversized input.
 */
#include "audio/LSoundTime.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "runtime/DebugLog.h"

int32_t LFramesToMilliseconds(int32_t nFrames, int32_t nSampleRate) {
    if (nSampleRate <= 0) {
        DebugTrace("LSoundTime::SetSamples samplerate <= 0");
        return 0;
    }
    // Example: 100000 frames at 44100 Hz give 2 * 1000 plus 11800 * 1000 / 44100 = 267, so 2267
    // ms; the fraction truncates.
    return (nFrames / nSampleRate) * 1000 + (nFrames % nSampleRate) * 1000 / nSampleRate;
}

int32_t LMillisecondsToFrames(int32_t nMs, int32_t nSampleRate) {
    // Widened to 64 bits; 2267 ms at 44100 Hz gives 88200 + 267 * 44100 / 1000 = 11774, so 99974
    // frames.
    const int64_t nWhole = int64_t{nSampleRate} * (nMs / 1000);
    const int64_t nPart = int64_t{nSampleRate} * (nMs % 1000) / 1000;
    return static_cast<int32_t>(nWhole + nPart);
}

void LSoundTime::SetSamples(int32_t nFrames, int32_t nSampleRate) {
    nMilliseconds = LFramesToMilliseconds(nFrames, nSampleRate);
}

int32_t LSoundTime::GetSamples(int32_t nSampleRate) const {
    return LMillisecondsToFrames(nMilliseconds, nSampleRate);
}

std::string LSoundTime::Format(LSoundTimeFormat format) const {
    const bool bNegative = nMilliseconds < 0;
    int64_t nMs = std::llabs(int64_t{nMilliseconds});
    if (format == LSoundTimeFormat::Hundredths) {
        // Rounds by adding half of the last shown digit before truncating: 1996 ms in hundredths
        // becomes 2001, written 0:00:02.00.
        nMs += 5;
    } else if (format == LSoundTimeFormat::Tenths) {
        nMs += 50;
    }
    const int64_t nSeconds = nMs / 1000;
    const int64_t nHours = nSeconds / 3600;
    const int64_t nMinutes = (nSeconds / 60) % 60;
    const int64_t nSecondsOnly = nSeconds % 60;
    const int64_t nFraction = nMs % 1000;
    const char* szSign = bNegative ? "-" : "";
    char szText[64];
    // Example in milliseconds: 3723456 gives 1:02:03.456; the sign goes before the hours, and
    // hours are not padded.
    switch (format) {
        case LSoundTimeFormat::Milliseconds:
            std::snprintf(szText, sizeof szText,
                          "%s%" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64, szSign, nHours,
                          nMinutes, nSecondsOnly, nFraction);
            break;
        case LSoundTimeFormat::Hundredths:
            std::snprintf(szText, sizeof szText,
                          "%s%" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.2" PRId64, szSign, nHours,
                          nMinutes, nSecondsOnly, nFraction / 10);
            break;
        case LSoundTimeFormat::Tenths:
            std::snprintf(szText, sizeof szText,
                          "%s%" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.1" PRId64, szSign, nHours,
                          nMinutes, nSecondsOnly, nFraction / 100);
            break;
    }
    return szText;
}

namespace {

// A text from a damaged settings file can hold any number of digits and fields. Each sum is held
// at this bound once it passes it, so the arithmetic cannot overflow and the result saturates.
constexpr int64_t kParseBound = int64_t{INT32_MAX} + 1;

}  // namespace

int32_t LSoundTime::Parse(const char* szText) {
    // Each ":" scales everything before it by 60; digits of the field being read add to it.
    int64_t nBefore = 0;
    int64_t nField = 0;
    int64_t nFraction = 0;
    int64_t nFractionWeight = 100;
    bool bFraction = false;
    bool bNegative = false;
    for (const char* p = szText; *p != '\0'; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (!bFraction) {
                // Each digit is worth 1000 ms times its place, so "12" builds 1000 and then 12000,
                // twelve seconds.
                nField = std::min(nField * 10 + (c - '0') * 1000, kParseBound);
            } else {
                // Fraction digits weigh 100, 10 and 1 ms; from the fourth on the weight is 0 and
                // they add nothing.
                nFraction += (c - '0') * nFractionWeight;
                nFractionWeight /= 10;
            }
        } else if (c == ':') {
            // Example: "1:02:03.5" gives 60000 after the first colon and 3720000 after the second,
            // then 3000 and 500 for 3723500.
            nBefore = std::min((nBefore + nField + nFraction) * 60, kParseBound);
            nField = 0;
            nFraction = 0;
        } else if (c == '.') {
            bFraction = true;
        } else if (c == '-') {
            bNegative = true;
        }
    }
    // Clamped to INT32_MAX before negating, so a negative result stops at -INT32_MAX.
    const int64_t nTotal = std::min<int64_t>(nBefore + nField + nFraction, INT32_MAX);
    return static_cast<int32_t>(bNegative ? -nTotal : nTotal);
}
