/*
 * Computes the data behind an input module's property page: the signal and sample-size checks,
 * PSI/SI analysis of a captured packet list, the two-level service tree (services with their PID
 * children), the flat per-PID rate list, the operator's selection with its routing and rate sum,
 * the page's block in the configuration stream and the TV service list. AnalyseTables fills a
 * TTableSet, and BuildServiceTree reads it. BuildDataRateTree must run after BuildServiceTree,
 * because it looks services up in the tree and appends an extra root for PIDs that no table names.
 * TServiceSelector works on that tree: it routes each ticked PID through the remux's remapper and
 * keeps Remux->RateSum in step. WriteInputPageBlock and ReadInputPageBlock mirror each other part
 * for part.
 */
#include "InputPageCore.h"

#include "DVB_DescMPEG.h"
#include "DVB_DescNetwork.h"
#include "DVB_Utils.h"
#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "NAVO_CoreLib.h"
#include "Remux.h"
#include "Stream.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace InputPageCore {

// True when the module counts as receiving. Kind 3 always does, MPEG-AV and MPEG-SD only for
// status 0x30 or 0x31, and DVB-ASI at target address 17 always does. A negative status never does.
bool HasInputSignal(int kind, const std::string& moduleType, int targetAddress, int channel, int32_t moduleStatus)
{
    if (kind == 3) return true;
    if (moduleType == "MPEG-AV" || moduleType == "MPEG-SD") return moduleStatus == 0x30 || moduleStatus == 0x31;
    if (moduleType == "DVB-ASI" && targetAddress == 17) return true;
    if (moduleStatus < 0) return false;
    // The status must hold both 0x30 bits and none of the channel's other bits. For channel 1,
    // status 0x30 gives (0x31 & 0x30) = 0x30, so true, while status 0x31 gives 0x31, so false.
    return ((channel | 0x30) & moduleStatus) == 0x30;
}

// Size hint in whole MB for replaying a file. It is 10 when the name is empty, the path is not a
// regular file or its size can't be read. Otherwise the byte size is divided by 1,048,576, scaled
// by the fixed factor and truncated: 10,485,760 bytes gives 10 × 0.978… = 9.78, so 9.
int EstimateSampleSizeMB(const std::string& fileName)
{
    std::error_code ec;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return 10;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (ec) return 10;
    return static_cast<int>(std::trunc(static_cast<double>(size) / 1048576.0 * 0.9780821917808219178));
}

// Clears only the families whose mask bit is set, so a partial analysis keeps the others.
void TTableSet::Clear(int tableMask)
{
    if (tableMask & MaskNIT) NIT.Clear();
    if (tableMask & MaskSDT) SDT.Clear();
    if (tableMask & MaskPAT) PAT.Clear();
    if (tableMask & MaskPMT) PMT.Clear();
    if (tableMask & MaskCAT) CAT.Clear();
}

// Re-parses the families selected by tableMask, sets each one's lamp and returns the overall
// status. It returns 1 when every parsed family is complete, 7 when NIT, SDT or CAT failed, and 6
// when PAT or PMT failed. A family outside the mask keeps its lamp and counts as fine. onFamily
// sees each family right after loading, whether or not the load succeeded.
int AnalyseTables(const TTSPacketList& packets, int tableMask, TTableSet& t, TTableLamps& lamps,
                  const std::function<void(TSITable&)>& onFamily)
{
    TRPageInfoArr pages;
    // Each family is emptied before loading, so nothing from an earlier sample stays in it.
    auto parse = [&](TSITable& family) {
        family.Clear();
        const bool ok = family.LoadFromPages(pages);
        if (onFamily) onFamily(family);
        return ok;
    };
    bool nitOk = true, sdtOk = true, patOk = true, pmtOk = true, catOk = true;
    if (tableMask & MaskNIT) {
        // Actual (0x40) and other (0x41) network sub-tables on PID 0x0010 go into separate flags,
        // so the second collection runs even when the first fails.
        const bool a = CollectTablePages(packets, pages, 0x0010, 0xFFFF, 0x40);
        const bool o = CollectTablePages(packets, pages, 0x0010, 0xFFFF, 0x41);
        const bool p = parse(t.NIT);
        nitOk = a && o && p;
        lamps.NIT = nitOk ? 1 : 7;
    }
    if (tableMask & MaskSDT) {
        const bool a = CollectTablePages(packets, pages, 0x0011, 0xFFFF, 0x42);
        const bool o = CollectTablePages(packets, pages, 0x0011, 0xFFFF, 0x46);
        const bool p = parse(t.SDT);
        sdtOk = a && o && p;
        // Unlike the NIT, an SDT that parsed but had incomplete pages gets 7, and a failed parse
        // gets 6.
        lamps.SDT = sdtOk ? 1 : (p ? 7 : 6);
    }
    if (tableMask & MaskPAT) {
        const bool c = CollectTablePages(packets, pages, 0x0000, 0xFFFF, 0x00);
        const bool p = parse(t.PAT);
        patOk = c && p;
        lamps.PAT = patOk ? 1 : 6;
    }
    if (tableMask & MaskPMT) {
        // The PMT needs the PAT's program list, so without a good PAT it stays failed with lamp 6
        // and is not parsed.
        pmtOk = false;
        lamps.PMT = 6;
        if (patOk) {
            TTableIdentArr idents;
            // Collects one PMT per PAT program entry, on that entry's PID with the program number
            // as extension. Every one is tried even after one fails.
            GetPMTIdents(&t.PAT, idents);
            bool all = true;
            for (const TTableIdent& id : idents)
                if (!CollectTablePages(packets, pages, id.PID, id.Ext, 0x02)) all = false;
            const bool p = parse(t.PMT);
            pmtOk = all && p;
            lamps.PMT = pmtOk ? 1 : 6;
        }
    }
    if (tableMask & MaskCAT) {
        const bool c = CollectTablePages(packets, pages, 0x0001, 0xFFFF, 0x01);
        const bool p = parse(t.CAT);
        catOk = c && p;
        lamps.CAT = catOk ? 1 : 7;
    }
    // The 6 test comes last so that a PAT or PMT failure overrides a NIT, SDT or CAT one.
    int result = 1;
    if (!nitOk || !sdtOk || !catOk) result = 7;
    if (!patOk || !pmtOk) result = 6;
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Service tree

void TServiceTree::ForEachPIDNode(const std::function<void(TServiceNode&)>& fn) const
{
    // Visits only the PID nodes on the second level, never the service roots.
    for (const auto& r : Roots)
        for (const auto& c : r->Children) fn(*c);
}

// Rate of one PID from the statistics; a negative rate and an absent PID both give 0. The binary
// search only works for a list sorted by PID. When it misses, a linear scan covers lists in any
// order.
double RateOf(const TPIDRateList& stats, uint16_t pid)
{
    auto it = std::lower_bound(stats.begin(), stats.end(), pid,
                               [](const TPIDRateRec& r, uint16_t p) { return r.PID < p; });
    if (it != stats.end() && it->PID == pid) return it->Rate < 0 ? 0.0 : it->Rate;
    for (const TPIDRateRec& r : stats) // unsorted lists too
        if (r.PID == pid) return r.Rate < 0 ? 0.0 : r.Rate;
    return 0.0;
}

// Keeps only printable code units: C0 controls below 0x20 and the C1 range 0x80–0x9F are dropped.
// For example, 'A', 0x86, 'B' becomes "AB".
std::u16string StripControl(const std::u16string& s)
{
    std::u16string out;
    for (char16_t c : s)
        if (c >= 0x20 && !(c >= 0x80 && c <= 0x9F)) out.push_back(c);
    return out;
}

// Encodes UTF-16 as UTF-8. A high surrogate followed by a low one becomes one code point: D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes. An unpaired
// surrogate is encoded on its own as three bytes.
std::string ToUtf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Decodes UTF-8 to UTF-16, taking the sequence length from the lead byte. Continuation bytes are
// not checked; only their low six bits are used. A lead byte from 0x80 to 0xBF passes through as
// its own value. A sequence cut short by the end of the string adds U+FFFD and ends decoding.
// Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
std::u16string FromUtf8(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0) { cp = c & 0x07; n = 4; }
        else if (c >= 0xE0) { cp = c & 0x0F; n = 3; }
        else if (c >= 0xC0) { cp = c & 0x1F; n = 2; }
        if (i + n > s.size()) { out.push_back(0xFFFD); break; }
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        // Code points above 0xFFFF are split into a surrogate pair. For 0x1F600, 0x1F600 − 0x10000
        // = 0xF600, which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else out.push_back(static_cast<char16_t>(cp));
        i += n;
    }
    return out;
}

namespace {

// Share count stored on a node: the use count when the Count…Use call reports several uses,
// otherwise 1.
int ShareCount(bool many, int count) { return many ? count : 1; }

// Searches only the first SDT sub-table and returns the first service descriptor of the first
// entry with this service_id, or null.
const TServiceDescriptor* FindServiceDescriptor(const TSDT& sdt, uint16_t serviceId)
{
    const TSDTTable* table = sdt.GetTableCount() > 0 ? sdt.Table(0) : nullptr;
    if (!table) return nullptr;
    for (int s = 0; s < table->GetSectionCount(); ++s) {
        const TSDSection* sec = table->Section(s);
        if (!sec) continue;
        for (const auto& e : sec->Entries) {
            if (!e || e->service_id != serviceId) continue;
            for (const auto& d : e->Descriptors)
                if (auto* sd = dynamic_cast<const TServiceDescriptor*>(d.get())) return sd;
        }
    }
    return nullptr;
}

// The EMM PID of a CA system from the CAT; 0xFFFF when the CAT has none.
uint16_t EMMPidOf(const TCAT& cat, uint16_t caSystemId)
{
    // The first matching CA descriptor across all CAT sub-tables and sections wins.
    for (int t = 0; t < cat.GetTableCount(); ++t) {
        const TCATTable* table = cat.Table(t);
        if (!table) continue;
        for (int s = 0; s < table->GetSectionCount(); ++s) {
            const TCASection* sec = table->Section(s);
            if (!sec) continue;
            for (const auto& d : sec->Descriptors)
                if (auto* ca = dynamic_cast<const TCADescriptor*>(d.get()); ca && ca->CASystemId == caSystemId)
                    return ca->CAPID;
        }
    }
    return 0xFFFF;
}

// Helper for BuildServiceTree that adds PID children to a service node, using the analysed tables
// and the rate statistics.
struct TBuilder {
    const TTableSet& T;
    const TPIDRateList& Stats;
    const TRegisterFn& Register;

    // Each child starts as a copy of its service's data, so it inherits the service id, the names
    // and the PMT/PCR PIDs; then its PID fields are reset. A PID of 0xFFFF, an EMM whose CA system
    // is not in the CAT, gets rate 0. The returned reference stays valid while further children
    // are added, because each node sits behind its own unique_ptr.
    TServiceNode& AddPID(TServiceNode& service, uint8_t kind, uint16_t pid, int share)
    {
        auto node = std::make_unique<TServiceNode>();
        node->Parent = &service;
        node->Data = std::make_unique<TPIDData>(*service.Data);
        TPIDData& d = *node->Data;
        d.Kind = kind;
        d.ESPID = pid;
        d.ESShareCount = share;
        d.StreamType = 0;
        d.CASystemID = 0xFFFF;
        d.Rate = TExtended80::FromDouble(pid == 0xFFFF ? 0.0 : RateOf(Stats, pid));
        service.Children.push_back(std::move(node));
        return *service.Children.back();
    }
    // Checks for a duplicate by kind and PID within this one service only.
    bool HasNode(const TServiceNode& service, uint8_t kind, uint16_t pid) const
    {
        for (const auto& c : service.Children)
            if (c->Data->Kind == kind && c->Data->ESPID == pid) return true;
        return false;
    }
    // Adds at most one kind 7 node per CA PID per service. Its share count comes from how many PMT
    // entries use the same CA PID.
    void AddECM(TServiceNode& service, const TCADescriptor& ca)
    {
        if (HasNode(service, 7, ca.CAPID)) return;
        int count = 0;
        const bool many = CountCAPIDUse(&T.PMT, ca.CAPID, count);
        AddPID(service, 7, ca.CAPID, ShareCount(many, count));
    }
    // Adds a kind 6 node carrying the CAT's EMM PID for the descriptor's CA system, and records
    // the system id. With onlyNew false (program-level descriptors) it is added even when this PID
    // already exists. With true (stream-level descriptors) an existing node means no second one.
    void AddEMM(TServiceNode& service, const TCADescriptor& ca, bool onlyNew)
    {
        const uint16_t emm = EMMPidOf(T.CAT, ca.CASystemId);
        if (onlyNew && HasNode(service, 6, emm)) return;
        int count = 0;
        const bool many = CountCASystemUse(&T.PMT, ca.CASystemId, count);
        TServiceNode& n = AddPID(service, 6, emm, ShareCount(many, count));
        n.Data->CASystemID = ca.CASystemId;
    }
};

} // namespace

// Appends one root per PAT program entry without clearing the tree first. Each root gets its
// streams (kind 5), ECM (kind 7) and EMM (kind 6) children from the matching PMT sections. A
// service missing from the SDT gets placeholder names and service type 1. Only children with a
// real PID are passed to registerFn.
void BuildServiceTree(const TTableSet& t, const TPIDRateList& stats, const std::string& moduleType, int slotIndex,
                      int channel, TServiceTree& tree, const TRegisterFn& registerFn)
{
    // A family whose first sub-table holds no section was not in the sample.
    if (t.SDT.GetTableCount() == 0 || !t.SDT.Table(0) || t.SDT.Table(0)->GetSectionCount() == 0 ||
        t.PAT.GetTableCount() == 0 || !t.PAT.Table(0) || t.PAT.Table(0)->GetSectionCount() == 0 ||
        t.PMT.GetTableCount() == 0)
        return;
    TBuilder b{t, stats, registerFn};
    const TPATTable* pat = t.PAT.Table(0);
    for (int s = 0; s < pat->GetSectionCount(); ++s) {
        const TPASection* sec = pat->Section(s);
        if (!sec) continue;
        for (const auto& pe : sec->Entries) {
            // Skips the PAT entry with program number 0 pointing at PID 0x0010, the network entry,
            // which is no service.
            if (!pe || (pe->program_number == 0 && pe->PID == 0x0010)) continue;
            const uint16_t prog = pe->program_number;
            auto service = std::make_unique<TServiceNode>();
            service->Data = std::make_unique<TPIDData>(moduleType, slotIndex, channel);
            TPIDData& d = *service->Data;
            d.Kind = 1;
            d.ServiceID = prog;
            if (const TServiceDescriptor* sd = FindServiceDescriptor(t.SDT, prog)) {
                d.ProviderName = sd->RawProviderName;
                d.ProviderNameW = sd->ProviderName;
                d.ServiceName = sd->RawServiceName;
                d.ServiceNameW = sd->ServiceName;
                d.ServiceType = sd->ServiceType;
            } else {
                d.ProviderName = "Unknown Service Provider";
                d.ProviderNameW = u"Unknown Service Provider";
                d.ServiceName = "Unknown Service Name";
                d.ServiceNameW = u"Unknown Service Name";
                d.ServiceType = 1;
            }
            d.PMTPID = pe->PID;
            // PCR PID of this program from the PMT, with its share count.
            d.PCRPID = GetPCRPID(&t.PMT, pe->PID, prog);
            int pcrCount = 0;
            d.PCRShareCount = ShareCount(CountPCRPIDUse(&t.PMT, d.PCRPID, pcrCount), pcrCount);
            d.ESPID = 0xFFFF;
            d.ESShareCount = 0;
            d.StreamType = 0;
            d.CASystemID = 0xFFFF;
            // The root moves into the tree before its children are built; sn stays valid because
            // the node object itself does not move.
            TServiceNode& sn = *service;
            tree.Roots.push_back(std::move(service));
            for (int pt = 0; pt < t.PMT.GetTableCount(); ++pt) {
                const TPMTTable* pmt = t.PMT.Table(pt);
                if (!pmt) continue;
                for (int ps = 0; ps < pmt->GetSectionCount(); ++ps) {
                    const TPMSection* psec = pmt->Section(ps);
                    // Sections are matched by program number (table_id_extension) alone, across
                    // every PMT sub-table.
                    if (!psec || psec->table_id_extension != prog) continue;
                    for (const auto& es : psec->Entries) {
                        int count = 0;
                        const bool many = CountESPIDUse(&t.PMT, es->elementary_PID, count);
                        TServiceNode& n = b.AddPID(sn, 5, es->elementary_PID, ShareCount(many, count));
                        n.Data->StreamType = es->stream_type;
                    }
                    // Program-level CA descriptors come first, so the stream-level pass below
                    // finds their ECM/EMM nodes and adds no duplicates.
                    for (const auto& desc : psec->Descriptors)
                        if (auto* ca = dynamic_cast<const TCADescriptor*>(desc.get())) {
                            b.AddECM(sn, *ca);
                            b.AddEMM(sn, *ca, false);
                        }
                    for (const auto& es : psec->Entries)
                        for (const auto& desc : es->Descriptors)
                            if (auto* ca = dynamic_cast<const TCADescriptor*>(desc.get())) {
                                b.AddECM(sn, *ca);
                                b.AddEMM(sn, *ca, true);
                            }
                }
            }
            // The service's rate is the sum of its children's rates, so a PID shared by two
            // services counts in both sums. Example: video 3.0 and audio 0.2 give 3.2, and an EMM
            // with PID 0xFFFF adds 0 and is not registered.
            double sum = 0;
            for (auto& c : sn.Children) {
                sum += c->Data->Rate.ToDouble();
                if (registerFn && c->Data->ESPID != 0xFFFF) registerFn(*c);
            }
            d.Rate = TExtended80::FromDouble(sum);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Rate tree

namespace {

// Returns the first service root (kind 1) with this id, or null, for example for a PMT whose
// program is not in the tree.
const TServiceNode* ServiceOf(const TServiceTree& tree, uint16_t serviceId)
{
    for (const auto& r : tree.Roots)
        if (r->Data && r->Data->Kind == 1 && r->Data->ServiceID == serviceId) return r.get();
    return nullptr;
}

// Calls fn for every CA descriptor of every PMT section, with a section's program-level
// descriptors before its stream-level ones.
template <class Fn>
void ForEachCA(const TTableSet& t, Fn fn)
{
    for (int pt = 0; pt < t.PMT.GetTableCount(); ++pt) {
        const TPMTTable* pmt = t.PMT.Table(pt);
        if (!pmt) continue;
        for (int ps = 0; ps < pmt->GetSectionCount(); ++ps) {
            const TPMSection* sec = pmt->Section(ps);
            if (!sec) continue;
            for (const auto& d : sec->Descriptors)
                if (auto* ca = dynamic_cast<const TCADescriptor*>(d.get())) fn(*ca);
            for (const auto& es : sec->Entries)
                for (const auto& d : es->Descriptors)
                    if (auto* ca = dynamic_cast<const TCADescriptor*>(d.get())) fn(*ca);
        }
    }
}

// Description of a PID for the rate list; the first match wins. The order is: a fixed table PID
// known to PIDToTableShortName, a PMT PID (with the service name when the tree has it), a stream
// of the first service listing it, an EMM PID from the CAT, an ECM PID, then a PCR PID. Empty
// means no table refers to it. A PID that is both a stream and a PCR shows the stream text.
std::u16string InfoOf(const TTableSet& t, const TServiceTree& tree, uint16_t pid)
{
    const std::string shortName = PIDToTableShortName(pid);
    if (shortName != "?") return FromUtf8(shortName + " - " + PIDToTableName(pid));
    for (int pt = 0; pt < t.PMT.GetTableCount(); ++pt) {
        const TPMTTable* pmt = t.PMT.Table(pt);
        if (!pmt || pmt->PID != pid) continue;
        std::u16string s = u"PMT - Program Map Table";
        if (const TServiceNode* sn = ServiceOf(tree, pmt->Ext))
            s += FromUtf8(DFormat(" for %s", ToUtf8(sn->Data->ServiceNameW)));
        return s;
    }
    for (const auto& r : tree.Roots)
        for (const auto& c : r->Children)
            if (c->Data->Kind == 5 && c->Data->ESPID == pid)
                return FromUtf8(DFormat("     %s (%s)", ToUtf8(StripControl(r->Data->ServiceNameW)),
                                        StreamTypeToKind(c->Data->StreamType)));
    for (int ct = 0; ct < t.CAT.GetTableCount(); ++ct) {
        const TCATTable* cat = t.CAT.Table(ct);
        if (!cat) continue;
        for (int s = 0; s < cat->GetSectionCount(); ++s) {
            const TCASection* sec = cat->Section(s);
            if (!sec) continue;
            for (const auto& d : sec->Descriptors)
                if (auto* ca = dynamic_cast<const TCADescriptor*>(d.get()); ca && ca->CAPID == pid) {
                    const std::string text = CASystemIdToText(ca->CASystemId);
                    return FromUtf8(DFormat("EMM CA System ID 0x%4.4x%s", int64_t(ca->CASystemId),
                                            text.empty() ? std::string() : " (" + text + ")"));
                }
        }
    }
    // The flag is OR-ed rather than returned early because ForEachCA cannot be stopped.
    bool ecm = false;
    ForEachCA(t, [&](const TCADescriptor& ca) { ecm = ecm || ca.CAPID == pid; });
    if (ecm) return u"ECM";
    for (int pt = 0; pt < t.PMT.GetTableCount(); ++pt) {
        const TPMTTable* pmt = t.PMT.Table(pt);
        if (!pmt) continue;
        for (int ps = 0; ps < pmt->GetSectionCount(); ++ps)
            if (const TPMSection* sec = pmt->Section(ps); sec && sec->PCR_PID == pid)
                return FromUtf8(DFormat("PCR for Service 0x%4.4x", int64_t(sec->table_id_extension)));
    }
    return std::u16string();
}

} // namespace

// Rebuilds rates in the order of stats and colours each PID by its index through colourOf (0 when
// there is none). It must follow BuildServiceTree on the same tree, since the descriptions read
// services from it. PIDs with no description form an extra root "Unreferenced PIDs" (service id
// 0xFFFF) appended to the tree, with kind 8 children passed to registerFn. When every PID is
// described, the tree is untouched.
void BuildDataRateTree(const TTableSet& t, const TPIDRateList& stats, const std::string& moduleType, int slotIndex,
                       int channel, const std::function<uint32_t(int)>& colourOf, TRateTree& rates,
                       TServiceTree& tree, const TRegisterFn& registerFn)
{
    rates.clear();
    rates.reserve(stats.size());
    std::vector<const TPIDRateRec*> unreferenced;
    for (size_t i = 0; i < stats.size(); ++i) {
        TRateNode n;
        n.PID = stats[i].PID;
        n.Packets = stats[i].Count;
        n.Rate = TExtended80::FromDouble(stats[i].Rate);
        n.Colour = colourOf ? colourOf(static_cast<int>(i)) : 0;
        n.Info = InfoOf(t, tree, n.PID);
        if (n.Info.empty()) {
            n.Info = u"Unreferenced PID";
            unreferenced.push_back(&stats[i]);
        }
        rates.push_back(std::move(n));
    }
    if (unreferenced.empty()) return;
    auto root = std::make_unique<TServiceNode>();
    root->Data = std::make_unique<TPIDData>(moduleType, slotIndex, channel);
    root->Data->Kind = 1;
    root->Data->ServiceID = 0xFFFF;
    root->Data->ServiceName = "Unreferenced PIDs";
    root->Data->ServiceNameW = u"Unreferenced PIDs";
    double sum = 0;
    for (const TPIDRateRec* r : unreferenced) {
        auto node = std::make_unique<TServiceNode>();
        node->Parent = root.get();
        node->Data = std::make_unique<TPIDData>(moduleType, slotIndex, channel);
        node->Data->Kind = 8;
        node->Data->ServiceName = root->Data->ServiceName;
        node->Data->ESPID = r->PID;
        node->Data->ESShareCount = 0;
        // A negative rate counts as 0, as in RateOf, and the root's rate is the sum of these.
        const double rate = r->Rate < 0 ? 0.0 : r->Rate;
        node->Data->Rate = TExtended80::FromDouble(rate);
        sum += rate;
        root->Children.push_back(std::move(node));
    }
    root->Data->Rate = TExtended80::FromDouble(sum);
    TServiceNode& rr = *root;
    tree.Roots.push_back(std::move(root));
    if (registerFn)
        for (auto& c : rr.Children) registerFn(*c);
}

// Percentage load of the output for a summed rate; returns false, with load untouched, when the
// output rate is 0. rateSum × 1000 is compared with the capacity, which packet mode 1 cuts to
// 188/204. Example: outputRate 10,000 and rateSum 5 give 100 − DRound(50) = 50 in mode 0. In mode
// 1 the capacity is 9,215.7, so 1 − 5,000/9,215.7 = 0.457 and the load is 100 − 46 = 54.
bool OutputLoad(int32_t outputRate, uint8_t packetMode204, double rateSum, int& load)
{
    if (outputRate == 0) return false;
    const double capacity = outputRate * (packetMode204 == 1 ? 188.0 / 204.0 : 1.0);
    load = static_cast<int>(100 - DRound((1.0 - rateSum * 1000.0 / capacity) * 100.0));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Selection

bool TServiceSelector::IsASILoopSlot() const
{
    // True only for slot 5 of a DVB-ASI module, and only while the remux reports loop mode.
    return ModuleType == "DVB-ASI" && SlotIndex == 5 && Remux && Remux->IsASILoop();
}

// Decides whether a check change may happen. Both tests run, so one call can report both the loop
// text and the no-TS text. Unchecking is allowed on the loop slot but still needs a transport
// stream on the channel.
bool TServiceSelector::Checking(TCheckState newState)
{
    // The routed lists stay as they are while a device sequence (the programming run) uses them.
    if (CoreHooks::IsDeviceBusy()) return false;
    bool allowed = true;
    if (IsASILoopSlot() && newState != csUnchecked) {
        if (OnError) OnError(TextLoop);
        allowed = false;
    }
    if (!Remux || Remux->GetTSOfChannel(SlotIndex, Channel) <= 0) {
        if (OnError) OnError(TextNoTS);
        allowed = false;
    }
    return allowed;
}

// Derives a service's state from its children: all checked gives checked, none checked gives
// unchecked, anything else mixed. A service without children keeps its state.
void TServiceSelector::FixParent(TServiceNode& service)
{
    if (service.Children.empty()) return;
    bool all = true, none = true;
    for (const auto& c : service.Children) {
        if (c->Check == csChecked) none = false;
        else all = false;
    }
    service.Check = all ? csChecked : (none ? csUnchecked : csMixed);
}

// Ticks or unticks a node once Checking allows it; a node already in the wanted state returns true
// without asking. For a service, each differing child is changed and routed one by one, then the
// service's state is recomputed. For a PID, its parent is recomputed; ticking one of two PIDs
// makes the service mixed.
bool TServiceSelector::SetChecked(TServiceTree& tree, TServiceNode& node, bool checked)
{
    const TCheckState state = checked ? csChecked : csUnchecked;
    if (node.Check == state) return true;
    if (!Checking(state)) return false;
    if (node.IsService()) {
        node.Check = state;
        for (auto& c : node.Children)
            if (c->Check != state) {
                c->Check = state;
                PIDChecked(tree, *c);
            }
        FixParent(node);
        if (node.Children.empty()) node.Check = state;
    } else {
        node.Check = state;
        PIDChecked(tree, node);
        if (node.Parent) FixParent(*node.Parent);
    }
    return true;
}

// Routes or unroutes one PID through the remapper after its check changed. The rate sum moves only
// when the remapper reports an entry (>= 0). The mirror callback runs for every real PID, routed
// or not.
void TServiceSelector::PIDChecked(TServiceTree& tree, TServiceNode& node)
{
    if (!node.Data || !Remux || !Remux->Remapper) return;
    const TPIDData& d = *node.Data;
    const bool ticked = node.Check == csChecked;
    // An EMM without a CA system in the CAT and a node never registered route nothing.
    int found = -1;
    if (d.ESPID != 0xFFFF && node.Registered)
        found = ticked ? Remux->Remapper->RoutePID(ModuleType, SlotIndex, Channel, d.ServiceID, d.ESPID, d.Kind)
                       : Remux->Remapper->UnroutePID(ModuleType, SlotIndex, Channel, d.ServiceID, d.ESPID, d.Kind);
    if (found >= 0) UpdateSelectedRate(tree, d, ticked);
    if (OnMirror && d.ESPID != 0xFFFF) OnMirror(d.ESPID, ticked);
}

// Keeps Remux->RateSum counting a PID's rate once, however many services share it. Share count 0
// (service roots, unreferenced PIDs) changes nothing, and 1 adds or removes directly. For a shared
// PID the node's own check is already set, so the checked nodes with that PID are counted. Ticking
// adds only at count 1 and unticking subtracts only at count 0. Example: ticking a PID in both of
// its services adds its rate once.
void TServiceSelector::UpdateSelectedRate(TServiceTree& tree, const TPIDData& data, bool ticked)
{
    if (!Remux) return;
    if (data.ESShareCount < 2) {
        if (data.ESShareCount != 1) return;
    } else {
        int count = 0;
        tree.ForEachPIDNode([&](TServiceNode& n) {
            if (n.Data && n.Data->ESPID == data.ESPID && n.Check == csChecked) ++count;
        });
        if (ticked ? count != 1 : count != 0) return;
    }
    const double r = data.Rate.ToDouble();
    Remux->SetRateSum(Remux->RateSum + (ticked ? r : -r));
}

// Clears every tick without Checking or error messages, and unroutes each registered real PID.
// Each PID's rate is subtracted once, tracked in lowered. The sum is clamped at 0 and written only
// when something was lowered. Roots are reset at the end because FixParent is not called.
void TServiceSelector::UncheckAllSilently(TServiceTree& tree)
{
    std::set<uint16_t> lowered;
    double sum = Remux ? Remux->RateSum : 0.0;
    tree.ForEachPIDNode([&](TServiceNode& n) {
        if (n.Check != csChecked) return;
        n.Check = csUnchecked;
        if (!n.Data || !Remux || !Remux->Remapper || n.Data->ESPID == 0xFFFF || !n.Registered) return;
        const TPIDData& d = *n.Data;
        const int found = Remux->Remapper->UnroutePID(ModuleType, SlotIndex, Channel, d.ServiceID, d.ESPID, d.Kind);
        if (found >= 0 && d.ESShareCount >= 1 && lowered.insert(d.ESPID).second) sum -= d.Rate.ToDouble();
        if (OnMirror) OnMirror(d.ESPID, false);
    });
    for (auto& r : tree.Roots) r->Check = csUnchecked;
    if (Remux && !lowered.empty()) Remux->SetRateSum(std::max(0.0, sum));
}


// ---------------------------------------------------------------------------------------------------
// Page block

namespace {

// The stream functions return a negative value on failure; these helpers turn that into false.
bool WriteStr(TStream* s, const std::string& v) { return WriteStringToStream(s, v) >= 0; }
bool ReadStr(TStream* s, std::string& v) { return ReadStringFromStream(s, v) >= 0; }
bool WriteWide(TStream* s, const std::u16string& v) { return WriteWideStringToStream(s, v) >= 0; }
bool ReadWide(TStream* s, std::u16string& v) { return ReadWideStringFromStream(s, v) >= 0; }

// Reads 2 and 3 as checked, 4 and 5 as mixed, and anything else as unchecked. StreamOfCheck writes
// only 2, 4 or 0, so a write followed by a read keeps the state.
TCheckState CheckOfStream(uint8_t v)
{
    if (v == 2 || v == 3) return csChecked;
    if (v == 4 || v == 5) return csMixed;
    return csUnchecked;
}

uint8_t StreamOfCheck(TCheckState c) { return c == csChecked ? 2 : (c == csMixed ? 4 : 0); }

} // namespace

// Writes the parts in the order ReadInputPageBlock expects: size, labels, lamps, log, the five
// families, TS status, the rate list and the two-level service tree. Each part is written only
// while ok holds, so after a failure the rest are skipped. The caller's rate list is stable-sorted
// by PID in place first. Each node goes out as a check byte plus its fields in a memory stream as
// user data.
bool WriteInputPageBlock(TStream* s, const TInputPageBlock& b, TTableSet& tables, TRateTree& rateTree,
                         const TServiceTree& serviceTree)
{
    if (!s) return false;
    bool ok = s->WriteI32(b.SizeMB);
    for (const auto& l : b.Labels) ok = ok && WriteStr(s, l);
    ok = ok && s->WriteI32(b.TSLamp);
    for (const auto& l : b.Labels2) ok = ok && WriteStr(s, l);
    for (int32_t v : b.TableLamps) ok = ok && s->WriteI32(v);
    ok = ok && WriteStr(s, b.Log);
    ok = ok && tables.NIT.SaveToStream(s) && tables.SDT.SaveToStream(s) && tables.PAT.SaveToStream(s) &&
         tables.PMT.SaveToStream(s) && tables.CAT.SaveToStream(s);
    ok = ok && s->WriteI32(b.TSStatus);
    std::stable_sort(rateTree.begin(), rateTree.end(),
                     [](const TRateNode& a, const TRateNode& c) { return a.PID < c.PID; });
    std::vector<TreeStream::TNodeIO> rates;
    for (const TRateNode& r : rateTree) {
        TMemoryStream u;
        u.WriteU16(r.PID);
        u.WriteI32(r.Packets);
        WriteWide(&u, r.Info);
        r.Rate.WriteTo(u);
        r.Min.WriteTo(u);
        r.Max.WriteTo(u);
        u.WriteU32(r.Colour);
        rates.push_back({StreamOfCheck(r.Check), u.Data(), {}});
    }
    ok = ok && TreeStream::Write(s, rates);
    std::vector<TreeStream::TNodeIO> services;
    auto toIO = [](const TServiceNode& n) {
        TMemoryStream u;
        n.Data->SaveToStream(&u);
        return TreeStream::TNodeIO{StreamOfCheck(n.Check), u.Data(), {}};
    };
    for (const auto& r : serviceTree.Roots) {
        TreeStream::TNodeIO io = toIO(*r);
        for (const auto& c : r->Children) io.Children.push_back(toIO(*c));
        services.push_back(std::move(io));
    }
    return ok && TreeStream::Write(s, services);
}

// Content of a family as bytes for comparison: its built pages that have packets, saved one after
// another.
std::string StoredContent(const TSITable& family)
{
    TRPageInfoArr pages;
    family.BuildPages(pages);
    TMemoryStream out;
    for (const auto& p : pages)
        if (!p->Packets.empty()) p->SaveToStream(&out);
    return out.Data();
}

namespace {

// True when every family comes back from its own stored form with the same content.
bool FamiliesSurviveSaving(TTableSet& t)
{
    // Each family is saved, loaded into a fresh copy and compared through StoredContent; the first
    // mismatch or failure ends the check.
    TTableSet copy;
    TSITable* const from[5] = {&t.NIT, &t.SDT, &t.PAT, &t.PMT, &t.CAT};
    TSITable* const to[5] = {&copy.NIT, &copy.SDT, &copy.PAT, &copy.PMT, &copy.CAT};
    for (int i = 0; i < 5; ++i) {
        TMemoryStream s;
        if (!from[i]->SaveToStream(&s)) return false;
        s.SetPosition(0);
        if (!to[i]->LoadFromStream(&s) || StoredContent(*from[i]) != StoredContent(*to[i])) return false;
    }
    return true;
}

} // namespace

// Reads the block written by WriteInputPageBlock and returns false at the first missing or
// malformed part, possibly leaving b partly filled. The tables go into a fresh TTableSet and must
// survive a save/load round trip. Rate entries must be leaves whose user data is used exactly.
// Service nodes may only be two levels deep. b's module type, slot and channel must be set first,
// because each TPIDData is created with them.
bool ReadInputPageBlock(TStream* s, TInputPageBlock& b)
{
    if (!s) return false;
    if (!s->ReadI32(b.SizeMB)) return false;
    for (auto& l : b.Labels)
        if (!ReadStr(s, l)) return false;
    if (!s->ReadI32(b.TSLamp)) return false;
    for (auto& l : b.Labels2)
        if (!ReadStr(s, l)) return false;
    for (int32_t& v : b.TableLamps)
        if (!s->ReadI32(v)) return false;
    if (!ReadStr(s, b.Log)) return false;
    b.Tables = std::make_unique<TTableSet>();
    TTableSet& t = *b.Tables;
    if (!t.NIT.LoadFromStream(s) || !t.SDT.LoadFromStream(s) || !t.PAT.LoadFromStream(s) ||
        !t.PMT.LoadFromStream(s) || !t.CAT.LoadFromStream(s) || !FamiliesSurviveSaving(t))
        return false;
    if (!s->ReadI32(b.TSStatus)) return false;
    std::vector<TreeStream::TNodeIO> rates, services;
    if (!TreeStream::Read(s, rates)) return false;
    b.Rates.clear();
    for (const auto& io : rates) {
        if (!io.Children.empty()) return false;
        TMemoryStream u(io.User);
        TRateNode r;
        // The colour is read into a uint32_t local and then copied into the node.
        uint32_t colour = 0;
        if (!u.ReadU16(r.PID) || !u.ReadI32(r.Packets) || !ReadWide(&u, r.Info) || !r.Rate.ReadFrom(u) ||
            !r.Min.ReadFrom(u) || !r.Max.ReadFrom(u) || !u.ReadU32(colour) || u.Remaining() != 0)
            return false;
        r.Colour = colour;
        r.Check = CheckOfStream(io.Check);
        b.Rates.push_back(std::move(r));
    }
    if (!TreeStream::Read(s, services)) return false;
    b.Services.Clear();
    auto fromIO = [&](const TreeStream::TNodeIO& io, TServiceNode* parent) -> std::unique_ptr<TServiceNode> {
        auto n = std::make_unique<TServiceNode>();
        n->Parent = parent;
        n->Data = std::make_unique<TPIDData>(b.ModuleType, b.SlotIndex, b.Channel);
        TMemoryStream u(io.User);
        if (!n->Data->LoadFromStream(&u) || u.Remaining() != 0) return nullptr;
        n->Check = CheckOfStream(io.Check);
        return n;
    };
    for (const auto& io : services) {
        auto root = fromIO(io, nullptr);
        if (!root) return false;
        for (const auto& cio : io.Children) {
            if (!cio.Children.empty()) return false;
            auto c = fromIO(cio, root.get());
            if (!c) return false;
            root->Children.push_back(std::move(c));
        }
        b.Services.Roots.push_back(std::move(root));
    }
    return true;
}

} // namespace InputPageCore

namespace InputPageCore {

// TV services from the tree: roots whose service type is in kTypes, without the "Unreferenced
// PIDs" root (0xFFFF). Names lose their control characters. Among kind 5 children, stream types 1,
// 2, 0x10 and 0x1B set the video PID, with the last one winning, while 3, 4 and 0x11 each add an
// audio entry.
std::vector<TServiceInfo> BuildTVServiceList(const TTableSet& t, const TServiceTree& tree)
{
    static const std::set<int> kTypes = {1, 2, 4, 5, 6, 10, 11, 17, 22, 23, 24, 25, 26, 27};
    std::vector<TServiceInfo> list;
    for (const auto& r : tree.Roots) {
        if (!r->Data || r->Data->ServiceID == 0xFFFF || !kTypes.count(r->Data->ServiceType)) continue;
        TServiceInfo si;
        si.ServiceID = r->Data->ServiceID;
        si.ServiceType = r->Data->ServiceType;
        si.Name = ToUtf8(StripControl(r->Data->ServiceNameW));
        for (const auto& c : r->Children) {
            const TPIDData& d = *c->Data;
            if (d.Kind != 5) continue;
            const uint8_t st = d.StreamType;
            if (st == 1 || st == 2 || st == 0x10 || st == 0x1B) si.VideoPID = d.ESPID;
            else if (st == 3 || st == 4 || st == 0x11) {
                TAudioInfo a;
                a.PID = d.ESPID;
                // Language and audio type come from the first ISO 639 descriptor with entries on
                // the stream's PMT entry, found through the service's PMT PID and program number.
                // Without one, the audio entry keeps an empty name. The search ends after the
                // first matching section, found or not, or once a name is set.
                for (int pt = 0; pt < t.PMT.GetTableCount() && a.Name.empty(); ++pt) {
                    const TPMTTable* pmt = t.PMT.Table(pt);
                    if (!pmt || pmt->PID != d.PMTPID) continue;
                    for (int ps = 0; ps < pmt->GetSectionCount(); ++ps) {
                        const TPMSection* sec = pmt->Section(ps);
                        if (!sec || sec->table_id_extension != d.ServiceID) continue;
                        const TProgramMapEntry* e = FindPMTEntryByPID(pmt, d.ESPID);
                        if (!e) break;
                        for (const auto& desc : e->Descriptors)
                            if (auto* l = dynamic_cast<const TISO639LanguageCodeDescriptor*>(desc.get());
                                l && !l->Entries.empty()) {
                                a.Name = LanguageCodeToText(l->Entries[0].LanguageCode);
                                a.Type = AudioTypeToText(l->Entries[0].AudioType);
                                break;
                            }
                        break;
                    }
                }
                si.Audio.push_back(std::move(a));
            }
        }
        list.push_back(std::move(si));
    }
    return list;
}

} // namespace InputPageCore
