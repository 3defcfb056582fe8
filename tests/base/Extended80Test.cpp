/*
 * Tests conversion between double and TExtended80, a ten-byte value whose bytes are eight
 * little-endian mantissa bytes followed by the sign/exponent word. In that layout 1.0 has exponent
 * 0x3FFF and an explicit leading mantissa bit. The tests check fixed encodings, round trips that
 * must be bit-identical for every class of double (including subnormals and NaN payloads), and the
 * rounding of extended-only values to nearest-even. They also check that streaming writes the raw
 * bytes back and that a short read changes nothing. Raw builds the expected byte arrays, and Bits
 * compares doubles by their bit pattern.
 */
#include "Extended80.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Ten bytes from a mantissa and the sign/exponent word.
std::array<uint8_t, 10> Raw(uint64_t mantissa, uint16_t signExp)
{
    // The mantissa fills bytes 0 to 7 with the lowest byte first, and the sign/exponent word fills
    // bytes 8 and 9.
    std::array<uint8_t, 10> b{};
    for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(mantissa >> (8 * i));
    b[8] = static_cast<uint8_t>(signExp);
    b[9] = static_cast<uint8_t>(signExp >> 8);
    return b;
}

// Comparing bit patterns tells 0.0 apart from -0.0 and makes NaNs comparable, which == cannot do.
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

} // namespace

TEST(Extended80, KnownEncodings)
{
    struct Case {
        double value;
        uint64_t mantissa;
        uint16_t signExp;
    };
    // Subnormal doubles come out normalised. denorm_min is 2^-1074, so its exponent is 16383 -
    // 1074 = 15309 = 0x3BCD with the top mantissa bit set. The 52-bit fraction of 0.1 lands 11
    // bits up, leaving the low mantissa bits zero.
    const Case cases[] = {
        {1.0, 0x8000000000000000ull, 0x3FFF},
        {-2.0, 0x8000000000000000ull, 0xC000},
        {0.5, 0x8000000000000000ull, 0x3FFE},
        {3.0, 0xC000000000000000ull, 0x4000},
        {0.1, 0xCCCCCCCCCCCCD000ull, 0x3FFB},
        {0.0, 0, 0x0000},
        {-0.0, 0, 0x8000},
        {std::numeric_limits<double>::infinity(), 0x8000000000000000ull, 0x7FFF},
        {-std::numeric_limits<double>::infinity(), 0x8000000000000000ull, 0xFFFF},
        {std::numeric_limits<double>::max(), 0xFFFFFFFFFFFFF800ull, 0x43FE},
        {std::numeric_limits<double>::min(), 0x8000000000000000ull, 0x3C01},
        {std::numeric_limits<double>::denorm_min(), 0x8000000000000000ull, 0x3BCD},
        {3 * std::numeric_limits<double>::denorm_min(), 0xC000000000000000ull, 0x3BCE},
    };
    for (const auto& c : cases) {
        const TExtended80 e = TExtended80::FromDouble(c.value);
        EXPECT_EQ(e.Bytes(), Raw(c.mantissa, c.signExp)) << c.value;
        // Decoding must give back the exact original bits, not just an equal value.
        const double back = e.ToDouble();
        EXPECT_EQ(Bits(back), Bits(c.value)) << c.value;
    }
    // FromBytes also takes a plain byte pointer; these bytes are the encoding of 1.0 in stream
    // order.
    const uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(TExtended80::FromBytes(one).ToDouble(), 1.0);
}

// The NaN entries must keep their sign and payload, and the signalling NaN must not come back with
// its quiet bit set.
TEST(Extended80, EveryKindOfDoubleRoundTrips)
{
    const double denorm = std::numeric_limits<double>::denorm_min();
    const double values[] = {
        1.0 / 3.0,
        -123456.789,
        6.02214076e23,
        1e-300,
        1e300,
        std::nextafter(1.0, 2.0),
        std::nextafter(std::numeric_limits<double>::min(), 0.0), // largest subnormal
        denorm * 12345,
        -denorm,
        std::bit_cast<double>(0x7FF8000000000000ull),  // quiet NaN
        std::bit_cast<double>(0xFFF8000000000123ull),  // negative quiet NaN with payload
        std::bit_cast<double>(0x7FF0000000000001ull),  // signalling NaN
    };
    for (double v : values) {
        const double back = TExtended80::FromDouble(v).ToDouble();
        EXPECT_EQ(Bits(back), Bits(v)) << std::hex << Bits(v);
    }
}

TEST(Extended80, ExtendedOnlyValuesRoundToNearestEven)
{
    const double denorm = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* what;
        uint64_t mantissa;
        uint16_t signExp;
        double expected;
    };
    // A double keeps the top 53 of the 64 mantissa bits, so the low 11 bits (0x7FF) are rounded
    // off and 0x400 is exactly half a unit. With 0x400 the bit above is even, so the value rounds
    // down to 1.0. With 0xC00 that bit is odd, so the value rounds up to 0x1000, which is 1 +
    // 2^-51. 0x3BCC is 2^-1075, half of denorm_min. The unnormal case has mantissa 0.5 and
    // exponent 2^1, which gives 1.0.
    const Case cases[] = {
        {"1 + 2^-63 rounds down", 0x8000000000000001ull, 0x3FFF, 1.0},
        {"tie below an even value", 0x8000000000000400ull, 0x3FFF, 1.0},
        {"tie below an odd value", 0x8000000000000C00ull, 0x3FFF, 1.0 + std::ldexp(1.0, -51)},
        {"just above a tie", 0x8000000000000401ull, 0x3FFF, 1.0 + std::ldexp(1.0, -52)},
        {"all ones round up to 2", 0xFFFFFFFFFFFFFFFFull, 0x3FFF, 2.0},
        {"too large is infinity", 0x8000000000000000ull, 0x7FFE, std::numeric_limits<double>::infinity()},
        {"negative too large", 0x8000000000000000ull, 0xC400, -std::numeric_limits<double>::infinity()},
        {"extended denormal is zero", 0x0000000000000001ull, 0x0000, 0.0},
        {"negative tiny is -0", 0x8000000000000000ull, 0x8001, -0.0},
        {"half the smallest subnormal ties to 0", 0x8000000000000000ull, 0x3BCC, 0.0},
        {"above half rounds up once", 0x8000000000000008ull, 0x3BCC, denorm},
        {"three quarters of a unit", 0xC000000000000000ull, 0x3BCC, denorm},
        {"1.5 subnormal units tie to 2", 0xC000000000000000ull, 0x3BCD, 2 * denorm},
        {"2.5 subnormal units tie to 2", 0xA000000000000000ull, 0x3BCE, 2 * denorm},
        {"unnormal value keeps its value", 0x4000000000000000ull, 0x4000, 1.0},
    };
    for (const auto& c : cases) {
        const auto raw = Raw(c.mantissa, c.signExp);
        const double got = TExtended80::FromBytes(raw.data()).ToDouble();
        EXPECT_EQ(Bits(got), Bits(c.expected)) << c.what << ": " << got;
    }
    // An all-ones exponent with a fraction is a NaN. The second case has the integer bit clear and
    // still has to decode to NaN.
    const auto nan = Raw(0xC000000000000000ull, 0x7FFF);
    EXPECT_TRUE(std::isnan(TExtended80::FromBytes(nan.data()).ToDouble()));
    const auto pseudoNan = Raw(0x0000000000000001ull, 0xFFFF);
    EXPECT_TRUE(std::isnan(TExtended80::FromBytes(pseudoNan.data()).ToDouble()));
}

TEST(Extended80, StreamKeepsTheRawBytes)
{
    // A value that has no double equivalent is written back unchanged.
    const auto raw = Raw(0x8000000000000001ull, 0x3FFF);
    const TExtended80 v = TExtended80::FromBytes(raw.data());
    TMemoryStream s;
    ASSERT_TRUE(v.WriteTo(s));
    EXPECT_EQ(s.Data(), std::string(reinterpret_cast<const char*>(raw.data()), 10));
    s.SetPosition(0);
    TExtended80 r;
    ASSERT_TRUE(r.ReadFrom(s));
    EXPECT_TRUE(r == v);

    // Nine bytes, one short of a value: ReadFrom fails, keeps the old value 2.0, and leaves the
    // position at 0.
    TMemoryStream shortStream(std::string(9, '\x11'));
    TExtended80 keep = TExtended80::FromDouble(2.0);
    EXPECT_FALSE(keep.ReadFrom(shortStream));
    EXPECT_EQ(keep.ToDouble(), 2.0);
    EXPECT_EQ(shortStream.Position(), 0);
}
