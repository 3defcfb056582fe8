// Registration and removal of remapper entries: block order, parents, share items, events, extra PIDs,
// and the routing calls that find nothing.
#include "RemapperTestRig.h"

#include <gtest/gtest.h>

using namespace remaptest;

namespace {

// The Svc values read slot, channel, service id, PMT PID and PCR PID, as the Desc strings of the
// tests show.
const Svc X{0, 1, 0x10, 0x20, 0x100}; // PCR carried in its stream 0x100
const Svc Y{1, 1, 0x11, 0x21, 0x31};
const Svc X2{0, 1, 0x12, 0x22, 0x32};
// All-0xFFFF values make the group heading row "k1 sFFFF pFFFF", under which unreferenced PIDs
// collect.
const Svc U{0, 1, 0xFFFF, 0xFFFF, 0xFFFF}; // the group of unreferenced PIDs

// Each line is the Desc of the row (slot, k kind, s service id, p PID, m mode, t target where one
// is set) followed by ^ and the Parent index.
std::vector<std::string> Layout(const TPIDRemapper& r)
{
    std::vector<std::string> out;
    for (int i = 0; i < r.Count(); ++i) out.push_back(Desc(r.Entry(i)) + " ^" + std::to_string(r.Entry(i)->Parent));
    return out;
}

} // namespace

TEST(RemapperEntries, ServicesFormBlocksAndParentsFollowInsertions)
{
    Rig g;
    // One service with one stream makes five rows: heading (p holds the service id), id row, PMT,
    // PCR and stream, each announced as dropped (m3).
    g.Add(X, 0x100);
    EXPECT_EQ(g.events, (std::vector<std::string>{"added 0 k1 s10 p10 m3", "added 0 k2 s10 p10 m3",
                                                  "added 0 k3 s10 p20 m3", "added 0 k4 s10 p100 m3",
                                                  "added 0 k5 s10 p100 m3"}));
    // The stream carries the PCR: the PCR row is shared with it from the start.
    EXPECT_EQ(g.Find(X, PIDKind::PCR, 0x100)->Mode, PIDMode::Shared);

    g.Add(Y, 0x200);
    g.Add(U, 0x555, PIDKind::Unreferenced);
    // Events from here on are recorded afresh.
    g.Mark();
    // The new stream row lands at position 5, inside X's block, so Y's heading moves to 6 and U's
    // heading to 11, as the layout shows.
    EXPECT_EQ(g.r.AddServiceEntry(Rec(X, PIDKind::Stream, 0x101)), 13); // inserted into X's block
    g.Add(U, 0x556, PIDKind::Unreferenced);
    EXPECT_EQ(g.events, (std::vector<std::string>{"added 0 k5 s10 p101 m3", "added 0 k8 sFFFF p556 m3"}));
    // An extra PID is appended at the end with index 14, kind 9, no service (FFFF), mode 1 and
    // Parent -1.
    EXPECT_EQ(g.r.AddExtraPID("DVB-T", 1, 1, 0x12), 14);
    EXPECT_EQ(g.events.size(), 2u); // extra PIDs fire nothing

    // Every row points to its block's heading: X at 0, Y at 6, U at 11. X's PCR row reads m4 here
    // although its added event carried m3.
    EXPECT_EQ(Layout(g.r), (std::vector<std::string>{
                               "0 k1 s10 p10 m3 ^0", "0 k2 s10 p10 m3 ^0", "0 k3 s10 p20 m3 ^0",
                               "0 k4 s10 p100 m4 ^0", "0 k5 s10 p100 m3 ^0", "0 k5 s10 p101 m3 ^0",
                               "1 k1 s11 p11 m3 ^6", "1 k2 s11 p11 m3 ^6", "1 k3 s11 p21 m3 ^6",
                               "1 k4 s11 p31 m3 ^6", "1 k5 s11 p200 m3 ^6",
                               "0 k1 sFFFF pFFFF m3 ^11", "0 k8 sFFFF p555 m3 ^11", "0 k8 sFFFF p556 m3 ^11",
                               "1 k9 sFFFF p12 m1 ^-1"}));

    // Removal returns the index the extra PID had; a second call finds nothing and returns -1,
    // which leaves 14 rows.
    EXPECT_EQ(g.r.RemoveExtraPID("DVB-T", 1, 1, 0x12), 14);
    EXPECT_EQ(g.r.RemoveExtraPID("DVB-T", 1, 1, 0x12), -1);
    EXPECT_EQ(g.r.Count(), 14);
}

TEST(RemapperEntries, ShareItemsAreMadeOnceFromTheRecords)
{
    Rig g;
    // The sixth value is the PCR share count, 2 here, and the last Add argument is the ES share
    // count.
    Svc s{0, 2, 1, 0x20, 0x150, 2};
    g.Add(s, 0x300, PIDKind::Stream, 3);
    s.pcrShare = 5;
    // Same slot, channel and PIDs with larger counts 5 and 4: both items keep the maxima 2 and 3
    // from the first record.
    g.Add(s, 0x300, PIDKind::ECM, 4); // existing items are left as they are
    ASSERT_EQ(g.r.PCRShares.Size(), 1);
    EXPECT_EQ(g.r.PCRShares.GetItem(0)->MaxCount, 2);
    EXPECT_EQ(g.r.PCRShares.GetItem(0)->KeyB, 2);
    ASSERT_EQ(g.r.ESShares.Size(), 1);
    EXPECT_EQ(g.r.ESShares.GetItem(0)->MaxCount, 3);
    EXPECT_EQ(g.r.ESShares.GetItem(0)->PID, 0x300);
}

TEST(RemapperEntries, RemovingAChannelKeepsTheOthersWorking)
{
    Rig g;
    // Remap targets are taken from 5000 upward.
    g.r.SetStartPID(5000);
    g.Add(X, 0x100);
    g.Add(Y, 0x100);
    g.Add(X2, 0x102);
    // Y routes its 0x100 first and passes it, so X's 0x100 from the other slot gets a target when
    // it is routed.
    g.Route(Y, 0x100);
    g.Route(X, 0x100); // remapped to 5000
    ASSERT_EQ(g.Find(X, PIDKind::Stream, 0x100)->TargetPID, 5000);
    g.Mark();

    // The call removes the rows of X2 and X, both on slot 0 channel 1, and returns 0.
    EXPECT_EQ(g.r.RemoveModuleEntries("DVB-S", 0, 1), 0);
    // From the last entry of the channel to the first; then the last heading in list order.
    EXPECT_EQ(g.events, (std::vector<std::string>{
                            "removed 0 k5 s12 p102 m3", "removed 0 k4 s12 p32 m3", "removed 0 k3 s12 p22 m3",
                            "removed 0 k2 s12 p12 m3", "removed 0 k1 s12 p12 m3", "removed 0 k5 s10 p100 m2 t1388",
                            "removed 0 k4 s10 p100 m4 t1388", "removed 0 k3 s10 p20 m1", "removed 0 k2 s10 p10 m1",
                            "removed 0 k1 s10 p10 m1", "routed 0 k1 s12 p12 m3"}));
    EXPECT_TRUE(g.r.Allocated.empty()); // the remapped stream gave its PID back
    // Only Y's five rows remain, and each Parent drops to 0 because Y's heading is now first.
    ASSERT_EQ(g.r.Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.r.Entry(i)->Parent, 0);

    // The remaining channel still finds and changes its own rows and heading.
    g.Unroute(Y, 0x100);
    EXPECT_EQ(g.Heading(Y)->Mode, PIDMode::Drop);
    EXPECT_EQ(g.Find(Y, PIDKind::ServiceId, 0x11)->Mode, PIDMode::Drop);
    g.Route(Y, 0x100);
    EXPECT_EQ(g.Heading(Y)->Mode, PIDMode::Pass);
    EXPECT_EQ(g.Find(Y, PIDKind::PMT, 0x21)->Mode, PIDMode::Pass);

    g.Mark();
    // With the channel already empty, the call returns -1 and emits only "routed none".
    EXPECT_EQ(g.r.RemoveModuleEntries("DVB-S", 0, 1), -1);
    EXPECT_EQ(g.events, (std::vector<std::string>{"routed none"}));

    // The name may come from an entry that the call frees.
    EXPECT_EQ(g.r.RemoveModuleEntries(g.r.Entry(0)->ModuleName, 1, 1), 0);
    EXPECT_EQ(g.r.Count(), 0);
}

TEST(RemapperEntries, ShareItemsSurviveTheRemovalOfQAMChannelsOnly)
{
    struct Case {
        const char* module;
        bool kept;
    };
    // Of these names only QAM and QAM-2 keep the channel's share items, so the match is
    // case-sensitive: qam loses them just as the DVB names do.
    const Case cases[] = {{"DVB-S", false}, {"QAM", true}, {"QAM-2", true}, {"DVB-C", false}, {"qam", false}};
    for (const Case& c : cases) {
        Rig g;
        TPIDData r(c.module, 3, 2);
        r.Kind = PIDKind::Stream;
        r.ServiceID = 1;
        r.PMTPID = 0x20;
        r.PCRPID = 0x150;
        r.PCRShareCount = 2;
        r.ESPID = 0x300;
        r.ESShareCount = 2;
        g.r.AddServiceEntry(r);
        // An item of channel 1 on the same slot is added by hand and must survive in each case.
        g.r.PCRShares.Add(3, 1, 0x150, 2); // the other channel of the slot keeps its items
        g.r.RemoveModuleEntries(c.module, 3, 2);
        // Whatever the name, the rows are gone.
        EXPECT_EQ(g.r.Count(), 0) << c.module;
        EXPECT_EQ(g.r.PCRShares.Find(3, 2, 0x150) >= 0, c.kept) << c.module;
        EXPECT_EQ(g.r.ESShares.Find(3, 2, 0x300) >= 0, c.kept) << c.module;
        EXPECT_GE(g.r.PCRShares.Find(3, 1, 0x150), 0) << c.module;
    }
}

TEST(RemapperEntries, RoutingCallsThatFindNothing)
{
    Rig g;
    g.Add(X, 0x100);
    g.Add(U, 0x555, PIDKind::Unreferenced);
    g.Mark();
    // Each miss returns -1 and fires no event.
    EXPECT_EQ(g.Route(X, 0x999), -1);                      // no such PID
    EXPECT_EQ(g.Route(Y, 0x100), -1);                      // no such service
    EXPECT_EQ(g.Route(X, 0x100, PIDKind::ECM), -1);             // no such kind
    // Same slot, channel, service and PID with another module name is also a miss.
    EXPECT_EQ(g.r.RoutePID("DVB-T", 0, 1, 0x10, 0x100, PIDKind::Stream), -1); // other module name
    EXPECT_TRUE(g.events.empty());
    // SetRouted refuses a null row and a heading; PropagateMode refuses a null row and mode 0.
    EXPECT_FALSE(g.r.SetRouted(nullptr, 1));
    EXPECT_FALSE(g.r.SetRouted(g.Heading(X), 1)); // headings are not routed themselves
    EXPECT_FALSE(g.r.PropagateMode(nullptr, 1));
    EXPECT_FALSE(g.r.PropagateMode(g.Find(X, PIDKind::Stream, 0x100), 0));

    // Unreferenced PIDs are found through their group heading.
    EXPECT_EQ(g.Route(U, 0x555, PIDKind::Unreferenced), 6);
    EXPECT_EQ(g.Find(U, PIDKind::Unreferenced, 0x555)->Mode, PIDMode::Pass);
    EXPECT_EQ(g.Heading(U)->Mode, PIDMode::Pass);
    EXPECT_TRUE(g.messages.empty());
}

TEST(RemapperEntries, MissingShareItemOfADroppedSharedStream)
{
    Rig g;
    const Svc s{0, 1, 1, 0x20, 0x100};
    // A stream with ES share count 2 is routed to Pass before its share item is removed.
    g.Add(s, 0x300, PIDKind::Stream, 2);
    g.Route(s, 0x300);
    g.r.ESShares.Clear();
    g.Mark();
    // Unrouting still returns the stream's index 4, but without the item it only logs the debug
    // line and fires one routed event, and the row stays in Pass.
    EXPECT_EQ(g.Unroute(s, 0x300), 4);
    EXPECT_EQ(g.messages, (std::vector<std::string>{"DEBUG: Check for ASI-Loop Bug like QAM!"}));
    EXPECT_EQ(g.Find(s, PIDKind::Stream, 0x300)->Mode, PIDMode::Pass); // nothing else changed
    EXPECT_EQ(g.events, (std::vector<std::string>{"routed 0 k5 s1 p300 m1"}));
}

TEST(RemapperEntries, SharingReachesPIDsButNotServiceIds)
{
    // Service 0x300 lists the stream 0x300 that another service shares: its heading and id row hold a
    // service id, not that PID, and keep their own modes.
    Rig g;
    const Svc s1{0, 1, 1, 0x20, 0x100};
    const Svc s3{0, 1, 0x300, 0x22, 0x400};
    g.Add(s1, 0x300, PIDKind::Stream, 2);
    g.Add(s3, 0x300, PIDKind::Stream, 2);
    g.Route(s1, 0x300);
    // Routing s1's copy marks s3's copy Shared, while s3's heading and id row, whose 0x300 is a
    // service id, keep Drop; unrouting takes the copy back to Drop.
    EXPECT_EQ(g.Find(s3, PIDKind::Stream, 0x300)->Mode, PIDMode::Shared);
    EXPECT_EQ(g.Heading(s3)->Mode, PIDMode::Drop);
    EXPECT_EQ(g.Find(s3, PIDKind::ServiceId, 0x300)->Mode, PIDMode::Drop);
    g.Unroute(s1, 0x300);
    EXPECT_EQ(g.Find(s3, PIDKind::Stream, 0x300)->Mode, PIDMode::Drop);
}

TEST(RemapperEntries, RoutingTwiceKeepsOneTarget)
{
    Rig g;
    g.r.SetStartPID(5000);
    g.Add(X, 0x101);
    g.Add(Y, 0x101);
    g.Route(Y, 0x101);
    g.Route(X, 0x101);
    // A second Route on the remapped row keeps target 5000 and allocates nothing more; unrouting
    // gives 5000 back.
    g.Route(X, 0x101);
    EXPECT_EQ(g.Find(X, PIDKind::Stream, 0x101)->TargetPID, 5000);
    EXPECT_EQ(g.r.Allocated, (std::vector<uint16_t>{5000}));
    g.Unroute(X, 0x101);
    EXPECT_TRUE(g.r.Allocated.empty());
}

TEST(RemapperEntries, AllocationStaysWithinThirteenBits)
{
    struct Case {
        uint16_t start;
        uint16_t want;
    };
    // A probe that nothing collides with: the first free PID from the start, never above 0x1FFE.
    const Case cases[] = {{5000, 5000}, {0x1FFE, 0x1FFE}, {0x1FFF, 0xFFFF}, {0xFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        TPIDRemapper r;
        // StartPID is set directly rather than through SetStartPID.
        r.StartPID = c.start;
        // 0xFFFF means no PID, and then nothing is recorded in Allocated.
        EXPECT_EQ(r.AllocateFreePID(), c.want) << c.start;
        EXPECT_EQ(r.Allocated.size(), c.want == 0xFFFF ? 0u : 1u);
    }
    // From 0x1FFD two PIDs fit before the range is exhausted; releasing returns true only for a
    // PID that is held, and a freed PID is handed out again.
    TPIDRemapper r;
    r.StartPID = 0x1FFD;
    EXPECT_EQ(r.AllocateFreePID(), 0x1FFD);
    EXPECT_EQ(r.AllocateFreePID(), 0x1FFE);
    EXPECT_EQ(r.AllocateFreePID(), 0xFFFF);
    EXPECT_TRUE(r.ReleasePID(0x1FFD));
    EXPECT_FALSE(r.ReleasePID(0x1FFD));
    EXPECT_EQ(r.AllocateFreePID(), 0x1FFD);
}

TEST(RemapperEntries, AllocationSkipsWhatTheOutputHoldsAndKeepsItsListInOrder)
{
    struct Use {
        int slot, ch;
        uint8_t kind, mode;
        uint16_t value;  // service id for kinds 1 and 2, else the PID
        uint16_t target; // 0xFFFF none
    };
    struct Case {
        const char* name;
        std::vector<uint16_t> allocated;
        std::vector<Use> uses;
        uint16_t want;
        std::vector<uint16_t> after;
    };
    // Allocated is sorted before the search and the new PID is appended at its end: {5003, 5000,
    // 5001} sorts to 5000, 5001, 5003, so the gap 5002 is chosen and placed last.
    const Case cases[] = {
        {"a list out of order is sorted first", {5003, 5000, 5001}, {}, 5002, {5000, 5001, 5003, 5002}},
        {"the PID appended last goes to its place", {5000, 5002, 5001}, {}, 5003, {5000, 5001, 5002, 5003}},
        {"a passed PID and a remap target are in use",
         {},
         {{0, 1, 5, 1, 5000, 0xFFFF}, {1, 1, 5, 2, 0x100, 5001}},
         5002,
         {5002}},
        {"a passed service id is in use", {}, {{0, 1, 2, 1, 5000, 0xFFFF}}, 5001, {5001}},
        {"a shared entry's target is in use", {}, {{0, 1, 5, 4, 0x100, 5000}}, 5001, {5001}},
        {"a heading, a dropped target and an entry on no channel are not",
         {},
         {{0, 1, 1, 1, 5000, 0xFFFF}, {0, 1, 5, 3, 0x100, 5000}, {-1, -1, 5, 1, 5000, 0xFFFF}},
         5000,
         {5000}},
        {"a PID in use on channel -1 of a slot is", {}, {{0, -1, 5, 1, 5000, 0xFFFF}}, 5001, {5001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPIDRemapper r;
        r.StartPID = 5000;
        r.Allocated = c.allocated;
        for (const Use& u : c.uses) {
            // The rows go straight into Entries, with no headings or parents around them.
            auto e = std::make_unique<TPIDFilterData>("DVB-S", u.slot, u.ch);
            e->Kind = u.kind;
            e->Mode = u.mode;
            // For kinds 1 and 2 the value is the service id as well; ESPID always receives it.
            e->ServiceID = u.kind <= 2 ? u.value : 1;
            e->ESPID = u.value;
            e->TargetPID = u.target;
            r.Entries.push_back(std::move(e));
        }
        EXPECT_EQ(r.AllocateFreePID(), c.want);
        EXPECT_EQ(r.Allocated, c.after);
    }
}

TEST(RemapperEntries, ClearEmptiesEverythingWithoutEvents)
{
    Rig g;
    g.Add(X, 0x100);
    g.Add(Svc{0, 1, 1, 0x20, 0x150, 2}, 0x300, PIDKind::Stream, 2);
    g.r.Allocated.push_back(5000);
    // This fills the dropped list, so that Clear can be seen to empty it.
    g.r.GetDroppedList(0, 1, false);
    g.Mark();
    // Clear empties rows, allocations, the dropped list and both share lists without a single
    // event.
    g.r.Clear();
    EXPECT_EQ(g.r.Count(), 0);
    EXPECT_TRUE(g.r.Allocated.empty());
    EXPECT_TRUE(g.r.DroppedList.empty());
    EXPECT_EQ(g.r.PCRShares.Size(), 0);
    EXPECT_EQ(g.r.ESShares.Size(), 0);
    EXPECT_TRUE(g.events.empty());
}
