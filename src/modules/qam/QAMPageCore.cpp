/*
 * Translates between the modulator page's values and its register traffic and configuration block,
 * without Qt. A read sends the registers of ReadRegisters in order, and DecodeRead takes each
 * answer by that same position, accepting a number only when AnswerNumber finds the register's
 * byte length. It maps each choice byte to an item index or -1. WriteCommands builds register
 * entries only for values that are given, in a fixed order. ReadBlock and WriteBlock must visit
 * the block's fields in the same sequence and types.
 */
#include "QAMPageCore.h"

#include "Stream.h"

#include <cmath>
#include <cstdio>

using namespace ModPageCore;

namespace QAMPageCore {

namespace {
constexpr uint16_t kRegModVersion = 0x430, kRegFreq = 0x400, kRegAtt = 0x401, kRegOutOFF = 0x402,
                   kRegSymbRate = 0x410, kRegQAM = 0x411, kRegSpectrum = 0x412, kRegStuffing = 0x413,
                   kRegModStatus = 0x420, kRegStatus = 0x010;
constexpr double kNetShare = 0.92156862745098039216; // 188 / 204

bool InItems(int index, int items) { return index >= 0 && index < items; }
// Example: byte 7 with the 5 QAM items gives -1, byte 2 gives item 2.
int ItemOrNone(uint32_t byte, int items) { return byte < static_cast<uint32_t>(items) ? static_cast<int>(byte) : -1; }
} // namespace

std::string FormatModulatorVersion(const std::string& answer)
{
    if (answer.size() != 4) return std::string();
    char buf[16];
    // Each byte is cast to uint8_t first, so a byte above 0x7F prints as two digits instead of a
    // sign-extended int; eight digits plus the terminator fit in the buffer.
    std::snprintf(buf, sizeof buf, "%2.2x%2.2x%2.2x%2.2x", static_cast<uint8_t>(answer[0]),
                  static_cast<uint8_t>(answer[1]), static_cast<uint8_t>(answer[2]), static_cast<uint8_t>(answer[3]));
    return buf;
}

std::optional<int> BitsPerSymbol(int qamIndex)
{
    if (!InItems(qamIndex, QAMItems)) return std::nullopt;
    // Item 0 (QAM 16) gives 4, item 4 (QAM 256) gives 8.
    return qamIndex + 4;
}

std::optional<int64_t> NetDataRate(int qamIndex, double symbolRate)
{
    const std::optional<int> bits = BitsPerSymbol(qamIndex);
    if (!bits || !std::isfinite(symbolRate)) return std::nullopt;
    // Example: QAM 64 (item 2, 6 bits) at 6900 kS/s gives 6 × 0.92157 × 6900 ≈ 38152.9, rounded to
    // 38153 kBit/s; a non-finite symbol rate gives nothing.
    return static_cast<int64_t>(std::nearbyint(*bits * kNetShare * symbolRate));
}

TModulatorLamps DecodeModulatorStatus(uint8_t bits)
{
    const auto set = [&](int bit) { return (bits >> bit) & 1; };
    TModulatorLamps l;
    // Bits 0 to 2 give 1 when set and 6 when clear; bits 4 and 5 give the reverse.
    l.PLL = set(0) ? 1 : 6;
    l.OutLevel = set(1) ? 1 : 6;
    l.QAM = set(2) ? 1 : 6;
    l.Overflow = set(4) ? 6 : 1;
    l.Underrun = set(5) ? 6 : 1;
    // Bit 3 then blanks one lamp: e.g. 0x0B (bits 0, 1, 3) gives PLL 1, OutLevel 1, QAM -1,
    // Overflow 1, Underrun 1.
    if (set(3)) l.QAM = -1;
    else l.Overflow = -1;
    return l;
}

std::vector<uint16_t> ReadRegisters()
{
    return {0x000,        0x001,   kRegModVersion, 0x004,         kRegFreq,      kRegAtt,     kRegOutOFF,
            kRegSymbRate, kRegQAM, kRegSpectrum,   kRegStuffing,  kRegModStatus, kRegStatus};
}

TReadValues DecodeRead(const std::vector<std::string>& answers, int channel, int32_t previousStatus)
{
    // A missing answer becomes empty, which fails every length check and leaves that value empty.
    // Indexes follow ReadRegisters: 2 is 0x430, 4 is 0x400, 12 is 0x010.
    auto answer = [&](size_t i) { return i < answers.size() ? answers[i] : std::string(); };
    TReadValues v;
    v.ModVersion = FormatModulatorVersion(answer(2));
    if (auto f = AnswerNumber(answer(4), 2)) {
        // Channel 1 halves the register's 250 kHz count into the edit's half-MHz steps, e.g. 1600
        // gives 800 (400 MHz). Channel 2 accepts only 4..8 and stores 0..4.
        if (channel != 2) v.Freq = *f / 2.0;
        else if (*f >= OffsetShown + MinOffset && *f <= OffsetShown + MaxOffset) v.Freq = *f - OffsetShown;
    }
    if (auto a = AnswerNumber(answer(5), 1)) v.OutAtt = static_cast<int>(*a);
    if (auto o = AnswerNumber(answer(6), 1)) v.OutOFF = ItemOrNone(*o, OnOffItems);
    if (auto s = AnswerNumber(answer(7), 2)) v.SymbRate = static_cast<int>(*s);
    if (auto q = AnswerNumber(answer(8), 1)) v.QAMMode = ItemOrNone(*q, QAMItems);
    if (auto s = AnswerNumber(answer(9), 1)) v.Spectrum = ItemOrNone(*s, SpectrumItems);
    if (auto s = AnswerNumber(answer(10), 1)) v.Stuffing = ItemOrNone(*s, OnOffItems);
    if (auto b = AnswerNumber(answer(11), 1)) v.Lamps = DecodeModulatorStatus(static_cast<uint8_t>(*b));
    v.ModuleStatus = StatusOfAnswer(answer(12), previousStatus);
    // Computed from the resulting status, so an empty status answer leaves the lamp following the
    // previous status.
    v.TSLamp = DualFrontendStateOf(v.ModuleStatus, channel);
    return v;
}

TCommandList WriteCommands(const TWriteValues& v)
{
    TCommandList list;
    auto number = [&](uint16_t reg, std::optional<double> value, size_t length) {
        if (!value) return;
        // A value RoundedBytes cannot fit into the register's length is dropped without an entry.
        if (auto bytes = RoundedBytes(*value, length)) list.push_back({reg, *bytes});
    };
    auto choice = [&](uint16_t reg, std::optional<int> index, int items) {
        if (!index) return;
        // An index outside the items, such as -1 for no choice, is sent as 0xFF.
        const uint8_t byte = InItems(*index, items) ? static_cast<uint8_t>(*index) : 0xFF;
        list.push_back({reg, std::string(1, static_cast<char>(byte))});
    };
    number(kRegFreq, v.Freq, 2);
    number(kRegAtt, v.OutAtt, 1);
    choice(kRegOutOFF, v.OutOFF, OnOffItems);
    number(kRegSymbRate, v.SymbRate, 2);
    choice(kRegQAM, v.QAMMode, QAMItems);
    choice(kRegSpectrum, v.Spectrum, SpectrumItems);
    choice(kRegStuffing, v.Stuffing, OnOffItems);
    return list;
}

std::optional<double> Channel1Frequency(double freqSteps)
{
    // Example: 1724 steps gives 862.0 MHz; 1725 or NaN gives nothing.
    if (!std::isfinite(freqSteps) || freqSteps < MinFreqSteps || freqSteps > MaxFreqSteps) return std::nullopt;
    return freqSteps / 2.0;
}

std::optional<double> Channel2Frequency(std::optional<double> channel1, double offset)
{
    if (!channel1 || !std::isfinite(offset)) return std::nullopt;
    // The offset edit holds 0..4, so OffsetShown is added back: channel 1 at 400 MHz with offset
    // value 2 gives 406 MHz.
    return *channel1 + offset + OffsetShown;
}

std::optional<TCableDelivery> CableDelivery(int qamIndex, std::optional<double> frequency, double symbolRate)
{
    if (!InItems(qamIndex, QAMItems) || !frequency) return std::nullopt;
    // QAM 16 (item 0) gives code 1; 6900 kS/s becomes 6.9 Msymbol/s. The symbol rate itself is not
    // range-checked.
    return TCableDelivery{static_cast<uint8_t>(qamIndex + 1), *frequency, symbolRate / 1000.0};
}

bool ReadBlock(TStream* stream, int channel, TBlock& b)
{
    TBlockReader r(stream);
    r.Str(b.ModVersion).Str(b.Serial).Ext(b.Freq).Ext(b.OutAtt).Int(b.OutOFF).Int(b.SymbRate);
    r.Int(b.QAMMode).Int(b.Spectrum).Int(b.Stuffing);
    r.Int(b.PLL).Int(b.OutLevel).Int(b.QAM).Int(b.Overflow).Int(b.Underrun).Int(b.ModuleStatus).Bool(b.ASILoop);
    // Channel 1 is checked as its register would receive it (steps × 2 in two bytes); channel 2 is
    // checked against the offset edit's 0..4.
    const bool freq = channel != 2 ? FitsRegister(b.Freq * 2, 2) : b.Freq >= MinOffset && b.Freq <= MaxOffset;
    return r.Check(freq && FitsRegister(b.OutAtt, 1) && FitsRegister(b.SymbRate, 2) && IsChoice(b.OutOFF, OnOffItems) &&
                   IsChoice(b.QAMMode, QAMItems) && IsChoice(b.Spectrum, SpectrumItems) &&
                   IsChoice(b.Stuffing, OnOffItems) && IsLampState(b.PLL) && IsLampState(b.OutLevel) &&
                   IsLampState(b.QAM) && IsLampState(b.Overflow) && IsLampState(b.Underrun) &&
                   IsModuleStatus(b.ModuleStatus))
        .Ok();
}

bool WriteBlock(TStream* stream, const TBlock& b)
{
    TBlockWriter w(stream);
    // Field order and types must match ReadBlock exactly, or every later field of the block is
    // read misaligned.
    w.Str(b.ModVersion).Str(b.Serial).Ext(b.Freq).Ext(b.OutAtt).Int(b.OutOFF).Int(b.SymbRate);
    w.Int(b.QAMMode).Int(b.Spectrum).Int(b.Stuffing);
    return w.Int(b.PLL).Int(b.OutLevel).Int(b.QAM).Int(b.Overflow).Int(b.Underrun).Int(b.ModuleStatus).Bool(b.ASILoop).Ok();
}

} // namespace QAMPageCore
