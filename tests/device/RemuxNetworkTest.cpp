// Finding devices: the per-address probe over a loopback range, and the broadcast scan inside a
// network namespace made by the test itself (never on the machine's real interfaces).
#include "DeviceTestSupport.h"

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
    // A failed bind closes the socket, so only a bound descriptor reaches the caller, who must
    // close it.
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
    // Each emulator's DeviceIP matches the address it listens on, so an answer names the probed
    // host.
    a.Modify([](TEmulatedDevice& d) { d.DeviceIP = {127, 0, 0, 2}; });
    b.Modify([](TEmulatedDevice& d) { d.DeviceIP = {127, 0, 0, 5}; });

    const std::string dir = qztest::MakeTempDir();
    TDeviceViewFactory views;
    TQZRemux model(dir + "/derozer.dat", &views);
    // Host and time-out are set to values no probe uses, so the checks in the loop show that
    // ProbeHost puts them back after each address.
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
    // Each emulator saw exactly one request, so a host that answered is asked only once.
    EXPECT_EQ(a.RequestCount(), 1u);
    EXPECT_EQ(b.RequestCount(), 1u);
    for (int fd : reserved) ::close(fd);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// ---- Broadcast scan in a namespace of our own

enum : int { kChildOk = 0, kChildSkip = 77 };

// Appends one route attribute: the header, the payload, then zero padding up to the RTA_ALIGN
// boundary. A 4-byte address gives RTA_LENGTH 8 with no padding. A 5-byte payload would give 9
// plus 3 zero bytes.
void AddAttr(std::string& msg, uint16_t type, const void* data, size_t len)
{
    rtattr a{};
    a.rta_type = type;
    a.rta_len = static_cast<unsigned short>(RTA_LENGTH(len));
    msg.append(reinterpret_cast<const char*>(&a), sizeof a);
    msg.append(static_cast<const char*>(data), len);
    msg.append(RTA_ALIGN(a.rta_len) - a.rta_len, '\0');
}

// The limited broadcast has no route in a fresh namespace: send it out through lo, from 127.0.0.1
// (the emulator answers loopback peers only).
bool AddBroadcastRoute(std::string& why)
{
    const int nl = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (nl < 0) {
        why = std::string("netlink: ") + std::strerror(errno);
        return false;
    }
    rtmsg rt{};
    rt.rtm_family = AF_INET;
    rt.rtm_dst_len = 32;
    rt.rtm_table = RT_TABLE_MAIN;
    rt.rtm_protocol = RTPROT_BOOT;
    rt.rtm_scope = RT_SCOPE_LINK;
    rt.rtm_type = RTN_UNICAST;
    std::string body(reinterpret_cast<const char*>(&rt), sizeof rt);
    const in_addr_t dst = htonl(INADDR_BROADCAST), src = htonl(INADDR_LOOPBACK);
    const uint32_t oif = ::if_nametoindex("lo");
    AddAttr(body, RTA_DST, &dst, sizeof dst);
    AddAttr(body, RTA_PREFSRC, &src, sizeof src);
    AddAttr(body, RTA_OIF, &oif, sizeof oif);
    nlmsghdr nh{};
    nh.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(body.size()));
    nh.nlmsg_type = RTM_NEWROUTE;
    // NLM_F_EXCL makes the request fail if the route already exists. NLM_F_ACK asks the kernel for
    // an NLMSG_ERROR reply whose error field is 0 on success.
    nh.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
    nh.nlmsg_seq = 1;
    // The header's length counts header and body, and the body starts NLMSG_HDRLEN bytes in.
    const std::string msg = std::string(reinterpret_cast<const char*>(&nh), NLMSG_HDRLEN) + body;
    // A zeroed sockaddr_nl has nl_pid 0, which addresses the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool ok = ::sendto(nl, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
              static_cast<ssize_t>(msg.size());
    char buf[4096];
    pollfd pfd{nl, POLLIN, 0};
    // Waits at most 2 s for the acknowledgement. Without one, err stays -1 and the function
    // returns false.
    ok = ok && ::poll(&pfd, 1, 2000) == 1;
    const ssize_t n = ok ? ::recv(nl, buf, sizeof buf, 0) : -1;
    int err = -1;
    // Only a reply large enough for a header plus an nlmsgerr is read. Anything shorter leaves err
    // nonzero.
    if (n >= static_cast<ssize_t>(NLMSG_HDRLEN + sizeof(nlmsgerr))) {
        const auto* h = reinterpret_cast<const nlmsghdr*>(buf);
        if (h->nlmsg_type == NLMSG_ERROR) err = reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
    }
    ::close(nl);
    if (err != 0) why = "route: " + std::string(err < 0 ? std::strerror(-err) : "no answer");
    return err == 0;
}

// Loopback starts down in a new network namespace. Its flags are read, IFF_UP is added and written
// back, and only after that succeeds is the broadcast route added.
bool BringUpLoopbackWithBroadcastRoute(std::string& why)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = "socket";
        return false;
    }
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    if (!ok) why = std::string("lo up: ") + std::strerror(errno);
    ::close(fd);
    if (ok && !AddBroadcastRoute(why)) ok = false;
    return ok;
}

int BroadcastChild()
{
    // A plain unshare needs network-admin rights. Failing that, a new user namespace is created
    // together with the network namespace. If both fail, kChildSkip is returned, which the parent
    // turns into a skipped test.
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "unshare: %s\n", std::strerror(errno));
        return kChildSkip;
    }
    std::string why;
    if (!BringUpLoopbackWithBroadcastRoute(why)) {
        std::fprintf(stderr, "namespace set-up: %s\n", why.c_str());
        return kChildSkip;
    }
    // Code 10 stops the test before the emulator or the scan runs whenever the namespace check
    // fails.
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
        // Each check has its own exit code, 12 to 16, and the parent's final expectation shows
        // which code came back.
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
        // With the answer replaced by a rate status, the scan must fail and leave ip at 0.0.0.0.
        if (rc == kChildOk && (model.ScanBroadcast(ip) || ip != "0.0.0.0")) {
            std::fprintf(stderr, "scan took \"%s\" from a rate status\n", ip.c_str());
            rc = 16;
        }
        emu.Stop();
        // With the emulator stopped, no answer comes, so the scan fails and ip again reads
        // 0.0.0.0.
        if (rc == kChildOk && (model.ScanBroadcast(ip) || ip != "0.0.0.0")) rc = 15; // nobody answers
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}

TEST(RemuxNetwork, BroadcastScanInsideAPrivateNamespace)
{
    // The namespace is entered in a forked child, so the test process itself stays in the host's
    // namespace.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child arms a 30 s alarm so that a hang ends it by signal. It leaves through _exit, so
    // the copied process runs no exit handlers or static destructors.
    if (pid == 0) {
        ::alarm(30);
        ::_exit(BroadcastChild());
    }
    int status = 0;
    pid_t done = 0;
    // Polls every 100 ms for up to 40 s, longer than the child's alarm.
    for (int i = 0; i < 400 && done == 0; ++i) { // at most 40 s
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A child still running after that is killed and reaped, so no zombie is left.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the namespace child did not finish";
    }
    // A child ended by a signal, such as its alarm, fails the test here.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kChildSkip)
        GTEST_SKIP() << "no permission to create a network namespace here";
    // Any other code names the check that failed in BroadcastChild.
    EXPECT_EQ(WEXITSTATUS(status), kChildOk);
}

} // namespace
