// Sample capture from the emulator's TS output: stored datagrams, the six skipped ones, loss, run,
// rate, the ".tss" round trip and the ".ts" conversion, a stalled stream, progress reports.
#include "DeviceEmulator.h"
#include "EmulatorStreamer.h"
#include "Layer_UDPIPBase.h"
#include "ProcessPriority.h"
#include "RemuxProtocol.h"
#include "SampleGetter.h"
#include "SampleTestSupport.h"
#include "StreamFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The capture's device: the test output picks the streamer's source, start and stop drive it.
class CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // DefaultBindAddress is static and shared by every getter, so it is set to loopback here
        // and put back in TearDown; otherwise the next test would inherit it.
        TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
        // Each test gets its own free UDP port; the device reports it as the transport's port, and
        // the capture listens there.
        Port = qztest::FreeUdpPort();
        Device.HasTransport = [] { return true; };
        Device.Port = [this] { return Port; };
        // Each device callback appends to Calls so the tests can check the order: the test output
        // is chosen first, then the stream is started on Port, then it is stopped.
        Device.SetTestOutput = [this](int t) { Calls.push_back("test output " + std::to_string(t)); TestOutput = t; };
        Device.StartStream = [this](int port) {
            Calls.push_back("start " + std::to_string(port));
            // StartStream streams the source picked by the last SetTestOutput, so SetTestOutput
            // must run before it; TestOutput stays -1 until then.
            return Streamer.Start("127.0.0.1", static_cast<uint16_t>(port), TestOutput);
        };
        Device.StopStream = [this] {
            Calls.push_back("stop");
            Streamer.Stop();
            return true;
        };
        // 20e6 is the rate the DataRate and Elapsed checks below expect: at this rate one
        // 1428-byte datagram takes 1428 × 8 / 20e6 = 571.2 µs.
        Streamer.SetRate(20e6);
    }
    void TearDown() override
    {
        // The streamer is stopped even if a test failed mid-capture, so its sending thread never
        // outlives the fixture.
        Streamer.Stop();
        TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
    }

    int Port = 0;
    int TestOutput = -1;
    std::vector<std::string> Calls;
    TCaptureDevice Device;
    EmulatorStreamer Streamer;
};

// The packets of stream bytes [from, to) of a source that starts on a packet border: whole packets
// only, from the first border at or after from.
std::string PacketsOfSpan(const std::string& source, size_t from, size_t to, size_t size = 188)
{
    // The first border is rounded up. For example from = 6 × 1428 = 8568 gives (8568 + 187) / 188
    // = 46, so the span starts at 46 × 188 = 8648.
    const size_t first = (from + size - 1) / size * size;
    // The last border is rounded down. For to = 741 × 1428 = 1058148 this gives 5628 × 188 =
    // 1058064, so a packet that is cut off at the end is left out.
    const size_t last = to / size * size;
    // A span too short to hold one whole packet yields an empty string rather than a negative
    // length.
    return last > first ? qztest::CyclicBytes(source, first, last - first) : std::string();
}

} // namespace

// One megabyte is stored as 735 datagrams. The own stream is always tried, and two shared TS
// captures are added when their directory exists.
TEST_F(CaptureFixture, OneMegabyteFromTheEmulatorIsStoredWhole)
{
    struct TSource {
        std::string Name;
        std::string Bytes;
    };
    std::vector<TSource> sources = {{"own stream", qztest::MakeFixtureStream(1000)}};
    const std::string dir = qztest::TsDataDir();
    if (!dir.empty())
        for (const char* f : {"dvbt_italy_rai_pat_pmt_sdt_nit_test-108.ts", "cat_4ca_pat_eit_test-030.ts"})
            sources.push_back({f, qztest::ReadFileBytes(dir + "/" + f)});
    else
        std::cout << "shared captures absent: own stream only\n";

    for (const auto& src : sources) {
        SCOPED_TRACE(src.Name);
        ASSERT_FALSE(src.Bytes.empty());
        // Source 7 matches the test output passed to CaptureSampleFrom below; Source(7) returns
        // the bytes the streamer actually cycles through.
        ASSERT_TRUE(Streamer.SetSourceData(7, src.Bytes));
        const std::string source = Streamer.Source(7);
        Calls.clear();
        qztest::TRecordingGuiHook gui;
        std::vector<int32_t> progress;
        TTSSample sample;
        sample.SetSizeMB(1);
        sample.OnProgress = [&progress](int32_t n) { progress.push_back(n); };
        // SetSizeMB(1) alone fixes the count: 1048576 / 1428 is about 734.3, rounded up to 735
        // datagrams.
        ASSERT_EQ(sample.GetBufferCount(), 735);

        ASSERT_TRUE(CaptureSampleFrom(Device, 7, sample));
        // The capture must select the output before starting, and must stop the stream itself once
        // the sample is full.
        EXPECT_EQ(Calls, (std::vector<std::string> {"test output 7", "start " + std::to_string(Port), "stop"}));
        ASSERT_EQ(sample.Buffers.Count(), 735);
        // The first six datagrams of the stream were dropped; nothing after the 735th was stored.
        EXPECT_EQ(sample.Buffers.Text(0), Streamer.DatagramOf(source, 6));
        // Index 734 holds stream number 740: the six dropped datagrams shift every stored one by
        // six.
        EXPECT_EQ(sample.Buffers.Text(734), Streamer.DatagramOf(source, 740));
        EXPECT_EQ(sample.LostCount, 0);
        EXPECT_EQ(sample.LossPercent, 0.0);
        EXPECT_EQ(sample.PacketSize, 188);
        EXPECT_EQ(sample.SpanFirst, 0);
        EXPECT_EQ(sample.SpanLast, 734);
        EXPECT_NEAR(static_cast<double>(sample.DataRate), 20e6, 20e6 * 0.002);
        // 734 gaps separate the 735 stored datagrams, each 571.2 µs at 20e6; the 8.0 tolerance
        // allows for stamps counted in whole 100-unit steps.
        EXPECT_NEAR(sample.Elapsed, 734 * 571.2, 8.0); // whole 100-unit steps of the stamps
        EXPECT_TRUE(sample.IsValid());
        // The packets are cut from stream bytes 6 × 1428 to 741 × 1428, the bytes of the stored
        // datagrams, keeping only the whole 188-byte packets.
        const std::string expected = PacketsOfSpan(source, 6 * 1428, 741 * 1428);
        EXPECT_EQ(sample.Packets.Data().size(), expected.size());
        EXPECT_TRUE(sample.Packets.Data() == expected);
        const auto counts = qztest::CountPids(expected);
        ASSERT_EQ(sample.PIDStats.size(), counts.size());
        // The per-PID counts must match the whole packets of the span exactly, so no partial
        // packet at either end may be counted.
        for (const auto& r : sample.PIDStats) EXPECT_EQ(r.Count, counts.at(r.PID)) << r.PID;

        // Progress: increasing counts ending at the size, through the GUI hook, throttled.
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 735);
        for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
        EXPECT_EQ(gui.Calls(), static_cast<int>(progress.size()));
        // At 20e6 the 735 datagrams stream for about 0.42 s, so a 50 ms throttle allows about nine
        // calls; 20 leaves room for timing.
        EXPECT_LE(progress.size(), 20u); // about 0.4 s of stream at one call per 50 ms at most
        // Progress is delivered through the GUI hook from a thread other than the test's, so the
        // capture never reports from its caller's thread.
        for (const auto& id : gui.Threads()) EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST_F(CaptureFixture, LossRunSampleFileAndConversionWithGaps)
{
    std::vector<std::pair<std::string, std::string>> sources = {{"own stream", qztest::MakeFixtureStream(1000)}};
    if (const std::string dir = qztest::TsDataDir(); !dir.empty())
        sources.emplace_back("dvbs_astra", qztest::ReadFileBytes(dir + "/dvbs_astra_nit_bat_cat_pmt_ca_test-011.ts"));
    // Stream numbers; storing begins with number 6.
    Streamer.AddFault(TStreamFault::GapAt(100, 3));
    // The faults count stream numbers. A gap of 3 at 100 removes 100..102 and a gap of 1 at 400
    // removes 400, which makes 4 lost.
    Streamer.AddFault(TStreamFault::GapAt(400, 1));
    for (const auto& [name, bytes] : sources) {
        SCOPED_TRACE(name);
        // AnySelection makes every test output stream the same bytes, so Source(1) can be used for
        // the capture from output 1.
        ASSERT_TRUE(Streamer.SetSourceData(EmulatorStreamer::AnySelection, bytes));
        const std::string source = Streamer.Source(1);
        TTSSample sample;
        sample.SetSizeMB(1);
        ASSERT_TRUE(CaptureSampleFrom(Device, 1, sample));
        ASSERT_EQ(sample.Buffers.Count(), 735);
        // The 735 stored datagrams cover numbers 6..744, that is 739 numbers minus the 4 missing;
        // the loss is 4 / 735 × 100, about 0.54%.
        EXPECT_EQ(sample.LostCount, 4);
        EXPECT_DOUBLE_EQ(sample.LossPercent, 4.0 / 735 * 100);
        // Runs: numbers 6..99 (0..93), 103..399 (94..390), 401..744 (391..734).
        EXPECT_EQ(sample.SpanFirst, 391);
        EXPECT_EQ(sample.SpanLast, 734);
        EXPECT_EQ(sample.Buffers.Text(391), Streamer.DatagramOf(source, 401));
        // Only the span's packets are analysed, so the expected bytes start at number 401 and end
        // after number 744.
        const std::string expected = PacketsOfSpan(source, 401 * 1428, 745 * 1428);
        EXPECT_TRUE(sample.Packets.Data() == expected);
        EXPECT_NEAR(static_cast<double>(sample.DataRate), 20e6, 20e6 * 0.005);

        const std::string dir = qztest::MakeTempDir();
        const std::string tss = dir + "/capture.tss";
        const std::string tsName = dir + "/capture.ts";
        ASSERT_TRUE(sample.SaveToFile(tss));
        // A .tss file holds one 1460-byte slot per datagram with no header, so 735 slots make
        // 1073100 bytes.
        EXPECT_EQ(fs::file_size(tss), 735u * 1460u);
        TTSSample loaded;
        int reads = 0;
        loaded.OnProgress = [&reads](int32_t) { ++reads; };
        EXPECT_TRUE(LoadSampleFileInto(tss, loaded));
        // Loading reports progress once per slot read.
        EXPECT_EQ(reads, 735);
        qztest::ExpectSameAnalysis(sample, loaded);

        ASSERT_TRUE(ConvertSampleToTSFile(tss, tsName));
        // The conversion writes only the whole packets of the span, the same bytes the capture
        // analysed, not all 735 datagrams.
        EXPECT_TRUE(qztest::ReadFileBytes(tsName) == expected);
        fs::remove_all(dir);
    }
}

// Six datagrams are always dropped, whatever they hold, and receiving stops at the set size even
// while the stream keeps running.
TEST_F(CaptureFixture, TheFirstSixDatagramsAreDroppedWhateverTheyAreAndTheRestBeyondSize)
{
    const std::string source = qztest::MakeFixtureStream(500);
    ASSERT_TRUE(Streamer.SetSourceData(EmulatorStreamer::AnySelection, source));
    // Two foreign datagrams are sent before number 0, and number 1 is cut to 100 bytes; both fall
    // inside the six that are dropped.
    Streamer.AddFault(TStreamFault::ForeignBefore(0, "stray", 2));
    Streamer.AddFault(TStreamFault::ShortAt(1, 100));
    TTSSampleGetter getter;
    getter.SetPort(Port);
    ASSERT_TRUE(getter.SetSize(50));
    ASSERT_TRUE(getter.Listen());
    ASSERT_TRUE(Streamer.Start("127.0.0.1", static_cast<uint16_t>(Port), 0));
    // Listen must come before the stream starts, or the first datagrams would arrive before
    // anything is listening.
    EXPECT_TRUE(getter.Capture());
    // Let the stream run on a little: later datagrams must not be stored.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Streamer.Stop();
    ASSERT_EQ(getter.Received(), 50);
    // Two strays and stream numbers 0..3 were the six dropped.
    EXPECT_EQ(getter.Data().Text(0), Streamer.DatagramOf(source, 4));
    // The 50 stored datagrams are numbers 4..53; the 20 ms of extra stream after Capture returned
    // added nothing.
    EXPECT_EQ(getter.Data().Text(49), Streamer.DatagramOf(source, 53));
    // A second Capture on the same getter fails.
    EXPECT_FALSE(getter.Capture()); // once per getter
}

TEST_F(CaptureFixture, AShortDatagramKeepsItsWholeSlotSoTheSampleStillSaves)
{
    // A sample file is made of 1460-byte slots: a shorter datagram is stored at the front of its slot
    // (the rest stays zero), and the capture can be saved and loaded back like any other.
    const std::string source = qztest::MakeFixtureStream(500);
    ASSERT_TRUE(Streamer.SetSourceData(EmulatorStreamer::AnySelection, source));
    // Number 10 is cut to 700 bytes, and a foreign "stray" datagram is sent before number 20.
    Streamer.AddFault(TStreamFault::ShortAt(10, 700));
    Streamer.AddFault(TStreamFault::ForeignBefore(20, "stray"));
    TTSSampleGetter getter;
    getter.SetPort(Port);
    ASSERT_TRUE(getter.SetSize(40));
    ASSERT_TRUE(getter.Listen());
    ASSERT_TRUE(Streamer.Start("127.0.0.1", static_cast<uint16_t>(Port), 0));
    ASSERT_TRUE(getter.Capture());
    Streamer.Stop();
    const TBuffer& data = getter.Data();
    ASSERT_EQ(data.Count(), 40);
    struct TSlot {
        int Index;
        std::string Expected;
    };
    // Number 6 goes to slot 0, so number 9 is in slot 3 and the short number 10 in slot 4, padded
    // with 760 zeros to 1460. Numbers 11..19 fill slots 5..13, the stray takes slot 14 and number
    // 20 slot 15.
    for (const TSlot& s : {TSlot {3, Streamer.DatagramOf(source, 9)},
                           TSlot {4, Streamer.DatagramOf(source, 10).substr(0, 700) + std::string(760, '\0')},
                           TSlot {14, "stray" + std::string(1455, '\0')},
                           TSlot {15, Streamer.DatagramOf(source, 20)}}) {
        SCOPED_TRACE(s.Index);
        EXPECT_EQ(data.Text(s.Index).size(), 1460u);
        EXPECT_TRUE(data.Text(s.Index) == s.Expected);
    }
    TTSSample sample;
    // The sample takes the getter's buffer; the getter is not used after this.
    sample.SetData(std::move(getter.Data()));
    const std::string dir = qztest::MakeTempDir();
    ASSERT_TRUE(sample.SaveToFile(dir + "/short.tss"));
    EXPECT_EQ(fs::file_size(dir + "/short.tss"), 40u * 1460u);
    TTSSample loaded;
    ASSERT_TRUE(loaded.LoadFromFile(dir + "/short.tss"));
    ASSERT_EQ(loaded.Buffers.Count(), 40);
    EXPECT_TRUE(loaded.Buffers.Text(4) == sample.Buffers.Text(4));
    fs::remove_all(dir);
}

namespace {

// Nice values of the process's threads of the given name (from /proc).
std::vector<int> NiceOfThreads(const std::string& name)
{
    std::vector<int> r;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        // rfind is used because the thread name between the parentheses may itself contain ')' or
        // spaces; the fields after it are fixed.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // close + 2 skips the ')' and the space after it, so the first field read is the state,
        // field 3.
        std::istringstream fields(stat.substr(close + 2));
        std::string f;
        // Fields from the state (3rd) on; the nice value is the 19th.
        for (int k = 3; k <= 19 && fields >> f; ++k)
            if (k == 19) r.push_back(std::stoi(f));
    }
    return r;
}

} // namespace

// A raised priority shows as a lower nice value: the listener thread should run at before − Raise
// while the capture runs.
TEST_F(CaptureFixture, TheListenerRunsAtTheRaisedPriorityOfTheCapture)
{
    // The capture raises the priority while it runs; the thread that must keep up with the stream is
    // the listener's, which starts before the stream does.
    const int before = ::getpriority(PRIO_PROCESS, 0);
    {
        // The probe only checks that raising is allowed here; leaving the scope puts the priority
        // back before the capture starts.
        TRaisedProcessPriority probe;
        if (!probe.Granted()) GTEST_SKIP() << "no privilege to raise the priority here";
    }
    ASSERT_TRUE(Streamer.SetSourceData(EmulatorStreamer::AnySelection, qztest::MakeFixtureStream(500)));
    TTSSample sample;
    sample.SetSizeMB(1);
    std::vector<int> seen;
    sample.OnProgress = [&seen](int32_t) {
        // The nice values are read once, at the first progress report, while the listener is sure
        // to be running.
        if (seen.empty()) seen = NiceOfThreads("udp-listener");
    };
    ASSERT_TRUE(CaptureSampleFrom(Device, 0, sample));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], before - TRaisedProcessPriority::Raise);
    // After the capture the process priority is back to its value before.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before);
}

TEST_F(CaptureFixture, AStalledStreamEndsTheCaptureAndLeavesTheSampleAlone)
{
    const std::string source = qztest::MakeFixtureStream(1000);
    ASSERT_TRUE(Streamer.SetSourceData(EmulatorStreamer::AnySelection, source));
    TTSSample sample;
    sample.SetSizeMB(1);
    // The first capture fills the sample, so the second capture has old data to fall back on.
    ASSERT_TRUE(CaptureSampleFrom(Device, 0, sample));
    const std::string firstDatagram(sample.Buffers.Text(0));

    // The device stops after 6 + 100 datagrams.
    Streamer.SetLimits(106, 10);
    std::vector<int32_t> progress;
    sample.OnProgress = [&progress](int32_t n) { progress.push_back(n); };
    const auto t0 = Clock::now();
    // The stream stalls after 100 stored datagrams, yet the capture still returns true because the
    // sample keeps its earlier 735 datagrams.
    EXPECT_TRUE(CaptureSampleFrom(Device, 0, sample)); // the previous datagrams analyse again
    const int64_t ms = qztest::MsSince(t0);
    // Between 1.5 s and 6 s: the capture waits for the stalled count before giving up, but not
    // without end.
    EXPECT_GE(ms, 1500);
    EXPECT_LT(ms, 6000);
    EXPECT_EQ(sample.Buffers.Count(), 735);
    EXPECT_EQ(sample.Buffers.Text(0), firstDatagram);
    ASSERT_FALSE(progress.empty());
    // The last progress report is 100, which is 106 minus the six dropped.
    EXPECT_EQ(progress.back(), 100);

    // A page that emptied its sample after the first analysis gets false.
    sample.ClearData(2);
    // With its data cleared there is nothing to fall back on, so the stalled capture fails.
    EXPECT_FALSE(CaptureSampleFrom(Device, 0, sample));
}

TEST_F(CaptureFixture, NoTransportNoCapture)
{
    // With no transport the capture returns false within 100 ms and never calls the device.
    Device.HasTransport = [] { return false; };
    TTSSample sample;
    const auto t0 = Clock::now();
    EXPECT_FALSE(CaptureSampleFrom(Device, 3, sample));
    EXPECT_LT(qztest::MsSince(t0), 100);
    EXPECT_TRUE(Calls.empty());
    // A null HasTransport callback is treated the same as one that returns false.
    Device.HasTransport = nullptr;
    EXPECT_FALSE(CaptureSampleFrom(Device, 3, sample));
    EXPECT_TRUE(Calls.empty());
}

TEST(SampleGetter, PortSizeAndTeardown)
{
    {
        TTSSampleGetter getter;
        // A new getter starts on port 56789.
        EXPECT_EQ(getter.GetPort(), 56789);
        getter.SetPort(56789);
        EXPECT_EQ(getter.GetPort(), 56789);
        ASSERT_TRUE(getter.SetSize(7343));
        // SetSize reserves exactly the asked number of slots, and nothing has been received yet.
        EXPECT_EQ(getter.Data().Capacity(), 7343);
        EXPECT_EQ(getter.Received(), 0);
        // Freed without ever capturing: returns at once.
    }
    // A port that cannot be bound fails the capture at once.
    TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
    int taken = 0;
    const int fd = qztest::BindLoopbackUdp(taken);
    ASSERT_GE(fd, 0);
    TTSSampleGetter getter;
    getter.SetPort(taken);
    getter.SetSize(10);
    const auto t0 = Clock::now();
    // A bind failure ends Capture within 200 ms and leaves a message in ListenError.
    EXPECT_FALSE(getter.Capture());
    EXPECT_LT(qztest::MsSince(t0), 200);
    EXPECT_FALSE(getter.ListenError().empty());
    ::close(fd);
    TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
}

// The feeder adds one count every 0.5 ms. The watcher returns when it reaches Target, or after 100
// polls in a row with no change, in which case it returns the count it has.
TEST(WatcherThread, EndsAtTargetOrAfterUnchangedPollsAndReportsStrictlyIncreasingCounts)
{
    struct TCase {
        const char* Name;
        int32_t Target;
        int32_t StopAt; // the count stops growing here
        int32_t Expected;
    };
    for (const TCase& c : {TCase {"reaches the target", 200, 200, 200}, TCase {"stalls", 200, 120, 120},
                           TCase {"never grows", 50, 0, 0}}) {
        SCOPED_TRACE(c.Name);
        std::atomic<int32_t> count {0};
        std::atomic<bool> stopFeeding {false};
        std::thread feeder([&] {
            // The feeder stops at StopAt, or early once the test sets stopFeeding after the
            // watcher is gone.
            for (int i = 0; i < c.StopAt && !stopFeeding.load(); ++i) {
                count.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        qztest::TRecordingGuiHook gui;
        std::vector<int32_t> seen;
        const auto t0 = Clock::now();
        int32_t result = 0;
        {
            TWatcherThread w;
            w.Target = c.Target;
            w.CountSource = [&count] { return count.load(); };
            w.OnProgress = [&seen](int32_t n) { seen.push_back(n); };
            w.MaxUnchangedPolls = 100;
            w.ProgressIntervalMs = 20;
            ASSERT_TRUE(w.Start());
            // Start succeeds only once per watcher.
            EXPECT_FALSE(w.Start());
            // WaitFor blocks until the watcher ends and returns its final count; the "stalls" case
            // ends at 120 after 100 unchanged polls.
            result = w.WaitFor();
        }
        const int64_t ms = qztest::MsSince(t0);
        stopFeeding.store(true);
        feeder.join();
        EXPECT_EQ(result, c.Expected);
        if (c.Expected > 0) {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.back(), c.Expected);
            for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
            // At most one call per 20 ms, plus the final one.
            EXPECT_LE(static_cast<int64_t>(seen.size()), ms / 20 + 2);
        } else {
            // A count that never grows produces no progress reports at all.
            EXPECT_TRUE(seen.empty());
        }
        // Every report goes through the GUI hook once.
        EXPECT_EQ(gui.Calls(), static_cast<int>(seen.size()));
    }
    // Freed without running, or while running: returns promptly.
    {
        TWatcherThread idle;
    }
    const auto t0 = Clock::now();
    {
        TWatcherThread w;
        w.Target = 10;
        // The count never grows here, so the watcher would run on; destroying it must still end it
        // within 500 ms.
        w.CountSource = [] { return 0; };
        ASSERT_TRUE(w.Start());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_LT(qztest::MsSince(t0), 500);
}

// The whole road without the device model: the transport sends the start and stop commands to the
// emulator, whose TS output streams the test output's source back to the transport's port.
TEST(CaptureThroughTheEmulator, StartAndStopCommandsDriveTheStream)
{
    const std::string dir = qztest::MakeTempDir();
    DeviceEmulator emulator;
    std::string error;
    // Port 0 lets the emulator pick its port, which is read back through emulator.Port().
    ASSERT_TRUE(emulator.Start("127.0.0.2", 0, &error)) << error;
    EmulatorStreamer streamer;
    std::atomic<int> selection {0};
    AttachStreamer(emulator, streamer, [&selection] { return selection.load(); });
    const std::string a = qztest::MakeFixtureStream(500);
    // Source b uses 204-byte packets, which the capture must detect as its packet size.
    const std::string b = qztest::MakeFixtureStream(700, 204);
    ASSERT_TRUE(streamer.SetSourceData(4, a));
    ASSERT_TRUE(streamer.SetSourceData(9, b));
    streamer.SetRate(30e6);

    TUdpIpBaseLayer layer(dir + "/s.dat", dir + "/s.log", true);
    layer.SetHost("127.0.0.2");
    layer.SetPort(emulator.Port());
    layer.SetTimeout(300);
    layer.SetRetry(1);
    TCaptureDevice device;
    device.HasTransport = [] { return true; };
    // The capture listens on the transport's own port number, the port the start command names for
    // the stream.
    device.Port = [&layer] { return layer.Port; };
    device.SetTestOutput = [&selection](int t) { selection.store(t); };
    device.StartStream = [&layer](int port) {
        RemuxProtocol::TStreamStart start;
        start.Port = static_cast<uint16_t>(port);
        std::string reply;
        // The stream only counts as started when the emulator answers the command.
        return layer.SendAndReceive(RemuxProtocol::BuildStartStream(start), reply) == lrReply;
    };
    device.StopStream = [&layer] {
        std::string reply;
        return layer.SendAndReceive(RemuxProtocol::BuildStopStream(), reply) == lrReply;
    };
    // The emulator holds 127.0.0.2 on the same port number; the capture listens on 127.0.0.1.
    TTSSampleGetter::DefaultBindAddress = "127.0.0.1";

    struct TCase {
        int TestOutput;
        const std::string* Source;
        int PacketSize;
    };
    for (const TCase& c : {TCase {4, &a, 188}, TCase {9, &b, 204}}) {
        SCOPED_TRACE(c.TestOutput);
        TTSSample sample;
        sample.SetSizeMB(1);
        ASSERT_TRUE(CaptureSampleFrom(device, c.TestOutput, sample));
        EXPECT_EQ(sample.PacketSize, c.PacketSize);
        EXPECT_EQ(sample.LostCount, 0);
        ASSERT_EQ(sample.Buffers.Count(), 735);
        EXPECT_EQ(sample.Buffers.Text(0), streamer.DatagramOf(*c.Source, 6));
        EXPECT_NEAR(static_cast<double>(sample.DataRate), 30e6, 30e6 * 0.002);
        // The stop command ended the stream.
        const auto end = Clock::now() + std::chrono::seconds(2);
        while (streamer.Running() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_FALSE(streamer.Running());
        EXPECT_EQ(emulator.State().OutputRunning, 0);
        EXPECT_EQ(streamer.Destination(), "127.0.0.1:" + std::to_string(layer.Port));
    }
    TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
    emulator.Stop();
    fs::remove_all(dir);
}
