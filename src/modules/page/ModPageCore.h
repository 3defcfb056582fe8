#pragma once
// What the page ground of every module knows without windows: the module channel's place on the device
// (its test-output number) and the serial number text of a module's answer. No Qt.
#include <cstdint>
#include <string>

namespace ModPageCore {

// Test-output number of a module channel: input s + 6 x (c - 1) + 1, CI s + 13, output 17 (channel 2:
// 2 on models 5172/5173, 4 on 5174, else 17 + s), base unit 0.
uint8_t TargetAddressOf(int kind, int slotIndex, int channel, int32_t model);
// A 4-byte answer as a big-endian unsigned number, eight digits at least; "" for any other length.
std::string FormatSerialNumber(const std::string& answer);

} // namespace ModPageCore
