// The output-table generator's block of the configuration file: the layout of an empty block, a full
// block read back and rewritten byte for byte, and every short or damaged block refused with the
// caller's block untouched.
#include "NAVO_CoreLib.h"
#include "OutputTables.h"
#include "Stream.h"
#include "TableEditBlock.h"
#include "TreeStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// The writer has to accept the block; a refusal fails the test but still returns the bytes written
// so far.
std::string Bytes(const TTableEditBlock& b)
{
    TMemoryStream s;
    EXPECT_TRUE(WriteTableEditBlock(&s, b));
    return s.Data();
}

// Encodes through the stream's own writer, so the patches use the codec's byte order.
std::string I32(int32_t v)
{
    TMemoryStream s;
    s.WriteI32(v);
    return s.Data();
}

// Builds a cable entry with `services` services. Service i gets ID 0x100+i, logical channel i+1
// and an 8-bit name with a non-ASCII letter, so both the entry and its services go through the
// codec.
std::unique_ptr<TCableDescrData> Entry(const std::string& host, int32_t owner, uint16_t tsId, int services)
{
    auto c = std::make_unique<TCableDescrData>();
    c->DeviceHost = host;
    c->OwnerIndex = owner;
    c->TransportStreamId = tsId;
    c->NetworkId = 0x0085;
    c->Frequency = TExtended80::FromDouble(346.0);
    c->SymbolRate = TExtended80::FromDouble(6.9);
    c->FECOuter = 2;
    c->FECInner = 3;
    c->Modulation = 5;
    for (int i = 0; i < services; ++i) {
        auto s = std::make_unique<TServiceData>("DVB-S", i, 1);
        s->Name = "Programm Ä" + std::to_string(i);
        s->NameW = u"Programm";
        s->ServiceId = static_cast<uint16_t>(0x100 + i);
        s->ReceivedServiceId = s->ServiceId;
        s->LogicalChannel = i + 1;
        c->Services.push_back(std::move(s));
    }
    return c;
}

// A block with every field away from its default, two entries shown in reverse order, two channel
// lists, and an NIT and a PAT built by the generator.
TTableEditBlock FullBlock()
{
    TTableEditBlock b;
    b.NetworkName = "Netz Süd";
    // The largest 16-bit value; the damage test refuses 0x10000.
    b.NetworkID = 0xFFFF;
    b.TransportStreamID = 0x0401;
    b.SameVersion = false;
    b.Version = 0;
    // 31 is the top of the range; the damage test refuses 32 in the common version.
    b.NITVersion = 31;
    b.SDTVersion = 2;
    b.PATVersion = 3;
    b.PMTVersion = 4;
    b.CATVersion = 5;
    b.AddNitLink = false;
    b.AddServiceLists = true;
    b.AddNorDigLCDs = true;
    b.CableDescriptors.push_back(Entry("127.0.0.21", 1, 0x0401, 2));
    b.CableDescriptors.push_back(Entry("10.0.0.9", 0, 0x0402, 0));
    // The grid lists entry 1 before entry 0, so keeping the order is checked.
    b.CableGrid = {1, 0};
    for (int id : {3, 7}) {
        auto l = std::make_unique<TChListData>();
        l->ListId = id;
        l->Name = "Liste " + std::to_string(id);
        l->CountryCode = 0x444555;
        b.ChannelLists.push_back(std::move(l));
    }
    b.NorDigV1 = false;
    b.NorDigV2 = true;

    // The generator builds the NIT from the block's own entries and channel lists. It is saved and
    // loaded into b.NIT so the block carries real sections and packets.
    TOutputTables t;
    t.Settings.NetworkName = b.NetworkName;
    t.Settings.NetworkID = 0x0085;
    t.CableDescriptors = &b.CableDescriptors;
    t.ChannelLists = &b.ChannelLists;
    t.OnCheckPIDs = [] { return 0; };
    EXPECT_TRUE(t.BuildNIT());
    StoreSectionPackets(t.NIT);
    TMemoryStream nit;
    EXPECT_TRUE(t.NIT.SaveToStream(&nit));
    // Loading starts at the beginning of the saved bytes.
    nit.SetPosition(0);
    EXPECT_TRUE(b.NIT->LoadFromStream(&nit));
    EXPECT_GT(b.NIT->GetTableCount(), 0);

    // A PAT is built by hand with one section holding program 0 (PID 0x10) and program 0x101 (PID
    // 0x100).
    TPATTable* pt = b.PAT->Table(0);
    pt->PID = 0;
    pt->Ext = 0x0401;
    TPASection* ps = pt->Section(pt->AddSection());
    ps->section_syntax_indicator = 1;
    ps->reserved = ps->reserved2 = 3;
    ps->current_next_indicator = 1;
    ps->table_id_extension = 0x0401;
    for (uint16_t n : {0, 0x101}) {
        auto e = std::make_unique<TProgramAssociationEntry>();
        e->program_number = n;
        e->reserved = 7;
        e->PID = n ? 0x100 : 0x10;
        ps->Entries.push_back(std::move(e));
    }
    // 5 header bytes after the length field, 4 bytes per entry for two entries, and a 4-byte CRC
    // give 17.
    ps->section_length = 5 + 2 * 4 + 4;
    // The CRC is computed after the length is set, and before the packets are stored.
    ps->UpdateCRC();
    StoreSectionPackets(*b.PAT);
    return b;
}

// The fixed head of a block: name, IDs, version fields and the three flags.
size_t HeadSize(const std::string& name) { return 4 + name.size() + 4 + 4 + 1 + 6 * 4 + 3; }

TEST(TableEditBlock, EmptyBlockHoldsTwoZeroCountsAndAnEmptyGrid)
{
    TTableEditBlock b;
    const std::string bytes = Bytes(b);
    TMemoryStream grid;
    ASSERT_TRUE(TreeStream::Write(&grid, {}));
    // The default name is "NAVO Network". Right after the head come the cable count 0, an empty
    // grid tree stream and the channel-list count 0.
    const size_t at = HeadSize("NAVO Network");
    EXPECT_EQ(bytes.substr(at, 4 + grid.Size() + 4), I32(0) + grid.Data() + I32(0));

    // Reading into a full block shows that the read replaces entries, grid and lists and does not
    // append to them.
    TTableEditBlock back = FullBlock();
    TMemoryStream in(bytes);
    ASSERT_TRUE(ReadTableEditBlock(&in, back));
    // Every byte of the block is consumed.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_TRUE(back.CableDescriptors.empty());
    EXPECT_TRUE(back.CableGrid.empty());
    EXPECT_TRUE(back.ChannelLists.empty());
    EXPECT_EQ(back.NetworkName, "NAVO Network");
    EXPECT_EQ(Bytes(back), bytes);
}

TEST(TableEditBlock, FullBlockRoundTripsByteForByte)
{
    const TTableEditBlock b = FullBlock();
    const std::string bytes = Bytes(b);
    // With four foreign bytes behind it, the reader must stop at the block's end.
    TMemoryStream in(bytes + "tail");
    TTableEditBlock back;
    ASSERT_TRUE(ReadTableEditBlock(&in, back));
    EXPECT_EQ(in.Remaining(), 4); // reads its own block only
    EXPECT_EQ(back.NetworkName, "Netz Süd");
    EXPECT_EQ(back.NetworkID, 0xFFFF);
    EXPECT_EQ(back.NITVersion, 31);
    EXPECT_FALSE(back.SameVersion);
    EXPECT_TRUE(back.AddNorDigLCDs);
    EXPECT_EQ(back.CableGrid, (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(back.CableDescriptors.size(), 2u);
    EXPECT_EQ(back.CableDescriptors[0]->Services.size(), 2u);
    EXPECT_EQ(*back.CableDescriptors[0]->Services[1], *b.CableDescriptors[0]->Services[1]);
    ASSERT_EQ(back.ChannelLists.size(), 2u);
    EXPECT_EQ(*back.ChannelLists[1], *b.ChannelLists[1]);
    EXPECT_TRUE(back.NorDigV2);
    EXPECT_EQ(back.NIT->Table(0)->GetSectionCount(), 1);
    ASSERT_EQ(back.PAT->Table(0)->GetSectionCount(), 1);
    EXPECT_EQ(back.PAT->Table(0)->Section(0)->Entries.size(), 2u);
    const std::string again = Bytes(back);
    // Finds the first differing offset so a failure prints 40 bytes of context around it from both
    // sides.
    size_t d = 0;
    while (d < again.size() && d < bytes.size() && again[d] == bytes[d]) ++d;
    EXPECT_EQ(again, bytes) << "first difference at " << d << " of " << bytes.size() << ": "
                            << ::testing::PrintToString(bytes.substr(d > 40 ? d - 40 : 0, 80)) << " vs "
                            << ::testing::PrintToString(again.substr(d > 40 ? d - 40 : 0, 80));
    // The file is written only when the variable is set; otherwise the test writes nothing.
    if (const char* seeds = std::getenv("QZ_FUZZ_SEED_DIR")) // a seed for the block reader's fuzz target
        std::ofstream(std::string(seeds) + "/table_edit_block.bin", std::ios::binary) << bytes;
}

TEST(TableEditBlock, EveryTruncationIsRefusedAndTheBlockStaysAsItWas)
{
    const std::string bytes = Bytes(FullBlock());
    // Every strict prefix gets a fresh target with marker values in its name and grid, which must
    // survive the refused read.
    for (size_t n = 0; n < bytes.size(); ++n) {
        TMemoryStream in(bytes.substr(0, n));
        TTableEditBlock back;
        back.NetworkName = "unverändert";
        back.CableGrid = {9};
        ASSERT_FALSE(ReadTableEditBlock(&in, back)) << "length " << n;
        EXPECT_EQ(back.NetworkName, "unverändert");
        EXPECT_EQ(back.CableGrid, std::vector<int32_t>{9});
    }
}

// Overwrites four bytes of a block with a 32-bit value.
std::string Patched(std::string bytes, size_t at, int32_t v)
{
    bytes.replace(at, 4, I32(v));
    return bytes;
}

TEST(TableEditBlock, DamagedBlocksAreRefused)
{
    // A minimal valid block: default name, one entry with one service, and a grid row naming entry
    // 0.
    TTableEditBlock one;
    one.CableDescriptors.push_back(Entry("127.0.0.21", 1, 1, 1));
    one.CableGrid = {0};
    const std::string good = Bytes(one);
    const size_t head = HeadSize("NAVO Network");
    // The cable entry count follows the fixed head directly.
    const size_t count = head;      // cable entry count
    // The 12-character default name plus its 4-byte length put the network ID at 16.
    const size_t id = 4 + 12;       // network ID
    // The network ID and transport stream ID take 8 bytes, then the one-byte flag, then the common
    // version at id+9.
    const size_t version = id + 9;  // common version
    const size_t flag = id + 8;     // same-version flag
    // Where the grid's tree stream lies: after the one entry.
    TMemoryStream probe(good);
    // The entry is skipped with its own loader and the grid with the tree reader, so the offsets
    // do not depend on how large an entry is.
    probe.SetPosition(static_cast<int64_t>(count + 4));
    TCableDescrData scratch;
    ASSERT_TRUE(scratch.LoadFromStream(&probe));
    const size_t gridStart = static_cast<size_t>(probe.Position());
    std::vector<TreeStream::TNodeIO> rows;
    ASSERT_TRUE(TreeStream::Read(&probe, rows));
    const size_t gridEnd = static_cast<size_t>(probe.Position());
    // The channel-list count follows the grid directly; the family page count comes 4+2 bytes
    // later.
    const size_t lists = gridEnd;
    const size_t families = lists + 4 + 2;
    // Swaps the grid's tree stream for another one and keeps every other byte.
    const auto withGrid = [&](const std::vector<TreeStream::TNodeIO>& grid) {
        TMemoryStream g;
        EXPECT_TRUE(TreeStream::Write(&g, grid));
        return good.substr(0, gridStart) + g.Data() + good.substr(gridEnd);
    };

    // The same-version flag is set to 2.
    std::string badFlag = good;
    badFlag[flag] = 2;
    // Count 2 followed by two records made of the same three words, so both carry the same id. The
    // original bytes continue after their zero count.
    std::string twoLists = good.substr(0, lists) + I32(2) + I32(1) + I32(0) + I32(0) + I32(1) + I32(0) + I32(0);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"network ID beyond 16 bits", Patched(good, id, 0x10000)},
        {"negative transport stream ID", Patched(good, id + 4, -1)},
        {"version beyond 31", Patched(good, version, 32)},
        {"Boolean neither 0 nor 1", badFlag},
        {"negative entry count", Patched(good, count, -1)},
        {"entry count beyond the bytes left", Patched(good, count, 1000000)},
        {"grid row names no entry", Patched(good, gridEnd - 4, 1)},
        {"grid row with a negative index", Patched(good, gridEnd - 4, -1)},
        {"grid row without its index", withGrid({{0, "", {}}})},
        {"grid row with a short index", withGrid({{0, std::string(2, '\0'), {}}})},
        {"grid row with children", withGrid({{0, I32(0), {{0, I32(0), {}}}}})},
        {"channel list id twice", twoLists + good.substr(lists + 4)},
        {"family page count beyond the bytes left", Patched(good, families, 1 << 30)},
        {"negative family page count", Patched(good, families, -1)},
    };
    // The full block carries NIT packets. The first one is found by its sync byte 0x47 and a
    // header for PID 0x10.
    const std::string full = Bytes(FullBlock());
    const size_t nitPacket = full.find(std::string("\x47\x40\x10", 3));
    ASSERT_NE(nitPacket, std::string::npos);
    std::string otherPID = full, noSync = full;
    // Changing the PID's low byte to 0x90 moves the packet to PID 0x090, which is not its page's
    // PID.
    otherPID[nitPacket + 2] = '\x90';
    noSync[nitPacket] = 0;
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& c : cases) all.emplace_back(c.what, c.bytes);
    all.emplace_back("family packet of another PID than its page", otherPID);
    all.emplace_back("family packet without sync byte", noSync);
    // Each case must fail and leave the name and the entry list as they were.
    for (const auto& [what, bytes] : all) {
        const struct {
            const char* what;
            const std::string& bytes;
        } c{what.c_str(), bytes};
        TMemoryStream in(c.bytes);
        TTableEditBlock back;
        back.NetworkName = "unverändert";
        EXPECT_FALSE(ReadTableEditBlock(&in, back)) << c.what;
        EXPECT_EQ(back.NetworkName, "unverändert") << c.what;
        EXPECT_TRUE(back.CableDescriptors.empty()) << c.what;
    }
}

// With no cable entries, grid row 0 names nothing, so the writer refuses; a null stream is refused
// on both sides.
TEST(TableEditBlock, WriterRefusesAGridRowWithoutEntryAndANilStream)
{
    TTableEditBlock b;
    b.CableGrid = {0};
    TMemoryStream s;
    EXPECT_FALSE(WriteTableEditBlock(&s, b));
    EXPECT_FALSE(WriteTableEditBlock(nullptr, TTableEditBlock{}));
    TTableEditBlock back;
    EXPECT_FALSE(ReadTableEditBlock(nullptr, back));
}

} // namespace
