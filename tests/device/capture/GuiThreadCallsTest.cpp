// Capture and rate measurement with worker-thread calls handed to the GUI thread as the program does
// it (a blocking queued call that runs when the GUI thread processes its events): progress and rates
// arrive on the GUI thread, and stopping or freeing never deadlocks on a call that waits. Each test
// runs with Qt's blocking queued call and with a plain queue of the same behaviour; ThreadSanitizer
// cannot see the synchronisation inside the (uninstrumented) Qt library, so a ThreadSanitizer build
// runs the plain queue only.
#include "DataRateGetter.h"
#include "QtCoreHooks.h"
#include "EmulatorStreamer.h"
#include "SampleGetter.h"
#include "StreamFixtures.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define QZ_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QZ_UNDER_TSAN 1
#endif
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Calls of other threads wait here until the GUI thread processes its messages.
struct TPlainGuiQueue {
    std::mutex Mutex;
    std::condition_variable Done;
    std::deque<const std::function<void()>*> Pending;
    uint64_t Finished = 0;

    void Call(const std::function<void()>& fn)
    {
        std::unique_lock lock(Mutex);
        Pending.push_back(&fn);
        const uint64_t ticket = Finished + Pending.size();
        Done.wait(lock, [&] { return Finished >= ticket; });
    }
    void Process()
    {
        std::unique_lock lock(Mutex);
        while (!Pending.empty()) {
            const std::function<void()>* fn = Pending.front();
            lock.unlock();
            (*fn)();
            lock.lock();
            Pending.pop_front();
            ++Finished;
            Done.notify_all();
        }
    }
};

class GuiThreadCalls : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        const bool qt = GetParam();
#ifdef QZ_UNDER_TSAN
        if (qt) GTEST_SKIP() << "Qt's blocking queued call is not visible to ThreadSanitizer";
#endif
        auto& h = CoreHooks::Hooks();
        if (qt) {
            h.ProcessMessages = [] { QCoreApplication::processEvents(); };
            h.RunOnGuiThreadAndWait = RunOnQtGuiThreadAndWait; // the program's own hook
        } else {
            h.ProcessMessages = [this] { Queue.Process(); };
            h.RunOnGuiThreadAndWait = [this](const std::function<void()>& fn) {
                if (!fn) return;
                if (OnGuiThread())
                    fn();
                else
                    Queue.Call(fn);
            };
        }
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
    // Processes messages until done() or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done() && Clock::now() < end) {
            CoreHooks::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Waits (without processing messages) until the rate thread has computed more buffers than it
    // has reported: its report then waits on the GUI thread.
    static bool WaitForWaitingReport(TTSDataRateGetter& g, uint64_t reported)
    {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (g.GetThread().BuffersComputed() <= reported && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return g.GetThread().BuffersComputed() > reported;
    }

    TPlainGuiQueue Queue;
    EmulatorStreamer Streamer;
    int Port = 0;
};

} // namespace

TEST_P(GuiThreadCalls, CaptureProgressRunsOnTheGuiThread)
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

TEST_P(GuiThreadCalls, RatesRunOnTheGuiThreadAndNoneComesAfterStop)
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

    // Without messages processed, the rate thread's next report waits on the GUI thread.
    ASSERT_TRUE(WaitForWaitingReport(*getter, static_cast<uint64_t>(reports)));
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
    const uint64_t computed = getter->GetThread().BuffersComputed();
    ASSERT_TRUE(getter->Start());
    ASSERT_TRUE(WaitForWaitingReport(*getter, computed));
    ASSERT_TRUE(getter->GetThread().Busy());
    t0 = Clock::now();
    getter.reset();
    EXPECT_LT(qztest::MsSince(t0), 500);
}

INSTANTIATE_TEST_SUITE_P(Hooks, GuiThreadCalls, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "QtQueuedCall" : "PlainQueue"; });
