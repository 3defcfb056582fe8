/*
 * Turns doubles into text in the operator's notation and reads such text back. DFormatFloat and
 * DFloatToStr both start from Digits15, which takes 15 significant decimal digits from ToDecimal
 * and strips trailing zeros. DFormatFloat then parses its pattern into a TPattern, rounds the
 * digits to what the pattern can show, and assembles the integer part, fraction and exponent.
 * DFloatToStrShortest gets its digits from std::to_chars instead, but lays them out by the same
 * rule as DFloatToStr. DStrToFloat rewrites the text into the '.'-based form that std::from_chars
 * reads, and rejects anything left over.
 */
#include "DelphiFloat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// |v| as up to 15 significant decimal digits (no trailing zeros, "0" for zero) and the decimal exponent
// of the first digit: v = 0.d1d2d3... x 10^(exp + 1).
struct TDigits {
    std::string digits;
    int exp = 0;
};

// Drops trailing zeros and gives zero the single form "0" with exponent 0. An empty digit string,
// which ToDecimal and RoundDigits produce for zero, also becomes "0", so every caller tests for
// zero with == "0".
void Normalise(TDigits& d)
{
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty() || d.digits == "0") {
        d.digits = "0";
        d.exp = 0;
    }
}

// ToDecimal rounds through printf's %e conversion, so 0.1 arrives as "100000000000000" with exp
// -1, which Normalise cuts to "1".
TDigits Digits15(double v)
{
    const TDecimal dec = ToDecimal(v, 15);
    TDigits d{dec.digits, dec.exp10};
    Normalise(d);
    return d;
}

// Rounds to keep digits, halves away from zero.
void RoundDigits(TDigits& d, int keep)
{
    // Zero is skipped because the TDecimal form spells zero as an empty string. The call below
    // resolves by argument type to the TDecimal overload.
    if (d.digits == "0") return;
    TDecimal dec{false, d.digits, d.exp};
    RoundDigits(dec, keep);
    d = {dec.digits, dec.exp10};
    Normalise(d);
}

// Puts sep before each digit that has a multiple of three digits after it: "1234567" with '.'
// gives "1.234.567".
std::string Group(const std::string& intDigits, char sep)
{
    std::string r;
    const size_t n = intDigits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) r += sep;
        r += intDigits[i];
    }
    return r;
}

struct TPattern {
    std::string prefix, suffix; // literal text around the number
    int intMin = 0;             // '0's before the point
    bool thousands = false;
    bool point = false;
    int decMin = 0, decMax = 0; // '0's / all placeholders after the point
    bool sci = false, expPlus = false;
    int expDigits = 0;
};

// Text before the first placeholder becomes the prefix, and the first character outside the number
// ends it; that character and everything after it become the suffix. A '0' after the point makes
// every place up to it required, so "0.#0" gives decMin 2, and "#,##0.00" gives intMin 1,
// thousands, decMin 2 and decMax 2. A second '.', or a ',' after the point, ends the number, and
// an 'E' without a following sign is literal text.
TPattern ParsePattern(std::string_view p)
{
    TPattern r;
    size_t i = 0;
    bool inNumber = false, afterPoint = false, done = false;
    for (; i < p.size(); ++i) {
        const char c = p[i];
        if (done) {
            r.suffix += c;
            continue;
        }
        if (c == '0' || c == '#') {
            inNumber = true;
            if (afterPoint) {
                ++r.decMax;
                if (c == '0') r.decMin = r.decMax;
            } else if (c == '0') {
                ++r.intMin;
            }
        } else if (c == ',' && !afterPoint) {
            inNumber = true;
            r.thousands = true;
        } else if (c == '.' && !afterPoint) {
            inNumber = true;
            afterPoint = r.point = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < p.size() && (p[i + 1] == '-' || p[i + 1] == '+')) {
            r.sci = true;
            r.expPlus = p[i + 1] == '+';
            // Skips the 'E' and its sign and counts the '0's as exponent digits. It then steps
            // back one so the loop's ++i lands just after them; "E+00" gives expDigits 2 and a
            // sign that is always shown.
            i += 2;
            while (i < p.size() && p[i] == '0') {
                ++r.expDigits;
                ++i;
            }
            --i;
            done = true;
        } else {
            if (inNumber) {
                done = true;
                r.suffix += c;
            } else {
                r.prefix += c;
            }
        }
    }
    return r;
}

// Takes decMax digits from position from, padding past the end with '0', then trims trailing zeros
// down to decMin. For example, "125" from 1 with decMax 3 and decMin 1 gives "250", trimmed to
// "25".
std::string Frac(const std::string& digits, size_t from, const TPattern& pat)
{
    std::string f;
    for (int k = 0; k < pat.decMax; ++k) {
        const size_t at = from + static_cast<size_t>(k);
        f += at < digits.size() ? digits[at] : '0';
    }
    while (static_cast<int>(f.size()) > pat.decMin && !f.empty() && f.back() == '0')
        f.pop_back();
    return f;
}

} // namespace

std::string DFormatFloat(std::string_view pattern, double v, const TDFormatSettings& fs)
{
    // Non-finite values and magnitudes of 1E18 or more ignore the pattern and come out as
    // DFloatToStr writes them, e.g. "1E20".
    if (!std::isfinite(v) || std::fabs(v) >= 1e18) return DFloatToStr(v, fs);
    const TPattern pat = ParsePattern(pattern);
    TDigits d = Digits15(v);
    std::string intPart, frac, expText;
    if (pat.sci) {
        // The mantissa shows intMin integer digits (at least one), so the exponent drops by the
        // extra leading digits. For example, 12345 with "00.0E+0" keeps 3 significant digits,
        // "123", and gets exponent 4 - 1 = 3, giving "12,3E+3".
        const int lead = pat.intMin > 0 ? pat.intMin : 1;
        RoundDigits(d, lead + pat.decMax);
        int e = 0;
        if (d.digits != "0") e = d.exp - (lead - 1);
        for (int k = 0; k < lead; ++k)
            intPart += static_cast<size_t>(k) < d.digits.size() ? d.digits[static_cast<size_t>(k)] : '0';
        frac = Frac(d.digits, static_cast<size_t>(lead), pat);
        // The exponent letter is always upper case whatever the pattern used, and this path never
        // groups thousands.
        expText = "E";
        if (e < 0) expText += '-';
        else if (pat.expPlus) expText += '+';
        std::string en = std::to_string(e < 0 ? -e : e);
        while (static_cast<int>(en.size()) < pat.expDigits)
            en.insert(en.begin(), '0');
        expText += en;
    } else {
        // Keep the digits up to decMax places after the point.
        RoundDigits(d, d.exp + 1 + pat.decMax);
        // A zero, or a value rounded to zero, leaves the integer part empty; the intMin padding
        // below or the "0" fallback fills it.
        if (d.digits == "0") {
            intPart = "";
        } else if (d.exp >= 0) {
            for (int k = 0; k <= d.exp; ++k)
                intPart += static_cast<size_t>(k) < d.digits.size() ? d.digits[static_cast<size_t>(k)] : '0';
        }
        std::string all; // the fraction's digits from the first place after the point
        if (d.digits != "0") {
            if (d.exp >= 0) {
                if (d.digits.size() > static_cast<size_t>(d.exp + 1)) all = d.digits.substr(static_cast<size_t>(d.exp + 1));
            } else {
                // For exp < 0 the fraction starts with -exp - 1 zeros before the first significant
                // digit: 0.00123 (exp -3) gives "00123".
                all = std::string(static_cast<size_t>(-d.exp - 1), '0') + d.digits;
            }
        }
        frac = Frac(all, 0, pat);
        // Strip leading zeros of the integer part down to the required count.
        while (static_cast<int>(intPart.size()) < pat.intMin)
            intPart.insert(intPart.begin(), '0');
        // Grouping runs after the intMin padding, so required zeros are grouped too.
        if (pat.thousands) intPart = Group(intPart, fs.ThousandSeparator);
    }
    std::string num = intPart;
    if (!frac.empty()) num += fs.DecimalSeparator + frac;
    num += expText;
    // An all-'#' pattern on zero yields no digits at all, which is shown as "0".
    if (num.empty()) num = "0";
    // The sign comes from v but is dropped when the rounded digits are zero: -0.001 with "0.00"
    // gives "0,00", not "-0,00".
    const bool zero = d.digits == "0";
    return pat.prefix + ((v < 0 && !zero) ? "-" : "") + num + pat.suffix;
}

// Values whose leading digit lies below 10^-5, or at 10^15 and above, are written as one digit,
// the rest after the separator, and an unpadded exponent without a plus sign (1.5e-7 gives
// "1,5E-7"). All other values are written positionally (0.00012 gives "0,00012").
std::string DFloatToStr(double v, const TDFormatSettings& fs)
{
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    TDigits d = Digits15(v);
    std::string r = v < 0 && d.digits != "0" ? "-" : "";
    // Zero, negative zero included, returns before the sign is used.
    if (d.digits == "0") return "0";
    if (d.exp < -5 || d.exp >= 15) {
        r += d.digits[0];
        if (d.digits.size() > 1) r += fs.DecimalSeparator + d.digits.substr(1);
        r += "E" + std::to_string(d.exp);
        return r;
    }
    if (d.exp >= 0) {
        for (int k = 0; k <= d.exp; ++k)
            r += static_cast<size_t>(k) < d.digits.size() ? d.digits[static_cast<size_t>(k)] : '0';
        if (d.digits.size() > static_cast<size_t>(d.exp + 1))
            r += fs.DecimalSeparator + d.digits.substr(static_cast<size_t>(d.exp + 1));
    } else {
        r += "0";
        r += fs.DecimalSeparator + std::string(static_cast<size_t>(-d.exp - 1), '0') + d.digits;
    }
    return r;
}

std::string DFloatToStrShortest(double v, const TDFormatSettings& fs)
{
    if (!std::isfinite(v)) return DFloatToStr(v, fs);
    if (v == 0) return "0";
    char buf[64];
    // Without a precision, to_chars writes the shortest scientific digits that read back as
    // exactly v.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    // s: [-]d[.ddd]e[+-]xx
    std::string sign;
    if (s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    const auto epos = s.find('e');
    // epos is 1 when there is a single digit and no point; otherwise the digits between the point
    // and 'e' follow the first digit, so "1.25e-03" gives "125".
    std::string digits = s.substr(0, 1) + (epos > 2 ? s.substr(2, epos - 2) : "");
    // atoi accepts the explicit '+' that to_chars writes before the exponent.
    const int exp = std::atoi(s.c_str() + epos + 1);
    std::string r = sign;
    // The thresholds match DFloatToStr, so 0.1 ("1e-01") gives "0,1" and 1e300 gives "1E300".
    if (exp < -5 || exp >= 15) {
        r += digits[0];
        if (digits.size() > 1) r += fs.DecimalSeparator + digits.substr(1);
        return r + "E" + std::to_string(exp);
    }
    if (exp >= 0) {
        for (int k = 0; k <= exp; ++k)
            r += static_cast<size_t>(k) < digits.size() ? digits[static_cast<size_t>(k)] : '0';
        if (digits.size() > static_cast<size_t>(exp + 1)) r += fs.DecimalSeparator + digits.substr(static_cast<size_t>(exp + 1));
    } else {
        r += "0";
        r += fs.DecimalSeparator + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    return r;
}

bool DStrToFloat(std::string_view text, double& out, const TDFormatSettings& fs)
{
    // Only blanks are trimmed; a tab or any other leading or trailing character makes the text
    // fail.
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    // canon uses '.' as the point and drops a leading '+', which is the form std::from_chars reads
    // regardless of locale. A sign before the exponent is kept.
    std::string canon;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') canon += '-';
        ++i;
    }
    bool anyDigit = false, point = false;
    // Any other character, including a thousands separator or a second decimal separator, ends the
    // mantissa. Unless it starts an exponent, it then fails the i != n check, so "1.000,5" is
    // refused.
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            canon += c;
            anyDigit = true;
        } else if (c == fs.DecimalSeparator && !point) {
            canon += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return false;
    bool negExp = false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        canon += 'e';
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+')) {
            negExp = text[i] == '-';
            canon += text[i];
            ++i;
        }
        bool expDigit = false;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            canon += text[i];
            expDigit = true;
        }
        if (!expDigit) return false;
    }
    if (i != n) return false;
    double v = 0;
    const auto res = std::from_chars(canon.data(), canon.data() + canon.size(), v);
    if (res.ptr != canon.data() + canon.size()) return false;
    if (res.ec == std::errc::result_out_of_range) {
        // Too small: zero. Too large: refused. A huge exponent with a negative sign is small.
        if (!negExp) {
            // e.g. "1e400": out of range; "0e400" would not reach here.
            return false;
        }
        // from_chars leaves v untouched when the result is out of range, so the zero is set here.
        v = 0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}
