#pragma once
// What the DVB-T page knows without windows: the registers it reads, what the answers show (the
// frequency in kHz, the offset and bandwidth bytes, the TPS word), the entries it writes and its fields
// of the configuration block with the checks a loaded value must pass; and whether a module's hardware
// has the input attenuator. No Qt.
#include "ModPageCore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace DVBTPageCore {

// Items of the choices: frequency offset "-125/-166", "0", "+125/+166"; bandwidth "7 MHz", "8 MHz";
// attenuation "0 dB", "20 dB"; the TPS parameters.
constexpr int OffsetItems = 3, BandWidthItems = 2, AttItems = 2;
constexpr int ConstellationItems = 3, HierarchyItems = 4, CodeRateItems = 5, GuardItems = 4, ModeItems = 2;

// The code-rate text of an answer; "- / -" past the table.
extern const char* const NoCodeRate;
std::string CodeRateText(int index);

// True when the hardware version text makes the attenuator there: its first character is a digit other
// than "1".
bool HasAttenuator(const std::string& hardwareVersion);

// The TPS word: lock bit and the six fields, each an item index (past the last item: the last item).
struct TTPS {
    int Lamp = 6; // 1 locked, 6 not
    int Constellation = 0, Hierarchy = 0, HPCodeRate = 0, LPCodeRate = 0, GuardInt = 0, Mode = 0;
};
TTPS DecodeTPS(uint16_t word);

// The registers a read asks for, in order: 0x000, 0x001, 0x004, 0x180, 0x182, 0x183, 0x18D, 0x185,
// 0x189, 0x18A, 0x18B, 0x18C, 0x010.
ModPageCore::TCommandList ReadCommands();

// What a read shows. A value is there only when its answer had its register's exact length; a choice
// whose byte names no item is no choice (-1). A status other than 0x30 (a red lamp) blanks the measured
// values (bit error rate 9999, code rate "- / -", bit rate and SNR 0).
struct TReadValues {
    std::optional<double> InFreq; // MHz
    std::optional<std::string> FEC;
    std::optional<double> BER;
    std::optional<double> BitRate;
    std::optional<double> SNR;
    std::optional<int> FreqOffset;
    std::optional<int> BandWidth;
    std::optional<TTPS> TPS;
    std::optional<int> InputAtt;
    int32_t ModuleStatus = -1; // an empty status answer keeps the previous status
    int Lamp = 6;
};
TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus);

// The entries of a write, in order, each only when given: 0x180 with the shown whole number of MHz x 1000
// as four bytes (only when it fits them), 0x189 with the offset item - 1, 0x18A with the bandwidth item
// + 7, 0x18C with the attenuation item. A choice without an item chosen is left out: no byte names it.
ModPageCore::TCommandList WriteCommands(std::optional<int32_t> inFreqMHz, std::optional<int> freqOffset,
                                        std::optional<int> bandWidth, std::optional<int> inputAtt);

// The page's fields of the configuration block, after the base and input blocks.
struct TBlock {
    std::string Serial;
    int32_t InFreq = 0; // the shown whole number of MHz
    std::string FEC;
    double BER = 0;
    double BitRate = 0;
    double SNR = 0;
    int32_t FreqOffset = -1;
    int32_t BandWidth = -1;
    int32_t TPSLamp = 0; // the lamp's state value
    int32_t InputAtt = -1;
    int32_t Constellation = -1, Hierarchy = -1, HPCodeRate = -1, LPCodeRate = -1, GuardInt = -1, Mode = -1;
    int32_t ModuleStatus = -1;
};
// Reads the fields whole; false on a short block, a float that is not finite, a value that its register
// cannot hold, a choice outside -1..items-1, a lamp state the lamp does not have or a status that is no
// byte (nor -1).
bool ReadBlock(TStream* stream, TBlock& block);
bool WriteBlock(TStream* stream, const TBlock& block);

} // namespace DVBTPageCore
