// The float formatter, the 15-digit and shortest texts and the strict reader behind the number edits.
#include <cmath>
#include <gtest/gtest.h>

#include "DelphiFloat.h"
#include "IPv4Text.h"

// Patterns print with a comma as decimal separator and a dot as thousands separator; a "0" digit
// is always written while a "#" digit drops a zero, so 0.5 under "#.##" loses its integer digit
// and prints as ",5".
TEST(DelphiFloat, PatternsFormatAsTheNumberEditsNeed)
{
    struct Case {
        const char* pattern;
        double v;
        const char* want;
    } cases[] = {
        {"0", 2.5, "3"},          // half away from zero on the shown digit
        {"0", -2.5, "-3"},
        {"0.00", 56.000000000000007, "56,00"},
        {"0.##############", 12.345, "12,345"},
        {"0.##############", 0.1 + 0.2, "0,3"}, // 15 significant digits only
        {",0.00", 1234567.891, "1.234.567,89"},
        {",0", -1234567, "-1.234.567"},
        {"0.00E-", 12345, "1,23E4"},
        {"0.##############E-", 0.00015, "1,5E-4"},
        {"0E-", 0, "0E0"},
        {"0.00", -0.001, "0,00"}, // no "-0"
        {"0.", 1234567890123456.0, "1234567890123460"},
        {"#.##", 0.5, ",5"},
        {"0.00", 9.999, "10,00"},
    };
    for (const auto& c : cases) EXPECT_EQ(DFormatFloat(c.pattern, c.v), c.want) << c.pattern << " " << c.v;
}

TEST(DelphiFloat, GeneralAndShortestTextsReadBack)
{
    // DFloatToStr keeps 15 significant digits, so 0.1 + 0.2 prints as 0,3, while the shortest text
    // keeps the 17 digits needed to read back the very same double.
    EXPECT_EQ(DFloatToStr(38.15), "38,15");
    EXPECT_EQ(DFloatToStr(1e20), "1E20");
    EXPECT_EQ(DFloatToStr(-1.5e-7), "-1,5E-7");
    EXPECT_EQ(DFloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(DFloatToStrShortest(0.1 + 0.2), "0,30000000000000004");
    EXPECT_EQ(DFloatToStrShortest(1e300), "1E300");
    // Each value, up to the largest finite double, must come back bit-for-bit equal from its
    // shortest text.
    for (double v : {0.0, 1.0, -2.5, 38150000.0, 1e-300, 1.7976931348623157e308, 123456.789e-10}) {
        double back = 0;
        ASSERT_TRUE(DStrToFloat(DFloatToStrShortest(v), back)) << v;
        EXPECT_EQ(back, v);
    }
}

TEST(DelphiFloat, ReaderAcceptsNumbersOnly)
{
    // A dot is refused rather than taken as a thousands separator; "1e-400" underflows to zero and
    // is accepted, while "1E400" overflows and is refused.
    struct Case {
        const char* text;
        bool ok;
        double v;
    } cases[] = {
        {"38,15", true, 38.15}, {" -1,5E3 ", true, -1500}, {",5", true, 0.5}, {"5,", true, 5},
        {"1e-400", true, 0},    {"1E400", false, 0},       {"", false, 0},    {"-", false, 0},
        {"1.000", false, 0},    {"1E", false, 0},          {"1,2,3", false, 0}, {"12a", false, 0},
        {"nan", false, 0},      {"+7", true, 7},
    };
    for (const auto& c : cases) {
        // The -99 sentinel shows that a failed read leaves the output untouched.
        double v = -99;
        EXPECT_EQ(DStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.v) << c.text;
        else EXPECT_EQ(v, -99) << c.text;
    }
}

TEST(IPv4Text, OnlyFourDecimalOctetsAreTaken)
{
    std::array<uint8_t, 4> o{1, 2, 3, 4};
    // Each bad text must fail and keep the earlier octets; a zero-padded three-digit octet is
    // taken below, but a four-digit one is refused here.
    for (const char* bad : {"192.168.1.300", "host.example", "1.2.3", "1.2.3.4.5", "1..2.3", "", "1.2.3.4x", "0001.2.3.4"}) {
        EXPECT_FALSE(ParseIPv4Text(bad, o)) << bad;
        EXPECT_EQ(o, (std::array<uint8_t, 4>{1, 2, 3, 4})) << bad;
    }
    // Surrounding spaces are trimmed and the leading zeros of "001" are dropped, so formatting
    // gives back the plain dotted text.
    ASSERT_TRUE(ParseIPv4Text(" 192.168.001.10 ", o));
    EXPECT_EQ(o, (std::array<uint8_t, 4>{192, 168, 1, 10}));
    EXPECT_EQ(FormatIPv4Text(o), "192.168.1.10");
}
