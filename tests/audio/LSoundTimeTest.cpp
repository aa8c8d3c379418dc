/*
 * Checks LSoundTime's conversions between frame counts and milliseconds at a given rate, its
 * signed h:mm:ss text at three precisions, and its lenient, saturating parser. Each test is a
 * table of cases run through one loop that names the failing input.
 */
#include <gtest/gtest.h>

#include "audio/LSoundTime.h"

namespace {

TEST(LSoundTime, FramesToMilliseconds) {
    struct Case {
        // A rate of 0 or below gives 0 ms, and whole milliseconds truncate towards zero: 7 frames
        // at 8000 Hz are 0.875 ms and give 0, and -4410 frames at 44100 Hz give -100.
        int32_t nFrames, nRate, nMs;
    } cases[] = {
        {441000, 44100, 10000},
        {441000, 0, 0},
        {441000, -1, 0},
        {1, 8000, 0},
        {7, 8000, 0},
        {8, 8000, 1},
        // Large values stay within 32 bits thanks to the order of operations.
        {2000000000, 44100, 45351473},
        {-4410, 44100, -100},
    };
    for (const auto& c : cases) {
        LSoundTime time;
        time.SetSamples(c.nFrames, c.nRate);
        EXPECT_EQ(time.Milliseconds(), c.nMs) << c.nFrames << " @ " << c.nRate;
    }
}

TEST(LSoundTime, MillisecondsToFrames) {
    struct Case {
        // Results truncate: 1 ms at 44100 Hz is 44.1 frames, so 44. Converting 45351473 ms back
        // gives 1999999959 rather than the 2000000000 it came from, because the milliseconds
        // already dropped about 0.92 ms.
        int32_t nMs, nRate, nFrames;
    } cases[] = {
        {10000, 44100, 441000},
        {1, 44100, 44},
        {1999, 8000, 15992},
        {45351473, 44100, 1999999959},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LSoundTime(c.nMs).GetSamples(c.nRate), c.nFrames) << c.nMs;
    }
}

TEST(LSoundTime, Formats) {
    using F = LSoundTimeFormat;
    struct Case {
        int32_t nMs;
        F format;
        // Rounding to the chosen precision can carry into higher fields, so 3599999 ms at
        // hundredths becomes 1:00:00.00. -1250 rounds its magnitude to 1.3 s and puts the sign
        // before the hours, and hours take as many digits as they need.
        const char* szText;
    } cases[] = {
        {-1250, F::Tenths, "-0:00:01.3"},          {3599999, F::Hundredths, "1:00:00.00"},
        {3723500, F::Milliseconds, "1:02:03.500"}, {3723456, F::Hundredths, "1:02:03.46"},
        {3723449, F::Tenths, "1:02:03.4"},         {0, F::Milliseconds, "0:00:00.000"},
        {-5, F::Milliseconds, "-0:00:00.005"},     {36000000, F::Tenths, "10:00:00.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LSoundTime(c.nMs).Format(c.format), c.szText) << c.nMs;
    }
}

TEST(LSoundTime, Parse) {
    struct Case {
        const char* szText;
        int32_t nMs;
    } cases[] = {
        {"1:02:03.5", 3723500},
        {"-0:01.25", -1250},
        {"1:12:34.567", 4354567},
        {"12.3456", 12345},  // digits after the third fraction digit add nothing
        {"", 0},
        {"  2 : 30 ", 150000},  // other characters are ignored
        {"1.5.5", 1550},        // only the first '.' switches to the fraction
        {"0:00-:05", -5000},    // a '-' anywhere negates
        // Beyond 32 bits the time stays at the largest one, however many digits or fields.
        {"596:31:23.647", INT32_MAX},
        {"2147483.648", INT32_MAX},
        {"-2147483.648", -INT32_MAX},
        {"99999999999999999999", INT32_MAX},
        {"-99999999999999999999.999", -INT32_MAX},
        {"1:0:0:0:0:0:0:0:0:0:0:0", INT32_MAX},
        {"99999999999999999999:59", INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LSoundTime::Parse(c.szText), c.nMs) << c.szText;
    }
}

TEST(LSoundTime, FormatAndParseRoundTrip) {
    // The millisecond format keeps every digit, so parsing its text must give back the exact
    // value, including negative times and the one just short of 24 hours.
    for (int32_t nMs : {0, 1, 999, 59999, 3600000, 4354567, -4354567, 86399999}) {
        const std::string text = LSoundTime(nMs).Format(LSoundTimeFormat::Milliseconds);
        EXPECT_EQ(LSoundTime::Parse(text.c_str()), nMs) << text;
    }
}

}  // namespace
