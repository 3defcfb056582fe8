/*
 * Keeps PID filter entries in one list, grouped per service as a heading, its id, PMT and PCR rows
 * and then its streams, the rows' Parent holding the heading index. Routing or unrouting a stream
 * goes through SetRouted, where SetMode with AutoRemap on moves a PID that collides with another
 * channel's output to one from AllocateFreePID. ApplyModeChange then settles the service's PCR
 * row, and PropagateMode copies a shared PID's mode and target to the other rows of it. PCRShares
 * and ESShares track which services route each shared PID; counts, lists and the conflict check
 * read the resulting modes.
 */
#include "RemapperClass.h"

#include "CoreHooks.h"
#include "DelphiFormat.h"

#include <algorithm>
#include <iterator>

namespace RemapperClass_Texts {
// Format texts filled by DFormat; callers pass the slot one-based (SlotIndex + 1) and the channel
// as stored.
std::string sNoFreePID = "Kein freier PID zwischen %d und 8190: PID %d von Slot %d, Kanal %d wird nicht "
                         "weitergeleitet.";
std::string sTooManyRoutedPIDs = "Slot %d, Kanal %d: %d PIDs sind weitergeleitet, der PID-Filter eines "
                                 "TS-Eingangs fasst nur %d.";
std::string sTooManyRemapPairs = "Slot %d, Kanal %d: %d PIDs sind umgesetzt, die Umsetztabelle eines "
                                 "TS-Eingangs fasst nur %d.";
} // namespace RemapperClass_Texts

namespace {

// Marks no PID or no service: a TargetPID of kNone means no target, and a service id of kNone
// gives a heading without id, PMT and PCR rows.
constexpr uint16_t kNone = 0xFFFF;

bool SameChannel(const TPIDFilterData& a, const TPIDFilterData& b)
{
    // Entries share a module channel when name, slot and channel all match; SameService adds the
    // service id, which bounds each service's contiguous block of rows.
    return a.ModuleName == b.ModuleName && a.SlotIndex == b.SlotIndex && a.Channel == b.Channel;
}

bool SameService(const TPIDFilterData& a, const TPIDFilterData& b)
{
    return SameChannel(a, b) && a.ServiceID == b.ServiceID;
}

// The value the entry puts into the output; -1 when it puts none.
int OutputValue(const TPIDFilterData& e)
{
    // Pass outputs the source PID unchanged; remap and both shared modes output TargetPID, which
    // PropagateMode sets to kNone when the carrier passes the PID, so FindCollision, skipping
    // kNone probes, never matches it.
    switch (e.Mode) {
    case PIDMode::Pass:
        return e.GetEffectivePID();
    case PIDMode::Remap:
    case PIDMode::Shared:
    case PIDMode::SharedSelected:
        return e.TargetPID;
    default:
        return -1;
    }
}

// Count filter: both -1 any entry; a slot with channel -1 both channels of that slot; else exact.
bool Matches(int32_t slotIndex, int32_t channel, int32_t s, int32_t c)
{
    if (slotIndex == -1 && channel == -1) return true;
    if (slotIndex != -1 && channel == -1) return s == slotIndex;
    // A set channel with slot -1 falls through to the exact test: Matches(-1, 0, 2, 0) is false,
    // and only entries on slot -1, channel 0 match.
    return s == slotIndex && c == channel;
}

// Headings and id rows carry a service id where other rows carry a PID, so counts and PID lists
// leave them out.
bool IsServiceRowKind(uint8_t kind) { return kind == PIDKind::ServiceHeading || kind == PIDKind::ServiceId; }

// Entries of the filter (no service rows) whose mode is the given one.
int64_t CountInMode(const std::vector<std::unique_ptr<TPIDFilterData>>& entries, int32_t slotIndex, int32_t channel,
                    uint8_t mode)
{
    int64_t n = 0;
    for (const auto& e : entries)
        if (Matches(slotIndex, channel, e->SlotIndex, e->Channel) && !IsServiceRowKind(e->Kind) && e->Mode == mode) ++n;
    return n;
}

// A count that share maxima read from a file may have pushed beyond the int range, brought back into it.
int ClampCount(int64_t n)
{
    return static_cast<int>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

void SortPIDs(std::vector<uint16_t>& list)
{
    if (list.size() >= 2) std::stable_sort(list.begin(), list.end());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Helpers

TPIDFilterData* TPIDRemapper::Entry(int index) const
{
    // Out-of-range indexes, including the -1 FindEntry returns for no match, give nullptr, so
    // Entry(FindEntry(...)) yields a null that SetMode and HandOver ignore.
    if (index < 0 || index >= Count()) return nullptr;
    return Entries[static_cast<size_t>(index)].get();
}

int TPIDRemapper::IndexOf(const TPIDFilterData* entry) const
{
    // Matched by pointer identity; -1 for null or an entry not in the list.
    if (!entry) return -1;
    for (int i = 0; i < Count(); ++i)
        if (Entries[static_cast<size_t>(i)].get() == entry) return i;
    return -1;
}

void TPIDRemapper::Fire(const TPIDEntryEvent& event, TPIDFilterData* entry)
{
    // Handlers may receive nullptr, e.g. from RemoveModuleEntries when no heading was removed.
    if (event) event(entry);
}

void TPIDRemapper::Report(const std::string& text)
{
    // Inside a batch only the first message is kept and later ones are dropped; EndMessages shows
    // it once the outermost batch ends.
    if (m_batchDepth > 0) {
        if (m_batchMessage.empty()) m_batchMessage = text;
        return;
    }
    CoreHooks::ShowPlainMessage(text);
}

void TPIDRemapper::BeginMessages() { ++m_batchDepth; }

void TPIDRemapper::EndMessages()
{
    // Nested batches only count down: a RoutePID inside ReapplyRouting ends at depth 1, so its
    // message waits for the outer EndMessages.
    if (--m_batchDepth > 0 || m_batchMessage.empty()) return;
    const std::string text = std::move(m_batchMessage);
    // A moved-from string has no guaranteed content, so the clear makes the next batch start empty
    // and keep its own first message.
    m_batchMessage.clear();
    CoreHooks::ShowPlainMessage(text);
}

void TPIDRemapper::InsertEntry(int index, std::unique_ptr<TPIDFilterData> entry)
{
    // Headings at or after the insertion point move up by one.
    for (auto& e : Entries)
        if (e->Parent >= index) ++e->Parent;
    Entries.insert(Entries.begin() + index, std::move(entry));
}

void TPIDRemapper::RemoveEntryAt(int index)
{
    Entries.erase(Entries.begin() + index);
    // Rows whose heading lay above the removed index point one lower afterwards, matching the
    // shifted positions.
    for (auto& e : Entries)
        if (e->Parent > index) --e->Parent;
}

int TPIDRemapper::FindEntry(uint8_t kind, const std::string& moduleName, int from, uint16_t pid, int32_t slotIndex,
                            int32_t channel) const
{
    // Linear scan for the first entry at or after from with this kind, module channel and
    // effective PID; callers pass a heading index as from so the service's own rows, which follow
    // it, are met before later services' rows. Negative from starts at 0; -1 means no match.
    if (from < 0) from = 0;
    for (int i = from; i < Count(); ++i) {
        const TPIDFilterData& e = *Entries[static_cast<size_t>(i)];
        if (e.Kind == kind && e.ModuleName == moduleName && e.SlotIndex == slotIndex && e.Channel == channel &&
            e.GetEffectivePID() == pid)
            return i;
    }
    return -1;
}

TPIDFilterData* TPIDRemapper::FindPCRRow(const TPIDFilterData* e) const
{
    // Searches from the service heading for the PCR row holding the service's PCR PID; null when
    // none is found.
    return Entry(FindEntry(PIDKind::PCR, e->ModuleName, e->Parent, e->PCRPID, e->SlotIndex, e->Channel));
}

int TPIDRemapper::CountRoutedStreams(const TPIDFilterData* e) const
{
    if (!e) return 0;
    const int idRow = FindEntry(PIDKind::ServiceId, e->ModuleName, e->Parent, e->ServiceID, e->SlotIndex, e->Channel);
    // With no id row, e.g. for a service id of kNone, the service counts as having no routed
    // streams.
    if (idRow < 0) return 0;
    int n = 0;
    // The walk ends at the first entry of another service, since a service's rows are contiguous
    // after its heading.
    for (int i = idRow; i < Count() && SameService(*Entries[static_cast<size_t>(i)], *e); ++i) {
        const TPIDFilterData& s = *Entries[static_cast<size_t>(i)];
        // A shared stream that the service selects while another service carries it (mode 5) counts:
        // the service still needs its rows in the output.
        if (s.Kind == PIDKind::Stream && s.Mode != PIDMode::Drop && s.Mode != PIDMode::Shared) ++n;
    }
    return n;
}

bool TPIDRemapper::IsPCRInStream(const TPIDFilterData* pcrRow) const
{
    if (!pcrRow || pcrRow->Kind != PIDKind::PCR) return false;
    // A service's heading, id, PMT and PCR rows are appended one after another, so its streams
    // start four places after the heading; the 64-bit sum keeps a damaged Parent from overflowing.
    const int64_t first = static_cast<int64_t>(pcrRow->Parent) + 4;
    if (first < 0) return false;
    for (int64_t i = first; i < Count() && SameService(*Entries[static_cast<size_t>(i)], *pcrRow); ++i) {
        const TPIDFilterData& s = *Entries[static_cast<size_t>(i)];
        if (s.Kind == PIDKind::Stream && s.ESPID == pcrRow->PCRPID) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Entries

void TPIDRemapper::Clear()
{
    // AutoRemap and StartPID survive; everything derived from the entries, share tables included,
    // is dropped.
    Entries.clear();
    Allocated.clear();
    PassList.clear();
    RemapList.clear();
    DroppedList.clear();
    RoutedList.clear();
    PCRShares.Clear();
    ESShares.Clear();
}

int TPIDRemapper::AddEntry(const TPIDData& r, uint8_t kind, int parent)
{
    auto e = std::make_unique<TPIDFilterData>(r.ModuleName, r.SlotIndex, r.Channel);
    e->Kind = kind;
    e->ServiceID = r.ServiceID;
    e->ProviderName = r.ProviderName;
    e->ProviderNameW = r.ProviderNameW;
    e->ServiceName = r.ServiceName;
    e->ServiceNameW = r.ServiceNameW;
    e->ServiceType = r.ServiceType;
    e->PMTPID = r.PMTPID;
    e->PCRPID = r.PCRPID;
    e->CASystemID = r.CASystemID;
    e->Rate = r.Rate;
    // Only PCR rows take the PCR share count, and only the kinds numbered from Stream through
    // Unreferenced take the ES PID and its share count.
    if (kind == PIDKind::PCR) e->PCRShareCount = r.PCRShareCount;
    if (kind >= PIDKind::Stream && kind <= PIDKind::Unreferenced) {
        e->ESPID = r.ESPID;
        e->ESShareCount = r.ESShareCount;
    }
    if (kind == PIDKind::Stream) e->StreamType = r.StreamType;
    e->Parent = parent;
    // Every new row starts dropped; routing is a separate step.
    e->Mode = PIDMode::Drop;

    // The PCR is carried in this stream: the PCR row is shared with it.
    if (kind == PIDKind::Stream && e->ESPID == e->PCRPID)
        if (TPIDFilterData* pcr = FindPCRRow(e.get())) pcr->Mode = PIDMode::Shared;

    // Other kinds are appended. Example: heading at 10 with rows 11 to 14 of the same service; the
    // scan from 11 stops at 15, so the new stream goes to 15 and later entries move up.
    int index = Count();
    if (kind >= PIDKind::Stream && kind <= PIDKind::Unreferenced && parent >= 0) {
        // Right after the last entry of the service's block.
        index = parent + 1;
        while (index < Count() && SameService(*Entries[static_cast<size_t>(index)], *e)) ++index;
    }
    TPIDFilterData* raw = e.get();
    InsertEntry(index, std::move(e));
    // The heading's Parent becomes its own index, known only after insertion, so every row of a
    // service, heading included, names the same Parent.
    if (kind == PIDKind::ServiceHeading) raw->Parent = index;
    Fire(OnEntryAdded, raw);
    return index;
}

int TPIDRemapper::AddServiceEntry(const TPIDData& r)
{
    // A service's first row creates its heading and, unless the service id is kNone, its id, PMT
    // and PCR rows; later rows reuse the heading found here.
    int heading = FindEntry(PIDKind::ServiceHeading, r.ModuleName, 0, r.ServiceID, r.SlotIndex, r.Channel);
    if (heading < 0) {
        heading = AddEntry(r, PIDKind::ServiceHeading, -1);
        if (r.ServiceID != kNone) {
            AddEntry(r, PIDKind::ServiceId, heading);
            AddEntry(r, PIDKind::PMT, heading);
            AddEntry(r, PIDKind::PCR, heading);
        }
    }
    AddEntry(r, r.Kind, heading);
    // Only PIDs shared by two or more services go into the share tables.
    if (r.PCRShareCount > 1) PCRShares.Add(r.SlotIndex, r.Channel, r.PCRPID, r.PCRShareCount);
    if (r.ESShareCount > 1) ESShares.Add(r.SlotIndex, r.Channel, r.ESPID, r.ESShareCount);
    // Returns the new entry count, not the index of the added row.
    return Count();
}

int TPIDRemapper::RemoveModuleEntries(const std::string& moduleNameArg, int32_t slotIndex, int32_t channel)
{
    // A copy: the caller may pass the name of one of the entries freed here.
    const std::string moduleName = moduleNameArg;
    std::unique_ptr<TPIDFilterData> lastHeading;
    int lowest = -1;
    // Walking backwards keeps the indexes of unvisited entries stable while rows are removed;
    // lowest ends as the smallest removed index, or -1 when nothing matched.
    for (int i = Count() - 1; i >= 0; --i) {
        TPIDFilterData* e = Entries[static_cast<size_t>(i)].get();
        if (e->ModuleName != moduleName || e->SlotIndex != slotIndex || e->Channel != channel) continue;
        // A copy of the last matching heading in list order outlives its removal so OnEntryRouted
        // receives a live object; it stays null when no heading matched.
        if (e->Kind == PIDKind::ServiceHeading && !lastHeading) lastHeading = std::make_unique<TPIDFilterData>(*e);
        // Remapped rows give their target back, and OnEntryRemoved fires while the entry still
        // exists.
        if (e->Mode == PIDMode::Remap) ReleasePID(e->TargetPID);
        Fire(OnEntryRemoved, e);
        RemoveEntryAt(i);
        lowest = i;
    }
    // For the module names QAM and QAM-2 the share tables of this slot and channel are left as
    // they are.
    if (moduleName != "QAM" && moduleName != "QAM-2") {
        PCRShares.DeleteAll(slotIndex, channel);
        ESShares.DeleteAll(slotIndex, channel);
    }
    Fire(OnEntryRouted, lastHeading.get());
    return lowest;
}

int TPIDRemapper::AddExtraPID(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t pid)
{
    // Extra PIDs are appended as passed rows outside any service, with no event and no duplicate
    // check: adding a PID twice gives two rows, and RemoveExtraPID removes the first.
    auto e = std::make_unique<TPIDFilterData>(moduleName, slotIndex, channel);
    e->Kind = PIDKind::Extra;
    e->ESPID = pid;
    e->ESShareCount = 1;
    e->Mode = PIDMode::Pass;
    Entries.push_back(std::move(e));
    return Count() - 1;
}

int TPIDRemapper::RemoveExtraPID(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t pid)
{
    const int i = FindEntry(PIDKind::Extra, moduleName, 0, pid, slotIndex, channel);
    if (i >= 0) RemoveEntryAt(i);
    return i;
}

// ---------------------------------------------------------------------------------------------------------
// PID allocation

int TPIDRemapper::FindCollision(const TPIDFilterData* e, int from) const
{
    if (!e) return -1;
    const uint16_t p = e->GetEffectivePID();
    if (p == kNone) return -1;
    if (from < 0) from = 0;
    for (int i = from; i < Count(); ++i) {
        const TPIDFilterData& b = *Entries[static_cast<size_t>(i)];
        // Only entries on another slot or channel count, whatever their module name, and headings
        // are skipped; the first entry whose output value equals e's effective PID is returned.
        if (b.SlotIndex == e->SlotIndex && b.Channel == e->Channel) continue;
        if (b.Kind == PIDKind::ServiceHeading) continue;
        if (OutputValue(b) == p) return i;
    }
    return -1;
}

uint16_t TPIDRemapper::AllocateFreePID()
{
    // Kept in ascending order; usually only the PID appended last is out of place.
    const auto unsorted = std::is_sorted_until(Allocated.begin(), Allocated.end());
    if (unsorted != Allocated.end()) {
        // Example: in {100, 101, 105, 103} only 103 is out of place, upper_bound finds 105 and the
        // rotation gives {100, 101, 103, 105}; more disorder falls back to a full sort.
        if (std::next(unsorted) == Allocated.end())
            std::rotate(std::upper_bound(Allocated.begin(), unsorted, *unsorted), unsorted, Allocated.end());
        else
            std::sort(Allocated.begin(), Allocated.end());
    }

    // The values in use, marked in one pass: the allocated PIDs and every value that an entry of a
    // module channel puts into the output (what FindCollision finds for a probe on no channel).
    std::vector<bool> used(MaxAllocPID + 1u);
    for (uint16_t pid : Allocated)
        if (pid <= MaxAllocPID) used[pid] = true;
    for (const auto& b : Entries) {
        if ((b->SlotIndex == -1 && b->Channel == -1) || b->Kind == PIDKind::ServiceHeading) continue;
        const int v = OutputValue(*b);
        if (v >= 0 && v <= MaxAllocPID) used[static_cast<size_t>(v)] = true;
    }
    // The lowest free value from StartPID up is taken and recorded; kNone means every value up to
    // MaxAllocPID is in use, and a StartPID above MaxAllocPID always gives kNone.
    for (uint32_t c = StartPID; c <= MaxAllocPID; ++c) {
        if (used[c]) continue;
        const auto pid = static_cast<uint16_t>(c);
        Allocated.push_back(pid);
        return pid;
    }
    return kNone;
}

bool TPIDRemapper::ReleasePID(uint16_t pid)
{
    // Removes one occurrence and keeps the order of the rest; false when the PID was not
    // allocated, e.g. a kNone target.
    auto it = std::find(Allocated.begin(), Allocated.end(), pid);
    if (it == Allocated.end()) return false;
    Allocated.erase(it);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Modes and routing

bool TPIDRemapper::SetMode(TPIDFilterData* e, uint8_t mode, uint16_t target)
{
    if (!e) return false;
    bool ok = true;
    // Dropping a heading discards the service's new names; ReapplyRouting restores them for
    // services it routes again.
    if (e->Kind == PIDKind::ServiceHeading && mode == PIDMode::Drop) {
        e->NewServiceName.clear();
        e->NewProviderName.clear();
    }
    uint16_t newTarget = target;
    uint8_t newMode = mode;
    // Only Pass and Drop requests on non-heading rows are adjusted under AutoRemap; other modes,
    // and every request with AutoRemap off, are set as given.
    if (AutoRemap && e->Kind != PIDKind::ServiceHeading) {
        if (mode == PIDMode::Pass) {
            // An entry routed again gives its old target back first, so it is not lost.
            if (e->Mode == PIDMode::Remap && ReleasePID(e->TargetPID)) e->TargetPID = kNone;
            // The collision test uses the source PID; since the old target was released first,
            // AllocateFreePID may hand it out again while it is still free.
            if (FindCollision(e, 0) >= 0) {
                newTarget = AllocateFreePID();
                newMode = PIDMode::Remap;
                if (newTarget == kNone) {
                    newMode = PIDMode::Drop;
                    ok = false;
                    // With no free PID the row falls back to Drop and SetMode returns false, its
                    // only false result; the message shows at once or, inside a batch, when the
                    // batch ends.
                    Report(DFormat(RemapperClass_Texts::sNoFreePID, StartPID, e->GetEffectivePID(),
                                   int64_t{e->SlotIndex} + 1, e->Channel));
                }
            } else {
                newTarget = kNone;
                newMode = PIDMode::Pass;
            }
        } else if (mode == PIDMode::Drop) {
            // Any target of a dropped row is released; ReleasePID ignores a kNone or unallocated
            // value.
            ReleasePID(e->TargetPID);
        }
    }
    e->TargetPID = newTarget;
    // A row that its service selected stays SharedSelected when asked to become Shared, though its
    // target is still replaced.
    if (!(newMode == PIDMode::Shared && e->Mode == PIDMode::SharedSelected)) e->Mode = newMode;
    Fire(OnEntryChanged, e);
    return ok;
}

void TPIDRemapper::SetServiceRows(TPIDFilterData* e, uint8_t mode)
{
    // Sets the id and PMT rows and finally the heading; the PCR row only gets a change event, its
    // mode being settled by ApplyModeChange.
    SetMode(Entry(FindEntry(PIDKind::ServiceId, e->ModuleName, e->Parent, e->ServiceID, e->SlotIndex, e->Channel)), mode,
            kNone);
    SetMode(Entry(FindEntry(PIDKind::PMT, e->ModuleName, e->Parent, e->PMTPID, e->SlotIndex, e->Channel)), mode, kNone);
    if (TPIDFilterData* pcr = FindPCRRow(e)) Fire(OnEntryChanged, pcr);
    SetMode(Entry(e->Parent), mode, kNone);
}

bool TPIDRemapper::SetRouted(TPIDFilterData* e, int how)
{
    if (!e) return false;
    // The conflict mark is cleared even for a heading, which is then refused.
    e->Conflict = 0;
    if (e->Kind == PIDKind::ServiceHeading) return false;

    if (how == 1) {
        // The service rows are switched on before the stream changes mode, so a count of zero here
        // means no stream of the service is routed yet.
        if (CountRoutedStreams(e) == 0) SetServiceRows(e, PIDMode::Pass);
        // A PID another service already carries is only selected: no PID is allocated and the
        // carrier's output is kept.
        if (e->Mode == PIDMode::Shared) {
            e->Mode = PIDMode::SharedSelected;
            ApplyModeChange(e, PIDMode::SharedSelected);
            return true;
        }
        const bool result = SetMode(e, PIDMode::Pass, kNone);
        if (!result) {
            // No free PID: the entry stays dropped, and so does the rest of the service when nothing else
            // of it is routed.
            ApplyModeChange(e, PIDMode::Drop);
            if (CountRoutedStreams(e) == 0) SetServiceRows(e, PIDMode::Drop);
            return false;
        }
        ApplyModeChange(e, e->Mode);
        // A PID shared with other services passes its mode and target on to their rows of it.
        if (e->ESShareCount > 1) PropagateMode(e, 1);
        return result;
    }
    // how is 1 to route and 2 to unroute; any other value changes nothing but the conflict mark.
    if (how != 2) return false;

    if (e->ESShareCount < 2) {
        const bool result = SetMode(e, PIDMode::Drop, kNone);
        ApplyModeChange(e, PIDMode::Drop);
        if (CountRoutedStreams(e) == 0) SetServiceRows(e, PIDMode::Drop);
        return result;
    }

    TEPIDInfo* item = ESShares.GetItem(ESShares.Find(e->SlotIndex, e->Channel, e->ESPID));
    if (!item) {
        CoreHooks::ShowPlainMessage("DEBUG: Check for ASI-Loop Bug like QAM!");
        return false;
    }
    if (e->Mode == PIDMode::Drop || e->Mode == PIDMode::Shared) {
        // This service neither carries nor selects the PID (its routing found no free PID): whoever
        // carries it keeps it.
        const bool result = SetMode(e, e->Mode, e->Mode == PIDMode::Shared ? e->TargetPID : kNone);
        if (CountRoutedStreams(e) == 0) SetServiceRows(e, PIDMode::Drop);
        ApplyModeChange(e, e->Mode);
        return result;
    }
    // When this service is the last one routing the PID, the PID is dropped on every row of the
    // channel through PropagateMode.
    if (item->Count <= 1) {
        const bool result = SetMode(e, PIDMode::Drop, kNone);
        ApplyModeChange(e, PIDMode::Drop);
        if (CountRoutedStreams(e) == 0) SetServiceRows(e, PIDMode::Drop);
        PropagateMode(e, 2);
        return result;
    }
    // A selecting service that is not the carrier just goes back to Shared and hands nothing over.
    if (e->Mode == PIDMode::SharedSelected) e->Mode = PIDMode::Shared;
    if (e->Mode != PIDMode::Shared) {
        // This entry carries the PID: hand the carrying over to another service that routes it.
        for (uint16_t other : item->Members) {
            if (other == e->ServiceID) continue;
            const int idRow = FindEntry(PIDKind::ServiceId, e->ModuleName, 0, other, e->SlotIndex, e->Channel);
            if (idRow >= 0)
                HandOver(Entry(FindEntry(e->Kind, e->ModuleName, idRow, e->ESPID, e->SlotIndex, e->Channel)), e->Mode,
                         e->TargetPID);
            // Only the first other member is tried: the loop stops after it whether or not its id
            // row was found.
            break;
        }
    }
    // This row keeps the PID as Shared with its previous target, and the service rows drop only
    // when no stream of the service is left routed.
    const bool result = SetMode(e, PIDMode::Shared, e->TargetPID);
    if (CountRoutedStreams(e) == 0) SetServiceRows(e, PIDMode::Drop);
    ApplyModeChange(e, PIDMode::Shared);
    return result;
}

void TPIDRemapper::HandOver(TPIDFilterData* heir, uint8_t mode, uint16_t target)
{
    // A missing heir is ignored; SetMode may give a passed heir a new target when its PID
    // collides.
    if (!heir) return;
    SetMode(heir, mode, target);
    if (heir->Mode != PIDMode::Drop || mode == PIDMode::Drop) return;
    // No free PID for a new target (already reported): the heir carries the PID on as it went out so
    // far, so that the services that still select it keep it.
    heir->Mode = mode;
    heir->TargetPID = target;
    Fire(OnEntryChanged, heir);
}

void TPIDRemapper::RouteServicePCR(TPIDFilterData* e)
{
    TPIDFilterData* pcr = FindPCRRow(e);
    if (!pcr) return;
    const bool shared = pcr->PCRShareCount >= 2;
    // A dropped PCR row is switched on, possibly remapped; a row in Shared mode only fires a
    // change event and, when shared by services, registers this service. Pass and Remap rows are
    // left alone.
    if (pcr->Mode == PIDMode::Drop) {
        if (!SetMode(pcr, PIDMode::Pass, kNone)) return;
        if (shared) {
            PCRShares.AddPID(pcr->SlotIndex, pcr->Channel, pcr->PCRPID, pcr->ServiceID);
            // A PCR shared by several services passes its new mode and target to their PCR rows.
            PropagateMode(pcr, 1);
        }
    } else if (pcr->Mode == PIDMode::Shared) {
        Fire(OnEntryChanged, pcr);
        if (shared) PCRShares.AddPID(pcr->SlotIndex, pcr->Channel, pcr->PCRPID, pcr->ServiceID);
    }
}

void TPIDRemapper::ApplyModeChange(TPIDFilterData* e, uint8_t mode)
{
    if (!e) return;
    switch (mode) {
    case PIDMode::Pass:
    case PIDMode::SharedSelected:
        RouteServicePCR(e);
        break;
    case PIDMode::Remap:
        // A remapped stream takes its service's PCR along just as a passed one does.
        RouteServicePCR(e);
        // A remapped PCR row shared between services, or a stream carrying the PCR, passes its
        // target to the other rows of the same PID.
        if (e->Kind == PIDKind::PCR && e->PCRShareCount > 1) PropagateMode(e, 1);
        if (e->Kind == PIDKind::Stream && e->ESPID == e->PCRPID) PropagateMode(e, 1);
        break;
    case PIDMode::Drop:
    case PIDMode::Shared: {
        TPIDFilterData* pcr = FindPCRRow(e);
        if (!pcr) break;
        const bool inStream = IsPCRInStream(pcr);
        const bool shared = pcr->PCRShareCount > 1;
        const int left = CountRoutedStreams(e);
        // PCR inside an unshared stream of this service: the PCR row becomes Shared with no target
        // when the dropped stream carried the PCR itself or no stream is left routed.
        if (inStream && !shared) {
            if (e->ESPID == pcr->PCRPID || left == 0) SetMode(pcr, PIDMode::Shared, kNone);
        } else if (inStream && shared) {
            Fire(OnEntryChanged, pcr);
            PCRShares.RemovePID(pcr->SlotIndex, pcr->Channel, pcr->PCRPID, pcr->ServiceID);
        } else if (shared) {
            if (left != 0) break;
            PCRShares.RemovePID(pcr->SlotIndex, pcr->Channel, pcr->PCRPID, pcr->ServiceID);
            if (pcr->Mode != PIDMode::Pass && pcr->Mode != PIDMode::Remap) break;
            TEPIDInfo* item = PCRShares.GetItem(PCRShares.Find(pcr->SlotIndex, pcr->Channel, pcr->PCRPID));
            if (item && item->Count > 0) {
                for (uint16_t other : item->Members) {
                    if (other == pcr->ServiceID) continue;
                    const int idRow = FindEntry(PIDKind::ServiceId, pcr->ModuleName, 0, other, pcr->SlotIndex, pcr->Channel);
                    if (idRow >= 0) {
                        TPIDFilterData* o =
                            Entry(FindEntry(PIDKind::PCR, pcr->ModuleName, idRow, pcr->PCRPID, pcr->SlotIndex, pcr->Channel));
                        HandOver(o, pcr->Mode, o ? o->TargetPID : kNone);
                    }
                    break;
                }
                SetMode(pcr, PIDMode::Shared, pcr->TargetPID);
            } else {
                SetMode(pcr, PIDMode::Drop, kNone);
                PropagateMode(pcr, 2);
            }
        } else if (left == 0) {
            SetMode(pcr, PIDMode::Drop, kNone);
        }
        break;
    }
    default:
        break;
    }
}

bool TPIDRemapper::PropagateMode(TPIDFilterData* e, int how)
{
    if (!e || how == 0) return false;
    const int self = IndexOf(e);
    // how 1 spreads e's target as Shared, how 2 drops with no target; rows are matched by
    // effective PID on e's slot and channel.
    const uint8_t newMode = how == 1 ? PIDMode::Shared : PIDMode::Drop;
    const uint16_t newTarget = how == 1 ? e->TargetPID : kNone;
    const uint16_t pid = e->GetEffectivePID();
    bool reached = false;
    for (int i = 0; i < Count(); ++i) {
        TPIDFilterData* b = Entries[static_cast<size_t>(i)].get();
        // Entries of other channels before e are skipped; the first one found after e's index ends
        // the scan.
        if (b->SlotIndex != e->SlotIndex || b->Channel != e->Channel) {
            if (i > self) break;
            continue;
        }
        if (b == e || b->GetEffectivePID() != pid) continue;
        // Headings and id rows hold service ids, not PIDs: they share nothing with a PID.
        if (IsServiceRowKind(b->Kind)) continue;
        // The target is written even for rows whose mode is kept below.
        b->TargetPID = newTarget;
        // Kept: a selected row stays SharedSelected when Shared spreads, and a Shared PCR row
        // whose PCR is e's ES PID keeps Shared.
        const bool keep = (newMode == PIDMode::Shared && b->Mode == PIDMode::SharedSelected) ||
                          (b->Mode == PIDMode::Shared && b->Kind == PIDKind::PCR && e->ESPID == b->PCRPID);
        if (!keep) b->Mode = newMode;
        Fire(OnEntryChanged, b);
        reached = true;
    }
    // True when at least one other row was changed.
    return reached;
}

int TPIDRemapper::RouteOrUnroute(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t serviceID,
                                 uint16_t pid, uint8_t kind, int how)
{
    // The id row locates the service; streams without a service (id kNone, kind Unreferenced) are
    // looked up from the kNone service's heading instead, which has no id row.
    int from = FindEntry(PIDKind::ServiceId, moduleName, 0, serviceID, slotIndex, channel);
    if (from < 0 && serviceID == kNone && kind == PIDKind::Unreferenced)
        from = FindEntry(PIDKind::ServiceHeading, moduleName, 0, kNone, slotIndex, channel);
    if (from < 0) return -1;
    const int index = FindEntry(kind, moduleName, from, pid, slotIndex, channel);
    if (index < 0) return -1;
    TPIDFilterData* e = Entries[static_cast<size_t>(index)].get();
    // Batching shows at most one message for the whole routing step, the first one raised.
    BeginMessages();
    SetRouted(e, how);
    EndMessages();
    // The ES share table then records whether this service routes the shared PID: any how but 1
    // removes it, routing adds it unless the stream ended dropped.
    if (e->ESShareCount > 1) {
        if (how != 1)
            ESShares.RemovePID(slotIndex, channel, pid, serviceID);
        else if (e->Mode != PIDMode::Drop) // a stream that found no free PID is not routed by this service
            ESShares.AddPID(slotIndex, channel, pid, serviceID);
    }
    Fire(OnEntryRouted, e);
    return index;
}

int TPIDRemapper::RoutePID(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t serviceID,
                           uint16_t pid, uint8_t kind)
{
    return RouteOrUnroute(moduleName, slotIndex, channel, serviceID, pid, kind, 1);
}

int TPIDRemapper::UnroutePID(const std::string& moduleName, int32_t slotIndex, int32_t channel, uint16_t serviceID,
                             uint16_t pid, uint8_t kind)
{
    return RouteOrUnroute(moduleName, slotIndex, channel, serviceID, pid, kind, 2);
}

void TPIDRemapper::ReapplyRouting()
{
    BeginMessages();
    // Every allocation is forgotten, so the rerun hands out targets from StartPID afresh.
    Allocated.clear();
    // Dropping a service's last stream clears its heading's new names; the run gives them back to every
    // service it routes again, and with them a mode 2 (the names apply).
    struct Names {
        TPIDFilterData* heading;
        std::string service, provider;
        uint8_t mode;
    };
    std::vector<Names> names;
    for (const auto& e : Entries)
        if (e->Kind == PIDKind::ServiceHeading && (!e->NewServiceName.empty() || !e->NewProviderName.empty()))
            names.push_back({e.get(), e->NewServiceName, e->NewProviderName, e->Mode});
    // Only the streams that their services selected take part: a shared stream in mode 4 is carried for
    // another service and follows that one. A selected stream that comes back in mode 4 (another
    // selecting service carries it again) is selected once more.
    std::vector<TPIDFilterData*> marked;
    for (int i = 0; i < Count(); ++i) {
        TPIDFilterData* e = Entries[static_cast<size_t>(i)].get();
        if (e->Kind != PIDKind::Stream || e->Mode == PIDMode::Drop || e->Mode == PIDMode::Shared) continue;
        UnroutePID(e->ModuleName, e->SlotIndex, e->Channel, e->ServiceID, e->ESPID, PIDKind::Stream);
        marked.push_back(e);
    }
    // Routing changes modes only, never the entry list, so the marks stay valid.
    for (TPIDFilterData* e : marked)
        if (e->Mode == PIDMode::Drop || e->Mode == PIDMode::Shared)
            RoutePID(e->ModuleName, e->SlotIndex, e->Channel, e->ServiceID, e->ESPID, PIDKind::Stream);
    for (const Names& n : names) {
        TPIDFilterData* h = n.heading;
        // Headings left dropped, and headings whose names survived, are skipped; otherwise the
        // names come back and a heading that was in Remap mode returns to it.
        if (h->Mode == PIDMode::Drop || (h->NewServiceName == n.service && h->NewProviderName == n.provider))
            continue;
        h->NewServiceName = n.service;
        h->NewProviderName = n.provider;
        if (n.mode == PIDMode::Remap) h->Mode = PIDMode::Remap;
        Fire(OnEntryChanged, h);
    }
    EndMessages();
}

void TPIDRemapper::SetStartPID(uint16_t pid)
{
    // A new StartPID reroutes everything at once only while AutoRemap is on.
    if (pid == StartPID) return;
    StartPID = pid;
    if (AutoRemap) ReapplyRouting();
}

void TPIDRemapper::SetAutoRemap(bool flag)
{
    // Turning AutoRemap on reroutes every selected stream; turning it off leaves current targets
    // in place.
    if (flag == AutoRemap) return;
    AutoRemap = flag;
    if (flag) ReapplyRouting();
}

// ---------------------------------------------------------------------------------------------------------
// Counts and lists

int TPIDRemapper::CountOutputPIDs(int32_t slotIndex, int32_t channel) const
{
    int64_t n = 0;
    // Every non-service row counts whatever its mode, PMT rows included, except a PCR row carried
    // in a stream.
    for (const auto& e : Entries) {
        if (!Matches(slotIndex, channel, e->SlotIndex, e->Channel) || IsServiceRowKind(e->Kind)) continue;
        if (e->Kind == PIDKind::PCR && IsPCRInStream(e.get())) continue;
        ++n;
    }
    for (const auto& item : ESShares.Items)
        if (Matches(slotIndex, channel, item->KeyA, item->KeyB)) n -= int64_t{item->MaxCount} - 1;
    return ClampCount(n);
}

int TPIDRemapper::CountPassPIDs(int32_t slotIndex, int32_t channel) const
{
    return ClampCount(CountInMode(Entries, slotIndex, channel, PIDMode::Pass));
}

int TPIDRemapper::CountRemapPIDs(int32_t slotIndex, int32_t channel) const
{
    return ClampCount(CountInMode(Entries, slotIndex, channel, PIDMode::Remap));
}

int TPIDRemapper::CountDroppedPIDs(int32_t slotIndex, int32_t channel) const
{
    int64_t n = CountInMode(Entries, slotIndex, channel, PIDMode::Drop);
    // Only shares that no service routes (Count 0) are dropped on every row, and their MaxCount
    // rows stand for one dropped PID.
    for (const auto& item : ESShares.Items)
        if (Matches(slotIndex, channel, item->KeyA, item->KeyB) && item->Count == 0) n -= int64_t{item->MaxCount} - 1;
    return ClampCount(n);
}

int TPIDRemapper::CountRoutedPIDs(int32_t slotIndex, int32_t channel) const
{
    // Exact slot and channel only, no -1 wildcard; PMT rows and shared rows, whose PID the carrier
    // outputs, are not counted.
    int n = 0;
    for (const auto& e : Entries)
        if (e->SlotIndex == slotIndex && e->Channel == channel && !IsServiceRowKind(e->Kind) && e->Kind != PIDKind::PMT &&
            (e->Mode == PIDMode::Pass || e->Mode == PIDMode::Remap))
            ++n;
    return n;
}

const std::vector<uint16_t>& TPIDRemapper::GetPassList(int32_t slotIndex, int32_t channel, bool sorted)
{
    // The list is a member overwritten by the next call, so the reference holds only until then;
    // PMT rows are included and repeated PIDs are kept.
    PassList.clear();
    for (const auto& e : Entries)
        if (e->SlotIndex == slotIndex && e->Channel == channel && !IsServiceRowKind(e->Kind) && e->Mode == PIDMode::Pass)
            PassList.push_back(e->GetEffectivePID());
    if (sorted) SortPIDs(PassList);
    return PassList;
}

const std::vector<TRemapPair>& TPIDRemapper::GetRemapList(int32_t slotIndex, int32_t channel, bool sorted)
{
    // Each pair maps the source PID to its target; PMT rows are left out, and a stable sort by
    // source keeps pairs with equal sources in list order.
    RemapList.clear();
    for (const auto& e : Entries)
        if (e->SlotIndex == slotIndex && e->Channel == channel && !IsServiceRowKind(e->Kind) && e->Kind != PIDKind::PMT &&
            e->Mode == PIDMode::Remap)
            RemapList.push_back({e->GetEffectivePID(), e->TargetPID});
    if (sorted && RemapList.size() >= 2)
        std::stable_sort(RemapList.begin(), RemapList.end(),
                         [](const TRemapPair& a, const TRemapPair& b) { return a.Source < b.Source; });
    return RemapList;
}

const std::vector<uint16_t>& TPIDRemapper::GetDroppedList(int32_t slotIndex, int32_t channel, bool sorted)
{
    DroppedList.clear();
    for (const auto& e : Entries) {
        if (e->SlotIndex != slotIndex || e->Channel != channel || IsServiceRowKind(e->Kind) || e->Mode != PIDMode::Drop)
            continue;
        const uint16_t pid = e->GetEffectivePID();
        // A shared PID dropped in several services is listed once; other duplicates stay.
        if (e->ESShareCount >= 2 && std::find(DroppedList.begin(), DroppedList.end(), pid) != DroppedList.end())
            continue;
        DroppedList.push_back(pid);
    }
    if (sorted) SortPIDs(DroppedList);
    return DroppedList;
}

const std::vector<uint16_t>& TPIDRemapper::GetRoutedList(int32_t slotIndex, int32_t channel, bool sorted)
{
    // Same selection as CountRoutedPIDs, so the list length equals that count.
    RoutedList.clear();
    for (const auto& e : Entries)
        if (e->SlotIndex == slotIndex && e->Channel == channel && !IsServiceRowKind(e->Kind) && e->Kind != PIDKind::PMT &&
            (e->Mode == PIDMode::Pass || e->Mode == PIDMode::Remap))
            RoutedList.push_back(e->GetEffectivePID());
    if (sorted) SortPIDs(RoutedList);
    return RoutedList;
}

bool TPIDRemapper::GetTSInputLists(int32_t slotIndex, int32_t channel, std::vector<uint16_t>& routed,
                                   std::vector<TRemapPair>& remap, std::string& error)
{
    // Both lists are filled even when a limit is exceeded; two messages are joined by a newline,
    // and the result is true only with no message.
    routed = GetRoutedList(slotIndex, channel, true);
    remap = GetRemapList(slotIndex, channel, true);
    error.clear();
    const int nRouted = static_cast<int>(routed.size());
    const int nRemap = static_cast<int>(remap.size());
    if (nRouted > MaxRoutedPIDs)
        error = DFormat(RemapperClass_Texts::sTooManyRoutedPIDs, int64_t{slotIndex} + 1, channel, nRouted,
                        MaxRoutedPIDs);
    if (nRemap > MaxRemapPairs) {
        if (!error.empty()) error += "\n";
        error += DFormat(RemapperClass_Texts::sTooManyRemapPairs, int64_t{slotIndex} + 1, channel, nRemap,
                         MaxRemapPairs);
    }
    return error.empty();
}

// ---------------------------------------------------------------------------------------------------------
// Conflict check

int TPIDRemapper::EntryCheck(TPIDFilterData* e, const TPIDConflictEvent& handler)
{
    // p is e's source PID, t its target. Codes: 1 both pass the same PID, 2 e passes a PID another
    // row remaps to, 3 e remaps onto a PID another row passes, 4 both remap onto one target.
    const uint16_t p = e->GetEffectivePID();
    const uint16_t t = e->TargetPID;
    for (const auto& up : Entries) {
        TPIDFilterData* o = up.get();
        // Only other passed or remapped rows on any module channel are compared; headings never
        // take part.
        if (o == e || o->Kind == PIDKind::ServiceHeading || (o->Mode != PIDMode::Pass && o->Mode != PIDMode::Remap)) continue;
        const uint16_t q = o->GetEffectivePID();
        const uint16_t u = o->TargetPID;
        // Compared only for equal values: the check runs over every pair of entries.
        const auto exempt = [&] {
            return (e->Kind == PIDKind::ServiceId || o->Kind == PIDKind::ServiceId) && SameService(*e, *o);
        };
        uint8_t code = 0;
        if (e->Mode == PIDMode::Pass) {
            if (o->Mode == PIDMode::Remap && u == p && !exempt())
                code = 2;
            else if (o->Mode == PIDMode::Pass && q == p && !exempt() &&
                     !(e->Kind == PIDKind::PMT && o->Kind == PIDKind::PMT && SameChannel(*e, *o) && !SameService(*e, *o)))
                code = 1;
        } else {
            if (o->Mode == PIDMode::Pass && q == t && !exempt())
                code = 3;
            else if (o->Mode == PIDMode::Remap && u == t && !exempt())
                code = 4;
        }
        // Only the first conflict is recorded; the headings of both rows, when they exist, are
        // marked 1.
        if (code == 0) continue;
        e->Conflict = code;
        if (handler) handler(code, e, o);
        if (TPIDFilterData* h = Entry(e->Parent)) h->Conflict = 1;
        if (TPIDFilterData* h = Entry(o->Parent)) h->Conflict = 1;
        return 1;
    }
    return 0;
}

int TPIDRemapper::CheckConflicts(const TPIDConflictEvent& handler)
{
    // Returns the number of passed or remapped rows with a conflict, each counted once.
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        TPIDFilterData* e = Entries[static_cast<size_t>(i)].get();
        e->Conflict = 0;
        if (e->Kind != PIDKind::ServiceHeading && (e->Mode == PIDMode::Pass || e->Mode == PIDMode::Remap)) n += EntryCheck(e, handler);
    }
    return n;
}

// ---------------------------------------------------------------------------------------------------------
// Stream form

bool TPIDRemapper::SaveToStream(TStream* stream) const
{
    if (!stream) return false;
    // Order: AutoRemap, StartPID, entry count and entries, both share tables, then the allocated
    // PIDs, as LoadFromStream reads them; after a failed write the && chain skips every later
    // write.
    bool ok = stream->WriteBool(AutoRemap) && stream->WriteU16(StartPID) && stream->WriteI32(Count());
    for (const auto& e : Entries) ok = ok && e->SaveToStream(stream);
    ok = ok && PCRShares.SaveToStream(stream) && ESShares.SaveToStream(stream) &&
         stream->WriteI32(static_cast<int32_t>(Allocated.size()));
    for (uint16_t pid : Allocated) ok = ok && stream->WriteU16(pid);
    return ok;
}

bool TPIDRemapper::LoadFromStream(TStream* stream)
{
    if (!stream) return false;
    // On any failure the stream goes back to where it started and no member changes, since
    // everything is read into locals and moved in only at the end.
    const int64_t start = stream->Position();
    auto fail = [&] {
        stream->SetPosition(start);
        return false;
    };

    uint8_t autoRemap = 0;
    uint16_t startPID = 0;
    int32_t n = 0;
    // Counts are checked against the bytes left (each entry needs at least kMinFilterRecordSize
    // bytes, each PID 2) before reserving, so a damaged count cannot force a huge allocation.
    if (!stream->ReadU8(autoRemap) || autoRemap > 1 || !stream->ReadU16(startPID) || !stream->ReadI32(n) || n < 0 ||
        static_cast<int64_t>(n) * kMinFilterRecordSize > stream->Remaining())
        return fail();

    std::vector<std::unique_ptr<TPIDFilterData>> entries;
    entries.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        auto e = std::make_unique<TPIDFilterData>("", 0, 0);
        if (!e->LoadFromStream(stream)) return fail();
        entries.push_back(std::move(e));
    }
    // Parent is an index into the entry list.
    for (const auto& e : entries)
        if (e->Parent < -1 || e->Parent >= n) return fail();

    TMultiEPID pcrShares, esShares;
    if (!pcrShares.LoadFromStream(stream) || !esShares.LoadFromStream(stream)) return fail();

    int32_t m = 0;
    if (!stream->ReadI32(m) || m < 0 || static_cast<int64_t>(m) * 2 > stream->Remaining()) return fail();
    std::vector<uint16_t> allocated(static_cast<size_t>(m));
    for (auto& pid : allocated)
        if (!stream->ReadU16(pid)) return fail();

    // Loading fires no events and does not rerun routing; modes and targets are taken as stored.
    AutoRemap = autoRemap != 0;
    StartPID = startPID;
    Entries = std::move(entries);
    PCRShares.Items = std::move(pcrShares.Items);
    ESShares.Items = std::move(esShares.Items);
    Allocated = std::move(allocated);
    return true;
}
