#pragma once
// Addresses of this computer and of its neighbours, static ARP entries, and the IP and MAC texts of
// the program. Separator characters: '\0' means "no separator".
//
// IP addresses as 32-bit values are in network byte order (first octet in the lowest byte, as
// inet_pton gives them), except for DWordToIPText, whose value carries the first octet in its highest
// byte.
#include "IPFunctions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TIpMaskPair {
    std::string IP;   // dotted
    std::string Mask; // dotted
    int AdapterIndex = 0;
};
using TIpMaskPairArr = std::vector<TIpMaskPair>;

// One row of the computer's address table.
struct TIpAddrRow {
    uint32_t Addr = 0; // network byte order
    int Index = 0;     // interface index
    uint32_t Mask = 0;
    uint32_t BCastAddr = 0;
    int IfType = IF_TYPE_OTHER; // type of the row's interface
    std::string IfName;
};
using TIpAddrTable = std::vector<TIpAddrRow>;

// Dotted text of the first IPv4 address of a host; "" when it does not resolve. For this computer ("")
// a loopback answer of its own name gives way to the first address of an adapter that is up
// (127.0.0.1 when no adapter has an address).
std::string GetLocalIP(const std::string& hostName);
// MAC text of an address by ARP ("": this computer's GetLocalIP): six upper-case hex pairs joined by
// sep; the zero text ("00-00-00-00-00-00" for '-') when nothing answers.
std::string GetMACOfIP(const std::string& ipText, char sep);
// One entry per IPv4 address of every adapter (loopback excluded), in adapter order. Returns the number
// of entries, or -1 when the adapters cannot be read; errorText then receives the reason ("Function
// GetAdaptersInfo. No adapter information exists for the local computer." when there is no adapter).
int GetAdapterIPList(TIpMaskPairArr& list, std::string* errorText = nullptr);
// Mask of an address of this computer; "0.0.0.0" when it is none of its addresses.
std::string GetSubnetMaskOf(const std::string& ipText);

uint8_t HexDigitValue(char c); // 0..15, 255 for a character that is no hex digit
// "XX-XX-XX-XX-XX-XX" with hex digits only; false (bytes zeroed) for anything else.
bool ParseMACText(const std::string& text, std::array<uint8_t, 6>& bytes);

// The address table sorted by address; none when it cannot be read.
std::optional<TIpAddrTable> GetIPAddrTable();
// Interface index of the first row on an Ethernet or token-ring interface; -1 when none.
int FindEthernetIfIndex(const TIpAddrTable& table);

// Static ARP entries (they need the right to administer the network: without it the result is false and
// errorText receives the system's reason). ifIndex -1 picks the first Ethernet interface for adding and
// means every adapter for deleting; an empty ipText deletes all entries of the interface(s).
bool AddStaticARPEntry(const std::string& ipText, const std::string& macText, int ifIndex,
                       std::string* errorText = nullptr);
bool DeleteARPEntry(const std::string& ipText, int ifIndex, std::string* errorText = nullptr);

bool IsMulticastIP(uint32_t addr);
std::string MulticastMAC(uint32_t addr, char sep);
std::string MulticastMACOfText(const std::string& ipText);

// Strict parsers: four decimal fields 0..255 ("a.b.c.d"), resp. six hex fields of one or two digits
// separated by ':' (when the text holds one) or '-'. False (bytes zeroed) for any other text and for
// the all-zero address.
bool ParseIP(const std::string& text, std::array<uint8_t, 4>& bytes);
bool ParseMAC(const std::string& text, std::array<uint8_t, 6>& bytes);

std::string DWordToIPText(uint32_t addr);
std::string BytesToIPText(const std::string& bytes);
std::string FormatMAC(const std::string& bytes, char sep);
