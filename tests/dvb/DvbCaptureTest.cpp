// Decoding of real broadcast captures: every table the families take, checked field by field against
// an independent reading of the same packets, byte-exact re-serialisation, and damaged sections.
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "DvbTestHelpers.h"
#include "Stream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace dvbtest;

namespace {

#include "CaptureExpect.inc"

// Formats up to six unsigned values with snprintf into a 128-byte buffer, so output that would run
// past 127 characters is cut short. Values past the ones the format names are passed as zero and
// ignored.
std::string Fmt(const char* f, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0, unsigned e = 0,
                unsigned g = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c, d, e, g);
    return buf;
}

// Appends "TT/len" for each non-null descriptor, e.g. tag 0x09 with Length 4 gives "09/4". A comma
// goes in whenever the string already holds text, so calling this once per loop joins all loops of
// a section into one list.
void RenderDescriptors(const TBasicDescriptorArray& list, std::string& out)
{
    for (const auto& d : list) {
        if (!d) continue;
        if (!out.empty()) out += ",";
        out += Fmt("%02X/%u", d->Tag, d->Length);
    }
}

// One line per sub-table (its section 0), in the format of the expected lines.
std::string RenderSubTable(const TBasicTable& t)
{
    // Only section 0 is rendered, so a sub-table with several sections shows just its first.
    const TBasicSection* s = t.GetSection(0);
    if (!s) return "(no section)";
    std::string line;
    std::string items;
    std::string descs;
    // For example, version 3, section 0 of last section 1 gives "v=3 sn=0/1".
    const std::string head = Fmt("v=%u sn=%u/%u", s->version_number, s->section_number, s->last_section_number);
    // Each section type is tried in turn with dynamic_cast, and the first match returns its line.
    // Anything else falls through to "(unknown section)".
    if (auto* pa = dynamic_cast<const TPASection*>(s)) {
        for (const auto& e : pa->Entries)
            items += (items.empty() ? "" : ",") + Fmt("%u:%04X", e->program_number, e->PID);
        return Fmt("PAT ext=%04X ", s->table_id_extension) + head + ": " + items;
    }
    if (auto* pm = dynamic_cast<const TPMSection*>(s)) {
        // The programme-level descriptors come first, then those of each elementary stream in
        // entry order, all in the one d= list.
        RenderDescriptors(pm->Descriptors, descs);
        for (const auto& e : pm->Entries) {
            items += (items.empty() ? "" : ",") + Fmt("%02X/%04X/%u", e->stream_type, e->elementary_PID, e->ES_info_length);
            RenderDescriptors(e->Descriptors, descs);
        }
        // Unlike the fixed-PID tables, the PMT line carries the PID its packets came on.
        return Fmt("PMT pid=%04X ext=%04X ", t.PID, s->table_id_extension) + head +
               Fmt(" pcr=%04X pil=%u: ", pm->PCR_PID, pm->program_info_length) + items + " d=" + descs;
    }
    if (auto* sd = dynamic_cast<const TSDSection*>(s)) {
        for (const auto& e : sd->Entries) {
            items += (items.empty() ? "" : ",") + Fmt("%04X/%u/%u/%u/%u/%u", e->service_id, e->EIT_schedule_flag,
                                                      e->EIT_present_following_flag, e->running_status, e->free_CA_mode,
                                                      e->descriptors_loop_length);
            RenderDescriptors(e->Descriptors, descs);
        }
        return Fmt("SDT tid=%02X ext=%04X ", s->table_id, s->table_id_extension) + head +
               Fmt(" onid=%04X: ", sd->original_network_id) + items + " d=" + descs;
    }
    if (auto* ni = dynamic_cast<const TNISection*>(s)) {
        RenderDescriptors(ni->Descriptors, descs);
        for (const auto& e : ni->Entries) {
            items += (items.empty() ? "" : ",") +
                     Fmt("%04X/%04X/%u", e->transport_stream_id, e->original_network_id, e->transport_descriptors_length);
            RenderDescriptors(e->Descriptors, descs);
        }
        return Fmt("NIT tid=%02X ext=%04X ", s->table_id, s->table_id_extension) + head +
               Fmt(" ndl=%u tsl=%u: ", ni->network_descriptors_length, ni->transport_stream_loop_length) + items +
               " d=" + descs;
    }
    // The CAT line has no ext= part; only its header and descriptors are shown.
    if (auto* ca = dynamic_cast<const TCASection*>(s)) {
        RenderDescriptors(ca->Descriptors, descs);
        return "CAT " + head + ": d=" + descs;
    }
    return "(unknown section)";
}

// Holds one decoder per table family. Loaded keeps the results of LoadFromPages in the same order
// that All() lists the families: PAT, PMT, SDT, NIT, CAT.
struct TCaptureFamilies {
    TPAT Pat;
    TPMT Pmt;
    TSDT Sdt;
    TNIT Nit;
    TCAT Cat;
    bool Loaded[5] = {};
    // The order matters: the block round trip saves and loads the families in this order from one
    // stream.
    std::vector<TSITable*> All() { return {&Pat, &Pmt, &Sdt, &Nit, &Cat}; }
};

// Gathers pages from the fixed DVB PIDs: PAT on 0x0000, CAT on 0x0001, NIT actual and other (0x40
// and 0x41) on 0x0010, and SDT actual and other (0x42 and 0x46) on 0x0011. PMT pages are added
// later, once the PAT is known.
void CollectAll(const std::vector<std::string>& packets, TRPageInfoArr& pages)
{
    CollectPages(packets, 0x0000, 0x00, 0xFFFF, pages);
    CollectPages(packets, 0x0001, 0x01, 0xFFFF, pages);
    CollectPages(packets, 0x0010, 0x40, 0xFFFF, pages);
    CollectPages(packets, 0x0010, 0x41, 0xFFFF, pages);
    CollectPages(packets, 0x0011, 0x42, 0xFFFF, pages);
    CollectPages(packets, 0x0011, 0x46, 0xFFFF, pages);
}

// The PAT must load first, because the PMT PIDs are taken from its entries. Every family is then
// given the same page array.
void LoadCapture(const std::vector<std::string>& packets, TCaptureFamilies& f)
{
    TRPageInfoArr pages;
    CollectAll(packets, pages);
    f.Loaded[0] = f.Pat.LoadFromPages(pages);
    // Program number 0 points to the network PID rather than a PMT, so it is skipped. For the
    // others, the programme number goes in the place the other calls fill with 0xFFFF.
    if (auto* sec = f.Pat.Table(0)->Section(0))
        for (const auto& e : sec->Entries)
            if (e->program_number != 0) CollectPages(packets, e->PID, 0x02, e->program_number, pages);
    f.Loaded[1] = f.Pmt.LoadFromPages(pages);
    f.Loaded[2] = f.Sdt.LoadFromPages(pages);
    f.Loaded[3] = f.Nit.LoadFromPages(pages);
    f.Loaded[4] = f.Cat.LoadFromPages(pages);
}

// Sorting makes the comparison ignore the order of families and sub-tables. Sub-tables without
// sections give no line.
std::vector<std::string> RenderAll(TCaptureFamilies& f)
{
    std::vector<std::string> lines;
    for (TSITable* fam : f.All())
        for (int i = 0; i < fam->GetTableCount(); ++i)
            if (auto* t = fam->GetTable(i); t && t->GetSectionCount() > 0) lines.push_back(RenderSubTable(*t));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Takes a copy, so the caller's list keeps its order.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(CaptureDecode, EveryTableMatchesTheIndependentReading)
{
    QZ_REQUIRE_TS_DATA(dir);
    for (const auto& cap : kCaptureExpect) {
        SCOPED_TRACE(cap.File);
        const auto packets = ReadTsPackets(dir + "/" + cap.File);
        ASSERT_FALSE(packets.empty());
        TCaptureFamilies f;
        LoadCapture(packets, f);
        // A capture passes only if every family loaded, not just the ones it happens to contain
        // lines for.
        for (bool ok : f.Loaded) EXPECT_TRUE(ok);
        EXPECT_EQ(RenderAll(f), Sorted(cap.Lines));
        // Every decoded section carries a matching CRC and the sub-table identity of its packets.
        for (TSITable* fam : f.All())
            for (int i = 0; i < fam->GetTableCount(); ++i) {
                const TBasicTable* t = fam->GetTable(i);
                if (!t) continue;
                for (int s = 0; s < t->GetSectionCount(); ++s) {
                    ASSERT_NE(t->GetSection(s), nullptr);
                    // A section must be marked CRC-valid, and the CRC it stores must equal the one
                    // recomputed from its bytes.
                    EXPECT_TRUE(t->GetSection(s)->CRCValid);
                    EXPECT_EQ(t->GetSection(s)->CRC, t->CalcSectionCRC(s));
                }
            }
    }
}

TEST(CaptureDecode, SpecificFieldsAndNames)
{
    QZ_REQUIRE_TS_DATA(dir);
    TCaptureFamilies f;
    LoadCapture(ReadTsPackets(dir + "/dvbt_france_nit_lcn_sdt46_test-184.ts"), f);
    // The actual stream and eight other transport streams with 46 services in all.
    ASSERT_EQ(f.Sdt.GetTableCount(), 9);
    EXPECT_EQ(f.Sdt.GetTableName(0), "SDT - Actual Transport Stream (TSID: 0x0004)");
    EXPECT_EQ(f.Sdt.GetTableName(1).rfind("SDT - Other Transport Stream (TSID: 0x", 0), 0u);
    size_t services = 0;
    for (int i = 0; i < f.Sdt.GetTableCount(); ++i) {
        const auto* t = f.Sdt.Table(i);
        EXPECT_EQ(t->PID, 0x0011);
        // The test relies on sub-table 0 being the actual-stream SDT; every later one has table_id
        // 0x46.
        EXPECT_EQ(t->TableId, i == 0 ? 0x42 : 0x46);
        EXPECT_EQ(t->Ext, t->Section(0)->table_id_extension);
        services += t->Section(0)->Entries.size();
    }
    EXPECT_EQ(services, 46u);
    // NIT: the logical channel descriptor stays raw under specifier 0x28 (not the NorDig one).
    const auto* nit = f.Nit.Table(0)->Section(0);
    ASSERT_NE(nit, nullptr);
    EXPECT_EQ(f.Nit.Table(0)->Ext, 0x20FA);
    const auto& d = nit->Entries[0]->Descriptors;
    ASSERT_GE(d.size(), 3u);
    EXPECT_EQ(d[1]->Tag, 0x5F);
    EXPECT_EQ(d[2]->Tag, 0x83);
    // Under specifier 0x29, the same tag decodes as TLogicalChannelDescriptorV1, as the descriptor
    // tests show.
    EXPECT_NE(dynamic_cast<const TUserDefinedDescriptor*>(d[2].get()), nullptr);
    // The descriptor context still reports 0x28 once loading is done.
    EXPECT_EQ(f.Nit.DescriptorContext().CurrentPrivateDataSpecifier, 0x28);

    TCaptureFamilies g;
    LoadCapture(ReadTsPackets(dir + "/dvbs_mediaset_sdt20_ca_test-018.ts"), g);
    ASSERT_EQ(g.Pmt.GetTableCount(), 2);
    EXPECT_EQ(g.Pmt.GetTableName(0), "PMT (PID: 0x0100  ProgNo: 0x0001)");
    EXPECT_FALSE(g.Pmt.SharedPMTPID);
    const auto* pmt = g.Pmt.Table(1)->Section(0);
    ASSERT_NE(pmt, nullptr);
    // The reserved bits are kept as read. Here they are all ones: three bits give 7 and four bits
    // give 15.
    EXPECT_EQ(pmt->reserved3, 7);
    EXPECT_EQ(pmt->reserved4, 15);
    EXPECT_EQ(pmt->Entries[0]->reserved, 7);
    // The first descriptor of the first elementary stream must re-serialise to six bytes. Bytes 2
    // and 3 are the first bytes after its tag and length.
    const TBasicDescriptor* ca = pmt->Entries[0]->Descriptors[0].get();
    TDynByteArray caBytes;
    ASSERT_TRUE(ca->GetData(caBytes));
    ASSERT_EQ(caBytes.size(), 6u);
    EXPECT_EQ(caBytes[2], 0x18);
    EXPECT_EQ(caBytes[3], 0x3D);
    EXPECT_EQ(g.Pat.Table(0)->PID, 0x0000);
    // The PAT's extension is its transport_stream_id.
    EXPECT_EQ(g.Pat.Table(0)->Ext, 0x1770);
}

TEST(CaptureDecode, GetDataReproducesTheReceivedSections)
{
    QZ_REQUIRE_TS_DATA(dir);
    int sections = 0;
    for (const auto& cap : kCaptureExpect) {
        SCOPED_TRACE(cap.File);
        TCaptureFamilies f;
        LoadCapture(ReadTsPackets(dir + "/" + cap.File), f);
        for (TSITable* fam : f.All())
            for (int i = 0; i < fam->GetTableCount(); ++i) {
                const TBasicTable* t = fam->GetTable(i);
                if (!t) continue;
                for (int s = 0; s < t->GetSectionCount(); ++s) {
                    TDynByteArray received;
                    t->GetSectionData(s, received);
                    ASSERT_FALSE(received.empty());
                    TDynByteArray data;
                    ASSERT_TRUE(t->GetSection(s)->GetData(data));
                    // GetData puts one zero byte before the section, so the output is one byte
                    // longer and the comparison starts at data.begin() + 1.
                    ASSERT_EQ(data.size(), received.size() + 1);
                    EXPECT_EQ(data[0], 0x00);
                    EXPECT_TRUE(std::equal(received.begin(), received.end(), data.begin() + 1))
                        << fam->GetTableName(i) << " section " << s;
                    ++sections;
                }
            }
    }
    // Makes sure the loops really compared sections, and did not pass on empty families.
    EXPECT_GT(sections, 40);
}

TEST(CaptureDecode, FamiliesRoundTripThroughBlockAndPageFile)
{
    QZ_REQUIRE_TS_DATA(dir);
    const std::string tmp = qztest::MakeTempDir();
    for (const char* file : {"dvbt_france_nit_lcn_sdt46_test-184.ts", "dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts",
                             "dvbs_astra_nit_bat_cat_pmt_ca_test-011.ts"}) {
        SCOPED_TRACE(file);
        TCaptureFamilies f;
        LoadCapture(ReadTsPackets(dir + "/" + file), f);
        const auto expected = RenderAll(f);

        TMemoryStream block;
        // Writes the five families one after another into one memory block.
        for (TSITable* fam : f.All()) ASSERT_TRUE(fam->SaveToStream(&block));
        block.SetPosition(0);
        TCaptureFamilies g;
        for (TSITable* fam : g.All()) ASSERT_TRUE(fam->LoadFromStream(&block));
        // Nothing may be left over, so each LoadFromStream read exactly what its SaveToStream
        // wrote.
        EXPECT_EQ(block.Remaining(), 0);
        EXPECT_EQ(RenderAll(g), expected);

        const std::string pageFile = tmp + "/" + file + ".pages";
        // All five families write to the same path, and each then loads from it. The renders below
        // must still match, so each family recovers its own tables.
        for (TSITable* fam : f.All()) fam->SaveToPageFile(pageFile);
        TCaptureFamilies h;
        for (TSITable* fam : h.All()) EXPECT_TRUE(fam->LoadFromPageFile(pageFile));
        EXPECT_EQ(RenderAll(h), expected);
    }
    std::filesystem::remove_all(tmp);
}

TEST(CaptureDecode, DamagedSectionsAreRefused)
{
    QZ_REQUIRE_TS_DATA(dir);
    const auto packets = ReadTsPackets(dir + "/dvbt_france_nit_lcn_sdt46_test-184.ts");
    // Every section occurrence of the PAT, NIT and SDT PIDs on its own: start packet plus the packets
    // with the following counters, as the sample analysis takes them.
    int good = 0;
    std::vector<size_t> refused;
    // Each start packet on the PAT, NIT or SDT PID begins one attempt to load a single section.
    for (size_t i = 0; i < packets.size(); ++i) {
        const std::string& p = packets[i];
        if (!(IsPUSI(p, 0x0000) || IsPUSI(p, 0x0010) || IsPUSI(p, 0x0011))) continue;
        const uint16_t pid = static_cast<uint16_t>(((static_cast<uint8_t>(p[1]) & 0x1F) << 8) | static_cast<uint8_t>(p[2]));
        const int n = GetSectionPacketCount(p, 0xFFFF);
        ASSERT_GE(n, 1);
        std::vector<std::string> one{p};
        const int cc = GetContinuityCounter(p);
        // Picks later packets of the same PID whose continuity counter follows on modulo 16, until
        // the count given by the start packet is reached. For example, a start at counter 14 that
        // needs three packets takes the ones at counters 15 and 0.
        for (size_t j = i + 1; j < packets.size() && static_cast<int>(one.size()) < n; ++j) {
            const std::string& q = packets[j];
            if (((static_cast<uint8_t>(q[1]) & 0x1F) << 8 | static_cast<uint8_t>(q[2])) == pid &&
                GetContinuityCounter(q) == (cc + static_cast<int>(one.size())) % 16)
                one.push_back(q);
        }
        // The table class is chosen by PID alone. Actual and other sections on a PID share one
        // class.
        std::unique_ptr<TBasicTable> t;
        if (pid == 0x0000) t = std::make_unique<TPATTable>();
        else if (pid == 0x0010) t = std::make_unique<TNITTable>();
        else t = std::make_unique<TSDTTable>();
        if (t->LoadFromStrings(one, 0xFFFF)) {
            ++good;
            EXPECT_TRUE(t->GetSection(0)->CRCValid);
        } else {
            refused.push_back(i);
            // A refused load leaves no sections, and PID is back at 0xFFFF.
            EXPECT_EQ(t->GetSectionCount(), 0);
            EXPECT_EQ(t->PID, 0xFFFF);
            // Refused because a place stays empty, not for a CRC that fails.
            for (const auto& q : one) t->AddPacket(q);
            // Decode gives -1 for a place that stays empty. A CRC failure gives 1, as the damaged
            // SDT below shows.
            EXPECT_EQ(t->Decode(), -1);
        }
    }
    EXPECT_GT(good, 700);
    // The NIT section at packet 4402 breaks off after two of its four packets (the next one starts a
    // new section of the same number): it cannot be reassembled and must not load.
    EXPECT_EQ(refused, std::vector<size_t>{4401});

    // Packets 1066 and 1067 continue a NIT section whose start never came (counters 8 and 9 right
    // after the whole section at packet 870 with counters 4 to 7). In stream order they land in places
    // 4 and 5 of that section, which its four packets do not reach: it still loads with a good CRC.
    std::vector<std::string> nitRun;
    // Zero-based packets 869 to 1066 hold six NIT-PID packets: the whole section and the two
    // orphan packets.
    for (size_t i = 869; i <= 1066; ++i)
        if (((static_cast<uint8_t>(packets[i][1]) & 0x1F) << 8 | static_cast<uint8_t>(packets[i][2])) == 0x0010)
            nitRun.push_back(packets[i]);
    ASSERT_EQ(nitRun.size(), 6u);
    ASSERT_FALSE(IsPUSI(nitRun[4], 0xFFFF));
    ASSERT_FALSE(IsPUSI(nitRun[5], 0xFFFF));
    TNITTable nit(0x40);
    ASSERT_TRUE(nit.LoadFromStrings(nitRun, 0xFFFF));
    EXPECT_TRUE(nit.GetSection(0)->CRCValid);
    // Only the payload after the four-byte packet header is compared.
    EXPECT_EQ(nit.GetPacket(0, 4).substr(4), nitRun[4].substr(4));
    EXPECT_EQ(nit.GetPacket(0, 5).substr(4), nitRun[5].substr(4));
    // On their own they lie more than five counter steps from counter 0: refused.
    EXPECT_FALSE(nit.LoadFromStrings({nitRun[4], nitRun[5]}, 0xFFFF));

    // A real section with one payload byte changed: the CRC check catches it.
    TRPageInfoArr pages;
    // The capture holds exactly one SDT-actual page.
    CollectPages(packets, 0x0011, 0x42, 0xFFFF, pages);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> damaged = pages[0]->Packets;
    // Flips the lowest bit of byte 30 of the first packet. That byte lies past the packet header
    // and pointer_field, inside the section.
    damaged[0][30] = static_cast<char>(damaged[0][30] ^ 0x01);
    TSDTTable t(0x42);
    t.Ext = 0xFFFF;
    for (const auto& p : damaged) ASSERT_GE(t.AddPacket(p), -1);
    // The section is kept, and Decode returns 1 with CRCValid false.
    EXPECT_EQ(t.Decode(), 1);
    EXPECT_FALSE(t.GetSection(0)->CRCValid);
    TSDT sdt;
    // The same packets, passed as a page for TSID 0x0004, are refused by the family loader, which
    // leaves the sub-table without sections.
    EXPECT_FALSE(sdt.LoadFromPages([&] {
        TRPageInfoArr a;
        AddPage({0x0011, 0x42, 0x0004}, a);
        a[0]->Packets = damaged;
        return a;
    }()));
    EXPECT_EQ(sdt.Table(0)->GetSectionCount(), 0);
}

namespace {

// Sections of a packed stream (sections back to back across the packets of one PID).
std::vector<TDynByteArray> SplitPackedSections(const std::vector<std::string>& packets)
{
    // Joins the payloads of a stream where sections follow each other back to back. Packets before
    // the first unit start are dropped.
    TDynByteArray stream;
    bool started = false;
    for (const auto& p : packets) {
        const int skip = GetPayloadSkip(p);
        if (IsPUSI(p, 0xFFFF)) {
            if (!started) {
                started = true;
                // At the first unit start, GetPayloadSkip is added past the header and
                // pointer_field byte, so the stream begins at the first section.
                stream.insert(stream.end(), p.begin() + 5 + skip, p.end());
                continue;
            }
            // At later unit starts, only the adaptation field and pointer_field byte are skipped.
            // The bytes before the new section finish the previous one, so they are kept.
            stream.insert(stream.end(), p.begin() + 5 + GetAdaptationFieldSize(p), p.end());
        } else if (started) {
            stream.insert(stream.end(), p.begin() + 4 + skip, p.end());
        }
    }
    std::vector<TDynByteArray> out;
    size_t i = 0;
    // Splits on the 12-bit section_length plus 3 header bytes. For example, 00 B0 15 gives 0x015 +
    // 3 = 24 bytes. A 0xFF byte (stuffing) or a section running past the data ends the split.
    while (i + 3 <= stream.size() && stream[i] != 0xFF) {
        const size_t n = (((stream[i + 1] & 0x0F) << 8) | stream[i + 2]) + 3u;
        if (i + n > stream.size()) break;
        out.emplace_back(stream.begin() + static_cast<long>(i), stream.begin() + static_cast<long>(i + n));
        i += n;
    }
    return out;
}

// Renders a section as the reference dumps show it. There is no PAT branch, so a PAT gets an empty
// d= list.
std::string RenderForDump(const TBasicTable& t)
{
    const TBasicSection* s = t.GetSection(0);
    std::string d;
    if (auto* pm = dynamic_cast<const TPMSection*>(s)) {
        RenderDescriptors(pm->Descriptors, d);
        for (const auto& e : pm->Entries) RenderDescriptors(e->Descriptors, d);
    } else if (auto* sd = dynamic_cast<const TSDSection*>(s)) {
        for (const auto& e : sd->Entries) RenderDescriptors(e->Descriptors, d);
    } else if (auto* ni = dynamic_cast<const TNISection*>(s)) {
        RenderDescriptors(ni->Descriptors, d);
        for (const auto& e : ni->Entries) RenderDescriptors(e->Descriptors, d);
    } else if (auto* ca = dynamic_cast<const TCASection*>(s)) {
        RenderDescriptors(ca->Descriptors, d);
    }
    return Fmt("TID=%02X v=%u size=%u d=", s->table_id, s->version_number, s->section_length + 3u) + d;
}

} // namespace

TEST(CaptureDecode, DescriptorRichSectionsMatchTheReferenceDumps)
{
    QZ_REQUIRE_TS_DATA(dir);
    // Expected lines from the reference decoder's text dumps beside the files: table_id, version,
    // total size and every descriptor's tag and length in section order.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expect = {
        {"tables/test-005.pack.ts",
         {"TID=00 v=8 size=24 d=", "TID=01 v=29 size=42 d=09/8,09/6,09/4,90/4", "TID=02 v=4 size=46 d=09/4,0A/8,7F/7",
          "TID=40 v=0 size=65 d=40/5,47/6,47/6,47/5,47/5",
          "TID=41 v=0 size=455 d=40/6,6A/7,53/4,54/4,64/28,66/5,5F/4,86/1,7A/13,5F/4,83/16,4E/42,5F/4,88/8,83/8,4A/"
          "16,4A/10,4A/30,7F/16,55/8,5F/4,79/5,43/11,48/20,41/9,4D/21,11/1,52/1,59/16,7F/10,56/10,5A/11,47/6,47/6",
          "TID=42 v=2 size=46 d=49/7,49/4,49/4"}},
        {"tables/test-015.pack.ts",
         {"TID=02 v=0 size=810 d=50/6,50/26,50/6,50/6,50/6,50/6,7C/1,7C/2,7C/8,7B/5,7B/9,44/11,44/11,6F/0,6F/6,56/"
          "10,56/0,46/10,46/0,45/0,45/15,0E/3,4F/4,4C/2,4B/0,4B/12,65/1,65/1,7F/5,7F/10,7F/1,7F/13,71/11,5C/0,5C/"
          "27,5B/0,5B/27,5E/1,5E/35,5D/0,5D/53,7F/2,7F/9,7F/8,7F/15,60/6,72/1,72/7,42/0,42/5,28/4,2A/2,2A/7,2A/15,"
          "3F/2,3F/7,3F/15,38/13,38/15,20/2,1C/1,1B/1,06/1,04/4,03/1,02/1,02/3,07/4,08/4,10/6,77/3,77/8,78/4,78/8,"
          "7F/7,0B/2,0C/4,0C/4,0D/4,0D/9,12/2,1E/2,13/4,13/7,14/5,14/13,15/5,15/16"}},
    };
    for (const auto& [file, lines] : expect) {
        SCOPED_TRACE(file);
        const auto sections = SplitPackedSections(ReadTsPackets(dir + "/" + file));
        ASSERT_FALSE(sections.empty());
        std::vector<std::string> got;
        std::vector<std::string> reports;
        for (const auto& s : sections) {
            std::unique_ptr<TBasicTable> t;
            uint16_t pid = 0;
            // The PID is chosen from table_id. Sections with other table_ids, including 0x46, are
            // skipped.
            switch (s[0]) {
            case 0x00: t = std::make_unique<TPATTable>(); pid = 0x0000; break;
            case 0x01: t = std::make_unique<TCATTable>(); pid = 0x0001; break;
            case 0x02: t = std::make_unique<TPMTTable>(); pid = 0x00C8; break;
            case 0x40:
            case 0x41: t = std::make_unique<TNITTable>(s[0]); pid = 0x0010; break;
            case 0x42: t = std::make_unique<TSDTTable>(s[0]); pid = 0x0011; break;
            default: continue;
            }
            // Collects each report of unknown descriptors, which is checked for test-015 below.
            t->Context->OnUnknownDescriptors = [&](const std::string& r) { reports.push_back(r); };
            // A PMT's extension is its program_number in bytes 3 and 4, e.g. 00 01 gives 1. Other
            // tables pass 0xFFFF.
            const uint16_t ext = s[0] == 0x02 ? static_cast<uint16_t>((s[3] << 8) | s[4]) : 0xFFFF;
            // SeparateSections turns the single section into packets on the chosen PID, which are
            // then loaded.
            ASSERT_TRUE(t->LoadFromStrings(SeparateSections(pid, {s}), ext)) << static_cast<int>(s[0]);
            got.push_back(RenderForDump(*t));
            // The decoded section must re-serialise to exactly the bytes it was read from.
            EXPECT_EQ(SectionOf(*t->GetSection(0)), s);
        }
        // The order is not sorted here, so the sections must decode in file order.
        EXPECT_EQ(got, lines);
        if (file == "tables/test-015.pack.ts") {
            EXPECT_EQ(reports, std::vector<std::string>{"Unknown Descriptor(s): 0x28 0x2a 0x3f 0x38 0x20 0x1c 0x1b 0x1e 0x15 "});
        }
    }
}
