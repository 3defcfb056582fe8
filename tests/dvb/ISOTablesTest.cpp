// The ISO 639-2 and ISO 3166-1 tables: code packing, the country lookup and the shape of the rows.
#include "ISO_3166_1.h"
#include "ISO_639_2.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Takes exactly three chars from the field instead of reading up to a terminator.
std::string Alpha3(const TISO3166_1Entry& e) { return std::string(e.Alpha3, 3); }

// Linear search for the first row whose code and name both match; -1 when none does, so each
// EXPECT_GE below fails on a missing row.
int IndexOf639(const std::string& code, const std::string& name)
{
    for (int i = 0; i < ISO639_2Count; ++i)
        if (ISO639_2Table[i].Code == code && ISO639_2Table[i].Name == name) return i;
    return -1;
}

} // namespace

TEST(ISOTables, CodePacking)
{
    // Each code packs its first three bytes big-endian, and a missing third byte counts as zero
    // ("de" gives 0x646500). A high byte stays unsigned (0xE4 gives 0xE47879). A NUL as the first
    // byte makes the whole value 0, while a NUL in the middle is kept as 0x00.
    struct Case {
        std::string code;
        int32_t packed;
    } cases[] = {{"ger", 0x676572}, {"DEU", 0x444555}, {"eng", 0x656E67}, {"", 0},
                 {std::string("\0bc", 3), 0}, {"de", 0x646500}, {std::string("d\0u", 3), 0x640075}, {"\xE4xy", 0xE47879}};
    for (const auto& c : cases) {
        // Both packers must give the same value for every input, including the odd ones.
        EXPECT_EQ(ISO639CodeToInt(c.code), c.packed) << c.code;
        EXPECT_EQ(ISO3166CodeToInt(c.code), c.packed) << c.code;
    }
}

TEST(ISOTables, CountryLookupUpperCasesTheCode)
{
    TISO3166_1Entry e{{'X', 'X', 'X'}, {'X', 'X'}, "unchanged"};
    // A lower-case code still finds the upper-case row, and on success the whole entry is copied
    // into e over the X placeholders.
    ASSERT_TRUE(FindISO3166Entry(ISO3166CodeToInt("deu"), e));
    EXPECT_EQ(Alpha3(e), "DEU");
    EXPECT_EQ(std::string(e.Alpha2, 2), "DE");
    EXPECT_STREQ(e.Name, "Germany");
    ASSERT_TRUE(FindISO3166Entry(ISO3166CodeToInt("Ant"), e));
    EXPECT_STREQ(e.Name, "Netherlands Antilles");

    // A failed lookup must leave e as the last successful one left it. The four codes are unknown,
    // zero, two-letter (no match by Alpha2), and absent from the table.
    const TISO3166_1Entry before = e;
    for (int32_t code : {ISO3166CodeToInt("xyz"), 0, ISO3166CodeToInt("DE"), ISO3166CodeToInt("SSD")}) {
        EXPECT_FALSE(FindISO3166Entry(code, e)) << code;
        EXPECT_EQ(e.Name, before.Name);
        EXPECT_EQ(Alpha3(e), Alpha3(before));
    }
}

TEST(ISOTables, CountryRowsAreUniqueAndOrderedByAlpha3)
{
    // ASSERT ends the test before row 243 is indexed when the table has another size.
    ASSERT_EQ(std::size(ISO3166_1Table), 244u);
    EXPECT_EQ(Alpha3(ISO3166_1Table[0]), "ABW");
    EXPECT_STREQ(ISO3166_1Table[0].Name, "Aruba");
    EXPECT_EQ(Alpha3(ISO3166_1Table[243]), "ZWE");
    EXPECT_STREQ(ISO3166_1Table[243].Name, "Zimbabwe");
    std::set<std::string> alpha2;
    for (int i = 0; i < ISO3166_1Count; ++i) {
        const auto& row = ISO3166_1Table[i];
        for (char c : Alpha3(row) + std::string(row.Alpha2, 2)) EXPECT_TRUE(c >= 'A' && c <= 'Z') << i;
        if (i > 0) {
            // Strictly increasing Alpha3 also rules out a repeated alpha-3 code.
            EXPECT_LT(Alpha3(ISO3166_1Table[i - 1]), Alpha3(row)) << i;
        }
        // The insert fails on a repeated Alpha2, which flags that row.
        EXPECT_TRUE(alpha2.insert(std::string(row.Alpha2, 2)).second) << i;
        EXPECT_NE(std::string(row.Name), "") << i;
    }
}

TEST(ISOTables, LanguageRowsPerCodeAndNameOrderedByName)
{
    ASSERT_EQ(std::size(ISO639_2Table), static_cast<size_t>(ISO639_2Count));
    // The first three rows and the last one pin the start and end of the name order.
    EXPECT_EQ(IndexOf639("abk", "Abkhazian"), 0);
    EXPECT_EQ(IndexOf639("ace", "Achinese"), 1);
    EXPECT_EQ(IndexOf639("ach", "Acoli"), 2);
    EXPECT_EQ(IndexOf639("zun", "Zuni"), ISO639_2Count - 1);

    // Both codes of a language, every English name of a language.
    EXPECT_GE(IndexOf639("ger", "German"), 0);
    EXPECT_GE(IndexOf639("deu", "German"), 0);
    EXPECT_GE(IndexOf639("spa", "Castilian"), 0);
    EXPECT_GE(IndexOf639("spa", "Spanish"), 0);
    EXPECT_GE(IndexOf639("dut", "Flemish"), 0);
    EXPECT_GE(IndexOf639("nld", "Flemish"), 0);

    // The three pairs in their fixed order, every other neighbour by name (letter case ignored).
    EXPECT_EQ(IndexOf639("ltz", "Luxembourgish") + 1, IndexOf639("lus", "Lushai"));
    EXPECT_EQ(IndexOf639("sme", "Northern Sami") + 1, IndexOf639("nde", "North Ndebele"));
    EXPECT_EQ(IndexOf639("sma", "Southern Sami") + 1, IndexOf639("nbl", "South Ndebele"));
    // Lowers ASCII A-Z only; every other byte compares unchanged.
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return s;
    };
    // Rows next to one of these names are left out of the order check, because their fixed places
    // break alphabetical order ("Luxembourgish" precedes "Lushai").
    const std::set<std::string> moved = {"Luxembourgish", "Northern Sami", "Southern Sami"};
    std::set<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < ISO639_2Count; ++i) {
        const auto& row = ISO639_2Table[i];
        const std::string code = row.Code;
        EXPECT_EQ(code.size(), 3u) << i;
        for (char c : code) EXPECT_TRUE(c >= 'a' && c <= 'z') << i;
        // Code and name together must be unique; a code may repeat with another name, as "spa"
        // does above.
        EXPECT_TRUE(rows.insert({code, row.Name}).second) << i << " " << code;
        if (i > 0 && !moved.count(ISO639_2Table[i - 1].Name) && !moved.count(row.Name)) {
            EXPECT_LE(lower(ISO639_2Table[i - 1].Name), lower(row.Name)) << i;
        }
    }
}
