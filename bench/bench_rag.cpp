// Data-rate graph: one full render of a busy input module (64 PIDs x 600 samples on the input
// page's 600 x 305 picture), a repaint without rescaling, and one feed step.
#include "RAG.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Builds 64 series with ids 0x100 to 0x13F and feeds each 600 values, the same count passed as
// each series' length. Values come from a linear congruential generator seeded with 1, so every
// call yields identical data. (seed >> 12) % 400000 keeps each value between 100,000 and 499,999.
std::unique_ptr<TRAG> MakeGraph(uint8_t style, bool stacked)
{
    auto g = std::make_unique<TRAG>(600, 305);
    g->SetStacked(stacked);
    g->SetGridOnTop(true);
    g->SetGridSpacingX(10);
    g->SetMaxLineVisible(true);
    g->SetTopRightCaption(QStringLiteral("12,345"));
    g->SetShowTopRightCaption(true);
    for (int i = 0; i < 64; ++i)
        g->NewGraph(static_cast<int16_t>(0x100 + i), 600, GraphColor(i), style);
    uint32_t seed = 1;
    TGraphValues v(64);
    for (int step = 0; step < 600; ++step) {
        for (int i = 0; i < 64; ++i) {
            seed = seed * 1664525u + 1013904223u;
            v[static_cast<size_t>(i)] = {static_cast<int16_t>(0x100 + i), 100000 + (seed >> 12) % 400000};
        }
        g->AddValues(v);
    }
    return g;
}

void BM_RenderRescale(benchmark::State& state, uint8_t style, bool stacked)
{
    auto g = MakeGraph(style, stacked);
    for (auto _ : state) {
        g->Render(true);
        benchmark::DoNotOptimize(g->GetPicture().constBits());
    }
}

void BM_RenderNoRescale(benchmark::State& state)
{
    auto g = MakeGraph(TRAGGraph::gsArea, true);
    // One render with true comes first, so the timed renders with false redraw at a scale already
    // set.
    g->Render(true);
    for (auto _ : state) {
        g->Render(false);
        benchmark::DoNotOptimize(g->GetPicture().constBits());
    }
}

void BM_AddValuesStep(benchmark::State& state)
{
    auto g = MakeGraph(TRAGGraph::gsArea, true);
    TGraphValues v(64);
    int64_t x = 0;
    for (auto _ : state) {
        ++x;
        for (int i = 0; i < 64; ++i)
            v[static_cast<size_t>(i)] = {static_cast<int16_t>(0x100 + i), (x * 7919 + i * 104729) % 500000};
        g->AddValues(v);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_RenderRescale, area_stacked, TRAGGraph::gsArea, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderRescale, line_stacked, TRAGGraph::gsLine, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderRescale, line_plain, TRAGGraph::gsLine, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderNoRescale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddValuesStep)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Captions need fonts, and fonts need a GUI application (offscreen is enough).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set just above, before this constructor runs, because the
    // application chooses its platform when it is constructed.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
