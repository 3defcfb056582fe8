// The routing model at the size of a full device: 2,800 entries (ten module channels of 35 services,
// each a heading, id, PMT and PCR row and four streams, the same PIDs in every channel so that
// automatic remapping works), routed service by service, and the conflict check over them.
#include "RemapperClass.h"

#include <benchmark/benchmark.h>

namespace {

struct TChannel {
    int Slot;
    int Channel;
};
constexpr TChannel kChannels[] = {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 1}, {5, 2}};
constexpr int kServices = 35;

std::string ModuleName(int slot)
{
    return "Modul" + std::to_string(slot);
}

TPIDData Record(const TChannel& c, int s, uint8_t kind, uint16_t pid)
{
    TPIDData r(ModuleName(c.Slot), c.Slot, c.Channel);
    r.Kind = kind;
    r.ServiceID = static_cast<uint16_t>(0x100 + s);
    r.PMTPID = static_cast<uint16_t>(0x100 + s);
    r.PCRPID = static_cast<uint16_t>(0x200 + 4 * s);
    r.PCRShareCount = 1;
    r.ESPID = pid;
    r.ESShareCount = 1;
    r.StreamType = kind == PIDKind::Stream ? 2 : 0;
    r.ServiceName = "Programm";
    return r;
}

void Fill(TPIDRemapper& r)
{
    for (const auto& c : kChannels)
        for (int s = 0; s < kServices; ++s)
            for (int k = 0; k < 4; ++k)
                r.AddServiceEntry(Record(c, s, PIDKind::Stream, static_cast<uint16_t>(0x200 + 4 * s + k)));
}

void RouteAll(TPIDRemapper& r)
{
    for (const auto& c : kChannels)
        for (int s = 0; s < kServices; ++s)
            for (int k = 0; k < 4; ++k)
                r.RoutePID(ModuleName(c.Slot), c.Slot, c.Channel, static_cast<uint16_t>(0x100 + s),
                           static_cast<uint16_t>(0x200 + 4 * s + k), PIDKind::Stream);
}

} // namespace

static void BM_RemapperAddAndRoute(benchmark::State& state)
{
    int entries = 0;
    for (auto _ : state) {
        TPIDRemapper r;
        Fill(r);
        RouteAll(r);
        entries = r.Count();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_RemapperAddAndRoute)->Unit(benchmark::kMillisecond);

static void BM_RemapperCheckConflicts(benchmark::State& state)
{
    TPIDRemapper r;
    Fill(r);
    RouteAll(r);
    int conflicts = 0;
    for (auto _ : state) {
        conflicts = r.CheckConflicts([](uint8_t, TPIDFilterData*, TPIDFilterData*) {});
        benchmark::DoNotOptimize(conflicts);
    }
    state.counters["entries"] = r.Count();
    state.counters["conflicts"] = conflicts;
}
BENCHMARK(BM_RemapperCheckConflicts)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
