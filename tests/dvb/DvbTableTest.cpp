// Sub-tables (packet storage, reassembly, decode) and the families with their builders, on sections
// built in code.
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "DvbTestHelpers.h"
#include "Stream.h"

#include <gtest/gtest.h>

using namespace dvbtest;

namespace {

// Four bytes per entry: the programme number big-endian, then the PID's 13 bits under three set
// reserved bits (0xE0).
TDynByteArray PatBody(std::initializer_list<std::pair<uint16_t, uint16_t>> entries)
{
    TDynByteArray b;
    for (const auto& [prog, pid] : entries) {
        b.push_back(static_cast<uint8_t>(prog >> 8));
        b.push_back(static_cast<uint8_t>(prog));
        b.push_back(static_cast<uint8_t>(0xE0 | (pid >> 8)));
        b.push_back(static_cast<uint8_t>(pid));
    }
    return b;
}

std::vector<std::string> PatPackets(uint32_t crcXor = 0)
{
    // Version 5, stream 0x0437, programme 0 on PID 0x10 and programme 1 on PID 0x100. A nonzero
    // crcXor spoils the CRC, as the wrong-CRC case below uses.
    return PackSections(0x0000, {MakeSection(0x00, 0x0437, 5, 0, 0, PatBody({{0, 0x10}, {1, 0x100}}), crcXor)}, 6);
}

// An SDT section with a body of the given size (at least 10): original_network_id, the reserved byte
// and services whose raw descriptors fill the rest.
TDynByteArray BigSection(uint8_t tid, uint8_t sn, uint8_t lsn, size_t body, uint8_t fill)
{
    // original_network_id 0x0085 and the reserved byte use 3 of the body bytes.
    TDynByteArray b = {0x00, 0x85, 0xFF};
    size_t remaining = body - 3;
    uint16_t id = 1;
    while (remaining >= 7) {
        // Each service costs 5 header bytes plus a descriptor of 2 + n. The last one takes all
        // that is left (n = remaining - 7). Otherwise 200 is used, or 190 when 200 would leave 1
        // to 6 bytes, too few for another service. For example, body 400 leaves 397: a service of
        // 207, then 190 for a last one with n = 183.
        size_t n = remaining <= 207 ? remaining - 7 : (remaining - 207 < 7 ? 190 : 200);
        const TDynByteArray d = Desc(0x90, TDynByteArray(n, fill));
        b.insert(b.end(), {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0xFD, static_cast<uint8_t>(0x80 | (d.size() >> 8)),
                           static_cast<uint8_t>(d.size())});
        b.insert(b.end(), d.begin(), d.end());
        remaining -= 7 + n;
        ++id;
    }
    return MakeSection(tid, 0x0001, 0, sn, lsn, b);
}

TDynByteArray Bytes(const std::string& s) { return TDynByteArray(s.begin(), s.end()); }

// Builds a sealed section with the family's builder, serialises it, cuts it into packets and decodes
// it again into a fresh sub-table of the same kind.
template <typename TTable>
std::unique_ptr<TTable> RoundTrip(TTable& built, TBasicSection& section, uint16_t pid, std::vector<std::string>& packets,
                                  uint16_t ext = 0xFFFF)
{
    section.UpdateCRC();
    EXPECT_TRUE(section.CRCValid);
    TDynByteArray data;
    EXPECT_TRUE(section.GetData(data));
    // The serialised form is the section_length + 3 section bytes plus one byte in front of
    // table_id.
    EXPECT_EQ(data.size(), section.section_length + 4u);
    // The CRC is that of the bytes from table_id to the last byte before it.
    const uint32_t crc = Crc32Mpeg2(data.data() + 1, static_cast<int>(data.size()) - 6, 0xFFFFFFFFu);
    EXPECT_EQ(section.CRC, crc);
    EXPECT_EQ(data[data.size() - 4], static_cast<uint8_t>(crc >> 24));
    EXPECT_EQ(data[data.size() - 1], static_cast<uint8_t>(crc));
    // PacketizeSection takes the PID from the table, so it must be set first.
    built.PID = pid;
    packets.clear();
    // Counter 255 counts as the packet before, so the first packet gets counter 0.
    PacketizeSection(&built, data, 255, &packets);
    auto back = std::make_unique<TTable>(built.TableId);
    // The ext argument is passed through to the load; PMT callers pass the programme number.
    EXPECT_TRUE(back->LoadFromStrings(packets, ext));
    TDynByteArray again;
    back->GetSectionData(0, again);
    // GetSectionData gives the section without the leading byte, which must equal what was
    // serialised.
    EXPECT_EQ(again, TDynByteArray(data.begin() + 1, data.end()));
    return back;
}

} // namespace

TEST(SubTable, LoadingAndRefusingPackets)
{
    // Empty list: false, no decode (the unknown-tag list a decode would clear stays).
    TPATTable t;
    // A decode would clear this list, so its survival shows that no decode ran.
    t.Context->UnknownDescriptorTags = {0x15};
    // An empty list fails before any decode.
    EXPECT_FALSE(t.LoadFromStrings({}, 0xFFFF));
    EXPECT_EQ(t.Context->UnknownDescriptorTags.size(), 1u);
    EXPECT_EQ(t.GetSectionCount(), 0);

    // One good packet.
    ASSERT_TRUE(t.LoadFromStrings(PatPackets(), 0xFFFF));
    EXPECT_EQ(t.PID, 0x0000);
    // PID comes from the packet header and Ext from the section's table_id_extension.
    EXPECT_EQ(t.Ext, 0x0437);
    EXPECT_EQ(t.LastSectionNo, 0);
    EXPECT_EQ(t.GetSectionCount(), 1);
    ASSERT_NE(t.Section(0), nullptr);
    EXPECT_TRUE(t.Section(0)->CRCValid);
    EXPECT_EQ(t.Section(0)->version_number, 5);
    ASSERT_EQ(t.Section(0)->Entries.size(), 2u);
    EXPECT_EQ(t.Section(0)->Entries[0]->PID, 0x10);
    EXPECT_EQ(t.Section(0)->Entries[1]->program_number, 1);
    EXPECT_EQ(t.Section(0)->Entries[1]->reserved, 7);
    // The successful load decoded the section, which emptied the unknown-tag list.
    EXPECT_TRUE(t.Context->UnknownDescriptorTags.empty());

    // A wrong CRC: Decode counts it, the load clears the sub-table.
    TPATTable bad;
    bad.Ext = 0xFFFF;
    // AddPacket returns the section number for a section start, -1 for a stored continuation and
    // -2 for a refused packet.
    for (const auto& p : PatPackets(1)) ASSERT_EQ(bad.AddPacket(p), 0);
    // Decode returns the number of sections with a wrong CRC, or -1 when a section cannot be
    // reassembled.
    EXPECT_EQ(bad.Decode(), 1);
    EXPECT_FALSE(bad.Section(0)->CRCValid);
    // A load that fails clears the sub-table: no sections and PID back to 0xFFFF.
    EXPECT_FALSE(t.LoadFromStrings(PatPackets(1), 0xFFFF));
    EXPECT_EQ(t.GetSectionCount(), 0);
    EXPECT_EQ(t.PID, 0xFFFF);
    EXPECT_EQ(t.GetSection(0), nullptr);

    // The scrambling bits of the first packet are kept; priority is never taken from packets.
    auto scrambled = PatPackets();
    // Byte 3 with 0x80 set gives scrambling control 2. Byte 1 with 0x20 sets the transport
    // priority bit, which the load ignores.
    scrambled[0][3] = static_cast<char>(scrambled[0][3] | 0x80);
    scrambled[0][1] = static_cast<char>(scrambled[0][1] | 0x20);
    ASSERT_TRUE(t.LoadFromStrings(scrambled, 0xFFFF));
    EXPECT_EQ(t.Header.ScramblingControl, 2);
    EXPECT_EQ(t.Header.TransportPriority, 0);
}

TEST(SubTable, AddPacketPlacesAndRejections)
{
    // 400 body bytes make a 412-byte section; after the 183 bytes in the first packet it needs two
    // more.
    const auto s0 = BigSection(0x42, 0, 3, 400, 0x11); // three packets
    const auto s2 = BigSection(0x42, 2, 3, 200, 0x22); // two packets
    // Counter 13 is the one before, so the packets carry 14, 15 and 0.
    const auto p0 = SeparateSections(0x0011, {s0}, 13);
    // Counter 1 is the one before, so the packets carry 2 and 3.
    const auto p2 = SeparateSections(0x0011, {s2}, 1);
    ASSERT_EQ(p0.size(), 3u);
    ASSERT_EQ(p2.size(), 2u);

    TSDTTable t(0x42);
    // Counter wrap: start 14, continuation 1 goes to place 3.
    EXPECT_EQ(t.AddPacket(p0[0]), 0);
    // CurCC keeps the counter of the last section start; continuations are placed relative to it.
    EXPECT_EQ(t.CurCC, 14);
    EXPECT_EQ(t.AddPacket(p0[1]), -1);
    std::string later = p0[2];
    // Place = (counter - start) mod 16, so (1 - 14 + 16) mod 16 = 3, and place 2 stays empty.
    later[3] = static_cast<char>((later[3] & 0xF0) | 1);
    EXPECT_EQ(t.AddPacket(later), -1);
    EXPECT_FALSE(t.GetPacket(0, 3).empty());
    EXPECT_TRUE(t.GetPacket(0, 2).empty());
    // Stored copies carry the counter of their place: 6 * section + place.
    EXPECT_EQ(GetContinuityCounter(t.GetPacket(0, 3)), 3);
    EXPECT_EQ(t.AddPacket(p2[0]), 2);
    EXPECT_EQ(t.AddPacket(p2[1]), -1);
    // Section 2: 6 × 2 + 0 = 12, and place 1 gives 13. Stored counters run modulo 16.
    EXPECT_EQ(GetContinuityCounter(t.GetPacket(2, 0)), 12);
    EXPECT_EQ(GetContinuityCounter(t.GetPacket(2, 1)), 13);
    // Out of range: section 24 (sections 0 to 23), place 6 (places 0 to 5), and negative indexes
    // give an empty string.
    EXPECT_EQ(t.GetPacket(24, 0), "");
    EXPECT_EQ(t.GetPacket(0, 6), "");
    EXPECT_EQ(t.GetPacket(-1, 0), "");

    struct Case {
        const char* name;
        std::string packet;
    };
    std::string sixAfter = p2[1];
    // 2 + 6 = 8 is place 6, one beyond the six places a section has.
    sixAfter[3] = static_cast<char>((sixAfter[3] & 0xF0) | ((2 + 6) & 0x0F)); // start had counter 2
    const std::vector<Case> rejected = {
        {"187 bytes", p2[0].substr(0, 187)},
        {"section number 24", SeparateSections(0x0011, {BigSection(0x42, 24, 30, 20, 0)})[0]},
        {"last section number 24", SeparateSections(0x0011, {BigSection(0x42, 0, 24, 20, 0)})[0]},
        {"section_length 1022", [] {
             auto s = BigSection(0x42, 0, 0, 20, 0);
             // 0xB3FE keeps the flag bits 0xB and sets section_length 0x3FE = 1022.
             s[1] = 0xB3;
             s[2] = 0xFE;
             return SeparateSections(0x0011, {s})[0];
         }()},
        {"six counter steps after the start", sixAfter},
    };
    for (const auto& c : rejected) {
        SCOPED_TRACE(c.name);
        TSDTTable u(0x42);
        // A good start for section 2 is stored first, to show what a refusal does to earlier
        // packets.
        u.AddPacket(p2[0]);
        EXPECT_EQ(u.AddPacket(c.packet), -2);
        std::vector<std::string> list = {p2[0], c.packet};
        // In a load, one refused packet fails the whole list. Even the good section-2 start is
        // dropped and LastSectionNo is back at -1.
        EXPECT_FALSE(u.LoadFromStrings(list, 0xFFFF));
        EXPECT_EQ(u.LastSectionNo, -1);
        EXPECT_TRUE(u.GetPacket(2, 0).empty());
    }

    // Sections 1 only, announcing two: section 0 cannot be reassembled.
    TSDTTable half(0x42);
    // Section 1 alone, while last_section_number 1 also calls for section 0, which never arrives.
    EXPECT_FALSE(half.LoadFromStrings(SeparateSections(0x0011, {BigSection(0x42, 1, 1, 20, 0)}), 0xFFFF));
    TSDTTable probe(0x42);
    for (const auto& p : SeparateSections(0x0011, {BigSection(0x42, 1, 1, 20, 0)})) probe.AddPacket(p);
    EXPECT_EQ(probe.Decode(), -1);
}

TEST(SubTable, RepetitionsCutShortAndStrayContinuations)
{
    // A section of three packets, its repetition and a changed section of the same length. Each
    // occurrence's counters run on from the packet before.
    const auto v1 = BigSection(0x42, 0, 0, 400, 0x11);
    const auto v2 = BigSection(0x42, 0, 0, 400, 0x77);
    ASSERT_EQ(v1.size(), v2.size());
    const auto a = SeparateSections(0x0011, {v1}, 3);  // counters 4, 5, 6
    const auto b = SeparateSections(0x0011, {v1}, 6);  // 7, 8, 9: the same section again
    const auto c = SeparateSections(0x0011, {v2}, 6);  // 7, 8, 9: changed content
    ASSERT_EQ(a.size(), 3u);
    // Continuations whose start never arrived, counters 7 and 8.
    std::string strayA = b[1];
    std::string strayB = b[2];
    // After a's start at counter 4, counters 7 and 8 are places 3 and 4, which a three-packet
    // section leaves unused.
    strayA[3] = static_cast<char>((strayA[3] & 0xF0) | 7);
    strayB[3] = static_cast<char>((strayB[3] & 0xF0) | 8);
    struct Case {
        const char* name;
        std::vector<std::string> packets;
        int decode; // -1: cannot be reassembled, else the number of sections with a wrong CRC
        TDynByteArray section; // what loads, when it loads
    };
    const std::vector<Case> cases = {
        {"whole section", a, 0, v1},
        // A later start of the same section cuts the first occurrence off after two packets: the
        // places it leaves empty make the section impossible to reassemble.
        {"start cuts the section short", {a[0], a[1], b[0], b[1]}, -1, {}},
        // A repetition cut short after a whole occurrence takes its tail from the older packets.
        {"repetition cut short, same content", {a[0], a[1], a[2], b[0], b[1]}, 0, v1},
        {"repetition cut short, changed content", {a[0], a[1], a[2], c[0], c[1]}, 1, {}},
        {"whole repetition after a cut one", {c[0], c[1], b[0], b[1], b[2]}, 0, v1},
        // Continuations after a whole section land in places the section does not use.
        {"stray continuations after the section", {a[0], a[1], a[2], strayA, strayB}, 0, v1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TSDTTable probe(0x42);
        // No packet in these lists is refused; the cases differ only in reassembly.
        for (const auto& p : k.packets) ASSERT_GE(probe.AddPacket(p), -1);
        EXPECT_EQ(probe.Decode(), k.decode);
        // With a wrong CRC the section is still kept, with CRCValid false and a stored CRC that
        // differs from the recomputed one.
        if (k.decode > 0) {
            ASSERT_NE(probe.Section(0), nullptr);
            EXPECT_FALSE(probe.Section(0)->CRCValid);
            EXPECT_NE(probe.Section(0)->CRC, probe.CalcSectionCRC(0));
        }
        TSDTTable t(0x42);
        // A load succeeds only when Decode would return 0. Otherwise the sub-table is left empty.
        EXPECT_EQ(t.LoadFromStrings(k.packets, 0xFFFF), k.decode == 0);
        if (k.decode == 0) {
            EXPECT_TRUE(t.Section(0)->CRCValid);
            EXPECT_EQ(SectionOf(*t.Section(0)), k.section);
        } else {
            EXPECT_EQ(t.GetSectionCount(), 0);
        }
    }
    // Continuations that arrive before any start are placed from counter 0: more than five steps
    // from it they are refused.
    TSDTTable orphans(0x42);
    // Taken from start counter 0, counters 7 and 8 are places 7 and 8, beyond place 5, so each is
    // refused.
    EXPECT_FALSE(orphans.LoadFromStrings({strayA, strayB}, 0xFFFF));
    EXPECT_EQ(orphans.AddPacket(strayA), -2);
}

TEST(SubTable, SectionsSharingAPacketReassembleAndBuildPagesOnce)
{
    // Section 0 ends in the packet where section 1 starts (pointer_field > 0); both load, and the
    // page built from the sub-table holds that packet once.
    const auto s0 = BigSection(0x42, 0, 1, 300, 0x11);
    const auto s1 = BigSection(0x42, 1, 1, 250, 0x22);
    const auto packets = PackSections(0x0011, {s0, s1});
    ASSERT_EQ(packets.size(), 4u);
    ASSERT_GT(GetPointerField(packets[1]), 0);
    TSDT sdt;
    TRPageInfoArr pages;
    AddPage({0x0011, 0x42, 0x0001}, pages);
    pages[0]->Packets = packets;
    ASSERT_TRUE(sdt.LoadFromPages(pages));
    const auto* t = sdt.Table(0);
    ASSERT_EQ(t->GetSectionCount(), 2);
    EXPECT_EQ(SectionOf(*t->GetSection(0)), s0);
    EXPECT_EQ(SectionOf(*t->GetSection(1)), s1);

    TRPageInfoArr built;
    // The packet holding the end of s0 and the start of s1 is emitted once, not once per section.
    sdt.BuildPages(built);
    ASSERT_EQ(built.size(), 1u);
    ASSERT_EQ(built[0]->Packets.size(), 4u);
    for (size_t j = 0; j < 4; ++j) {
        // Payloads are unchanged; only the header counters are renumbered from 0.
        EXPECT_EQ(built[0]->Packets[j].substr(4), packets[j].substr(4));
        EXPECT_EQ(GetContinuityCounter(built[0]->Packets[j]), static_cast<int>(j));
    }
    TSDT again;
    ASSERT_TRUE(again.LoadFromPages(built));
    EXPECT_EQ(SectionOf(*again.Table(0)->GetSection(1)), s1);

    // The bytes in front of the pointer target must be exactly the ones missing.
    auto shortTail = packets;
    // Lowering the pointer by one leaves one byte too few in front of s1's start for the end of
    // s0, so the load fails.
    shortTail[1][4] = static_cast<char>(shortTail[1][4] - 1);
    TSDTTable u(0x42);
    EXPECT_FALSE(u.LoadFromStrings(shortTail, 0xFFFF));
}

TEST(SubTable, StartsBehindForeignBytesLeaveEarlierSectionsAlone)
{
    // A page as the sample analysis makes it: section 0 whole (counters 4, 5, 6), then the start of
    // section 1 taken from a later cycle, behind 20 bytes of some other section's tail. Whatever its
    // counter, that packet does not belong to section 0.
    const auto s0 = BigSection(0x42, 0, 1, 400, 0x11);
    const auto s1 = BigSection(0x42, 1, 1, 60, 0x22);
    const auto first = SeparateSections(0x0011, {s0}, 3);
    ASSERT_EQ(first.size(), 3u);
    // Counters equal to section 0's (4, 5, 6), the next one (7) and an unrelated one (12) all give
    // the same result.
    for (int cc : {4, 5, 6, 7, 12}) {
        SCOPED_TRACE(cc);
        TDynByteArray payload(20, 0x5A);
        payload.insert(payload.end(), s1.begin(), s1.end());
        std::vector<std::string> page = first;
        // The start flag is set and pointer_field is 20, so 20 foreign bytes sit in front of s1's
        // table_id.
        page.push_back(MakePacket(0x0011, true, static_cast<uint8_t>(cc), payload, 20));
        TSDTTable t(0x42);
        ASSERT_TRUE(t.LoadFromStrings(page, 0xFFFF));
        EXPECT_EQ(SectionOf(*t.GetSection(0)), s0);
        EXPECT_EQ(SectionOf(*t.GetSection(1)), s1);
    }
}

TEST(SubTable, AnotherTablesStartInTheLastPacketIsNoSectionOfTheSubTable)
{
    // Packed sections on PID 0x0011: the actual stream's two sections, then another stream's section
    // starting in the packet that ends section 1. A page takes that packet as section 1's last one;
    // the other table's start in it is no section of this sub-table.
    const auto a0 = BigSection(0x42, 0, 1, 300, 0x11);
    const auto a1 = BigSection(0x42, 1, 1, 250, 0x22);
    struct Case {
        const char* name;
        TDynByteArray next;
    };
    const std::vector<Case> cases = {
        {"other stream, whole in the packet", MakeSection(0x46, 0x0009, 0, 0, 0, {0x00, 0x85, 0xFF})},
        {"other stream, running on", BigSection(0x46, 0, 0, 400, 0x33)},
        {"same table, other extension", MakeSection(0x42, 0x0777, 0, 0, 0, {0x00, 0x85, 0xFF})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto packets = PackSections(0x0011, {a0, a1, c.next});
        // The page: every packet up to the one where the next section starts.
        auto startsNext = [&](const std::string& p) {
            const int x = GetSectionStartIdx(p, 0xFFFF);
            return x > 0 && p.compare(static_cast<size_t>(x - 1), 8, std::string(c.next.begin(), c.next.begin() + 8)) == 0;
        };
        size_t last = 0;
        while (last < packets.size() && !startsNext(packets[last])) ++last;
        ASSERT_LT(last, packets.size());
        ASSERT_GT(GetPointerField(packets[last]), 0);
        // The page ends with the packet where the next section starts, as a page cut at that
        // packet would.
        packets.resize(last + 1);
        TSDTTable t(0x42);
        ASSERT_TRUE(t.LoadFromStrings(packets, 0xFFFF));
        ASSERT_EQ(t.GetSectionCount(), 2);
        // The extra start's extension (0x0009 or 0x0777) does not replace the sub-table's Ext.
        EXPECT_EQ(t.Ext, 0x0001);
        EXPECT_EQ(SectionOf(*t.GetSection(0)), a0);
        EXPECT_EQ(SectionOf(*t.GetSection(1)), a1);
    }
}

TEST(SubTable, BuildPagesCountsSectionsAndRenumbers)
{
    const auto s0 = BigSection(0x42, 0, 1, 400, 0x11); // three packets
    const auto s1 = BigSection(0x42, 1, 1, 200, 0x22); // two packets
    TSDT sdt;
    TRPageInfoArr in;
    AddPage({0x0011, 0x42, 1}, in);
    // Counter 9 is the one before, so the page's packets start at 10. BuildPages renumbers them
    // from 0.
    in[0]->Packets = SeparateSections(0x0011, {s0, s1}, 9);
    ASSERT_TRUE(sdt.LoadFromPages(in));
    TRPageInfoArr pages;
    sdt.BuildPages(pages);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->SectionCount, 2);
    EXPECT_TRUE(pages[0]->Complete);
    EXPECT_EQ(pages[0]->PID, 0x0011);
    EXPECT_EQ(pages[0]->TID, 0x42);
    EXPECT_EQ(pages[0]->Ext, 0x0001);
    ASSERT_EQ(pages[0]->Packets.size(), 5u);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(GetContinuityCounter(pages[0]->Packets[static_cast<size_t>(j)]), j);

    // A built sub-table (sections, no packets) gives a page that counts its sections and holds none.
    TSDT made;
    // Sections added by hand have no packets, so the built page counts them without holding any.
    made.Table(0)->AddSection(0x42);
    made.Table(0)->AddSection(0x42);
    TRPageInfoArr mp;
    made.BuildPages(mp);
    ASSERT_EQ(mp.size(), 1u);
    EXPECT_EQ(mp[0]->SectionCount, 2);
    EXPECT_TRUE(mp[0]->Packets.empty());
}

TEST(Families, IndexesNamesAndClear)
{
    TNIT nit;
    EXPECT_EQ(nit.Kind, 1);
    // A NIT family always starts with two slots, actual and other network.
    ASSERT_EQ(nit.GetTableCount(), 2);
    EXPECT_EQ(nit.GetTableName(0), "NIT - Actual Network");
    EXPECT_EQ(nit.GetTableName(1), "NIT - Other Network");
    EXPECT_EQ(nit.GetTable(-1), nullptr);
    EXPECT_EQ(nit.GetTable(2), nullptr);
    EXPECT_EQ(nit.GetTableName(-1), "");
    EXPECT_EQ(nit.GetTableName(2), "");
    nit.Table(0)->AddSection(0x40);
    // Clear keeps both slots and only empties their sections.
    nit.Clear();
    EXPECT_EQ(nit.GetTableCount(), 2);
    EXPECT_EQ(nit.Table(0)->GetSectionCount(), 0);
    // DeleteTable leaves a null slot and does not shrink the count. Out-of-range indexes are
    // ignored.
    nit.DeleteTable(1);
    EXPECT_EQ(nit.GetTableCount(), 2);
    EXPECT_EQ(nit.GetTable(1), nullptr);
    nit.DeleteTable(5);
    nit.ClearTable(-1);

    TSDT sdt;
    EXPECT_EQ(sdt.Kind, 2);
    // Other streams are appended after the actual-stream sub-table 0 and use table_id 0x46.
    EXPECT_EQ(sdt.AddOtherTS(0x00AB), 1);
    EXPECT_EQ(sdt.GetTableName(1), "SDT - Other Transport Stream (TSID: 0x00AB)");
    EXPECT_EQ(sdt.Table(1)->TableId, 0x46);
    sdt.Clear();
    // For SDT, Clear drops the other-stream sub-tables and keeps only the actual one.
    EXPECT_EQ(sdt.GetTableCount(), 1);
    TPAT pat;
    EXPECT_EQ(pat.Kind, 3);
    EXPECT_EQ(pat.GetTableName(0), "PAT");
    TPMT pmt;
    EXPECT_EQ(pmt.Kind, 4);
    // PMT has no fixed sub-table; each programme is added with AddProgram.
    EXPECT_EQ(pmt.GetTableCount(), 0);
    EXPECT_EQ(pmt.AddProgram(0x0100, 0x0001), 0);
    EXPECT_EQ(pmt.GetTableName(0), "PMT (PID: 0x0100  ProgNo: 0x0001)");
    pmt.Clear();
    EXPECT_EQ(pmt.GetTableCount(), 0);
    TCAT cat;
    EXPECT_EQ(cat.Kind, 5);
    EXPECT_EQ(cat.GetTableName(0), "CAT");

    // The descriptor context reaches every sub-table, also those added later.
    TDescriptorContext shared;
    sdt.SetDescriptorContext(&shared);
    // The context set before is also handed to a sub-table added later.
    sdt.AddOtherTS(7);
    EXPECT_EQ(sdt.Table(0)->Context, &shared);
    EXPECT_EQ(sdt.Table(1)->Context, &shared);
    // nullptr switches every sub-table back to the family's own context.
    sdt.SetDescriptorContext(nullptr);
    EXPECT_EQ(sdt.Table(1)->Context, &sdt.DescriptorContext());
}

TEST(Builders, PatSectionRoundTrip)
{
    TPAT pat;
    pat.Clear();
    TPATTable* t = pat.Table(0);
    EXPECT_EQ(t->AddSection(), 0);
    EXPECT_EQ(t->LastSectionNo, 0);
    TPASection* s = t->Section(0);
    EXPECT_EQ(s->table_id, 0x00);
    s->section_syntax_indicator = 1;
    s->reserved = 3;
    s->table_id_extension = 0x0437;
    s->reserved2 = 3;
    s->version_number = 9;
    s->current_next_indicator = 1;
    // The second entry has PID 0x1FFF under reserved 7; the third has reserved 0 to show that
    // reserved bits round-trip.
    for (auto [prog, pid, res] : {std::tuple{0, 0x0010, 7}, {1, 0x1FFF, 7}, {2, 0x0101, 0}}) {
        auto e = std::make_unique<TProgramAssociationEntry>();
        e->program_number = static_cast<uint16_t>(prog);
        e->PID = static_cast<uint16_t>(pid);
        e->reserved = static_cast<uint8_t>(res);
        s->Entries.push_back(std::move(e));
    }
    // 5 bytes after section_length plus the 4-byte CRC give 9; each entry adds 4.
    s->section_length = 9 + 4 * 3;
    EXPECT_EQ(s->section_length, 21);
    TDynByteArray data;
    ASSERT_TRUE(s->GetData(data));
    // 21 + 3 header bytes + the leading byte = 25.
    ASSERT_EQ(data.size(), 25u);
    // The leading byte plus an 8-byte header put the entries at 9. Entry 1 spans 13 to 16, and its
    // PID bytes are (7 << 5 | 0x1F, 0xFF). Entry 2's bytes 19 and 20 are 0x01 and 0x01: reserved 0
    // and PID 0x0101.
    EXPECT_EQ(data[15], 0xFF); // reserved 7 and PID 0x1FFF
    EXPECT_EQ(data[16], 0xFF);
    EXPECT_EQ(data[19], 0x01);
    EXPECT_EQ(data[20], 0x01);
    std::vector<std::string> packets;
    auto back = RoundTrip(*t, *s, 0x0000, packets);
    ASSERT_EQ(packets.size(), 1u);
    // RoundTrip starts from counter 255, so the single packet has counter 0.
    EXPECT_EQ(GetContinuityCounter(packets[0]), 0);
    const TPASection* b = back->Section(0);
    EXPECT_EQ(b->version_number, 9);
    EXPECT_EQ(b->table_id_extension, 0x0437);
    ASSERT_EQ(b->Entries.size(), 3u);
    EXPECT_EQ(b->Entries[1]->PID, 0x1FFF);
    EXPECT_EQ(b->Entries[2]->reserved, 0);

    // Finding and copying entries.
    TPAT loaded;
    TRPageInfoArr pages;
    AddPage({0x0000, 0x00, 0x0437}, pages);
    pages[0]->Packets = packets;
    ASSERT_TRUE(loaded.LoadFromPages(pages));
    // FindPATEntry looks up by programme number, not by PID.
    EXPECT_EQ(FindPATEntry(&loaded, 2)->PID, 0x0101);
    EXPECT_EQ(FindPATEntry(&loaded, 3), nullptr);
    EXPECT_EQ(FindPATEntry(nullptr, 2), nullptr);
    std::unique_ptr<TProgramAssociationEntry> copy;
    EXPECT_FALSE(ClonePATEntry(nullptr, copy));
    // A failed clone leaves the target null.
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(ClonePATEntry(FindPATEntry(&loaded, 1), copy));
    EXPECT_EQ(copy->PID, 0x1FFF);
    EXPECT_EQ(copy->reserved, 7);

    // A full sub-table takes no further section.
    TPATTable full;
    // 24 sections (numbers 0 to 23) is the limit; a 25th is refused with -1.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(full.AddSection(), i);
    EXPECT_EQ(full.AddSection(), -1);
}

TEST(Builders, PmtSectionAndSharedPids)
{
    TPMT pmt;
    const int i = pmt.AddProgram(0x0100, 0x0001);
    TPMTTable* t = pmt.Table(i);
    ASSERT_EQ(t->AddSection(), 0);
    TPMSection* s = t->Section(0);
    s->section_syntax_indicator = 1;
    s->table_id_extension = 0x0001;
    s->reserved3 = 7;
    s->PCR_PID = 0x0101;
    s->reserved4 = 15;
    TDescriptorContext ctx;
    std::unique_ptr<TBasicDescriptor> d;
    // The return value is the number of bytes consumed: a 2-byte header plus 4 payload bytes.
    ASSERT_EQ(CreateDescriptor(ctx, d, Desc(0x09, {0x0B, 0x00, 0xE1, 0x23})), 6);
    s->Descriptors.push_back(std::move(d));
    s->program_info_length = 6;
    for (uint16_t pid : {0x0101, 0x0102}) {
        auto e = std::make_unique<TProgramMapEntry>();
        e->stream_type = 0x02;
        e->elementary_PID = pid;
        e->reserved = 7;
        e->reserved2 = 15;
        s->Entries.push_back(std::move(e));
    }
    // 5 bytes after section_length, PCR PID 2 and program_info_length 2 make the 9. Then 6
    // descriptor bytes, two 5-byte entries and the CRC.
    s->section_length = 9 + 6 + 10 + 4;
    EXPECT_EQ(s->section_length, 29);
    std::vector<std::string> packets;
    auto back = RoundTrip(*t, *s, 0x0100, packets, 0x0001);
    const TPMSection* b = back->Section(0);
    EXPECT_EQ(b->PCR_PID, 0x0101);
    EXPECT_EQ(b->program_info_length, 6);
    ASSERT_EQ(b->Descriptors.size(), 1u);
    EXPECT_EQ(b->Descriptors[0]->Tag, 0x09);
    ASSERT_EQ(b->Entries.size(), 2u);
    EXPECT_EQ(b->Entries[1]->elementary_PID, 0x0102);
    // The returned pointer is the entry object held by the decoded section.
    EXPECT_EQ(FindPMTEntryByPID(back.get(), 0x0102), b->Entries[1].get());
    EXPECT_EQ(FindPMTEntryByPID(back.get(), 0x0103), nullptr);
    TPMTTable empty;
    EXPECT_EQ(FindPMTEntryByPID(&empty, 0x0102), nullptr);
}

namespace {

TDynByteArray PmtSection(uint16_t prog, size_t esInfo, uint8_t fill)
{
    // PCR PID 0x0100 with no programme descriptors, then one stream (type 0x06, PID 0x0110) whose
    // ES info length is esInfo.
    TDynByteArray body = {0xE1, 0x00, 0xF0, 0x00, 0x06, 0xE1, 0x10, static_cast<uint8_t>(0xF0 | (esInfo >> 8)),
                          static_cast<uint8_t>(esInfo)};
    TDynByteArray descs;
    // Fills esInfo with 0x90 descriptors of at most 200 payload bytes. For example, esInfo 8 gives
    // one descriptor with 6 payload bytes, and 0 gives none. The section is then 9 + esInfo + 12
    // bytes.
    while (descs.size() + 2 <= esInfo) {
        const size_t n = std::min<size_t>(esInfo - descs.size() - 2, 200);
        const auto one = Desc(0x90, TDynByteArray(n, fill));
        descs.insert(descs.end(), one.begin(), one.end());
    }
    body.insert(body.end(), descs.begin(), descs.end());
    return MakeSection(0x02, prog, 1, 0, 0, body);
}

} // namespace

TEST(Builders, PmtProgrammesSharingPackets)
{
    // Programmes 1 and 2 complete in one packet on PID 0x0100.
    const auto a = PmtSection(1, 8, 0x11);
    const auto b = PmtSection(2, 10, 0x22);
    const auto shared = PackSections(0x0100, {a, b});
    // 29 + 31 bytes fit together in one packet.
    ASSERT_EQ(shared.size(), 1u);
    TRPageInfoArr pages;
    AddPage({0x0100, 0x02, 1}, pages);
    AddPage({0x0100, 0x02, 2}, pages);
    // A PMT page on a PID other than its programme's is accepted as well.
    AddPage({0x0010, 0x02, 3}, pages); // a PMT page on another PID is taken like any other
    pages[0]->Packets = shared;
    pages[1]->Packets = shared;
    pages[2]->Packets = PackSections(0x0010, {PmtSection(3, 0, 0)});
    TPMT pmt;
    ASSERT_TRUE(pmt.LoadFromPages(pages));
    ASSERT_EQ(pmt.GetTableCount(), 3);
    // Two programmes on PID 0x0100 set SharedPMTPID.
    EXPECT_TRUE(pmt.SharedPMTPID);
    EXPECT_EQ(pmt.GetTableName(1), "PMT (PID: 0x0100  ProgNo: 0x0002)");
    EXPECT_EQ(SectionOf(*pmt.Table(0)->GetSection(0)), a);
    EXPECT_EQ(SectionOf(*pmt.Table(1)->GetSection(0)), b);
    EXPECT_EQ(pmt.Table(1)->Ext, 2);
    EXPECT_EQ(pmt.Table(2)->PID, 0x0010);
    EXPECT_TRUE(HasDuplicatePID(&pmt));
    // A null family reports no duplicate.
    EXPECT_FALSE(HasDuplicatePID(nullptr));

    // Programme 2 continues into a packet where programme 3 starts at pointer_field 20: it decodes
    // when exactly 20 bytes are missing, and not when 19 or 21 are.
    for (int missing : {19, 20, 21}) {
        SCOPED_TRACE(missing);
        // First packet: pointer 0 and 183 bytes of programme 2; its section has 183 + missing bytes.
        const size_t total = 183 + static_cast<size_t>(missing);
        // ES info length total - 21 makes the section exactly total bytes. For example, missing 20
        // gives 203 bytes and esInfo 182.
        const auto two = PmtSection(2, total - 12 - 9, 0x33);
        ASSERT_EQ(two.size(), total);
        const auto three = PmtSection(3, 4, 0x44);
        std::string first = MakePacket(0x0200, true, 0, TDynByteArray(two.begin(), two.begin() + 183), 0);
        TDynByteArray rest(two.begin() + 183, two.end());
        while (rest.size() < 20) rest.push_back(0x55);
        rest.resize(20);
        rest.insert(rest.end(), three.begin(), three.end());
        std::string second = MakePacket(0x0200, true, 1, rest, 20);
        TPMTTable t;
        const bool ok = t.LoadFromStrings({first, second}, 2);
        EXPECT_EQ(ok, missing == 20);
        if (ok) {
            EXPECT_EQ(SectionOf(*t.GetSection(0)), two);
        }
        TPMTTable p3;
        // Programme 3 alone decodes from the second packet, since its pointer skips the 20 bytes.
        EXPECT_TRUE(p3.LoadFromStrings({second}, 3));
    }
}

namespace {

std::unique_ptr<TServiceDescriptionEntry> Service(uint16_t id, size_t nameLen)
{
    auto e = std::make_unique<TServiceDescriptionEntry>();
    e->service_id = id;
    e->reserved_future_use = 0x3F;
    // Bit 0 of the id sets EIT_schedule_flag and bit 1 sets free_CA_mode, so copies can be checked
    // field by field.
    e->EIT_schedule_flag = id & 1;
    e->EIT_present_following_flag = 1;
    e->running_status = 4;
    e->free_CA_mode = (id >> 1) & 1;
    TDescriptorContext ctx;
    std::unique_ptr<TBasicDescriptor> d;
    // A well-formed service descriptor of nameLen payload bytes: type, empty provider name, the name.
    TDynByteArray payload(nameLen, static_cast<uint8_t>('A' + id % 26));
    // The payload is service type 1, an empty provider name, then a name of nameLen - 3 letters.
    payload[0] = 0x01;
    payload[1] = 0x00;
    payload[2] = static_cast<uint8_t>(nameLen - 3);
    EXPECT_EQ(CreateDescriptor(ctx, d, Desc(0x48, payload)), static_cast<int>(nameLen) + 2);
    e->Descriptors.push_back(std::move(d));
    e->descriptors_loop_length = static_cast<uint16_t>(nameLen + 2);
    return e;
}

TSDEntryArr Services(size_t n, size_t nameLen)
{
    TSDEntryArr v;
    // Service ids run from 1 to n.
    for (size_t i = 0; i < n; ++i) v.push_back(Service(static_cast<uint16_t>(i + 1), nameLen));
    return v;
}

} // namespace

TEST(Builders, SdtPlanning)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes; // descriptors_loop_length + 5 per entry
        bool flag;
        bool ok;
        std::vector<std::array<int, 3>> plan; // LoopBytes, EntryCount, FirstEntry
    };
    // A section's loop takes at most 1009 bytes: 1009 + 12 fixed bytes = section_length 1021.
    // Hence 100 entries of 10 per section. An entry over 1009 fails the whole plan. No entries
    // give one empty section, or none when the flag is set.
    const std::vector<Case> cases = {
        {"300 entries of 10", std::vector<size_t>(300, 10), false, true, {{1000, 100, 0}, {1000, 100, 100}, {1000, 100, 200}}},
        {"1000 then 10", {1000, 10}, false, true, {{1000, 1, 0}, {10, 1, 1}}},
        {"1009 alone", {1009}, false, true, {{1009, 1, 0}}},
        {"1009 then 5", {1009, 5}, false, true, {{1009, 1, 0}, {5, 1, 1}}},
        {"1010 refused", {5, 1010}, false, false, {}},
        {"empty", {}, false, true, {{0, 0, 0}}},
        {"empty with flag", {}, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSDEntryArr entries;
        for (size_t sz : c.sizes) {
            auto e = std::make_unique<TServiceDescriptionEntry>();
            e->descriptors_loop_length = static_cast<uint16_t>(sz - 5);
            entries.push_back(std::move(e));
        }
        // The seeded element must not survive; the refused case expects an empty array.
        TSecInfoArr infos{TSecInfo{}};
        EXPECT_EQ(SplitServicesIntoSections(entries, c.flag, infos), c.ok);
        ASSERT_EQ(infos.size(), c.plan.size());
        for (size_t i = 0; i < infos.size(); ++i) {
            // Every plan entry carries the total number of sections and its own number.
            EXPECT_EQ(infos[i].SectionCount, static_cast<int>(c.plan.size()));
            EXPECT_EQ(infos[i].SectionNo, static_cast<int>(i));
            EXPECT_EQ(infos[i].LoopBytes, c.plan[i][0]);
            EXPECT_EQ(infos[i].EntryCount, c.plan[i][1]);
            EXPECT_EQ(infos[i].FirstEntry, c.plan[i][2]);
        }
    }
}

TEST(Builders, SdtSplitOverSectionsDecodesAgain)
{
    TSDSection templ;
    templ.table_id = 0x42;
    templ.section_syntax_indicator = 1;
    templ.reserved = 3;
    templ.table_id_extension = 0x0437;
    templ.reserved2 = 2;
    templ.version_number = 31;
    templ.current_next_indicator = 1;
    templ.original_network_id = 0x0085;
    templ.reserved_future_use = 0xFF;

    // An empty plan: one section of section_length 12; version 31 wraps to 0, reserved bits kept.
    TSecInfoArr infos;
    ASSERT_TRUE(SplitServicesIntoSections({}, false, infos));
    TDynByteArray bytes;
    BuildSDTSection(&templ, {}, infos[0], bytes);
    // section_length 12 + 3 header bytes + the leading byte = 16.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[3], 12);
    // The top two bits hold reserved2 = 2, version 0 follows, and current_next_indicator is 1.
    EXPECT_EQ(bytes[6], 0x80 | 0x01);
    // A null template yields empty output.
    BuildSDTSection(nullptr, {}, infos[0], bytes);
    EXPECT_TRUE(bytes.empty());

    // 60 services of 22 bytes: 45 fit a section, so two sections.
    const TSDEntryArr entries = Services(60, 17);
    ASSERT_TRUE(SplitServicesIntoSections(entries, true, infos));
    ASSERT_EQ(infos.size(), 2u);
    TSDT sdt;
    std::vector<std::string> packets;
    // PacketizeSection returns the last counter used, so the second section's packets continue
    // from the first's.
    uint8_t cc = 255;
    for (const auto& info : infos) {
        BuildSDTSection(&templ, entries, info, bytes);
        // 16 fixed bytes of an empty section plus the planned loop bytes.
        ASSERT_EQ(bytes.size(), static_cast<size_t>(info.LoopBytes) + 16);
        sdt.Table(0)->PID = 0x0011;
        cc = PacketizeSection(sdt.Table(0), bytes, cc, &packets);
    }
    EXPECT_EQ(templ.version_number, 31); // the template is not changed
    TRPageInfoArr pages;
    AddPage({0x0011, 0x42, 0x0437}, pages);
    pages[0]->Packets = packets;
    ASSERT_TRUE(sdt.LoadFromPages(pages));
    EXPECT_EQ(sdt.GetTableName(0), "SDT - Actual Transport Stream (TSID: 0x0437)");
    const TSDTTable* t = sdt.Table(0);
    ASSERT_EQ(t->GetSectionCount(), 2);
    size_t k = 0;
    for (int s = 0; s < 2; ++s) {
        const TSDSection* sec = t->Section(s);
        EXPECT_TRUE(sec->CRCValid);
        EXPECT_EQ(sec->version_number, 0);
        EXPECT_EQ(sec->section_number, s);
        EXPECT_EQ(sec->last_section_number, 1);
        EXPECT_EQ(sec->original_network_id, 0x0085);
        EXPECT_EQ(sec->reserved2, 2);
        for (const auto& e : sec->Entries) {
            // Entries come back in plan order across both sections; k follows that order.
            const auto& want = entries[k++];
            EXPECT_EQ(e->service_id, want->service_id);
            EXPECT_EQ(e->reserved_future_use, 0x3F);
            EXPECT_EQ(e->EIT_schedule_flag, want->EIT_schedule_flag);
            EXPECT_EQ(e->free_CA_mode, want->free_CA_mode);
            EXPECT_EQ(e->running_status, 4);
            EXPECT_EQ(e->descriptors_loop_length, 19);
            TDynByteArray a, b;
            ASSERT_TRUE(e->Descriptors[0]->GetData(a));
            ASSERT_TRUE(want->Descriptors[0]->GetData(b));
            EXPECT_EQ(a, b);
        }
    }
    EXPECT_EQ(k, entries.size());

    // A plan that does not match the entries' loop lengths builds nothing.
    TSecInfo wrong = infos[0];
    wrong.LoopBytes -= 1;
    BuildSDTSection(&templ, entries, wrong, bytes);
    EXPECT_TRUE(bytes.empty());

    // Copies of entries keep every field and copy the descriptors through the factory.
    TDescriptorContext ctx;
    std::unique_ptr<TServiceDescriptionEntry> copy;
    EXPECT_FALSE(CloneServiceEntry(ctx, nullptr, copy));
    ASSERT_TRUE(CloneServiceEntry(ctx, entries[3].get(), copy));
    EXPECT_EQ(copy->service_id, 4);
    EXPECT_EQ(copy->free_CA_mode, 0);
    EXPECT_EQ(copy->descriptors_loop_length, 19);
    ASSERT_TRUE(CloneServiceEntry(ctx, entries[3].get(), copy));
    EXPECT_EQ(copy->Descriptors.size(), 2u); // appended after what it held
}

TEST(Builders, SdtSectionsFromAddSectionAndFamilyPages)
{
    TSDTTable t(0x42);
    // Each AddSection renumbers last_section_number in every section already present.
    EXPECT_EQ(t.AddSection(0x42), 0);
    EXPECT_EQ(t.AddSection(0x42), 1);
    EXPECT_EQ(t.AddSection(0x42), 2);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(t.Section(s)->section_number, s);
        EXPECT_EQ(t.Section(s)->last_section_number, 2);
    }

    // Builds a page holding one section with one service for the given table_id and stream, on PID
    // 0x0011.
    auto sdtPage = [](uint8_t tid, uint16_t tsid, uint16_t service) {
        TSDEntryArr one;
        one.push_back(Service(service, 5));
        TSDSection templ;
        templ.table_id = tid;
        templ.table_id_extension = tsid;
        templ.section_syntax_indicator = 1;
        TSecInfoArr infos;
        SplitServicesIntoSections(one, false, infos);
        TDynByteArray bytes;
        BuildSDTSection(&templ, one, infos[0], bytes);
        auto page = std::make_unique<TRPageInfo>();
        page->PID = 0x0011;
        page->TID = tid;
        page->Ext = tsid;
        TSDTTable carrier(tid);
        carrier.PID = 0x0011;
        PacketizeSection(&carrier, bytes, 255, &page->Packets);
        return page;
    };
    TRPageInfoArr pages;
    pages.push_back(sdtPage(0x42, 0x0437, 1));
    pages.push_back(sdtPage(0x46, 0x0001, 2));
    pages.push_back(sdtPage(0x46, 0x0002, 3));
    TSDT sdt;
    ASSERT_TRUE(sdt.LoadFromPages(pages));
    ASSERT_EQ(sdt.GetTableCount(), 3);
    EXPECT_EQ(sdt.GetTableName(0), "SDT - Actual Transport Stream (TSID: 0x0437)");
    EXPECT_EQ(sdt.GetTableName(1), "SDT - Other Transport Stream (TSID: 0x0001)");
    EXPECT_EQ(sdt.GetTableName(2), "SDT - Other Transport Stream (TSID: 0x0002)");
    EXPECT_EQ(sdt.Table(2)->Section(0)->Entries[0]->service_id, 3);
    TRPageInfoArr onlyActual;
    onlyActual.push_back(sdtPage(0x42, 0x0437, 1));
    // Loading again replaces the family, so the other-stream sub-tables disappear.
    ASSERT_TRUE(sdt.LoadFromPages(onlyActual));
    EXPECT_EQ(sdt.GetTableCount(), 1);
    // Without an actual-stream page, sub-table 0 keeps what it held.
    ASSERT_TRUE(sdt.LoadFromPages({}));
    EXPECT_EQ(sdt.Table(0)->GetSectionCount(), 1);
}

TEST(Builders, NitSectionAndPageOrder)
{
    TNIT nit;
    TNITTable* t = nit.Table(0);
    ASSERT_EQ(t->AddSection(0x40), 0);
    TNISection* s = t->Section(0);
    s->section_syntax_indicator = 1;
    s->table_id_extension = 0x3001;
    s->reserved_future_use = 0xF;
    s->reserved_future_use2 = 0xF;
    TDescriptorContext ctx;
    std::unique_ptr<TBasicDescriptor> d;
    // The 6-byte name makes an 8-byte descriptor, matching network_descriptors_length 8.
    CreateDescriptor(ctx, d, Desc(0x40, Bytes("Netw.1")));
    s->Descriptors.push_back(std::move(d));
    s->network_descriptors_length = 8;
    auto e = std::make_unique<TTransportStreamEntry>();
    e->transport_stream_id = 0x4800;
    e->original_network_id = 0x013E;
    e->reserved_future_use = 0xF;
    // 8 bytes for descriptor 0x41 plus 4 for 0x90 give transport_descriptors_length 12.
    CreateDescriptor(ctx, d, Desc(0x41, {0x0D, 0x49, 0x01, 0x0D, 0x4A, 0x01}));
    e->Descriptors.push_back(std::move(d));
    CreateDescriptor(ctx, d, Desc(0x90, {1, 2}));
    e->Descriptors.push_back(std::move(d));
    e->transport_descriptors_length = 12;
    s->Entries.push_back(std::move(e));
    // 6 fixed entry bytes plus 12 descriptor bytes.
    s->transport_stream_loop_length = 18;
    // 5 bytes after section_length, two 2-byte length fields, 8 + 18 loop bytes and the CRC.
    s->section_length = 5 + 2 + 8 + 2 + 18 + 4;
    EXPECT_EQ(s->section_length, 39);
    std::vector<std::string> packets;
    auto back = RoundTrip(*t, *s, 0x0010, packets);
    const TNISection* b = back->Section(0);
    EXPECT_EQ(back->Ext, 0x3001);
    EXPECT_EQ(b->network_descriptors_length, 8);
    EXPECT_EQ(b->transport_stream_loop_length, 18);
    ASSERT_EQ(b->Entries.size(), 1u);
    EXPECT_EQ(b->Entries[0]->original_network_id, 0x013E);
    EXPECT_EQ(b->Entries[0]->Descriptors.size(), 2u);

    // Rewrites the shared section s with the table_id and network id, then recomputes the CRC
    // before serialising. Each call therefore changes s.
    auto page = [&](uint8_t tid, uint16_t nid) {
        auto p = std::make_unique<TRPageInfo>();
        p->PID = 0x0010;
        p->TID = tid;
        s->table_id = tid;
        s->table_id_extension = nid;
        s->UpdateCRC();
        TDynByteArray data;
        s->GetData(data);
        PacketizeSection(t, data, 255, &p->Packets);
        return p;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint16_t>> order;
        uint16_t actual, other;
    };
    // With actual pages on both sides of the other page, network 1 is taken; with both before it,
    // network 3. Without any NIT page the load still succeeds and both Ext values stay 0xFFFF.
    const std::vector<Case> cases = {
        {"actual, other, actual", {{0x40, 1}, {0x41, 2}, {0x40, 3}}, 1, 2},
        {"actual A, actual B, other", {{0x40, 1}, {0x40, 3}, {0x41, 2}}, 3, 2},
        {"no NIT page", {}, 0xFFFF, 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRPageInfoArr pages;
        for (auto [tid, nid] : c.order) pages.push_back(page(tid, nid));
        // An empty page is ignored by the NIT family.
        pages.push_back(std::make_unique<TRPageInfo>()); // not a NIT page
        TNIT f;
        ASSERT_TRUE(f.LoadFromPages(pages));
        EXPECT_EQ(f.Table(0)->Ext, c.actual);
        EXPECT_EQ(f.Table(1)->Ext, c.other);
    }
}

TEST(Builders, CatSectionAndPages)
{
    TCAT cat;
    TCATTable* t = cat.Table(0);
    ASSERT_EQ(t->AddSection(0x01), 0);
    TCASection* s = t->Section(0);
    s->section_syntax_indicator = 1;
    s->table_id_extension = 0xFFFF;
    TDescriptorContext ctx;
    for (uint8_t sys : {0x05, 0x18}) {
        std::unique_ptr<TBasicDescriptor> d;
        CreateDescriptor(ctx, d, Desc(0x09, {sys, 0x00, 0xE0, 0x20}));
        s->Descriptors.push_back(std::move(d));
    }
    // 5 bytes after section_length, two 6-byte CA descriptors and the CRC.
    s->section_length = 21;
    TDynByteArray data;
    ASSERT_TRUE(s->GetData(data));
    // 21 + 3 header bytes + the leading byte.
    EXPECT_EQ(data.size(), 25u);
    std::vector<std::string> packets;
    auto back = RoundTrip(*t, *s, 0x0001, packets);
    EXPECT_EQ(back->Ext, 0xFFFF);
    EXPECT_EQ(back->Section(0)->table_id_extension, 0xFFFF);
    EXPECT_EQ(back->Section(0)->Descriptors.size(), 2u);

    // Header bytes 3-4 other than 0xFFFF are kept by the section; the sub-table's Ext stays 0xFFFF.
    s->table_id_extension = 0x1234;
    RoundTrip(*t, *s, 0x0001, packets);
    TRPageInfoArr pages;
    AddPage({0x0001, 0x01, 0xFFFF}, pages);
    pages[0]->Packets = packets;
    AddPage({0x0001, 0x01, 0xFFFF}, pages);
    pages[1]->Packets = {std::string(10, 'x')}; // a second CAT page is not looked at
    TCAT loaded;
    ASSERT_TRUE(loaded.LoadFromPages(pages));
    EXPECT_EQ(loaded.Table(0)->Ext, 0xFFFF);
    EXPECT_EQ(loaded.Table(0)->Section(0)->table_id_extension, 0x1234);
}

TEST(FamilyBlock, StreamRoundTripAndDamagedBlocks)
{
    // An SDT family with the actual stream in two sections and one other stream.
    TSDT sdt;
    TRPageInfoArr pages;
    AddPage({0x0011, 0x42, 1}, pages);
    // The actual stream in two packed sections, then one other stream with version 3.
    pages[0]->Packets = PackSections(0x0011, {BigSection(0x42, 0, 1, 300, 1), BigSection(0x42, 1, 1, 20, 2)});
    AddPage({0x0011, 0x46, 9}, pages);
    pages[1]->Packets = SeparateSections(0x0011, {MakeSection(0x46, 9, 3, 0, 0, {0x00, 0x85, 0xFF})});
    ASSERT_TRUE(sdt.LoadFromPages(pages));
    ASSERT_EQ(sdt.GetTableCount(), 2);

    TMemoryStream block;
    ASSERT_TRUE(sdt.SaveToStream(&block));
    // The block starts with the sub-table count, 2, in four little-endian bytes.
    EXPECT_EQ(block.Data().substr(0, 4), std::string("\x02\x00\x00\x00", 4));
    block.SetPosition(0);
    TSDT back;
    ASSERT_TRUE(back.LoadFromStream(&block));
    ASSERT_EQ(back.GetTableCount(), 2);
    for (int i = 0; i < 2; ++i)
        for (int s = 0; s < sdt.Table(i)->GetSectionCount(); ++s)
            EXPECT_EQ(SectionOf(*back.Table(i)->GetSection(s)), SectionOf(*sdt.Table(i)->GetSection(s)));
    // A null stream returns true for both save and load.
    EXPECT_TRUE(back.SaveToStream(nullptr));
    EXPECT_TRUE(back.LoadFromStream(nullptr));

    // A built family streams its sections' absence: it comes back empty.
    TPAT built;
    // A section with no packets behind it is not carried in the block.
    built.Table(0)->AddSection();
    TMemoryStream b2;
    ASSERT_TRUE(built.SaveToStream(&b2));
    b2.SetPosition(0);
    TPAT builtBack;
    ASSERT_TRUE(builtBack.LoadFromStream(&b2));
    EXPECT_EQ(builtBack.Table(0)->GetSectionCount(), 0);

    // Every truncation of the block fails cleanly and leaves the family as it was.
    const std::string whole = block.Data();
    // Every cut up to 40 bytes is tried, then every 53rd byte.
    for (size_t cut = 0; cut < whole.size(); cut += (cut < 40 ? 1 : 53)) {
        SCOPED_TRACE(cut);
        TMemoryStream m(whole.substr(0, cut));
        EXPECT_FALSE(back.LoadFromStream(&m));
        // A failed load leaves the family exactly as the earlier load left it.
        EXPECT_EQ(back.GetTableCount(), 2);
        EXPECT_EQ(back.Table(0)->GetSectionCount(), 2);
    }
    // A count of -1 in the first four bytes is refused.
    TMemoryStream negative(std::string("\xFF\xFF\xFF\xFF", 4));
    EXPECT_FALSE(back.LoadFromStream(&negative));
    // A count of 0x40000000 with only 100 bytes behind it is refused.
    TMemoryStream huge(std::string("\x00\x00\x00\x40", 4) + std::string(100, '\0'));
    EXPECT_FALSE(back.LoadFromStream(&huge));
}

TEST(Builders, PatLoopNotAMultipleOfFourReadsIntoTheCrc)
{
    // Ten loop bytes: the third entry takes its last two bytes from the CRC; serialising gives the
    // received bytes back because the CRC is written last.
    const auto s = MakeSection(0x00, 0x0001, 0, 0, 0, {0x00, 0x00, 0xE0, 0x10, 0x00, 0x01, 0xE1, 0x00, 0x00, 0x02});
    TPATTable t;
    ASSERT_TRUE(t.LoadFromStrings(SeparateSections(0x0000, {s}), 0xFFFF));
    const TPASection* sec = t.Section(0);
    ASSERT_EQ(sec->Entries.size(), 3u);
    EXPECT_EQ(sec->Entries[2]->program_number, 2);
    // The third entry's PID is the low 13 bits of the first two CRC bytes.
    EXPECT_EQ(sec->Entries[2]->PID, ((s[s.size() - 4] & 0x1F) << 8) | s[s.size() - 3]);
    EXPECT_EQ(SectionOf(*sec), s);
}
