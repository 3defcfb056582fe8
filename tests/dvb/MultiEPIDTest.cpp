/*
 * Tests the EPID member lists. A TEPIDInfo item holds up to MaxCount member PIDs, and TMultiEPID
 * is a list of such items keyed by two keys and an EPID. The tests cover the add and remove
 * results and the binary stream form. Each test builds its state through the public calls and then
 * checks returned values, counts or saved bytes. The stream tests also check that a refused load
 * leaves both the list and the stream position as they were.
 */
#include "MultiEPID.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each int is cut to one char, so values 0-255 give those bytes.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
}

// The save result is checked with EXPECT, so a failed save is reported but its partial data is
// still returned.
std::string Saved(const TMultiEPID& l)
{
    TMemoryStream s;
    EXPECT_TRUE(l.SaveToStream(&s));
    return s.Data();
}

} // namespace

TEST(EPIDInfo, MemberRules)
{
    // op: 'a' AddPID, 'r' RemovePID; each row runs on the item as the rows before left it.
    struct Op {
        char op;
        uint16_t value;
        int result;
    };
    // Trace: 0x11 and 0x12 fill the item, 0x11 leaves, then 0xFFFF joins twice. A third 0xFFFF is
    // refused by the maximum, not as a duplicate, and 0x44 ends with members {0xFFFF, 0x44}.
    const std::vector<Op> ops = {
        {'r', 0x11, -1},   // empty item
        {'a', 0x11, 1},    //
        {'a', 0x11, -1},   // already a member, room left
        {'a', 0x12, 2},    //
        {'a', 0x13, -1},   // full
        {'r', 0x13, -1},   // no member
        {'r', 0x11, 1},    //
        {'a', 0xFFFF, 2},  //
        {'r', 0x12, 1},    //
        {'a', 0xFFFF, 2},  // "none" may be a member twice
        {'a', 0xFFFF, -1}, // but not beyond the maximum
        {'r', 0xFFFF, 1},
        {'a', 0x44, 2},
    };
    // The fourth argument is MaxCount, 2 here, which makes the "full" rows refuse.
    TEPIDInfo item(1, 2, 0x0100, 2);
    for (size_t i = 0; i < ops.size(); ++i) {
        const Op& o = ops[i];
        const int got = o.op == 'a' ? item.AddPID(o.value) : item.RemovePID(o.value);
        EXPECT_EQ(got, o.result) << "row " << i;
        // Count must track the member list after every row, refused ones included.
        EXPECT_EQ(item.Count, static_cast<int>(item.Members.size())) << "row " << i;
    }
    // Removal keeps the remaining members in order. An index outside 0..Count-1, negative too,
    // yields 0xFFFF.
    EXPECT_EQ(item.GetPID(0), 0xFFFF);
    EXPECT_EQ(item.GetPID(1), 0x44);
    EXPECT_EQ(item.GetPID(2), 0xFFFF); // outside
    EXPECT_EQ(item.GetPID(-1), 0xFFFF);
}

TEST(MultiEPID, KeysFindAndDeleteAll)
{
    TMultiEPID l;
    // Items are keyed by the whole (KeyA, KeyB, EPID) triple; rows differing in any one part
    // coexist.
    EXPECT_TRUE(l.Add(1, 2, 0x100, 3));
    EXPECT_TRUE(l.Add(1, 1, 0x100, 2));
    EXPECT_TRUE(l.Add(1, 2, 0x200, 2));
    EXPECT_TRUE(l.Add(0, 2, 0x100, 2));
    // Same triple as item 0: refused, and MaxCount 7 is not applied.
    EXPECT_FALSE(l.Add(1, 2, 0x100, 7));
    EXPECT_EQ(l.GetItem(0)->MaxCount, 3); // the first item stays as it was
    EXPECT_EQ(l.Find(1, 2, 0x200), 2);
    EXPECT_EQ(l.Find(2, 1, 0x100), -1);
    EXPECT_EQ(l.GetItem(4), nullptr);
    EXPECT_EQ(l.GetItem(-1), nullptr);

    // Removes every item with keys (1, 2), here items 0 and 2, and keeps the rest in order.
    l.DeleteAll(1, 2);
    ASSERT_EQ(l.Size(), 2);
    EXPECT_EQ(l.GetItem(0)->KeyB, 1);
    EXPECT_EQ(l.GetItem(1)->KeyA, 0);
}

TEST(MultiEPID, AddAndRemoveReportMissingItemsAndRefusals)
{
    TMultiEPID l;
    l.Add(0, 1, 0x100, 2);
    // EPID_NoItem means no item has that triple; once an item exists, a value it won't take gives
    // EPID_Refused.
    EXPECT_EQ(l.AddPID(0, 1, 0x101, 5), EPID_NoItem);
    EXPECT_EQ(l.AddPID(0, 1, 0x100, 5), 1);
    EXPECT_EQ(l.AddPID(0, 1, 0x100, 5), EPID_Refused); // already a member: not a silent count
    EXPECT_EQ(l.AddPID(0, 1, 0x100, 6), 2);
    EXPECT_EQ(l.AddPID(0, 1, 0x100, 7), EPID_Refused); // full
    EXPECT_EQ(l.GetItem(0)->Count, 2);
    EXPECT_EQ(l.RemovePID(0, 1, 0x100, 7), EPID_Refused);
    // Removing 5 moves 6 to index 0, as the last check shows.
    EXPECT_EQ(l.RemovePID(0, 1, 0x100, 5), 1);
    EXPECT_EQ(l.RemovePID(0, 2, 0x100, 6), EPID_NoItem);
    EXPECT_EQ(l.GetItem(0)->GetPID(0), 6);
}

TEST(MultiEPID, StreamForm)
{
    TMultiEPID empty;
    EXPECT_EQ(Saved(empty), Bytes({0, 0, 0, 0}));

    TMultiEPID l;
    l.Add(1, 2, 0x0100, 3);
    l.AddPID(1, 2, 0x0100, 0x0011);
    l.AddPID(1, 2, 0x0100, 0x0012);
    // Little-endian fields: item count 1, then per item KeyA 1, KeyB 2, EPID 0x0100 in two bytes,
    // MaxCount 3, Count 2, member count 2 and the two-byte members.
    const std::string want = Bytes({1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x00, 0x01, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                                    0x11, 0, 0x12, 0});
    EXPECT_EQ(Saved(l), want);

    TMemoryStream in(want);
    TMultiEPID back;
    // A successful load replaces this item rather than appending to it.
    back.Add(9, 9, 9, 9);
    ASSERT_TRUE(back.LoadFromStream(&in));
    // Thirty bytes: the whole stream is consumed.
    EXPECT_EQ(in.Position(), 30);
    ASSERT_EQ(back.Size(), 1);
    EXPECT_EQ(back.GetItem(0)->Members, (std::vector<uint16_t>{0x11, 0x12}));
    EXPECT_EQ(Saved(back), want);
}

TEST(MultiEPID, StreamCountsAreTakenAsStored)
{
    // Count and MaxCount are not checked against the member list: a stored item keeps them.
    const std::string data = Bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x02, 2, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0,
                                    0x33, 0});
    TMemoryStream in(data);
    TMultiEPID l;
    ASSERT_TRUE(l.LoadFromStream(&in));
    EXPECT_EQ(l.GetItem(0)->Count, 5);
    EXPECT_EQ(Saved(l), data);
}

TEST(MultiEPID, DamagedStreamsAreRefusedWithoutChange)
{
    TMultiEPID src;
    src.Add(1, 2, 0x0100, 3);
    src.AddPID(1, 2, 0x0100, 0x0011);
    src.Add(3, 1, 0x0200, 2);
    const std::string good = Saved(src);

    TMultiEPID l;
    l.Add(7, 7, 7, 7);
    const std::string before = Saved(l);
    // Every cut of the stream ends inside a count or a member.
    for (size_t len = 0; len < good.size(); ++len) {
        TMemoryStream in(good.substr(0, len));
        EXPECT_FALSE(l.LoadFromStream(&in)) << "length " << len;
        // A refused load leaves the stream at its starting position and the list unchanged.
        EXPECT_EQ(in.Position(), 0);
        EXPECT_EQ(Saved(l), before);
    }
    struct Bad {
        const char* what;
        std::string data;
    };
    // Item count 0x7FFFFFFF with four more bytes, and member count 0x40000000 with only two bytes
    // of data, must both be refused.
    const Bad bad[] = {
        {"negative item count", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"huge item count", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0})},
        {"negative member count",
         Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"member count beyond the data",
         Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x40, 1, 0})},
    };
    for (const Bad& b : bad) {
        TMemoryStream in(b.data);
        EXPECT_FALSE(l.LoadFromStream(&in)) << b.what;
        EXPECT_EQ(Saved(l), before) << b.what;
    }
    // A null stream is refused in both directions.
    EXPECT_FALSE(l.LoadFromStream(nullptr));
    EXPECT_FALSE(l.SaveToStream(nullptr));
}
