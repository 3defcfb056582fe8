// Malformed input: every case fails cleanly (the sub-table ends empty), reads stay inside the data
// (the sanitizer build checks that), and no message box is shown beyond the factory's length texts,
// which go to the receiver installed.
#include "CoreHooks.h"
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "DvbTestHelpers.h"

#include <functional>
#include <gtest/gtest.h>

using namespace dvbtest;

namespace {

// A section with a section_length field that does not match its bytes (CRC over what is there).
TDynByteArray WithLength(TDynByteArray s, int sl)
{
    // Keeps the high nibble of byte 1 and replaces only the 12-bit section_length, so the flags
    // survive. For example, 400 (0x190) puts 0x1 in the low nibble of byte 1 and 0x90 in byte 2.
    s[1] = static_cast<uint8_t>((s[1] & 0xF0) | ((sl >> 8) & 0x0F));
    s[2] = static_cast<uint8_t>(sl);
    // The length argument is the index of the last byte covered, as in the CRC test where 8 covers
    // nine characters. So size-5 covers everything but the four CRC bytes, and the CRC stays valid
    // while only the length field lies.
    const uint32_t crc = Crc32Mpeg2(s.data(), static_cast<int>(s.size()) - 5, 0xFFFFFFFFu);
    // Stores the CRC big-endian in the last four bytes.
    for (int i = 0; i < 4; ++i) s[s.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return s;
}

// Each case is run from scratch: table builds a fresh sub-table so no state carries from one case
// to the next.
struct Case {
    const char* name;
    std::function<std::unique_ptr<TBasicTable>()> table;
    std::vector<std::string> packets;
    // Table extension passed to LoadFromStrings and set on the decode table. The PMT cases set it
    // to 1 to match the programme number their sections carry; the others keep 0xFFFF.
    uint16_t ext = 0xFFFF;
};

std::unique_ptr<TBasicTable> Pat() { return std::make_unique<TPATTable>(); }
std::unique_ptr<TBasicTable> Pmt() { return std::make_unique<TPMTTable>(); }
std::unique_ptr<TBasicTable> Sdt() { return std::make_unique<TSDTTable>(0x42); }
std::unique_ptr<TBasicTable> Nit() { return std::make_unique<TNITTable>(0x40); }
std::unique_ptr<TBasicTable> Cat() { return std::make_unique<TCATTable>(); }

std::vector<std::string> One(uint16_t pid, const TDynByteArray& section) { return SeparateSections(pid, {section}); }

std::vector<Case> Cases()
{
    // A well-formed one-entry PAT section. The cases below cut it, patch it or wrap it in broken
    // packets.
    const auto pat = MakeSection(0x00, 1, 0, 0, 0, {0x00, 0x01, 0xE1, 0x00});
    const auto patPackets = One(0x0000, pat);
    std::vector<Case> c;
    // Cutting to 100 bytes leaves a packet shorter than the 188 the readers require.
    c.push_back({"short packet", Pat, {patPackets[0].substr(0, 100)}});
    c.push_back({"empty string", Pat, {std::string()}});
    c.push_back({"oversized packet", Pat, {patPackets[0] + "xyz"}});
    // 183 already gives a start index of -1 in the header test, because no section header can
    // follow.
    c.push_back({"pointer field 183", Pat, {MakePacket(0, true, 0, pat, 183)}});
    c.push_back({"pointer field 255", Pat, {MakePacket(0, true, 0, pat, 255)}});
    // The pointer lands on zero bytes near the packet end, so any header read there would run past
    // the packet.
    c.push_back({"pointer field into the last bytes", Pat, {MakePacket(0, true, 0, TDynByteArray(180, 0) , 180)}});
    // An adaptation field of 250 cannot fit in a 188-byte packet.
    c.push_back({"adaptation field past the end", Pat, {MakePacket(0, true, 0, pat, 0, 250)}});
    // The payload_unit_start flag is off, so there is no section start to begin from.
    c.push_back({"continuation without start", Pat, {MakePacket(0, false, 0, pat)}});
    c.push_back({"section_length beyond the data", Pat, One(0x0000, WithLength(pat, 400))});
    // 1022 is one above the largest section_length the header readers accept (1021).
    c.push_back({"section_length 1022", Pat, {MakePacket(0, true, 0, WithLength(pat, 1022))}});
    c.push_back({"section_length 4095", Pat, {MakePacket(0, true, 0, WithLength(pat, 4095))}});
    // 4 is shorter than the fixed fields that follow the length, so no valid header can be read.
    c.push_back({"section_length too small for a header", Pat, One(0x0000, WithLength(pat, 4))});
    // last_section_number 1 with only section 0 sent leaves the set incomplete.
    c.push_back({"missing section", Pat, One(0x0000, MakeSection(0x00, 1, 0, 0, 1, {0x00, 0x01, 0xE1, 0x00}))});
    // 30 lies beyond the 24 section slots the test below checks.
    c.push_back({"section number above 23", Pat, One(0x0000, MakeSection(0x00, 1, 0, 30, 30, {}))});
    c.push_back({"bad CRC", Pat, One(0x0000, MakeSection(0x00, 1, 0, 0, 0, {0x00, 0x01, 0xE1, 0x00}, 0x100))});

    // PMT: loops that claim more than the section holds.
    c.push_back({"PMT too short for its fixed fields", Pmt, One(0x0100, MakeSection(0x02, 1, 0, 0, 0, {0xE1})), 1});
    // F0 40 gives a program_info_length of 0x040 = 64, but only two bytes follow.
    c.push_back({"PMT program_info_length beyond the section", Pmt,
                 One(0x0100, MakeSection(0x02, 1, 0, 0, 0, {0xE1, 0x00, 0xF0, 0x40, 0x90, 0x00})), 1});
    // The one ES entry claims ES_info_length 0x020 = 32 with nothing after it.
    c.push_back({"PMT ES_info_length beyond the section", Pmt,
                 One(0x0100, MakeSection(0x02, 1, 0, 0, 0, {0xE1, 0x00, 0xF0, 0x00, 0x02, 0xE1, 0x01, 0xF0, 0x20})), 1});
    // Only two bytes of a five-byte ES entry header sit before the CRC.
    c.push_back({"PMT entry header cut by the CRC", Pmt,
                 One(0x0100, MakeSection(0x02, 1, 0, 0, 0, {0xE1, 0x00, 0xF0, 0x00, 0x02, 0xE1})), 1});
    // The descriptor loop is 2 bytes long, but descriptor 0x90 claims 3 data bytes.
    c.push_back({"PMT descriptor past its loop", Pmt,
                 One(0x0100, MakeSection(0x02, 1, 0, 0, 0,
                                         {0xE1, 0x00, 0xF0, 0x02, 0x90, 0x03, 0x01, 0x02, 0x03})),
                 1});

    // SDT.
    c.push_back({"SDT too short for its fixed fields", Sdt, One(0x0011, MakeSection(0x42, 1, 0, 0, 0, {0x00, 0x01}))});
    // Only the 2-byte service_id of a 5-byte service header is present.
    c.push_back({"SDT service header cut", Sdt, One(0x0011, MakeSection(0x42, 1, 0, 0, 0, {0x00, 0x01, 0xFF, 0x00, 0x01}))});
    c.push_back({"SDT descriptor loop beyond the section", Sdt,
                 One(0x0011, MakeSection(0x42, 1, 0, 0, 0, {0x00, 0x01, 0xFF, 0x00, 0x01, 0xFD, 0x80, 0x40}))});
    c.push_back({"SDT descriptor length past its loop", Sdt,
                 One(0x0011, MakeSection(0x42, 1, 0, 0, 0,
                                         {0x00, 0x01, 0xFF, 0x00, 0x01, 0xFD, 0x80, 0x03, 0x48, 0x05, 1, 2, 3, 4, 5}))});
    c.push_back({"SDT descriptor length past the section", Sdt,
                 One(0x0011, MakeSection(0x42, 1, 0, 0, 0, {0x00, 0x01, 0xFF, 0x00, 0x01, 0xFD, 0x80, 0x02, 0x48, 0x30}))});
    c.push_back({"SDT lone descriptor tag", Sdt,
                 One(0x0011, MakeSection(0x42, 1, 0, 0, 0, {0x00, 0x01, 0xFF, 0x00, 0x01, 0xFD, 0x80, 0x01, 0x48}))});

    // NIT.
    c.push_back({"NIT network descriptors beyond the section", Nit,
                 One(0x0010, MakeSection(0x40, 1, 0, 0, 0, {0xF0, 0x50, 0xF0, 0x00}))});
    c.push_back({"NIT transport stream loop beyond the section", Nit,
                 One(0x0010, MakeSection(0x40, 1, 0, 0, 0, {0xF0, 0x00, 0xF0, 0x60, 0x00, 0x01}))});
    c.push_back({"NIT entry header cut", Nit,
                 One(0x0010, MakeSection(0x40, 1, 0, 0, 0, {0xF0, 0x00, 0xF0, 0x04, 0x00, 0x01, 0x00, 0x01}))});
    c.push_back({"NIT transport descriptors beyond the loop", Nit,
                 One(0x0010, MakeSection(0x40, 1, 0, 0, 0,
                                         {0xF0, 0x00, 0xF0, 0x06, 0x00, 0x01, 0x00, 0x01, 0xF0, 0x09}))});

    // CAT.
    c.push_back({"CAT descriptor past the section", Cat, One(0x0001, MakeSection(0x01, 0xFFFF, 0, 0, 0, {0x09, 0x40, 0x00}))});
    // An empty section has 9 bytes after its length field; 8 claims one fewer.
    c.push_back({"CAT too short", Cat, One(0x0001, WithLength(MakeSection(0x01, 0xFFFF, 0, 0, 0, {}), 8))});
    return c;
}

} // namespace

TEST(MalformedInput, EveryCaseFailsCleanly)
{
    // Decoding shows no box; only the packet readers asked for a programme in a packet whose first
    // section is no PMT section show their debug text.
    int boxes = 0;
    // The packet readers below deliberately ask for programme 1 in non-PMT packets, which shows a
    // debug text. This flag makes that text not count as a box only while those calls run.
    bool readers = false;
    CoreHooks::Hooks().ShowPlainMessage = [&](const std::string& text) {
        if (!readers || text != "DEBUG: DVB_Utils.GetSectionStartIdx -> Unhandled case!") ++boxes;
    };
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto t = c.table();
        std::vector<std::string> messages;
        // Collects the factory's length texts so they reach this receiver instead of a box.
        t->Context->OnMessage = [&](const std::string& m) { messages.push_back(m); };
        // A failed load must leave the table fully empty: no sections, no PID, and no packet in
        // any of the 24 by 6 slots.
        EXPECT_FALSE(t->LoadFromStrings(c.packets, c.ext));
        EXPECT_EQ(t->LastSectionNo, -1);
        EXPECT_EQ(t->PID, 0xFFFF);
        EXPECT_EQ(t->GetSection(0), nullptr);
        for (int s = 0; s < 24; ++s)
            for (int k = 0; k < 6; ++k) EXPECT_TRUE(t->GetPacket(s, k).empty());
        // The same packets straight into a decode: a failure or a counted CRC error, never a success.
        auto u = c.table();
        // Shares the same receiver so the second table's texts are collected as well.
        u->Context->OnMessage = t->Context->OnMessage;
        u->Ext = c.ext;
        bool rejected = false;
        // A result below -1 counts as a rejection. AddPacket runs before the || so every packet is
        // still offered after an earlier one was rejected.
        for (const auto& p : c.packets) rejected = u->AddPacket(p) < -1 || rejected;
        if (!rejected) {
            // Only packets that were all accepted reach Decode, which must then report a non-zero
            // result.
            EXPECT_NE(u->Decode(), 0);
        }
        // The packet readers stay inside every packet.
        readers = true;
        for (const auto& p : c.packets) {
            // Both an unfiltered search and a search for programme 1 run, so the PMT-only search
            // path is also driven by damaged packets.
            GetSectionStartIdx(p, 0xFFFF);
            GetSectionStartIdx(p, 1);
            GetSectionPacketCount(p, 0xFFFF);
            GetSectionExtension(p, 0xFFFF);
            GetTableExtension(4, p, 0xFFFF);
        }
        readers = false;
    }
    EXPECT_EQ(boxes, 0);
    // Restores the default hooks so later tests do not inherit this receiver.
    CoreHooks::ResetHooks();
}

TEST(MalformedInput, FamiliesRefuseDamagedPagesAndKeepGoing)
{
    // A PMT family: the damaged programme stays as an empty sub-table with its name, the good one loads.
    TRPageInfoArr pages;
    AddPage({0x0100, 0x02, 1}, pages);
    // Its program_info_length of 0x040 = 64 overruns the section, so this programme is damaged.
    pages[0]->Packets = SeparateSections(0x0100, {MakeSection(0x02, 1, 0, 0, 0, {0xE1, 0x00, 0xF0, 0x40})});
    AddPage({0x0200, 0x02, 2}, pages);
    pages[1]->Packets = SeparateSections(0x0200, {MakeSection(0x02, 2, 0, 0, 0, {0xE2, 0x00, 0xF0, 0x00})});
    TPMT pmt;
    // The family load reports failure yet still keeps both sub-tables.
    EXPECT_FALSE(pmt.LoadFromPages(pages));
    ASSERT_EQ(pmt.GetTableCount(), 2);
    EXPECT_EQ(pmt.Table(0)->GetSectionCount(), 0);
    EXPECT_EQ(pmt.GetTableName(0), "PMT (PID: 0x0100  ProgNo: 0x0001)");
    // E2 00 masked to 13 bits gives PCR_PID 0x0200.
    EXPECT_EQ(pmt.Table(1)->Section(0)->PCR_PID, 0x0200);

    // Pages holding arbitrary strings.
    TRPageInfoArr junk;
    for (uint8_t tid : {0x00, 0x01, 0x40, 0x41, 0x42, 0x46}) {
        // Maps 0x00 to PID 0, 0x01 to 1, 0x40 and 0x41 to 0x0010, and 0x42 and 0x46 to 0x0011.
        const uint16_t pid = tid == 0 ? 0 : tid == 1 ? 1 : tid < 0x42 ? 0x10 : 0x11;
        const int i = AddPage({pid, tid, 0}, junk);
        // Three kinds of junk: an empty string, 188 sync bytes, and 500 bytes of 0xFF.
        junk[static_cast<size_t>(i)]->Packets = {"", std::string(188, '\x47'), std::string(500, '\xFF')};
    }
    TPAT pat;
    TCAT cat;
    TNIT nit;
    TSDT sdt;
    EXPECT_FALSE(pat.LoadFromPages(junk));
    EXPECT_FALSE(cat.LoadFromPages(junk));
    EXPECT_FALSE(nit.LoadFromPages(junk));
    EXPECT_FALSE(sdt.LoadFromPages(junk));
    // The SDT family still lists two sub-tables; the second one has no sections.
    EXPECT_EQ(sdt.GetTableCount(), 2);
    EXPECT_EQ(sdt.Table(1)->GetSectionCount(), 0);
}
