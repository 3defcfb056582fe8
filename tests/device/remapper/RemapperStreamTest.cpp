// The remapper block of the configuration file: layout, byte-exact round trip, and refusal of short or
// inconsistent blocks without any change.
#include "RemapperTestRig.h"

#include <functional>
#include <gtest/gtest.h>

using namespace remaptest;

namespace {

std::string Block(const TPIDRemapper& r)
{
    TMemoryStream s;
    EXPECT_TRUE(r.SaveToStream(&s));
    return s.Data();
}

// A remapper with routed, remapped, shared and extra entries, conflict marks, share members and
// allocated PIDs.
void Populate(Rig& g)
{
    g.r.SetStartPID(5000);
    const Svc a{0, 1, 1, 0x20, 0x150, 2};
    const Svc b{0, 1, 2, 0x21, 0x150, 2};
    const Svc c{1, 2, 0x11, 0x31, 0x100};
    g.Add(a, 0x100);
    g.Add(a, 0x300, PIDKind::Stream, 2);
    g.Add(b, 0x200);
    g.Add(b, 0x300, PIDKind::Stream, 2);
    g.AddStreams(c, {0x100, 0x300});
    g.Add(Svc{1, 2, 0xFFFF, 0xFFFF, 0xFFFF}, 0x777, PIDKind::Unreferenced);
    g.Route(a, 0x100);
    g.Route(a, 0x300);
    g.Route(b, 0x300);
    g.Route(c, 0x100);
    g.Route(c, 0x300);
    g.r.AddExtraPID("DVB-T", 1, 2, 0x20); // meets the PMT PID of a: a conflict mark
    g.Heading(c)->NewServiceName = "Neuer Name \xC3\xA4";
    g.Heading(c)->Number = 17;
    g.r.CheckConflicts(nullptr);
}

} // namespace

TEST(RemapperStream, EmptyBlockIs19Bytes)
{
    TPIDRemapper r;
    EXPECT_EQ(Block(r), std::string("\x01\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 19));
    r.AutoRemap = false;
    r.StartPID = 5000;
    EXPECT_EQ(Block(r).substr(0, 3), std::string("\x00\x88\x13", 3));

    TMemoryStream in(Block(r));
    TPIDRemapper back;
    ASSERT_TRUE(back.LoadFromStream(&in));
    EXPECT_FALSE(back.AutoRemap);
    EXPECT_EQ(back.StartPID, 5000);
    EXPECT_EQ(in.Position(), 19);
}

TEST(RemapperStream, RoundTripRestoresEverythingByteForByte)
{
    Rig g;
    Populate(g);
    ASSERT_FALSE(g.r.Allocated.empty());
    ASSERT_GT(g.r.ESShares.Size(), 0);
    ASSERT_GT(g.r.PCRShares.Size(), 0);
    ASSERT_EQ(g.r.CheckConflicts(nullptr), 2);
    const std::string block = Block(g.r);
    EXPECT_EQ(block.substr(0, 3), std::string("\x01\x88\x13", 3));

    Rig h;
    h.r.PassList = {1, 2, 3};
    TMemoryStream in(block + "next item");
    ASSERT_TRUE(h.r.LoadFromStream(&in));
    EXPECT_EQ(in.Position(), static_cast<int64_t>(block.size()));
    EXPECT_EQ(Block(h.r), block);
    EXPECT_TRUE(h.events.empty());                     // loading fires nothing
    EXPECT_EQ(h.r.PassList, (std::vector<uint16_t>{1, 2, 3})); // nor touches the result lists

    ASSERT_EQ(h.r.Count(), g.r.Count());
    for (int i = 0; i < g.r.Count(); ++i) {
        EXPECT_EQ(Desc(h.r.Entry(i)), Desc(g.r.Entry(i)));
        EXPECT_EQ(h.r.Entry(i)->Parent, g.r.Entry(i)->Parent);
        EXPECT_EQ(h.r.Entry(i)->Conflict, g.r.Entry(i)->Conflict);
    }
    EXPECT_EQ(h.r.Allocated, g.r.Allocated);
    EXPECT_EQ(h.r.ESShares.GetItem(0)->Members, g.r.ESShares.GetItem(0)->Members);

    // The loaded remapper routes on: dropping the shared stream in its carrying service hands it over.
    h.Unroute(Svc{0, 1, 1, 0x20, 0x150, 2}, 0x300);
    EXPECT_EQ(h.Find(Svc{0, 1, 2, 0x21, 0x150, 2}, PIDKind::Stream, 0x300)->Mode, PIDMode::Pass);
}

TEST(RemapperStream, DamagedBlocksAreRefusedWithoutChange)
{
    Rig src;
    Populate(src);
    const std::string good = Block(src.r);

    // The target already holds a routing of its own.
    Rig g;
    g.r.SetStartPID(6000);
    g.Add(Svc{2, 1, 5, 0x50, 0x51}, 0x400);
    g.Route(Svc{2, 1, 5, 0x50, 0x51}, 0x400);
    const std::string before = Block(g.r);

    auto refused = [&](const std::string& data, const std::string& what) {
        TMemoryStream in(data);
        EXPECT_FALSE(g.r.LoadFromStream(&in)) << what;
        EXPECT_EQ(in.Position(), 0) << what;
        EXPECT_EQ(Block(g.r), before) << what;
    };

    // Every cut of the block ends inside a count, a record, a share list or the allocated PIDs.
    for (size_t len = 0; len < good.size(); ++len) refused(good.substr(0, len), "cut at " + std::to_string(len));

    struct Bad {
        const char* what;
        std::function<void(TPIDRemapper&)> spoil; // applied to a copy of the populated remapper
    };
    const Bad bad[] = {
        {"Parent past the entry list", [](TPIDRemapper& r) { r.Entries[3]->Parent = r.Count(); }},
        {"Parent below -1", [](TPIDRemapper& r) { r.Entries[3]->Parent = -2; }},
        {"Parent far out", [](TPIDRemapper& r) { r.Entries.back()->Parent = 0x7FFFFFFF; }},
    };
    for (const Bad& b : bad) {
        TMemoryStream in(good);
        TPIDRemapper copy;
        ASSERT_TRUE(copy.LoadFromStream(&in));
        b.spoil(copy);
        refused(Block(copy), b.what);
    }

    std::string s = good;
    s[0] = 2; // a Boolean byte that no writer makes
    refused(s, "AutoRemap byte 2");
    s = good;
    s[3] = '\xFF';
    s[4] = '\xFF';
    s[5] = '\xFF';
    s[6] = '\x7F';
    refused(s, "entry count beyond the data");
    s = good;
    s[6] = '\x80';
    refused(s, "negative entry count");
    s = good;
    s[good.size() - 2 * src.r.Allocated.size() - 1] = '\x40';
    refused(s, "allocated count beyond the data");
    s = good.substr(0, good.size() - 2 * src.r.Allocated.size() - 4) + std::string("\xFF\xFF\xFF\xFF", 4);
    refused(s, "negative allocated count");

    EXPECT_FALSE(g.r.LoadFromStream(nullptr));
    EXPECT_FALSE(g.r.SaveToStream(nullptr));
    EXPECT_EQ(Block(g.r), before);
}
