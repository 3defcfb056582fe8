/*
 * Turns the DVB-S2 page's work into register traffic and block fields. ReadCommands lists the
 * registers to ask for, and DecodeRead maps the answers to that same list, by position, into
 * optional display values and a lamp state. WriteCommands builds entries only for the values the
 * page passes in, and ReadBlock and WriteBlock carry the page's fields through the configuration
 * stream in one fixed order. The read order in ReadCommands and the answer positions in DecodeRead
 * must change together, as must the field orders of ReadBlock and WriteBlock.
 */
#include "DVBS2PageCore.h"

#include "Stream.h"

#include <algorithm>
#include <cmath>

using namespace ModPageCore;

namespace DVBS2PageCore {

namespace {
// The chosen item is read from kRegSysModCode (0x182), but a write goes to kRegModCod (0x189) with
// the table code; nothing in this file writes 0x182.
constexpr uint16_t kRegFreq = 0x180, kRegSymbRate = 0x181, kRegSysModCode = 0x182, kRegBER = 0x183,
                   kRegLevel = 0x184, kRegSNR = 0x185, kRegModCod = 0x189, kRegPilot = 0x18A, kRegBitRate = 0x18D,
                   kRegStatus = 0x010;
} // namespace

// Index i of ModCodTexts names the choice whose module code is ModCodTable[i], so both arrays must
// keep the same order and hold ModCodItems entries.
const std::array<const char*, ModCodItems> ModCodTexts = {
    "DVB-S2, QPSK, 1/2", "DVB-S2, QPSK, 3/5", "DVB-S2, QPSK, 2/3",  "DVB-S2, QPSK, 3/4", "DVB-S2, QPSK, 4/5",
    "DVB-S2, QPSK, 5/6", "DVB-S2, QPSK, 8/9", "DVB-S2, QPSK, 9/10", "DVB-S2, 8PSK, 3/5", "DVB-S2, 8PSK, 2/3",
    "DVB-S2, 8PSK, 3/4", "DVB-S2, 8PSK, 5/6", "DVB-S2, 8PSK, 8/9",  "DVB-S2, 8PSK, 9/10", "DVB-S, QPSK, 1/2",
    "DVB-S, QPSK, 2/3",  "DVB-S, QPSK, 3/4",  "DVB-S, QPSK, 5/6",   "DVB-S, QPSK, 7/8"};

const std::array<uint8_t, ModCodItems> ModCodTable = {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                                                      0x0E, 0x0F, 0x10, 0x11, 0x2E, 0x2F, 0x30, 0x31, 0x32};

std::optional<double> LOOffset(int item)
{
    switch (item) {
    // Index 0 ("IF") gives offset 0, so the value is shown unchanged; -1 (no choice) falls to the
    // default and yields nothing.
    case 0: return 0.0;
    case 1: return 9750.0;
    case 2: return 10600.0;
    default: return std::nullopt;
    }
}

TCommandList ReadCommands()
{
    TCommandList list;
    // The first three registers lead so that DecodeRead can skip their answers by starting at
    // index 3; the bit rate comes before SNR and pilot, and the status register comes last.
    for (uint16_t r : {uint16_t{0x000}, uint16_t{0x001}, uint16_t{0x004}, kRegFreq, kRegSymbRate, kRegSysModCode,
                       kRegBER, kRegLevel, kRegBitRate, kRegSNR, kRegPilot, kRegStatus})
        list.push_back({r, {}});
    return list;
}

TReadValues DecodeRead(const std::vector<std::string>& answers, int32_t previousStatus)
{
    auto answer = [&](size_t i) { return i < answers.size() ? answers[i] : std::string(); };
    TReadValues v;
    // Answers 0 to 2 belong to 0x000, 0x001 and 0x004 and are not decoded here.
    size_t i = 3;
    // The frequency is the upper 16 bits of a 4-byte answer: 950 * 65536 = 62259200, shifted right
    // by 16, gives 950 MHz.
    if (auto f = AnswerNumber(answer(i++), 4)) v.InFreq = *f >> 16;
    if (auto r = AnswerNumber(answer(i++), 2)) v.SymbRate = *r;
    // A code past the table is clamped to the last item, so 25 becomes 18.
    if (auto c = AnswerByte(answer(i++), 2, 1)) v.SysModCode = std::min<int>(*c, ModCodItems - 1);
    v.BER = AnswerSingle(answer(i++));
    if (auto l = AnswerNumber(answer(i++), 1)) v.InLevel = *l;
    v.BitRate = AnswerSingle(answer(i++));
    if (auto s = AnswerNumber(answer(i++), 1)) v.SNR = *s;
    if (auto p = AnswerNumber(answer(i++), 1)) v.Pilot = std::min<int>(static_cast<int>(*p), PilotItems - 1);
    // The status is the last answer, so i is not advanced; previousStatus is handed on for the
    // case of an empty answer.
    v.ModuleStatus = StatusOfAnswer(answer(i), previousStatus);
    v.Lamp = FrontendStateOf(v.ModuleStatus);
    // Blanking runs after decoding, so it overrides measured answers that did arrive; frequency,
    // symbol rate, code choice and pilot keep what was read.
    if (v.Lamp != 1) {
        v.BER = 9999;
        v.BitRate = 0;
        v.InLevel = 0;
        v.SNR = 0;
    }
    return v;
}

TCommandList WriteCommands(std::optional<double> inFreq, std::optional<int32_t> symbRate,
                           std::optional<int> sysModCode, std::optional<int> pilot)
{
    TCommandList list;
    if (inFreq)
        if (auto bytes = RoundedBytes(*inFreq, 2)) list.push_back({kRegFreq, *bytes});
    if (symbRate)
        if (auto bytes = WholeBytes(*symbRate, 2)) list.push_back({kRegSymbRate, *bytes});
    // -1 (no choice) and any index past the table fail this test, so no 0x189 entry is sent, since
    // neither has a table code.
    if (sysModCode && *sysModCode >= 0 && *sysModCode < ModCodItems)
        list.push_back({kRegModCod, std::string(1, static_cast<char>(ModCodTable[static_cast<size_t>(*sysModCode)]))});
    // IsChoice lets -1 through, and it goes out as the single byte 0xFF; 0 and 1 go out as
    // themselves.
    if (pilot && IsChoice(*pilot, PilotItems))
        list.push_back({kRegPilot, std::string(1, static_cast<char>(*pilot < 0 ? 0xFF : *pilot))});
    return list;
}

bool ReadBlock(TStream* stream, TBlock& b)
{
    TBlockReader r(stream);
    // Fields are read in exactly the order WriteBlock writes them; the pilot is not part of the
    // block.
    r.Str(b.Serial).Ext(b.InFreq).Int(b.SymbRate).Int(b.SysModCode).Ext(b.BER).Ext(b.BitRate).Int(b.InLevel);
    r.Ext(b.SNR).Int(b.LOChoice).Int(b.ModuleStatus);
    // All range checks are applied together after every field is read; a single failed check makes
    // the whole read return false.
    return r.Check(FitsRegister(b.InFreq, 2) && FitsRegister(b.SymbRate, 2) && IsChoice(b.SysModCode, ModCodItems) &&
                   FitsSingle(b.BER) && FitsSingle(b.BitRate) && FitsRegister(b.InLevel, 1) &&
                   FitsRegister(b.SNR, 1) && IsChoice(b.LOChoice, LOItems) && IsModuleStatus(b.ModuleStatus))
        .Ok();
}

bool WriteBlock(TStream* stream, const TBlock& b)
{
    TBlockWriter w(stream);
    // Keep this order identical to ReadBlock's; moving one field would shift every later field on
    // load.
    w.Str(b.Serial).Ext(b.InFreq).Int(b.SymbRate).Int(b.SysModCode).Ext(b.BER).Ext(b.BitRate).Int(b.InLevel);
    return w.Ext(b.SNR).Int(b.LOChoice).Int(b.ModuleStatus).Ok();
}

} // namespace DVBS2PageCore
