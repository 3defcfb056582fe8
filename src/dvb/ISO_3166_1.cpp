/*
 * Packs three-character codes into 24-bit numbers and finds a packed country code by a
 * case-folding linear search over the ISO 3166-1 rows.
 */
#include "ISO_3166_1.h"

const TISO3166_1Entry ISO3166_1Table[] = {
#include "ISO_3166_1_Rows.inc"
};

int32_t ISO3166CodeToInt(std::string_view code)
{
    // Characters past the end count as 0, so "DE" packs to 0x444500.
    auto at = [&](size_t i) { return i < code.size() ? static_cast<uint8_t>(code[i]) : uint8_t{0}; };
    if (at(0) == 0) return 0;
    return static_cast<int32_t>((at(0) << 16) | (at(1) << 8) | at(2));
}

bool FindISO3166Entry(int32_t code, TISO3166_1Entry& entry)
{
    if (code == 0) return false;
    // Only ASCII a to z are folded.
    auto upper = [](int c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
    const char text[3] = {upper((code >> 16) & 0xFF), upper((code >> 8) & 0xFF), upper(code & 0xFF)};
    for (const auto& row : ISO3166_1Table) {
        if (row.Alpha3[0] == text[0] && row.Alpha3[1] == text[1] && row.Alpha3[2] == text[2]) {
            entry = row;
            return true;
        }
    }
    return false;
}
