// The encoder pages' readers from arbitrary bytes. The first byte chooses: bit 0 the module's answers
// instead of the page's block, bit 1 the SDI module's, bits 2-3 the MPEG-AV module's versions (which
// registers were asked for, which it still has).
// - A block the readers accept holds only values the page can show and write back (choices inside their
//   items or -1, a status byte or -1, status bytes, names that fit one service descriptor); written and
//   read again it gives the same values and bytes, and its names build an SDT of one section whose
//   service descriptor holds them.
// - Answers decode into choices inside their items or no choice; written back, every setting gives one
//   byte naming its item or 0xFF, "Encodieren" and the sources only with a choice, the video standard of
//   the MPEG-AV module twice or not at all and never on the SDI module.
#include "CoreHooks.h"
#include "DVB_SDT.h"
#include "EncoderPageCore.h"
#include "Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace EncoderPageCore;

bool In(int32_t v, int items) { return v >= -1 && v < items; }

std::string Write(const TBlock& b, const TSDIBlock* s)
{
    TMemoryStream out;
    if (!WriteBlock(&out, b) || (s && !WriteSDIBlock(&out, *s))) std::abort();
    return out.Data();
}

void Block(const std::string& bytes, bool sdi)
{
    TMemoryStream in(bytes);
    TBlock b;
    TSDIBlock s;
    if (!ReadBlock(&in, b) || (sdi && !ReadSDIBlock(&in, s))) return;
    for (int i = 0; i < SettingCount; ++i)
        if (!In(b.Settings[static_cast<size_t>(i)], ItemsOf(static_cast<TSetting>(i)))) std::abort();
    if (b.ModuleStatus < -1 || b.ModuleStatus > 255 || b.Provider.size() + b.Service.size() > MaxNamesLength)
        std::abort();
    if (sdi && (s.ClockStatus < 0 || s.ClockStatus > 255 || s.InputStatus < 0 || s.InputStatus > 255 ||
                !In(s.Divider, DividerItems) || !In(s.LeftSource, SourceItems) || !In(s.RightSource, SourceItems) ||
                !In(s.LeftGain, GainItems) || !In(s.RightGain, GainItems)))
        std::abort();
    const std::string once = Write(b, sdi ? &s : nullptr);
    TMemoryStream back(once);
    TBlock again;
    TSDIBlock sAgain;
    if (!ReadBlock(&back, again) || (sdi && !ReadSDIBlock(&back, sAgain)) || back.Remaining() != 0) std::abort();
    if (Write(again, sdi ? &sAgain : nullptr) != once) std::abort();
    TSDT sdt;
    if (!BuildOwnSDT(sdt, TServiceIdentity{}, ServiceTypeTV, b.Provider, b.Service)) std::abort();
    const TSDTTable* t = sdt.Table(0);
    if (!t || t->GetSectionCount() != 1 || !t->Section(0) || t->Section(0)->Entries.size() != 1) std::abort();
    TDynByteArray section;
    t->GetSectionData(0, section);
    if (section.size() != 3 + 12 + 5 + b.Provider.size() + b.Service.size() + 5) std::abort();
}

void CheckWrite(const ModPageCore::TCommandList& commands, bool sdi)
{
    int video = 0;
    for (const auto& [code, data] : commands) {
        if (data.size() != 1) std::abort();
        const uint8_t byte = static_cast<uint8_t>(data[0]);
        if (code == 0x12F) ++video;
        if (code == 0x149 && (byte < 1 || byte > 3)) std::abort();
        if ((code == 0x145 || code == 0x147) && SourceItem(byte) < 0) std::abort();
        if ((code == 0x146 || code == 0x148) && GainItem(byte) < 0) std::abort();
        for (int s = 0; s < SettingCount; ++s)
            if (s != Multiplex && code == RegisterOf(static_cast<TSetting>(s)) && byte != 0xFF &&
                byte >= ItemsOf(static_cast<TSetting>(s)))
                std::abort();
    }
    if (video != 0 && (sdi || video != 2)) std::abort();
}

void Answers(const std::string& bytes, bool sdi, uint8_t versions)
{
    std::vector<std::string> answers;
    size_t pos = 0;
    while (pos < bytes.size() && answers.size() < 23) {
        const size_t len = static_cast<uint8_t>(bytes[pos++]) % 4;
        answers.push_back(bytes.substr(pos, len));
        pos += len;
    }
    const int32_t previous = pos < bytes.size() ? static_cast<uint8_t>(bytes[pos]) : -1;
    const bool askedVideo = versions & 1, askedMultiplex = versions & 2;
    const TSoftwareGates now = SoftwareGates((versions & 4) ? "1.4000" : (versions & 8) ? "1.3000" : "1.0000");
    const TReadValues v = sdi ? DecodeSDIRead(answers, previous)
                              : DecodeAVRead(answers, previous, askedVideo, askedMultiplex, now);
    if (v.ModuleStatus < -1 || v.ModuleStatus > 255) std::abort();
    TToWrite w;
    for (int s = 0; s < SettingCount; ++s) {
        const auto& x = v.Settings[static_cast<size_t>(s)];
        if (x && !In(*x, s == VideoStd && !now.Secam && !sdi ? 2 : ItemsOf(static_cast<TSetting>(s)))) std::abort();
        w[static_cast<size_t>(s)] = x;
    }
    if (sdi && v.Settings[VideoStd]) std::abort();
    if (!sdi && v.Settings[VideoStd] && (!askedVideo || !now.VideoStdSupported)) std::abort();
    if (!sdi && v.Settings[Multiplex] && (!askedMultiplex || !now.MultiplexSupported)) std::abort();
    for (const auto* c : {&v.Divider, &v.LeftSource, &v.RightSource, &v.LeftGain, &v.RightGain})
        if (*c && (**c < -1 || **c >= DividerItems)) std::abort();
    if (sdi) {
        TSDISettings s{v.Divider, v.LeftSource, v.LeftGain, v.RightSource, v.RightGain};
        w[VideoStd] = 0;
        CheckWrite(SDIWriteCommands(w, s), true);
    } else {
        CheckWrite(AVWriteCommands(w, now.VideoStdSupported, now.MultiplexSupported), false);
    }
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
    const bool sdi = data[0] & 2;
    if (data[0] & 1) Answers(rest, sdi, static_cast<uint8_t>(data[0] >> 2));
    else Block(rest, sdi);
    return 0;
}
