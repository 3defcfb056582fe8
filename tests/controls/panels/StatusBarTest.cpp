// The drawn status bar: panel edges with grip and automatic widths, the part limit, the panel under the
// mouse kept as an index, hints, clicks, the localisation's "Panels[i].Text" and what assistive
// technology reads of the panels.
#include "SBPro.h"
#include "lcQtOwner.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QToolTip>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Edges holds each part's right end as a running sum (60, 160, 360), with -1 for the last part,
// which runs to the end. The last panel stops before the grip, whose width is taken from the
// style's small-icon metric, so its right is 956 - grip - 1.
TEST(StatusBarPro, MainWindowEdges)
{
    TStatusBarPro bar;
    bar.resize(956, 19);
    for (int w : {60, 100, 200, 861}) bar.AddPanel()->SetWidth(w);
    EXPECT_EQ(bar.Edges(), (std::vector<int>{60, 160, 360, -1}));
    // The last part ends at the grip.
    const int grip = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    EXPECT_EQ(bar.PanelRect(3).right(), 956 - grip - 1);
    EXPECT_EQ(bar.PanelRect(1), QRect(QPoint(60, 0), QPoint(159, 18)));
}

// The auto-size panels share the width left after the fixed ones: (500 - 100) / 2 = 200 each. When
// the bar is narrower than the fixed panels, they get 0 rather than a negative width.
TEST(StatusBarPro, AutoSizePanelsShareWhatIsLeft)
{
    TStatusBarPro bar;
    bar.SetSizeGrip(false);
    bar.resize(500, 19);
    bar.show();
    bar.AddPanel()->SetWidth(100);
    bar.AddPanel()->SetAutoSize(true);
    bar.AddPanel()->SetAutoSize(true);
    EXPECT_EQ(bar.Panel(1)->Width(), 200);
    EXPECT_EQ(bar.Panel(2)->Width(), 200);
    bar.resize(50, 19);
    EXPECT_EQ(bar.Panel(1)->Width(), 0);
    EXPECT_EQ(bar.Panel(2)->Width(), 0);
}

// 129 panels give only 128 edges. An index equal to the panel count is out of range and keeps the
// earlier value. Clearing the panels empties the edges and resets the index to 0.
TEST(StatusBarPro, AtMost128PartsAndHintIndexRange)
{
    TStatusBarPro bar;
    bar.resize(900, 19);
    for (int i = 0; i < 129; ++i) bar.AddPanel();
    EXPECT_EQ(bar.Edges().size(), 128u);
    bar.SetAutoHintPanelIndex(5);
    bar.SetAutoHintPanelIndex(129); // the panel count: ignored
    EXPECT_EQ(bar.AutoHintPanelIndex(), 5);
    bar.ClearPanels();
    EXPECT_TRUE(bar.Edges().empty());
    EXPECT_EQ(bar.AutoHintPanelIndex(), 0);
}

// Panel 0 has its own OnClick, so a click at x=50 goes to it. Panel 1 has none, so its click at
// x=150 reaches the bar's OnClick. The last panel under the mouse is kept as an index, and
// clearing the panels sets it to -1.
TEST(StatusBarPro, ClicksGoToThePanelUnderTheMouseAndSurvivePanelsGoing)
{
    TStatusBarPro bar;
    bar.resize(400, 19);
    bar.show();
    int clicks0 = 0, barClicks = 0;
    bar.AddPanel()->SetWidth(100);
    bar.Panel(0)->OnClick = [&](TStatusPanelPro*) { ++clicks0; };
    bar.AddPanel()->SetWidth(100);
    bar.OnClick = [&] { ++barClicks; };
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(50, 9));
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(150, 9));
    EXPECT_EQ(clicks0, 1);
    EXPECT_EQ(barClicks, 1);
    EXPECT_EQ(bar.LastPanelIndex(), 1);
    // The panels go: the remembered one is an index, no longer valid, and a click reaches the bar.
    bar.ClearPanels();
    EXPECT_EQ(bar.LastPanelIndex(), -1);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(150, 9));
    EXPECT_EQ(barClicks, 2);
}

// The panel under the mouse supplies its own popup menu and hint. Elsewhere the bar's menu and
// tool tip are used. Each menu is hidden before the next event, so only one is visible at a time.
TEST(StatusBarPro, ContextMenuAndHintOfThePanelUnderTheMouse)
{
    TStatusBarPro bar;
    bar.resize(400, 19);
    bar.show();
    QMenu own, barMenu;
    own.addAction("own");
    barMenu.addAction("bar");
    bar.AddPanel()->SetWidth(100);
    bar.Panel(0)->PopupMenu = &own;
    bar.Panel(0)->SetHint("Verbindung");
    bar.AddPanel()->SetWidth(100);
    bar.PopupMenu = &barMenu;
    bar.setToolTip("Leiste");
    QContextMenuEvent onPanel(QContextMenuEvent::Mouse, QPoint(50, 9), bar.mapToGlobal(QPoint(50, 9)));
    QApplication::sendEvent(&bar, &onPanel);
    EXPECT_TRUE(own.isVisible());
    EXPECT_FALSE(barMenu.isVisible());
    own.hide();
    QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, QPoint(150, 9), bar.mapToGlobal(QPoint(150, 9)));
    QApplication::sendEvent(&bar, &elsewhere);
    EXPECT_TRUE(barMenu.isVisible());
    EXPECT_FALSE(own.isVisible());
    barMenu.hide();
    // Hints: the panel's own, else the bar's.
    QHelpEvent tipOnPanel(QEvent::ToolTip, QPoint(50, 9), bar.mapToGlobal(QPoint(50, 9)));
    QApplication::sendEvent(&bar, &tipOnPanel);
    EXPECT_EQ(QToolTip::text(), "Verbindung");
    QHelpEvent tipElsewhere(QEvent::ToolTip, QPoint(150, 9), bar.mapToGlobal(QPoint(150, 9)));
    QApplication::sendEvent(&bar, &tipElsewhere);
    EXPECT_EQ(QToolTip::text(), "Leiste");
    QToolTip::hideText();
}

// The 16-pixel image and the text are centred together inside the panel rect shrunk by one pixel.
// Their start is x = left + (width - textW - 16) / 2. The image's middle, at x+8, must be red, and
// two pixels before the block must not be.
TEST(StatusBarPro, CentredImageAndTextAreDrawnAsOneBlock)
{
    TStatusBarPro bar;
    bar.SetSizeGrip(false);
    bar.resize(200, 19);
    QPixmap px(16, 16);
    px.fill(Qt::red);
    bar.SetImages({QIcon(px)});
    TStatusPanelPro* p = bar.AddPanel();
    p->SetWidth(200);
    p->SetAlignment(Qt::AlignHCenter);
    p->SetImageIndex(0);
    p->SetText("Online");
    const QImage img = bar.grab().toImage();
    const int textW = bar.fontMetrics().horizontalAdvance("Online");
    const QRect r = bar.PanelRect(0).adjusted(1, 1, -1, -1);
    const int x = r.left() + (r.width() - textW - 16) / 2;
    EXPECT_EQ(img.pixel(x + 8, 9), qRgb(255, 0, 0));
    EXPECT_NE(img.pixel(x - 2, 9), qRgb(255, 0, 0));
}

// The language owner exposes the panels as a "Panels" collection of the bar found by its object
// name. Reading Text returns the panel's text, and writing it changes the panel.
TEST(StatusBarPro, LocalisationSetsPanelTexts)
{
    QMainWindow w;
    w.setObjectName("TMainForm");
    auto* bar = new TStatusBarPro(&w);
    bar->setObjectName("MainStatusBar");
    bar->AddPanel()->SetText("Offline");
    bar->AddPanel();
    TQtLangOwner owner(&w, "TMainForm");
    ILcComponent* c = owner.FindComponent("MainStatusBar");
    ASSERT_NE(c, nullptr);
    ILcObject* panels = c->GetObjectProp("Panels");
    ASSERT_NE(panels, nullptr);
    ILcCollection* coll = panels->AsCollection();
    ASSERT_NE(coll, nullptr);
    EXPECT_EQ(coll->Count(), 2);
    std::string text;
    ASSERT_TRUE(coll->Item(0)->GetPropText("Text", text));
    EXPECT_EQ(text, "Offline");
    ASSERT_TRUE(coll->Item(1)->SetPropText("Text", "Verbunden"));
    EXPECT_EQ(bar->Panel(1)->Text(), "Verbunden");
}

// Each panel is a static text child of the bar named by what it shows, its hint the description; a panel
// that goes leaves no child that still reads, and one that comes is read at once. The panel under a point
// is the child there.
TEST(StatusBarPro, AssistiveTechnologyReadsThePanels)
{
    TStatusBarPro bar;
    bar.resize(400, 19);
    bar.show();
    for (int w : {60, 100}) bar.AddPanel()->SetWidth(w);
    bar.Panel(0)->SetText("Offline");
    bar.Panel(1)->SetHint("Adresse");
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->role(), QAccessible::StatusBar);
    ASSERT_GE(b->childCount(), 2);
    QAccessibleInterface* first = b->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::StaticText);
    EXPECT_EQ(first->text(QAccessible::Name), "Offline");
    EXPECT_EQ(b->indexOfChild(first), 0);
    EXPECT_EQ(first->parent(), b);
    // The interface obtained earlier reads the new text, so names are taken from the panel when
    // asked.
    bar.Panel(0)->SetText("Online");
    EXPECT_EQ(first->text(QAccessible::Name), "Online");
    EXPECT_EQ(b->child(1)->text(QAccessible::Description), "Adresse");
    const QPoint inSecond = bar.mapToGlobal(bar.PanelRect(1).center());
    // childAt takes global screen coordinates, so the panel rect's centre is mapped to global
    // coordinates first.
    EXPECT_EQ(b->childAt(inSecond.x(), inSecond.y()), b->child(1));

    bar.ClearPanels();
    // After the panels are cleared, the old child interface reports invalid and reads an empty
    // name. A newly added panel is readable at once through child(0).
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(first->text(QAccessible::Name), "");
    bar.AddPanel()->SetText("127.0.0.2");
    EXPECT_EQ(b->child(0)->text(QAccessible::Name), "127.0.0.2");
}

} // namespace
