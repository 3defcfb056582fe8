// Routing arrows: the geometry of all sixteen shapes, pen widths, head sizes, and what is painted.
#include "Arrow.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

struct ShapeCase {
    TArrowType Shape;
    QPoint P0, P1, P2, Apex;
};

// 65 x 65, pen 1, size and width 5: L = T = 7, R = B = 58, S = 5.
const ShapeCase kShapes[] = {
    {atDownRight, {7, 7}, {7, 58}, {58, 58}, {63, 58}},
    {atDownLeft, {58, 7}, {58, 58}, {7, 58}, {2, 58}},
    {atUpRight, {7, 58}, {7, 7}, {58, 7}, {63, 7}},
    {atUpLeft, {58, 58}, {58, 7}, {7, 7}, {2, 7}},
    {atRightDown, {7, 7}, {58, 7}, {58, 58}, {58, 63}},
    {atLeftDown, {58, 7}, {7, 7}, {7, 58}, {7, 63}},
    {atRightUp, {7, 58}, {58, 58}, {58, 7}, {58, 2}},
    {atLeftUp, {58, 58}, {7, 58}, {7, 7}, {7, 2}},
    {atTopLeftBottomRight, {7, 7}, {58, 58}, {58, 58}, {63, 63}},
    {atBottomRightTopLeft, {58, 58}, {7, 7}, {7, 7}, {2, 2}},
    {atTopRightBottomLeft, {58, 7}, {7, 58}, {7, 58}, {2, 63}},
    {atBottomLeftTopRight, {7, 58}, {58, 7}, {58, 7}, {63, 2}},
    {atLeftRight, {7, 7}, {58, 7}, {58, 7}, {63, 7}},
    {atRightLeft, {58, 7}, {7, 7}, {7, 7}, {2, 7}},
    {atUpDown, {7, 7}, {7, 7}, {7, 58}, {7, 63}},
    {atDownUp, {7, 58}, {7, 58}, {7, 7}, {7, 2}},
};

TEST(ArrowGeometry, AllSixteenShapes)
{
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(static_cast<int>(c.Shape));
        const TArrowGeometry g = ComputeArrowGeometry(65, 65, 1, c.Shape, 5, 5);
        EXPECT_EQ(g.Path[0], c.P0);
        EXPECT_EQ(g.Path[1], c.P1);
        EXPECT_EQ(g.Path[2], c.P2);
        EXPECT_EQ(g.Apex, c.Apex);
        // The head's base lies S behind the apex, 2 x HW wide, across the last segment.
        const QPoint mid = (g.K1 + g.K2) / 2;
        const QPoint back = g.Apex - mid;
        if (g.Path[2].x() == g.Apex.x() || g.Path[2].y() == g.Apex.y()) {
            EXPECT_EQ(back.manhattanLength(), 5);
            EXPECT_EQ((g.K1 - g.K2).manhattanLength(), 10);
        }
        // The base lies between end and apex (never beyond the apex).
        EXPECT_LE((mid - g.Path[2]).manhattanLength(), (g.Apex - g.Path[2]).manhattanLength());
    }
}

TEST(ArrowGeometry, DefaultHeadCorners)
{
    const TArrowGeometry g = ComputeArrowGeometry(65, 65, 1, atDownRight, 5, 5);
    EXPECT_EQ(g.K2, QPoint(58, 53));
    EXPECT_EQ(g.K1, QPoint(58, 63));
}

TEST(ArrowGeometry, PenWidthMovesTheEdges)
{
    const TArrowGeometry w0 = ComputeArrowGeometry(65, 65, 0, atDownRight, 5, 5);
    EXPECT_EQ(w0.Path[0], QPoint(7, 7));
    EXPECT_EQ(w0.Path[2], QPoint(58, 58));
    const TArrowGeometry w3 = ComputeArrowGeometry(65, 65, 3, atDownRight, 5, 5);
    EXPECT_EQ(w3.Path[0], QPoint(8, 8));
    EXPECT_EQ(w3.Path[2], QPoint(57, 57));
}

TEST(ArrowGeometry, HeadSizeZeroIsACrossBarAndWidthWidensTheMargin)
{
    // A vertical path ending in a bar across it.
    const TArrowGeometry g = ComputeArrowGeometry(33, 65, 1, atUpDown, 0, 5);
    EXPECT_EQ(g.Apex, g.Path[2]);
    EXPECT_EQ(g.K1, g.Path[2] - QPoint(5, 0));
    EXPECT_EQ(g.K2, g.Path[2] + QPoint(5, 0));
    // Size and width 0: the head collapses onto the end.
    const TArrowGeometry z = ComputeArrowGeometry(17, 193, 1, atUpDown, 0, 0);
    EXPECT_EQ(z.K1, z.Path[2]);
    EXPECT_EQ(z.K2, z.Path[2]);
    EXPECT_EQ(z.Path[0], QPoint(2, 2));
    // Width 9 beyond size 5: margin 11 on all four sides.
    const TArrowGeometry wide = ComputeArrowGeometry(65, 65, 1, atDownRight, 5, 9);
    EXPECT_EQ(wide.Path[0], QPoint(11, 11));
    EXPECT_EQ(wide.Path[2], QPoint(54, 54));
    // The main window's long arrows: 33 x 273, head 15.
    const TArrowGeometry longArrow = ComputeArrowGeometry(33, 273, 1, atUpDown, 15, 5);
    EXPECT_EQ(longArrow.Path[0], QPoint(17, 17));
    EXPECT_EQ(longArrow.Path[2], QPoint(17, 256));
    EXPECT_EQ(longArrow.Apex, QPoint(17, 271));
    EXPECT_EQ(longArrow.K1.y(), 256);
}

TEST(ArrowPaint, PathAndHeadArePainted)
{
    TArrow a;
    a.SetBrushColor(Qt::red);
    QImage img(a.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    a.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(img.pixel(7, 30) | 0xFF000000, black);  // the down stroke
    EXPECT_EQ(img.pixel(30, 58) | 0xFF000000, black); // the right stroke
    EXPECT_EQ(img.pixel(63, 58) | 0xFF000000, black); // the apex
    EXPECT_EQ(img.pixel(59, 56), qRgb(255, 0, 0));    // inside the head: the brush
    EXPECT_EQ(qAlpha(img.pixel(30, 30)), 0);          // elsewhere: transparent
    // Colour changes repaint with the new colour.
    a.SetPenColor(Qt::blue);
    img.fill(Qt::transparent);
    a.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixel(7, 30), qRgb(0, 0, 255));
}

} // namespace
