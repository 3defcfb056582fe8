// Gathering the texts of a real Qt window into the rows, renaming rows, validating rows, and the check
// that the German text blocks of the program's windows still match their windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>

#include "FakeOwner.h"
#include "lcConsts.h"
#include "lcFormData.h"
#include "lcQtGather.h"
#include "lcQtOwner.h"

using fake::Row;

namespace {

// A window with a caption, a hint, its own font, a label with its own font and one without, a combo
// box with items, a status bar with two panels, a menu separator and an edit.
struct TTestWindow {
    // Every child widget is owned by w through the layout or, for the action, through its parent.
    // lblA and edName are kept to change their texts after construction.
    QWidget w;
    QLabel* lblA;
    QLabel* lblB;
    QLineEdit* edName;
    TTestWindow()
    {
        w.setObjectName("MainForm");
        w.setWindowTitle("Hauptfenster");
        w.setToolTip("Fensterhinweis");
        w.setFont(QFont("Arial"));
        auto* lay = new QVBoxLayout(&w);
        lblA = new QLabel("Titel");
        lblA->setObjectName("lblA");
        lblA->setToolTip("Hinweis A");
        lblA->setFont(QFont("Courier"));
        lay->addWidget(lblA);
        lblB = new QLabel("Zweite");
        lblB->setObjectName("lblB"); // takes its parent's font
        lay->addWidget(lblB);
        auto* cb = new QComboBox;
        cb->setObjectName("cbMode");
        cb->addItems({"Eins", "Zwei"});
        lay->addWidget(cb);
        edName = new QLineEdit("Name");
        edName->setObjectName("edName");
        lay->addWidget(edName);
        // The two panel labels have no object names. They are expected to appear only as indexed
        // Collections rows of sbMain.
        auto* sb = new QStatusBar;
        sb->setObjectName("sbMain");
        sb->addWidget(new QLabel("Bereit"));
        sb->addWidget(new QLabel("Online"));
        lay->addWidget(sb);
        // A separator action, used to check that it produces no row in any list.
        auto* sep = new QAction(&w);
        sep->setObjectName("N1");
        sep->setSeparator(true);
        w.addAction(sep);
    }
};

// Wraps a real widget as owner. cls is the key of the owner row, so "TMainForm" is expected as the
// window's row key.
struct TGathered {
    TQtLangOwner owner;
    TlcLang lang;
    explicit TGathered(QWidget* w, const std::string& cls = "TMainForm") : owner(w, cls), lang(&owner)
    {
        lang.Streaming = true;
        lang.SetLangNames({"German"});
        lang.Streaming = false;
    }
};

const std::string D = "\x01";

TEST(Gather, RealWindowGivesExactlyTheRows)
{
    TTestWindow t;
    TGathered g(&t.w);
    g.lang.ExcludedProperties.push_back("placeholderText"); // an excluded property gives no row
    g.lang.OtherStrings = {Row("edName.placeholderText", {"alt"})};
    std::string error;
    // The error text is streamed only when the assertion fails.
    ASSERT_TRUE(GatherProperties(g.lang, &error, QtTextProperty)) << error;
    const std::string charset = CharsetNameOf(DEFAULT_CHARSET);
    // Only the window title and the two labels give Captions; the combo box, edit and status bar
    // give none.
    EXPECT_EQ(g.lang.Captions, (TStringVec{Row("TMainForm", {"Hauptfenster"}), Row("lblA", {"Titel"}),
                                           Row("lblB", {"Zweite"})}));
    // Hints has a row for every named widget, even those with no tooltip, in the order they were
    // created. The unnamed panel labels give no row.
    EXPECT_EQ(g.lang.Hints, (TStringVec{Row("TMainForm", {"Fensterhinweis"}), Row("lblA", {"Hinweis A"}),
                                        Row("lblB", {""}), Row("cbMode", {""}), Row("edName", {""}),
                                        Row("sbMain", {""})}));
    // Only the controls with a font of their own; the separator action has no row anywhere.
    EXPECT_EQ(g.lang.Fonts, (TStringVec{Row("TMainForm", {"Arial"}), Row("lblA", {"Courier"})}));
    // CharSets rows pair one to one with the Fonts rows and carry the default charset's name.
    EXPECT_EQ(g.lang.CharSets, (TStringVec{Row("TMainForm", {charset}), Row("lblA", {charset})}));
    // Combo items are joined with commas into a single MultiLines row keyed by the widget name
    // plus ".Items".
    EXPECT_EQ(g.lang.MultiLines, (TStringVec{Row("cbMode.Items", {"Eins,Zwei"})}));
    EXPECT_EQ(g.lang.OtherStrings, (TStringVec{Row("edName.text", {"Name"})}));
    // Panels are indexed in the order they were added to the status bar.
    EXPECT_EQ(g.lang.Collections, (TStringVec{Row("sbMain.Panels[0].Text", {"Bereit"}),
                                              Row("sbMain.Panels[1].Text", {"Online"})}));
    EXPECT_TRUE(g.lang.HoldingList.empty());

    // Gathering again changes nothing; a changed text lands in the active column only.
    const TStringVec before = g.lang.Captions;
    ASSERT_TRUE(GatherProperties(g.lang, nullptr, QtTextProperty));
    EXPECT_EQ(g.lang.Captions, before);
    g.lang.SetLangNames({"German", "English"});
    g.lang.Captions[1] = Row("lblA", {"Titel", "Title"});
    g.lang.SetActiveLanguage(2);
    t.lblA->setText("Heading");
    ASSERT_TRUE(GatherProperties(g.lang, nullptr, QtTextProperty));
    // Only the active column takes the widget's new text; column 1 keeps "Titel".
    EXPECT_EQ(g.lang.Captions[1], Row("lblA", {"Titel", "Heading"}));
}

TEST(Gather, EmptyCaptionWithAutoSkipEmptiesAndParentFontRows)
{
    TTestWindow t;
    t.w.setWindowTitle("");
    TGathered g(&t.w);
    // With AutoSkipEmpties, the empty window title gives no owner row in Captions.
    g.lang.AutoSkipEmpties = true;
    // lblB has no font of its own, so gathering is expected to remove this row.
    g.lang.Fonts = {Row("lblB", {"Times"})}; // a stale row of a control that now takes its parent's font
    ASSERT_TRUE(GatherProperties(g.lang, nullptr, QtTextProperty));
    ASSERT_FALSE(g.lang.Captions.empty());
    // TextBefore gives the key, the text before the first 0x01.
    EXPECT_NE(TextBefore(g.lang.Captions[0], '\x01'), "TMainForm");
    for (const auto& r : g.lang.Fonts) EXPECT_NE(TextBefore(r, '\x01'), "lblB");
}

TEST(Gather, RenamingRowsAndTheOwner)
{
    fake::TOwner owner("TMainForm", "MainForm");
    TlcLang lang(&owner);
    lang.Captions = {Row("TMainForm", {"Haupt"}), Row("lblA", {"A"}), Row("lblAB", {"AB"})};
    lang.OtherStrings = {Row("lblA.Text", {"x"})};
    lang.DoNotTranslate = {"lblA"};
    lang.SmartExcludeProps = {"lblA.Caption"};
    lang.ExtendedTranslations.Add().Identifier = "lblA.Header";
    // The exact key and keys starting with "lblA." are renamed, but not lblAB. The renaming also
    // reaches DoNotTranslate, SmartExcludeProps and the ExtendedTranslations identifiers.
    RenameComponentRows(lang, "lblA", "lblB");
    EXPECT_EQ(lang.Captions, (TStringVec{Row("TMainForm", {"Haupt"}), Row("lblB", {"A"}), Row("lblAB", {"AB"})}));
    EXPECT_EQ(lang.OtherStrings, (TStringVec{Row("lblB.Text", {"x"})}));
    EXPECT_EQ(lang.DoNotTranslate, (TStringVec{"lblB"}));
    EXPECT_EQ(lang.SmartExcludeProps, (TStringVec{"lblB.Caption"}));
    EXPECT_EQ(lang.ExtendedTranslations.Items(0).Identifier, "lblB.Header");
    // Renaming the owner itself renames its row: "T" plus the new name, so TMainForm becomes
    // TMain.
    RenameComponentRows(lang, "MainForm", "Main");
    EXPECT_EQ(lang.Captions[0], Row("TMain", {"Haupt"}));
}

TEST(Gather, ValidateDropsRowsWhosePropertyIsGoneAndHelpers)
{
    fake::TOwner owner("TMainForm", "MainForm");
    owner.Self.Str("Caption", "Haupt");
    // Font() gives the fake label a font; edA has none, so its Fonts row must go.
    owner.Add("lblA", "TLabel").Str("Caption", "A").Font();
    owner.Add("edA", "TEdit").Str("Text", "t");
    TlcLang lang(&owner);
    lang.Captions = {Row("TMainForm", {"Haupt"}), Row("lblA", {"A"}), Row("edA", {"kein Caption"})};
    lang.Fonts = {Row("lblA", {"Arial"}), Row("edA", {"Arial"})};
    // edA.Gone names a missing property, and lblA.Caption.Sub goes past a plain text property;
    // both are expected to be dropped.
    lang.OtherStrings = {Row("edA.Text", {"t"}), Row("edA.Gone", {"x"}), Row("lblA.Caption.Sub", {"x"})};
    ValidateRows(lang);
    EXPECT_EQ(lang.Captions, (TStringVec{Row("TMainForm", {"Haupt"}), Row("lblA", {"A"})}));
    EXPECT_EQ(lang.Fonts, (TStringVec{Row("lblA", {"Arial"})}));
    EXPECT_EQ(lang.OtherStrings, (TStringVec{Row("edA.Text", {"t"})}));
    EXPECT_EQ(FontNameOf(owner.Comp("lblA")), "MS Sans Serif");
    EXPECT_EQ(FontCharsetOf(owner.Comp("lblA")), 1);
    // A component without a font gives an empty name and charset 0.
    EXPECT_EQ(FontNameOf(owner.Comp("edA")), "");
    EXPECT_EQ(FontCharsetOf(owner.Comp("edA")), 0);
    EXPECT_EQ(PropertyText(lang, owner.Comp("edA"), "Text"), "t");
    lang.HoldingList = {Row("lblOld", {"alt"})};
    // The held row is found ignoring key case, and the whole row is returned.
    EXPECT_EQ(FindHeldRow(lang, "LBLOLD"), Row("lblOld", {"alt"}));
    EXPECT_EQ(FindHeldRow(lang, "lblNone"), "");
    TStringVec coll = {Row("sb.Panels[0].Text", {"a"}), Row("sb.Other", {"b"}), Row("lb.Items", {"c"})};
    DeleteComponentRows(lang, coll, "sb", stCollections, "Panels");
    EXPECT_EQ(coll, (TStringVec{Row("sb.Other", {"b"}), Row("lb.Items", {"c"})}));
    DeleteComponentRows(lang, coll, "sb", stCollections, "");
    EXPECT_EQ(coll, (TStringVec{Row("lb.Items", {"c"})}));
}

// A property read that throws half way: every row stays and the failure is reported.
class TThrowingComponent : public fake::TComponent {
public:
    using fake::TComponent::TComponent;
    bool GetPropText(const std::string& n, std::string& v) override
    {
        // Caption reads normally and Hint throws, so the gather fails after part of the reads have
        // succeeded.
        if (n == "Hint") throw std::runtime_error("Hint unreadable");
        return fake::TComponent::GetPropText(n, v);
    }
};

TEST(Gather, FailureKeepsEveryRowAndSaysSo)
{
    fake::TOwner owner("TMainForm", "MainForm");
    owner.Self.Str("Caption", "Haupt");
    owner.Comps.push_back(std::make_unique<TThrowingComponent>("lblA", "TLabel"));
    owner.Comps.back()->Str("Caption", "Neu").Str("Hint", "h");
    TlcLang lang(&owner);
    lang.SetLangNames({"German", "English"});
    lang.Captions = {Row("lblA", {"Alt", "Old"}), Row("lblGone", {"Weg", "Gone"})};
    const TStringVec captions = lang.Captions;
    std::string error;
    // The failure comes back as false, with the exception's message in error.
    EXPECT_FALSE(GatherProperties(lang, &error));
    EXPECT_EQ(error, "Hint unreadable");
    // lblA also keeps "Alt" although its component now reads "Neu", so nothing from the failed
    // gather is kept.
    EXPECT_EQ(lang.Captions, captions); // the pruned row with its English text is still there
    EXPECT_TRUE(lang.HoldingList.empty());
    EXPECT_FALSE(lang.DoRaiseExceptions);
}

} // namespace
