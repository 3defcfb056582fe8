/*
 * Serves both the single DVB-S page and one channel of the dual DVB-S page, with the caller
 * choosing the dual flag and the channel. ReadCommands and WriteCommands build register codes
 * through CodeOf, DecodeRead maps the answers to ReadCommands back by position, and ReadBlock and
 * WriteBlock carry the page's fields in one fixed order. Only the dual page reads and stores the
 * bit rate, so the answer positions and the block layout differ by that one slot.
 */
#include "DVBSPageCore.h"

#include "ModuleCmds.h"
#include "Stream.h"

#include <cmath>

using namespace ModPageCore;

namespace DVBSPageCore {

namespace {
// Register codes of the tuner.
constexpr uint16_t kRegFreq = 0x180, kRegSymbRate = 0x181, kRegFEC = 0x182, kRegBER = 0x183, kRegLevel = 0x184,
                   kRegSNR = 0x185, kRegBitRate = 0x18D, kRegStatus = 0x010;
} // namespace

const char* const NoCodeRate = "- / -";

uint16_t CodeOf(uint16_t reg, bool dual, int channel)
{
    // The single page uses the plain register; the dual page passes it through ChannelCode
    // together with its channel.
    return dual ? TI2CCommandBlock::ChannelCode(reg, channel) : reg;
}

std::optional<double> LOOffset(int item)
{
    switch (item) {
    case 0: return 0.0;
    case 1: return 9750.0;
    case 2: return 10600.0;
    default: return std::nullopt;
    }
}

std::string CodeRateText(int index, bool dual)
{
    // Each page has its own code-rate table; an index with no text falls back to NoCodeRate.
    const std::string text = FECText(dual ? FECTextsDualDVBS : FECTextsDVBS, index);
    return text.empty() ? NoCodeRate : text;
}

TCommandList ReadCommands(bool dual, int channel)
{
    // 0x000, 0x001 and 0x004 come first, and DecodeRead skips their answers by starting at index
    // 3.
    std::vector<uint16_t> regs = {0x000, 0x001, 0x004, kRegFreq, kRegSymbRate, kRegFEC, kRegBER, kRegLevel};
    // The bit rate is asked for only on the dual page, between level and SNR.
    if (dual) regs.push_back(kRegBitRate);
    regs.push_back(kRegSNR);
    regs.push_back(kRegStatus);
    TCommandList list;
    for (uint16_t r : regs) list.push_back({CodeOf(r, dual, channel), {}});
    return list;
}

int LampOf(int32_t status, bool dual, int channel)
{
    // The dual page needs its channel to judge the status; the single page does not.
    return dual ? DualFrontendStateOf(status, channel) : FrontendStateOf(status);
}

TReadValues DecodeRead(const std::vector<std::string>& answers, bool dual, int channel, int32_t previousStatus)
{
    auto answer = [&](size_t i) { return i < answers.size() ? answers[i] : std::string(); };
    TReadValues v;
    size_t i = 3;
    if (auto f = AnswerNumber(answer(i++), 4)) v.InFreq = *f >> 16;
    if (auto r = AnswerNumber(answer(i++), 2)) v.SymbRate = *r;
    // The code byte becomes display text right away, so a code with no table entry shows "- / -".
    if (auto c = AnswerByte(answer(i++), 2, 1)) v.FEC = CodeRateText(*c, dual);
    v.BER = AnswerSingle(answer(i++));
    if (auto l = AnswerNumber(answer(i++), 1)) v.InLevel = *l;
    // This consumes an answer only on the dual page, so SNR sits at index 8 on the single page and
    // at 9 on the dual one.
    if (dual) v.BitRate = AnswerSingle(answer(i++));
    if (auto s = AnswerNumber(answer(i++), 1)) v.SNR = *s;
    // The status is the last answer, so i is not advanced.
    v.ModuleStatus = StatusOfAnswer(answer(i), previousStatus);
    v.Lamp = LampOf(v.ModuleStatus, dual, channel);
    // Blanking runs after decoding, so it overrides measured answers that did arrive.
    if (v.Lamp != 1) {
        v.BER = 9999;
        v.FEC = NoCodeRate;
        v.InLevel = 0;
        v.SNR = 0;
        if (dual) v.BitRate = 0;
    }
    return v;
}

TCommandList WriteCommands(std::optional<double> inFreq, std::optional<int32_t> symbRate, bool dual, int channel)
{
    TCommandList list;
    // Both registers go through CodeOf, so the dual page writes to its own channel's codes.
    if (inFreq)
        if (auto bytes = RoundedBytes(*inFreq, 2)) list.push_back({CodeOf(kRegFreq, dual, channel), *bytes});
    if (symbRate)
        if (auto bytes = WholeBytes(*symbRate, 2)) list.push_back({CodeOf(kRegSymbRate, dual, channel), *bytes});
    return list;
}

bool ReadBlock(TStream* stream, bool dual, TBlock& b)
{
    TBlockReader r(stream);
    // The code rate is stored as its displayed text, not as a code, and ReadBlock does not check
    // it.
    r.Str(b.Serial).Ext(b.InFreq).Int(b.SymbRate).Str(b.FEC).Ext(b.BER).Int(b.InLevel);
    if (dual) r.Ext(b.BitRate);
    r.Ext(b.SNR).Int(b.LOChoice).Int(b.ModuleStatus);
    return r.Check(FitsRegister(b.InFreq, 2) && FitsRegister(b.SymbRate, 2) && FitsSingle(b.BER) &&
                   FitsRegister(b.InLevel, 1) && (!dual || FitsSingle(b.BitRate)) && FitsRegister(b.SNR, 1) &&
                   IsChoice(b.LOChoice, LOItems) && IsModuleStatus(b.ModuleStatus))
        .Ok();
}

bool WriteBlock(TStream* stream, bool dual, const TBlock& b)
{
    TBlockWriter w(stream);
    w.Str(b.Serial).Ext(b.InFreq).Int(b.SymbRate).Str(b.FEC).Ext(b.BER).Int(b.InLevel);
    // The block must be read back with the same dual flag; otherwise every field after the level
    // shifts by one slot.
    if (dual) w.Ext(b.BitRate);
    return w.Ext(b.SNR).Int(b.LOChoice).Int(b.ModuleStatus).Ok();
}

} // namespace DVBSPageCore
