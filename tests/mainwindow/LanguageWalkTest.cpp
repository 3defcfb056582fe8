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
#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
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

// ---- what assistive technology reads -----------------------------------------------------------------

// A caption as it is read out: without its access-key marks.
QString Spoken(const QString& caption)
{
    static const QRegularExpression mark("&(.)");
    return QString(caption).replace(mark, "\\1");
}

QString AccessibleName(QObject* o)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(QAccessible::Name) : QString("(no interface)");
}

// A widget that a caption beside it names: one that takes or shows a value, not a caption, a button or a
// group.
bool IsField(QWidget* w)
{
    return !qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QGroupBox*>(w);
}

// What assistive technology is told wrongly in a window, one fault per line:
// - a form row's caption (a form layout's label, a grid's caption beside its field) that is not the
//   field's buddy;
// - a field not named by its caption's text without "&" (a combo box, which Qt on Linux names by its
//   choice, must have its caption in its label relation instead);
// - a group box (a radio group too) not named by its own title;
// - a drawn status panel whose accessible text is not the text it shows.
// `read` gets what is read for each field, group and panel checked, by object name (a panel as
// "bar[i]").
std::string CutCaptions(QWidget* window, std::map<QString, QString>& read)
{
    std::string r;
    const auto fault = [&](QObject* o, const QString& what) { r += "  " + Where(o) + ": " + what.toStdString() + "\n"; };
    for (auto* form : window->findChildren<QFormLayout*>())
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* l = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* f = form->itemAt(row, QFormLayout::FieldRole);
            auto* label = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
            if (label && f && f->widget() && label->buddy() != f->widget())
                fault(label, "not the buddy of its field " + f->widget()->objectName());
        }
    for (auto* grid : window->findChildren<QGridLayout*>()) {
        std::map<std::pair<int, int>, std::vector<QWidget*>> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            if (QWidget* w = grid->itemAt(i)->widget()) cells[{row, column}].push_back(w);
        }
        for (const auto& [at, widgets] : cells)
            for (QWidget* w : widgets) {
                auto* label = qobject_cast<QLabel*>(w);
                const auto next = cells.find({at.first, at.second + 1});
                if (!label || label->buddy() || next == cells.end()) continue;
                for (QWidget* f : next->second)
                    if (IsField(f)) fault(label, "beside its field " + f->objectName() + " but not its buddy");
            }
    }
    for (auto* label : window->findChildren<QLabel*>()) {
        QWidget* field = label->buddy();
        if (!field || qobject_cast<QLabel*>(field)) continue;
        const QString caption = Spoken(label->text());
        if (qobject_cast<QComboBox*>(field)) {
            bool labelled = false;
            for (const auto& rel : QAccessible::queryAccessibleInterface(field)->relations(QAccessible::Label))
                labelled = labelled || rel.first->object() == label;
            if (!labelled) fault(field, "not labelled by \"" + caption + "\"");
            read[field->objectName()] = labelled ? caption : QString();
            continue;
        }
        const QString name = AccessibleName(field);
        if (name != caption) fault(field, "named \"" + name + "\", its caption says \"" + caption + "\"");
        read[field->objectName()] = name;
    }
    for (auto* g : window->findChildren<QGroupBox*>()) {
        const QString name = AccessibleName(g);
        if (name != Spoken(g->title())) fault(g, "named \"" + name + "\", its title says \"" + g->title() + "\"");
        read[g->objectName()] = name;
    }
    for (auto* w : window->findChildren<QWidget*>()) {
        auto* bar = dynamic_cast<ILcPanelBar*>(w);
        if (!bar) continue;
        QAccessibleInterface* b = QAccessible::queryAccessibleInterface(w);
        for (int i = 0; i < bar->LcPanelCount(); ++i) {
            QAccessibleInterface* p = b && i < b->childCount() ? b->child(i) : nullptr;
            const QString text = p && p->role() == QAccessible::StaticText ? p->text(QAccessible::Name) : "(none)";
            if (text != bar->LcPanelText(i))
                fault(w, QString("panel %1 reads \"%2\", shows \"%3\"").arg(i).arg(text, bar->LcPanelText(i)));
            read[w->objectName() + QString("[%1]").arg(i)] = text;
        }
    }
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
    // Hands every window the program has open to visit: the main window, every page of every tile, each
    // dialog (while it is open) and the about window.
    void EachWindow(const std::function<void(QWidget*)>& visit)
    {
        visit(form.get());
        for (TCommonFrame* p : Pages()) visit(p->Host());
        EachDialog([&](TDeviceDialog& d) { visit(&d); });
        ShowInfoSplash();
        if (TNAVOSplash_01* s = CurrentSplash()) visit(s);
        ReleaseSplash();
    }
    // The texts of every window the program has open, of its dialogs and of its about window.
    std::vector<TShownText> AllTexts()
    {
        std::vector<TShownText> all;
        EachWindow([&](QWidget* w) {
            for (const TShownText& t : TextsOf(w)) all.push_back(t);
        });
        return all;
    }

    // The program's texts in German, gathered from every window as it is made, before it has any data:
    // the main window before it connects, every tile with its pages as a model makes them, the about
    // window and each dialog. Written beside the program as its second, marked language.
    void MakeMarkedLanguage()
    {
        std::string file;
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
        ASSERT_NE(file.find("TMainForm.MainStatusBar.Panels-0+.Text=Offline"), std::string::npos);
        ASSERT_NE(file.find("TQZPropFrame.BFbtnClose="), std::string::npos);
        ASSERT_NE(file.find("TDVBS2PropFrame.BFbtnLoad="), std::string::npos);
        ASSERT_NE(file.find("TSettingsForm.btnApply="), std::string::npos);
        ASSERT_TRUE(WriteFileAtomic(exe + ".sil", MarkedFile(file)));
    }
};

TEST_F(LanguageWalk, EveryTextOfEveryWindowFollowsTheLanguage)
{
    // 1. The German texts of every window, and the marked language made from them.
    ASSERT_NO_FATAL_FAILURE(MakeMarkedLanguage());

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

TEST_F(LanguageWalk, EveryCaptionNamesItsFieldForAssistiveTechnology)
{
    // Every window, page, tab and dialog: each caption of a form row is its field's buddy and the
    // field's name, each group is named by its own title, each status panel reads what it shows; in
    // German and after the switch to the marked language alike.
    ASSERT_NO_FATAL_FAILURE(MakeMarkedLanguage());
    CreateLangDataModule(exe, langSettings);
    MakeProgram();
    const auto walk = [&] {
        std::map<QString, QString> read;
        std::string faults;
        EachWindow([&](QWidget* w) { faults += CutCaptions(w, read); });
        return std::pair{faults, read};
    };
    // Fields, groups and panels that were read out by their enclosing group or not at all, with what
    // is read now.
    const std::pair<const char*, QString> spots[] = {
        {"neOutFreq", "Ausgangsfrequenz [MHz]:"}, // a QAM edit, once "Ausgang"
        {"rgQAMMode", "Modulation"},              // its radio groups, once "Ausgang" as well
        {"rgStuffing", "Stuffing"},
        {"bheNetID", "Netzwerk-ID:"}, // the table editor's identity, once "Kennung"
        {"edtNetworkName", "Netzwerk-Name:"},
        {"neNCOFreq", "Datenrate [MBit/s]:"}, // a rate of the base page, once "Ausgangsdatenrate"
        {"ieNetMask", "Netzmaske:"}, // the scan dialog's address, once without a name
        {"ieNewIP", "Neue IP:"},      // the IP dialog's
        {"cbASILoop", "ASI Loop:"},   // a choice, labelled by its caption
        {"MainStatusBar[0]", "Online"},
        {"MainStatusBar[1]", "127.0.0.2"}};

    const auto [german, readGerman] = walk();
    EXPECT_EQ(german, "");
    for (const auto& [name, said] : spots) {
        ASSERT_TRUE(readGerman.count(name)) << name;
        EXPECT_EQ(readGerman.at(name).toStdString(), said.toStdString()) << name;
    }

    Dispatcher().SetActiveLanguage(2);
    const auto [marked, readMarked] = walk();
    EXPECT_EQ(marked, "");
    for (const auto& [name, said] : spots) {
        ASSERT_TRUE(readMarked.count(name)) << name;
        const QString expected = HasLetter(said) ? kMark + said : said;
        EXPECT_EQ(readMarked.at(name).toStdString(), expected.toStdString()) << name;
    }
    Dispatcher().SetActiveLanguage(1);
}

} // namespace
