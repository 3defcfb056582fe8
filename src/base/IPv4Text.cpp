/*
 * Converts between dotted IPv4 text and four octets. The parser trims blanks, reads four
 * dot-separated decimal parts, and writes `octets` only when the whole text matched; the formatter
 * prints each octet without leading zeros.
 */
#include "IPv4Text.h"

bool ParseIPv4Text(std::string_view text, std::array<uint8_t, 4>& octets)
{
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    std::array<uint8_t, 4> r{};
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= n || text[i] != '.') return false;
            ++i;
        }
        int v = 0, digits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            v = v * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || v > 255) return false;
        r[static_cast<size_t>(part)] = static_cast<uint8_t>(v);
    }
    if (i != n) return false;
    octets = r;
    return true;
}

std::string FormatIPv4Text(const std::array<uint8_t, 4>& o)
{
    return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." + std::to_string(o[3]);
}
