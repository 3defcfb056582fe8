// Packet and section header readers, the CRC, cutting sections into packets, and table pages.
#include "CoreHooks.h"
#include "DVB_Utils.h"
#include "DvbTestHelpers.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <random>

using namespace dvbtest;

namespace {

// A unit-start packet on PID 0x0100 whose first section header is given from the pointer target on.
std::string StartPacket(const TDynByteArray& section, int pointer = 0, int afLength = -1, uint16_t pid = 0x0100)
{
    // Fills the bytes the pointer skips with 0xAA, so the section header starts exactly at the
    // pointer target.
    TDynByteArray payload(static_cast<size_t>(pointer), 0xAA);
    payload.insert(payload.end(), section.begin(), section.end());
    // Continuity counter 3 is the value the header test expects back from every full-size packet.
    return MakePacket(pid, true, 3, payload, pointer, afLength);
}

// Header bytes of a section with the given section_length, extension and numbers.
TDynByteArray Head(uint8_t tid, int sl, uint16_t ext = 0x1234, uint8_t sn = 1, uint8_t lsn = 2)
{
    // The 12-bit length is split across two bytes under a 0xB0 flags nibble. For example, 1021
    // (0x3FD) gives 0xB3 and 0xFD, followed by the extension, a version byte and both section
    // numbers.
    return {tid, static_cast<uint8_t>(0xB0 | ((sl >> 8) & 0x0F)), static_cast<uint8_t>(sl & 0xFF),
            static_cast<uint8_t>(ext >> 8), static_cast<uint8_t>(ext), 0xC3, sn, lsn};
}

} // namespace

TEST(PacketHeader, RoutinesOnOrdinaryAndOddPackets)
{
    // Marks rows whose section-number, length and count readers are not compared.
    constexpr int kAny = -100; // not checked
    struct Case {
        const char* name;
        std::string packet;
        bool pusi;
        // Expected results of the readers; -1 means the reader finds nothing.
        int af, ptr, skip, start, sn, lsn, len, count;
    };
    std::string noSync = StartPacket(Head(0x42, 100));
    // Replacing the 0x47 sync byte makes every section reader give -1, while the header fields
    // still read 0.
    noSync[0] = 0x46;
    std::string afOnly = MakePacket(0x0100, true, 3, {}, 0, 20);
    // Adaptation control 0x20 with counter 3 means the adaptation field has no payload after it.
    afOnly[3] = static_cast<char>(0x20 | 3); // adaptation field only, no payload
    // start is 4 header bytes + 1 pointer byte + skip + 1; for example, 17 with an adaptation
    // field of 10 (af 11). count follows from 3 + section_length bytes: 183 fit after a zero
    // pointer, then 184 per packet. So 180 fits one packet, 181 spills into two, and 1021 (1024
    // bytes) needs 6. With pointer 178 only 5 bytes remain, enough for the length but not for the
    // section numbers.
    const std::vector<Case> cases = {
        {"187 bytes", StartPacket(Head(0x42, 100)).substr(0, 187), false, -1, -1, -1, -1, -1, -1, -1, -1},
        {"189 bytes", StartPacket(Head(0x42, 100)) + "x", false, -1, -1, -1, -1, -1, -1, -1, -1},
        {"empty", "", false, -1, -1, -1, -1, -1, -1, -1, -1},
        {"plain start", StartPacket(Head(0x42, 100)), true, 0, 0, 0, 6, 1, 2, 100, 1},
        {"no sync byte", noSync, false, 0, 0, 0, -1, -1, -1, -1, -1},
        {"adaptation only", afOnly, true, 21, 0, 21, 27, kAny, kAny, kAny, kAny},
        {"adaptation field 10", StartPacket(Head(0x42, 100), 0, 10), true, 11, 0, 11, 17, 1, 2, 100, 1},
        {"pointer 178", StartPacket(Head(0x42, 100), 178), true, 0, 178, 178, 184, -1, -1, 100, 2},
        {"pointer 182", StartPacket(Head(0x42, 100), 182), true, 0, 182, 182, 188, -1, -1, -1, -1},
        {"pointer 183", StartPacket(Head(0x42, 100), 183), true, 0, 183, 183, -1, -1, -1, -1, -1},
        {"pointer 255", StartPacket(Head(0x42, 100), 255), true, 0, 255, 255, -1, -1, -1, -1, -1},
        {"adaptation past the end", MakePacket(0x0100, true, 3, Head(0x42, 100), 0, 200), true, 201, 0, 201, -1, -1,
         -1, -1, -1},
        {"section_length 1021", StartPacket(Head(0x42, 1021)), true, 0, 0, 0, 6, 1, 2, 1021, 6},
        {"section_length 1022", StartPacket(Head(0x42, 1022)), true, 0, 0, 0, 6, 1, 2, -1, -1},
        {"section_length 180 fits", StartPacket(Head(0x42, 180)), true, 0, 0, 0, 6, 1, 2, 180, 1},
        {"section_length 181 spills", StartPacket(Head(0x42, 181)), true, 0, 0, 0, 6, 1, 2, 181, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPUSI(c.packet, 0xFFFF), c.pusi);
        EXPECT_EQ(GetAdaptationFieldSize(c.packet), c.af);
        EXPECT_EQ(GetPointerField(c.packet), c.ptr);
        EXPECT_EQ(GetPayloadSkip(c.packet), c.skip);
        EXPECT_EQ(GetSectionStartIdx(c.packet, 0xFFFF), c.start);
        if (c.sn != kAny) {
            EXPECT_EQ(GetSectionNumber(c.packet, 0xFFFF), c.sn);
            EXPECT_EQ(GetLastSectionNumber(c.packet, 0xFFFF), c.lsn);
            EXPECT_EQ(GetSectionLength(c.packet, 0xFFFF), c.len);
            EXPECT_EQ(GetSectionPacketCount(c.packet, 0xFFFF), c.count);
        }
        // A packet that is not exactly 188 bytes gives 255 instead of a counter.
        EXPECT_EQ(GetContinuityCounter(c.packet), c.packet.size() == 188 ? 3 : 255);
    }
}

TEST(PacketHeader, PidFilterAndTableExtension)
{
    const std::string sdt = StartPacket(Head(0x42, 100, 0x0437), 0, -1, 0x0011);
    EXPECT_TRUE(IsPUSI(sdt, 0x0011));
    EXPECT_FALSE(IsPUSI(sdt, 0x0010));
    EXPECT_TRUE(IsSectionOf(sdt, 0x0011, 0x42, 0xFFFF));
    EXPECT_FALSE(IsSectionOf(sdt, 0x0011, 0x46, 0xFFFF));
    EXPECT_EQ(GetSDTTransportStreamId(sdt), 0x0437);
    // The first argument selects a table kind; 2 yields the SDT transport_stream_id, 1 yields
    // 0xFFFF for this packet.
    EXPECT_EQ(GetTableExtension(2, sdt, 0xFFFF), 0x0437);
    EXPECT_EQ(GetTableExtension(1, sdt, 0xFFFF), 0xFFFF);
    EXPECT_EQ(GetSectionExtension(sdt, 0xFFFF), 0x0437);
    // A PMT section carried on the SDT PID is of the SDT kind by its PID.
    const std::string pmtOnSdt = StartPacket(Head(0x02, 30, 1), 0, -1, 0x0011);
    EXPECT_EQ(GetTableExtension(4, pmtOnSdt, 0xFFFF), 0xFFFF);
    const std::string pmt = StartPacket(Head(0x02, 30, 7), 0, -1, 0x0200);
    // Kind 4 on a PMT PID returns the programme number; kind 5 returns none.
    EXPECT_EQ(GetTableExtension(4, pmt, 0xFFFF), 7);
    EXPECT_EQ(GetTableExtension(5, pmt, 0xFFFF), 0xFFFF);
}

TEST(PacketHeader, SearchingSharedPmtPackets)
{
    // Programme 1 (section_length 23) followed by programme 2 in one packet.
    TDynByteArray two = Head(0x02, 23, 1, 0, 0);
    // section_length 23 means 26 bytes in all, so padding to 26 makes the second section follow at
    // once.
    two.resize(26, 0x11);
    TDynByteArray second = Head(0x02, 23, 2, 0, 0);
    two.insert(two.end(), second.begin(), second.end());
    const std::string p = StartPacket(two);
    EXPECT_EQ(GetSectionStartIdx(p, 1), 6);
    // 32 = 6 + 26, the start of the second section.
    EXPECT_EQ(GetSectionStartIdx(p, 2), 32);
    EXPECT_EQ(GetSectionStartIdx(p, 3), -1);
    EXPECT_TRUE(IsSectionOf(p, 0x0100, 0x02, 2));
    EXPECT_FALSE(IsSectionOf(p, 0x0100, 0x02, 3));
    EXPECT_EQ(GetSectionExtension(p, 2), 2);
    // Searching by extension is for PMT sections only: another table gives none after the plain
    // debug message; a PMT packet without the programme gives none silently.
    std::vector<std::string> boxes;
    CoreHooks::Hooks().ShowPlainMessage = [&](const std::string& text) { boxes.push_back(text); };
    const std::string sdt = StartPacket(Head(0x42, 23, 2));
    EXPECT_EQ(GetSectionStartIdx(sdt, 2), -1);
    EXPECT_EQ(boxes, std::vector<std::string>{"DEBUG: DVB_Utils.GetSectionStartIdx -> Unhandled case!"});
    EXPECT_EQ(GetSectionStartIdx(sdt, 0xFFFF), 6);
    // Repeats the absent-programme search to show it adds no box.
    EXPECT_EQ(GetSectionStartIdx(p, 3), -1);
    // A walk over section lengths that run to the end of the packet stops there.
    TDynByteArray loop = Head(0x02, 0, 9, 0, 0);
    const std::string zero = StartPacket(loop);
    // A zero length would keep the walk in place; it must end at the packet end with -1 and no
    // box.
    EXPECT_EQ(GetSectionStartIdx(zero, 1), -1);
    EXPECT_EQ(boxes.size(), 1u);
    CoreHooks::ResetHooks();
}

TEST(Crc32, KnownValuesAndTheFastPathAgree)
{
    const std::string check = "123456789";
    const auto* b = reinterpret_cast<const uint8_t*>(check.data());
    // The length argument is the last index, so 8 covers all nine characters; 0x0376E6E7 is the
    // standard CRC-32/MPEG-2 check value.
    EXPECT_EQ(Crc32Mpeg2(b, 8, 0xFFFFFFFFu), 0x0376E6E7u);
    EXPECT_EQ(Crc32Mpeg2Bytewise(b, 8, 0xFFFFFFFFu), 0x0376E6E7u);
    // -1 covers no bytes, so the start value comes back unchanged.
    EXPECT_EQ(Crc32Mpeg2(b, -1, 0x12345678u), 0x12345678u);
    // A whole section including its CRC gives remainder 0.
    const TDynByteArray s = MakeSection(0x00, 1, 0, 0, 0, {0, 1, 0xE1, 0});
    // Running the CRC over the section together with its stored CRC leaves remainder 0, the check
    // a decoder can use.
    EXPECT_EQ(Crc32Mpeg2(s, static_cast<int>(s.size()) - 1, 0xFFFFFFFFu), 0u);
    // A fixed seed makes the random data the same on every run.
    std::mt19937 rng(7);
    // Lengths on both sides of multiples of 8, plus 0, 183 and 1024, so that both routines must
    // agree on every tail size.
    for (int len : {0, 1, 7, 8, 9, 15, 16, 17, 24, 31, 183, 1024}) {
        std::vector<uint8_t> data(static_cast<size_t>(len));
        for (auto& x : data) x = static_cast<uint8_t>(rng());
        for (uint32_t start : {0xFFFFFFFFu, 0u, 0xDEADBEEFu})
            EXPECT_EQ(Crc32Mpeg2(data.data(), len - 1, start), Crc32Mpeg2Bytewise(data.data(), len - 1, start)) << len;
    }
}

namespace {

// A minimal sub-table: only its PID and header values are used by the packetizer test.
class TPlainTable : public TBasicTable {
public:
    TPlainTable() : TBasicTable(0x42) {}

protected:
    std::unique_ptr<TBasicSection> NewSection() const override { return nullptr; }
};

} // namespace

TEST(Packetize, CountsFillAndCounters)
{
    TPlainTable t;
    t.PID = 0x0123;
    struct Case {
        size_t bytes;
        uint8_t cc;
        std::vector<int> counters;
        uint8_t result;
    };
    const std::vector<Case> cases = {
        {184, 3, {4}, 4},      {185, 3, {4, 5}, 5},        {368, 14, {15, 0}, 0},
        {369, 255, {0, 1, 2}, 2}, {0, 9, {}, 9},         {1, 15, {0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TDynByteArray bytes(c.bytes);
        // A position-based byte pattern makes any shifted or misplaced byte show up.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
        std::vector<std::string> list{"already there"};
        EXPECT_EQ(PacketizeSection(&t, bytes, c.cc, &list), c.result);
        ASSERT_EQ(list.size(), 1 + c.counters.size());
        for (size_t j = 0; j < c.counters.size(); ++j) {
            const std::string& p = list[1 + j];
            ASSERT_EQ(p.size(), 188u);
            EXPECT_EQ(static_cast<uint8_t>(p[0]), 0x47);
            // 0x41 is the unit-start flag 0x40 plus PID high bits 0x01; only the first packet
            // carries the flag.
            EXPECT_EQ(static_cast<uint8_t>(p[1]), j == 0 ? 0x41 : 0x01);
            EXPECT_EQ(static_cast<uint8_t>(p[2]), 0x23);
            // 0x10 marks payload only, with the counter in the low nibble.
            EXPECT_EQ(static_cast<uint8_t>(p[3]), 0x10 | c.counters[j]);
            for (size_t i = 0; i < 184; ++i) {
                const size_t at = j * 184 + i;
                // Bytes past the section are filled with 0xFF.
                EXPECT_EQ(static_cast<uint8_t>(p[4 + i]), at < c.bytes ? bytes[at] : 0xFF) << at;
            }
        }
    }
    // Priority and scrambling come from the sub-table's header values; nothing without a table or list.
    t.Header.TransportPriority = 1;
    t.Header.ScramblingControl = 2;
    std::vector<std::string> list;
    PacketizeSection(&t, TDynByteArray(10, 1), 0, &list);
    ASSERT_EQ(list.size(), 1u);
    // 0x61 adds priority bit 0x20 to 0x41.
    EXPECT_EQ(static_cast<uint8_t>(list[0][1]), 0x61);
    // Scrambling value 2 sits in the top two bits as 0x80.
    EXPECT_EQ(static_cast<uint8_t>(list[0][3]), 0x80 | 0x10 | 1);
    // Without a table or a list nothing is added and the counter comes back as given.
    EXPECT_EQ(PacketizeSection(nullptr, TDynByteArray(10, 1), 5, &list), 5);
    EXPECT_EQ(PacketizeSection(&t, TDynByteArray(10, 1), 5, nullptr), 5);
}

TEST(Pages, FlagsFindAddDelete)
{
    TRPageInfo page;
    EXPECT_EQ(page.PID, 0xFFFF);
    EXPECT_EQ(page.TID, 0xFF);
    EXPECT_EQ(page.Ext, 0xFFFF);
    // With no section count set, the flag is ignored.
    page.SetSectionPresent(0, true);
    EXPECT_FALSE(page.Complete);
    EXPECT_FALSE(page.IsSectionPresent(0));
    page.SetSectionCount(2);
    page.SetSectionPresent(0, true);
    EXPECT_FALSE(page.Complete);
    page.SetSectionPresent(1, true);
    EXPECT_TRUE(page.Complete);
    // Raising the count does not recompute Complete; the next SetSectionPresent does.
    page.SetSectionCount(3);
    EXPECT_TRUE(page.Complete); // until the next flag is set
    EXPECT_FALSE(page.IsSectionPresent(2));
    // Index 5 lies outside the three sections, but the call still recomputes Complete, which is
    // false because section 2 is missing.
    page.SetSectionPresent(5, true);
    EXPECT_FALSE(page.Complete);
    EXPECT_FALSE(page.IsSectionPresent(-1));

    TRPageInfoArr pages;
    int index = 7;
    // A failed search sets index to -1.
    EXPECT_FALSE(FindPage(pages, 0, 0, 0, index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(DeletePage(pages, -1), -1);
    EXPECT_EQ(AddPage({0x0011, 0x42, 1}, pages), 0);
    EXPECT_EQ(AddPage({0x0011, 0x46, 2}, pages), 1);
    // AddPage accepts a duplicate and returns its new index.
    EXPECT_EQ(AddPage({0x0011, 0x42, 1}, pages), 2);
    pages[2]->SectionCount = 9;
    EXPECT_TRUE(FindPage(pages, 0x0011, 0x42, 1, index));
    // FindPage returns the first match in order.
    EXPECT_EQ(index, 0);
    // DeletePage returns the new page count; the later duplicate moves to index 1 and keeps its
    // SectionCount of 9.
    EXPECT_EQ(DeletePage(pages, 0), 2);
    EXPECT_TRUE(FindPage(pages, 0x0011, 0x42, 1, index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(pages[1]->SectionCount, 9);
    // An index past the end returns -1; -1 removes the last page, leaving 0x46 in front.
    EXPECT_EQ(DeletePage(pages, 2), -1);
    EXPECT_EQ(DeletePage(pages, -1), 1);
    EXPECT_EQ(pages[0]->TID, 0x46);
}

TEST(Pages, StreamFormAndDamagedRecords)
{
    TRPageInfo page;
    page.PID = 0x0100;
    page.TID = 0x02;
    page.Ext = 0x0007;
    page.SetSectionCount(2);
    page.SetSectionPresent(0, true);
    page.Packets = {std::string(188, 'a'), std::string(188, 'b'), std::string(188, 'c')};
    TMemoryStream s;
    ASSERT_TRUE(page.SaveToStream(&s));
    // 19 fixed bytes, 2 flag bytes, and for each of the 3 packets a 4-byte length plus 188 bytes.
    ASSERT_EQ(s.Size(), 19 + 2 + 3 * 192);
    const std::string& d = s.Data();
    EXPECT_EQ(d.substr(0, 7), std::string("\x00\x01\x02\x00\x07\x00\x00", 7));
    // Section count at 7 and flag count at 11, both as 32-bit little-endian values.
    EXPECT_EQ(d.substr(7, 8), std::string("\x02\x00\x00\x00\x02\x00\x00\x00", 8));
    EXPECT_EQ(d.substr(15, 2), std::string("\x01\x00", 2));
    // Packet count at 17, then each packet's 32-bit length from 21 on (188 = 0xBC).
    EXPECT_EQ(d.substr(17, 8), std::string("\x03\x00\x00\x00\xBC\x00\x00\x00", 8));

    s.SetPosition(0);
    TRPageInfo back;
    ASSERT_TRUE(back.LoadFromStream(&s));
    EXPECT_EQ(back.PID, 0x0100);
    EXPECT_EQ(back.TID, 0x02);
    EXPECT_EQ(back.Ext, 7);
    EXPECT_FALSE(back.Complete);
    EXPECT_EQ(back.SectionCount, 2);
    EXPECT_EQ(back.Present, (std::vector<bool>{true, false}));
    EXPECT_EQ(back.Packets, page.Packets);
    // A null stream returns true and reads or writes nothing.
    EXPECT_TRUE(page.SaveToStream(nullptr));
    EXPECT_TRUE(back.LoadFromStream(nullptr));

    // Every cut of the record, and counts that claim more than the bytes left, fail cleanly and leave
    // the page as it was.
    const std::string whole = s.Data();
    // Writes v as a 32-bit little-endian value at offset at in a copy of the record.
    auto patched = [&](size_t at, uint32_t v) {
        std::string x = whole;
        for (int i = 0; i < 4; ++i) x[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        return x;
    };
    std::vector<std::pair<std::string, std::string>> damaged = {
        {"flag count negative", patched(11, 0xFFFFFFFFu)},
        {"flag count huge", patched(11, 0x7FFFFFFFu)},
        {"packet count negative", patched(17, 0x80000000u)},
        {"packet count huge", patched(17, 0x10000000u)},
        {"packet length huge", patched(21, 0xFFFFFFF0u)},
    };
    // Cuts at every byte through 29, then at every 97th, so every fixed field and several packet
    // bodies are cut.
    for (size_t cut = 0; cut < whole.size(); cut += (cut < 30 ? 1 : 97))
        damaged.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut)});
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        TMemoryStream m(bytes);
        TRPageInfo p;
        p.PID = 0x1234;
        EXPECT_FALSE(p.LoadFromStream(&m));
        // The unchanged PID and empty packet list show a failed load leaves the page as it was.
        EXPECT_EQ(p.PID, 0x1234);
        EXPECT_TRUE(p.Packets.empty());
    }
}
