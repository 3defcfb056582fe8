// Applying a language to a window: captions, hints, fonts, string lists, collections, other string
// properties, owner rows, untranslated and excluded entries, action-driven controls, pruning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FakeOwner.h"
#include "lcApply.h"
#include "lcComp.h"

using fake::Row;

namespace {

// A settings window in two languages (German, English).
struct Window {
    // Rows keyed by the class name "TSettingsForm" apply to the owner itself, whose properties the
    // tests read under the name "SettingsForm".
    fake::TOwner owner{"TSettingsForm", "SettingsForm"};
    // The font pointers let the tests read a font after a switch: lblPort (ParentFont False) takes
    // its row, lblHost (ParentFont True) must never be written.
    fake::TFont* formFont = nullptr;
    fake::TFont* labelFont = nullptr;
    fake::TFont* parentFontLabel = nullptr;
    fake::TStrings* items = nullptr;
    fake::TStrings* memoLines = nullptr;
    fake::TCollection* panels = nullptr;
    // Declared after owner, so it is destroyed before the owner it was built on.
    std::unique_ptr<TlcLang> lang;

    Window()
    {
        owner.Self.Str("Caption", "Einstellungen", TTypeKind::tkWString).Str("Hint", "").Str("HelpFile", "hilfe.chm");
        formFont = &owner.Self.Font();
        owner.Add("lblPort", "TLabel").Str("Caption", "Port:").Str("Hint", "UDP-Port");
        labelFont = &owner.Comp("lblPort")->Font();
        owner.Comp("lblPort")->Str("ParentFont", "False", TTypeKind::tkEnumeration);
        owner.Add("lblHost", "TLabel").Str("Caption", "Rechner:").Str("ParentFont", "True", TTypeKind::tkEnumeration);
        parentFontLabel = &owner.Comp("lblHost")->Font();
        owner.Add("btnLoad", "TButton").Str("Caption", "&Auslesen").Str("Hint", "");
        // The caption comes from its action, so switching must leave it alone and its caption row
        // is dropped.
        owner.Add("btnAction", "TButton").Str("Caption", "Aktion").Action = true;
        auto& rg = owner.Add("rgPacketLength", "TRadioGroup");
        items = &rg.StringsProp("Items");
        items->Lines = {"188 Byte", "204 Byte"};
        // The tests expect this index to be written again after the items have been replaced.
        rg.Str("ItemIndex", "1", TTypeKind::tkInteger);
        auto& memo = owner.Add("mmNotes", "TMemo");
        memoLines = &memo.StringsProp("Lines");
        memoLines->Lines = {"Zeile 1"};
        // The tests expect WordWrap to be written as False and then as True when the lines are
        // replaced, ending as True.
        memo.Str("WordWrap", "True", TTypeKind::tkEnumeration);
        auto& sb = owner.Add("AdvStatusBar1", "TAdvStatusBar");
        panels = &sb.Coll("Panels");
        panels->AddItem("Bereit");
        // Only two panels exist, so the collection row for Panels[5] has no item to write to.
        panels->AddItem("");
        owner.Add("edName", "TEdit").Str("Text", "Name");
        owner.Add("ieIPAddress", "TIPEdit").Str("Text", "10.0.0.1");
        owner.Add("lblFixed", "TLabel").Str("Caption", "QZ");
        // German and English texts are equal, so a switch should write nothing here.
        owner.Add("lblSame", "TLabel").Str("Caption", "Same");

        lang = std::make_unique<TlcLang>(&owner);
        lang->Streaming = true;
        // Language 1 is the first column of each row (German), language 2 the second (English).
        lang->SetLangNames({"German", "English"});
        // btnLoad has no English text and keeps its German caption; lblGone names no component and
        // ends in the holding list.
        lang->Captions = {Row("TSettingsForm", {"Einstellungen", "Settings"}), Row("lblPort", {"Port:", "Port"}),
                          Row("btnLoad", {"&Auslesen", ""}),    Row("btnAction", {"Aktion", "Action"}),
                          Row("lblHost", {"Rechner:", "Host:"}), Row("lblFixed", {"QZ", "Fixed"}),
                          Row("lblSame", {"Same", "Same"}),     Row("lblGone", {"Weg", "Gone"})};
        lang->Hints = {Row("TSettingsForm", {"", "Form hint"}), Row("lblPort", {"UDP-Port", "UDP port"})};
        lang->Fonts = {Row("TSettingsForm", {"MS Sans Serif", "Arial"}), Row("lblPort", {"MS Sans Serif", "Tahoma"}),
                       Row("lblHost", {"MS Sans Serif", "Courier"})};
        // The charset names are mapped to numbers: ANSI_CHARSET gives 0 and the lower-case
        // greek_charset gives 161.
        lang->CharSets = {Row("TSettingsForm", {"DEFAULT_CHARSET", "ANSI_CHARSET"}),
                          Row("lblPort", {"DEFAULT_CHARSET", "greek_charset"})};
        // Each value is a quoted, comma-separated list; one German line can become two English
        // lines.
        lang->MultiLines = {Row("rgPacketLength.Items", {"\"188 Byte\",\"204 Byte\"", "\"188 bytes\",\"204 bytes\""}),
                            Row("mmNotes.Lines", {"\"Zeile 1\"", "\"Line 1\",\"Line 2\""})};
        // Rows are keyed "component.property"; the owner's HelpFile is reached by its class name.
        lang->OtherStrings = {Row("edName.Text", {"Name", "Name (en)"}), Row("ieIPAddress.Text", {"10.0.0.1", "1.1.1.1"}),
                              Row("TSettingsForm.HelpFile", {"hilfe.chm", "help.chm"})};
        // The second panel has no German text, so switching back to German keeps "Idle".
        lang->Collections = {Row("AdvStatusBar1.Panels[0].Text", {"Bereit", "Ready"}),
                             Row("AdvStatusBar1.Panels[1].Text", {"", "Idle"}),
                             Row("AdvStatusBar1.Panels[5].Text", {"x", "y"})};
        lang->DoNotTranslate = {"lblFixed"};
        // ieIPAddress.Text keeps its German value although it has an English row.
        lang->SmartExcludeProps = {"ieIPAddress.Text"};
        lang->Loaded();
    }
};

TEST(Apply, SwitchingRewritesEveryKindOfProperty)
{
    Window w;
    int events = 0;
    w.lang->OnChangeLanguage = [&](TlcCustomLang*) { ++events; };
    // After this call OnChangeLanguage must have fired exactly once.
    w.lang->SetActiveLanguage(2);
    EXPECT_EQ(events, 1);
    auto& o = w.owner;
    EXPECT_EQ(o.Prop("SettingsForm", "Caption"), "Settings");
    EXPECT_EQ(o.Prop("SettingsForm", "Hint"), "Form hint");
    EXPECT_EQ(o.Prop("SettingsForm", "HelpFile"), "help.chm");
    EXPECT_EQ(o.Prop("lblPort", "Caption"), "Port");
    EXPECT_EQ(o.Prop("lblPort", "Hint"), "UDP port");
    EXPECT_EQ(o.Prop("lblHost", "Caption"), "Host:");
    EXPECT_EQ(w.formFont->FontName, "Arial");
    EXPECT_EQ(w.formFont->FontCharset, 0);
    EXPECT_EQ(w.labelFont->FontName, "Tahoma");
    EXPECT_EQ(w.labelFont->FontCharset, 161); // charset names in rows match without regard to case
    EXPECT_EQ(w.items->Lines, (TStringVec{"188 bytes", "204 bytes"}));
    EXPECT_EQ(w.memoLines->Lines, (TStringVec{"Line 1", "Line 2"}));
    EXPECT_EQ(o.Prop("edName", "Text"), "Name (en)");
    // Props[0] of a panel item holds its Text.
    EXPECT_EQ(w.panels->Items[0]->T.Props[0].Value, "Ready");
    EXPECT_EQ(w.panels->Items[1]->T.Props[0].Value, "Idle");
}

TEST(Apply, UntranslatedActionDrivenExcludedAndParentFontEntriesStay)
{
    Window w;
    w.lang->SetActiveLanguage(2);
    auto& o = w.owner;
    EXPECT_EQ(o.Prop("btnLoad", "Caption"), "&Auslesen");   // no English text
    EXPECT_EQ(o.Prop("btnAction", "Caption"), "Aktion");    // driven by its action
    EXPECT_EQ(o.Prop("lblFixed", "Caption"), "QZ");         // listed in DoNotTranslate
    EXPECT_EQ(o.Prop("ieIPAddress", "Text"), "10.0.0.1");   // smart-excluded, its row gone after streaming
    EXPECT_EQ(w.parentFontLabel->FontName, "MS Sans Serif"); // follows its parent's font
    EXPECT_EQ(w.parentFontLabel->NameWrites, 0);
    // Back to German, then to English again: a caption without German text keeps the English one.
    w.lang->SetRowValue(w.lang->Captions, "", 1, "lblPort");
    // lblPort's German column is now empty, so switching to language 1 leaves the English "Port"
    // instead of "Port:".
    w.lang->SetActiveLanguage(1);
    EXPECT_EQ(o.Prop("lblPort", "Caption"), "Port");
    EXPECT_EQ(o.Prop("SettingsForm", "Caption"), "Einstellungen");
    EXPECT_EQ(w.items->Lines, (TStringVec{"188 Byte", "204 Byte"}));
    EXPECT_EQ(w.memoLines->Lines, (TStringVec{"Zeile 1"}));
    EXPECT_EQ(w.panels->Items[1]->T.Props[0].Value, "Idle"); // no German text for the second panel
}

TEST(Apply, EqualTextsAreNotWrittenAndListsKeepIndexAndWordWrap)
{
    Window w;
    // Cleared so that only writes made by the switch are looked for.
    w.owner.Log.clear();
    w.lang->SetActiveLanguage(2);
    const auto& log = w.owner.Log;
    auto wrote = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) != log.end(); };
    EXPECT_FALSE(wrote("lblSame.Caption=Same"));
    EXPECT_TRUE(wrote("lblPort.Caption=Port"));
    EXPECT_TRUE(wrote("mmNotes.WordWrap=False"));
    EXPECT_TRUE(wrote("mmNotes.WordWrap=True"));
    // Replacing the items must not lose the selected index 1.
    EXPECT_TRUE(wrote("rgPacketLength.ItemIndex=1"));
    EXPECT_EQ(w.owner.Prop("mmNotes", "WordWrap"), "True");
    // A second apply of the same language writes no text property and no list again.
    w.owner.Log.clear();
    const int listWrites = w.items->Writes;
    // Same language again: text and list writes are skipped because the values already match.
    w.lang->ApplyLanguage();
    for (const auto& e : log) EXPECT_EQ(e.rfind("SettingsForm.", 0), 0u) << e; // only the owner's rows
    EXPECT_EQ(w.items->Writes, listWrites);
}

TEST(Apply, RowsOfMissingComponentsAndItemsAreRemoved)
{
    Window w;
    w.lang->SetActiveLanguage(2);
    // lblGone went to the holding list, the sixth panel's row was moved as well.
    EXPECT_EQ(std::count(w.lang->HoldingList.begin(), w.lang->HoldingList.end(), Row("lblGone", {"Weg", "Gone"})), 1);
    EXPECT_EQ(std::count(w.lang->HoldingList.begin(), w.lang->HoldingList.end(),
                         Row("AdvStatusBar1.Panels[5].Text", {"x", "y"})), 1);
    // Of the three collection rows, the Panels[5] row has gone to the holding list.
    EXPECT_EQ(w.lang->Collections.size(), 2u);
    // An action-driven button's caption row is dropped, not held.
    EXPECT_EQ(std::count_if(w.lang->Captions.begin(), w.lang->Captions.end(),
                            [](const std::string& r) { return r.rfind("btnAction", 0) == 0; }), 0);
    EXPECT_EQ(std::count_if(w.lang->HoldingList.begin(), w.lang->HoldingList.end(),
                            [](const std::string& r) { return r.rfind("btnAction", 0) == 0; }), 0);
}

TEST(Apply, ListSetterAppliesOnlyThatListAndTheOwnerRows)
{
    Window w;
    w.lang->SetActiveLanguage(2);
    // Changed directly, so the test can see whether SetList also applies the hints.
    w.owner.Comp("lblPort")->T.Set("Hint", "changed");
    w.lang->SetList(stCaptions, {Row("TSettingsForm", {"Einstellungen", "Options"}), Row("lblPort", {"Port:", "UDP"})});
    EXPECT_EQ(w.owner.Prop("SettingsForm", "Caption"), "Options");
    EXPECT_EQ(w.owner.Prop("lblPort", "Caption"), "UDP");
    EXPECT_EQ(w.owner.Prop("lblPort", "Hint"), "changed"); // the hints were not applied
    // ListForChange records which list the setter changed.
    EXPECT_EQ(w.lang->ListForChange, stCaptions);
}

TEST(Apply, SuspendedOrOwnerlessComponentsApplyNothing)
{
    Window w;
    // Suspended: neither the texts nor the event change on a switch.
    w.lang->Suspended = true;
    int events = 0;
    w.lang->OnChangeLanguage = [&](TlcCustomLang*) { ++events; };
    w.lang->SetActiveLanguage(2);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(w.owner.Prop("lblPort", "Caption"), "Port:");
    // No owner: passing means only that ApplyLanguage returns.
    TlcLang loose(nullptr);
    loose.ApplyLanguage();
}

TEST(Apply, DisplayLabelWhoseExpandedPathIsCurrentStays)
{
    fake::TOwner owner("TForm1", "Form1");
    const std::string cwd = std::filesystem::current_path().string();
    owner.Add("fld", "TField").Str("DisplayLabel", cwd + "/data");
    TlcLang lang(&owner);
    lang.SetNumOfLanguages(2);
    // ".\\data" names the same path as cwd + "/data", so the label stays; ".\\other" does not and
    // is written as it stands.
    lang.DisplayLabels = {Row("fld", {"x", ".\\data"})};
    lang.SetActiveLanguage(2);
    EXPECT_EQ(owner.Prop("fld", "DisplayLabel"), cwd + "/data");
    lang.DisplayLabels = {Row("fld", {"x", ".\\other"})};
    lang.SetActiveLanguage(1);
    lang.SetActiveLanguage(2);
    EXPECT_EQ(owner.Prop("fld", "DisplayLabel"), ".\\other");
}

TEST(Apply, LocalesOnlyWithChangeLocales)
{
    fake::TOwner owner("TForm1", "Form1");
    TlcLang lang(&owner);
    lang.SetNumOfLanguages(2);
    // The format settings are global, so they are saved here and restored at the end.
    const TLcFormatSettings saved = LcFormatSettings();
    lang.Locales = {Row("Decimal Separator", {",", ".x"}), Row("Short Day Names", {"", "Su,Mo"}),
                    Row("decimal separator", {",", ";"})};
    // Without ChangeLocales the locale rows are not applied: the separator stays ','.
    lang.SetActiveLanguage(2);
    EXPECT_EQ(LcFormatSettings().DecimalSeparator, ',');
    lang.SetChangeLocales(true);
    // Switching away and back applies language 2 again, now with ChangeLocales on.
    lang.SetActiveLanguage(1);
    lang.SetActiveLanguage(2);
    // The first character of ".x" is used; the later lower-case "decimal separator" row does not
    // replace it.
    EXPECT_EQ(LcFormatSettings().DecimalSeparator, '.');
    EXPECT_EQ(LcFormatSettings().ShortDayNames[0], "Su");
    // Day names missing from the row keep their earlier values.
    EXPECT_EQ(LcFormatSettings().ShortDayNames[2], "Di");
    LcFormatSettings() = saved;
}

TEST(Prune, TableOfRowsKeptMovedAndDropped)
{
    // Rows for the owner match its class name only with its exact case; "tasipropframe.X" and rows
    // for TCommonFrame are moved.
    fake::TOwner owner("TASIPropFrame", "ASIPropFrame");
    owner.Self.Str("Caption", "").Str("Hint", "");
    owner.Self.Font();
    owner.Add("lblA", "TLabel").Str("Caption", "A");
    owner.Add("btnAct", "TButton").Str("Caption", "B").Action = true;
    auto& sb = owner.Add("AdvStatusBar1", "TAdvStatusBar");
    auto& panels = sb.Coll("Panels");
    for (int i = 0; i < 5; ++i) panels.AddItem("p");
    TlcLang lang(&owner);
    // The rows built by hand at the end join their fields with d.
    const char d = '\x01';
    // type names the list; rows go in, kept is what must stay and held is what must land in
    // HoldingList.
    struct Case {
        int type;
        TStringVec rows, kept, held;
    } cases[] = {
        {stHints, {Row("TASIPropFrame", {""}), Row("TCommonFrame", {""}), Row("lblA", {"h"})},
         {Row("TASIPropFrame", {""}), Row("lblA", {"h"})}, {Row("TCommonFrame", {""})}},
        {stFonts, {Row("TASIPropFrame", {"Arial"}), Row("TCommonFrame", {"MS Sans Serif"})},
         {Row("TASIPropFrame", {"Arial"})}, {Row("TCommonFrame", {"MS Sans Serif"})}},
        {stOtherStrings, {Row("TASIPropFrame.HelpFile", {""}), Row("tasipropframe.X", {""}), Row("lblA.Text", {""})},
         {Row("TASIPropFrame.HelpFile", {""}), Row("lblA.Text", {""})}, {Row("tasipropframe.X", {""})}},
        {stCollections, {Row("AdvStatusBar1.Panels[5].Text", {""}), Row("AdvStatusBar1.Panels[4].Text", {""}),
                         Row("AdvStatusBar1.Panels[x].Text", {""}), Row("Gone.Panels[0].Text", {""})},
         {Row("AdvStatusBar1.Panels[4].Text", {""})},
         {Row("AdvStatusBar1.Panels[5].Text", {""}), Row("AdvStatusBar1.Panels[x].Text", {""}), Row("Gone.Panels[0].Text", {""})}},
        {stCaptions, {Row("TASIPropFrame", {""}), Row("btnAct", {"B"}), Row("lblA", {"A"})},
         {Row("TASIPropFrame", {""}), Row("lblA", {"A"})}, {}},
        {stStrings, {Row("nothing", {"x"})}, {Row("nothing", {"x"})}, {}},
        {stDlgsCaptions, {Row("nothing", {"x"})}, {Row("nothing", {"x"})}, {}},
        {stLocales, {Row("nothing", {"x"})}, {Row("nothing", {"x"})}, {}},
    };
    for (auto& c : cases) {
        // Cleared each time, so held lists only the rows moved by this case.
        lang.HoldingList.clear();
        TStringVec rows = c.rows;
        // For Collections, Panels[5] (past five panels), Panels[x] (no number) and the missing
        // component Gone are held. Captions drop btnAct without holding it, and the lists not tied
        // to components are left as they are.
        PruneRows(lang, rows, c.type);
        EXPECT_EQ(rows, c.kept) << StringsTypeName(c.type);
        EXPECT_EQ(lang.HoldingList, c.held) << StringsTypeName(c.type);
    }
    // With five panels the sixth row moves; with six it stays.
    panels.AddItem("p");
    TStringVec rows = {Row("AdvStatusBar1.Panels[5].Text", {""})};
    PruneRows(lang, rows, stCollections);
    EXPECT_EQ(rows.size(), 1u);
    // Empty rows with AutoSkipEmpties (two languages).
    lang.SetNumOfLanguages(2);
    lang.AutoSkipEmpties = true;
    // btnX exists with an empty caption, so its rows are not moved as rows of a missing component.
    owner.Add("btnX", "TButton").Str("Caption", "");
    rows = {Row("TASIPropFrame", {"", ""}), std::string("btnX") + d + d + d, std::string("btnX") + d + "OK" + d + d};
    PruneRows(lang, rows, stCaptions);
    // Only the row whose first language has "OK" stays.
    EXPECT_EQ(rows, (TStringVec{std::string("btnX") + d + "OK" + d + d}));
}

} // namespace
