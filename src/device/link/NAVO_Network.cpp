/*
 * Provides the IPv4 helpers of the device link on Linux: parsing and formatting of dotted-address
 * and MAC text, lookup of host and adapter addresses, and setting and removing ARP entries through
 * SIOCSARP and SIOCDARP ioctls on a short-lived datagram socket. Adapter data comes from
 * GetAdaptersInfoBuf and the ARP cache from ReadArpCache. Errors become text through
 * IpHlpErrorText, under a function name each routine passes. Addresses built from parsed bytes
 * keep the first octet in the lowest 8 bits, the layout that IsMulticastIP and MulticastMAC
 * expect.
 */
#include "NAVO_Network.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string HexPairs(const uint8_t* bytes, size_t n, char sep)
{
    // Uses upper-case digits and puts sep between pairs, or nothing when sep is '\0'. For example,
    // {0x0A, 0xFF} with '-' gives "0A-FF".
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && sep != '\0') out.push_back(sep);
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return out;
}

std::string ZeroMACText(char sep)
{
    // Six zero bytes make the text returned whenever no MAC can be given, for example
    // "00-00-00-00-00-00" with '-'.
    const uint8_t zero[6] = {};
    return HexPairs(zero, 6, sep);
}

std::string AddrText(uint32_t addrNet)
{
    in_addr a{};
    // addrNet is used as s_addr unchanged, so it must already be in network byte order.
    a.s_addr = addrNet;
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

uint32_t AddrOfBytes(const std::array<uint8_t, 4>& b)
{
    // b[0] lands in the lowest 8 bits. For example, {192, 168, 1, 2} gives 0x0201A8C0.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

void SetError(std::string* errorText, const std::string& functionName, int code)
{
    // A null errorText means the caller wants no text.
    if (errorText) *errorText = IpHlpErrorText(functionName, code);
}

// Splits text at sep into exactly count fields; false when there are more or fewer.
bool SplitFields(const std::string& text, char sep, size_t count, std::vector<std::string>& fields)
{
    fields.clear();
    // The separator count decides the field count before splitting. For example, "10.0.1" with
    // count 4 fails, while "10..1.2" yields four fields, one of them empty.
    if (static_cast<size_t>(std::count(text.begin(), text.end(), sep)) != count - 1) return false;
    size_t start = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        const size_t p = text.find(sep, start);
        fields.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    fields.push_back(text.substr(start));
    return true;
}

// Deletes the ARP entry of addr on the interface dev (SIOCDARP); 0 or an errno value.
int DeleteArpOnDevice(int fd, uint32_t addrNet, const std::string& dev)
{
    arpreq req{};
    auto* pa = reinterpret_cast<sockaddr_in*>(&req.arp_pa);
    pa->sin_family = AF_INET;
    pa->sin_addr.s_addr = addrNet;
    // req is zeroed, so copying at most one byte less than the field leaves the name terminated.
    std::strncpy(req.arp_dev, dev.c_str(), sizeof req.arp_dev - 1);
    return ::ioctl(fd, SIOCDARP, &req) == 0 ? 0 : errno;
}

// Removes every ARP entry of the interface dev; entries that vanish meanwhile count as removed.
int FlushArpOfDevice(int fd, const std::string& dev)
{
    for (const auto& e : ReadArpCache()) {
        if (e.Device != dev) continue;
        const int err = DeleteArpOnDevice(fd, e.Addr, dev);
        // ENXIO means there is no such entry, which is taken as already gone. Any other error
        // stops the flush.
        if (err != 0 && err != ENXIO) return err;
    }
    return 0;
}

std::string InterfaceName(int ifIndex)
{
    char name[IF_NAMESIZE + 1] = {};
    // Indexes of zero or below are refused without asking the system; an empty name means no such
    // interface.
    if (ifIndex <= 0 || !::if_indextoname(static_cast<unsigned>(ifIndex), name)) return std::string();
    return name;
}

} // namespace

namespace {

// First IPv4 address of a host name (network byte order); false when it does not resolve.
bool ResolveFirstIPv4(const std::string& name, uint32_t& addr)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Limiting the lookup to one socket type keeps getaddrinfo from listing each address once per
    // type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    bool found = false;
    for (addrinfo* r = res; r; r = r->ai_next) {
        if (r->ai_family == AF_INET && r->ai_addr) {
            addr = reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr;
            found = true;
            break;
        }
    }
    ::freeaddrinfo(res);
    return found;
}

bool IsLoopbackAddr(uint32_t addrNet) { return (ntohl(addrNet) >> 24) == 127; }

} // namespace

std::string GetLocalIP(const std::string& hostName)
{
    if (!hostName.empty()) {
        uint32_t addr = 0;
        return ResolveFirstIPv4(hostName, addr) ? AddrText(addr) : std::string();
    }
    // This computer. Many systems map their own name to a loopback address (127.0.1.1, 127.0.0.1)
    // where the callers want the address the computer has on its network (the one devices can answer
    // and the one the network scan starts from): a loopback answer is replaced by the first address of
    // an adapter that is up, and stands as 127.0.0.1 only when no adapter has one.
    char buf[261] = {};
    uint32_t addr = 0;
    // The zeroed buffer has one byte more than gethostname may fill, so the name stays terminated.
    const bool resolved = ::gethostname(buf, sizeof buf - 1) == 0 && ResolveFirstIPv4(buf, addr);
    if (resolved && !IsLoopbackAddr(addr)) return AddrText(addr);
    std::vector<TAdapterInfo> adapters;
    if (GetAdaptersInfoBuf(adapters) == IPHLP_NO_ERROR)
        for (const auto& ad : adapters)
            if (ad.Flags & IFF_UP)
                for (const auto& a : ad.Addresses)
                    if (a.Addr != 0 && !IsLoopbackAddr(a.Addr)) return AddrText(a.Addr);
    // An empty result means the computer's own name did not resolve and no adapter that is up had
    // a usable address.
    return resolved ? std::string("127.0.0.1") : std::string();
}

std::string GetMACOfIP(const std::string& ipText, char sep)
{
    const std::string zero = ZeroMACText(sep);
    // An empty ipText asks for this computer's own address. The zero MAC text is returned when the
    // address does not parse or no answer comes.
    const std::string ip = ipText.empty() ? GetLocalIP(std::string()) : ipText;
    std::array<uint8_t, 4> b{};
    if (!ParseIP(ip, b)) return zero;
    std::array<uint8_t, 6> mac{};
    uint32_t len = 6;
    if (SendARPRequest(AddrOfBytes(b), 0, mac, len) != IPHLP_NO_ERROR || len == 0) return zero;
    return HexPairs(mac.data(), std::min<size_t>(len, 6), sep);
}

int GetAdapterIPList(TIpMaskPairArr& list, std::string* errorText)
{
    list.clear();
    std::vector<TAdapterInfo> adapters;
    const int rc = GetAdaptersInfoBuf(adapters);
    if (rc != IPHLP_NO_ERROR) {
        SetError(errorText, "GetAdaptersInfo", rc);
        return -1;
    }
    // Adds one entry per address of each adapter, with the adapter's index. The result is -1 on
    // error, otherwise the count.
    for (const auto& ad : adapters)
        for (const auto& a : ad.Addresses) list.push_back({AddrText(a.Addr), AddrText(a.Mask), ad.Index});
    return static_cast<int>(list.size());
}

std::string GetSubnetMaskOf(const std::string& ipText)
{
    TIpMaskPairArr list;
    if (GetAdapterIPList(list) > 0)
        for (const auto& e : list)
            if (e.IP == ipText && e.Mask != "0.0.0.0") return e.Mask;
    return "0.0.0.0";
}

uint8_t HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    // 255 lies above every digit of base 10 or 16, so callers reject any other character by range.
    return 255;
}

bool ParseMACText(const std::string& text, std::array<uint8_t, 6>& bytes)
{
    bytes.fill(0);
    // Only the 17-character dashed form is accepted, and unlike ParseMAC, all-zero bytes pass.
    if (text.size() != 17) return false;
    std::array<uint8_t, 6> b{};
    for (size_t i = 0; i < 6; ++i) {
        const size_t p = i * 3;
        // Dashes must sit at positions 2, 5, 8, 11 and 14; the last pair has none after it.
        if (i < 5 && text[p + 2] != '-') return false;
        const uint8_t hi = HexDigitValue(text[p]), lo = HexDigitValue(text[p + 1]);
        if (hi > 15 || lo > 15) return false;
        b[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    bytes = b;
    return true;
}

std::optional<TIpAddrTable> GetIPAddrTable()
{
    std::vector<TAdapterInfo> adapters;
    if (GetAdaptersInfoBuf(adapters, true) != IPHLP_NO_ERROR) return std::nullopt;
    TIpAddrTable table;
    for (const auto& ad : adapters) {
        for (const auto& a : ad.Addresses) {
            TIpAddrRow r;
            r.Addr = a.Addr;
            r.Index = ad.Index;
            r.Mask = a.Mask;
            r.BCastAddr = a.Addr | ~a.Mask;
            r.IfType = ad.Type;
            r.IfName = ad.Name;
            table.push_back(std::move(r));
        }
    }
    std::stable_sort(table.begin(), table.end(),
                     [](const TIpAddrRow& x, const TIpAddrRow& y) { return ntohl(x.Addr) < ntohl(y.Addr); });
    return table;
}

int FindEthernetIfIndex(const TIpAddrTable& table)
{
    for (const auto& r : table)
        if (r.IfType == IF_TYPE_ETHERNET_CSMACD || r.IfType == IF_TYPE_ISO88025_TOKENRING) return r.Index;
    return -1;
}

bool AddStaticARPEntry(const std::string& ipText, const std::string& macText, int ifIndex, std::string* errorText)
{
    std::array<uint8_t, 4> ip{};
    if (!ParseIP(ipText, ip)) {
        SetError(errorText, "SetIpNetEntry", IPHLP_INVALID_PARAMETER);
        return false;
    }
    std::array<uint8_t, 6> mac{};
    if (!ParseMACText(macText, mac)) {
        SetError(errorText, "SetIpNetEntry", IPHLP_INVALID_PARAMETER);
        return false;
    }
    // -1 asks for the interface to be chosen from the address table; any other negative index is
    // refused below.
    if (ifIndex == -1) {
        const auto table = GetIPAddrTable();
        ifIndex = table ? FindEthernetIfIndex(*table) : -1;
        if (ifIndex < 0) {
            SetError(errorText, "GetIpAddrTable", IPHLP_NO_DATA);
            return false;
        }
    }
    if (ifIndex < 0) {
        SetError(errorText, "SetIpNetEntry", IPHLP_INVALID_PARAMETER);
        return false;
    }
    const std::string dev = InterfaceName(ifIndex);
    if (dev.empty()) {
        SetError(errorText, "SetIpNetEntry", ENXIO);
        return false;
    }
    arpreq req{};
    auto* pa = reinterpret_cast<sockaddr_in*>(&req.arp_pa);
    pa->sin_family = AF_INET;
    pa->sin_addr.s_addr = AddrOfBytes(ip);
    req.arp_ha.sa_family = ARPHRD_ETHER;
    std::memcpy(req.arp_ha.sa_data, mac.data(), 6);
    // ATF_PERM makes the entry permanent, and ATF_COM marks its hardware address as complete.
    req.arp_flags = ATF_PERM | ATF_COM;
    std::strncpy(req.arp_dev, dev.c_str(), sizeof req.arp_dev - 1);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(errorText, "SetIpNetEntry", IpHlpCodeOfErrno(errno));
        return false;
    }
    const int ok = ::ioctl(fd, SIOCSARP, &req);
    // errno is saved before close, which may change it.
    const int err = errno;
    ::close(fd);
    if (ok != 0) {
        SetError(errorText, "SetIpNetEntry", IpHlpCodeOfErrno(err));
        return false;
    }
    return true;
}

bool DeleteARPEntry(const std::string& ipText, int ifIndex, std::string* errorText)
{
    uint32_t addr = 0;
    if (!ipText.empty()) {
        std::array<uint8_t, 4> ip{};
        if (!ParseIP(ipText, ip)) {
            SetError(errorText, "DeleteIpNetEntry", IPHLP_INVALID_PARAMETER);
            return false;
        }
        addr = AddrOfBytes(ip);
    }
    // An empty ipText flushes every entry of the chosen devices instead of deleting one address.
    const char* fn = ipText.empty() ? "FlushIpNetTable" : "DeleteIpNetEntry";
    std::vector<std::string> devices;
    if (ifIndex >= 0) {
        const std::string dev = InterfaceName(ifIndex);
        if (dev.empty()) {
            SetError(errorText, fn, ENXIO);
            return false;
        }
        devices.push_back(dev);
    } else if (ifIndex == -1) {
        std::vector<TAdapterInfo> adapters;
        const int rc = GetAdaptersInfoBuf(adapters);
        if (rc != IPHLP_NO_ERROR) {
            SetError(errorText, "GetAdaptersInfo", rc);
            return false;
        }
        for (const auto& ad : adapters) devices.push_back(ad.Name);
    } else {
        SetError(errorText, fn, IPHLP_INVALID_PARAMETER);
        return false;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(errorText, fn, IpHlpCodeOfErrno(errno));
        return false;
    }
    bool allOk = true;
    for (const auto& dev : devices) {
        int err;
        if (ipText.empty()) {
            err = FlushArpOfDevice(fd, dev);
        } else {
            err = DeleteArpOnDevice(fd, addr, dev);
            // Over every adapter, one without the entry has nothing to delete.
            if (err == ENXIO && ifIndex == -1) err = 0;
        }
        if (err != 0) {
            // Only the first failure's text is kept, but the remaining devices are still
            // processed.
            if (allOk) SetError(errorText, fn, IpHlpCodeOfErrno(err));
            allOk = false;
        }
    }
    ::close(fd);
    return allOk;
}

bool IsMulticastIP(uint32_t addr)
{
    // addr has its first octet in the lowest 8 bits, as AddrOfBytes builds it. 224 to 239 is the
    // multicast range.
    const uint32_t first = addr & 0xFF;
    return first >= 224 && first <= 239;
}

std::string MulticastMAC(uint32_t addr, char sep)
{
    if (!IsMulticastIP(addr)) return ZeroMACText(sep);
    const uint8_t b[6] = {0x01, 0x00, 0x5E, static_cast<uint8_t>((addr >> 8) & 0x7F),
                          static_cast<uint8_t>(addr >> 16), static_cast<uint8_t>(addr >> 24)};
    return HexPairs(b, 6, sep);
}

std::string MulticastMACOfText(const std::string& ipText)
{
    std::array<uint8_t, 4> b{};
    // Text that does not parse gives the dashed zero MAC, as does an address outside the multicast
    // range.
    if (!ParseIP(ipText, b)) return ZeroMACText('-');
    return MulticastMAC(AddrOfBytes(b), '-');
}

namespace {

// N fields split at sep, each of 1 to maxDigits digits of the base with a value up to 255; all zero
// is refused. bytes is zero on failure.
template <size_t N>
bool ParseByteFields(const std::string& text, char sep, size_t maxDigits, uint8_t base, std::array<uint8_t, N>& bytes)
{
    bytes.fill(0);
    std::vector<std::string> fields;
    if (!SplitFields(text, sep, N, fields)) return false;
    std::array<uint8_t, N> b{};
    for (size_t i = 0; i < N; ++i) {
        const std::string& f = fields[i];
        if (f.empty() || f.size() > maxDigits) return false;
        int v = 0;
        for (char c : f) {
            const uint8_t d = HexDigitValue(c);
            // A non-digit, reported by HexDigitValue as 255, fails here, and so do hex letters
            // when base is 10.
            if (d >= base) return false;
            v = v * base + d;
        }
        if (v > 255) return false;
        b[i] = static_cast<uint8_t>(v);
    }
    if (b == std::array<uint8_t, N>{}) return false;
    bytes = b;
    return true;
}

} // namespace

bool ParseIP(const std::string& text, std::array<uint8_t, 4>& bytes)
{
    // Accepts decimal octets of up to three digits; host names are not resolved.
    return ParseByteFields(text, '.', 3, 10, bytes);
}

bool ParseMAC(const std::string& text, std::array<uint8_t, 6>& bytes)
{
    // Any colon makes ':' the separator, so text that mixes ':' and '-' fails the field count.
    // Each field has one or two hex digits of either case.
    const char sep = text.find(':') != std::string::npos ? ':' : '-';
    return ParseByteFields(text, sep, 2, 16, bytes);
}

std::string DWordToIPText(uint32_t addr)
{
    return std::to_string(addr >> 24) + "." + std::to_string((addr >> 16) & 0xFF) + "." +
           std::to_string((addr >> 8) & 0xFF) + "." + std::to_string(addr & 0xFF);
}

std::string BytesToIPText(const std::string& bytes)
{
    if (bytes.size() != 4) return "0.0.0.0";
    std::string out;
    for (size_t i = 0; i < 4; ++i) {
        if (i) out.push_back('.');
        // The cast to uint8_t keeps bytes above 127 from printing as negative numbers.
        out += std::to_string(static_cast<uint8_t>(bytes[i]));
    }
    return out;
}

std::string FormatMAC(const std::string& bytes, char sep)
{
    // A string of any other length gives the dashed zero text.
    if (bytes.size() != 6) return "00-00-00-00-00-00";
    return HexPairs(reinterpret_cast<const uint8_t*>(bytes.data()), 6, sep);
}
