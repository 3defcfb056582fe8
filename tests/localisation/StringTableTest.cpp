// Key tables of Strings rows and extended translation items.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "FakeOwner.h"
#include "lcComp.h"
#include "lcStrColl.h"

using fake::Row;

namespace {

// Builds a table with one language per key and sorts it before returning, so lookups run on an
// ordered table, which the shuffled test checks row by row.
TlcStringsCollection Table(const std::vector<std::pair<std::string, std::string>>& items)
{
    TlcStringsCollection t;
    for (const auto& i : items) {
        auto& it = t.Add();
        it.Key = i.first;
        it.Values = {i.second};
    }
    t.Sort();
    return t;
}

TEST(StringTable, FindValueOnSmallAndEmptyTables)
{
    TlcStringsCollection empty;
    std::string text = "x";
    // A miss also clears the output text, as the "x" turning into "" shows.
    EXPECT_FALSE(empty.FindValue("a", 1, text));
    EXPECT_EQ(text, "");
    TlcStringsCollection one = Table({{"strsOnly", "Nur"}});
    EXPECT_TRUE(one.FindValue("STRSONLY", 1, text));
    EXPECT_EQ(text, "Nur");
    // Misses are checked next to the only key, before it and after it, so a one-row table is
    // searched at both ends.
    EXPECT_FALSE(one.FindValue("strsOther", 1, text));
    EXPECT_FALSE(one.FindValue("a", 1, text));
    EXPECT_FALSE(one.FindValue("z", 1, text));
}

TEST(StringTable, EveryKeyOfAShuffledTableIsFoundIgnoringCase)
{
    std::mt19937 rng(7);
    // These sizes mix odd and even counts and values just above powers of two, so each way a
    // halving search can split gets exercised.
    for (int n : {2, 3, 4, 5, 16, 17, 100, 613}) {
        std::vector<std::pair<std::string, std::string>> items;
        // Because 7919 and 1000 share no factor, i*7919 % 1000 gives a different key for each i
        // below 1000 (1 gives 919, 2 gives 838), and the keys arrive in no textual order.
        for (int i = 0; i < n; ++i) items.push_back({"strsKey" + std::to_string(i * 7919 % 1000), "T" + std::to_string(i)});
        std::shuffle(items.begin(), items.end(), rng);
        TlcStringsCollection t = Table(items);
        for (int i = 1; i < t.Count(); ++i) EXPECT_LE(AnsiCompareText(t.Items(i - 1).Key, t.Items(i).Key), 0);
        for (const auto& it : items) {
            std::string text;
            // The upper-cased query shows that lookup ignores letter case; the size and key are
            // printed when it fails.
            ASSERT_TRUE(t.FindValue(AnsiUpperCase(it.first), 1, text)) << n << " " << it.first;
            EXPECT_EQ(text, it.second);
        }
        std::string text;
        // "strsKey" is a prefix of every key but equals none, so prefix matches must fail.
        EXPECT_FALSE(t.FindValue("strsKey", 1, text));
        EXPECT_FALSE(t.FindValue("zzz", 1, text));
        EXPECT_FALSE(t.FindValue("", 1, text));
    }
}

TEST(StringTable, ColumnSortAndFindByText)
{
    TlcStringsCollection t;
    for (auto [k, de, en] : {std::tuple{"a", "Zahl", "Number"}, {"b", "Abbrechen", "Cancel"}, {"c", "Ende", ""}}) {
        auto& it = t.Add();
        it.Key = k;
        it.Values = {de, en};
    }
    // Sorting on the first language's column puts "Abbrechen" first, ahead of the keys' own order.
    t.SortColumn = 1;
    t.Sort();
    EXPECT_EQ(t.Items(0).Key, "b");
    std::string r;
    // FindByText matches the text in the first language and returns that row's text in language 2;
    // on a miss the input text is left in r.
    EXPECT_TRUE(t.FindByText("Zahl", 2, r));
    EXPECT_EQ(r, "Number");
    EXPECT_TRUE(t.FindByText("Ende", 2, r));
    EXPECT_EQ(r, "Ende"); // no text in language 2: the text stays
    EXPECT_FALSE(t.FindByText("zahl", 2, r)); // letter case counts here
    EXPECT_EQ(r, "zahl");
}

TEST(StringTable, ComponentTablesFollowRowsLanguageCountAndSetRowValue)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.Strings = {Row("strsB", {"Bee"}), Row("strsA", {"Ah"})};
    lang.RebuildStringTables();
    EXPECT_EQ(lang.KeyTable().Count(), 2);
    // Raising the language count pads every row with an empty text, both in the key table and in
    // Strings.
    lang.SetNumOfLanguages(2);
    for (int i = 0; i < lang.KeyTable().Count(); ++i) {
        ASSERT_EQ(lang.KeyTable().Items(i).Values.size(), 2u);
        EXPECT_EQ(lang.KeyTable().Items(i).Values[1], "");
    }
    EXPECT_EQ(lang.Strings[0], Row("strsB", {"Bee", ""}));
    // The upper-case key still finds the row "strsB", and language 2 is the second value.
    lang.SetRowValue(lang.Strings, "Bi", 2, "STRSB");
    EXPECT_EQ(lang.Strings[0], Row("strsB", {"Bee", "Bi"}));
    lang.SetActiveLanguage(2);
    EXPECT_EQ(lang.TranslatedString("strsB"), "Bi");
    // A key with no row yields an empty string.
    EXPECT_EQ(lang.TranslatedString("strsA"), "Ah"); // first language when the active one is empty
    EXPECT_EQ(lang.TranslatedString("strsMissing"), "");
}

// A tree with a header whose columns are a collection of items with "Text".
struct TreeFixture {
    fake::TOwner owner{"TRemapForm", "RemapForm"};
    fake::TCollection* cols = nullptr;
    TreeFixture()
    {
        // The fixture chains the form to the tree, its Header object and a Columns collection of
        // two items, whose first property carries the column text.
        auto& tree = owner.Add("vtChLists", "TVirtualStringTree");
        auto& header = tree.AddObj<fake::TObject>("Header", "TVTHeader");
        auto c = std::make_unique<fake::TCollection>();
        cols = c.get();
        header.T.Props.push_back({"Columns", TTypeKind::tkClass, "TVirtualTreeColumns", "", cols});
        // The tree owns the collection, so cols stays valid as long as owner does.
        tree.Owned.push_back(std::move(c));
        cols->AddItem("Slot");
        cols->AddItem("PID");
        owner.Self.Str("Caption", "Remapper", TTypeKind::tkWString);
    }
};

TEST(ExtendedItems, ResolveThroughObjectAndCollectionAndWrite)
{
    TreeFixture f;
    TlcLang lang(&f.owner);
    std::string prop;
    // The identifier is walked as component name, object property, collection index and last
    // property; the object holding that last property is returned and its name is put in prop.
    ILcObject* target = lang.ResolveExtendedTarget("vtChLists.Header.Columns[1].Text", prop);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, f.cols->Items[1].get());
    EXPECT_EQ(prop, "Text");
    EXPECT_EQ(lang.GetExtendedValue("vtChLists.Header.Columns[1].Text"), "PID");
    lang.SetExtendedValue("vtChLists.Header.Columns[1].Text", "PID-Nummer");
    EXPECT_EQ(f.cols->Items[1]->T.Props[0].Value, "PID-Nummer");
    // The owner by its class name.
    EXPECT_EQ(lang.GetExtendedValue("TRemapForm.Caption"), "Remapper");
    // Unresolvable identifiers: skipped quietly.
    for (const char* id : {"vtMissing.Header.Columns[0].Text", "vtChLists.Nothing.Columns[0].Text",
                           "vtChLists.Header.Columns[7].Text", "vtChLists.Header.Columns[x].Text", "vtChLists",
                           "vtChLists.Header.Columns.Text"}) {
        // These identifiers cover a missing component, a missing property, an index out of range,
        // an index that is not a number, no property at all and a collection with no index; each
        // resolves to null, and setting a value on it leaves the tree as it was.
        EXPECT_EQ(lang.ResolveExtendedTarget(id, prop), nullptr) << id;
        lang.SetExtendedValue(id, "ignored");
    }
}

TEST(ExtendedItems, AppliedInTheActiveLanguageWithFirstColumnOnlyForGetDefault)
{
    TreeFixture f;
    TlcLang lang(&f.owner);
    lang.SetNumOfLanguages(3);
    auto& it = lang.ExtendedTranslations.Add();
    it.Identifier = "vtChLists.Header.Columns[0].Text";
    // The \x01 marks divide the values by language: "Steckplatz" for 1, "Slot" for 2 and an empty
    // text for 3.
    it.Values = std::string("Steckplatz\x01Slot\x01\x01");
    it.PropertyType = TTypeKind::tkWString;
    lang.SetActiveLanguage(2);
    EXPECT_EQ(f.cols->Items[0]->T.Props[0].Value, "Slot");
    lang.SetActiveLanguage(3); // empty: unchanged
    EXPECT_EQ(f.cols->Items[0]->T.Props[0].Value, "Slot");
    // ttGetDefault applies the first column's text even though language 3 is active.
    lang.TranslateType = ttGetDefault;
    lang.ApplyLanguage();
    EXPECT_EQ(f.cols->Items[0]->T.Props[0].Value, "Steckplatz");
    // Find ignores letter case in the whole identifier.
    EXPECT_EQ(lang.ExtendedTranslations.Find("VTCHLISTS.header.columns[0].text"), &lang.ExtendedTranslations.Items(0));
    // An item is a root item when its identifier starts with the owner's class name rather than a
    // component's name.
    EXPECT_TRUE(TlcExtendedItems::IsRoot({"TRemapForm.Caption", "", TTypeKind::tkWString}, "TRemapForm"));
    EXPECT_FALSE(TlcExtendedItems::IsRoot(it, "TRemapForm"));
    // The tree goes away: its items go with it.
    lang.DoNotTranslate = {"VTCHLISTS", "other"};
    // Removing the component drops every item addressed through it and its entry in
    // DoNotTranslate, with letter case ignored in both.
    lang.ComponentRemoved("vtChLists");
    EXPECT_EQ(lang.ExtendedTranslations.Count(), 0);
    EXPECT_EQ(lang.DoNotTranslate, (TStringVec{"other"}));
}

} // namespace
