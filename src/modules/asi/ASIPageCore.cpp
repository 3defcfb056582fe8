/*
 * Turns the ASI page's register traffic and configuration fields into values: the command list,
 * the eight status lamps, the receiver figures, the module status and the block fields with their
 * checks. DecodeRead expects the answers in the order ReadCommands lists the registers. ReadBlock
 * must read the fields in the order WriteBlock writes them.
 */
#include "ASIPageCore.h"

#include "ModuleCmds.h"
#include "Stream.h"

using namespace ModPageCore;

namespace ASIPageCore {

namespace {
constexpr uint16_t kRegReceiver = 0x111, kRegStatus = 0x010;
// Bits 7..0 of the status: true where a set bit is the good state.
constexpr bool kSetIsGood[8] = {true, true, false, true, false, false, true, false};
} // namespace

TCommandList ReadCommands(bool dual, int channel)
{
    TCommandList list;
    for (uint16_t r : {uint16_t{0x000}, uint16_t{0x001}, kRegReceiver})
        list.push_back({dual ? TI2CCommandBlock::ChannelCode(r, channel) : r, {}});
    list.push_back({kRegStatus, {}});
    return list;
}

std::array<int, 8> StatusLamps(uint8_t status)
{
    std::array<int, 8> lamps{};
    for (int i = 0; i < 8; ++i) {
        // Lamp i looks at bit 7 - i. For example, AllGreen, whose bits match the table, gives
        // every lamp 1, and flipping its bit 7 turns lamp 0 to 6.
        const bool set = (status >> (7 - i)) & 1;
        lamps[static_cast<size_t>(i)] = set == kSetIsGood[i] ? 1 : 6;
    }
    return lamps;
}

std::optional<TReceiver> DecodeReceiver(const std::string& answer)
{
    if (answer.size() != 8) return std::nullopt;
    const auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(answer[i])); };
    TReceiver r;
    r.Status = static_cast<uint8_t>(at(0));
    // Byte 1 is shared: its low six bits are the packet length item, and its top two bits become
    // bits 24-25 of the rate. For example, 0x41 gives item 1 (204 bytes) and adds 1 << 24 to the
    // rate. Bytes 5 to 7 are unused.
    const int index = static_cast<int>(at(1) & 0x3F);
    r.PacketLength = index < PacketLengthItems ? index : -1;
    r.DataRate = static_cast<int32_t>(((at(1) & 0xC0) << 18) + (at(2) << 16) + (at(3) << 8) + at(4));
    return r;
}

int TSLampOf(int32_t moduleStatus, bool dual, int channel)
{
    return dual ? DualFrontendStateOf(moduleStatus, channel) : FrontendStateOf(moduleStatus);
}

int FrontendState(uint8_t asiStatus, int32_t moduleStatus, bool dual, int channel)
{
    // One non-green ASI status bit is enough to make the lamp 6, whatever the module status says.
    return asiStatus == AllGreen && TSLampOf(moduleStatus, dual, channel) == 1 ? 1 : 6;
}

TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus)
{
    // Missing answers become empty strings, so a short reply list gives no receiver.
    auto answer = [&](size_t i) { return i < answers.size() ? answers[i] : std::string(); };
    TReadValues v;
    v.Receiver = DecodeReceiver(answer(2));
    v.ModuleStatus = StatusOfAnswer(answer(3), previousStatus);
    return v;
}

bool ReadBlock(TStream* stream, bool dual, TBlock& b)
{
    TBlockReader r(stream);
    r.Byte(b.ASIStatus).Int(b.PacketLength).Int(b.DataRate).Int(b.ModuleStatus);
    // The last two fields are read only on the single page, so single and dual blocks differ in
    // length.
    if (!dual) r.Bool(b.DirectQAM).Int(b.TSInput);
    return r.Check(IsChoice(b.PacketLength, PacketLengthItems) && b.DataRate >= 0 && b.DataRate <= MaxDataRate &&
                   IsModuleStatus(b.ModuleStatus) && (dual || IsChoice(b.TSInput, TSInputItems)))
        .Ok();
}

bool WriteBlock(TStream* stream, bool dual, const TBlock& b)
{
    TBlockWriter w(stream);
    w.Byte(b.ASIStatus).Int(b.PacketLength).Int(b.DataRate).Int(b.ModuleStatus);
    if (!dual) w.Bool(b.DirectQAM).Int(b.TSInput);
    return w.Ok();
}

} // namespace ASIPageCore
