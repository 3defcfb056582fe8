// TS samples: size settings, the ".tss" file, the analysis of samples built from our own streams and
// from real captures (per-PID counts against an independent count of the raw stream), loss, time-stamp
// wrap, validity limits and the ".ts" conversion.
#include "SampleClass.h"

#include "CaptureDatagrams.h"
#include "SampleTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qztest::CutIntoCaptureDatagrams;
using qztest::JoinDatagrams;
using qztest::MakeTsPacket;
using qztest::TCaptureOptions;

using TPIDCounts = std::map<uint16_t, int>;

// Opens with trunc, so each case that reuses a name starts from a file of exactly these bytes.
// This also plants the stale "old" file in the failure test.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each datagram is added in order. A refused Add fails the test but the loop goes on, so the
// buffer then holds fewer datagrams than were passed.
TBuffer ToBuffer(const std::vector<std::string>& datagrams)
{
    TBuffer b;
    for (const auto& d : datagrams) EXPECT_TRUE(b.Add(d));
    return b;
}

// Owns a fresh temporary folder for one test and removes it with everything in it on destruction.
// The error_code overload keeps a failed removal from throwing out of the destructor.
class TempDir {
public:
    TempDir() : m_path(qztest::MakeTempDir()) {}
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Paths are joined with a plain "/", so File("") yields the folder itself with a trailing
    // slash. The failure test uses that as a folder in place of a file.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Our own stream: 958 packets of four PIDs with a fixed pattern. Cut into datagrams with a raw stamp
// step of 20000 (10000 halved units, 800 us per datagram) it gives 126 whole datagrams holding 957
// whole packets: 14.28 Mbit/s, a run of 0..125 over 100 ms.
uint16_t FixturePID(int k)
{
    // The checks run in order, so the first match wins. For example, k = 30 gives 0x0000 although
    // 30 % 3 == 0, and k = 51 gives 0x0020 although 51 % 3 == 0.
    if (k % 10 == 0) return 0x0000;
    if (k % 25 == 1) return 0x0020;
    if (k % 3 == 0) return 0x1FFF;
    return 0x0100;
}

// Packets are concatenated with no gap, so packet k starts at byte k x size. The tests find the
// packets of a run by that offset.
std::string FixtureStream(size_t size = 188, int packets = 958)
{
    std::string ts;
    for (int k = 0; k < packets; ++k)
        ts += MakeTsPacket(FixturePID(k), static_cast<uint8_t>(k), static_cast<uint8_t>(k % 64), size);
    return ts;
}

TCaptureOptions FixtureOptions()
{
    TCaptureOptions o;
    o.StampStep = 20000;
    return o;
}

// Independent count: the 188-byte packets of an aligned stream that lie wholly in [begin, end).
TPIDCounts CountWholePackets(std::string_view ts, size_t begin, size_t end)
{
    TPIDCounts counts;
    // The start is rounded up to the next packet border. For begin = 42 x 1428 = 59976, (59976 +
    // 187) / 188 = 320, so counting starts at byte 60160. A packet is counted only if it ends by
    // both end and the stream's end.
    for (size_t pos = (begin + 187) / 188 * 188; pos + 188 <= end && pos + 188 <= ts.size(); pos += 188) {
        const auto b1 = static_cast<uint8_t>(ts[pos + 1]);
        const auto b2 = static_cast<uint8_t>(ts[pos + 2]);
        // The PID is the low 13 bits of bytes 1 and 2; the mask drops the three flag bits held in
        // byte 1.
        ++counts[static_cast<uint16_t>(((b1 << 8) | b2) & 0x1FFF)];
    }
    return counts;
}

TPIDCounts CountsOf(const TTSSample& s)
{
    TPIDCounts counts;
    // A map compares equal regardless of record order, so this checks the counts and not the
    // ordering. The ordering is checked separately.
    for (const auto& r : s.PIDStats) counts[r.PID] = r.Count;
    return counts;
}

TEST(TSSample, SizeInMegabytesAndDatagramCount)
{
    struct TCase {
        int32_t Set;
        int32_t Size;
        int32_t Datagrams;
    };
    // The expected counts equal size x 1048576 / 1428 rounded up. For example, 10 MB gives
    // 10485760 / 1428 = 7342.98, hence 7343. Settings outside 1..600 fall back to 10, even right
    // after another valid setting such as 1.
    const std::vector<TCase> cases = {
        {600, 600, 440579}, {0, 10, 7343},  {1, 1, 735},       {601, 10, 7343},
        {599, 599, 439844}, {-5, 10, 7343}, {600, 600, 440579}, {10, 10, 7343},
    };
    TTSSample s;
    EXPECT_EQ(s.GetSizeMB(), 10);
    EXPECT_EQ(s.GetBufferCount(), 7343);
    for (const auto& c : cases) {
        s.SetSizeMB(c.Set);
        EXPECT_EQ(s.GetSizeMB(), c.Size) << c.Set;
        EXPECT_EQ(s.GetBufferCount(), c.Datagrams) << c.Set;
    }
}

TEST(TSSample, OwnStreamAnalysis)
{
    const std::string ts = FixtureStream();
    TTSSample s;
    s.SetData(ToBuffer(CutIntoCaptureDatagrams(ts, FixtureOptions())));
    // 958 x 188 = 180104 bytes fill 126 whole datagrams of 1428 bytes. The remaining 176 bytes are
    // not sent.
    ASSERT_EQ(s.Buffers.Count(), 126);
    ASSERT_TRUE(s.Analyse(false));
    EXPECT_EQ(s.LostCount, 0);
    EXPECT_EQ(s.LossPercent, 0.0);
    EXPECT_EQ(s.PacketSize, 188);
    EXPECT_EQ(s.SpanFirst, 0);
    EXPECT_EQ(s.SpanLast, 125);
    // E = 125 x 10000; 126 x 1428 bytes / E x 100 = 14.39424 Mbit/s; (E div 100) x 8 us.
    EXPECT_EQ(s.DataRate, 14394240);
    EXPECT_EQ(s.Elapsed, 100000);
    EXPECT_TRUE(s.IsValid());

    ASSERT_EQ(s.Packets.Count(), 957);
    // The 126 x 1428 = 179928 bytes hold 957 whole packets, which must come back byte for byte and
    // in order.
    EXPECT_EQ(s.Packets.Data(), ts.substr(0, 957 * 188));
    EXPECT_EQ(CountsOf(s), CountWholePackets(ts, 0, 126 * 1428));
    // Sorted by PID; rate = 1504 bits / Elapsed us x 1000 x count, in kbit/s.
    ASSERT_EQ(s.PIDStats.size(), 4u);
    EXPECT_TRUE(std::is_sorted(s.PIDStats.begin(), s.PIDStats.end(),
                               [](const TPIDRateRec& a, const TPIDRateRec& b) { return a.PID < b.PID; }));
    for (const auto& r : s.PIDStats) {
        // 188 bytes = 1504 bits, and 1504 bits / 100000 us x 1000 = 15.04 kbit/s per packet. The
        // tolerance is relative because the rates differ by PID.
        EXPECT_NEAR(r.Rate, 15.04 * r.Count, 1e-9 * r.Rate) << r.PID;
        EXPECT_EQ(s.GetPIDRate(r.PID), r.Rate);
    }
    EXPECT_NEAR(s.GetPIDRate(0x0000), 15.04 * 96, 1e-9); // packets 0, 10, ..., 950
    // A PID with no record reports -1 rather than 0.
    EXPECT_EQ(s.GetPIDRate(0x0042), -1.0);
}

TEST(TSSample, OwnStreamWith204BytePackets)
{
    // 1428 = 7 x 204: 126 datagrams hold exactly 882 packets, each kept as its first 188 bytes.
    const std::string ts = FixtureStream(204, 882);
    TTSSample s;
    s.SetData(ToBuffer(CutIntoCaptureDatagrams(ts, FixtureOptions())));
    ASSERT_TRUE(s.Analyse(false));
    EXPECT_EQ(s.PacketSize, 204);
    ASSERT_EQ(s.Packets.Count(), 882);
    // Packets 6 and 7 sit on either side of the first datagram border (7 packets per datagram).
    // They show that no packet is split or shifted there.
    for (int k : {0, 1, 6, 7, 881}) EXPECT_EQ(s.Packets[k], ts.substr(static_cast<size_t>(k) * 204, 188)) << k;
}

TEST(TSSample, InjectedCounterGaps)
{
    const std::string ts = FixtureStream();
    std::vector<std::string> all = CutIntoCaptureDatagrams(ts, FixtureOptions());
    // Datagrams 40, 41 and 90 never arrive: runs 0..39, 42..89 and 91..125 remain.
    std::vector<std::string> arrived;
    for (size_t i = 0; i < all.size(); ++i)
        if (i != 40 && i != 41 && i != 90) arrived.push_back(all[i]);
    TTSSample s;
    s.SetData(ToBuffer(arrived));
    s.Analyse(false);
    EXPECT_EQ(s.LostCount, 3);
    // The loss percentage is taken over the 123 datagrams that arrived, not the 126 that were
    // sent.
    EXPECT_DOUBLE_EQ(s.LossPercent, 3.0 / 123 * 100);
    EXPECT_EQ(s.SpanFirst, 40); // original datagram 42
    EXPECT_EQ(s.SpanLast, 87);  // original datagram 89
    // 48 datagrams over 47 x 800 us: 14.28 Mbit/s x 48 / 47.
    EXPECT_EQ(s.DataRate, 14583830);
    EXPECT_EQ(s.Elapsed, 37600);
    // Exactly the whole packets of the run, nothing from either side.
    const size_t begin = 42 * 1428, end = 90 * 1428;
    const size_t firstPacket = (begin + 187) / 188;
    // 90 x 1428 = 128520 and 128520 / 188 = 683, so the run holds packets 320..682, 363 in all.
    const size_t packets = end / 188 - firstPacket;
    ASSERT_EQ(s.Packets.Count(), static_cast<int>(packets));
    EXPECT_EQ(s.Packets.Data(), ts.substr(firstPacket * 188, packets * 188));
    EXPECT_EQ(CountsOf(s), CountWholePackets(ts, begin, end));
    // 37.6 ms is too short for a valid sample.
    EXPECT_FALSE(s.IsValid());
}

TEST(TSSample, TimeStampWrapInsideTheRun)
{
    TCaptureOptions o = FixtureOptions();
    // 1000000 raw units / 20000 per datagram is 50 datagrams before the 32-bit stamp wraps. The
    // figures must equal the unwrapped case exactly.
    o.FirstTimeStamp = 0xFFFFFFFFu - 1000000; // wraps after about 50 datagrams
    TTSSample s;
    s.SetData(ToBuffer(CutIntoCaptureDatagrams(FixtureStream(), o)));
    ASSERT_TRUE(s.Analyse(true));
    EXPECT_EQ(s.DataRate, 14394240);
    EXPECT_EQ(s.Elapsed, 100000);
}

TEST(TSSample, ValidityLimits)
{
    struct TCase {
        const char* Name;
        int32_t PacketSize;
        double Loss;
        int32_t SpanFirst, SpanLast;
        int32_t Elapsed;
        bool Valid;
    };
    // Only fields are set here, so IsValid reads them without any analysis. The cases show that
    // the packet size must be 188 or 204, loss must stay below 20 percent, more than 4284 run
    // bytes are needed, and more than 90000 us must elapse.
    const std::vector<TCase> cases = {
        {"all conditions met", 188, 0.0, 10, 14, 90001, true},
        {"run of four datagrams (4284 bytes)", 188, 0.0, 10, 13, 90001, false},
        {"run of five datagrams (5712 bytes)", 188, 0.0, 0, 4, 90001, true},
        {"20.0 percent loss", 188, 20.0, 0, 4, 90001, false},
        {"19.99 percent loss", 188, 19.99, 0, 4, 90001, true},
        {"exactly 90 ms", 188, 0.0, 0, 4, 90000, false},
        {"204-byte packets", 204, 0.0, 0, 4, 90001, true},
        {"packet size 187", 187, 0.0, 0, 4, 90001, false},
        {"no packet size", -1, 0.0, 0, 4, 90001, false},
    };
    for (const auto& c : cases) {
        TTSSample s;
        s.PacketSize = c.PacketSize;
        s.LossPercent = c.Loss;
        s.SpanFirst = c.SpanFirst;
        s.SpanLast = c.SpanLast;
        s.Elapsed = c.Elapsed;
        EXPECT_EQ(s.IsValid(), c.Valid) << c.Name;
    }
}

TEST(TSSample, AnalyseOfShortAndEmptySamples)
{
    TTSSample s;
    // The preset value shows that an empty sample returns false before it resets any result.
    s.LostCount = 5;
    EXPECT_FALSE(s.Analyse(false));
    EXPECT_EQ(s.LostCount, 5); // nothing analysed, nothing changed
    EXPECT_EQ(s.GetPIDRate(0), -1.0);

    // Four datagrams over a long time: the run is too short (3 x 1428 = 4284 bytes).
    TCaptureOptions slow;
    // This is 50 times the fixture step, so 40 ms per datagram. Three steps give 120 ms, which is
    // over the limit, so only the run's byte span decides.
    slow.StampStep = 1000000; // 40 ms per datagram
    s.SetData(ToBuffer(CutIntoCaptureDatagrams(FixtureStream().substr(0, 4 * 1428), slow)));
    EXPECT_FALSE(s.Analyse(false));
    EXPECT_EQ(s.SpanLast - s.SpanFirst, 3);
    EXPECT_GT(s.Elapsed, 90000);
    // One datagram more makes it valid.
    s.SetData(ToBuffer(CutIntoCaptureDatagrams(FixtureStream().substr(0, 5 * 1428), slow)));
    EXPECT_TRUE(s.Analyse(false));

    // Reset keeps the size and clears every result.
    s.SetSizeMB(3);
    // Reset clears the results but keeps the chosen size.
    s.Reset();
    EXPECT_EQ(s.GetSizeMB(), 3);
    EXPECT_TRUE(s.Buffers.Empty());
    EXPECT_TRUE(s.Packets.Empty());
    EXPECT_TRUE(s.PIDStats.empty());
    EXPECT_EQ(s.PacketSize, 0);
    EXPECT_EQ(s.Elapsed, 0);
    EXPECT_EQ(s.DataRate, 0);
    EXPECT_EQ(s.SpanLast, 0);
}

TEST(TSSample, SkipPIDsLeavesPacketsAlone)
{
    TTSSample s;
    s.SetData(ToBuffer(CutIntoCaptureDatagrams(FixtureStream(), FixtureOptions())));
    // Analyse(true) fills the figures only, without building the packet list or the PID records.
    ASSERT_TRUE(s.Analyse(true));
    EXPECT_TRUE(s.Packets.Empty());
    EXPECT_TRUE(s.PIDStats.empty());
    // ClearData: 0 datagrams, 1 packets, 2 both.
    ASSERT_TRUE(s.Analyse(false));
    // After the datagrams are dropped, the packet list must still hold its packets.
    s.ClearData(0);
    EXPECT_TRUE(s.Buffers.Empty());
    EXPECT_FALSE(s.Packets.Empty());
    s.ClearData(1);
    EXPECT_TRUE(s.Packets.Empty());
}

TEST(TSSample, SampleFileRoundTrip)
{
    TempDir dir;
    const std::string name = dir.File("a.tss");
    const std::vector<std::string> datagrams = CutIntoCaptureDatagrams(FixtureStream(), FixtureOptions());
    TTSSample s;
    s.SetData(ToBuffer(datagrams));
    ASSERT_TRUE(s.SaveToFile(name));
    // Each datagram takes 1460 bytes on disk, joined with no header or padding.
    EXPECT_EQ(fs::file_size(name), 1460u * datagrams.size());
    EXPECT_EQ(qztest::ReadFileBytes(name), JoinDatagrams(datagrams));

    TTSSample loaded;
    std::vector<int32_t> progress;
    // The progress callback is expected once per datagram with indices 0..n-1 in order.
    loaded.OnProgress = [&](int32_t i) { progress.push_back(i); };
    ASSERT_TRUE(loaded.LoadFromFile(name));
    ASSERT_EQ(loaded.Buffers.Count(), static_cast<int>(datagrams.size()));
    for (int i = 0; i < loaded.Buffers.Count(); ++i) EXPECT_EQ(loaded.Buffers.Text(i), datagrams[static_cast<size_t>(i)]);
    ASSERT_EQ(progress.size(), datagrams.size());
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], static_cast<int32_t>(i));

    ASSERT_TRUE(s.Analyse(false));
    ASSERT_TRUE(loaded.Analyse(false));
    qztest::ExpectSameAnalysis(s, loaded);
}

TEST(TSSample, SampleFilesOfOddSizeOrContent)
{
    TempDir dir;
    const std::vector<std::string> datagrams = CutIntoCaptureDatagrams(FixtureStream(), FixtureOptions());
    struct TCase {
        const char* Name;
        std::string Bytes;
        int Datagrams;
        bool Analyses;
    };
    // The fixed seed makes the noise the same on every run.
    std::mt19937 rng(7);
    std::string noise(1460 * 20, '\0');
    for (auto& c : noise) c = static_cast<char>(rng());
    const std::string whole = JoinDatagrams(datagrams);
    const std::vector<TCase> cases = {
        {"three datagrams and 100 bytes", whole.substr(0, 1460 * 3 + 100), 3, false},
        {"whole sample cut one byte short", whole.substr(0, whole.size() - 1), 125, true},
        {"less than one datagram", whole.substr(0, 1459), 0, false},
        {"empty file", std::string(), 0, false},
        {"random bytes", noise, 20, false},
        {"zero bytes", std::string(1460 * 20, '\0'), 20, false},
    };
    for (const auto& c : cases) {
        // Every case reuses one name, and WriteBytes truncates it first.
        const std::string name = dir.File("odd.tss");
        WriteBytes(name, c.Bytes);
        TTSSample s;
        EXPECT_TRUE(s.LoadFromFile(name)) << c.Name;
        EXPECT_EQ(s.Buffers.Count(), c.Datagrams) << c.Name;
        EXPECT_EQ(s.Analyse(false), c.Analyses) << c.Name;
        for (int i = 0; i < s.Buffers.Count(); ++i)
            EXPECT_EQ(s.Buffers.Text(i), std::string_view(c.Bytes).substr(static_cast<size_t>(i) * 1460, 1460));
    }
}

TEST(TSSample, SampleFileFailures)
{
    TempDir dir;
    const std::string name = dir.File("b.tss");
    const std::vector<std::string> datagrams = CutIntoCaptureDatagrams(FixtureStream(), FixtureOptions());

    // A datagram that is not 1460 bytes long: nothing is written.
    std::vector<std::string> withShort = datagrams;
    // One datagram of the wrong length makes the save refuse the whole sample.
    withShort[5].resize(1000);
    TTSSample s;
    s.SetData(ToBuffer(withShort));
    EXPECT_FALSE(s.SaveToFile(name));
    EXPECT_FALSE(fs::exists(name));

    // No datagrams: false, and no file of that name remains.
    WriteBytes(name, "old");
    TTSSample empty;
    EXPECT_FALSE(empty.SaveToFile(name));
    EXPECT_FALSE(fs::exists(name));

    // A folder that does not exist.
    s.SetData(ToBuffer(datagrams));
    EXPECT_FALSE(s.SaveToFile(dir.File("missing/c.tss")));

    // Loading a missing file fails and keeps the datagrams held.
    EXPECT_FALSE(s.LoadFromFile(dir.File("nothing.tss")));
    EXPECT_EQ(s.Buffers.Count(), static_cast<int>(datagrams.size()));
    // So does a folder in place of a file.
    EXPECT_FALSE(s.LoadFromFile(dir.File("")));
    EXPECT_EQ(s.Buffers.Count(), static_cast<int>(datagrams.size()));
}

TEST(TSSample, ConvertToTransportStreamFile)
{
    TempDir dir;
    const std::string ts = FixtureStream();
    std::vector<std::string> all = CutIntoCaptureDatagrams(ts, FixtureOptions());
    // Two losses: the longest run is original datagrams 10..125.
    all.erase(all.begin() + 9);
    all.erase(all.begin() + 3);
    const std::string sample = dir.File("s.tss");
    WriteBytes(sample, JoinDatagrams(all));

    const std::string out = dir.File("s.ts");
    ASSERT_TRUE(ConvertSampleToTSFile(sample, out));
    // (14280 + 187) / 188 = 76 and 179928 / 188 = 957, so the output is packets 76..956.
    const size_t firstPacket = (10 * 1428 + 187) / 188;
    const size_t endPacket = 126 * 1428 / 188;
    EXPECT_EQ(qztest::ReadFileBytes(out), ts.substr(firstPacket * 188, (endPacket - firstPacket) * 188));

    // A sample that does not analyse as valid leaves the previous TS file as it was.
    const std::string bad = dir.File("bad.tss");
    // All-zero datagrams do not analyse as valid, so the earlier output keeps its size.
    WriteBytes(bad, std::string(1460 * 10, '\0'));
    EXPECT_FALSE(ConvertSampleToTSFile(bad, out));
    EXPECT_EQ(fs::file_size(out), (endPacket - firstPacket) * 188);

    EXPECT_FALSE(ConvertSampleToTSFile("", out));
    EXPECT_FALSE(ConvertSampleToTSFile(sample, ""));
    EXPECT_FALSE(ConvertSampleToTSFile(dir.File("none.tss"), dir.File("none.ts")));
    // No output file is created when the input cannot be read.
    EXPECT_FALSE(fs::exists(dir.File("none.ts")));
    EXPECT_FALSE(ConvertSampleToTSFile(sample, dir.File("missing/x.ts")));
}

// ---- Real captures

std::vector<std::string> CaptureFiles(const std::string& dir)
{
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".ts") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(TSSampleCaptures, PIDCountsMatchAnIndependentCount)
{
    QZ_REQUIRE_TS_DATA(dir);
    const std::vector<std::string> files = CaptureFiles(dir);
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string ts = qztest::ReadFileBytes(file);
        ASSERT_GE(ts.size(), 1428u) << file;
        // CountWholePackets assumes packet borders at multiples of 188, so each capture must start
        // with the 0x47 sync byte.
        ASSERT_EQ(ts[0], 0x47) << file;
        TCaptureOptions o;
        o.StampStep = qztest::StampStepForRate(10e6);
        TTSSample s;
        s.SetData(ToBuffer(CutIntoCaptureDatagrams(ts, o)));
        // A trailing partial datagram is not sent, so only ts.size() / 1428 datagrams are
        // expected.
        const size_t datagrams = ts.size() / 1428;
        ASSERT_EQ(s.Buffers.Count(), static_cast<int>(datagrams)) << file;
        s.Analyse(false);
        EXPECT_EQ(s.PacketSize, 188) << file;
        EXPECT_EQ(s.LostCount, 0) << file;
        EXPECT_EQ(s.SpanLast, static_cast<int32_t>(datagrams) - 1) << file;
        EXPECT_EQ(s.Packets.Count(), static_cast<int>(datagrams * 1428 / 188)) << file;
        EXPECT_EQ(CountsOf(s), CountWholePackets(ts, 0, datagrams * 1428)) << file;
    }
}

TEST(TSSampleCaptures, LossyCaptureConvertsToTheRunsPackets)
{
    QZ_REQUIRE_TS_DATA(dir);
    const std::string ts = qztest::ReadFileBytes(dir + "/dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts");
    if (ts.empty()) GTEST_SKIP() << "capture dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts not found";
    TCaptureOptions o;
    o.StampStep = qztest::StampStepForRate(20e6);
    // Starting the counter at 200 makes it wrap between the two losses. The gap detection must
    // still find exactly two lost datagrams.
    o.FirstCounter = 200;
    std::vector<std::string> all = CutIntoCaptureDatagrams(ts, o);
    ASSERT_GT(all.size(), 2000u);
    // Losses at 700 and 1900 (the counter wraps many times in between): the longest run is 701..1899.
    std::vector<std::string> arrived;
    for (size_t i = 0; i < all.size(); ++i)
        if (i != 700 && i != 1900) arrived.push_back(all[i]);

    TempDir tmp;
    TTSSample s;
    s.SetData(ToBuffer(arrived));
    const std::string sample = tmp.File("italy.tss");
    ASSERT_TRUE(s.SaveToFile(sample));
    ASSERT_TRUE(s.Analyse(false));
    EXPECT_EQ(s.LostCount, 2);
    EXPECT_EQ(s.SpanFirst, 700);
    // Original datagrams 701..1899 sit at positions 700..1898 once datagram 700 is gone.
    EXPECT_EQ(s.SpanLast, 1898);
    // 1199 datagrams over 1198 steps of 11424 bits at 20 Mbit/s.
    EXPECT_NEAR(static_cast<double>(s.DataRate), 20e6 * 1199 / 1198, 20e6 * 1e-4);
    const size_t begin = 701 * 1428, end = 1900 * 1428;
    EXPECT_EQ(CountsOf(s), CountWholePackets(ts, begin, end));

    TTSSample loaded;
    ASSERT_TRUE(loaded.LoadFromFile(sample));
    ASSERT_TRUE(loaded.Analyse(false));
    // Reloading the saved sample must reproduce every figure of the analysis in memory.
    qztest::ExpectSameAnalysis(s, loaded);

    const std::string out = tmp.File("italy.ts");
    ASSERT_TRUE(ConvertSampleToTSFile(sample, out));
    const size_t firstPacket = (begin + 187) / 188;
    // The converted file must be exactly the whole packets between begin and end, the same range
    // as the PID count.
    EXPECT_EQ(qztest::ReadFileBytes(out), ts.substr(firstPacket * 188, (end / 188 - firstPacket) * 188));
}

} // namespace
