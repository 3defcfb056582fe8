// The language component: construction, dialog rows, language count and names, delimiter upgrade,
// exclusions, row operations, lookups and the message dialog's buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "CoreHooks.h"
#include "FakeOwner.h"
#include "MemIni.h"
#include "lcComp.h"

using fake::Row;

namespace {

TEST(LangComponent, NewComponentDefaults)
{
    fake::TOwner owner("TMainForm", "MainForm");
    // Only one component is allowed per owner; a second one on the same owner throws a
    // logic_error.
    TlcLang lang(&owner);
    // A new component starts with 15 dialog rows, each carrying its German word.
    ASSERT_EQ(lang.DlgsCaptions.size(), 15u);
    EXPECT_EQ(lang.DlgsCaptions[12], Row("No To All", {"&Alle Nein"}));
    EXPECT_EQ(lang.DlgsCaptions[13], Row("Yes To All", {"A&lle Ja"}));
    // The key before the first delimiter never has an accelerator ampersand; only the translated
    // columns do.
    for (const auto& r : lang.DlgsCaptions) EXPECT_EQ(TextBefore(r, '\x01').find('&'), std::string::npos) << r;
    // A single language, named by the default pattern with its number.
    EXPECT_EQ(lang.LangNames(), (TStringVec{"Language N1"}));
    EXPECT_EQ(lang.Language(), "Language N1");
    EXPECT_EQ(lang.ExcludedProperties.size(), 20u);
    EXPECT_EQ(lang.Version(), "6.2");
    // \x01 separates the key from the language columns in every row.
    EXPECT_EQ(lang.LangDelim(), '\x01');
    EXPECT_THROW(TlcLang second(&owner), std::logic_error);
}

TEST(LangComponent, AllDialogRowsAndBack)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.Streaming = true;
    lang.SetNeedAllDlgs(true);
    // With the flag set, Loaded grows the dialog table from 15 to 83 rows, adding the file dialog
    // words.
    lang.Loaded();
    ASSERT_EQ(lang.DlgsCaptions.size(), 83u);
    EXPECT_EQ(TextBefore(lang.DlgsCaptions[28], '\x01'), "|Solid");
    EXPECT_EQ(TextBefore(lang.DlgsCaptions[16], '\x01'), "Look in:");
    EXPECT_EQ(TextBefore(lang.DlgsCaptions[19], '\x01'), "Read-only");
    EXPECT_EQ(lang.DlgsCaptions[82], Row("Close", {"Schliessen"}));
    // Clearing the flag cuts the table back to the first 15 rows.
    lang.SetNeedAllDlgs(false);
    EXPECT_EQ(lang.DlgsCaptions.size(), 15u);
}

TEST(LangComponent, LanguageCountGrowsAndShrinksRowsAndNames)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.SetLangNames({"German"});
    lang.Strings = {Row("strsA", {"Text"})};
    lang.Captions = {Row("lblA", {"Eins"})};
    // Going from one language to three pads each Strings row with empty columns and names the new
    // languages by number.
    lang.SetNumOfLanguages(3);
    EXPECT_EQ(lang.Strings[0], Row("strsA", {"Text", "", ""}));
    EXPECT_EQ(lang.Captions[0], Row("lblA", {"Eins"})); // only Strings, dialogs and locales are completed
    EXPECT_EQ(lang.LangNames(), (TStringVec{"German", "Language N2", "Language N3"}));
    lang.Captions = {Row("lblA", {"Eins", "One", "Un"})};
    // Shrinking cuts the surplus columns from Captions rows too, and drops the surplus names.
    lang.SetNumOfLanguages(2);
    EXPECT_EQ(lang.Captions[0], Row("lblA", {"Eins", "One"}));
    EXPECT_EQ(lang.LangNames().size(), 2u);
    try {
        // Zero is rejected with this message and leaves the count at 2.
        lang.SetNumOfLanguages(0);
        FAIL();
    } catch (const ELanguageError& e) {
        EXPECT_EQ(std::string(e.what()), "0 - is not a valid property value !\rValue must be more than ZERO !");
    }
    EXPECT_EQ(lang.NumOfLanguages(), 2);
}

TEST(LangComponent, ActiveLanguageRangeAndRepeatedValue)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    int events = 0;
    // Counts change events, so the test can check that a repeated value fires none.
    lang.OnChangeLanguage = [&](TlcCustomLang*) { ++events; };
    try {
        // Languages are numbered from 1, so with one language the range is [1..1] and 0 throws.
        lang.SetActiveLanguage(0);
        FAIL();
    } catch (const ELanguageError& e) {
        EXPECT_EQ(std::string(e.what()), "0 - is not a valid property value!\rValue must be within [1..1]!");
    }
    EXPECT_EQ(lang.ActiveLanguage(), 1);
    // Setting the language that is already active fires no change event.
    lang.SetActiveLanguage(1);
    EXPECT_EQ(events, 0);
    // While streaming, an out-of-range value neither throws nor is stored.
    lang.Streaming = true;
    lang.SetActiveLanguage(5); // ignored while streaming
    EXPECT_EQ(lang.ActiveLanguage(), 1);
}

TEST(LangComponent, LanguageNameMustBeKnownExceptWhileStreaming)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.SetLangNames({"German", "English"});
    EXPECT_THROW(lang.SetLanguage("French"), ELanguageError);
    lang.SetLanguage("English");
    // Names map to one-based numbers: English, the second name, gives 2.
    EXPECT_EQ(lang.ActiveLanguage(), 2);
    lang.Streaming = true;
    // While streaming, an unknown name is appended to the names instead of throwing.
    lang.SetLanguage("French");
    EXPECT_EQ(lang.LangNames(), (TStringVec{"German", "English", "French"}));
}

TEST(LangComponent, TabDelimitedRowsAreUpgraded)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.Streaming = true;
    // A tab delimiter is set before loading. Loaded rewrites every row and the extended values to
    // \x01 and makes \x01 the delimiter.
    lang.SetLangDelim('\t');
    lang.Captions = {Row("lblA", {"Eins"}, '\t')};
    lang.DlgsCaptions = {Row("OK", {"OK"}, '\t')};
    auto& it = lang.ExtendedTranslations.Add();
    // Extended values have no key column; each tab in them is replaced all the same.
    it.Values = "A\tB\t";
    lang.Loaded();
    EXPECT_EQ(lang.LangDelim(), '\x01');
    EXPECT_EQ(lang.Captions[0], Row("lblA", {"Eins"}));
    EXPECT_EQ(lang.DlgsCaptions[0], Row("OK", {"OK"}));
    EXPECT_EQ(lang.ExtendedTranslations.Items(0).Values, "A\x01" "B\x01");
}

TEST(LangComponent, ExcludedPropertiesClearTheirRowsAfterStreaming)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.Streaming = true;
    lang.Captions = {Row("lblA", {"Eins"})};
    lang.MultiLines = {Row("cbA.Items", {"a,b"}), Row("cbA.HelpKeyword", {"x"})};
    lang.OtherStrings = {Row("edIP.Text", {"1.2.3.4"}), Row("edName.Text", {"Name"}), Row("edName.Name", {"n"})};
    lang.Collections = {Row("sb.Panels[0].Text", {"a"}), Row("sb.Panels[1].FileName", {"f"})};
    // After Loaded, every row whose property is excluded is removed. That covers the default list
    // plus this added entry: all Captions, the HelpKeyword, Name and FileName rows.
    lang.ExcludedProperties.push_back("caption");
    // A smart exclusion names one object's property, so edIP.Text goes while edName.Text stays.
    lang.SmartExcludeProps = {"edIP.Text"};
    lang.Loaded();
    EXPECT_TRUE(lang.Captions.empty());
    EXPECT_EQ(lang.MultiLines, (TStringVec{Row("cbA.Items", {"a,b"})}));
    EXPECT_EQ(lang.OtherStrings, (TStringVec{Row("edName.Text", {"Name"})}));
    EXPECT_EQ(lang.Collections, (TStringVec{Row("sb.Panels[0].Text", {"a"})}));
}

TEST(LangComponent, LocaleRowsCompletedFromElevenToFifteen)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.Streaming = true;
    // Eleven locale rows are given; Loaded appends the four missing ones up to 15, with German
    // defaults.
    for (int i = 0; i < 11; ++i) lang.Locales.push_back(Row(LocaleName(i), {"x"}));
    lang.Loaded();
    ASSERT_EQ(lang.Locales.size(), 15u);
    EXPECT_EQ(TextBefore(lang.Locales[14], '\x01'), "Long Day Names");
    // Column 1 of the long day names row holds the German names, comma separated.
    EXPECT_NE(DelimitedField(lang.Locales[14], '\x01', 1).find("Sonntag,Montag"), std::string::npos);
}

TEST(LangComponent, RowOperations)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.SetNumOfLanguages(3);
    TStringVec rows = {Row("a", {"1", "2", "3"}), Row("b", {"x"})};
    // Keys match without case and columns are one-based, so column 2 of row "a" is "2".
    EXPECT_EQ(lang.RowValue(rows, "A", 2), "2");
    // A missing key gives an empty string, not an error.
    EXPECT_EQ(lang.RowValue(rows, "c", 1), "");
    // The arguments are value, column, key.
    lang.SetRowValue(rows, "two", 2, "a");
    EXPECT_EQ(rows[0], Row("a", {"1", "two", "3"}));
    lang.SetRowValue(rows, "y", 3, "b"); // fewer delimiters than the column: unchanged
    EXPECT_EQ(rows[1], Row("b", {"x"}));
    // Moving column 3 to position 1 shifts the others right: {1, two, 3} becomes {3, 1, two}.
    lang.MoveColumn(rows, 3, 1);
    EXPECT_EQ(rows[0], Row("a", {"3", "1", "two"}));
    // Deleting column 2 removes "1", leaving {3, two}.
    lang.DeleteColumn(rows, 2);
    EXPECT_EQ(rows[0], Row("a", {"3", "two"}));
}

TEST(LangComponent, FindTextNeedsTheDelimiterAfterTheKey)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.SetNumOfLanguages(2);
    lang.DlgsCaptions = {Row("Yes To All", {"A&lle Ja", "Yes to &all"}), Row("Yes", {"&Ja", ""})};
    lang.SetActiveLanguage(2);
    std::string text;
    // "yes" matches the Yes row and not the longer Yes To All row, because the key must be
    // followed by the delimiter. With false, the active language's empty column comes back as it
    // is.
    EXPECT_TRUE(lang.FindText(lang.DlgsCaptions, "yes", text, false));
    EXPECT_EQ(text, "");
    // With true, the empty column 2 gives way to column 1's "&Ja".
    EXPECT_TRUE(lang.FindText(lang.DlgsCaptions, "YES", text, true));
    EXPECT_EQ(text, "&Ja");
    EXPECT_TRUE(lang.FindText(lang.DlgsCaptions, "Yes To All", text, true));
    EXPECT_EQ(text, "Yes to &all");
    // A key in no row returns false quietly until DoRaiseExceptions is set.
    EXPECT_FALSE(lang.FindText(lang.DlgsCaptions, "No", text, true));
    lang.DoRaiseExceptions = true;
    EXPECT_THROW(lang.FindText(lang.DlgsCaptions, "No", text, true), ELanguageError);
    // With the flag on, an unknown string key throws too.
    EXPECT_THROW(lang.TranslatedString("strsMissing"), ELanguageError);
}

TEST(LangComponent, TranslatedStringFallbacks)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.SetNumOfLanguages(3);
    lang.Strings = {Row("strsA", {"A-de", "A-en", ""}), Row("strsB", {"B-de", "", ""}), Row("strsC", {"", "C-en", ""})};
    // The lookup tables are rebuilt after Strings is replaced and before any lookup.
    lang.RebuildStringTables();
    lang.SetActiveLanguage(3);
    // Column 3 is empty in every row. Without the default-language option each lookup falls back
    // to column 1: A-de and B-de, and empty for C, whose column 1 is empty.
    EXPECT_EQ(lang.TranslatedString("strsA"), "A-de");
    EXPECT_EQ(lang.TranslatedString("STRSb"), "B-de");
    EXPECT_EQ(lang.TranslatedString("strsC"), "");
    // With the option on and default language 2, an empty column 3 falls back to column 2 first
    // (A-en, C-en). B's column 2 is empty, so B still reaches column 1.
    lang.UseDefaultLanguage = true;
    lang.SetDefaultLanguage(2);
    EXPECT_EQ(lang.TranslatedString("strsA"), "A-en");
    EXPECT_EQ(lang.TranslatedString("strsB"), "B-de");
    EXPECT_EQ(lang.TranslatedString("strsC"), "C-en");
    // Falling back never changes the active language.
    EXPECT_EQ(lang.ActiveLanguage(), 3);
    lang.SetDefaultLanguage(9); // ignored
    EXPECT_EQ(lang.DefaultLanguage(), 2);
}

TEST(LangComponent, TranslatedStringConvertsWithTheWindowsCharset)
{
    fake::TOwner owner("TMainForm", "MainForm");
    owner.Self.Font();
    TlcLang lang(&owner);
    lang.SetNumOfLanguages(2);
    lang.Strings = {Row("strsHello", {"Gr\xFC\xDF" "e", "\xCF\xF0\xE8\xE2\xE5\xF2"})};
    // The form's charset row names a Windows charset per language, and strings are decoded with
    // the active one.
    lang.CharSets = {Row("TMainForm", {"DEFAULT_CHARSET", "RUSSIAN_CHARSET"})};
    lang.RebuildStringTables();
    EXPECT_EQ(lang.TranslatedString("strsHello"), "Grüße");
    lang.SetActiveLanguage(2);
    // RUSSIAN_CHARSET is charset 204, stored when language 2 becomes active.
    EXPECT_EQ(lang.CurrentCharset, 204);
    EXPECT_EQ(lang.TranslatedString("strsHello"), "Привет");
}

TEST(MessageDialog, DefaultAndCancelButtonsFromTheButtonSet)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    struct {
        TMsgDlgButtons buttons;
        const char* def;
        const char* cancel;
    } cases[] = {
        {MsgBtn(mbYes) | MsgBtn(mbNo), "Yes", "No"},
        {MsgBtn(mbOK) | MsgBtn(mbCancel), "OK", "Cancel"},
        {MsgBtn(mbAbort) | MsgBtn(mbRetry) | MsgBtn(mbIgnore), "Retry", ""},
        {MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel), "Yes", "Cancel"},
        {MsgBtn(mbOK), "OK", "OK"},
    };
    // The default and cancel buttons are found by their flags. Abort/Retry/Ignore has no cancel
    // button and Retry is the default; a lone OK is both.
    for (const auto& c : cases) {
        const TlcMessageDialogInfo dlg = lang.CreateMessageDialog("m", mtConfirmation, c.buttons);
        std::string def, cancel;
        for (const auto& b : dlg.Buttons) {
            if (b.Default) def = b.Name;
            if (b.Cancel) cancel = b.Name;
        }
        EXPECT_EQ(def, c.def);
        EXPECT_EQ(cancel, c.cancel);
    }
    // 0x7FF sets all eleven button bits, giving every button in a fixed order with its modal
    // result; Help's result is 0.
    const TlcMessageDialogInfo all = lang.CreateMessageDialog("m", mtWarning, 0x7FF);
    ASSERT_EQ(all.Buttons.size(), 11u);
    const char* names[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No_To_All", "Yes_To_All", "Help"};
    const int results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(all.Buttons[static_cast<size_t>(i)].Name, names[i]);
        EXPECT_EQ(static_cast<int>(all.Buttons[static_cast<size_t>(i)].ModalResult), results[i]);
    }
    // Captions come from the German dialog rows: the No To All word and the warning title.
    EXPECT_EQ(all.Buttons[8].Caption, "&Alle Nein");
    EXPECT_EQ(all.Caption, "Warnung");
}

// A hook answers with what the operator does; the dialog turns it into its result. An answer the box
// cannot take (a button it does not offer, Help, Escape without a cancel button) fails loudly.
TEST(MessageDialog, AnAnswerBecomesTheResultTheDialogGivesOrFails)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    const TMsgDlgButtons yesNo = MsgBtn(mbYes) | MsgBtn(mbNo), yesCancel = MsgBtn(mbYes) | MsgBtn(mbCancel);
    const TMsgDlgButtons ari = MsgBtn(mbAbort) | MsgBtn(mbRetry) | MsgBtn(mbIgnore);
    struct {
        TMsgDlgButtons Buttons;
        TMsgDlgAnswer Answer;
        TModalResult Result; // mrNone: the answer is impossible
    } cases[] = {
        {yesNo, mbYes, mrYes},
        {yesNo, mbNo, mrNo},
        {yesNo, TMsgDlgAnswer::Escape(), mrNo},
        {yesNo, TMsgDlgAnswer::Close(), mrCancel},
        {yesNo, mbCancel, mrNone},
        {yesNo, mbOK, mrNone},
        {yesCancel, mbYes, mrYes},
        {yesCancel, TMsgDlgAnswer::Escape(), mrCancel},
        {yesCancel, mbNo, mrNone},
        {MsgBtn(mbOK), TMsgDlgAnswer::Escape(), mrOk},
        {MsgBtn(mbCancel), mbCancel, mrCancel},
        {ari, mbIgnore, mrIgnore},
        {ari, TMsgDlgAnswer::Escape(), mrNone},
        {ari, TMsgDlgAnswer::Close(), mrCancel},
        {MsgBtn(mbOK) | MsgBtn(mbHelp), mbHelp, mrNone},
    };
    // Escape answers with the cancel button: No in yes/no, Cancel in yes/cancel, OK when alone.
    // Close gives mrCancel in every set.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Buttons << " " << MsgDlgAnswerName(c.Answer));
        // The hook returns the case's answer, so no dialog is shown.
        SetMessageDialogHook([&](const TlcMessageDialogInfo&) { return c.Answer; });
        if (c.Result == mrNone)
            EXPECT_THROW(lang.ShowMessageDialog("m", mtConfirmation, c.Buttons), EMessageDialogAnswer);
        else
            EXPECT_EQ(lang.ShowMessageDialog("m", mtConfirmation, c.Buttons), c.Result);
    }
    // The hook is cleared, so later tests do not get this answer.
    SetMessageDialogHook(nullptr);
}

TEST(MessageDialog, WithoutGuiTheDefaultButtonAnswersAndTheTextIsShownPlainly)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    std::vector<std::string> shown;
    // The plain-message hook records the texts instead of showing them.
    CoreHooks::Hooks().ShowPlainMessage = [&](const std::string& t) { shown.push_back(t); };
    // With no dialog available, the default button Yes answers.
    EXPECT_EQ(lang.ShowMessageDialog("Weiter?", mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo)), mrYes);
    EXPECT_EQ(lang.ShowTextMessage("Fertig"), mrOk);
    // The hooks are reset before the assertions, so a failing check cannot leave the capturing
    // hook in place.
    CoreHooks::ResetHooks();
    ASSERT_EQ(shown.size(), 2u);
    // The plain text is the localised kind title, a colon, a space and the message.
    EXPECT_EQ(shown[0], "Bestätigung: Weiter?");
}

TEST(TestMode, Transformations)
{
    TTestModeInfo info;
    info.Kind = tmkFlipCase;
    // Flip case swaps upper and lower case, Latin-1 letters included.
    EXPECT_EQ(TestModeTransform(info, "Abc \xC4\xE4"), "aBC \xE4\xC4");
    // Windows-1252 letters outside the Latin-1 block flip both ways too (S, OE, Z with caron, Y diaeresis).
    EXPECT_EQ(TestModeTransform(info, "\x8A\x9A\x8C\x9C\x8E\x9E\x9F\xFF"), "\x9A\x8A\x9C\x8C\x9E\x8E\xFF\x9F");
    // Signs without case stay (multiplication sign, sharp s, micro sign).
    EXPECT_EQ(TestModeTransform(info, "\xD7\xDF\xB5"), "\xD7\xDF\xB5");
    info.Kind = tmkExpandChars;
    // With the default percent, a star follows every byte: abc becomes a*b*c*.
    EXPECT_EQ(TestModeTransform(info, "abc"), "a*b*c*");
    info.ExpandCharsPercent = 50;
    // At 50 percent of four bytes, two stars are added, after the last two bytes: abcd becomes
    // abc*d*.
    EXPECT_EQ(TestModeTransform(info, "abcd"), "abc*d*");
    info.Kind = tmkExpandWidth;
    info.ExpandWidthPercent = 100;
    // Expanding the width turns the letters upper case and fills the rest of the six bytes with
    // stars.
    const std::string w = TestModeTransform(info, "abc");
    EXPECT_EQ(w.size(), 6u); // default width: six pixels per byte, doubled
    std::string letters = w;
    letters.erase(std::remove(letters.begin(), letters.end(), '*'), letters.end());
    EXPECT_EQ(letters, "ABC");
}

} // namespace

// A component held by an object of static duration that was made before the first component existed
// goes away at exit after the program's own lists of components would have: ending the program then
// (as exit() does when the display connection breaks) must not touch freed memory.
TEST(LangComponentDeathTest, AComponentOfStaticDurationEndsCleanlyAtExit)
{
    // The threadsafe style runs the child anew from the start of the binary, so the statics are
    // created fresh there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit with code 3. A crash while static objects are destroyed would change the
    // status and fail the check.
    EXPECT_EXIT(
        {
            static fake::TOwner owner("TMainForm", "MainForm");
            static std::unique_ptr<TlcLang> held;
            held = std::make_unique<TlcLang>(&owner);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}
