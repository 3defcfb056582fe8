// The lines of the remapper debug windows: shared PIDs, the entries field by field, the PID lists of
// one output stream and the filter banks' words.
#include "DVB_Utils.h"
#include "DeviceTestSupport.h"
#include "RemapperDebugText.h"
#include "RemapperTestRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RemapperDebugText;
using Lines = std::vector<std::string>;

namespace {

// Frame lines of the three windows: 42 characters around shared-PID items, 52 around entries, and
// 36 dashes closing each PID list block.
const std::string kRule42(42, '='), kDash42(42, '-'), kRule52(52, '='), kDash52(52, '-'), kEnd36(36, '-');

// Each item becomes one block: rule, header with its position, module and channel, dash, the PID,
// the total given to Add, how many members were added, one line per member, rule and a blank line;
// the first item takes 10 lines and the memberless second takes 8.
TEST(RemapperDebugText, SharedPIDsShowKeysCountsAndMembers)
{
    TMultiEPID list;
    // Total 3 is only the announced size: two members follow, so Current shows 2.
    list.Add(2, 1, 0x101, 3);
    list.AddPID(2, 1, 0x101, 0x0011);
    list.AddPID(2, 1, 0x101, 0x0A2B);
    list.Add(0, 2, 0x1FFE, 2); // no member yet
    const Lines es{kRule42,
                   "#   0   ModNr: 2   Ch: 1",
                   kDash42,
                   "ElementaryPID: 0x0101",
                   "Total        : 3",
                   "Current      : 2",
                   "   Service 0: 0x0011",
                   "   Service 1: 0x0A2B",
                   kRule42,
                   "",
                   kRule42,
                   "#   1   ModNr: 0   Ch: 2",
                   kDash42,
                   "ElementaryPID: 0x1FFE",
                   "Total        : 2",
                   "Current      : 0",
                   kRule42,
                   ""};
    EXPECT_EQ(MultiEPIDLines(list, false), es);
    // With true only the PID label changes to PCR-PID and the line count stays the same, so the
    // PID lines sit at index 3 and at 10 + 3 = 13.
    const Lines pcr = MultiEPIDLines(list, true);
    ASSERT_EQ(pcr.size(), es.size());
    EXPECT_EQ(pcr[3], "PCR-PID      : 0x0101");
    EXPECT_EQ(pcr[13], "PCR-PID      : 0x1FFE");
    // An empty list yields no lines at all, not even frames.
    EXPECT_TRUE(MultiEPIDLines(TMultiEPID(), false).empty());
}

TEST(RemapperDebugText, EntryLinesFieldByField)
{
    remaptest::Rig g;
    EXPECT_TRUE(EntryLines(g.r).empty()); // an empty remapper shows nothing
    const remaptest::Svc v{3, 2, 0x1234, 0x20, 0x100};
    g.Add(v, 0x100);
    // Remapping by hand to 0x1388 is what fills MappedPID with 5000 and makes the filter read
    // ftRemapped.
    g.r.SetMode(g.Find(v, PIDKind::Stream, 0x100), PIDMode::Remap, 0x1388);
    // The row is looked up again to hold a pointer for the field edits that follow.
    TPIDFilterData* e = g.Find(v, PIDKind::Stream, 0x100);
    ASSERT_NE(e, nullptr);
    // The narrow and wide names share one line as "narrow (wide)"; the narrow service name
    // "Programm" comes from the rig.
    e->ProviderName = "ARD";
    e->ProviderNameW = u"ARD w";
    e->ServiceNameW = u"Programm w";
    e->NewProviderName = "Neu AG";
    e->NewServiceName = "Neu 1";
    // The rate prints with a comma and two decimals, so 1234.5 becomes "1234,50 kBit/s".
    e->Rate = TExtended80::FromDouble(1234.5);
    e->CASystemID = 0x0B00;
    e->PCRShareCount = 3;
    // The header shows the row's position in the list, while MainIdx and SortIdx echo Parent and
    // Number.
    const int i = g.r.IndexOf(e);
    const Lines lines = EntryLines(g.r);
    // EntryLines prints 25 lines for every row of the remapper, not just this stream, so its block
    // is found by index.
    ASSERT_EQ(lines.size(), 25u * static_cast<size_t>(g.r.Count()));
    const Lines want{kRule52,
                     "#   " + std::to_string(i) + "   DVB-C   ModNr: 3   Ch: 2",
                     kDash52,
                     "PIDType       : ptElementary",
                     "ServiceID     : 0x1234 (4660)",
                     "ProviderName  : ARD (ARD w)",
                     "ServiceName   : Programm (Programm w)",
                     "ServiceType   : 0 (" + ServiceTypeToText(0) + ")",
                     "PMTPID        : 0x0020 (32)",
                     "PCRPID        : 0x0100 (256)",
                     "MultiPCRPID   : 3",
                     "EPID          : 0x0100 (256)",
                     "MultiEPID     : 1",
                     "StreamType    : 2 (" + StreamTypeToText(2) + ")",
                     "CASystemID    : 0x0B00 (2816)",
                     "DataRate      : 1234,50 kBit/s",
                     "MappedPID     : 0x1388 (5000)",
                     "MappedProvider: Neu AG",
                     "MappedName    : Neu 1",
                     "Filter        : ftRemapped",
                     "MainIdx       : " + std::to_string(e->Parent),
                     "SortIdx       : " + std::to_string(e->Number),
                     "CheckStatus   : csErrNone",
                     kRule52,
                     ""};
    // The block starts 25 lines per preceding row in; offsets 3, 13, 19 and 22 within it are
    // PIDType, StreamType, Filter and CheckStatus.
    const size_t at = 25u * static_cast<size_t>(i);
    EXPECT_EQ(Lines(lines.begin() + static_cast<long>(at), lines.begin() + static_cast<long>(at) + 25), want);

    // Names of the enumerations; values past them are errors. Other kinds show the stream type bare.
    struct Case {
        uint8_t Kind, Mode, Conflict;
        const char *Type, *Filter, *Check, *Stream;
    };
    // Conflict 1 names csErrPassPass and 4 csErrMapMap; kind 10, mode 6 and conflict 5 fall past
    // the tables and print the error text, and for each kind here other than a stream the stream
    // type appears without its name.
    const std::vector<Case> cases = {
        {PIDKind::ServiceHeading, PIDMode::Pass, 1, "ptName", "ftPassed", "csErrPassPass", "StreamType    : 2"},
        {PIDKind::Extra, PIDMode::SharedSelected, 4, "ptManu", "ftAutoSelect", "csErrMapMap", "StreamType    : 2"},
        {0, 0, 0, "ptNone", "ftNone", "csErrNone", "StreamType    : 2"},
        {10, 6, 5, "Unknown -> ERROR", "Unknown -> ERROR", "Unknown -> ERROR", "StreamType    : 2"},
    };
    // The same row is changed in place and the whole text is rebuilt on each pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        e->Kind = c.Kind;
        e->Mode = c.Mode;
        e->Conflict = c.Conflict;
        const Lines l = EntryLines(g.r);
        EXPECT_EQ(l[at + 3], std::string("PIDType       : ") + c.Type);
        EXPECT_EQ(l[at + 13], c.Stream);
        EXPECT_EQ(l[at + 19], std::string("Filter        : ") + c.Filter);
        EXPECT_EQ(l[at + 22], std::string("CheckStatus   : ") + c.Check);
    }
}

class FilterView : public devtest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Model 6481 has four filter banks, as the bank test shows.
        Model->Model = 6481;
        Model->Matrix.fill(0x40); // TS 1..4 from channel 2 of slots 4..1, TS 5..8 from channel 1
        // Automatic remapping is switched off so that the target of 0x100 comes from the SetMode
        // call in RouteTS1.
        Model->Remapper->SetAutoRemap(false);
    }
    // Streams of one service of slot 4 channel 2 (TS 1): 0x100 remapped to 0x1388, 0x101 passed, 0x102
    // dropped.
    void RouteTS1()
    {
        TPIDRemapper& r = *Model->Remapper;
        const remaptest::Svc s{3, 2, 1, 0x21, 0x100};
        // All three streams get rows, but only two are routed, which leaves 0x102 dropped.
        for (uint16_t p : {0x100, 0x101, 0x102}) r.AddServiceEntry(remaptest::Rec(s, PIDKind::Stream, p));
        for (uint16_t p : {0x100, 0x101}) r.RoutePID("DVB-C", 3, 2, 1, p, PIDKind::Stream);
        // The heading is found by service id 1 with PID argument 0, and its index narrows the
        // search for the stream row beneath it.
        const int h = r.FindEntry(PIDKind::ServiceHeading, "DVB-C", 0, 1, 3, 2);
        r.SetMode(r.Entry(r.FindEntry(PIDKind::Stream, "DVB-C", h, 0x100, 3, 2)), PIDMode::Remap, 0x1388);
    }
    // The lines of a bank from the download data the model builds for it, as the window shows them.
    Lines Bank(int bank) { return BankLines(bank, Model->BuildTSLoadData(bank, 80)); }
};

TEST_F(FilterView, PIDListsOfTheFeedingChannel)
{
    RouteTS1();
    // The window asks the model for the channel that feeds the stream and shows that channel's lists.
    int slot = -1, ch = -1;
    // A zero result means a channel feeds the stream; slot and channel come back as 3 and 2 here.
    ASSERT_EQ(Model->GetChannelOfTS(1, slot, ch), 0);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(ch, 2);
    const Lines l = PIDListLines(*Model->Remapper, slot, ch);
    // The expected pass and dropped lists come from the remapper itself, so the comparison checks
    // the layout; the three finds below pin down their content.
    const std::vector<uint16_t> pass = Model->Remapper->GetPassList(3, 2, false);
    const std::vector<uint16_t> dropped = Model->Remapper->GetDroppedList(3, 2, false);
    EXPECT_NE(std::find(pass.begin(), pass.end(), 0x101), pass.end());
    EXPECT_EQ(std::find(pass.begin(), pass.end(), 0x100), pass.end()); // remapped, not passed
    EXPECT_NE(std::find(dropped.begin(), dropped.end(), 0x102), dropped.end());
    Lines want;
    // Each block is a title, its underline, one line per PID with a three-digit index, the hex
    // value and a four-digit decimal, then 36 dashes and a blank line; 0x101 at index 0 reads
    // "000: 0x0101 (0257)".
    auto block = [&want](const char* title, const char* underline, const std::vector<uint16_t>& pids) {
        want.emplace_back(title);
        want.emplace_back(underline);
        for (size_t i = 0; i < pids.size(); ++i) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%03zu: 0x%04X (%04d)", i, pids[i], pids[i]);
            want.emplace_back(buf);
        }
        want.push_back(kEnd36);
        want.emplace_back();
    };
    block("Passed PIDs:", "------------", pass);
    block("Filtered PIDs:", "--------------", dropped);
    // The remap block shows the single pair with source and target on one line.
    for (const std::string& s : {std::string("Remapped PIDs:"), std::string("--------------"),
                                 std::string("000: 0x0100 (0256) -> 0x1388 (5000)"), kEnd36, std::string()})
        want.push_back(s);
    EXPECT_EQ(l, want);

    // A stream no module channel feeds has no lists; the banks are filled all the same.
    Model->Matrix[8] = 0x00; // TS 1 switched off
    // A nonzero result here means no module channel feeds TS 1.
    EXPECT_NE(Model->GetChannelOfTS(1, slot, ch), 0);
    EXPECT_FALSE(Bank(1).empty());
}

TEST_F(FilterView, BanksPerModelWithTheWordsOfBothBlocks)
{
    RouteTS1();
    const Lines l = Bank(1);
    // Two blocks of 513 lines with one blank line between them: title, 20-character rule, 254 PID
    // words, 19-dash separator and 256 remap words, so 2 * 513 + 1 = 1027 lines.
    ASSERT_EQ(l.size(), 2u * (1 + 1 + 254 + 1 + 256) + 1);
    EXPECT_EQ(l[0], "Transportstream #1:");
    EXPECT_EQ(l[1], std::string(20, '='));
    // Word numbers start at 001 and run on through the remap block; with two routed PIDs, odd
    // numbers show 0x100 and even ones 0x101, so word 254 is 0x101.
    EXPECT_EQ(l[2], "001: 0x0100 (0256)"); // the routed list, ascending, repeated to fill
    EXPECT_EQ(l[3], "002: 0x0101 (0257)");
    EXPECT_EQ(l[255], "254: 0x0101 (0257)");
    EXPECT_EQ(l[256], std::string(19, '-'));
    // The remap block holds source and target in turn, 128 pairs, repeating the one pair up to
    // word 510.
    EXPECT_EQ(l[257], "255: 0x0100 (0256)"); // the remap pairs
    EXPECT_EQ(l[258], "256: 0x1388 (5000)");
    EXPECT_EQ(l[512], "510: 0x1388 (5000)");
    EXPECT_EQ(l[513], "");
    EXPECT_EQ(l[514], "Transportstream #2:");
    // Each bank covers two transport streams, and the words of TS 2 are all zero.
    EXPECT_EQ(l[516], "001: 0x0000 (0000)"); // nothing routed from TS 2's channel

    struct Case {
        int Model;
        int Banks;
    };
    // 6481 shows banks 1 to 4 and 6381 banks 1 and 2, while the other two models show none; bank 0
    // and any bank past the count give no lines.
    for (const Case& c : {Case{6481, 4}, Case{6381, 2}, Case{5172, 0}, Case{5174, 0}}) {
        SCOPED_TRACE(c.Model);
        Model->Model = c.Model;
        for (int b = 1; b <= 5; ++b) EXPECT_EQ(Bank(b).empty(), b > c.Banks) << b;
        EXPECT_TRUE(Bank(0).empty());
    }
    Model->Model = 6381;
    // On 6381 the second bank starts with TS 3, two streams per bank.
    EXPECT_EQ(Bank(2)[0], "Transportstream #3:");
    // Data that is not two equal blocks shows nothing.
    for (const std::string& bad : {std::string(), std::string(2 * TQZRemux::LoadDataSize + 1, '\0')})
        EXPECT_TRUE(BankLines(1, bad).empty()) << bad.size();
}

} // namespace
