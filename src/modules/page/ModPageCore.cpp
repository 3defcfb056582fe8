#include "ModPageCore.h"

#include <cstdio>

namespace ModPageCore {

uint8_t TargetAddressOf(int kind, int slotIndex, int channel, int32_t model)
{
    switch (kind) {
    case 1: return static_cast<uint8_t>(slotIndex + 6 * (channel - 1) + 1);
    case 2: return static_cast<uint8_t>(slotIndex + 13);
    case 3:
        if (channel != 2) return 17;
        if (model == 5172 || model == 5173) return 2;
        if (model == 5174) return 4;
        return static_cast<uint8_t>(slotIndex + 17);
    default: return 0;
    }
}

std::string FormatSerialNumber(const std::string& answer)
{
    if (answer.size() != 4) return std::string();
    uint32_t v = 0;
    for (unsigned char c : answer) v = (v << 8) | c;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08u", v);
    return buf;
}

} // namespace ModPageCore
