// Table pages from a sample's packets: complete and incomplete pages, the analysis log lines, the
// filter check, repetitions, sections that share a packet, and real captures against an independent
// section reassembly.
#include "CoreHooks.h"
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "EmulatorStreamer.h"
#include "Remux_Utils.h"
#include "SampleClass.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

// A long-form section from table_id on with a correct CRC.
std::string Section(uint8_t tid, uint16_t ext, uint8_t sn, uint8_t lsn, const std::string& body, uint8_t version = 1)
{
    std::string s;
    // section_length counts every byte after the length field: ext (2), the version byte,
    // section_number, last_section_number (5 in all), the body and the 4-byte CRC. An empty body
    // gives 9, and the whole section is always len + 3 bytes.
    const size_t len = 5 + body.size() + 4;
    s += static_cast<char>(tid);
    // 0xB0 sets section_syntax_indicator and the two reserved bits. The low nibble takes bits 8-11
    // of the 12-bit length.
    s += static_cast<char>(0xB0 | ((len >> 8) & 0x0F));
    s += static_cast<char>(len & 0xFF);
    s += static_cast<char>(ext >> 8);
    s += static_cast<char>(ext & 0xFF);
    // 0xC1 sets the two reserved bits and current_next_indicator; the version sits masked to 5
    // bits in bits 1-5. The default version 1 gives 0xC3.
    s += static_cast<char>(0xC1 | ((version & 0x1F) << 1));
    s += static_cast<char>(sn);
    s += static_cast<char>(lsn);
    s += body;
    // The CRC is computed over everything built so far, with the same size-minus-one argument that
    // ReassembleSections uses when it checks a whole section against 0.
    const uint32_t crc = Crc32Mpeg2(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()) - 1, 0xFFFFFFFF);
    // The CRC is appended most significant byte first.
    for (int k = 3; k >= 0; --k) s += static_cast<char>((crc >> (8 * k)) & 0xFF);
    return s;
}

// Sections back to back in packets of the PID (pointer_field in every packet where a section starts),
// counters from cc on.
std::vector<std::string> Packetize(uint16_t pid, const std::vector<std::string>& sections, uint8_t& cc)
{
    // The sections are joined into one byte stream, and each start offset is kept so the
    // pointer_field of each packet can be derived from it.
    std::string stream;
    std::vector<size_t> starts;
    for (const auto& s : sections) {
        starts.push_back(stream.size());
        stream += s;
    }
    std::vector<std::string> out;
    size_t pos = 0;
    size_t nextStart = 0;
    while (pos < stream.size()) {
        // The packet starts as all 0xFF, so whatever the last section leaves unused becomes
        // stuffing.
        std::string p(188, '\xFF');
        p[0] = 0x47;
        // The top 5 PID bits go into byte 1 and the low 8 into byte 2.
        p[1] = static_cast<char>((pid >> 8) & 0x1F);
        p[2] = static_cast<char>(pid & 0xFF);
        // 0x10 means payload only. The counter is the low nibble of cc, and cc advances once per
        // packet through the caller's reference, so consecutive calls continue one counter
        // sequence.
        p[3] = static_cast<char>(0x10 | (cc++ & 0x0F));
        size_t room = 184;
        size_t o = 4;
        while (nextStart < starts.size() && starts[nextStart] < pos) ++nextStart;
        // Starts already behind pos are skipped first. If the next start falls within the 183
        // payload bytes after a pointer byte, the packet gets payload_unit_start and a pointer to
        // that start only; later sections in the same packet simply follow. Example: with sections
        // of 256 and 46 bytes, packet 1 has pointer 0 and carries 183 bytes. Packet 2 has pos 183
        // and the start at 256, so its pointer is 73.
        if (nextStart < starts.size() && starts[nextStart] < pos + 183) {
            p[1] = static_cast<char>(p[1] | 0x40);
            p[4] = static_cast<char>(starts[nextStart] - pos);
            o = 5;
            room = 183;
        }
        // The last packet takes only what is left, and the rest stays 0xFF.
        const size_t take = std::min(room, stream.size() - pos);
        p.replace(o, take, stream, pos, take);
        pos += take;
        out.push_back(p);
    }
    return out;
}

std::string PatBody(std::initializer_list<std::pair<uint16_t, uint16_t>> programs)
{
    std::string b;
    // Each programme is 4 bytes: program_number, then the 13-bit PID under three reserved bits.
    // For example, {1, 0x100} gives 00 01 E1 00.
    for (const auto& [prog, pid] : programs) {
        b += static_cast<char>(prog >> 8);
        b += static_cast<char>(prog & 0xFF);
        b += static_cast<char>(0xE0 | (pid >> 8));
        b += static_cast<char>(pid & 0xFF);
    }
    return b;
}

// A PMT body with enough elementary streams to span the given number of bytes.
std::string PmtBody(size_t bytes)
{
    std::string b = {'\xE1', '\x00', '\xF0', '\x00'}; // PCR PID 0x100, no program info
    // Each stream_type 0x02 entry adds 5 bytes with PIDs counting up from 0x101, so the body is
    // the largest 4 + 5k not above bytes. PmtBody(450) gives 449 bytes, a 461-byte section, and
    // packets of 183 + 184 + 94 bytes, which is why pmt3 has three packets.
    for (uint16_t pid = 0x101; b.size() + 5 <= bytes; ++pid) {
        b += '\x02';
        b += static_cast<char>(0xE0 | (pid >> 8));
        b += static_cast<char>(pid & 0xFF);
        b += '\xF0';
        b += '\x00';
    }
    return b;
}

// An SDT body with service loops of no descriptors.
std::string SdtBody(int services)
{
    std::string b = {'\x00', '\x01', '\xFF'}; // original_network_id 1, reserved
    // Each service is 5 bytes: service_id s, 0xFC for reserved bits with both EIT flags clear,
    // then 0x80 0x00, which sets the top three bits to 100 with a zero descriptors_loop_length.
    // The body is 3 + 5 × services bytes.
    for (int s = 0; s < services; ++s) {
        b += static_cast<char>(s >> 8);
        b += static_cast<char>(s & 0xFF);
        b += '\xFC';
        b += '\x80';
        b += '\x00';
    }
    return b;
}

std::string NitBody(int streams)
{
    std::string b = {'\xF0', '\x00'};
    // After a zero network_descriptors_length, transport_stream_loop_length is 6 per stream. Each
    // entry holds transport_stream_id s, original_network_id 1 and no descriptors, so the body is
    // 4 + 6 × streams bytes.
    const size_t loop = static_cast<size_t>(streams) * 6;
    b += static_cast<char>(0xF0 | (loop >> 8));
    b += static_cast<char>(loop & 0xFF);
    for (int s = 0; s < streams; ++s) {
        b += static_cast<char>(s >> 8);
        b += static_cast<char>(s & 0xFF);
        b += '\x00';
        b += '\x01';
        b += '\xF0';
        b += '\x00';
    }
    return b;
}

TTSPacketList ListOf(const std::vector<std::string>& packets)
{
    TTSPacketList list;
    // Each string is one 188-byte packet; the list is given its start address.
    for (const auto& p : packets) list.Add(reinterpret_cast<const uint8_t*>(p.data()));
    return list;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// SetUp routes plain messages into Messages so tests can check that nothing popped up. The hook's
// lambda captures this, so TearDown resets the hooks before the fixture goes away. Both steps
// clear the global AnalysisLog so that no test sees another's lines.
class TablePages : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnalysisLog.clear();
        CoreHooks::Hooks().ShowPlainMessage = [this](const std::string& t) { Messages.push_back(t); };
    }
    void TearDown() override
    {
        CoreHooks::ResetHooks();
        AnalysisLog.clear();
    }
    std::vector<std::string> Messages;
};

} // namespace

TEST_F(TablePages, MissingAndIncompleteTablesGiveTheirLogLines)
{
    uint8_t cc = 0;
    std::vector<std::string> pat = Packetize(0x0000, {Section(0x00, 0x0001, 0, 0, PatBody({{1, 0x100}}))}, cc);
    // The PMT counters start at 5, so dropping the middle packet leaves a jump from 5 to 7.
    cc = 5;
    std::vector<std::string> pmt3 = Packetize(0x0100, {Section(0x02, 0x0001, 0, 0, PmtBody(450))}, cc);
    ASSERT_EQ(pmt3.size(), 3u);
    // The section is now missing its middle 184 bytes, while its first packet still announces the
    // full length.
    std::vector<std::string> pmtCut = {pmt3[0], pmt3[2]};
    cc = 0;
    // last_section_number is 1 but only section 0 is sent, so the NIT other is incomplete.
    std::vector<std::string> nitOther = Packetize(0x0010, {Section(0x41, 0x0022, 0, 1, NitBody(3))}, cc);

    struct TCase {
        const char* Name;
        std::vector<std::string> Packets;
        uint16_t PID;
        uint16_t Ext;
        uint8_t TID;
        bool Result;
        size_t Pages;
        std::vector<std::string> Log;
    };
    // With Ext 0xFFFF the log line names no ID; a given Ext appears in the line as four hex
    // digits. A missing CAT or SDT of other streams returns true with no log line, while a missing
    // PAT, SDT or PMT logs an error and a missing NIT logs a warning.
    const std::vector<TCase> cases = {
        {"PAT in one packet", pat, 0x0000, 0xFFFF, 0x00, true, 1, {}},
        {"no PAT", pmt3, 0x0000, 0xFFFF, 0x00, false, 0, {"Fehler: Tabelle PAT Section nicht vorhanden"}},
        {"no NIT", pat, 0x0010, 0xFFFF, 0x40, false, 0, {"Warnung: Tabelle NIT Section - Actual Network nicht vorhanden"}},
        {"no SDT of other streams", pat, 0x0011, 0xFFFF, 0x46, true, 0, {}},
        {"no CAT", pat, 0x0001, 0xFFFF, 0x01, true, 0, {}},
        {"no SDT", pat, 0x0011, 0xFFFF, 0x42, false, 0, {"Fehler: Tabelle SDT Section - Actual Transport Stream nicht vorhanden"}},
        {"no SDT of stream 0x1234", pat, 0x0011, 0x1234, 0x42, false, 0, {"Fehler: Tabelle SDT Section - Actual Transport Stream ID 0x1234 nicht vorhanden"}},
        {"no NIT 0x00AB", pat, 0x0010, 0x00AB, 0x40, false, 0, {"Warnung: Tabelle NIT Section - Actual Network ID 0x00AB nicht vorhanden"}},
        {"no PMT of programme 0x1A", pat, 0x01F0, 0x001A, 0x02, false, 0,
         {"Fehler: Tabelle PMT Section ID 0x001A (PID 0x01F0) nicht vorhanden"}},
        {"PMT of three packets", pmt3, 0x0100, 0x0001, 0x02, true, 1, {}},
        {"PMT without its second packet", pmtCut, 0x0100, 0x0001, 0x02, false, 0,
         {"Fehler: Nicht genügend RPages zum Lesen der PMT Section "}},
        {"NIT of another network, one of two sections", nitOther, 0x0010, 0xFFFF, 0x41, false, 0,
         {"Warnung: Nicht genügend RPages zum Lesen der NIT Section - Other Network ID 0x0022"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        AnalysisLog.clear();
        TRPageInfoArr pages;
        // Each case starts from an empty page array and a cleared log.
        EXPECT_EQ(CollectTablePages(ListOf(c.Packets), pages, c.PID, c.Ext, c.TID), c.Result);
        EXPECT_EQ(pages.size(), c.Pages);
        // Any page that is returned must be complete, even in the failing cases.
        for (const auto& p : pages) EXPECT_TRUE(p->AllSectionsPresent());
        EXPECT_EQ(AnalysisLog, c.Log);
    }
    // None of these cases raised a plain message; all of their findings went only to AnalysisLog.
    EXPECT_TRUE(Messages.empty());
    // The collected pages decode.
    TRPageInfoArr pages;
    ASSERT_TRUE(CollectTablePages(ListOf(pmt3), pages, 0x0100, 0x0001, 0x02));
    // The page keeps the raw packets of the table in stream order.
    EXPECT_EQ(pages[0]->Packets, pmt3);
    TPMT family;
    EXPECT_TRUE(family.LoadFromPages(pages));
}

TEST_F(TablePages, UnsupportedFiltersAreRefusedWithTheirMessage)
{
    uint8_t cc = 0;
    // The PAT is put on PID 0x0005, one of the PIDs that filtering refuses.
    const TTSPacketList list = ListOf(Packetize(0x0005, {Section(0x00, 1, 0, 0, PatBody({{1, 0x100}}))}, cc));
    struct TCase {
        uint16_t PID;
        uint8_t TID;
        bool Supported;
    };
    // By these cases, PIDs 0x0002, 0x000F, 0x0015 and 0x001F are refused, while 0x0014 and 0x0020
    // are accepted. On PID 0x0100, table ids 0x04 and 0x4E are refused while 0x03, 0x46, 0x7E and
    // 0x7F are accepted. PID 0x0012 with a BAT id is refused.
    for (const TCase& c : {TCase {0x0005, 0x00, false}, TCase {0x0002, 0x02, false}, TCase {0x000F, 0x02, false},
                           TCase {0x0015, 0x02, false}, TCase {0x001F, 0x02, false}, TCase {0x0014, 0x02, true},
                           TCase {0x0020, 0x02, true}, TCase {0x0100, 0x04, false}, TCase {0x0100, 0x4E, false},
                           TCase {0x0100, 0x7E, true}, TCase {0x0100, 0x7F, true}, TCase {0x0100, 0x46, true},
                           TCase {0x0100, 0x03, true}, TCase {0x0012, 0x4A, false}}) {
        // The trace value packs PID and table id; for example, 0x0005 with 0x00 shows as 1280.
        SCOPED_TRACE(c.PID * 256 + c.TID);
        Messages.clear();
        EXPECT_EQ(IsTableFilterSupported(c.PID, c.TID), c.Supported);
        if (c.Supported) {
            EXPECT_TRUE(Messages.empty());
        } else {
            ASSERT_EQ(Messages.size(), 1u);
            // The refusal message prints the PID as four hex digits, for example 0005.
            EXPECT_EQ(Messages[0], DFormat("Filtering RPages PID %4.4x not implemented!", c.PID));
        }
    }
    Messages.clear();
    TRPageInfoArr pages;
    // The page added beforehand shows that a refused collect leaves the existing pages untouched,
    // adds no packets and logs nothing.
    AddPage({0x0005, 0x00, 0x0001}, pages);
    EXPECT_FALSE(CollectTablePages(list, pages, 0x0005, 0xFFFF, 0x00));
    EXPECT_EQ(Messages, std::vector<std::string> {"Filtering RPages PID 0005 not implemented!"});
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0]->Packets.empty());
    EXPECT_TRUE(AnalysisLog.empty());
}

TEST_F(TablePages, SdtOfOtherStreamsCollectsEveryStreamInAnyOrder)
{
    uint8_t cc = 0;
    std::vector<std::string> packets;
    // Stream 0x0B: section 1 before section 0; stream 0x0A whole; stream 0x0C twice, the second complete.
    Append(packets, Packetize(0x0011, {Section(0x46, 0x000B, 1, 1, SdtBody(3))}, cc));
    // Sub-table 0x0B's section 1 came first; sections must be gathered whatever their order.
    Append(packets, Packetize(0x0011, {Section(0x46, 0x000A, 0, 0, SdtBody(2))}, cc));
    // An SDT actual on the same PID must be passed over while collecting table id 0x46.
    Append(packets, Packetize(0x0011, {Section(0x42, 0x0001, 0, 0, SdtBody(1))}, cc));
    // SdtBody(50) makes a 265-byte section, so this section 0 spans two packets.
    Append(packets, Packetize(0x0011, {Section(0x46, 0x000B, 0, 1, SdtBody(50))}, cc));
    // SdtBody(60) makes a 315-byte section over two packets; cc still advances for the dropped
    // one, so the next packet's counter jumps.
    std::vector<std::string> big = Packetize(0x0011, {Section(0x46, 0x000C, 0, 0, SdtBody(60))}, cc);
    ASSERT_GE(big.size(), 2u);
    packets.push_back(big[0]); // its continuation is lost
    Append(packets, Packetize(0x0011, {Section(0x46, 0x000C, 0, 0, SdtBody(60))}, cc));
    TRPageInfoArr pages;
    EXPECT_TRUE(CollectTablePages(ListOf(packets), pages, 0x0011, 0xFFFF, 0x46));
    // There is one page per extension 0x0A, 0x0B and 0x0C; the cut repetition of 0x0C adds none.
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& p : pages) EXPECT_TRUE(p->AllSectionsPresent()) << p->Ext;
    EXPECT_TRUE(AnalysisLog.empty());
    TSDT sdt;
    ASSERT_TRUE(sdt.LoadFromPages(pages));
    std::map<uint16_t, int> sections;
    // Only table id 0x46 tables are counted, by extension, skipping whatever else the family
    // holds.
    for (int i = 0; i < sdt.GetTableCount(); ++i)
        if (sdt.GetTable(i)->TableId == 0x46) sections[sdt.GetTable(i)->Ext] = sdt.GetTable(i)->GetSectionCount();
    EXPECT_EQ(sections, (std::map<uint16_t, int> {{0x0A, 1}, {0x0B, 2}, {0x0C, 1}}));
}

TEST_F(TablePages, ACutRepetitionGivesWayToALaterWholeOne)
{
    // The first PMT lacks its middle packet; the next repetition arrives whole. The cut one must
    // neither consume the whole one nor leave its packets in the page.
    uint8_t cc = 0;
    std::vector<std::string> first = Packetize(0x0100, {Section(0x02, 0x0001, 0, 0, PmtBody(450))}, cc);
    // cc carries on from the first copy, so the counters run straight through both repetitions.
    std::vector<std::string> second = Packetize(0x0100, {Section(0x02, 0x0001, 0, 0, PmtBody(450))}, cc);
    // Dropping first[1] leaves a counter gap and a section short of 184 bytes.
    std::vector<std::string> packets = {first[0], first[2]};
    Append(packets, second);
    TRPageInfoArr pages;
    EXPECT_TRUE(CollectTablePages(ListOf(packets), pages, 0x0100, 0x0001, 0x02));
    ASSERT_EQ(pages.size(), 1u);
    // The page holds exactly the three packets of the whole repetition and none of the cut one.
    EXPECT_EQ(pages[0]->Packets, second);
    TPMT pmt;
    EXPECT_TRUE(pmt.LoadFromPages(pages));
    EXPECT_TRUE(AnalysisLog.empty());
}

TEST_F(TablePages, SectionsThatShareAPacketAreAllFound)
{
    // NIT sections 0 and 1 back to back: the packet that ends section 0 starts section 1. A sample of
    // a few seconds often holds the NIT once, so there is no later repetition to fall back on.
    uint8_t cc = 0;
    // The sections are 256 and 46 bytes, 302 in all. Packet 2 has pointer 73: the last 73 bytes of
    // section 0 come first, then all of section 1.
    std::vector<std::string> packets =
        Packetize(0x0010, {Section(0x40, 0x0007, 0, 1, NitBody(40)), Section(0x40, 0x0007, 1, 1, NitBody(5))}, cc);
    ASSERT_EQ(packets.size(), 2u);
    TRPageInfoArr pages;
    EXPECT_TRUE(CollectTablePages(ListOf(packets), pages, 0x0010, 0xFFFF, 0x40));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0]->AllSectionsPresent());
    TNIT nit;
    ASSERT_TRUE(nit.LoadFromPages(pages));
    int found = 0;
    for (int t = 0; t < nit.GetTableCount(); ++t) {
        TBasicTable* table = nit.GetTable(t);
        // Skipping other table ids and empty placeholders leaves exactly one NIT actual table.
        if (table->TableId != 0x40 || table->GetSectionCount() == 0) continue;
        ++found;
        EXPECT_EQ(table->Ext, 0x0007);
        EXPECT_EQ(table->GetSectionCount(), 2);
        // The test expects Decode to report 0 for the whole two-section table.
        EXPECT_EQ(table->Decode(), 0);
    }
    EXPECT_EQ(found, 1);
}

TEST_F(TablePages, SectionsPackedBehindAnotherInOnePacketAreFound)
{
    // Several sections back to back in one packet: the pointer_field names only the first, the others
    // follow it. The wanted table sits behind one of another table (or another sub-table).
    const std::string pat = Section(0x00, 0x0012, 0, 0, PatBody({{1, 0x100}}));
    // An empty body gives a 12-byte CAT section.
    const std::string cat = Section(0x01, 0xFFFF, 0, 0, "");
    const std::string pmt1 = Section(0x02, 0x0001, 0, 0, PmtBody(20));
    const std::string pmt2 = Section(0x02, 0x0002, 0, 0, PmtBody(30));
    struct TCase {
        const char* Name;
        uint16_t PID;
        std::vector<std::string> Sections;
        uint8_t TID;
        uint16_t Ext;
        uint16_t FoundExt;
        int SectionCount;
        size_t Packets; // of the packed stream
    };
    // Packets is derived from the section sizes. PAT 16 + CAT 12 + PMT 31 fits in one packet,
    // while the BAT 16 + SDT 215 needs two. In the last case the sections start at 0, 25, 41 and
    // 231; section 2 therefore opens packet 2 at pointer 48.
    const std::vector<TCase> cases = {
        {"NIT actual behind NIT other", 0x0010, {Section(0x41, 0x0022, 0, 0, NitBody(2)), Section(0x40, 0x0007, 0, 0, NitBody(3))},
         0x40, 0xFFFF, 0x0007, 1, 1},
        {"PMT behind PAT and CAT on one PID", 0x0100, {pat, cat, pmt1}, 0x02, 0xFFFF, 0x0001, 1, 1},
        {"PMT of programme 2 behind an SDT", 0x0100, {pmt1, Section(0x42, 0x0001, 0, 0, SdtBody(1)), pmt2}, 0x02, 0x0002, 0x0002, 1, 1},
        {"SDT behind a BAT, running on into the next packet", 0x0011,
         {Section(0x4A, 0x0101, 0, 0, std::string("\xF0\x00\xF0\x00", 4)), Section(0x42, 0x0003, 0, 0, SdtBody(40))}, 0x42, 0xFFFF,
         0x0003, 1, 2},
        {"three sections of one NIT in one packet", 0x0010,
         {Section(0x40, 0x0007, 0, 2, NitBody(1)), Section(0x40, 0x0007, 1, 2, NitBody(2)), Section(0x40, 0x0007, 2, 2, NitBody(3))},
         0x40, 0xFFFF, 0x0007, 3, 1},
        {"section 1 behind section 0 and a BAT, section 2 at the next pointer", 0x0011,
         {Section(0x42, 0x0004, 0, 2, SdtBody(2)), Section(0x4A, 0x0101, 0, 0, std::string("\xF0\x00\xF0\x00", 4)),
          Section(0x42, 0x0004, 1, 2, SdtBody(35)), Section(0x42, 0x0004, 2, 2, SdtBody(1))},
         0x42, 0xFFFF, 0x0004, 3, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        AnalysisLog.clear();
        // The counters start at 3 here, with no significance beyond being fixed.
        uint8_t cc = 3;
        const std::vector<std::string> packets = Packetize(c.PID, c.Sections, cc);
        ASSERT_EQ(packets.size(), c.Packets);
        TRPageInfoArr pages;
        EXPECT_TRUE(CollectTablePages(ListOf(packets), pages, c.PID, c.Ext, c.TID));
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0]->Ext, c.FoundExt);
        EXPECT_TRUE(pages[0]->AllSectionsPresent());
        EXPECT_TRUE(AnalysisLog.empty());
        // The family decodes every section whole, with its CRC intact.
        std::unique_ptr<TSITable> family;
        // The family is chosen by table id: PMT, NIT, or else SDT.
        if (c.TID == 0x02) family = std::make_unique<TPMT>();
        else if (c.TID == 0x40) family = std::make_unique<TNIT>();
        else family = std::make_unique<TSDT>();
        EXPECT_TRUE(family->LoadFromPages(pages));
        int tables = 0;
        for (int t = 0; t < family->GetTableCount(); ++t) {
            const TBasicTable* table = family->GetTable(t);
            // Null entries and empty placeholders are skipped, so tables counts only real
            // sub-tables.
            if (!table || table->GetSectionCount() == 0) continue;
            ++tables;
            EXPECT_EQ(table->Ext, c.FoundExt);
            ASSERT_EQ(table->GetSectionCount(), c.SectionCount);
            for (int k = 0; k < c.SectionCount; ++k) {
                ASSERT_NE(table->GetSection(k), nullptr) << k;
                EXPECT_EQ(table->GetSection(k)->table_id, c.TID);
                EXPECT_TRUE(table->GetSection(k)->CRCValid) << k;
            }
        }
        EXPECT_EQ(tables, 1);
    }
    // No section routine was asked for a PMT in a packet that starts with another table.
    EXPECT_TRUE(Messages.empty());
}

TEST_F(TablePages, APackedCaptureGivesItsPMTAndNITOnTheSharedPID)
{
    // tables/test-005 carries every table on PID 0x00C8, packed: its first packet holds the PAT, the
    // CAT, the PMT, a transport stream description and the start of the NIT actual.
    QZ_REQUIRE_TS_DATA(dir);
    // The file must be whole 188-byte packets; each one is added to the list in place.
    const std::string ts = qztest::ReadFileBytes(dir + "/tables/test-005.pack.ts");
    ASSERT_EQ(ts.size() % 188, 0u);
    TTSPacketList list;
    for (size_t i = 0; i < ts.size(); i += 188) list.Add(reinterpret_cast<const uint8_t*>(ts.data() + i));

    TRPageInfoArr pmtPages;
    // The PMT sits on the shared PID 0x00C8 among other tables, and only one sub-table, extension
    // 0x0456, is expected.
    ASSERT_TRUE(CollectTablePagesOf(list, pmtPages, 0x00C8, 0xFFFF, 0x02));
    ASSERT_EQ(pmtPages.size(), 1u);
    EXPECT_EQ(pmtPages[0]->Ext, 0x0456);
    TPMT pmt;
    ASSERT_TRUE(pmt.LoadFromPages(pmtPages));
    ASSERT_EQ(pmt.GetTableCount(), 1);
    const auto* pms = dynamic_cast<const TPMSection*>(pmt.GetTable(0)->GetSection(0));
    ASSERT_NE(pms, nullptr);
    EXPECT_TRUE(pms->CRCValid);
    EXPECT_EQ(pms->PCR_PID, 0x1234);
    ASSERT_EQ(pms->Entries.size(), 1u);
    EXPECT_EQ(pms->Entries[0]->stream_type, 0x12);
    EXPECT_EQ(pms->Entries[0]->elementary_PID, 0x0567);

    // The NIT actual (behind the description table) and the NIT other (at the next pointer).
    TRPageInfoArr nitPages;
    // Both calls append to the same array, so it ends with one page for the NIT actual and one for
    // the NIT other.
    ASSERT_TRUE(CollectTablePagesOf(list, nitPages, 0x00C8, 0xFFFF, 0x40));
    ASSERT_TRUE(CollectTablePagesOf(list, nitPages, 0x00C8, 0xFFFF, 0x41));
    ASSERT_EQ(nitPages.size(), 2u);
    // Before loading, the NIT pages are relabelled with PID 0x0010 so the NIT family receives them
    // as if from that PID.
    for (auto& p : nitPages) p->PID = 0x0010;
    TNIT nit;
    ASSERT_TRUE(nit.LoadFromPages(nitPages));
    std::map<uint8_t, std::vector<uint16_t>> streams;
    for (int t = 0; t < nit.GetTableCount(); ++t) {
        const TBasicTable* table = nit.GetTable(t);
        if (!table || table->GetSectionCount() == 0) continue;
        EXPECT_EQ(table->Ext, 0x4589);
        const auto* ns = dynamic_cast<const TNISection*>(table->GetSection(0));
        ASSERT_NE(ns, nullptr);
        EXPECT_TRUE(ns->CRCValid);
        for (const auto& e : ns->Entries) streams[table->TableId].push_back(e->transport_stream_id);
    }
    // The NIT actual lists exactly these two transport streams; the NIT other is checked only for
    // presence.
    ASSERT_EQ(streams.count(0x40), 1u);
    EXPECT_EQ(streams[0x40], (std::vector<uint16_t> {0x0014, 0x1234}));
    EXPECT_EQ(streams.count(0x41), 1u);
    EXPECT_TRUE(Messages.empty());
}

namespace {

// Sections found directly in a packet sequence, the first whole one with a good CRC per
// (PID, table_id, extension, section_number).
using TSectionKey = std::tuple<uint16_t, uint8_t, uint16_t, uint8_t>;

std::map<TSectionKey, TDynByteArray> ReassembleSections(const TTSPacketList& packets, const std::vector<uint16_t>& pids)
{
    // emplace keeps the first entry of a key, so later repetitions never replace it.
    std::map<TSectionKey, TDynByteArray> found;
    // Buf holds the bytes of a section still in progress and Need its full length, with 0 meaning
    // none pending. LastCC is -1 until the PID's first packet.
    struct TState {
        TDynByteArray Buf;
        size_t Need = 0;
        int LastCC = -1;
    };
    std::map<uint16_t, TState> state;
    // State exists only for the listed PIDs, and packets of any other PID are skipped.
    for (uint16_t pid : pids) state[pid];
    auto emitSection = [&](uint16_t pid, const uint8_t* s, size_t n) {
        // A section shorter than 12 bytes cannot hold the long header and the CRC, and short-form
        // sections are ignored.
        if (n < 12 || (s[1] & 0x80) == 0) return;
        // A whole section including its own CRC must check to 0 to be kept.
        if (Crc32Mpeg2(s, static_cast<int>(n) - 1, 0xFFFFFFFF) != 0) return;
        // The key is the extension from bytes 3-4 and section_number from byte 6.
        found.emplace(TSectionKey {pid, s[0], static_cast<uint16_t>((s[3] << 8) | s[4]), s[6]}, TDynByteArray(s, s + n));
    };
    for (int i = 0; i < packets.Count(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(packets[i].data());
        const uint16_t pid = static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
        auto it = state.find(pid);
        if (it == state.end()) continue;
        TState& st = it->second;
        // Adaptation field control 0 or 2 means no payload. With 3, the payload follows the
        // adaptation field, whose length is in byte 4.
        const int afc = (p[3] >> 4) & 3;
        const int cc = p[3] & 0x0F;
        if (afc == 0 || afc == 2) continue;
        size_t o = afc == 3 ? 5u + p[4] : 4u;
        // An adaptation field that fills the packet leaves no payload.
        if (o >= 188) continue;
        // A packet is contiguous only if its counter is one more, mod 16, than the last: 15 then 0
        // is contiguous. The PID's first packet, or a repeated counter, is not.
        const bool contiguous = st.LastCC >= 0 && cc == (st.LastCC + 1) % 16;
        st.LastCC = cc;
        // feed appends continuation bytes to a pending section and drops that section on any break
        // in the counters. Once Need bytes are in, it emits exactly Need bytes, so trailing
        // stuffing is ignored.
        auto feed = [&](size_t from, size_t to) {
            if (st.Need == 0) return;
            if (!contiguous) {
                st.Need = 0;
                st.Buf.clear();
                return;
            }
            st.Buf.insert(st.Buf.end(), p + from, p + to);
            if (st.Buf.size() >= st.Need) {
                emitSection(pid, st.Buf.data(), st.Need);
                st.Need = 0;
                st.Buf.clear();
            }
        };
        // Without payload_unit_start, the whole payload continues the pending section.
        if ((p[1] & 0x40) == 0) {
            feed(o, 188);
            continue;
        }
        // The bytes between the pointer byte and pos end the pending section; a pointer beyond the
        // packet makes the packet unusable.
        const size_t ptr = p[o];
        size_t pos = o + 1 + ptr;
        if (pos > 188) continue;
        feed(o + 1, pos);
        // Whatever is still pending is dropped, because a new section starts here.
        st.Need = 0;
        st.Buf.clear();
        // Sections packed back to back are read until stuffing 0xFF or until fewer than 3 bytes
        // remain for a header.
        while (pos + 3 <= 188 && p[pos] != 0xFF) {
            // The total is section_length plus the 3 bytes before it; for example, section_length
            // 0x0FD gives 256.
            const size_t total = (((p[pos + 1] & 0x0F) << 8) | p[pos + 2]) + 3u;
            if (pos + total <= 188) {
                emitSection(pid, p + pos, total);
                pos += total;
                continue;
            }
            // A section that runs past this packet becomes the pending one, to be finished by the
            // next packets.
            st.Buf.assign(p + pos, p + 188);
            st.Need = total;
            break;
        }
    }
    return found;
}

} // namespace

TEST_F(TablePages, RealCapturesGiveTheTablesOfTheFileItself)
{
    QZ_REQUIRE_TS_DATA(dir);
    int compared = 0;
    for (const char* name : {"dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts", "dvbt_france_nit_lcn_sdt46_test-184.ts",
                             "dvbs_astra_nit_bat_cat_pmt_ca_test-011.ts", "cat_4ca_pat_eit_test-030.ts",
                             "dvbs_mediaset_sdt20_ca_test-018.ts"}) {
        SCOPED_TRACE(name);
        const std::string ts = qztest::ReadFileBytes(dir + "/" + name);
        ASSERT_FALSE(ts.empty());
        // The file as the device would have sent it, once through.
        EmulatorStreamer streamer;
        TBuffer datagrams;
        // The file is sent in whole 1428-byte steps (7 × 188), rounded down: a 1,000,000-byte file
        // gives 700 datagrams.
        const int64_t count = static_cast<int64_t>(ts.size() / 1428);
        for (int64_t n = 0; n < count; ++n) datagrams.Add(streamer.DatagramOf(ts, n));
        TTSSample sample;
        sample.SetData(std::move(datagrams));
        sample.Analyse(false);
        ASSERT_GT(sample.Packets.Count(), 0);

        AnalysisLog.clear();
        TRPageInfoArr pages;
        TPAT pat;
        ASSERT_TRUE(CollectTablePages(sample.Packets, pages, 0x0000, 0xFFFF, 0x00));
        ASSERT_TRUE(pat.LoadFromPages(pages));
        // The reference covers the PAT, CAT, NIT and SDT PIDs plus every PMT PID that the PAT
        // names.
        std::vector<uint16_t> pids = {0x0000, 0x0001, 0x0010, 0x0011};
        std::vector<std::pair<uint16_t, uint16_t>> pmts;
        // Programme number 0 is skipped, since it gives the network PID rather than a PMT.
        for (int t = 0; t < pat.GetTableCount(); ++t)
            for (int s = 0; s < pat.Table(t)->GetSectionCount(); ++s)
                for (const auto& e : pat.Table(t)->Section(s)->Entries)
                    if (e->program_number != 0) {
                        pmts.emplace_back(e->PID, e->program_number);
                        pids.push_back(e->PID);
                    }
        const auto reference = ReassembleSections(sample.Packets, pids);
        // True when the stream holds every section of a sub-table of the table.
        auto has = [&](uint16_t pid, uint8_t tid, uint16_t ext) {
            // The has check accepts any extension when ext is 0xFFFF. A sub-table counts as whole
            // when sections 0 up to its last_section_number, byte 7 of the stored section, are all
            // in the reference.
            for (const auto& [k, v] : reference) {
                if (std::get<0>(k) != pid || std::get<1>(k) != tid || (ext != 0xFFFF && std::get<2>(k) != ext)) continue;
                bool all = true;
                for (int s = 0; s <= v[7] && all; ++s)
                    all = reference.count({pid, tid, std::get<2>(k), static_cast<uint8_t>(s)}) > 0;
                if (all) return true;
            }
            return false;
        };
        // Every table the file holds is found whole; a table it lacks is logged.
        struct TWanted {
            uint16_t PID;
            uint8_t TID;
            uint16_t Ext;
        };
        // The wanted tables are the CAT, NIT actual and SDT actual under any extension, plus one
        // PMT per programme, keyed by programme number.
        std::vector<TWanted> wanted = {{0x0001, 0x01, 0xFFFF}, {0x0010, 0x40, 0xFFFF}, {0x0011, 0x42, 0xFFFF}};
        for (const auto& [pid, prog] : pmts) wanted.push_back({pid, 0x02, prog});
        int wholePMTs = 0;
        for (const TWanted& w : wanted) {
            SCOPED_TRACE(w.PID * 256 + w.TID);
            const size_t logBefore = AnalysisLog.size();
            // The pages accumulate in the same array as the PAT pages, so every family loads from
            // one shared set.
            const bool ok = CollectTablePages(sample.Packets, pages, w.PID, w.Ext, w.TID);
            if (has(w.PID, w.TID, w.Ext)) {
                wholePMTs += w.TID == 0x02 ? 1 : 0;
                EXPECT_TRUE(ok);
                EXPECT_EQ(AnalysisLog.size(), logBefore);
            } else if (w.TID != 0x01) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(AnalysisLog.size(), logBefore + 1);
            }
        }
        TPMT pmt;
        TSDT sdt;
        TNIT nit;
        TCAT cat;
        std::vector<TSITable*> families = {&pat, &pmt, &sdt, &nit, &cat};
        // Every family is given the same page array, and the load results are not checked here.
        for (TSITable* f : families) f->LoadFromPages(pages);
        // Every decoded section is the one found directly in the stream, byte for byte.
        for (TSITable* f : families)
            for (int t = 0; t < f->GetTableCount(); ++t) {
                const TBasicTable* table = f->GetTable(t);
                if (table->GetSectionCount() == 0) continue; // a family's empty place holder
                EXPECT_EQ(const_cast<TBasicTable*>(table)->Decode(), 0) << table->PID << "/" << int(table->TableId) << "/" << table->Ext << " sections " << table->GetSectionCount();
                for (int s = 0; s < table->GetSectionCount(); ++s) {
                    TDynByteArray bytes;
                    table->GetSectionData(s, bytes);
                    // The lookup uses the section's index as its section_number.
                    const auto it = reference.find({table->PID, table->TableId, table->Ext, static_cast<uint8_t>(s)});
                    ASSERT_NE(it, reference.end()) << table->PID << "/" << int(table->TableId) << "/" << table->Ext;
                    EXPECT_TRUE(bytes == it->second);
                    ++compared;
                }
            }
        // There must be exactly one PMT table for each PMT found whole in the stream.
        EXPECT_EQ(pmt.GetTableCount(), wholePMTs);
    }
    // At least 11 sections must be compared across the files, so the test cannot pass without
    // comparing anything.
    EXPECT_GT(compared, 10);
}
