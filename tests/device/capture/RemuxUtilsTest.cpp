// Capture datagrams: checks, packet size, loss and runs, data rate, packet extraction and per-PID
// counting, and the datagram container that the capture fills from its listener thread.
#include "Remux_Utils.h"

#include "CaptureDatagrams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using qztest::CutIntoCaptureDatagrams;
using qztest::MakeCaptureDatagram;
using qztest::MakeTsPacket;

TBuffer ToBuffer(const std::vector<std::string>& datagrams)
{
    TBuffer b;
    for (const auto& d : datagrams) EXPECT_TRUE(b.Add(d));
    return b;
}

// A 188/204-byte packet stream after `lead` filler bytes: packet k has PID 0x100 + k % 7 and payload
// bytes equal to k, so every packet is recognisable.
std::string NumberedStream(int lead, int packets, size_t size = 188)
{
    std::string ts(static_cast<size_t>(lead), static_cast<char>(0xFF));
    for (int k = 0; k < packets; ++k)
        ts += MakeTsPacket(static_cast<uint16_t>(0x100 + k % 7), static_cast<uint8_t>(k), static_cast<uint8_t>(k), size);
    return ts;
}

std::string DatagramWithCounter(int counter)
{
    if (counter < 0) return std::string(100, '\x47'); // too short to carry a counter
    return MakeCaptureDatagram(NumberedStream(0, 8), static_cast<uint8_t>(counter), 0);
}

TEST(RemuxUtilsDatagram, DeviceDatagramAndCounter)
{
    const std::string good = MakeCaptureDatagram(std::string(1428, '\xFF'), 0x5A, 0);
    std::string upper = good;
    upper.replace(1454, 6, "VO-VED");
    std::string badTail = good;
    badTail[1459] = 'x';
    struct TCase {
        const char* Name;
        std::string Datagram;
        bool Device;
        int Counter;
    };
    const std::vector<TCase> cases = {
        {"device datagram", good, true, 0x5A},
        {"one byte short", good.substr(0, 1459), false, -1},
        {"one byte long", good + "d", false, -1},
        {"trailer in upper case", upper, false, 0x5A},
        {"last trailer byte wrong", badTail, false, 0x5A},
        {"1316-byte string", std::string(1316, '\x47'), false, -1},
        {"empty", std::string(), false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDeviceDatagram(c.Datagram), c.Device) << c.Name;
        EXPECT_EQ(GetDatagramCounter(c.Datagram), c.Counter) << c.Name;
    }
}

TEST(RemuxUtilsDatagram, HalvedTimeStamp)
{
    EXPECT_EQ(GetHalvedTimeStamp(AsBytes(MakeCaptureDatagram("", 0, 2250))), 1125);
    EXPECT_EQ(GetHalvedTimeStamp(AsBytes(MakeCaptureDatagram("", 0, 0xFFFFFFFF))), 0x7FFFFFFF);
    EXPECT_EQ(GetHalvedTimeStamp(AsBytes(MakeCaptureDatagram("", 0, 0x01020304))), 0x01020304 >> 1);
    EXPECT_EQ(GetHalvedTimeStamp(AsBytes(std::string(1459, '\0'))), -1);
}

TEST(RemuxUtilsDatagram, FindByte)
{
    const std::string s = "ab\x47" "cd\x47";
    EXPECT_EQ(FindByte(0x47, AsBytes(s), 0), 2);
    EXPECT_EQ(FindByte(0x47, AsBytes(s), 3), 5);
    EXPECT_EQ(FindByte(0x47, AsBytes(s), 6), -1);
    EXPECT_EQ(FindByte(0x47, AsBytes(s), -1), -1);
    EXPECT_EQ(FindByte('x', AsBytes(s), 0), -1);
}

TEST(RemuxUtilsDatagram, PacketSizeAndFirstStart)
{
    std::string strayBeforeStart = NumberedStream(50, 8);
    strayBeforeStart[10] = 0x47; // a lone sync byte in the filler
    std::string shortDatagram(300, '\xFF');
    shortDatagram[0] = shortDatagram[188] = 0x47; // the run would reach past the end
    struct TCase {
        const char* Name;
        std::string TS;
        int Size;
        int Start188;
        int Start204;
    };
    const std::vector<TCase> cases = {
        {"seven 204-byte packets at 0", NumberedStream(0, 7, 204), 204, -1, 0},
        {"188-byte stream at 100", NumberedStream(100, 8), 188, 100, -1},
        {"188-byte stream at 204", NumberedStream(204, 7), 188, 204, -1},
        {"188-byte stream at 205 (too late)", NumberedStream(205, 7), -1, -1, -1},
        {"stray sync byte before the start", strayBeforeStart, 188, 50, -1},
        {"no sync byte", std::string(1428, '\xFF'), -1, -1, -1},
    };
    for (const auto& c : cases) {
        const std::string d = MakeCaptureDatagram(c.TS, 1, 0);
        EXPECT_EQ(DetectPacketSizeText(d), c.Size) << c.Name;
        EXPECT_EQ(DetectPacketSizeBytes(AsBytes(d)), c.Size) << c.Name;
        EXPECT_EQ(FindFirstPacketStart(d, 188), c.Start188) << c.Name;
        EXPECT_EQ(FindFirstPacketStart(d, 204), c.Start204) << c.Name;
    }
    // Strings shorter than a datagram are read only as far as they go.
    EXPECT_EQ(DetectPacketSizeText(shortDatagram), -1);
    EXPECT_EQ(FindFirstPacketStart(shortDatagram, 188), -1);
    EXPECT_EQ(DetectPacketSizeText(std::string()), -1);
}

TEST(RemuxUtilsSequence, LossAndLosslessSpan)
{
    struct TCase {
        const char* Name;
        std::vector<int> Counters; // -1: a datagram too short to carry a counter
        int32_t Lost;
        double Percent;
        int32_t First, Last;
    };
    const std::vector<TCase> cases = {
        {"one missing", {10, 11, 13}, 1, 100.0 / 3, 0, 1},
        {"counter wraps", {254, 255, 0, 1}, 0, 0.0, 0, 3},
        {"equal runs: the first wins", {0, 1, 2, 3, 4, 10, 11, 12, 13, 14}, 5, 50.0, 0, 4},
        {"later run longer", {0, 1, 5, 6, 7}, 3, 60.0, 2, 4},
        {"gap across the wrap", {250, 251, 2, 3}, 6, 150.0, 0, 1},
        {"short datagram inside a run", {5, -1, 6, 7}, 0, 0.0, 0, 3},
        {"short datagrams first", {-1, -1, 3, 4}, 0, 0.0, 0, 3},
        {"short datagram after a gap", {1, 2, 9, -1, 10}, 6, 120.0, 2, 4},
        {"only short datagrams", {-1, -1}, 0, 0.0, 0, 0},
        {"single datagram", {42}, 0, 0.0, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ds;
        for (int counter : c.Counters) ds.push_back(DatagramWithCounter(counter));
        const TBuffer b = ToBuffer(ds);
        int32_t lost = -7;
        EXPECT_NEAR(CountLostDatagrams(b, lost), c.Percent, 1e-9) << c.Name;
        EXPECT_EQ(lost, c.Lost) << c.Name;
        int32_t first = -1, last = -1;
        EXPECT_TRUE(FindLosslessSpan(b, first, last)) << c.Name;
        EXPECT_EQ(first, c.First) << c.Name;
        EXPECT_EQ(last, c.Last) << c.Name;
        int32_t first2 = -1, last2 = -1;
        EXPECT_TRUE(FindLosslessSpanBytes(b, first2, last2));
        EXPECT_EQ(first2, first);
        EXPECT_EQ(last2, last);
    }
}

TEST(RemuxUtilsSequence, EmptyBuffer)
{
    const TBuffer empty;
    int32_t lost = 77;
    EXPECT_EQ(CountLostDatagrams(empty, lost), 100.0);
    EXPECT_EQ(lost, 77);
    int32_t first = 5, last = 5;
    EXPECT_FALSE(FindLosslessSpan(empty, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    int32_t elapsed = 5;
    EXPECT_EQ(MeasureDataRate(empty, elapsed), 0);
    EXPECT_EQ(elapsed, 0);
    TTSPacketList list;
    const std::string packet = MakeTsPacket(1, 0);
    list.Add(reinterpret_cast<const uint8_t*>(packet.data()));
    EXPECT_FALSE(ExtractTSPackets(empty, -1, -1, 0, list));
    EXPECT_EQ(list.Count(), 1);
    TPIDRateList rates;
    EXPECT_FALSE(CountPIDPacketsBytes(empty, &rates, -1, 0, -1));
}

TEST(RemuxUtilsSequence, DataRateAndElapsed)
{
    struct TCase {
        const char* Name;
        std::vector<uint32_t> Stamps; // raw stamps of consecutive datagrams
        int32_t First, Last;
        int64_t Rate;
        int32_t Elapsed;
    };
    const std::vector<TCase> cases = {
        // Halved 500 and 1125: E = 625; 2856 bytes / 625 x 100 = 456.96 Mbit/s; 6 x 8 us.
        {"two datagrams", {1000, 2250}, -1, -1, 456960000, 48},
        // Halved 0x7FFFFF80 and 0x80: 2^31 is added, E = 256.
        {"time stamp wraps", {0xFFFFFF00u, 0x00000100u}, -1, -1, 1115625000, 16},
        {"equal stamps count as one unit", {4000, 4000}, 0, 1, 285600000000, 0},
        {"whole buffer by -1", {0, 1000, 2000}, -1, -1, 428400000, 80},
        {"inner range", {0, 1000, 2000, 999999}, 1, 2, 571200000, 40},
        // 2856e8 / 4096 = 69726562.5: halves go to the even neighbour.
        {"rounding half to even", {0, 8192}, 0, 1, 69726562, 320},
        {"first outside the buffer", {0, 1000}, 2, -1, 0, 0},
        {"last outside the buffer", {0, 1000}, 0, 2, 0, 0},
        {"last before first", {0, 1000}, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ds;
        for (uint32_t s : c.Stamps) ds.push_back(MakeCaptureDatagram("", 0, s));
        const TBuffer b = ToBuffer(ds);
        int32_t elapsed = -1;
        EXPECT_EQ(MeasureDataRate(b, elapsed, c.First, c.Last), c.Rate) << c.Name;
        EXPECT_EQ(elapsed, c.Elapsed) << c.Name;
        int32_t elapsedBytes = -1;
        EXPECT_EQ(MeasureDataRateBytes(b, elapsedBytes, c.First, c.Last), c.Rate) << c.Name;
        EXPECT_EQ(elapsedBytes, c.Elapsed) << c.Name;
    }
}

TEST(RemuxUtilsSequence, DataRateNeedsWholeDatagramsAtBothEnds)
{
    const std::string whole = MakeCaptureDatagram("", 0, 0);
    for (const auto& ds : std::vector<std::vector<std::string>>{{whole.substr(0, 1459), whole},
                                                               {whole, whole.substr(0, 1436)}}) {
        const TBuffer b = ToBuffer(ds);
        int32_t elapsed = -1;
        EXPECT_EQ(MeasureDataRate(b, elapsed), 0);
        EXPECT_EQ(elapsed, 0);
    }
    // A shorter datagram between the two ends does not matter.
    const TBuffer b = ToBuffer({MakeCaptureDatagram("", 0, 1000), "short", MakeCaptureDatagram("", 0, 2250)});
    int32_t elapsed = 0;
    EXPECT_EQ(MeasureDataRate(b, elapsed), 685440000); // 3 x 1428 / 625 x 100
    EXPECT_EQ(elapsed, 48);
}

TEST(RemuxUtilsSequence, DataRateOfVeryLongSpanIsMeasuredOverItsStart)
{
    // 200011 datagrams; only the first 200001 are measured, and the elapsed time is that of the whole
    // span at the measured rate. Only the two measured ends need a time stamp.
    const int count = 200011;
    TBuffer b;
    ASSERT_TRUE(b.Reserve(count));
    for (int i = 0; i < count; ++i) {
        if (i == 0 || i == 200000)
            ASSERT_TRUE(b.Append(MakeCaptureDatagram("", 0, static_cast<uint32_t>(i) * 100)));
        else
            ASSERT_TRUE(b.Append(nullptr, 0));
    }
    int32_t elapsed = 0;
    // E = 200000 x 50 halved units; R = 200001 x 1428 / 10^7 x 100 = 2856.01428.
    EXPECT_EQ(MeasureDataRate(b, elapsed, 0, count - 1), 2856014280);
    // 200011 x 1428 / R x 8 = 800039.998...
    EXPECT_EQ(elapsed, 800040);
    // The measured end itself must be a whole datagram.
    EXPECT_EQ(MeasureDataRate(b, elapsed, 1, count - 1), 0);
}

// Which packets of a numbered stream an extraction must give: every packet whose bytes lie in kept
// datagrams that follow each other without a gap. `kept` lists the original datagram indices in order.
std::vector<int> ExpectedPackets(int lead, int packets, int size, const std::vector<int>& kept)
{
    std::set<int> have(kept.begin(), kept.end());
    std::vector<int> out;
    for (int k = 0; k < packets; ++k) {
        const int begin = lead + size * k;
        const int end = begin + size - 1;
        const int da = begin / 1428, db = end / 1428;
        if (have.count(da) && have.count(db)) out.push_back(k);
    }
    return out;
}

TEST(RemuxUtilsExtract, PacketsAcrossDatagramBorders)
{
    struct TCase {
        const char* Name;
        int Lead;
        size_t Size;
        std::vector<int> Dropped; // original datagram indices that never arrived
    };
    const std::vector<TCase> cases = {
        {"aligned, lossless", 0, 188, {}},
        {"offset 100, lossless", 100, 188, {}},
        // Packet 7 begins at 1328, 100 bytes before the end of the TS bytes.
        {"packet begins 100 bytes before the end", 12, 188, {}},
        {"... with a gap after it", 12, 188, {1}},
        // Packet 7's sync byte is the last TS byte (1427) of datagram 0.
        {"sync byte at offset 1427", 111, 188, {}},
        {"... with the next datagram lost", 111, 188, {1}},
        {"two datagrams lost", 40, 188, {2, 3}},
        {"first datagram lost", 0, 188, {0}},
        {"204-byte packets", 0, 204, {}},
        {"204-byte packets with a gap", 30, 204, {2}},
    };
    const int datagrams = 7;
    for (const auto& c : cases) {
        const int packets = static_cast<int>((1428 * datagrams - c.Lead) / c.Size) + 1;
        const std::string ts = NumberedStream(c.Lead, packets, c.Size);
        std::vector<std::string> all = CutIntoCaptureDatagrams(ts);
        ASSERT_EQ(all.size(), static_cast<size_t>(datagrams)) << c.Name;
        std::vector<std::string> arrived;
        std::vector<int> kept;
        for (int i = 0; i < datagrams; ++i) {
            if (std::find(c.Dropped.begin(), c.Dropped.end(), i) != c.Dropped.end()) continue;
            arrived.push_back(all[static_cast<size_t>(i)]);
            kept.push_back(i);
        }
        const TBuffer b = ToBuffer(arrived);
        TTSPacketList list;
        EXPECT_TRUE(ExtractTSPackets(b, -1, -1, 0, list)) << c.Name;
        const std::vector<int> expected = ExpectedPackets(c.Lead, packets, static_cast<int>(c.Size), kept);
        ASSERT_EQ(list.Count(), static_cast<int>(expected.size())) << c.Name;
        for (size_t i = 0; i < expected.size(); ++i) {
            const std::string want = ts.substr(static_cast<size_t>(c.Lead) + c.Size * expected[i], 188);
            EXPECT_EQ(list[static_cast<int>(i)], want) << c.Name << ": packet " << expected[i];
        }
    }
}

TEST(RemuxUtilsExtract, SyncByteAtLastTSByteIsJoinedOnce)
{
    const std::string ts = NumberedStream(111, 60);
    const TBuffer b = ToBuffer(CutIntoCaptureDatagrams(ts));
    TTSPacketList list;
    ASSERT_TRUE(ExtractTSPackets(b, 0, 1, 188, list));
    // Packet 7 starts at offset 1427 of datagram 0 and ends in datagram 1.
    int seen = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == std::string_view(ts).substr(111 + 188 * 7, 188)) ++seen;
    EXPECT_EQ(seen, 1);
}

TEST(RemuxUtilsExtract, RangeSizeAndForeignDatagrams)
{
    const std::string ts = NumberedStream(0, 60);
    std::vector<std::string> ds = CutIntoCaptureDatagrams(ts);
    ds[2][1455] = 'x'; // not a device datagram any more
    const TBuffer b = ToBuffer(ds);
    TTSPacketList list;
    // The foreign datagram is skipped (its packets and the two crossing its borders are missing) and
    // the result says so.
    EXPECT_FALSE(ExtractTSPackets(b, -1, -1, 188, list));
    EXPECT_EQ(list.Count(), static_cast<int>(ExpectedPackets(0, 60, 188, {0, 1, 3, 4, 5, 6}).size()));
    // The range before it is clean; a last index beyond the buffer means the last datagram.
    EXPECT_TRUE(ExtractTSPackets(b, 0, 1, 188, list));
    EXPECT_EQ(list.Count(), 15);
    EXPECT_FALSE(ExtractTSPackets(b, 0, 99, 188, list));
    EXPECT_EQ(list.Count(), static_cast<int>(ExpectedPackets(0, 60, 188, {0, 1, 3, 4, 5, 6}).size()));
    // Sizes other than 188 and 204 are refused (the list is emptied first).
    EXPECT_FALSE(ExtractTSPackets(b, 0, 1, 100, list));
    EXPECT_EQ(list.Count(), 0);
    // So is a first index beyond the buffer.
    EXPECT_FALSE(ExtractTSPackets(b, 50, -1, 188, list));
    EXPECT_EQ(list.Count(), 0);
}

TEST(RemuxUtilsExtract, DamagedSyncAfterABorderIsNotJoined)
{
    // Packet 6 crosses from datagram 0 into datagram 1, where packet 7 begins at offset 10. With that
    // sync byte destroyed the datagram's first packet start is packet 8 (offset 198): the 178 pending
    // bytes of packet 6 do not fit in front of it, so neither packet 6 nor the damaged packet 7 is
    // taken, and everything else is.
    const std::string ts = NumberedStream(122, 60);
    std::vector<std::string> ds = CutIntoCaptureDatagrams(ts);
    ASSERT_EQ(ds[1][10], 0x47);
    ds[1][10] = 0;
    const TBuffer b = ToBuffer(ds);
    TTSPacketList list;
    ASSERT_TRUE(ExtractTSPackets(b, -1, -1, 188, list));
    std::vector<int> expected = ExpectedPackets(122, 60, 188, {0, 1, 2, 3, 4, 5, 6});
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](int k) { return k == 6 || k == 7; }),
                   expected.end());
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(list[static_cast<int>(i)], std::string_view(ts).substr(122 + 188 * static_cast<size_t>(expected[i]), 188));
}

TEST(RemuxUtilsExtract, DatagramWithoutAPacketStartIsSkipped)
{
    // A datagram whose first sync byte lies beyond offset 204 yields no packet start: it contributes
    // nothing and the datagram after it is not joined to the one before.
    const std::string ts = NumberedStream(12, 60);
    std::vector<std::string> ds = CutIntoCaptureDatagrams(ts);
    ASSERT_EQ(ds[1][88], 0x47); // packet 8, the first start in datagram 1
    ds[1][88] = 0;
    const TBuffer b = ToBuffer(ds);
    TTSPacketList list;
    ASSERT_TRUE(ExtractTSPackets(b, -1, -1, 188, list));
    EXPECT_EQ(list.Count(), static_cast<int>(ExpectedPackets(12, 60, 188, {0, 2, 3, 4, 5, 6}).size()));
}

TEST(RemuxUtilsCount, PacketsPerPIDInOrderOfFirstAppearance)
{
    TTSPacketList packets;
    for (uint16_t pid : {0x0100, 0x1FFF, 0x0100, 0x0000, 0x1FFF, 0x0100}) {
        const std::string p = MakeTsPacket(pid, 0);
        packets.Add(reinterpret_cast<const uint8_t*>(p.data()));
    }
    // The PID is the low 13 bits: the three flag bits above it do not matter.
    std::string flagged = MakeTsPacket(0x0000, 0);
    flagged[1] = static_cast<char>(0xE0);
    packets.Add(reinterpret_cast<const uint8_t*>(flagged.data()));
    TPIDRateList list{{0x0042, 99, 1.0}};
    CountPacketsPerPID(packets, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].PID, 0x0100);
    EXPECT_EQ(list[0].Count, 3);
    EXPECT_EQ(list[1].PID, 0x1FFF);
    EXPECT_EQ(list[1].Count, 2);
    EXPECT_EQ(list[2].PID, 0x0000);
    EXPECT_EQ(list[2].Count, 2);
}

TEST(RemuxUtilsCount, CountingInPlaceStopsAtTheTSBytes)
{
    // 188-byte packets from offset 110: the packet starting at 1426 has its PID bytes at 1427 and 1428,
    // the second of them in the trailer, so it is not counted.
    std::string ts(110, '\xFF');
    for (int k = 0; k < 8; ++k) ts += MakeTsPacket(k == 7 ? 0x0777 : 0x0100, 0);
    const TBuffer b = ToBuffer({MakeCaptureDatagram(ts, 0, 0)});
    TPIDRateList list;
    ASSERT_TRUE(CountPIDPacketsBytes(b, &list, -1, 0, -1));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].PID, 0x0100);
    EXPECT_EQ(list[0].Count, 7);

    // A packet starting at 1425 has both PID bytes in the TS bytes and counts, although it ends in
    // the next datagram.
    std::string ts2(109, '\xFF');
    for (int k = 0; k < 8; ++k) ts2 += MakeTsPacket(k == 7 ? 0x0777 : 0x0100, 0);
    const TBuffer b2 = ToBuffer({MakeCaptureDatagram(ts2, 0, 0)});
    ASSERT_TRUE(CountPIDPacketsBytes(b2, &list, 0, 188, 0));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].PID, 0x0777);
    EXPECT_EQ(list[1].Count, 1);

    // A datagram of another length is TS bytes from end to end.
    std::string plain;
    for (int k = 0; k < 7; ++k) plain += MakeTsPacket(0x0200 + k, 0);
    const TBuffer b3 = ToBuffer({plain.substr(0, 188 * 6 + 3)});
    ASSERT_TRUE(CountPIDPacketsBytes(b3, &list, 0, 188, 0));
    EXPECT_EQ(list.size(), 7u);
}

TEST(RemuxUtilsCount, CountingInPlaceRefusals)
{
    const TBuffer noSync = ToBuffer({MakeCaptureDatagram("", 0, 0)});
    TPIDRateList list{{0x0042, 5, 0.0}};
    // No packet size in the first datagram: the list keeps what it had.
    EXPECT_FALSE(CountPIDPacketsBytes(noSync, &list, -1, 0, -1));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Count, 5);
    EXPECT_FALSE(CountPIDPacketsBytes(noSync, &list, -1, 190, -1));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(CountPIDPacketsBytes(noSync, nullptr, -1, 188, -1));
    // A datagram without packets for the given size counts nothing.
    EXPECT_TRUE(CountPIDPacketsBytes(noSync, &list, -1, 188, -1));
    EXPECT_TRUE(list.empty());
}

TEST(RemuxUtilsBuffer, AppendIsBoundedAndKeepsLengths)
{
    TBuffer b;
    ASSERT_TRUE(b.Reserve(2));
    EXPECT_TRUE(b.Append(std::string(1460, 'a')));
    EXPECT_TRUE(b.Append(std::string(2000, 'b'))); // stored as its first 1460 bytes
    EXPECT_FALSE(b.Append(std::string(10, 'c')));  // no slot left: dropped
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.Text(1), std::string(1460, 'b'));
    EXPECT_TRUE(b[2].empty());
    EXPECT_TRUE(b[-1].empty());

    b.Rewind();
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.Capacity(), 2);
    EXPECT_TRUE(b.Append(std::string(7, 'd')));
    EXPECT_EQ(b.Text(0), "ddddddd");

    TBuffer moved = std::move(b);
    EXPECT_EQ(moved.Count(), 1);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_FALSE(b.Append("x"));
    EXPECT_TRUE(b.Add("x")); // Add grows
    EXPECT_EQ(b.Text(0), "x");
}

TEST(RemuxUtilsBuffer, CountSeenFromAnotherThreadCoversCompleteDatagrams)
{
    // One thread appends (as the capture's listener does), another watches the count and reads every
    // datagram below it: each must already be complete.
    const int total = 3000;
    TBuffer b;
    ASSERT_TRUE(b.Reserve(total));
    std::atomic<bool> bad{false};
    std::thread watcher([&] {
        int checked = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (checked < total && std::chrono::steady_clock::now() < deadline) {
            const int n = b.Count();
            for (; checked < n; ++checked) {
                const TDatagramBytes d = b[checked];
                if (d.size() != 1460 || GetDatagramCounter(d) != (checked & 0xFF) || !IsDeviceDatagram(d))
                    bad = true;
            }
        }
        if (checked != total) bad = true;
    });
    for (int i = 0; i < total; ++i) b.Append(MakeCaptureDatagram("", static_cast<uint8_t>(i), 0));
    watcher.join();
    EXPECT_FALSE(bad);
}

} // namespace
