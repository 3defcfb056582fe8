// Decoding every section of the five table families: the pages of the largest shared capture (skipped
// when the captures are absent) and of our fixture stream are collected once, then decoded again and
// again (sections reassembled, CRC checked, bodies and descriptors read).
#include "BenchSample.h"
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "PsiFixtureStream.h"
#include "Remux_Utils.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

namespace {

// Pages of every table of the stream (PAT, the PMTs it names, NIT actual and other, SDT actual and
// other, CAT).
void CollectEvery(const std::string& ts, TRPageInfoArr& pages)
{
    TTSPacketList packets;
    for (size_t o = 0; o + 188 <= ts.size(); o += 188) packets.Add(reinterpret_cast<const uint8_t*>(ts.data() + o));
    AnalysisLog.clear();
    qzbench::CollectFamilyPages(packets, pages, true);
}

void DecodeAll(benchmark::State& state, const std::string& ts)
{
    TRPageInfoArr pages;
    CollectEvery(ts, pages);
    int64_t sections = 0;
    for (const auto& p : pages) sections += p->SectionCount;
    for (auto _ : state) {
        TPAT pat;
        TPMT pmt;
        TSDT sdt;
        TNIT nit;
        TCAT cat;
        bool ok = pat.LoadFromPages(pages);
        ok = pmt.LoadFromPages(pages) && ok;
        ok = sdt.LoadFromPages(pages) && ok;
        ok = nit.LoadFromPages(pages) && ok;
        ok = cat.LoadFromPages(pages) && ok;
        benchmark::DoNotOptimize(ok);
    }
    state.counters["sections"] = static_cast<double>(sections);
    state.counters["sections/s"] =
        benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

static void BM_DecodeCaptureSections(benchmark::State& state)
{
    const std::string path = qzbench::LargestCapture();
    if (path.empty()) {
        state.SkipWithError("shared captures absent");
        for (auto _ : state) {
        }
        return;
    }
    std::ifstream f(path, std::ios::binary);
    const std::string ts((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    DecodeAll(state, ts);
}
BENCHMARK(BM_DecodeCaptureSections);

static void BM_DecodeFixtureSections(benchmark::State& state)
{
    DecodeAll(state, qztest::MakePsiFixtureStream(1, 0));
}
BENCHMARK(BM_DecodeFixtureSections);

BENCHMARK_MAIN();
