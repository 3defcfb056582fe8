/*
 * Converts between the DVB-C page's register traffic and its values. ReadCommands fixes the
 * register order that DecodeRead walks. WriteCommands emits entries only for the values it is
 * given. ReadBlock and WriteBlock move the same fields in the same order through the configuration
 * stream. FrequencyBytes serves both the write and the block check, so a loaded frequency passes
 * only when it could also be written.
 */
#include "DVBCPageCore.h"

#include "Stream.h"

#include <algorithm>
#include <cmath>

using namespace ModPageCore;

namespace DVBCPageCore {

namespace {
// The read list asks for 0x18D before 0x185, so the bit rate's answer comes before the SNR's;
// DecodeRead's sequence relies on that list order, not on address order.
constexpr uint16_t kRegFreq = 0x180, kRegSymbRate = 0x181, kRegBER = 0x183, kRegSNR = 0x185, kRegQAM = 0x189,
                   kRegAtt = 0x18C, kRegBitRate = 0x18D, kRegStatus = 0x010;

// The frequency register's bytes of a value in half-megahertz steps: the whole number of steps (ties
// to even) in kHz; nothing when that does not fit them.
std::optional<std::string> FrequencyBytes(double steps)
{
    // Bounding the value keeps the conversion to int64_t and the product with 500 in range;
    // WholeBytes then turns away what four bytes cannot hold. Example: 893 steps become 446500
    // kHz.
    if (!std::isfinite(steps) || std::fabs(steps) > 1e12) return std::nullopt;
    return WholeBytes(static_cast<int64_t>(std::nearbyint(steps)) * StepKHz, 4);
}
} // namespace

TCommandList ReadCommands()
{
    return ReadCommandsOf(
        {0x000, 0x001, 0x004, kRegFreq, kRegSymbRate, kRegBER, kRegBitRate, kRegSNR, kRegQAM, kRegAtt, kRegStatus});
}

TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus)
{
    // Starts at index 3, past the answers of 0x000, 0x001 and 0x004.
    TAnswerCursor a(answers, 3);
    TReadValues v;
    if (auto f = AnswerNumber(a.Next(), 4)) v.InFreq = *f / static_cast<double>(StepKHz);
    if (auto r = AnswerNumber(a.Next(), 2)) v.SymbRate = *r;
    v.BER = AnswerSingle(a.Next());
    v.BitRate = AnswerSingle(a.Next());
    if (auto s = AnswerNumber(a.Next(), 1)) v.SNR = *s;
    // Example: code 3 gives (3 + 255) % 256 = 2, which is "64 QAM".
    if (auto q = AnswerNumber(a.Next(), 1)) v.Modulation = std::min(static_cast<int>((*q + 255) % 256), QAMItems - 1);
    if (auto n = AnswerNumber(a.Next(), 1)) v.InputAtt = ItemOrNone(static_cast<int>(*n), AttItems);
    v.ModuleStatus = StatusOfAnswer(a.Next(), previousStatus);
    v.Lamp = FrontendStateOf(v.ModuleStatus);
    if (v.Lamp != 1) {
        v.BER = 9999;
        v.BitRate = 0;
        v.SNR = 0;
    }
    return v;
}

TCommandList WriteCommands(std::optional<double> inFreq, std::optional<int32_t> symbRate,
                           std::optional<int> modulation, std::optional<int> inputAtt)
{
    TCommandList list;
    if (inFreq)
        if (auto bytes = FrequencyBytes(*inFreq)) list.push_back({kRegFreq, *bytes});
    if (symbRate)
        if (auto bytes = WholeBytes(*symbRate, 2)) list.push_back({kRegSymbRate, *bytes});
    AddChoiceEntry(list, kRegQAM, modulation, QAMItems, 1, 0);
    AddChoiceEntry(list, kRegAtt, inputAtt, AttItems, 0);
    return list;
}

bool ReadBlock(TStream* stream, TBlock& b)
{
    TBlockReader r(stream);
    r.Str(b.Serial).Ext(b.InFreq).Int(b.SymbRate).Ext(b.BER).Ext(b.BitRate).Ext(b.SNR).Int(b.Modulation);
    r.Int(b.InputAtt).Int(b.ModuleStatus);
    return r.Check(FrequencyBytes(b.InFreq).has_value() && FitsRegister(b.SymbRate, 2) && FitsSingle(b.BER) &&
                   FitsSingle(b.BitRate) && FitsRegister(b.SNR, 1) && IsChoice(b.Modulation, QAMItems) &&
                   IsChoice(b.InputAtt, AttItems) && IsModuleStatus(b.ModuleStatus))
        .Ok();
}

bool WriteBlock(TStream* stream, const TBlock& b)
{
    TBlockWriter w(stream);
    w.Str(b.Serial).Ext(b.InFreq).Int(b.SymbRate).Ext(b.BER).Ext(b.BitRate).Ext(b.SNR).Int(b.Modulation);
    return w.Int(b.InputAtt).Int(b.ModuleStatus).Ok();
}

} // namespace DVBCPageCore
