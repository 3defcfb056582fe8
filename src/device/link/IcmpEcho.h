#pragma once
// ICMP echo requests of our own (IPv4) and the address checks of the address dialogs built on them.
//
// TIcmpEchoClient opens a raw ICMP socket when the process may (CAP_NET_RAW), else an ICMP datagram
// socket (the kernel's unprivileged ping, allowed by net.ipv4.ping_group_range). A request carries a
// 1024-byte payload; a reply counts only when it is an echo reply from the destination with our
// identifier and the request's sequence number. Failing to open the socket or to send is an error with
// its reason - never "no answer".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TIcmpEchoClient {
public:
    enum class TKind { None, Raw, Datagram };
    enum class TResult { Reply, NoReply, Error };

    TIcmpEchoClient();
    ~TIcmpEchoClient();
    TIcmpEchoClient(const TIcmpEchoClient&) = delete;
    TIcmpEchoClient& operator=(const TIcmpEchoClient&) = delete;

    static constexpr int PayloadSize = 1024;

    // Opens the socket (done by Ping when needed). False with the reason in Error().
    bool Open();
    void Close();
    TKind Kind() const { return m_kind; }
    // One echo request to dest (network byte order), waiting at most timeoutMs for its reply.
    TResult Ping(uint32_t dest, int timeoutMs);
    const std::string& Error() const { return m_error; }
    uint16_t Identifier() const { return m_id; }
    // Requests that went out since creation.
    int Sent() const { return m_sent; }

private:
    int m_fd = -1;
    TKind m_kind = TKind::None;
    uint16_t m_id = 0;
    uint16_t m_seq = 0;
    int m_sent = 0;
    std::string m_error;
};

// The internet checksum (one's complement sum of 16-bit words).
uint16_t IcmpChecksum(const uint8_t* data, size_t len);

enum class TAddressState { Free, InUse, Error };

// Up to `requests` echo requests to dest (network byte order), with afterEach run after each one (the
// window messages); stops at the first reply. Free only when at least one request went out and none was
// answered; a request that cannot be sent is an Error (error receives the reason).
TAddressState CheckAddressFree(TIcmpEchoClient& client, uint32_t dest, int timeoutMs, int requests,
                               const std::function<void()>& afterEach, std::string* error = nullptr);

// An IPv4 network as the calculator of the scan and assignment dialogs sees it (host byte order values;
// counts in 64 bits, so the whole address space of mask 0.0.0.0 is 2^32 and not 0).
struct TIPNetworkCalc {
    uint32_t Address = 0;
    uint32_t Mask = 0;
    uint32_t Network() const { return Address & Mask; }
    uint64_t NumberOfAddresses() const { return static_cast<uint64_t>(~Mask) + 1; }
    uint32_t Broadcast() const { return static_cast<uint32_t>(Network() + NumberOfAddresses() - 1); }
    // Addresses minus network and broadcast address, 0 for a network of one address.
    uint64_t Hosts() const { return NumberOfAddresses() > 1 ? NumberOfAddresses() - 2 : 0; }
    bool Contains(uint32_t a) const { return (a & Mask) == Network(); }
};

// The largest number of addresses a range scan probes (a /16 network's hosts).
constexpr uint64_t kMaxScanAddresses = 65534;

// To - From + 1 (host byte order), 0 when To is below From.
uint64_t CountRange(uint32_t from, uint32_t to);
// Host byte order of a dotted text; false for anything that is no address.
bool ParseHostOrder(const std::string& text, uint32_t& addr);
std::string HostOrderText(uint32_t addr);

// Whether a scan probes addr (host byte order): never multicast or reserved addresses (224.0.0.0 and
// above, the limited broadcast included) and never the network or broadcast address of a local network
// in `networks`.
bool IsScanTarget(uint32_t addr, const std::vector<TIPNetworkCalc>& networks);

// Why addr cannot be given to a device ("" when it can): 0.0.0.0, loopback, multicast and reserved,
// 255.255.255.255, and the network or broadcast address of a local network.
std::string UnassignableReason(uint32_t addr, const std::vector<TIPNetworkCalc>& networks);
