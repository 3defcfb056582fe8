// The DVB-C page's readers from arbitrary bytes. The first byte chooses: bit 0 the module's answers
// instead of the page's block.
// - A block the reader accepts holds only values the page can show and write back (a frequency whose
//   kHz fit the register, a symbol rate of 16 bits, finite floats that a single holds, choices inside
//   their items or -1, a status byte or -1); written and read again it gives the same values, and from
//   the first write on the same bytes; its write entries are the frequency, the symbol rate, the QAM
//   byte (also without a choice) and the attenuation only with one.
// - Answers (each a length byte and that many bytes, the next byte the previous status) decode into a
//   QAM item always inside its items, an attenuation inside its items or no choice, a frequency of a
//   32-bit kHz value in steps, a lamp of 1 or 6 with the measured values blanked under a red one;
//   written back, every value gives its register's bytes and the byte that reads as the same choice.
#include "CoreHooks.h"
#include "DVBCPageCore.h"
#include "Stream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DVBCPageCore;

bool SameBlock(const TBlock& a, const TBlock& b)
{
    return a.Serial == b.Serial && a.InFreq == b.InFreq && a.SymbRate == b.SymbRate && a.BER == b.BER &&
           a.BitRate == b.BitRate && a.SNR == b.SNR && a.Modulation == b.Modulation && a.InputAtt == b.InputAtt &&
           a.ModuleStatus == b.ModuleStatus;
}

std::string Write(const TBlock& b)
{
    TMemoryStream s;
    if (!WriteBlock(&s, b)) std::abort();
    return s.Data();
}

bool In(int v, int items) { return v >= -1 && v < items; }

uint32_t Number(const std::string& data)
{
    uint32_t v = 0;
    for (unsigned char c : data) v = (v << 8) | c;
    return v;
}

void Block(const std::string& bytes)
{
    TMemoryStream in(bytes);
    TBlock b;
    if (!ReadBlock(&in, b)) return;
    if (!std::isfinite(b.InFreq) || std::nearbyint(b.InFreq) < 0 || std::nearbyint(b.InFreq) * StepKHz > 0xFFFFFFFFp0 ||
        b.SymbRate < 0 || b.SymbRate > 0xFFFF || !std::isfinite(b.BER) || !std::isfinite(b.BitRate) ||
        !std::isfinite(b.SNR) || std::nearbyint(b.SNR) < 0 || std::nearbyint(b.SNR) > 255 ||
        !In(b.Modulation, QAMItems) || !In(b.InputAtt, AttItems) || b.ModuleStatus < -1 || b.ModuleStatus > 255)
        std::abort();
    const std::string once = Write(b);
    TMemoryStream back(once);
    TBlock again;
    if (!ReadBlock(&back, again) || back.Remaining() != 0 || !SameBlock(b, again)) std::abort();
    if (Write(again) != once) std::abort();
    const auto commands = WriteCommands(b.InFreq, b.SymbRate, b.Modulation, b.InputAtt);
    if (commands.size() != 3u + (b.InputAtt >= 0)) std::abort();
    if (Number(commands[0].second) != static_cast<uint32_t>(std::nearbyint(b.InFreq)) * StepKHz) std::abort();
    if (Number(commands[2].second) != static_cast<uint32_t>(b.Modulation + 1)) std::abort();
}

void Answers(const std::string& bytes)
{
    std::vector<std::string> answers;
    size_t pos = 0;
    while (pos < bytes.size() && answers.size() < 11) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 16;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    const int32_t previous = pos < bytes.size() ? static_cast<uint8_t>(bytes[pos]) : -1;
    const TReadValues v = DecodeRead(answers, previous);
    if (v.InFreq && (*v.InFreq < 0 || *v.InFreq * StepKHz > 4294967295.0)) std::abort();
    if (v.SymbRate && (*v.SymbRate < 0 || *v.SymbRate > 0xFFFF)) std::abort();
    if (v.SNR && (*v.SNR < 0 || *v.SNR > 255)) std::abort();
    if (v.Modulation && (*v.Modulation < 0 || *v.Modulation >= QAMItems)) std::abort();
    if (v.InputAtt && !In(*v.InputAtt, AttItems)) std::abort();
    if (v.ModuleStatus < -1 || v.ModuleStatus > 255 || v.Lamp != ModPageCore::FrontendStateOf(v.ModuleStatus))
        std::abort();
    if (v.Lamp == 6 && (v.BER != 9999.0 || v.BitRate != 0.0 || v.SNR != 0.0)) std::abort();
    const auto commands =
        WriteCommands(v.InFreq, v.SymbRate ? std::optional<int32_t>(static_cast<int32_t>(*v.SymbRate)) : std::nullopt,
                      v.Modulation, v.InputAtt);
    for (const auto& [code, data] : commands) {
        const size_t length = code == 0x180 ? 4u : code == 0x181 ? 2u : 1u;
        if (data.size() != length) std::abort();
        const uint32_t n = Number(data);
        // A frequency read in steps goes back on the step grid: the nearest step.
        if (code == 0x180 && n != static_cast<uint32_t>(std::nearbyint(*v.InFreq)) * StepKHz) std::abort();
        if (code == 0x181 && n != *v.SymbRate) std::abort();
        if (code == 0x189 && static_cast<int>(n) - 1 != *v.Modulation) std::abort();
        if (code == 0x18C && static_cast<int>(n) != *v.InputAtt) std::abort();
    }
    if (ReadCommands().size() != 11u) std::abort();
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
    if (data[0] & 1) Answers(rest);
    else Block(rest);
    return 0;
}
