// The output modulator page's readers from arbitrary bytes. The first byte chooses: bit 0 the module's
// answers instead of the page's block, bit 1 channel 2.
// - A block the reader accepts holds only values the page can show and write back (a frequency whose
//   250 kHz steps fit the register, an offset of 0..4 on channel 2, an attenuation of a byte, a symbol
//   rate of two, choices inside their items or -1, lamp states, a status byte or -1); written and read
//   again it gives the same values, and from the first write on the same bytes; its write sends every
//   register once, a choice as its item or 0xFF.
// - Answers (each a length byte and that many bytes, the next byte the previous status) decode into
//   choices inside their items or no choice, lamps of the status bits with exactly one of the QAM and
//   overflow lamps unknown, an eight-digit version or none; a frequency or offset written back gives
//   the register's bytes it was read from. A net rate and cable delivery data exist only with a QAM order.
#include "CoreHooks.h"
#include "QAMPageCore.h"
#include "Stream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace QAMPageCore;

bool SameBlock(const TBlock& a, const TBlock& b)
{
    return a.ModVersion == b.ModVersion && a.Serial == b.Serial && a.Freq == b.Freq && a.OutAtt == b.OutAtt &&
           a.OutOFF == b.OutOFF && a.SymbRate == b.SymbRate && a.QAMMode == b.QAMMode && a.Spectrum == b.Spectrum &&
           a.Stuffing == b.Stuffing && a.PLL == b.PLL && a.OutLevel == b.OutLevel && a.QAM == b.QAM &&
           a.Overflow == b.Overflow && a.Underrun == b.Underrun && a.ModuleStatus == b.ModuleStatus &&
           a.ASILoop == b.ASILoop;
}

std::string Write(const TBlock& b)
{
    TMemoryStream s;
    if (!WriteBlock(&s, b)) std::abort();
    return s.Data();
}

bool In(int v, int items) { return v >= -1 && v < items; }
bool Lamp(int v) { return v >= -1 && v <= 7; }

void CheckChoiceEntry(const ModPageCore::TCommand& c, int index, int items)
{
    if (c.second.size() != 1) std::abort();
    const uint8_t byte = static_cast<uint8_t>(c.second[0]);
    if (index >= 0 && index < items ? byte != index : byte != 0xFF) std::abort();
}

void CheckDerived(int qamIndex, double symbolRate, std::optional<double> frequency)
{
    const bool chosen = qamIndex >= 0 && qamIndex < QAMItems;
    const auto rate = NetDataRate(qamIndex, symbolRate);
    if (rate.has_value() != (chosen && std::isfinite(symbolRate))) std::abort();
    if (rate && (*rate < 0 || *rate > 8 * 65535)) std::abort();
    const auto delivery = CableDelivery(qamIndex, frequency, symbolRate);
    if (delivery.has_value() != (chosen && frequency.has_value())) std::abort();
    if (delivery && (delivery->Modulation != qamIndex + 1 || delivery->Frequency != *frequency)) std::abort();
}

void Block(const std::string& bytes, int channel)
{
    TMemoryStream in(bytes);
    TBlock b;
    if (!ReadBlock(&in, channel, b)) return;
    const bool freq = channel == 2 ? b.Freq >= 0 && b.Freq <= 4 : std::nearbyint(b.Freq * 2) >= 0 &&
                                                                     std::nearbyint(b.Freq * 2) <= 65535;
    if (!freq || std::nearbyint(b.OutAtt) < 0 || std::nearbyint(b.OutAtt) > 255 || b.SymbRate < 0 ||
        b.SymbRate > 65535 || !In(b.OutOFF, OnOffItems) || !In(b.QAMMode, QAMItems) ||
        !In(b.Spectrum, SpectrumItems) || !In(b.Stuffing, OnOffItems) || !Lamp(b.PLL) || !Lamp(b.OutLevel) ||
        !Lamp(b.QAM) || !Lamp(b.Overflow) || !Lamp(b.Underrun) || b.ModuleStatus < -1 || b.ModuleStatus > 255)
        std::abort();
    const std::string once = Write(b);
    TMemoryStream back(once);
    TBlock again;
    if (!ReadBlock(&back, channel, again) || back.Remaining() != 0 || !SameBlock(b, again)) std::abort();
    if (Write(again) != once) std::abort();
    TWriteValues w;
    w.Freq = channel == 2 ? std::nearbyint(b.Freq) + OffsetShown : b.Freq * 2;
    w.OutAtt = static_cast<int32_t>(std::nearbyint(b.OutAtt));
    w.OutOFF = b.OutOFF;
    w.SymbRate = b.SymbRate;
    w.QAMMode = b.QAMMode;
    w.Spectrum = b.Spectrum;
    w.Stuffing = b.Stuffing;
    const auto commands = WriteCommands(w);
    if (commands.size() != 7u) std::abort();
    CheckChoiceEntry(commands[2], b.OutOFF, OnOffItems);
    CheckChoiceEntry(commands[4], b.QAMMode, QAMItems);
    CheckChoiceEntry(commands[5], b.Spectrum, SpectrumItems);
    CheckChoiceEntry(commands[6], b.Stuffing, OnOffItems);
    CheckDerived(b.QAMMode, b.SymbRate, channel == 2 ? Channel2Frequency(474.0, b.Freq) : Channel1Frequency(b.Freq));
}

void Answers(const std::string& bytes, int channel)
{
    std::vector<std::string> answers;
    size_t pos = 0;
    while (pos < bytes.size() && answers.size() < ReadRegisters().size()) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 16;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    const int32_t previous = pos < bytes.size() ? static_cast<uint8_t>(bytes[pos]) : -1;
    const TReadValues v = DecodeRead(answers, channel, previous);
    if (!v.ModVersion.empty() && v.ModVersion.size() != 8) std::abort();
    if (v.OutOFF && !In(*v.OutOFF, OnOffItems)) std::abort();
    if (v.QAMMode && !In(*v.QAMMode, QAMItems)) std::abort();
    if (v.Spectrum && !In(*v.Spectrum, SpectrumItems)) std::abort();
    if (v.Stuffing && !In(*v.Stuffing, OnOffItems)) std::abort();
    if (v.OutAtt && (*v.OutAtt < 0 || *v.OutAtt > 255)) std::abort();
    if (v.SymbRate && (*v.SymbRate < 0 || *v.SymbRate > 65535)) std::abort();
    if (v.Lamps) {
        const TModulatorLamps& l = *v.Lamps;
        for (int s : {l.PLL, l.OutLevel, l.Underrun})
            if (s != 1 && s != 6) std::abort();
        if ((l.QAM == -1) == (l.Overflow == -1)) std::abort();
    }
    if (v.ModuleStatus < -1 || v.ModuleStatus > 255 || v.TSLamp != ModPageCore::DualFrontendStateOf(v.ModuleStatus, channel))
        std::abort();
    if (v.Freq) {
        if (channel == 2 && (*v.Freq < 0 || *v.Freq > 4)) std::abort();
        TWriteValues w;
        w.Freq = channel == 2 ? *v.Freq + OffsetShown : *v.Freq * 2;
        const auto commands = WriteCommands(w);
        if (commands.size() != 1u || commands[0].first != 0x400 || commands[0].second != answers[4]) std::abort();
    }
    CheckDerived(v.QAMMode.value_or(-1), v.SymbRate.value_or(0),
                 v.Freq && channel != 2 ? Channel1Frequency(*v.Freq) : std::nullopt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const bool quiet = [] {
        CoreHooks::Hooks().ShowPlainMessage = [](const std::string&) {};
        return true;
    }();
    (void)quiet;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const int channel = (data[0] & 2) ? 2 : 1;
    if (data[0] & 1) Answers(rest, channel);
    else Block(rest, channel);
    return 0;
}
