#pragma once
// The dotted text of an IPv4 address as the address edits take it: exactly four decimal octets of one to
// three digits, each at most 255, separated by "."; blanks around the whole text are allowed. Anything
// else (a host name, a fifth part, "300", an empty part) is refused.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

bool ParseIPv4Text(std::string_view text, std::array<uint8_t, 4>& octets);
std::string FormatIPv4Text(const std::array<uint8_t, 4>& octets);
