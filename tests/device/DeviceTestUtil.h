#pragma once
// Small helpers of the device tests: frames written as text and hex pieces.
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace devtest {

// "0d 00 FF" -> bytes; blanks and commas are ignored.
inline std::string Hex(const std::string& text)
{
    std::string out;
    int high = -1;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// Pieces written as {"t:text"} or {"x:hex"} joined in order.
inline std::string Bytes(std::initializer_list<std::string> pieces)
{
    std::string out;
    for (const auto& p : pieces) {
        if (p.rfind("t:", 0) == 0)
            out += p.substr(2);
        else if (p.rfind("x:", 0) == 0)
            out += Hex(p.substr(2));
        else if (p.rfind("z:", 0) == 0)
            out += std::string(std::stoul(p.substr(2)), '\0');
    }
    return out;
}

inline std::string ToHex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace devtest
