/*
 * Sends ICMP echo requests and waits for the matching reply, to tell whether an IPv4 address
 * answers; it also holds host-order address helpers and the rules for addresses a scan skips.
 * TIcmpEchoClient opens its socket lazily in Ping: a raw socket, or an ICMP datagram socket when
 * the raw one cannot be had. Across pings it keeps the identifier and sequence number that replies
 * are matched on. CheckAddressFree repeats Ping and turns the outcomes into an address state. Ping
 * takes network-order addresses, while CountRange, ParseHostOrder, HostOrderText and the scan
 * rules work in host order.
 */
#include "IcmpEcho.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;

std::string ErrnoText(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

} // namespace

// The Internet checksum: it adds big-endian 16-bit words, adds a trailing odd byte as a high byte,
// folds the carries and complements the sum. Example: 0x0800 + 0x1234 = 0x1A34, giving 0xE5CB.
uint16_t IcmpChecksum(const uint8_t* data, size_t len)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (len & 1) sum += static_cast<uint32_t>(data[len - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

TIcmpEchoClient::TIcmpEchoClient()
{
    // A random identifier and starting sequence make a reply meant for another pinger unlikely to
    // match.
    std::random_device rd;
    m_id = static_cast<uint16_t>(rd());
    m_seq = static_cast<uint16_t>(rd());
}

TIcmpEchoClient::~TIcmpEchoClient() { Close(); }

void TIcmpEchoClient::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_kind = TKind::None;
}

bool TIcmpEchoClient::Open()
{
    if (m_fd >= 0) return true;
    // Opening a raw ICMP socket can fail without the needed privilege, hence the datagram
    // fallback.
    int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        m_kind = TKind::Raw;
    } else {
        const int rawErr = errno;
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0) {
            m_error = ErrnoText("raw ICMP socket", rawErr) + "; " + ErrnoText("ICMP datagram socket", errno);
            return false;
        }
        m_kind = TKind::Datagram;
        // The kernel puts the socket's port into the identifier field: bind to learn it.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        socklen_t len = sizeof local;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
            m_error = ErrnoText("ICMP datagram socket", errno);
            ::close(fd);
            m_kind = TKind::None;
            return false;
        }
        m_id = ntohs(local.sin_port);
    }
    m_fd = fd;
    m_error.clear();
    return true;
}

TIcmpEchoClient::TResult TIcmpEchoClient::Ping(uint32_t dest, int timeoutMs)
{
    if (!Open()) return TResult::Error;
    // A fresh sequence number for each ping; it wraps from 65535 to 0.
    const uint16_t seq = ++m_seq;
    std::vector<uint8_t> packet(8 + PayloadSize);
    packet[0] = kEchoRequest;
    packet[4] = static_cast<uint8_t>(m_id >> 8);
    packet[5] = static_cast<uint8_t>(m_id);
    packet[6] = static_cast<uint8_t>(seq >> 8);
    packet[7] = static_cast<uint8_t>(seq);
    for (int i = 0; i < PayloadSize; ++i) packet[8 + static_cast<size_t>(i)] = static_cast<uint8_t>('A' + i % 26);
    // Computed while bytes 2-3 are still zero, as the checksum requires.
    const uint16_t sum = IcmpChecksum(packet.data(), packet.size());
    packet[2] = static_cast<uint8_t>(sum >> 8);
    packet[3] = static_cast<uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = dest;
    if (::sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(packet.size())) {
        m_error = ErrnoText("echo request", errno);
        return TResult::Error;
    }
    ++m_sent;

    // The deadline is fixed once, so packets that do not match do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> buf(65536);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return TResult::NoReply;
        pollfd p{m_fd, POLLIN, 0};
        const int pr = ::poll(&p, 1, static_cast<int>(left));
        if (pr < 0 && errno == EINTR) continue;
        if (pr <= 0) return TResult::NoReply;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) continue;
        size_t off = 0;
        if (m_kind == TKind::Raw) {
            if (n < 20) continue;
            // A raw socket also delivers the IP header, whose length is the low nibble times 4:
            // 0x45 gives 20.
            off = static_cast<size_t>(buf[0] & 0x0F) * 4;
        }
        // A reply counts only if it comes from dest; replies to earlier pings carry an older
        // sequence number and are skipped below.
        if (static_cast<size_t>(n) < off + 8 || from.sin_addr.s_addr != dest) continue;
        const uint8_t* icmp = buf.data() + off;
        const uint16_t id = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
        const uint16_t rseq = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
        if (icmp[0] == kEchoReply && id == m_id && rseq == seq) return TResult::Reply;
    }
}

// The first reply makes the address InUse and an error returns Error with its text. If every
// request goes unanswered the result is Free. With requests <= 0 nothing is sent and the result is
// Error. afterEach also runs after the last ping.
TAddressState CheckAddressFree(TIcmpEchoClient& client, uint32_t dest, int timeoutMs, int requests,
                               const std::function<void()>& afterEach, std::string* error)
{
    bool sent = false;
    for (int i = 0; i < requests; ++i) {
        const auto r = client.Ping(dest, timeoutMs);
        if (afterEach) afterEach();
        if (r == TIcmpEchoClient::TResult::Reply) return TAddressState::InUse;
        if (r == TIcmpEchoClient::TResult::Error) {
            if (error) *error = client.Error();
            return TAddressState::Error;
        }
        sent = true;
    }
    if (!sent && error) *error = "no echo request";
    return sent ? TAddressState::Free : TAddressState::Error;
}

// An inclusive count in host order: 10.0.0.1..10.0.0.254 gives 254 and a reversed range gives 0.
// The 64-bit result holds 4294967296 for the full range.
uint64_t CountRange(uint32_t from, uint32_t to) { return to < from ? 0 : static_cast<uint64_t>(to) - from + 1; }

bool ParseHostOrder(const std::string& text, uint32_t& addr)
{
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    // Stored in host order, so +1 steps to the next address.
    addr = ntohl(a.s_addr);
    return true;
}

std::string HostOrderText(uint32_t addr)
{
    in_addr a{};
    a.s_addr = htonl(addr);
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

namespace {
// Networks with a mask of 0, or with two addresses or fewer, exclude nothing.
bool IsNetOrBroadcastOf(uint32_t addr, const std::vector<TIPNetworkCalc>& networks)
{
    for (const auto& n : networks)
        if (n.Mask != 0 && n.NumberOfAddresses() > 2 && (addr == n.Network() || addr == n.Broadcast())) return true;
    return false;
}
} // namespace

bool IsScanTarget(uint32_t addr, const std::vector<TIPNetworkCalc>& networks)
{
    return addr < 0xE0000000u && addr != 0 && !IsNetOrBroadcastOf(addr, networks);
}

std::string UnassignableReason(uint32_t addr, const std::vector<TIPNetworkCalc>& networks)
{
    // The checks run in order and the first match gives the reason; an empty string means the
    // address can be assigned.
    if (addr == 0) return "unspecified address";
    if ((addr >> 24) == 127) return "loopback address";
    if (addr == 0xFFFFFFFFu) return "broadcast address";
    if (addr >= 0xE0000000u) return "multicast or reserved address";
    if (IsNetOrBroadcastOf(addr, networks)) return "network or broadcast address of a local network";
    return std::string();
}
