// Balloon hints: layout (stems, sides, screen edges), timing, anchors and application hints.
#include "BalloonHint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returns the primary screen's available geometry, so the live balloon test shows its hint at a
// point that lies on the screen.
QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Builds a layout input with the application font, a shown 16x16 icon and a fixed 1280x1024 work
// area that also serves as the virtual desktop, so the layout numbers do not depend on the test
// machine's screen. Callers change single fields, such as position, closeButton or workArea, after
// the call.
TBalloonLayoutInput Input(const QString& header, const QString& text, QPoint tip)
{
    TBalloonLayoutInput in;
    in.header = header;
    in.text = text;
    in.font = QApplication::font();
    in.iconShown = true;
    in.iconSize = QSize(16, 16);
    in.tip = tip;
    in.workArea = QRect(0, 0, 1280, 1024);
    in.virtualDesktop = in.workArea;
    return in;
}

} // namespace

// The stem is 12 pixels square without a header. With the header "Video" it is 19 for one line and
// 21 for each multi-line text listed, whether the break is CR LF, a lone CR, LF or U+2029.
TEST(BalloonHint, StemSizeByHeaderAndLines)
{
    struct {
        const char* header;
        const char* text;
        int stem;
    } cases[] = {
        {"", "one line", 12},
        {"", "two\r\nlines", 12},
        {"Video", "one line", 19},
        {"Video", "two\r\nlines", 21},
        {"Video", "cr\rlf\n", 21},
        {"Video", "para\u2029graph", 21},
    };
    for (const auto& c : cases) {
        const TBalloonLayout l = LayoutBalloon(Input(QString::fromUtf8(c.header), QString::fromUtf8(c.text), {600, 500}));
        EXPECT_EQ(l.stemHeight, c.stem) << c.header << "/" << c.text;
        EXPECT_EQ(l.stemWidth, c.stem);
        // The stem overlaps the body by one pixel. For example, a stem of 12 on a body 80 pixels
        // high gives a window 91 pixels high.
        EXPECT_EQ(l.windowRect.height(), l.body.height() + c.stem - 1);
    }
    // CR LF counts as one break here, so the three breaks give four lines. An empty string still
    // counts as one line.
    EXPECT_EQ(BalloonLineCount(QStringLiteral("a\r\nb\rc\nd")), 4);
    EXPECT_EQ(BalloonLineCount(QString()), 1);
}

// With bpAuto the balloon opens away from the nearest corner. A requested side is kept where there
// is room and flipped only along the axis that runs out. For example, RightDown at y=1000 has no
// room below, so it becomes RightUp, and RightUp at x=1250 has no room to the right, so it becomes
// LeftUp.
TEST(BalloonHint, SideFromTheQuadrantAndTheWorkAreaEdges)
{
    struct {
        QPoint tip;
        TJvBalloonPosition requested, expected;
    } cases[] = {
        {{1250, 1000}, bpAuto, bpLeftUp},   // bottom-right corner
        {{30, 30}, bpAuto, bpRightDown},    // top-left corner
        {{1250, 30}, bpAuto, bpLeftDown},   // top-right corner
        {{30, 1000}, bpAuto, bpRightUp},    // bottom-left corner
        {{640, 512}, bpLeftDown, bpLeftDown}, // room everywhere: as asked
        {{640, 1000}, bpRightDown, bpRightUp},
        {{1250, 512}, bpRightUp, bpLeftUp},
    };
    for (const auto& c : cases) {
        auto in = Input(QStringLiteral("PID"), QStringLiteral("Min 1\r\nMax 2"), c.tip);
        in.position = c.requested;
        const TBalloonLayout l = LayoutBalloon(in);
        EXPECT_EQ(l.position, c.expected) << c.tip.x() << "," << c.tip.y();
        // The stem's tip touches the point (the window lies inside the work area here).
        EXPECT_EQ(l.windowRect.topLeft() + l.stem.point(0), c.tip);
        // Whatever the side, the whole window must fit in the work area.
        EXPECT_TRUE(in.workArea.contains(l.windowRect)) << c.tip.x() << "," << c.tip.y();
    }
}

TEST(BalloonHint, StemSidesAndInnerRectsOfEachPosition)
{
    // Each of the four sides is laid out around the same centred tip with a close button, so only
    // the side changes the geometry.
    for (TJvBalloonPosition p : {bpLeftDown, bpRightDown, bpLeftUp, bpRightUp}) {
        auto in = Input(QStringLiteral("Header"), QStringLiteral("Text"), {640, 512});
        in.position = p;
        in.closeButton = true;
        const TBalloonLayout l = LayoutBalloon(in);
        const bool up = p == bpLeftUp || p == bpRightUp;
        const bool left = p == bpLeftDown || p == bpLeftUp;
        const QPoint tip = l.stem.point(0);
        // The stem tip sits 16 pixels in from the body's far edge. A left-opening balloon has its
        // tip 16 pixels from its right edge, and a right-opening one 16 pixels from its left edge.
        EXPECT_EQ(tip.x(), left ? l.windowRect.width() - 16 : 16);
        EXPECT_EQ(tip.y(), up ? l.windowRect.height() : 0);
        // For a down balloon the stem comes first, so the body starts at stemHeight-1 because of
        // the one-pixel overlap. For an up balloon the body starts at 0 and the stem hangs below
        // it.
        EXPECT_EQ(l.body.y(), up ? 0 : l.stemHeight - 1);
        EXPECT_EQ(l.iconRect.topLeft(), QPoint(12, up ? 12 : 12 + l.stemHeight));
        // The header starts at x=33: the 12-pixel margin, the 16-pixel icon and a 5-pixel gap.
        EXPECT_EQ(l.headerRect.topLeft(), QPoint(12 + 16 + 5, up ? 9 : 9 + l.stemHeight - 1));
        // The text starts one header line plus 3 pixels below the header's top. That header line
        // is measured with a bold copy of the application font.
        EXPECT_EQ(l.textRect.y(), l.headerRect.y() + QFontMetrics([] {
                                                      QFont f = QApplication::font();
                                                      f.setBold(true);
                                                      return f;
                                                  }()).height() + 3);
        // The close button's top-right corner is inset 6 pixels from the body's right and top
        // edges. The right edge is taken as width-1.
        EXPECT_EQ(l.closeRect.topRight(), QPoint(l.body.width() - 6 - 1, up ? 6 : 6 + l.stemHeight));
        EXPECT_TRUE(l.body.contains(l.textRect));
    }
}

// Tips far off screen, with the work area shrunk to 1000x800 inside the unchanged 1280x1024
// desktop. The window must be moved into the desktop, not cut. Its size must match a reference
// laid out at the centre.
TEST(BalloonHint, ShiftedInsideTheVirtualDesktopNeverCut)
{
    auto in = Input(QStringLiteral("Header"), QStringLiteral("A longer text that takes some room"), {-500, -500});
    const TBalloonLayout ref = LayoutBalloon(Input(in.header, in.text, {640, 512}));
    for (QPoint tip : {QPoint(-500, -500), QPoint(5000, 5000), QPoint(1279, -20), QPoint(0, 1023)}) {
        in.tip = tip;
        in.workArea = QRect(100, 100, 1000, 800); // the desktop is larger than the work area
        const TBalloonLayout l = LayoutBalloon(in);
        EXPECT_TRUE(in.virtualDesktop.contains(l.windowRect)) << tip.x() << "," << tip.y();
        EXPECT_EQ(l.windowRect.size(), ref.windowRect.size());
    }
}

// With a 300 ms timeout, showing again at 200 ms closes the first hint, so OnClose fires once, and
// restarts the timer. That is why the hint is still up 400 ms after the first show.
TEST(BalloonHint, ShowReplaceTimerAndCancel)
{
    TBalloonHint hint;
    int closes = 0;
    hint.OnClose = [&](TBalloonHint*) { ++closes; };
    const QPoint p = WorkArea().center();
    hint.ShowAtPoint(nullptr, p, QStringLiteral("PID 0x0100"), QStringLiteral("Min 1\r\nMax 2"), 300);
    ASSERT_TRUE(hint.Shown());
    ASSERT_NE(hint.Window(), nullptr);
    EXPECT_TRUE(hint.Window()->isVisible());
    // The window is a tool-tip window with a non-empty shape mask, and its stem tip lands exactly
    // on the requested point.
    EXPECT_TRUE(hint.Window()->windowFlags() & Qt::ToolTip);
    EXPECT_FALSE(hint.Window()->mask().isEmpty());
    EXPECT_EQ(hint.Window()->geometry().topLeft() + hint.Window()->Layout().stem.point(0), p);
    EXPECT_FALSE(hint.Window()->Layout().closeRect.isNull()); // default options: close button

    QTest::qWait(200);
    hint.ShowAtPoint(nullptr, p, QString(), QStringLiteral("again"), 300); // restarts the timer
    EXPECT_EQ(closes, 1); // the first one was cancelled by the second
    QTest::qWait(200);
    EXPECT_TRUE(hint.Shown());
    // The restarted 300 ms timer must close the hint on its own. The retry allows up to two
    // seconds for event-loop delays.
    QTRY_VERIFY_WITH_TIMEOUT(!hint.Shown(), 2000);
    EXPECT_FALSE(hint.Window()->isVisible());
    EXPECT_EQ(closes, 2);

    // A timeout of 0 starts no timer. The hint stays until cancelled, and a second CancelHint does
    // not call OnClose again.
    hint.ShowAtPoint(nullptr, p, QString(), QStringLiteral("no time"), 0);
    EXPECT_FALSE(hint.TimerActive());
    hint.CancelHint();
    hint.CancelHint(); // only once
    EXPECT_EQ(closes, 3);
}

// PlaySoundHook records file names instead of playing them. The sound file is set and cleared
// again on the shared TGlobalCtrl singleton, and the hook is reset at the end, so the other tests
// see the default state.
TEST(BalloonHint, OptionsCloseButtonAndSound)
{
    std::vector<QString> played;
    TGlobalCtrl::Instance().PlaySoundHook = [&](const QString& f) { played.push_back(f); };
    // The desktop has no sound scheme: no names, nothing plays even when asked.
    EXPECT_TRUE(TGlobalCtrl::Instance().SoundFile(ikWarning).isEmpty());
    TBalloonHint hint;
    hint.Options = boPlaySound | boShowCloseBtn;
    hint.ShowAtPoint(nullptr, {300, 300}, QStringLiteral("H"), QStringLiteral("T"), 0, ikWarning);
    EXPECT_TRUE(played.empty());

    TGlobalCtrl::Instance().SetSoundFile(ikWarning, QStringLiteral("warn.wav"));
    hint.ShowAtPoint(nullptr, {300, 300}, QStringLiteral("H"), QStringLiteral("T"), 0, ikWarning);
    EXPECT_EQ(played, std::vector<QString>{QStringLiteral("warn.wav")});

    // With no options there is neither a sound nor a close button, even though a sound file is now
    // set.
    hint.Options = 0; // empty: no close button, no sound
    hint.ShowAtPoint(nullptr, {300, 300}, QStringLiteral("H"), QStringLiteral("T"), 0, ikWarning);
    EXPECT_EQ(played.size(), 1u);
    EXPECT_TRUE(hint.Window()->Layout().closeRect.isNull());

    // boUseDefaultIcon replaces any requested icon, including ikNone, with DefaultIcon.
    hint.Options = boUseDefaultHeader | boUseDefaultIcon;
    hint.DefaultHeader = QStringLiteral("Default");
    hint.DefaultIcon = ikError;
    hint.ShowAtPoint(nullptr, {300, 300}, QStringLiteral("H"), QStringLiteral("T"), 0, ikWarning);
    EXPECT_EQ(hint.Window()->IconKind(), ikError);
    hint.ShowAtPoint(nullptr, {300, 300}, QStringLiteral("H"), QStringLiteral("T"), 0, ikNone);
    EXPECT_EQ(hint.Window()->IconKind(), ikError);
    hint.Options = 0;
    hint.ShowAtPoint(nullptr, {300, 300}, QString(), QStringLiteral("T"), 0, ikNone);
    EXPECT_EQ(hint.Window()->IconKind(), ikNone);
    hint.ShowAtPoint(nullptr, {300, 300}, QString(), QStringLiteral("T"), 0, ikCustom, -1);
    EXPECT_EQ(hint.Window()->IconKind(), ikNone); // custom without an image: no icon
    TGlobalCtrl::Instance().SetSoundFile(ikWarning, QString());
    TGlobalCtrl::Instance().PlaySoundHook = nullptr;
}

// OnCloseBtnClick decides through canClose. The first click is refused and the hint stays, and the
// second is allowed and closes it. Press and release both land on the close button's centre.
TEST(BalloonHint, CloseButtonAsksAndCancels)
{
    TBalloonHint hint;
    bool allow = false;
    int asked = 0;
    hint.OnCloseBtnClick = [&](TBalloonHint*, bool& canClose) {
        ++asked;
        canClose = allow;
    };
    hint.ShowAtPoint(nullptr, {300, 300}, QStringLiteral("H"), QStringLiteral("T"), 0);
    TJvBalloonWindowEx* w = hint.Window();
    const QPoint c = w->Layout().closeRect.center();
    QTest::mousePress(w, Qt::LeftButton, {}, c);
    QTest::mouseRelease(w, Qt::LeftButton, {}, c);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(hint.Shown());
    allow = true;
    QTest::mousePress(w, Qt::LeftButton, {}, c);
    QTest::mouseRelease(w, Qt::LeftButton, {}, c);
    EXPECT_FALSE(hint.Shown());
}

// The balloon is shown at a point inside the anchor widget, in anchor coordinates.
TEST(BalloonHint, FollowsItsAnchorAndGoesWithIt)
{
    auto* anchor = new QWidget;
    anchor->setGeometry(200, 200, 300, 200);
    anchor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(anchor));
    TBalloonHint hint;
    int closes = 0;
    hint.OnClose = [&](TBalloonHint*) { ++closes; };
    hint.ShowAtPoint(anchor, {150, 100}, QStringLiteral("H"), QStringLiteral("T"), 0);
    ASSERT_TRUE(hint.Window()->isVisible());
    const QPoint before = hint.Window()->pos();
    const QPoint anchorBefore = anchor->mapToGlobal(QPoint());
    // Moving the anchor by (50, 30) must move the balloon by the same global offset, so that the
    // stem keeps pointing at the same anchor spot.
    anchor->move(250, 230);
    QTest::qWait(20);
    EXPECT_EQ(hint.Window()->pos() - before, anchor->mapToGlobal(QPoint()) - anchorBefore);
    // Shrinking the anchor so that the stem tip falls outside cancels the balloon.
    anchor->resize(100, 50);
    QTest::qWait(20);
    EXPECT_FALSE(hint.Shown());
    EXPECT_EQ(closes, 1);

    // Destroying the anchor while the balloon shows closes it; nothing touches the freed anchor.
    hint.ShowAtPoint(anchor, {50, 20}, QStringLiteral("H"), QStringLiteral("T"), 200);
    ASSERT_TRUE(hint.Shown());
    delete anchor;
    EXPECT_FALSE(hint.Shown());
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(hint.Anchor(), nullptr);
    QTest::qWait(300); // the old timer does nothing
    EXPECT_EQ(closes, 2);

    // An anchor inside a window: minimising the window hides the balloon, restoring shows it.
    {
        QWidget win;
        win.setGeometry(100, 100, 400, 300);
        auto* child = new QWidget(&win);
        child->setGeometry(20, 20, 200, 150);
        win.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
        hint.ShowAtPoint(child, {50, 50}, QString(), QStringLiteral("T"), 0);
        ASSERT_TRUE(hint.Window()->isVisible());
        win.setWindowState(Qt::WindowMinimized);
        QTest::qWait(20);
        EXPECT_FALSE(hint.Window()->isVisible());
        win.setWindowState(Qt::WindowNoState);
        QTest::qWait(20);
        EXPECT_TRUE(hint.Window()->isVisible());
        EXPECT_TRUE(hint.Shown());
    }
    // Leaving the block destroys the window and its child anchor, which closes the balloon.
    EXPECT_FALSE(hint.Shown()); // the window went, and the anchor with it
    // A hidden anchor shows nothing.
    QWidget hidden;
    hint.ShowAtPoint(&hidden, {5, 5}, QString(), QStringLiteral("T"), 0);
    EXPECT_FALSE(hint.Window()->isVisible());
    hint.CancelHint();
}

// With the balloon as application hint, a ToolTip help event sent to a widget shows its tool tip
// text in the global hint window. The window uses the default header, so its stem is taller than
// the 12 of a header-less balloon, and it shows the information icon.
TEST(BalloonHint, ApplicationHintsBecomeBalloons)
{
    TBalloonHint hint;
    hint.DefaultHeader = QStringLiteral("Hinweis");
    hint.SetUseBalloonAsApplicationHint(true);
    QWidget w;
    w.setToolTip(QStringLiteral("Ein Tipp"));
    w.setGeometry(100, 100, 200, 100);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QHelpEvent e(QEvent::ToolTip, QPoint(10, 10), w.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&w, &e);
    TJvBalloonWindow* bw = TGlobalCtrl::Instance().ApplicationHintWindow();
    ASSERT_NE(bw, nullptr);
    EXPECT_TRUE(bw->isVisible());
    EXPECT_GT(bw->Layout().stemHeight, 12); // with the default header
    EXPECT_EQ(bw->IconKind(), ikInformation);
    hint.SetUseBalloonAsApplicationHint(false);
    EXPECT_FALSE(bw->isVisible());
}

// With blend and 100 ms, the window reports Animating right after the show and ends fully opaque.
// With atNone it is opaque at once and never animates.
TEST(BalloonHint, AnimationFadesInOrNotAtAll)
{
    TBalloonHint hint;
    hint.Options = boCustomAnimation;
    hint.CustomAnimationStyle = atBlend;
    hint.CustomAnimationTime = 100;
    hint.ShowAtPoint(nullptr, {300, 300}, QString(), QStringLiteral("T"), 0);
    EXPECT_TRUE(hint.Window()->Animating());
    QTRY_VERIFY_WITH_TIMEOUT(!hint.Window()->Animating(), 2000);
    EXPECT_DOUBLE_EQ(hint.Window()->windowOpacity(), 1.0);

    hint.CustomAnimationStyle = atNone;
    hint.ShowAtPoint(nullptr, {300, 300}, QString(), QStringLiteral("T"), 0);
    EXPECT_FALSE(hint.Window()->Animating());
    EXPECT_DOUBLE_EQ(hint.Window()->windowOpacity(), 1.0);
    hint.CancelHint();
}
