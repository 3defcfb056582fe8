// The input page's analysis side: the service tree, the rate list and the registration with the
// remapper for a synthetic 500-service, 5,000-PID analysis; ticking every service; and the field view of
// the Rai capture's table families.
#include "DVB_Utils.h"
#include "InputPageCore.h"
#include "PSI_SIFieldNodes.h"
#include "Remux.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace InputPageCore;

namespace {

using Bytes = std::vector<uint8_t>;

// Assembles one long-header section. The 12-bit length counts the five header bytes after it, the
// body and the four CRC bytes, hence body + 9. For a 4-byte body, len is 13, so byte 1 is 0xB0 and
// byte 2 is 13.
Bytes Section(uint8_t tid, uint16_t ext, const Bytes& body, uint8_t no, uint8_t last)
{
    const size_t len = body.size() + 9;
    Bytes s{tid, uint8_t(0xB0 | (len >> 8)), uint8_t(len), uint8_t(ext >> 8), uint8_t(ext), 0xC1, no, last};
    s.insert(s.end(), body.begin(), body.end());
    // The CRC is taken over everything built so far and appended most significant byte first.
    const uint32_t crc = Crc32Mpeg2(s, static_cast<int>(s.size()) - 1, 0xFFFFFFFF);
    for (int i = 3; i >= 0; --i) s.push_back(uint8_t(crc >> (8 * i)));
    return s;
}

// Cuts sections into 188-byte packets with one continuity counter per PID; operator[] starts a new
// PID's counter at 0.
struct TSBuilder {
    std::map<uint16_t, uint8_t> cc;
    TTSPacketList packets;
    void Add(uint16_t pid, const Bytes& section)
    {
        // A single zero byte precedes the section, so only the first packet carries it, together
        // with the 0x40 start flag.
        Bytes payload{0x00};
        payload.insert(payload.end(), section.begin(), section.end());
        // Each packet takes up to 184 payload bytes and pads the rest with 0xFF. Example: a
        // 1,000-byte section gives 1,001 payload bytes, which fill five packets and leave 81 bytes
        // for a sixth.
        for (size_t pos = 0, first = 1; pos < payload.size(); first = 0) {
            uint8_t p[188];
            std::fill(p, p + 188, 0xFF);
            p[0] = 0x47;
            p[1] = uint8_t((first ? 0x40 : 0) | (pid >> 8));
            p[2] = uint8_t(pid);
            // The counter is masked to four bits when written, so its uint8_t wrap after 255 does
            // not affect the header.
            p[3] = uint8_t(0x10 | (cc[pid]++ & 0x0F));
            const size_t n = std::min<size_t>(184, payload.size() - pos);
            std::copy(payload.begin() + long(pos), payload.begin() + long(pos + n), p + 4);
            pos += n;
            packets.Add(p);
        }
    }
};

constexpr int kServices = 500;

// Sections split so that every body stays below 1,000 bytes.
template <class Entry>
void AddSplit(TSBuilder& b, uint16_t pid, uint8_t tid, uint16_t ext, const Bytes& head, int count, Entry entry)
{
    // Starts with one body holding head, and opens a new body (again starting with head) whenever
    // the next entry would push the current body past 990 bytes. With count 0, one section holding
    // only head is sent. Example: 500 four-byte PAT entries give bodies of 247, 247 and 6 entries,
    // sent as sections 0, 1 and 2 with last section 2.
    std::vector<Bytes> bodies{head};
    for (int i = 0; i < count; ++i) {
        const Bytes e = entry(i);
        if (bodies.back().size() + e.size() > 990) bodies.push_back(head);
        bodies.back().insert(bodies.back().end(), e.begin(), e.end());
    }
    for (size_t k = 0; k < bodies.size(); ++k)
        b.Add(pid, Section(tid, ext, bodies[k], uint8_t(k), uint8_t(bodies.size() - 1)));
}

struct Synthetic {
    TTableSet Tables;
    TPIDRateList Stats;
    Synthetic()
    {
        TSBuilder b;
        AddSplit(b, 0x0000, 0x00, 1, {}, kServices, [](int i) {
            // Programme i + 1 points to PMT PID 0x100 + i, which is the PID its PMT is sent on
            // below.
            const uint16_t prog = uint16_t(i + 1), pid = uint16_t(0x100 + i);
            return Bytes{uint8_t(prog >> 8), uint8_t(prog), uint8_t(0xE0 | (pid >> 8)), uint8_t(pid)};
        });
        AddSplit(b, 0x0011, 0x42, 1, {0x00, 0x01, 0xFF}, kServices, [](int i) {
            const uint16_t id = uint16_t(i + 1);
            const std::string name = "Service " + std::to_string(i);
            // The length byte counts the type byte, the provider length byte, four provider
            // characters, the name length byte and the name: 7 + name size. "Service 0" gives 16.
            Bytes d{0x48, uint8_t(3 + 4 + name.size()), 0x01, 4, 'P', 'r', 'o', 'v', uint8_t(name.size())};
            d.insert(d.end(), name.begin(), name.end());
            Bytes e{uint8_t(id >> 8), uint8_t(id), 0xFC, uint8_t(0x80), uint8_t(d.size())};
            e.insert(e.end(), d.begin(), d.end());
            return e;
        });
        b.Add(0x0001, Section(0x01, 0xFFFF, {0x09, 4, 0x0B, 0x00, 0xE0 | 0x1F, 0xF1}, 0, 0));
        for (int i = 0; i < kServices; ++i) {
            // Each service has nine PIDs: eight streams at base to base+7, plus base+8 inside the
            // programme-level descriptor. i = 1 gives base 0x1009 and PIDs 0x1009 to 0x1011.
            const uint16_t base = uint16_t(0x1000 + i * 9);
            Bytes body{uint8_t(0xE0 | (base >> 8)), uint8_t(base), 0xF0, 6, 0x09, 4, 0x0B, 0x00,
                       uint8_t(0xE0 | ((base + 8) >> 8)), uint8_t(base + 8)};
            for (int k = 0; k < 8; ++k) {
                const uint16_t pid = uint16_t(base + k);
                body.insert(body.end(), {uint8_t(k == 0 ? 2 : 4), uint8_t(0xE0 | (pid >> 8)), uint8_t(pid), 0xF0, 0});
            }
            b.Add(uint16_t(0x100 + i), Section(0x02, uint16_t(i + 1), body, 0, 0));
        }
        TTableLamps lamps;
        AnalyseTables(b.packets, MaskPAT | MaskPMT | MaskSDT | MaskCAT, Tables, lamps);
        // 4,500 stream PIDs from 0x1000 cover every service's nine PIDs exactly; the 500 PMT PIDs
        // follow, for 5,000 in all.
        for (int i = 0; i < kServices * 9; ++i) Stats.push_back({uint16_t(0x1000 + i), 100, 12.5});
        for (int i = 0; i < kServices; ++i) Stats.push_back({uint16_t(0x100 + i), 10, 1.5});
        // The PMT PIDs 0x100 to 0x2F3 were appended after the higher stream range, so sorting puts
        // the whole list in ascending PID order.
        std::sort(Stats.begin(), Stats.end(), [](auto& a, auto& c) { return a.PID < c.PID; });
    }
};

Synthetic& Data()
{
    // Built on first use and shared by both synthetic benchmarks, each of which calls it before
    // its timed loop.
    static Synthetic s;
    return s;
}

struct Model {
    // Each benchmark iteration builds a fresh remux whose file lives in this temporary folder,
    // which the constructor creates if it is absent.
    std::string dir = std::filesystem::temp_directory_path() / "qz_bench_input_page";
    TDeviceViewFactory views;
    std::unique_ptr<TQZRemux> remux;
    Model()
    {
        std::filesystem::create_directories(dir);
        remux = std::make_unique<TQZRemux>(dir + "/derozer.dat", &views);
        remux->Model = 6481;
        remux->SetMatrix({0x00, 0x40, 0, 0, 0, 0, 0, 0, 0});
    }
};

void BM_BuildTreesAndRegister(benchmark::State& state)
{
    Synthetic& s = Data();
    for (auto _ : state) {
        // Only building the two trees and registering services is timed. The remux and trees are
        // created, and later torn down, with timing paused.
        state.PauseTiming();
        Model m;
        TServiceTree tree;
        TRateTree rates;
        state.ResumeTiming();
        // Adds the node's data to the remapper and marks the node as registered; both tree
        // builders call this for each service they register.
        auto reg = [&](TServiceNode& n) {
            m.remux->Remapper->AddServiceEntry(*n.Data);
            n.Registered = true;
        };
        BuildServiceTree(s.Tables, s.Stats, "DVB-S", 0, 1, tree, reg);
        BuildDataRateTree(s.Tables, s.Stats, "DVB-S", 0, 1, [](int i) { return uint32_t(i); }, rates, tree, reg);
        benchmark::DoNotOptimize(tree.Roots.size());
        state.PauseTiming();
        state.counters["services"] = double(tree.Roots.size());
        tree.Clear();
        m.remux.reset();
        state.ResumeTiming();
    }
    state.counters["PIDs"] = double(s.Stats.size());
}
BENCHMARK(BM_BuildTreesAndRegister)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TickEveryService(benchmark::State& state)
{
    Synthetic& s = Data();
    for (auto _ : state) {
        state.PauseTiming();
        Model m;
        TServiceTree tree;
        BuildServiceTree(s.Tables, s.Stats, "DVB-S", 0, 1, tree, [&](TServiceNode& n) {
            m.remux->Remapper->AddServiceEntry(*n.Data);
            n.Registered = true;
        });
        TServiceSelector sel;
        sel.Remux = m.remux.get();
        sel.ModuleType = "DVB-S";
        state.ResumeTiming();
        // Only ticking every root service is timed. The tree, the registrations and the remux are
        // rebuilt untimed in each iteration, so every pass starts from freshly built state.
        for (auto& r : tree.Roots) sel.SetChecked(tree, *r, true);
        state.PauseTiming();
        tree.Clear();
        m.remux.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TickEveryService)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShowTableRai108(benchmark::State& state)
{
    const std::string file = std::string(QZ_TESTDATA_DIR) + "/ts/dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        state.SkipWithError("test capture absent");
        return;
    }
    std::string ts((std::istreambuf_iterator<char>(in)), {});
    TTSPacketList packets;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) packets.Add(reinterpret_cast<const uint8_t*>(ts.data() + i));
    TTableSet t;
    TTableLamps lamps;
    AnalyseTables(packets, MaskAll, t, lamps);
    // The five families are shown one after another into one tree, which is cleared before each.
    // The tree therefore holds only the CAT's nodes when its count is read.
    const TSITable* families[] = {&t.NIT, &t.SDT, &t.PAT, &t.PMT, &t.CAT};
    for (auto _ : state) {
        TFieldTree tree;
        for (const TSITable* f : families) {
            tree.Clear();
            ShowTable(&tree, f);
        }
        benchmark::DoNotOptimize(tree.NodeCount());
    }
}
BENCHMARK(BM_ShowTableRai108)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
