// The field view over real captures: every field of every table family gets a node, no class-backed
// descriptor falls back to a dump, every entry and descriptor appears once, and the values agree with
// the reference dumps (tables/*.tstables.txt) and, for test-184, with tshark.
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "DvbTestHelpers.h"
#include "FieldNodeTestUtil.h"
#include "PSI_SIFieldNodes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

using namespace fieldtest;
using namespace dvbtest;

namespace {

// All returns the families in the order PAT, CAT, PMT, NIT, SDT, which the names array in the
// first test relies on.
struct TFamilies {
    TPAT Pat;
    TCAT Cat;
    TPMT Pmt;
    TNIT Nit;
    TSDT Sdt;
    std::vector<TSITable*> All() { return {&Pat, &Cat, &Pmt, &Nit, &Sdt}; }
};

// The sections of one PID, in order (pointer fields followed, stuffing skipped).
std::vector<TDynByteArray> Sections(const std::vector<std::string>& packets)
{
    TDynByteArray stream;
    std::vector<size_t> starts;
    for (const auto& p : packets) {
        // Bit 0 of adaptation_field_control marks a payload, so packets without one are skipped.
        const uint8_t afc = (static_cast<uint8_t>(p[3]) >> 4) & 3;
        if ((afc & 1) == 0)
            continue;
        // With an adaptation field (bit 1), the payload starts after its length byte plus that
        // many bytes: p[4] = 7 gives offset 12. Otherwise the payload starts right after the
        // 4-byte header.
        size_t at = (afc & 2) != 0 ? 5u + static_cast<uint8_t>(p[4]) : 4u;
        if (at >= p.size())
            continue;
        // With payload_unit_start_indicator set, the first payload byte is a pointer field. The
        // next section begins that many bytes into what gets appended: a stream of 180 bytes and a
        // pointer of 5 give a start at 185.
        if ((static_cast<uint8_t>(p[1]) & 0x40) != 0) {
            const size_t pointer = static_cast<uint8_t>(p[at]);
            ++at;
            starts.push_back(stream.size() + pointer);
        }
        // Payloads are concatenated, so a section split across packets becomes contiguous.
        stream.insert(stream.end(), p.begin() + static_cast<std::ptrdiff_t>(at), p.end());
    }
    std::vector<TDynByteArray> out;
    // Several starts can lead into the same run of back-to-back sections. Positions already
    // emitted are skipped so no section is returned twice.
    std::set<size_t> seen;
    for (size_t pos : starts) {
        // From each start, consecutive sections are read until 0xFF stuffing, fewer than the 3
        // header bytes remain, or an emitted position is reached.
        while (pos + 3 <= stream.size() && stream[pos] != 0xFF && !seen.count(pos)) {
            seen.insert(pos);
            // section_length is the low 4 bits of byte 1 with byte 2, plus the 3 header bytes:
            // 0xB0 0x11 gives 17 + 3 = 20 bytes.
            const size_t len = 3 + (((stream[pos + 1] & 0x0F) << 8) | stream[pos + 2]);
            // A section that runs past the collected bytes is dropped and ends this run.
            if (pos + len > stream.size())
                break;
            out.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                             stream.begin() + static_cast<std::ptrdiff_t>(pos + len));
            pos += len;
        }
    }
    return out;
}

// A synthetic capture whose tables all sit on one PID: each section is put on its family's standard
// PID (PMT: 0x0100) and the families load from the pages.
void LoadRelabelled(const std::string& path, TFamilies& f)
{
    std::vector<std::string> packets;
    uint16_t pmtPid = 0x0100; // each PMT section on a PID of its own (the captures reuse programme numbers)
    for (auto s : Sections(ReadTsPackets(path))) {
        // The size check ensures there are four CRC bytes to overwrite.
        if (s[0] == 0x03 && s.size() > 4) {
            // The transport stream description table has the CAT's shape (one descriptor loop): it is
            // shown as a CAT, with its CRC made anew for the changed table_id.
            s[0] = 0x01;
            const uint32_t crc = Crc32Mpeg2Bytewise(s.data(), static_cast<int>(s.size()) - 5, 0xFFFFFFFFu);
            // The CRC is written big-endian, with i = 0 taking the top byte.
            for (int i = 0; i < 4; ++i)
                s[s.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        }
        const uint8_t tid = s[0];
        // NIT actual and other (0x40, 0x41) go to 0x0010, and SDT actual and other (0x42, 0x46) go
        // to 0x0011. Each PMT section takes the next PID from 0x0100. Any other table_id gets
        // 0x1FFF and is dropped.
        const uint16_t pid = tid == 0x00 ? 0x0000 : tid == 0x01 ? 0x0001 : tid == 0x02 ? pmtPid++
                           : (tid == 0x40 || tid == 0x41) ? 0x0010 : (tid == 0x42 || tid == 0x46) ? 0x0011 : 0x1FFF;
        if (pid == 0x1FFF)
            continue;
        for (auto& p : SeparateSections(pid, {s}))
            packets.push_back(std::move(p));
    }
    TRPageInfoArr pages;
    for (auto [pid, tid] : {std::pair<uint16_t, uint8_t>{0x0000, 0x00}, {0x0001, 0x01}, {0x0010, 0x40},
                            {0x0010, 0x41}, {0x0011, 0x42}, {0x0011, 0x46}})
        CollectPages(packets, pid, tid, 0xFFFF, pages);
    // pmtPid is one past the last PID handed out, so this covers every PMT section.
    for (uint16_t pid = 0x0100; pid < pmtPid; ++pid)
        CollectPages(packets, pid, 0x02, 0xFFFF, pages);
    f.Pat.LoadFromPages(pages);
    f.Cat.LoadFromPages(pages);
    f.Pmt.LoadFromPages(pages);
    f.Nit.LoadFromPages(pages);
    f.Sdt.LoadFromPages(pages);
}

struct TCounts {
    int Descriptors = 0, Raw = 0, Entries = 0;
};

void CountList(const TBasicDescriptorArray& list, TCounts& c)
{
    for (const auto& d : list) {
        if (!d)
            continue;
        ++c.Descriptors;
        // Descriptors held as TUserDefinedDescriptor are the ones the tree shows as a dump;
        // CountTree counts those as Raw.
        if (dynamic_cast<const TUserDefinedDescriptor*>(d.get()))
            ++c.Raw;
    }
}

// What the family holds: descriptors, raw-payload descriptors, loop entries.
TCounts CountFamily(const TSITable& family)
{
    TCounts c;
    for (int i = 0; i < family.GetTableCount(); ++i) {
        const TBasicTable* t = family.GetTable(i);
        for (int k = 0; t && k < t->GetSectionCount(); ++k) {
            const TBasicSection* s = t->GetSection(k);
            // NIT and PMT sections have a section loop plus entry loops, and SDT only entry loops.
            // PAT entries carry no descriptors, and CAT has only the section loop.
            if (const auto* n = dynamic_cast<const TNISection*>(s)) {
                CountList(n->Descriptors, c);
                for (const auto& e : n->Entries)
                    if (e) ++c.Entries, CountList(e->Descriptors, c);
            } else if (const auto* d = dynamic_cast<const TSDSection*>(s)) {
                for (const auto& e : d->Entries)
                    if (e) ++c.Entries, CountList(e->Descriptors, c);
            } else if (const auto* p = dynamic_cast<const TPASection*>(s)) {
                for (const auto& e : p->Entries)
                    if (e) ++c.Entries;
            } else if (const auto* m = dynamic_cast<const TPMSection*>(s)) {
                CountList(m->Descriptors, c);
                for (const auto& e : m->Entries)
                    if (e) ++c.Entries, CountList(e->Descriptors, c);
            } else if (const auto* ca = dynamic_cast<const TCASection*>(s)) {
                CountList(ca->Descriptors, c);
            }
        }
    }
    return c;
}

// What the tree shows: descriptor nodes (first child "Descriptor Tag"), those shown as a dump, and
// entry nodes.
TCounts CountTree(const TFieldTree& tree)
{
    TCounts c;
    ForEachFieldNode(tree, [&](TFieldNode* n) {
        // A descriptor node is recognised by at least two children with "Descriptor Tag" first. A
        // dump has exactly three children, the last named "Data".
        if (n->ChildCount() >= 2 && n->Child(0)->Data.Name == "Descriptor Tag") {
            ++c.Descriptors;
            if (n->ChildCount() == 3 && n->Child(2)->Data.Name == "Data")
                ++c.Raw;
        }
        const std::string& name = n->Data.Name;
        // Entries are level 3 nodes whose names end in " Entry". The size check keeps a bare "
        // Entry" from counting.
        if (n->Level() == 3 && name.size() > 6 && name.compare(name.size() - 6, 6, " Entry") == 0)
            ++c.Entries;
    });
    return c;
}

// True when some row has that name and value (and info, when given).
bool HasRow(const TFieldTree& tree, const std::string& name, const std::string& value, const char* info = nullptr)
{
    bool found = false;
    ForEachFieldNode(tree, [&](TFieldNode* n) {
        // A null info matches any Info, while "" requires Info to be empty.
        if (n->Data.Name == name && n->Data.Value == value && (!info || Utf16ToUtf8(n->Data.Info) == info))
            found = true;
    });
    return found;
}

void ExpectComplete(TSITable& family, const TFieldTree& tree, const std::string& what)
{
    const TCounts held = CountFamily(family);
    const TCounts shown = CountTree(tree);
    EXPECT_EQ(shown.Descriptors, held.Descriptors) << what;
    EXPECT_EQ(shown.Raw, held.Raw) << what << ": a class-backed descriptor fell back to a dump";
    EXPECT_EQ(shown.Entries, held.Entries) << what;
}

} // namespace

TEST(FieldViewCapture, Test005EveryFamilyEveryField)
{
    QZ_REQUIRE_TS_DATA(dir);
    TFamilies f;
    LoadRelabelled(dir + "/tables/test-005.pack.ts", f);
    const char* names[] = {"PAT", "CAT", "PMT", "NIT", "SDT"};
    int i = 0;
    // i follows the order of All, so each family is reported under its own name.
    for (TSITable* family : f.All()) {
        TFieldTree tree;
        ShowTable(&tree, family);
        EXPECT_GT(tree.RootCount(), 0) << names[i];
        ExpectComplete(*family, tree, names[i]);
        ++i;
    }
    // t is reused for every family. The NIT root count of 2 checked below depends on ShowTable
    // replacing the tree's earlier rows.
    TFieldTree t;
    ShowTable(&t, &f.Pat);
    EXPECT_TRUE(HasRow(t, "Transport Stream ID", "0x0012", ""));
    EXPECT_TRUE(HasRow(t, "Network PID", "0x0010"));
    EXPECT_TRUE(HasRow(t, "Program Map PID", "0x1234"));
    EXPECT_TRUE(HasRow(t, "Program Map PID", "0x0678"));
    ShowTable(&t, &f.Cat);
    for (const char* pid : {"0x0123", "0x0124", "0x0125"})
        EXPECT_TRUE(HasRow(t, "CA PID", pid, "EMM (Entitlement Management Message)")) << pid;
    EXPECT_TRUE(HasRow(t, "Private Data", "01 02 03 04 "));
    ShowTable(&t, &f.Pmt);
    EXPECT_TRUE(HasRow(t, "Program Number", "0x0456"));
    EXPECT_TRUE(HasRow(t, "PCR-PID", "0x1234"));
    EXPECT_TRUE(HasRow(t, "CA PID", "0x0251", "ECM (Entitlement Control Message)"));
    EXPECT_TRUE(HasRow(t, "Elementary PID", "0x0567"));
    // The value is the three code bytes in hex, and Info spells them as letters.
    EXPECT_TRUE(HasRow(t, "ISO 639 Language Code", "0x667265", "fre"));
    EXPECT_TRUE(HasRow(t, "ISO 639 Language Code", "0x646575", "deu"));
    ShowTable(&t, &f.Nit);
    EXPECT_EQ(t.RootCount(), 2);
    EXPECT_TRUE(HasRow(t, "Network ID", "0x4589"));
    EXPECT_TRUE(HasRow(t, "Network Name", "net 1"));
    EXPECT_TRUE(HasRow(t, "Network Name", "net 21"));
    EXPECT_TRUE(HasRow(t, "Transport Stream ID", "0x0014"));
    EXPECT_TRUE(HasRow(t, "Original Network ID", "0x0282"));
    EXPECT_TRUE(HasRow(t, "Bouquet Name", "nit 12"));
    EXPECT_TRUE(HasRow(t, "Data Broadcast ID", "0x4567", ""));
    EXPECT_TRUE(HasRow(t, "Text", "This is the text"));
    EXPECT_TRUE(HasRow(t, "Network ID", "0x3434"));
    EXPECT_TRUE(HasRow(t, "Initial Service ID", "0x8764"));
    EXPECT_TRUE(HasRow(t, "BS ID", "0x07", "AC-3 Coding Version"));
    EXPECT_TRUE(HasRow(t, "Item Description", "Desc 2"));
    ShowTable(&t, &f.Sdt);
    EXPECT_TRUE(HasRow(t, "Transport Stream ID", "0x7896"));
    EXPECT_TRUE(HasRow(t, "Original Network ID", "0x46AC"));
    EXPECT_TRUE(HasRow(t, "Service ID", "0x4659"));
    EXPECT_TRUE(HasRow(t, "Service ID", "0x46A9"));
    EXPECT_TRUE(HasRow(t, "Country Code", "0x78797A", "xyz"));
}

TEST(FieldViewCapture, Test015PMTAndTheDescriptionTableFrequenciesAndCells)
{
    QZ_REQUIRE_TS_DATA(dir);
    TFamilies f;
    LoadRelabelled(dir + "/tables/test-015.pack.ts", f);
    TFieldTree t;
    ShowTable(&t, &f.Pmt);
    ASSERT_GT(t.RootCount(), 0) << f.Pmt.GetTableCount();
    ExpectComplete(f.Pmt, t, "PMT");
    // The hex digits of the value, read as decimal digits, give the MHz figure with four decimals.
    EXPECT_TRUE(HasRow(t, "Frequency", "0x03120000", "312,0000 MHz"));
    EXPECT_TRUE(HasRow(t, "Frequency", "0x02201237", "220,1237 MHz"));
    ShowTable(&t, &f.Cat);
    ASSERT_GT(t.RootCount(), 0);
    ExpectComplete(f.Cat, t, "TSDT");
    // Frequency lists by coding type (satellite and cable BCD, terrestrial 10 Hz).
    EXPECT_TRUE(HasRow(t, "Centre Frequency", "305419896", "123,45678 GHz"));
    EXPECT_TRUE(HasRow(t, "Centre Frequency", "18", "0,00012 GHz"));
    EXPECT_TRUE(HasRow(t, "Centre Frequency", DFormat("%d", 0x98765432u), "9876,5432 MHz"));
    EXPECT_TRUE(HasRow(t, "Centre Frequency", "3912345678", "39123,456780 MHz"));
    EXPECT_TRUE(HasRow(t, "Centre Frequency", "82500000", "825,000000 MHz"));
    // Cell frequency link: binary 10 Hz units.
    EXPECT_TRUE(HasRow(t, "Frequency", "0x075BA1AE", "1234,456780 MHz"));
    // The value is the 8-digit hex of the binary count: 1234567891 × 10 Hz gives 12345,678910 MHz.
    EXPECT_TRUE(HasRow(t, "Transposer Frequency", DFormat("0x%8.8x", 1234567891u), "12345,678910 MHz"));
    EXPECT_TRUE(HasRow(t, "Transposer Frequency", DFormat("0x%8.8x", 87665u), "0,876650 MHz"));
    // Cells.
    EXPECT_TRUE(HasRow(t, "Cell Latitude", "32768", "-90,00° (South)"));
    EXPECT_TRUE(HasRow(t, "Cell Longitude", "16384", "90,00° (East)"));
    EXPECT_TRUE(HasRow(t, "Subcell Longitude", "49152", "-90,00° (West)"));
}

TEST(FieldViewCapture, Test184NITAndSDTAgreeWithTshark)
{
    QZ_REQUIRE_TS_DATA(dir);
    const std::string path = dir + "/dvbt_france_nit_lcn_sdt46_test-184.ts";
    const auto packets = ReadTsPackets(path);
    TRPageInfoArr pages;
    // This test reads the capture as it stands: NIT actual on 0x0010, SDT actual and other on
    // 0x0011.
    CollectPages(packets, 0x0010, 0x40, 0xFFFF, pages);
    CollectPages(packets, 0x0011, 0x42, 0xFFFF, pages);
    CollectPages(packets, 0x0011, 0x46, 0xFFFF, pages);
    TFamilies f;
    f.Nit.LoadFromPages(pages);
    f.Sdt.LoadFromPages(pages);
    TFieldTree nit, sdt;
    ShowTable(&nit, &f.Nit);
    ShowTable(&sdt, &f.Sdt);
    ExpectComplete(f.Nit, nit, "NIT");
    ExpectComplete(f.Sdt, sdt, "SDT");
    // Its 0x83 descriptors follow specifier 0x28 (no class of ours): they stay dumps, counted above.
    std::set<std::string> ourFreqs, ourNames;
    ForEachFieldNode(nit, [&](TFieldNode* n) {
        if (n->Data.Name == "Centre Frequency")
            // tshark shows the field times 10 (Hz) in 32 bits.
            ourFreqs.insert(std::to_string(static_cast<uint32_t>(std::stoul(n->Data.Value, nullptr, 16) * 10u)));
    });
    ForEachFieldNode(sdt, [&](TFieldNode* n) {
        if (n->Data.Name == "Service Name") {
            std::u16string w;
            DvbTextToWide(n->Data.Value, w); // the 0x0B names as ISO 8859-15, the selector dropped
            ourNames.insert(Utf16ToUtf8(w));
        }
    });
    EXPECT_FALSE(ourFreqs.empty());
    EXPECT_GE(ourNames.size(), 40u);

    auto run = [&](const std::string& field, std::set<std::string>& out) {
        // -Y keeps packets carrying the field and -e prints it. The aggregator joins repeats
        // within a packet with '|'. stderr is discarded, and timeout bounds the run to 120
        // seconds.
        const std::string cmd = "timeout 120 tshark -r '" + path + "' -Y '" + field + "' -T fields -E aggregator='|' -e " +
                                field + " 2>/dev/null";
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe)
            return false;
        std::string all;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            all.append(buf, n);
        const int rc = pclose(pipe);
        std::string item;
        // Items split on '|' and newlines. The appended newline flushes the last item, and empty
        // items are skipped.
        for (char ch : all + "\n") {
            if (ch == '|' || ch == '\n') {
                if (!item.empty())
                    out.insert(item);
                item.clear();
            } else {
                item.push_back(ch);
            }
        }
        // A nonzero exit or no values count as failure, which leads to the skip below.
        return rc == 0 && !out.empty();
    };
    std::set<std::string> tsharkFreqs, tsharkNames;
    // The names run happens only if the frequency run succeeded.
    if (!run("mpeg_descr.terr_delivery.centre_freq", tsharkFreqs) || !run("mpeg_descr.svc.svc_name", tsharkNames))
        GTEST_SKIP() << "tshark not available";
    // Frequencies must match exactly. For names, each tshark name must be among ours, but ours may
    // hold more.
    EXPECT_EQ(ourFreqs, tsharkFreqs);
    for (const auto& name : tsharkNames)
        EXPECT_TRUE(ourNames.count(name)) << name;
}
