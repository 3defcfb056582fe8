// Whole-sample work on a generated sample (from the largest shared capture, else our fixture stream):
// loading the ".tss" file, the analysis (loss, run, rate), the analysis with per-PID statistics, the
// table pages of the five families and the whole process; the ways of loading a file compared. 60 MB by default; with --big (or
// QZ_BENCH_BIG=1) the largest sample the device takes, 600 MB. The file is made in the temporary folder
// and deleted at the end; it is never part of the project.
#include "BenchSample.h"
#include "Remux_Utils.h"
#include "SampleClass.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_sample;
int g_sizeMB = 60;

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * TTSSample::BufferCountFor(g_sizeMB) *
                            DatagramSize);
    state.SetLabel(std::to_string(g_sizeMB) + " MB");
}

void CollectFamilies(const TTSSample& sample, TRPageInfoArr& pages)
{
    AnalysisLog.clear();
    CollectTablePages(sample.Packets, pages, 0x0000, 0xFFFF, 0x00);
    CollectTablePages(sample.Packets, pages, 0x0010, 0xFFFF, 0x40);
    CollectTablePages(sample.Packets, pages, 0x0011, 0xFFFF, 0x42);
    CollectTablePages(sample.Packets, pages, 0x0011, 0xFFFF, 0x46);
    CollectTablePages(sample.Packets, pages, 0x0001, 0xFFFF, 0x01);
}

} // namespace

static void BM_SampleLoad(benchmark::State& state)
{
    for (auto _ : state) {
        TTSSample s;
        benchmark::DoNotOptimize(s.LoadFromFile(g_sample));
    }
    SetBytes(state);
}
BENCHMARK(BM_SampleLoad)->Unit(benchmark::kMillisecond);

// The ways of bringing a sample file in, each with a first pass over every datagram (the loss count),
// since a mapping defers part of its cost to the first touch of each page.
static void BM_SampleLoadMode(benchmark::State& state)
{
    const auto mode = static_cast<TBuffer::TLoadMode>(state.range(0));
    for (auto _ : state) {
        TBuffer b;
        benchmark::DoNotOptimize(b.LoadFile(g_sample, mode));
        int32_t lost = 0;
        benchmark::DoNotOptimize(CountLostDatagrams(b, lost));
    }
    static const char* const kNames[] = {"map+populate", "map+madvise", "one read"};
    SetBytes(state);
    state.SetLabel(std::to_string(g_sizeMB) + " MB " + kNames[state.range(0)]);
}
BENCHMARK(BM_SampleLoadMode)
    ->Arg(static_cast<int>(TBuffer::TLoadMode::MapPopulate))
    ->Arg(static_cast<int>(TBuffer::TLoadMode::MapAdvise))
    ->Arg(static_cast<int>(TBuffer::TLoadMode::ReadAll))
    ->Unit(benchmark::kMillisecond);

static void BM_SampleAnalyse(benchmark::State& state)
{
    TTSSample s;
    s.LoadFromFile(g_sample);
    for (auto _ : state) benchmark::DoNotOptimize(s.Analyse(true));
    SetBytes(state);
}
BENCHMARK(BM_SampleAnalyse)->Unit(benchmark::kMillisecond);

static void BM_SampleAnalyseWithPIDStats(benchmark::State& state)
{
    TTSSample s;
    s.LoadFromFile(g_sample);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.Analyse(false));
        benchmark::DoNotOptimize(s.GetPIDRate(0));
    }
    state.counters["pids"] = static_cast<double>(s.PIDStats.size());
    SetBytes(state);
}
BENCHMARK(BM_SampleAnalyseWithPIDStats)->Unit(benchmark::kMillisecond);

static void BM_SampleTablePages(benchmark::State& state)
{
    TTSSample s;
    s.LoadFromFile(g_sample);
    s.Analyse(false);
    size_t pages = 0;
    for (auto _ : state) {
        TRPageInfoArr p;
        CollectFamilies(s, p);
        pages = p.size();
    }
    state.counters["pages"] = static_cast<double>(pages);
    SetBytes(state);
}
BENCHMARK(BM_SampleTablePages)->Unit(benchmark::kMillisecond);

static void BM_SampleWholeProcess(benchmark::State& state)
{
    qzbench::TWholeReport r;
    for (auto _ : state) r = qzbench::RunWholeProcess(g_sample);
    state.counters["pages"] = r.Pages;
    if (!r.Valid) state.SkipWithError("the sample did not analyse as valid");
    SetBytes(state);
}
BENCHMARK(BM_SampleWholeProcess)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big") == 0) g_sizeMB = TTSSample::MaxSizeMB;
        else args.push_back(argv[i]);
    }
    if (const char* big = std::getenv("QZ_BENCH_BIG"); big && std::strcmp(big, "1") == 0) g_sizeMB = TTSSample::MaxSizeMB;
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    g_sample = (std::filesystem::temp_directory_path() / ("qz_bench_sample_" + std::to_string(::getpid()) + ".tss")).string();
    if (!qzbench::MakeSampleFiles(qzbench::LargestCapture(), g_sizeMB, g_sample, "")) {
        std::fprintf(stderr, "cannot write %s\n", g_sample.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove(g_sample, ec);
    return 0;
}
