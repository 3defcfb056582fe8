#pragma once
// A network namespace of the test's own for broadcast cases: a forked child enters a fresh namespace,
// brings lo up and routes the limited broadcast through it (from 127.0.0.1), so a broadcast never
// leaves the test's namespace.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

enum : int { kChildOk = 0, kChildSkip = 77 };

inline void AddAttr(std::string& msg, uint16_t type, const void* data, size_t len)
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
inline bool AddBroadcastRoute(std::string& why)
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
    nh.nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_EXCL | NLM_F_ACK;
    nh.nlmsg_seq = 1;
    const std::string msg = std::string(reinterpret_cast<const char*>(&nh), NLMSG_HDRLEN) + body;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    bool ok = ::sendto(nl, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
              static_cast<ssize_t>(msg.size());
    char buf[4096];
    pollfd pfd{nl, POLLIN, 0};
    ok = ok && ::poll(&pfd, 1, 2000) == 1;
    const ssize_t n = ok ? ::recv(nl, buf, sizeof buf, 0) : -1;
    int err = -1;
    if (n >= static_cast<ssize_t>(NLMSG_HDRLEN + sizeof(nlmsgerr))) {
        const auto* h = reinterpret_cast<const nlmsghdr*>(buf);
        if (h->nlmsg_type == NLMSG_ERROR) err = reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
    }
    ::close(nl);
    if (err != 0) why = "route: " + std::string(err < 0 ? std::strerror(-err) : "no answer");
    return err == 0;
}

inline bool BringUpLoopbackWithBroadcastRoute(std::string& why)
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

// In the child: a fresh namespace (directly, or inside a user namespace) with lo up and the broadcast
// route; false (with the reason on stderr) when that is not permitted here.
inline bool EnterBroadcastNamespace()
{
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "unshare: %s\n", std::strerror(errno));
        return false;
    }
    std::string why;
    if (!BringUpLoopbackWithBroadcastRoute(why)) {
        std::fprintf(stderr, "namespace set-up: %s\n", why.c_str());
        return false;
    }
    return true;
}

// Runs body in a forked child (killed after 40 s) and gives its exit code; "" or what went wrong.
inline std::string RunChild(const std::function<int()>& body, int& code)
{
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::alarm(30);
        ::_exit(body());
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 400 && done == 0; ++i) { // at most 40 s
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return "the namespace child did not finish";
    }
    if (!WIFEXITED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
    code = WEXITSTATUS(status);
    return std::string();
}

// The test's verdict on a namespace child: kChildOk passes, kChildSkip skips (no namespaces here).
inline void ExpectNamespaceChildPasses(const std::function<int()>& body)
{
    int code = 0;
    const std::string failure = RunChild(body, code);
    ASSERT_TRUE(failure.empty()) << failure;
    if (code == kChildSkip) GTEST_SKIP() << "no permission to create a network namespace here";
    EXPECT_EQ(code, 0);
}

} // namespace
