/*
 * Tests the base I/O layer. This covers bounds checks on memory-stream reads, file writes that
 * reach the target only on Commit, conversions between cp1252, UTF-8, UTF-16 and code page 1251,
 * the INI reader and writer, and the nesting of the CoreHooks busy state. File tests work in a
 * fresh qztest temporary directory and remove it at the end. The hook test resets the global hooks
 * after use.
 */
#include "CodePage.h"
#include "CoreHooks.h"
#include "IniFile.h"
#include "Stream.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Stream, MemoryReadsStopAtTheEnd)
{
    // Three bytes: too short for a U32, while a U16 reads little-endian as 0x0201.
    TMemoryStream s(std::string("\x01\x02\x03", 3));
    uint32_t v = 0;
    EXPECT_FALSE(s.ReadU32(v));
    s.SetPosition(0);
    uint16_t w = 0;
    ASSERT_TRUE(s.ReadU16(w));
    EXPECT_EQ(w, 0x0201);
    std::string rest = "unchanged";
    // A failed read leaves the output string untouched and does not move the position, because the
    // next one-byte read still returns the third byte.
    EXPECT_FALSE(s.ReadBytes(rest, 2));
    EXPECT_EQ(rest, "unchanged");
    EXPECT_TRUE(s.ReadBytes(rest, 1));
    EXPECT_EQ(rest, "\x03");
}

TEST(Stream, FileWriterReplacesTheTargetOnlyOnCommit)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string path = dir + "/a.bin";
    ASSERT_TRUE(WriteFileAtomic(path, "old"));
    {
        auto w = TFileStream::CreateWrite(path);
        ASSERT_TRUE(w);
        w->WriteBytes("new contents");
        // destroyed without Commit: the old file stays, no temporary file is left
    }
    EXPECT_EQ(qztest::ReadFileBytes(path), "old");
    // Exactly one directory entry, so the abandoned writer left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{}), 1);
    auto w = TFileStream::CreateWrite(path);
    ASSERT_TRUE(w);
    w->WriteBytes("new");
    ASSERT_TRUE(w->Commit());
    EXPECT_EQ(qztest::ReadFileBytes(path), "new");
    std::filesystem::remove_all(dir);
}

TEST(CodePage, Cp1252RoundTripsEveryByte)
{
    std::string all;
    // The input holds bytes 1 to 255, so every non-zero cp1252 byte has to map to UTF-8 and back
    // unchanged.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");            // euro sign
    EXPECT_EQ(Cp1252ToUtf8("\xE4"), "\xC3\xA4");                // a umlaut
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");               // no cp1252 byte
    // The emoji needs a UTF-16 surrogate pair, and it must survive the trip through UTF-16.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("x\xF0\x9F\x98\x80y")), "x\xF0\x9F\x98\x80y");
    std::string out;
    ASSERT_TRUE(CodePageToUtf8(1251, "\xC0", out));
    EXPECT_EQ(out, "\xD0\x90"); // Cyrillic A
}

// What an operator's text would lose in Windows-1252: each missing character once, in text order.
TEST(CodePage, CharsOutsideCp1252)
{
    const struct {
        const char* Text;
        const char* Outside;
    } cases[] = {
        {"Kabel Süd", ""},
        {"Straßennetz Ö3 Télé €", ""},
        {"\xC2\x81\xC2\x9D", ""},   // the undefined bytes' own code points round-trip
        {"Łódź", "Łź"},                 // ó has its byte
        {"Łódź Łask", "Łź"},
        {"中文?", "中文"},              // a '?' of its own is no loss
        {"a\xFF" "b", "\xEF\xBF\xBD"}, // invalid UTF-8
        {"\xC2\x80", "\xC2\x80"},     // U+0080: a C1 control without a byte
        {"", ""},
    };
    // Each row gives the text and the characters expected to be lost, listed once each in text
    // order. A literal '?' in the input does not count as lost.
    for (const auto& c : cases) EXPECT_EQ(CharsOutsideCp1252(c.Text), c.Outside) << c.Text;
}

TEST(IniFile, ProfileSemantics)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string path = dir + "/s.dat";
    // The file has CRLF line ends, spaces around the key and value, and a quoted value, and the
    // tests expect all of these to be read correctly.
    ASSERT_TRUE(WriteFileAtomic(path, "[Settings]\r\n  Retry =  5 \r\nName=\"quoted\"\r\n\r\n[Other]\r\nA=1\r\n"));
    TIniFile ini(path);
    // Section and key names match without regard to case, and the spaces are trimmed from " 5 ".
    EXPECT_EQ(ini.ReadInteger("SETTINGS", "retry", 3), 5);
    EXPECT_EQ(ini.ReadString("settings", "NAME", ""), "quoted");
    EXPECT_EQ(ini.ReadInteger("SETTINGS", "Missing", 3), 3);
    EXPECT_TRUE(ini.ReadBool("Other", "A", false));
    ini.WriteString("Settings", "New", "x");      // appended to its section, before the blank line
    ini.WriteString("Third", "K", "\xC3\xA4");     // new section at the end, cp1252 on disk
    // Erasing [Other] removes its header and its key lines, which the byte comparison below
    // confirms.
    EXPECT_TRUE(ini.EraseSection("OTHER"));
    EXPECT_EQ(qztest::ReadFileBytes(path),
              "[Settings]\r\n  Retry =  5 \r\nName=\"quoted\"\r\nNew=x\r\n\r\n[Third]\r\nK=\xE4\r\n");
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("third", "k", ""), "\xC3\xA4");
    // Sections and keys come back in file order, with the spelling used in the file.
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"Settings", "Third"}));
    EXPECT_EQ(again.ReadSection("settings"), (std::vector<std::string>{"Retry", "Name", "New"}));
    std::filesystem::remove_all(dir);
}

TEST(IniFile, IntegersInTheFormsDelphiAccepts)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string path = dir + "/i.dat";
    // Both $ and 0x introduce hex. Trailing junk such as "12x" gives the default, and so does
    // 99999999999, which is too large for a 32-bit integer.
    ASSERT_TRUE(WriteFileAtomic(path, "[S]\na=$1F\nb=0x10\nc=-7\nd=12x\ne=99999999999\n"));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("S", "a", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "b", 0), 16);
    EXPECT_EQ(ini.ReadInteger("S", "c", 0), -7);
    EXPECT_EQ(ini.ReadInteger("S", "d", 42), 42);
    EXPECT_EQ(ini.ReadInteger("S", "e", 42), 42);
    std::filesystem::remove_all(dir);
}

TEST(CoreHooks, BusyStateNestsAndReportsEdges)
{
    std::vector<bool> seen;
    // The lambda captures the local seen by reference, so ResetHooks must run before the test
    // returns.
    CoreHooks::Hooks().BusyChanged = [&](bool b) { seen.push_back(b); };
    {
        CoreHooks::TDeviceBusy a;
        EXPECT_TRUE(CoreHooks::IsDeviceBusy());
        // A nested TDeviceBusy does not fire BusyChanged again; only the outermost enter and leave
        // are reported.
        CoreHooks::TDeviceBusy b;
    }
    EXPECT_FALSE(CoreHooks::IsDeviceBusy());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    CoreHooks::ResetHooks();
}
