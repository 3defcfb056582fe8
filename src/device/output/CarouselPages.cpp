/*
 * Turns the output SI tables into a carousel image. The ticked PAT, NIT, SDT and CAT contribute
 * their first sub-table, and the PMT contributes section 0 of each sub-table. Sections are cut
 * into 188-byte pages, and BuildCarousel lays out one pass of those pages according to the
 * per-table rates. It then repeats the pass kPasses times, stamping a running continuity counter
 * per PID. CarouselTiming derives the timing byte placed in the first page of PAT and PMT
 * sections. TSSourceItems lists the module channels that currently feed a transport stream.
 */
#include "CarouselPages.h"

#include "DelphiFormat.h"
#include "OutputTables.h"
#include "Remux.h"

#include <algorithm>
#include <map>

namespace {
constexpr size_t kPageSize = 188;
constexpr size_t kPagePayload = 184;
// Each PID gets 16 times its pages-per-pass count, a multiple of 16. Its counter therefore ends
// the image back at its start value and does not jump when the image repeats.
constexpr int kPasses = 16;

// The pages of one sub-table (its PID for the continuity counter) and how often a pass holds them.
struct TTablePages {
    uint16_t PID = 0;
    TRPages Pages;
};

// Pages of the given sections of a sub-table; nothing when a section does not serialise.
TTablePages PagesOf(const TBasicTable* t, int fromSection, int toSection, uint8_t timing)
{
    TTablePages r;
    r.PID = t->PID;
    for (int s = fromSection; s <= toSection; ++s) {
        const TBasicSection* sec = t->GetSection(s);
        TDynByteArray data;
        // A missing section, or one whose data fails, is skipped; the other sections are still
        // paged.
        if (!sec || !sec->GetData(data)) continue;
        BuildTablePages(r.Pages, data, t->PID, timing, PageCount(data));
    }
    return r;
}

// All sections of the family's first sub-table, when the table is ticked.
TTablePages FirstTablePages(const TSITable& family, bool ticked, uint8_t timing)
{
    if (!ticked || family.GetTableCount() < 1) return {};
    const TBasicTable* t = family.GetTable(0);
    return PagesOf(t, 0, t->GetSectionCount() - 1, timing);
}
} // namespace

int PageCount(const TDynByteArray& data)
{
    if (data.empty()) return 0;
    // Rounds up: 300 bytes need 2 pages and 184 bytes need 1.
    return static_cast<int>((data.size() + kPagePayload - 1) / kPagePayload);
}

void BuildTablePages(TRPages& pages, const TDynByteArray& data, uint16_t pid, uint8_t timing, int count)
{
    for (int k = 0; k < count; ++k) {
        // The 0xFF fill pads the last page after the section data ends.
        std::string p(kPageSize, '\xFF');
        const bool first = k == 0;
        // The timing byte appears only on a section's first page, together with 0x40 in byte 1.
        // Byte 3 holds 0x10 with counter 0 until BuildCarousel stamps the real counter.
        p[0] = static_cast<char>(first ? timing : 0);
        p[1] = static_cast<char>(((pid >> 8) & 0x1F) | (first ? 0x40 : 0x00));
        p[2] = static_cast<char>(pid & 0xFF);
        p[3] = 0x10;
        const size_t from = static_cast<size_t>(k) * kPagePayload;
        for (size_t i = 0; i < kPagePayload && from + i < data.size(); ++i)
            p[4 + i] = static_cast<char>(data[from + i]);
        pages.push_back(std::move(p));
    }
}

uint8_t FilterOptionByte(bool clockSignal, bool nullPackets)
{
    // Both options on give 0x5A; both off give 0x50.
    return static_cast<uint8_t>(0x50 | (clockSignal ? 0x08 : 0) | (nullPackets ? 0x02 : 0));
}

TCarouselOptions TCarouselOptions::Clamped() const
{
    TCarouselOptions o = *this;
    o.CycleMs = std::clamp(CycleMs, CycleMin, CycleMax);
    for (int* r : {&o.PATRate, &o.PMTRate, &o.SDTRate, &o.NITRate, &o.CATRate}) *r = std::clamp(*r, RateMin, RateMax);
    return o;
}

uint8_t CarouselTiming(int cycleMs, int pmts)
{
    const int cycle = std::clamp(cycleMs, TCarouselOptions::CycleMin, TCarouselOptions::CycleMax);
    // If 100 lies within the clamp range, a cycle of 100 with 3 PMTs gives 100 / 4 / 2 = 12.
    return static_cast<uint8_t>(cycle / (std::max(pmts, 0) + 1) / 2);
}

bool HasSection(const TSITable* table, int subTable, int section)
{
    if (!table || subTable < 0 || subTable >= table->GetTableCount()) return false;
    const TBasicTable* t = table->GetTable(subTable);
    return t && section >= 0 && section < t->GetSectionCount() && t->GetSection(section) != nullptr;
}

TCarousel BuildCarousel(const TOutputTables& tables, const TCarouselOptions& options)
{
    const TCarouselOptions o = options.Clamped();
    TCarousel c;
    // With the PMT unticked the count is 0, so the timing becomes half the cycle.
    c.PMTs = o.PMT ? tables.PMT.GetTableCount() : 0;
    c.Timing = CarouselTiming(o.CycleMs, c.PMTs);

    // NIT, SDT and CAT pages carry timing 0; only PAT and PMT pages carry the computed value.
    const TTablePages nit = FirstTablePages(tables.NIT, o.NIT, 0);
    const TTablePages sdt = FirstTablePages(tables.SDT, o.SDT, 0);
    const TTablePages pat = FirstTablePages(tables.PAT, o.PAT, c.Timing);
    std::vector<TTablePages> pmts;
    for (int k = 0; k < c.PMTs; ++k)
        if (HasSection(&tables.PMT, k, 0)) pmts.push_back(PagesOf(tables.PMT.GetTable(k), 0, 0, c.Timing));
    const TTablePages cat = FirstTablePages(tables.CAT, o.CAT, 0);

    // One pass as a list of sub-tables in order; the image repeats it with running counters.
    std::vector<const TTablePages*> pass;
    // Rounds interleave the PAT and the PMTs. With PAT rate 2 and PMT rate 3 the order is PAT,
    // PMTs, PAT, PMTs, PMTs. A table without pages takes no rounds.
    const int rounds = std::max(pat.Pages.empty() ? 0 : o.PATRate, pmts.empty() ? 0 : o.PMTRate);
    for (int r = 0; r < rounds; ++r) {
        if (r < o.PATRate && !pat.Pages.empty()) pass.push_back(&pat);
        if (r < o.PMTRate)
            for (const TTablePages& p : pmts) pass.push_back(&p);
    }
    // After the PAT and PMT rounds come the SDT, NIT and CAT blocks, each repeated by its rate.
    for (auto [t, n] : {std::pair{&sdt, o.SDTRate}, std::pair{&nit, o.NITRate}, std::pair{&cat, o.CATRate}})
        for (int r = 0; r < n && !t->Pages.empty(); ++r) pass.push_back(t);

    for (const TTablePages* t : pass) c.PagesPerPass += static_cast<int>(t->Pages.size());
    c.Image.reserve(static_cast<size_t>(kPasses) * kPageSize * static_cast<size_t>(c.PagesPerPass));
    std::map<uint16_t, uint8_t> counters;
    for (int p = 0; p < kPasses; ++p)
        for (const TTablePages* t : pass)
            for (const std::string& page : t->Pages) {
                // Counters are keyed by PID, so sub-tables sharing a PID share one running
                // sequence.
                uint8_t& cc = counters[t->PID];
                c.Image += page;
                // This index points at byte 3 of the page just appended; only the copy in the
                // image gets the counter.
                c.Image[c.Image.size() - kPageSize + 3] = static_cast<char>(0x10 | cc);
                cc = static_cast<uint8_t>((cc + 1) & 0x0F);
            }
    return c;
}

std::string TTSSourceItem::Text() const
{
    // The slot is shown one-based, while the channel and TS are shown as stored.
    return ModuleType + DFormat(" (Slot %d, Ch %d, Transportstream %d)", SlotIndex + 1, Channel, TS);
}

std::vector<TTSSourceItem> TSSourceItems(const TQZRemux& model)
{
    std::vector<TTSSourceItem> items;
    for (int slot = 0; slot < TQZRemux::InputSlots; ++slot) {
        ICommonModFrame* tile = model.Modules[static_cast<size_t>(slot)].get();
        if (!tile) continue;
        // A channel is skipped when the module has no property frame for it or the model maps it
        // to no transport stream (-1).
        for (int ch = 1; ch <= 2; ++ch) {
            const int ts = model.GetTSOfChannel(slot, ch);
            if (!tile->GetPropFrame(ch) || ts == -1) continue;
            items.push_back({tile->GetTypeString(), slot, ch, ts});
        }
    }
    return items;
}
