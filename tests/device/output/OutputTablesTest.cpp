// The output-table builders over a small fixture: two input channels with their PAT, PMTs, SDT and CAT
// built in code, a remap tree with passed, remapped, dropped and pseudo services, and a cable delivery
// entry. Every built section is decoded back through our table classes (CRC included) and, when tshark
// is installed, read by tshark with CRC checking; the sections that cannot fit are refused.
#include "CodePage.h"
#include "DVB_DescMPEG.h"
#include "DVB_DescNetwork.h"
#include "DVB_DescPrivate.h"
#include "DVB_Utils.h"
#include "DvbTestHelpers.h"
#include "OutputTables.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// ---- Input tables

void LongHeader(TBasicSection& s, uint16_t ext)
{
    // Sets the flags and reserved bits every long-form input section carries. Unlike the carousel
    // test's Header, it leaves section_length alone, so these input sections are never given a
    // length here.
    s.section_syntax_indicator = 1;
    s.reserved = 3;
    s.reserved2 = 3;
    s.current_next_indicator = 1;
    s.table_id_extension = ext;
}

// Length counts the CA system id and the PID word (2 bytes each) plus the private bytes. With priv
// {0x11} it is 4 + 1 = 5. Reserved = 7 fills the three bits above the 13-bit PID.
std::unique_ptr<TCADescriptor> CA(uint16_t system, uint16_t pid, TDynByteArray priv = {})
{
    auto d = std::make_unique<TCADescriptor>();
    d->CASystemId = system;
    d->Reserved = 7;
    d->CAPID = pid;
    d->PrivateDataBytes = std::move(priv);
    d->Length = static_cast<uint8_t>(4 + d->PrivateDataBytes.size());
    return d;
}

// Length is the service type byte and the two name-length bytes plus both names. For "Sender" and
// "Programm 1" that is 3 + 6 + 10 = 19. The uint8_t casts wrap for names past 255 bytes.
std::unique_ptr<TServiceDescriptor> ServiceDescr(const std::string& provider, const std::string& name, uint8_t type)
{
    auto d = std::make_unique<TServiceDescriptor>();
    d->ServiceType = type;
    d->RawProviderName = provider;
    d->RawServiceName = name;
    d->ProviderNameLength = static_cast<uint8_t>(provider.size());
    d->ServiceNameLength = static_cast<uint8_t>(name.size());
    d->Length = static_cast<uint8_t>(3 + provider.size() + name.size());
    return d;
}

struct TInSvc {
    uint16_t Sid, Pmt, Pcr;
    // Each elementary stream of the input PMT, in the order its entries are added.
    std::vector<std::pair<uint8_t, uint16_t>> Streams; // stream type, PID
    uint16_t Ecm = 0;                                  // CA descriptor in the programme loop (0: none)
    // False leaves the service out of the input SDT, so the output SDT has to make an entry of its
    // own (service 2 below).
    bool InSDT = true;
};

// What one input page analysed.
struct TInput {
    TPAT PAT;
    TPMT PMT;
    TSDT SDT;
    TCAT CAT;

    // Builds one PAT section (extension 1), one SDT section with table id 0x42 (extension 1), a
    // PMT table with one section per service, and one CAT section (extension 0xFFFF). An emm of 0
    // puts no CA descriptor into the CAT.
    explicit TInput(const std::vector<TInSvc>& services, uint16_t emm = 0)
    {
        TPATTable* pt = PAT.Table(0);
        pt->PID = 0;
        LongHeader(*pt->Section(pt->AddSection()), 0x0001);
        TSDTTable* st = SDT.Table(0);
        st->PID = 0x11;
        TSDSection* ss = st->Section(st->AddSection(0x42));
        LongHeader(*ss, 0x0001);
        for (const auto& s : services) {
            auto pe = std::make_unique<TProgramAssociationEntry>();
            pe->program_number = s.Sid;
            pe->reserved = 7;
            pe->PID = s.Pmt;
            // Section 0 is the only PAT section added above, so every service lands in it in the
            // order given.
            pt->Section(0)->Entries.push_back(std::move(pe));
            TPMTTable* mt = PMT.Table(PMT.AddProgram(s.Pmt, s.Sid));
            mt->PID = s.Pmt;
            mt->Ext = s.Sid;
            TPMSection* ms = mt->Section(mt->AddSection());
            LongHeader(*ms, s.Sid);
            ms->reserved3 = 7;
            ms->reserved4 = 0xF;
            ms->PCR_PID = s.Pcr;
            // The ECM becomes a CA descriptor in the programme loop with one private byte, which
            // the output PMT is expected to keep.
            if (s.Ecm) ms->Descriptors.push_back(CA(0x0B00, s.Ecm, {0x11}));
            for (const auto& [type, pid] : s.Streams) {
                auto e = std::make_unique<TProgramMapEntry>();
                e->stream_type = type;
                e->reserved = 7;
                e->reserved2 = 0xF;
                e->elementary_PID = pid;
                // Only stream type 3 gets a language descriptor. Its Length of 4 is one entry: the
                // 3-byte code and the audio type byte.
                if (type == 3) {
                    auto lang = std::make_unique<TISO639LanguageCodeDescriptor>();
                    lang->Entries.push_back({0x646575, 0});
                    lang->Length = 4;
                    e->Descriptors.push_back(std::move(lang));
                }
                ms->Entries.push_back(std::move(e));
            }
            if (s.InSDT) {
                auto se = std::make_unique<TServiceDescriptionEntry>();
                se->service_id = s.Sid;
                se->reserved_future_use = 0x3F;
                se->running_status = 4;
                se->Descriptors.push_back(ServiceDescr("Sender", "Programm " + std::to_string(s.Sid), 1));
                ss->Entries.push_back(std::move(se));
            }
        }
        TCATTable* ct = CAT.Table(0);
        ct->PID = 1;
        TCASection* cs = ct->Section(ct->AddSection(1));
        LongHeader(*cs, 0xFFFF);
        if (emm) cs->Descriptors.push_back(CA(0x0B00, emm, {0xAA, 0xBB}));
    }
    // The pointers lead into this object, so a TInput must outlive any TOutputTables whose Inputs
    // hold them.
    TInputTables Tables() const { return {&PAT, &PMT, &SDT, &CAT}; }
};

// ---- The remap tree

class TTree {
public:
    // Top-level headings, each with its child rows. The TPIDFilterData they point to are owned by
    // m_owned.
    TRemapTreeSnapshot Nodes;

    // A service heading of a module channel with its rows; mode of the heading: Pass, Remap (new name)
    // or Drop (not ticked).
    TRemapTreeNode& Service(int slot, const TInSvc& s, uint8_t mode, const std::string& newName = "")
    {
        // The heading names match the names the input SDT gets ("Programm <sid>", "Sender"), so a
        // passed service keeps its input name.
        TPIDFilterData* h = Make(slot, PIDKind::ServiceHeading, s, mode);
        h->ServiceName = "Programm " + std::to_string(s.Sid);
        h->ProviderName = "Sender";
        h->NewServiceName = newName;
        // The returned reference points into the vector. It is valid only until the next
        // push_back, which is why SetUp finishes its Remap calls on service 3 before adding the
        // pseudo service.
        Nodes.push_back({h, {}});
        TRemapTreeNode& n = Nodes.back();
        // The child rows are always Pass. Whether the service is dropped, passed or renamed is
        // decided by the heading's mode alone.
        n.Children.push_back(Make(slot, PIDKind::ServiceId, s, PIDMode::Pass));
        n.Children.push_back(Make(slot, PIDKind::PMT, s, PIDMode::Pass));
        n.Children.push_back(Make(slot, PIDKind::PCR, s, PIDMode::Pass));
        for (const auto& [type, pid] : s.Streams) {
            TPIDFilterData* e = Make(slot, PIDKind::Stream, s, PIDMode::Pass, pid);
            e->StreamType = type;
            n.Children.push_back(e);
        }
        // An ECM row is added only when the service has an ECM PID (0 means none).
        if (s.Ecm) n.Children.push_back(Make(slot, PIDKind::ECM, s, PIDMode::Pass, s.Ecm));
        return n;
    }
    // Every row is heap-allocated and kept in m_owned, so the raw pointers in Nodes stay valid
    // while the TTree lives. A pid of 0xFFFF marks rows that have no elementary PID.
    TPIDFilterData* Make(int slot, uint8_t kind, const TInSvc& s, uint8_t mode, uint16_t pid = 0xFFFF)
    {
        // Slot 4 rows carry the "MPEG-AV" label and all others "DVB-S". The third argument is
        // always 1, matching the second half of the Inputs keys.
        auto e = std::make_unique<TPIDFilterData>(slot == 4 ? "MPEG-AV" : "DVB-S", slot, 1);
        e->Kind = kind;
        e->Mode = mode;
        e->ServiceID = s.Sid;
        e->PMTPID = s.Pmt;
        e->PCRPID = s.Pcr;
        e->ESPID = pid;
        m_owned.push_back(std::move(e));
        return m_owned.back().get();
    }
    // The row of a kind (and PID) under the node.
    static TPIDFilterData* Row(TRemapTreeNode& n, uint8_t kind, uint16_t pid = 0xFFFF)
    {
        // FindChildEntry hands back a const pointer. The cast lets the tests change the row's mode
        // and target PID in place.
        return const_cast<TPIDFilterData*>(TOutputTables::FindChildEntry(kind, &n, pid));
    }

private:
    // Moving unique_ptrs as the vector grows does not move the rows themselves, so earlier
    // pointers survive later Make calls. SetUp never clears this vector, so rows pile up over
    // repeated SetUp calls.
    std::vector<std::unique_ptr<TPIDFilterData>> m_owned;
};

// ---- Decoding what was built

template <typename TSection>
std::unique_ptr<TSection> Decode(const TBasicSection* s, TDynByteArray* bytesOut = nullptr)
{
    // The tests treat an empty result as a failed decode and check it with ASSERT_TRUE before
    // reading any field.
    return dvbtest::DecodeBuiltSection<TSection>(s, bytesOut);
}

// Slot 0: services 1 and 2 (2 without an SDT entry) and 4 (not ticked); slot 1: service 3 whose
// PMT PID and video PID collide with service 1's and are remapped.
const TInSvc kS1{1, 0x0020, 0x0100, {{2, 0x0100}, {3, 0x0101}}, 0x0500};
// No ECM, and InSDT false: the output SDT must build service 2's entry from the tree heading.
const TInSvc kS2{2, 0x0021, 0x0200, {{2, 0x0200}, {3, 0x0201}}, 0, false};
// Set to Drop in SetUp, so it must appear in none of the output tables.
const TInSvc kS4{4, 0x0023, 0x0400, {{2, 0x0400}}};
// PMT PID 0x0020 and PCR/video PID 0x0100 collide with service 1. SetUp remaps them, while the
// stream-type-4 PID 0x0102 stays as it is.
const TInSvc kS3{3, 0x0020, 0x0100, {{2, 0x0100}, {4, 0x0102}}};
// All 0xFFFF: the heading of the pseudo service, which no output table may list.
const TInSvc kUnref{0xFFFF, 0xFFFF, 0xFFFF, {}};

// Every test starts from SetUp. The refusal test also calls SetUp again for each case, so SetUp
// resets every piece of state it fills in.
class OutputTables : public ::testing::Test {
public:
    // Input 1 also carries an EMM at 0x0600 in its CAT, with private bytes 0xAA 0xBB.
    TInput In1{{kS1, kS2, kS4}, 0x0600};
    TInput In2{{kS3}};
    TTree Tree;
    std::vector<std::unique_ptr<TCableDescrData>> Cable;
    TChannelLists Lists;
    TOutputTables Out;
    std::vector<std::string> Errors;
    std::vector<int> Shown;

    void SetUp() override
    {
        Tree.Nodes.clear();
        Cable.clear();
        Errors.clear();
        Shown.clear();
        Out.Inputs.clear();
        Out.Settings = {};
        // "[0x05]Neu" is unescaped to the byte 0x05 followed by "Neu", which the SDT check below
        // expects as the new name.
        Tree.Service(0, kS1, PIDMode::Remap, "[0x05]Neu");
        Tree.Service(0, kS2, PIDMode::Pass);
        Tree.Service(0, kS4, PIDMode::Drop);
        TRemapTreeNode& s3 = Tree.Service(1, kS3, PIDMode::Pass);
        // Expected results: the PAT lists service 3 at 0x1389, and its PMT has PCR and video on
        // 0x1388.
        Remap(TTree::Row(s3, PIDKind::PMT), 0x1389);
        Remap(TTree::Row(s3, PIDKind::PCR), 0x1388);
        Remap(TTree::Row(s3, PIDKind::Stream, 0x0100), 0x1388);
        // The pseudo service is Pass but has no real service id. The SDT check expects exactly
        // three entries without it.
        TPIDFilterData* unref = Tree.Make(0, PIDKind::ServiceHeading, kUnref, PIDMode::Pass);
        unref->ServiceName = "Unreferenced PIDs";
        Tree.Nodes.push_back({unref, {}});
        // The EMM of input 1 hangs under service 1.
        TPIDFilterData* emm = Tree.Make(0, PIDKind::EMM, kS1, PIDMode::Pass, 0x0600);
        emm->CASystemID = 0x0B00;
        Tree.Nodes[0].Children.push_back(emm);

        auto c = std::make_unique<TCableDescrData>();
        c->TransportStreamId = 0x0001;
        c->NetworkId = 0x0085;
        // These give the BCD 0x03460000 and 0x0069000 the NIT checks expect, the same values the
        // ToBCD test shows.
        c->Frequency = TExtended80::FromDouble(346.0);
        c->SymbolRate = TExtended80::FromDouble(6.9);
        c->FECOuter = 2;
        c->FECInner = 3;
        c->Modulation = 3;
        // One cable entry with the three output services. Logical channels are sid + 10, so 11, 12
        // and 13.
        for (uint16_t sid : {1, 2, 3}) {
            auto sv = std::make_unique<TServiceData>("DVB-S", 0, 1);
            sv->ServiceId = sid;
            sv->ServiceType = 1;
            sv->LogicalChannel = sid + 10;
            c->Services.push_back(std::move(sv));
        }
        Cable.push_back(std::move(c));

        Out.Settings.NetworkID = 0x0085;
        Out.Settings.TransportStreamID = 0x0001;
        Out.CableDescriptors = &Cable;
        Out.ChannelLists = &Lists;
        // Inputs are keyed by slot and the 1 the rows carry, so rows of slot 0 find In1's tables
        // and slot 1 finds In2's.
        Out.Inputs[{0, 1}] = In1.Tables();
        Out.Inputs[{1, 1}] = In2.Tables();
        Out.Tree = Tree.Nodes;
        // Returning 0 lets MakeTables go ahead. The conflict test shows that 2, or no callback at
        // all, makes it build nothing.
        Out.OnCheckPIDs = [] { return 0; };
        // Each message handed to OnError and each family index handed to OnShowTable is recorded,
        // so the tests can check both the count and the text.
        Out.OnError = [this](const std::string& t) { Errors.push_back(t); };
        Out.OnShowTable = [this](int f) { Shown.push_back(f); };
    }
    static void Remap(TPIDFilterData* e, uint16_t target)
    {
        // ASSERT_NE in a void function only returns from Remap. The test goes on, but the failure
        // is recorded.
        ASSERT_NE(e, nullptr);
        e->Mode = PIDMode::Remap;
        e->TargetPID = target;
    }
};

} // namespace

TEST(OutputTableNames, UnescapeHexCodes)
{
    // Each pair is input and expected output. Any text that is not a complete "[0x<hex>]" stays as
    // written.
    const std::pair<std::string, std::string> cases[] = {
        {"A[0x41]B", "AAB"},
        {"[0x141]", "A"},                      // the low 8 bits
        {"[0x123456789ABCDEF41]x", "Ax"},      // a long run as well
        {"[0x05]Kanal", std::string("\x05Kanal")},
        {"Kanal", "Kanal"},
        {"x[0x41", "x[0x41"},                  // no closing bracket: the rest as it stands
        {"[0x41][0x", "A[0x"},
        {"[0xZZ]a", "[0xZZ]a"},                // no number: kept
        {"[0x]", "[0x]"},
        {"[0x4[0x41]", "[0x4A"},
        {"", ""},
    };
    // Example: "[0x141]" keeps the low 8 bits of 0x141, i.e. 0x41, which is 'A'.
    for (const auto& [in, out] : cases) EXPECT_EQ(UnescapeHexCodes(in), out) << in;
}

TEST(OutputTableNames, BCDFrequencyAndSymbolRate)
{
    // The digit count covers the whole field. With 8 digits, 346.0 becomes 0346 before the point
    // and 0000 after. With 7 digits, 6.9 becomes 006 and 9000.
    EXPECT_EQ(TOutputTables::ToBCD(346.0, 8), 0x03460000u);
    EXPECT_EQ(TOutputTables::ToBCD(6.9, 7), 0x0069000u);
    EXPECT_EQ(TOutputTables::ToBCD(6.875, 7), 0x0068750u);
    EXPECT_EQ(TOutputTables::ToBCD(862.25, 8), 0x08622500u);
}

TEST_F(OutputTables, BuiltTablesDecodeBackAsRouted)
{
    // MakeTables builds all five families. Shown records 0 to 4 in the order they are shown.
    ASSERT_TRUE(Out.MakeTables());
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Shown, (std::vector<int>{0, 1, 2, 3, 4}));

    // PAT: the NIT reference and exactly the ticked services, service 3 with its remapped PMT PID.
    auto pat = Decode<TPASection>(Out.PAT.Table(0)->GetSection(0));
    ASSERT_TRUE(pat);
    EXPECT_EQ(pat->table_id_extension, 0x0001);
    std::vector<std::pair<int, int>> entries;
    for (const auto& e : pat->Entries) entries.emplace_back(e->program_number, e->PID);
    // Program number 0 is the NIT reference at 0x10. Service 4 (dropped) and the pseudo service
    // are absent, and service 3 carries its remapped PMT PID.
    EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{{0, 0x10}, {1, 0x20}, {2, 0x21}, {3, 0x1389}}));

    // PMTs: one per ticked service, service 3 with PCR and video on 0x1388.
    ASSERT_EQ(Out.PMT.GetTableCount(), 3);
    std::map<int, std::unique_ptr<TPMSection>> pmts;
    for (int i = 0; i < 3; ++i) {
        auto s = Decode<TPMSection>(Out.PMT.Table(i)->GetSection(0));
        ASSERT_TRUE(s) << i;
        pmts[s->table_id_extension] = std::move(s);
    }
    // Table 2 is service 3, the third ticked heading of the tree, and its PID is the remap target
    // rather than the input's 0x0020.
    EXPECT_EQ(Out.PMT.Table(2)->PID, 0x1389);
    EXPECT_EQ(pmts[3]->PCR_PID, 0x1388);
    ASSERT_EQ(pmts[3]->Entries.size(), 2u);
    // The video follows its remap to 0x1388. The stream-type-4 PID has no remap and keeps 0x0102.
    EXPECT_EQ(pmts[3]->Entries[0]->elementary_PID, 0x1388);
    EXPECT_EQ(pmts[3]->Entries[1]->elementary_PID, 0x0102);
    // Service 1 keeps its ECM's CA descriptor and the audio's language descriptor.
    ASSERT_EQ(pmts[1]->Descriptors.size(), 1u);
    EXPECT_EQ(dynamic_cast<TCADescriptor&>(*pmts[1]->Descriptors[0]).CAPID, 0x0500);
    // Entry 1 is the type-3 audio stream, the only one the input gave a language descriptor.
    EXPECT_EQ(pmts[1]->Entries[1]->Descriptors.size(), 1u);

    // SDT: the new name of service 1, a new entry for service 2, nothing for 4 and the pseudo service.
    auto sdt = Decode<TSDSection>(Out.SDT.Table(0)->GetSection(0));
    ASSERT_TRUE(sdt);
    // Services 1, 2 and 3 in that order. No entry appears for dropped service 4 or for the pseudo
    // service.
    ASSERT_EQ(sdt->Entries.size(), 3u);
    const auto name = [&](size_t i) {
        return dynamic_cast<TServiceDescriptor&>(*sdt->Entries[i]->Descriptors.at(0)).RawServiceName;
    };
    EXPECT_EQ(name(0), std::string("\x05Neu"));
    // Service 2 had no input SDT entry. Its name comes from the tree heading, and its running
    // status is 4, the same as the input entries use.
    EXPECT_EQ(name(1), "Programm 2");
    EXPECT_EQ(sdt->Entries[1]->running_status, 4);
    EXPECT_EQ(name(2), "Programm 3");
    // The SDT's original network id comes from Settings.NetworkID, not from an input table.
    EXPECT_EQ(sdt->original_network_id, 0x0085);

    // NIT: name and the cable delivery entry in BCD.
    auto nit = Decode<TNISection>(Out.NIT.Table(0)->GetSection(0));
    ASSERT_TRUE(nit);
    // With Settings left at their defaults, the NIT carries this network name.
    EXPECT_EQ(dynamic_cast<TNetworkNameDescriptor&>(*nit->Descriptors.at(0)).NetworkName, "NAVO Network");
    ASSERT_EQ(nit->Entries.size(), 1u);
    const auto& cd = dynamic_cast<TCableDelivSysDescriptor&>(*nit->Entries[0]->Descriptors.at(0));
    EXPECT_EQ(cd.Frequency, 0x03460000u);
    EXPECT_EQ(cd.SymbolRate, 0x0069000u);

    // CAT: the EMM with the input descriptor's private bytes.
    auto cat = Decode<TCASection>(Out.CAT.Table(0)->GetSection(0));
    ASSERT_TRUE(cat);
    ASSERT_EQ(cat->Descriptors.size(), 1u);
    const auto& emm = dynamic_cast<TCADescriptor&>(*cat->Descriptors[0]);
    EXPECT_EQ(emm.CAPID, 0x0600);
    EXPECT_EQ(emm.PrivateDataBytes, (TDynByteArray{0xAA, 0xBB}));
}

// The operator's texts (UTF-8 in memory) reach the tables in Windows-1252, one byte a character: the
// network name, a NorDig channel list's name and a new service name and provider.
TEST_F(OutputTables, OperatorTextsGoIntoTheTablesInTheEightBitCodePage)
{
    // In UTF-8 this name is 10 bytes. In Windows-1252 it is 9, one byte for the ü.
    Out.Settings.NetworkName = "Kabel Süd";
    Out.Settings.AddNorDigLCDs = true;
    Out.Settings.NorDigV1 = false;
    auto list = std::make_unique<TChListData>();
    list->ListId = 4;
    list->Name = "Liste Straße";
    Lists.push_back(std::move(list));
    for (auto& sv : Cable[0]->Services) sv->ChListId = 4;
    TPIDFilterData* s1 = const_cast<TPIDFilterData*>(Out.Tree[0].Entry);
    s1->NewServiceName = "Télé Nord[0x3B]";
    s1->NewProviderName = "Netz Ö3";
    ASSERT_TRUE(Out.MakeTables());

    auto nit = Decode<TNISection>(Out.NIT.Table(0)->GetSection(0));
    ASSERT_TRUE(nit);
    const auto& name = dynamic_cast<TNetworkNameDescriptor&>(*nit->Descriptors.at(0));
    EXPECT_EQ(name.NetworkName, "Kabel S\xFC" "d");
    EXPECT_EQ(name.Length, 9);
    // A 2-byte descriptor header plus the 9 name bytes gives 11.
    EXPECT_EQ(nit->network_descriptors_length, 11);
    const auto* lcd = dynamic_cast<TLogicalChannelDescriptorV2*>(nit->Entries.at(0)->Descriptors.back().get());
    ASSERT_NE(lcd, nullptr);
    ASSERT_EQ(lcd->ChannelLists.size(), 1u);
    EXPECT_EQ(lcd->ChannelLists[0].ChannelListName, "Liste Stra\xDF" "e");
    // "Liste Straße" is 12 characters, so 12 bytes after the conversion even though ß takes two
    // bytes in UTF-8.
    EXPECT_EQ(lcd->ChannelLists[0].ChannelListNameLength, 12);
    // The name's 12 bytes, 6 further bytes, and 4 bytes for each of the three cable services.
    EXPECT_EQ(lcd->Length, 12 + 6 + 3 * 4);

    auto sdt = Decode<TSDSection>(Out.SDT.Table(0)->GetSection(0));
    ASSERT_TRUE(sdt);
    const auto& sd = dynamic_cast<TServiceDescriptor&>(*sdt->Entries.at(0)->Descriptors.at(0));
    // The escape is resolved after the UTF-8 conversion. "[0x3B]" becomes one byte, making the
    // name 10 bytes.
    EXPECT_EQ(sd.RawServiceName, "T\xE9l\xE9 Nord;"); // the escape after the conversion
    EXPECT_EQ(sd.RawProviderName, "Netz \xD6" "3");
    // A service type byte and two length bytes, then 10 name bytes and 7 provider bytes.
    EXPECT_EQ(sd.Length, 3 + 10 + 7);
}

// Network names with characters beyond ASCII, as tshark reads the NIT: the name's bytes are the
// Windows-1252 ones and the section length counts them (no cable entry: name bytes + 15).
TEST_F(OutputTables, TsharkReadsTheNetworkNameBytesAndTheSectionLength)
{
    const char* const names[] = {"Kabel Süd", "Straßennetz", "Netz Ö3", "Télé Nord"};
    // With no cable entry the NIT has no transport stream loop entries, so its section_length is
    // the name's bytes plus 15. For "Kabel Süd" that is 24.
    Cable.clear();
    std::string ts;
    std::vector<size_t> lengths;
    for (const char* n : names) {
        Out.Settings.NetworkName = n;
        ASSERT_TRUE(Out.BuildNIT()) << n;
        const size_t bytes = Utf8ToCp1252(n).size();
        lengths.push_back(bytes);
        EXPECT_EQ(Out.NIT.Table(0)->GetSection(0)->section_length, bytes + 15) << n;
        std::vector<std::string> packets;
        // Only the NIT is built in this test, so each round produces exactly one packet.
        ASSERT_EQ(PacketizeOutputTables(Out, packets), 1u) << n;
        ts += packets[0];
    }
    EXPECT_EQ(lengths, (std::vector<size_t>{9, 11, 7, 9}));
    // One PID: the continuity counter runs on over the four packets.
    for (size_t i = 0; i < ts.size() / 188; ++i) ts[188 * i + 3] = char((ts[188 * i + 3] & 0xF0) | (i & 0x0F));
    std::string out;
    // The tshark check is skipped when "tshark -v" cannot be run. The length and byte checks above
    // have already run by then.
    if (!qztest::RunProgram({"tshark", "-v"}, out)) GTEST_SKIP() << "tshark is not installed";
    const std::string dir = qztest::MakeTempDir();
    const std::string file = dir + "/names.ts";
    {
        std::ofstream os(file, std::ios::binary);
        os << ts;
    }
    out.clear();
    // PDML writes each decoded field as a <field name=... show=... value=... size=...> element,
    // which the lambda below reads by text search.
    ASSERT_TRUE(qztest::RunProgram({"tshark", "-r", file, "-o", "mpeg_sect.verify_crc:TRUE", "-T", "pdml"}, out));
    std::filesystem::remove_all(dir);
    // The attribute of the next field of that name, from pos on (pos moves past the field).
    const auto field = [&out](size_t& pos, const std::string& name, const std::string& attribute) {
        pos = out.find("<field name=\"" + name + "\"", pos);
        if (pos == std::string::npos) return std::string("(no " + name + ")");
        const size_t end = out.find('>', pos);
        const size_t a = out.find(" " + attribute + "=\"", pos);
        pos = end;
        if (a == std::string::npos || a > end) return std::string("(no " + attribute + ")");
        const size_t from = a + attribute.size() + 3;
        return out.substr(from, out.find('"', from) - from);
    };
    size_t pos = 0;
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        // The section length tshark shows must equal the converted name bytes plus 15.
        EXPECT_EQ(field(pos, "mpeg_sect.len", "show"), std::to_string(lengths[i] + 15));
        std::string hex;
        // PDML's value attribute is the raw bytes in lowercase hex, two digits each, so the
        // expected text is built the same way from the Windows-1252 bytes.
        for (unsigned char c : Utf8ToCp1252(names[i])) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", c);
            hex += two;
        }
        // Both name lookups start from the same place. Only the length and CRC lookups move pos,
        // which keeps each name matched to its own section.
        size_t at = pos;
        EXPECT_EQ(field(at, "mpeg_descr.net_name.name", "value"), hex);
        at = pos;
        EXPECT_EQ(field(at, "mpeg_descr.net_name.name", "size"), std::to_string(lengths[i]));
        // A show of "1" means tshark verified this section's CRC as good.
        EXPECT_EQ(field(pos, "mpeg_sect.crc.status", "show"), "1") << "CRC not checked good";
    }
}

TEST_F(OutputTables, NITDescriptorOptionsAndSplitting)
{
    // Both options add descriptors to each transport stream entry, next to the cable delivery
    // descriptor.
    Out.Settings.AddServiceLists = true;
    Out.Settings.AddNorDigLCDs = true;
    ASSERT_TRUE(Out.BuildNIT());
    auto nit = Decode<TNISection>(Out.NIT.Table(0)->GetSection(0));
    ASSERT_TRUE(nit);
    // service list, cable delivery, specifier, logical channels V1
    ASSERT_EQ(nit->Entries.at(0)->Descriptors.size(), 4u);
    // Service list 2 + 3×3 = 11, cable delivery 2 + 11 = 13, specifier 2 + 4 = 6, and logical
    // channels V1 2 + 3×4 = 14. Together that is 44.
    EXPECT_EQ(nit->Entries[0]->transport_descriptors_length, 11 + 13 + 6 + 14);
    // A service list beyond 255 bytes: the operator's message, the NIT empty.
    for (int i = 0; i < 83; ++i) Cable[0]->Services.push_back(std::make_unique<TServiceData>());
    EXPECT_FALSE(Out.BuildNIT());
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Die Länge des ServiceList-Descriptors ist zu groß.\n\rVerringern Sie die Anzahl von Programmen im "
                         "Transportstrom\r\nNIT kann nicht erstellt werden!");
    // A refused NIT is left with no sections rather than a partial one.
    EXPECT_EQ(Out.NIT.Table(0)->GetSectionCount(), 0);
    // Many entries spread over sections, numbered, each within the limit.
    Out.Settings.AddServiceLists = false;
    Out.Settings.AddNorDigLCDs = false;
    // Back to the three fixture services, dropping the 83 added above.
    Cable[0]->Services.resize(3);
    // With the fixture's own entry this makes 61 transport stream entries, more than fit one
    // section. The test expects them in two sections whose lengths stay within 1021.
    for (int i = 0; i < 60; ++i) {
        auto c = std::make_unique<TCableDescrData>();
        c->TransportStreamId = static_cast<uint16_t>(i + 2);
        Cable.push_back(std::move(c));
    }
    ASSERT_TRUE(Out.BuildNIT());
    const int n = Out.NIT.Table(0)->GetSectionCount();
    EXPECT_EQ(n, 2);
    size_t total = 0;
    for (int i = 0; i < n; ++i) {
        auto s = Decode<TNISection>(Out.NIT.Table(0)->GetSection(i));
        ASSERT_TRUE(s) << i;
        EXPECT_EQ(s->section_number, i);
        EXPECT_EQ(s->last_section_number, n - 1);
        EXPECT_LE(s->section_length, 1021);
        total += s->Entries.size();
    }
    // No entry is lost or repeated when they are split across sections.
    EXPECT_EQ(total, 61u);
}

TEST_F(OutputTables, WhatCannotFitASectionIsRefusedWithTheMessage)
{
    struct TCase {
        const char* Name;
        std::function<void(OutputTables&)> Setup;
        std::function<bool(TOutputTables&)> Build;
        // An empty Error means the case must build and report nothing.
        std::string Error; // "" = built
    };
    // n extra services on slot 2 (each with a PAT entry and an input PMT).
    static std::unique_ptr<TInput> many;
    const auto services = [](OutputTables& f, int n) {
        std::vector<TInSvc> list;
        for (int i = 0; i < n; ++i)
            list.push_back({static_cast<uint16_t>(100 + i), static_cast<uint16_t>(0x300 + i), 0x1FFF, {}});
        many = std::make_unique<TInput>(list);
        // Only the new slot-2 services remain, so the PAT holds n entries plus the NIT reference
        // if it is enabled.
        f.Out.Tree.clear();
        for (const auto& s : list) f.Out.Tree.push_back(f.Tree.Service(2, s, PIDMode::Pass));
        f.Out.Inputs[{2, 1}] = many->Tables();
    };
    const std::vector<TCase> cases{
        {"PAT with 253 services and no NIT reference", [&](OutputTables& f) {
             // A PAT section_length is 9 + 4 per entry. 253 entries give 1021, the largest
             // allowed, so it builds. Adding the NIT reference makes 254 entries and 1025, which
             // is refused.
             services(f, 253);
             f.Out.Settings.AddNitLink = false;
         }, [](TOutputTables& o) { return o.BuildPAT(); }, ""},
        {"PAT with 253 services and the NIT reference", [&](OutputTables& f) { services(f, 253); },
         [](TOutputTables& o) { return o.BuildPAT(); }, "PAT: Fehler beim Erzeugen der Section"},
        {"PMT with too many streams", [&](OutputTables& f) {
             TInSvc big{7, 0x700, 0x701, {}};
             // 210 stream entries at 5 bytes each is already over 1021 bytes, before the PMT's own
             // header.
             for (uint16_t p = 0; p < 210; ++p) big.Streams.push_back({2, static_cast<uint16_t>(0x800 + p)});
             many = std::make_unique<TInput>(std::vector<TInSvc>{big});
             f.Out.Tree = {f.Tree.Service(2, big, PIDMode::Pass)};
             f.Out.Inputs[{2, 1}] = many->Tables();
         }, [](TOutputTables& o) { return o.BuildPMT(); }, "PMT: Fehler beim Erzeugen der Section"},
        {"service name beyond a descriptor", [&](OutputTables& f) {
             TPIDFilterData* e = const_cast<TPIDFilterData*>(f.Out.Tree[0].Entry);
             // A 3-byte header plus 250 name bytes plus 8 provider bytes is 261, beyond a 255-byte
             // descriptor.
             e->NewServiceName = std::string(250, 'n');
             e->NewProviderName = "Anbieter";
         }, [](TOutputTables& o) { return o.BuildSDT(); }, "SDT: Fehler beim Erzeugen der Section"},
        {"service name that just fits", [&](OutputTables& f) {
             TPIDFilterData* e = const_cast<TPIDFilterData*>(f.Out.Tree[0].Entry);
             // 3 + 244 + 8 = 255, the largest descriptor length, so this name is still accepted.
             e->NewServiceName = std::string(252 - 8, 'n');
             e->NewProviderName = "Anbieter";
         }, [](TOutputTables& o) { return o.BuildSDT(); }, ""},
        {"CAT with 170 EMMs", [&](OutputTables& f) {
             // 169 added EMM rows plus the fixture's one make 170 CA descriptors in the CAT.
             for (uint16_t i = 0; i < 169; ++i) {
                 TPIDFilterData* emm = f.Tree.Make(0, PIDKind::EMM, kS1, PIDMode::Pass, static_cast<uint16_t>(0x900 + i));
                 f.Out.Tree[0].Children.push_back(emm);
             }
         }, [](TOutputTables& o) { return o.BuildCAT(); }, "CAT: Fehler beim Erzeugen der Section"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // SetUp restores the fixture, undoing the previous case's Tree, Inputs and Errors. Earlier
        // rows stay owned by Tree.
        SetUp();
        c.Setup(*this);
        EXPECT_EQ(c.Build(Out), c.Error.empty());
        if (c.Error.empty()) {
            EXPECT_TRUE(Errors.empty());
            continue;
        }
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_EQ(Errors[0], c.Error);
        // The refused family is empty: the name in the message tells which.
        const std::map<std::string, const TSITable*> families{{"PAT", &Out.PAT}, {"PMT", &Out.PMT}, {"SDT", &Out.SDT},
                                                              {"CAT", &Out.CAT}};
        // The first three letters of the message name the refused family. at() would throw if a
        // message started otherwise.
        const TSITable* f = families.at(c.Error.substr(0, 3));
        for (int t = 0; t < f->GetTableCount(); ++t) EXPECT_EQ(f->GetTable(t)->GetSectionCount(), 0);
    }
    many.reset();
}

TEST_F(OutputTables, ConflictsOrAnEmptyTreeBuildNothing)
{
    ASSERT_TRUE(Out.MakeTables());
    // A nonzero result from the PID check stops MakeTables before anything is built or shown.
    Out.OnCheckPIDs = [] { return 2; };
    Shown.clear();
    EXPECT_FALSE(Out.MakeTables());
    EXPECT_TRUE(Shown.empty());
    // The PAT from the earlier successful build is still there, so a refused MakeTables leaves the
    // old tables in place.
    EXPECT_EQ(Out.PAT.Table(0)->GetSectionCount(), 1); // unchanged
    Out.OnCheckPIDs = nullptr;
    EXPECT_FALSE(Out.MakeTables());
    // An empty tree: the PAT fails, so does the whole.
    Out.OnCheckPIDs = [] { return 0; };
    // With no headings the PAT has no entries and is refused and emptied, which makes MakeTables
    // fail. The SDT still builds.
    Out.Tree.clear();
    EXPECT_FALSE(Out.BuildPAT());
    EXPECT_EQ(Out.PAT.Table(0)->GetSectionCount(), 0);
    EXPECT_FALSE(Out.MakeTables());
    EXPECT_TRUE(Out.BuildSDT());
    EXPECT_EQ(Out.PMT.GetTableCount(), 0);
}

TEST_F(OutputTables, TsharkReadsEverySectionWithAValidCRC)
{
    ASSERT_TRUE(Out.MakeTables());
    const std::string dir = qztest::MakeTempDir();
    const std::string file = dir + "/tables.ts";
    std::vector<std::string> packets;
    // Seven packets: PAT, CAT, NIT, SDT and the three PMTs, one section each.
    ASSERT_EQ(PacketizeOutputTables(Out, packets), 7u); // every section of the fixture fits one packet
    std::ofstream os(file, std::ios::binary);
    for (const auto& p : packets) os << p;
    os.close();
    std::string out;
    if (!qztest::RunProgram({"tshark", "-v"}, out)) GTEST_SKIP() << "tshark is not installed";
    out.clear();
    // -V prints the full decode tree as text. A bad CRC or a broken section shows up as
    // "Incorrect" or "Malformed", which the next lines look for.
    ASSERT_TRUE(qztest::RunProgram({"tshark", "-r", file, "-o", "mpeg_sect.verify_crc:TRUE", "-V"}, out));
    std::filesystem::remove_all(dir);
    EXPECT_EQ(out.find("Incorrect"), std::string::npos) << out;
    EXPECT_EQ(out.find("Malformed"), std::string::npos) << out;
    // Every section's CRC was checked: PAT, CAT, NIT, SDT and three PMTs.
    size_t good = 0;
    // Each section whose CRC tshark verified adds one "Good" status line. The loop counts them by
    // searching on from each match.
    for (size_t p = out.find("[CRC 32 Status: Good]"); p != std::string::npos; p = out.find("[CRC 32 Status: Good]", p + 1))
        ++good;
    EXPECT_EQ(good, 7u) << out;
    EXPECT_NE(out.find("NAVO Network"), std::string::npos);
    // The PAT must point at the remapped PMT PID of service 3.
    EXPECT_NE(out.find("Program Map PID: 0x1389"), std::string::npos) << out;
}

namespace {

// The BCD fields of the cable delivery descriptor hold 8 and 7 digits: a frequency or symbol rate
// beyond them (from a file or a configuration block) builds no NIT rather than one with digits cut.
TEST_F(OutputTables, CableValuesBeyondTheirDigitsBuildNoNIT)
{
    const struct {
        double Frequency, SymbolRate;
        // A Bcd of 0xFFFFFFFF marks a case that must be refused. Message is only used in those
        // cases.
        uint32_t Bcd, SymbolBcd; // 0xFFFFFFFF: refused
        const char* Message;
    } cases[] = {
        {9999.9999, 999.9999, 0x99999999u, 0x9999999u, ""},
        {0.0, 0.0, 0u, 0u, ""},
        {346.0, 6.875, 0x03460000u, 0x0068750u, ""},
        {10000.0, 6.9, 0xFFFFFFFFu, 0, "Die Frequenz ist ungültig (0..9999,9999 MHz)! (TS-ID 0x0001)"},
        {9999.99995, 6.9, 0xFFFFFFFFu, 0, "Die Frequenz ist ungültig (0..9999,9999 MHz)! (TS-ID 0x0001)"},
        {-1.0, 6.9, 0xFFFFFFFFu, 0, "Die Frequenz ist ungültig (0..9999,9999 MHz)! (TS-ID 0x0001)"},
        {346.0, 1000.0, 0xFFFFFFFFu, 0, "Die Symbolrate ist ungültig (0..999,9999 MSymbol/s)! (TS-ID 0x0001)"},
        {346.0, -0.5, 0xFFFFFFFFu, 0, "Die Symbolrate ist ungültig (0..999,9999 MSymbol/s)! (TS-ID 0x0001)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Frequency) + " MHz " + std::to_string(c.SymbolRate) + " Msymbol/s");
        Errors.clear();
        // TS-ID 1 is what the message shows as "(TS-ID 0x0001)".
        Cable[0]->TransportStreamId = 1;
        Cable[0]->Frequency = TExtended80::FromDouble(c.Frequency);
        Cable[0]->SymbolRate = TExtended80::FromDouble(c.SymbolRate);
        const bool built = Out.BuildNIT();
        if (c.Bcd == 0xFFFFFFFFu) {
            EXPECT_FALSE(built);
            ASSERT_EQ(Errors.size(), 1u);
            // Every refusal message ends with the same NIT suffix, and the NIT is left with no
            // sections.
            EXPECT_EQ(Errors[0], std::string(c.Message) + "\r\nNIT kann nicht erstellt werden!");
            EXPECT_EQ(Out.NIT.Table(0)->GetSectionCount(), 0);
            continue;
        }
        ASSERT_TRUE(built);
        EXPECT_TRUE(Errors.empty());
        auto nit = Decode<TNISection>(Out.NIT.Table(0)->GetSection(0));
        ASSERT_TRUE(nit);
        const TCableDelivSysDescriptor* cd = nullptr;
        // Takes the first cable delivery descriptor in the entry, wherever it sits among the
        // others.
        for (const auto& d : nit->Entries.at(0)->Descriptors)
            if (!cd) cd = dynamic_cast<const TCableDelivSysDescriptor*>(d.get());
        ASSERT_TRUE(cd);
        EXPECT_EQ(cd->Frequency, c.Bcd);
        EXPECT_EQ(cd->SymbolRate, c.SymbolBcd);
    }
}

} // namespace
