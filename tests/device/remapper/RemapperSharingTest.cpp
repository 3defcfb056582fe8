// Shared PIDs under long sequences of ticks: services of one channel that share audio streams, a PCR PID
// and a video that carries both services' PCR, another channel that collides with them, and changes of
// StartPID (down to nothing free), automatic remapping and the other channel's analysis in between.
// After every step the sharing must be consistent: the share members are exactly the services that
// route the PID, exactly one entry carries it while it has members, the others follow its target, and
// a service keeps its rows exactly while it routes a stream.
#include "RemapperTestRig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>

using namespace remaptest;

namespace {

// Slot 1: services 1-3 share audio 0x300 (three) and 0x301 (two), services 2 and 3 the PCR PID 0x150;
// services 4 and 5 share the video 0x400 that carries the PCR of both.
const Svc kSvc[5] = {{0, 1, 1, 0x20, 0x100, 1}, {0, 1, 2, 0x21, 0x150, 2}, {0, 1, 3, 0x22, 0x150, 2},
                     {0, 1, 4, 0x23, 0x400, 2}, {0, 1, 5, 0x24, 0x400, 2}};
const std::vector<uint16_t> kStreams[5] = {
    {0x100, 0x300, 0x301}, {0x200, 0x300, 0x301}, {0x250, 0x300}, {0x400, 0x401}, {0x400, 0x402}};
const uint16_t kShared[] = {0x300, 0x301, 0x400};
// Slot 2: passes the shared PIDs when it is routed.
const Svc kOther{1, 1, 9, 0x29, 0x900};

int ShareCount(uint16_t pid)
{
    return pid == 0x300 ? 3 : (pid == 0x301 || pid == 0x400) ? 2 : 1;
}

bool Carries(const TPIDFilterData* e) { return e->Mode == PIDMode::Pass || e->Mode == PIDMode::Remap; }
bool Routes(const TPIDFilterData* e) { return Carries(e) || e->Mode == PIDMode::SharedSelected; }

// The service's own entry of a PID (Rig::Find searches on past the service's block).
TPIDFilterData* Own(const Rig& g, int s, uint8_t kind, uint16_t pid)
{
    TPIDFilterData* e = g.Find(kSvc[s], kind, pid);
    return e && e->ServiceID == kSvc[s].sid ? e : nullptr;
}

void AddOther(Rig& g, bool route)
{
    for (uint16_t p : kShared) g.Add(kOther, p);
    if (route)
        for (uint16_t p : kShared) g.Route(kOther, p);
}

std::string Inconsistencies(const Rig& g)
{
    std::ostringstream err;
    for (uint16_t p : kShared) {
        const TEPIDInfo* item = g.r.ESShares.GetItem(g.r.ESShares.Find(0, 1, p));
        if (!item) return "no share item";
        const std::set<uint16_t> members(item->Members.begin(), item->Members.end());
        std::set<uint16_t> routing;
        const TPIDFilterData* carrier = nullptr;
        int carriers = 0;
        for (int s = 0; s < 5; ++s) {
            const TPIDFilterData* e = Own(g, s, PIDKind::Stream, p);
            if (!e) continue;
            if (Routes(e)) routing.insert(e->ServiceID);
            if (Carries(e)) ++carriers, carrier = e;
        }
        if (members != routing) err << "members of " << p << "; ";
        if (carriers != (members.empty() ? 0 : 1)) err << carriers << " carriers of " << p << "; ";
        for (int s = 0; s < 5; ++s) {
            const TPIDFilterData* e = Own(g, s, PIDKind::Stream, p);
            if (!e || Carries(e)) continue;
            if (!carrier && e->Mode != PIDMode::Drop) err << "not dropped: " << Desc(e) << "; ";
            if (carrier && (e->Mode == PIDMode::Drop || e->TargetPID != carrier->TargetPID))
                err << "not following: " << Desc(e) << "; ";
        }
    }
    for (int s = 0; s < 5; ++s) {
        const bool routed = g.r.CountRoutedStreams(Own(g, s, PIDKind::Stream, kStreams[s][0])) > 0;
        if (routed != Carries(Own(g, s, PIDKind::PMT, kSvc[s].pmt))) err << "PMT row of service " << s + 1 << "; ";
        if (routed != (g.Heading(kSvc[s])->Mode == PIDMode::Pass)) err << "heading of service " << s + 1 << "; ";
    }
    // The PCR on a PID of its own is carried once while a service needs it.
    std::set<uint16_t> needing;
    int pcrCarriers = 0;
    for (int s = 1; s < 3; ++s) {
        if (g.r.CountRoutedStreams(Own(g, s, PIDKind::Stream, kStreams[s][0])) > 0) needing.insert(kSvc[s].sid);
        if (Carries(Own(g, s, PIDKind::PCR, 0x150))) ++pcrCarriers;
    }
    const TEPIDInfo* pcrItem = g.r.PCRShares.GetItem(g.r.PCRShares.Find(0, 1, 0x150));
    if (!pcrItem || std::set<uint16_t>(pcrItem->Members.begin(), pcrItem->Members.end()) != needing)
        err << "PCR members; ";
    if (pcrCarriers != (needing.empty() ? 0 : 1)) err << pcrCarriers << " PCR carriers; ";
    // A PCR carried in a video goes out under the video's value.
    for (int s : {0, 3, 4}) {
        const uint16_t pcrPID = kSvc[s].pcr;
        const TPIDFilterData* pcr = Own(g, s, PIDKind::PCR, pcrPID);
        if (pcr->Mode != PIDMode::Shared) err << "PCR row " << Desc(pcr) << "; ";
        for (int v = 0; v < 5; ++v) {
            const TPIDFilterData* video = Own(g, v, PIDKind::Stream, pcrPID);
            if (video && Carries(video) && pcr->TargetPID != video->TargetPID) err << "PCR target " << Desc(pcr) << "; ";
        }
    }
    std::vector<uint16_t> allocated = g.r.Allocated;
    std::sort(allocated.begin(), allocated.end());
    if (std::adjacent_find(allocated.begin(), allocated.end()) != allocated.end()) err << "PID allocated twice; ";
    return err.str();
}

} // namespace

TEST(RemapperSharing, TickSequencesKeepTheSharingConsistent)
{
    std::mt19937 rng(20261212);
    for (int run = 0; run < 400; ++run) {
        Rig g;
        g.r.OnEntryChanged = nullptr;
        g.r.OnEntryRouted = nullptr;
        g.r.SetStartPID(5000);
        const bool collide = run % 2 == 1;
        AddOther(g, collide);
        for (int s = 0; s < 5; ++s)
            for (uint16_t p : kStreams[s]) g.Add(kSvc[s], p, PIDKind::Stream, ShareCount(p));

        std::set<std::pair<int, uint16_t>> ticked;
        bool starved = false; // a route may have found no free PID: ticks and routing part ways
        std::string log;
        for (int step = 0; step < 16; ++step) {
            const int s = static_cast<int>(rng() % 5);
            const uint16_t p = kStreams[s][rng() % kStreams[s].size()];
            std::ostringstream op;
            if (ticked.erase({s, p}) > 0) {
                g.Unroute(kSvc[s], p);
                op << "drop " << s + 1 << ":" << std::hex << p;
            } else {
                ticked.insert({s, p});
                g.Route(kSvc[s], p);
                op << "route " << s + 1 << ":" << std::hex << p;
            }
            switch (rng() % 12) {
            case 0: {
                const uint16_t starts[] = {5000, 6000, static_cast<uint16_t>(collide ? 0x1FFF : 5000)};
                g.r.SetStartPID(starts[rng() % 3]);
                starved = starved || g.r.StartPID == 0x1FFF;
                op << ", StartPID " << std::dec << g.r.StartPID;
                break;
            }
            case 1:
                g.r.SetAutoRemap(!g.r.AutoRemap);
                op << ", AutoRemap " << g.r.AutoRemap;
                break;
            case 2:
                g.r.RemoveModuleEntries(ModName(kOther.slot), kOther.slot, kOther.ch);
                AddOther(g, rng() % 2 == 1);
                op << ", slot 2 analysed again";
                break;
            default:
                break;
            }
            log += op.str() + "; ";

            std::string why = Inconsistencies(g);
            if (!starved)
                for (int t = 0; t < 5; ++t) {
                    bool any = false;
                    for (uint16_t q : kStreams[t]) {
                        const bool tick = ticked.count({t, q}) > 0;
                        any = any || tick;
                        if (Routes(Own(g, t, PIDKind::Stream, q)) != tick)
                            why += "tick of " + Desc(Own(g, t, PIDKind::Stream, q)) + "; ";
                    }
                    if (Carries(Own(g, t, PIDKind::PMT, kSvc[t].pmt)) != any)
                        why += "PMT row of ticked service " + std::to_string(t + 1) + "; ";
                }
            ASSERT_EQ(why, "") << "run " << run << (collide ? " (slot 2 collides)" : "") << ": " << log;
        }
    }
}
