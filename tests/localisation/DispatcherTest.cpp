// The dispatcher and linking, the language data module with the settings file and the translation
// files, and the texts of library-level units.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "CoreHooks.h"
#include "FakeOwner.h"
#include "IniFile.h"
#include "LibraryTexts.h"
#include "NAVO_Language.h"
#include "SibTestWriter.h"
#include "Stream.h"
#include "TestSupport.h"
#include "lcFormData.h"
#include "lcLngLnk.h"

using fake::Row;

namespace {

// A library unit's texts as other units define them.
std::string sPacketTooBig = "ACHTUNG: Paket evt. zu groß (%d Bytes)";
// With no default given, the tests expect LibraryTextDefault for this key to be the variable's
// starting German text.
TLibraryTextReg regPacketTooBig("strLayer_UDPIPBase_sPacketTooBig", &sPacketTooBig);
std::string sNoVerInfo; // starts empty; the German text comes from the data module
// The German default is passed separately because the variable starts empty; the tests expect the
// data module to fill it with this text when no file has a row for the key.
TLibraryTextReg regNoVerInfo("strNAVO_CoreLib_sNoVerInfo", &sNoVerInfo, "< Keine Versions-Info >");
std::string sOwnText = "Eigener Text";
// No file written by these tests has a row for this key, so its text is expected to stay as it is
// in every language.
TLibraryTextReg regOwnText("strTestUnit_sOwnText", &sOwnText);

// A window with a label and its German form data, linked in its constructor.
struct Window {
    // Declared before lang so that it is built first and destroyed last; the TlcLang is
    // constructed with &owner.
    fake::TOwner owner;
    std::unique_ptr<TlcLang> lang;
    // An optional log that several windows can share. Each language-change event appends this
    // window's class, so tests can check the order in which the dispatcher applies a language.
    std::vector<std::string>* order = nullptr;
    Window(const std::string& cls, TlcLangDispatcher* d, std::vector<std::string>* events = nullptr)
        : owner(cls, cls.substr(1)), order(events)
    {
        // Both captions start empty, so whatever Title returns can only have been written by the
        // translation data.
        owner.Self.Str("Caption", "");
        owner.Add("lblTitle", "TLabel").Str("Caption", "");
        lang = std::make_unique<TlcLang>(&owner);
        // Fields end with \x01 and rows end with CRLF. For "TMainForm", the block holds the owner
        // row "TMainForm\x01MainForm-de\x01" and the label row "lblTitle\x01Titel\x01" under the
        // stCaptions section.
        ReadTranslationData(*lang, std::string("stCaptions\r\n") + cls + "\x01" + cls.substr(1) + "-de\x01\r\nlblTitle\x01Titel\x01\r\n");
        lang->Loaded();
        // Applying before linking means an unlinked window already shows "Titel".
        lang->ApplyLanguage();
        // The callback captures this, so a Window must not move while its lang is alive.
        lang->OnChangeLanguage = [this, cls](TlcCustomLang*) {
            if (order) order->push_back(cls);
        };
        // Linking comes last, once the data is loaded. A dispatcher already in language 2 is
        // expected to apply that language at once and fire one change event.
        if (d) lang->SetLangDispatcher(d);
    }
    std::string Title() { return owner.Prop("lblTitle", "Caption"); }
};

std::string SilFile(const std::vector<std::string>& windows)
{
    // Language fields are separated by "~!@#". Each window gets a lblTitle row in three languages,
    // while the library string's French field is empty, which is why French is later expected to
    // fall back to German.
    std::string t = "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\nLanguage_3=French\r\n";
    t += "[Captions]\r\n";
    for (const auto& w : windows) t += w + ".lblTitle=Titel~!@#Title~!@#Titre~!@#\r\n";
    t += "[Strings]\r\nTLangDataModule.strLayer_UDPIPBase_sPacketTooBig=ACHTUNG: Paket evt. zu gro\xDF (%d Bytes)~!@#"
         "WARNING: packet may be too big (%d bytes)~!@#~!@#\r\n";
    return t;
}

// Two stored components in two languages. The "(sib)" texts let the tests tell content read from
// this file apart from the .sil file's content.
std::string SibFile()
{
    auto entry = [](const std::string& block) {
        sibtest::TStoredLang c;
        c.LangNames = {"German", "English"};
        c.Language = "German";
        c.Block = block;
        return sibtest::ComponentStream(c);
    };
    return sibtest::SibFile(
        {{"TLangDataModule",
          entry("stStrings\r\nstrLayer_UDPIPBase_sPacketTooBig\x01" "ACHTUNG\x01WARNING (sib)\x01\r\n")},
         {"TMainForm", entry("stCaptions\r\nlblTitle\x01Titel\x01Title (sib)\x01\r\n")}});
}

// Each test gets a fresh temporary folder. exe is a program path in it whose ".dat", ".sil" and
// ".sib" siblings are the settings and translation files, and the message hook collects messages
// in a list instead of showing them.
class LangFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = qztest::MakeTempDir();
        exe = dir + "/derozer";
        CoreHooks::Hooks().ShowPlainMessage = [this](const std::string& t) { messages.push_back(t); };
    }
    void TearDown() override
    {
        // Resetting the hooks keeps later tests from writing into this fixture's list after it is
        // gone.
        CoreHooks::ResetHooks();
        ::chmod(dir.c_str(), 0755);
        std::filesystem::remove_all(dir);
    }
    void Settings(int idx)
    {
        // Must be called before a TLangDataModule is built, since the tests expect the module to
        // pick up the stored index when it starts.
        TIniFile ini(exe + ".dat");
        ini.WriteInteger("LANGUAGE", "ActiveIdx", idx);
    }
    // -99 tells a missing key apart from any index a test stores.
    int SavedIdx() { return TIniFile(exe + ".dat").ReadInteger("LANGUAGE", "ActiveIdx", -99); }
    std::string dir, exe;
    std::vector<std::string> messages;
};

TEST(Dispatcher, LinkingOnceInOrderAndSwitchingAll)
{
    TlcLangDispatcher d;
    std::vector<std::string> order;
    int linkEvents = 0;
    d.OnLinkToDispatcher = [&](TlcLangDispatcher*, TlcCustomLang*) { ++linkEvents; };
    Window a("TMainForm", &d, &order), b("TSettingsForm", &d, &order);
    // Linking a second time is expected to add nothing and fire no event, so each component is
    // listed once.
    d.LinkLang(a.lang.get());
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(linkEvents, 2);
    EXPECT_TRUE(order.empty()); // language 1 on a fresh window is not applied again
    d.SetNumOfLanguages(2);
    // Only window a gets an English text. b keeps its one-column data and is expected to stay in
    // German under language 2.
    a.lang->SetRowValue(a.lang->Captions, "Title", 2, "lblTitle");
    d.SetActiveLanguage(2);
    EXPECT_EQ(order, (std::vector<std::string>{"TMainForm", "TSettingsForm"}));
    EXPECT_EQ(a.Title(), "Title");
    EXPECT_EQ(b.Title(), "Titel");
    // With no names set, the dispatcher's name for language 2 is built from the index.
    EXPECT_EQ(d.Language(), "Language N2");
    // A window that goes away leaves the list; the next switch does not touch it.
    b.lang.reset();
    // Destroying b's component is expected to unlink it from the dispatcher.
    EXPECT_EQ(d.Count(), 1);
    order.clear();
    d.SetActiveLanguage(1);
    EXPECT_EQ(order, (std::vector<std::string>{"TMainForm"}));
    // 0 is refused by the first component; the dispatcher keeps its language.
    EXPECT_THROW(d.SetActiveLanguage(0), ELanguageError);
    // The failed switch leaves both the dispatcher and the linked component in language 1.
    EXPECT_EQ(d.ActiveLanguage(), 1);
    EXPECT_EQ(a.lang->ActiveLanguage(), 1);
    EXPECT_THROW(d.SetLanguage("Klingon"), ELanguageError);
}

TEST(Dispatcher, DestroyedDispatcherDetachesItsComponents)
{
    auto d = std::make_unique<TlcLangDispatcher>();
    Window a("TMainForm", d.get());
    EXPECT_EQ(a.lang->LangDispatcher(), d.get());
    d.reset();
    // The component's back pointer is cleared, so it never points at a freed dispatcher.
    EXPECT_EQ(a.lang->LangDispatcher(), nullptr);
}

TEST_F(LangFiles, SilFileWithThreeLanguagesAndLaterWindows)
{
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil", SilFile({"TMainForm", "TSettingsForm"})));
    // Written before the module is created, because the module reads it at start.
    Settings(2);
    {
        TLangDataModule dm(exe);
        EXPECT_EQ(dm.LangDispatcher.NumOfLanguages(), 3);
        EXPECT_EQ(dm.LangDispatcher.LangNames(), (TStringVec{"German", "English", "French"}));
        EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), 2);
        // The library text already carries the English text from the file.
        EXPECT_EQ(sPacketTooBig, "WARNING: packet may be too big (%d bytes)");
        // The file has no row for this key, so the registered default fills the empty variable.
        EXPECT_EQ(sNoVerInfo, "< Keine Versions-Info >");
        EXPECT_EQ(sOwnText, "Eigener Text");
        std::vector<std::string> order;
        Window w("TMainForm", &dm.LangDispatcher, &order);
        EXPECT_EQ(w.Title(), "Title"); // shows language 2 at once
        EXPECT_EQ(order.size(), 1u);
        // The owner row of the window's form data is gone: the file holds none for it.
        EXPECT_EQ(w.lang->Captions.size(), 1u);
        dm.LangDispatcher.SetActiveLanguage(3);
        EXPECT_EQ(w.Title(), "Titre");
        EXPECT_EQ(sPacketTooBig, "ACHTUNG: Paket evt. zu groß (%d Bytes)"); // no French text: German
        dm.LangDispatcher.SetActiveLanguage(1);
        EXPECT_EQ(w.Title(), "Titel");
    }
    // Destroying the module at the end of the scope is expected to store the last active index, 1.
    EXPECT_EQ(SavedIdx(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(LangFiles, ActiveIdxIsClampedToTheLanguages)
{
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil", SilFile({"TMainForm"})));
    struct {
        int stored, expected;
    } cases[] = {{0, 1}, {-4, 1}, {5, 3}, {3, 3}, {2, 2}};
    for (const auto& c : cases) {
        Settings(c.stored);
        TLangDataModule dm(exe);
        EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), c.expected) << c.stored;
    }
    std::filesystem::remove(exe + ".dat");
    TLangDataModule dm(exe);
    // Without a settings file, the module starts in language 1.
    EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), 1);
}

TEST_F(LangFiles, NoTranslationFileRunsInGermanAndSavesOne)
{
    Settings(2);
    {
        TLangDataModule dm(exe);
        // The stored 2 is ignored because only one language exists.
        EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), 1);
        EXPECT_EQ(dm.LangDispatcher.NumOfLanguages(), 1);
        // Without any file, the module still has 83 built-in dialog rows.
        EXPECT_EQ(dm.Lang->DlgsCaptions.size(), 83u);
        EXPECT_EQ(sPacketTooBig, "ACHTUNG: Paket evt. zu groß (%d Bytes)");
        EXPECT_EQ(dm.Lang->TranslatedString("strLayer_UDPIPBase_sUdpIpSettings"), "Einstellungen");
    }
    // The stored index is rewritten to 1 at exit, not left at 2.
    EXPECT_EQ(SavedIdx(), 1);
}

TEST_F(LangFiles, SibPreferredOverSilAndReadAgainWhenAWindowLinks)
{
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil", SilFile({"TMainForm"})));
    ASSERT_TRUE(WriteFileAtomic(exe + ".sib", SibFile()));
    Settings(2);
    TLangDataModule dm(exe);
    // Two languages, not the .sil file's three, so the .sib file is the one read.
    EXPECT_EQ(dm.LangDispatcher.NumOfLanguages(), 2);
    EXPECT_EQ(sPacketTooBig, "WARNING (sib)");
    Window w("TMainForm", &dm.LangDispatcher);
    EXPECT_EQ(w.Title(), "Title (sib)");
    // A window the file has no entry for keeps its German texts.
    Window other("TOtherForm", &dm.LangDispatcher);
    // TOtherForm has no entry in the file and keeps the German text from its own data.
    EXPECT_EQ(other.Title(), "Titel");
    // The file changed after the start: the next window reads the new content.
    ASSERT_TRUE(WriteFileAtomic(exe + ".sib", sibtest::SibFile({{"TThirdForm", sibtest::ComponentStream([] {
        sibtest::TStoredLang c;
        c.LangNames = {"German", "English"};
        c.Block = "stCaptions\r\nlblTitle\x01Titel\x01Third\x01\r\n";
        return c;
    }())}})));
    Window third("TThirdForm", &dm.LangDispatcher);
    EXPECT_EQ(third.Title(), "Third");
}

TEST_F(LangFiles, DamagedSibGivesAMessageAndGerman)
{
    const std::string good = SibFile();
    std::string wrongHeader = good;
    wrongHeader[3] = 'X';
    // Three damaged files: the first half only, one changed header byte, and the first 45 bytes.
    const std::string cases[] = {good.substr(0, good.size() / 2), wrongHeader, good.substr(0, 45)};
    for (const auto& data : cases) {
        // The hook stays installed across cases, so the list is cleared to count exactly one
        // message for each.
        messages.clear();
        ASSERT_TRUE(WriteFileAtomic(exe + ".sib", data));
        Settings(2);
        TLangDataModule dm(exe);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("beschädigt"), std::string::npos) << messages[0];
        EXPECT_EQ(dm.LangDispatcher.NumOfLanguages(), 1);
        EXPECT_EQ(dm.LangDispatcher.ActiveLanguage(), 1);
        EXPECT_EQ(sPacketTooBig, "ACHTUNG: Paket evt. zu groß (%d Bytes)");
        Window w("TMainForm", &dm.LangDispatcher);
        EXPECT_EQ(w.Title(), "Titel");
    }
}

TEST_F(LangFiles, ActiveIdxNotWrittenFromReadOnlyMedia)
{
    Settings(1);
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil", SilFile({"TMainForm"})));
    std::string asked;
    {
        TLangDataModule dm(exe);
        // Replaced after construction. It receives the program path, and answering true is
        // expected to stop the index from being saved.
        dm.IsReadOnlyFolder = [&](const std::string& p) {
            asked = p;
            return true;
        };
        dm.LangDispatcher.SetActiveLanguage(3);
    }
    EXPECT_EQ(asked, exe);
    EXPECT_EQ(SavedIdx(), 1);
}

TEST_F(LangFiles, ReadOnlyProgramFolderWritesNothingAtExit)
{
    // Permission bits do not stop root, so the read-only folder would not hold.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into read-only folders";
    Settings(1);
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil", SilFile({"TMainForm"})));
    {
        TLangDataModule dm(exe);
        dm.LangDispatcher.SetActiveLanguage(3);
        // The folder is made read-only after the switch and before the module saves at the end of
        // the scope.
        ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
        EXPECT_TRUE(FolderIsReadOnly(exe));
    }
    ::chmod(dir.c_str(), 0755);
    // The first run saved nothing. The second run, with a writable folder, stores 3.
    EXPECT_EQ(SavedIdx(), 1);
    {
        TLangDataModule dm(exe);
        dm.LangDispatcher.SetActiveLanguage(3);
    }
    EXPECT_EQ(SavedIdx(), 3);
}

TEST(LibraryTexts, GermanDefaultsStandBeforeAnyLanguage)
{
    EXPECT_EQ(LibraryTextDefault("strLayer_UDPIPBase_sPacketTooBig"), "ACHTUNG: Paket evt. zu groß (%d Bytes)");
    EXPECT_EQ(LibraryTextDefault("strNAVO_CoreLib_sNoVerInfo"), "< Keine Versions-Info >");
    // An unknown key gives an empty default.
    EXPECT_EQ(LibraryTextDefault("strNoSuchKey"), "");
    int seen = 0;
    ForEachLibraryText([&](const TLibraryTextEntry& e) {
        if (e.Var == &sOwnText) ++seen;
    });
    EXPECT_EQ(seen, 1);
    std::string temp = "x";
    RegisterLibraryText("strTemp_sX", &temp);
    // Registering the same key and variable again replaces the entry; the count stays 1 and the
    // default becomes "y".
    RegisterLibraryText("strTemp_sX", &temp, "y"); // again: replaced, not added
    int count = 0;
    ForEachLibraryText([&](const TLibraryTextEntry& e) { count += e.Var == &temp; });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LibraryTextDefault("strTemp_sX"), "y");
    // Removal goes by the variable's address, after which the key has no default.
    UnregisterLibraryText(&temp);
    EXPECT_EQ(LibraryTextDefault("strTemp_sX"), "");
}

} // namespace

namespace {

TEST(Dispatcher, NamesAndCountPassedToLinkedComponents)
{
    TlcLangDispatcher d;
    Window a("TMainForm", &d);
    d.SetLangNames({"Deutsch", "English", "Français"});
    EXPECT_EQ(d.NumOfLanguages(), 3);
    EXPECT_EQ(a.lang->NumOfLanguages(), 3);
    EXPECT_EQ(a.lang->LangNames(), (TStringVec{"Deutsch", "English", "Français"}));
    EXPECT_EQ(a.lang->Language(), "Deutsch");
    d.SetLanguage("English");
    EXPECT_EQ(d.ActiveLanguage(), 2);
    EXPECT_EQ(a.lang->ActiveLanguage(), 2);
    d.SetDefaultLanguage(3);
    EXPECT_EQ(a.lang->DefaultLanguage(), 3);
    d.SetUseDefaultLanguage(true);
    EXPECT_TRUE(a.lang->UseDefaultLanguage);
    // Shrinking the count trims the linked component's names to two.
    d.SetNumOfLanguages(2);
    EXPECT_EQ(a.lang->LangNames().size(), 2u);
}

TEST(Dispatcher, StringsAndCommonRowsTakenFromAnotherLinkedComponent)
{
    TlcLangDispatcher d;
    // This window's component serves as the source of shared strings for the other linked
    // component.
    Window common("TLangDataModule", &d);
    common.lang->Strings = {Row("strsShared", {"Geteilt"})};
    common.lang->RebuildStringTables();
    Window user("TUserForm", &d);
    // These options redirect the user's Strings and DlgsCaptions lookups to other linked
    // components. The user's own lists are cleared, so any hit must come from elsewhere.
    user.lang->Options = loUseExtUDStrings | loUseExtCommonStrings;
    user.lang->Strings.clear();
    user.lang->DlgsCaptions.clear();
    EXPECT_EQ(user.lang->TranslatedString("strsShared"), "Geteilt");
    std::string text;
    // "Abbrechen" is expected from the other component's built-in dialog rows.
    EXPECT_TRUE(user.lang->FindText(user.lang->DlgsCaptions, "Cancel", text, true));
    EXPECT_EQ(text, "Abbrechen");
    // Without a dispatcher the redirected lists give nothing.
    user.lang->SetLangDispatcher(nullptr);
    EXPECT_EQ(user.lang->TranslatedString("strsShared"), "");
}

TEST(Dispatcher, LinkedComponentTakesDialogAndLocaleRowsFromItsContainer)
{
    fake::TOwner o1("TA", "A"), o2("TB", "B");
    TlcLang container(&o1);
    // The container's delimiter becomes '|', yet the linked copy's first row is expected with \x01
    // separators.
    container.SetLangDelim('|');
    TlcLangLinked linked(&o2);
    // A linked component has no dialog list of its own until a container is set; its string list
    // exists.
    EXPECT_EQ(linked.GetListOfType(stDlgsCaptions), nullptr);
    EXPECT_NE(linked.GetListOfType(stStrings), nullptr);
    linked.SetCommonContainer(&container);
    // Setting the container copies its 15 dialog rows.
    ASSERT_EQ(linked.DlgsCaptions.size(), 15u);
    EXPECT_EQ(linked.DlgsCaptions[0], Row("Warning", {"Warnung"}));
    linked.ContainerRemoved(&container);
    // ContainerRemoved clears the pointer.
    EXPECT_EQ(linked.CommonContainer(), nullptr);
}

TEST(Dispatcher, LinkedComponentForgetsAContainerThatGoesAway)
{
    fake::TOwner o1("TA", "A"), o2("TB", "B");
    TlcLangLinked linked(&o2);
    {
        TlcLang container(&o1);
        container.DlgsCaptions = {Row("OK", {"Gut"})};
        linked.SetCommonContainer(&container);
        ASSERT_EQ(linked.DlgsCaptions, (TStringVec{Row("OK", {"Gut"})}));
    }
    // Destroying the container is expected to clear the linked component's pointer to it.
    EXPECT_EQ(linked.CommonContainer(), nullptr);
    linked.Loaded(); // a later load runs the steps again without the container
    EXPECT_EQ(linked.DlgsCaptions, (TStringVec{Row("OK", {"Gut"})}));
}

} // namespace

namespace {

TEST(Dispatcher, CharsetOfTheLastLinkedFormServesWindowsWithoutOwnRow)
{
    TlcLangDispatcher d;
    d.SetNumOfLanguages(2);
    auto main = std::make_unique<Window>("TMainForm", &d);
    // Only the main form has a charset row, and it names a second charset for language 2.
    main->lang->CharSets = {Row("TMainForm", {"DEFAULT_CHARSET", "RUSSIAN_CHARSET"})};
    Window frame("TFrame1", &d);
    frame.lang->Strings = {Row("strsHi", {"Hallo", "\xCF\xF0\xE8\xE2\xE5\xF2"})};
    frame.lang->RebuildStringTables();
    d.SetActiveLanguage(2);  // the frame finds its font holder on this apply ...
    d.SetActiveLanguage(1);
    d.SetActiveLanguage(2);  // ... and uses it from the next one on
    EXPECT_EQ(frame.lang->FontHolder, main->lang.get());
    // The value is taken from the main form's row for language 2.
    EXPECT_EQ(frame.lang->CurrentCharset, 204);
    // The expected text differs from the stored bytes, so the lookup depends on the charset taken
    // from the holder.
    EXPECT_EQ(frame.lang->TranslatedString("strsHi"), "Привет");
    main.reset();
    // Destroying the holder clears the frame's pointer to it, and language 1 then gives the frame
    // charset 1.
    EXPECT_EQ(frame.lang->FontHolder, nullptr);
    d.SetActiveLanguage(1);
    EXPECT_EQ(frame.lang->CurrentCharset, 1);
}

} // namespace

namespace {

TEST_F(LangFiles, SettingsFileOfTheProgramAndTheGlobalInstance)
{
    const std::string settings = dir + "/elsewhere.dat";
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil", SilFile({"TMainForm"})));
    // The settings file is kept apart from exe + ".dat" to show that the module uses the name it
    // is given.
    TIniFile(settings).WriteInteger("LANGUAGE", "ActiveIdx", 3);
    // No global module exists before CreateLangDataModule.
    EXPECT_EQ(LangDataModule(), nullptr);
    CreateLangDataModule(exe, settings);
    ASSERT_NE(LangDataModule(), nullptr);
    EXPECT_EQ(LangDataModule()->SettingsFileName(), settings);
    EXPECT_EQ(LangDataModule()->LangDispatcher.ActiveLanguage(), 3);
    LangDataModule()->LangDispatcher.SetActiveLanguage(2);
    // Freeing the global module writes the active index, 2, to the settings file it was given.
    FreeLangDataModule();
    EXPECT_EQ(LangDataModule(), nullptr);
    EXPECT_EQ(TIniFile(settings).ReadInteger("LANGUAGE", "ActiveIdx", 0), 2);
    EXPECT_EQ(sPacketTooBig, "WARNING: packet may be too big (%d bytes)"); // the last language stays
}

} // namespace
