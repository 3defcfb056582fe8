// Live per-PID rates from the emulator's TS output: accuracy, the first report, the packet-size guess,
// the rotating buffers while the rate thread is busy, prompt stops, restarts and the file replay.
#include "DataRateGetter.h"
#include "EmulatorStreamer.h"
#include "StreamFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct TReport {
    std::map<uint16_t, TPIDRateRec> Rates;
    int Total = 0;
    Clock::time_point When;
};

// Records the reports of a getter (thread-safe; reports run inline on the rate thread).
class TReports {
public:
    void Add(const TPIDRateList& list)
    {
        TReport r;
        for (const auto& rec : list) {
            r.Rates[rec.PID] = rec;
            r.Total += rec.Count;
        }
        r.When = Clock::now();
        std::lock_guard lock(m_mutex);
        m_reports.push_back(std::move(r));
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_reports.clear();
    }
    size_t Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports.size();
    }
    std::vector<TReport> All() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    bool WaitFor(size_t n, int ms) const
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Count() < n && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Count() >= n;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<TReport> m_reports;
};

class RateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
        Getter = std::make_unique<TTSDataRateGetter>();
        Getter->SetPort(qztest::FreeUdpPort());
        Getter->SetOnRates([this](const TPIDRateList& list) { Reports.Add(list); });
        Source = qztest::MakeFixtureStream(1000);
        ASSERT_TRUE(Streamer.SetSourceData(EmulatorStreamer::AnySelection, Source));
    }
    void TearDown() override
    {
        Streamer.Stop();
        Getter.reset();
        TTSDataRateGetter::DefaultBindAddress = "0.0.0.0";
    }
    // Starts the getter, then the stream to its port.
    void StartBoth()
    {
        ASSERT_TRUE(Getter->Start()) << Getter->ListenError();
        ASSERT_TRUE(Streamer.Start("127.0.0.1", static_cast<uint16_t>(Getter->GetPort()), 0));
    }

    qztest::TRecordingGuiHook Gui;
    std::unique_ptr<TTSDataRateGetter> Getter;
    EmulatorStreamer Streamer;
    TReports Reports;
    std::string Source;
};

} // namespace

namespace {

// Expected share of each PID of the fixture stream.
const std::map<uint16_t, double> kShares = {{0x0000, 0.1}, {0x0100, 0.1}, {0x0101, 0.6}, {0x0102, 0.2}};

} // namespace

TEST_F(RateFixture, RatesOfAStreamOfKnownRateAreWithinOnePercentFromTheFirstReport)
{
    struct TCase {
        double Rate;
        int PerBuffer;
    };
    for (const TCase& c : {TCase {20e6, 1000}, TCase {5e6, 300}}) {
        SCOPED_TRACE(c.Rate);
        ASSERT_TRUE(Getter->SetBufferCount(c.PerBuffer));
        Streamer.SetRate(c.Rate);
        StartBoth();
        ASSERT_TRUE(Reports.WaitFor(3, 10000));
        Getter->Stop();
        Streamer.Stop();
        EXPECT_EQ(Getter->PacketSize(), 188);
        for (const TReport& r : Reports.All()) {
            ASSERT_EQ(r.Rates.size(), kShares.size());
            double sum = 0;
            for (const auto& [pid, share] : kShares) {
                const double expected = c.Rate / 1000 * share;
                EXPECT_NEAR(r.Rates.at(pid).Rate, expected, expected * 0.01) << pid;
                sum += r.Rates.at(pid).Rate;
            }
            EXPECT_NEAR(sum, c.Rate / 1000, c.Rate / 1000 * 0.01);
        }
        // Elapsed of the last buffer: PerBuffer - 1 datagram intervals.
        EXPECT_NEAR(Getter->GetThread().Elapsed(), (c.PerBuffer - 1) * 1428 * 8 / c.Rate * 1e6,
                    (c.PerBuffer - 1) * 1428 * 8 / c.Rate * 1e6 * 0.001 + 8);
        Getter = std::make_unique<TTSDataRateGetter>();
        Getter->SetOnRates([this](const TPIDRateList& list) { Reports.Add(list); });
        Getter->SetPort(qztest::FreeUdpPort());
        Reports.Clear();
    }
}

TEST_F(RateFixture, TheFirstReportComesAfterSixPlusOneBufferOfDatagrams)
{
    ASSERT_TRUE(Getter->SetBufferCount(200));
    Streamer.SetRate(50e6);
    for (const int sent : {6 + 199, 6 + 200, 6 + 400}) {
        SCOPED_TRACE(sent);
        Reports.Clear();
        Streamer.SetLimits(sent, 10);
        StartBoth();
        ASSERT_TRUE(Streamer.WaitForProduced(sent, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(Reports.Count(), static_cast<size_t>((sent - 6) / 200));
        Getter->Stop();
        Streamer.Stop();
    }
}

TEST_F(RateFixture, ThePacketSizeOfTheFirstDatagramHoldsForTheMeasurement)
{
    ASSERT_TRUE(Getter->SetBufferCount(150));
    Streamer.SetRate(50e6);

    // No sync in the first datagram: nothing is counted, the (empty) list is reported.
    Streamer.AddFault(TStreamFault::NoSyncAt(0));
    StartBoth();
    ASSERT_TRUE(Reports.WaitFor(2, 5000));
    Getter->Stop();
    Streamer.Stop();
    EXPECT_EQ(Getter->PacketSize(), -1);
    for (const auto& r : Reports.All()) EXPECT_TRUE(r.Rates.empty());

    // A good measurement, then another without sync: it repeats the list held before.
    Streamer.ClearFaults();
    Reports.Clear();
    StartBoth();
    ASSERT_TRUE(Reports.WaitFor(1, 5000));
    Getter->Stop();
    Streamer.Stop();
    const auto good = Reports.All().back();
    EXPECT_EQ(good.Rates.size(), 4u);
    Streamer.AddFault(TStreamFault::NoSyncAt(0));
    Reports.Clear();
    StartBoth();
    ASSERT_TRUE(Reports.WaitFor(2, 5000));
    Getter->Stop();
    Streamer.Stop();
    for (const auto& r : Reports.All()) EXPECT_EQ(r.Total, good.Total);

    // A stream of 204-byte packets.
    Streamer.ClearFaults();
    ASSERT_TRUE(Streamer.SetSourceData(EmulatorStreamer::AnySelection, qztest::MakeFixtureStream(1000, 204)));
    Reports.Clear();
    StartBoth();
    ASSERT_TRUE(Reports.WaitFor(1, 5000));
    Getter->Stop();
    Streamer.Stop();
    EXPECT_EQ(Getter->PacketSize(), 204);
    const auto r204 = Reports.All().front();
    // 150 x 1428 bytes hold 1050 packet starts of 204 bytes.
    EXPECT_EQ(r204.Total, 150 * 1428 / 204);
    EXPECT_EQ(r204.Rates.at(0x0101).Count, r204.Total * 6 / 10);
}

TEST_F(RateFixture, ABusyThreadGetsWholeBuffersAndItsBufferIsNeverOverwritten)
{
    ASSERT_TRUE(Getter->SetBufferCount(200)); // about 46 ms per buffer at 50 Mbit/s
    std::atomic<int> calls {0};
    std::atomic<int> overwritten {0};
    Getter->SetOnRates([&](const TPIDRateList& list) {
        Reports.Add(list);
        if (calls.fetch_add(1) >= 3) return;
        // The thread holds its buffer until the report is done; meanwhile about six more buffers
        // fill, and none of them may go into the held one.
        const TByteBuffer* held = Getter->GetThread().HeldBuffer();
        const std::string before = std::string(held->Text(0)) + std::string(held->Text(199));
        // Three more buffers' worth of datagrams arrive meanwhile.
        const uint64_t seen = Getter->DatagramsSeen();
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (Getter->DatagramsSeen() < seen + 600 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (held->Count() != 200 || std::string(held->Text(0)) + std::string(held->Text(199)) != before)
            overwritten.fetch_add(1);
    });
    Streamer.SetRate(50e6);
    StartBoth();
    ASSERT_TRUE(Reports.WaitFor(6, 10000));
    Getter->Stop();
    Streamer.Stop();
    EXPECT_EQ(overwritten.load(), 0);
    const auto all = Reports.All();
    // Reports of whole, lossless buffers only: 200 datagrams hold 1519 or 1520 packet starts.
    for (const auto& r : all) {
        EXPECT_GE(r.Total, 1519);
        EXPECT_LE(r.Total, 1520);
    }
    // Each slow report let at least two full buffers go unreported (the later one replaced the one
    // waiting).
    EXPECT_LE(all.size() + 6, Getter->DatagramsSeen() / 200);
}

TEST_F(RateFixture, StopReturnsPromptlyInEveryStateAndEndsTheReports)
{
    ASSERT_TRUE(Getter->SetBufferCount(200));
    Streamer.SetRate(50e6);
    auto timedStop = [this] {
        const auto t0 = Clock::now();
        Getter->Stop();
        return qztest::MsSince(t0);
    };
    EXPECT_LT(timedStop(), 200) << "never started";
    ASSERT_TRUE(Getter->Start());
    EXPECT_LT(timedStop(), 200) << "started, no data";

    // Reports may not begin after Stop has returned (one that passed its check just before Stop may
    // still be on its way: a few milliseconds at most).
    std::mutex m;
    std::vector<Clock::time_point> begun;
    auto handler = [&](int sleepMs) {
        return [&, sleepMs](const TPIDRateList&) {
            {
                std::lock_guard lock(m);
                begun.push_back(Clock::now());
            }
            if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        };
    };
    auto beganLate = [&](Clock::time_point stopped) {
        std::lock_guard lock(m);
        int late = 0;
        for (const auto& t : begun) late += t > stopped + std::chrono::milliseconds(50) ? 1 : 0;
        return late;
    };
    auto waitBegun = [&](size_t n) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        for (;;) {
            {
                std::lock_guard lock(m);
                if (begun.size() >= n) return true;
            }
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    for (const int sleepMs : {0, 600}) {
        SCOPED_TRACE(sleepMs ? "thread busy in a long report" : "streaming");
        {
            std::lock_guard lock(m);
            begun.clear();
        }
        Getter->SetOnRates(handler(sleepMs));
        StartBoth();
        ASSERT_TRUE(waitBegun(sleepMs ? 1 : 2));
        EXPECT_LT(timedStop(), 200);
        const auto stopped = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs + 200));
        Streamer.Stop();
        EXPECT_EQ(beganLate(stopped), 0);
    }

    // Restarts after all that still measure.
    Getter->SetOnRates([this](const TPIDRateList& list) { Reports.Add(list); });
    for (int round = 0; round < 3; ++round) {
        Reports.Clear();
        StartBoth();
        ASSERT_TRUE(Reports.WaitFor(1, 5000)) << round;
        EXPECT_LT(timedStop(), 200);
        Streamer.Stop();
        EXPECT_EQ(Reports.All().front().Rates.size(), 4u);
    }

    // Freed while streaming and computing: returns promptly too.
    StartBoth();
    ASSERT_TRUE(Reports.WaitFor(1, 5000));
    const auto t0 = Clock::now();
    Getter.reset();
    EXPECT_LT(qztest::MsSince(t0), 200);
}

TEST_F(RateFixture, ReplayReportsOneBufferPerIntervalAndStopsOnRequest)
{
    // A sample file of 2.5 buffers of 300 datagrams.
    const std::string dir = qztest::MakeTempDir();
    const std::string file = dir + "/replay.tss";
    std::string bytes;
    for (int n = 0; n < 750; ++n) bytes += Streamer.DatagramOf(Source, n);
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    ASSERT_TRUE(Getter->SetBufferCount(300));
    Getter->ReplayIntervalMs = 250;
    const auto start = Clock::now();
    Getter->ReplayFile(file);
    // Two steps, each starting an interval after the one before and waiting out its interval.
    EXPECT_GE(qztest::MsSince(start), 495);
    auto all = Reports.All();
    ASSERT_EQ(all.size(), 2u);
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(all[1].When - all[0].When).count();
    EXPECT_GE(gap, 100);
    EXPECT_LT(gap, 1000);
    EXPECT_FALSE(Getter->Active());
    EXPECT_TRUE(Getter->Replaying()); // until Stop
    // The same rates as the live computation over the same datagrams.
    TByteBuffer first;
    for (int n = 0; n < 300; ++n) first.Add(std::string_view(bytes).substr(static_cast<size_t>(n) * 1460, 1460));
    TPIDRateList expected;
    int32_t elapsed = 0;
    ComputeBufferRates(first, 188, expected, elapsed);
    ASSERT_EQ(all[0].Rates.size(), expected.size());
    for (const auto& e : expected) EXPECT_DOUBLE_EQ(all[0].Rates.at(e.PID).Rate, e.Rate);
    Getter->Stop();
    EXPECT_FALSE(Getter->Replaying());

    // A missing file does nothing.
    Reports.Clear();
    Getter->ReplayFile(dir + "/missing.tss");
    EXPECT_EQ(Reports.Count(), 0u);
    EXPECT_FALSE(Getter->Active());

    // Stop clicked during the wait after the first step: returns at once, the replay ends.
    Reports.Clear();
    Getter->ReplayIntervalMs = 2000;
    int64_t stopMs = -1;
    CoreHooks::Hooks().ProcessMessages = [&] {
        if (Reports.Count() == 1 && stopMs < 0) {
            const auto t0 = Clock::now();
            Getter->Stop();
            stopMs = qztest::MsSince(t0);
            EXPECT_FALSE(Getter->Start()); // the replay has not ended yet
        }
    };
    const auto t0 = Clock::now();
    Getter->ReplayFile(file);
    EXPECT_LT(qztest::MsSince(t0), 500);
    EXPECT_EQ(Reports.Count(), 1u);
    EXPECT_GE(stopMs, 0);
    EXPECT_LT(stopMs, 200);
    EXPECT_FALSE(Getter->Active());

    // The getter freed by a message during the replay: the replay ends without touching it.
    Reports.Clear();
    CoreHooks::Hooks().ProcessMessages = [&] {
        if (Reports.Count() == 1 && Getter) Getter.reset();
    };
    TTSDataRateGetter* raw = Getter.get();
    raw->ReplayFile(file);
    EXPECT_EQ(Getter, nullptr);
    EXPECT_EQ(Reports.Count(), 1u);
    CoreHooks::Hooks().ProcessMessages = nullptr;
    fs::remove_all(dir);
}

TEST(DataRateGetter, PortAndBufferSettings)
{
    TTSDataRateGetter g;
    EXPECT_EQ(g.GetPort(), 56789);
    EXPECT_EQ(g.GetBufferCount(), 3328);
    EXPECT_EQ(g.PacketSize(), 204);
    g.SetPort(56789);
    EXPECT_EQ(g.GetPort(), 56789);
    EXPECT_FALSE(g.SetBufferCount(0));
    EXPECT_TRUE(g.SetBufferCount(10));
    EXPECT_EQ(g.GetBufferCount(), 10);
}

namespace {

// A UDP socket on 127.0.0.1:port that collects what arrives (bounded wait).
struct TRelaySink {
    int Fd = -1;
    explicit TRelaySink(int port)
    {
        Fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(Fd);
            Fd = -1;
        }
    }
    ~TRelaySink()
    {
        if (Fd >= 0) ::close(Fd);
    }
    // The next datagram, or empty after timeoutMs.
    std::string Next(int timeoutMs)
    {
        pollfd p {Fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return {};
        std::string buf(2048, '\0');
        const ssize_t n = ::recv(Fd, buf.data(), buf.size(), 0);
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buf;
    }
};

} // namespace

// During a live measurement the TS bytes of each device datagram reach port + 1 on 127.0.0.1 in order;
// foreign datagrams are not passed on; after Stop nothing more comes.
TEST_F(RateFixture, TheLiveMeasurementRelaysTheTSBytesToThePortAbove)
{
    TRelaySink sink(Getter->GetPort() + 1);
    if (sink.Fd < 0) GTEST_SKIP() << "port above the listener is taken";
    Streamer.SetRate(2e6);
    Streamer.AddFault(TStreamFault::ForeignBefore(3, std::string(1460, '\x5A')));
    Streamer.SetLimits(40, 10);
    StartBoth();
    std::vector<std::string> got;
    for (int i = 0; i < 40; ++i) {
        std::string d = sink.Next(3000);
        if (d.empty()) break;
        got.push_back(std::move(d));
    }
    ASSERT_EQ(got.size(), 40u);
    const std::string src = Streamer.Source(EmulatorStreamer::AnySelection);
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), 1428u) << i;
        EXPECT_EQ(got[i], Streamer.DatagramOf(src, static_cast<int64_t>(i)).substr(0, 1428)) << i;
    }
    Getter->Stop();
    EXPECT_EQ(Getter->DatagramsRelayed(), 40u);
    EXPECT_TRUE(sink.Next(200).empty());
}
