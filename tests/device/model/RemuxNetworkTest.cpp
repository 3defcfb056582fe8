// Finding devices: the per-address probe over a loopback range, and the broadcast scan inside a
// network namespace made by the test itself (never on the machine's real interfaces).
#include "DeviceTestSupport.h"
#include "NetNsSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

using namespace devtest;

namespace {

// A UDP socket bound to address:port that never answers; keeps the port from other listeners.
int Reserve(const std::string& address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(RemuxNetwork, ProbeFindsExactlyTheDevicesOfTheRange)
{
    DeviceEmulator a, b;
    std::vector<int> reserved;
    bool ready = false;
    for (int attempt = 0; attempt < 10 && !ready; ++attempt) {
        for (int fd : reserved) ::close(fd);
        reserved.clear();
        a.Stop();
        b.Stop();
        if (!a.Start("127.0.0.2", 0) || !b.Start("127.0.0.5", a.Port())) continue;
        // The same port on every other address of the range, held silent, so nothing else answers there.
        ready = true;
        for (int host : {1, 3, 4, 6, 7, 8, 9}) {
            const int fd = Reserve("127.0.0." + std::to_string(host), a.Port());
            if (fd < 0) {
                ready = false;
                break;
            }
            reserved.push_back(fd);
        }
    }
    ASSERT_TRUE(ready) << "no common free port on 127.0.0.1-9";
    a.Modify([](TEmulatedDevice& d) { d.DeviceIP = {127, 0, 0, 2}; });
    b.Modify([](TEmulatedDevice& d) { d.DeviceIP = {127, 0, 0, 5}; });

    const std::string dir = qztest::MakeTempDir();
    TDeviceViewFactory views;
    TQZRemux model(dir + "/derozer.dat", &views);
    model.Transport->SetHost("127.0.0.77");
    model.SetPort(a.Port());
    model.SetTimeout(3000);

    std::set<std::string> found;
    const auto start = std::chrono::steady_clock::now();
    for (int host = 1; host <= 9; ++host) {
        const std::string ip = "127.0.0." + std::to_string(host);
        if (model.ProbeHost(ip, 25)) found.insert(ip);
        EXPECT_EQ(model.GetHost(), "127.0.0.77");
        EXPECT_EQ(model.GetTimeout(), 3000);
    }
    EXPECT_EQ(found, (std::set<std::string>{"127.0.0.2", "127.0.0.5"}));
    // Silent addresses cost the short probe time-out, not the connection's.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(a.RequestCount(), 1u);
    EXPECT_EQ(b.RequestCount(), 1u);
    for (int fd : reserved) ::close(fd);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// ---- Broadcast scan in a namespace of our own

int BroadcastChild()
{
    if (!EnterBroadcastNamespace()) return kChildSkip;
    if (!InPrivateNetworkNamespace()) return 10;

    int rc = kChildOk;
    const std::string dir = qztest::MakeTempDir();
    {
        DeviceEmulator emu;
        std::string error;
        if (!emu.Start("0.0.0.0", 0, &error)) {
            std::fprintf(stderr, "emulator: %s\n", error.c_str());
            return 11;
        }
        emu.Modify([](TEmulatedDevice& d) { d.DeviceIP = {10, 1, 2, 3}; });
        TDeviceViewFactory views;
        TQZRemux model(dir + "/derozer.dat", &views);
        model.Transport->SetHost("127.0.0.9");
        model.SetPort(emu.Port());
        model.SetTimeout(500);
        model.Transport->SetRetry(1);

        std::string ip;
        if (!model.ScanBroadcast(ip) || ip != "10.1.2.3") {
            std::fprintf(stderr, "scan found \"%s\"\n", ip.c_str());
            rc = 12;
        } else if (model.GetHost() != "127.0.0.9" || model.Transport->GetBroadcast()) {
            rc = 13; // host and broadcast flag restored
        } else if (emu.RequestCount() != 1) {
            rc = 14;
        }
        // An answer in another layout carries no device address: no device found.
        emu.AddFault({TFaultKind::Replace, 0x00, 1, 0, 0, 0, DeviceEmulator::RateStatus(emu.State())});
        if (rc == kChildOk && (model.ScanBroadcast(ip) || ip != "0.0.0.0")) {
            std::fprintf(stderr, "scan took \"%s\" from a rate status\n", ip.c_str());
            rc = 16;
        }
        emu.Stop();
        if (rc == kChildOk && (model.ScanBroadcast(ip) || ip != "0.0.0.0")) rc = 15; // nobody answers
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}

TEST(RemuxNetwork, BroadcastScanInsideAPrivateNamespace)
{
    ExpectNamespaceChildPasses(BroadcastChild);
}

} // namespace
