// The scrolling info panel, the transparent panel and the search for a window of a class under a
// screen point.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "InfoPanel.h"

namespace {

// A font whose line height (height plus leading) is h pixels, or the default font when none is.
QFont FontOfLineHeight(int h)
{
    // Tries pixel sizes 6 to 39 and returns the first whose height plus leading matches. The
    // caller asserts the match, so the default-font fallback shows up as a test failure rather
    // than as wrong numbers.
    for (int px = 6; px < 40; ++px) {
        QFont f;
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        if (fm.height() + fm.leading() == h) return f;
    }
    return QFont();
}

// A panel whose text area is textW x textH (frame: one lowered bevel, 3 pixels more inside).
std::unique_ptr<TInfoPanel> Panel(int textW, int textH)
{
    // Adds 8 pixels in each dimension for the 4-pixel frame on every side, so the text area starts
    // at (4,4).
    auto p = std::make_unique<TInfoPanel>();
    p->resize(textW + 8, textH + 8);
    return p;
}

// Blank and whitespace-only leading lines are skipped, so the first line is index 3. Scrolling
// starts at position 0, where nothing is drawn yet. The scroll end is the text height plus one
// line height for each remaining line: 60 plus 2 line heights here.
TEST(InfoPanel, LeadingEmptyLinesAreSkipped)
{
    auto p = Panel(200, 60);
    p->SetLines({"", "  ", "", "Vierte", "F\u00fcnfte"});
    p->SetActive(true);
    EXPECT_EQ(p->FirstLine(), 3);
    EXPECT_EQ(p->TextRect(), QRect(4, 4, 200, 60));
    EXPECT_EQ(p->FirstDrawnLine(), -1); // position 0: nothing has entered yet
    p->TimerTick();
    EXPECT_EQ(p->ScrollPos(), 1);
    EXPECT_EQ(p->FirstDrawnLine(), 3); // the fourth line enters first
    EXPECT_EQ(p->ScrollEnd(), 60 + 2 * p->LineHeight());
}

// With a 13-pixel line, the scroll end is 60 + 2*13 = 86. After 86 ticks the panel is at the end
// and still active. The 87th tick wraps to 0, and the panel either keeps running when cycled or
// stops together with its timer.
TEST(InfoPanel, ScrollEndThenRestartOrStop)
{
    const QFont f = FontOfLineHeight(13);
    ASSERT_EQ(QFontMetrics(f).height() + QFontMetrics(f).leading(), 13) << "no font of 13 px line height";
    for (bool cycled : {true, false}) {
        auto p = Panel(150, 60);
        p->setFont(f);
        p->SetLines({"eins", "zwei"});
        p->SetCycled(cycled);
        p->SetActive(true);
        EXPECT_EQ(p->LineHeight(), 13);
        EXPECT_EQ(p->ScrollEnd(), 86);
        for (int i = 0; i < 86; ++i) p->TimerTick();
        EXPECT_EQ(p->ScrollPos(), 86);
        EXPECT_TRUE(p->Active());
        p->TimerTick();
        EXPECT_EQ(p->ScrollPos(), 0) << cycled;
        EXPECT_EQ(p->Active(), cycled);
        EXPECT_EQ(p->Timer()->isActive(), cycled);
    }
    // An embossed text takes one more pixel per line.
    auto p = Panel(150, 60);
    p->setFont(f);
    p->SetTextStyle(bvLowered);
    p->SetLines({"eins", "zwei"});
    p->SetActive(true);
    // The lowered text style adds one pixel per line, so the scroll end becomes 60 + 2*14 = 88.
    EXPECT_EQ(p->LineHeight(), 14);
    EXPECT_EQ(p->ScrollEnd(), 60 + 2 * 14);
}

// Horizontally, the scroll end is the widest line's advance plus the 120-pixel text width, so the
// longest line can scroll fully through.
TEST(InfoPanel, HorizontalScrollEndAndGlyphLayout)
{
    auto p = Panel(120, 40);
    p->SetScrollDirection(sdHorizontal);
    p->SetLines({"kurz", "eine deutlich l\u00e4ngere Zeile"});
    p->SetActive(true);
    const int widest = QFontMetrics(p->font()).horizontalAdvance("eine deutlich l\u00e4ngere Zeile");
    EXPECT_EQ(p->ScrollEnd(), widest + 120);

    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    struct {
        TGlyphLayout layout;
        QPoint pos;
        QRect text;
    } cases[] = {
        {glGlyphLeft, QPoint(7, 26), QRect(24, 4, 100, 60)},   // picture 3 in, text from its right + frame
        {glGlyphRight, QPoint(105, 26), QRect(4, 4, 100, 60)},
        {glGlyphTop, QPoint(56, 7), QRect(4, 27, 120, 37)},
        {glGlyphBottom, QPoint(56, 45), QRect(4, 4, 120, 37)},
    };
    for (const auto& c : cases) {
        auto g = Panel(120, 60);
        g->SetGlyph(glyph);
        g->SetGlyphLayout(c.layout);
        EXPECT_EQ(g->GlyphPos(), c.pos) << c.layout;
        EXPECT_EQ(g->TextRect(), c.text) << c.layout;
    }
    // A panel too small for any text has no text area and draws nothing.
    auto tiny = Panel(-2, -2);
    tiny->SetLines({"x"});
    tiny->SetActive(true);
    EXPECT_TRUE(tiny->TextRect().isEmpty());
    tiny->TimerTick();
    EXPECT_EQ(tiny->FirstDrawnLine(), -1);
}

// Any interval below 10 ms, including 0 and negative values, is raised to 10. Setting new lines
// rewinds the scroll to 0 and recomputes the end for one line: 40 plus one line height.
TEST(InfoPanel, IntervalBelowTenIsRaisedAndLinesRestart)
{
    auto p = Panel(100, 40);
    for (int ms : {0, -5, 9}) {
        p->SetInterval(ms);
        EXPECT_EQ(p->Interval(), 10) << ms;
    }
    p->SetInterval(50);
    EXPECT_EQ(p->Timer()->interval(), 50);
    p->SetLines({"a", "b"});
    p->SetActive(true);
    for (int i = 0; i < 5; ++i) p->TimerTick();
    p->SetLines({"c"});
    EXPECT_EQ(p->ScrollPos(), 0);
    EXPECT_EQ(p->ScrollEnd(), 40 + p->LineHeight());
}

// Activating hides the visible children. Deactivating shows again only those that were visible, so
// the label hidden beforehand stays hidden, and the label freed in between is skipped.
// Deactivating also rewinds the scroll and stops the timer.
TEST(InfoPanel, ExactlyTheHiddenChildrenComeBackAndFreedOnesAreSkipped)
{
    auto p = Panel(200, 100);
    auto* shown1 = new QLabel("a", p.get());
    auto* shown2 = new QLabel("b", p.get());
    auto* hidden = new QLabel("c", p.get());
    hidden->hide();
    p->show();
    p->SetLines({"x"});
    p->SetActive(true);
    EXPECT_FALSE(shown1->isVisible());
    EXPECT_FALSE(shown2->isVisible());
    delete shown2; // a child freed while the panel scrolls
    p->SetActive(false);
    EXPECT_TRUE(shown1->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(p->ScrollPos(), 0);
    EXPECT_FALSE(p->Timer()->isActive());
    // A second round remembers afresh.
    p->SetActive(true);
    p->SetActive(false);
    EXPECT_TRUE(shown1->isVisible());
    EXPECT_FALSE(hidden->isVisible());
}

// The text image covers exactly the 100x30 text area. After 25 ticks some pixel in it must differ
// from the blue background, which proves text was drawn. The grab's pixel (2,2) lies in the frame
// area and still shows the panel colour.
TEST(InfoPanel, TextIsDrawnIntoTheImageAndTheOpaquePanelFillsItsColour)
{
    auto p = Panel(100, 30);
    p->SetColor(QColor(0, 0, 255));
    p->SetLines({"WWWWWWWW"});
    p->SetActive(true);
    for (int i = 0; i < 25; ++i) p->TimerTick();
    const QImage& img = p->TextImage();
    ASSERT_EQ(img.size(), QSize(100, 30));
    bool ink = false;
    for (int y = 0; y < img.height() && !ink; ++y)
        for (int x = 0; x < img.width() && !ink; ++x) ink = QColor(img.pixel(x, y)) != QColor(0, 0, 255);
    EXPECT_TRUE(ink);
    const QImage shot = p->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(0, 0, 255));
    // Transparent: the parent's colour shows through where no text is.
    QWidget parent;
    parent.resize(200, 100);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(0, 200, 0));
    parent.setPalette(pal);
    TTransparentPanel t(&parent);
    t.setGeometry(10, 10, 80, 40);
    t.SetColor(QColor(255, 0, 0));
    t.SetTransparent(true);
    t.SetCaption("Hallo");
    const QImage under = parent.grab().toImage();
    // Parent pixel (13,13) is (3,3) inside the transparent panel. It shows the parent's green
    // while transparent and the panel's red once opaque.
    EXPECT_EQ(QColor(under.pixel(13, 13)), QColor(0, 200, 0));
    t.SetTransparent(false);
    EXPECT_EQ(QColor(parent.grab().toImage().pixel(13, 13)), QColor(255, 0, 0));
}

// A window class the search looks for.
class TSearchedWindow : public QWidget {
};

// The search starts at the widget under the point and finds the searched-class window that
// contains it: a click on the label yields the window. Points over another window or off every
// screen yield null, and asking for QLabel returns the label itself.
TEST(InfoPanel, FindControlOfClassAtFindsTheWindowOfAChild)
{
    TSearchedWindow w;
    w.setGeometry(100, 100, 300, 200);
    auto* label = new QLabel("Link", &w);
    label->setGeometry(20, 30, 80, 20);
    QWidget other;
    other.setGeometry(600, 100, 100, 100);
    w.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const QPoint onLabel = label->mapToGlobal(QPoint(5, 5));
    ASSERT_EQ(QApplication::widgetAt(onLabel), label);
    EXPECT_EQ(FindControlOfClassAt<TSearchedWindow>(onLabel), &w);
    EXPECT_EQ(FindControlOfClassAt<TSearchedWindow>(w.mapToGlobal(QPoint(200, 150))), &w);
    EXPECT_EQ(FindControlOfClassAt<TSearchedWindow>(other.mapToGlobal(QPoint(5, 5))), nullptr);
    EXPECT_EQ(FindControlOfClassAt<TSearchedWindow>(QPoint(5000, 5000)), nullptr);
    EXPECT_EQ(FindControlOfClassAt<QLabel>(onLabel), label);
}

} // namespace
