#pragma once
// What the ASI page and the page of one channel of a dual ASI module know without windows: the registers
// they read, the receiver's state in the answers (status lamps, packet length, data rate), the lamps of
// the module status and of the tile, and their fields of the configuration block with the checks a
// loaded value must pass. Nothing is written to an ASI module. No Qt.
#include "ModPageCore.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace ASIPageCore {

// The ASI status byte with every lamp green.
constexpr uint8_t AllGreen = 0xD2;
// The items of the packet-length display ("188 Byte", "204 Byte") and of the TS source choice
// ("Frontend", "Multiplexer (MPX OUT)").
constexpr int PacketLengthItems = 2;
constexpr int TSInputItems = 2;
constexpr int TSInputMultiplexer = 1;
// The data rate has 26 bits (bytes per second).
constexpr int32_t MaxDataRate = (1 << 26) - 1;
// The test output of the multiplexer.
constexpr uint8_t MultiplexerOutput = 17;

// The registers a read asks for, in order: 0x000, 0x001, 0x111 (on the dual page with the channel in
// bits 14-15) and the status 0x010 (plain on both channels).
ModPageCore::TCommandList ReadCommands(bool dual, int channel);

// The eight lamps of an ASI status byte, in the order of bits 7 down to 0 (DLL1, DLL2, input data,
// K28.5, unknown 10b code, disparity, 47h, loss at the SPI output): 1 nominal, 6 major.
std::array<int, 8> StatusLamps(uint8_t status);

// What the receiver register tells.
struct TReceiver {
    uint8_t Status = 0;
    int PacketLength = -1; // item index (0 = 188, 1 = 204 bytes); -1 for an index past the items
    int32_t DataRate = 0;  // bytes per second, 26 bits
};
// The receiver of an answer of exactly 8 bytes; nothing for any other length.
std::optional<TReceiver> DecodeReceiver(const std::string& answer);

// The "Transport Strom" lamp of a module status: on the single page 1 for 0x30; on the dual page 1
// when bits 4 and 5 are set and the page's channel bit is clear; else 6.
int TSLampOf(int32_t moduleStatus, bool dual, int channel);
// The tile's front-end lamp: 1 when the ASI status is all green and the module status is fine by the
// page's rule, else 6.
int FrontendState(uint8_t asiStatus, int32_t moduleStatus, bool dual, int channel);

// What a read shows: the receiver only when its answer had 8 bytes, the module status (an empty answer
// keeps the previous one).
struct TReadValues {
    std::optional<TReceiver> Receiver;
    int32_t ModuleStatus = -1;
};
// The answers in the order of ReadCommands (fewer answers count as empty ones).
TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus);

// The page's fields of the configuration block, after the base and input blocks; the last two only on
// the single page.
struct TBlock {
    uint8_t ASIStatus = 0;
    int32_t PacketLength = 0; // item index of the display
    int32_t DataRate = 0;     // bytes per second
    int32_t ModuleStatus = -1;
    bool DirectQAM = false;
    int32_t TSInput = 0;      // item index of the TS source choice
};
// Reads the fields whole; false on a short block, a packet length or TS source past the items, a data
// rate outside 26 bits or a status that is no byte (nor -1).
bool ReadBlock(TStream* stream, bool dual, TBlock& block);
bool WriteBlock(TStream* stream, bool dual, const TBlock& block);

} // namespace ASIPageCore
