/*
 * Turns encoder settings into register commands and back, keeping the answer indexes of each read
 * list in step with the decoders. CommonReads lays out the shared fourteen reads (three
 * version-style registers, status, ten settings), and AVReadCommands/SDIReadCommands append their
 * extras; DecodeAVRead/DecodeSDIRead walk the answers by the same positions, so the order in the
 * command lists and the index arithmetic in the decoders must change together. Writes go through
 * AddChoice/AddMultiplex, which turn an out-of-range item into 0xFF or into no command.
 * BuildOwnSDT assembles a one-service SDT from the PAT identity and two names, and the block
 * functions read and write the configuration fields in one fixed order.
 */
#include "EncoderPageCore.h"

#include "DVB_Const.h"
#include "DVB_DescNetwork.h"
#include "DVB_PAT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "Stream.h"

#include <cctype>

using namespace ModPageCore;

namespace EncoderPageCore {

namespace {

constexpr uint16_t kRegStatus = 0x010, kRegClock = 0x142, kRegInput = 0x143, kRegDivider = 0x144,
                   kRegLeftSource = 0x145, kRegLeftGain = 0x146, kRegRightSource = 0x147, kRegRightGain = 0x148;

// Register and item count of one setting; kSettings is indexed by TSetting, so its rows must
// follow the enum's order.
struct TSettingInfo {
    uint16_t Register;
    int Items;
};
constexpr TSettingInfo kSettings[SettingCount] = {
    {0x12F, 3}, {0x149, 3}, {0x120, 2}, {0x121, 5}, {0x122, 4}, {0x12A, 2},
    {0x123, 4}, {0x12C, 4}, {0x12D, 3}, {0x12B, 3}, {0x128, 2}, {0x129, 4},
};
// The ten settings every encoder reads and writes, in the module's order (after the common four).
constexpr TSetting kCommon[] = {BitrateMode, CBRRate, VBRRange, AudioSignal, AudioBitrate,
                                AudioMode,   Sampling, Emphasis, TestPicture, GOP};
constexpr size_t kFirstSetting = 4; // answer index of the first of them

constexpr uint8_t kGainCodes[GainItems] = {0x88, 0x84, 0x82, 0x01, 0x02, 0x04, 0x08};

// Maps a raw index to an item, or -1; taking int64_t lets MultiplexOf pass byte - 1 without
// wrapping, so byte 0 gives -1 instead of 255.
int ItemOrNone(int64_t index, int items) { return index >= 0 && index < items ? static_cast<int>(index) : -1; }

std::string Byte(uint8_t b) { return std::string(1, static_cast<char>(b)); }

// The one byte of an answer, when it has exactly one.
std::optional<uint8_t> OneByte(const std::vector<std::string>& answers, size_t i)
{
    // A missing answer, for example from a short reply list, is no value rather than an error.
    if (i >= answers.size()) return std::nullopt;
    return AnswerByte(answers[i], 1, 0);
}

// A number of up to `digits` leading characters, when they all are digits.
std::optional<int> Digits(const std::string& text, size_t digits)
{
    if (text.empty()) return std::nullopt;
    int v = 0;
    // Only the first `digits` characters are checked and later ones ignored: Digits("12x", 2)
    // gives 12, Digits("1x", 2) gives none.
    for (size_t i = 0; i < text.size() && i < digits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Status, then the ten settings: the part both encoders read alike.
TReadValues DecodeCommon(const std::vector<std::string>& answers, int32_t previousStatus)
{
    TReadValues v;
    // Answer 3 is the status register, after the answers of 0x000, 0x001 and 0x004, which are not
    // decoded here.
    v.ModuleStatus = StatusOfAnswer(answers.size() > 3 ? answers[3] : std::string(), previousStatus);
    for (size_t k = 0; k < std::size(kCommon); ++k)
        if (auto b = OneByte(answers, kFirstSetting + k)) v.Settings[kCommon[k]] = ItemOrNone(*b, ItemsOf(kCommon[k]));
    return v;
}

std::optional<int32_t> MultiplexOf(const std::vector<std::string>& answers, size_t i)
{
    // The register holds item + 1, so byte 1 is item 0 and byte 0 is -1.
    if (auto b = OneByte(answers, i)) return ItemOrNone(int64_t{*b} - 1, ItemsOf(Multiplex));
    return std::nullopt;
}

TCommandList CommonReads()
{
    TCommandList list;
    // The order here fixes the answer indexes that DecodeCommon relies on, status at 3 and
    // settings from kFirstSetting.
    for (uint16_t r : {uint16_t{0x000}, uint16_t{0x001}, uint16_t{0x004}, kRegStatus}) list.push_back({r, {}});
    for (TSetting s : kCommon) list.push_back({RegisterOf(s), {}});
    return list;
}

// A setting's byte: its item, 0xFF without a choice (an index outside the items is none).
void AddChoice(TCommandList& list, TSetting s, const std::optional<int32_t>& index)
{
    if (!index) return;
    // A negative or too large index goes out as 0xFF, for example index 7 for a 3-item setting.
    const int item = ItemOrNone(*index, ItemsOf(s));
    list.push_back({RegisterOf(s), Byte(item < 0 ? 0xFF : static_cast<uint8_t>(item))});
}

void AddCommonWrites(TCommandList& list, const TToWrite& w)
{
    for (TSetting s : kCommon) AddChoice(list, s, w[s]);
}

// "Encodieren" as item + 1; without a choice nothing names it, so nothing goes out.
void AddMultiplex(TCommandList& list, const std::optional<int32_t>& index)
{
    if (!index) return;
    const int item = ItemOrNone(*index, ItemsOf(Multiplex));
    // Unlike AddChoice, an index outside the items sends nothing, since 0xFF + 1 would wrap to 0.
    if (item >= 0) list.push_back({RegisterOf(Multiplex), Byte(static_cast<uint8_t>(item + 1))});
}

bool IsByte(int32_t v) { return v >= 0 && v <= 0xFF; }

} // namespace

uint16_t RegisterOf(TSetting s) { return kSettings[s].Register; }
int ItemsOf(TSetting s) { return kSettings[s].Items; }

bool BitrateEnabled(const std::string& hardwareVersion)
{
    const auto major = Digits(hardwareVersion, 1);
    // "2.1" gives 2 and enables the lists, "1.0" gives 1; an empty or non-digit first character
    // counts as 1 and disables them.
    return major.value_or(1) != 1;
}

TSoftwareGates SoftwareGates(const std::string& text)
{
    const size_t dot = text.find('.');
    int major = 1;
    std::string minorText = text;
    if (dot != std::string::npos) {
        // A dot at position 0, as in ".30", leaves an empty major text, which falls back to 1.
        major = Digits(text.substr(0, dot), dot).value_or(1);
        minorText = text.substr(dot + 1);
    }
    const int minor = minorText.size() >= 2 ? Digits(minorText, 2).value_or(0) : Digits(minorText, 2).value_or(0);
    TSoftwareGates g;
    // "1.35" gives minor 35: video standard on (above 29), multiplex off (not above 39). "1.5"
    // gives minor 5, not 50, so both stay off.
    g.VideoStdSupported = major > 1 || (major == 1 && minor > 29);
    g.MultiplexSupported = major > 1 || (major == 1 && minor > 39);
    g.Secam = g.MultiplexSupported;
    return g;
}

int StatusLEDState(int32_t status) { return status == 0x30 ? 1 : status == 0x31 ? 7 : 6; }

TCommandList AVReadCommands(bool videoStd, bool multiplex)
{
    TCommandList list = CommonReads();
    // The two extras come after the fourteen common reads, video standard first, which
    // DecodeAVRead mirrors.
    if (videoStd) list.push_back({RegisterOf(VideoStd), {}});
    if (multiplex) list.push_back({RegisterOf(Multiplex), {}});
    return list;
}

TCommandList SDIReadCommands()
{
    TCommandList list = CommonReads();
    for (uint16_t r : {RegisterOf(VideoStd), RegisterOf(Multiplex), kRegClock, kRegInput, kRegDivider,
                       kRegLeftSource, kRegLeftGain, kRegRightSource, kRegRightGain})
        list.push_back({r, {}});
    return list;
}

TReadValues DecodeAVRead(const std::vector<std::string>& answers, int32_t previousStatus, bool askedVideo,
                         bool askedMultiplex, const TSoftwareGates& now)
{
    TReadValues v = DecodeCommon(answers, previousStatus);
    // Extras start at answer 14.
    size_t next = kFirstSetting + std::size(kCommon);
    if (askedVideo) {
        // The answer is taken only when the versions just read still allow the register; with
        // SECAM offered the video standard has 3 items, else 2.
        if (auto b = OneByte(answers, next); b && now.VideoStdSupported)
            v.Settings[VideoStd] = ItemOrNone(*b, now.Secam ? 3 : 2);
        // The index advances even when the answer is dropped, so the multiplex answer is found at
        // 15 whenever the video standard was asked for.
        ++next;
    }
    if (askedMultiplex && now.MultiplexSupported) v.Settings[Multiplex] = MultiplexOf(answers, next);
    return v;
}

TReadValues DecodeSDIRead(const std::vector<std::string>& answers, int32_t previousStatus)
{
    TReadValues v = DecodeCommon(answers, previousStatus);
    // Answer 14 (the video standard) is skipped: multiplex is 15, clock 16, input 17, divider 18,
    // then left source, left gain, right source and right gain at 19 to 22.
    size_t i = kFirstSetting + std::size(kCommon) + 1; // the video standard's answer is not used
    v.Settings[Multiplex] = MultiplexOf(answers, i++);
    if (auto b = OneByte(answers, i++)) v.ClockStatus = *b;
    if (auto b = OneByte(answers, i++)) v.InputStatus = *b;
    if (auto b = OneByte(answers, i++)) v.Divider = ItemOrNone(*b, DividerItems);
    if (auto b = OneByte(answers, i++)) v.LeftSource = SourceItem(*b);
    if (auto b = OneByte(answers, i++)) v.LeftGain = GainItem(*b);
    if (auto b = OneByte(answers, i++)) v.RightSource = SourceItem(*b);
    if (auto b = OneByte(answers, i++)) v.RightGain = GainItem(*b);
    return v;
}

TCommandList AVWriteCommands(const TToWrite& w, bool videoStdSupported, bool multiplexSupported)
{
    TCommandList list;
    if (videoStdSupported) AddChoice(list, VideoStd, w[VideoStd]);
    AddCommonWrites(list, w);
    if (videoStdSupported) AddChoice(list, VideoStd, w[VideoStd]);
    if (multiplexSupported) AddMultiplex(list, w[Multiplex]);
    return list;
}

TCommandList SDIWriteCommands(const TToWrite& w, const TSDISettings& sdi)
{
    TCommandList list;
    AddCommonWrites(list, w);
    AddMultiplex(list, w[Multiplex]);
    // A divider outside 0..15 is written as 0xFF.
    if (sdi.Divider) {
        const int item = ItemOrNone(*sdi.Divider, DividerItems);
        list.push_back({kRegDivider, Byte(item < 0 ? 0xFF : static_cast<uint8_t>(item))});
    }
    auto source = [&](uint16_t reg, const std::optional<int32_t>& item) {
        if (!item) return;
        // A source item with no code, for example 14 or -1, sends nothing for that register.
        if (auto code = SourceCode(*item)) list.push_back({reg, Byte(*code)});
    };
    auto gain = [&](uint16_t reg, const std::optional<int32_t>& item) {
        if (item) list.push_back({reg, Byte(GainCode(*item))});
    };
    source(kRegLeftSource, sdi.LeftSource);
    gain(kRegLeftGain, sdi.LeftGain);
    source(kRegRightSource, sdi.RightSource);
    gain(kRegRightGain, sdi.RightGain);
    return list;
}

std::optional<uint8_t> SourceCode(int item)
{
    if (item == 0) return uint8_t{0x00};
    if (item == 1) return uint8_t{0x40};
    // Digital groups run from item 2 (0x80) to item 13 (0x8B).
    if (item >= 2 && item < SourceItems) return static_cast<uint8_t>(0x80 + item - 2);
    return std::nullopt;
}

int SourceItem(uint8_t code)
{
    if (code == 0x00) return 0;
    if (code == 0x40) return 1;
    // Inverse of SourceCode: 0x85 gives item 7.
    if (code >= 0x80 && code <= 0x8B) return code - 0x80 + 2;
    return -1;
}

uint8_t GainCode(int item) { return item >= 0 && item < GainItems ? kGainCodes[item] : uint8_t{0x01}; }

int GainItem(uint8_t code)
{
    // Linear search over the code table; the first matching position is the item.
    for (int i = 0; i < GainItems; ++i)
        if (kGainCodes[i] == code) return i;
    return -1;
}

bool NamesFit(const std::string& provider, const std::string& service)
{
    return provider.size() + service.size() <= MaxNamesLength;
}

TServiceIdentity IdentityOf(const TPAT& pat)
{
    TServiceIdentity id;
    // Only the first table's first section is examined; when it has entries but none with a
    // non-zero programme number, the transport stream id is taken and the service id keeps its
    // default of 1.
    const TPATTable* table = pat.GetTableCount() > 0 ? pat.Table(0) : nullptr;
    const TPASection* section = table && table->GetSectionCount() > 0 ? table->Section(0) : nullptr;
    if (!section || section->Entries.empty()) return id;
    id.TransportStreamId = section->table_id_extension;
    for (const auto& e : section->Entries)
        if (e && e->program_number != 0) {
            id.ServiceId = e->program_number;
            break;
        }
    return id;
}

bool BuildOwnSDT(TSDT& sdt, const TServiceIdentity& id, uint8_t serviceType, const std::string& provider,
                 const std::string& service)
{
    // Clearing before the name check means a false return leaves the SDT family empty rather than
    // holding an older table.
    sdt.ClearTable(-1);
    sdt.Clear();
    if (!NamesFit(provider, service)) return false;
    // Descriptor size: the two name texts plus five bytes (tag, length, service type and the two
    // name-length bytes). Provider 3 and service 4 characters give d = 12 and a descriptor Length
    // of 10; the 252-character limit keeps Length at most 255.
    const auto d = static_cast<uint16_t>(provider.size() + service.size() + 5);

    TSDTTable* table = sdt.Table(0);
    table->PID = DVB_Const::PID_SDT;
    table->TableId = DVB_Const::TID_SDT_Actual;
    table->Ext = id.TransportStreamId;
    TSDSection section;
    section.table_id = DVB_Const::TID_SDT_Actual;
    section.section_syntax_indicator = 1;
    section.table_id_extension = id.TransportStreamId;
    section.version_number = 1; // the builder writes the next version
    section.current_next_indicator = 1;
    section.original_network_id = 0x0001;

    TSDEntryArr entries;
    auto entry = std::make_unique<TServiceDescriptionEntry>();
    entry->service_id = id.ServiceId;
    entry->descriptors_loop_length = d;
    auto descriptor = std::make_unique<TServiceDescriptor>();
    descriptor->Length = static_cast<uint8_t>(d - 2);
    descriptor->ServiceType = serviceType;
    descriptor->ProviderNameLength = static_cast<uint8_t>(provider.size());
    descriptor->RawProviderName = provider;
    descriptor->ServiceNameLength = static_cast<uint8_t>(service.size());
    descriptor->RawServiceName = service;
    entry->Descriptors.push_back(std::move(descriptor));
    entries.push_back(std::move(entry));

    TSecInfoArr infos;
    if (!SplitServicesIntoSections(entries, false, infos)) return false;
    std::vector<std::string> packets;
    // The continuity value returned for each section is passed into the next one, so packets of
    // several sections continue one sequence.
    uint8_t cc = 255;
    for (const TSecInfo& info : infos) {
        TDynByteArray bytes;
        BuildSDTSection(&section, entries, info, bytes);
        if (bytes.empty()) return false;
        cc = PacketizeSection(table, bytes, cc, &packets);
    }
    TRPageInfoArr pages;
    const int p = AddPage(table->Ident(), pages);
    if (p < 0) return false;
    TRPageInfo& page = *pages[static_cast<size_t>(p)];
    // Every section the split produced is marked present so the page counts as complete before it
    // is loaded into the SDT.
    page.SetSectionCount(static_cast<int32_t>(infos.size()));
    for (int32_t i = 0; i < page.SectionCount; ++i) page.SetSectionPresent(i, true);
    page.Packets = std::move(packets);
    return sdt.LoadFromPages(pages);
}

bool ReadBlock(TStream* stream, TBlock& b)
{
    TBlockReader r(stream);
    // The field order must match WriteBlock exactly.
    r.Str(b.Serial).Int(b.ModuleStatus);
    bool choices = true;
    // Every field is read even after a bad value, so the reader still consumes the whole block;
    // validity is collected and checked once at the end.
    for (int s = 0; s < SettingCount; ++s) {
        r.Int(b.Settings[static_cast<size_t>(s)]);
        choices = choices && IsChoice(b.Settings[static_cast<size_t>(s)], ItemsOf(static_cast<TSetting>(s)));
    }
    r.Str(b.Provider).Str(b.Service);
    return r.Check(IsModuleStatus(b.ModuleStatus) && choices && NamesFit(b.Provider, b.Service)).Ok();
}

bool WriteBlock(TStream* stream, const TBlock& b)
{
    TBlockWriter w(stream);
    w.Str(b.Serial).Int(b.ModuleStatus);
    for (int32_t v : b.Settings) w.Int(v);
    return w.Str(b.Provider).Str(b.Service).Ok();
}

bool ReadSDIBlock(TStream* stream, TSDIBlock& b)
{
    TBlockReader r(stream);
    // Same field order as WriteSDIBlock; the clock and input status must be 0..255, and the other
    // fields must each be a choice within their list.
    r.Int(b.ClockStatus).Int(b.InputStatus).Int(b.Divider).Int(b.LeftSource).Int(b.LeftGain).Int(b.RightSource);
    r.Int(b.RightGain);
    return r.Check(IsByte(b.ClockStatus) && IsByte(b.InputStatus) && IsChoice(b.Divider, DividerItems) &&
                   IsChoice(b.LeftSource, SourceItems) && IsChoice(b.LeftGain, GainItems) &&
                   IsChoice(b.RightSource, SourceItems) && IsChoice(b.RightGain, GainItems))
        .Ok();
}

bool WriteSDIBlock(TStream* stream, const TSDIBlock& b)
{
    TBlockWriter w(stream);
    w.Int(b.ClockStatus).Int(b.InputStatus).Int(b.Divider).Int(b.LeftSource).Int(b.LeftGain).Int(b.RightSource);
    return w.Int(b.RightGain).Ok();
}

} // namespace EncoderPageCore
