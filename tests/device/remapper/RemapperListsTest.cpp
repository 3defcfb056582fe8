// Per-channel counts, the routed, pass, dropped and remap lists that program one TS input, their limits,
// and the conflict check between module channels.
#include "RemapperTestRig.h"

#include <functional>
#include <gtest/gtest.h>

using namespace remaptest;

namespace {

using Pairs = std::vector<TRemapPair>;
using PIDs = std::vector<uint16_t>;

// Slot 1: two services; V1's video carries its PCR, the audio 0x101 is listed by both.
const Svc V1{0, 1, 1, 0x20, 0x100};
const Svc V2{0, 1, 2, 0x21, 0x200};
// Slot 2: a service whose streams collide with slot 1, added in falling PID order.
const Svc W{1, 1, 0x31, 0x41, 0x51};

// V1 and V2 with their own video and the audio 0x101 that both list, nothing routed.
void AddSharedAudioServices(Rig& g)
{
    g.Add(V1, 0x100);
    g.Add(V1, 0x101, PIDKind::Stream, 2);
    g.Add(V2, 0x200);
    g.Add(V2, 0x101, PIDKind::Stream, 2);
}

void TwoChannels(Rig& g)
{
    g.r.SetStartPID(5000);
    AddSharedAudioServices(g);
    g.AddStreams(W, {0x101, 0x100, 0x050});
    g.Route(V1, 0x100);
    g.Route(V1, 0x101);
    g.Route(W, 0x101); // 5000
    g.Route(W, 0x100); // 5001
    g.Route(W, 0x050); // passes
}

} // namespace

TEST(RemapperLists, OutputCountTakesSharedPIDsOnce)
{
    Rig g;
    g.Add(V1, 0x100);
    g.Add(V1, 0x101);
    EXPECT_EQ(g.r.CountOutputPIDs(0, 1), 3); // PMT, video, audio; not the id row nor the PCR in the video
    // A new analysis finds a second service that lists the same audio.
    g.r.RemoveModuleEntries(ModName(0), 0, 1);
    AddSharedAudioServices(g);
    EXPECT_EQ(g.r.CountOutputPIDs(0, 1), 5);
    EXPECT_EQ(g.r.CountOutputPIDs(0, -1), 5);
    EXPECT_EQ(g.r.CountOutputPIDs(-1, -1), 5);
    EXPECT_EQ(g.r.CountOutputPIDs(0, 2), 0);
    EXPECT_EQ(g.r.CountOutputPIDs(-1, 1), 0); // only "any slot, any channel" and "slot, any channel" widen
}

TEST(RemapperLists, CountsPerChannel)
{
    Rig g;
    AddSharedAudioServices(g);
    g.AddStreams(W, {0x101, 0x100, 0x050});
    // Nothing routed: the unselected shared audio counts as one dropped PID.
    EXPECT_EQ(g.r.CountDroppedPIDs(0, 1), 5);
    g.r.SetStartPID(5000);
    g.Route(V1, 0x100);
    g.Route(V1, 0x101);
    g.Route(W, 0x101);
    g.Route(W, 0x100);
    g.Route(W, 0x050);

    struct Case {
        int slot, ch;
        int output, pass, remap, dropped;
    };
    const Case cases[] = {
        // slot 1: PMT1, video and audio pass; PMT2 and video 2 are dropped; audio of V2 is shared (mode 4)
        {0, 1, 5, 3, 0, 2},
        // slot 2: PMT and PCR rows and 0x050 pass, 0x101 and 0x100 are remapped
        {1, 1, 5, 3, 2, 0},
        {1, -1, 5, 3, 2, 0},
        {-1, -1, 10, 6, 2, 2},
        {1, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + "/" + std::to_string(c.ch));
        EXPECT_EQ(g.r.CountOutputPIDs(c.slot, c.ch), c.output);
        EXPECT_EQ(g.r.CountPassPIDs(c.slot, c.ch), c.pass);
        EXPECT_EQ(g.r.CountRemapPIDs(c.slot, c.ch), c.remap);
        EXPECT_EQ(g.r.CountDroppedPIDs(c.slot, c.ch), c.dropped);
    }
    // Routed: the PIDs as they enter from the module, without PMT rows.
    EXPECT_EQ(g.r.CountRoutedPIDs(0, 1), 2);
    EXPECT_EQ(g.r.CountRoutedPIDs(1, 1), 4);
    EXPECT_EQ(g.r.CountRoutedPIDs(-1, -1), 0);
}

TEST(RemapperLists, CountsStayDefinedWithStoredShareMaxima)
{
    // A configuration file may hold any 32-bit maximum; the counts must not overflow on it.
    constexpr int32_t kMin = INT32_MIN;
    constexpr int32_t kMax = INT32_MAX;
    struct Case {
        std::vector<int32_t> maxima; // ES share items of slot 1, channel 1, none with members
        int output, dropped;
    };
    const Case cases[] = {
        {{2}, 1, 1},                      // two entries (PMT row, video) minus 1
        {{kMin}, kMax, kMax},             // 2 - (INT32_MIN - 1) lies above the range: its top
        {{kMax, kMax, kMax}, kMin, kMin}, // far below it: its bottom
        {{kMax, kMin}, 5, 5},             // 2 - (INT32_MAX - 1) - (INT32_MIN - 1), in range again
    };
    for (const Case& c : cases) {
        Rig g;
        g.r.SetAutoRemap(false);
        g.Add(Svc{0, 1, 1, 0x20, 0x100}, 0x100); // counted: PMT row and video (it carries the PCR)
        for (size_t i = 0; i < c.maxima.size(); ++i)
            g.r.ESShares.Add(0, 1, static_cast<uint16_t>(0x300 + i), c.maxima[i]);
        EXPECT_EQ(g.r.CountOutputPIDs(0, 1), c.output);
        EXPECT_EQ(g.r.CountOutputPIDs(-1, -1), c.output);
        EXPECT_EQ(g.r.CountDroppedPIDs(0, 1), c.dropped);
    }
}

TEST(RemapperLists, ListsOfOneChannel)
{
    Rig g;
    TwoChannels(g);
    EXPECT_EQ(g.r.GetRoutedList(1, 1, false), (PIDs{0x51, 0x101, 0x100, 0x050}));
    EXPECT_EQ(g.r.GetRoutedList(1, 1, true), (PIDs{0x050, 0x51, 0x100, 0x101}));
    EXPECT_EQ(g.r.GetRemapList(1, 1, false), (Pairs{{0x101, 5000}, {0x100, 5001}}));
    EXPECT_EQ(g.r.GetPassList(1, 1, true), (PIDs{0x41, 0x050, 0x51}));
    EXPECT_EQ(g.r.GetRoutedList(0, 1, true), (PIDs{0x100, 0x101}));
    EXPECT_EQ(g.r.GetPassList(0, 1, false), (PIDs{0x20, 0x100, 0x101}));
    EXPECT_EQ(g.r.GetDroppedList(0, 1, true), (PIDs{0x21, 0x200}));

    // The remapper owns the lists: the next call of the same operation refills the same list.
    const Pairs& held = g.r.GetRemapList(1, 1, true);
    EXPECT_EQ(held, (Pairs{{0x100, 5001}, {0x101, 5000}}));
    g.r.GetRemapList(0, 1, true);
    EXPECT_TRUE(held.empty());

    // A shared PID dropped by both services is listed once.
    g.Unroute(V1, 0x101);
    EXPECT_EQ(g.r.GetDroppedList(0, 1, true), (PIDs{0x21, 0x101, 0x200}));

    std::vector<uint16_t> routed;
    Pairs remap;
    std::string error = "old";
    EXPECT_TRUE(g.r.GetTSInputLists(1, 1, routed, remap, error));
    EXPECT_EQ(routed, (PIDs{0x050, 0x51, 0x100, 0x101}));
    EXPECT_EQ(remap, (Pairs{{0x100, 5001}, {0x101, 5000}}));
    EXPECT_EQ(error, "");
}

TEST(RemapperLists, OneTSInputHoldsAtMost254PIDsAnd128Pairs)
{
    struct Case {
        int streams;   // routed streams of the channel (the first carries the PCR)
        int remapped;  // of which remapped by hand
        bool fits;
        std::vector<std::string> texts;
        int slot = 3;
    };
    const Case cases[] = {
        {254, 0, true, {}},
        {255, 0, false, {"Slot 4, Kanal 2: 255 PIDs sind weitergeleitet, der PID-Filter eines TS-Eingangs fasst nur 254."}},
        {128, 128, true, {}},
        {129, 129, false, {"Slot 4, Kanal 2: 129 PIDs sind umgesetzt, die Umsetztabelle eines TS-Eingangs fasst nur 128."}},
        {300, 200, false, {"300 PIDs sind weitergeleitet", "200 PIDs sind umgesetzt"}},
        {255, 129, false, {"Slot 2147483648, Kanal 2: 255 PIDs", "Slot 2147483648, Kanal 2: 129 PIDs"}, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.streams) + "/" + std::to_string(c.remapped));
        Rig g;
        g.r.SetAutoRemap(false);
        const Svc s{c.slot, 2, 7, 0x20, 0x100};
        for (int i = 0; i < c.streams; ++i) g.Add(s, static_cast<uint16_t>(0x100 + i));
        for (int i = 0; i < c.streams; ++i) g.Route(s, static_cast<uint16_t>(0x100 + i));
        for (int i = 0; i < c.remapped; ++i)
            g.r.SetMode(g.Find(s, PIDKind::Stream, static_cast<uint16_t>(0x100 + i)), PIDMode::Remap,
                        static_cast<uint16_t>(0x1000 + i));
        EXPECT_EQ(g.r.CountRoutedPIDs(c.slot, 2), c.streams);

        PIDs routed;
        Pairs remap;
        std::string error;
        EXPECT_EQ(g.r.GetTSInputLists(c.slot, 2, routed, remap, error), c.fits);
        // Nothing is cut: the caller sees the whole lists.
        ASSERT_EQ(static_cast<int>(routed.size()), c.streams);
        ASSERT_EQ(static_cast<int>(remap.size()), c.remapped);
        EXPECT_EQ(routed.front(), 0x100);
        EXPECT_EQ(routed.back(), 0x100 + c.streams - 1);
        if (c.remapped > 0) {
            EXPECT_EQ(remap.back(), (TRemapPair{static_cast<uint16_t>(0x100 + c.remapped - 1),
                                                static_cast<uint16_t>(0x1000 + c.remapped - 1)}));
        }
        if (c.fits) {
            EXPECT_EQ(error, "");
        } else if (c.texts.size() == 1) {
            EXPECT_EQ(error, c.texts[0]);
        } else {
            for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_NE(error.find(c.texts[i]), std::string::npos) << error;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Conflict check

namespace {

const Svc CX{0, 1, 0x10, 0x20, 0x30};
const Svc CY{1, 1, 0x11, 0x21, 0x31};

struct ConflictCase {
    const char* name;
    std::function<void(Rig&)> setup; // automatic remapping is off
    std::vector<std::string> calls;  // "<code>: <entry> / <other>"
    std::vector<uint16_t> markedHeadings; // service ids of the headings marked 1 (slot 1 then slot 2)
};

} // namespace

TEST(RemapperConflicts, CodesBetweenModuleChannels)
{
    const ConflictCase cases[] = {
        {"two channels pass the same PID (1)",
         [](Rig& g) {
             g.Add(CX, 0x100);
             g.Add(CY, 0x100);
             g.Route(CX, 0x100);
             g.Route(CY, 0x100);
         },
         {"1: 0 k5 s10 p100 m1 / 1 k5 s11 p100 m1", "1: 1 k5 s11 p100 m1 / 0 k5 s10 p100 m1"},
         {0x10, 0x11}},
        {"a passed PID equals another channel's target (2 and 3)",
         [](Rig& g) {
             g.Add(CX, 0x100);
             g.Add(CY, 0x200);
             g.Route(CX, 0x100);
             g.Route(CY, 0x200);
             g.r.SetMode(g.Find(CY, PIDKind::Stream, 0x200), PIDMode::Remap, 0x100);
         },
         {"2: 0 k5 s10 p100 m1 / 1 k5 s11 p200 m2 t100", "3: 1 k5 s11 p200 m2 t100 / 0 k5 s10 p100 m1"},
         {0x10, 0x11}},
        {"two channels remap to the same target (4)",
         [](Rig& g) {
             g.Add(CX, 0x100);
             g.Add(CY, 0x200);
             g.Route(CX, 0x100);
             g.Route(CY, 0x200);
             g.r.SetMode(g.Find(CX, PIDKind::Stream, 0x100), PIDMode::Remap, 0x700);
             g.r.SetMode(g.Find(CY, PIDKind::Stream, 0x200), PIDMode::Remap, 0x700);
         },
         {"4: 0 k5 s10 p100 m2 t700 / 1 k5 s11 p200 m2 t700", "4: 1 k5 s11 p200 m2 t700 / 0 k5 s10 p100 m2 t700"},
         {0x10, 0x11}},
        {"a passed service id meets a passed PID of another channel (1)",
         [](Rig& g) {
             g.Add(Svc{0, 1, 0x101, 0x20, 0x30}, 0x100);
             g.Add(CY, 0x101);
             g.Route(Svc{0, 1, 0x101, 0x20, 0x30}, 0x100);
             g.Route(CY, 0x101);
         },
         {"1: 0 k2 s101 p101 m1 / 1 k5 s11 p101 m1", "1: 1 k5 s11 p101 m1 / 0 k2 s101 p101 m1"},
         {0x101, 0x11}},
        {"a service whose id equals one of its PIDs is no conflict",
         [](Rig& g) {
             g.Add(Svc{0, 1, 0x100, 0x20, 0x30}, 0x100);
             g.Route(Svc{0, 1, 0x100, 0x20, 0x30}, 0x100);
         },
         {},
         {}},
        {"services of one channel sharing one PMT PID are no conflict",
         [](Rig& g) {
             g.Add(Svc{0, 1, 1, 0x20, 0x100}, 0x100);
             g.Add(Svc{0, 1, 2, 0x20, 0x200}, 0x200);
             g.Route(Svc{0, 1, 1, 0x20, 0x100}, 0x100);
             g.Route(Svc{0, 1, 2, 0x20, 0x200}, 0x200);
         },
         {},
         {}},
        {"the same PMT PID on two channels is a conflict",
         [](Rig& g) {
             g.Add(Svc{0, 1, 1, 0x20, 0x100}, 0x100);
             g.Add(Svc{1, 1, 2, 0x20, 0x200}, 0x200);
             g.Route(Svc{0, 1, 1, 0x20, 0x100}, 0x100);
             g.Route(Svc{1, 1, 2, 0x20, 0x200}, 0x200);
         },
         {"1: 0 k3 s1 p20 m1 / 1 k3 s2 p20 m1", "1: 1 k3 s2 p20 m1 / 0 k3 s1 p20 m1"},
         {1, 2}},
        {"an extra PID marks no heading of its own",
         [](Rig& g) {
             g.Add(CX, 0x12);
             g.Route(CX, 0x12);
             g.r.AddExtraPID("DVB-T", 1, 1, 0x12);
         },
         {"1: 0 k5 s10 p12 m1 / 1 k9 sFFFF p12 m1", "1: 1 k9 sFFFF p12 m1 / 0 k5 s10 p12 m1"},
         {0x10}},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig g;
        g.r.SetAutoRemap(false);
        c.setup(g);
        std::vector<std::string> calls;
        const int n = g.r.CheckConflicts([&](uint8_t code, TPIDFilterData* e, TPIDFilterData* o) {
            calls.push_back(std::to_string(code) + ": " + Desc(e) + " / " + Desc(o));
            EXPECT_EQ(e->Conflict, code);
        });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(n, static_cast<int>(c.calls.size()));
        std::vector<uint16_t> marked;
        for (int i = 0; i < g.r.Count(); ++i)
            if (g.r.Entry(i)->Kind == PIDKind::ServiceHeading && g.r.Entry(i)->Conflict == 1)
                marked.push_back(g.r.Entry(i)->ServiceID);
        EXPECT_EQ(marked, c.markedHeadings);
        EXPECT_EQ(g.r.CheckConflicts(nullptr), n); // no handler: same result
    }
}

TEST(RemapperConflicts, RemappingClearsTheConflictAtTheNextCheck)
{
    Rig g;
    g.r.SetAutoRemap(false);
    g.Add(CX, 0x100);
    g.Add(CY, 0x100);
    g.Route(CX, 0x100);
    g.Route(CY, 0x100);
    ASSERT_EQ(g.r.CheckConflicts(nullptr), 2);
    TPIDFilterData* y = g.Find(CY, PIDKind::Stream, 0x100);
    EXPECT_EQ(y->Conflict, 1);
    g.r.SetMode(y, PIDMode::Remap, 0x1388);
    EXPECT_EQ(g.r.CheckConflicts(nullptr), 0);
    for (int i = 0; i < g.r.Count(); ++i) EXPECT_EQ(g.r.Entry(i)->Conflict, 0) << Desc(g.r.Entry(i));
    // Routing an entry clears its own mark at once.
    g.r.SetMode(y, PIDMode::Pass, 0xFFFF);
    ASSERT_EQ(g.r.CheckConflicts(nullptr), 2);
    g.Route(CY, 0x100);
    EXPECT_EQ(y->Conflict, 0);
}
