// The texts behind the number and address edits: the strict float reader, the pattern formatter and the
// general/shortest texts (which must read back), and the dotted IPv4 parser.
#include "DelphiFloat.h"
#include "IPv4Text.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    double v = 0;
    if (DStrToFloat(bytes, v)) {
        if (!std::isfinite(v)) std::abort();
        double back = 0;
        if (!DStrToFloat(DFloatToStrShortest(v), back) || back != v) std::abort();
        if (!DStrToFloat(DFloatToStr(v), back)) std::abort();
    }
    // A value from the raw bytes and a pattern from the text.
    if (size >= 8) {
        double raw = 0;
        std::memcpy(&raw, data, 8);
        const std::string pattern = bytes.substr(8, 64);
        (void)DFormatFloat(pattern, raw);
        (void)DFloatToStr(raw);
        const std::string s = DFloatToStrShortest(raw);
        double back = 0;
        if (std::isfinite(raw) && (!DStrToFloat(s, back) || back != raw)) std::abort();
    }
    (void)DFormatFloat(bytes.substr(0, 64), v);

    std::array<uint8_t, 4> o{};
    if (ParseIPv4Text(bytes, o)) {
        std::array<uint8_t, 4> again{};
        if (!ParseIPv4Text(FormatIPv4Text(o), again) || again != o) std::abort();
    }
    return 0;
}
