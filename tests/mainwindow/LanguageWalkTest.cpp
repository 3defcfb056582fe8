// A language switch reaches every text of every window the program opens. The program's own texts are
// gathered into a translation file, a second language is made from them by marking every text, and
// after the switch every window, page, tab and dialog is walked: no text may be left unmarked but data
// (names, numbers, addresses). Switching back gives German everywhere; windows made while the second
// language is active show it from the start; the status bar keeps telling the connection state.
#include "MainWindowTestSupport.h"

#include "DeviceDialogs.h"
#include "InModPropBaseFrame.h"
#include "ModuleTiles.h"
#include "NAVO_Language.h"
#include "QZ_Frame.h"
#include "QtCoreHooks.h"
#include "Splash_01.h"
#include "lcConsts.h"
#include "lcLangCombo.h"
#include "lcQtGather.h"
#include "lcQtOwner.h"
#include "lcStrUtils.h"
#include "lcTextFile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeView>

using namespace mwtest;

namespace {

// The mark of the second language, in the file's code page and on screen.
const std::string kMark8 = "\xA4";
const QString kMark = QString::fromUtf8("\xC2\xA4");
const std::string kDelim = lcTextFile::kDefaultDelimiter;

bool HasLetter8(const std::string& text)
{
    for (unsigned char c : text)
        if (std::isalpha(c) || c >= 0xC0) return true;
    return false;
}

std::string Mark(const std::string& text) { return HasLetter8(text) ? kMark8 + text : std::string(); }

// The second language of a gathered one-language file: every text with a letter gets the mark in front
// (every item of an item list); texts without one (numbers, addresses) and font names stay empty, so
// the first language's stays.
std::string MarkedFile(const std::string& german)
{
    std::string out, section;
    for (const std::string& line : SplitLines(german)) {
        out += line + "\r\n";
        if (!line.empty() && line[0] == '[') {
            section = line;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (section == std::string("[") + lcTextFile::kNamesSection + "]") {
            if (line.rfind("Language_1=", 0) == 0) out += "Language_2=Marked\r\n";
            continue;
        }
        if (section == "[OPTIONS]" || line.size() < eq + 1 + kDelim.size()) continue;
        const std::string text = line.substr(eq + 1, line.size() - eq - 1 - kDelim.size());
        std::string marked;
        if (section == std::string("[") + StringsTypeSection(stMultiLines) + "]") {
            TStringVec items = ParseCommaText(text);
            for (std::string& i : items)
                if (HasLetter8(i)) i = kMark8 + i;
            marked = GetCommaText(items);
        } else if (section != std::string("[") + StringsTypeSection(stFonts) + "]" &&
                   section != std::string("[") + StringsTypeSection(stCharSets) + "]") {
            marked = Mark(text);
        }
        out.resize(out.size() - 2);
        out += marked + kDelim + "\r\n";
    }
    return out;
}

// ---- the walk ----------------------------------------------------------------------------------------

struct TShownText {
    std::string Where;
    QString Name; // the object's own name
    QString Text;
    bool Value = false; // what an edit holds: data, never a text of the language
    bool Hint = false;
};

std::string Where(QObject* o)
{
    std::string path;
    for (QObject* p = o; p; p = p->parent()) {
        if (!p->objectName().isEmpty()) path = p->objectName().toStdString() + (path.empty() ? "" : "/" + path);
        if (p->isWidgetType() && static_cast<QWidget*>(p)->isWindow()) break;
    }
    return path + " (" + o->metaObject()->className() + ")";
}

void Add(std::vector<TShownText>& out, QObject* o, const QString& text, const char* what, bool value = false)
{
    QString t = text;
    if (Qt::mightBeRichText(t)) t = QTextDocumentFragment::fromHtml(t).toPlainText();
    t = t.trimmed();
    if (t.isEmpty()) return;
    out.push_back({Where(o) + " " + what, o->objectName(), t, value, QString(what).contains("hint")});
}

// Every text a window shows or can show: titles, captions, hints, tab texts, items, menu entries,
// column headers, status panels; hidden widgets and tabs included; and the values of its edits.
std::vector<TShownText> TextsOf(QWidget* window)
{
    std::vector<TShownText> out;
    std::vector<QObject*> objects{window};
    for (QObject* o : window->findChildren<QObject*>()) objects.push_back(o);
    for (QObject* o : objects) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            if (w->isWindow()) Add(out, o, w->windowTitle(), "title");
            Add(out, o, w->toolTip(), "hint");
        }
        if (auto* b = qobject_cast<QAbstractButton*>(o)) {
            auto* tb = qobject_cast<QToolButton*>(o);
            if (!tb || !tb->defaultAction()) Add(out, o, b->text(), "text");
        } else if (auto* l = qobject_cast<QLabel*>(o)) {
            Add(out, o, l->text(), "text");
        } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
            Add(out, o, g->title(), "title");
        } else if (auto* t = qobject_cast<QTabWidget*>(o)) {
            for (int i = 0; i < t->count(); ++i) {
                Add(out, o, t->tabText(i), "tab");
                Add(out, o, t->tabToolTip(i), "tab hint");
            }
        } else if (auto* c = qobject_cast<QComboBox*>(o)) {
            for (int i = 0; i < c->count(); ++i) Add(out, o, c->itemText(i), "item");
        } else if (auto* m = qobject_cast<QMenu*>(o)) {
            Add(out, o, m->title(), "title");
        } else if (auto* a = qobject_cast<QAction*>(o)) {
            if (!a->isSeparator()) {
                Add(out, o, a->text(), "text");
                if (a->toolTip() != QString(a->text()).remove('&')) Add(out, o, a->toolTip(), "hint");
            }
        } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
            Add(out, o, e->placeholderText(), "placeholder");
            Add(out, o, e->text(), "value", true);
        }
        if (auto* v = qobject_cast<QTreeView*>(o); v && v->model() && !v->isHeaderHidden())
            for (int i = 0; i < v->model()->columnCount(); ++i)
                Add(out, o, v->model()->headerData(i, Qt::Horizontal).toString(), "column");
        if (auto* p = dynamic_cast<ILcPanelBar*>(o))
            for (int i = 0; i < p->LcPanelCount(); ++i) Add(out, o, p->LcPanelText(i), "panel");
    }
    return out;
}

bool HasLetter(const QString& text)
{
    for (QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

// The widgets whose texts are data: versions, serial numbers and CAM names the device reports, the remapper's
// counters of each output stream, the sample's figures and the measurement's state, the language
// names, the program's name and release from its settings and version, the encoder pages' ISO 639
// languages. The table views' columns
// ("TableTree") are fixed English like their node texts.
bool IsDataWidget(const QString& name)
{
    static const QRegularExpression data(
        "^(labSWVer|labHWVer|labModVer|labSerNr|labCAMName|lab(Passed|Remapped|Filtered|Gesamt)\\d|gbTS\\d|labPacketsSoll|labPacketsLost|"
        "labLostPercent|labPackets|labStart|labStop|labBytes|labTimeGate|labFormat|labBitrate|labDataRate|sbPlay|"
        "lcLangCombo1|PrgLabel_\\ds?|RelLabel|TableTree|cbISOLang)$");
    return data.match(name).hasMatch();
}

bool IsData(const TShownText& t) { return t.Value || (!t.Hint && IsDataWidget(t.Name)); }

// Texts that are not marked and not data, one per line. A text made of a marked text and figures
// ("TV" and a page's caption) counts as marked.
std::string Unmarked(const std::vector<TShownText>& texts)
{
    std::string r;
    for (const TShownText& t : texts)
        if (!IsData(t) && !t.Text.contains(kMark) && HasLetter(t.Text))
            r += "  " + t.Where + ": \"" + t.Text.toStdString() + "\"\n";
    return r;
}

// The texts of one walk that are missing from another, one per line: a round trip through another
// language gives every text back, and the data (values, versions ...) never changes on the way.
std::string Missing(const std::vector<TShownText>& from, const std::vector<TShownText>& in, bool dataOnly)
{
    std::multiset<std::string> have;
    for (const TShownText& t : in) have.insert(t.Where + ": \"" + t.Text.toStdString() + "\"");
    std::string r;
    for (const TShownText& t : from) {
        if (dataOnly && !IsData(t)) continue;
        const std::string line = t.Where + ": \"" + t.Text.toStdString() + "\"";
        const auto it = have.find(line);
        if (it == have.end()) r += "  " + line + "\n";
        else have.erase(it);
    }
    return r;
}

std::string Marked(const std::vector<TShownText>& texts)
{
    std::string r;
    for (const TShownText& t : texts)
        if (t.Text.contains(kMark)) r += "  " + t.Where + ": \"" + t.Text.toStdString() + "\"\n";
    return r;
}

struct LanguageWalk : MainFixture {
    std::shared_ptr<TMainDialogs> dlgs = std::make_shared<TMainDialogs>();
    std::string exe, langSettings;

    void SetUp() override
    {
        MainFixture::SetUp();
        InstallQtCoreHooks();
        std::filesystem::create_directories(dir + "/Streams");
        exe = dir + "/derozer";
        langSettings = dir + "/lang.dat";
        RegisterModuleTiles(views);
        RegisterQZFrame(views, [] { return true; });
        TInputModPropFrame::DebugSetting = true;
        StartDemoDevice();
        WriteSettings(true);
        TIniFile(settings).WriteBool("SETTINGS", "Debug", true);
    }
    void TearDown() override
    {
        ReleaseSplash();
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeLangDataModule();
        TInputModPropFrame::DebugSetting = false;
        MainFixture::TearDown();
        CoreHooks::ResetHooks();
    }
    TlcLangDispatcher& Dispatcher() { return LangDataModule()->LangDispatcher; }

    // The program against the demo device in debug mode (every tab and action there), connected at
    // its start unless asked not to.
    void MakeProgram(bool connect = true)
    {
        TIniFile(settings).WriteBool("SETTINGS", "AutoConnect", connect);
        form = std::make_unique<TMainForm>(settings, &views, dlgs);
        form->DataFolder = dir + "/Data";
        form->ProgramFolder = dir;
        form->show();
        form->FormActivate();
        ASSERT_EQ(form->Remux->Connected, connect);
    }
    // The pages of every tile.
    std::vector<TCommonFrame*> Pages() const
    {
        std::vector<ICommonModFrame*> tiles{form->Remux->MainFrame.get()};
        for (auto& m : form->Remux->Modules) tiles.push_back(m.get());
        std::vector<TCommonFrame*> r;
        for (ICommonModFrame* t : tiles)
            for (int c = 1; c <= 2; ++c)
                if (auto* p = dynamic_cast<TCommonFrame*>(t ? t->GetPropFrame(c) : nullptr)) r.push_back(p);
        return r;
    }
    // The dialogs of the main window's actions.
    std::vector<QAction*> DialogActions() const
    {
        return {form->aSettings, form->aScanNetwork, form->aChangeIP, form->aAssignIP,
                form->aReset,    form->aConvertTS,   form->aChangeSys};
    }
    // Runs each dialog of the main window and hands it to visit while it is open.
    void EachDialog(const std::function<void(TDeviceDialog&)>& visit)
    {
        for (QAction* a : DialogActions())
            EXPECT_EQ(RunDialogScript<TDeviceDialog>(*dlgs, a, visit), "") << a->objectName().toStdString();
    }
    // The texts of every window the program has open, of its dialogs and of its about window.
    std::vector<TShownText> AllTexts()
    {
        std::vector<TShownText> all = TextsOf(form.get());
        for (TCommonFrame* p : Pages())
            for (const TShownText& t : TextsOf(p->Host())) all.push_back(t);
        EachDialog([&](TDeviceDialog& d) {
            for (const TShownText& t : TextsOf(&d)) all.push_back(t);
        });
        ShowInfoSplash();
        if (TNAVOSplash_01* s = CurrentSplash())
            for (const TShownText& t : TextsOf(s)) all.push_back(t);
        ReleaseSplash();
        return all;
    }
};

TEST_F(LanguageWalk, EveryTextOfEveryWindowFollowsTheLanguage)
{
    // 1. The program's texts in German, gathered from every window as it is made, before it has any
    //    data: the main window before it connects, every tile with its pages as a model makes them,
    //    the about window and each dialog.
    std::string file;
    {
        CreateLangDataModule(exe, langSettings);
        MakeProgram(false);
        std::string error;
        ASSERT_TRUE(GatherWindowIntoTextFile(form.get(), "TMainForm", file, &error)) << error;
        {
            TQZRemux model(dir + "/design.dat", &views);
            TModFrameArgs args;
            args.Model = &model;
            std::vector<std::unique_ptr<ICommonModFrame>> tiles;
            tiles.push_back(views.CreateMainFrame(args));
            args.SlotIndex = 0;
            for (const TModuleTileType& t : ModuleTileTypes()) {
                args.Kind = t.Kind;
                tiles.push_back(views.CreateModuleFrame(t.Type, args));
            }
            args.Kind = mkCI;
            tiles.push_back(views.CreateModuleFrame("QZ_CI", args));
            ShowInfoSplash();
            ASSERT_TRUE(GatherLinkedWindows(Dispatcher(), file, &error)) << error;
            ReleaseSplash();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EachDialog([&](TDeviceDialog& d) {
            std::string e;
            EXPECT_TRUE(GatherWindowIntoTextFile(&d, d.objectName().toStdString(), file, &e)) << e;
        });
        form.reset();
        FreeLangDataModule();
    }
    ASSERT_NE(file.find("TMainForm.MainStatusBar.Panels-0+.Text=Offline"), std::string::npos);
    ASSERT_NE(file.find("TQZPropFrame.BFbtnClose="), std::string::npos);
    ASSERT_NE(file.find("TDVBS2PropFrame.BFbtnLoad="), std::string::npos);
    ASSERT_NE(file.find("TSettingsForm.btnApply="), std::string::npos);
    ASSERT_TRUE(WriteFileAtomic(exe + ".sil", MarkedFile(file)));

    // 2. Switched through the settings dialog while every window is open: every text marked, the data
    //    as it was.
    CreateLangDataModule(exe, langSettings);
    ASSERT_EQ(Dispatcher().NumOfLanguages(), 2);
    MakeProgram();
    const std::vector<TShownText> german = AllTexts();
    EXPECT_EQ(Marked(german), "");
    EXPECT_EQ(RunDialogScript<TSettingsForm>(*dlgs, form->aSettings,
                                             [](TSettingsForm& d) {
                                                 ASSERT_EQ(d.lcLangCombo1->count(), 2);
                                                 d.lcLangCombo1->setCurrentIndex(1);
                                                 d.btnApply->click();
                                                 // The picker still offers every language.
                                                 EXPECT_EQ(d.lcLangCombo1->count(), 2);
                                             }),
              "");
    ASSERT_EQ(Dispatcher().ActiveLanguage(), 2);
    const std::vector<TShownText> marked = AllTexts();
    EXPECT_EQ(Unmarked(marked), "");
    EXPECT_EQ(Missing(german, marked, true), "");
    EXPECT_EQ(PanelText(0).toStdString(), (kMark + "Online").toStdString());
    EXPECT_EQ(PanelText(1).toStdString(), "127.0.0.2");

    // 3. Back to German: every text as before, the status bar still online.
    Dispatcher().SetActiveLanguage(1);
    const std::vector<TShownText> back = AllTexts();
    EXPECT_EQ(Marked(back), "");
    EXPECT_EQ(Missing(german, back, false), "");
    EXPECT_EQ(PanelText(0).toStdString(), "Online");
    EXPECT_EQ(PanelText(1).toStdString(), "127.0.0.2");

    // 4. Windows made while the second language is active show it from the start.
    Dispatcher().SetActiveLanguage(2);
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MakeProgram();
    EXPECT_EQ(Unmarked(AllTexts()), "");
    EXPECT_EQ(PanelText(0).toStdString(), (kMark + "Online").toStdString());
    Dispatcher().SetActiveLanguage(1);
}

} // namespace
