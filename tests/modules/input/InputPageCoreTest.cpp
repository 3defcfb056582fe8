// The input page without windows: test-output numbers, serial numbers, the input-signal check, sample
// sizes, the table analysis and its lamps, the service tree and the rate list of a fixture stream, the
// selection rules with the rate sum, the output load and the page block.
#include "InputPageCore.h"

#include "InputFixture.h"
#include "Remux.h"
#include "Stream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace InputPageCore;

namespace {

TEST(InputPageCore, TargetAddressByKindSlotChannelAndModel)
{
    // Each case pairs a kind, slot, channel and device model with an expected address.
    struct TCase {
        int Kind, Slot, Channel;
        int32_t Model;
        int Expected;
    };
    // The kind-1 cases fit slot + 1 + 6 × (channel − 1): for slot 5 and channel 2 that is 6 + 6 =
    // 12. Kind 2 starts at 13 + slot. For kind 3, channel 2 depends on the model (2, 2, 4, 17,
    // 18). Kind 0 with slot -1 gives 0.
    for (const TCase& c : {TCase{1, 0, 1, 6481, 1}, {1, 5, 1, 6481, 6}, {1, 0, 2, 6481, 7}, {1, 5, 2, 6481, 12},
                           {2, 0, 1, 6481, 13}, {2, 3, 1, 6481, 16}, {3, 0, 1, 5172, 17}, {3, 0, 2, 5172, 2},
                           {3, 0, 2, 5173, 2}, {3, 0, 2, 5174, 4}, {3, 0, 2, 6481, 17}, {3, 1, 2, 6381, 18},
                           {0, -1, 1, 6481, 0}}) {
        SCOPED_TRACE(testing::Message() << c.Kind << "/" << c.Slot << "/" << c.Channel << "/" << c.Model);
        EXPECT_EQ(TargetAddressOf(c.Kind, c.Slot, c.Channel, c.Model), c.Expected);
    }
}

TEST(InputPageCore, SerialNumberIsUnsignedEightDigits)
{
    // The four bytes are read big-endian: 0x0001E240 is 123456, padded to eight digits. Fewer than
    // four bytes give an empty string.
    EXPECT_EQ(FormatSerialNumber(std::string("\x00\x01\xE2\x40", 4)), "00123456");
    EXPECT_EQ(FormatSerialNumber(std::string("\x00\x01\xE2", 3)), "");
    EXPECT_EQ(FormatSerialNumber(""), "");
    EXPECT_EQ(FormatSerialNumber(std::string("\xFF\xFF\xFF\xFF", 4)), "4294967295");
    // 0x80000000 prints as 2147483648, not as a negative number, so the value is read as unsigned.
    EXPECT_EQ(FormatSerialNumber(std::string("\x80\x00\x00\x00", 4)), "2147483648");
}

TEST(InputPageCore, InputSignalByTypeChannelAndStatus)
{
    struct TCase {
        int Kind;
        const char* Type;
        int Target, Channel, Status;
        bool Expected;
    };
    // The status byte's meaning depends on the type and channel: for DVB-S on channel 1, 0x30 and
    // 0x32 count as a signal and 0x31 does not, while for DVB-2S on channel 2 it is the other way
    // round. A status of -1 never counts.
    for (const TCase& c : {TCase{1, "DVB-S", 1, 1, 0x30, true}, {1, "DVB-S", 1, 1, 0x31, false},
                           {1, "DVB-S", 1, 1, 0x32, true}, {1, "DVB-2S", 7, 2, 0x32, false},
                           {1, "DVB-2S", 7, 2, 0x31, true}, {1, "DVB-2S", 1, 1, 0x31, false},
                           {1, "DVB-S", 1, 1, 0x20, false}, {1, "DVB-S", 1, 1, -1, false},
                           {1, "MPEG-AV", 1, 1, 0x30, true}, {1, "MPEG-AV", 1, 1, 0x31, true},
                           {1, "MPEG-SD", 1, 1, 0x32, false}, {1, "DVB-ASI", 17, 1, 0x00, true},
                           {1, "DVB-ASI", 6, 1, 0x31, false}, {3, "QAM", 17, 1, 0x00, true}}) {
        SCOPED_TRACE(testing::Message() << c.Type << " ch" << c.Channel << " status " << c.Status);
        EXPECT_EQ(HasInputSignal(c.Kind, c.Type, c.Target, c.Channel, c.Status), c.Expected);
    }
}

TEST(InputPageCore, EstimatedSampleSizeOfAFile)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string f = dir + "/x.tss";
    {
        std::ofstream o(f, std::ios::binary);
        // 10485760 bytes is 10 MiB, and it is estimated as 9.
        o << std::string(10485760, '\0');
    }
    EXPECT_EQ(EstimateSampleSizeMB(f), 9);
    // A missing file and an empty path both fall back to 10.
    EXPECT_EQ(EstimateSampleSizeMB(dir + "/missing.tss"), 10);
    EXPECT_EQ(EstimateSampleSizeMB(""), 10);
    std::filesystem::remove_all(dir);
}

TEST(InputPageCore, OutputLoadOfTheRateSum)
{
    int load = -1;
    // 17517.6 / 38000 ≈ 0.461 gives 46 when the second argument is 0; with 1 the same sum gives
    // 50.
    ASSERT_TRUE(OutputLoad(38000000, 1, 17517.6, load));
    EXPECT_EQ(load, 50);
    ASSERT_TRUE(OutputLoad(38000000, 0, 17517.6, load));
    EXPECT_EQ(load, 46);
    load = -1;
    // A zero output rate fails, and `load` keeps its earlier value (-1).
    EXPECT_FALSE(OutputLoad(0, 0, 17517.6, load));
    EXPECT_EQ(load, -1);
}

// ---- Analysis of the fixture

struct Analysed {
    // Builds the fixture stream, takes a 600-unit sample of it and runs the table analysis with
    // `mask`. The analysis result, the collected tables and the lamps are kept for the tests.
    explicit Analysed(inputfx::TFixtureOptions o = {}, int mask = MaskAll)
    {
        inputfx::MakeSample(Sample, inputfx::BuildFixtureTS(40, o), 600);
        Result = AnalyseTables(Sample.Packets, mask, Tables, Lamps);
    }
    TTSSample Sample;
    TTableSet Tables;
    TTableLamps Lamps;
    int Result = 0;
};

TEST(InputPageCore, AnalysisLampsAndResult)
{
    {
        Analysed a;
        ASSERT_TRUE(a.Sample.IsValid());
        // In the cases below, lamp 1 means the table was found and -1 means it was masked out.
        // When a table is missing, Result takes that table's lamp value: 7 without NIT, 6 without
        // PAT.
        EXPECT_EQ(a.Result, 1);
        EXPECT_EQ(a.Lamps.NIT, 1);
        EXPECT_EQ(a.Lamps.SDT, 1);
        EXPECT_EQ(a.Lamps.PAT, 1);
        EXPECT_EQ(a.Lamps.PMT, 1);
        EXPECT_EQ(a.Lamps.CAT, 1);
        EXPECT_EQ(a.Tables.PMT.GetTableCount(), 3);
    }
    {
        SCOPED_TRACE("mask 24: only PAT and PMT");
        Analysed a({.WithNIT = false, .WithSDT = false, .WithCAT = false}, MaskPAT | MaskPMT);
        EXPECT_EQ(a.Result, 1);
        EXPECT_EQ(a.Lamps.NIT, -1);
        EXPECT_EQ(a.Lamps.SDT, -1);
        EXPECT_EQ(a.Lamps.CAT, -1);
        EXPECT_EQ(a.Lamps.PAT, 1);
        EXPECT_EQ(a.Lamps.PMT, 1);
    }
    {
        SCOPED_TRACE("no NIT");
        Analysed a({.WithNIT = false});
        EXPECT_EQ(a.Result, 7);
        EXPECT_EQ(a.Lamps.NIT, 7);
        EXPECT_EQ(a.Lamps.PAT, 1);
    }
    {
        SCOPED_TRACE("no PAT");
        // The log is cleared first, so a non-empty log proves that this analysis wrote to it.
        AnalysisLog.clear();
        Analysed a({.WithPAT = false});
        EXPECT_EQ(a.Result, 6);
        EXPECT_EQ(a.Lamps.PAT, 6);
        EXPECT_EQ(a.Lamps.PMT, 6);
        EXPECT_EQ(a.Tables.PMT.GetTableCount(), 0); // no PMT collected
        EXPECT_FALSE(AnalysisLog.empty());
    }
}

// Builds the service tree of the analysed fixture. The callback records each registered node's PID
// and marks the node Registered, the way a page would register its nodes.
struct Tree {
    Tree()
    {
        BuildServiceTree(A.Tables, A.Sample.PIDStats, "DVB-S", 0, 1, Services, [this](TServiceNode& n) {
            Registered.push_back(n.PID());
            n.Registered = true;
        });
    }
    Analysed A;
    TServiceTree Services;
    std::vector<uint16_t> Registered;
    // A linear search over the roots by service id. It returns nullptr when no root has that id.
    const TServiceNode* Service(uint16_t id) const
    {
        for (const auto& r : Services.Roots)
            if (r->Data->ServiceID == id) return r.get();
        return nullptr;
    }
};

TEST(InputPageCore, ServiceTreeOfTheFixture)
{
    Tree t;
    ASSERT_EQ(t.Services.Roots.size(), 3u);
    struct TPid {
        uint8_t Kind;
        uint16_t PID;
        int Share;
    };
    struct TService {
        uint16_t Id;
        const char16_t* Name;
        uint8_t Type;
        std::vector<TPid> Pids;
    };
    // PID 0x102 serves both "Eins" and "Zwei", so its share count is 2. Service 3's EMM, of a CA
    // system the CAT does not know, appears with PID 0xFFFF.
    const std::vector<TService> expected = {
        {1, u"Eins", 1, {{5, 0x101, 1}, {5, 0x102, 2}, {7, 0x1F0, 1}, {6, 0x1F1, 1}}},
        {2, u"Zwei", 1, {{5, 0x201, 1}, {5, 0x102, 2}}},
        {3, u"Drei", 2, {{5, 0x301, 1}, {7, 0x1F2, 1}, {6, 0xFFFF, 1}}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const TServiceNode& s = *t.Services.Roots[i];
        SCOPED_TRACE(expected[i].Id);
        EXPECT_EQ(s.Data->Kind, 1);
        EXPECT_EQ(s.Data->ServiceID, expected[i].Id);
        EXPECT_EQ(s.Data->ServiceNameW, expected[i].Name);
        EXPECT_EQ(s.Data->ServiceType, expected[i].Type);
        ASSERT_EQ(s.Children.size(), expected[i].Pids.size());
        double sum = 0;
        for (size_t k = 0; k < s.Children.size(); ++k) {
            const TPIDData& d = *s.Children[k]->Data;
            EXPECT_EQ(d.Kind, expected[i].Pids[k].Kind) << k;
            EXPECT_EQ(d.ESPID, expected[i].Pids[k].PID) << k;
            EXPECT_EQ(d.ESShareCount, expected[i].Pids[k].Share) << k;
            EXPECT_EQ(d.ServiceID, expected[i].Id);
            EXPECT_GE(d.Rate.ToDouble(), 0.0); // absent PIDs count 0, never -1
            sum += d.Rate.ToDouble();
        }
        // A service's rate is the sum of its PID children's rates.
        EXPECT_DOUBLE_EQ(s.Data->Rate.ToDouble(), sum);
    }
    // The EMM of the CA system the CAT does not know is shown but never registered.
    EXPECT_EQ(std::count(t.Registered.begin(), t.Registered.end(), 0xFFFF), 0);
    // 4 + 2 + 3 PID nodes, minus the one 0xFFFF node, give 8.
    EXPECT_EQ(t.Registered.size(), 8u);
    EXPECT_EQ(t.Service(3)->Children[2]->Data->CASystemID, 0x0D00);
}

TEST(InputPageCore, NothingWithoutSDTOrPAT)
{
    // Missing either the PAT or the SDT leaves the tree without any service.
    for (auto o : {inputfx::TFixtureOptions{.WithPAT = false}, inputfx::TFixtureOptions{.WithSDT = false}}) {
        Analysed a(o);
        TServiceTree tree;
        BuildServiceTree(a.Tables, a.Sample.PIDStats, "DVB-S", 0, 1, tree, {});
        EXPECT_TRUE(tree.Roots.empty()) << a.Tables.SDT.GetTableCount() << " " << a.Tables.PAT.GetTableCount() << " "
                                        << a.Tables.PMT.GetTableCount();
    }
}

TEST(InputPageCore, RateTreeInfoAndUnreferencedPIDs)
{
    Tree t;
    TRateTree rates;
    std::vector<uint16_t> registered;
    // The colour callback returns the list position itself, which the last loop checks.
    BuildDataRateTree(t.A.Tables, t.A.Sample.PIDStats, "DVB-S", 0, 1, [](int i) { return uint32_t(i); }, rates,
                      t.Services, [&](TServiceNode& n) { registered.push_back(n.PID()); });
    // The rates are keyed by PID for lookup. A PID missing from the list would read as an empty
    // string.
    std::map<uint16_t, std::u16string> info;
    for (const TRateNode& r : rates) info[r.PID] = r.Info;
    EXPECT_EQ(info[0x0000], u"PAT - Program Association Table");
    EXPECT_EQ(info[0x0011], u"SDT / BAT - Service Description Table / Bouquet Association Table");
    EXPECT_EQ(info[0x0100], u"PMT - Program Map Table for Eins");
    EXPECT_EQ(info[0x0101], u"     Eins (Video)");
    EXPECT_EQ(info[0x01F0], u"ECM");
    // Only the first 25 characters are fixed; the text after the parenthesis is not checked.
    EXPECT_EQ(info[0x01F1].substr(0, 25), u"EMM CA System ID 0x0B00 (");
    EXPECT_EQ(info[0x1FF0], u"Unreferenced PID");
    // Only 0x1FF0 is unreferenced: one root with one child, registered like the others.
    ASSERT_EQ(t.Services.Roots.size(), 4u);
    const TServiceNode& u = *t.Services.Roots.back();
    EXPECT_EQ(u.Data->ServiceID, 0xFFFF);
    EXPECT_EQ(u.Data->ServiceName, "Unreferenced PIDs");
    ASSERT_EQ(u.Children.size(), 1u);
    EXPECT_EQ(u.Children[0]->Data->Kind, 8);
    EXPECT_EQ(u.Children[0]->Data->ESPID, 0x1FF0);
    // The earlier nodes were registered by Tree's constructor, so this callback sees only the new
    // node for 0x1FF0.
    EXPECT_EQ(registered, std::vector<uint16_t>{0x1FF0});
    // Colours follow the list position.
    for (size_t i = 0; i < rates.size(); ++i) EXPECT_EQ(rates[i].Colour, i);
}

TEST(InputPageCore, TVServiceListTakesVideoAndAudio)
{
    Tree t;
    const auto list = BuildTVServiceList(t.A.Tables, t.Services);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "Eins");
    EXPECT_EQ(list[0].VideoPID, 0x101);
    ASSERT_EQ(list[0].Audio.size(), 1u);
    EXPECT_EQ(list[0].Audio[0].PID, 0x102);
    EXPECT_EQ(list[2].VideoPID, 0x301); // radio type 2 is listed too
}

// ---- Selection

struct Selection : public ::testing::Test {
    void SetUp() override
    {
        dir = qztest::MakeTempDir();
        // The remux model keeps its data file in the temporary directory, which TearDown removes.
        Model = std::make_unique<TQZRemux>(dir + "/derozer.dat", &Views);
        Model->Model = 6481;
        // Find a matrix in which input slot 1, channel 1 feeds a TS.
        for (int sel = 1; sel <= 2 && Model->GetTSOfChannel(0, 1) <= 0; ++sel)
            for (int b = 1; b <= 8 && Model->GetTSOfChannel(0, 1) <= 0; ++b) {
                std::array<uint8_t, 9> m{};
                m[static_cast<size_t>(b)] = static_cast<uint8_t>(sel << 6);
                Model->SetMatrix(m);
            }
        ASSERT_GT(Model->GetTSOfChannel(0, 1), 0);
        // Registration adds each node's data to the remapper, so that ticking a node changes the
        // routing and RateSum.
        BuildServiceTree(T.A.Tables, T.A.Sample.PIDStats, "DVB-S", 0, 1, T.Services, [this](TServiceNode& n) {
            Model->Remapper->AddServiceEntry(*n.Data);
            n.Registered = true;
        });
        S.Remux = Model.get();
        S.ModuleType = "DVB-S";
        S.SlotIndex = 0;
        S.Channel = 1;
        // Errors are collected here, so the tests can check the exact refusal texts.
        S.OnError = [this](const std::string& m) { Errors.push_back(m); };
    }
    void TearDown() override
    {
        // The model is destroyed before its directory is removed, because it uses the data file in
        // that directory.
        Model.reset();
        std::filesystem::remove_all(dir);
    }
    double RateOfPid(uint16_t pid) const { return RateOf(T.A.Sample.PIDStats, pid); }
    std::string dir;
    TDeviceViewFactory Views;
    std::unique_ptr<TQZRemux> Model;
    Tree T;
    TServiceSelector S;
    std::vector<std::string> Errors;
};

TEST_F(Selection, SharedPIDCountsOnceAndUntickingAllGivesZero)
{
    TServiceNode& s1 = *T.Services.Roots[0];
    TServiceNode& s2 = *T.Services.Roots[1];
    ASSERT_TRUE(S.SetChecked(T.Services, s1, true));
    EXPECT_EQ(s1.Check, csChecked);
    // r1 is the sum of service 1's four PIDs.
    const double r1 = RateOfPid(0x101) + RateOfPid(0x102) + RateOfPid(0x1F0) + RateOfPid(0x1F1);
    EXPECT_NEAR(Model->RateSum, r1, 1e-6);
    auto routed = Model->Remapper->GetRoutedList(0, 1, true);
    EXPECT_EQ(std::set<uint16_t>(routed.begin(), routed.end()), (std::set<uint16_t>{0x101, 0x102, 0x1F0, 0x1F1}));
    ASSERT_TRUE(S.SetChecked(T.Services, s2, true));
    // Service 2 adds only 0x201, because 0x102 is already routed for service 1.
    EXPECT_NEAR(Model->RateSum, r1 + RateOfPid(0x201), 1e-6); // 0x102 once
    ASSERT_TRUE(S.SetChecked(T.Services, s1, false));
    // Unticking service 1 keeps 0x102, because service 2 still uses it.
    EXPECT_NEAR(Model->RateSum, RateOfPid(0x201) + RateOfPid(0x102), 1e-6); // 0x102 still routed
    ASSERT_TRUE(S.SetChecked(T.Services, s2, false));
    EXPECT_NEAR(Model->RateSum, 0.0, 1e-6);
    EXPECT_TRUE(Model->Remapper->GetRoutedList(0, 1, true).empty());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(Selection, UnknownEMMAndUnregisteredNodesChangeNothing)
{
    TServiceNode& s3 = *T.Services.Roots[2];
    TServiceNode& emm = *s3.Children[2];
    ASSERT_EQ(emm.PID(), 0xFFFF);
    // Ticking the unknown EMM succeeds but routes nothing and adds no rate.
    ASSERT_TRUE(S.SetChecked(T.Services, emm, true));
    EXPECT_EQ(Model->RateSum, 0.0);
    for (uint16_t p : Model->Remapper->GetRoutedList(0, 1, true)) EXPECT_NE(p, 0xFFFF);
    // A page whose nodes were never registered (the output page) leaves the sum alone.
    TServiceNode& video = *s3.Children[0];
    video.Registered = false;
    ASSERT_TRUE(S.SetChecked(T.Services, video, true));
    EXPECT_EQ(Model->RateSum, 0.0);
}

TEST_F(Selection, RefusalsWithTheirTexts)
{
    // Unfed channel (a model with fixed routing and no PID tables).
    Model->Model = 5172;
    // The refusal leaves the node unticked, the sum at zero, and exactly one error text.
    EXPECT_FALSE(S.SetChecked(T.Services, *T.Services.Roots[0], true));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Services bei unbeschaltetem Eingang nicht wählbar!");
    EXPECT_EQ(T.Services.Roots[0]->Check, csUnchecked);
    EXPECT_EQ(Model->RateSum, 0.0);
    // The ASI-loop slot.
    Errors.clear();
    S.ModuleType = "DVB-ASI";
    S.SlotIndex = 5;
    std::array<uint8_t, 9> m{};
    m[7] = 0x04; // multiplexer output through the ASI loop of slot 6
    Model->Model = 6481;
    Model->SetMatrix(m);
    // The remux must report the ASI loop, or the refusal below would have a different cause.
    ASSERT_TRUE(Model->IsASILoop());
    EXPECT_FALSE(S.SetChecked(T.Services, *T.Services.Roots[0], true));
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors[0], "Services bei geschalteter ASI-Loop nicht wählbar!");
}

TEST_F(Selection, SilentUntickUnroutesEverythingEvenWhenTheRulesWouldRefuse)
{
    ASSERT_TRUE(S.SetChecked(T.Services, *T.Services.Roots[0], true));
    ASSERT_TRUE(S.SetChecked(T.Services, *T.Services.Roots[1], true));
    ASSERT_GT(Model->RateSum, 0.0);
    // The matrix changed meanwhile: the channel feeds nothing now.
    Model->SetMatrix({});
    ASSERT_LE(Model->GetTSOfChannel(0, 1), 0);
    // The silent untick bypasses the selection rules that would refuse a change: it unroutes
    // everything and reports no error.
    S.UncheckAllSilently(T.Services);
    EXPECT_NEAR(Model->RateSum, 0.0, 1e-6);
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Model->Remapper->GetRoutedList(0, 1, true).empty());
    T.Services.ForEachPIDNode([](TServiceNode& n) { EXPECT_EQ(n.Check, csUnchecked); });
}

// ---- Page block

TEST(InputPageBlock, RoundTripsByteForByteAndRefusesEveryTruncation)
{
    Tree t;
    TInputPageBlock b;
    // Arbitrary, non-default values, so the round trip proves that each field is written and read
    // back.
    b.SizeMB = 1;
    b.Labels[0] = "735";
    b.TSLamp = 1;
    b.Labels2[2] = "20,00 MBit/s";
    b.TableLamps[3] = 6;
    b.Log = "a\r\nb";
    b.TSStatus = 7;
    TRateTree rates;
    BuildDataRateTree(t.A.Tables, t.A.Sample.PIDStats, "DVB-S", 0, 1, {}, rates, t.Services, {});
    // Tick states at each level (a rate entry, a mixed service and a ticked child) must survive
    // the round trip.
    rates[1].Check = csChecked;
    t.Services.Roots[0]->Check = csMixed;
    t.Services.Roots[0]->Children[0]->Check = csChecked;
    TMemoryStream out;
    ASSERT_TRUE(WriteInputPageBlock(&out, b, t.A.Tables, rates, t.Services));
    const std::string bytes = out.Data();
    if (const char* seeds = std::getenv("QZ_FUZZ_SEED_DIR")) // a seed for the block reader's fuzz target
        std::ofstream(std::string(seeds) + "/fixture_block.bin", std::ios::binary) << bytes;

    TInputPageBlock r;
    r.ModuleType = "DVB-S";
    TMemoryStream in(bytes);
    ASSERT_TRUE(ReadInputPageBlock(&in, r));
    // A successful read must consume the block exactly, with no bytes left over.
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(r.Labels[0], "735");
    EXPECT_EQ(r.TSStatus, 7);
    EXPECT_EQ(r.Rates.size(), rates.size());
    EXPECT_EQ(r.Rates[1].Check, csChecked);
    ASSERT_EQ(r.Services.Roots.size(), t.Services.Roots.size());
    EXPECT_EQ(r.Services.Roots[0]->Check, csMixed);
    EXPECT_EQ(r.Services.Roots[0]->Children[0]->Check, csChecked);
    TMemoryStream again;
    // Writing the block that was read must give the original bytes again, byte for byte.
    ASSERT_TRUE(WriteInputPageBlock(&again, r, *r.Tables, r.Rates, r.Services));
    EXPECT_EQ(again.Data(), bytes);

    // Every prefix shorter than the whole block must be refused. Cuts advance by 1 for the first
    // 400 bytes and by 37 after that.
    for (size_t cut = 0; cut < bytes.size(); cut += (cut < 400 ? 1 : 37)) {
        TInputPageBlock x;
        TMemoryStream s(bytes.substr(0, cut));
        EXPECT_FALSE(ReadInputPageBlock(&s, x)) << cut;
    }
}

// Two damaged copies of a block: the SDT's packets carrying another PID than their page (the sub-table
// decodes, but would be stored under that PID and not taken up again: refused whole), and a CRC error in
// the SDT of another stream (that sub-table decodes into nothing: accepted without it, and from then on
// kept byte for byte).
TEST(InputPageBlock, DamagedFamiliesAreRefusedOrDroppedButNeverLostLater)
{
    Tree t;
    TInputPageBlock b;
    TRateTree rates;
    BuildDataRateTree(t.A.Tables, t.A.Sample.PIDStats, "DVB-S", 0, 1, {}, rates, t.Services, {});
    TMemoryStream out;
    ASSERT_TRUE(WriteInputPageBlock(&out, b, t.A.Tables, rates, t.Services));
    const std::string bytes = out.Data();
    auto read = [](const std::string& data, TInputPageBlock& into) {
        into.ModuleType = "DVB-S";
        TMemoryStream in(data);
        return ReadInputPageBlock(&in, into) && in.Remaining() == 0;
    };
    auto write = [](TInputPageBlock& from) {
        TMemoryStream o;
        EXPECT_TRUE(WriteInputPageBlock(&o, from, *from.Tables, from.Rates, from.Services));
        return o.Data();
    };

    // The SDT packets on PID 0x003A.
    std::string movedPID = bytes;
    int moved = 0;
    // Looks for packets with sync byte 0x47, the high PID bits zero and the low PID byte 0x11,
    // that is PID 0x0011. Each one is rewritten to PID 0x003A, so 47 40 11 becomes 47 40 3A.
    for (size_t i = 0; i + 3 <= movedPID.size(); ++i)
        if (movedPID[i] == '\x47' && (movedPID[i + 1] & 0x1F) == 0 && movedPID[i + 2] == '\x11') {
            movedPID[i + 2] = '\x3A';
            ++moved;
        }
    ASSERT_GT(moved, 0);
    TInputPageBlock refused;
    // The comment above the test explains why the moved PID makes the whole block unreadable.
    EXPECT_FALSE(read(movedPID, refused));

    // A CRC error in the other stream's SDT section.
    const std::string otherSDT("\x47\x40\x11", 3);
    size_t at = std::string::npos;
    for (size_t i = bytes.find(otherSDT); i != std::string::npos; i = bytes.find(otherSDT, i + 1))
        if (i + 8 < bytes.size() && bytes[i + 5] == '\x46') at = i;
    ASSERT_NE(at, std::string::npos);
    std::string badCRC = bytes;
    // The 12-bit section length comes from the low nibble of byte at+6 and byte at+7. The
    // section's last byte, the end of its CRC, then sits at at+7+length: a length of 0x25 puts it
    // at at+44. Flipping its lowest bit breaks the CRC.
    const size_t sectionEnd = at + 7 + (((uint8_t(badCRC[at + 6]) & 0x0F) << 8) | uint8_t(badCRC[at + 7]));
    badCRC[sectionEnd] = static_cast<char>(badCRC[sectionEnd] ^ 0x01);
    TInputPageBlock first;
    // The block is still accepted, just without the damaged sub-table.
    ASSERT_TRUE(read(badCRC, first));
    const std::string once = write(first);
    TInputPageBlock second;
    ASSERT_TRUE(read(once, second));
    EXPECT_EQ(StoredContent(second.Tables->SDT), StoredContent(first.Tables->SDT));
    // The SDT that is kept is a strict prefix of the original: the same leading content, but
    // shorter.
    EXPECT_EQ(StoredContent(second.Tables->SDT), StoredContent(t.A.Tables.SDT).substr(0, StoredContent(second.Tables->SDT).size()));
    EXPECT_LT(StoredContent(second.Tables->SDT).size(), StoredContent(t.A.Tables.SDT).size());
    EXPECT_EQ(StoredContent(second.Tables->PMT), StoredContent(t.A.Tables.PMT));
    EXPECT_EQ(second.Services.Roots.size(), t.Services.Roots.size());
    // The next write-read-write cycle must reproduce the same bytes, so nothing more is lost after
    // the first drop.
    const std::string twice = write(second);
    TInputPageBlock third;
    ASSERT_TRUE(read(twice, third));
    EXPECT_EQ(write(third), twice);
}

} // namespace
