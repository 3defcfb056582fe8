// Capture and rate measurement with the program's way of handing worker-thread calls to the GUI
// thread (a blocking queued call that runs when the GUI thread processes its events): progress and
// rates arrive on the GUI thread, and stopping or freeing never deadlocks on a call that waits.
#include "DataRateGetter.h"
#include "EmulatorStreamer.h"
#include "SampleGetter.h"
#include "StreamFixtures.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

class GuiThreadCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& h = CoreHooks::Hooks();
        h.ProcessMessages = [] { QCoreApplication::processEvents(); };
        h.RunOnGuiThreadAndWait = [](const std::function<void()>& fn) {
            if (!fn) return;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                fn();
            else
                QMetaObject::invokeMethod(QCoreApplication::instance(), [&fn] { fn(); }, Qt::BlockingQueuedConnection);
        };
        TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
        TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
        ASSERT_TRUE(Streamer.SetSourceData(EmulatorStreamer::AnySelection, qztest::MakeFixtureStream(1000)));
        Streamer.SetRate(40e6);
        TUdpListener probe;
        probe.SetBindAddress("127.0.0.1");
        probe.SetPort(0);
        ASSERT_TRUE(probe.SetActive(true));
        Port = probe.BoundPort();
    }
    void TearDown() override
    {
        Streamer.Stop();
        TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
        TTSDataRateGetter::DefaultBindAddress = "0.0.0.0";
        CoreHooks::ResetHooks();
    }
    static bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
    // Processes events until done() or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done() && Clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    EmulatorStreamer Streamer;
    int Port = 0;
};

} // namespace

TEST_F(GuiThreadCalls, CaptureProgressRunsOnTheGuiThread)
{
    TCaptureDevice device;
    device.HasTransport = [] { return true; };
    device.Port = [this] { return Port; };
    device.StartStream = [this](int port) { return Streamer.Start("127.0.0.1", static_cast<uint16_t>(port), 0); };
    device.StopStream = [this] {
        Streamer.Stop();
        return true;
    };
    TTSSample sample;
    sample.SetSizeMB(2);
    std::vector<int32_t> progress;
    bool allOnGui = true;
    sample.OnProgress = [&](int32_t n) {
        progress.push_back(n);
        allOnGui = allOnGui && OnGuiThread();
    };
    ASSERT_TRUE(CaptureSampleFrom(device, 0, sample));
    EXPECT_EQ(sample.Buffers.Count(), sample.GetBufferCount());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), sample.GetBufferCount());
    EXPECT_TRUE(allOnGui);
}

TEST_F(GuiThreadCalls, RatesRunOnTheGuiThreadAndNoneComesAfterStop)
{
    auto getter = std::make_unique<TTSDataRateGetter>();
    getter->SetPort(Port);
    ASSERT_TRUE(getter->SetBufferCount(300));
    int reports = 0;
    bool allOnGui = true;
    getter->SetOnRates([&](const TPIDRateList& rates) {
        ++reports;
        allOnGui = allOnGui && OnGuiThread() && rates.size() == 4;
    });
    ASSERT_TRUE(getter->Start());
    ASSERT_TRUE(Streamer.Start("127.0.0.1", static_cast<uint16_t>(Port), 0));
    ASSERT_TRUE(PumpUntil([&] { return reports >= 2; }, 5000));
    EXPECT_TRUE(allOnGui);

    // Without events processed, the rate thread's next report waits on the GUI thread.
    const uint64_t computed = getter->GetThread().BuffersComputed();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (getter->GetThread().BuffersComputed() == computed && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(getter->GetThread().BuffersComputed(), computed);
    EXPECT_TRUE(getter->GetThread().Busy());
    const int before = reports;
    auto t0 = Clock::now();
    getter->Stop();
    EXPECT_LT(qztest::MsSince(t0), 200);
    // The waiting report runs now, but finds its measurement stopped.
    PumpUntil([&] { return !getter->GetThread().Busy(); }, 2000);
    EXPECT_FALSE(getter->GetThread().Busy());
    EXPECT_EQ(reports, before);

    // Freed while the thread waits for the GUI thread: it processes events until the thread ends.
    ASSERT_TRUE(getter->Start());
    const uint64_t computed2 = getter->GetThread().BuffersComputed();
    const auto deadline2 = Clock::now() + std::chrono::seconds(5);
    while (getter->GetThread().BuffersComputed() == computed2 && Clock::now() < deadline2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(getter->GetThread().Busy());
    t0 = Clock::now();
    getter.reset();
    EXPECT_LT(qztest::MsSince(t0), 500);
}
