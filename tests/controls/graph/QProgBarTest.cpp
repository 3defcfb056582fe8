// The self-drawn progress bar: colour model, shading, painted end, blocks, hiding and its pixels.
#include "QProgBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>

namespace {

constexpr TColor clLime = 0x00FF00, clRed = 0x0000FF, clWhite = 0xFFFFFF;

// The input page's gauge: 137 x 16, glass cylinder, lime to red.
std::unique_ptr<TQProgressBar> Gauge()
{
    auto b = std::make_unique<TQProgressBar>();
    b->resize(137, 16);
    b->setBarKind(TQBarKind::bkCylinder);
    b->setBarLook(TQBarLook::blGlass);
    b->setBackgroundColor(clWhite);
    b->setStartColor(clLime);
    b->setFinalColor(clRed);
    b->setMaximum(100);
    return b;
}

QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
QRgb Rgb(TRGB8 c) { return qRgb(c.R, c.G, c.B) & 0xFFFFFF; }

} // namespace

TEST(QProgBar, ColourModelOf240Steps)
{
    struct {
        TRGB8 rgb;
        THLS hls;
    } cases[] = {
        {{0, 255, 0}, {80, 120, 240}},   {{0, 60, 116}, {139, 55, 240}}, {{128, 128, 128}, {160, 120, 0}},
        {{255, 0, 0}, {0, 120, 240}},    {{0, 0, 255}, {160, 120, 240}}, {{255, 255, 255}, {160, 240, 0}},
        {{0, 0, 0}, {160, 0, 0}},        {{255, 0, 255}, {200, 120, 240}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RGBToHLS(c.rgb), c.hls) << c.rgb.R << "," << c.rgb.G << "," << c.rgb.B;
        const TRGB8 back = HLSToRGB(c.hls);
        EXPECT_NEAR(back.R, c.rgb.R, 2);
        EXPECT_NEAR(back.G, c.rgb.G, 2);
        EXPECT_NEAR(back.B, c.rgb.B, 2);
    }
}

TEST(QProgBar, GlassCylinderOfLime)
{
    const auto col = TQProgressBar::Shade({0, 255, 0}, 13, TQBarLook::blGlass);
    ASSERT_EQ(col.size(), 13u);
    EXPECT_EQ(col[0], (TRGB8{96, 255, 96}));
    EXPECT_EQ(col[4], (TRGB8{174, 255, 174}));
    EXPECT_EQ(col[9], (TRGB8{53, 255, 53}));
    EXPECT_TRUE(TQProgressBar::Shade({0, 255, 0}, 0, TQBarLook::blGlass).empty());
    EXPECT_TRUE(TQProgressBar::Shade({0, 255, 0}, -3, TQBarLook::blMetal).empty());
    // Metal adds the profile to the colour's own lightness, clamped to 0..240.
    // Black: the profile minus 212 stays below 0 everywhere and is clamped to 0.
    for (const TRGB8& c : TQProgressBar::Shade({0, 0, 0}, 13, TQBarLook::blMetal))
        EXPECT_EQ(c, (TRGB8{0, 0, 0}));
    // White (240): the shading darkens, never passes white.
    const auto white = TQProgressBar::Shade({255, 255, 255}, 13, TQBarLook::blMetal);
    EXPECT_EQ(white[0], (TRGB8{204, 204, 204})); // trunc(164.6) + 240 - 212 = 192
}

TEST(QProgBar, PaintedEndOfTheInputPageGauge)
{
    auto b = Gauge();
    EXPECT_EQ(b->usableLength(), 133);
    EXPECT_EQ(b->thickness(), 13);
    struct {
        int position, end, value;
    } cases[] = {{1, 5, 1}, {50, 66, 50}, {150, 133, 100}, {100, 133, 100}, {0, 0, 0}, {-5, 0, 0}};
    for (const auto& c : cases) {
        b->setPosition(c.position);
        EXPECT_EQ(b->position(), c.position);
        EXPECT_EQ(b->paintedEnd(), c.end) << c.position;
        EXPECT_EQ(b->value(), c.value) << c.position;
    }
    // Maximum 0: a new position changes nothing on screen.
    b->setPosition(50);
    const QImage before = b->grab().toImage();
    b->setMaximum(0);
    b->setPosition(90);
    EXPECT_EQ(b->position(), 90);
    EXPECT_EQ(b->paintedEnd(), 66);
    EXPECT_EQ(b->grab().toImage(), before);

    // Positions far above 21,474,836 do not overflow the percentage.
    b->setMaximum(INT_MAX);
    b->setPosition(INT_MAX / 2);
    EXPECT_NEAR(b->percent(), 50.0, 1e-6);
    EXPECT_EQ(b->paintedEnd(), 66);
    b->setAutoHint(true);
    b->setPosition(INT_MAX);
    EXPECT_EQ(b->paintedEnd(), 133);
    EXPECT_EQ(b->toolTip(), QString::number(INT_MAX));
    b->setShowPosAsPct(true);
    b->setPosition(INT_MAX);
    EXPECT_EQ(b->toolTip(), QStringLiteral("100 %"));
}

TEST(QProgBar, PixelsOfTheGaugeInAGrab)
{
    auto b = Gauge();
    b->setPosition(50);
    const QImage img = b->grab().toImage();
    // Active columns 3 .. 66, rows 3 .. 12 with the column's shading, entry = row.
    for (int x : {3, 30, 66})
        for (int y : {3, 4, 9, 12})
            EXPECT_EQ(At(img, x, y), Rgb(b->columnColor(x, y))) << x << "," << y;
    EXPECT_EQ(Rgb(b->columnColor(0, 4)), qRgb(174, 255, 174) & 0xFFFFFF); // lime at the start
    EXPECT_EQ(At(img, 67, 6), 0xFFFFFFu);                                  // unreached: background
    EXPECT_EQ(At(img, 2, 6), 0xFFFFFFu);
    EXPECT_EQ(At(img, 70, 0), qRgb(0, 60, 116) & 0xFFFFFFu); // the frame in 7617536
    // The gradient runs from lime at column 0 to red at column U, each column shaded.
    EXPECT_EQ(b->columnColor(133, 4), TQProgressBar::Shade({255, 0, 0}, 13, TQBarLook::blGlass)[4]);
    // Inactive part shown in its colour from E + 1.
    b->setShowInactivePos(true);
    b->setBarKind(TQBarKind::bkFlat);
    const QImage img2 = b->grab().toImage();
    EXPECT_EQ(At(img2, 67, 6), 0x808080u);
    EXPECT_EQ(At(img2, 133, 6), 0x808080u);
    EXPECT_EQ(At(img2, 66, 6), Rgb(b->columnColor(66, 6)));
}

TEST(QProgBar, BarColourMakesOneColourAndTwoColoursAGradient)
{
    auto b = Gauge();
    b->setBarKind(TQBarKind::bkFlat);
    EXPECT_EQ(b->columnColor(133, 5), (TRGB8{255, 0, 0}));
    b->setBarColor(clLime);
    for (int r : {0, 66, 133})
        EXPECT_EQ(b->columnColor(r, 5), (TRGB8{0, 255, 0})) << r;
    b->setFinalColor(clRed);
    b->setStartColor(clLime);
    EXPECT_EQ(b->columnColor(0, 5), (TRGB8{0, 255, 0}));
    // Truncated toward the start value: 255 - trunc(255 * 66 / 133), trunc(255 * 66 / 133).
    EXPECT_EQ(b->columnColor(66, 5), (TRGB8{126, 129, 0}));
    EXPECT_EQ(b->columnColor(133, 5), (TRGB8{255, 0, 0}));
}

TEST(QProgBar, BlocksAndFullBlocks)
{
    auto b = Gauge();
    b->setBlockSize(5);
    b->setSpaceSize(2);
    std::vector<int> covered;
    for (int r = 0; r <= 21; ++r)
        if (b->inBlock(r))
            covered.push_back(r);
    EXPECT_EQ(covered, (std::vector<int>{3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21}));
    EXPECT_EQ(b->blockEnd(11), 14);
    EXPECT_TRUE(b->inBlock(133)); // the last block is cut at U
    b->setBlockSize(-6);          // a negative size counts as its absolute value
    EXPECT_EQ(b->blockSize(), 6);
    b->setBlockSize(200); // longer than the bar: ignored
    b->setBlockSize(INT_MIN);
    EXPECT_EQ(b->blockSize(), 6);

    b->setBlockSize(5);
    b->setShowFullBlock(true);
    b->setBarKind(TQBarKind::bkFlat);
    b->setBarColor(clLime);
    b->setPosition(9); // end 12: block 10-14 not reached entirely
    ASSERT_EQ(b->paintedEnd(), 12);
    const QImage img = b->grab().toImage();
    EXPECT_EQ(At(img, 5, 6), 0x00FF00u);
    EXPECT_EQ(At(img, 8, 6), 0xFFFFFFu);  // gap
    EXPECT_EQ(At(img, 11, 6), 0xFFFFFFu); // partial block not painted
}

TEST(QProgBar, HideOnTerminateHidesAfterAPauseWithoutWaiting)
{
    auto b = Gauge();
    b->setHideOnTerminate(true);
    b->show();
    QElapsedTimer t;
    t.start();
    b->setPosition(120);
    EXPECT_LT(t.elapsed(), 50); // no wait inside the setter
    EXPECT_TRUE(b->isVisible());
    QTest::qWait(40);
    EXPECT_TRUE(b->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!b->isVisible(), 2000);
    EXPECT_GE(t.elapsed(), 95);

    // The bar freed before the pause ends: nothing runs on it.
    auto gone = Gauge();
    gone->setHideOnTerminate(true);
    gone->setPosition(100);
    gone.reset();
    QTest::qWait(150);
}

TEST(QProgBar, TablesAreRebuiltOnlyOnTheirChanges)
{
    auto b = Gauge();
    (void)b->columnColor(0, 0);
    const int n = b->tableBuilds();
    b->setPosition(30);
    b->setBackgroundColor(0x123456);
    b->setShapeColor(0);
    b->setShaped(false);
    b->setCaption(QStringLiteral("x"));
    (void)b->grab();
    EXPECT_EQ(b->tableBuilds(), n);
    b->setFinalColor(clLime);
    (void)b->grab();
    EXPECT_EQ(b->tableBuilds(), n + 1);
    b->resize(100, 16);
    (void)b->grab();
    EXPECT_EQ(b->tableBuilds(), n + 2);
    EXPECT_EQ(b->usableLength(), 96);
}

TEST(QProgBar, AutoCaptionIsSetInThePaintWithoutAnotherRepaint)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    auto b = Gauge();
    b->setAutoCaption(true);
    b->setShowPosAsPct(true);
    b->setPosition(25);
    b->installEventFilter(&counter);
    b->show();
    QTRY_VERIFY(counter.paints > 0);
    EXPECT_EQ(b->caption(), QStringLiteral("25%"));
    QTest::qWait(50);
    b->setPosition(26);
    QTest::qWait(50);
    EXPECT_EQ(b->caption(), QStringLiteral("26%"));
    const int before = counter.paints;
    b->update();
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, before + 1); // the caption set in the paint asked for no second one
}

TEST(QProgBar, TinyBarsPaintOnlyWhatFits)
{
    // Below 2B + 1 pixels the minimum end would pass the usable length; thinner than the border the
    // tables are empty and only the frame is painted.
    struct {
        int w, h;
        int end;
    } cases[] = {{6, 16, 2}, {4, 16, 0}, {3, 16, 0}, {0, 16, 0}, {137, 3, 5}, {137, 0, 5}, {1, 1, 0}};
    for (const auto& c : cases) {
        TQProgressBar b;
        b.resize(c.w, c.h);
        b.setBarKind(TQBarKind::bkCylinder);
        b.setShowInactivePos(true);
        b.setPosition(1);
        EXPECT_EQ(b.paintedEnd(), c.end) << c.w << "x" << c.h;
        (void)b.grab();
        b.setOrientationEx(TQBarOrientation::boVertical);
        b.setPosition(100);
        (void)b.grab();
    }
}

TEST(QProgBar, VerticalBarsFillFromTheBottom)
{
    TQProgressBar b;
    b.resize(16, 137);
    b.setOrientationEx(TQBarOrientation::boVertical);
    EXPECT_EQ(b.size(), QSize(16, 137));
    EXPECT_EQ(b.usableLength(), 133);
    b.setPosition(50);
    const QImage img = b.grab().toImage();
    EXPECT_EQ(At(img, 6, 136 - 10), 0x00FF00u);
    EXPECT_EQ(At(img, 6, 136 - 70), 0xFFFFFFu);

    TQProgressBar turned; // 64 x 16 turned upright
    turned.setOrientationEx(TQBarOrientation::boVertical);
    EXPECT_EQ(turned.size(), QSize(16, 64));
}
