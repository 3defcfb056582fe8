/*
 * Formats a vector of DArg values by a Delphi-style format string and holds the decimal-digit
 * helpers shared with the float text code. DFormatV copies literal text, and for each '%'
 * directive reads an optional argument index, the '-' flag, a width and a precision; either of the
 * last two may be '*', which takes an int argument. It then reads the type letter, converts the
 * current argument and pads it with blanks to the width, counted in UTF-8 characters. argIndex is
 * shared across directives: an index sets it, and each '*' and each converted argument advances
 * it. Float types go through ToDecimal, RoundDigits and DigitAt, which addresses digits by power
 * of ten; DRound is a separate ties-to-even rounding to int64_t.
 */
#include "DelphiFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// Expects a finite value. printf's "%.*e" with significant - 1 places yields exactly significant
// digits, trailing zeros included: 1234.5 with 18 gives "123450000000000000" and exp10 3. Zero
// returns no digits, and negative follows the sign bit, so -0.0 is negative with empty digits and
// the callers print no '-' for it.
TDecimal ToDecimal(double v, int significant)
{
    TDecimal d;
    d.negative = std::signbit(v);
    if (v == 0.0) return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(v));
    // buf: "d.ddddddddddddddddde[+-]xx"
    std::string s(buf);
    const size_t e = s.find('e');
    d.digits.push_back(s[0]);
    d.digits += s.substr(2, e - 2);
    d.exp10 = std::atoi(s.c_str() + e + 1);
    return d;
}

void RoundDigits(TDecimal& d, int keep)
{
    // When the number already has at most keep digits, nothing is rounded and the digits stay as
    // they are.
    if (d.digits.empty() || keep >= static_cast<int>(d.digits.size())) return;
    // A negative keep discards every digit, giving zero. keep 0 falls through and becomes one unit
    // of the next higher position if the first digit is 5 or more.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // Only the first dropped digit decides. For example, "995" kept to 2 looks at '5' and leaves
    // "99". Both nines then turn to zeros, and with no digit left to increment a '1' is prepended
    // and exp10 rises, giving "100", trimmed to "1".
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp10;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

namespace {

constexpr int kDigits = 18;

// The index is exp10 - power, and positions outside the digits read as '0': with "123" and exp10
// 2, power 2 gives '1', power 0 gives '3' and power -1 gives '0'.
char DigitAt(const TDecimal& d, int power) // digit of 10^power
{
    const int i = d.exp10 - power;
    if (i < 0 || i >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<size_t>(i)];
}

// Rounds to prec places after the point (keep = integer digits + prec), then reads each position
// from the highest integer power, or 0, down to -prec. With thousands, a separator follows each
// digit at a positive power divisible by 3, and a zero separator character turns grouping off:
// 1234567.891 with prec 2 gives "1.234.567,89".
std::string FormatFixed(double v, int prec, const TDFormatSettings& fs, bool thousands)
{
    if (prec > 18) prec = 18;
    TDecimal d = ToDecimal(v);
    RoundDigits(d, d.exp10 + 1 + prec);
    std::string out;
    // A value that rounds to zero loses its sign: -0.001 with prec 2 gives "0,00".
    if (d.negative && !d.digits.empty()) out.push_back('-');
    const int topPower = d.digits.empty() ? 0 : std::max(d.exp10, 0);
    for (int p = topPower; p >= 0; --p) {
        out.push_back(DigitAt(d, p));
        if (thousands && p > 0 && p % 3 == 0 && fs.ThousandSeparator) out.push_back(fs.ThousandSeparator);
    }
    if (prec > 0) {
        out.push_back(fs.DecimalSeparator);
        for (int p = -1; p >= -prec; --p) out.push_back(DigitAt(d, p));
    }
    return out;
}

// ExponentText(5, true, 3) gives "+005" and ExponentText(-12, false, 1) gives "-12".
std::string ExponentText(int e, bool plus, int minDigits)
{
    std::string s = e < 0 ? "-" : (plus ? "+" : "");
    std::string n = std::to_string(std::abs(e));
    while (static_cast<int>(n.size()) < minDigits) n.insert(n.begin(), '0');
    return s + n;
}

std::string FormatScientific(double v, int prec, const TDFormatSettings& fs)
{
    if (prec < 1) prec = 1;
    if (prec > 18) prec = 18;
    TDecimal d = ToDecimal(v);
    RoundDigits(d, prec);
    std::string out;
    if (d.negative && !d.digits.empty()) out.push_back('-');
    // The exponent is read after rounding because a carry can raise it: 9.99 with prec 2 becomes
    // "1,0E+001". Zero gives exponent 0 and all-'0' digits.
    const int e = d.digits.empty() ? 0 : d.exp10;
    out.push_back(DigitAt(d, e));
    if (prec > 1) {
        out.push_back(fs.DecimalSeparator);
        for (int i = 1; i < prec; ++i) out.push_back(DigitAt(d, e - i));
    }
    out += "E" + ExponentText(e, true, 3);
    return out;
}

std::string FormatGeneral(double v, int prec, const TDFormatSettings& fs)
{
    if (prec < 1) prec = 1;
    if (prec > 18) prec = 18;
    TDecimal d = ToDecimal(v);
    RoundDigits(d, prec);
    if (d.digits.empty()) return "0";
    std::string out;
    if (d.negative) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    // Fixed notation needs the rounded leading exponent below prec and the unrounded magnitude at
    // least 1E-5. Otherwise the value is written as one digit, the rest and an unpadded exponent
    // without a plus: 1e15 at prec 15 gives "1E15", and 0.000012345 gives "1,2345E-5".
    if (d.exp10 < prec && std::fabs(v) >= 0.00001) {
        // Fixed notation, only the digits needed.
        for (int p = std::max(d.exp10, 0); p >= 0; --p) out.push_back(DigitAt(d, p));
        // lowest is the power of the last significant digit, and only a negative one needs a
        // fraction. For example, 38.15 ("3815", exp10 1) gives lowest -2 and "38,15", and 0.00123
        // gives "0,00123".
        const int lowest = d.exp10 - n + 1;
        if (lowest < 0) {
            out.push_back(fs.DecimalSeparator);
            for (int p = -1; p >= lowest; --p) out.push_back(DigitAt(d, p));
        }
    } else {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back(fs.DecimalSeparator);
            out += d.digits.substr(1);
        }
        out += "E" + ExponentText(d.exp10, false, 1);
    }
    return out;
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx).
size_t Utf8Length(const std::string& s)
{
    size_t n = 0;
    for (char c : s)
        if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The first maxChars characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& s, size_t maxChars)
{
    // Cuts just before the lead byte of character maxChars + 1, so a multi-byte character stays
    // whole; maxChars 0 gives "".
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) {
            if (n == maxChars) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}

// Negative values of the 32-bit range print as 32-bit two's complement, others as 64-bit.
uint64_t AsUnsigned(int64_t v)
{
    // -1 therefore prints as 4294967295 ("FFFFFFFF" for %x), while values below the 32-bit minimum
    // use all 64 bits.
    if (v < 0 && v >= std::numeric_limits<int32_t>::min()) return static_cast<uint32_t>(static_cast<int32_t>(v));
    return static_cast<uint64_t>(v);
}

// Returns false with i unchanged when no digit is at i; on success i points past the digits.
bool ParseNumber(std::string_view fmt, size_t& i, int& value)
{
    if (i >= fmt.size() || fmt[i] < '0' || fmt[i] > '9') return false;
    int64_t v = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        v = v * 10 + (fmt[i] - '0');
        if (v > 100000) v = 100000; // keeps a silly width from exhausting memory
        ++i;
    }
    value = static_cast<int>(v);
    return true;
}

} // namespace

std::string DFormatV(std::string_view fmt, const std::vector<DArg>& args) { return DFormatV(fmt, args, TDFormatSettings{}); }

std::string DFormatV(std::string_view fmt, const std::vector<DArg>& args, const TDFormatSettings& fs)
{
    std::string out;
    size_t argIndex = 0;
    size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        const size_t directiveStart = i;
        // fail returns the output so far plus the format from this directive's '%' on, so "%d"
        // with a string argument stays "%d" in the text.
        auto fail = [&]() { return out + std::string(fmt.substr(directiveStart)); };
        ++i;
        if (i >= fmt.size()) return fail();
        if (fmt[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // Integer argument for '*'.
        auto takeInt = [&](int& v) -> bool {
            // '*' needs an int64_t argument at the current position; a missing argument or any
            // other type makes the directive fail. The value is clamped to ±100000, like literal
            // numbers.
            if (argIndex >= args.size()) return false;
            const int64_t* p = std::get_if<int64_t>(&args[argIndex]);
            if (!p) return false;
            ++argIndex;
            v = static_cast<int>(std::clamp<int64_t>(*p, -100000, 100000));
            return true;
        };
        // [index ':']
        {
            size_t j = i;
            int n = 0;
            // Digits followed by ':' select the argument ("%1:s"), and later directives continue
            // from there. Without the ':', j is dropped and the same digits are read again below
            // as the width.
            if (ParseNumber(fmt, j, n) && j < fmt.size() && fmt[j] == ':') {
                argIndex = static_cast<size_t>(n);
                i = j + 1;
            } else if (i + 1 < fmt.size() && fmt[i] == '*' && fmt[i + 1] == ':') {
                if (!takeInt(n) || n < 0) return fail();
                argIndex = static_cast<size_t>(n);
                i += 2;
            }
        }
        // The only flag is '-'; a leading '0' is a digit of the width (padding is always blanks, zeros
        // come from the precision: "%.2d", "%4.4x").
        bool left = false;
        while (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1, prec = -1;
        if (i < fmt.size() && fmt[i] == '*') {
            if (!takeInt(width)) return fail();
            // A negative '*' width means left alignment with its absolute value.
            if (width < 0) {
                left = true;
                width = -width;
            }
            ++i;
        } else {
            ParseNumber(fmt, i, width);
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            if (i < fmt.size() && fmt[i] == '*') {
                if (!takeInt(prec)) return fail();
                ++i;
            } else if (!ParseNumber(fmt, i, prec)) {
                // A '.' without digits means precision 0.
                prec = 0;
            }
        }
        if (i >= fmt.size()) return fail();
        // The type letter is case-insensitive, which is why %X prints exactly like %x.
        const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
        ++i;
        if (argIndex >= args.size()) return fail();
        const DArg& arg = args[argIndex];
        std::string text;
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            const int64_t* p = std::get_if<int64_t>(&arg);
            if (!p) return fail();
            std::string digits;
            bool negative = false;
            if (type == 'd') {
                negative = *p < 0;
                // The magnitude is negated in unsigned arithmetic, so the most negative int64_t
                // does not overflow.
                const uint64_t mag = negative ? 0 - static_cast<uint64_t>(*p) : static_cast<uint64_t>(*p);
                digits = std::to_string(mag);
            } else if (type == 'u') {
                digits = std::to_string(AsUnsigned(*p));
            } else {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(AsUnsigned(*p)));
                digits = buf;
            }
            // Precision pads the digits, not the sign, with zeros: "%.4d" of -5 gives "-0005".
            // Precision 0 pads nothing.
            if (prec > 0 && static_cast<int>(digits.size()) < prec)
                digits.insert(0, static_cast<size_t>(prec - static_cast<int>(digits.size())), '0');
            text = (negative ? "-" : "") + digits;
            break;
        }
        case 'f':
        case 'n':
        case 'e':
        case 'g': {
            double v;
            // Integer arguments are also accepted by the float types.
            if (const double* pd = std::get_if<double>(&arg))
                v = *pd;
            else if (const int64_t* pi = std::get_if<int64_t>(&arg))
                v = static_cast<double>(*pi);
            else
                return fail();
            if (std::isnan(v)) {
                text = "NAN";
            } else if (std::isinf(v)) {
                text = v < 0 ? "-INF" : "INF";
            } else if (type == 'f' || type == 'n') {
                // The default precision is 2 places for %f and %n and 15 digits for %e and %g.
                text = FormatFixed(v, prec < 0 ? 2 : prec, fs, type == 'n');
            } else if (type == 'e') {
                text = FormatScientific(v, prec < 0 ? 15 : prec, fs);
            } else {
                text = FormatGeneral(v, prec < 0 ? 15 : prec, fs);
            }
            break;
        }
        case 's': {
            const std::string* ps = std::get_if<std::string>(&arg);
            if (!ps) return fail();
            // For %s, the precision cuts the text to that many UTF-8 characters.
            text = prec >= 0 ? Utf8Prefix(*ps, static_cast<size_t>(prec)) : *ps;
            break;
        }
        default:
            return fail();
        }
        // The argument is consumed only after a successful conversion.
        ++argIndex;
        const size_t len = Utf8Length(text);
        // Padding counts characters, so "%-6s" of "ab" gives "ab" and four blanks. A text wider
        // than the width is not cut.
        if (width > 0 && len < static_cast<size_t>(width)) {
            const size_t pad = static_cast<size_t>(width) - len;
            if (left)
                text.append(pad, ' ');
            else
                text.insert(0, pad, ' ');
        }
        out += text;
    }
    return out;
}

// NaN gives 0, and values at or beyond ±2^63 saturate. Ties go to the even neighbour: 2.5 gives 2
// and 3.5 gives 4, while -2.5 has the odd floor -3 and so gives -2.
int64_t DRound(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    const double fl = std::floor(v);
    const double diff = v - fl;
    double r;
    if (diff > 0.5)
        r = fl + 1.0;
    else if (diff < 0.5)
        r = fl;
    else
        r = std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1.0;
    return static_cast<int64_t>(r);
}
