// The DVB-IP page's readers from arbitrary bytes. The first byte chooses: bit 0 the module's answers
// instead of the page's block.
// - A block the reader accepts holds only values the page can show and write back (a port of two bytes,
//   dotted addresses, a status byte or -1); written and read again it gives the same values, and from the
//   first write on the same bytes; its values give the five entries of a full write.
// - Answers (each a length byte and that many bytes, the next byte the previous status) decode into a
//   MAC text of six dashed pairs, dotted addresses, a port of two bytes, a lamp of 1 or 6; written back,
//   the addresses, the port and the data rate give the bytes that were read, the switch 1 exactly for
//   an answer 1. The first eight bytes of the answers also go through the data-rate correction, which
//   ends inside the range on a multiple of 8, at most 7 below the number typed when that was inside.
#include "CoreHooks.h"
#include "DVBIPPageCore.h"
#include "IPv4Text.h"
#include "Stream.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace DVBIPPageCore;

bool SameBlock(const TBlock& a, const TBlock& b)
{
    return a.Serial == b.Serial && a.FPGAVersion == b.FPGAVersion && a.MAC == b.MAC && a.IPAddr == b.IPAddr &&
           a.Port == b.Port && a.Multicast == b.Multicast && a.MultiIPAddr == b.MultiIPAddr &&
           a.InBitRate == b.InBitRate && a.NCOFreq == b.NCOFreq && a.ModuleStatus == b.ModuleStatus;
}

std::string Write(const TBlock& b)
{
    TMemoryStream s;
    if (!WriteBlock(&s, b)) std::abort();
    return s.Data();
}

std::optional<uint32_t> Address(const std::string& text)
{
    std::array<uint8_t, 4> o{};
    if (!ParseIPv4Text(text, o)) return std::nullopt;
    return (uint32_t{o[0]} << 24) | (uint32_t{o[1]} << 16) | (uint32_t{o[2]} << 8) | o[3];
}

void Block(const std::string& bytes)
{
    TMemoryStream in(bytes);
    TBlock b;
    if (!ReadBlock(&in, b)) return;
    const auto ip = Address(b.IPAddr), multi = Address(b.MultiIPAddr);
    if (!ip || !multi || !(b.Port > -0.5 && b.Port < 65535.5) || b.ModuleStatus < -1 || b.ModuleStatus > 255)
        std::abort();
    const std::string once = Write(b);
    TMemoryStream back(once);
    TBlock again;
    if (!ReadBlock(&back, again) || back.Remaining() != 0 || !SameBlock(b, again)) std::abort();
    if (Write(again) != once) std::abort();
    const auto commands = WriteCommands(ip, b.Port, b.Multicast, multi, b.NCOFreq);
    if (commands.size() != 5u) std::abort();
}

void Correction(const std::string& bytes)
{
    if (bytes.size() < 8) return;
    int64_t shown = 0;
    std::memcpy(&shown, bytes.data(), 8);
    const int64_t r = NCOFreqOnExit(shown);
    if (r < MinNCOFreq || r > MaxNCOFreq || r % 8 != 0) std::abort();
    if (shown >= MinNCOFreq && shown <= MaxNCOFreq && (r > shown || shown - r > 7)) std::abort();
}

bool IsMACText(const std::string& t)
{
    if (t.size() != 17) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (i % 3 == 2 ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
}

void Answers(const std::string& bytes)
{
    Correction(bytes);
    std::vector<std::string> answers;
    size_t pos = 0;
    while (pos < bytes.size() && answers.size() < 13) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 16;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    const int32_t previous = pos < bytes.size() ? static_cast<uint8_t>(bytes[pos]) : -1;
    auto answer = [&](size_t i) { return i < answers.size() ? answers[i] : std::string(); };
    const TReadValues v = DecodeRead(answers, previous);
    if (v.FPGAVersion.find('\0') != std::string::npos || v.FPGAVersion.size() > answer(3).size()) std::abort();
    if (v.MAC.has_value() != (answer(4).size() == 6) || (v.MAC && !IsMACText(*v.MAC))) std::abort();
    const std::optional<uint32_t> ip = v.IPAddr ? Address(*v.IPAddr) : std::nullopt;
    const std::optional<uint32_t> multi = v.MultiIPAddr ? Address(*v.MultiIPAddr) : std::nullopt;
    if (v.IPAddr.has_value() != ip.has_value() || v.MultiIPAddr.has_value() != multi.has_value()) std::abort();
    if (v.Port && (*v.Port < 0 || *v.Port > 65535)) std::abort();
    if (v.ModuleStatus < -1 || v.ModuleStatus > 255 || v.Lamp != ModPageCore::FrontendStateOf(v.ModuleStatus))
        std::abort();
    const auto commands = WriteCommands(ip, v.Port, v.Multicast, multi, v.NCOFreq);
    const std::vector<std::pair<uint16_t, size_t>> written{{0x191, 5}, {0x192, 6}, {0x198, 7}, {0x197, 8}, {0x193, 10}};
    size_t next = 0;
    for (const auto& [reg, index] : written) {
        const bool given = reg == 0x191   ? ip.has_value()
                           : reg == 0x192 ? v.Port.has_value()
                           : reg == 0x198 ? v.Multicast.has_value()
                           : reg == 0x197 ? multi.has_value()
                                          : v.NCOFreq.has_value();
        if (!given) continue;
        if (next >= commands.size() || commands[next].first != reg) std::abort();
        const std::string& data = commands[next++].second;
        if (reg == 0x198) {
            if (data != std::string(1, answer(index) == std::string(1, '\x01') ? '\x01' : '\x00')) std::abort();
        } else if (data != answer(index)) {
            std::abort();
        }
    }
    if (next != commands.size() || ReadCommands().size() != 13u) std::abort();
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
