#pragma once
// What the page of the output modulator knows without windows: the registers it reads, what their
// answers show (frequency or, on channel 2, the offset from channel 1, attenuation, the choices, the
// modulator's status lamps and version), the entries it writes, the net data rate of a QAM order and
// symbol rate, the cable delivery data it hands to the base unit, and its fields of the configuration
// block with the checks a loaded value must pass. No Qt.
//
// Channel 2's frequency register holds the offset from channel 1 in whole MHz, 4 to 8: the number the
// page shows. The page's offset edit keeps it as 0..4 (shown plus 4), so a read takes register - 4 and a
// write sends the shown number.
#include "ModPageCore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace QAMPageCore {

// Items of the choices: "HF Signal" Aus/Ein, "Modulation" QAM 16..QAM 256, "QAM Spectrum"
// invertiert/normal, "Stuffing" Aus/Ein.
constexpr int OnOffItems = 2, QAMItems = 5, SpectrumItems = 2;
// The frequency edit of channel 1 counts half-megahertz steps (47.0 to 862.0 MHz); the offset edit of
// channel 2 holds 0..4 and shows 4..8 MHz.
constexpr double MinFreqSteps = 94, MaxFreqSteps = 1724;
constexpr double MinOffset = 0, MaxOffset = 4, OffsetShown = 4;

// A 4-byte answer as eight hexadecimal digits (byte 0 first); "" for any other length.
std::string FormatModulatorVersion(const std::string& answer);

// Bits per symbol of a QAM order item (QAM 16: 4 ... QAM 256: 8); nothing outside the items.
std::optional<int> BitsPerSymbol(int qamIndex);
// The net data rate in kBit/s: bits x 188/204 x symbol rate (kS/s), rounded; nothing without a QAM
// order.
std::optional<int64_t> NetDataRate(int qamIndex, double symbolRate);

// The lamps of the modulator status bits (register 0x420): PLL, output level, QAM lock, overflow,
// underrun; bit 3 decides whether the QAM lamp (set) or the overflow lamp (clear) shows no state.
struct TModulatorLamps {
    int PLL = -1, OutLevel = -1, QAM = -1, Overflow = -1, Underrun = -1;
};
TModulatorLamps DecodeModulatorStatus(uint8_t bits);

// The registers a read asks for, in order (without channel bits): 0x000, 0x001, 0x430, 0x004, 0x400,
// 0x401, 0x402, 0x410, 0x411, 0x412, 0x413, 0x420, 0x010.
std::vector<uint16_t> ReadRegisters();

// What a read shows. A value is there only when its answer had its register's exact length; a choice
// byte that names no item is no choice (-1); channel 2's offset only when the register holds 4..8.
struct TReadValues {
    std::string ModVersion; // "" for an answer of another length
    std::optional<double> Freq; // the edit's value: half-MHz steps on channel 1, 0..4 on channel 2
    std::optional<int> OutAtt;
    std::optional<int> OutOFF;
    std::optional<int> SymbRate;
    std::optional<int> QAMMode;
    std::optional<int> Spectrum;
    std::optional<int> Stuffing;
    std::optional<TModulatorLamps> Lamps;
    int32_t ModuleStatus = -1; // an empty status answer keeps the previous status
    int TSLamp = 6;            // "QAM Transport Strom": the channel's rule of the status byte
};
TReadValues DecodeRead(const std::vector<std::string>& answers, int channel, int32_t previousStatus);

// What a write sends, each only when given: the frequency register's number (channel 1: 250 kHz
// steps, twice the edit's value; channel 2: the shown offset in MHz), the shown attenuation, the RF
// choice, the shown symbol rate, the QAM order, spectrum and stuffing choices. Numbers are rounded to
// whole ones (ties to even); one its register cannot hold is left out. A choice not made (an index
// outside the items) sends the byte 0xFF.
struct TWriteValues {
    std::optional<double> Freq;
    std::optional<int32_t> OutAtt;
    std::optional<int> OutOFF;
    std::optional<int32_t> SymbRate;
    std::optional<int> QAMMode;
    std::optional<int> Spectrum;
    std::optional<int> Stuffing;
};
// The entries in order 0x400, 0x401, 0x402, 0x410, 0x411, 0x412, 0x413 (without channel bits).
ModPageCore::TCommandList WriteCommands(const TWriteValues& values);

// The cable delivery data the page hands to the base unit: modulation code (QAM order item + 1),
// frequency in MHz, symbol rate in Msymbol/s.
struct TCableDelivery {
    uint8_t Modulation = 0;
    double Frequency = 0;
    double SymbolRate = 0;
};
// Channel 1's frequency in MHz from its edit's value; nothing outside the edit's range (never read).
std::optional<double> Channel1Frequency(double freqSteps);
// Channel 2's frequency: channel 1's plus the shown offset; nothing without channel 1's.
std::optional<double> Channel2Frequency(std::optional<double> channel1, double offset);
// Nothing without a QAM order or a frequency.
std::optional<TCableDelivery> CableDelivery(int qamIndex, std::optional<double> frequency, double symbolRate);

// The page's fields of the configuration block, after the base and input blocks.
struct TBlock {
    std::string ModVersion;
    std::string Serial;
    double Freq = 0; // the edit's value (see TReadValues)
    double OutAtt = 0;
    int32_t OutOFF = -1;
    int32_t SymbRate = 0; // the shown whole number
    int32_t QAMMode = -1, Spectrum = -1, Stuffing = -1;
    int32_t PLL = -1, OutLevel = -1, QAM = -1, Overflow = -1, Underrun = -1; // lamp states
    int32_t ModuleStatus = -1;
    bool ASILoop = false;
};
// Reads the fields whole; false on a short block, a float that is not finite, a frequency or offset
// its register cannot take (channel 1: steps x 2 in two bytes; channel 2: 0..4), an attenuation past a
// byte, a symbol rate past two bytes, a choice outside -1..items-1, a lamp state the lamp does not have
// or a status that is no byte (nor -1).
bool ReadBlock(TStream* stream, int channel, TBlock& block);
bool WriteBlock(TStream* stream, const TBlock& block);

} // namespace QAMPageCore
