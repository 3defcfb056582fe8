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

std::string Fmt(const char* f, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0, unsigned e = 0,
                unsigned g = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c, d, e, g);
    return buf;
}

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
    const TBasicSection* s = t.GetSection(0);
    if (!s) return "(no section)";
    std::string line;
    std::string items;
    std::string descs;
    const std::string head = Fmt("v=%u sn=%u/%u", s->version_number, s->section_number, s->last_section_number);
    if (auto* pa = dynamic_cast<const TPASection*>(s)) {
        for (const auto& e : pa->Entries)
            items += (items.empty() ? "" : ",") + Fmt("%u:%04X", e->program_number, e->PID);
        return Fmt("PAT ext=%04X ", s->table_id_extension) + head + ": " + items;
    }
    if (auto* pm = dynamic_cast<const TPMSection*>(s)) {
        RenderDescriptors(pm->Descriptors, descs);
        for (const auto& e : pm->Entries) {
            items += (items.empty() ? "" : ",") + Fmt("%02X/%04X/%u", e->stream_type, e->elementary_PID, e->ES_info_length);
            RenderDescriptors(e->Descriptors, descs);
        }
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
    if (auto* ca = dynamic_cast<const TCASection*>(s)) {
        RenderDescriptors(ca->Descriptors, descs);
        return "CAT " + head + ": d=" + descs;
    }
    return "(unknown section)";
}

struct TCaptureFamilies {
    TPAT Pat;
    TPMT Pmt;
    TSDT Sdt;
    TNIT Nit;
    TCAT Cat;
    bool Loaded[5] = {};
    std::vector<TSITable*> All() { return {&Pat, &Pmt, &Sdt, &Nit, &Cat}; }
};

void CollectAll(const std::vector<std::string>& packets, TRPageInfoArr& pages)
{
    CollectPages(packets, 0x0000, 0x00, 0xFFFF, pages);
    CollectPages(packets, 0x0001, 0x01, 0xFFFF, pages);
    CollectPages(packets, 0x0010, 0x40, 0xFFFF, pages);
    CollectPages(packets, 0x0010, 0x41, 0xFFFF, pages);
    CollectPages(packets, 0x0011, 0x42, 0xFFFF, pages);
    CollectPages(packets, 0x0011, 0x46, 0xFFFF, pages);
}

void LoadCapture(const std::vector<std::string>& packets, TCaptureFamilies& f)
{
    TRPageInfoArr pages;
    CollectAll(packets, pages);
    f.Loaded[0] = f.Pat.LoadFromPages(pages);
    if (auto* sec = f.Pat.Table(0)->Section(0))
        for (const auto& e : sec->Entries)
            if (e->program_number != 0) CollectPages(packets, e->PID, 0x02, e->program_number, pages);
    f.Loaded[1] = f.Pmt.LoadFromPages(pages);
    f.Loaded[2] = f.Sdt.LoadFromPages(pages);
    f.Loaded[3] = f.Nit.LoadFromPages(pages);
    f.Loaded[4] = f.Cat.LoadFromPages(pages);
}

std::vector<std::string> RenderAll(TCaptureFamilies& f)
{
    std::vector<std::string> lines;
    for (TSITable* fam : f.All())
        for (int i = 0; i < fam->GetTableCount(); ++i)
            if (auto* t = fam->GetTable(i); t && t->GetSectionCount() > 0) lines.push_back(RenderSubTable(*t));
    std::sort(lines.begin(), lines.end());
    return lines;
}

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
        for (bool ok : f.Loaded) EXPECT_TRUE(ok);
        EXPECT_EQ(RenderAll(f), Sorted(cap.Lines));
        // Every decoded section carries a matching CRC and the sub-table identity of its packets.
        for (TSITable* fam : f.All())
            for (int i = 0; i < fam->GetTableCount(); ++i) {
                const TBasicTable* t = fam->GetTable(i);
                if (!t) continue;
                for (int s = 0; s < t->GetSectionCount(); ++s) {
                    ASSERT_NE(t->GetSection(s), nullptr);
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
    EXPECT_NE(dynamic_cast<const TUserDefinedDescriptor*>(d[2].get()), nullptr);
    EXPECT_EQ(f.Nit.DescriptorContext().CurrentPrivateDataSpecifier, 0x28);

    TCaptureFamilies g;
    LoadCapture(ReadTsPackets(dir + "/dvbs_mediaset_sdt20_ca_test-018.ts"), g);
    ASSERT_EQ(g.Pmt.GetTableCount(), 2);
    EXPECT_EQ(g.Pmt.GetTableName(0), "PMT (PID: 0x0100  ProgNo: 0x0001)");
    EXPECT_FALSE(g.Pmt.SharedPMTPID);
    const auto* pmt = g.Pmt.Table(1)->Section(0);
    ASSERT_NE(pmt, nullptr);
    EXPECT_EQ(pmt->reserved3, 7);
    EXPECT_EQ(pmt->reserved4, 15);
    EXPECT_EQ(pmt->Entries[0]->reserved, 7);
    const TBasicDescriptor* ca = pmt->Entries[0]->Descriptors[0].get();
    TDynByteArray caBytes;
    ASSERT_TRUE(ca->GetData(caBytes));
    ASSERT_EQ(caBytes.size(), 6u);
    EXPECT_EQ(caBytes[2], 0x18);
    EXPECT_EQ(caBytes[3], 0x3D);
    EXPECT_EQ(g.Pat.Table(0)->PID, 0x0000);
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
                    ASSERT_EQ(data.size(), received.size() + 1);
                    EXPECT_EQ(data[0], 0x00);
                    EXPECT_TRUE(std::equal(received.begin(), received.end(), data.begin() + 1))
                        << fam->GetTableName(i) << " section " << s;
                    ++sections;
                }
            }
    }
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
        for (TSITable* fam : f.All()) ASSERT_TRUE(fam->SaveToStream(&block));
        block.SetPosition(0);
        TCaptureFamilies g;
        for (TSITable* fam : g.All()) ASSERT_TRUE(fam->LoadFromStream(&block));
        EXPECT_EQ(block.Remaining(), 0);
        EXPECT_EQ(RenderAll(g), expected);

        const std::string pageFile = tmp + "/" + file + ".pages";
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
    for (size_t i = 0; i < packets.size(); ++i) {
        const std::string& p = packets[i];
        if (!(IsPUSI(p, 0x0000) || IsPUSI(p, 0x0010) || IsPUSI(p, 0x0011))) continue;
        const uint16_t pid = static_cast<uint16_t>(((static_cast<uint8_t>(p[1]) & 0x1F) << 8) | static_cast<uint8_t>(p[2]));
        const int n = GetSectionPacketCount(p, 0xFFFF);
        ASSERT_GE(n, 1);
        std::vector<std::string> one{p};
        const int cc = GetContinuityCounter(p);
        for (size_t j = i + 1; j < packets.size() && static_cast<int>(one.size()) < n; ++j) {
            const std::string& q = packets[j];
            if (((static_cast<uint8_t>(q[1]) & 0x1F) << 8 | static_cast<uint8_t>(q[2])) == pid &&
                GetContinuityCounter(q) == (cc + static_cast<int>(one.size())) % 16)
                one.push_back(q);
        }
        std::unique_ptr<TBasicTable> t;
        if (pid == 0x0000) t = std::make_unique<TPATTable>();
        else if (pid == 0x0010) t = std::make_unique<TNITTable>();
        else t = std::make_unique<TSDTTable>();
        if (t->LoadFromStrings(one, 0xFFFF)) {
            ++good;
            EXPECT_TRUE(t->GetSection(0)->CRCValid);
        } else {
            refused.push_back(i);
            EXPECT_EQ(t->GetSectionCount(), 0);
            EXPECT_EQ(t->PID, 0xFFFF);
        }
    }
    EXPECT_GT(good, 700);
    // The NIT section at packet 4402 breaks off after two of its four packets (the next one starts a
    // new section): it cannot be reassembled and must not load.
    EXPECT_EQ(refused, std::vector<size_t>{4401});

    // A real section with one payload byte changed: the CRC check catches it.
    TRPageInfoArr pages;
    CollectPages(packets, 0x0011, 0x42, 0xFFFF, pages);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> damaged = pages[0]->Packets;
    damaged[0][30] = static_cast<char>(damaged[0][30] ^ 0x01);
    TSDTTable t(0x42);
    t.Ext = 0xFFFF;
    for (const auto& p : damaged) ASSERT_GE(t.AddPacket(p), -1);
    EXPECT_EQ(t.Decode(), 1);
    EXPECT_FALSE(t.GetSection(0)->CRCValid);
    TSDT sdt;
    EXPECT_FALSE(sdt.LoadFromPages([&] {
        TRPageInfoArr a;
        AddPage({0x0011, 0x42, 0x0004}, a);
        a[0]->Packets = damaged;
        return a;
    }()));
    EXPECT_EQ(sdt.Table(0)->GetSectionCount(), 0);
}
