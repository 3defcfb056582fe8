#pragma once
// Network namespaces of a test's own: a forked child in a fresh network namespace (RunInNewNetNs), and
// in it a veth pair whose far end sits in a second fresh namespace (TestNet). Nothing here touches the
// machine's own interfaces; the namespaces vanish with their processes.
#include "IPFunctions.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qztest {

struct ChildOutcome {
    bool skipped = false;
    std::string text; // skip reason, or the failures of the child ("" when all checks held)
};

// Collects failed checks of a child.
struct Checks {
    std::ostringstream failures;
    template <typename A, typename B>
    void Eq(const A& got, const B& want, const char* what)
    {
        if (!(got == want)) failures << what << ": got '" << got << "', want '" << want << "'\n";
    }
    void True(bool v, const char* what)
    {
        if (!v) failures << what << ": false\n";
    }
};

inline bool WriteFileText(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Enters a new network namespace (directly with privilege, else inside a new user namespace). Returns
// "" or the reason why it is not possible here.
inline std::string EnterNewNetNs()
{
    if (::unshare(CLONE_NEWNET) == 0) return std::string();
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return std::string("network namespaces are not permitted here: ") + std::strerror(errno);
    WriteFileText("/proc/self/setgroups", "deny");
    if (!WriteFileText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFileText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "cannot map the user into the new user namespace";
    return std::string();
}

inline std::string IpTool()
{
    for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (::access(p, X_OK) == 0) return p;
    return std::string();
}

// Runs the ip tool with an argument list (no shell); true on exit code 0.
inline bool RunIp(const std::vector<std::string>& args)
{
    const std::string tool = IpTool();
    if (tool.empty()) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(tool.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execv(tool.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs body in a forked child inside a fresh network namespace and returns what it reported. The child
// is killed when it does not finish within timeoutSeconds.
inline ChildOutcome RunInNewNetNs(const std::function<std::string()>& body, int timeoutSeconds = 30)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {false, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid < 0) return {false, "fork failed"};
    if (pid == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::string report;
        const std::string why = EnterNewNetNs();
        if (!why.empty())
            report = "SKIP:" + why;
        else if (IpTool().empty())
            report = "SKIP:the ip tool is not installed";
        else if (!RunIp({"link", "set", "lo", "up"}))
            report = "SKIP:cannot configure interfaces in the new namespace";
        else
            report = body();
        size_t off = 0;
        while (off < report.size()) {
            const ssize_t n = ::write(fds[1], report.data() + off, report.size() - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (timedOut) return {false, "child timed out\n" + text};
    if (!WIFEXITED(status)) return {false, "child crashed\n" + text};
    if (text.rfind("SKIP:", 0) == 0) return {true, text.substr(5)};
    return {false, text};
}

#define RUN_CHILD_OR_SKIP(...)                                                                             \
    do {                                                                                                    \
        const ChildOutcome outcome_ = RunInNewNetNs(__VA_ARGS__);                                                  \
        if (outcome_.skipped) GTEST_SKIP() << outcome_.text;                                                \
        EXPECT_EQ(outcome_.text, "");                                                                       \
    } while (0)

// Drops one capability (CAP_NET_ADMIN, CAP_NET_RAW ...) from this process for good.
inline bool DropCapability(int cap)
{
    __user_cap_header_struct hdr{};
    hdr.version = _LINUX_CAPABILITY_VERSION_3;
    hdr.pid = 0;
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &hdr, data) != 0) return false;
    data[0].effective &= ~(1u << cap);
    data[0].permitted &= ~(1u << cap);
    data[0].inheritable &= ~(1u << cap);
    return ::syscall(SYS_capset, &hdr, data) == 0;
}

inline bool DropNetAdmin() { return DropCapability(CAP_NET_ADMIN); }


// The test network: qzv0 (OwnCidr, default 10.213.0.1/24) in the calling process's namespace, its peer
// qzv1 (PeerCidr, default 10.213.0.2/24) in a second namespace held by a grandchild process, which runs
// PeerSetup there after the addresses are up (more addresses, sysctls, emulators that live until the
// TestNet goes). Setup returns "" or a skip reason; peerMac receives the peer's MAC address. Both
// namespaces are fresh ones of the test's own, so the names cannot clash and vanish with the processes.
struct TestNet {
    std::string OwnCidr = "10.213.0.1/24";
    std::string PeerCidr = "10.213.0.2/24";
    std::function<bool()> PeerSetup;
    pid_t holder = -1;
    int ctl = -1;
    std::vector<uint8_t> peerMac;
    std::vector<uint8_t> ownMac;
    int ifIndex = -1;

    std::string Setup()
    {
        if (!RunIp({"link", "add", "qzv0", "type", "veth", "peer", "name", "qzv1"}))
            return "cannot create a veth pair in the test namespace";
        std::vector<TAdapterInfo> ads;
        GetAdaptersInfoBuf(ads);
        for (const auto& a : ads) {
            if (a.Name == "qzv1") peerMac = a.HwAddr;
            if (a.Name == "qzv0") {
                ownMac = a.HwAddr;
                ifIndex = a.Index;
            }
        }
        int toHolder[2], fromHolder[2];
        if (::pipe(toHolder) != 0 || ::pipe(fromHolder) != 0) return "pipe failed";
        holder = ::fork();
        if (holder < 0) return "fork failed";
        if (holder == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(toHolder[1]);
            ::close(fromHolder[0]);
            char c = ::unshare(CLONE_NEWNET) == 0 ? 'r' : 'x';
            if (::write(fromHolder[1], &c, 1) != 1) ::_exit(1);
            if (c != 'r' || ::read(toHolder[0], &c, 1) != 1) ::_exit(1);
            const bool ok = RunIp({"link", "set", "lo", "up"}) &&
                            RunIp({"addr", "add", PeerCidr, "dev", "qzv1"}) &&
                            RunIp({"link", "set", "qzv1", "up"}) && (!PeerSetup || PeerSetup());
            c = ok ? 'k' : 'x';
            if (::write(fromHolder[1], &c, 1) != 1) ::_exit(1);
            // Stay until the test closes the pipe (or dies).
            while (::read(toHolder[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(toHolder[0]);
        ::close(fromHolder[1]);
        ctl = toHolder[1];
        char c = 0;
        if (::read(fromHolder[0], &c, 1) != 1 || c != 'r') return "cannot create the peer namespace";
        if (!RunIp({"link", "set", "qzv1", "netns", std::to_string(holder)}) ||
            !RunIp({"addr", "add", OwnCidr, "dev", "qzv0"}) || !RunIp({"link", "set", "qzv0", "up"}))
            return "cannot configure the veth pair";
        if (::write(ctl, "g", 1) != 1 || ::read(fromHolder[0], &c, 1) != 1 || c != 'k')
            return "cannot configure the peer";
        ::close(fromHolder[0]);
        if (peerMac.size() != 6 || ownMac.size() != 6 || ifIndex <= 0) return "veth addresses not found";
        // The link needs a moment to come up (carrier on both ends); bounded wait.
        for (int i = 0; i < 200; ++i) {
            std::vector<TAdapterInfo> now;
            GetAdaptersInfoBuf(now);
            bool running = false;
            for (const auto& a : now)
                if (a.Name == "qzv0" && (a.Flags & IFF_RUNNING)) running = true;
            if (running) break;
            ::usleep(10000);
        }
        return std::string();
    }

    ~TestNet()
    {
        if (ctl >= 0) ::close(ctl);
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
    }
};


} // namespace qztest
