// Address texts, adapter tables and static ARP entries. Everything that changes an ARP table or sends a
// datagram runs in a forked child inside a network namespace of its own, with a veth pair whose far end
// sits in a second namespace; the machine's own interfaces are only ever read.
#include "NAVO_Network.h"
#include "VethNet.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <netdb.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qztest;

namespace {

// Address in network byte order. A text inet_pton rejects leaves the zeroed address, so it gives
// 0.
uint32_t Addr(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// The first cache entry with that address, or null when there is none.
const TArpCacheEntry* FindArp(const std::vector<TArpCacheEntry>& cache, const char* ip)
{
    for (const auto& e : cache)
        if (e.Addr == Addr(ip)) return &e;
    return nullptr;
}

// FormatMAC takes raw bytes in a string; this converts from the byte vectors TestNet keeps.
std::string MacText(const std::vector<uint8_t>& b, char sep)
{
    return FormatMAC(std::string(b.begin(), b.end()), sep);
}

} // namespace

// ---- Address texts

TEST(Network, ParseIPIsStrict)
{
    struct Case {
        const char* text;
        bool ok;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {"10.0.0.1", true, {10, 0, 0, 1}},
        {"192.168.1.255", true, {192, 168, 1, 255}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"010.001.0.1", true, {10, 1, 0, 1}},
        {"0.0.0.0", false, {}},
        {"300.1.1.1", false, {}},
        {"1.1.1.256", false, {}},
        {"abc", false, {}},
        {"192.168.1", false, {}},
        {"192.168.1.", false, {}},
        {"192.168.1.1.", false, {}},
        {"192.168.1.1.5", false, {}},
        {"192.-1.1.1", false, {}},
        {"192.168..1", false, {}},
        {" 10.0.0.1", false, {}},
        {"10.0.0.1 ", false, {}},
        {"10.0.0.0x1", false, {}},
        {"1000.0.0.1", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // The output is prefilled with 9s; every refused case expects all zeros, so the prefill
        // shows the output was cleared.
        std::array<uint8_t, 4> b{9, 9, 9, 9};
        EXPECT_EQ(ParseIP(c.text, b), c.ok) << c.text;
        EXPECT_EQ(b, c.bytes) << c.text;
    }
}

TEST(Network, ParseMACAndMACTextAreStrict)
{
    struct Case {
        const char* text;
        bool ok;
        std::array<uint8_t, 6> bytes;
    };
    // ParseMAC takes ':' or '-' as separator, used throughout, and one or two hex digits per byte
    // in either case; the all-zero address is refused.
    const Case macCases[] = {
        {"00:1a:2B:3c:4D:5e", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"00-1A-2B-3C-4D-5E", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"0:1:2:3:4:5", true, {0, 1, 2, 3, 4, 5}},
        {"00:00:00:00:00:00", false, {}},
        {"00-00-00-00-00-00", false, {}},
        {"00:1a:2B:3c:4D", false, {}},
        {"00:1a:2B:3c:4D:5e:6f", false, {}},
        {"00:1a:2B:3c:4D:5g", false, {}},
        {"00:1a:2B:3c:4D:", false, {}},
        {"100:1a:2B:3c:4D:5e", false, {}},
        {"00:1a-2B:3c:4D:5e", false, {}},
        {"zz-zz-zz-zz-zz-zz", false, {}},
        {"", false, {}},
    };
    for (const auto& c : macCases) {
        std::array<uint8_t, 6> b{7, 7, 7, 7, 7, 7};
        EXPECT_EQ(ParseMAC(c.text, b), c.ok) << c.text;
        EXPECT_EQ(b, c.bytes) << c.text;
    }
    // ParseMACText is narrower: exactly two hex digits per byte and '-' only. Unlike ParseMAC it
    // accepts the all-zero address.
    const Case textCases[] = {
        {"00-1A-2B-3C-4D-5E", true, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"ff-ff-ff-ff-ff-ff", true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"00-00-00-00-00-00", true, {}},
        {"00:1A:2B:3C:4D:5E", false, {}},
        {"GG-1A-2B-3C-4D-5E", false, {}},
        {"0 -1A-2B-3C-4D-5E", false, {}},
        {"00-1A-2B-3C-4D-5", false, {}},
        {"00-1A-2B-3C-4D-5E-", false, {}},
        {"001A-2B-3C-4D-5E-", false, {}},
    };
    for (const auto& c : textCases) {
        std::array<uint8_t, 6> b{7, 7, 7, 7, 7, 7};
        EXPECT_EQ(ParseMACText(c.text, b), c.ok) << c.text;
        EXPECT_EQ(b, c.bytes) << c.text;
    }
    struct Digit {
        char c;
        int v;
    };
    // Characters that are no hex digit give 255.
    const Digit digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'f', 15}, {'g', 255}, {' ', 255}, {'\0', 255}, {':', 255}};
    for (const auto& d : digits) EXPECT_EQ(HexDigitValue(d.c), d.v) << d.c;
}

TEST(Network, MulticastAddresses)
{
    struct Case {
        const char* ip;
        bool multicast;
        const char* macDash;
        const char* macNone;
    };
    const Case cases[] = {
        {"224.0.0.1", true, "01-00-5E-00-00-01", "01005E000001"},
        {"239.255.255.255", true, "01-00-5E-7F-FF-FF", "01005E7FFFFF"},
        {"239.129.2.3", true, "01-00-5E-01-02-03", "01005E010203"},
        {"192.168.1.5", false, "00-00-00-00-00-00", "000000000000"},
        {"223.255.255.255", false, "00-00-00-00-00-00", "000000000000"},
        {"240.0.0.1", false, "00-00-00-00-00-00", "000000000000"},
        {"10.0.0.1", false, "00-00-00-00-00-00", "000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMulticastIP(Addr(c.ip)), c.multicast) << c.ip;
        EXPECT_EQ(MulticastMAC(Addr(c.ip), '-'), c.macDash) << c.ip;
        // '\0' as separator gives twelve digits with nothing between them.
        EXPECT_EQ(MulticastMAC(Addr(c.ip), '\0'), c.macNone) << c.ip;
        EXPECT_EQ(MulticastMACOfText(c.ip), c.macDash) << c.ip;
    }
    EXPECT_EQ(MulticastMAC(Addr("239.1.2.3"), ':'), "01:00:5E:01:02:03");
    // A text that does not parse gives the zero MAC.
    EXPECT_EQ(MulticastMACOfText("239.1.2"), "00-00-00-00-00-00");
}

TEST(Network, AddressTexts)
{
    // The value is read most significant byte first: 0xC0A80105 is 192.168.1.5. BytesToIPText
    // needs exactly four bytes and FormatMAC six, otherwise they give the zero text.
    EXPECT_EQ(DWordToIPText(0xC0A80105u), "192.168.1.5");
    EXPECT_EQ(DWordToIPText(0), "0.0.0.0");
    EXPECT_EQ(BytesToIPText(std::string("\x0A\x00\x00\xFF", 4)), "10.0.0.255");
    EXPECT_EQ(BytesToIPText(std::string("\x0A\x00\x00", 3)), "0.0.0.0");
    EXPECT_EQ(BytesToIPText(std::string("\x0A\x00\x00\x01\x02", 5)), "0.0.0.0");
    const std::string mac("\x00\x1a\x2b\xfc\x4d\x5e", 6);
    EXPECT_EQ(FormatMAC(mac, '-'), "00-1A-2B-FC-4D-5E");
    EXPECT_EQ(FormatMAC(mac, ':'), "00:1A:2B:FC:4D:5E");
    EXPECT_EQ(FormatMAC(mac, '\0'), "001A2BFC4D5E");
    EXPECT_EQ(FormatMAC(mac.substr(0, 5), ':'), "00-00-00-00-00-00");
}

TEST(Network, ErrorTexts)
{
    // Known codes get fixed texts and other codes are described with strerror. IpHlpCodeOfErrno
    // maps EINVAL and EOPNOTSUPP to library codes and passes other errno values through.
    EXPECT_EQ(IpHlpErrorText("GetAdaptersInfo", IPHLP_NOT_SUPPORTED),
              "Function GetAdaptersInfo is not supported by the operating system.");
    EXPECT_EQ(IpHlpErrorText("GetAdaptersInfo", IPHLP_INVALID_PARAMETER), "Function GetAdaptersInfo. Invalid parameter");
    EXPECT_EQ(IpHlpErrorText("GetAdaptersInfo", IPHLP_NO_DATA),
              "Function GetAdaptersInfo. No adapter information exists for the local computer.");
    EXPECT_NE(IpHlpErrorText("SetIpNetEntry", EPERM).find(std::strerror(EPERM)), std::string::npos);
    EXPECT_EQ(IpHlpCodeOfErrno(EINVAL), IPHLP_INVALID_PARAMETER);
    EXPECT_EQ(IpHlpCodeOfErrno(EOPNOTSUPP), IPHLP_NOT_SUPPORTED);
    EXPECT_EQ(IpHlpCodeOfErrno(EPERM), EPERM);
    try {
        // The thrown EIpHlpError carries the same text IpHlpErrorText builds.
        RaiseIpHlpError("GetAdaptersInfo", IPHLP_NO_DATA);
        ADD_FAILURE() << "no exception";
    } catch (const EIpHlpError& e) {
        EXPECT_EQ(std::string(e.what()), IpHlpErrorText("GetAdaptersInfo", IPHLP_NO_DATA));
    }
}

// ---- This machine, read only

TEST(Network, ReadsTheMachinesTablesWithoutTouchingThem)
{
    // A text that is already an address comes back as given.
    EXPECT_EQ(GetLocalIP("127.0.0.3"), "127.0.0.3");
    const auto table = GetIPAddrTable();
    ASSERT_TRUE(table.has_value());
    bool loopback = false;
    // Rows must be sorted by address in host byte order, hence ntohl on both neighbours.
    for (size_t i = 0; i < table->size(); ++i) {
        const auto& r = (*table)[i];
        if (r.Addr == Addr("127.0.0.1")) {
            loopback = true;
            EXPECT_EQ(r.IfType, IF_TYPE_SOFTWARE_LOOPBACK);
            EXPECT_EQ(r.Mask, Addr("255.0.0.0"));
            EXPECT_EQ(r.BCastAddr, Addr("127.255.255.255"));
        }
        if (i > 0) {
            EXPECT_LE(ntohl((*table)[i - 1].Addr), ntohl(r.Addr));
        }
    }
    EXPECT_TRUE(loopback);
    // The loopback interface is no adapter.
    TIpMaskPairArr list;
    std::string err;
    // A negative count means no adapter, and the error text then says so; either way the loopback
    // address is no list entry.
    const int n = GetAdapterIPList(list, &err);
    if (n < 0) {
        EXPECT_EQ(err, IpHlpErrorText("GetAdaptersInfo", IPHLP_NO_DATA));
    } else {
        EXPECT_EQ(n, static_cast<int>(list.size()));
        for (const auto& e : list) EXPECT_NE(e.IP, "127.0.0.1");
    }
    // Neither loopback nor multicast addresses are resolved, and nothing is sent for them.
    EXPECT_EQ(GetMACOfIP("127.0.0.1", '-'), "00-00-00-00-00-00");
    EXPECT_EQ(GetMACOfIP("224.0.0.1", ':'), "00:00:00:00:00:00");
    EXPECT_EQ(GetMACOfIP("not an address", '\0'), "000000000000");
    EXPECT_EQ(GetSubnetMaskOf("127.0.0.1"), "0.0.0.0");
}

TEST(Network, FindEthernetIfIndexTakesTheFirstEthernetRow)
{
    // FindEthernetIfIndex returns the Index of the first row counted as Ethernet, or -1 when there
    // is none, including an empty table.
    TIpAddrTable t(3);
    t[0].IfType = IF_TYPE_SOFTWARE_LOOPBACK;
    t[0].Index = 1;
    t[1].IfType = IF_TYPE_OTHER;
    t[1].Index = 2;
    t[2].IfType = IF_TYPE_ETHERNET_CSMACD;
    t[2].Index = 7;
    EXPECT_EQ(FindEthernetIfIndex(t), 7);
    // Token ring also counts, and row 1 now comes first, so its index 2 wins over 7.
    t[1].IfType = IF_TYPE_ISO88025_TOKENRING;
    EXPECT_EQ(FindEthernetIfIndex(t), 2);
    EXPECT_EQ(FindEthernetIfIndex(TIpAddrTable{t[0]}), -1);
    EXPECT_EQ(FindEthernetIfIndex(TIpAddrTable{}), -1);
}

// ---- In namespaces of the test's own

TEST(NetworkNamespace, NoAdapterAtAll)
{
    // The lambda runs in a child of its own. A text starting with SKIP: skips the test; any other
    // text lists failures and is empty on success.
    RUN_CHILD_OR_SKIP([] {
        Checks c;
        TIpMaskPairArr list;
        std::string err;
        // A fresh namespace has only loopback, so there is no adapter: -1 and the no-data text.
        c.Eq(GetAdapterIPList(list, &err), -1, "adapter list without adapters");
        c.Eq(err, "Function GetAdaptersInfo. No adapter information exists for the local computer.", "error text");
        c.Eq(GetSubnetMaskOf("10.0.0.1"), "0.0.0.0", "mask");
        std::string addErr;
        c.True(!AddStaticARPEntry("10.1.1.1", "02-00-00-00-00-01", -1, &addErr), "add without Ethernet");
        c.True(!addErr.empty(), "add error text");
        // An empty IP asks for a flush, and -1 for every adapter; with none it fails.
        c.True(!DeleteARPEntry("", -1), "flush without adapters");
        const auto table = GetIPAddrTable();
        c.True(table.has_value(), "address table");
        if (table) c.Eq(FindEthernetIfIndex(*table), -1, "Ethernet index");
        return c.failures.str();
    });
}

TEST(NetworkNamespace, ArpLookupsAndStaticEntries)
{
    RUN_CHILD_OR_SKIP([] {
        TestNet net;
        const std::string why = net.Setup();
        if (!why.empty()) return "SKIP:" + why;
        Checks c;
        const std::string idx = std::to_string(net.ifIndex);

        TIpMaskPairArr list;
        c.Eq(GetAdapterIPList(list), 1, "one adapter address");
        if (list.size() == 1) {
            c.Eq(list[0].IP, "10.213.0.1", "adapter IP");
            c.Eq(list[0].Mask, "255.255.255.0", "adapter mask");
            c.Eq(list[0].AdapterIndex, net.ifIndex, "adapter index");
        }
        c.Eq(GetSubnetMaskOf("10.213.0.1"), "255.255.255.0", "own mask");
        // A mask is given only for an address the adapter owns, not for another in its subnet.
        c.Eq(GetSubnetMaskOf("10.213.0.9"), "0.0.0.0", "foreign mask");

        // Real ARP resolution of the peer, the own address, nobody, and an off-link address.
        c.Eq(GetMACOfIP("10.213.0.2", '-'), MacText(net.peerMac, '-'), "peer MAC");
        c.Eq(GetMACOfIP("10.213.0.1", ':'), MacText(net.ownMac, ':'), "own MAC");
        // .77 lies in the subnet but nobody answers for it, so the zero MAC comes back.
        c.Eq(GetMACOfIP("10.213.0.77", '-'), "00-00-00-00-00-00", "nobody answers");
        c.Eq(GetMACOfIP("10.213.0.255", '-'), "00-00-00-00-00-00", "subnet broadcast is not probed");
        c.Eq(GetMACOfIP("10.99.1.1", '\0'), "000000000000", "off-link address");

        // Static entries on the given interface and on the one found (-1).
        std::string err;
        c.True(AddStaticARPEntry("10.213.0.50", "02-AB-CD-EF-01-23", net.ifIndex, &err), "add static");
        // With -1 the function picks the interface; here it must land on qzv0, the only Ethernet
        // one.
        c.True(AddStaticARPEntry("10.213.0.51", "02-00-00-00-00-51", -1, &err), "add on the found interface");
        auto cache = ReadArpCache();
        const TArpCacheEntry* e = FindArp(cache, "10.213.0.50");
        c.True(e != nullptr, "static entry present");
        if (e) {
            c.Eq(FormatMAC(std::string(e->HwAddr.begin(), e->HwAddr.end()), '-'), "02-AB-CD-EF-01-23", "static MAC");
            // ATF_PERM marks a permanent, that is static, entry in the kernel ARP cache.
            c.True((e->Flags & ATF_PERM) != 0, "entry is static");
            c.Eq(e->Device, "qzv0", "entry device");
        }
        e = FindArp(cache, "10.213.0.51");
        c.True(e != nullptr && e->Device == "qzv0", "entry on the found interface");
        c.Eq(GetMACOfIP("10.213.0.50", '-'), "02-AB-CD-EF-01-23", "lookup of a static entry");

        // Invalid input changes nothing.
        c.True(!AddStaticARPEntry("10.213.0.52", "02-AB-CD-EF-01-2G", net.ifIndex), "bad MAC text");
        c.True(!AddStaticARPEntry("10.213.0.52", "02:AB:CD:EF:01:23", net.ifIndex), "MAC text with colons");
        c.True(!AddStaticARPEntry("10.213.0", "02-AB-CD-EF-01-23", net.ifIndex), "short IP");
        c.True(!AddStaticARPEntry("0.0.0.0", "02-AB-CD-EF-01-23", net.ifIndex), "zero IP");
        // -2 is below the -1 that asks for a found interface, and 9999 names no interface.
        c.True(!AddStaticARPEntry("10.213.0.52", "02-AB-CD-EF-01-23", -2), "negative interface");
        c.True(!AddStaticARPEntry("10.213.0.52", "02-AB-CD-EF-01-23", 9999), "unknown interface");
        // None of the refused calls may have left an entry behind.
        c.True(FindArp(ReadArpCache(), "10.213.0.52") == nullptr, "no entry from invalid input");
        c.True(!DeleteARPEntry("10.213.0", net.ifIndex), "delete with a short IP");

        // Deleting one entry, the same again, one over every adapter, and a flush.
        c.True(DeleteARPEntry("10.213.0.50", net.ifIndex), "delete");
        c.True(FindArp(ReadArpCache(), "10.213.0.50") == nullptr, "entry deleted");
        // Deleting the same entry again fails, so a missing entry is reported rather than ignored.
        c.True(!DeleteARPEntry("10.213.0.50", net.ifIndex), "delete of a missing entry");
        c.True(DeleteARPEntry("10.213.0.51", -1), "delete over every adapter");
        c.True(FindArp(ReadArpCache(), "10.213.0.51") == nullptr, "entry deleted everywhere");
        c.True(AddStaticARPEntry("10.213.0.60", "02-00-00-00-00-60", net.ifIndex), "add for flush");
        // An empty IP flushes every entry on the interface, checked by counting those left on
        // qzv0.
        c.True(DeleteARPEntry("", net.ifIndex), "flush");
        int left = 0;
        for (const auto& x : ReadArpCache())
            if (x.Device == "qzv0") ++left;
        c.Eq(left, 0, "entries left after the flush");

        // Without the right to administer the network: clean failures with the system's reason.
        c.True(AddStaticARPEntry("10.213.0.70", "02-00-00-00-00-70", net.ifIndex), "add before dropping");
        // After DropNetAdmin the ARP table cannot be changed; the entry added just before must
        // survive the refused delete.
        if (!DropNetAdmin()) return c.failures.str() + "cannot drop CAP_NET_ADMIN\n";
        err.clear();
        c.True(!AddStaticARPEntry("10.213.0.71", "02-00-00-00-00-71", net.ifIndex, &err), "add without privilege");
        // The error text names the platform function and describes EPERM.
        c.Eq(err, IpHlpErrorText("SetIpNetEntry", EPERM), "add error text");
        err.clear();
        c.True(!DeleteARPEntry("10.213.0.70", net.ifIndex, &err), "delete without privilege");
        c.Eq(err, IpHlpErrorText("DeleteIpNetEntry", EPERM), "delete error text");
        c.True(!DeleteARPEntry("", -1, &err), "flush without privilege");
        c.True(FindArp(ReadArpCache(), "10.213.0.70") != nullptr, "entry kept");
        c.True(FindArp(ReadArpCache(), "10.213.0.71") == nullptr, "nothing added");
        return c.failures.str();
    });
}

TEST(NetworkNamespace, OwnAddressIsTheAdaptersWhenTheNameGivesLoopback)
{
    // This computer's address is what its own name resolves to, unless that is a loopback address (as
    // many systems map their own name): then it is the first adapter address, and 127.0.0.1 only when
    // no adapter has an address. The hosts file and the host name are our own in the child.
    struct Case {
        const char* Name;
        const char* Hosts; // hosts file line for the name "qzhost" ("" : none)
        const char* HostName;
        bool Adapter;      // with the veth pair (10.213.0.1)
        const char* Own;
    };
    const Case cases[] = {
        {"name gives loopback, no adapter", "127.0.1.1 qzhost", "qzhost", false, "127.0.0.1"},
        {"name gives loopback, adapter", "127.0.1.1 qzhost", "qzhost", true, "10.213.0.1"},
        {"localhost, adapter", "", "localhost", true, "10.213.0.1"},
        {"name gives an address of its own", "10.213.0.9 qzhost", "qzhost", true, "10.213.0.9"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.Name);
        RUN_CHILD_OR_SKIP([&cs]() -> std::string {
            // New UTS and mount namespaces let the child set its own host name and bind its own
            // hosts file without touching the machine's.
            if (::unshare(CLONE_NEWUTS | CLONE_NEWNS) != 0) return "SKIP:cannot enter UTS and mount namespaces";
            // Mounts are made private first, so the bind mount below stays inside the child's
            // mount namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "SKIP:cannot make mounts private";
            // A per-process directory name keeps parallel runs apart.
            const std::string dir = "/tmp/qz_hosts_" + std::to_string(::getpid());
            ::mkdir(dir.c_str(), 0700);
            const std::string hosts = dir + "/hosts";
            const int fd = ::open(hosts.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) return "SKIP:cannot write a hosts file";
            const std::string text = std::string("127.0.0.1 localhost\n") + cs.Hosts + "\n";
            const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            // The bind mount keeps the file's content reachable, so the source file and its
            // directory are removed right after.
            const bool mounted = written && ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
            ::unlink(hosts.c_str());
            ::rmdir(dir.c_str());
            if (!mounted) return "SKIP:cannot replace the hosts file";
            if (::sethostname(cs.HostName, std::strlen(cs.HostName)) != 0) return "SKIP:cannot set the host name";
            // The expected address is the hosts line up to its first blank. If the resolver gives
            // something else, it ignores the file and the case is skipped rather than failed.
            if (*cs.Hosts && GetLocalIP("qzhost") != std::string(cs.Hosts).substr(0, std::string(cs.Hosts).find(' ')))
                return "SKIP:the resolver does not read the hosts file";
            TestNet net;
            // Only cases with an adapter build the veth pair, since the expected own address
            // depends on it.
            if (cs.Adapter) {
                const std::string why = net.Setup();
                if (!why.empty()) return "SKIP:" + why;
            }
            Checks c;
            c.Eq(GetLocalIP(""), std::string(cs.Own), "own address");
            c.Eq(GetLocalIP("localhost"), "127.0.0.1", "a name given is resolved as it is");
            // An empty IP asks for the own MAC, checked only where the own address is the
            // adapter's.
            if (cs.Adapter && std::string(cs.Own) == "10.213.0.1")
                c.Eq(GetMACOfIP("", '-'), MacText(net.ownMac, '-'), "own MAC");
            return c.failures.str();
        });
    }
}
