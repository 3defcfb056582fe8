/*
 * Byte-wise text helpers. The case mapping of single bytes underlies the comparisons that ignore
 * letter case; the rest convert string lists to and from lines and comma text and parse strict
 * integers. Every byte is examined as an unsigned value.
 */
#include "lcStrUtils.h"

#include <climits>

char AnsiUpperChar(char ch)
{
    // ASCII letters, and the upper byte range except one byte, move down by 32. The switch maps
    // four further single bytes, and every other byte comes back unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
    switch (c) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch;
    }
}

char AnsiLowerChar(char ch)
{
    // The reverse of AnsiUpperChar for the same bytes.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
    switch (c) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return ch;
    }
}

std::string AnsiUpperCase(const std::string& s)
{
    std::string r(s);
    for (char& c : r) c = AnsiUpperChar(c);
    return r;
}

static int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int AnsiCompareText(const std::string& a, const std::string& b)
{
    // Both texts are compared through their upper-case bytes as unsigned values, and a text that
    // is a prefix of the other sorts first. "abc" against "ABD" gives -1 at the third byte; "ab"
    // against "abc" gives -1 from the lengths.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(AnsiUpperChar(a[i]));
        const auto y = static_cast<unsigned char>(AnsiUpperChar(b[i]));
        if (x != y) return Sign(int(x) - int(y));
    }
    return Sign(int(a.size() > n) - int(b.size() > n));
}

// std::string compares bytes as unsigned char, so bytes above 0x7F sort after ASCII; only the sign
// of the result is kept.
int AnsiCompareStr(const std::string& a, const std::string& b) { return Sign(a.compare(b)); }

bool AnsiSameText(const std::string& a, const std::string& b)
{
    // Different lengths are rejected before any byte is compared.
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

bool StartsText(const std::string& prefix, const std::string& a)
{
    return a.size() >= prefix.size() && AnsiSameText(a.substr(0, prefix.size()), prefix);
}

// The compared count is clamped to a's length, so an a shorter than prefix never matches.
bool StartsStr(const std::string& prefix, const std::string& a) { return a.compare(0, prefix.size(), prefix) == 0; }

TStringVec SplitLines(const std::string& text, bool stopAtNul)
{
    TStringVec lines;
    size_t i = 0;
    const size_t n = text.size();
    std::string cur;
    // pending marks text after the last line break, so a trailing break adds no empty line.
    // "a\r\nb\n\nc" gives a, b, "" and c; "a\n" gives only a, and an empty text gives no lines.
    bool pending = false;
    while (i < n) {
        const char c = text[i];
        if (stopAtNul && c == '\0') break;
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            pending = false;
            // A CR LF pair counts as one break; a lone CR or a lone LF is a break too.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++i;
            continue;
        }
        cur.push_back(c);
        pending = true;
        ++i;
    }
    if (pending) lines.push_back(cur);
    return lines;
}

std::string JoinLines(const TStringVec& lines)
{
    std::string r;
    for (const auto& l : lines) {
        r += l;
        // The last line also gets CR LF, and no lines give an empty text.
        r += "\r\n";
    }
    return r;
}

std::string GetCommaText(const TStringVec& items)
{
    // A single empty item is written as two quotes so it does not read back as no items; an empty
    // vector gives an empty text.
    if (items.size() == 1 && items[0].empty()) return "\"\"";
    std::string r;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& s = items[i];
        bool quote = false;
        for (char ch : s) {
            const auto c = static_cast<unsigned char>(ch);
            if (c <= ' ' || c == '"' || c == ',') {
                quote = true;
                break;
            }
        }
        if (i) r += ',';
        if (quote) {
            r += '"';
            for (char ch : s) {
                // Inner quotes are doubled: a"b becomes "a""b".
                if (ch == '"') r += '"';
                r += ch;
            }
            r += '"';
        } else {
            r += s;
        }
    }
    return r;
}

static bool IsBlankOrCtl(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    return c >= 1 && c <= ' ';
}

TStringVec ParseCommaText(const std::string& text)
{
    TStringVec items;
    const size_t n = text.size();
    size_t p = 0;
    auto at = [&](size_t i) -> char { return i < n ? text[i] : '\0'; };
    while (p < n && IsBlankOrCtl(text[p])) ++p;
    while (p < n && text[p] != '\0') {
        std::string s;
        if (text[p] == '"') {
            ++p;
            // An unterminated quote takes the rest of the text as its item.
            while (p < n) {
                if (text[p] == '"') {
                    if (at(p + 1) == '"') {
                        s += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            const size_t b = p;
            while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') ++p;
            s = text.substr(b, p - b);
        }
        items.push_back(s);
        while (p < n && IsBlankOrCtl(text[p])) ++p;
        if (p < n && text[p] == ',') {
            // A comma that is the last byte adds a trailing empty item: "a," gives a and "".
            if (p + 1 >= n) items.emplace_back();
            do {
                ++p;
            } while (p < n && IsBlankOrCtl(text[p]));
        }
    }
    return items;
}

std::string TextBefore(const std::string& s, char c)
{
    const size_t p = s.find(c);
    return p == std::string::npos ? s : s.substr(0, p);
}

std::string ReplaceByte(std::string s, char from, char to)
{
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

bool TryStrToInt(const std::string& s, int& v)
{
    if (s.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        i = 1;
    }
    // A sign with no digits, such as "-", is rejected.
    if (i >= s.size()) return false;
    long long r = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        r = r * 10 + (s[i] - '0');
        // Accumulation stops once the value passes INT_MAX + 1, so long digit strings cannot
        // overflow long long. INT_MAX + 1 itself is let through so that "-2147483648" parses, and
        // the final range check rejects "+2147483648".
        if (r > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (neg) r = -r;
    if (r > INT_MAX || r < INT_MIN) return false;
    v = static_cast<int>(r);
    return true;
}
