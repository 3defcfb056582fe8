#pragma once
// Delphi's Format for the subset our texts use: %d %u %x %X %s %f %g %e %%, the flag '-', width,
// precision ("%4.4x" pads hex to four digits, "%.2d" pads decimals), indexed arguments ("%0:d").
// Like Delphi's there is no zero flag: "%05d" is width 5, padded with blanks.
// Both %x and %X print upper-case digits, as Delphi does. A mismatched or missing argument gives the
// text up to that point plus the remaining format unformatted (no exception).
// Floating-point values (%f %n %e %g) round half away from zero on their 18 significant decimal digits
// and use the German separators (decimal comma, thousands point for %n) unless other settings are given.
// Also Delphi's Round (half to even).
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

using DArg = std::variant<int64_t, double, std::string>;

struct TDFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
};

std::string DFormatV(std::string_view fmt, const std::vector<DArg>& args);
std::string DFormatV(std::string_view fmt, const std::vector<DArg>& args, const TDFormatSettings& settings);

namespace dformat_detail {
inline DArg ToArg(const std::string& s) { return s; }
inline DArg ToArg(const char* s) { return std::string(s); }
inline DArg ToArg(std::string_view s) { return std::string(s); }
inline DArg ToArg(double d) { return d; }
inline DArg ToArg(float d) { return static_cast<double>(d); }
template <typename T>
inline DArg ToArg(T v)
    requires std::is_integral_v<T>
{
    return static_cast<int64_t>(v);
}
} // namespace dformat_detail

template <typename... A>
std::string DFormat(std::string_view fmt, const A&... args)
{
    return DFormatV(fmt, std::vector<DArg>{dformat_detail::ToArg(args)...});
}

// Decimal digits of a finite double: value = 0.d0 d1 ... x 10^(exp10 + 1), i.e. d0 is the digit of
// 10^exp10. ToDecimal takes `significant` digits (18, as the number conversion of the original platform
// produced them, unless fewer are asked for).
struct TDecimal {
    bool negative = false;
    std::string digits; // empty for zero
    int exp10 = 0;
};
TDecimal ToDecimal(double v, int significant = 18);
// Rounds d to keep significant digits, halves away from zero (keep may be <= 0: the value then rounds
// to zero or to one unit of the digit position just above the first kept one). Trailing zeros go.
void RoundDigits(TDecimal& d, int keep);

// Delphi Round: to the nearest integer, ties to even.
int64_t DRound(double v);
