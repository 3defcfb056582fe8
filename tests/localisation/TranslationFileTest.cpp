// The translation text file (".sil") and the binary translation file (".sib").
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeOwner.h"
#include "MemIni.h"
#include "SibTestWriter.h"
#include "Stream.h"
#include "TestSupport.h"
#include "lcComp.h"
#include "lcSIBFile.h"
#include "lcTextFile.h"

using fake::Row;

namespace {

// Joins the lines with a CRLF after each one, the last included, so the stream reads as a text
// file; an empty list gives an empty text.
std::string Sil(const std::vector<std::string>& lines)
{
    std::string t;
    for (const auto& l : lines) t += l + "\r\n";
    return t;
}

// The shared window: an owner of class TMainForm named MainForm with its own caption, two labels
// and a status bar with one panel. The component starts with a single one-language Captions row
// for lblTitle, and later tests rely on that starting state being left as it was.
struct MainWindow {
    fake::TOwner owner{"TMainForm", "MainForm"};
    std::unique_ptr<TlcLang> lang;
    MainWindow()
    {
        owner.Self.Str("Caption", "Haupt");
        owner.Add("lblTitle", "TLabel").Str("Caption", "Titel");
        owner.Add("lblSkip", "TLabel").Str("Caption", "Skip");
        auto& sb = owner.Add("AdvStatusBar1", "TAdvStatusBar");
        sb.Coll("Panels").AddItem("Bereit");
        // The component is built only after every component of the owner exists, and Loaded runs
        // last, after the starting row is set.
        lang = std::make_unique<TlcLang>(&owner);
        lang->Captions = {Row("lblTitle", {"Titel"})};
        lang->Loaded();
    }
};

TEST(TextFile, RowsOfTheWindowInSortedKeyOrderWithOwnerRowFirst)
{
    MainWindow w;
    // Rows of components in this list are left out while loading, so the file's lblSkip row never
    // reaches Captions.
    w.lang->DoNotTranslate = {"lblSkip"};
    // Rows belong to the window when the key starts with its class (TMainForm) or its name in any
    // case (MAINFORM); TOtherForm and TScanNetForm rows are skipped. The key TMainForm.TMainForm
    // is the window's own row, and "\x19\x1A" inside a value stands for a line break.
    TMemoryStream s(Sil({"[Captions]", "TMainForm.lblTitle=Titel~!@#Title~!@#", "MAINFORM.lblB=Nur deutsch",
                         "TOtherForm.lblTitle=x~!@#y~!@#", "TMainForm.lblSkip=a~!@#b~!@#",
                         "TMainForm.TMainForm=Hauptfenster~!@#Main window~!@#", "[Collections]",
                         "TScanNetForm.AdvStatusBar1.Panels-0+.Text=a~!@#b~!@#",
                         "TMainForm.AdvStatusBar1.Panels-0+.Text=Bereit~!@#Ready~!@#", "[Strings]",
                         "TMainForm.strsMulti=Zeile1\x19\x1AZeile2~!@#Line1\x19\x1ALine2~!@#",
                         "[Language names - for internal use only!]", "Language_1=German", "Language_2=English",
                         "Language_4=Skipped", "[OPTIONS]", "DELIMITER=~!@#", "Language_Fixed2=1"}));
    // NoApply stays set across the three loads. It is cleared only before the string tables are
    // rebuilt and a language is made active, so the values are applied once.
    w.lang->NoApply = true;
    EXPECT_EQ(lcTextFile::LoadTypeFromIniStream(*w.lang, stCaptions, s, true), 5);
    // The window's own row comes first and the rest follow sorted by key, so lblB comes before
    // lblTitle. lblB keeps just the one column the file gives it.
    EXPECT_EQ(w.lang->Captions, (TStringVec{Row("TMainForm", {"Hauptfenster", "Main window"}), Row("lblB", {"Nur deutsch"}),
                                            Row("lblTitle", {"Titel", "Title"})}));
    // Language_4 is not taken: with no Language_3 the names stop at English, and the component
    // ends with two languages.
    EXPECT_EQ(w.lang->LangNames(), (TStringVec{"German", "English"}));
    EXPECT_EQ(w.lang->NumOfLanguages(), 2);
    // Language_Fixed2=1 flags the second name, so the list holds English.
    EXPECT_EQ(w.lang->FixedLanguages, (TStringVec{"English"}));
    EXPECT_EQ(lcTextFile::LoadTypeFromIniStream(*w.lang, stCollections, s, true), 2);
    // In the file "Panels-0+" stands for "Panels[0]", and loading turns the key back into the
    // bracket form.
    EXPECT_EQ(w.lang->Collections, (TStringVec{Row("AdvStatusBar1.Panels[0].Text", {"Bereit", "Ready"})}));
    lcTextFile::LoadTypeFromIniStream(*w.lang, stStrings, s, true);
    w.lang->NoApply = false;
    w.lang->RebuildStringTables();
    w.lang->SetActiveLanguage(2);
    // The "\x19\x1A" pair read from the file comes back as a CRLF in the translated string.
    EXPECT_EQ(w.lang->TranslatedString("strsMulti"), "Line1\r\nLine2");
    EXPECT_EQ(w.owner.Prop("lblTitle", "Caption"), "Title");
    // Activating language 2 (1-based) applies the English column to the labels and to the window's
    // own caption.
    EXPECT_EQ(w.owner.Prop("MainForm", "Caption"), "Main window");
}

TEST(TextFile, OtherDelimiterNamesKeptWithoutSectionAndClearFirst)
{
    MainWindow w;
    // The names set here survive the load below, because the file has no language-names section.
    w.lang->SetLangNames({"Deutsch", "Englisch"});
    // The OPTIONS section comes before Captions, and its delimiter "|" is still used to split the
    // values.
    TMemoryStream s(Sil({"[OPTIONS]", "DELIMITER=|", "[Captions]", "TMainForm.lblTitle=Titel|Title|"}));
    EXPECT_EQ(lcTextFile::LoadTypeFromIniStream(*w.lang, stCaptions, s, true), 1);
    EXPECT_EQ(w.lang->LangNames(), (TStringVec{"Deutsch", "Englisch"}));
    EXPECT_EQ(w.lang->Captions, (TStringVec{Row("lblTitle", {"Titel", "Title"})}));
    // A file without rows for the window empties the list.
    TMemoryStream none(Sil({"[Captions]", "TOther.lblTitle=x"}));
    EXPECT_EQ(lcTextFile::LoadTypeFromIniStream(*w.lang, stCaptions, none, true), 1);
    EXPECT_TRUE(w.lang->Captions.empty());
    // A kind the component keeps no list for is answered with -1.
    EXPECT_EQ(lcTextFile::LoadTypeFromIniStream(*w.lang, stListView_TreeView_Items, none, true), -1);
}

TEST(TextFile, FixedLanguageFlagsBeyondTheKnownNamesAreIgnored)
{
    // While streaming, a component takes only the count of its dispatcher; its names follow when it
    // links. A file without names read in between must not reach past the names it has.
    fake::TOwner owner{"TMainForm", "MainForm"};
    TlcLangDispatcher disp;
    disp.SetNumOfLanguages(3);
    TlcLang lang(&owner);
    // Streaming is set before linking, so the link takes only the dispatcher's count of 3 and
    // keeps a single name.
    lang.Streaming = true;
    lang.SetLangDispatcher(&disp);
    ASSERT_EQ(lang.NumOfLanguages(), 3);
    ASSERT_EQ(lang.LangNames().size(), 1u);
    lang.NoApply = true;
    TMemoryStream s(Sil({"[OPTIONS]", "Language_Fixed1=1", "Language_Fixed3=1", "[Captions]", "TMainForm.lblA=a~!@#"}));
    EXPECT_EQ(lcTextFile::LoadTypeFromIniStream(lang, stCaptions, s, true), 1);
    // Language_Fixed3 points past the one known name and is dropped. Language_Fixed1 yields the
    // name the component holds for language 1, "Language N1".
    EXPECT_EQ(lang.FixedLanguages, (TStringVec{"Language N1"}));
    lang.SetLangDispatcher(nullptr);
}

TEST(TextFile, ExtendedSectionAndWriterRoundTrip)
{
    MainWindow w;
    w.lang->SetNumOfLanguages(2);
    w.lang->SetLangNames({"German", "English"});
    w.lang->Captions = {Row("TMainForm", {"Haupt", "Main"}), Row("lblTitle", {"Titel\r\nzwei", "Title"})};
    w.lang->Collections = {Row("AdvStatusBar1.Panels[0].Text", {"Bereit", "Ready"})};
    auto& it = w.lang->ExtendedTranslations.Add();
    it.Identifier = "vtList.Header.Columns[0].Text";
    it.Values = "Spalte\x01" "Column\x01";
    it.PropertyType = TTypeKind::tkWString;
    // The target text already holds rows: the other window's row must survive the save, and the
    // row keyed by the owner's name must be removed.
    std::string text = Sil({"[Captions]", "TOtherForm.lblX=keep~!@#", "MainForm.lblOld=old naming~!@#"});
    // Rows are written under the class name. A CRLF inside a value is written as "\x19\x1A", and
    // each value ends with the delimiter.
    lcTextFile::SaveAllToIniText(*w.lang, text, "~!@#");
    TMemIniFile ini;
    ini.LoadFromText(text);
    EXPECT_EQ(ini.ReadString("Captions", "TMainForm.TMainForm", ""), "Haupt~!@#Main~!@#");
    EXPECT_EQ(ini.ReadString("Captions", "TMainForm.lblTitle", ""), "Titel\x19\x1Azwei~!@#Title~!@#");
    EXPECT_EQ(ini.ReadString("Captions", "TOtherForm.lblX", ""), "keep~!@#");
    EXPECT_EQ(ini.ReadString("Captions", "MainForm.lblOld", "dropped"), "dropped");
    EXPECT_EQ(ini.ReadString("Collections", "TMainForm.AdvStatusBar1.Panels-0+.Text", ""), "Bereit~!@#Ready~!@#");
    // Each extended row also gets a "<identifier>_TypeKind" key that carries its property type by
    // name.
    EXPECT_EQ(ini.ReadString("Extended", "TMainForm.vtList.Header.Columns[0].Text_TypeKind", ""), "tkWString");
    EXPECT_EQ(ini.ReadString("Language names - for internal use only!", "Language_2", ""), "English");

    // A second owner with the same components but empty values, so any text seen after loading can
    // only come from the file.
    fake::TOwner owner2("TMainForm", "MainForm");
    owner2.Self.Str("Caption", "");
    owner2.Add("lblTitle", "TLabel").Str("Caption", "");
    owner2.Add("AdvStatusBar1", "TAdvStatusBar").Coll("Panels").AddItem("");
    TlcLang back(&owner2);
    TMemoryStream s(text);
    back.LoadAllFromIniStream(s, true);
    // Reading the saved text back gives the same Captions, Collections and extended row, which
    // makes the save a round trip for these kinds.
    EXPECT_EQ(back.Captions, w.lang->Captions);
    EXPECT_EQ(back.Collections, w.lang->Collections);
    ASSERT_EQ(back.ExtendedTranslations.Count(), 1);
    EXPECT_EQ(back.ExtendedTranslations.Items(0).Values, it.Values);
    EXPECT_EQ(back.ExtendedTranslations.Items(0).PropertyType, TTypeKind::tkWString);
    // The label shows the first column with its line break restored.
    EXPECT_EQ(owner2.Prop("lblTitle", "Caption"), "Titel\r\nzwei");
}

// ---- .sib -------------------------------------------------------------------------------------------

std::string MainEntryBlock()
{
    // One text block per component: a kind name on a line, then its rows, each a key followed by
    // values that each end in "\x01". Kinds without rows (stHints) are directly followed by the
    // next kind. The TMainForm row has an empty French value.
    return std::string("stCaptions\r\nlblTitle\x01Titel\x01Title\x01Titre\x01\r\n") +
           "TMainForm\x01Hauptfenster\x01Main window\x01\x01\r\n" + "stHints\r\nstStrings\r\n" +
           "strsHello\x01Hallo\x01Hello\x01\x01\r\n" + "stDlgsCaptions\r\nOK\x01OK\x01OK\x01OK\x01\r\n";
}

// Builds one component entry with three languages and one extended row through the test writer.
// The wide flag chooses the writer's WideNames form.
std::string MainEntry(bool wide = false)
{
    sibtest::TStoredLang c;
    c.LangNames = {"German", "English", "French"};
    c.Language = "German";
    c.Block = MainEntryBlock();
    c.Extended = {{"vtList.Header.Columns[0].Text", "Spalte\x01" "Column\x01" "Colonne\x01"}};
    c.WideNames = wide;
    return sibtest::ComponentStream(c);
}

// The file holds entries for TOtherForm, TMAINFORM and TMainForm. Only the exactly matching
// TMainForm entry is read, in both name forms. The fixed-language text "English, German, English"
// ends up as English, German with the repeat removed.
TEST(SibFile, LoadsTheEntryOfTheOwnersClass)
{
    for (bool wide : {false, true}) {
        MainWindow w;
        const std::string data = sibtest::SibFile(
            {{"TOtherForm", MainEntry()}, {"TMAINFORM", MainEntry()}, {"TMainForm", MainEntry(wide)}}, "English\r\nGerman\r\nEnglish");
        TSIBFileManager m;
        m.LoadFromData(*w.lang, "TMainForm", data);
        // The window's own row is put first, although the block lists lblTitle before it.
        EXPECT_EQ(w.lang->Captions[0], Row("TMainForm", {"Hauptfenster", "Main window", ""})); // moved to the front
        EXPECT_EQ(w.lang->Captions[1], Row("lblTitle", {"Titel", "Title", "Titre"}));
        EXPECT_EQ(w.lang->DlgsCaptions, (TStringVec{Row("OK", {"OK", "OK", "OK"})}));
        EXPECT_EQ(w.lang->NumOfLanguages(), 3);
        EXPECT_EQ(w.lang->LangNames(), (TStringVec{"German", "English", "French"}));
        ASSERT_EQ(w.lang->ExtendedTranslations.Count(), 1);
        EXPECT_EQ(w.lang->ExtendedTranslations.Items(0).Identifier, "vtList.Header.Columns[0].Text");
        EXPECT_EQ(m.FixedLanguages, (TStringVec{"English", "German"}));
        // The load ends with the component no longer suspended.
        EXPECT_FALSE(w.lang->Suspended);
    }
}

TEST(SibFile, NoEntryLeavesTheFormDataAndZeroFixedTextClearsTheList)
{
    MainWindow w;
    TSIBFileManager m;
    // A stale value, which must be cleared by a file that has no fixed-language text.
    m.FixedLanguages = {"old"};
    m.LoadFromData(*w.lang, "TMainForm", sibtest::SibFile({{"TMAINFORM", MainEntry()}}));
    // TMAINFORM does not match the class TMainForm, so the window's data stays exactly as the
    // fixture left it.
    EXPECT_EQ(w.lang->Captions, (TStringVec{Row("lblTitle", {"Titel"})}));
    EXPECT_TRUE(m.FixedLanguages.empty());
}

TEST(SibFile, DamagedFilesAreRefusedAndChangeNothing)
{
    // Each damaged copy changes one byte of a valid file at a place in the layout that the test
    // writer produces; the labels below name what each one breaks.
    const std::string good = sibtest::SibFile({{"TMainForm", MainEntry()}});
    std::string wrongCase = good;
    wrongCase[0] = 's';
    std::string bigCount = good;
    bigCount[42] = '\xFF';
    std::string bigFixed = good;
    bigFixed[45] = '\x7F';
    std::string badOffset = good;
    badOffset[46 + 2 + 9] = '\x7F'; // offset's low byte
    badOffset[46 + 2 + 9 + 3] = '\x7F';
    std::string badTag = good;
    badTag[badTag.find("TranslationData") + 15] = '\x42';
    std::string bigBinary = good;
    bigBinary[bigBinary.find("TranslationData") + 19] = '\x7F';
    struct {
        const char* what;
        std::string data;
    } cases[] = {{"empty", ""},
                 {"header only", sibtest::Header()},
                 {"header case", wrongCase},
                 {"entry count beyond the data", bigCount},
                 {"fixed text beyond the data", bigFixed},
                 {"offset beyond the end", badOffset},
                 {"unknown value type", badTag},
                 {"binary length beyond the end", bigBinary},
                 {"truncated entry", good.substr(0, good.size() - 10)},
                 {"truncated directory", good.substr(0, 50)}};
    // For every case the load must throw ELanguageError and leave the rows, the language count of
    // 1 and the suspended flag as they were. Validate must also reject the data and give a reason.
    for (const auto& c : cases) {
        MainWindow w;
        const TStringVec before = w.lang->Captions;
        TSIBFileManager m;
        EXPECT_THROW(m.LoadFromData(*w.lang, "TMainForm", c.data), ELanguageError) << c.what;
        EXPECT_EQ(w.lang->Captions, before) << c.what;
        EXPECT_EQ(w.lang->NumOfLanguages(), 1) << c.what;
        EXPECT_FALSE(w.lang->Suspended) << c.what;
        std::string why;
        EXPECT_FALSE(TSIBFileManager::Validate(c.data, why)) << c.what;
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    EXPECT_TRUE(TSIBFileManager::Validate(good, why)) << why;
    MainWindow w;
    TSIBFileManager m;
    try {
        m.LoadFromData(*w.lang, "TMainForm", wrongCase);
    } catch (const ELanguageError& e) {
        EXPECT_EQ(std::string(e.what()), "Unrecognized stream format!");
    }
}

TEST(SibFile, LoadFromSibFileAppliesTheActiveLanguage)
{
    const std::string dir = qztest::MakeTempDir();
    // The upper-case extension is used on purpose: IsSibFileName accepts ".SIB" and rejects
    // ".sil".
    const std::string path = dir + "/prog.SIB";
    ASSERT_TRUE(WriteFileAtomic(path, sibtest::SibFile({{"TMainForm", MainEntry()}})));
    EXPECT_TRUE(IsSibFileName(path));
    EXPECT_FALSE(IsSibFileName(dir + "/prog.sil"));
    MainWindow w;
    int events = 0;
    // Counts language-change notifications; loading the file must send exactly one.
    w.lang->OnChangeLanguage = [&](TlcCustomLang*) { ++events; };
    w.lang->LoadFromSibFile(path);
    EXPECT_EQ(events, 1);
    w.lang->SetActiveLanguage(2);
    EXPECT_EQ(w.owner.Prop("lblTitle", "Caption"), "Title");
    EXPECT_EQ(w.lang->TranslatedString("strsHello"), "Hello");
    w.lang->SetActiveLanguage(3);
    EXPECT_EQ(w.owner.Prop("lblTitle", "Caption"), "Titre");
    // strsHello has an empty French value, and the translated string then gives the first column,
    // "Hallo".
    EXPECT_EQ(w.lang->TranslatedString("strsHello"), "Hallo");
    // An empty French value leaves the property as it was, so the caption keeps the English text
    // applied before.
    EXPECT_EQ(w.owner.Prop("MainForm", "Caption"), "Main window"); // no French caption: unchanged
    std::filesystem::remove_all(dir);
}

TEST(SibFile, OneListAndMergingTakeTheWindowsEntryWithItsOwnRowFirst)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string path = dir + "/prog.sib";
    ASSERT_TRUE(WriteFileAtomic(path, sibtest::SibFile({{"TMainForm", MainEntry()}})));
    {
        MainWindow w;
        // LoadType reads a single kind of the window's entry from a file path and puts the
        // window's own row first.
        TSIBFileManager().LoadType(stCaptions, path, "TMainForm", *w.lang);
        EXPECT_EQ(w.lang->Captions, (TStringVec{Row("TMainForm", {"Hauptfenster", "Main window", ""}),
                                                Row("lblTitle", {"Titel", "Title", "Titre"})}));
    }
    {
        // Merging from a binary file reads it as such: the file's rows replace the window's, rows the
        // file lacks stay, the columns follow the component's languages.
        MainWindow w;
        // The component knows German and French only, so the merged rows keep just those two
        // columns from the file's three languages.
        w.lang->SetLangNames({"German", "French"});
        w.lang->Captions = {Row("lblTitle", {"Alt", "Vieux"}), Row("lblOld", {"Alt", "Vieux"})};
        w.lang->NoApply = true;
        ASSERT_TRUE(lcTextFile::MergeTypeFromFile(*w.lang, stCaptions, path));
        EXPECT_EQ(w.lang->LangNames(), (TStringVec{"German", "French"}));
        EXPECT_EQ(w.lang->Captions, (TStringVec{Row("TMainForm", {"Hauptfenster", ""}), Row("lblTitle", {"Titel", "Titre"}),
                                                Row("lblOld", {"Alt", "Vieux"})}));
        // A file that does not exist makes the merge report failure.
        EXPECT_FALSE(lcTextFile::MergeTypeFromFile(*w.lang, stCaptions, dir + "/missing.sib"));
    }
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST(TextFile, MergeKeepsTheRowsItKeepsAsTheyAreInEveryList)
{
    // Merging the whole file takes the file's languages and its rows for the window; every row the file
    // lacks stays as it was, in every list alike (no list gets its columns rearranged, none emptied).
    struct Case {
        const char* what;
        TStringVec names;
        TStringVec captions, hints, strings;
        std::vector<std::string> file;
        TStringVec wantNames;
        TStringVec wantCaptions, wantHints, wantStrings;
    };
    const std::vector<std::string> otherWindowOnly = {
        "[Captions]", "TOtherForm.lblX=x~!@#y~!@#", "[Language names - for internal use only!]",
        "Language_1=English", "Language_2=German", "[OPTIONS]", "DELIMITER=~!@#"};
    const std::vector<Case> cases = {
        {"file without rows for the window, languages the other way round",
         {"German", "English"},
         {Row("lblA", {"Alt", "Old"})},
         {Row("lblA", {"Hinweis", "Hint"})},
         {Row("strsA", {"Text", "Text EN"})},
         otherWindowOnly,
         {"English", "German"},
         {Row("lblA", {"Alt", "Old"})},
         {Row("lblA", {"Hinweis", "Hint"})},
         {Row("strsA", {"Text", "Text EN"})}},
        {"one-language form data",
         {"Language N1"},
         {Row("lblA", {"Alt"})},
         {},
         {},
         otherWindowOnly,
         {"English", "German"},
         {Row("lblA", {"Alt"})},
         {},
         {}},
        {"file rows for the window replace theirs, the rest is appended unchanged",
         {"German", "English"},
         {Row("lblA", {"Alt", "Old"}), Row("lblTitle", {"Titel", "Title"})},
         {Row("lblA", {"Hinweis", "Hint"})},
         {},
         {"[Language names - for internal use only!]", "Language_1=English", "Language_2=French", "Language_3=German",
          "[Captions]", "TMainForm.lblTitle=Heading~!@#Titre~!@#\xDC" "berschrift~!@#", "[Hints]",
          "TMainForm.lblTitle=Tip~!@#Astuce~!@#Tipp~!@#"},
         {"English", "French", "German"},
         {Row("lblTitle", {"Heading", "Titre", "\xDC" "berschrift"}), Row("lblA", {"Alt", "Old"})},
         {Row("lblTitle", {"Tip", "Astuce", "Tipp"}), Row("lblA", {"Hinweis", "Hint"})},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow w;
        // lblA exists on the owner with a caption and a hint, and lblTitle gets an empty hint, so
        // the Captions and Hints rows have components behind them.
        w.owner.Add("lblA", "TLabel").Str("Caption", "Alt").Str("Hint", "Hinweis");
        w.owner.Comp("lblTitle")->Str("Hint", "");
        // The fixture starts with one language, "Language N1"; the count and names are set only
        // for cases with more, and the assert checks either way.
        if (c.names.size() > 1) {
            w.lang->SetNumOfLanguages(static_cast<int>(c.names.size()));
            w.lang->SetLangNames(c.names);
        }
        ASSERT_EQ(w.lang->LangNames(), c.names);
        w.lang->Captions = c.captions;
        w.lang->Hints = c.hints;
        w.lang->Strings = c.strings;
        TMemoryStream s(Sil(c.file));
        // Merging the whole stream takes the file's language names. Rows the file has for the
        // window replace the matching ones and come first, and the rest stay unchanged after them.
        // In case 3, lblA keeps its two columns although there are now three languages.
        ASSERT_TRUE(lcTextFile::MergeAllFromIniStream(*w.lang, s));
        EXPECT_EQ(w.lang->LangNames(), c.wantNames);
        EXPECT_EQ(w.lang->Captions, c.wantCaptions);
        EXPECT_EQ(w.lang->Hints, c.wantHints);
        EXPECT_EQ(w.lang->Strings, c.wantStrings);
    }
    // A kind the component has no list for merges without change.
    MainWindow w;
    TMemoryStream none(Sil({"[Strings]"}));
    // Unlike a load, which gives -1 for such a kind, a merge of a kind without a list reports
    // success.
    EXPECT_TRUE(lcTextFile::MergeTypeFromIniStream(*w.lang, stListView_TreeView_Items, none));
}

TEST(TextFile, OneLanguageIntoItsColumnOrANewOne)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string path = dir + "/t.sil";
    ASSERT_TRUE(WriteFileAtomic(path, Sil({"[Language names - for internal use only!]", "Language_1=German",
                                           "Language_2=English", "Language_3=French", "[Captions]",
                                           "TMainForm.lblTitle=Titel~!@#Title~!@#Titre~!@#",
                                           "TMainForm.lblNew=Neu~!@#New~!@#Nouveau~!@#", "TOther.lblTitle=x~!@#y~!@#z~!@#",
                                           "[Extended]", "TMainForm.vt.Header.Columns[0].Text=S~!@#C~!@#Col~!@#",
                                           "TMainForm.vt.Header.Columns[0].Text_TypeKind=tkWString"})));
    MainWindow w;
    // One language only, so loading "French" must append a second column rather than overwrite
    // one.
    w.lang->SetLangNames({"German"});
    w.owner.Add("lblNew", "TLabel").Str("Caption", "");
    lcTextFile::LoadLanguageFromFile(*w.lang, path, "French");
    EXPECT_EQ(w.lang->NumOfLanguages(), 2);
    EXPECT_EQ(w.lang->LangNames(), (TStringVec{"German", "French"}));
    // lblNew is new to the component, so its German column is empty and French goes into the new
    // column. The TOther row is ignored.
    EXPECT_EQ(w.lang->Captions, (TStringVec{Row("lblTitle", {"Titel", "Titre"}), Row("lblNew", {"", "Nouveau"})}));
    // The extended row is taken as well, with an empty first column and the French value in the
    // second.
    ASSERT_EQ(w.lang->ExtendedTranslations.Count(), 1);
    EXPECT_EQ(w.lang->ExtendedTranslations.Items(0).Values, Row("x", {"", "Col"}).substr(2));
    // An existing column is overwritten in place.
    lcTextFile::LoadLanguageTypeFromFile(*w.lang, stCaptions, path, "German");
    EXPECT_EQ(w.lang->Captions[1], Row("lblNew", {"Neu", "Nouveau"}));
    // A language the file does not name: nothing, or the error when asked for.
    lcTextFile::LoadLanguageFromFile(*w.lang, path, "Klingon");
    EXPECT_EQ(w.lang->NumOfLanguages(), 2);
    w.lang->DoRaiseExceptions = true;
    try {
        lcTextFile::LoadLanguageFromFile(*w.lang, path, "Klingon");
        FAIL();
    } catch (const ELanguageError& e) {
        // The message is the language name, " not found in " and the path.
        EXPECT_EQ(std::string(e.what()), "Klingon not found in " + path);
    }
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST(TextFile, WholeFileLoadKeepsTheKindsTheFileHasNoRowsForTheWindow)
{
    MainWindow w;
    // A Strings row the file has no row for; it must still translate after the whole-file load.
    w.lang->Strings = {Row("strsSaved", {"Gespeichert"})};
    w.lang->RebuildStringTables();
    TMemoryStream s(Sil({"[Language names - for internal use only!]", "Language_1=German", "Language_2=English",
                         "[Captions]", "TMainForm.lblTitle=Titel~!@#Title~!@#", "[Strings]", "TOther.strsX=x~!@#y~!@#"}));
    w.lang->LoadAllFromIniStream(s, true);
    EXPECT_EQ(w.lang->Captions, (TStringVec{Row("lblTitle", {"Titel", "Title"})}));
    // The file has no dialog-caption section, so the component keeps the 15 rows it held before.
    EXPECT_EQ(w.lang->DlgsCaptions.size(), 15u); // the file has no dialog rows at all
    w.lang->SetActiveLanguage(2);
    EXPECT_EQ(w.owner.Prop("lblTitle", "Caption"), "Title");
    EXPECT_EQ(w.lang->TranslatedString("strsSaved"), "Gespeichert");
    std::string ok;
    EXPECT_TRUE(w.lang->FindText(w.lang->DlgsCaptions, "OK", ok, true));
    EXPECT_EQ(ok, "OK");
}

} // namespace
