#pragma once
// The 10-byte extended float of our binary formats (x87 layout, little-endian: 64-bit mantissa with
// explicit integer bit, 15-bit exponent, sign). The raw bytes are kept, so writing an unchanged value
// gives the same 10 bytes back; the value converts to and from double explicitly.
#include "Stream.h"

#include <array>
#include <cstdint>

class TExtended80 {
public:
    TExtended80() { m_bytes.fill(0); }
    static TExtended80 FromDouble(double v);
    static TExtended80 FromBytes(const uint8_t bytes[10]);
    double ToDouble() const;
    const std::array<uint8_t, 10>& Bytes() const { return m_bytes; }

    bool ReadFrom(TStream& s);        // false (value unchanged) when fewer than 10 bytes remain
    bool WriteTo(TStream& s) const;

    bool operator==(const TExtended80& o) const { return m_bytes == o.m_bytes; }

private:
    std::array<uint8_t, 10> m_bytes;
};
