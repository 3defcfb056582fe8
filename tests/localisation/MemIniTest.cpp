// In-memory ini, substring search, row fields and the string-list text forms.
#include <gtest/gtest.h>

#include "MemIni.h"

namespace {

// Loads the given lines into a fresh ini and returns it by value.
TMemIniFile Ini(const TStringVec& lines)
{
    TMemIniFile ini;
    ini.LoadFromLines(lines);
    return ini;
}

TEST(MemIni, LaterDuplicateKeyWinsAndBothAreListed)
{
    // Sections and keys match without case. The later X=2 wins for reads, while both entries stay
    // listed.
    TMemIniFile ini = Ini({"[A]", "x=1", "X=2"});
    EXPECT_EQ(ini.ReadString("a", "x", "-"), "2");
    TStringVec keys, values;
    ini.ReadSection("A", keys);
    ini.ReadSectionValues("A", values);
    // Listed entries come newest first.
    EXPECT_EQ(keys, (TStringVec{"X", "x"}));
    EXPECT_EQ(values, (TStringVec{"2", "1"}));
}

TEST(MemIni, NothingIsTrimmedAndLinesOutsideSectionsAreDropped)
{
    TMemIniFile ini = Ini({"lost=1", "; comment", "", "[A]", " x =v ", ";y=2", "noequals", "[]", "e=1"});
    // Nothing is trimmed: the stored key is " x ", so "x" is not found and " x " gives "v " with
    // its trailing space.
    EXPECT_EQ(ini.ReadString("A", "x", "def"), "def");
    EXPECT_EQ(ini.ReadString("A", " x ", "def"), "v ");
    // A line starting with ";" is a comment, even with "=" in it.
    EXPECT_EQ(ini.ReadString("A", "y", "def"), "def");
    // A line without "=" becomes a key with an empty value.
    EXPECT_EQ(ini.ReadString("A", "noequals", "def"), "");
    // "[]" opens a section with an empty name; the lines before any header are dropped.
    EXPECT_EQ(ini.ReadString("", "e", "def"), "1");
    TStringVec sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (TStringVec{"", "A"}));
}

TEST(MemIni, RepeatedSectionHeaderKeepsTheKeysOfBothParts)
{
    // The second header differs only in case and is merged into the first; its a=3 overrides a=1
    // for reads.
    TMemIniFile ini = Ini({"[Captions]", "a=1", "[Other]", "o=1", "[CAPTIONS]", "b=2", "a=3"});
    EXPECT_EQ(ini.ReadString("Captions", "b", ""), "2");
    EXPECT_EQ(ini.ReadString("Captions", "a", ""), "3");
    TStringVec keys;
    ini.ReadSection("captions", keys);
    // Three entries: a, b and the repeated a.
    EXPECT_EQ(keys.size(), 3u);
    TStringVec sections;
    ini.ReadSections(sections);
    // The merged section is listed once, under its first spelling.
    EXPECT_EQ(sections, (TStringVec{"Captions", "Other"}));
}

TEST(MemIni, TypedReaders)
{
    struct {
        const char* value;
        int expected;
    } cases[] = {{"0x1F", 31}, {"0X1f", 31}, {"0x", -7}, {"$10", 16}, {"12abc", -7}, {"-12", -12},
                 {"", -7},     {" 5", 5},   {"2147483648", -7}};
    for (const auto& c : cases) {
        TMemIniFile ini = Ini({"[S]", std::string("k=") + c.value});
        EXPECT_EQ(ini.ReadInteger("S", "k", -7), c.expected) << c.value;
    }
    TMemIniFile ini = Ini({"[S]", "two=2", "zero=0", "word=yes"});
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    // A value that is no number falls back to the passed default, so "yes" reads back whatever
    // default is given.
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_FALSE(ini.ReadBool("S", "word", false));
}

TEST(MemIni, SectionWithoutKeysDoesNotExist)
{
    // A header with no keys under it does not count as a section.
    TMemIniFile ini = Ini({"[Empty]", "[Full]", "k=v"});
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_TRUE(ini.SectionExists("full"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
}

TEST(MemIni, WriteReplacesDeleteAndEraseAndSaveOrder)
{
    TMemIniFile ini = Ini({"[B]", "k=1", "[a]", "z=9"});
    // Writing "K" into "b" replaces the existing "k" of section B and takes the new key's
    // spelling.
    ini.WriteString("b", "K", "2");
    ini.WriteString("C", "x=y", "3"); // the identifier is split at its first "="
    ini.DeleteKey("a", "z");
    // Deleting from a section that does not exist is ignored.
    ini.DeleteKey("missing", "z");
    EXPECT_EQ(ini.ReadString("B", "k", ""), "2");
    EXPECT_EQ(ini.ReadString("C", "x", ""), "y=3");
    TStringVec lines = {"first"};
    // Saving appends to the given lines. Sections are ordered without case (a, B, C), each is
    // followed by an empty line, and a section left empty keeps its header.
    ini.SaveToLines(lines);
    EXPECT_EQ(lines, (TStringVec{"first", "[a]", "", "[B]", "K=2", "", "[C]", "x=y=3", ""}));
    ini.EraseSection("B");
    EXPECT_EQ(ini.ReadString("B", "k", "gone"), "gone");
}

TEST(MemIni, TextWithCrLfOrMixedLineEnds)
{
    TMemIniFile ini;
    // \r\n, a lone \r and a lone \n all end a line.
    ini.LoadFromText("[A]\r\na=1\rb=2\nc=3\r\n");
    EXPECT_EQ(ini.ReadString("A", "a", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "b", ""), "2");
    EXPECT_EQ(ini.ReadString("A", "c", ""), "3");
}

TEST(SearchPos, Table)
{
    struct {
        const char* pattern;
        const char* text;
        int expected;
    } cases[] = {{"", "abc", 1},          {"", "", 1},          {"abc", "xxabcabc", 3}, {"ABC", "abc", 0},
                 {"abc", "ab", 0},        {"a", "a", 1},        {"c", "abc", 3},        {"aab", "aaab", 2},
                 {"\r\nKEY\x01", "X\x01\r\nKEY\x01t", 3}, {"abcd", "abcabcabd", 0}, {"xyz", "", 0}};
    for (const auto& c : cases) EXPECT_EQ(SearchPos(c.pattern, c.text), c.expected) << c.pattern << " in " << c.text;
    // Bytes above 0x7F take part in the skip table like any other.
    EXPECT_EQ(SearchPos("\xE4\xF6", "a\xE4\xE4\xF6"), 3);
}

TEST(DelimitedField, Table)
{
    const char d = '\x01';
    // Field 0 is the key; a field after the last delimiter or past the count is empty.
    const std::string row = std::string("key") + d + "a" + d + "b" + d;
    EXPECT_EQ(DelimitedField(row, d, 0), "key");
    EXPECT_EQ(DelimitedField(row, d, 1), "a");
    EXPECT_EQ(DelimitedField(row, d, 2), "b");
    EXPECT_EQ(DelimitedField(row, d, 3), "");
    EXPECT_EQ(DelimitedField(row, d, 9), "");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DelimitedField("", d, i), "");
    // Missing fields, empty fields, no trailing delimiter, a delimiter as first byte.
    const std::string shortRow = std::string("k") + d + d + "c";
    EXPECT_EQ(DelimitedField(shortRow, d, 1), "");
    EXPECT_EQ(DelimitedField(shortRow, d, 2), "c");
    EXPECT_EQ(DelimitedField("plain", d, 0), "plain");
    EXPECT_EQ(DelimitedField("plain", d, 1), "");
    // A delimiter as the first byte does not end field 0, so field 0 here is that delimiter
    // followed by x.
    EXPECT_EQ(DelimitedField(std::string(1, d) + "x" + d, d, 0), std::string(1, d) + "x");
    // Texts with line breaks stay whole.
    const std::string multi = std::string("k") + d + "A\r\nB" + d;
    EXPECT_EQ(DelimitedField(multi, d, 1), "A\r\nB");
}

TEST(CommaText, RoundTripsAndParsing)
{
    const TStringVec cases[] = {{"188 Byte", "204 Byte"}, {"a", "b,c", "d\"e"}, {""}, {"a", "", "b"}, {}};
    // Each list survives GetCommaText then ParseCommaText: an item with a comma or a quote, a
    // single empty item, and no items.
    for (const auto& items : cases) EXPECT_EQ(ParseCommaText(GetCommaText(items)), items) << GetCommaText(items);
    // Items containing a space are quoted.
    EXPECT_EQ(GetCommaText({"188 Byte", "204 Byte"}), "\"188 Byte\",\"204 Byte\"");
    // Unquoted spaces separate items as commas do.
    EXPECT_EQ(ParseCommaText("a b,c"), (TStringVec{"a", "b", "c"}));
    // A trailing comma adds an empty item.
    EXPECT_EQ(ParseCommaText("a,"), (TStringVec{"a", ""}));
    // An unterminated quote takes the rest of the text as one item.
    EXPECT_EQ(ParseCommaText("\"unterminated"), (TStringVec{"unterminated"}));
}

} // namespace
