/*
 * Checks Delphi-style Format rendering through DFormatV (a format plus a vector of DArg) and the
 * variadic DFormat, and the DRound helper. Most cases come from one table that is run in a loop,
 * and the format string is printed on any failure. By default the decimal separator is a comma and
 * the thousands separator is a dot, while TDFormatSettings can swap them. An argument of the wrong
 * type, or a missing one, leaves the rest of the format as literal text. DRound is tested on its
 * own because it rounds halves to even, unlike the away-from-zero rounding of %f.
 */
#include "DelphiFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(DFormat, FormatsTable)
{
    // One row: a format string, the arguments passed to it, and the exact output expected.
    struct Case {
        const char* fmt;
        std::vector<DArg> args;
        std::string out;
    };
    // The rounding rows depend on the binary value of the double: 0.125 is stored exactly, so it
    // is a true tie and gives 0,13. The literal 2.675 is stored slightly below 2.675, so it gives
    // 2,67.
    const Case cases[] = {
        // integers and hex (upper case for both spellings)
        {"%4.4x", {int64_t{0x1F}}, "001F"},
        {"%4.4x", {int64_t{0x12345}}, "12345"},
        {"%x", {int64_t{255}}, "FF"},
        {"%X", {int64_t{0xabc}}, "ABC"},
        {"%x", {int64_t{-1}}, "FFFFFFFF"},
        {"%2.2x:%2.2x", {int64_t{0x0A}, int64_t{0xB}}, "0A:0B"},
        {"%d", {int64_t{-42}}, "-42"},
        {"%.2d", {int64_t{5}}, "05"},
        {"%.3d", {int64_t{-5}}, "-005"},
        {"%5d|", {int64_t{-42}}, "  -42|"},
        {"%-5d|", {int64_t{-42}}, "-42  |"},
        // No zero flag: a leading 0 is part of the width, padding stays blanks; zeros come from the precision.
        {"%05d", {int64_t{-42}}, "  -42"},
        {"%03d", {int64_t{7}}, "  7"},
        {"%-05d|", {int64_t{7}}, "7    |"},
        {"%04x", {int64_t{0x1F}}, "  1F"},
        {"%08.3f", {1.5}, "   1,500"},
        {"%0:03d", {int64_t{7}}, "  7"},
        {"%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
        {"%u", {int64_t{-1}}, "4294967295"},
        {"%*d", {int64_t{5}, int64_t{42}}, "   42"},
        {"%d%%", {int64_t{50}}, "50%"},
        // indexed arguments
        {"%0:d", {int64_t{7}}, "7"},
        {"%0:d-%0:d", {int64_t{7}}, "7-7"},
        {"%1:s %0:s %s", {std::string("a"), std::string("b")}, "b a b"},
        {"%1:4.4d", {int64_t{1}, int64_t{23}}, "0023"},
        // strings
        {"%s", {std::string("abc")}, "abc"},
        {"%-5s|", {std::string("ab")}, "ab   |"},
        {"%5s|", {std::string("ab")}, "   ab|"},
        {"%.2s", {std::string("abcd")}, "ab"},
        {"%-4s|", {std::string("\xC3\xA4\xC3\xB6")}, "\xC3\xA4\xC3\xB6  |"}, // width counts characters
        {"%.1s", {std::string("\xC3\xA4\xC3\xB6")}, "\xC3\xA4"},
        // fixed point: German decimal comma, halves away from zero on the decimal digits
        {"%f", {1.5}, "1,50"},
        {"%.2f", {0.125}, "0,13"},
        {"%.2f", {2.675}, "2,67"},
        {"%.0f", {0.5}, "1"},
        {"%.0f", {-2.5}, "-3"},
        {"%.2f", {-0.001}, "0,00"},
        {"%8.2f", {3.14159}, "    3,14"},
        {"%.3f", {999.9996}, "1000,000"},
        {"%f", {int64_t{5}}, "5,00"},
        {"%.4f MHz", {346.0}, "346,0000 MHz"},
        {"%.3n", {1234567.891}, "1.234.567,891"},
        {"%n", {-999.5}, "-999,50"},
        // general and scientific
        {"%g", {0.5}, "0,5"},
        {"%g", {123456.0}, "123456"},
        {"%g", {1e20}, "1E20"},
        {"%g", {0.0001}, "0,0001"},
        {"%g", {1.5e-6}, "1,5E-6"},
        {"%g", {0.0}, "0"},
        {"%e", {1.0}, "1,00000000000000E+000"},
        {"%.3e", {-12345.0}, "-1,23E+004"},
        // mismatches and missing arguments keep the rest of the format
        {"x %d y", {1.5}, "x %d y"},
        {"a%sb%d", {std::string("S")}, "aSb%d"},
        {"n=%s", {int64_t{3}}, "n=%s"},
        {"%q", {int64_t{1}}, "%q"},
        {"abc%", {}, "abc%"},
        {"%5", {int64_t{1}}, "%5"},
    };
    // Streaming c.fmt names the failing row, since the table rows have no other label.
    for (const auto& c : cases) EXPECT_EQ(DFormatV(c.fmt, c.args), c.out) << c.fmt;
}

TEST(DFormat, VariadicFormAndSettings)
{
    // A plain int, a C string and an unsigned int all convert to arguments. With %4.4x, the value
    // 0x1FFF already has four hex digits, so no zeros are added.
    EXPECT_EQ(DFormat("PID %4.4x %s: %d", 0x1FFF, "PAT", 3u), "PID 1FFF PAT: 3");
    // 2.25f is exact in binary, so this is a real tie, and it rounds away from zero to 2,3.
    EXPECT_EQ(DFormat("%.1f", 2.25f), "2,3");
    // The settings are the decimal separator followed by the thousands separator. 1.25 is an exact
    // tie and becomes 1.3. %n with no precision shows two decimals and groups thousands as 12,345.
    EXPECT_EQ(DFormatV("%.1f %n", {1.25, 12345.0}, TDFormatSettings{'.', ','}), "1.3 12,345.00");
}

// Halves go to the even neighbour. Values outside the int64_t range saturate at its limits, and
// NaN gives 0.
TEST(DRound, HalvesGoToEven)
{
    struct Case {
        double in;
        int64_t out;
    };
    const Case cases[] = {
        {0.5, 0},   {1.5, 2},    {2.5, 2},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2},   {2.4999999, 2},
        {2.5000001, 3}, {-2.6, -3}, {0.0, 0}, {1e15 + 0.5, 1000000000000000}, {7.0, 7},
        {1e300, std::numeric_limits<int64_t>::max()},  {-1e300, std::numeric_limits<int64_t>::min()},
        {std::nan(""), 0},
    };
    // Streaming the input double makes a failing case readable.
    for (const auto& c : cases) EXPECT_EQ(DRound(c.in), c.out) << c.in;
}
