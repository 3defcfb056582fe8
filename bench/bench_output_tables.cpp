// The output tables of 200 services from four inputs: MakeTables, then every section serialised and
// cut into transport packets (one continuity counter per PID); and MakeTables with the 16-pass carousel
// of table pages that programming uploads. Target: under 20 ms per run.
#include "DVB_DescMPEG.h"
#include "DVB_DescNetwork.h"
#include "CarouselPages.h"
#include "DVB_Utils.h"
#include "OutputTables.h"
#include "Remux.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// 4 inputs × 50 services gives the 200 services measured per run.
constexpr int kInputs = 4;
constexpr int kServicesPerInput = 50;

// Sets the header flags and extension shared by every section built here; the caller chooses the
// extension.
void LongHeader(TBasicSection& s, uint16_t ext)
{
    s.section_syntax_indicator = 1;
    s.reserved = 3;
    s.reserved2 = 3;
    s.current_next_indicator = 1;
    s.table_id_extension = ext;
}

// One input page's tables: 50 services with video, two audios (one with a language descriptor), an ECM
// and an SDT entry each; the CAT lists one EMM.
struct TInput {
    TPAT PAT;
    TPMT PMT;
    TSDT SDT;
    TCAT CAT;
};

// Owns the input tables, filter rows and cable descriptors, while Out keeps raw pointers to them:
// input tables in Out.Inputs, rows in Out.Tree and the cable list in CableDescriptors. Holding
// each item in a unique_ptr keeps those addresses fixed when the vectors grow.
struct TRig {
    std::vector<std::unique_ptr<TInput>> Inputs;
    std::vector<std::unique_ptr<TPIDFilterData>> Entries;
    std::vector<std::unique_ptr<TCableDescrData>> Cable;
    TChannelLists Lists;
    TOutputTables Out;

    // Adds one filter row owned by Entries and returns it for further setup. The PMT and PCR PIDs
    // come from the service id modulo 1000: sid 2005 gives 0x25 and 0x114, the same values the
    // constructor computes for k = 4.
    TPIDFilterData* Row(int slot, uint8_t kind, uint16_t sid, uint16_t pid, uint8_t mode = PIDMode::Pass)
    {
        auto e = std::make_unique<TPIDFilterData>("DVB-S", slot, 1);
        e->Kind = kind;
        e->Mode = mode;
        e->ServiceID = sid;
        e->PMTPID = static_cast<uint16_t>(0x20 + sid % 1000);
        e->PCRPID = static_cast<uint16_t>(0x100 + 4 * (sid % 1000));
        e->ESPID = pid;
        e->CASystemID = 0x0B00;
        Entries.push_back(std::move(e));
        return Entries.back().get();
    }

    // The defaults give four inputs of 50 services each; main builds single-input rigs with 1 to
    // 200 services.
    explicit TRig(int inputs = kInputs, int perInput = kServicesPerInput)
    {
        auto cable = std::make_unique<TCableDescrData>();
        cable->Frequency = TExtended80::FromDouble(346.0);
        cable->SymbolRate = TExtended80::FromDouble(6.9);
        for (int in = 0; in < inputs; ++in) {
            auto input = std::make_unique<TInput>();
            TPATTable* pt = input->PAT.Table(0);
            pt->PID = 0;
            LongHeader(*pt->Section(pt->AddSection()), static_cast<uint16_t>(in + 1));
            TSDTTable* st = input->SDT.Table(0);
            TSDSection* ss = st->Section(st->AddSection(0x42));
            LongHeader(*ss, static_cast<uint16_t>(in + 1));
            TCATTable* ct = input->CAT.Table(0);
            ct->PID = 1;
            TCASection* cs = ct->Section(ct->AddSection(1));
            LongHeader(*cs, 0xFFFF);
            for (int k = 0; k < perInput; ++k) {
                // The same PIDs on every input: the services of inputs 2..4 are remapped.
                const auto sid = static_cast<uint16_t>(1000 * in + k + 1);
                // With in = 2 and k = 4, the service id is 2005, the PMT PID is 0x25 and the video
                // PID is 0x114.
                const auto pmtPid = static_cast<uint16_t>(0x20 + k + 1);
                const auto video = static_cast<uint16_t>(0x100 + 4 * (k + 1));
                auto pe = std::make_unique<TProgramAssociationEntry>();
                pe->program_number = sid;
                pe->reserved = 7;
                pe->PID = pmtPid;
                pt->Section(0)->Entries.push_back(std::move(pe));
                TPMTTable* mt = input->PMT.Table(input->PMT.AddProgram(pmtPid, sid));
                mt->PID = pmtPid;
                mt->Ext = sid;
                TPMSection* ms = mt->Section(mt->AddSection());
                LongHeader(*ms, sid);
                ms->PCR_PID = video;
                auto ca = std::make_unique<TCADescriptor>();
                ca->CASystemId = 0x0B00;
                // The ECM PID comes right after the three stream PIDs; the ECM row below uses the
                // same video + 3.
                ca->CAPID = static_cast<uint16_t>(video + 3);
                ca->Length = 4;
                ms->Descriptors.push_back(std::move(ca));
                for (int s = 0; s < 3; ++s) {
                    auto e = std::make_unique<TProgramMapEntry>();
                    // Stream 0 gets type 2 and no descriptor; streams 1 and 2 get type 3 and one
                    // language descriptor each.
                    e->stream_type = s == 0 ? 2 : 3;
                    e->elementary_PID = static_cast<uint16_t>(video + s);
                    if (s) {
                        auto lang = std::make_unique<TISO639LanguageCodeDescriptor>();
                        lang->Entries.push_back({0x646575, 0});
                        lang->Length = 4;
                        e->Descriptors.push_back(std::move(lang));
                    }
                    ms->Entries.push_back(std::move(e));
                }
                auto se = std::make_unique<TServiceDescriptionEntry>();
                se->service_id = sid;
                auto sd = std::make_unique<TServiceDescriptor>();
                sd->ServiceType = 1;
                sd->RawProviderName = "Anbieter";
                sd->RawServiceName = "Programm " + std::to_string(sid);
                sd->ProviderNameLength = static_cast<uint8_t>(sd->RawProviderName.size());
                sd->ServiceNameLength = static_cast<uint8_t>(sd->RawServiceName.size());
                // The descriptor length is three bytes plus both names: "Anbieter" and "Programm
                // 2005" give 3 + 8 + 13 = 24.
                sd->Length = static_cast<uint8_t>(3 + sd->ProviderNameLength + sd->ServiceNameLength);
                se->Descriptors.push_back(std::move(sd));
                ss->Entries.push_back(std::move(se));

                // The remap tree node of the service.
                const uint8_t mode = in == 0 ? PIDMode::Pass : PIDMode::Remap;
                // Input 0 passes its PIDs with target 0xFFFF. Other inputs move each PID to 0x1000
                // + 0x100 × input + its low byte, so video 0x114 on input 2 goes to 0x1214.
                const auto target = [&](uint16_t pid) {
                    return static_cast<uint16_t>(in == 0 ? 0xFFFF : 0x1000 + 0x100 * in + (pid & 0xFF));
                };
                // The children follow a fixed order: service id, PMT, PCR, three streams, then the
                // ECM at video + 3.
                TRemapTreeNode node;
                node.Entry = Row(in, PIDKind::ServiceHeading, sid, 0xFFFF);
                // Entry is reached through a const pointer, so the name is set through const_cast
                // on the row that Entries owns.
                const_cast<TPIDFilterData*>(node.Entry)->ServiceName = "Programm " + std::to_string(sid);
                node.Children.push_back(Row(in, PIDKind::ServiceId, sid, 0xFFFF));
                TPIDFilterData* pmt = Row(in, PIDKind::PMT, sid, 0xFFFF, mode);
                pmt->PMTPID = pmtPid;
                pmt->TargetPID = target(pmtPid);
                node.Children.push_back(pmt);
                TPIDFilterData* pcr = Row(in, PIDKind::PCR, sid, 0xFFFF, mode);
                pcr->PCRPID = video;
                pcr->TargetPID = target(video);
                node.Children.push_back(pcr);
                for (int s = 0; s < 4; ++s) {
                    const auto pid = static_cast<uint16_t>(video + s);
                    TPIDFilterData* r = Row(in, s < 3 ? PIDKind::Stream : PIDKind::ECM, sid, pid, mode);
                    r->TargetPID = target(pid);
                    node.Children.push_back(r);
                }
                Out.Tree.push_back(std::move(node));
                auto sv = std::make_unique<TServiceData>("DVB-S", in, 1);
                sv->ServiceId = sid;
                sv->ServiceType = 1;
                // Logical channels run from 1 to 200 over the default four inputs: in = 3, k = 49
                // gives 200.
                sv->LogicalChannel = 50 * in + k + 1;
                cable->Services.push_back(std::move(sv));
            }
            auto emm = std::make_unique<TCADescriptor>();
            emm->CASystemId = 0x0B00;
            emm->CAPID = 0x600;
            emm->Length = 4;
            cs->Descriptors.push_back(std::move(emm));
            // Every input's EMM row goes under the first node in Out.Tree (input 0's first
            // service), with service id 1 and PID 0x600.
            Out.Tree.front().Children.push_back(Row(in, PIDKind::EMM, 1, 0x600));
            // The key's second value is the same 1 passed as the third argument to every row and
            // service record.
            Out.Inputs[{in, 1}] = TInputTables{&input->PAT, &input->PMT, &input->SDT, &input->CAT};
            Inputs.push_back(std::move(input));
        }
        Cable.push_back(std::move(cable));
        Out.CableDescriptors = &Cable;
        Out.ChannelLists = &Lists;
        Out.Settings.AddNorDigLCDs = false;
        Out.OnCheckPIDs = [] { return 0; };
    }
};

void BM_MakeTablesAndPackets(benchmark::State& state)
{
    // The rig is built once outside the timed loop. Each iteration therefore measures MakeTables
    // on the same inputs, followed by packetising into a reused vector.
    TRig rig;
    std::vector<std::string> packets;
    for (auto _ : state) {
        if (!rig.Out.MakeTables()) {
            // After SkipWithError the loop is left at once, and the counters then report whatever
            // the rig holds at that point.
            state.SkipWithError("MakeTables failed");
            break;
        }
        benchmark::DoNotOptimize(PacketizeOutputTables(rig.Out, packets));
    }
    state.counters["services"] = static_cast<double>(rig.Out.PMT.GetTableCount());
    state.counters["packets"] = static_cast<double>(packets.size());
}
BENCHMARK(BM_MakeTablesAndPackets)->Unit(benchmark::kMillisecond);

void BM_MakeTablesAndCarousel(benchmark::State& state)
{
    TRig rig;
    TCarousel carousel;
    for (auto _ : state) {
        if (!rig.Out.MakeTables()) {
            state.SkipWithError("MakeTables failed");
            break;
        }
        // The carousel is reassigned in every iteration, and the counters read the last one.
        carousel = BuildCarousel(rig.Out, {});
        benchmark::DoNotOptimize(carousel.Image.data());
    }
    state.counters["services"] = static_cast<double>(rig.Out.PMT.GetTableCount());
    state.counters["pages_per_pass"] = carousel.PagesPerPass;
    state.counters["blocks"] = TQZRemux::CarouselBlockCount(carousel.Image.size());
}
BENCHMARK(BM_MakeTablesAndCarousel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The most services of this fixture whose 16-pass carousel fits the 1 MiB table memory.
    int most = 0;
    // Grows a single-input rig one service at a time and stops at the first failure or the first
    // carousel over the limit, so no later sizes are tried. most is the last size that passed.
    // Each step rebuilds the rig from scratch, up to 200 builds.
    for (int n = 1; n <= 200; ++n) {
        TRig rig(1, n);
        if (!rig.Out.MakeTables()) break;
        // The carousel as the programming tab builds it with its defaults.
        if (TQZRemux::CarouselBlockCount(BuildCarousel(rig.Out, {}).Image.size()) > TQZRemux::TableMemoryBlocks) break;
        most = n;
    }
    // Printed before benchmark::Initialize, so it appears ahead of the benchmark output.
    std::printf("carousel fits the table memory up to %d services of this fixture\n", most);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
