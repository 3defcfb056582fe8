// The translation engine over generated translation data: 2 to 6 languages, a row in every row list,
// texts with Windows-1252 letters and line breaks, in the text and the binary format. Loading through
// the language data module, switching, refused switches, merging into fresh and filled components,
// saving and reading back.
#include <gtest/gtest.h>

#include <filesystem>

#include "CodePage.h"
#include "CoreHooks.h"
#include "FakeOwner.h"
#include "IniFile.h"
#include "NAVO_Language.h"
#include "SibTestWriter.h"
#include "Stream.h"
#include "TestSupport.h"
#include "lcComp.h"
#include "lcConsts.h"
#include "lcSIBFile.h"
#include "lcTextFile.h"

using fake::Row;

namespace {

// A language's index is its position here plus one; Generate takes the first n.
const char* const kNames[] = {"German", "English", "French", "Italian", "Spanish", "Dutch"};

struct TGenRow {
    // One of the st type constants; it picks the list a row goes into.
    int Type;
    std::string Key;
    TStringVec Texts; // one per language, Windows-1252 bytes
};

// Two rows of every list kind; keys name components of the window below.
struct TGenData {
    TStringVec Names;
    std::vector<TGenRow> Rows;
};

// Each key names a component of TGenWindow. stCharSets reuses the lblCap keys, and dialog and
// locale keys come from DlgKey and LocaleName.
std::string KeyOf(int type, int r)
{
    const std::string n = std::to_string(r);
    switch (type) {
    case stCaptions: return "lblCap" + n;
    case stHints: return "lblHint" + n;
    case stDisplayLabels: return "fldLabel" + n;
    case stFonts: return "lblFont" + n;
    case stMultiLines: return "memo" + n + ".Lines";
    case stDlgsCaptions: return DlgKey(r);
    case stStrings: return "strsText" + n;
    case stOtherStrings: return "edt" + n + ".Text";
    case stLocales: return LocaleName(r);
    case stCollections: return "sbMain.Panels[" + n + "].Text";
    case stCharSets: return "lblCap" + n;
    default: return {};
    }
}

// No rows are made for stListView_TreeView_Items. Every text is distinct by type, row and
// language: type t, row 1, language 2 starts "T<t>.1 L2". Each text then carries the same
// non-ASCII bytes, a CR LF and a lone LF, so both kinds of break are tested.
TGenData Generate(int n)
{
    TGenData g;
    for (int k = 0; k < n; ++k) g.Names.push_back(kNames[k]);
    for (int t = 0; t < kStringsTypeCount; ++t) {
        if (t == stListView_TreeView_Items) continue;
        for (int r = 0; r < 2; ++r) {
            TGenRow row{t, KeyOf(t, r), {}};
            for (int k = 1; k <= n; ++k)
                row.Texts.push_back("T" + std::to_string(t) + "." + std::to_string(r) + " L" + std::to_string(k) +
                                    " \xC4\xD6\xDC\xE4\xF6\xFC\xDF \x80 \x84\x93\x94" + "\r\n" + "Zeile 2\nZeile 3");
            g.Rows.push_back(row);
        }
    }
    return g;
}

// The window the rows belong to: every component a row key names.
struct TGenWindow {
    fake::TOwner owner{"TMainForm", "MainForm"};
    std::unique_ptr<TlcLang> lang;
    TGenWindow()
    {
        owner.Self.Str("Caption", "Haupt");
        for (int r = 0; r < 2; ++r) {
            const std::string n = std::to_string(r);
            owner.Add("lblCap" + n, "TLabel").Str("Caption", "").Str("Hint", "");
            owner.Add("lblHint" + n, "TLabel").Str("Hint", "");
            owner.Add("fldLabel" + n, "TField").Str("DisplayLabel", "");
            owner.Add("lblFont" + n, "TLabel").Str("Caption", "");
            owner.Add("memo" + n, "TMemo").StringsProp("Lines");
            owner.Add("edt" + n, "TEdit").Str("Text", "");
        }
        // Two panels, so that the Collections keys with indexes 0 and 1 have items to land in.
        auto& panels = owner.Add("sbMain", "TStatusBar").Coll("Panels");
        panels.AddItem("");
        panels.AddItem("");
        // lblExtra has no generated row; the filled merge adds one for it to check that rows
        // absent from the file survive.
        owner.Add("lblExtra", "TLabel").Str("Caption", "");
        lang = std::make_unique<TlcLang>(&owner);
        // Called as after streaming, so the window is ready before any rows are loaded or merged.
        lang->Loaded();
    }
};

// CR becomes 0x19 and LF becomes 0x1A, the stored form that the block writer uses, so every row
// stays on one line of the file.
std::string WithStoredBreaks(const std::string& s) { return ReplaceByte(ReplaceByte(s, '\r', '\x19'), '\n', '\x1A'); }

// Builds the text format. A section of language names comes first, then OPTIONS with ~!@# as the
// text delimiter. Each type that has rows then gets a section, with keys prefixed by "TMainForm."
// and every text followed by the delimiter.
std::string SilText(const TGenData& g)
{
    std::string t = "[Language names - for internal use only!]\r\n";
    for (size_t k = 0; k < g.Names.size(); ++k) t += "Language_" + std::to_string(k + 1) + "=" + g.Names[k] + "\r\n";
    t += "[OPTIONS]\r\nDELIMITER=~!@#\r\n";
    for (int type = 0; type < kStringsTypeCount; ++type) {
        bool header = false;
        for (const auto& r : g.Rows) {
            if (r.Type != type) continue;
            if (!header) t += std::string("[") + StringsTypeSection(type) + "]\r\n";
            header = true;
            std::string key = r.Key;
            if (type == stCollections) {
                // Collection keys store the brackets differently: "sbMain.Panels[0].Text" becomes
                // "sbMain.Panels-0+.Text".
                key.replace(key.find('['), 1, "-");
                key.replace(key.find(']'), 1, "+");
            }
            t += "TMainForm." + key + "=";
            for (const auto& text : r.Texts) t += WithStoredBreaks(text) + "~!@#";
            t += "\r\n";
        }
    }
    return t;
}

// Builds the binary format: three component entries keyed by class name. Only TMainForm carries
// the rows, in the block format, with a type line for every type except stListView_TreeView_Items.
std::string SibData(const TGenData& g)
{
    sibtest::TStoredLang c;
    c.LangNames = g.Names;
    c.Language = g.Names[0];
    for (int type = 0; type < kStringsTypeCount; ++type) {
        if (type == stListView_TreeView_Items) continue;
        c.Block += std::string(StringsTypeName(type)) + "\r\n";
        for (const auto& r : g.Rows) {
            if (r.Type != type) continue;
            std::string row = r.Key + '\x01';
            for (const auto& text : r.Texts) row += WithStoredBreaks(text) + '\x01';
            c.Block += row + "\r\n";
        }
    }
    // The language module's entry carries the languages for the whole program.
    sibtest::TStoredLang module = c;
    // The module entry keeps the language names but carries only an empty stStrings type line.
    module.Block = "stStrings\r\n";
    return sibtest::SibFile({{"TLangDataModule", sibtest::ComponentStream(module)},
                             {"TOtherForm", sibtest::ComponentStream(sibtest::TStoredLang{})},
                             {"TMainForm", sibtest::ComponentStream(c)}});
}

// Every text of the data in the component, in every language.
void ExpectAllTexts(TlcCustomLang& lang, const TGenData& g, const std::string& what)
{
    // ASSERT stops this helper only, not the calling test.
    ASSERT_EQ(lang.LangNames(), g.Names) << what;
    ASSERT_EQ(lang.NumOfLanguages(), static_cast<int>(g.Names.size())) << what;
    for (const auto& r : g.Rows) {
        TStringVec* list = lang.GetListOfType(r.Type);
        ASSERT_NE(list, nullptr);
        // RowValue columns start at 1. Texts are compared as raw Windows-1252 bytes, whereas
        // on-screen properties are compared after Cp1252ToUtf8.
        for (size_t k = 0; k < r.Texts.size(); ++k)
            EXPECT_EQ(lang.RowValue(*list, r.Key, static_cast<int>(k) + 1), r.Texts[k])
                << what << ": " << StringsTypeName(r.Type) << " " << r.Key << " language " << k + 1;
    }
}

// Parameter: the number of languages and whether the file is binary. The data file is the exe path
// plus ".sib" or ".sil", and the settings file is the exe path plus ".dat".
class GeneratedData : public ::testing::TestWithParam<std::tuple<int, bool>> {
protected:
    void SetUp() override
    {
        dir = qztest::MakeTempDir();
        exe = dir + "/derozer";
        // Messages are collected instead of shown, so a test can expect none.
        CoreHooks::Hooks().ShowPlainMessage = [this](const std::string& t) { messages.push_back(t); };
        n = std::get<0>(GetParam());
        sib = std::get<1>(GetParam());
        data = Generate(n);
        file = exe + (sib ? ".sib" : ".sil");
        ASSERT_TRUE(WriteFileAtomic(file, sib ? SibData(data) : SilText(data)));
    }
    void TearDown() override
    {
        CoreHooks::ResetHooks();
        std::filesystem::remove_all(dir);
    }
    // -99 tells a missing key apart from any language index.
    int SavedIdx() { return TIniFile(exe + ".dat").ReadInteger("LANGUAGE", "ActiveIdx", -99); }

    std::string dir, exe, file;
    int n = 0;
    bool sib = false;
    TGenData data;
    std::vector<std::string> messages;
};

TEST_P(GeneratedData, LoadSwitchRefuseMergeSaveAndReload)
{
    const TGenRow* caption = &data.Rows[0];
    const TGenRow* str = nullptr;
    for (const auto& r : data.Rows)
        if (r.Type == stStrings && !str) str = &r;
    ASSERT_EQ(caption->Type, stCaptions);
    {
        TIniFile(exe + ".dat").WriteInteger("LANGUAGE", "ActiveIdx", 2);
        TLangDataModule dm(exe);
        // messages[0] is only evaluated when the expectation fails, that is when there is at least
        // one message.
        EXPECT_TRUE(messages.empty()) << messages[0];
        EXPECT_EQ(dm.LangDispatcher.NumOfLanguages(), n);
        EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), 2);
        TGenWindow w;
        // Attaching to the dispatcher is expected to fill the window's rows with the loaded data
        // in every language.
        w.lang->SetLangDispatcher(&dm.LangDispatcher);
        ExpectAllTexts(*w.lang, data, "loaded");
        for (int k = 1; k <= n; ++k) {
            dm.LangDispatcher.SetActiveLanguage(k);
            EXPECT_EQ(w.lang->ActiveLanguage(), k);
            EXPECT_EQ(w.owner.Prop(caption->Key, "Caption"), Cp1252ToUtf8(caption->Texts[static_cast<size_t>(k - 1)]));
            EXPECT_EQ(w.lang->TranslatedString(str->Key), Cp1252ToUtf8(str->Texts[static_cast<size_t>(k - 1)]));
        }
        // Refused switches change neither the index nor the screen.
        dm.LangDispatcher.SetActiveLanguage(2);
        // 0 and n + 1 lie just outside the valid range 1 to n.
        for (int bad : {0, n + 1}) {
            EXPECT_THROW(dm.LangDispatcher.SetActiveLanguage(bad), ELanguageError) << bad;
            EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), 2) << bad;
            EXPECT_EQ(w.lang->ActiveLanguage(), 2) << bad;
            EXPECT_EQ(w.owner.Prop(caption->Key, "Caption"), Cp1252ToUtf8(caption->Texts[1])) << bad;
        }
    }
    // The module has been destroyed here, and the saved index is still 2, so the refused switches
    // were not written.
    EXPECT_EQ(SavedIdx(), 2);

    // Merge-all into a fresh component (the window's languages, no rows) and into a filled one.
    for (bool filled : {false, true}) {
        TGenWindow w;
        w.lang->SetLangNames(data.Names);
        if (filled) {
            for (auto& r : data.Rows) {
                std::string row = r.Key + '\x01';
                // Placeholder texts in every column; the merge must overwrite each of them.
                for (int k = 1; k <= n; ++k) row += "alt " + std::to_string(k) + '\x01';
                w.lang->GetListOfType(r.Type)->push_back(row);
            }
            w.lang->Captions.push_back(Row("lblExtra", {"Extra", "extra"}));
        }
        ASSERT_TRUE(lcTextFile::MergeAllFromFile(*w.lang, file)) << filled;
        ExpectAllTexts(*w.lang, data, filled ? "merged into filled" : "merged into fresh");
        if (filled) {
            EXPECT_EQ(w.lang->RowValue(w.lang->Captions, "lblExtra", 1), "Extra");
        }
        // The merge also puts language 1 on screen.
        EXPECT_EQ(w.owner.Prop(caption->Key, "Caption"), Cp1252ToUtf8(caption->Texts[0]));

        // Saved as text and read back into another window.
        const std::string saved = dir + "/saved" + std::to_string(filled) + ".sil";
        ASSERT_TRUE(lcTextFile::SaveAllToFile(*w.lang, saved, "~!@#"));
        TGenWindow back;
        lcTextFile::LoadAllFromFile(*back.lang, saved, true);
        ExpectAllTexts(*back.lang, data, "saved and read back");
    }
}

// Range(2, 7) gives 2 to 6 languages, each in both formats, so 10 instances named like "4_sib".
INSTANTIATE_TEST_SUITE_P(Languages, GeneratedData,
                         ::testing::Combine(::testing::Range(2, 7), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& i) {
                             return std::to_string(std::get<0>(i.param)) + (std::get<1>(i.param) ? "_sib" : "_sil");
                         });

// ---- the three faults as found ------------------------------------------------------------------------

class EngineFaults : public GeneratedData {};

// A refused switch is not saved: 3 languages, "ActiveIdx" 2, switching to 0 or 4.
TEST_P(EngineFaults, RefusedSwitchIsNotSaved)
{
    for (int bad : {0, 4}) {
        // Reseeded on every pass because each module writes the index when it is destroyed.
        TIniFile(exe + ".dat").WriteInteger("LANGUAGE", "ActiveIdx", 2);
        {
            TLangDataModule dm(exe);
            ASSERT_EQ(dm.LangDispatcher.ActiveLanguage(), 2);
            EXPECT_THROW(dm.LangDispatcher.SetActiveLanguage(bad), ELanguageError);
            EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), 2) << bad;
        }
        // Checked after the module's scope has ended, that is after it wrote the index.
        EXPECT_EQ(SavedIdx(), 2) << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeLanguages, EngineFaults, ::testing::Values(std::make_tuple(3, false), std::make_tuple(3, true)),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& i) {
                             return std::get<1>(i.param) ? std::string("sib") : std::string("sil");
                         });

// A later component refusing the language takes the ones before it back; the dispatcher keeps its index.
TEST(EngineFaultsDispatcher, ComponentRefusingLaterTakesTheEarlierOnesBack)
{
    TlcLangDispatcher d;
    d.SetNumOfLanguages(2);
    TGenWindow a, b;
    a.lang->SetLangDispatcher(&d);
    b.lang->SetLangDispatcher(&d);
    a.lang->Captions = {Row("lblCap0", {"Eins", "One"})};
    a.lang->ApplyLanguage();
    // b can show only language 1, so switching to 2 makes b refuse after a has already switched.
    b.lang->SetNumOfLanguages(1); // b knows one language only
    EXPECT_THROW(d.SetActiveLanguage(2), ELanguageError);
    // The dispatcher keeps 1, and a is back on its language-1 text "Eins".
    EXPECT_EQ(d.ActiveLanguage(), 1);
    EXPECT_EQ(a.lang->ActiveLanguage(), 1);
    EXPECT_EQ(a.owner.Prop("lblCap0", "Caption"), "Eins");
}

// The value written at exit is a language of the file even when the index was set out of range
// without a component to refuse it.
TEST(EngineFaultsDispatcher, SavedIndexIsWithinTheLanguages)
{
    const std::string dir = qztest::MakeTempDir();
    const std::string exe = dir + "/derozer";
    // No data file exists in the directory; any messages are thrown away.
    CoreHooks::Hooks().ShowPlainMessage = [](const std::string&) {};
    {
        TLangDataModule dm(exe);
        // With the module's own component detached, nothing is left to refuse an index outside the
        // languages.
        dm.Lang->SetLangDispatcher(nullptr);
        dm.LangDispatcher.SetActiveLanguage(7); // no component left to refuse it
        EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), 7);
    }
    // The dispatcher held 7, yet 1 is expected in the file.
    EXPECT_EQ(TIniFile(exe + ".dat").ReadInteger("LANGUAGE", "ActiveIdx", -99), 1);
    CoreHooks::ResetHooks();
    std::filesystem::remove_all(dir);
}

struct TMergeCase {
    const char* What;
    bool Sib;
    TStringVec OwnNames; // empty: a fresh component's "Language N1"
};

// "Merge all" reads a binary file as such, and a text file gives the component its languages.
TEST(EngineFaultsMerge, AllFormsReadBinaryFilesAndTextFilesKeepTheirLanguages)
{
    const std::string dir = qztest::MakeTempDir();
    sibtest::TStoredLang c;
    c.LangNames = {"German", "English"};
    c.Language = "German";
    // One caption row with a German and an English text.
    c.Block = "stCaptions\r\nlblA\x01Titel\x01Title\x01\r\n";
    ASSERT_TRUE(WriteFileAtomic(dir + "/t.sib", sibtest::SibFile({{"TMainForm", sibtest::ComponentStream(c)}})));
    ASSERT_TRUE(WriteFileAtomic(dir + "/t.sil", "[Language names - for internal use only!]\r\nLanguage_1=German\r\n"
                                                "Language_2=English\r\n[Captions]\r\nTMainForm.lblA=Titel~!@#Title~!@#\r\n"));
    const TMergeCase cases[] = {
        {"binary file into a German/English component", true, {"German", "English"}},
        {"text file into a fresh component", false, {}},
        {"text file into a German/English component", false, {"German", "English"}},
    };
    for (const auto& mc : cases) {
        // Both merge calls must set the same names and rows. Only the applying call puts "Titel"
        // on screen; the other leaves "Alt".
        for (bool apply : {true, false}) {
            fake::TOwner owner("TMainForm", "MainForm");
            owner.Add("lblA", "TLabel").Str("Caption", "Alt");
            TlcLang lang(&owner);
            if (!mc.OwnNames.empty()) lang.SetLangNames(mc.OwnNames);
            // The row has as many texts as the component has languages.
            lang.Captions = {mc.OwnNames.empty() ? Row("lblA", {"Alt"}) : Row("lblA", {"Alt", "Old"})};
            lang.Loaded();
            const std::string path = dir + (mc.Sib ? "/t.sib" : "/t.sil");
            ASSERT_TRUE(apply ? lcTextFile::MergeAllFromFile(lang, path) : lcTextFile::MergeAllFromFileNoApply(lang, path))
                << mc.What;
            // After the merge the component has the file's two languages, even the fresh one that
            // started with its own.
            EXPECT_EQ(lang.LangNames(), (TStringVec{"German", "English"})) << mc.What;
            EXPECT_EQ(lang.Captions, (TStringVec{Row("lblA", {"Titel", "Title"})})) << mc.What;
            EXPECT_EQ(owner.Prop("lblA", "Caption"), apply ? "Titel" : "Alt") << mc.What;
        }
    }
    // A missing binary file merges nothing and says so.
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    // The missing file returns false.
    EXPECT_FALSE(lcTextFile::MergeAllFromFile(lang, dir + "/missing.sib"));
    std::filesystem::remove_all(dir);
}

} // namespace
