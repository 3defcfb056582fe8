/*
 * Reads the computer's network setup from the interface list (getifaddrs) and the kernel's ARP
 * table, and finds the MAC address of an IPv4 address. GetAdaptersInfoBuf merges the several
 * interface-list entries of one interface into a single record. SendARPRequest uses those records
 * to decide whether the address is the computer's own or lies on one of its subnets. It then looks
 * the address up with ReadArpCache, and if needed sends one datagram and polls the cache until a
 * deadline. Failures become codes through IpHlpCodeOfErrno, which IpHlpErrorText turns into text.
 */
#include "IPFunctions.h"

#include "DelphiFormat.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

std::string IpHlpErrorText(const std::string& functionName, int code)
{
    switch (code) {
    case IPHLP_NOT_SUPPORTED: return DFormat("Function %s is not supported by the operating system.", functionName);
    case IPHLP_INVALID_PARAMETER: return DFormat("Function %s. Invalid parameter", functionName);
    case IPHLP_NO_DATA:
        return DFormat("Function %s. No adapter information exists for the local computer.", functionName);
    // Any code without a text of its own, 0 included, is passed to strerror as an errno value.
    default: return DFormat("System Error. Code: %d.\n%s", code, std::string(std::strerror(code)));
    }
}

void RaiseIpHlpError(const std::string& functionName, int code)
{
    throw EIpHlpError(IpHlpErrorText(functionName, code));
}

// The four "not supported" errno values all become 50 and EINVAL becomes 87; any other value
// passes through unchanged and is read later as an OS error.
int IpHlpCodeOfErrno(int err)
{
    switch (err) {
    case ENOSYS:
    case EOPNOTSUPP:
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT: return IPHLP_NOT_SUPPORTED;
    case EINVAL: return IPHLP_INVALID_PARAMETER;
    case 0: return IPHLP_NO_ERROR;
    default: return err;
    }
}

namespace {

int IfTypeOfHwType(unsigned short hatype)
{
    switch (hatype) {
    case ARPHRD_ETHER: return IF_TYPE_ETHERNET_CSMACD;
    case ARPHRD_IEEE802_TR: return IF_TYPE_ISO88025_TOKENRING;
    case ARPHRD_LOOPBACK: return IF_TYPE_SOFTWARE_LOOPBACK;
    default: return IF_TYPE_OTHER;
    }
}

} // namespace

int GetAdaptersInfoBuf(std::vector<TAdapterInfo>& adapters, bool includeLoopback)
{
    adapters.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return IpHlpCodeOfErrno(errno);
    // Keyed by interface index, so the output is ordered by index and the link-layer entry and
    // each IPv4 entry of one interface fill the same record.
    std::map<int, TAdapterInfo> byIndex;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        const int index = static_cast<int>(::if_nametoindex(a->ifa_name));
        // if_nametoindex gives 0 for a name it does not know; such entries are skipped.
        if (index <= 0) continue;
        TAdapterInfo& info = byIndex[index];
        info.Name = a->ifa_name;
        info.Index = index;
        info.Flags = a->ifa_flags;
        // An entry without an address still records the interface's name, index and flags, which
        // were set above.
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            info.Type = IfTypeOfHwType(ll->sll_hatype);
            // The length is clamped to the 8-byte sll_addr array; an Ethernet interface yields 6
            // bytes.
            const size_t n = std::min<size_t>(ll->sll_halen, sizeof ll->sll_addr);
            info.HwAddr.assign(ll->sll_addr, ll->sll_addr + n);
        } else if (a->ifa_addr->sa_family == AF_INET) {
            TAdapterAddress aa;
            aa.Addr = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
            // A missing or non-IPv4 netmask leaves Mask at 0, which SendARPRequest treats as no
            // subnet.
            if (a->ifa_netmask && a->ifa_netmask->sa_family == AF_INET)
                aa.Mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr;
            info.Addresses.push_back(aa);
        }
    }
    ::freeifaddrs(list);
    for (auto& [index, info] : byIndex) {
        // IFF_LOOPBACK wins over the hardware type, so a loopback interface is recognised even
        // without a link-layer entry.
        if (info.Flags & IFF_LOOPBACK) info.Type = IF_TYPE_SOFTWARE_LOOPBACK;
        if (!includeLoopback && info.Type == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        adapters.push_back(std::move(info));
    }
    // With includeLoopback, an empty list counts as success.
    if (adapters.empty() && !includeLoopback) return IPHLP_NO_DATA;
    return IPHLP_NO_ERROR;
}

std::vector<TArpCacheEntry> ReadArpCache()
{
    std::vector<TArpCacheEntry> out;
    std::ifstream f("/proc/net/arp");
    if (!f) return out;
    std::string line;
    std::getline(f, line); // header
    // The cache of a busy router holds a few thousand lines; more are not read.
    for (int n = 0; n < 65536 && std::getline(f, line); ++n) {
        std::istringstream ls(line);
        std::string ip, hwType, flags, hw, mask, dev;
        // The columns are: IP address, hardware type, flags (hex), hardware address, mask and
        // device. Lines with fewer fields are skipped.
        if (!(ls >> ip >> hwType >> flags >> hw >> mask >> dev)) continue;
        TArpCacheEntry e;
        in_addr a{};
        if (::inet_pton(AF_INET, ip.c_str(), &a) != 1) continue;
        e.Addr = a.s_addr;
        // The flags column is hex text: "0x2" gives 2, which is ATF_COM.
        e.Flags = static_cast<unsigned>(std::strtoul(flags.c_str(), nullptr, 16));
        unsigned b[6];
        if (std::sscanf(hw.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
            continue;
        for (int i = 0; i < 6; ++i) e.HwAddr[static_cast<size_t>(i)] = static_cast<uint8_t>(b[i]);
        e.Device = dev;
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

// Reads the whole cache on each call. Only complete entries (ATF_COM) count, so an address still
// being resolved is not returned.
bool FindCompleteEntry(uint32_t addr, std::array<uint8_t, 6>& mac)
{
    for (const auto& e : ReadArpCache()) {
        if (e.Addr == addr && (e.Flags & ATF_COM)) {
            mac = e.HwAddr;
            return true;
        }
    }
    return false;
}

bool IsMulticastOrBroadcast(uint32_t addrNet)
{
    const uint32_t h = ntohl(addrNet);
    return (h >> 28) == 0xE || h == 0xFFFFFFFFu || h == 0;
}

} // namespace

int SendARPRequest(uint32_t destAddr, uint32_t /*srcAddr*/, std::array<uint8_t, 6>& mac, uint32_t& physAddrLen,
                   int timeoutMs)
{
    // Cleared first, so every failure path leaves it at 0.
    physAddrLen = 0;
    if (IsMulticastOrBroadcast(destAddr)) return IPHLP_INVALID_PARAMETER;
    std::vector<TAdapterInfo> adapters;
    // Loopback interfaces are included so that the computer's own loopback address is caught below
    // and refused.
    const int rc = GetAdaptersInfoBuf(adapters, true);
    if (rc != IPHLP_NO_ERROR) return rc;

    // The computer's own address, and whether the address lies on one of its subnets.
    const TAdapterInfo* onLink = nullptr;
    for (const auto& ad : adapters) {
        for (const auto& a : ad.Addresses) {
            if (a.Addr == destAddr) {
                if (ad.HwAddr.size() != 6 || ad.Type == IF_TYPE_SOFTWARE_LOOPBACK) return EHOSTUNREACH;
                std::copy(ad.HwAddr.begin(), ad.HwAddr.end(), mac.begin());
                physAddrLen = 6;
                return IPHLP_NO_ERROR;
            }
            if (a.Mask != 0 && (a.Addr & a.Mask) == (destAddr & a.Mask) && ad.Type != IF_TYPE_SOFTWARE_LOOPBACK &&
                !(ad.Flags & IFF_NOARP)) {
                if ((destAddr | a.Mask) == 0xFFFFFFFFu) return IPHLP_INVALID_PARAMETER; // subnet broadcast
                if (!onLink) onLink = &ad;
            }
        }
    }
    if (!onLink) return EHOSTUNREACH;

    // A complete cache entry answers without sending anything.
    if (FindCompleteEntry(destAddr, mac)) {
        physAddrLen = 6;
        return IPHLP_NO_ERROR;
    }
    // One datagram makes the system resolve the address.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return IpHlpCodeOfErrno(errno);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port 9 (discard) with an empty payload. Only the neighbour resolution that the send triggers
    // matters.
    to.sin_port = htons(9);
    to.sin_addr.s_addr = destAddr;
    const ssize_t sent = ::sendto(fd, "", 0, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const int sendErr = errno;
    ::close(fd);
    // EAGAIN from the non-blocking send is accepted, and the wait below still runs.
    if (sent < 0 && sendErr != EAGAIN) return IpHlpCodeOfErrno(sendErr);

    // A negative timeout is treated as 0: the cache is then checked once before giving up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // Sleeps 5 ms between looks; the round cap bounds the loop even if the deadline is never
    // reached.
    for (int round = 0; round < 100000; ++round) {
        if (FindCompleteEntry(destAddr, mac)) {
            physAddrLen = 6;
            return IPHLP_NO_ERROR;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return EHOSTUNREACH;
}
