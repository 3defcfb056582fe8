// The UDP listener: delivery of datagrams with their lengths, prompt switch-off in every state, port
// changes and bind failures. All traffic stays on 127.0.0.1.
#include "UdpListener.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A loopback sender.
class TSender {
public:
    TSender() { m_fd = ::socket(AF_INET, SOCK_DGRAM, 0); }
    ~TSender() { ::close(m_fd); }
    // Builds the loopback destination for each call, with the port narrowed to 16 bits and put in
    // network byte order, so each call sends one datagram holding exactly the bytes of data.
    void Send(int port, const std::string& data) const
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

private:
    int m_fd = -1;
};

// Collects what the listener hands to its read handler, which runs on another thread, so each
// access to Datagrams by the collector's own methods goes through Mutex. Each datagram is kept as
// a string built from pointer and length, so embedded zero bytes and the exact length are
// preserved for comparison.
struct TCollector {
    std::mutex Mutex;
    std::vector<std::string> Datagrams;
    // Copies the bytes into a new string during the call, so nothing here depends on the
    // listener's buffer after the handler returns.
    void operator()(const uint8_t* data, size_t length)
    {
        std::lock_guard lock(Mutex);
        Datagrams.emplace_back(reinterpret_cast<const char*>(data), length);
    }
    size_t Count()
    {
        std::lock_guard lock(Mutex);
        return Datagrams.size();
    }
    // Polls every 2 ms until at least n datagrams are stored or ms milliseconds have passed, then
    // counts once more, so a datagram that lands during the last sleep still counts; for example
    // WaitFor(4, 2000) returns true as soon as the fourth arrives and false after about two
    // seconds without it.
    bool WaitFor(size_t n, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Count() < n && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Count() >= n;
    }
};

// Whole milliseconds elapsed on the steady clock, truncated, so wall-clock changes cannot affect
// the switch-off timing checks.
int64_t MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A listener on 127.0.0.1 with a free port.
void StartOnFreePort(TUdpListener& l, TCollector& c)
{
    l.SetBindAddress("127.0.0.1");
    l.SetReadHandler([&c](const uint8_t* d, size_t n) { c(d, n); });
    // Port 0 lets the system choose any free port; BoundPort then reports the port actually
    // chosen, which is why it must be positive once active.
    l.SetPort(0);
    ASSERT_TRUE(l.SetActive(true)) << l.LastError();
    ASSERT_GT(l.BoundPort(), 0);
}

} // namespace

// The sizes 1460, 1, 1316 and exactly ReadBufferSize cover an ordinary, a minimal and a boundary
// length; comparing the whole vector checks contents, lengths and arrival order at once.
TEST(UdpListener, DeliversEveryDatagramWithItsLengthInOrder)
{
    TUdpListener listener;
    TCollector got;
    StartOnFreePort(listener, got);
    EXPECT_GT(listener.ReceiveBufferSize(), 0);

    const std::vector<std::string> sent = {
        std::string(1460, 'a'), std::string(1, 'b'), std::string(1316, 'c'),
        std::string(TUdpListener::ReadBufferSize, 'd'),
    };
    TSender s;
    for (const auto& d : sent) s.Send(listener.BoundPort(), d);
    ASSERT_TRUE(got.WaitFor(sent.size(), 2000));
    EXPECT_EQ(got.Datagrams, sent);
    EXPECT_EQ(listener.DatagramCount(), sent.size());

    // A datagram longer than the read buffer arrives cut to it.
    s.Send(listener.BoundPort(), std::string(4000, 'e'));
    // The oversized datagram is expected as exactly ReadBufferSize bytes of 'e', so the handler
    // gets the cut prefix rather than nothing.
    ASSERT_TRUE(got.WaitFor(sent.size() + 1, 2000));
    EXPECT_EQ(got.Datagrams.back(), std::string(TUdpListener::ReadBufferSize, 'e'));
}

// The same checks run twice, once with no traffic and once while a second thread floods the port,
// so the 200 ms limit has to hold both while waiting for data and while busy delivering it.
TEST(UdpListener, SwitchOffIsPromptWhetherIdleOrFlooded)
{
    for (const bool flooded : {false, true}) {
        SCOPED_TRACE(flooded ? "flooded" : "idle");
        TUdpListener listener;
        TCollector got;
        StartOnFreePort(listener, got);
        const int port = listener.BoundPort();
        std::atomic<bool> stopSending {false};
        std::thread sender;
        if (flooded) {
            sender = std::thread([&] {
                TSender s;
                const std::string d(1460, 'x');
                // The flag is set only after SetActive(false) returns, so the flood keeps running
                // through the switch-off being timed; the 2,000,000 cap bounds the loop in any
                // case.
                for (int i = 0; i < 2'000'000 && !stopSending.load(); ++i) s.Send(port, d);
            });
            // A hundred deliveries prove the listener is busy receiving before the switch-off
            // starts.
            ASSERT_TRUE(got.WaitFor(100, 2000));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        const auto t0 = Clock::now();
        EXPECT_TRUE(listener.SetActive(false));
        EXPECT_LT(MsSince(t0), 200);
        EXPECT_FALSE(listener.Active());
        // The sender is stopped and joined before counting, so no flood datagram can still be in
        // flight when the count is taken.
        stopSending.store(true);
        if (sender.joinable()) sender.join();

        // Nothing arrives while switched off.
        const size_t before = got.Count();
        TSender().Send(port, "late");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(got.Count(), before);
    }
}

TEST(UdpListener, SwitchesOnAndOffRepeatedly)
{
    TUdpListener listener;
    TCollector got;
    listener.SetBindAddress("127.0.0.1");
    listener.SetReadHandler([&got](const uint8_t* d, size_t n) { got(d, n); });
    listener.SetPort(0);
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(listener.SetActive(true)) << listener.LastError();
        TSender().Send(listener.BoundPort(), "round " + std::to_string(round));
        // The collector is never cleared, so round r expects r + 1 datagrams in total, one per
        // round so far.
        ASSERT_TRUE(got.WaitFor(static_cast<size_t>(round) + 1, 2000));
        ASSERT_TRUE(listener.SetActive(false));
        // BoundPort reads 0 whenever the listener is off, even though a port was bound a moment
        // earlier.
        EXPECT_EQ(listener.BoundPort(), 0);
    }
    EXPECT_EQ(got.Datagrams.back(), "round 4");
}

TEST(UdpListener, SetPortKeepsOrSwitchesOff)
{
    TUdpListener listener;
    TCollector got;
    StartOnFreePort(listener, got);
    listener.SetPort(0); // the current port
    EXPECT_TRUE(listener.Active());
    const int bound = listener.BoundPort();
    // Setting the port to the number already bound is still a change from the requested 0, so the
    // listener switches off; Port then reports the new setting, and switching on again binds that
    // same number.
    listener.SetPort(bound);
    EXPECT_FALSE(listener.Active());
    EXPECT_EQ(listener.Port(), bound);
    ASSERT_TRUE(listener.SetActive(true)) << listener.LastError();
    EXPECT_EQ(listener.BoundPort(), bound);
}

// Each case must fail activation, leave the listener off and leave a non-empty LastError: a port
// already held, an address with an octet above 255, a port above 65535, and an empty bind address.
TEST(UdpListener, RefusesWhatCannotBeBound)
{
    // A port held by a socket that does not share it.
    int taken = 0;
    // The helper returns the descriptor and writes the chosen port into taken, which the first
    // case then tries to bind.
    const int fd = qztest::BindLoopbackUdp(taken);
    ASSERT_GE(fd, 0);

    struct TCase {
        const char* Address;
        int Port;
    };
    for (const TCase& c : {TCase {"127.0.0.1", taken}, TCase {"127.0.0.300", 0}, TCase {"127.0.0.1", 70000},
                           TCase {"", 0}}) {
        SCOPED_TRACE(std::string(c.Address) + ":" + std::to_string(c.Port));
        TUdpListener listener;
        listener.SetBindAddress(c.Address);
        listener.SetPort(c.Port);
        EXPECT_FALSE(listener.SetActive(true));
        EXPECT_FALSE(listener.Active());
        EXPECT_FALSE(listener.LastError().empty());
    }
    ::close(fd);
}

TEST(UdpListener, ASecondListenerOnTheSamePortIsRefused)
{
    TUdpListener first;
    TCollector got;
    StartOnFreePort(first, got);
    TUdpListener second;
    // Binding every address on the first listener's port must fail, and the first listener must
    // keep receiving afterwards.
    second.SetBindAddress("0.0.0.0");
    second.SetPort(first.BoundPort());
    EXPECT_FALSE(second.SetActive(true));
    TSender().Send(first.BoundPort(), "to the first");
    ASSERT_TRUE(got.WaitFor(1, 2000));
    EXPECT_EQ(got.Datagrams[0], "to the first");
}
