// The DVB-S2 page's readers from arbitrary bytes. The first byte chooses: bit 0 the module's answers
// instead of the page's block.
// - A block the reader accepts holds only values the page can show and write back (finite floats that
//   their registers hold, choices inside their items or -1, a status byte or -1); written and read again
//   it gives the same values, and from the first write on the same bytes.
// - Answers (each a length byte and that many bytes, the next byte the previous status) decode into
//   what the page shows: a frequency of 16 bits, a choice of system, modulation and code rate and a
//   pilot inside their items, a lamp of 1 or 6 with the measured values blanked under a red one; the
//   write entries made of them carry their registers' data lengths and never a byte of no choice for
//   the system.
#include "CoreHooks.h"
#include "DVBS2PageCore.h"
#include "Stream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DVBS2PageCore;

bool SameBlock(const TBlock& a, const TBlock& b)
{
    return a.Serial == b.Serial && a.InFreq == b.InFreq && a.SymbRate == b.SymbRate &&
           a.SysModCode == b.SysModCode && a.BER == b.BER && a.BitRate == b.BitRate && a.InLevel == b.InLevel &&
           a.SNR == b.SNR && a.LOChoice == b.LOChoice && a.ModuleStatus == b.ModuleStatus;
}

std::string Write(const TBlock& b)
{
    TMemoryStream s;
    if (!WriteBlock(&s, b)) std::abort();
    return s.Data();
}

void Block(const std::string& bytes)
{
    TMemoryStream in(bytes);
    TBlock b;
    if (!ReadBlock(&in, b)) return;
    if (!std::isfinite(b.InFreq) || std::nearbyint(b.InFreq) < 0 || std::nearbyint(b.InFreq) > 65535 ||
        b.SymbRate < 0 || b.SymbRate > 65535 || b.SysModCode < -1 || b.SysModCode >= ModCodItems ||
        !std::isfinite(b.BER) || !std::isfinite(b.BitRate) || b.InLevel < 0 || b.InLevel > 255 ||
        !std::isfinite(b.SNR) || b.LOChoice < -1 || b.LOChoice > 2 || b.ModuleStatus < -1 || b.ModuleStatus > 255)
        std::abort();
    const std::string once = Write(b);
    TMemoryStream back(once);
    TBlock again;
    if (!ReadBlock(&back, again) || back.Remaining() != 0 || !SameBlock(b, again)) std::abort();
    if (Write(again) != once) std::abort();
    // Every loaded value written back to the module fits its register; no choice sends no code.
    const auto commands = WriteCommands(b.InFreq, b.SymbRate, b.SysModCode, -1);
    if (commands.size() != (b.SysModCode >= 0 ? 4u : 3u)) std::abort();
}

void Answers(const std::string& bytes)
{
    std::vector<std::string> answers;
    size_t pos = 0;
    while (pos < bytes.size() && answers.size() < 12) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 16;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    const int32_t previous = pos < bytes.size() ? static_cast<uint8_t>(bytes[pos]) : -1;
    const TReadValues v = DecodeRead(answers, previous);
    if (v.InFreq && (*v.InFreq < 0 || *v.InFreq > 65535)) std::abort();
    if (v.SymbRate && (*v.SymbRate < 0 || *v.SymbRate > 65535)) std::abort();
    if (v.SysModCode && (*v.SysModCode < 0 || *v.SysModCode >= ModCodItems)) std::abort();
    if (v.Pilot && (*v.Pilot < 0 || *v.Pilot >= PilotItems)) std::abort();
    if (v.InLevel && (*v.InLevel < 0 || *v.InLevel > 255)) std::abort();
    if (v.SNR && (*v.SNR < 0 || *v.SNR > 255)) std::abort();
    if (v.ModuleStatus < -1 || v.ModuleStatus > 255 || (v.Lamp != 1 && v.Lamp != 6)) std::abort();
    if (v.Lamp != ModPageCore::FrontendStateOf(v.ModuleStatus)) std::abort();
    if (v.Lamp == 6 && (v.BER != 9999.0 || v.BitRate != 0.0 || v.InLevel != 0.0 || v.SNR != 0.0)) std::abort();
    const auto commands = WriteCommands(
        v.InFreq, v.SymbRate ? std::optional<int32_t>(static_cast<int32_t>(*v.SymbRate)) : std::nullopt,
        v.SysModCode, v.Pilot);
    const size_t expected = (v.InFreq ? 1 : 0) + (v.SymbRate ? 1 : 0) + (v.SysModCode ? 1 : 0) + (v.Pilot ? 1 : 0);
    if (commands.size() != expected) std::abort();
    for (const auto& [code, data] : commands) {
        const size_t length = code <= 0x181 ? 2 : 1;
        if (data.size() != length || code < 0x180 || (code > 0x181 && code != 0x189 && code != 0x18A)) std::abort();
        if (code == 0x189 && static_cast<uint8_t>(data[0]) != ModCodTable[static_cast<size_t>(*v.SysModCode)])
            std::abort();
    }
    if (ReadCommands().size() != 12u) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // An answer of a NaN or an infinity reads as 0 with a plain message; no message boxes here.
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
