/*
 * Tests the core library: length-prefixed string records in memory streams, including truncated
 * and absent streams, and the bit and byte helpers. It also covers control-character filtering,
 * hex and token parsing, float bits, day numbers, Delay and the performance counter, build version
 * strings, file sizes and log lines. CoreHooks hooks are replaced by recorders and reset
 * afterwards, and outputs start as stale values so each case also proves they are overwritten.
 */
#include "CoreHooks.h"
#include "NAVO_CoreLib.h"
#include "NAVO_FileLib.h"
#include "QzVersion.h"
#include "TestSupport.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
}

// Installs a recording message hook for the lifetime of the object.
struct MessageRecorder {
    std::vector<std::string> texts;
    MessageRecorder()
    {
        // Captures every plain message the library shows instead of displaying it.
        CoreHooks::Hooks().ShowPlainMessage = [this](const std::string& t) { texts.push_back(t); };
    }
    // Resetting the hooks on destruction keeps later tests from writing into a dead recorder.
    ~MessageRecorder() { CoreHooks::ResetHooks(); }
};

} // namespace

// ---- Stream strings

TEST(StreamStrings, WriteLayout)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    // A record is a four-byte little-endian count followed by the bytes, and the write returns the
    // text length, so "abc" gives 3 with count bytes 3, 0, 0, 0. Embedded zero and 0xFF bytes are
    // written as they are.
    const Case cases[] = {
        {"abc", Bytes({3, 0, 0, 0, 'a', 'b', 'c'})},
        {"", Bytes({0, 0, 0, 0})},
        {std::string("\0\xFF", 2), Bytes({2, 0, 0, 0, 0, 0xFF})},
    };
    for (const auto& c : cases) {
        TMemoryStream s;
        EXPECT_EQ(WriteStringToStream(&s, c.text), static_cast<int>(c.text.size()));
        EXPECT_EQ(s.Data(), c.bytes) << c.text;
    }
    TMemoryStream w;
    // For wide text the count is in UTF-16 units, each stored low byte first, but the return value
    // is text bytes: u"ab" has count 2 and returns 4, the euro sign count 1 and returns 2.
    EXPECT_EQ(WriteWideStringToStream(&w, u"ab"), 4);
    EXPECT_EQ(w.Data(), Bytes({2, 0, 0, 0, 'a', 0, 'b', 0}));
    TMemoryStream w2;
    EXPECT_EQ(WriteWideStringToStream(&w2, u"\u20AC"), 2);
    EXPECT_EQ(w2.Data(), Bytes({1, 0, 0, 0, 0xAC, 0x20}));
}

TEST(StreamStrings, RoundTripOfConsecutiveRecords)
{
    TMemoryStream s;
    WriteStringToStream(&s, "first");
    WriteWideStringToStream(&s, u"zw\u00F6lf");
    WriteStringToStream(&s, "");
    WriteAnsiTextToStream(&s, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"); // "Größe €"
    s.SetPosition(0);
    std::string a, c, d;
    std::u16string b;
    EXPECT_EQ(ReadStringFromStream(&s, a), 5);
    EXPECT_EQ(ReadWideStringFromStream(&s, b), 10);
    EXPECT_EQ(ReadStringFromStream(&s, c), 0);
    const int64_t ansiAt = s.Position();
    // The 8-bit record returns its seven Windows-1252 bytes, although the UTF-8 input had eleven;
    // reading converts them back to UTF-8.
    EXPECT_EQ(ReadAnsiTextFromStream(&s, d), 7);
    EXPECT_EQ(a, "first");
    EXPECT_EQ(b, u"zw\u00F6lf");
    EXPECT_EQ(c, "");
    EXPECT_EQ(d, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
    // The 8-bit text is stored as Windows-1252 bytes.
    EXPECT_EQ(s.Data().substr(static_cast<size_t>(ansiAt)), Bytes({7, 0, 0, 0, 'G', 'r', 0xF6, 0xDF, 'e', ' ', 0x80}));
    EXPECT_EQ(s.Remaining(), 0);
}

TEST(StreamStrings, AbsentStreamDoesNothing)
{
    std::string t = "old";
    std::u16string w = u"old";
    EXPECT_EQ(WriteStringToStream(nullptr, "abc"), 0);
    EXPECT_EQ(WriteWideStringToStream(nullptr, u"abc"), 0);
    // A null stream writes and reads nothing, returns 0 and still empties the output strings.
    EXPECT_EQ(ReadStringFromStream(nullptr, t), 0);
    EXPECT_EQ(ReadWideStringFromStream(nullptr, w), 0);
    EXPECT_EQ(t, "");
    EXPECT_EQ(w, u"");
}

TEST(StreamStrings, TruncatedRecordsFailCleanly)
{
    struct Case {
        const char* what;
        std::string data;
        bool wide;
    };
    // Each record is cut short: the count itself, the text behind it, or a wide text with an odd
    // byte count. The counts 0xFFFFFFFF and 0x7FFFFFFF must fail on the text that is not there.
    const Case cases[] = {
        {"count cut short", Bytes({3, 0}), false},
        {"text shorter than count", Bytes({3, 0, 0, 0, 'a', 'b'}), false},
        {"huge count, no text", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'a'}), false},
        {"wide count cut short", Bytes({1, 0, 0}), true},
        {"wide text odd bytes", Bytes({2, 0, 0, 0, 'a', 0, 'b'}), true},
        {"wide huge count", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), true},
        {"empty stream", std::string(), false},
    };
    for (const auto& c : cases) {
        TMemoryStream s(c.data);
        int n;
        bool empty;
        if (c.wide) {
            std::u16string w = u"stale";
            n = ReadWideStringFromStream(&s, w);
            empty = w.empty();
        } else {
            std::string t = "stale";
            n = ReadStringFromStream(&s, t);
            empty = t.empty();
        }
        EXPECT_EQ(n, -1) << c.what;
        EXPECT_TRUE(empty) << c.what;
        // The reader stops at the end of the stream, so a following read fails too.
        EXPECT_EQ(s.Remaining(), 0) << c.what;
    }
}

// ---- Bytes and bits

TEST(Bits, IsBitSetAndByteHelpers)
{
    struct Case16 {
        uint16_t value;
        unsigned bit;
        bool set;
    };
    // Bit numbers at or past the width (16 and 200 for 16 bits, 32 for 32 bits) report the bit as
    // not set.
    const Case16 c16[] = {{0x8000, 15, true}, {0x8000, 14, false}, {0xFFFF, 16, false}, {0xFFFF, 200, false},
                          {0x0001, 0, true},  {0x0000, 0, false}};
    for (const auto& c : c16) EXPECT_EQ(IsBitSet16(c.value, c.bit), c.set) << c.value << " bit " << c.bit;
    struct Case32 {
        uint32_t value;
        unsigned bit;
        bool set;
    };
    const Case32 c32[] = {{0x80000000u, 31, true}, {0xFFFFFFFFu, 32, false}, {0x00010000u, 16, true},
                          {0x00010000u, 15, false}};
    for (const auto& c : c32) EXPECT_EQ(IsBitSet32(c.value, c.bit), c.set) << c.value << " bit " << c.bit;

    uint8_t a, b, c, d;
    LongToBytes(0x12345678u, a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(HighByteOf(0xABCD), 0xAB);
    EXPECT_EQ(LowByteOf(0xABCD), 0xCD);
    EXPECT_EQ(HighWordOf(0x12345678u), 0x1234);
    EXPECT_EQ(LowWordOf(0x12345678u), 0x5678);
}

// ---- Text

TEST(Text, ControlCharacterSet)
{
    // Of the tested bytes from 0x80 to 0x9F only 0x80, 0x91 and 0x92 are kept. The C0 controls and
    // 0x7F are dropped, and the wide variant follows the same set for units up to 0xFF.
    const int kept[] = {0x20, 0x41, 0x7E, 0x80, 0x91, 0x92, 0xA0, 0xFF};
    const int dropped[] = {0x00, 0x0A, 0x1F, 0x7F, 0x81, 0x85, 0x90, 0x93, 0x9F};
    for (int k : kept) {
        EXPECT_EQ(StripControlChars(Bytes({'x', k, 'y'})), Bytes({'x', k, 'y'})) << std::hex << k;
        EXPECT_FALSE(HasControlChars(Bytes({k}))) << std::hex << k;
        EXPECT_EQ(StripControlCharsW(std::u16string{u'x', static_cast<char16_t>(k)}),
                  (std::u16string{u'x', static_cast<char16_t>(k)}));
    }
    for (int k : dropped) {
        EXPECT_EQ(StripControlChars(Bytes({'x', k, 'y'})), "xy") << std::hex << k;
        EXPECT_TRUE(HasControlChars(Bytes({'a', k}))) << std::hex << k;
        EXPECT_EQ(StripControlCharsW(std::u16string{u'x', static_cast<char16_t>(k)}), u"x");
    }
    // Wide code units above 0xFF are ordinary characters.
    EXPECT_EQ(StripControlCharsW(u"\u0185\u2028"), u"\u0185\u2028");
}

TEST(Text, StrToHexIfBinary)
{
    struct Case {
        std::string in, sep;
        bool force;
        std::string out;
    };
    // Text without control bytes comes back unchanged unless forced. Otherwise every byte becomes
    // two lowercase hex digits joined by the separator, so 0xFF 0x0A 0x00 with ", " gives "ff, 0a,
    // 00".
    const Case cases[] = {
        {"plain text", " ", false, "plain text"},
        {Bytes({0x01, 0x41}), " ", false, "01 41"},
        {"AB", " ", true, "41 42"},
        {Bytes({0xFF, 0x0A, 0x00}), ", ", false, "ff, 0a, 00"},
        {Bytes({0x1B}), "-", false, "1b"},
        {"", " ", true, ""},
        {Bytes({0x01, 0x02}), "", false, "0102"},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToHexIfBinary(c.in, c.sep, c.force), c.out) << c.out;
}

TEST(Text, CutToken)
{
    struct Case {
        std::string in;
        char delim;
        std::string token, rest;
    };
    // The token is the text before the first delimiter and the rest is what follows it; without a
    // delimiter the whole string is the token and the rest is empty.
    const Case cases[] = {
        {"a;b;c", ';', "a", "b;c"}, {"abc", ';', "abc", ""}, {";x", ';', "", "x"},
        {"x;", ';', "x", ""},       {"", ';', "", ""},       {"1.2.3", '.', "1", "2.3"},
    };
    for (const auto& c : cases) {
        std::string s = c.in, token = "stale";
        CutToken(s, c.delim, token);
        EXPECT_EQ(token, c.token) << c.in;
        EXPECT_EQ(s, c.rest) << c.in;
    }
}

TEST(Text, HexStrToInt)
{
    struct Case {
        const char* in;
        bool ok;
        int32_t value;
    };
    // Only hex digits of either case are accepted, and an empty string is 0. The value must fit a
    // signed 32-bit integer: 7FFFFFFF passes and 80000000 fails, but leading zeros do not count,
    // so "00000000FF" gives 255. A failure sets 0.
    const Case cases[] = {
        {"1A", true, 26},           {"ff", true, 255},        {"", true, 0},
        {"7FFFFFFF", true, 0x7FFFFFFF}, {"80000000", false, 0}, {"FFFFFFFFF", false, 0},
        {"00000000FF", true, 255},  {"1G", false, 0},         {" 1", false, 0},
        {"-1", false, 0},           {"0x10", false, 0},       {"aBcD", true, 0xABCD},
    };
    for (const auto& c : cases) {
        int32_t v = 12345;
        EXPECT_EQ(HexStrToInt(c.in, v), c.ok) << c.in;
        EXPECT_EQ(v, c.value) << c.in;
    }
}

// ---- Numbers and dates

TEST(Numbers, SingleBitsToFloat)
{
    MessageRecorder rec;
    struct Case {
        uint32_t bits;
        double value;
    };
    // The bits are IEEE single precision: 0x00000001 is the smallest subnormal 2^-149 and
    // 0x007FFFFF the largest, 8388607·2^-149. 0x00800000 is the smallest normal 2^-126, and
    // 0x80000000 is a negative zero that compares equal to 0.0.
    const Case cases[] = {
        {0x3F800000u, 1.0},
        {0xBF800000u, -1.0},
        {0x00000001u, std::ldexp(1.0, -149)},
        {0x80000001u, -std::ldexp(1.0, -149)},
        {0x007FFFFFu, std::ldexp(8388607.0, -149)},
        {0x00800000u, std::ldexp(1.0, -126)},
        {0x7F7FFFFFu, static_cast<double>(std::numeric_limits<float>::max())},
        {0x40490FDBu, static_cast<double>(3.14159274101257324f)},
        {0x00000000u, 0.0},
        {0x80000000u, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(SingleBitsToFloat(c.bits), c.value) << std::hex << c.bits;
    EXPECT_TRUE(rec.texts.empty());

    // Infinities and NaNs give 0.0, and each shows one message: the infinite text for the two
    // infinities and the not-a-number text for the two NaNs.
    EXPECT_EQ(SingleBitsToFloat(0x7F800000u), 0.0);
    EXPECT_EQ(SingleBitsToFloat(0xFF800000u), 0.0);
    EXPECT_EQ(SingleBitsToFloat(0x7FC00000u), 0.0);
    EXPECT_EQ(SingleBitsToFloat(0x7F800001u), 0.0);
    EXPECT_EQ(rec.texts, (std::vector<std::string>{NAVO_CoreLib_Texts::sInfinite, NAVO_CoreLib_Texts::sInfinite,
                                                   NAVO_CoreLib_Texts::sNotANumber, NAVO_CoreLib_Texts::sNotANumber}));
    EXPECT_EQ(NAVO_CoreLib_Texts::sInfinite, "Ergebnis ergibt +/-Unendlich!");
}

TEST(Numbers, MJDToDateTime)
{
    // The result is the MJD minus 15018 with the fraction kept, so 51544.5 gives 36526.5.
    EXPECT_EQ(MJDToDateTime(15018), 0.0);     // 30 December 1899
    EXPECT_EQ(MJDToDateTime(15020), 2.0);     // 1 January 1900
    EXPECT_EQ(MJDToDateTime(51544), 36526.0); // 1 January 2000
    EXPECT_EQ(MJDToDateTime(51544.5), 36526.5);
}

// ---- Timing

TEST(Timing, DelayWaitsAndPumpsMessages)
{
    int pumped = 0;
    CoreHooks::Hooks().ProcessMessages = [&] { ++pumped; };
    // Zero and negative waits still last at least 1 ms, and every call runs the message pump at
    // least once.
    for (int ms : {0, -5, 1, 5}) {
        pumped = 0;
        const auto t0 = std::chrono::steady_clock::now();
        Delay(ms);
        const auto elapsed = std::chrono::steady_clock::now() - t0;
        EXPECT_GE(elapsed, std::chrono::milliseconds(ms < 1 ? 1 : ms)) << ms;
        EXPECT_LT(elapsed, std::chrono::milliseconds(500)) << ms;
        EXPECT_GE(pumped, 1) << ms;
    }
    CoreHooks::ResetHooks();
    EXPECT_EQ(CounterFrequency, GetPerfFrequency());
    const int64_t a = GetPerfCounter();
    Delay(2);
    // Two milliseconds in counter ticks: with a frequency of 10,000,000 per second that is at
    // least 20,000 ticks.
    EXPECT_GE(GetPerfCounter() - a, 2 * GetPerfFrequency() / 1000);
}

// ---- Program file

TEST(Version, FormatVersionString)
{
    struct Case {
        const char* version;
        int parts;
        const char* text;
    };
    // Part counts outside 1 to 4 give two parts, and separators for missing fields are still
    // written, so an empty version to three parts gives "..".
    const Case cases[] = {
        {"1.2.3.4", 1, "1"},   {"1.2.3.4", 2, "1.2"},  {"1.2.3.4", 3, "1.2.3"}, {"1.2.3.4", 4, "1.2.3.4"},
        {"1.2.3.4", 0, "1.2"}, {"1.2.3.4", 9, "1.2"},  {"1.2", 2, "1."},        {"1.2", 3, "1.."},
        {"1.2", 1, "1"},       {"7", 1, ""},           {"7", 4, "7"},           {"", 3, ".."},
        {"10.20.30", 3, "10.20."},
    };
    for (const auto& c : cases) {
        std::string t = "stale";
        FormatVersionString(c.version, c.parts, t);
        EXPECT_EQ(t, c.text) << c.version << " parts " << c.parts;
    }
}

TEST(Version, ProgramVersionComesFromTheBuild)
{
    TPrgVerInfo info;
    ASSERT_EQ(GetProgramVersionInfo(info), 0);
    EXPECT_EQ(info.CompanyName, QZ_COMPANY_NAME);
    EXPECT_EQ(info.FileVersion, QZ_FILE_VERSION);
    EXPECT_EQ(info.FileDescription, QZ_FILE_DESCRIPTION);
    EXPECT_EQ(info.ProductName, QZ_PRODUCT_NAME);
    EXPECT_EQ(info.Copyright, QZ_LEGAL_COPYRIGHT);
    EXPECT_EQ(GetVersionInfoValue(3), QZ_FILE_VERSION);
    EXPECT_EQ(GetVersionInfoValue(10), "-");
    EXPECT_EQ(GetVersionInfoValue(0), "-");
    EXPECT_EQ(GetVersionInfoValue(11), "-");
    // An empty value shows the "no version information" text.
    if (std::string(QZ_COMMENTS).empty()) {
        EXPECT_EQ(info.Comments, NAVO_CoreLib_Texts::sNoVerInfo);
    }
    if (QZ_FILE_FLAGS == 0) {
        EXPECT_EQ(info.Flags, "-");
    }

    // GetProgramVersion must format the build's file version the same way FormatVersionString does
    // for each part count.
    for (int parts = 1; parts <= 4; ++parts) {
        std::string a, b;
        GetProgramVersion(parts, a);
        FormatVersionString(QZ_FILE_VERSION, parts, b);
        EXPECT_EQ(a, b) << parts;
    }
    std::string full;
    GetProgramVersion(4, full);
    EXPECT_EQ(full, QZ_FILE_VERSION);
}

// ---- Files

TEST(Files, FileSizeByName)
{
    const std::string dir = qztest::MakeTempDir();
    ASSERT_TRUE(WriteFileAtomic(dir + "/f.bin", std::string(1234, 'x')));
    ASSERT_TRUE(WriteFileAtomic(dir + "/empty", ""));
    // The size is in bytes; a missing file or an empty name gives -1, unlike the 0 of an empty
    // file.
    EXPECT_EQ(FileSizeByName(dir + "/f.bin"), 1234);
    EXPECT_EQ(FileSizeByName(dir + "/empty"), 0);
    EXPECT_EQ(FileSizeByName(dir + "/missing"), -1);
    EXPECT_EQ(FileSizeByName(""), -1);
    std::filesystem::remove_all(dir);
}

TEST(Files, WriteLogLine)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string path = dir + "/log.txt";
    const double when = 36526.0 + (13 * 3600 + 4 * 60 + 5.678) / 86400.0; // 1 January 2000 13:04:05.678
    struct Case {
        std::string prefix, data;
        bool withDate, withTime, hexAll, brackets;
        std::string line;
    };
    // Without hexAll some bytes stay as they are and others become lowercase hex: "A" and 0xFF
    // stay, while 0x01, 0x7F, 0xFE and 0x80 become 01, 7f, fe and 80. A date is DD:MM:YYYY, and a
    // time is HH:MM:SS:mmm followed by " :  ".
    const Case cases[] = {
        {"RX ", Bytes({'A', 0x01, 0x7F, 0xFE, 0xFF, 0x80}), false, false, false, false,
         "RX A017ffe\xFF" "80"},
        {"", "AB", false, false, true, true, "[41][42]"},
        {"", Bytes({'z', 0x1F}), false, false, false, true, "[z][1f]"},
        {"p:", "x", true, false, false, false, "01:01:2000 p:x"},
        {"", "", false, true, false, false, "13:04:05:678 :  "},
        {"", "y", true, true, false, false, "01:01:2000 13:04:05:678 :  y"},
    };
    // Every line above was written with the sixth flag set, so each ends with a line break in the
    // file.
    std::string expectedFile;
    for (const auto& c : cases) {
        std::string line = "stale";
        WriteLogLine(path, c.prefix, c.data, c.withDate, c.withTime, true, c.hexAll, when, c.brackets, line);
        EXPECT_EQ(line, c.line);
        expectedFile += c.line + "\n";
    }
    // Without a line break the next line continues on the same line of the file.
    std::string line;
    WriteLogLine(path, "a", "", false, false, false, false, when, false, line);
    WriteLogLine(path, "b", "", false, false, true, false, when, false, line);
    expectedFile += "ab\n";
    EXPECT_EQ(qztest::ReadFileBytes(path), expectedFile);

    // Day 0 at midnight and the carry of a time that rounds to the next day.
    WriteLogLine(path, "", "", true, true, true, false, 0.0, false, line);
    EXPECT_EQ(line, "30:12:1899 00:00:00:000 :  ");
    // A tenth of a millisecond before day 2 rounds up to 00:00:00:000, and the carry moves the
    // date to 1 January 1900.
    WriteLogLine(path, "", "", true, true, true, false, 2.0 - 0.1 / 86400000.0, false, line);
    EXPECT_EQ(line, "01:01:1900 00:00:00:000 :  ");

    // A file that cannot be opened gives an empty line.
    line = "stale";
    WriteLogLine(dir + "/no/such/folder/log.txt", "x", "y", false, false, true, false, when, false, line);
    EXPECT_EQ(line, "");
    std::filesystem::remove_all(dir);
}
