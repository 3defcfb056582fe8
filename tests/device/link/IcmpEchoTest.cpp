// Our ICMP echo client and the address checks and calculator of the address and scan dialogs.
#include "IcmpEcho.h"
#include "NetNsSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>

namespace {

uint32_t Net(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

uint32_t Host(const char* dotted)
{
    uint32_t a = 0;
    EXPECT_TRUE(ParseHostOrder(dotted, a)) << dotted;
    return a;
}

} // namespace

TEST(IcmpEcho, ChecksumOfAKnownHeader)
{
    // Echo request, id 1, sequence 1, no payload: sum 0x0802 -> checksum 0xF7FD.
    const uint8_t h[8] = {8, 0, 0, 0, 0, 1, 0, 1};
    EXPECT_EQ(IcmpChecksum(h, sizeof h), 0xF7FD);
    const uint8_t odd[3] = {0xFF, 0xFF, 0x01};
    EXPECT_EQ(IcmpChecksum(odd, sizeof odd), static_cast<uint16_t>(~0x0100));
}

TEST(IcmpEcho, LoopbackAnswersAndCountsAsInUse)
{
    TIcmpEchoClient client;
    if (!client.Open()) GTEST_SKIP() << "no ICMP socket here: " << client.Error();
    EXPECT_EQ(client.Ping(Net("127.0.0.1"), 1000), TIcmpEchoClient::TResult::Reply);
    int pumps = 0;
    EXPECT_EQ(CheckAddressFree(client, Net("127.0.0.1"), 1000, 4, [&] { ++pumps; }), TAddressState::InUse);
    EXPECT_EQ(pumps, 1); // stops at the first reply
}

// In a fresh namespace with lo down nothing can be sent: an error with its reason, never "free".
TEST(IcmpEcho, UnsendableRequestIsAnErrorNotFree)
{
    int code = -1;
    const std::string why = RunChild(
        [] {
            if (::unshare(CLONE_NEWNET) != 0) return int(kChildSkip);
            TIcmpEchoClient client;
            if (!client.Open()) return 20;
            std::string error;
            const auto state = CheckAddressFree(client, Net("10.9.9.9"), 100, 4, nullptr, &error);
            if (state != TAddressState::Error) return 21;
            if (error.find("echo request") == std::string::npos) return 22;
            return client.Sent() == 0 ? int(kChildOk) : 23;
        },
        code);
    ASSERT_EQ(why, "");
    if (code == kChildSkip) GTEST_SKIP() << "network namespaces are not permitted here";
    EXPECT_EQ(code, kChildOk);
}

// A reachable address that nobody answers is free after the four requests; replies of other
// identifiers (our own requests seen by a raw socket on lo) never count.
TEST(IcmpEcho, SilentAddressIsFreeAfterAllRequests)
{
    int code = -1;
    const std::string why = RunChild(
        [] {
            if (!EnterBroadcastNamespace()) return int(kChildSkip);
            // Echo replies switched off: 127.0.0.1 receives the requests and answers none.
            const int fd = ::open("/proc/sys/net/ipv4/icmp_echo_ignore_all", O_WRONLY);
            if (fd < 0 || ::write(fd, "1", 1) != 1) return int(kChildSkip);
            ::close(fd);
            TIcmpEchoClient client;
            if (!client.Open()) return 30;
            int pumps = 0;
            const auto state = CheckAddressFree(client, Net("127.0.0.1"), 100, 4, [&] { ++pumps; });
            if (state != TAddressState::Free) return 31;
            return pumps == 4 && client.Sent() == 4 ? int(kChildOk) : 32;
        },
        code);
    ASSERT_EQ(why, "");
    if (code == kChildSkip) GTEST_SKIP() << "network namespaces (or their sysctls) are not permitted here";
    EXPECT_EQ(code, kChildOk);
}

TEST(IPNetworkCalc, TableOfNetworks)
{
    struct Case {
        const char *Addr, *Mask, *Network, *Broadcast;
        uint64_t Hosts;
    } cases[] = {
        {"192.168.1.17", "255.255.255.0", "192.168.1.0", "192.168.1.255", 254},
        {"192.168.1.17", "255.255.255.255", "192.168.1.17", "192.168.1.17", 0},
        {"10.213.0.7", "255.255.255.248", "10.213.0.0", "10.213.0.7", 6},
        {"10.213.0.1", "255.255.255.224", "10.213.0.0", "10.213.0.31", 30},
        // The unknown mask: the whole address space, counted without overflow.
        {"192.168.1.17", "0.0.0.0", "0.0.0.0", "255.255.255.255", 4294967294ull},
    };
    for (const auto& c : cases) {
        const TIPNetworkCalc n{Host(c.Addr), Host(c.Mask)};
        EXPECT_EQ(HostOrderText(n.Network()), c.Network) << c.Addr << "/" << c.Mask;
        EXPECT_EQ(HostOrderText(n.Broadcast()), c.Broadcast) << c.Addr << "/" << c.Mask;
        EXPECT_EQ(n.Hosts(), c.Hosts) << c.Addr << "/" << c.Mask;
    }
    EXPECT_EQ((TIPNetworkCalc{0, 0}.NumberOfAddresses()), 1ull << 32);
    EXPECT_EQ(CountRange(Host("0.0.0.0"), Host("255.255.255.255")), 1ull << 32);
    EXPECT_EQ(CountRange(Host("127.0.0.9"), Host("127.0.0.1")), 0u);
    EXPECT_EQ(CountRange(Host("127.0.0.1"), Host("127.0.0.9")), 9u);
}

TEST(IPNetworkCalc, ScanTargetsAndAssignableAddresses)
{
    const std::vector<TIPNetworkCalc> nets{{Host("192.168.1.17"), Host("255.255.255.0")}};
    EXPECT_TRUE(IsScanTarget(Host("192.168.1.1"), nets));
    EXPECT_TRUE(IsScanTarget(Host("10.0.0.255"), nets)); // not a local network's broadcast
    for (const char* a : {"192.168.1.0", "192.168.1.255", "224.0.0.1", "239.255.255.250", "255.255.255.255", "0.0.0.0"})
        EXPECT_FALSE(IsScanTarget(Host(a), nets)) << a;

    EXPECT_EQ(UnassignableReason(Host("192.168.1.20"), nets), "");
    EXPECT_EQ(UnassignableReason(Host("192.168.77.5"), nets), "");
    for (const char* a : {"0.0.0.0", "127.0.0.1", "127.1.2.3", "224.0.0.1", "255.255.255.255", "192.168.1.0", "192.168.1.255"})
        EXPECT_NE(UnassignableReason(Host(a), nets), "") << a;
}
