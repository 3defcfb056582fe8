// The base-unit page's configuration block without the page: the byte-exact round trip, every cut
// and every damaged field refused whole.
#include "QZPageBlock.h"
#include "RemapperTestRig.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Two services of one module channel: entries 0 and 3 are their headings.
struct Remapper {
    // The rig owns the entry list g.r, and every index in the block's tree is a position in it;
    // both services put their rows there.
    remaptest::Rig g;
    const remaptest::Svc a{0, 1, 1, 0x20, 0x100};
    const remaptest::Svc b{0, 1, 2, 0x21, 0x200};
    Remapper()
    {
        // Service a gets two stream rows and b one, so a's tree row ends up with two children and
        // b's with one.
        g.AddStreams(a, {0x100, 0x101});
        g.AddStreams(b, {0x200});
    }
    // Looks up the service's row of the given kind and PID and returns its position in g.r, which
    // is the number the block stores for it.
    int32_t Index(const remaptest::Svc& s, uint8_t kind, uint16_t pid) const { return g.r.IndexOf(g.Find(s, kind, pid)); }
    // Every row of the tree: headings with their PID rows, service b first.
    std::vector<TQZPageBlock::TRow> Tree() const
    {
        // Rows are built with b first, the reverse of the order the services were added, so a read
        // that kept the remapper's order instead of the written order would not match.
        std::vector<TQZPageBlock::TRow> rows;
        for (const remaptest::Svc* s : {&b, &a}) {
            TQZPageBlock::TRow row{g.r.IndexOf(g.Heading(*s)), {}};
            // Every entry carrying the service's ServiceID, except the heading itself, becomes a
            // child in entry order; with headings at 0 and 3, a gets children 1 and 2 and b gets
            // child 4.
            for (int i = 0; i < g.r.Count(); ++i)
                if (i != row.Entry && g.r.Entry(i)->ServiceID == s->sid) row.Children.push_back(i);
            rows.push_back(row);
        }
        return rows;
    }
};

// Every field gets a value the reader accepts; each damage case later changes just one field of
// this block. EITItem 1 picks the second (empty) source, and TDTItem -1 is accepted with an empty
// list.
void Fill(TQZPageBlock& p, const Remapper& r)
{
    p.SWVersion = "V 1.23";
    p.HWVersion = "HW \xE4 2"; // 8-bit text as it stands
    p.Serial = "00004711";
    p.PCRCorrection = 1;
    p.PacketItem = 0;
    // A rate the reader accepts; the damage cases probe both sides of the range, with -8000 and
    // 56000001.
    p.OutputRate = 38014976;
    p.OverflowLED = 6;
    p.PIDErrors = "3";
    p.TakeEIT = true;
    // The empty second item still gets its own CR LF, which is why the round trip finds "\r\n\r\n"
    // after the first item.
    p.EITSources = {"Modul 1 Kanal 1", ""};
    p.EITItem = 1;
    p.TakeTDT = false;
    p.TDTSources = {};
    p.TDTItem = -1;
    p.Numbers = {50, 1, 2, 3, 4, 5};
    p.ProgOption = 2;
    p.Ticks = {true, false, true, true, false, true, false};
    p.Tables.NetworkName = "Netz";
    p.Tables.NetworkID = 0x3001;
    p.ARPTime = 15;
    p.Tree = r.Tree();
    p.SortColumn = 6;
    p.SortDirection = 1;
}

// The writer must accept whatever it is given, damaged blocks included; a refusal fails the test
// here, so each damage case depends on the writer emitting the bad value unchanged.
std::string Bytes(const TQZPageBlock& p)
{
    TMemoryStream s;
    EXPECT_TRUE(WriteQZPageBlock(&s, p));
    return s.Data();
}

TEST(QZPageBlock, RoundTripByteForByte)
{
    Remapper r;
    TQZPageBlock p;
    Fill(p, r);
    const std::string bytes = Bytes(p);
    TMemoryStream in(bytes);
    TQZPageBlock back;
    // The read takes the remapper because the tree's entry indices are checked against its rows.
    ASSERT_TRUE(ReadQZPageBlock(&in, r.g.r, back));
    // Nothing is left over, so the reader consumed exactly the bytes the writer produced.
    EXPECT_EQ(in.Remaining(), 0);
    // Rewriting the read block and comparing bytes covers every field at once; the checks below
    // only name the fields that are easy to get wrong.
    EXPECT_EQ(Bytes(back), bytes);
    EXPECT_EQ(back.HWVersion, "HW \xE4 2");
    EXPECT_EQ(back.EITSources, (std::vector<std::string>{"Modul 1 Kanal 1", ""}));
    EXPECT_EQ(back.EITItem, 1);
    EXPECT_EQ(back.Tables.NetworkName, "Netz");
    ASSERT_EQ(back.Tree.size(), 2u);
    // The first row is still b's heading, so the written row order survived the read.
    EXPECT_EQ(back.Tree[0].Entry, r.Index(r.b, PIDKind::ServiceHeading, r.b.sid));
    EXPECT_EQ(back.Tree[1].Children, p.Tree[1].Children);
    EXPECT_EQ(back.SortColumn, 6);
    EXPECT_EQ(back.SortDirection, 1);
    // The source lists: each item followed by CR LF, an empty list empty.
    EXPECT_NE(bytes.find(std::string("\x13\0\0\0", 4) + "Modul 1 Kanal 1\r\n\r\n"), std::string::npos);
}

// Each strict prefix of a valid block, from zero bytes up to one short of the whole, must fail.
// The stream must end up where it started and the target must stay untouched.
TEST(QZPageBlock, EveryCutIsRefusedAndNothingTaken)
{
    Remapper r;
    TQZPageBlock p;
    Fill(p, r);
    const std::string bytes = Bytes(p);
    TQZPageBlock target;
    target.Serial = "unchanged";
    for (size_t n = 0; n < bytes.size(); ++n) {
        TMemoryStream in(bytes.substr(0, n));
        ASSERT_FALSE(ReadQZPageBlock(&in, r.g.r, target)) << n;
        // On failure the reader puts the stream back at the start, so the caller can read the same
        // bytes another way.
        ASSERT_EQ(in.Position(), 0) << n;
    }
    // This is checked once after all cuts: no prefix, at any length, wrote even the first text
    // field into the target.
    EXPECT_EQ(target.Serial, "unchanged");
    // A null stream is refused by both the reader and the writer.
    EXPECT_FALSE(ReadQZPageBlock(nullptr, r.g.r, target));
    EXPECT_FALSE(WriteQZPageBlock(nullptr, p));
}

TEST(QZPageBlock, DamagedFieldsAreRefused)
{
    Remapper r;
    const int32_t pid100 = r.Index(r.a, PIDKind::Stream, 0x100);
    const int32_t headA = r.Index(r.a, PIDKind::ServiceHeading, r.a.sid);
    const int32_t headB = r.Index(r.b, PIDKind::ServiceHeading, r.b.sid);
    struct Case {
        const char* Name;
        std::function<void(TQZPageBlock&)> Damage;
    };
    // Each case puts one out-of-range value into an otherwise valid block, for example an EIT item
    // of 2 when there are only two sources (0 and 1), or a TDT item of 0 when the list is empty.
    const std::vector<Case> cases = {
        {"PCR item 2", [](TQZPageBlock& p) { p.PCRCorrection = 2; }},
        {"packet item -2", [](TQZPageBlock& p) { p.PacketItem = -2; }},
        {"negative rate", [](TQZPageBlock& p) { p.OutputRate = -8000; }},
        {"rate above 56 MBit/s", [](TQZPageBlock& p) { p.OutputRate = 56000001; }},
        {"lamp state 8", [](TQZPageBlock& p) { p.OverflowLED = 8; }},
        {"EIT item past its list", [](TQZPageBlock& p) { p.EITItem = 2; }},
        {"TDT item in an empty list", [](TQZPageBlock& p) { p.TDTItem = 0; }},
        {"item below -1", [](TQZPageBlock& p) { p.EITItem = -2; }},
        {"option below -1", [](TQZPageBlock& p) { p.ProgOption = -2; }},
        {"ARP item 16", [](TQZPageBlock& p) { p.ARPTime = 16; }},
        {"sort column 7", [](TQZPageBlock& p) { p.SortColumn = 7; }},
        {"sort direction 2", [](TQZPageBlock& p) { p.SortDirection = 2; }},
        {"index past the entries", [&](TQZPageBlock& p) { p.Tree[0].Entry = r.g.r.Count(); }},
        {"negative index", [&](TQZPageBlock& p) { p.Tree[1].Children[0] = -1; }},
        {"entry twice", [&](TQZPageBlock& p) { p.Tree[1].Children.push_back(p.Tree[1].Children[0]); }},
        {"PID row on top", [&](TQZPageBlock& p) { p.Tree.push_back({pid100, {}}); }},
        {"heading below a heading", [&](TQZPageBlock& p) { p.Tree = {{headA, {headB}}}; }},
        {"PID row under another service", [&](TQZPageBlock& p) { p.Tree = {{headB, {pid100}}}; }},
        {"table block: network ID 65536", [](TQZPageBlock& p) { p.Tables.NetworkID = 65536; }},
    };
    // A fresh block for each case keeps the damage from adding up across cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TQZPageBlock p;
        Fill(p, r);
        c.Damage(p);
        TMemoryStream in(Bytes(p));
        TQZPageBlock target;
        EXPECT_FALSE(ReadQZPageBlock(&in, r.g.r, target));
        // A refused read leaves the stream at 0 and the target's tree empty, so nothing was
        // half-filled.
        EXPECT_EQ(in.Position(), 0);
        EXPECT_TRUE(target.Tree.empty());
    }

    // Byte-level damage the writer cannot make: a Boolean 2, a source list whose last item lacks its
    // CR LF, a user chunk of three bytes, a PID row below a PID row.
    TQZPageBlock p;
    Fill(p, r);
    const std::string good = Bytes(p);
    // Each text is a 4-byte length plus its bytes: "V 1.23" takes 4+6, "HW \xE4 2" 4+6 and
    // "00004711" 4+8; the four numbers take 16 and PIDErrors "3" takes 4+1, which puts TakeEIT at
    // 53.
    const size_t takeEIT = 4 + 6 + 4 + 6 + 4 + 8 + 16 + 4 + 1; // three texts, four numbers, a text
    // If the layout ever moves, this stops the test here instead of patching some other field.
    ASSERT_EQ(good[takeEIT], 1);
    std::string boolTwo = good;
    boolTwo[takeEIT] = 2;
    std::string noCRLF = good;
    // The next byte is the low byte of the list text's length, 19 in the round trip. Lowering it
    // to 18 ends the text in "\r\n\r" and moves the final LF into the next field.
    noCRLF[takeEIT + 1] -= 1; // the list text loses its last byte to the next field
    for (const std::string& bad : {boolTwo, noCRLF}) {
        TMemoryStream in(bad);
        TQZPageBlock target;
        EXPECT_FALSE(ReadQZPageBlock(&in, r.g.r, target));
    }
    // The tree stream of the writer's own codec with a 3-byte user chunk, or a grandchild.
    auto withTree = [&](const std::vector<TreeStream::TNodeIO>& roots) {
        TQZPageBlock q;
        Fill(q, r);
        q.Tree.clear();
        std::string bytes = Bytes(q);
        TMemoryStream empty;
        TreeStream::Write(&empty, {});
        TMemoryStream tree;
        TreeStream::Write(&tree, roots);
        // Five bytes follow the tree at the end of the block, so the empty tree stream starts at
        // size - 5 - its own length.
        const size_t at = bytes.size() - 5 - empty.Data().size();
        bytes.replace(at, empty.Data().size(), tree.Data());
        TMemoryStream in(bytes);
        TQZPageBlock target;
        return ReadQZPageBlock(&in, r.g.r, target);
    };
    // The user chunk holds the entry index as the int32's four raw bytes.
    auto node = [](int32_t i, std::vector<TreeStream::TNodeIO> children = {}) {
        TreeStream::TNodeIO n;
        n.User.assign(reinterpret_cast<const char*>(&i), 4);
        n.Children = std::move(children);
        return n;
    };
    // The well-formed splice is accepted, so the two refusals below come from their damage and not
    // from the splice.
    EXPECT_TRUE(withTree({node(headA, {node(pid100)})}));
    TreeStream::TNodeIO three = node(headA);
    // Cutting the user chunk to three bytes leaves the index incomplete.
    three.User.resize(3);
    EXPECT_FALSE(withTree({three}));
    const int32_t pid101 = r.Index(r.a, PIDKind::Stream, 0x101);
    // pid101 hangs below pid100: a PID row below a PID row.
    EXPECT_FALSE(withTree({node(headA, {node(pid100, {node(pid101)})})}));
}

} // namespace
