// CRC-32 of MPEG-2 sections: a packet's payload (184 bytes) and a large block (1 MiB).
#include "DVB_Utils.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

static void BM_Crc32Mpeg2(benchmark::State& state)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    uint32_t crc = 0;
    for (auto _ : state) {
        crc ^= Crc32Mpeg2(bytes.data(), static_cast<int>(bytes.size()) - 1, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Mpeg2)->Arg(184)->Arg(1 << 20);

BENCHMARK_MAIN();
