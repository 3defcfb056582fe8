// Loading a translation text file (".sil") of 2,000 rows in two languages into a window's language
// component.
#include "FakeOwner.h"
#include "lcComp.h"
#include "lcTextFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

// Writes a 2,000-row ".sil" file once, then times loading its captions into a fresh language
// component in each iteration.
static void BM_LoadSil2000Rows(benchmark::State& state)
{
    // The process id in the name keeps concurrent runs from sharing one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qz_bench_" + std::to_string(::getpid()) + ".sil")).string();
    {
        std::ofstream f(path, std::ios::binary);
        f << "[Captions]\r\n";
        char line[160];
        for (int i = 0; i < 2000; ++i) {
            // Each row holds one key and two texts, each closed by the delimiter that the OPTIONS
            // section declares.
            std::snprintf(line, sizeof line, "TBenchForm.lbl%04d=Beschriftung %d~!@#Caption %d~!@#\r\n", i, i, i);
            f << line;
        }
        f << "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
          << "[OPTIONS]\r\nDELIMITER=~!@#\r\n";
    }
    int rows = 0;
    for (auto _ : state) {
        fake::TOwner owner{"TBenchForm", "BenchForm"};
        TlcLang lang(&owner);
        lang.NoApply = true;
        rows = lcTextFile::LoadTypeFromFile(lang, stCaptions, path, true);
        benchmark::DoNotOptimize(rows);
    }
    // Rows from the last iteration only; the file is removed after timing.
    state.counters["rows"] = rows;
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadSil2000Rows)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
