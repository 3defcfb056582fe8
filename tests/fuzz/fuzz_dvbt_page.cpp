// The DVB-T page's readers from arbitrary bytes. The first byte chooses: bit 0 the module's answers
// instead of the page's block.
// - A block the reader accepts holds only values the page can show and write back (a frequency whose
//   kHz fit the register, finite floats, choices inside their items or -1, a lamp state, a status byte
//   or -1); written and read again it gives the same values, and from the first write on the same bytes.
// - Answers (each a length byte and that many bytes, the next byte the previous status) decode into
//   choices inside their items or no choice, TPS fields inside theirs, a code-rate text of the table or
//   "- / -", a lamp of 1 or 6 with the measured values blanked under a red one; written back, every
//   chosen item gives its register's one byte and no choice gives no entry.
#include "CoreHooks.h"
#include "DVBTPageCore.h"
#include "Stream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DVBTPageCore;

bool SameBlock(const TBlock& a, const TBlock& b)
{
    return a.Serial == b.Serial && a.InFreq == b.InFreq && a.FEC == b.FEC && a.BER == b.BER &&
           a.BitRate == b.BitRate && a.SNR == b.SNR && a.FreqOffset == b.FreqOffset && a.BandWidth == b.BandWidth &&
           a.TPSLamp == b.TPSLamp && a.InputAtt == b.InputAtt && a.Constellation == b.Constellation &&
           a.Hierarchy == b.Hierarchy && a.HPCodeRate == b.HPCodeRate && a.LPCodeRate == b.LPCodeRate &&
           a.GuardInt == b.GuardInt && a.Mode == b.Mode && a.ModuleStatus == b.ModuleStatus;
}

std::string Write(const TBlock& b)
{
    TMemoryStream s;
    if (!WriteBlock(&s, b)) std::abort();
    return s.Data();
}

bool In(int v, int items) { return v >= -1 && v < items; }

void Block(const std::string& bytes)
{
    TMemoryStream in(bytes);
    TBlock b;
    if (!ReadBlock(&in, b)) return;
    if (b.InFreq < 0 || int64_t{b.InFreq} * 1000 > 0xFFFFFFFFll || !std::isfinite(b.BER) ||
        !std::isfinite(b.BitRate) || !std::isfinite(b.SNR) || !In(b.FreqOffset, OffsetItems) ||
        !In(b.BandWidth, BandWidthItems) || b.TPSLamp < -1 || b.TPSLamp > 7 || !In(b.InputAtt, AttItems) ||
        !In(b.Constellation, ConstellationItems) || !In(b.Hierarchy, HierarchyItems) ||
        !In(b.HPCodeRate, CodeRateItems) || !In(b.LPCodeRate, CodeRateItems) || !In(b.GuardInt, GuardItems) ||
        !In(b.Mode, ModeItems) || b.ModuleStatus < -1 || b.ModuleStatus > 255)
        std::abort();
    const std::string once = Write(b);
    TMemoryStream back(once);
    TBlock again;
    if (!ReadBlock(&back, again) || back.Remaining() != 0 || !SameBlock(b, again)) std::abort();
    if (Write(again) != once) std::abort();
    const auto commands = WriteCommands(b.InFreq, b.FreqOffset, b.BandWidth, b.InputAtt);
    const size_t expected = 1 + (b.FreqOffset >= 0) + (b.BandWidth >= 0) + (b.InputAtt >= 0);
    if (commands.size() != expected) std::abort();
}

void Answers(const std::string& bytes)
{
    std::vector<std::string> answers;
    size_t pos = 0;
    while (pos < bytes.size() && answers.size() < 13) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 16;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    const int32_t previous = pos < bytes.size() ? static_cast<uint8_t>(bytes[pos]) : -1;
    const TReadValues v = DecodeRead(answers, previous);
    if (v.InFreq && (*v.InFreq < 0 || *v.InFreq > 4294967.295)) std::abort();
    if (v.SNR && (*v.SNR < 0 || *v.SNR > 255)) std::abort();
    if (v.FreqOffset && !In(*v.FreqOffset, OffsetItems)) std::abort();
    if (v.BandWidth && !In(*v.BandWidth, BandWidthItems)) std::abort();
    if (v.InputAtt && !In(*v.InputAtt, AttItems)) std::abort();
    if (v.TPS) {
        const TTPS& t = *v.TPS;
        if ((t.Lamp != 1 && t.Lamp != 6) || t.Constellation < 0 || t.Constellation >= ConstellationItems ||
            t.Hierarchy < 0 || t.Hierarchy >= HierarchyItems || t.HPCodeRate < 0 || t.HPCodeRate >= CodeRateItems ||
            t.LPCodeRate < 0 || t.LPCodeRate >= CodeRateItems || t.GuardInt < 0 || t.GuardInt >= GuardItems ||
            t.Mode < 0 || t.Mode >= ModeItems)
            std::abort();
    }
    if (v.FEC) {
        bool known = *v.FEC == NoCodeRate;
        for (int i = 0; i < 6; ++i) known = known || *v.FEC == CodeRateText(i);
        if (!known) std::abort();
    }
    if (v.ModuleStatus < -1 || v.ModuleStatus > 255 || v.Lamp != ModPageCore::FrontendStateOf(v.ModuleStatus))
        std::abort();
    if (v.Lamp == 6 && (v.BER != 9999.0 || v.FEC != std::string(NoCodeRate) || v.BitRate != 0.0 || v.SNR != 0.0))
        std::abort();
    const auto commands = WriteCommands(
        v.InFreq ? std::optional<int32_t>(static_cast<int32_t>(std::min(*v.InFreq, 858.0))) : std::nullopt,
        v.FreqOffset, v.BandWidth, v.InputAtt);
    for (const auto& [code, data] : commands) {
        if (data.size() != (code == 0x180 ? 4u : 1u)) std::abort();
        const uint8_t byte = static_cast<uint8_t>(data[0]);
        if (code == 0x189 && static_cast<int>((byte + 1) % 256) != *v.FreqOffset) std::abort();
        if (code == 0x18A && byte - 7 != *v.BandWidth) std::abort();
        if (code == 0x18C && byte != *v.InputAtt) std::abort();
    }
    if (ReadCommands().size() != 13u) std::abort();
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
