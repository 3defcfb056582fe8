// DVB text: character-table selectors, the ISO 8859 parts, UTF-8, 16-bit units and the code-page path.
#include "DVB_Utils.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

// The code point glibc's iconv gives for one byte of the named character set.
char16_t IconvChar(const char* charset, uint8_t b)
{
    iconv_t cd = iconv_open("UTF-16BE", charset);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char in[1] = {static_cast<char>(b)};
    char out[4] = {};
    char* pin = in;
    char* pout = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
    iconv_close(cd);
    EXPECT_NE(r, static_cast<size_t>(-1)) << charset << " byte " << int(b);
    return static_cast<char16_t>((static_cast<uint8_t>(out[0]) << 8) | static_cast<uint8_t>(out[1]));
}

std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

} // namespace

TEST(DvbText, OwnMappingsEqualIconvForEveryByte)
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(Iso8859_5ToWideChar(static_cast<uint8_t>(b)), IconvChar("ISO-8859-5", static_cast<uint8_t>(b)));
        EXPECT_EQ(Iso8859_9ToWideChar(static_cast<uint8_t>(b)), IconvChar("ISO-8859-9", static_cast<uint8_t>(b)));
    }
    EXPECT_EQ(Iso8859_5ToWide(B({0xA1, 0xFF, 0xF0})), u"\u0401\u045F\u2116");
    EXPECT_EQ(Iso8859_9ToWide(B({0xDD, 0x41})), u"\u0130A");
    EXPECT_EQ(MakeUcs2Char(0x04, 0x10), u'\u0410');
    EXPECT_EQ(Ucs2BEToWide(B({0x00, 0x41, 0xD8, 0x3D})), std::u16string({u'A', static_cast<char16_t>(0xD83D)}));
    EXPECT_EQ(Ucs2BEToWide(B({0x00, 0x41, 0x42})), u"");
}

TEST(DvbText, DecodingBySelector)
{
    // Expected texts as Python decodes the bytes after the selector (bytes(...).decode(codec,
    // "replace")); glibc's iconv agrees on every byte of every ISO 8859 part named here.
    struct Case {
        std::string in;
        bool ok;
        std::u16string out;
    };
    const std::vector<Case> cases = {
        {"", false, u""},
        {B({0x05}), true, u""},                       // selector alone
        {B({0x15}), true, u""},
        // UTF-8, as current encoders write it.
        {"\x15Nord Gr\xC3\xBCn", true, u"Nord Gr\u00FCn"},
        {"\x15\xC3\x96ko TV", true, u"\u00D6ko TV"},
        {"\x15Stra\xC3\x9F" "enfunk AG", true, u"Stra\u00DF" u"enfunk AG"},
        {"\x15TV \xF0\x9F\x93\xBA", true, u"TV \U0001F4FA"}, // outside the BMP: a surrogate pair
        {B({0x15, 0x41}), true, u"A"},                // changed: the selector no longer shows as a character
        // Invalid UTF-8 gives U+FFFD, one per byte that starts no valid sequence.
        {B({0x15, 0x41, 0xFF, 0x42, 0x80, 0x43}), true, u"A\uFFFDB\uFFFDC"},
        {B({0x15, 0x41, 0xC3}), true, u"A\uFFFD"},    // cut at the end
        {B({0x15, 0xED, 0xA0, 0x80, 0xC0, 0xAF}), true, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}, // surrogate, overlong
        // The ISO 8859 parts; a byte the part leaves undefined gives U+FFFD.
        {B({0x0B, 0xA4, 'u', 'r', 'o', ' ', 'C', 'a', 'f', 0xE9, ' ', 0xA6, 0xBC}), true, u"\u20ACuro Caf\u00E9 \u0160\u0152"},
        {B({0x03, 0xC5, 0xD1, 0xD4, ' ', 0xD3, 0xEA, 0xDC, 0xE9, 0xAE}), true,
         u"\u0395\u03A1\u03A4 \u03A3\u03BA\u03AC\u03B9\uFFFD"},
        {B({0x01, 0xB0, 0xC1, ' ', 0xF0}), true, u"\u0410\u0421 \u2116"},
        {B({0x01, 0xB0}), true, u"\u0410"},
        {B({0x02, 0xC7, 0xE4, 0xD9, 0xD1, 0xC8, 0xEA, 0xC9, 0xA1}), true, u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629\uFFFD"},
        {B({0x04, 0xF2, 0xF8, 0xE5, 0xF5, ' ', '1'}), true, u"\u05E2\u05E8\u05D5\u05E5 1"},
        {B({0x05, 0xD0, 0x41, 0xFD}), true, u"\u011EA\u0131"},
        {B({0x06, 0xA1, 0xBD, 0xBF}), true, u"\u0104\u2015\u014B"},
        {B({0x07, 0xA1, 0xB7, 0xE4}), true, u"\u0E01\u0E17\u0E44"},
        {B({0x09, 'L', 'R', 'T', ' ', 0xEF, 0xE7}), true, u"LRT \u013C\u0113"},
        {B({0x0A, 0xA1, 0xA2, 0xD0, 0xF7}), true, u"\u1E02\u1E03\u0174\u1E6B"},
        // 16-bit units.
        {B({0x11, 0x04, 0x10}), true, u"\u0410"},
        {B({0x11, 0x04, 0x10, 0x41}), true, u""},     // odd count of bytes after the selector
        {B({0x14, 0x00, 0x41}), true, u"A"},
        // Selectors without a decoding of their own: the rest with the code page, the selector (three
        // bytes for 0x10) dropped.
        {B({0x10, 0x00, 0x02, 0x41}), true, u"A"},
        {B({0x10, 0x00}), true, u""},
        {B({0x1F, 0x41, 0xE9}), true, u"A\u00E9"},
        // No selector: Windows-1252, as before.
        {B({0x41, 0x8A, 0x42}), true, u"A\u0160B"},   // 0x8A no line break
        {B({0x86, 0x87}), true, u"\u2020\u2021"},     // control codes of the DVB tables are cp1252 there
        {"RMC D\xE9" "couverte", true, u"RMC D\u00E9couverte"},
        {B({0x81, 0x8D}), true, u"\u0081\u008D"},     // bytes cp1252 leaves undefined keep their value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        std::u16string w = u"old";
        EXPECT_EQ(DvbTextToWide(c.in, w), c.ok);
        EXPECT_EQ(w, c.out);
    }
}

TEST(DvbText, SelectorCodesAndNames)
{
    EXPECT_EQ(GetCharTableCode(B({0x1F, 0x41})), 31);
    EXPECT_EQ(GetCharTableCode(B({0x00})), 0);
    EXPECT_EQ(GetCharTableCode(B({0x20})), -1);
    EXPECT_EQ(GetCharTableCode(""), -1);
    EXPECT_EQ(CharTableName(B({0x01, 0x41})), "ISO 8859-5 - Latin/Cyrillic Alphabet");
    EXPECT_EQ(CharTableName(B({0x05})), "ISO 8859-9 - Latin Alphabet No. 5");
    EXPECT_EQ(CharTableName(B({0x09})), "ISO 8859-13 - Latin Alphabet No.7 (Baltic Rim)");
    EXPECT_EQ(CharTableName(B({0x0A})), "ISO 8859-14 - Latin Alphabet No.8 (Celtic)");
    EXPECT_EQ(CharTableName(B({0x11})), "ISO 10646-1 - Basic Multilingual Plane");
    EXPECT_EQ(CharTableName(B({0x14})), "ISO 10646-1 Big5 - Traditional Chinese");
    int named = 0;
    for (int b = 0; b < 256; ++b) named += CharTableName(B({b})).empty() ? 0 : 1;
    EXPECT_EQ(named, 12); // 0x08, 0x10, 0x12, 0x13, 0x15-0x1F and every byte from 0x20 have none
    EXPECT_EQ(CharTableName(B({0x08})), "");
    EXPECT_EQ(CharTableName(B({0x10})), "");
    EXPECT_EQ(CharTableName(""), "");
}
