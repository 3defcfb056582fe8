// The engine on Qt widgets (offscreen): a window linked to a dispatcher with a two-language text file,
// and the translated message dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>

#include "Stream.h"
#include "TestSupport.h"
#include "lcConsts.h"
#include "lcFormData.h"
#include "lcStrUtils.h"
#include "lcQtGather.h"
#include "lcQtLang.h"
#include "lcQtMessageDialog.h"

namespace {

// Converts UTF-8 literals, so expectations with non-ASCII letters compare as Qt strings.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Every widget is parented to form, so the raw pointers stay valid as long as the struct lives.
struct SettingsWindow {
    QWidget form;
    QLabel* lblPort;
    QPushButton* btnLoad;
    QComboBox* cbMode;
    QPlainTextEdit* mmNotes;
    QStatusBar* sb;
    QTreeWidget* vtList;
    QToolButton* tbOpen;
    QAction* actOpen;
    QTabWidget* pcPages;
    QWidget* tsGeneral;
    QLineEdit* edName;
    QLineEdit* ieIPAddress;

    SettingsWindow()
    {
        // Translation rows are keyed by object name, so each widget gets one.
        form.setObjectName("SettingsForm");
        form.setWindowTitle("Einstellungen");
        auto* lay = new QVBoxLayout(&form);
        lblPort = new QLabel("Port:", &form);
        lblPort->setObjectName("lblPort");
        btnLoad = new QPushButton("&Auslesen", &form);
        btnLoad->setObjectName("btnLoad");
        btnLoad->setToolTip("Liest die Einstellungen");
        cbMode = new QComboBox(&form);
        cbMode->setObjectName("cbMode");
        cbMode->addItems({"Aus", "Ein"});
        cbMode->setCurrentIndex(1);
        mmNotes = new QPlainTextEdit("Zeile", &form);
        mmNotes->setObjectName("mmNotes");
        sb = new QStatusBar(&form);
        sb->setObjectName("AdvStatusBar1");
        // Two status panels: the first has German text, the second is empty, so its only text
        // comes from the English column.
        auto* p0 = new QLabel("Bereit", sb);
        sb->addWidget(p0);
        auto* p1 = new QLabel("", sb);
        sb->addWidget(p1);
        vtList = new QTreeWidget(&form);
        vtList->setObjectName("vtList");
        vtList->setHeaderLabels({"Steckplatz", "PID"});
        actOpen = new QAction("Öffnen", &form);
        actOpen->setObjectName("actOpen");
        tbOpen = new QToolButton(&form);
        tbOpen->setObjectName("tbOpen");
        // The tool button shows its action, which is why the action's row decides the button's
        // text.
        tbOpen->setDefaultAction(actOpen);
        pcPages = new QTabWidget(&form);
        pcPages->setObjectName("pcPages");
        // The page gets its parent from addTab.
        tsGeneral = new QWidget;
        tsGeneral->setObjectName("tsGeneral");
        pcPages->addTab(tsGeneral, "Allgemein");
        edName = new QLineEdit("Name", &form);
        edName->setObjectName("edName");
        ieIPAddress = new QLineEdit("10.0.0.1", &form);
        ieIPAddress->setObjectName("ieIPAddress");
        for (QWidget* w : std::initializer_list<QWidget*>{lblPort, btnLoad, cbMode, mmNotes, sb, vtList, tbOpen, pcPages, edName, ieIPAddress})
            lay->addWidget(w);
    }
};

// The German form data of the window (Windows-1252 bytes).
std::string GermanBlock()
{
    // Each section line is followed by rows of key, \x01, German text and a closing \x01, every
    // line ending in CRLF.
    return std::string("stCaptions\r\nTSettingsForm\x01" "Einstellungen\x01\r\nlblPort\x01Port:\x01\r\n") +
           "btnLoad\x01&Auslesen\x01\r\ntbOpen\x01\xD6" "ffnen\x01\r\nactOpen\x01\xD6" "ffnen\x01\r\ntsGeneral\x01" "Allgemein\x01\r\n" +
           "stHints\r\nbtnLoad\x01Liest die Einstellungen\x01\r\n" + "stMultiLines\r\ncbMode.Items\x01" "Aus,Ein\x01\r\n" +
           "mmNotes.Lines\x01Zeile\x01\r\n" + "stStrings\r\nstrsSaved\x01Gespeichert\x01\r\n" +
           "stOtherStrings\r\nedName.text\x01Name\x01\r\nieIPAddress.Text\x01" "10.0.0.1\x01\r\n" +
           "stCollections\r\nAdvStatusBar1.Panels[0].Text\x01" "Bereit\x01\r\n";
}

std::string EnglishSil()
{
    // Keys are the form class, a dot and the component path. Columns end in "~!@#", and collection
    // indexes are written as -n+. The second panel's German column is empty.
    return "[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
           "[Captions]\r\nTSettingsForm.TSettingsForm=Einstellungen~!@#Settings~!@#\r\n"
           "TSettingsForm.lblPort=Port:~!@#UDP port:~!@#\r\nTSettingsForm.btnLoad=&Auslesen~!@#~!@#\r\n"
           "TSettingsForm.tbOpen=\xD6" "ffnen~!@#Open (button)~!@#\r\nTSettingsForm.actOpen=\xD6" "ffnen~!@#&Open~!@#\r\n"
           "TSettingsForm.tsGeneral=Allgemein~!@#General~!@#\r\n"
           "[Hints]\r\nTSettingsForm.btnLoad=Liest die Einstellungen~!@#Reads the settings~!@#\r\n"
           "[Multilines]\r\nTSettingsForm.cbMode.Items=Aus,Ein~!@#Off,On~!@#\r\nTSettingsForm.mmNotes.Lines=Zeile~!@#\"Line 1\",\"Line 2\"~!@#\r\n"
           "[Strings]\r\nTSettingsForm.strsSaved=Gespeichert~!@#Saved~!@#\r\n"
           "[Other]\r\nTSettingsForm.edName.text=Name~!@#Name (en)~!@#\r\nTSettingsForm.edName.objectName=a~!@#b~!@#\r\nTSettingsForm.ieIPAddress.Text=10.0.0.1~!@#1.2.3.4~!@#\r\n"
           "[Collections]\r\nTSettingsForm.AdvStatusBar1.Panels-0+.Text=Bereit~!@#Ready~!@#\r\n"
           "TSettingsForm.AdvStatusBar1.Panels-1+.Text=~!@#Idle~!@#\r\n"
           "[Extended]\r\nTSettingsForm.vtList.Header.Columns[0].Text=Steckplatz~!@#Slot~!@#\r\n"
           "TSettingsForm.vtList.Header.Columns[0].Text_TypeKind=tkWString\r\n";
}

TEST(QtLang, WindowFollowsTheDispatchersLanguage)
{
    const std::string dir = qztest::MakeTempDir();
    ASSERT_TRUE(WriteFileAtomic(dir + "/TSettingsForm.lcd", GermanBlock()));
    ASSERT_TRUE(WriteFileAtomic(dir + "/prog.sil", EnglishSil()));
    TlcLangDispatcher disp;
    disp.FileName = dir + "/prog.sil";
    disp.SetNumOfLanguages(2);
    SettingsWindow w;
    // The window's component reads its block file; the test expects all 83 dialog rows afterwards.
    TQtLang lang(&w.form, "TSettingsForm", {{QString::fromStdString(dir + "/TSettingsForm.lcd")}}, true);
    // Excluded before linking, so the file's row for this field is never applied.
    lang.Lang().SmartExcludeProps = {"ieIPAddress.Text"};
    EXPECT_EQ(lang.Lang().DlgsCaptions.size(), 83u);
    EXPECT_EQ(lang.Text("strsSaved"), "Gespeichert");
    int changes = 0;
    lang.Lang().OnChangeLanguage = [&](TlcCustomLang*) { ++changes; };
    // Linking loads the dispatcher's file and applies language 1 once.
    lang.Link(&disp);
    EXPECT_EQ(changes, 1); // the file was loaded and applied at language 1
    EXPECT_EQ(disp.LangNames(), (TStringVec{"German", "English"}));
    // Switching the dispatcher switches every linked window and fires the event a second time.
    disp.SetActiveLanguage(2);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(w.form.windowTitle(), "Settings");
    EXPECT_EQ(w.lblPort->text(), "UDP port:");
    EXPECT_EQ(w.btnLoad->text(), "&Auslesen"); // untranslated: keeps the previous text
    EXPECT_EQ(w.btnLoad->toolTip(), "Reads the settings");
    EXPECT_EQ(w.tbOpen->text(), w.actOpen->iconText()); // the button follows its action, not its own row
    EXPECT_NE(w.tbOpen->text(), "Open (button)");
    EXPECT_EQ(w.actOpen->text(), "&Open");
    EXPECT_EQ(w.pcPages->tabText(0), "General");
    EXPECT_EQ(w.cbMode->itemText(0), "Off");
    // Replacing the combo's items keeps the selected index.
    EXPECT_EQ(w.cbMode->currentIndex(), 1);
    // The quoted comma text becomes one line per item.
    EXPECT_EQ(w.mmNotes->toPlainText(), "Line 1\nLine 2");
    EXPECT_EQ(w.edName->text(), "Name (en)");
    EXPECT_EQ(w.ieIPAddress->text(), "10.0.0.1"); // excluded, although the file has a row for it
    EXPECT_EQ(w.edName->objectName(), "edName");  // a row for the object's name never renames it
    // Only the direct label children are panels, in the order they were added.
    auto panels = w.sb->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0]->text(), "Ready");
    EXPECT_EQ(panels[1]->text(), "Idle");
    // The extended row reaches the tree's header column 0.
    EXPECT_EQ(w.vtList->headerItem()->text(0), "Slot");
    // String lookups follow the language as well.
    EXPECT_EQ(lang.Text("strsSaved"), "Saved");
    disp.SetActiveLanguage(1);
    // Switching back restores the German texts from column 1.
    EXPECT_EQ(w.form.windowTitle(), "Einstellungen");
    EXPECT_EQ(w.actOpen->text(), Q("Öffnen"));
    EXPECT_EQ(w.cbMode->itemText(1), "Ein");
    EXPECT_EQ(w.vtList->headerItem()->text(0), "Steckplatz");
    EXPECT_EQ(panels[1]->text(), "Idle"); // no German text
    // Removes the temporary directory with both files.
    std::filesystem::remove_all(dir);
}

TEST(QtLang, FontRowsAndParentFont)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto* own = new QLabel("a", &form);
    own->setObjectName("lblOwn");
    // lblOwn has a font of its own; lblInherits follows the form's font.
    own->setFont(QFont("Serif"));
    auto* inherits = new QLabel("b", &form);
    inherits->setObjectName("lblInherits");
    TQtLang lang(&form, "TMainForm");
    lang.Lang().SetNumOfLanguages(2);
    // Each font row gives, per language, a family for the form or a label.
    lang.Lang().Fonts = {std::string("TMainForm\x01MS Sans Serif\x01Monospace\x01"), std::string("lblOwn\x01Serif\x01Sans\x01"),
                         std::string("lblInherits\x01Serif\x01Sans\x01")};
    lang.Lang().SetActiveLanguage(2);
    // Language 2 gives the form Monospace and lblOwn Sans.
    EXPECT_EQ(form.font().family(), "Monospace");
    EXPECT_EQ(own->font().family(), "Sans");
    EXPECT_FALSE(inherits->testAttribute(Qt::WA_SetFont)); // still follows its parent
}

// Runs fn on the dialog that opens next.
void OnNextDialog(std::function<void(TlcQtMessageDialog*)> fn)
{
    // A zero timer fires only once an event loop runs, which here is the modal dialog's loop, so
    // the active modal widget is the dialog.
    QTimer::singleShot(0, [fn]() {
        auto* d = dynamic_cast<TlcQtMessageDialog*>(QApplication::activeModalWidget());
        if (d) return fn(d);
        // When no dialog is found, the failure is logged and any other modal widget is closed, so
        // the test does not hang.
        ADD_FAILURE() << "no dialog open";
        if (QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
    });
}

TEST(QtMessageDialog, CaptionsButtonsDefaultsAndResults)
{
    InstallQtLocalisationHooks();
    QApplication::setApplicationDisplayName("DE-Rozer");
    QWidget form;
    form.setObjectName("MainForm");
    TQtLang lang(&form, "TMainForm", {}, true);
    lang.Lang().SetNumOfLanguages(2);
    // The arguments are value, column, key: column 2 of the Confirm, Yes and No rows gets these
    // words.
    lang.Lang().SetRowValue(lang.Lang().DlgsCaptions, "Confirmation", 2, "Confirm");
    lang.Lang().SetRowValue(lang.Lang().DlgsCaptions, "&Yes", 2, "Yes");
    lang.Lang().SetRowValue(lang.Lang().DlgsCaptions, "N&o", 2, "No");

    // German: press Escape on [Yes, No] -> the cancel button No answers.
    OnNextDialog([](TlcQtMessageDialog* d) {
        EXPECT_EQ(d->windowTitle(), Q("Bestätigung"));
        auto* yes = d->findChild<QPushButton*>("Yes");
        auto* no = d->findChild<QPushButton*>("No");
        ASSERT_TRUE(yes && no);
        EXPECT_EQ(yes->text(), "&Ja");
        // In a yes/no box, Yes is the default button.
        EXPECT_TRUE(yes->isDefault());
        EXPECT_TRUE(d->findChild<QLabel*>("Image"));
        EXPECT_EQ(d->findChild<QLabel*>("Message")->text(), "Speichern?");
        // Escape answers with the cancel button, No.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(lang.ShowMessageDialog("Speichern?", mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo)), mrNo);

    // English: click Yes.
    lang.Lang().SetActiveLanguage(2);
    OnNextDialog([](TlcQtMessageDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Confirmation");
        EXPECT_EQ(d->findChild<QPushButton*>("No")->text(), "N&o");
        d->findChild<QPushButton*>("Yes")->click();
    });
    EXPECT_EQ(lang.ShowMessageDialog("Save?", mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo)), mrYes);

    // Abort/Retry/Ignore: Retry is default, Escape does nothing; Ignore answers 5.
    OnNextDialog([](TlcQtMessageDialog* d) {
        // Abort/Retry/Ignore has no cancel button, so Escape leaves the dialog open.
        EXPECT_TRUE(d->findChild<QPushButton*>("Retry")->isDefault());
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        d->findChild<QPushButton*>("Ignore")->click();
    });
    EXPECT_EQ(lang.ShowMessageDialog("Fehler", mtError, MsgBtn(mbAbort) | MsgBtn(mbRetry) | MsgBtn(mbIgnore)), mrIgnore);

    // The custom kind: the application's title, no icon, one OK button.
    OnNextDialog([](TlcQtMessageDialog* d) {
        // The text message takes the display name set above as its title.
        EXPECT_EQ(d->windowTitle(), "DE-Rozer");
        EXPECT_FALSE(d->findChild<QLabel*>("Image"));
        const auto buttons = d->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->objectName(), "OK");
        buttons[0]->click();
    });
    EXPECT_EQ(lang.ShowTextMessage("Fertig"), mrOk);

    // A very long message wraps within half the screen's width.
    OnNextDialog([](TlcQtMessageDialog* d) {
        const int half = QApplication::primaryScreen()->availableGeometry().width() / 2;
        EXPECT_LE(d->findChild<QLabel*>("Message")->width(), half);
        // With a single OK button, Escape closes the box.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    lang.ShowMessageDialog(QString("Sehr lang ").repeated(200), mtInformation, MsgBtn(mbOK));
    // Clears the hook so later tests start without it.
    SetMessageDialogHook(nullptr);
}

// What the operator does with the real dialog gives the result a hook answering the same gets.
TEST(QtMessageDialog, EveryOperatorActionGivesTheResultOfTheSameHookAnswer)
{
    QWidget form;
    form.setObjectName("MainForm");
    TQtLang lang(&form, "TMainForm", {}, true);
    const TMsgDlgButtons yesNo = MsgBtn(mbYes) | MsgBtn(mbNo), yesCancel = MsgBtn(mbYes) | MsgBtn(mbCancel);
    struct {
        TMsgDlgButtons Buttons;
        TMsgDlgAnswer Answer;
        TModalResult Result;
    } cases[] = {
        {yesNo, mbYes, mrYes},          {yesNo, mbNo, mrNo},
        {yesNo, TMsgDlgAnswer::Escape(), mrNo}, {yesNo, TMsgDlgAnswer::Close(), mrCancel},
        {yesCancel, mbCancel, mrCancel}, {yesCancel, TMsgDlgAnswer::Escape(), mrCancel},
        {MsgBtn(mbOK), TMsgDlgAnswer::Escape(), mrOk}, {MsgBtn(mbOK), TMsgDlgAnswer::Close(), mrCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Buttons << " " << MsgDlgAnswerName(c.Answer));
        // Installed again each round, after the previous round's answer hook, so the first call
        // shows the real dialog.
        InstallQtLocalisationHooks();
        OnNextDialog([&](TlcQtMessageDialog* d) {
            // Performs the real action matching the answer: the Escape key, closing the window, or
            // clicking the named button. The dialog must report that same answer.
            if (c.Answer.Kind() == TMsgDlgAnswer::akEscape) QTest::keyClick(d, Qt::Key_Escape);
            else if (c.Answer.Kind() == TMsgDlgAnswer::akClose) d->close();
            else d->findChild<QPushButton*>(MsgDlgButtonName(c.Answer.Button()))->click();
            EXPECT_EQ(d->Answer(), c.Answer);
        });
        EXPECT_EQ(lang.ShowMessageDialog("m", mtConfirmation, c.Buttons), c.Result);
        // A hook giving the same answer must produce the same result as the real dialog.
        SetMessageDialogHook([&](const TlcMessageDialogInfo&) { return c.Answer; });
        EXPECT_EQ(lang.ShowMessageDialog("m", mtConfirmation, c.Buttons), c.Result);
    }
    SetMessageDialogHook(nullptr);
}

TEST(QtMessageDialog, GivenLeftOrTopEdgeOverridesOnlyThatEdgeOfTheCentredPlace)
{
    TlcMessageDialogInfo info;
    info.Kind = mtInformation;
    info.Message = "Fertig";
    info.Buttons.push_back({"OK", "OK", mbOK, mrOk, true, true});
    // A dialog with no position given is centred; that position is the reference for every case.
    const QPoint centred = TlcQtMessageDialog(info).pos();
    struct Case {
        int X, Y;
        int WantX, WantY; // -1: the centred coordinate
    };
    // -1 keeps the centred coordinate on that axis, while 0 is a real position, not "unset".
    const Case cases[] = {{-1, -1, -1, -1}, {10, -1, 10, -1}, {-1, 20, -1, 20}, {10, 20, 10, 20}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        info.X = c.X;
        info.Y = c.Y;
        TlcQtMessageDialog d(info);
        EXPECT_EQ(d.pos().x(), c.WantX < 0 ? centred.x() : c.WantX) << c.X << "," << c.Y;
        EXPECT_EQ(d.pos().y(), c.WantY < 0 ? centred.y() : c.WantY) << c.X << "," << c.Y;
    }
}

} // namespace

namespace {

TEST(QtLang, EmbeddedFrameKeepsItsOwnComponents)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto* lbl = new QLabel("Titel", &form);
    lbl->setObjectName("lblTitle");
    auto* frame = new QWidget(&form);
    frame->setObjectName("Frame1");
    auto* inner = new QLabel("Titel", frame);
    inner->setObjectName("lblTitle");
    auto* innerOnly = new QLabel("x", frame);
    innerOnly->setObjectName("lblInner");
    TQtLang frameLang(frame, "TFrame1", {}, false, false);
    TQtLang formLang(&form, "TMainForm");
    // The form's lookup stops at the frame: it cannot see the frame's inner label, but finds the
    // frame itself, matched without case.
    EXPECT_EQ(formLang.Owner().FindComponent("lblInner"), nullptr);
    ASSERT_NE(formLang.Owner().FindComponent("frame1"), nullptr);
    formLang.Lang().SetNumOfLanguages(2);
    formLang.Lang().Captions = {std::string("lblTitle\x01Titel\x01Title\x01")};
    frameLang.Lang().SetNumOfLanguages(2);
    frameLang.Lang().Captions = {std::string("lblTitle\x01Titel\x01Heading\x01")};
    formLang.Lang().SetActiveLanguage(2);
    EXPECT_EQ(lbl->text(), "Title");
    // The form's lblTitle row reaches only its own label; the frame's label keeps "Titel" until
    // the frame's component switches.
    EXPECT_EQ(inner->text(), "Titel");
    frameLang.Lang().SetActiveLanguage(2);
    EXPECT_EQ(inner->text(), "Heading");
    // Switching the frame's component leaves the form's label unchanged.
    EXPECT_EQ(lbl->text(), "Title");
}

} // namespace

// Every window's compiled-in German block carries the message-dialog words its boxes show (title and
// buttons): the 15 rows of a new component, or all 83 for a window that opens file dialogs, each the
// table's key with its German word. A block with an empty list leaves the window's boxes blank.
TEST(QtLang, EveryCompiledInBlockCarriesTheDialogWords)
{
    TStringVec all;
    // Each full-table row is key, \x01, German word and a closing \x01.
    for (int i = 0; i < kDlgCount; ++i) all.push_back(DlgKey(i) + '\x01' + DlgGerman(i) + '\x01');
    // The base set is the first kBaseDlgCount rows of the full table.
    const TStringVec base(all.begin(), all.begin() + kBaseDlgCount);
    // The blocks compiled into the resources under :/lang.
    const QStringList blocks = QDir(":/lang").entryList({"*.lcd"});
    ASSERT_FALSE(blocks.isEmpty());
    for (const QString& name : blocks) {
        SCOPED_TRACE(name.toStdString());
        // A component without an owner is enough to parse a block.
        TlcLang lang(nullptr);
        ReadTranslationData(lang, TQtLang::ReadBlock(":/lang/" + name));
        EXPECT_TRUE(lang.DlgsCaptions == base || lang.DlgsCaptions == all) << lang.DlgsCaptions.size() << " rows";
    }
    // The main window opens file dialogs: all its words.
    TlcLang main(nullptr);
    ReadTranslationData(main, TQtLang::ReadBlock(":/lang/TMainForm.lcd"));
    EXPECT_EQ(main.DlgsCaptions, all);

    // A block written anew keeps the words it had, and one that had none gets the 15.
    QWidget window;
    window.setObjectName("Window");
    TlcLang written(nullptr);
    std::string block;
    // A block whose dialog section is empty is gathered with the base rows; gathering from the
    // main form's block keeps all of them.
    ASSERT_TRUE(GatherWindowBlock(&window, "TWindow", "stDlgsCaptions\r\n", block));
    ReadTranslationData(written, block);
    EXPECT_EQ(written.DlgsCaptions, base);
    ASSERT_TRUE(GatherWindowBlock(&window, "TWindow", TQtLang::ReadBlock(":/lang/TMainForm.lcd"), block));
    ReadTranslationData(written, block);
    EXPECT_EQ(written.DlgsCaptions, all);
}

namespace {

// A window's texts gathered into a translation file (a frame whose name is its class name, as our
// frames are named): captions, a submenu's title, a model view's column captions and the message texts
// the window read with their built-in German, not the values of its edits; a second language made from
// the file switches them all.
TEST(QtLang, GatheredWindowComesBackInAnotherLanguage)
{
    QWidget form;
    form.setObjectName("TProbeFrame");
    auto* lblPort = new QLabel("Port:", &form);
    lblPort->setObjectName("lblPort");
    // The submenu's title is gathered under its object name.
    QMenu bar(&form);
    QMenu* recent = bar.addMenu("&Zuletzt");
    recent->setObjectName("mnuRecent");
    // The model holds the header captions; the view only shows them.
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({"Name", "Wert"});
    auto* edPort = new QLineEdit("56789", &form);
    edPort->setObjectName("edPort");
    auto* vtValues = new QTreeView(&form);
    vtValues->setObjectName("vtValues");
    vtValues->setModel(&model);
    TQtLang lang(&form, "TProbeFrame", {}, false, false);
    EXPECT_EQ(lang.TextOr("strsBuiltIn", Q("Eingebaut")), Q("Eingebaut"));

    std::string file, error;
    ASSERT_TRUE(GatherWindowIntoTextFile(&form, "TProbeFrame", file, &error)) << error;
    // Column index 1 is written as -1+, and a looked-up string row carries its built-in German.
    for (const char* row : {"TProbeFrame.lblPort=Port:~!@#", "TProbeFrame.mnuRecent=&Zuletzt~!@#",
                            "TProbeFrame.vtValues.Columns-1+.Text=Wert~!@#", "TProbeFrame.strsBuiltIn=Eingebaut~!@#"})
        EXPECT_NE(file.find(row), std::string::npos) << row << "\n" << file;
    EXPECT_EQ(file.find("edPort.text"), std::string::npos) << "an edit's value is no text";

    // The second language: "en " in front of every text.
    std::string sil;
    // Builds the second language. For "a=Port:~!@#" (size 11, "=" at 1), the first column has
    // length 11 - 1 - 5 = 5, "Port:", so the line gains "en Port:~!@#".
    for (std::string line : SplitLines(file)) {
        const size_t eq = line.find('=');
        if (line.rfind("Language_1=", 0) == 0) line += "\r\nLanguage_2=English";
        else if (eq != std::string::npos && line.rfind("DELIMITER=", 0) != 0 && line.rfind("~!@#") == line.size() - 4)
            line += "en " + line.substr(eq + 1, line.size() - eq - 5) + "~!@#";
        sil += line + "\r\n";
    }
    const std::string dir = qztest::MakeTempDir();
    ASSERT_TRUE(WriteFileAtomic(dir + "/prog.sil", sil));
    TlcLangDispatcher disp;
    disp.FileName = dir + "/prog.sil";
    disp.SetNumOfLanguages(2);
    // Linking loads the made file.
    lang.Link(&disp);
    // Switching to language 2 puts the "en " texts on the label, the submenu, the header and the
    // string lookup.
    disp.SetActiveLanguage(2);
    EXPECT_EQ(lblPort->text(), "en Port:");
    EXPECT_EQ(recent->title(), "en &Zuletzt");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "en Wert");
    EXPECT_EQ(lang.TextOr("strsBuiltIn", Q("Eingebaut")), "en Eingebaut");
    // Back at language 1, the gathered German texts return.
    disp.SetActiveLanguage(1);
    EXPECT_EQ(recent->title(), "&Zuletzt");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Wert");
    // Removes the temporary directory with the made file.
    std::filesystem::remove_all(dir);
}

} // namespace
