// Routing scenarios of the PID remapper: registrations, routings and setting changes, then the entries'
// modes and targets, the allocated PIDs and the events of the last steps.
#include "RemapperTestRig.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace remaptest;

namespace {

// One expected entry: the rig looks it up by service, kind and source PID, and the test then
// compares its mode and target. The kinds and modes are written as plain numbers, as the rows
// store them.
struct Want {
    Svc svc;
    uint8_t kind;
    uint16_t pid;
    uint8_t mode;
    // 0xFFFF stands for "no target". A Want that leaves it out therefore also checks that the
    // entry carries no target, not only its mode.
    uint16_t target = 0xFFFF;
};

// One case: a fresh Rig runs the steps, then the test checks the wanted entries, the sorted
// allocation list, the events and the extra checks, in that order.
struct Scenario {
    const char* name;
    std::function<void(Rig&)> run; // calls Mark() before the steps whose events are checked
    std::vector<Want> wants;
    std::vector<uint16_t> allocated;         // compared sorted
    std::vector<std::string> lastEvents;     // not checked when empty
    std::function<void(Rig&)> extra = nullptr; // further checks
};

// Services used by the scenarios.
const Svc A{0, 1, 0x10, 0x20, 0x100};    // slot 1: PCR in its first stream
const Svc B{1, 1, 0x11, 0x21, 0x100};    // slot 2: same PIDs as A
const Svc A2{0, 1, 0x10, 0x20, 0x30};    // slot 1: PCR on a PID of its own
const Svc B2{1, 1, 0x11, 0x21, 0x31};    //
const Svc B3{1, 1, 0x11, 0x21, 0x30};    // slot 2: same PCR PID as A2
const Svc S1{0, 1, 1, 0x20, 0x100};      // two services of one channel sharing audio 0x300
const Svc S2{0, 1, 2, 0x21, 0x200};      //
const Svc C{1, 1, 0x50, 0x60, 0x70};     // another channel that passes 0x300
const Svc P1{0, 1, 1, 0x20, 0x150, 2};   // two services sharing the PCR PID 0x150
const Svc P2{0, 1, 2, 0x21, 0x150, 2};   //

// S1 and S2 with their own streams and the audio 0x300 that they share, nothing of them routed.
void AddSharedAudioServices(Rig& g)
{
    g.Add(S1, 0x100);
    g.Add(S1, 0x300, PIDKind::Stream, 2);
    g.Add(S2, 0x200);
    g.Add(S2, 0x300, PIDKind::Stream, 2);
}

// C carries 0x300 itself; S1 and S2 then route their shared 0x300, auto remap from 5000.
void AddSharedAudio(Rig& g)
{
    g.r.SetStartPID(5000);
    g.Add(C, 0x300);
    g.Route(C, 0x300);
    AddSharedAudioServices(g);
    g.Route(S1, 0x300);
    g.Route(S2, 0x300);
}

// Returns the member list of the share item at slot, channel and PID. A missing item yields
// {0xDEAD}, so it never equals an expected list or passes an empty() check. An empty result
// therefore means the item still exists with no members.
std::vector<uint16_t> Members(const TMultiEPID& l, int slot, int ch, uint16_t pid)
{
    const TEPIDInfo* i = l.GetItem(l.Find(slot, ch, pid));
    // The sentinel keeps "item missing" apart from "item present but empty".
    return i ? i->Members : std::vector<uint16_t>{0xDEAD};
}

const std::vector<Scenario>& Scenarios()
{
    // Built once and kept in a static, because the test walks the whole list. Every lambda works
    // on the Rig passed to it and holds no state of its own.
    static const std::vector<Scenario> list = {
        {"auto remap takes the lowest free PID from StartPID and reuses a released one",
         [](Rig& g) {
             // Worked case: A passes 0x100..0x102. B then collides on each of them: 0x101 gets
             // 5000 and 0x102 gets 5001. Dropping 0x101 frees 5000, so B's 0x100 takes 5000 rather
             // than 5002.
             g.r.SetStartPID(5000);
             g.AddStreams(A, {0x100, 0x101, 0x102});
             g.AddStreams(B, {0x100, 0x101, 0x102});
             for (uint16_t p : {0x100, 0x101, 0x102}) g.Route(A, p);
             g.Route(B, 0x101); // 5000
             g.Route(B, 0x102); // 5001
             g.Unroute(B, 0x101); // gives 5000 back
             // The events checked below come only from the final Route call. Events name targets
             // in hex: t1388 is 5000.
             g.Mark();
             g.Route(B, 0x100); // 5000 again; the PCR carried in it follows
         },
         {{A, 5, 0x100, 1}, {A, 5, 0x101, 1}, {A, 5, 0x102, 1}, {A, 1, 0x10, 1}, {A, 2, 0x10, 1}, {A, 3, 0x20, 1},
          {A, 4, 0x100, 4}, {B, 5, 0x100, 2, 5000}, {B, 5, 0x101, 3}, {B, 5, 0x102, 2, 5001}, {B, 4, 0x100, 4, 5000},
          {B, 2, 0x11, 1}, {B, 3, 0x21, 1}, {B, 1, 0x11, 1}},
         {5000, 5001},
         {"changed 1 k5 s11 p100 m2 t1388", "changed 1 k4 s11 p100 m4", "changed 1 k4 s11 p100 m4 t1388",
          "routed 1 k5 s11 p100 m2 t1388"}},

        {"allocation skips PIDs that another channel passes or uses as a target",
         [](Rig& g) {
             g.r.SetStartPID(5000);
             // A2's own stream 5001 passes unchanged, so 5001 counts as used on the output.
             g.AddStreams(A2, {0x100, 0x101, 0x102, 5001});
             g.AddStreams(B2, {0x100, 0x101, 0x102});
             for (uint16_t p : {0x100, 0x101, 0x102, 5001}) g.Route(A2, p);
             // A hand-set target (5002) is not put into Allocated, as the expected allocation list
             // {5000, 5003} shows. Allocation still treats it as taken.
             g.r.SetMode(g.Find(A2, 5, 0x102), 2, 5002); // the operator remaps by hand
             // B2's 0x100 collides and gets 5000. Its 0x101 then skips 5001 (passed by A2) and
             // 5002 (A2's target), giving 5003.
             g.Route(B2, 0x100);
             g.Route(B2, 0x101);
             // Slot 1's 0x102 now goes out as 5002, so B2's 0x102 no longer collides and passes
             // with no target.
             g.Route(B2, 0x102); // 0x102 no longer reaches the output from slot 1
         },
         {{A2, 5, 5001, 1}, {A2, 5, 0x102, 2, 5002}, {A2, 4, 0x30, 1}, {B2, 5, 0x100, 2, 5000},
          {B2, 5, 0x101, 2, 5003}, {B2, 5, 0x102, 1}, {B2, 4, 0x31, 1}},
         {5000, 5003},
         {}},

        {"the first stream routes id, PMT, PCR rows and heading in order",
         [](Rig& g) {
             g.AddStreams(A2, {0x100, 0x101});
             g.Mark();
             // Routing the first stream of a service also routes its other rows before the stream
             // itself. The PCR row passes through an intermediate state and is set again after the
             // stream.
             g.Route(A2, 0x100);
         },
         {{A2, 1, 0x10, 1}, {A2, 2, 0x10, 1}, {A2, 3, 0x20, 1}, {A2, 4, 0x30, 1}, {A2, 5, 0x100, 1},
          {A2, 5, 0x101, 3}},
         {},
         {"changed 0 k2 s10 p10 m1", "changed 0 k3 s10 p20 m1", "changed 0 k4 s10 p30 m3", "changed 0 k1 s10 p10 m1",
          "changed 0 k5 s10 p100 m1", "changed 0 k4 s10 p30 m1", "routed 0 k5 s10 p100 m1"}},

        {"dropping the last stream drops the rows again and clears the heading's new names",
         [](Rig& g) {
             g.AddStreams(A2, {0x100, 0x101});
             g.Route(A2, 0x100);
             g.Route(A2, 0x101);
             // The names are set straight on the heading so the test can watch them being cleared.
             g.Heading(A2)->NewServiceName = "Neu";
             g.Heading(A2)->NewProviderName = "Anbieter";
             // A service keeps its rows while any stream of it is still routed, so only the second
             // Unroute brings the row events.
             g.Unroute(A2, 0x100); // 0x101 still routed: rows stay
             g.Mark();
             g.Unroute(A2, 0x101);
         },
         {{A2, 1, 0x10, 3}, {A2, 2, 0x10, 3}, {A2, 3, 0x20, 3}, {A2, 4, 0x30, 3}, {A2, 5, 0x100, 3},
          {A2, 5, 0x101, 3}},
         {},
         {"changed 0 k5 s10 p101 m3", "changed 0 k4 s10 p30 m3", "changed 0 k2 s10 p10 m3", "changed 0 k3 s10 p20 m3",
          "changed 0 k4 s10 p30 m3", "changed 0 k1 s10 p10 m3", "routed 0 k5 s10 p101 m3"},
         [](Rig& g) {
             EXPECT_EQ(g.Heading(A2)->NewServiceName, "");
             EXPECT_EQ(g.Heading(A2)->NewProviderName, "");
         }},

        {"a shared stream is carried once; its second service selects it",
         [](Rig& g) {
             g.r.SetStartPID(5000);
             // C passes 0x300 first, so S1's copy collides and gets 5000.
             g.Add(C, 0x300);
             g.Route(C, 0x300);
             AddSharedAudioServices(g);
             // Only S1 routes. S2's entry for the same 0x300 shows the shared copy with target
             // 5000 without selecting it, and S2's own rows stay dropped.
             g.Route(S1, 0x300);
         },
         {{S1, 5, 0x300, 2, 5000}, {S2, 5, 0x300, 4, 5000}, {C, 5, 0x300, 1}, {S2, 2, 2, 3}},
         {5000},
         {},
         [](Rig& g) {
             g.Route(S2, 0x300);
             // Once S2 routes too, its entry moves to the selecting mode, its rows come up and it
             // joins the share item after S1.
             EXPECT_EQ(g.Find(S2, 5, 0x300)->Mode, 5);
             EXPECT_EQ(g.Find(S2, 2, 2)->Mode, 1);
             EXPECT_EQ(Members(g.r.ESShares, 0, 1, 0x300), (std::vector<uint16_t>{1, 2}));
         }},

        {"dropping a shared stream in its carrying service hands it to the other one",
         [](Rig& g) {
             AddSharedAudio(g);
             g.Mark();
             // S1 carries the copy but leaves. S2 still selects it, so S2 becomes the carrier with
             // the same target 5000, and S1's rows drop.
             g.Unroute(S1, 0x300);
         },
         {{S1, 5, 0x300, 4, 5000}, {S2, 5, 0x300, 2, 5000}, {S1, 2, 1, 3}, {S1, 1, 1, 3}, {S1, 4, 0x100, 4},
          {S2, 2, 2, 1}},
         {5000},
         {"changed 0 k5 s2 p300 m2 t1388", "changed 0 k5 s1 p300 m4 t1388", "changed 0 k2 s1 p1 m3",
          "changed 0 k3 s1 p20 m3", "changed 0 k4 s1 p100 m4", "changed 0 k1 s1 p1 m3", "changed 0 k4 s1 p100 m4",
          "routed 0 k5 s1 p300 m4 t1388"},
         [](Rig& g) { EXPECT_EQ(Members(g.r.ESShares, 0, 1, 0x300), (std::vector<uint16_t>{2})); }},

        {"the last service that drops a shared stream drops it everywhere",
         [](Rig& g) {
             AddSharedAudio(g);
             g.Unroute(S1, 0x300);
             g.Mark();
             // With no member left, 0x300 leaves the output in both services, 5000 is freed, and
             // the share item stays present but empty.
             g.Unroute(S2, 0x300);
         },
         {{S1, 5, 0x300, 3}, {S2, 5, 0x300, 3}, {S2, 1, 2, 3}, {S2, 4, 0x200, 4}},
         {},
         {"changed 0 k5 s2 p300 m3", "changed 0 k4 s2 p200 m4", "changed 0 k2 s2 p2 m3", "changed 0 k3 s2 p21 m3",
          "changed 0 k4 s2 p200 m4", "changed 0 k1 s2 p2 m3", "changed 0 k5 s1 p300 m3", "routed 0 k5 s2 p300 m3"},
         [](Rig& g) { EXPECT_TRUE(Members(g.r.ESShares, 0, 1, 0x300).empty()); }},

        {"a shared PCR is carried by one service and handed over when it leaves",
         [](Rig& g) {
             g.Add(P1, 0x101);
             g.Add(P2, 0x201);
             // P1 routes first and so carries the shared PCR 0x150. P2's PCR row only refers to
             // it.
             g.Route(P1, 0x101);
             g.Route(P2, 0x201);
             g.Mark();
             // P1 leaves, so P2's PCR row takes the carrying over. This happens before P1's own
             // rows drop, as the event order shows.
             g.Unroute(P1, 0x101);
         },
         {{P1, 4, 0x150, 4}, {P2, 4, 0x150, 1}, {P1, 5, 0x101, 3}, {P2, 5, 0x201, 1}},
         {},
         {"changed 0 k5 s1 p101 m3", "changed 0 k4 s2 p150 m1", "changed 0 k4 s1 p150 m4", "changed 0 k2 s1 p1 m3",
          "changed 0 k3 s1 p20 m3", "changed 0 k4 s1 p150 m4", "changed 0 k1 s1 p1 m3", "routed 0 k5 s1 p101 m3"},
         [](Rig& g) {
             EXPECT_EQ(Members(g.r.PCRShares, 0, 1, 0x150), (std::vector<uint16_t>{2}));
             g.Mark();
             // The last PCR user leaves: both PCR rows drop and the share item is emptied.
             g.Unroute(P2, 0x201);
             EXPECT_EQ(g.events, (std::vector<std::string>{
                                     "changed 0 k5 s2 p201 m3", "changed 0 k4 s2 p150 m3", "changed 0 k4 s1 p150 m3",
                                     "changed 0 k2 s2 p2 m3", "changed 0 k3 s2 p21 m3", "changed 0 k4 s2 p150 m3",
                                     "changed 0 k1 s2 p2 m3", "routed 0 k5 s2 p201 m3"}));
             EXPECT_TRUE(Members(g.r.PCRShares, 0, 1, 0x150).empty());
         }},

        {"a stream remapped automatically takes its PCR along, remapped as well when it collides",
         [](Rig& g) {
             g.r.SetStartPID(5000);
             g.Add(A2, 0x100);
             // B3 shares both its stream PID and its PCR PID 0x30 with A2.
             g.Add(B3, 0x100);
             g.Route(A2, 0x100);
             // The stream gets 5000. Its PCR row collides with A2's 0x30 as well, so it gets the
             // next free PID, 5001.
             g.Route(B3, 0x100);
         },
         {{A2, 4, 0x30, 1}, {B3, 5, 0x100, 2, 5000}, {B3, 4, 0x30, 2, 5001}, {B3, 2, 0x11, 1}, {B3, 3, 0x21, 1}},
         {5000, 5001},
         {}},

        {"without automatic remapping both pass; the operator remaps one by hand and drops the other",
         [](Rig& g) {
             // With auto remap off, the collision on 0x100 is not resolved and both streams pass.
             g.r.SetAutoRemap(false);
             g.Add(A2, 0x100);
             g.Add(B2, 0x100);
             g.Route(A2, 0x100);
             g.Route(B2, 0x100);
             // A hand remap to 0x800 leaves Allocated empty. Dropping A2 then does not touch B2's
             // hand target.
             g.r.SetMode(g.Find(B2, 5, 0x100), 2, 0x800);
             g.Unroute(A2, 0x100);
         },
         {{A2, 5, 0x100, 3}, {A2, 4, 0x30, 3}, {A2, 1, 0x10, 3}, {B2, 5, 0x100, 2, 0x800}, {B2, 4, 0x31, 1}},
         {},
         {}},

        {"when no PID is free the stream stays dropped with a message",
         [](Rig& g) {
             // Allocation starts at 0x1FFE, so only that one PID lies in the range.
             g.r.SetStartPID(0x1FFE);
             g.AddStreams(A2, {0x100, 0x101});
             g.AddStreams(B2, {0x100, 0x101});
             g.Route(A2, 0x100);
             g.Route(A2, 0x101);
             g.Route(B2, 0x100); // takes 0x1FFE, the last PID below the null packets
             g.Mark();
             // No PID is left: the stream stays dropped, its service's other rows are untouched,
             // and one message is recorded.
             g.Route(B2, 0x101);
         },
         {{B2, 5, 0x100, 2, 0x1FFE}, {B2, 5, 0x101, 3}, {B2, 1, 0x11, 1}},
         {0x1FFE},
         {"changed 1 k5 s11 p101 m3", "routed 1 k5 s11 p101 m3"},
         [](Rig& g) {
             ASSERT_EQ(g.messages.size(), 1u);
             // The message names the source PID in decimal (0x101 is 257) and the slot as the
             // stored value plus one (1 becomes 2).
             EXPECT_NE(g.messages[0].find("PID 257 von Slot 2, Kanal 1"), std::string::npos) << g.messages[0];
         }},

        {"the message names a stored slot number at the top of the range",
         [](Rig& g) {
             // Stored slot INT32_MAX is shown as INT32_MAX + 1. The message text must carry
             // 2147483648, not a wrapped negative number.
             const Svc far{INT32_MAX, 1, 0x11, 0x21, 0x31};
             // From 0x1FFF no PID can be allocated, so the colliding far stream is dropped.
             g.r.SetStartPID(0x1FFF);
             g.Add(A2, 0x100);
             g.Add(far, 0x100);
             g.Route(A2, 0x100);
             g.Route(far, 0x100);
         },
         {{Svc{INT32_MAX, 1, 0x11, 0x21, 0x31}, 5, 0x100, 3}},
         {},
         {},
         [](Rig& g) {
             ASSERT_EQ(g.messages.size(), 1u);
             EXPECT_NE(g.messages[0].find("von Slot 2147483648, Kanal 1"), std::string::npos) << g.messages[0];
         }},

        {"a service whose only stream finds no free PID leaves its rows dropped",
         [](Rig& g) {
             // Nothing can be allocated, and B2's only stream collides with A2's.
             g.r.SetStartPID(0x1FFF);
             g.Add(A2, 0x100);
             g.Add(B2, 0x100);
             g.Route(A2, 0x100);
             g.Mark();
             // The rows go up before the stream, then all drop again once the stream finds no PID.
             // The events show both passes.
             g.Route(B2, 0x100);
         },
         {{B2, 5, 0x100, 3}, {B2, 4, 0x31, 3}, {B2, 2, 0x11, 3}, {B2, 3, 0x21, 3}, {B2, 1, 0x11, 3}},
         {},
         {"changed 1 k2 s11 p11 m1", "changed 1 k3 s11 p21 m1", "changed 1 k4 s11 p31 m3", "changed 1 k1 s11 p11 m1",
          "changed 1 k5 s11 p100 m3", "changed 1 k4 s11 p31 m3", "changed 1 k2 s11 p11 m3", "changed 1 k3 s11 p21 m3",
          "changed 1 k4 s11 p31 m3", "changed 1 k1 s11 p11 m3", "routed 1 k5 s11 p100 m3"},
         [](Rig& g) { EXPECT_EQ(g.messages.size(), 1u); }},

        {"one message per routing call and per re-routing run",
         [](Rig& g) {
             g.r.SetStartPID(5000);
             // samePMT uses A2's PMT PID 0x20, so its PMT row needs a PID of its own as well.
             const Svc samePMT{1, 1, 0x11, 0x20, 0x31};
             g.AddStreams(A2, {0x100, 0x101});
             g.AddStreams(samePMT, {0x100, 0x101});
             g.Route(A2, 0x100);
             g.Route(A2, 0x101);
             g.Route(samePMT, 0x100); // PMT row 5000, stream 5001
             g.Route(samePMT, 0x101); // 5002
             // Changing StartPID re-routes everything. From 0x1FFF three allocations fail in one
             // run, yet the run records a single message.
             g.r.SetStartPID(0x1FFF); // nothing is free: PMT row and both streams fail
         },
         {{Svc{1, 1, 0x11, 0x20, 0x31}, 5, 0x100, 3}, {Svc{1, 1, 0x11, 0x20, 0x31}, 5, 0x101, 3},
          {Svc{1, 1, 0x11, 0x20, 0x31}, 3, 0x20, 3}, {Svc{1, 1, 0x11, 0x20, 0x31}, 1, 0x11, 3}, {A2, 5, 0x100, 1}},
         {},
         {},
         [](Rig& g) {
             EXPECT_EQ(g.messages.size(), 1u);
             g.messages.clear();
             // A separate routing call counts as its own message, whatever its number of failures.
             g.Route(Svc{1, 1, 0x11, 0x20, 0x31}, 0x100);
             EXPECT_EQ(g.messages.size(), 1u);
         }},

        {"a shared stream that found no free PID leaves its service out of the share item",
         [](Rig& g) {
             // Nothing free: S2's 0x300 collides with C's and stays dropped, with its box ticked.
             g.r.SetStartPID(0x1FFF); // nothing is free
             g.Add(C, 0x300);
             g.Route(C, 0x300);
             AddSharedAudioServices(g);
             g.Route(S2, 0x300); // collides with C and stays dropped
             g.r.SetStartPID(5000);
             // S1 routes and gets 5000. S2, which failed, is not added to the share item.
             g.Route(S1, 0x300); // 5000; S2 is not carried for itself
             EXPECT_EQ(Members(g.r.ESShares, 0, 1, 0x300), (std::vector<uint16_t>{1}));
             // S1 was the only member, so 0x300 leaves the output of slot 1, channel 1, and
             // GetRoutedList for it comes back empty.
             g.Unroute(S1, 0x300); // the only service that routes it: gone from the output
         },
         {{S1, 5, 0x300, 3}, {S2, 5, 0x300, 3}, {S2, 1, 2, 3}, {C, 5, 0x300, 1}},
         {},
         {},
         [](Rig& g) {
             EXPECT_TRUE(Members(g.r.ESShares, 0, 1, 0x300).empty());
             EXPECT_EQ(g.r.GetRoutedList(0, 1, true), (std::vector<uint16_t>{}));
         }},

        {"dropping a shared stream in a service that does not route it leaves the carrying service alone",
         [](Rig& g) {
             g.r.SetStartPID(0x1FFF);
             g.Add(C, 0x300);
             g.Route(C, 0x300);
             AddSharedAudioServices(g);
             // With no free PID, the routing attempt leaves S2's stream and rows dropped.
             g.Route(S2, 0x300); // no free PID: stays dropped, though its box was ticked
             g.r.SetStartPID(5000);
             g.Route(S1, 0x300); // 5000, carried for S1 only
             g.Mark();
             // S2 never joined the share item, so taking its selection back changes only S2's own
             // rows. S1 keeps carrying at 5000.
             g.Unroute(S2, 0x300); // the operator takes the tick back
         },
         {{S1, 5, 0x300, 2, 5000}, {S2, 5, 0x300, 4, 5000}, {S1, 1, 1, 1}, {S1, 3, 0x20, 1}, {S2, 1, 2, 3},
          {S2, 3, 0x21, 3}},
         {5000},
         {"changed 0 k5 s2 p300 m4 t1388", "changed 0 k2 s2 p2 m3", "changed 0 k3 s2 p21 m3",
          "changed 0 k4 s2 p200 m4", "changed 0 k1 s2 p2 m3", "changed 0 k4 s2 p200 m4",
          "routed 0 k5 s2 p300 m4 t1388"},
         [](Rig& g) { EXPECT_EQ(Members(g.r.ESShares, 0, 1, 0x300), (std::vector<uint16_t>{1})); }},

        {"a shared stream handed over when no PID is free goes on as it went out",
         [](Rig& g) {
             g.r.SetStartPID(0x1FFF);
             // C is added but not routed yet, so S1's 0x300 passes with no collision.
             g.Add(C, 0x300);
             AddSharedAudioServices(g);
             g.Route(S1, 0x300); // passes: nothing else has it yet
             g.Route(S2, 0x300);
             // Setting the field directly skips the re-routing run that SetAutoRemap(true) would
             // start when switched back on. C's 0x300 therefore passes next to S1's without being
             // remapped.
             g.r.AutoRemap = false; // as a configuration load leaves it until the setting is applied
             g.Route(C, 0x300);
             g.r.AutoRemap = true;
             // The handover keeps S2's copy passing unchanged even though it collides with C and
             // no PID is free. One message records the failed attempt.
             g.Unroute(S1, 0x300); // S2 takes the carrying over; 0x300 now collides and nothing is free
         },
         {{S1, 5, 0x300, 4}, {S2, 5, 0x300, 1}, {S2, 1, 2, 1}, {S1, 1, 1, 3}, {C, 5, 0x300, 1}},
         {},
         {},
         [](Rig& g) {
             EXPECT_EQ(Members(g.r.ESShares, 0, 1, 0x300), (std::vector<uint16_t>{2}));
             EXPECT_EQ(g.messages.size(), 1u);
         }},

        {"a shared PCR handed over when no PID is free goes on as it went out",
         [](Rig& g) {
             g.r.SetStartPID(0x1FFF);
             g.Add(C, 0x150);
             g.Add(P1, 0x101);
             g.Add(P2, 0x201);
             // With auto remap off later, C's 0x150 is routed unchanged beside P1's PCR, as in the
             // stream case above.
             g.Route(P1, 0x101); // P1's PCR row carries 0x150
             g.Route(P2, 0x201);
             g.r.AutoRemap = false;
             g.Route(C, 0x150);
             g.r.AutoRemap = true;
             // P2's PCR row takes over and keeps passing 0x150 despite the collision.
             g.Unroute(P1, 0x101);
         },
         {{P1, 4, 0x150, 4}, {P2, 4, 0x150, 1}, {P2, 5, 0x201, 1}},
         {},
         {},
         [](Rig& g) { EXPECT_EQ(Members(g.r.PCRShares, 0, 1, 0x150), (std::vector<uint16_t>{2})); }},

        {"a service that still selects a shared stream keeps its rows when its own stream is dropped",
         [](Rig& g) {
             const Svc t1{0, 1, 1, 0x20, 0x30};
             const Svc t2{0, 1, 2, 0x21, 0x31};
             g.Add(t1, 0x100);
             g.Add(t1, 0x300, PIDKind::Stream, 2);
             g.Add(t2, 0x200);
             g.Add(t2, 0x300, PIDKind::Stream, 2);
             // Routing t1's shared 0x300 also brings up t1's own rows.
             g.Route(t1, 0x300); // t1 carries the shared audio
             g.Route(t2, 0x200);
             g.Route(t2, 0x300); // t2 selects it as well
             // t2 still selects 0x300, so its id, PMT and PCR rows stay up after its only own
             // stream is dropped.
             g.Unroute(t2, 0x200);
         },
         {{Svc{0, 1, 2, 0x21, 0x31}, 5, 0x200, 3}, {Svc{0, 1, 2, 0x21, 0x31}, 5, 0x300, 5},
          {Svc{0, 1, 2, 0x21, 0x31}, 1, 2, 1}, {Svc{0, 1, 2, 0x21, 0x31}, 2, 2, 1},
          {Svc{0, 1, 2, 0x21, 0x31}, 3, 0x21, 1}, {Svc{0, 1, 2, 0x21, 0x31}, 4, 0x31, 1}},
         {},
         {},
         [](Rig& g) {
             // Dropping the shared stream as well leaves nothing of the service.
             const Svc t2{0, 1, 2, 0x21, 0x31};
             // Dropping the last selection drops t2's rows. Its 0x300 entry goes back to Shared
             // because t1 still carries the stream.
             g.Unroute(t2, 0x300);
             for (uint8_t kind : {1, 2}) EXPECT_EQ(g.Find(t2, kind, 2)->Mode, PIDMode::Drop);
             EXPECT_EQ(g.Find(t2, PIDKind::PMT, 0x21)->Mode, PIDMode::Drop);
             EXPECT_EQ(g.Find(t2, PIDKind::PCR, 0x31)->Mode, PIDMode::Drop);
             EXPECT_EQ(g.Find(t2, PIDKind::Stream, 0x300)->Mode, PIDMode::Shared);
         }},

        {"a PCR carried in a video that two services share stays with the video",
         [](Rig& g) {
             // The PCR PID equals the shared video PID 0x100, so the PCR is carried inside that
             // stream.
             const Svc t1{0, 1, 1, 0x20, 0x100, 2};
             const Svc t2{0, 1, 2, 0x21, 0x100, 2};
             g.Add(t1, 0x100, PIDKind::Stream, 2);
             g.Add(t1, 0x101);
             g.Add(t2, 0x100, PIDKind::Stream, 2);
             g.Add(t2, 0x102);
             // Routing the video in t1 marks t2's copy as shared, and t1 becomes the only member
             // of the PCR share item.
             g.Route(t1, 0x100);
             EXPECT_EQ(g.Find(t2, 5, 0x100)->Mode, PIDMode::Shared);
             EXPECT_EQ(Members(g.r.PCRShares, 0, 1, 0x100), (std::vector<uint16_t>{1}));
             g.Mark();
             // The video leaves both services, so the PCR carried in it leaves with it, and t2's
             // PCR row changes as well.
             g.Unroute(t1, 0x100);
         },
         {{Svc{0, 1, 1, 0x20, 0x100, 2}, 5, 0x100, 3}, {Svc{0, 1, 2, 0x21, 0x100, 2}, 5, 0x100, 3},
          {Svc{0, 1, 1, 0x20, 0x100, 2}, 4, 0x100, 4}, {Svc{0, 1, 2, 0x21, 0x100, 2}, 4, 0x100, 4},
          {Svc{0, 1, 1, 0x20, 0x100, 2}, 1, 1, 3}},
         {},
         {"changed 0 k5 s1 p100 m3", "changed 0 k4 s1 p100 m4", "changed 0 k2 s1 p1 m3", "changed 0 k3 s1 p20 m3",
          "changed 0 k4 s1 p100 m4", "changed 0 k1 s1 p1 m3", "changed 0 k4 s1 p100 m4", "changed 0 k4 s2 p100 m4",
          "changed 0 k5 s2 p100 m3", "routed 0 k5 s1 p100 m3"},
         [](Rig& g) { EXPECT_TRUE(Members(g.r.PCRShares, 0, 1, 0x100).empty()); }},

        {"changing StartPID re-routes the streams with new targets",
         [](Rig& g) {
             g.r.SetStartPID(5000);
             g.AddStreams(A2, {0x100, 0x101});
             g.AddStreams(B2, {0x100, 0x101});
             for (uint16_t p : {0x100, 0x101}) g.Route(A2, p);
             for (uint16_t p : {0x100, 0x101}) g.Route(B2, p);
             // The run drops every routed stream and routes them again in list order. A2 passes as
             // the first and keeps no target, while B2's collisions get 6000 and 6001. 5000 and
             // 5001 are no longer allocated.
             g.r.SetStartPID(6000);
         },
         {{B2, 5, 0x100, 2, 6000}, {B2, 5, 0x101, 2, 6001}, {A2, 5, 0x100, 1}, {B2, 1, 0x11, 1}, {B2, 4, 0x31, 1}},
         {6000, 6001},
         {},
         [](Rig& g) {
             g.Mark();
             // Neither call changes a value, so neither starts a run.
             g.r.SetStartPID(6000); // unchanged: nothing happens
             g.r.SetAutoRemap(true);
             EXPECT_TRUE(g.events.empty());
         }},

        {"re-routing keeps the names the operator gave the services",
         [](Rig& g) {
             g.r.SetStartPID(5000);
             g.AddStreams(A2, {0x100, 0x101});
             g.AddStreams(B2, {0x100});
             g.Route(A2, 0x100);
             g.Route(B2, 0x100); // 5000
             g.Heading(A2)->NewServiceName = "Neu";
             g.Heading(A2)->NewProviderName = "Anbieter";
             // A heading in this mode applies its names. The re-routing run must keep them.
             g.Heading(A2)->Mode = PIDMode::Remap; // the names apply
             // The name is set while the heading's mode is left as it is.
             g.Heading(B2)->NewServiceName = "Zweiter"; // given, not applied
             // The run keeps the names of both services, since neither ends up dropped.
             g.r.SetStartPID(6000);
         },
         {{A2, 1, 0x10, 2}, {B2, 1, 0x11, 1}, {B2, 5, 0x100, 2, 6000}, {A2, 2, 0x10, 1}},
         {6000},
         {},
         [](Rig& g) {
             EXPECT_EQ(g.Heading(A2)->NewServiceName, "Neu");
             EXPECT_EQ(g.Heading(A2)->NewProviderName, "Anbieter");
             EXPECT_EQ(g.Heading(B2)->NewServiceName, "Zweiter");
             // A service that the run leaves dropped loses them, as any dropped service does.
             g.r.SetStartPID(0x1FFF);
             EXPECT_EQ(g.Heading(B2)->Mode, PIDMode::Drop);
             EXPECT_EQ(g.Heading(B2)->NewServiceName, "");
             EXPECT_EQ(g.Heading(A2)->NewServiceName, "Neu");
         }},

        {"re-routing keeps a shared stream with the services that selected it",
         [](Rig& g) {
             g.r.SetStartPID(5000);
             g.Add(C, 0x300);
             g.Route(C, 0x300);
             AddSharedAudioServices(g);
             // Only S2 routes. After the run S2 is still the carrier and S1 only shows the copy,
             // now with target 6000.
             g.Route(S2, 0x300); // S2 carries it, S1 (earlier in the list) does not select it
             g.r.SetStartPID(6000);
         },
         {{S2, 5, 0x300, 2, 6000}, {S1, 5, 0x300, 4, 6000}, {S1, 1, 1, 3}, {S1, 2, 1, 3}, {S1, 3, 0x20, 3},
          {S2, 1, 2, 1}, {S2, 2, 2, 1}},
         {6000},
         {},
         [](Rig& g) { EXPECT_EQ(Members(g.r.ESShares, 0, 1, 0x300), (std::vector<uint16_t>{2})); }},

        {"re-routing keeps both selections of a shared stream",
         [](Rig& g) {
             AddSharedAudio(g); // S1 carries (5000), S2 selects it as well
             // The run keeps S1 carrying and S2 selecting. Both move to 6000, and the member order
             // stays {1, 2}.
             g.r.SetStartPID(6000);
         },
         {{S1, 5, 0x300, 2, 6000}, {S2, 5, 0x300, 5, 6000}, {S1, 1, 1, 1}, {S2, 1, 2, 1}, {S2, 3, 0x21, 1}},
         {6000},
         {},
         [](Rig& g) { EXPECT_EQ(Members(g.r.ESShares, 0, 1, 0x300), (std::vector<uint16_t>{1, 2})); }},

        {"switching automatic remapping on re-routes: the first stream back passes, the second is remapped",
         [](Rig& g) {
             g.r.SetStartPID(5000);
             g.r.SetAutoRemap(false);
             g.Add(A2, 0x100);
             g.Add(B2, 0x100);
             g.Route(A2, 0x100);
             // With auto remap off, B2 passes unchanged on the colliding PID 0x100.
             g.Route(B2, 0x100); // passes unchanged: the collision is left to the conflict check
             g.Mark();
             // Switching on drops both streams first, then routes them again in list order. A2
             // comes back passing and B2 is remapped to 5000.
             g.r.SetAutoRemap(true);
         },
         {{A2, 5, 0x100, 1}, {B2, 5, 0x100, 2, 5000}, {A2, 1, 0x10, 1}, {B2, 1, 0x11, 1}, {B2, 4, 0x31, 1}},
         {5000},
         {// every routed stream is dropped first ...
          "changed 0 k5 s10 p100 m3", "changed 0 k4 s10 p30 m3", "changed 0 k2 s10 p10 m3", "changed 0 k3 s10 p20 m3",
          "changed 0 k4 s10 p30 m3", "changed 0 k1 s10 p10 m3", "routed 0 k5 s10 p100 m3",
          "changed 1 k5 s11 p100 m3", "changed 1 k4 s11 p31 m3", "changed 1 k2 s11 p11 m3", "changed 1 k3 s11 p21 m3",
          "changed 1 k4 s11 p31 m3", "changed 1 k1 s11 p11 m3", "routed 1 k5 s11 p100 m3",
          // ... then routed again in list order
          "changed 0 k2 s10 p10 m1", "changed 0 k3 s10 p20 m1", "changed 0 k4 s10 p30 m3", "changed 0 k1 s10 p10 m1",
          "changed 0 k5 s10 p100 m1", "changed 0 k4 s10 p30 m1", "routed 0 k5 s10 p100 m1",
          "changed 1 k2 s11 p11 m1", "changed 1 k3 s11 p21 m1", "changed 1 k4 s11 p31 m3", "changed 1 k1 s11 p11 m1",
          "changed 1 k5 s11 p100 m2 t1388", "changed 1 k4 s11 p31 m1", "routed 1 k5 s11 p100 m2 t1388"},
         [](Rig& g) {
             g.Mark();
             // Switching off leaves the current targets in place, so B2 keeps 5000.
             g.r.SetAutoRemap(false); // switching off re-routes nothing
             EXPECT_TRUE(g.events.empty());
             EXPECT_EQ(g.Find(B2, 5, 0x100)->TargetPID, 5000);
         }},
    };
    return list;
}

} // namespace

// Each scenario runs on a fresh Rig, and SCOPED_TRACE adds its name to every failure. An ASSERT
// failing inside the loop returns from the test, so later scenarios do not run.
TEST(RemapperRouting, Scenarios)
{
    for (const Scenario& sc : Scenarios()) {
        SCOPED_TRACE(sc.name);
        Rig g;
        sc.run(g);
        for (const Want& w : sc.wants) {
            const TPIDFilterData* e = g.Find(w.svc, w.kind, w.pid);
            // A missing entry would make the checks below dereference null. ASSERT stops here
            // instead and prints the key it looked for.
            ASSERT_NE(e, nullptr) << "slot " << w.svc.slot << " kind " << int(w.kind) << " pid " << w.pid;
            EXPECT_EQ(e->Mode, w.mode) << Desc(e);
            EXPECT_EQ(e->TargetPID, w.target) << Desc(e);
        }
        // Allocated is copied and sorted, because a scenario lists only which PIDs are held, not
        // the order they were taken in.
        std::vector<uint16_t> alloc = g.r.Allocated;
        std::sort(alloc.begin(), alloc.end());
        EXPECT_EQ(alloc, sc.allocated);
        // An empty list means the scenario does not check events. Scenarios that check them call
        // Mark() before the steps they mean.
        if (!sc.lastEvents.empty()) {
            EXPECT_EQ(g.events, sc.lastEvents);
        }
        // Extra checks run after the shared checks, so they may change the rig further.
        if (sc.extra) sc.extra(g);
        // Every block's entries point at their heading, and every heading at itself.
        for (int i = 0; i < g.r.Count(); ++i) {
            const TPIDFilterData* e = g.r.Entry(i);
            if (e->Kind == PIDKind::ServiceHeading) {
                EXPECT_EQ(e->Parent, i);
            } else if (e->Kind != PIDKind::Extra) {
                // A Parent that leads to no entry stops the test here, before ServiceID is read
                // through it.
                ASSERT_NE(g.r.Entry(e->Parent), nullptr);
                EXPECT_EQ(g.r.Entry(e->Parent)->ServiceID, e->ServiceID);
            }
        }
    }
}
