// The PSI/SI field view: node tree plus Qt model for a large synthetic table set (NIT of 24 sections
// with delivery, cell, frequency-list and logical-channel descriptors per transport stream; SDT of
// 24 sections with about 1,000 services; 256 programmes of 8 streams), and the five views of a real
// multiplex (test-108).
#include "DVB_CAT.h"
#include "DVB_Descriptors.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "FieldNodeModel.h"
#include "PSI_SIFieldNodes.h"
#include "Remux_Utils.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every call returns the same static context and reinstalls a no-op message handler. Messages
// raised while descriptors are parsed are therefore dropped and not reported.
TDescriptorContext& Ctx()
{
    static TDescriptorContext ctx;
    ctx.OnMessage = [](const std::string&) {};
    return ctx;
}

// Parses one raw descriptor (tag, length, payload) into list. The specifier is written into the
// shared context on every call, so the default -1 replaces whatever an earlier call set. Only a
// call that passes a specifier parses under it. A descriptor for which CreateDescriptor returns 0
// or less is dropped without notice, and the list ends up one shorter.
void Add(TBasicDescriptorArray& list, TDynByteArray bytes, int32_t specifier = -1)
{
    Ctx().CurrentPrivateDataSpecifier = specifier;
    std::unique_ptr<TBasicDescriptor> d;
    if (CreateDescriptor(Ctx(), d, bytes) > 0)
        list.push_back(std::move(d));
}

// Creates a section of type S, fills its header and hands it to table at index k.
// last_section_number 23 fits the 24 sections made by the NIT and SDT loops; callers with a single
// section overwrite it. The raw pointer is taken before the move because s is empty afterwards,
// and it lets the caller keep filling the section that the table now holds.
template <typename S>
S* Section(TBasicTable* table, int k, uint8_t tid, uint16_t ext)
{
    auto s = std::make_unique<S>();
    s->table_id = tid;
    s->table_id_extension = ext;
    s->section_number = static_cast<uint8_t>(k);
    s->last_section_number = 23;
    s->CRCValid = true;
    S* raw = s.get();
    table->SetSection(k, std::move(s));
    return raw;
}

// Built once as a function-local static, so its construction stays outside the timed loop. Sizes:
// 24 × 6 = 144 transport streams with five descriptors each, 24 × 42 = 1,008 services with three
// each, and 256 programmes with eight streams of three descriptors each.
struct TLargeSet {
    TNIT Nit;
    TSDT Sdt;
    TPMT Pmt;
    TLargeSet()
    {
        for (int k = 0; k < 24; ++k) {
            auto* n = Section<TNISection>(Nit.GetTable(0), k, 0x40, 0x3001);
            Add(n->Descriptors, {0x40, 8, 'N', 'e', 't', 'w', 'o', 'r', 'k', '1'});
            for (int e = 0; e < 6; ++e) {
                auto entry = std::make_unique<TTransportStreamEntry>();
                // Ids run from 0 to 143 across the whole NIT; k = 23, e = 5 gives 143.
                entry->transport_stream_id = static_cast<uint16_t>(k * 6 + e);
                entry->original_network_id = 0x20FA;
                Add(entry->Descriptors, {0x5A, 11, 0x03, 0xC1, 0xBF, 0x10, 0x1F, 0x82, 0x0B, 0xFF, 0xFF, 0xFF, 0xFF});
                Add(entry->Descriptors, {0x6C, 10, 0x00, 0x01, 0xC0, 0x00, 0x40, 0x00, 0x10, 0x02, 0x00, 0x00});
                Add(entry->Descriptors, {0x62, 9, 0xFF, 0x03, 0xC1, 0xBF, 0x10, 0x03, 0xC2, 0x00, 0x00});
                // Two header bytes come first, then the loop below appends 8 groups of 4 bytes, so
                // the 32 in the second byte equals the payload length.
                TDynByteArray lcn{0x83, 32};
                for (int s = 0; s < 8; ++s)
                    for (uint8_t b : {uint8_t(0), uint8_t(s + 1), uint8_t(0x80), uint8_t(s + 1)})
                        lcn.push_back(b);
                // This descriptor is added with the default specifier; the one on the next line is
                // parsed with 0x29 set in the context.
                Add(entry->Descriptors, {0x5F, 4, 0, 0, 0, 0x29});
                Add(entry->Descriptors, lcn, 0x29);
                n->Entries.push_back(std::move(entry));
            }
        }
        for (int k = 0; k < 24; ++k) {
            auto* s = Section<TSDSection>(Sdt.GetTable(0), k, 0x42, 0x0001);
            for (int e = 0; e < 42; ++e) {
                auto entry = std::make_unique<TServiceDescriptionEntry>();
                // Ids run from 0 to 1,007: k = 23, e = 41 gives 1,007.
                entry->service_id = static_cast<uint16_t>(k * 42 + e);
                Add(entry->Descriptors, {0x48, 14, 0x01, 3, 'P', 'r', 'v', 8, 0x05, 'S', 'e', 'r', 'v', 'i', 'c', 'e'});
                Add(entry->Descriptors, {0x5D, 12, 'd', 'e', 'u', 3, 'P', 'r', 'v', 4, 'N', 'a', 'm', 'e'});
                Add(entry->Descriptors, {0x53, 4, 0x0B, 0x00, 0x17, 0x02});
                s->Entries.push_back(std::move(entry));
            }
        }
        for (int p = 0; p < 256; ++p) {
            // The index that AddProgram returns selects the table that receives this programme's
            // section.
            const int i = Pmt.AddProgram(static_cast<uint16_t>(0x100 + p), static_cast<uint16_t>(p + 1));
            auto* s = Section<TPMSection>(Pmt.GetTable(i), 0, 0x02, static_cast<uint16_t>(p + 1));
            // Each PMT here has one section, so the 23 set by Section is overwritten.
            s->last_section_number = 0;
            s->PCR_PID = static_cast<uint16_t>(0x200 + p);
            for (int e = 0; e < 8; ++e) {
                auto entry = std::make_unique<TProgramMapEntry>();
                entry->stream_type = e == 0 ? 0x02 : 0x04;
                // Each programme gets eight consecutive PIDs: p = 1 gives 0x208 to 0x20F.
                entry->elementary_PID = static_cast<uint16_t>(0x200 + p * 8 + e);
                Add(entry->Descriptors, {0x52, 1, uint8_t(e)});
                Add(entry->Descriptors, {0x0A, 4, 'd', 'e', 'u', 0x01});
                Add(entry->Descriptors, {0x09, 4, 0x0B, 0x00, 0xE1, 0xF0});
                s->Entries.push_back(std::move(entry));
            }
        }
    }
};

// Builds the family's tree with a model attached and reads every cell the view shows.
size_t ShowAndPresent(const TSITable* family)
{
    TFieldTree tree;
    TFieldNodeModel model;
    model.SetTree(&tree);
    ShowTable(&tree, family);
    size_t cells = 0;
    // Depth-first walk with an explicit stack, starting at the invalid index that stands for the
    // root. Every row is pushed, and a row without children simply yields rowCount 0 when it is
    // popped.
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int r = 0; r < model.rowCount(parent); ++r) {
            for (int c = 0; c < TFieldNodeModel::ColumnCount; ++c)
                cells += model.data(model.index(r, c, parent)).toString().size() > 0 ? 1 : 0;
            // The background role is also requested for column 0, so colouring is included in the
            // time; the returned value is discarded.
            model.data(model.index(r, 0, parent), Qt::BackgroundRole);
            pending.push_back(model.index(r, 0, parent));
        }
    }
    benchmark::DoNotOptimize(cells);
    return tree.NodeCount();
}

void BM_LargeSyntheticSet(benchmark::State& state)
{
    static TLargeSet set;
    size_t nodes = 0;
    for (auto _ : state) {
        // nodes keeps only the last iteration's sum, and that is what the counters report.
        nodes = ShowAndPresent(&set.Nit) + ShowAndPresent(&set.Sdt) + ShowAndPresent(&set.Pmt);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    // kIsRate divides nodes × iterations by the elapsed time, giving nodes built per second.
    state.counters["nodes_per_s"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LargeSyntheticSet)->Unit(benchmark::kMillisecond);

struct TTest108 {
    bool Loaded = false;
    TPAT Pat;
    TPMT Pmt;
    TSDT Sdt;
    TNIT Nit;
    TCAT Cat;
    TTest108()
    {
        // If the capture is missing, Loaded stays false and the benchmark skips with an error
        // instead of running on empty tables.
        std::ifstream in(std::string(QZ_TESTDATA_DIR) + "/ts/dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts", std::ios::binary);
        if (!in)
            return;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TTSPacketList list;
        // Only whole 188-byte packets are added; a trailing partial packet is ignored.
        for (size_t i = 0; i + 188 <= bytes.size(); i += 188)
            list.Add(reinterpret_cast<const uint8_t*>(bytes.data() + i));
        TRPageInfoArr pages;
        // Pages are selected by PID, extension 0xFFFF and table id, and every family goes into the
        // same array.
        CollectTablePagesOf(list, pages, 0x0000, 0xFFFF, 0x00);
        CollectTablePagesOf(list, pages, 0x0001, 0xFFFF, 0x01);
        CollectTablePagesOf(list, pages, 0x0010, 0xFFFF, 0x40);
        CollectTablePagesOf(list, pages, 0x0010, 0xFFFF, 0x41);
        CollectTablePagesOf(list, pages, 0x0011, 0xFFFF, 0x42);
        CollectTablePagesOf(list, pages, 0x0011, 0xFFFF, 0x46);
        Pat.LoadFromPages(pages);
        // PMT pages can only be collected once the PAT is loaded, because their PIDs and
        // extensions come from the PAT's first section. Entries with program number 0 are skipped.
        if (auto* s = Pat.Table(0) ? Pat.Table(0)->Section(0) : nullptr)
            for (const auto& e : s->Entries)
                if (e && e->program_number != 0)
                    CollectTablePagesOf(list, pages, e->PID, e->program_number, 0x02);
        Pmt.LoadFromPages(pages);
        Sdt.LoadFromPages(pages);
        Nit.LoadFromPages(pages);
        Cat.LoadFromPages(pages);
        // Only the PMT count decides success, so a capture that has programmes but no SDT or NIT
        // still runs.
        Loaded = Pmt.GetTableCount() > 0;
    }
};

void BM_Test108FiveViews(benchmark::State& state)
{
    static TTest108 t;
    if (!t.Loaded) {
        state.SkipWithError("test-108 capture not found");
        return;
    }
    size_t nodes = 0;
    for (auto _ : state)
        nodes = ShowAndPresent(&t.Nit) + ShowAndPresent(&t.Sdt) + ShowAndPresent(&t.Pat) + ShowAndPresent(&t.Pmt) +
                ShowAndPresent(&t.Cat);
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["nodes_per_s"] =
        benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Test108FiveViews)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
