/*
 * Converts text between UTF-8 and Windows-1252 through its own table, and between UTF-8 and other
 * code pages or named character sets through iconv. NextUtf8 and AppendUtf8 are the shared decode
 * and encode steps. Cp1252ByteOf inverts the table for Utf8ToCp1252 and CharsOutsideCp1252. Code
 * page 1252 never reaches iconv; any other number becomes the iconv name "CP" followed by the
 * number.
 */
#include "CodePage.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252 (undefined bytes keep their own value).
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks the sequence length from the code point's range, e.g. U+00E9 gives 0xC0|3 = C3 and
// 0x80|0x29 = A9.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at i (advances i); invalid sequences give U+FFFD and skip one byte.
char32_t NextUtf8(const std::string& s, size_t& i)
{
    // The caller must ensure i < s.size(); cont checks the bounds for the bytes that follow.
    const auto b0 = static_cast<uint8_t>(s[i]);
    auto cont = [&](size_t k) { return k < s.size() && (static_cast<uint8_t>(s[k]) & 0xC0) == 0x80; };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0 && cont(i + 1)) {
        char32_t cp = ((b0 & 0x1F) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3F);
        // Rejects overlong forms. C0 80 decodes to 0, so it gives U+FFFD, and the 80 that follows
        // becomes a second U+FFFD.
        if (cp >= 0x80) {
            i += 2;
            return cp;
        }
    } else if ((b0 & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
        char32_t cp = ((b0 & 0x0F) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3F) << 6) |
                      (static_cast<uint8_t>(s[i + 2]) & 0x3F);
        // Surrogate code points are not valid in UTF-8 and fall through to U+FFFD.
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            i += 3;
            return cp;
        }
    } else if ((b0 & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        char32_t cp = ((b0 & 0x07) << 18) | ((static_cast<uint8_t>(s[i + 1]) & 0x3F) << 12) |
                      ((static_cast<uint8_t>(s[i + 2]) & 0x3F) << 6) | (static_cast<uint8_t>(s[i + 3]) & 0x3F);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            i += 4;
            return cp;
        }
    }
    // Also reached when a sequence is cut short, as at the end of the string.
    ++i;
    return 0xFFFD;
}

// The Windows-1252 byte of a code point; false when the code page has none.
bool Cp1252ByteOf(char32_t cp, char& byte)
{
    // ASCII and 0xA0..0xFF have the same values as their code points, so only 0x80..0x9F need the
    // linear search through the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        byte = static_cast<char>(cp);
        return true;
    }
    for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == cp) {
            byte = static_cast<char>(0x80 + k);
            return true;
        }
    return false;
}

// Converts in from one iconv character set to another; a byte that cannot be converted becomes
// replacement and is skipped.
bool IconvConvert(const char* from, const char* to, const std::string& in, std::string& out,
                  const char* replacement = "?")
{
    // iconv_open takes the target first, then the source; a failure here is the only false result.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    // Copies the input because iconv advances a non-const char pointer.
    std::string src = in;
    char* inp = src.data();
    size_t inLeft = src.size();
    char buf[4096];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, static_cast<size_t>(outp - buf));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer is full; what was converted is already appended, so the
            // loop continues.
            if (errno == E2BIG) continue;
            // Any other error (an invalid or incomplete sequence) writes the replacement and skips
            // one input byte.
            out += replacement;
            ++inp;
            --inLeft;
        }
    }
    iconv_close(cd);
    return true;
}

} // namespace

std::string Cp1252ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Example: 0xE9 is at least 0xA0, so it encodes as U+00E9, giving C3 A9.
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // The '?' stays when Cp1252ByteOf finds no byte, including for the U+FFFD of an invalid
        // sequence.
        char byte = '?';
        Cp1252ByteOf(NextUtf8(utf8, i), byte);
        out += byte;
    }
    return out;
}

std::string CharsOutsideCp1252(const std::string& utf8)
{
    // seen makes each character appear once; its find is linear, so the cost grows with the number
    // of distinct characters.
    std::u32string seen;
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextUtf8(utf8, i);
        char byte = 0;
        if (Cp1252ByteOf(cp, byte) || seen.find(cp) != std::u32string::npos) continue;
        seen += cp;
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = NextUtf8(utf8, i);
        // Splits into a surrogate pair, e.g. U+1F600 gives 0xF600, so 0xD800+0x3D = D83D and
        // 0xDC00+0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate followed by a low one combines into one code point and consumes both
        // units.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A lone surrogate of either kind becomes U+FFFD.
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

bool CodePageToUtf8(int codePage, const std::string& bytes, std::string& utf8)
{
    if (codePage == 1252) {
        utf8 = Cp1252ToUtf8(bytes);
        return true;
    }
    // Example: 1250 becomes "CP1250"; false when iconv does not know that name.
    const std::string name = "CP" + std::to_string(codePage);
    return IconvConvert(name.c_str(), "UTF-8", bytes, utf8);
}

bool Utf8ToCodePage(int codePage, const std::string& utf8, std::string& bytes)
{
    if (codePage == 1252) {
        bytes = Utf8ToCp1252(utf8);
        return true;
    }
    const std::string name = "CP" + std::to_string(codePage);
    return IconvConvert("UTF-8", name.c_str(), utf8, bytes);
}

bool CharsetToUtf8(const char* charset, const std::string& bytes, std::string& utf8)
{
    // Uses the UTF-8 bytes of U+FFFD as the replacement instead of '?'.
    return IconvConvert(charset, "UTF-8", bytes, utf8, "\xEF\xBF\xBD");
}
