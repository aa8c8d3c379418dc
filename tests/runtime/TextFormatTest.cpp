/*
 * Checks tplprintf, a small printf-style formatter, writing into a growable LGrowText and into a
 * fixed char buffer. Each call replaces the text rather than appending to it, and answers the
 * number of characters written. It knows only %s, %d with an optional precision, and %%; any other
 * conversion drops its percent sign and copies the rest as it stands.
 */
#include "runtime/TextFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFormat, TheConversionsItKnows) {
    LGrowText text;
    EXPECT_EQ(tplprintf(text, "plain text"), 10);
    EXPECT_EQ(text.Text(), "plain text");
    tplprintf(text, "%s/%s", "folder", "name");
    EXPECT_EQ(text.Text(), "folder/name");
    tplprintf(text, "[%s]", static_cast<const char*>(nullptr));
    EXPECT_EQ(text.Text(), "[(null)]");
    tplprintf(text, "%d|%d|%d", 0, -42, 2147483647);
    EXPECT_EQ(text.Text(), "0|-42|2147483647");
    // The precision is a minimum digit count: 5 becomes "05", 123 becomes "000000123", and a wider
    // number is not cut.
    tplprintf(text, "%.2d:%.3d:%.9d", 5, 7, 123);
    EXPECT_EQ(text.Text(), "05:007:000000123");
    tplprintf(text, "%.2d", 123);
    EXPECT_EQ(text.Text(), "123");
    // The precision counts digits only, so the minus sign goes in front of the three padded
    // digits.
    tplprintf(text, "%.3d", -5);
    EXPECT_EQ(text.Text(), "-005");
    tplprintf(text, "100%% %x %.5s");
    EXPECT_EQ(text.Text(), "100% x .5s");
    EXPECT_EQ(tplprintf(text, "trailing %"), 9);
    EXPECT_EQ(text.Text(), "trailing ");
    tplprintf(text, "%.2s", "ignored");  // no precision for %s: ".", then "2s"
    EXPECT_EQ(text.Text(), ".2s");
}

TEST(TextFormat, GrowsByDoubling) {
    LGrowText text;
    // The capacity counts the terminator. 259 characters fit in 260; 260 need 261 and double the
    // capacity to 520; 10000 need 10001 and double 520 up to 16640, the first doubling above that.
    EXPECT_EQ(text.Capacity(), 260u);
    std::string long1(259, 'a');
    tplprintf(text, "%s", long1.c_str());
    EXPECT_EQ(text.Capacity(), 260u);
    std::string long2(260, 'a');
    tplprintf(text, "%s", long2.c_str());
    EXPECT_EQ(text.Capacity(), 520u);
    std::string big(5000, 'b');
    EXPECT_EQ(tplprintf(text, "%s%s", big.c_str(), big.c_str()), 10000);
    EXPECT_EQ(text.Capacity(), 16640u);
    EXPECT_EQ(text.Text(), big + big);
}

TEST(TextFormat, FixedBufferStopsAtItsEnd) {
    char buffer[8];
    EXPECT_EQ(tplprintf(buffer, sizeof buffer, "%s-%d", "abc", 12), 6);
    EXPECT_STREQ(buffer, "abc-12");
    // "abcdef-0012" would need 11 characters, but writing stops after 7 so the terminator still
    // fits; the answer is what was written, not what was needed.
    EXPECT_EQ(tplprintf(buffer, sizeof buffer, "%s-%.4d", "abcdef", 12), 7);
    EXPECT_STREQ(buffer, "abcdef-");
    // A one-byte buffer has room only for the terminator.
    EXPECT_EQ(tplprintf(buffer, 1, "%s", "abc"), 0);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
