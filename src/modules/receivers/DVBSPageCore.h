#pragma once
// What the DVB-S page and the page of one channel of a dual DVB-S module know without windows: the
// registers they read, what the answers show, the entries they write, and their fields of the
// configuration block with the checks a loaded value must pass. No Qt.
#include "ModPageCore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace DVBSPageCore {

// The register codes of a page: the dual page's carry its channel in bits 14-15.
uint16_t CodeOf(uint16_t reg, bool dual, int channel);

// The display offsets (MHz) of the LO choice "IF", "9750 MHz", "10600 MHz"; nothing for any other
// index (the offset stays as it was).
constexpr int LOItems = 3;
std::optional<double> LOOffset(int item);

// The text of a code rate (the table of the page); "- / -" past its end.
extern const char* const NoCodeRate;
std::string CodeRateText(int index, bool dual);

// The registers a read asks for, in order: 0x000, 0x001, 0x004, 0x180 ... 0x184, (dual: 0x18D,)
// 0x185, 0x010.
ModPageCore::TCommandList ReadCommands(bool dual, int channel);

// What a read shows. A value is there only when its answer had its register's exact length; a status
// that is not fine for the page's channel (a red lamp) blanks the measured values (bit error rate 9999,
// code rate "- / -", level, SNR and bit rate 0) and leaves frequency and symbol rate as read.
struct TReadValues {
    std::optional<double> InFreq; // MHz (the value, without the display offset)
    std::optional<double> SymbRate;
    std::optional<std::string> FEC;
    std::optional<double> BER;
    std::optional<double> InLevel;
    std::optional<double> BitRate; // dual page only
    std::optional<double> SNR;
    int32_t ModuleStatus = -1; // an empty status answer keeps the previous status
    int Lamp = 6;              // front-end lamp state: 1 nominal, 6 major
};
// The answers in the order of ReadCommands (fewer answers count as empty ones).
TReadValues DecodeRead(const std::vector<std::string>& answers, bool dual, int channel, int32_t previousStatus);
// The front-end lamp of a status on this page.
int LampOf(int32_t status, bool dual, int channel);

// The entries of a write, in order: 0x180 with the frequency value rounded (ties to even) as two bytes,
// 0x181 with the symbol rate's shown whole number as two bytes; each only when given and only when it
// fits its two bytes.
ModPageCore::TCommandList WriteCommands(std::optional<double> inFreq, std::optional<int32_t> symbRate, bool dual,
                                        int channel);

// The page's fields of the configuration block, after the base and input blocks.
struct TBlock {
    std::string Serial;
    double InFreq = 0;    // MHz, the value without the display offset
    int32_t SymbRate = 0; // the shown whole number
    std::string FEC;
    double BER = 0;
    int32_t InLevel = 0;  // the shown whole number
    double BitRate = 0;   // dual page only
    double SNR = 0;
    int32_t LOChoice = 0;
    int32_t ModuleStatus = -1;
};
// Reads the fields whole; false on a short block, a float that is not finite, a value that its register
// cannot hold, an LO choice outside -1..2 or a status that is no byte (nor -1).
bool ReadBlock(TStream* stream, bool dual, TBlock& block);
bool WriteBlock(TStream* stream, bool dual, const TBlock& block);

} // namespace DVBSPageCore
