// The raw table-page file: names, keys and values as written, reading pages back by kind, and the
// family operations on it.
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "DvbTestHelpers.h"
#include "IniFile.h"
#include "Stream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dvbtest;

namespace {

// Fixture for page-file tests. SetUp makes a fresh temporary directory for each test, so pages
// written with DeleteFirst false never mix with another test's file. TearDown removes that
// directory recursively, which also clears the ".pmt", ".cat" and ".empty" files written next to
// File.
class PageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = qztest::MakeTempDir();
        // SetUp does not create the file. The first SavePageToFile call creates it.
        File = m_dir + "/pages.ini";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string File;

private:
    std::string m_dir;
};

// Builds n 188-byte packets on one PID: sync byte 0x47, the PID in bytes 1 and 2, and 0x10 in byte
// 3 (payload only, counter 0). Every other byte of packet i holds i. A key's value therefore shows
// which packet it stores; for example, packet 1 prints "01 " right after its four header bytes.
std::vector<std::string> Packets(uint16_t pid, size_t n)
{
    std::vector<std::string> v;
    for (size_t i = 0; i < n; ++i) {
        std::string p(188, static_cast<char>(i));
        p[0] = 0x47;
        p[1] = static_cast<char>(pid >> 8);
        p[2] = static_cast<char>(pid);
        // Every packet gets counter 0 here. Only RenumberContinuityCounters and the family writers
        // number them.
        p[3] = 0x10;
        v.push_back(p);
    }
    return v;
}

// Pages of the other-stream SDT: one packet each starting a section of the given stream.
std::vector<std::string> OtherStreamPackets(std::initializer_list<uint16_t> tsids)
{
    std::vector<std::string> v;
    // Section numbers alternate 0, 1, 0, … with last_section_number 1. For {3, 3, 7} this gives
    // stream 3 sections 0 and 1, then stream 7 section 0.
    uint8_t sn = 0;
    for (uint16_t tsid : tsids) {
        const auto p = SeparateSections(0x0011, {MakeSection(0x46, tsid, 0, sn, 1, {0x00, 0x01, 0xFF})});
        v.insert(v.end(), p.begin(), p.end());
        sn = static_cast<uint8_t>((sn + 1) % 2);
    }
    return v;
}

} // namespace

TEST_F(PageFile, WritingPagesNamesKeysAndValues)
{
    const auto pat = Packets(0x0000, 3);
    // The ident is {PID, table_id, Ext}. The last argument is DeleteFirst; false appends to
    // whatever the file already holds.
    ASSERT_TRUE(SavePageToFile(File, {0x0000, 0x00, 0x1234}, pat, false));
    {
        TIniFile ini(File);
        // The stamp marks the file kind. ReadingPagesByKind shows that any other Type makes the
        // loaders return nothing.
        EXPECT_EQ(ini.ReadString("STAMP", "Type", ""), "B");
        // PMT_PIDS is created only once a table_id 0x02 page is written.
        EXPECT_FALSE(ini.SectionExists("PMT_PIDS"));
        // Keys count up so that the last packet always gets FF. With n packets the first key is
        // 0x100 - n; for 3 packets that is FD, FE, FF.
        EXPECT_EQ(ini.ReadSection("RPAGES PID 0000 - TID 00"), (std::vector<std::string>{"FD", "FE", "FF"}));
        const std::string v = ini.ReadString("RPAGES PID 0000 - TID 00", "FE", "");
        // FE holds packet 1: the four header bytes print as 12 characters, then byte 4, which is
        // 1.
        EXPECT_EQ(v.substr(0, 12), "47 00 00 10 ");
        EXPECT_EQ(v.substr(12, 3), "01 ");
    }
    const std::string text = qztest::ReadFileBytes(File);
    // Upper-case hex, a blank after every byte: 564 characters per packet.
    EXPECT_NE(text.find("FF=47 00 00 10 02 02"), std::string::npos);
    // FF holds packet 2, so its payload bytes print as "02".
    const size_t at = text.find("FF=");
    size_t end = text.find('\n', at);
    // CR LF line endings are allowed, so the CR is stepped over before measuring.
    if (text[end - 1] == '\r') --end;
    // 188 bytes at three characters each ("XX ") give 564. The 3 subtracted are "FF=".
    EXPECT_EQ(end - at - 3, 564u);
    // The blank after the last byte is written, not trimmed.
    EXPECT_EQ(text[end - 1], ' ');

    // A PMT page adds a numbered PMT_PIDS entry "PID_Ext" in four upper-case hex digits each, and
    // its section name gains " - PNR " with the Ext.
    ASSERT_TRUE(SavePageToFile(File, {0x0100, 0x02, 0x0001}, Packets(0x0100, 1), false));
    ASSERT_TRUE(SavePageToFile(File, {0x0200, 0x02, 0x00AB}, Packets(0x0200, 2), false));
    TIniFile ini(File);
    // Count follows the number of PMT pages written, and the entries keep write order.
    EXPECT_EQ(ini.ReadInteger("PMT_PIDS", "Count", 0), 2);
    EXPECT_EQ(ini.ReadString("PMT_PIDS", "1", ""), "0100_0001");
    EXPECT_EQ(ini.ReadString("PMT_PIDS", "2", ""), "0200_00AB");
    EXPECT_EQ(ini.ReadSection("RPAGES PID 0100 - TID 02 - PNR 0001"), std::vector<std::string>{"FF"});
    EXPECT_TRUE(ini.SectionExists("RPAGES PID 0200 - TID 02 - PNR 00AB"));

    // 256 packets take the keys 00 to FF; a 257th has no key, so such a page is refused whole.
    ASSERT_TRUE(SavePageToFile(File, {0x0011, 0x42, 1}, Packets(0x0011, 256), false));
    // 256 packets start at key 0x100 - 256 = 00.
    EXPECT_EQ(TIniFile(File).ReadSection("RPAGES PID 0011 - TID 42").size(), 256u);
    EXPECT_EQ(TIniFile(File).ReadSection("RPAGES PID 0011 - TID 42").front(), "00");
    // A 257th packet would need key -1. The whole page is refused and no section for it appears.
    EXPECT_FALSE(SavePageToFile(File, {0x0010, 0x40, 1}, Packets(0x0010, 257), false));
    EXPECT_FALSE(TIniFile(File).SectionExists("RPAGES PID 0010 - TID 40"));

    // No packets: the file is not touched; DeleteFirst starts a new file.
    const std::string before = qztest::ReadFileBytes(File);
    // An empty packet list still returns true, but the file stays byte for byte as before.
    ASSERT_TRUE(SavePageToFile(File, {0x0010, 0x40, 1}, {}, false));
    EXPECT_EQ(qztest::ReadFileBytes(File), before);
    // DeleteFirst true discards the old file, so the PAT page written first is gone.
    ASSERT_TRUE(SavePageToFile(File, {0x0010, 0x40, 1}, Packets(0x0010, 1), true));
    EXPECT_FALSE(TIniFile(File).SectionExists("RPAGES PID 0000 - TID 00"));
}

TEST_F(PageFile, ReadingPagesByKind)
{
    ASSERT_TRUE(SavePageToFile(File, {0x0000, 0x00, 1}, Packets(0x0000, 1), false));
    ASSERT_TRUE(SavePageToFile(File, {0x0010, 0x40, 1}, Packets(0x0010, 2), false));
    ASSERT_TRUE(SavePageToFile(File, {0x0100, 0x02, 0x0001}, Packets(0x0100, 1), false));
    // A CAT-style ident with Ext 0xFFFF. It is not a PMT, so it adds nothing to PMT_PIDS.
    ASSERT_TRUE(SavePageToFile(File, {0x0001, 0x01, 0xFFFF}, Packets(0x0001, 1), false));
    // kind is the value passed to LoadPagesFromFile; idents lists the expected pages in the order
    // they come back.
    struct Case {
        uint8_t kind;
        std::vector<std::array<int, 3>> idents; // PID, table_id, packets
    };
    // Kind 0 returns NIT, PAT, PMT in that order rather than write order, and leaves out the CAT
    // page. Kinds 1 to 5 match the Kind values of TNIT, TSDT, TPAT, TPMT and TCAT. Kind 6 matches
    // nothing.
    const std::vector<Case> cases = {
        {0, {{0x0010, 0x40, 2}, {0x0000, 0x00, 1}, {0x0100, 0x02, 1}}},
        {1, {{0x0010, 0x40, 2}}},
        {2, {}},
        {3, {{0x0000, 0x00, 1}}},
        {4, {{0x0100, 0x02, 1}}},
        {5, {{0x0001, 0x01, 1}}},
        {6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TRPageInfoArr pages;
        LoadPagesFromFile(File, pages, c.kind);
        ASSERT_EQ(pages.size(), c.idents.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i]->PID, c.idents[i][0]);
            EXPECT_EQ(pages[i]->TID, c.idents[i][1]);
            EXPECT_EQ(pages[i]->Packets.size(), static_cast<size_t>(c.idents[i][2]));
        }
    }
    TTableIdentArr idents;
    // Reads PMT_PIDS and parses "0100_0001" back into PID 0x0100 and Ext 1. The return value is
    // the number read.
    EXPECT_EQ(ReadPMTIdentsFromFile(idents, File), 1);
    ASSERT_EQ(idents.size(), 1u);
    EXPECT_EQ(idents[0].PID, 0x0100);
    EXPECT_EQ(idents[0].Ext, 0x0001);
    // The NIT page was saved with Ext 1. Its section name carries no Ext, so an ident with Ext 0
    // still finds its two keys.
    EXPECT_EQ(CountPagePackets(File, {0x0010, 0x40, 0}), 2);
    // Another table_id gives another section name, which does not exist here, so the count is 0.
    EXPECT_EQ(CountPagePackets(File, {0x0010, 0x41, 0}), 0);

    // A file without the stamp, or none at all, yields nothing.
    TIniFile ini(File);
    // Rewriting the stamp to "A" is enough to make the whole file unreadable to LoadPagesFromFile.
    ini.WriteString("STAMP", "Type", "A");
    TRPageInfoArr none;
    LoadPagesFromFile(File, none, 0);
    // A missing file and an empty path each leave the array empty rather than failing.
    LoadPagesFromFile(File + ".missing", none, 0);
    LoadPagesFromFile("", none, 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(PageFile, DamagedEntriesReadCleanly)
{
    ASSERT_TRUE(SavePageToFile(File, {0x0100, 0x02, 0x0001}, Packets(0x0100, 1), false));
    TIniFile ini(File);
    // Even with Count far above the entries present, kind 4 still yields exactly the one PMT page.
    ini.WriteInteger("PMT_PIDS", "Count", 1000000); // far more entries than lines
    // "zz" is not hexadecimal, so this packet line cannot be parsed.
    ini.WriteString("RPAGES PID 0100 - TID 02 - PNR 0001", "FF", "47 zz 00");
    TRPageInfoArr pages;
    LoadPagesFromFile(File, pages, 4);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0]->Packets.size(), 1u);
    // The parse fails as a whole, so the "47" read before "zz" is dropped too.
    EXPECT_TRUE(pages[0]->Packets[0].empty()); // not hexadecimal: no packet bytes
    TPMT pmt;
    // The PMT family refuses a page whose only packet is empty.
    EXPECT_FALSE(pmt.LoadFromPages(pages));
}

TEST(PageFileText, HexLinesAndCounters)
{
    std::string b;
    // A lone digit at the end does not make the parse fail; it yields no byte.
    EXPECT_TRUE(HexLineToBytes("47 40 1", b));
    EXPECT_EQ(b, std::string("\x47\x40", 2));
    EXPECT_TRUE(HexLineToBytes("", b));
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(HexLineToBytes("ab CD", b));
    EXPECT_EQ(b, std::string("\xAB\xCD", 2));
    // A non-hex digit fails the call and leaves the output empty, not partly filled.
    EXPECT_FALSE(HexLineToBytes("4G", b));
    EXPECT_TRUE(b.empty());
    // The writer's format: two upper-case digits and a blank per byte, including after the last.
    EXPECT_EQ(BytesToHexLine(std::string("\x00\xAB", 2)), "00 AB ");

    // Twenty packets with flags 0x1 and counter 0xF in byte 3.
    std::vector<std::string> packets(20, std::string("\x47\x00\x00\x1F", 4));
    // Only the low nibble is rewritten, to 0, 1, 2, … wrapping after 15. The upper nibble 0x1
    // stays, as the expected values show.
    RenumberContinuityCounters(packets);
    const int want[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                        0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x10, 0x11, 0x12, 0x13};
    for (size_t k = 0; k < 20; ++k) EXPECT_EQ(static_cast<uint8_t>(packets[k][3]), want[k]);

    // In these cases the key name follows the PID for 0x0000 and 0x0011, even with PMT table_id
    // 0x02. Elsewhere table_id 0x40 gives NID, 0x02 gives PNR, and 0x03 gives "?".
    EXPECT_EQ(PageExtKeyName({0x0000, 0x00, 0}), "TSID");
    EXPECT_EQ(PageExtKeyName({0x0011, 0x02, 0}), "TSID");
    EXPECT_EQ(PageExtKeyName({0x0010, 0x40, 0}), "NID");
    EXPECT_EQ(PageExtKeyName({0x0100, 0x02, 0}), "PNR");
    EXPECT_EQ(PageExtKeyName({0x0100, 0x03, 0}), "?");
}

TEST_F(PageFile, OtherStreamSdtPagesSplitByTransportStream)
{
    // One merged section of other-stream packets with the streams 3, 3, 7 gives two pages.
    ASSERT_TRUE(SavePageToFile(File, {0x0011, 0x46, 3}, OtherStreamPackets({3, 3, 7}), false));
    TRPageInfoArr pages;
    // Kind 2 splits the one saved TID 46 page into one page per stream. Stream 3 gets its two
    // packets (sections 0 and 1) and stream 7 gets one.
    LoadPagesFromFile(File, pages, 2);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->Ext, 3);
    EXPECT_EQ(pages[0]->Packets.size(), 2u);
    EXPECT_EQ(pages[1]->Ext, 7);
    EXPECT_EQ(pages[1]->TID, 0x46);
}

TEST_F(PageFile, FamiliesThroughThePageFile)
{
    // SDT: the actual stream and three other streams of two packets each.
    TSDT sdt;
    TRPageInfoArr in;
    // AddPage returns the index of the new page in the array.
    AddPage({0x0011, 0x42, 0x0437}, in);
    in[0]->Packets = SeparateSections(0x0011, {MakeSection(0x42, 0x0437, 1, 0, 0, TDynByteArray{0x00, 0x01, 0xFF})});
    for (uint16_t tsid : {1, 2, 3}) {
        const int i = AddPage({0x0011, 0x46, tsid}, in);
        // Body: original_network_id 0x0001 and 0xFF, then service 0x0010 with flags 0xFD and 0x80
        // and loop length 200. The 198-byte descriptor 0x90 fills that loop, so the section needs
        // two packets.
        TDynByteArray body = {0x00, 0x01, 0xFF, 0x00, 0x10, 0xFD, 0x80, 200};
        const auto d = Desc(0x90, TDynByteArray(198, static_cast<uint8_t>(tsid)));
        body.insert(body.end(), d.begin(), d.end());
        in[static_cast<size_t>(i)]->Packets = SeparateSections(0x0011, {MakeSection(0x46, tsid, 0, 0, 0, body)});
        ASSERT_EQ(in[static_cast<size_t>(i)]->Packets.size(), 2u);
    }
    ASSERT_TRUE(sdt.LoadFromPages(in));
    ASSERT_EQ(sdt.GetTableCount(), 4);
    // The three other-stream sub-tables are written into a single TID 46 section of the file.
    ASSERT_TRUE(sdt.SaveToPageFile(File));
    TIniFile ini(File);
    EXPECT_EQ(ini.ReadSection("RPAGES PID 0011 - TID 42").size(), 1u);
    const auto keys = ini.ReadSection("RPAGES PID 0011 - TID 46");
    // Three streams of two packets each give six keys.
    ASSERT_EQ(keys.size(), 6u);
    for (int j = 0; j < 6; ++j) {
        std::string p;
        ASSERT_TRUE(HexLineToBytes(ini.ReadString("RPAGES PID 0011 - TID 46", keys[static_cast<size_t>(j)], ""), p));
        // Counters run 0 to 5 across the merged page; they do not restart for each stream.
        EXPECT_EQ(GetContinuityCounter(p), j);
    }
    TSDT back;
    // Reading back splits the merged page per stream again, as
    // OtherStreamSdtPagesSplitByTransportStream shows.
    ASSERT_TRUE(back.LoadFromPageFile(File));
    ASSERT_EQ(back.GetTableCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.GetTableName(i), sdt.GetTableName(i));
        EXPECT_EQ(SectionOf(*back.Table(i)->GetSection(0)), SectionOf(*sdt.Table(i)->GetSection(0)));
    }

    // PMT: writing the same family twice lists each PMT twice, and reading gives each page twice.
    TPMT pmt;
    TRPageInfoArr pm;
    for (uint16_t prog : {1, 2}) {
        // Programme n sits on PID 0x0100 × n. Its body is PCR PID 0x0100 with program_info_length
        // 0.
        const int i = AddPage({static_cast<uint16_t>(0x0100 * prog), 0x02, prog}, pm);
        pm[static_cast<size_t>(i)]->Packets = SeparateSections(
            static_cast<uint16_t>(0x0100 * prog), {MakeSection(0x02, prog, 0, 0, 0, {0xE1, 0x00, 0xF0, 0x00})});
    }
    ASSERT_TRUE(pmt.LoadFromPages(pm));
    const std::string pmtFile = File + ".pmt";
    ASSERT_TRUE(pmt.SaveToPageFile(pmtFile));
    // The second save appends rather than replacing, so PMT_PIDS ends with Count 4.
    ASSERT_TRUE(pmt.SaveToPageFile(pmtFile));
    EXPECT_EQ(TIniFile(pmtFile).ReadInteger("PMT_PIDS", "Count", 0), 4);
    TPMT twice;
    ASSERT_TRUE(twice.LoadFromPageFile(pmtFile));
    ASSERT_EQ(twice.GetTableCount(), 4);
    // The second save repeats the list, so sub-table 2 is programme 1 again and sub-table 3 is
    // programme 2.
    EXPECT_EQ(twice.GetTableName(2), "PMT (PID: 0x0100  ProgNo: 0x0001)");
    EXPECT_EQ(twice.Table(3)->Section(0)->table_id_extension, 2);

    // CAT: written like any other page and read back by the CAT family.
    TCAT cat;
    TRPageInfoArr cp;
    AddPage({0x0001, 0x01, 0xFFFF}, cp);
    // Version 2, one CA descriptor (tag 0x09).
    cp[0]->Packets = SeparateSections(0x0001, {MakeSection(0x01, 0xFFFF, 2, 0, 0, Desc(0x09, {0x05, 0x00, 0xE0, 0x30}))});
    ASSERT_TRUE(cat.LoadFromPages(cp));
    const std::string catFile = File + ".cat";
    ASSERT_TRUE(cat.SaveToPageFile(catFile));
    TCAT catBack;
    ASSERT_TRUE(catBack.LoadFromPageFile(catFile));
    ASSERT_EQ(catBack.Table(0)->GetSectionCount(), 1);
    EXPECT_EQ(SectionOf(*catBack.Table(0)->GetSection(0)), SectionOf(*cat.Table(0)->GetSection(0)));

    // An empty family writes nothing and an empty name nothing at all.
    TPAT empty;
    // An empty file name fails.
    EXPECT_FALSE(empty.SaveToPageFile(""));
    // The return value is not checked here; the point is that no file is created for a family
    // without sections.
    empty.SaveToPageFile(File + ".empty");
    EXPECT_FALSE(std::filesystem::exists(File + ".empty"));
}

namespace {

// Holds one family of each kind. All fixes the order PAT, PMT, SDT, NIT, CAT, and the stream block
// below depends on saving and loading in that same order.
struct TAllFamilies {
    TPAT Pat;
    TPMT Pmt;
    TSDT Sdt;
    TNIT Nit;
    TCAT Cat;
    std::vector<TSITable*> All() { return {&Pat, &Pmt, &Sdt, &Nit, &Cat}; }
};

// Every section of every family, with the sub-table identities.
std::vector<std::string> Contents(TAllFamilies& f)
{
    // Builds one line per sub-table: name, PID/TableId/Ext, then every section as hex. Comparing
    // these lines compares every family whole.
    std::vector<std::string> out;
    for (TSITable* fam : f.All())
        for (int i = 0; i < fam->GetTableCount(); ++i) {
            const TBasicTable* t = fam->GetTable(i);
            // A slot emptied by DeleteTable is null and is skipped.
            if (!t) continue;
            std::string line = fam->GetTableName(i) + " " + std::to_string(t->PID) + "/" + std::to_string(t->TableId) +
                               "/" + std::to_string(t->Ext) + ":";
            for (int s = 0; s < t->GetSectionCount(); ++s) {
                const TDynByteArray b = SectionOf(*t->GetSection(s));
                line += " " + BytesToHexLine(std::string(b.begin(), b.end()));
            }
            out.push_back(line);
        }
    return out;
}

} // namespace

TEST_F(PageFile, EveryFamilyThroughBlockAndPageFile)
{
    TRPageInfoArr pages;
    // Adds a page for the ident and moves the packets into it.
    auto page = [&](uint16_t pid, uint8_t tid, uint16_t ext, std::vector<std::string> packets) {
        pages[static_cast<size_t>(AddPage({pid, tid, ext}, pages))]->Packets = std::move(packets);
    };
    // PAT for stream 0x0437: programme 0 on PID 0x0010 and programme 1 on PID 0x0100.
    page(0x0000, 0x00, 0x0437,
         SeparateSections(0x0000, {MakeSection(0x00, 0x0437, 3, 0, 0, {0x00, 0x00, 0xE0, 0x10, 0x00, 0x01, 0xE1, 0x00})}));
    page(0x0001, 0x01, 0xFFFF,
         SeparateSections(0x0001, {MakeSection(0x01, 0xFFFF, 1, 0, 0, Desc(0x09, {0x05, 0x00, 0xE0, 0x30}))}));
    // Programme 1: PCR PID 0x0101, no programme descriptors, and one stream (type 0x02, PID
    // 0x0101) whose 3-byte ES info holds descriptor 0x52.
    const auto pmt1 = MakeSection(0x02, 1, 0, 0, 0, Cat({{0xE1, 0x01, 0xF0, 0x00, 0x02, 0xE1, 0x01, 0xF0, 0x03}, Desc(0x52, {1})}));
    const auto pmt2 = MakeSection(0x02, 2, 0, 0, 0, {0xE1, 0x02, 0xF0, 0x00});
    // Both PMT pages carry the same packed packets holding both sections. Each sub-table must pick
    // out the section of its own programme.
    page(0x0100, 0x02, 1, PackSections(0x0100, {pmt1, pmt2}));
    page(0x0100, 0x02, 2, PackSections(0x0100, {pmt1, pmt2}));
    // Service 7: flags 0xFD, then 0x80 with loop length 6, filled by a 4-byte service descriptor
    // 0x48.
    const TDynByteArray service = Cat({{0x00, 0x07, 0xFD, 0x80, 0x06}, Desc(0x48, {0x01, 0x00, 0x01, 'S'})});
    page(0x0011, 0x42, 0x0437,
         SeparateSections(0x0011, {MakeSection(0x42, 0x0437, 2, 0, 1, Cat({{0x00, 0x85, 0xFF}, service})),
                                   MakeSection(0x42, 0x0437, 2, 1, 1, {0x00, 0x85, 0xFF})}));
    page(0x0011, 0x46, 0x0009, SeparateSections(0x0011, {MakeSection(0x46, 0x0009, 0, 0, 0, Cat({{0x00, 0x85, 0xFF}, service}))}));
    // Transport stream 0x0437 of network 0x0085, with a 6-byte descriptor loop holding descriptor
    // 0x5F.
    const TDynByteArray ts = Cat({{0x04, 0x37, 0x00, 0x85, 0xF0, 0x06}, Desc(0x5F, {0, 0, 0, 0x29})});
    page(0x0010, 0x40, 0x3001,
         SeparateSections(0x0010, {MakeSection(0x40, 0x3001, 4, 0, 0, Cat({{0xF0, 0x03}, Desc(0x40, {'N'}), {0xF0, 0x0C}, ts, ts}))}));
    page(0x0010, 0x41, 0x3002, SeparateSections(0x0010, {MakeSection(0x41, 0x3002, 4, 0, 0, {0xF0, 0x00, 0xF0, 0x00})}));

    TAllFamilies f;
    for (TSITable* fam : f.All()) ASSERT_TRUE(fam->LoadFromPages(pages));
    const auto expected = Contents(f);
    // 1 PAT + 2 PMT + 2 SDT + 2 NIT + 1 CAT = 8 sub-tables.
    ASSERT_EQ(expected.size(), 8u);
    for (TSITable* fam : f.All())
        for (int i = 0; i < fam->GetTableCount(); ++i) EXPECT_GT(fam->GetTable(i)->GetSectionCount(), 0) << fam->GetTableName(i);

    TMemoryStream block;
    // All five families go one after another into the same stream.
    for (TSITable* fam : f.All()) ASSERT_TRUE(fam->SaveToStream(&block));
    // Rewind before reading, or the first load would start at the end.
    block.SetPosition(0);
    TAllFamilies g;
    for (TSITable* fam : g.All()) ASSERT_TRUE(fam->LoadFromStream(&block));
    EXPECT_EQ(Contents(g), expected);

    // Each family writes into the same page file; the PMT test above shows that writes append.
    for (TSITable* fam : f.All()) ASSERT_TRUE(fam->SaveToPageFile(File));
    TAllFamilies h;
    // Each family takes only its own kind of page from the shared file.
    for (TSITable* fam : h.All()) ASSERT_TRUE(fam->LoadFromPageFile(File));
    EXPECT_EQ(Contents(h), expected);
}
