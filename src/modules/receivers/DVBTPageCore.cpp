/*
 * Turns the DVB-T page's register traffic into values and back, without widgets. ReadCommands
 * lists the registers to ask for, and DecodeRead walks the answers in that same order, starting at
 * answer 3 because it leaves the answers to 0x000, 0x001 and 0x004 alone. WriteCommands builds
 * entries only for the values the caller passes, using byte offsets that reverse the ones
 * DecodeRead removes. ReadBlock and WriteBlock carry the page's fields through the configuration
 * stream in one fixed order.
 */
#include "DVBTPageCore.h"

#include "Stream.h"

#include <algorithm>
#include <cmath>

using namespace ModPageCore;

namespace DVBTPageCore {

namespace {
// The order of these registers in ReadCommands fixes the answer index of each value in DecodeRead,
// so reordering one list means reordering the other.
constexpr uint16_t kRegFreq = 0x180, kRegFEC = 0x182, kRegBER = 0x183, kRegSNR = 0x185, kRegOffset = 0x189,
                   kRegBandWidth = 0x18A, kRegTPS = 0x18B, kRegAtt = 0x18C, kRegBitRate = 0x18D, kRegStatus = 0x010;

// An item index, or -1 when it names no item.
int ItemOrNone(int index, int items) { return index >= 0 && index < items ? index : -1; }

// A TPS field: past the last item, the last item.
int Field(uint16_t word, int shift, int bits, int items)
{
    // Masks `bits` bits above `shift`, then clamps to the last item. For example, word 0x6000 with
    // shift 13 and bits 2 gives 3, which becomes 2 with three constellation items.
    return std::min((word >> shift) & ((1 << bits) - 1), items - 1);
}
} // namespace

const char* const NoCodeRate = "- / -";

std::string CodeRateText(int index)
{
    // An index the DVB-T table does not cover comes back as an empty text here and is shown as
    // NoCodeRate instead.
    const std::string text = FECText(FECTextsDVBT, index);
    return text.empty() ? NoCodeRate : text;
}

bool HasAttenuator(const std::string& hardwareVersion)
{
    // An empty text has no attenuator. For example, "2.1" has one, while "1.0" and "A1" do not.
    return !hardwareVersion.empty() && hardwareVersion[0] >= '0' && hardwareVersion[0] <= '9' &&
           hardwareVersion[0] != '1';
}

TTPS DecodeTPS(uint16_t word)
{
    TTPS t;
    // Bit 15 alone decides the lamp: 1 when it is set, 6 when it is clear.
    t.Lamp = (word & 0x8000) ? 1 : 6;
    // The fields occupy bits 13-14, 10-12, 7-9, 4-6, 2-3 and 0-1. A 3-bit field can exceed its
    // items: a hierarchy of 7 shows item 3, and a code rate of 5..7 shows item 4.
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
    TCommandList list;
    for (uint16_t r : {uint16_t{0x000}, uint16_t{0x001}, uint16_t{0x004}, kRegFreq, kRegFEC, kRegBER, kRegBitRate,
                       kRegSNR, kRegOffset, kRegBandWidth, kRegTPS, kRegAtt, kRegStatus})
        list.push_back({r, {}});
    return list;
}

TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus)
{
    // Answers past the end of the list read as empty, so a short reply leaves the later values
    // unset instead of indexing out of range.
    auto answer = [&](size_t i) { return i < answers.size() ? answers[i] : std::string(); };
    TReadValues v;
    size_t i = 3;
    // The register holds kHz in four bytes, so 506000 shows as 506.0 MHz.
    if (auto f = AnswerNumber(answer(i++), 4)) v.InFreq = *f / 1000.0;
    if (auto c = AnswerByte(answer(i++), 2, 1)) v.FEC = CodeRateText(*c);
    v.BER = AnswerSingle(answer(i++));
    v.BitRate = AnswerSingle(answer(i++));
    if (auto s = AnswerNumber(answer(i++), 1)) v.SNR = *s;
    // The byte is signed in effect: 0xFF gives item 0, 0 gives 1 and 1 gives 2, while 2 gives 3
    // and so -1.
    if (auto o = AnswerNumber(answer(i++), 1)) v.FreqOffset = ItemOrNone(static_cast<int>((*o + 1) % 256), OffsetItems);
    // Byte 7 gives item 0 and byte 8 gives item 1. Any other byte, including 0, gives -1.
    if (auto b = AnswerNumber(answer(i++), 1)) v.BandWidth = ItemOrNone(static_cast<int>(*b) - 7, BandWidthItems);
    if (auto t = AnswerNumber(answer(i++), 2)) v.TPS = DecodeTPS(static_cast<uint16_t>(*t));
    if (auto a = AnswerNumber(answer(i++), 1)) v.InputAtt = ItemOrNone(static_cast<int>(*a), AttItems);
    // StatusOfAnswer receives the previous status so that an empty answer can keep it; the lamp is
    // then derived from whichever status results.
    v.ModuleStatus = StatusOfAnswer(answer(i), previousStatus);
    v.Lamp = FrontendStateOf(v.ModuleStatus);
    // These values override even numbers the answers did give, while the tuning choices and TPS
    // stay as read.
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
    // Skips an unset index and any index outside 0..items-1. Otherwise it sends one byte: offset
    // item 0 becomes -1 (0xFF) and bandwidth item 1 becomes 8.
    auto choice = [&](uint16_t reg, std::optional<int> index, int items, int byteOffset) {
        if (index && *index >= 0 && *index < items)
            list.push_back({reg, std::string(1, static_cast<char>(static_cast<uint8_t>(*index + byteOffset)))});
    };
    choice(kRegOffset, freqOffset, OffsetItems, -1);
    choice(kRegBandWidth, bandWidth, BandWidthItems, 7);
    choice(kRegAtt, inputAtt, AttItems, 0);
    return list;
}

bool ReadBlock(TStream* stream, TBlock& b)
{
    TBlockReader r(stream);
    // Field order and types must match WriteBlock exactly; the stream carries no names.
    r.Str(b.Serial).Int(b.InFreq).Str(b.FEC).Ext(b.BER).Ext(b.BitRate).Ext(b.SNR).Int(b.FreqOffset).Int(b.BandWidth);
    r.Int(b.TPSLamp).Int(b.InputAtt).Int(b.Constellation).Int(b.Hierarchy).Int(b.HPCodeRate).Int(b.LPCodeRate);
    r.Int(b.GuardInt).Int(b.Mode).Int(b.ModuleStatus);
    // InFreq is checked in kHz, the same way WriteCommands would send it, so a loaded frequency
    // can always be written back.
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
    // Same order as ReadBlock.
    w.Str(b.Serial).Int(b.InFreq).Str(b.FEC).Ext(b.BER).Ext(b.BitRate).Ext(b.SNR).Int(b.FreqOffset).Int(b.BandWidth);
    w.Int(b.TPSLamp).Int(b.InputAtt).Int(b.Constellation).Int(b.Hierarchy).Int(b.HPCodeRate).Int(b.LPCodeRate);
    return w.Int(b.GuardInt).Int(b.Mode).Int(b.ModuleStatus).Ok();
}

} // namespace DVBTPageCore
