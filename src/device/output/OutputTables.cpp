/*
 * Builds the device's five output PSI/SI families (NIT, SDT, PAT, PMT, CAT) and cuts them into
 * transport packets. The inputs are the operator's Settings, the remap tree of PID filter rows
 * (Tree) and the tables read per input slot and channel (Inputs). MakeTables runs every builder.
 * Each builder passes the OnCheckPIDs check, then clears its family and fills sections. It sets
 * every length field from what the descriptors actually serialise, and seals the result by
 * checking the serialised size before writing the CRC. Failures go out through OnError and views
 * refresh through OnShowTable with a family index. PacketizeOutputTables then walks the built
 * families with one continuity counter per PID.
 */
#include "OutputTables.h"

#include "CodePage.h"
#include "DVB_DescMPEG.h"
#include "DVB_DescNetwork.h"
#include "DVB_DescDVB2.h"
#include "DVB_DescPrivate.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "ISO_639_2.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace OutputTables_Texts {
// SectionError formats sErrCreateSection with the family's name. The NIT fail path appends
// sMldgDecServices and sMldgNITFail. sNoChList is the question put to OnConfirm. The last two are
// reported when a cable entry's value does not fit its BCD field.
std::string sErrCreateSection = "%s: Fehler beim Erzeugen der Section";
std::string sSrvListTooBig = "Die Länge des ServiceList-Descriptors ist zu groß.";
std::string sNorDigTooBig = "Die Länge des NorDig-Descriptors ist zu groß.";
std::string sMldgDecServices = "Verringern Sie die Anzahl von Programmen im Transportstrom";
std::string sMldgNITFail = "NIT kann nicht erstellt werden!";
std::string sNoChList = "Keine NorDigV2 Kanallisten vorhanden!\r\nTrotzdem fortsetzen?";
std::string sInvalidFrequency = "Die Frequenz ist ungültig (0..9999,9999 MHz)!";
std::string sInvalidSymbolRate = "Die Symbolrate ist ungültig (0..999,9999 MSymbol/s)!";
} // namespace OutputTables_Texts

namespace T = OutputTables_Texts;

namespace {

// A row whose ServiceName equals this text is left out of the SDT and the PAT by IsOutputService.
// The PMT and CAT builders only use Passes, so they still take it.
constexpr const char* kUnreferenced = "Unreferenced PIDs";
// Every builder rejects a section whose section_length would exceed this.
constexpr int kMaxSectionLength = 1021; // section_length of every table we write
// 1021 minus the 13 bytes that BuildNIT adds to the loops when it sets section_length.
constexpr int kNITPayload = 1008;       // descriptor and loop bytes of one NIT section
// 1021 minus the 12 fixed bytes that BuildSDT adds to the service loop when it sets
// section_length.
constexpr int kSDTPayload = 1009;       // service loop bytes of one SDT section

// Null rows and Drop rows are out; every other mode counts as passing.
bool Passes(const TPIDFilterData* e) { return e && e->Mode != PIDMode::Drop; }

// The service-ID row's or the PMT/PCR row's remapped value, else fallback.
uint16_t MappedOr(const TPIDFilterData* child, uint16_t fallback)
{
    // Only a Remap child replaces the value; Pass or Shared children leave the fallback.
    return child && child->Mode == PIDMode::Remap ? child->TargetPID : fallback;
}

// Descriptor bytes as the descriptor serialises them; 0 when it cannot.
size_t WrittenSize(const TBasicDescriptor& d)
{
    // Serialises into a scratch buffer only to measure it; a failed GetData reports 0, which
    // LoopSize treats as failure.
    TDynByteArray b;
    return d.GetData(b) ? b.size() : 0;
}

// Sum of the written sizes of a loop; -1 when one descriptor cannot be written.
int LoopSize(const TBasicDescriptorArray& list)
{
    // Null entries are skipped, so they neither add bytes nor fail the loop; one failing
    // descriptor makes the whole loop -1.
    int n = 0;
    for (const auto& d : list) {
        if (!d) continue;
        const size_t s = WrittenSize(*d);
        if (s == 0) return -1;
        n += static_cast<int>(s);
    }
    return n;
}

// True when the section serialises to exactly its section_length (so no length field lies) within the
// limit; then its CRC is set.
bool Seal(TBasicSection& s)
{
    // Checked before serialising so an oversized section is never sealed.
    if (s.section_length > kMaxSectionLength) return false;
    TDynByteArray bytes;
    // The serialised size must match the declared section_length (plus 4) exactly. A length field
    // that disagrees with the content is therefore refused before UpdateCRC can give it a valid
    // CRC.
    if (!s.GetData(bytes) || bytes.size() != size_t(s.section_length) + 4) return false;
    s.UpdateCRC();
    return true;
}

// Numbers every section of the sub-table and seals it; false when one does not seal.
bool SealAll(TBasicTable& t)
{
    // last_section_number is written on every section as count minus one, e.g. three sections all
    // carry 2; the section numbers themselves are whatever AddSection set.
    for (int i = 0; i < t.GetSectionCount(); ++i) {
        TBasicSection* x = t.GetSection(i);
        x->last_section_number = static_cast<uint8_t>(t.GetSectionCount() - 1);
        if (!Seal(*x)) return false;
    }
    return true;
}

// Copies only the flag and reserved bits; the caller sets table_id_extension, version and section
// numbers afterwards.
void CopyHeader(TBasicSection& to, const TBasicSection& from)
{
    to.section_syntax_indicator = from.section_syntax_indicator;
    to.private_indicator = from.private_indicator;
    to.reserved = from.reserved;
    to.reserved2 = from.reserved2;
    to.current_next_indicator = from.current_next_indicator;
}

// The version is masked to its 5-bit field, so a configured 33 is written as 1; the reserved
// fields get all ones.
void LongHeader(TBasicSection& s, uint8_t privateBit, uint16_t ext, int32_t version)
{
    s.section_syntax_indicator = 1;
    s.private_indicator = privateBit;
    s.reserved = 3;
    s.table_id_extension = ext;
    s.reserved2 = 3;
    s.version_number = static_cast<uint8_t>(version & 0x1F);
    s.current_next_indicator = 1;
}

} // namespace

TOutputTables::TOutputTables() = default;

// ---------------------------------------------------------------------------------------------------
// Helpers

uint32_t TOutputTables::ToBCD(double value, int digits)
{
    // Scaling by 10^4 keeps four decimal places as digits. Example: 346.0 gives 3460000, and with
    // 8 digits the result is 0x03460000.
    double r = std::nearbyint(value * 10000.0);
    // The negated comparison also catches NaN, which becomes 0 like a negative value.
    if (!(r >= 0)) r = 0;
    // Anything this large is zeroed so the cast to an integer stays defined.
    uint64_t n = r > 9.9e15 ? 0 : static_cast<uint64_t>(r);
    uint32_t out = 0;
    // Only the lowest `digits` decimal digits are packed, one per nibble; higher digits are
    // dropped silently, which is why BuildNIT runs the Fits checks first.
    for (int i = 0; i < digits && i < 8; ++i, n /= 10) out |= static_cast<uint32_t>(n % 10) << (4 * i);
    return out;
}

namespace {
// `largest` is the largest scaled and rounded value: 99999999 means up to 9999.9999 for 8 digits,
// 9999999 up to 999.9999 for 7. The rounding matches ToBCD, so a value that passes packs without
// loss.
bool FitsDigits(double value, double largest)
{
    const double r = std::nearbyint(value * 10000.0);
    return value >= 0 && r <= largest; // false for NaN as well
}
} // namespace

bool TOutputTables::FrequencyFits(double mhz) { return FitsDigits(mhz, 99999999.0); }

bool TOutputTables::SymbolRateFits(double msymbols) { return FitsDigits(msymbols, 9999999.0); }

// Returns the first child of the kind in Children order; a pid of 0xFFFF matches any PID,
// otherwise the child's effective PID must match.
const TPIDFilterData* TOutputTables::FindChildEntry(uint8_t kind, const TRemapTreeNode* node, uint16_t pid)
{
    if (!node) return nullptr;
    for (const TPIDFilterData* c : node->Children)
        if (c && c->Kind == kind && (pid == 0xFFFF || c->GetEffectivePID() == pid)) return c;
    return nullptr;
}

// Without an OnCheckPIDs handler every builder refuses; a handler result of zero or less lets
// building go on.
bool TOutputTables::CheckPIDs() const { return OnCheckPIDs && OnCheckPIDs() <= 0; }

// With SameVersion set, every family carries Settings.Version instead of its own counter.
int32_t TOutputTables::VersionOf(int32_t own) const { return Settings.SameVersion ? Settings.Version : own; }

const TInputTables* TOutputTables::InputOf(const TPIDFilterData* e) const
{
    // Rows outside slots 0..5, or without tables for their slot and channel, give null, and the
    // builders skip such rows.
    if (!e || e->SlotIndex < 0 || e->SlotIndex > 5) return nullptr;
    const auto it = Inputs.find({e->SlotIndex, e->Channel});
    return it == Inputs.end() ? nullptr : &it->second;
}

bool TOutputTables::IsOutputService(const TPIDFilterData* e) const
{
    // A passing row that is not the unreferenced-PIDs row.
    return Passes(e) && e->ServiceName != kUnreferenced;
}

uint16_t TOutputTables::ProgramNumberOf(const TRemapTreeNode& n) const
{
    // Needs n.Entry to be non-null; the service-ID child's target is used only in Remap mode.
    return MappedOr(FindChildEntry(PIDKind::ServiceId, &n, 0xFFFF), n.Entry->ServiceID);
}

uint16_t TOutputTables::PMTPIDOf(const TRemapTreeNode& n) const
{
    // Same rule as ProgramNumberOf, for the PMT child and the entry's PMTPID.
    return MappedOr(FindChildEntry(PIDKind::PMT, &n, 0xFFFF), n.Entry->PMTPID);
}

void TOutputTables::Error(const std::string& text) const
{
    if (OnError) OnError(text);
}

void TOutputTables::Show(int family) const
{
    if (OnShowTable) OnShowTable(family);
}

bool TOutputTables::SectionError(TSITable& family, const char* name) const
{
    // The whole family is cleared so no half-built table stays for the view or the packetizer.
    family.Clear();
    Error(DFormat(T::sErrCreateSection, std::string(name)));
    // The index matches the Show calls in the builders: 0 NIT, 1 SDT, 2 PAT, 3 PMT, anything else
    // 4 (CAT).
    Show(&family == static_cast<const TSITable*>(&NIT)   ? 0
         : &family == static_cast<const TSITable*>(&SDT) ? 1
         : &family == static_cast<const TSITable*>(&PAT) ? 2
         : &family == static_cast<const TSITable*>(&PMT) ? 3
                                                         : 4);
    // Always false, so builders can return the call directly.
    return false;
}

bool TOutputTables::MakeTables()
{
    // Every builder runs even after an earlier failure, so each family is rebuilt and shown; the
    // results are combined only at the end.
    const bool nit = BuildNIT();
    const bool sdt = BuildSDT();
    const bool pat = BuildPAT();
    const bool pmt = BuildPMT();
    const bool cat = BuildCAT();
    return nit && sdt && pat && pmt && cat;
}

// ---------------------------------------------------------------------------------------------------
// NIT

bool TOutputTables::BuildNIT()
{
    // Unlike the other builders, this one does not require HaveDevice.
    if (!CheckPIDs()) return false;
    NIT.Clear();
    TNITTable* t = NIT.Table(0);
    t->PID = DVB_Const::PID_NIT;
    t->TableId = DVB_Const::TID_NIT_Actual;
    t->Ext = Settings.NetworkID;
    // Each new section gets the network ID as extension and private bit 1; null when the table
    // refuses another section.
    const auto addSection = [&]() -> TNISection* {
        const int i = t->AddSection(DVB_Const::TID_NIT_Actual);
        if (i < 0) return nullptr;
        TNISection* s = t->Section(i);
        LongHeader(*s, 1, Settings.NetworkID, VersionOf(Settings.NITVersion));
        s->reserved_future_use = 0xF;
        s->reserved_future_use2 = 0xF;
        return s;
    };
    // Reports the given first line followed by the two fixed NIT texts, then clears the NIT.
    const auto fail = [&](const std::string& first) {
        Error(DFormat("%s\n\r%s\r\n%s", first, T::sMldgDecServices, T::sMldgNITFail));
        NIT.Clear();
        return false;
    };
    TNISection* s = addSection();
    if (!s) return SectionError(NIT, "NIT");
    auto name = std::make_unique<TNetworkNameDescriptor>();
    // The operator's texts are UTF-8 here; the tables carry them in the 8-bit code page, one byte a
    // character, so the cut at 255 bytes never splits one.
    name->NetworkName = Utf8ToCp1252(Settings.NetworkName).substr(0, 255);
    name->Length = static_cast<uint8_t>(name->NetworkName.size());
    // N is the network-descriptor bytes of the current section and T its transport-loop bytes;
    // together they decide when a new section is needed.
    int N = name->Length + 2, T = 0;
    s->Descriptors.push_back(std::move(name));

    // Static empty fallbacks let null CableDescriptors or ChannelLists behave as empty lists.
    static const std::vector<std::unique_ptr<TCableDescrData>> none;
    static const TChannelLists noLists;
    const auto& entries = CableDescriptors ? *CableDescriptors : none;
    const auto& lists = ChannelLists ? *ChannelLists : noLists;
    for (const auto& e : entries) {
        if (!e) continue;
        // A value beyond the BCD fields would lose its leading digits without a word.
        const bool frequency = FrequencyFits(e->Frequency.ToDouble());
        if (!frequency || !SymbolRateFits(e->SymbolRate.ToDouble())) {
            Error(DFormat("%s (TS-ID 0x%4.4x)\r\n%s", frequency ? T::sInvalidSymbolRate : T::sInvalidFrequency,
                          int64_t(e->TransportStreamId), T::sMldgNITFail));
            NIT.Clear();
            Show(0);
            return false;
        }
        const int n = static_cast<int>(e->Services.size());
        // 13 is the cable delivery descriptor: 11 data bytes plus tag and length.
        int D = 13;
        const bool serviceList = Settings.AddServiceLists && n > 0;
        if (serviceList) {
            // Three bytes per service must fit the one-byte length, so more than 85 services fail.
            // Example: 10 services add 32 and D becomes 45.
            if (3 * n > 255) return fail(T::sSrvListTooBig);
            D += 3 * n + 2;
        }
        // Logical channel descriptor: version 1 one entry per service, version 2 per named list.
        bool nordig = Settings.AddNorDigLCDs && n > 0;
        int L = 0;
        std::vector<const TChListData*> used;
        if (nordig) {
            // Six bytes for the private data specifier descriptor (4 data, 2 header), written
            // whenever NorDig is on.
            D += 6;
            if (Settings.NorDigV1) {
                L = 4 * n;
            } else {
                int M = 0, named = 0;
                // Only lists holding at least one service of this transport stream are counted.
                // Each adds its name bytes (capped at MaxNameBytes) plus 6, and 4 per service it
                // names. Example: lists "A" with 3 services and "BB" with 2 give M = 7 + 8 = 15
                // and L = 15 + 20 = 35. Services whose list ID matches no list are left out.
                for (const auto& g : lists) {
                    if (!g) continue;
                    int count = 0;
                    for (const auto& sv : e->Services)
                        if (sv && sv->ChListId == g->ListId) ++count;
                    if (!count) continue;
                    used.push_back(g.get());
                    M += static_cast<int>(std::min(Utf8ToCp1252(g->Name).size(), TChListData::MaxNameBytes)) + 6;
                    named += count;
                }
                // No matching list: without a handler, or when declined, the NIT is dropped. When
                // confirmed, L stays 0, so no version 2 descriptor is written but the specifier
                // still is.
                if (M == 0) {
                    if (!OnConfirm || !OnConfirm(T::sNoChList)) {
                        NIT.Clear();
                        return false;
                    }
                } else {
                    L = M + 4 * named;
                }
            }
            // L must fit the descriptor's one-byte length; the 2 added is its tag and length.
            if (L > 255) return fail(T::sNorDigTooBig);
            if (L > 0) D += L + 2;
        }
        // The entry needs D plus its 6 fixed bytes. When it does not fit beside what the section
        // holds, a new section starts. The name descriptor stays only in the first, so N drops to
        // 0. An entry too big even alone still moves and later fails the length check.
        if (N + T + D + 6 > kNITPayload) {
            s = addSection();
            if (!s) return SectionError(NIT, "NIT");
            N = 0;
            T = 0;
        }
        auto ts = std::make_unique<TTransportStreamEntry>();
        ts->transport_stream_id = e->TransportStreamId;
        ts->original_network_id = e->NetworkId;
        ts->reserved_future_use = 0xF;
        if (serviceList) {
            auto sl = std::make_unique<TServiceListDescriptor>();
            for (const auto& sv : e->Services) sl->Entries.push_back({sv->ServiceId, sv->ServiceType});
            sl->Length = static_cast<uint8_t>(3 * n);
            ts->Descriptors.push_back(std::move(sl));
        }
        auto cd = std::make_unique<TCableDelivSysDescriptor>();
        cd->Length = 11;
        cd->Frequency = ToBCD(e->Frequency.ToDouble(), 8);
        cd->Reserved = 0xFFF;
        // The FEC fields are 4 bits wide, so higher bits are masked off.
        cd->FECOuter = e->FECOuter & 0x0F;
        cd->Modulation = e->Modulation;
        cd->SymbolRate = ToBCD(e->SymbolRate.ToDouble(), 7);
        cd->FECInner = e->FECInner & 0x0F;
        ts->Descriptors.push_back(std::move(cd));
        if (nordig) {
            auto specifier = std::make_unique<TPrivDataSpecDescriptor>();
            specifier->Length = 4;
            // The specifier is written with this fixed value.
            specifier->Specifier = 0x29;
            ts->Descriptors.push_back(std::move(specifier));
            // The channel number is masked to 14 bits, so 16385 is written as 1.
            const auto channel = [](const TServiceData& sv) {
                TLogicalChannelEntry c;
                c.ServiceId = sv.ServiceId;
                c.VisibleServiceFlag = sv.Visible ? 1 : 0;
                c.Reserved = 1;
                c.LogicalChannelNumber = static_cast<uint16_t>(sv.LogicalChannel & 0x3FFF);
                return c;
            };
            if (Settings.NorDigV1) {
                auto lc = std::make_unique<TLogicalChannelDescriptorV1>();
                for (const auto& sv : e->Services) lc->Entries.push_back(channel(*sv));
                lc->Length = static_cast<uint8_t>(L);
                ts->Descriptors.push_back(std::move(lc));
            } else if (L > 0) {
                auto lc = std::make_unique<TLogicalChannelDescriptorV2>();
                // Lists appear in ChannelLists order, only those found above, each holding its
                // services in the transport stream's order.
                for (const TChListData* g : used) {
                    TChListEntry le;
                    le.ChannelListId = static_cast<uint8_t>(g->ListId);
                    le.ChannelListName = Utf8ToCp1252(g->Name).substr(0, TChListData::MaxNameBytes);
                    le.ChannelListNameLength = static_cast<uint8_t>(le.ChannelListName.size());
                    le.CountryCode = static_cast<uint32_t>(g->CountryCode) & 0xFFFFFF;
                    for (const auto& sv : e->Services)
                        if (sv->ChListId == g->ListId) le.Channels.push_back(channel(*sv));
                    le.DescriptorLength = static_cast<uint8_t>(4 * le.Channels.size());
                    lc->ChannelLists.push_back(std::move(le));
                }
                lc->Length = static_cast<uint8_t>(L);
                ts->Descriptors.push_back(std::move(lc));
            }
        }
        // Cross-checks the size estimate D against what the descriptors really write; any mismatch
        // fails the whole NIT rather than writing a wrong length.
        const int written = LoopSize(ts->Descriptors);
        if (written != D) return SectionError(NIT, "NIT");
        ts->transport_descriptors_length = static_cast<uint16_t>(D);
        s->Entries.push_back(std::move(ts));
        // Six fixed bytes per entry: stream ID, original network ID and the reserved bits with the
        // descriptor length.
        T += D + 6;
    }
    // Lengths of every section from what it holds.
    for (int i = 0; i < t->GetSectionCount(); ++i) {
        TNISection* x = t->Section(i);
        // Recomputed per section from its content, so the N and T running totals only steer the
        // split.
        const int nd = LoopSize(x->Descriptors);
        int tl = 0;
        for (const auto& ts : x->Entries) tl += 6 + ts->transport_descriptors_length;
        // 13 counts the 5 header bytes after section_length, both 2-byte loop lengths and the
        // 4-byte CRC.
        if (nd < 0 || nd > 0xFFF || tl > 0xFFF || nd + tl + 13 > kMaxSectionLength) return SectionError(NIT, "NIT");
        x->network_descriptors_length = static_cast<uint16_t>(nd);
        x->transport_stream_loop_length = static_cast<uint16_t>(tl);
        x->section_length = static_cast<uint16_t>(nd + tl + 13);
    }
    if (!SealAll(*t)) return SectionError(NIT, "NIT");
    Show(0);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// SDT

namespace {

// Searches all sections and returns the first entry with the ID; sections that are not SDT
// sections are skipped.
TServiceDescriptionEntry* FindSDTServiceEntry(const TBasicTable* table, uint16_t serviceId)
{
    if (!table) return nullptr;
    for (int i = 0; i < table->GetSectionCount(); ++i) {
        const auto* s = dynamic_cast<const TSDSection*>(table->GetSection(i));
        if (!s) continue;
        for (const auto& e : s->Entries)
            if (e && e->service_id == serviceId) return e.get();
    }
    return nullptr;
}

} // namespace

bool TOutputTables::BuildSDT()
{
    if (!CheckPIDs() || !HaveDevice) return false;
    SDT.Clear();
    TSDTTable* t = SDT.Table(0);
    t->PID = DVB_Const::PID_SDT;
    t->TableId = DVB_Const::TID_SDT_Actual;
    t->Ext = Settings.TransportStreamID;
    const auto addSection = [&]() -> TSDSection* {
        const int i = t->AddSection(DVB_Const::TID_SDT_Actual);
        if (i < 0) return nullptr;
        TSDSection* s = t->Section(i);
        LongHeader(*s, 1, Settings.TransportStreamID, VersionOf(Settings.SDTVersion));
        s->original_network_id = Settings.NetworkID;
        s->reserved_future_use = 0xFF;
        // 12 is the empty section: 5 header bytes, the original network ID, a reserved byte and
        // the CRC; it grows as entries are added.
        s->section_length = 12;
        return s;
    };
    TSDSection* s = addSection();
    if (!s) return SectionError(SDT, "SDT");
    int U = 0;
    for (const auto& n : Tree) {
        const TPIDFilterData* e = n.Entry;
        if (!IsOutputService(e)) continue;
        const TInputTables* in = InputOf(e);
        // A service is listed only when its input has an SDT with at least one section. If that
        // SDT lacks the service, a fresh entry is built instead.
        if (!in || !in->SDT || in->SDT->GetTableCount() < 1) continue;
        const TBasicTable* inTable = in->SDT->GetTable(0);
        if (!inTable || inTable->GetSectionCount() < 1) continue;
        const TServiceDescriptionEntry* I = FindSDTServiceEntry(inTable, e->ServiceID);
        std::string provider = e->ProviderName, name = e->ServiceName;
        if (e->Mode == PIDMode::Remap) {
            // The input's names are its own bytes; the operator's are text, written in the 8-bit code page.
            if (!e->NewProviderName.empty()) provider = UnescapeHexCodes(Utf8ToCp1252(e->NewProviderName));
            if (!e->NewServiceName.empty()) name = UnescapeHexCodes(Utf8ToCp1252(e->NewServiceName));
        }
        std::unique_ptr<TServiceDescriptionEntry> entry;
        if (I) {
            TDescriptorContext ctx;
            // A service whose input entry cannot be cloned is left out without an error.
            if (!CloneServiceEntry(ctx, I, entry) || !entry) continue;
            for (auto& d : entry->Descriptors) {
                auto* sd = dynamic_cast<TServiceDescriptor*>(d.get());
                if (!sd) continue;
                sd->RawProviderName = provider;
                sd->RawServiceName = name;
                // Only the first service descriptor is renamed. Its length is 3 bytes (type and
                // two name lengths) plus both names and any trailing bytes. Example: "ABC" and
                // "News 24" give 13.
                const size_t len = 3 + provider.size() + name.size() + sd->TrailingBytes.size();
                if (provider.size() > 255 || name.size() > 255 || len > 255) return SectionError(SDT, "SDT");
                sd->ProviderNameLength = static_cast<uint8_t>(provider.size());
                sd->ServiceNameLength = static_cast<uint8_t>(name.size());
                sd->Length = static_cast<uint8_t>(len);
                break;
            }
        } else {
            entry = std::make_unique<TServiceDescriptionEntry>();
            entry->reserved_future_use = 0x3F;
            // A service unknown to the input SDT gets a minimal entry with fixed running status
            // and service type and only the service descriptor.
            entry->running_status = 4;
            auto sd = std::make_unique<TServiceDescriptor>();
            sd->ServiceType = 1;
            const size_t len = 3 + provider.size() + name.size();
            if (len > 255) return SectionError(SDT, "SDT");
            sd->RawProviderName = provider;
            sd->RawServiceName = name;
            sd->ProviderNameLength = static_cast<uint8_t>(provider.size());
            sd->ServiceNameLength = static_cast<uint8_t>(name.size());
            sd->Length = static_cast<uint8_t>(len);
            entry->Descriptors.push_back(std::move(sd));
        }
        const int loop = LoopSize(entry->Descriptors);
        if (loop < 0 || loop > 0xFFF || loop + 5 > kSDTPayload) return SectionError(SDT, "SDT");
        entry->descriptors_loop_length = static_cast<uint16_t>(loop);
        entry->service_id = ProgramNumberOf(n);
        // Five fixed bytes per entry: service ID, flag byte and the status/loop-length field.
        const int Z = loop + 5;
        // Splits at 1009 service bytes per section; section_length then follows as U + 12.
        if (U + Z > kSDTPayload) {
            s = addSection();
            if (!s) return SectionError(SDT, "SDT");
            U = 0;
        }
        s->Entries.push_back(std::move(entry));
        U += Z;
        s->section_length = static_cast<uint16_t>(U + 12);
    }
    if (!SealAll(*t)) return SectionError(SDT, "SDT");
    Show(1);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// PAT

bool TOutputTables::BuildPAT()
{
    if (!CheckPIDs() || !HaveDevice) return false;
    PAT.Clear();
    // An empty tree yields no PAT and no Show call.
    if (Tree.empty()) return false;
    TPATTable* t = PAT.Table(0);
    TPASection* s = nullptr;
    for (const auto& n : Tree) {
        const TPIDFilterData* e = n.Entry;
        if (!IsOutputService(e)) continue;
        const TInputTables* in = InputOf(e);
        if (!in || !in->PAT) continue;
        const TBasicTable* inTable = nullptr;
        // Only an input table on PID 0 with table ID 0 is taken as the input's PAT.
        for (int i = 0; i < in->PAT->GetTableCount() && !inTable; ++i) {
            const TBasicTable* x = in->PAT->GetTable(i);
            if (x && x->PID == 0 && x->TableId == 0) inTable = x;
        }
        if (!inTable || inTable->GetSectionCount() < 1 || !inTable->GetSection(0)) continue;
        // The section is created at the first usable service, with its flags from that input's
        // PAT. If no service qualifies, the family stays empty yet the build still succeeds and is
        // shown.
        if (!s) {
            t->PID = 0;
            t->TableId = 0;
            t->Ext = Settings.TransportStreamID;
            const int i = t->AddSection();
            if (i < 0) return SectionError(PAT, "PAT");
            s = t->Section(i);
            CopyHeader(*s, *inTable->GetSection(0));
            s->table_id_extension = Settings.TransportStreamID;
            s->version_number = static_cast<uint8_t>(VersionOf(Settings.PATVersion) & 0x1F);
            s->section_number = 0;
            s->last_section_number = 0;
            // The NIT link, when wanted, is always the first entry.
            if (Settings.AddNitLink) {
                auto nit = std::make_unique<TProgramAssociationEntry>();
                nit->program_number = 0;
                nit->reserved = 7;
                nit->PID = DVB_Const::PID_NIT;
                s->Entries.push_back(std::move(nit));
            }
        }
        const TProgramAssociationEntry* found = nullptr;
        // The service is looked up by its input service ID across all input PAT sections; services
        // the input PAT does not list are skipped.
        for (int k = 0; k < inTable->GetSectionCount() && !found; ++k) {
            const auto* sec = dynamic_cast<const TPASection*>(inTable->GetSection(k));
            if (!sec) continue;
            for (const auto& pe : sec->Entries)
                if (pe && pe->program_number == e->ServiceID) {
                    found = pe.get();
                    break;
                }
        }
        if (!found) continue;
        std::unique_ptr<TProgramAssociationEntry> copy;
        if (!ClonePATEntry(found, copy) || !copy) continue;
        copy->program_number = ProgramNumberOf(n);
        const TPIDFilterData* pmt = FindChildEntry(PIDKind::PMT, &n, 0xFFFF);
        // The cloned PMT PID is changed only for Remap or Shared PMT children. For Shared,
        // PMTPIDOf yields the entry's own PMTPID, and a 0xFFFF there falls back to the child's
        // effective PID.
        if (pmt && (pmt->Mode == PIDMode::Remap || pmt->Mode == PIDMode::Shared)) {
            const uint16_t q = PMTPIDOf(n);
            copy->PID = q == 0xFFFF ? pmt->GetEffectivePID() : q;
        }
        s->Entries.push_back(std::move(copy));
    }
    if (s) {
        // Four bytes per program plus 9 (5 header bytes and the CRC). Example: three programs and
        // the NIT link give 25.
        const size_t len = 4 * s->Entries.size() + 9;
        if (len > size_t(kMaxSectionLength)) return SectionError(PAT, "PAT");
        s->section_length = static_cast<uint16_t>(len);
        if (!Seal(*s)) return SectionError(PAT, "PAT");
    }
    Show(2);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// PMT

bool TOutputTables::CopyDescriptorLoop(const TRemapTreeNode& n, const TBasicDescriptorArray& from,
                                       TBasicDescriptorArray& to, TDescriptorContext& ctx) const
{
    // Pass 0 copies every non-CA descriptor and pass 1 the CA ones. The output thus holds all CA
    // descriptors after the others whatever the input order.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& d : from) {
            if (!d) continue;
            const auto* ca = dynamic_cast<const TCADescriptor*>(d.get());
            if ((pass == 0) != (ca != nullptr)) continue;
            const TPIDFilterData* ecm = ca ? FindChildEntry(PIDKind::ECM, &n, ca->CAPID) : nullptr;
            // A CA descriptor survives only when the program has an ECM child on its CA PID that
            // is not dropped.
            if (ca && (!ecm || ecm->Mode == PIDMode::Drop)) continue;
            std::unique_ptr<TBasicDescriptor> copy;
            // A failed clone fails the whole loop, and the caller then fails the whole PMT family.
            if (!CloneDescriptor(ctx, d.get(), copy) || !copy) return false;
            // The CA PID is rewritten only when the ECM child has a target, masked to 13 bits.
            if (ca && ecm->TargetPID != 0xFFFF)
                if (auto* c = dynamic_cast<TCADescriptor*>(copy.get())) c->CAPID = ecm->TargetPID & 0x1FFF;
            to.push_back(std::move(copy));
        }
    }
    return true;
}

bool TOutputTables::BuildPMT()
{
    if (!CheckPIDs() || !HaveDevice) return false;
    PMT.Clear();
    for (const auto& n : Tree) {
        const TPIDFilterData* e = n.Entry;
        // Uses Passes rather than IsOutputService, so the unreferenced-PIDs row also gets a PMT
        // when its input has one.
        if (!Passes(e)) continue;
        const TInputTables* in = InputOf(e);
        if (!in || !in->PMT) continue;
        const TPMTTable* inTable = nullptr;
        // The input PMT must sit on the row's PMT PID with the row's service ID as extension; only
        // its section 0 is used.
        for (int i = 0; i < in->PMT->GetTableCount() && !inTable; ++i) {
            const TPMTTable* x = in->PMT->Table(i);
            if (x && x->PID == e->PMTPID && x->Ext == e->ServiceID) inTable = x;
        }
        const TPMSection* inSec = inTable && inTable->GetSectionCount() > 0 ? inTable->Section(0) : nullptr;
        if (!inSec) continue;
        const uint16_t P = ProgramNumberOf(n), Q = PMTPIDOf(n);
        uint16_t R = e->PCRPID;
        if (const TPIDFilterData* pcr = FindChildEntry(PIDKind::PCR, &n, 0xFFFF)) {
            // Remap always takes the PCR target; Shared takes it only when a target is set.
            if (pcr->Mode == PIDMode::Remap || (pcr->Mode == PIDMode::Shared && pcr->TargetPID != 0xFFFF))
                R = pcr->TargetPID;
        }
        // One table per program, on the output PMT PID with the output program number.
        const int ti = PMT.AddProgram(Q, P);
        if (ti < 0) return SectionError(PMT, "PMT");
        TPMTTable* t = PMT.Table(ti);
        t->PID = Q;
        t->TableId = DVB_Const::TID_PMT;
        t->Ext = P;
        const int si = t->AddSection();
        if (si < 0) return SectionError(PMT, "PMT");
        TPMSection* s = t->Section(si);
        CopyHeader(*s, *inSec);
        s->table_id_extension = P;
        s->version_number = static_cast<uint8_t>(VersionOf(Settings.PMTVersion) & 0x1F);
        s->section_number = 0;
        s->last_section_number = 0;
        s->reserved3 = inSec->reserved3;
        s->reserved4 = inSec->reserved4;
        s->PCR_PID = R & 0x1FFF;
        TDescriptorContext ctx;
        if (!CopyDescriptorLoop(n, inSec->Descriptors, s->Descriptors, ctx)) return SectionError(PMT, "PMT");
        // For encoder modules the language settings come from channel 1 of the same slot, whatever
        // the row's channel.
        const bool encoder = e->ModuleName == "MPEG-AV" || e->ModuleName == "MPEG-SD";
        const TInputTables* enc = nullptr;
        if (encoder) {
            const auto it = Inputs.find({e->SlotIndex, 1});
            if (it != Inputs.end() && it->second.AddLanguageCode) enc = &it->second;
        }
        for (const TPIDFilterData* c : n.Children) {
            // Streams appear in Children order; only passing stream children whose PID the input
            // PMT lists are carried.
            if (!c || c->Kind != PIDKind::Stream || c->Mode == PIDMode::Drop) continue;
            const TProgramMapEntry* ie = FindPMTEntryByPID(inTable, c->ESPID);
            if (!ie) continue;
            auto ne = std::make_unique<TProgramMapEntry>();
            ne->stream_type = ie->stream_type;
            ne->reserved = ie->reserved;
            ne->reserved2 = ie->reserved2;
            ne->elementary_PID = ie->elementary_PID;
            // Remap or Shared streams move to their target, or keep ESPID when none is set.
            if (c->Mode == PIDMode::Remap || c->Mode == PIDMode::Shared)
                ne->elementary_PID = (c->TargetPID == 0xFFFF ? c->ESPID : c->TargetPID) & 0x1FFF;
            if (!CopyDescriptorLoop(n, ie->Descriptors, ne->Descriptors, ctx)) return SectionError(PMT, "PMT");
            // Streams of type 3 or 4 get one language descriptor after the copied ones, when the
            // configured row is a valid index into the ISO 639-2 table.
            if (enc && (ne->stream_type == 3 || ne->stream_type == 4) && enc->LanguageRow >= 0 &&
                enc->LanguageRow < ISO639_2Count) {
                auto lang = std::make_unique<TISO639LanguageCodeDescriptor>();
                TLanguageEntry le;
                le.LanguageCode = static_cast<uint32_t>(ISO639CodeToInt(ISO639_2Table[enc->LanguageRow].Code));
                le.AudioType = static_cast<uint8_t>(enc->AudioType);
                lang->Entries.push_back(le);
                lang->Length = 4;
                ne->Descriptors.push_back(std::move(lang));
            }
            const int es = LoopSize(ne->Descriptors);
            // ES_info_length and program_info_length are 10-bit fields, hence the 0x3FF limit.
            if (es < 0 || es > 0x3FF) return SectionError(PMT, "PMT");
            ne->ES_info_length = static_cast<uint16_t>(es);
            s->Entries.push_back(std::move(ne));
        }
        const int pi = LoopSize(s->Descriptors);
        if (pi < 0 || pi > 0x3FF) return SectionError(PMT, "PMT");
        s->program_info_length = static_cast<uint16_t>(pi);
        // 9 is the header bytes after section_length plus the PCR PID and program_info_length, 4
        // the CRC, 5 per stream. Example: pi 6 and streams with 0 and 6 bytes give 19 + 5 + 11 =
        // 35.
        int len = pi + 9 + 4;
        for (const auto& ne : s->Entries) len += 5 + ne->ES_info_length;
        if (len > kMaxSectionLength) return SectionError(PMT, "PMT");
        s->section_length = static_cast<uint16_t>(len);
        if (!Seal(*s)) return SectionError(PMT, "PMT");
    }
    Show(3);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// CAT

bool TOutputTables::BuildCAT()
{
    if (!CheckPIDs() || !HaveDevice) return false;
    CAT.Clear();
    TCATTable* t = CAT.Table(0);
    t->PID = DVB_Const::PID_CAT;
    t->TableId = DVB_Const::TID_CAT;
    // The CAT's extension carries all ones and the section has private bit 0.
    t->Ext = 0xFFFF;
    const int si = t->AddSection(DVB_Const::TID_CAT);
    if (si < 0) return SectionError(CAT, "CAT");
    TCASection* s = t->Section(si);
    LongHeader(*s, 0, 0xFFFF, VersionOf(Settings.CATVersion));
    s->section_number = 0;
    s->last_section_number = 0;
    // Every EMM child of each passing row adds a descriptor. The same EMM PID under two services
    // is therefore written twice.
    for (const auto& n : Tree) {
        const TPIDFilterData* e = n.Entry;
        if (!Passes(e)) continue;
        const TInputTables* in = InputOf(e);
        const TCATTable* inCat = nullptr;
        if (in && in->CAT)
            for (int i = 0; i < in->CAT->GetTableCount() && !inCat; ++i) {
                const TCATTable* x = in->CAT->Table(i);
                if (x && x->PID == DVB_Const::PID_CAT && x->TableId == DVB_Const::TID_CAT) inCat = x;
            }
        for (const TPIDFilterData* c : n.Children) {
            // Shared EMM children are not carried, only Pass and Remap ones.
            if (!c || c->Kind != PIDKind::EMM || (c->Mode != PIDMode::Pass && c->Mode != PIDMode::Remap)) continue;
            auto ca = std::make_unique<TCADescriptor>();
            ca->CASystemId = c->CASystemID;
            ca->Reserved = 7;
            ca->CAPID = (c->Mode == PIDMode::Remap ? c->TargetPID : c->ESPID) & 0x1FFF;
            // The private bytes of the input's CA descriptor for that system and PID follow.
            for (int k = 0; inCat && k < inCat->GetSectionCount(); ++k) {
                const TCASection* is = inCat->Section(k);
                if (!is) continue;
                const TCADescriptor* found = nullptr;
                for (const auto& d : is->Descriptors) {
                    const auto* x = dynamic_cast<const TCADescriptor*>(d.get());
                    if (x && x->CASystemId == c->CASystemID && x->CAPID == c->ESPID) {
                        found = x;
                        break;
                    }
                }
                if (!found) continue;
                ca->PrivateDataBytes = found->PrivateDataBytes;
                break;
            }
            // The cap keeps 4 + private bytes within the one-byte descriptor length: 4 + 251 =
            // 255.
            if (ca->PrivateDataBytes.size() > 251) ca->PrivateDataBytes.resize(251);
            ca->Length = static_cast<uint8_t>(4 + ca->PrivateDataBytes.size());
            s->Descriptors.push_back(std::move(ca));
        }
    }
    const int k = LoopSize(s->Descriptors);
    if (k < 0 || k + 9 > kMaxSectionLength) return SectionError(CAT, "CAT");
    // 9 is the 5 header bytes after section_length plus the CRC.
    s->section_length = static_cast<uint16_t>(k + 9);
    if (!Seal(*s)) return SectionError(CAT, "CAT");
    Show(4);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Packets

size_t PacketizeOutputTables(const TOutputTables& tables, std::vector<std::string>& packets)
{
    packets.clear();
    // PMTs that share a PID share one counter, so their packets continue one sequence.
    std::map<uint16_t, uint8_t> last; // continuity counter of each PID's last packet (15: none yet)
    // Packets come out in this family order: PAT, CAT, NIT, SDT, then every PMT.
    for (const TSITable* f : {static_cast<const TSITable*>(&tables.PAT), static_cast<const TSITable*>(&tables.CAT),
                              static_cast<const TSITable*>(&tables.NIT), static_cast<const TSITable*>(&tables.SDT),
                              static_cast<const TSITable*>(&tables.PMT)})
        for (int t = 0; t < f->GetTableCount(); ++t) {
            const TBasicTable* table = f->GetTable(t);
            for (int s = 0; s < table->GetSectionCount(); ++s) {
                TDynByteArray b;
                // A section that cannot be serialised is left out without a packet.
                if (!table->GetSection(s)->GetData(b)) continue;
                uint8_t& cc = last.try_emplace(table->PID, 15).first->second;
                // PacketizeSection appends the section's packets and returns the counter after
                // them, which the next section on that PID continues from.
                cc = PacketizeSection(table, b, cc, &packets);
            }
        }
    // The count of packets written, 0 when no family holds a section.
    return packets.size();
}

// ---------------------------------------------------------------------------------------------------
// Names

std::string UnescapeHexCodes(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("[0x", pos);
        if (open == std::string::npos) break;
        const size_t close = text.find(']', open + 3);
        // Example: "A[0x41" has no closing bracket and is returned unchanged.
        if (close == std::string::npos) break; // no closing bracket: the rest stays as it stands
        out.append(text, pos, open - pos);
        const std::string digits = text.substr(open + 3, close - open - 3);
        // Empty digits, as in "[0x]", or any non-hex character make the bracket ordinary text.
        const bool hex = !digits.empty() && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        if (hex) {
            unsigned value = 0;
            for (char ch : digits) {
                // OR-ing 0x20 lowercases letters, so "[0xaB]" and "[0xAB]" both give byte 0xAB.
                const int d = ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10;
                // Example: "[0x1FF]" keeps the low byte 0xFF.
                value = ((value << 4) | static_cast<unsigned>(d)) & 0xFF; // long runs: the low 8 bits
            }
            out.push_back(static_cast<char>(value));
            pos = close + 1;
        } else {
            // For "[0xZZ]" only "[0x" is consumed here; "ZZ]" is copied by a later step.
            out.append(text, open, 3); // not an escape: keep "[0x" and look on after it
            pos = open + 3;
        }
    }
    out.append(text, pos, std::string::npos);
    return out;
}
