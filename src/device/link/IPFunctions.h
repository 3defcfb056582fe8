#pragma once
// The computer's own network configuration: adapters with their IPv4 addresses, the ARP cache, the
// ARP request of one address and the errors of these calls.
//
// Errors are returned as codes with a text (IpHlpErrorText); EIpHlpError and RaiseIpHlpError are there
// for callers that want the exception, the routines themselves never throw.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class EIpHlpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Error codes of these calls. 0 is success; the three named codes have texts of their own, any other
// value is an operating-system error number (errno).
constexpr int IPHLP_NO_ERROR = 0;
constexpr int IPHLP_NOT_SUPPORTED = 50;
constexpr int IPHLP_INVALID_PARAMETER = 87;
constexpr int IPHLP_NO_DATA = 232;

// "Function %s is not supported by the operating system." and the other texts, formatted with the
// function name; for any other code the operating system's error text.
std::string IpHlpErrorText(const std::string& functionName, int code);
[[noreturn]] void RaiseIpHlpError(const std::string& functionName, int code);
// Maps an errno value of a failed call onto the codes above (or keeps it as an OS error).
int IpHlpCodeOfErrno(int err);

// Interface types as the adapter tables name them.
constexpr int IF_TYPE_OTHER = 1;
constexpr int IF_TYPE_ETHERNET_CSMACD = 6;
constexpr int IF_TYPE_ISO88025_TOKENRING = 9;
constexpr int IF_TYPE_SOFTWARE_LOOPBACK = 24;

struct TAdapterAddress {
    uint32_t Addr = 0; // network byte order (first octet in the lowest byte)
    uint32_t Mask = 0; // network byte order
};

// One network interface of the computer.
struct TAdapterInfo {
    std::string Name;
    int Index = 0;
    int Type = IF_TYPE_OTHER;
    unsigned Flags = 0; // IFF_* flags
    std::vector<uint8_t> HwAddr;
    std::vector<TAdapterAddress> Addresses; // IPv4 addresses in the order the system lists them
};

// The computer's interfaces ordered by interface index. Without includeLoopback the loopback interfaces
// are left out and an empty result is the error IPHLP_NO_DATA ("no adapter information"). Returns 0 or
// an error code.
int GetAdaptersInfoBuf(std::vector<TAdapterInfo>& adapters, bool includeLoopback = false);

// The MAC address of an IPv4 address (network byte order): the computer's own address gives its
// interface's address; a neighbour on one of the computer's subnets is looked up in the ARP cache, and
// when it is not there one datagram to its discard port makes the system resolve it, waited for at most
// timeoutMs. Addresses outside the computer's subnets, broadcast and multicast addresses are never
// probed. On success the bytes go to mac, physAddrLen receives 6 and the result is 0; otherwise
// physAddrLen is 0 and the result an error code. srcAddr is not used (the system picks the source).
int SendARPRequest(uint32_t destAddr, uint32_t srcAddr, std::array<uint8_t, 6>& mac, uint32_t& physAddrLen,
                   int timeoutMs = 1000);

// One line of the system's ARP cache.
struct TArpCacheEntry {
    uint32_t Addr = 0; // network byte order
    std::array<uint8_t, 6> HwAddr{};
    unsigned Flags = 0; // ATF_* flags (ATF_COM: complete, ATF_PERM: static)
    std::string Device;
};
// The ARP cache (empty when it cannot be read).
std::vector<TArpCacheEntry> ReadArpCache();
