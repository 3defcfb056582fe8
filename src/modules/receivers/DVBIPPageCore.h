#pragma once
// What the DVB-IP page knows without windows: the registers it reads, what the answers show (the MAC
// address, the unicast and multicast addresses, the UDP port, the multicast switch, the bit rates), the
// entries it writes, the correction of the output data rate when the operator leaves its edit, and its
// fields of the configuration block with the checks a loaded value must pass. No Qt.
#include "ModPageCore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace DVBIPPageCore {

// The output data rate in bit/s: its range, and what it becomes when the operator leaves its edit
// (below the range the lowest value, above it the highest, then down to a multiple of 8).
constexpr int64_t MinNCOFreq = 8000, MaxNCOFreq = 56000000;
int64_t NCOFreqOnExit(int64_t shown);

// The registers a read asks for, in order: 0x000, 0x001, 0x004, 0x195, 0x190, 0x191, 0x192, 0x198,
// 0x197, 0x196, 0x193, 0x18D, 0x010.
ModPageCore::TCommandList ReadCommands();

// What a read shows. The FPGA version text comes as the module sends it (up to its first zero byte);
// every other value is there only when its answer had its register's exact length. The two 32-bit rates
// are signed numbers. The page blanks nothing: a status other than 0x30 only turns the lamp red.
struct TReadValues {
    std::string FPGAVersion;
    std::optional<std::string> MAC;         // "00-1A-2B-3C-4D-5E"
    std::optional<std::string> IPAddr;      // dotted
    std::optional<double> Port;
    std::optional<bool> Multicast;          // exactly the byte 1
    std::optional<std::string> MultiIPAddr; // dotted
    std::optional<double> InBitRate;        // bit/s
    std::optional<double> NCOFreq;          // bit/s
    std::optional<double> BitRate;          // bit/s
    int32_t ModuleStatus = -1;              // an empty status answer keeps the previous status
    int Lamp = 6;                           // front-end lamp state: 1 nominal, 6 major
};
// The answers in the order of ReadCommands (fewer answers count as empty ones).
TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus);

// The entries of a write, in order, each only when given: 0x191 with the unicast address (first octet
// first; an address is the octets' number, first octet highest), 0x192 with the port rounded as two
// bytes (only when it fits them), 0x198 with 1 or 0, 0x197 with the multicast address, 0x193 with the
// data rate rounded as a 32-bit number (only when it is one).
ModPageCore::TCommandList WriteCommands(std::optional<uint32_t> ipAddr, std::optional<double> port,
                                        std::optional<bool> multicast, std::optional<uint32_t> multiIPAddr,
                                        std::optional<double> ncoFreq);

// The page's fields of the configuration block, after the base and input blocks.
struct TBlock {
    std::string Serial;
    std::string FPGAVersion;
    std::string MAC;         // the text of the MAC field, dashes included
    std::string IPAddr;      // dotted
    double Port = 0;
    bool Multicast = false;
    std::string MultiIPAddr; // dotted
    int32_t InBitRate = 0;   // the shown whole number
    int32_t NCOFreq = 0;     // the shown whole number
    int32_t ModuleStatus = -1;
};
// Reads the fields whole; false on a short block, a port that is not finite or does not fit its two
// bytes, an address that is not four decimal octets or a status that is no byte (nor -1).
bool ReadBlock(TStream* stream, TBlock& block);
bool WriteBlock(TStream* stream, const TBlock& block);

} // namespace DVBIPPageCore
