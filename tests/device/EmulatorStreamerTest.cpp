// The emulator's TS output: datagram layout, pacing and time stamps of the configured rate, sources
// per test output, injected faults, loopback-only destinations and a prompt stop.
#include "EmulatorStreamer.h"
#include "StreamFixtures.h"
#include "UdpListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Collects every datagram sent to an ephemeral loopback port, in arrival order. The read handler
// runs on the listener's own thread, so Got is only touched under Mutex.
struct TReceiver {
    TUdpListener Listener;
    std::mutex Mutex;
    std::vector<std::string> Got;
    TReceiver()
    {
        Listener.SetBindAddress("127.0.0.1");
        // Port 0 lets the system pick a free port, and Port() reads back the one actually bound.
        Listener.SetPort(0);
        Listener.SetReadHandler([this](const uint8_t* d, size_t n) {
            std::lock_guard lock(Mutex);
            Got.emplace_back(reinterpret_cast<const char*>(d), n);
        });
        EXPECT_TRUE(Listener.SetActive(true)) << Listener.LastError();
    }
    // The read thread ends before the list it fills goes.
    ~TReceiver() { Listener.SetActive(false); }
    uint16_t Port() const { return static_cast<uint16_t>(Listener.BoundPort()); }
    // Returns a copy, so the caller can inspect it while the listener keeps appending.
    std::vector<std::string> Take()
    {
        std::lock_guard lock(Mutex);
        return Got;
    }
    // Polls every 2 ms until at least n datagrams have arrived or ms has passed. The lock is
    // dropped before each sleep so the read thread is not held up.
    bool WaitFor(size_t n, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            {
                std::lock_guard lock(Mutex);
                if (Got.size() >= n) return true;
            }
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// Reads the four bytes at offsets 1429 to 1432 with the first as the lowest, so bytes 01 02 03 04
// give 0x04030201.
uint32_t StampOf(const std::string& d)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(d[1429 + k]);
    return v;
}

} // namespace

TEST(EmulatorStreamer, StreamsTheSourceAsPacedCaptureDatagrams)
{
    const std::string ts = qztest::MakeFixtureStream(100); // 18800 bytes: the stream wraps
    EmulatorStreamer s;
    ASSERT_TRUE(s.SetSourceData(EmulatorStreamer::AnySelection, ts));
    s.SetRate(8e6); // 1428 bytes every 1.428 ms
    s.SetFirstCounter(250);
    s.SetFirstTimeStamp(0xFFFF0000u);
    TReceiver r;
    const auto t0 = Clock::now();
    ASSERT_TRUE(s.Start("127.0.0.1", r.Port(), 3));
    // 141 datagrams carry 201348 TS bytes, more than ten passes through the 18800-byte source, so
    // the wrap is crossed many times.
    ASSERT_TRUE(r.WaitFor(141, 5000));
    const int64_t ms = qztest::MsSince(t0);
    s.Stop();
    // 140 intervals of 1.428 ms.
    EXPECT_GE(ms, 190);
    // The 190 floor sits just under the 199.9 ms those intervals add up to. The ceiling only
    // catches a stream running far too slow.
    EXPECT_LT(ms, 1500);

    const auto got = r.Take();
    ASSERT_GE(got.size(), 141u);
    const double step = EmulatorStreamer::StampStep(8e6);
    // 35700 ticks per 1.428 ms datagram interval, which is 25 million ticks per second at 8
    // Mbit/s.
    EXPECT_DOUBLE_EQ(step, 35700.0);
    std::string tsOut;
    for (size_t n = 0; n < 141; ++n) {
        SCOPED_TRACE(n);
        const std::string& d = got[n];
        ASSERT_EQ(d.size(), 1460u);
        EXPECT_EQ(d.substr(1454), "VO-Ved");
        // The counter byte starts at 250 and wraps through uint8, so datagram 6 carries 0.
        EXPECT_EQ(static_cast<uint8_t>(d[1435]), static_cast<uint8_t>(250 + n));
        // Stamps wrap as well: datagram 2 adds 71400 to 0xFFFF0000, more than the 65536 left below
        // 2^32, so its stamp comes out as 5864.
        EXPECT_EQ(StampOf(d), static_cast<uint32_t>(0xFFFF0000u + static_cast<uint32_t>(n) * 35700u));
        // Each received datagram must equal what DatagramOf builds for its index from the same
        // source.
        EXPECT_EQ(d, s.DatagramOf(ts, static_cast<int64_t>(n)));
        tsOut += d.substr(0, 1428);
    }
    // The TS parts joined together equal the source read cyclically from offset 0, so no bytes are
    // skipped or repeated across wraps.
    EXPECT_EQ(tsOut, qztest::CyclicBytes(ts, 0, tsOut.size()));
    // Selection reports the value given to Start, here 3, although the source was set through
    // AnySelection.
    EXPECT_EQ(s.Selection(), 3);
}

TEST(EmulatorStreamer, PicksTheSourceOfTheTestOutputAndCutsItToWholePackets)
{
    EmulatorStreamer s;
    const std::string a = qztest::MakeFixtureStream(20);
    const std::string b = qztest::MakeFixtureStream(20, 204);
    // The 4 trailing bytes are less than a packet and are dropped, so Source(2) returns exactly a,
    // 3760 bytes.
    ASSERT_TRUE(s.SetSourceData(2, a + "tail"));
    // b uses 204-byte packets, and its 100 trailing bytes are cut off as well.
    ASSERT_TRUE(s.SetSourceData(5, b + std::string(100, '\x47')));
    // 100 bytes hold no whole packet, so nothing is stored and the call fails.
    EXPECT_FALSE(s.SetSourceData(6, std::string(100, '\x47')));
    EXPECT_EQ(s.Source(2), a);
    EXPECT_EQ(s.Source(5), b);
    EXPECT_EQ(s.Source(1), "");
    // Selection 1 has no source yet, so Start refuses it.
    EXPECT_FALSE(s.Start("127.0.0.1", 40000, 1));
    EXPECT_FALSE(s.SetSourceFile(1, "/nonexistent/file.ts"));
    // An AnySelection source serves selections without their own (1 now returns a) but does not
    // replace one already set (5 keeps b).
    ASSERT_TRUE(s.SetSourceData(EmulatorStreamer::AnySelection, a));
    EXPECT_EQ(s.Source(1), a);
    EXPECT_EQ(s.Source(5), b);
}

TEST(EmulatorStreamer, StreamsToLoopbackOnly)
{
    EmulatorStreamer s;
    ASSERT_TRUE(s.SetSourceData(EmulatorStreamer::AnySelection, qztest::MakeFixtureStream(20)));
    // Private, unspecified and limited-broadcast addresses, one just outside 127/8, a host name
    // and an empty string. Each must fail with a reason and leave nothing running.
    for (const char* address : {"10.0.0.1", "192.168.1.20", "0.0.0.0", "255.255.255.255", "128.0.0.1", "localhost", ""}) {
        std::string why;
        EXPECT_FALSE(s.Start(address, 40000, 0, &why)) << address;
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(s.Running());
    }
    // A loopback address with port 0 is refused as well.
    EXPECT_FALSE(s.Start("127.0.0.1", 0, 0));
}

TEST(EmulatorStreamer, StopIsPromptAndTheStreamIsBounded)
{
    EmulatorStreamer s;
    ASSERT_TRUE(s.SetSourceData(EmulatorStreamer::AnySelection, qztest::MakeFixtureStream(50)));
    s.SetRate(1e5); // one datagram every 114 ms
    TReceiver r;
    ASSERT_TRUE(s.Start("127.0.0.1", r.Port(), 0));
    ASSERT_TRUE(r.WaitFor(1, 2000));
    const auto t0 = Clock::now();
    // Stop is timed against the 114 ms pacing wait. Returning in under 50 ms shows it does not
    // sleep out the interval.
    s.Stop();
    EXPECT_LT(qztest::MsSince(t0), 50);
    EXPECT_FALSE(s.Running());

    s.SetRate(50e6);
    // With a limit of 30 the stream ends by itself. Running turns false without Stop, and exactly
    // 30 datagrams are produced and received.
    s.SetLimits(30, 10);
    TReceiver r2;
    ASSERT_TRUE(s.Start("127.0.0.1", r2.Port(), 0));
    ASSERT_TRUE(r2.WaitFor(30, 3000));
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (s.Running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(s.Running());
    EXPECT_EQ(s.Produced(), 30);
    EXPECT_EQ(r2.Take().size(), 30u);
}

TEST(EmulatorStreamer, StartAndStopFromTwoThreadsAtOnce)
{
    // The emulator's thread starts and stops the stream on commands while a test stops it from its
    // own thread: the calls must not tread on each other.
    EmulatorStreamer s;
    ASSERT_TRUE(s.SetSourceData(EmulatorStreamer::AnySelection, qztest::MakeFixtureStream(50)));
    s.SetRate(20e6);
    TReceiver r;
    const uint16_t port = r.Port();
    std::atomic<int> started {0};
    // Each thread alternates Start and Stop 200 times on the shared streamer.
    auto churn = [&] {
        for (int i = 0; i < 200; ++i) {
            if (s.Start("127.0.0.1", port, 0)) started.fetch_add(1);
            s.Stop();
        }
    };
    std::thread a(churn);
    std::thread b(churn);
    a.join();
    b.join();
    // All 400 Start calls must succeed, even one issued while the other thread's stream is up.
    EXPECT_EQ(started.load(), 400);
    EXPECT_FALSE(s.Running());
}

TEST(EmulatorStreamer, InjectsFaults)
{
    const std::string ts = qztest::MakeFixtureStream(200);
    EmulatorStreamer s;
    ASSERT_TRUE(s.SetSourceData(EmulatorStreamer::AnySelection, ts));
    s.SetRate(50e6);
    // A limit of 12 datagrams, with counters 0 to 11.
    s.SetLimits(12, 10);
    s.AddFault(TStreamFault::GapAt(2, 2));               // 2 and 3 not sent
    s.AddFault(TStreamFault::ShortAt(5, 1316));          // cut
    s.AddFault(TStreamFault::ForeignBefore(7, "hello")); // an extra datagram before 7
    s.AddFault(TStreamFault::NoSyncAt(9));
    TReceiver r;
    ASSERT_TRUE(s.Start("127.0.0.1", r.Port(), 0));
    ASSERT_TRUE(r.WaitFor(11, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto got = r.Take();
    // 12 scheduled, minus the two gapped, plus the foreign one gives 11. The 20 ms wait above lets
    // any stray extra datagram arrive before the count is checked.
    ASSERT_EQ(got.size(), 11u);
    std::vector<int> counters;
    // Full-size datagrams map to their counter byte. Shorter ones (the cut one and the foreign
    // one) map to -1.
    for (const auto& d : got) counters.push_back(d.size() == 1460 ? static_cast<uint8_t>(d[1435]) : -1);
    EXPECT_EQ(counters, (std::vector<int> {0, 1, 4, -1, 6, -1, 7, 8, 9, 10, 11}));
    EXPECT_EQ(got[3], s.DatagramOf(ts, 5).substr(0, 1316));
    EXPECT_EQ(got[5], "hello");
    // Datagram 9 keeps its size and trailer, but no byte of its TS part equals 0x47.
    EXPECT_EQ(got[8].substr(0, 1428).find('\x47'), std::string::npos);
    EXPECT_EQ(got[8].substr(1428), s.DatagramOf(ts, 9).substr(1428));
    // Datagram 10, after the faults, is sent unchanged.
    EXPECT_EQ(got[9], s.DatagramOf(ts, 10));
}
