// Checks on decoded families: PMT identities of a PAT, PCR PIDs, and PIDs, CA systems and CA PIDs used
// more than once; the number reader of the field view.
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_Utils.h"
#include "DvbTestHelpers.h"

#include <gtest/gtest.h>

using namespace dvbtest;

namespace {

void AddPATEntry(TPAT& pat, int section, uint16_t program, uint16_t pid)
{
    auto e = std::make_unique<TProgramAssociationEntry>();
    e->program_number = program;
    e->PID = pid;
    e->reserved = 7;
    pat.Table(0)->Section(section)->Entries.push_back(std::move(e));
}

TDynByteArray CA(uint16_t system, uint16_t pid)
{
    return Desc(0x09, {static_cast<uint8_t>(system >> 8), static_cast<uint8_t>(system),
                       static_cast<uint8_t>(0xE0 | (pid >> 8)), static_cast<uint8_t>(pid)});
}

// Adds one programme to the PMT family: a sub-table with one section holding the PCR PID, the
// programme descriptors and (stream PID, descriptors) entries, all built from the bytes given.
TPMSection* AddProgramme(TPMT& pmt, uint16_t pmtPid, uint16_t program, uint16_t pcr, const TDynByteArray& progDescs,
                         const std::vector<std::pair<uint16_t, TDynByteArray>>& streams)
{
    const int t = pmt.AddProgram(pmtPid, program);
    EXPECT_GE(t, 0);
    TPMTTable* table = pmt.Table(t);
    table->PID = pmtPid;
    table->Ext = program;
    const int s = table->AddSection();
    EXPECT_EQ(s, 0);
    TPMSection* sec = table->Section(s);
    sec->PCR_PID = pcr;
    size_t pos = 0;
    EXPECT_TRUE(ReadDescriptorLoop(pmt.DescriptorContext(), sec->Descriptors, progDescs.data(), progDescs.size(), pos,
                                   progDescs.size()));
    for (const auto& [pid, descs] : streams) {
        auto e = std::make_unique<TProgramMapEntry>();
        e->stream_type = 0x02;
        e->elementary_PID = pid;
        e->ES_info_length = static_cast<uint16_t>(descs.size());
        size_t p = 0;
        EXPECT_TRUE(ReadDescriptorLoop(pmt.DescriptorContext(), e->Descriptors, descs.data(), descs.size(), p,
                                       descs.size()));
        sec->Entries.push_back(std::move(e));
    }
    return sec;
}

} // namespace

TEST(TableChecks, PMTIdentsSkipOnlyTheNetworkPID)
{
    TPAT pat;
    TTableIdentArr idents{{1, 2, 3}};
    GetPMTIdents(nullptr, idents);
    EXPECT_TRUE(idents.empty());

    ASSERT_EQ(pat.Table(0)->AddSection(), 0);
    AddPATEntry(pat, 0, 0, 0x0010);
    AddPATEntry(pat, 0, 1, 0x0100);
    AddPATEntry(pat, 0, 2, 0x0010); // a programme on the network PID is passed over as well
    GetPMTIdents(&pat, idents);
    ASSERT_EQ(idents.size(), 1u);
    EXPECT_EQ(idents[0].PID, 0x0100);
    EXPECT_EQ(idents[0].TableId, 0x02);
    EXPECT_EQ(idents[0].Ext, 1);

    // Programme 0 on another PID counts; later sections follow in order.
    TPAT other;
    ASSERT_EQ(other.Table(0)->AddSection(), 0);
    ASSERT_EQ(other.Table(0)->AddSection(), 1);
    AddPATEntry(other, 0, 0, 0x0011);
    AddPATEntry(other, 1, 7, 0x0200);
    GetPMTIdents(&other, idents);
    ASSERT_EQ(idents.size(), 2u);
    EXPECT_EQ(idents[0].PID, 0x0011);
    EXPECT_EQ(idents[0].Ext, 0);
    EXPECT_EQ(idents[1].PID, 0x0200);
    EXPECT_EQ(idents[1].Ext, 7);

    // An empty section place counts nothing.
    other.Table(0)->Sections[0].reset();
    GetPMTIdents(&other, idents);
    ASSERT_EQ(idents.size(), 1u);
    EXPECT_EQ(idents[0].PID, 0x0200);
}

TEST(TableChecks, PCRAndStreamPIDUse)
{
    TPMT pmt;
    AddProgramme(pmt, 0x0100, 1, 0x0101, {}, {{0x0101, {}}, {0x0102, {}}});
    AddProgramme(pmt, 0x0200, 2, 0x0101, {}, {{0x0201, {}}, {0x0102, {}}});
    AddProgramme(pmt, 0x0300, 3, 0x0301, {}, {{0x0301, {}}});
    int count = -1;
    EXPECT_TRUE(CountPCRPIDUse(&pmt, 0x0101, count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(CountPCRPIDUse(&pmt, 0x0301, count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(CountPCRPIDUse(&pmt, 0x0999, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(CountESPIDUse(&pmt, 0x0102, count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(CountESPIDUse(&pmt, 0x0201, count));
    EXPECT_EQ(count, 1);

    EXPECT_EQ(GetPCRPID(&pmt, 0x0200, 2), 0x0101);
    EXPECT_EQ(GetPCRPID(&pmt, 0x0300, 3), 0x0301);
    EXPECT_EQ(GetPCRPID(&pmt, 0x0200, 3), 0); // PID and programme must both match
    EXPECT_EQ(GetPCRPID(&pmt, 0x0400, 4), 0);
    EXPECT_EQ(GetPCRPID(nullptr, 0x0200, 2), 0);
    count = 5;
    EXPECT_FALSE(CountESPIDUse(nullptr, 0x0102, count));
    EXPECT_EQ(count, 0);

    // Empty section places count nothing and give no PCR PID.
    pmt.Table(1)->Sections[0].reset();
    EXPECT_FALSE(CountPCRPIDUse(&pmt, 0x0101, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(GetPCRPID(&pmt, 0x0200, 2), 0);
}

TEST(TableChecks, CASystemAndCAPIDUse)
{
    TPMT pmt;
    // CA system 0x0B00 in the programme loop of one PMT and in a stream loop of another; other
    // descriptors and empty slots are passed over.
    TPMSection* first =
        AddProgramme(pmt, 0x0100, 1, 0x0101, Cat({CA(0x0B00, 0x0500), Desc(0x52, {1})}), {{0x0101, {}}});
    AddProgramme(pmt, 0x0200, 2, 0x0201, {}, {{0x0201, Cat({Desc(0x0A, {'d', 'e', 'u', 0}), CA(0x0B00, 0x0600)})}});
    AddProgramme(pmt, 0x0300, 3, 0x0301, CA(0x0D05, 0x0600), {});
    first->Descriptors.emplace_back();
    int count = -1;
    EXPECT_TRUE(CountCASystemUse(&pmt, 0x0B00, count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(CountCASystemUse(&pmt, 0x0D05, count));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(CountCAPIDUse(&pmt, 0x0600, count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(CountCAPIDUse(&pmt, 0x0500, count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(CountCAPIDUse(&pmt, 0x0700, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(CountCASystemUse(nullptr, 0x0B00, count));
    EXPECT_EQ(count, 0);
}

TEST(TableChecks, ParseNumberReadsDigitsAfterThePrefixAsDecimal)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"0x12", 12},     {"$45", 45},          {"123", 123},  {"0x1A", 0},
        {"0x00312000", 312000}, {"", 0},        {"0x", 0},     {"$", 0},
        {"-17", -17},     {"+8", 8},            {"12 ", 0},    {" 12", 0},
        {"0X12", 0},      {"$0x12", 0},         {"2147483647", 2147483647},
        {"2147483648", 0}, {"-2147483648", INT32_MIN}, {"99999999999999999999", 0},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ParseNumber(text), want) << '"' << text << '"';
}
