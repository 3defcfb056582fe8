// Stream-string records, Delphi format strings, extended floats and address texts from arbitrary bytes.
#include "DelphiFormat.h"
#include "Extended80.h"
#include "NAVO_CoreLib.h"
#include "NAVO_Network.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    TMemoryStream s(bytes);
    // Up to 64 reads cycle through the string, wide-string and ANSI-text readers on one stream, so
    // each read starts where the previous one stopped.
    for (int i = 0; i < 64; ++i) {
        std::string t;
        std::u16string w;
        int n;
        switch (i % 3) {
        case 0: n = ReadStringFromStream(&s, t); break;
        case 1: n = ReadWideStringFromStream(&s, w); break;
        default: n = ReadAnsiTextFromStream(&s, t); break;
        }
        // A failed read (a negative result) or an exhausted stream ends the loop early.
        if (n < 0 || s.Remaining() == 0) break;
    }

    // An 80-bit extended value takes ten bytes, hence the size guard.
    if (size >= 10) (void)TExtended80::FromBytes(data).ToDouble();

    (void)DFormatV(bytes, {int64_t{-7}, 2.5, std::string("txt"), int64_t{0x1FFF}});
    std::array<uint8_t, 4> ip{};
    std::array<uint8_t, 6> mac{};
    (void)ParseIP(bytes, ip);
    (void)ParseMAC(bytes, mac);
    (void)ParseMACText(bytes, mac);
    int32_t v = 0;
    (void)HexStrToInt(bytes, v);
    (void)StrToHexIfBinary(bytes, " ", false);
    std::string version;
    // The size modulo 6 gives the second argument a value from 0 to 5; for example, 13 bytes give
    // 1.
    FormatVersionString(bytes, static_cast<int>(size % 6), version);
    return 0;
}
