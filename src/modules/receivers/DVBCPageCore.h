#pragma once
// What the DVB-C page knows without windows: the registers it reads, what the answers show (the
// frequency in half-megahertz steps, the symbol rate, the QAM order and attenuation bytes), the entries it
// writes and its fields of the configuration block with the checks a loaded value must pass. No Qt.
#include "ModPageCore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace DVBCPageCore {

// Items of the choices: QAM order "16 QAM" ... "256 QAM" (the module's codes 1..5); attenuation "0 dB",
// "20 dB".
constexpr int QAMItems = 5, AttItems = 2;
// The frequency edit's value counts steps of this many kHz.
constexpr int StepKHz = 500;

// The registers a read asks for, in order: 0x000, 0x001, 0x004, 0x180, 0x181, 0x183, 0x18D, 0x185,
// 0x189, 0x18C, 0x010.
ModPageCore::TCommandList ReadCommands();

// What a read shows. A value is there only when its answer had its register's exact length. The QAM
// code c selects item (c - 1) modulo 256, past the last item the last item (so 0 is "256 QAM"); an
// attenuation byte that names no item is no choice (-1). A status other than 0x30 (a red lamp) blanks
// the measured values (bit error rate 9999, bit rate and SNR 0) and keeps the rest.
struct TReadValues {
    std::optional<double> InFreq; // half-megahertz steps (kHz / 500)
    std::optional<double> SymbRate;
    std::optional<double> BER;
    std::optional<double> BitRate;
    std::optional<double> SNR;
    std::optional<int> Modulation;
    std::optional<int> InputAtt;
    int32_t ModuleStatus = -1; // an empty status answer keeps the previous status
    int Lamp = 6;              // front-end lamp state: 1 nominal, 6 major
};
// The answers in the order of ReadCommands (fewer answers count as empty ones).
TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus);

// The entries of a write, in order, each only when given: 0x180 with the frequency value rounded (ties
// to even) x 500 kHz as four bytes, 0x181 with the symbol rate's shown whole number as two bytes (each
// only when it fits its bytes), 0x189 with the QAM item + 1 (the byte 0 with no choice, as the module
// expects), 0x18C with the attenuation item (left out with no choice: no byte names it).
ModPageCore::TCommandList WriteCommands(std::optional<double> inFreq, std::optional<int32_t> symbRate,
                                        std::optional<int> modulation, std::optional<int> inputAtt);

// The page's fields of the configuration block, after the base and input blocks.
struct TBlock {
    std::string Serial;
    double InFreq = 0;    // the edit's value: half-megahertz steps
    int32_t SymbRate = 0; // the shown whole number
    double BER = 0;
    double BitRate = 0;
    double SNR = 0;
    int32_t Modulation = -1;
    int32_t InputAtt = -1;
    int32_t ModuleStatus = -1;
};
// Reads the fields whole; false on a short block, a float that is not finite, a value that its register
// cannot hold, a choice outside -1..items-1 or a status that is no byte (nor -1).
bool ReadBlock(TStream* stream, TBlock& block);
bool WriteBlock(TStream* stream, const TBlock& block);

} // namespace DVBCPageCore
