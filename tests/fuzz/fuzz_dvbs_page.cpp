// The DVB-S and dual DVB-S pages' readers from arbitrary bytes. The first byte chooses: bit 0 the dual
// page, bit 1 channel 2, bit 2 the module's answers instead of the page's block.
// - A block the reader accepts holds only values the page can show and write back (finite floats that
//   their registers hold, an LO choice of -1..2, a status byte or -1); written and read again it gives
//   the same values, and from the first write on the same bytes.
// - Answers (each a length byte and that many bytes, the next byte the previous status) decode into
//   what the page shows: a frequency of 16 bits, a code-rate text of the page's table or "- / -", a lamp
//   of 1 or 6 with the measured values blanked under a red one, and the write entries made of the
//   decoded tuning values carry two data bytes each, with the page's register codes.
#include "CoreHooks.h"
#include "DVBSPageCore.h"
#include "Stream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DVBSPageCore;

bool SameBlock(const TBlock& a, const TBlock& b)
{
    return a.Serial == b.Serial && a.InFreq == b.InFreq && a.SymbRate == b.SymbRate && a.FEC == b.FEC &&
           a.BER == b.BER && a.InLevel == b.InLevel && a.BitRate == b.BitRate && a.SNR == b.SNR &&
           a.LOChoice == b.LOChoice && a.ModuleStatus == b.ModuleStatus;
}

std::string Write(bool dual, const TBlock& b)
{
    TMemoryStream s;
    if (!WriteBlock(&s, dual, b)) std::abort();
    return s.Data();
}

void Block(bool dual, const std::string& bytes)
{
    TMemoryStream in(bytes);
    TBlock b;
    if (!ReadBlock(&in, dual, b)) return;
    if (!std::isfinite(b.InFreq) || std::nearbyint(b.InFreq) < 0 || std::nearbyint(b.InFreq) > 65535 ||
        b.SymbRate < 0 || b.SymbRate > 65535 || !std::isfinite(b.BER) || b.InLevel < 0 || b.InLevel > 255 ||
        !std::isfinite(b.BitRate) || !std::isfinite(b.SNR) || b.LOChoice < -1 || b.LOChoice > 2 ||
        b.ModuleStatus < -1 || b.ModuleStatus > 255 || !LOOffset(b.LOChoice == -1 ? 0 : b.LOChoice))
        std::abort();
    const std::string once = Write(dual, b);
    TMemoryStream back(once);
    TBlock again;
    if (!ReadBlock(&back, dual, again) || back.Remaining() != 0 || !SameBlock(b, again)) std::abort();
    if (Write(dual, again) != once) std::abort();
    // Every write of the shown tuning values fits its register.
    const auto commands = WriteCommands(b.InFreq, b.SymbRate, dual, 1);
    if (commands.size() != 2) std::abort();
}

void Answers(bool dual, int channel, const std::string& bytes)
{
    std::vector<std::string> answers;
    size_t pos = 0;
    while (pos < bytes.size() && answers.size() < 12) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 16;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    const int32_t previous = pos < bytes.size() ? static_cast<uint8_t>(bytes[pos]) : -1;
    const TReadValues v = DecodeRead(answers, dual, channel, previous);
    if (v.InFreq && (*v.InFreq < 0 || *v.InFreq > 65535)) std::abort();
    if (v.SymbRate && (*v.SymbRate < 0 || *v.SymbRate > 65535)) std::abort();
    if (v.InLevel && (*v.InLevel < 0 || *v.InLevel > 255)) std::abort();
    if (v.SNR && (*v.SNR < 0 || *v.SNR > 255)) std::abort();
    if (v.FEC) {
        bool known = *v.FEC == NoCodeRate;
        for (int i = 0; i < 6; ++i) known = known || *v.FEC == CodeRateText(i, dual);
        if (!known) std::abort();
    }
    if (v.BitRate && !dual) std::abort();
    if (v.ModuleStatus < -1 || v.ModuleStatus > 255 || (v.Lamp != 1 && v.Lamp != 6)) std::abort();
    if (v.Lamp != LampOf(v.ModuleStatus, dual, channel)) std::abort();
    if (v.Lamp == 6 && (v.BER != 9999.0 || v.FEC != std::string(NoCodeRate) || v.InLevel != 0.0 || v.SNR != 0.0 ||
                        (dual && v.BitRate != 0.0)))
        std::abort();
    const auto commands = WriteCommands(v.InFreq, v.SymbRate ? std::optional<int32_t>(static_cast<int32_t>(*v.SymbRate))
                                                             : std::nullopt,
                                        dual, channel);
    size_t expected = (v.InFreq ? 1 : 0) + (v.SymbRate ? 1 : 0);
    if (commands.size() != expected) std::abort();
    for (const auto& [code, data] : commands)
        if (data.size() != 2 || (code & 0x3FFF) < 0x180 || (code & 0x3FFF) > 0x181 ||
            (code >> 14) != (dual ? channel - 1 : 0))
            std::abort();
    // The read list matches what the decoding takes.
    if (ReadCommands(dual, channel).size() != (dual ? 11u : 10u)) std::abort();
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
    const uint8_t mode = data[0];
    const bool dual = (mode & 1) != 0;
    const int channel = dual && (mode & 2) ? 2 : 1;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode & 4) Answers(dual, channel, rest);
    else Block(dual, rest);
    return 0;
}
