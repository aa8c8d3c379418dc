#pragma once

#include <cstdint>
#include <string>

// How a time is written: exact milliseconds (INI values), hundredths (bookmarks) or tenths (the
// main time display and the dock). The shorter forms round to the nearest digit.
enum class LSoundTimeFormat { Milliseconds, Hundredths, Tenths };

// A time in milliseconds with the conversions to and from frames and text.
class LSoundTime {
public:
    LSoundTime() = default;
    explicit LSoundTime(int32_t nMs) : nMilliseconds(nMs) {}

    // Integer arithmetic ordered to stay within 32 bits; a rate <= 0 gives 0.
    void SetSamples(int32_t nFrames, int32_t nSampleRate);
    int32_t GetSamples(int32_t nSampleRate) const;

    int32_t Milliseconds() const { return nMilliseconds; }
    void SetMilliseconds(int32_t nMs) { nMilliseconds = nMs; }

    std::string Format(LSoundTimeFormat format) const;
    // Reads "h:mm:ss.fff" and shorter forms; other characters are ignored, "-" anywhere negates.
    // A time beyond the 32-bit range gives the largest one of its sign.
    static int32_t Parse(const char* szText);

private:
    int32_t nMilliseconds = 0;
};

int32_t LFramesToMilliseconds(int32_t nFrames, int32_t nSampleRate);
int32_t LMillisecondsToFrames(int32_t nMs, int32_t nSampleRate);
