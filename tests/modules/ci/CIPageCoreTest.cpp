// The common-interface page's core: the CAM list batches, the status pairs by the ids of 0x1600, the CA
// ids, the PID filter (read rows, the bytes written by entry number, the cell text) and the block with
// its four trees, whole or refused.
#include "CIPageCore.h"

#include "Stream.h"
#include "TreeStream.h"

#include <gtest/gtest.h>

using namespace CIPageCore;

namespace {

// Builds one 16-byte CAM list entry. It holds the id as two big-endian bytes, then the name cut or
// zero-padded so that id and name fill 14 bytes, then the CA byte and the type byte. A
// 13-character name such as "Sky Cinema HD" loses its last character.
std::string Entry(uint16_t id, const std::string& name, uint8_t ca, uint8_t type)
{
    std::string e = ModPageCore::BigEndian(id, 2) + name;
    e.resize(14, '\0');
    e += static_cast<char>(ca);
    e += static_cast<char>(type);
    return e;
}

// Packs the ids as big-endian pairs into one 24-byte register answer. Unused slots stay zero, and
// a thirteenth id would be cut off by the resize.
std::string Ids(std::initializer_list<uint16_t> ids)
{
    std::string r;
    for (uint16_t id : ids) r += ModPageCore::BigEndian(id, 2);
    r.resize(24, '\0');
    return r;
}

// Fills every part of a block with values the reader accepts: one ticked CA service, one unticked
// service, two status rows, one CA row, and PIDRows rows whose entries run 1, 2, 3 … with PIDs
// inside 0..0x1FFF.
TBlock SampleBlock()
{
    TBlock b;
    b.Serial = "00123456";
    b.CAMName = "AlphaCrypt";
    b.ModuleStatus = 0x30;
    b.Filtering = 1;
    // The explicit length keeps the three zero bytes inside the name, so the round trip has to
    // carry embedded zeros.
    b.Services = {{0, 0x0101, std::string("Das Erste\0\0\0", 12), true, 1, true}, {0, 0x0202, "Radio", false, 2, false}};
    b.Status = {{0x0101, false, 3, 0}, {0x0202, true, 0, 5}};
    b.CARows = {{{0x0100, 0x0500, 0, 0}}};
    for (int r = 0; r < PIDRows; ++r) b.PIDRows.push_back({2 * r + 1, 2 * r + 2, uint16_t(r), uint16_t(0x1FFF - r)});
    return b;
}

} // namespace

TEST(CIPageCore, CAMBatchEndsAtTheZeroEntryOrAnEntryOfAnotherLength)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        bool ended;
        std::vector<uint8_t> entryNos;
    };
    // Sixteen zero bytes form the entry that ends the list.
    const std::string zero(16, '\0');
    // Entry numbers continue from the count passed to DecodeCAMBatch, so with 16 already read the
    // first answer becomes entry 17. Entries before an end marker or a wrong-length answer are
    // kept and nothing after it is decoded. Only a batch of sixteen whole entries reports that the
    // list goes on.
    const Case cases[] = {
        {"full batch", std::vector<std::string>(16, Entry(7, "A", 1, 1)), false, {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
        {"end marker", {Entry(1, "A", 1, 1), Entry(2, "B", 0, 2), zero, Entry(3, "C", 0, 1)}, true, {17, 18}},
        {"short entry", {Entry(1, "A", 1, 1), Entry(2, "B", 0, 2).substr(0, 15), Entry(3, "C", 0, 1)}, true, {17}},
        {"long entry", {Entry(1, "A", 1, 1) + "x"}, true, {}},
        {"empty answer", {std::string()}, true, {}},
    };
    for (const Case& c : cases) {
        std::vector<TServiceInfo> list;
        EXPECT_EQ(DecodeCAMBatch(c.answers, 16, list), c.ended) << c.name;
        std::vector<uint8_t> nos;
        for (const TServiceInfo& s : list) nos.push_back(s.EntryNo);
        EXPECT_EQ(nos, c.entryNos) << c.name;
    }
    std::vector<TServiceInfo> list;
    // Starting at 0 numbers the first entry 1. Entry has already cut the name to 12 characters,
    // and the CA byte 2 on the second entry leaves its flag clear.
    DecodeCAMBatch({Entry(0xABCD, "Sky Cinema HD", 1, 2), Entry(1, "x", 2, 7)}, 0, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (TServiceInfo{1, 0xABCD, "Sky Cinema H", true, 2, false}));
    EXPECT_FALSE(list[1].CAFlag); // only 1 sets the flag
    EXPECT_EQ(list[1].ServiceType, 7);
    // A batch starting at entry 240 asks for the sixteen registers 0x15F0 to 0x15FF, the last
    // register of the list.
    EXPECT_EQ(CAMBatchCommands(240).size(), 16u);
    EXPECT_EQ(CAMBatchCommands(240).back().first, 0x15FF);
}

TEST(CIPageCore, StatusPairsBelongToTheIdsOfRegister1600)
{
    // These are three pairs of (error seconds, watchdog events), zero-padded to 24 bytes. As the
    // expected rows show, (0,5) gives a row flagged true with 5 events and (3,0) a row flagged
    // false with 3 error seconds.
    const std::string pairs = std::string("\x00\x05\x03\x00\x01\x02", 6) + std::string(18, '\0');
    // Pair k goes to the k-th id of the list, so 0x0300 takes the first pair although it is not
    // the smallest id.
    const std::vector<TStatusRow> rows = DecodeStatus(pairs, *DecodeIdList(Ids({0x0300, 0x0100, 0x0200})));
    EXPECT_EQ(rows, (std::vector<TStatusRow>{{0x0300, true, 0, 5}, {0x0100, false, 3, 0}, {0x0200, false, 1, 2}}));
    // An empty slot between ids gives no row, and its pair belongs to nobody.
    TIdList gap{};
    // Slot 1 stays zero, so its pair (3,0) is dropped and 0x30 takes the third pair (1,2).
    gap[0] = 0x10;
    gap[2] = 0x30;
    EXPECT_EQ(DecodeStatus(pairs, gap), (std::vector<TStatusRow>{{0x10, true, 0, 5}, {0x30, false, 1, 2}}));
    // A pair answer one byte short of 24 gives no rows at all, not a partial list.
    EXPECT_TRUE(DecodeStatus(pairs.substr(0, 23), gap).empty());
    // An id list of 25 bytes is refused rather than cut to 24.
    EXPECT_FALSE(DecodeIdList(std::string(25, '\0')));
    EXPECT_EQ(SelectedIdsBytes({0x1234, 0x0001}), std::string("\x12\x34\x00\x01", 4) + std::string(20, '\0'));
    // Thirteen ids are cut to twelve, so the written register stays 24 bytes.
    EXPECT_EQ(SelectedIdsBytes(std::vector<uint16_t>(13, 0x0101)), std::string(24, '\x01'));
}

TEST(CIPageCore, CAIdsInRowsOfFourUpToTheFirstZero)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::vector<TCARow> rows;
    };
    // Twelve nonzero ids fill one 24-byte register answer.
    const std::string full = Ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Ids are read across the answers in order and grouped four to a row. The first zero id ends
    // the list and later answers are ignored. An answer that is not 24 bytes is passed over and
    // the next one continues the list, which is why 13 starts the only row in the last case.
    const Case cases[] = {
        {"two ids then 0", {Ids({0x0100, 0x0500}), full, full, full}, {{{0x0100, 0x0500, 0, 0}}}},
        {"nothing", {Ids({}), full, full, full}, {}},
        {"one list over registers", {full, Ids({13, 14})}, {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}, {{9, 10, 11, 12}}, {{13, 14, 0, 0}}}},
        {"short answer passed over", {full.substr(0, 10), Ids({13})}, {{{13, 0, 0, 0}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeCAIDs(c.answers), c.rows) << c.name;
    // Four full answers give 48 ids, twelve rows of four.
    EXPECT_EQ(DecodeCAIDs({full, full, full, full}).size(), 12u);
}

TEST(CIPageCore, PIDFilterRowsAndChoice)
{
    const std::string first = Ids({0, 0x0100, 0x0101});
    // The 3-byte third answer is passed over, so three full answers give 3 × 6 = 18 rows. Entry
    // numbers still follow the register position: the fourth answer's rows begin at entry 37, as
    // Rows[12] shows, not at 25.
    TPIDFilter f = DecodePIDFilter({first, Ids({0x1FFF}), std::string(3, '\0'), Ids({})});
    ASSERT_EQ(f.Rows.size(), 18u);
    EXPECT_EQ(f.Filtering, 0); // the first PID is 0: all PIDs, the later ones stay listed
    EXPECT_EQ(f.Rows[0], (TPIDRow{1, 2, 0, 0x0100}));
    EXPECT_EQ(f.Rows[1], (TPIDRow{3, 4, 0x0101, 0}));
    EXPECT_EQ(f.Rows[6], (TPIDRow{13, 14, 0x1FFF, 0}));
    EXPECT_EQ(f.Rows[12], (TPIDRow{37, 38, 0, 0}));
    // A nonzero first PID turns filtering on.
    EXPECT_EQ(DecodePIDFilter({Ids({5})}).Filtering, 1);
    // An empty first answer gives filtering off, even though a later answer holds a PID.
    EXPECT_FALSE(DecodePIDFilter({std::string(), Ids({5})}).Filtering);
}

TEST(CIPageCore, PIDFilterBytesPlaceEachPIDByItsEntry)
{
    std::vector<TPIDRow> rows;
    // The rows are in reverse order, so the bytes must come from entry numbers, not row order. Row
    // r puts 0x100 + 2r at entry 2r+1, so 0-based entry e holds 0x100 + e at bytes 2e and 2e+1.
    for (int r = 23; r >= 0; --r) rows.push_back({2 * r + 1, 2 * r + 2, uint16_t(0x100 + 2 * r), uint16_t(0x101 + 2 * r)});
    const std::optional<std::string> bytes = PIDFilterBytes(rows);
    ASSERT_TRUE(bytes);
    for (int e = 0; e < PIDEntries; ++e)
        EXPECT_EQ(bytes->substr(static_cast<size_t>(2 * e), 2), ModPageCore::BigEndian(uint32_t(0x100 + e), 2)) << e;
    // No rows at all give all 48 entries as zeros, 96 bytes.
    EXPECT_EQ(PIDFilterBytes({}), std::string(96, '\0'));

    struct Case {
        const char* name;
        std::function<void(std::vector<TPIDRow>&)> change;
    };
    // A partial list, a repeated entry, or an entry outside 1..48 is refused rather than written
    // with holes or overlaps.
    const Case refused[] = {
        {"six rows missing", [](std::vector<TPIDRow>& r) { r.erase(r.begin() + 6, r.begin() + 12); }},
        {"an entry twice", [](std::vector<TPIDRow>& r) { r[0].EntryA = r[1].EntryA; }},
        {"entry 0", [](std::vector<TPIDRow>& r) { r[0].EntryB = 0; }},
        {"entry 49", [](std::vector<TPIDRow>& r) { r[0].EntryB = 49; }},
    };
    for (const Case& c : refused) {
        std::vector<TPIDRow> r = rows;
        c.change(r);
        EXPECT_FALSE(PIDFilterBytes(r)) << c.name;
    }
    // The 96 bytes go out as four 24-byte writes to 0x1900..0x1903, so the third write carries
    // bytes 48..71.
    const ModPageCore::TCommandList cmds = PIDFilterCommands(*bytes);
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[2].first, 0x1902);
    EXPECT_EQ(cmds[2].second, bytes->substr(48, 24));
}

TEST(CIPageCore, PIDTextAcceptsThirteenBits)
{
    // Plain decimal or 0x-prefixed hex in either case is accepted up to 0x1FFF. A sign, a space, a
    // trailing letter, hex without the prefix, a bare prefix, or a value too large each give -1.
    // So does an over-long hex text whose value would be 1.
    const std::pair<const char*, int> cases[] = {
        {"0x1fff", 0x1FFF}, {"8191", 0x1FFF}, {"0x1FFF", 0x1FFF}, {"0", 0},      {"0x0", 0},       {"0x0100", 0x100},
        {"0x2000", -1},     {"8192", -1},     {"0xfffe", -1},     {"0xFFFF", -1}, {"-1", -1},       {"abc", -1},
        {"", -1},           {"0x", -1},       {"0x1g", -1},       {"12a", -1},    {" 12", -1},      {"+12", -1},
        {"99999999999", -1}, {"0x00000000001", -1}, {"1ff", -1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParsePIDText(text), value) << text;
}

TEST(CIPageCore, TextsOfTheTrees)
{
    // The text is four lower-case hex digits followed by the decimal value.
    EXPECT_EQ(ServiceIdText(0x2EE0), "0x2ee0 (12000)");
    EXPECT_EQ(HexCellText(0x0100), "0x0100");
    // A zero cell shows as empty text.
    EXPECT_EQ(HexCellText(0), "");
}

TEST(CIPageCore, BlockRoundTripAndEveryCutRefused)
{
    const TBlock b = SampleBlock();
    TMemoryStream s;
    ASSERT_TRUE(WriteBlock(&s, b));
    s.SetPosition(0);
    TBlock back;
    ASSERT_TRUE(ReadBlock(&s, back));
    EXPECT_EQ(back, b);
    // The reader consumes exactly the bytes the writer put out.
    EXPECT_EQ(s.Remaining(), 0);
    const std::string whole = s.Data();
    // Each prefix shorter than the whole block must be refused. The target is pre-filled and
    // marked by its CAMName, and that mark must survive the failed read.
    for (size_t n = 0; n < whole.size(); ++n) {
        TMemoryStream cut(whole.substr(0, n));
        TBlock r = SampleBlock();
        r.CAMName = "unchanged";
        EXPECT_FALSE(ReadBlock(&cut, r)) << n;
        EXPECT_EQ(r.CAMName, "unchanged") << n;
    }
    EXPECT_FALSE(ReadBlock(nullptr, back));
    EXPECT_FALSE(WriteBlock(nullptr, b));
}

TEST(CIPageCore, BlockValuesThePageCannotHoldAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(TBlock&)> change;
    };
    // The writer takes each of these values, but the reader refuses every one. The limits are at
    // most 12 selected services, 256 services, 12 status rows, 12 CA rows and 24 PID rows; error
    // seconds up to 255; no negative watchdog count; PIDs up to 0x1FFF; entries up to 48; a status
    // value up to 255; and filtering 0 or 1.
    const Case cases[] = {
        {"13 selected", [](TBlock& b) { b.Services.assign(13, TServiceInfo{0, 1, "x", false, 1, true}); }},
        {"257 services", [](TBlock& b) { b.Services.assign(257, TServiceInfo{}); }},
        {"13 status rows", [](TBlock& b) { b.Status.assign(13, TStatusRow{}); }},
        {"error seconds 256", [](TBlock& b) { b.Status[0].ErrorSeconds = 256; }},
        {"watchdog -1", [](TBlock& b) { b.Status[0].WatchdogEvents = -1; }},
        {"13 CA rows", [](TBlock& b) { b.CARows.assign(13, TCARow{}); }},
        {"25 PID rows", [](TBlock& b) { b.PIDRows.push_back({}); }},
        {"PID 0x2000", [](TBlock& b) { b.PIDRows[3].PIDB = 0x2000; }},
        {"entry 49", [](TBlock& b) { b.PIDRows[3].EntryA = 49; }},
        {"status 256", [](TBlock& b) { b.ModuleStatus = 256; }},
        {"filtering 2", [](TBlock& b) { b.Filtering = 2; }},
    };
    for (const Case& c : cases) {
        TBlock b = SampleBlock();
        c.change(b);
        TMemoryStream s;
        // The write must succeed, so that the refusal comes from the reader.
        ASSERT_TRUE(WriteBlock(&s, b)) << c.name;
        s.SetPosition(0);
        TBlock r;
        EXPECT_FALSE(ReadBlock(&s, r)) << c.name;
    }
}

TEST(CIPageCore, TreeRecordsOfAnotherShapeAreRefused)
{
    // A service record with a flag byte that is no Boolean, a status record one byte long, a PID row
    // with a child node.
    TServiceInfo s;
    std::string chunk = ServiceChunk(s);
    EXPECT_TRUE(ServiceOfChunk(chunk, s));
    // The chunk's last byte becomes 2, a value that is neither 0 nor 1.
    chunk[chunk.size() - 1] = 2;
    EXPECT_FALSE(ServiceOfChunk(chunk, s));
    // A trailing byte makes the chunk refused as well.
    EXPECT_FALSE(ServiceOfChunk(ServiceChunk(s) + "x", s));
    TStatusRow st;
    EXPECT_FALSE(StatusOfChunk(StatusChunk(st).substr(1), st));
    TCARow ca;
    EXPECT_FALSE(CAOfChunk(CAChunk(ca) + "xx", ca));

    TBlock b = SampleBlock();
    b.PIDRows.clear();
    TMemoryStream s1;
    ModPageCore::TBlockWriter w(&s1);
    // Builds the block by hand so the PID tree can take a shape WriteBlock never produces. It
    // writes the four header values, three empty trees, and then a PID tree whose single row has a
    // child.
    w.Str(b.Serial).Str(b.CAMName).Int(b.ModuleStatus).Int(b.Filtering);
    ASSERT_TRUE(w.Ok());
    for (int t = 0; t < 3; ++t) ASSERT_TRUE(TreeStream::Write(&s1, {}));
    TreeStream::TNodeIO row{0, PIDChunk({1, 2, 3, 4}), {}};
    row.Children.push_back({0, PIDChunk({1, 2, 3, 4}), {}});
    ASSERT_TRUE(TreeStream::Write(&s1, {row}));
    s1.SetPosition(0);
    TBlock r;
    // A child under a PID row is refused although both records are whole.
    EXPECT_FALSE(ReadBlock(&s1, r));
}
