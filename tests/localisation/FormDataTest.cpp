// The translation data a window carries: writer, reader, owner rows, inherited levels.
#include <gtest/gtest.h>

#include "FakeOwner.h"
#include "lcComp.h"
#include "lcFormData.h"

using fake::Row;

namespace {

// The eleven type lines, each ending in CR LF and with no rows under it. The writer is expected to
// emit exactly this when every list is empty, and in this order.
const char* const kEmptyBlock =
    "stCaptions\r\nstHints\r\nstDisplayLabels\r\nstFonts\r\nstMultiLines\r\nstDlgsCaptions\r\nstStrings\r\n"
    "stOtherStrings\r\nstLocales\r\nstCollections\r\nstCharSets\r\n";

TEST(FormData, WriterProducesElevenTypeLinesAndEscapesLineBreaks)
{
    fake::TOwner owner("TSettingsForm", "SettingsForm");
    TlcLang lang(&owner);
    lang.DlgsCaptions.clear();
    EXPECT_EQ(WriteTranslationData(lang), kEmptyBlock);
    lang.Strings = {Row("strsIPStreamingActive", {"IP-TV Streaming ist aktiv!\r\nTrotzdem fortsetzen?"})};
    lang.Captions = {Row("TSettingsForm", {"Einstellungen"}), Row("BFbtnLoad", {"&Auslesen"})};
    const std::string block = WriteTranslationData(lang);
    // Row layout: the key, 0x01, then each text followed by 0x01, then CR LF.
    EXPECT_NE(block.find("stStrings\r\nstrsIPStreamingActive\x01IP-TV Streaming ist aktiv!\x19\x1ATrotzdem fortsetzen?\x01\r\n"),
              std::string::npos);
    // rfind with start 0 returns 0 only when the block begins with this text. So stCaptions must
    // come first, its rows must keep their stored order, and stHints must follow at once.
    EXPECT_EQ(block.rfind("stCaptions\r\nTSettingsForm\x01" "Einstellungen\x01\r\nBFbtnLoad\x01&Auslesen\x01\r\nstHints", 0), 0u);
    // Round trip through a fresh component of the same window.
    fake::TOwner owner2("TSettingsForm", "SettingsForm");
    TlcLang back(&owner2);
    ReadTranslationData(back, block);
    EXPECT_EQ(back.Strings, lang.Strings);
    EXPECT_EQ(back.Captions, lang.Captions);
    EXPECT_TRUE(back.DlgsCaptions.empty());
    EXPECT_EQ(WriteTranslationData(back), block);
}

TEST(FormData, ReaderTypeLinesInAnyOrderCaseAndRepeated)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    // Rows before any type line are dropped. Type names match in any case, and a repeated type
    // replaces its earlier rows, so lblOld is lost. Unknown types and stListView_TreeView_Items
    // take no rows into any list.
    const std::string block = std::string("orphan\x01row\x01\r\n") + "STSTRINGS\r\nstrsA\x01" "A\x01\r\n" +
                              "stCaptions\r\nlblOld\x01Old\x01\r\n" + "stHints\r\nlblA\x01Hint\x01\r\n" +
                              "stcaptions\r\nlblA\x01" "A\x01\r\nTMainForm\x01Hauptfenster\x01\r\n" +
                              "stListView_TreeView_Items\r\nignored\x01x\x01\r\n" + "stNoSuchType\r\n";
    ReadTranslationData(lang, block);
    EXPECT_EQ(lang.Strings, (TStringVec{Row("strsA", {"A"})}));
    // The owner row is expected first even though the block gives it after lblA.
    EXPECT_EQ(lang.Captions, (TStringVec{Row("TMainForm", {"Hauptfenster"}), Row("lblA", {"A"})}));
    EXPECT_EQ(lang.Hints, (TStringVec{Row("lblA", {"Hint"})}));
    EXPECT_EQ(lang.DlgsCaptions.size(), 15u); // untouched: its type line never came
    // An empty block leaves every list as it was; a NUL ends the text.
    ReadTranslationData(lang, "");
    EXPECT_EQ(lang.Hints.size(), 1u);
    // The explicit length keeps the embedded NUL in the string. The NUL stops reading, so the
    // empty stHints line clears Hints while the stCaptions line after it is never seen and
    // Captions keeps its 2 rows.
    ReadTranslationData(lang, std::string("stHints\r\n\0stCaptions\r\n", 23));
    EXPECT_TRUE(lang.Hints.empty());
    EXPECT_EQ(lang.Captions.size(), 2u);
}

TEST(FormData, InheritedLevelsMerge)
{
    // Column by column, a non-empty derived text wins and an empty one keeps the base text: "Neu"
    // replaces "Alt", "" keeps "Old".
    EXPECT_EQ(MergeInheritedRow(Row("lblA", {"Alt", "Old"}), Row("lblA", {"Neu", ""}), '\x01'), Row("lblA", {"Neu", "Old"}));
    EXPECT_EQ(MergeInheritedRow(Row("btnOK", {"OK"}), Row("btnOK", {""}), '\x01'), Row("btnOK", {"OK"}));
    // Keys are matched ignoring case, and the merged row keeps the base row's spelling, btnOK.
    EXPECT_EQ(MergeInheritedRow(Row("btnOK", {"OK"}), Row("BTNOK", {"Ja"}), '\x01'), Row("btnOK", {"Ja"}));
    // When the derived row has more texts than the base row, the derived row is the result as it
    // stands.
    EXPECT_EQ(MergeInheritedRow(Row("k", {"a"}), Row("k", {"b", "c"}), '\x01'), Row("k", {"b", "c"}));

    fake::TOwner owner("TASIPropFrame", "ASIPropFrame");
    TlcLang lang(&owner);
    // The base level has an owner row of another class, TCommonFrame, and a row for lblBase, which
    // has no component in this frame.
    const std::string base = std::string("stCaptions\r\nTCommonFrame\x01\x01\r\nbtnOK\x01OK\x01\r\nlblBase\x01" "Basis\x01\r\n") +
                             "stStrings\r\nstrsA\x01" "A\x01\r\n";
    const std::string derived = std::string("stCaptions\r\nbtnOK\x01\x01\r\nTASIPropFrame\x01" "ASI\x01\r\nBTNOK\x01Ja\x01\r\n") +
                                "stStrings\r\nstrsB\x01" "B\x01\r\n";
    owner.Self.Str("Caption", "");
    owner.Add("btnOK", "TButton").Str("Caption", "");
    // Levels are given base first; the flag marks a level as inherited, so it merges into the
    // levels before it instead of replacing them.
    LoadFormTranslationData(lang, {{base, false}, {derived, true}});
    EXPECT_TRUE(lang.IsInheritedOwner);
    // Trace for btnOK: base "OK" merged with derived "" stays "OK", then derived "BTNOK" "Ja"
    // gives "Ja" under the base key. The new owner row leads, and the base rows keep their order.
    EXPECT_EQ(lang.Captions, (TStringVec{Row("TASIPropFrame", {"ASI"}), Row("TCommonFrame", {""}), Row("btnOK", {"Ja"}),
                                         Row("lblBase", {"Basis"})}));
    // Strings rows of both levels are joined.
    EXPECT_EQ(lang.Strings, (TStringVec{Row("strsA", {"A"}), Row("strsB", {"B"})}));
    // After streaming an inherited owner applies at once: the base class's owner row and rows of
    // components the frame does not have are pruned, the rest is shown.
    lang.Loaded();
    EXPECT_EQ(lang.Captions, (TStringVec{Row("TASIPropFrame", {"ASI"}), Row("btnOK", {"Ja"})}));
    EXPECT_EQ(owner.Prop("btnOK", "Caption"), "Ja");
    EXPECT_EQ(owner.Prop("ASIPropFrame", "Caption"), "ASI");
    EXPECT_EQ(lang.TranslatedString("strsB"), "B");
    // A non-inherited second level replaces instead.
    fake::TOwner owner2("TOther", "Other");
    TlcLang plain(&owner2);
    LoadFormTranslationData(plain, {{base, false}, {derived, false}});
    EXPECT_EQ(plain.Captions.size(), 3u);
    // Only strsB is left, so the non-inherited level replaced every list and did not merge.
    EXPECT_EQ(plain.Strings, (TStringVec{Row("strsB", {"B"})}));
}

TEST(FormData, StoredOnlyWhenDifferentFromTheAncestor)
{
    fake::TOwner a("TA", "A"), b("TB", "B");
    TlcLang lang(&a), ancestor(&b);
    lang.Captions = ancestor.Captions = {Row("lblA", {"A"})};
    // With no ancestor the data always counts as different, so it would be stored.
    EXPECT_TRUE(TranslationDataDiffers(lang, nullptr));
    EXPECT_FALSE(TranslationDataDiffers(lang, &ancestor));
    lang.Captions = {Row("lblA", {"a"})};
    // A change of letter case alone counts as a difference, unlike key matching elsewhere, which
    // ignores case.
    EXPECT_TRUE(TranslationDataDiffers(lang, &ancestor));
}

} // namespace
