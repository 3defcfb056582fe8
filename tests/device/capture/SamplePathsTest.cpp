// The sample's analysis in place against the copying road it replaced: for every case of the table
// (shared captures, our stream fixtures with counter gaps, short and foreign datagrams, 204-byte
// packets) the mapped sample file, analysed with its packet list as a view of the datagrams, gives
// every figure, every packet, every per-PID count and rate, every table page, every log line and the
// ".ts" conversion exactly as the datagrams copied into slots, cut into a packet list of its own by
// ExtractTSPackets and counted there. The analysis road never copies the packets.
#include "CaptureDatagrams.h"
#include "CoreHooks.h"
#include "PsiFixtureStream.h"
#include "Remux_Utils.h"
#include "SampleClass.h"
#include "SampleTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qztest::CutIntoCaptureDatagrams;
using qztest::JoinDatagrams;
using qztest::TCaptureOptions;

struct TPathCase {
    std::string Name;
    std::vector<std::string> Datagrams;
    bool ViaFile = true; // every datagram 1460 bytes: the new road loads the sample file
};

struct TWanted {
    uint16_t PID;
    uint16_t Ext;
    uint8_t TID;
};

// The tables the input page collects, with the PMTs of the fixture and of the Italian capture.
std::vector<TWanted> WantedTables()
{
    std::vector<TWanted> w = {{0x0000, 0xFFFF, 0x00}, {0x0001, 0xFFFF, 0x01}, {0x0010, 0xFFFF, 0x40},
                              {0x0010, 0xFFFF, 0x41}, {0x0011, 0xFFFF, 0x42}, {0x0011, 0xFFFF, 0x46}};
    for (const auto& p : qztest::PsiFixtureProgrammes) w.push_back({p.PmtPID, p.Number, 0x02});
    w.push_back({0x0100, 0xFFFF, 0x02}); // no such PMT in most cases: the missing-table line
    return w;
}

struct TPagesResult {
    std::vector<bool> Results;
    std::vector<std::string> Log;
    TRPageInfoArr Pages;
};

// Every collection of WantedTables; the log lines and the plain messages (a PMT searched on a PID
// that carries another table) go into the log.
TPagesResult CollectAll(const TTSPacketList& packets)
{
    TPagesResult r;
    AnalysisLog.clear();
    std::vector<std::string> messages;
    CoreHooks::Hooks().ShowPlainMessage = [&](const std::string& t) { messages.push_back(t); };
    for (const auto& w : WantedTables()) r.Results.push_back(CollectTablePagesOf(packets, r.Pages, w.PID, w.Ext, w.TID));
    CoreHooks::ResetHooks();
    r.Log = AnalysisLog;
    r.Log.insert(r.Log.end(), messages.begin(), messages.end());
    return r;
}

void ExpectSamePages(const TPagesResult& a, const TPagesResult& b)
{
    EXPECT_EQ(a.Results, b.Results);
    EXPECT_EQ(a.Log, b.Log);
    ASSERT_EQ(a.Pages.size(), b.Pages.size());
    for (size_t i = 0; i < a.Pages.size(); ++i) {
        const TRPageInfo& x = *a.Pages[i];
        const TRPageInfo& y = *b.Pages[i];
        EXPECT_EQ(x.PID, y.PID);
        EXPECT_EQ(x.TID, y.TID);
        EXPECT_EQ(x.Ext, y.Ext);
        EXPECT_EQ(x.SectionCount, y.SectionCount);
        EXPECT_EQ(x.Present, y.Present);
        EXPECT_EQ(x.Packets, y.Packets);
    }
}

std::vector<TPathCase> PathCases()
{
    std::vector<TPathCase> cases;
    TCaptureOptions o;
    o.StampStep = qztest::StampStepForRate(20e6);
    const std::string psi = qztest::MakePsiFixtureStream(12);

    cases.push_back({"psi-fixture", CutIntoCaptureDatagrams(psi, o)});

    // Counter gaps: datagrams dropped at three places, so the longest run is a middle one and packets
    // across the gaps are not joined.
    auto gaps = CutIntoCaptureDatagrams(psi, o);
    for (size_t at : {40u, 17u, 3u}) gaps.erase(gaps.begin() + static_cast<long>(at));
    cases.push_back({"psi-fixture-with-gaps", gaps});

    // The same stream in 204-byte packets.
    cases.push_back({"psi-fixture-204", CutIntoCaptureDatagrams(qztest::MakePsiFixtureStream(12, 400, 204), o)});

    // A captured buffer with short datagrams and a foreign one inside the run.
    auto shortOnes = CutIntoCaptureDatagrams(psi, o);
    shortOnes[5].resize(1436);    // counter kept, no trailer
    shortOnes[9].resize(700);     // no counter
    shortOnes[12][1459] = 'x';    // 1460 bytes, but not the device's trailer
    shortOnes.insert(shortOnes.begin() + 20, std::string(1316, '\x47'));
    cases.push_back({"short-and-foreign-datagrams", shortOnes, false});

    // A stream that does not start on a packet border and stops mid-packet.
    cases.push_back({"offset-start", CutIntoCaptureDatagrams(psi.substr(100, psi.size() - 300), o)});

    if (const std::string dir = qztest::TsDataDir(); !dir.empty())
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".ts")
                cases.push_back({e.path().filename().string(), CutIntoCaptureDatagrams(qztest::ReadFileBytes(e.path()), o)});
    return cases;
}

class SamplePaths : public ::testing::Test {
protected:
    void SetUp() override { m_dir = qztest::MakeTempDir(); }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

TEST_F(SamplePaths, InPlaceAnalysisGivesEveryFigureOfTheCopyingRoad)
{
    const auto cases = PathCases();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The road that was: datagrams copied into slots, the run cut into a packet list of its own.
        TBuffer slotBuffer;
        for (const auto& d : c.Datagrams) ASSERT_TRUE(slotBuffer.Add(d));
        TTSSample old;
        old.SetData(std::move(slotBuffer));
        const bool oldResult = old.Analyse(true) && old.PacketSize > 187;
        TTSPacketList copied;
        ExtractTSPackets(old.Buffers, old.SpanFirst, old.SpanLast, DetectPacketSizeText(old.Buffers[old.SpanFirst]),
                         copied);
        old.Packets = copied;
        old.BuildPIDStats();
        ASSERT_FALSE(old.Packets.IsView());

        // The road that is: the sample file mapped (or the capture's buffer as it is), a view of it.
        TTSSample now;
        const std::string file = m_dir + "/" + c.Name + ".tss";
        if (c.ViaFile) {
            std::ofstream(file, std::ios::binary) << JoinDatagrams(c.Datagrams);
            ASSERT_TRUE(now.LoadFromFile(file));
            EXPECT_TRUE(now.Buffers.IsMapped());
        } else {
            TBuffer captured;
            for (const auto& d : c.Datagrams) ASSERT_TRUE(captured.Add(d));
            now.SetData(std::move(captured));
        }
        EXPECT_EQ(now.Analyse(false), oldResult);
        EXPECT_TRUE(now.Packets.IsView());

        const TPagesResult pagesOld = CollectAll(old.Packets);
        const TPagesResult pagesNow = CollectAll(now.Packets);
        EXPECT_TRUE(now.Packets.IsView()) << "the analysis copied the packets";
        ExpectSamePages(pagesOld, pagesNow);
        EXPECT_GT(old.Packets.Count(), 0);

        // Every figure and packet, then the per-PID list (which needs no copy: compared last).
        qztest::ExpectSameAnalysis(old, now);
        EXPECT_FALSE(now.Packets.IsView());
        for (const auto& rec : old.PIDStats) EXPECT_EQ(now.GetPIDRate(rec.PID), rec.Rate);

        if (c.ViaFile && old.IsValid()) {
            ASSERT_TRUE(ConvertSampleToTSFile(file, file + ".ts"));
            EXPECT_TRUE(qztest::ReadFileBytes(file + ".ts") == old.Packets.Data());
        }
    }
}

TEST_F(SamplePaths, EveryLoadModeGivesTheFileDatagrams)
{
    TCaptureOptions o;
    const auto datagrams = CutIntoCaptureDatagrams(qztest::MakePsiFixtureStream(3), o);
    const std::string file = m_dir + "/s.tss";
    std::ofstream(file, std::ios::binary) << JoinDatagrams(datagrams) << std::string(1000, 'z');
    for (auto mode : {TBuffer::TLoadMode::MapPopulate, TBuffer::TLoadMode::MapAdvise, TBuffer::TLoadMode::ReadAll}) {
        TBuffer b;
        ASSERT_TRUE(b.LoadFile(file, mode));
        EXPECT_EQ(b.IsMapped(), mode != TBuffer::TLoadMode::ReadAll);
        ASSERT_EQ(b.Count(), static_cast<int>(datagrams.size()));
        for (int i = 0; i < b.Count(); ++i) ASSERT_EQ(b.Text(i), datagrams[static_cast<size_t>(i)]);
        EXPECT_EQ(b[b.Count()].size(), 0u);

        // A mapped buffer takes no Append; Add moves its datagrams into slots of its own first.
        EXPECT_EQ(b.Append(datagrams[0]), !b.IsMapped() && b.Capacity() > b.Count());
        const int held = b.Count();
        ASSERT_TRUE(b.Add(datagrams[1]));
        EXPECT_FALSE(b.IsMapped());
        ASSERT_EQ(b.Count(), held + 1);
        EXPECT_EQ(b.Text(0), datagrams[0]);
        EXPECT_EQ(b.Text(held), datagrams[1]);

        // Rewound and filled again.
        ASSERT_TRUE(b.LoadFile(file, mode));
        b.Rewind();
        ASSERT_TRUE(b.Add(datagrams[2]));
        EXPECT_EQ(b.Count(), 1);
        EXPECT_EQ(b.Text(0), datagrams[2]);

        // Moving hands the mapping over.
        ASSERT_TRUE(b.LoadFile(file, mode));
        TBuffer moved(std::move(b));
        EXPECT_EQ(b.Count(), 0);
        EXPECT_EQ(moved.Text(3), datagrams[3]);
        b = std::move(moved);
        EXPECT_EQ(b.Text(3), datagrams[3]);
    }

    TBuffer b;
    EXPECT_FALSE(b.LoadFile(m_dir + "/missing.tss"));
    EXPECT_FALSE(b.LoadFile(m_dir));
    std::ofstream(m_dir + "/tiny.tss", std::ios::binary) << std::string(1459, 'a');
    EXPECT_TRUE(b.LoadFile(m_dir + "/tiny.tss"));
    EXPECT_TRUE(b.Empty());
}

TEST_F(SamplePaths, FreeingTheDatagramsKeepsTheViewsPackets)
{
    TCaptureOptions o;
    o.StampStep = qztest::StampStepForRate(20e6);
    const std::string file = m_dir + "/s.tss";
    std::ofstream(file, std::ios::binary) << JoinDatagrams(CutIntoCaptureDatagrams(qztest::MakePsiFixtureStream(4), o));
    TTSSample s;
    ASSERT_TRUE(s.LoadFromFile(file));
    ASSERT_TRUE(s.Analyse(false));
    TTSPacketList copy;
    ExtractTSPackets(s.Buffers, s.SpanFirst, s.SpanLast, 0, copy);
    s.ClearData(0);
    EXPECT_TRUE(s.Buffers.Empty());
    EXPECT_FALSE(s.Packets.IsView());
    EXPECT_EQ(s.Packets.Data(), copy.Data());

    // A failed load leaves the sample as it was.
    ASSERT_TRUE(s.LoadFromFile(file));
    ASSERT_TRUE(s.Analyse(false));
    const int held = s.Buffers.Count();
    EXPECT_FALSE(s.LoadFromFile(m_dir + "/missing.tss"));
    EXPECT_EQ(s.Buffers.Count(), held);
    EXPECT_TRUE(s.Packets.IsView());
    EXPECT_EQ(s.Packets.Data(), copy.Data());
}

} // namespace
