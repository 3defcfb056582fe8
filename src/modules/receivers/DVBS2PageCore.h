#pragma once
// What the DVB-S2 page knows without windows: the registers it reads, what the answers show, the entries
// it writes (the system, modulation and code rate as the code of its table, the pilot switch) and its
// fields of the configuration block with the checks a loaded value must pass. No Qt.
#include "ModPageCore.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace DVBS2PageCore {

// The display offsets (MHz) of the LO choice "IF", "9750 MHz", "10600 MHz"; nothing for any other index
// (the offset stays as it was).
constexpr int LOItems = 3;
std::optional<double> LOOffset(int item);

// The 19 choices of system, modulation and code rate, and the code the module takes for each (the
// DVB-S2 MODCOD numbers, then the DVB-S code rates).
constexpr int ModCodItems = 19;
extern const std::array<const char*, ModCodItems> ModCodTexts;
extern const std::array<uint8_t, ModCodItems> ModCodTable;
// The pilot switch: "Aus" (0), "Ein" (1).
constexpr int PilotItems = 2;

// The registers a read asks for, in order: 0x000, 0x001, 0x004, 0x180 ... 0x184, 0x18D, 0x185, 0x18A,
// 0x010.
ModPageCore::TCommandList ReadCommands();

// What a read shows. A value is there only when its answer had its register's exact length. The
// module reports its choice of system, modulation and code rate as the item index (past the last item:
// the last item) and the pilots as 0 or 1 (above 1: "Ein"). A status other than 0x30 (a red lamp)
// blanks the measured values (bit error rate 9999, bit rate, level and SNR 0) and keeps the rest.
struct TReadValues {
    std::optional<double> InFreq; // MHz (the value, without the display offset)
    std::optional<double> SymbRate;
    std::optional<int> SysModCode;
    std::optional<double> BER;
    std::optional<double> InLevel;
    std::optional<double> BitRate;
    std::optional<double> SNR;
    std::optional<int> Pilot;
    int32_t ModuleStatus = -1; // an empty status answer keeps the previous status
    int Lamp = 6;              // front-end lamp state: 1 nominal, 6 major
};
// The answers in the order of ReadCommands (fewer answers count as empty ones).
TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus);

// The entries of a write, in order, each only when given: 0x180 with the frequency value rounded (ties
// to even) as two bytes, 0x181 with the symbol rate's shown whole number as two bytes (each only when it
// fits them), 0x189 with the code of the chosen item (left out with no choice: there is no code for
// it), 0x18A with the pilot item (0xFF with no choice, as the module expects).
ModPageCore::TCommandList WriteCommands(std::optional<double> inFreq, std::optional<int32_t> symbRate,
                                        std::optional<int> sysModCode, std::optional<int> pilot);

// The page's fields of the configuration block, after the base and input blocks (the pilot is not
// part of it).
struct TBlock {
    std::string Serial;
    double InFreq = 0;    // MHz, the value without the display offset
    int32_t SymbRate = 0; // the shown whole number
    int32_t SysModCode = -1;
    double BER = 0;
    double BitRate = 0;
    int32_t InLevel = 0; // the shown whole number
    double SNR = 0;
    int32_t LOChoice = 0;
    int32_t ModuleStatus = -1;
};
// Reads the fields whole; false on a short block, a float that is not finite, a value that its register
// cannot hold, a choice outside -1..items-1 or a status that is no byte (nor -1).
bool ReadBlock(TStream* stream, TBlock& block);
bool WriteBlock(TStream* stream, const TBlock& block);

} // namespace DVBS2PageCore
