#include "DVBTPageCore.h"

#include "Stream.h"

#include <algorithm>

using namespace ModPageCore;

namespace DVBTPageCore {

namespace {
constexpr uint16_t kRegFreq = 0x180, kRegFEC = 0x182, kRegBER = 0x183, kRegSNR = 0x185, kRegOffset = 0x189,
                   kRegBandWidth = 0x18A, kRegTPS = 0x18B, kRegAtt = 0x18C, kRegBitRate = 0x18D, kRegStatus = 0x010;

// A TPS field: past the last item, the last item.
int Field(uint16_t word, int shift, int bits, int items)
{
    return std::min((word >> shift) & ((1 << bits) - 1), items - 1);
}
} // namespace

const char* const NoCodeRate = "- / -";

std::string CodeRateText(int index)
{
    const std::string text = FECText(FECTextsDVBT, index);
    return text.empty() ? NoCodeRate : text;
}

bool HasAttenuator(const std::string& hardwareVersion)
{
    return !hardwareVersion.empty() && hardwareVersion[0] >= '0' && hardwareVersion[0] <= '9' &&
           hardwareVersion[0] != '1';
}

TTPS DecodeTPS(uint16_t word)
{
    TTPS t;
    t.Lamp = (word & 0x8000) ? 1 : 6;
    t.Constellation = Field(word, 13, 2, ConstellationItems);
    t.Hierarchy = Field(word, 10, 3, HierarchyItems);
    t.HPCodeRate = Field(word, 7, 3, CodeRateItems);
    t.LPCodeRate = Field(word, 4, 3, CodeRateItems);
    t.GuardInt = Field(word, 2, 2, GuardItems);
    t.Mode = Field(word, 0, 2, ModeItems);
    return t;
}

TCommandList ReadCommands()
{
    return ReadCommandsOf({0x000, 0x001, 0x004, kRegFreq, kRegFEC, kRegBER, kRegBitRate, kRegSNR, kRegOffset,
                           kRegBandWidth, kRegTPS, kRegAtt, kRegStatus});
}

TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus)
{
    TAnswerCursor a(answers, 3);
    TReadValues v;
    if (auto f = AnswerNumber(a.Next(), 4)) v.InFreq = *f / 1000.0;
    if (auto c = AnswerByte(a.Next(), 2, 1)) v.FEC = CodeRateText(*c);
    v.BER = AnswerSingle(a.Next());
    v.BitRate = AnswerSingle(a.Next());
    if (auto s = AnswerNumber(a.Next(), 1)) v.SNR = *s;
    if (auto o = AnswerNumber(a.Next(), 1)) v.FreqOffset = ItemOrNone(static_cast<int>((*o + 1) % 256), OffsetItems);
    if (auto b = AnswerNumber(a.Next(), 1)) v.BandWidth = ItemOrNone(static_cast<int>(*b) - 7, BandWidthItems);
    if (auto t = AnswerNumber(a.Next(), 2)) v.TPS = DecodeTPS(static_cast<uint16_t>(*t));
    if (auto n = AnswerNumber(a.Next(), 1)) v.InputAtt = ItemOrNone(static_cast<int>(*n), AttItems);
    v.ModuleStatus = StatusOfAnswer(a.Next(), previousStatus);
    v.Lamp = FrontendStateOf(v.ModuleStatus);
    if (v.Lamp != 1) {
        v.BER = 9999;
        v.FEC = NoCodeRate;
        v.BitRate = 0;
        v.SNR = 0;
    }
    return v;
}

TCommandList WriteCommands(std::optional<int32_t> inFreqMHz, std::optional<int> freqOffset,
                           std::optional<int> bandWidth, std::optional<int> inputAtt)
{
    TCommandList list;
    if (inFreqMHz)
        if (auto bytes = WholeBytes(int64_t{*inFreqMHz} * 1000, 4)) list.push_back({kRegFreq, *bytes});
    AddChoiceEntry(list, kRegOffset, freqOffset, OffsetItems, -1);
    AddChoiceEntry(list, kRegBandWidth, bandWidth, BandWidthItems, 7);
    AddChoiceEntry(list, kRegAtt, inputAtt, AttItems, 0);
    return list;
}

bool ReadBlock(TStream* stream, TBlock& b)
{
    TBlockReader r(stream);
    r.Str(b.Serial).Int(b.InFreq).Str(b.FEC).Ext(b.BER).Ext(b.BitRate).Ext(b.SNR).Int(b.FreqOffset).Int(b.BandWidth);
    r.Int(b.TPSLamp).Int(b.InputAtt).Int(b.Constellation).Int(b.Hierarchy).Int(b.HPCodeRate).Int(b.LPCodeRate);
    r.Int(b.GuardInt).Int(b.Mode).Int(b.ModuleStatus);
    return r.Check(FitsRegister(b.InFreq * 1000.0, 4) && FitsSingle(b.BER) && FitsSingle(b.BitRate) &&
                   FitsRegister(b.SNR, 1) && IsChoice(b.FreqOffset, OffsetItems) &&
                   IsChoice(b.BandWidth, BandWidthItems) && IsLampState(b.TPSLamp) && IsChoice(b.InputAtt, AttItems) &&
                   IsChoice(b.Constellation, ConstellationItems) && IsChoice(b.Hierarchy, HierarchyItems) &&
                   IsChoice(b.HPCodeRate, CodeRateItems) && IsChoice(b.LPCodeRate, CodeRateItems) &&
                   IsChoice(b.GuardInt, GuardItems) && IsChoice(b.Mode, ModeItems) && IsModuleStatus(b.ModuleStatus))
        .Ok();
}

bool WriteBlock(TStream* stream, const TBlock& b)
{
    TBlockWriter w(stream);
    w.Str(b.Serial).Int(b.InFreq).Str(b.FEC).Ext(b.BER).Ext(b.BitRate).Ext(b.SNR).Int(b.FreqOffset).Int(b.BandWidth);
    w.Int(b.TPSLamp).Int(b.InputAtt).Int(b.Constellation).Int(b.Hierarchy).Int(b.HPCodeRate).Int(b.LPCodeRate);
    return w.Int(b.GuardInt).Int(b.Mode).Int(b.ModuleStatus).Ok();
}

} // namespace DVBTPageCore
