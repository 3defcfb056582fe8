#include "Extended80.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int kExtBias = 16383;
constexpr uint64_t kIntegerBit = 0x8000000000000000ull;

int HighestBit(uint64_t v) { return 63 - std::countl_zero(v); }

TExtended80 Make(bool negative, uint16_t exponent, uint64_t mantissa)
{
    uint8_t b[10];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    const uint16_t se = static_cast<uint16_t>((negative ? 0x8000 : 0) | (exponent & 0x7FFF));
    b[8] = static_cast<uint8_t>(se);
    b[9] = static_cast<uint8_t>(se >> 8);
    return TExtended80::FromBytes(b);
}

// mantissa x 2^exp2 rounded to the nearest double (ties to even), mantissa != 0, with one rounding only.
double ScaleToDouble(uint64_t mantissa, int exp2)
{
    const int top = HighestBit(mantissa) + exp2; // binary exponent of the leading bit
    if (top > 1023) return HUGE_VAL;
    if (top >= -1022) {
        // Normal range: the integer conversion rounds to 53 bits, the scaling is then exact (or
        // overflows to infinity, which is the correct rounding).
        return std::ldexp(static_cast<double>(mantissa), exp2);
    }
    // Subnormal range: the result is a multiple of 2^-1074.
    const int shift = -1074 - exp2;
    if (shift <= 0) return std::ldexp(static_cast<double>(mantissa), exp2); // exact, below 2^52 units
    uint64_t q;
    if (shift >= 65) {
        q = 0;
    } else if (shift == 64) {
        q = mantissa > kIntegerBit ? 1 : 0; // exactly half rounds to the even value 0
    } else {
        q = mantissa >> shift;
        const uint64_t rem = mantissa & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (rem > half || (rem == half && (q & 1))) ++q;
    }
    return std::ldexp(static_cast<double>(q), -1074);
}

} // namespace

TExtended80 TExtended80::FromBytes(const uint8_t bytes[10])
{
    TExtended80 r;
    std::memcpy(r.m_bytes.data(), bytes, 10);
    return r;
}

TExtended80 TExtended80::FromDouble(double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const bool negative = (bits >> 63) != 0;
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & 0xFFFFFFFFFFFFFull;
    if (exp == 0x7FF) {
        // Infinity keeps only the integer bit; a NaN keeps its payload (quiet bit included).
        return Make(negative, 0x7FFF, kIntegerBit | (frac << 11));
    }
    if (exp == 0) {
        if (frac == 0) return Make(negative, 0, 0);
        // Subnormal double: value = frac x 2^-1074, normalised for the explicit integer bit.
        const int hb = HighestBit(frac);
        return Make(negative, static_cast<uint16_t>(hb - 1074 + kExtBias), frac << (63 - hb));
    }
    return Make(negative, static_cast<uint16_t>(exp - 1023 + kExtBias), kIntegerBit | (frac << 11));
}

double TExtended80::ToDouble() const
{
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | m_bytes[static_cast<size_t>(i)];
    const uint16_t se = static_cast<uint16_t>(m_bytes[8] | (m_bytes[9] << 8));
    const bool negative = (se & 0x8000) != 0;
    const int exp = se & 0x7FFF;
    double r;
    if (exp == 0x7FFF) {
        const uint64_t fraction = mantissa & ~kIntegerBit;
        if (fraction == 0) {
            r = HUGE_VAL;
        } else {
            uint64_t payload = (fraction >> 11) & 0xFFFFFFFFFFFFFull;
            if (payload == 0) payload = 0x8000000000000ull; // keep it a NaN
            r = std::bit_cast<double>(0x7FF0000000000000ull | payload);
        }
    } else if (mantissa == 0) {
        r = 0.0;
    } else {
        // value = mantissa x 2^(exp - bias - 63); exponent 0 holds the denormals (scale of exponent 1).
        r = ScaleToDouble(mantissa, (exp == 0 ? 1 : exp) - kExtBias - 63);
    }
    return std::copysign(r, negative ? -1.0 : 1.0);
}

bool TExtended80::ReadFrom(TStream& s)
{
    if (s.Remaining() < 10) return false;
    std::array<uint8_t, 10> b{};
    if (!s.ReadExact(b.data(), 10)) return false;
    m_bytes = b;
    return true;
}

bool TExtended80::WriteTo(TStream& s) const { return s.WriteExact(m_bytes.data(), 10); }
