/*
 * Converts between the DVB-IP page's register traffic and its values. ReadCommands fixes the order
 * that DecodeRead walks, starting after the three base answers. WriteCommands emits entries only
 * for given values that fit their bytes. ReadBlock and WriteBlock move one field order through the
 * configuration stream, and NCOFreqOnExit corrects the output rate held in the page's edit.
 */
#include "DVBIPPageCore.h"

#include "IPv4Text.h"
#include "NAVO_Network.h"
#include "Stream.h"

#include <array>
#include <cmath>
#include <cstring>

using namespace ModPageCore;

namespace DVBIPPageCore {

namespace {
constexpr uint16_t kRegFPGAVer = 0x195, kRegMAC = 0x190, kRegIPAddr = 0x191, kRegPort = 0x192,
                   kRegMulticast = 0x198, kRegMultiIPAddr = 0x197, kRegInBitRate = 0x196, kRegNCOFreq = 0x193,
                   kRegBitRate = 0x18D, kRegStatus = 0x010;

// Reads a four-byte answer as two's complement: 0xFFFFFFFF shows as -1, not 4294967295.
std::optional<double> Signed32(const std::string& answer)
{
    const auto v = AnswerNumber(answer, 4);
    if (!v) return std::nullopt;
    return static_cast<double>(static_cast<int32_t>(*v));
}

// Only an answer of exactly four bytes counts as an address.
std::optional<std::string> IPText(const std::string& answer)
{
    if (answer.size() != 4) return std::nullopt;
    return BytesToIPText(answer);
}

bool IsIPText(const std::string& text)
{
    std::array<uint8_t, 4> octets{};
    return ParseIPv4Text(text, octets);
}
} // namespace

int64_t NCOFreqOnExit(int64_t shown)
{
    // Clamps first, then truncates: 5000 gives 8000, 60000000 gives 56000000 and 123457 gives
    // 123456. Both limits are multiples of 8, so the result stays in range.
    const int64_t v = shown < MinNCOFreq ? MinNCOFreq : shown > MaxNCOFreq ? MaxNCOFreq : shown;
    return v / 8 * 8;
}

TCommandList ReadCommands()
{
    TCommandList list;
    for (uint16_t r : {uint16_t{0x000}, uint16_t{0x001}, uint16_t{0x004}, kRegFPGAVer, kRegMAC, kRegIPAddr, kRegPort,
                       kRegMulticast, kRegMultiIPAddr, kRegInBitRate, kRegNCOFreq, kRegBitRate, kRegStatus})
        list.push_back({r, {}});
    return list;
}

TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus)
{
    // An index past the answers reads as an empty answer.
    auto answer = [&](size_t i) { return i < answers.size() ? answers[i] : std::string(); };
    TReadValues v;
    size_t i = 3;
    // A version text ends at its first zero byte.
    const std::string fpga = answer(i++);
    // strlen stops at the first zero byte; without one, the whole answer is kept.
    v.FPGAVersion = fpga.substr(0, std::strlen(fpga.c_str()));
    if (const std::string mac = answer(i++); mac.size() == 6) v.MAC = FormatMAC(mac, '-');
    v.IPAddr = IPText(answer(i++));
    if (auto p = AnswerNumber(answer(i++), 2)) v.Port = *p;
    // Any byte other than 1 reads as unicast.
    if (auto m = AnswerNumber(answer(i++), 1)) v.Multicast = *m == 1;
    v.MultiIPAddr = IPText(answer(i++));
    v.InBitRate = Signed32(answer(i++));
    v.NCOFreq = Signed32(answer(i++));
    v.BitRate = AnswerSingle(answer(i++));
    // The status is the last answer, at index 12.
    v.ModuleStatus = StatusOfAnswer(answer(i), previousStatus);
    v.Lamp = FrontendStateOf(v.ModuleStatus);
    return v;
}

TCommandList WriteCommands(std::optional<uint32_t> ipAddr, std::optional<double> port, std::optional<bool> multicast,
                           std::optional<uint32_t> multiIPAddr, std::optional<double> ncoFreq)
{
    TCommandList list;
    if (ipAddr) list.push_back({kRegIPAddr, BigEndian(*ipAddr, 4)});
    if (port)
        if (auto bytes = RoundedBytes(*port, 2)) list.push_back({kRegPort, *bytes});
    if (multicast) list.push_back({kRegMulticast, BigEndian(*multicast ? 1 : 0, 1)});
    if (multiIPAddr) list.push_back({kRegMultiIPAddr, BigEndian(*multiIPAddr, 4)});
    if (ncoFreq && std::isfinite(*ncoFreq)) {
        const double r = std::nearbyint(*ncoFreq);
        // Only a rounded rate within int32 goes out. The int32 step keeps a negative rate's
        // two's-complement bytes, so -8 becomes 0xFFFFFFF8.
        if (r >= INT32_MIN && r <= INT32_MAX)
            list.push_back({kRegNCOFreq, BigEndian(static_cast<uint32_t>(static_cast<int32_t>(r)), 4)});
    }
    return list;
}

bool ReadBlock(TStream* stream, TBlock& b)
{
    TBlockReader r(stream);
    // The field order here must match WriteBlock's exactly, or every later field of the stream is
    // misread.
    r.Str(b.Serial).Str(b.FPGAVersion).Str(b.MAC).Str(b.IPAddr).Ext(b.Port).Bool(b.Multicast).Str(b.MultiIPAddr);
    r.Int(b.InBitRate).Int(b.NCOFreq).Int(b.ModuleStatus);
    return r.Check(FitsRegister(b.Port, 2) && IsIPText(b.IPAddr) && IsIPText(b.MultiIPAddr) &&
                   IsModuleStatus(b.ModuleStatus))
        .Ok();
}

bool WriteBlock(TStream* stream, const TBlock& b)
{
    TBlockWriter w(stream);
    w.Str(b.Serial).Str(b.FPGAVersion).Str(b.MAC).Str(b.IPAddr).Ext(b.Port).Bool(b.Multicast).Str(b.MultiIPAddr);
    return w.Int(b.InBitRate).Int(b.NCOFreq).Int(b.ModuleStatus).Ok();
}

} // namespace DVBIPPageCore
