// The ASI and dual ASI pages' readers from arbitrary bytes. The first byte chooses: bit 0 the dual page,
// bit 1 channel 2, bit 2 the module's answers instead of the page's block.
// - A block the reader accepts holds only values the page can show (a packet length and TS source of
//   the items or -1, a data rate of 26 bits, a status byte or -1); written and read again it gives the
//   same values, and from the first write on the same bytes.
// - Answers (each a length byte and that many bytes, the next byte the previous status) decode into a
//   receiver only from an 8-byte answer, with a packet length of the items or -1 and a data rate of 26
//   bits; the lamps are 1 or 6, the tile's lamp green only with an all-green ASI status and a fine
//   module status.
#include "ASIPageCore.h"
#include "Stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ASIPageCore;

bool SameBlock(const TBlock& a, const TBlock& b)
{
    return a.ASIStatus == b.ASIStatus && a.PacketLength == b.PacketLength && a.DataRate == b.DataRate &&
           a.ModuleStatus == b.ModuleStatus && a.DirectQAM == b.DirectQAM && a.TSInput == b.TSInput;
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
    const bool ok = ReadBlock(&in, dual, b);
    // A refused block leaves the reader where the stream ran out or the check failed; an accepted one
    // took its own bytes only.
    if (!ok) return;
    if (in.Position() != (dual ? 13 : 18)) std::abort();
    if (b.PacketLength < -1 || b.PacketLength >= PacketLengthItems || b.DataRate < 0 || b.DataRate > MaxDataRate ||
        b.ModuleStatus < -1 || b.ModuleStatus > 255 || b.TSInput < -1 || b.TSInput >= TSInputItems)
        std::abort();
    if (dual && (b.DirectQAM || b.TSInput != 0)) std::abort();
    const std::string once = Write(dual, b);
    TMemoryStream back(once);
    TBlock again;
    if (!ReadBlock(&back, dual, again) || back.Remaining() != 0 || !SameBlock(b, again)) std::abort();
    if (Write(dual, again) != once) std::abort();
}

void Answers(bool dual, int channel, const std::string& bytes)
{
    std::vector<std::string> answers;
    size_t pos = 0;
    while (pos < bytes.size() && answers.size() < 5) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 12;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    const int32_t previous = pos < bytes.size() ? static_cast<uint8_t>(bytes[pos]) : -1;
    const TReadValues v = DecodeRead(answers, previous);
    const std::string receiver = answers.size() > 2 ? answers[2] : std::string();
    if (v.Receiver.has_value() != (receiver.size() == 8)) std::abort();
    if (v.Receiver) {
        const TReceiver& r = *v.Receiver;
        if (r.PacketLength < -1 || r.PacketLength >= PacketLengthItems || r.DataRate < 0 || r.DataRate > MaxDataRate)
            std::abort();
        if (r.Status != static_cast<uint8_t>(receiver[0])) std::abort();
        const std::array<int, 8> lamps = StatusLamps(r.Status);
        int green = 0;
        for (int l : lamps) {
            if (l != 1 && l != 6) std::abort();
            green += l == 1;
        }
        if ((green == 8) != (r.Status == AllGreen)) std::abort();
    }
    if (v.ModuleStatus < -1 || v.ModuleStatus > 255) std::abort();
    const int ts = TSLampOf(v.ModuleStatus, dual, channel);
    if (ts != 1 && ts != 6) std::abort();
    const uint8_t status = v.Receiver ? v.Receiver->Status : AllGreen;
    const int fe = FrontendState(status, v.ModuleStatus, dual, channel);
    if (fe != (status == AllGreen && ts == 1 ? 1 : 6)) std::abort();
    // The read list: the channel on the first three codes of the dual page, the status plain.
    const auto commands = ReadCommands(dual, channel);
    if (commands.size() != 4 || commands[3].first != 0x010) std::abort();
    for (size_t i = 0; i < 3; ++i)
        if ((commands[i].first >> 14) != (dual ? channel - 1 : 0) || !commands[i].second.empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const bool dual = (mode & 1) != 0;
    const int channel = dual && (mode & 2) ? 2 : 1;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (mode & 4) Answers(dual, channel, rest);
    else Block(dual, rest);
    return 0;
}
