/*
 * Computes an arrow's geometry in one pure function and paints it from TCustomArrow.
 * ComputeArrowGeometry insets a margin from the widget bounds, picks three path points and an apex
 * by shape, then places the two base corners of the head on either side of a point stepped back
 * from the apex along the last segment. TCustomArrow stores pen, brush, shape and head sizes; each
 * setter schedules a repaint, and paintEvent recomputes the geometry from the current size.
 */
#include "Arrow.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {
// Rounds to the nearest integer (ties to even under the default rounding mode), where a plain cast
// would truncate.
int Rnd(double x) { return static_cast<int>(std::nearbyint(x)); }
} // namespace

TArrowGeometry ComputeArrowGeometry(int width, int height, int penWidth, TArrowType shape, int arrowSize,
                                    int arrowWidth)
{
    // Inner size after the pen: width 65 and pen 1 give w1 65; a zero-width pen takes one more
    // pixel off.
    const int h = penWidth / 2;
    int w1 = width - penWidth + 1;
    int h1 = height - penWidth + 1;
    if (penWidth == 0) {
        --w1;
        --h1;
    }
    // The margin keeps the head, which extends past the path end, inside the widget: the defaults
    // 5 and 5 give m 7, so width 65 with pen 1 gives L 7 and R 58.
    const int m = std::max(arrowSize, arrowWidth) + 2;
    const int L = h + m, T = h + m, R = w1 - m + h, B = h1 - m + h;
    const int S = arrowSize;

    TArrowGeometry g;
    auto set = [&](QPoint p0, QPoint p1, QPoint p2, QPoint apex) {
        g.Path = {p0, p1, p2};
        g.Apex = apex;
    };
    // For straight shapes two path points coincide, so the polyline has one segment; the apex
    // continues the last leg by S, e.g. atDownRight at 65 x 65 ends at (58, 58) and points at (63,
    // 58).
    switch (shape) {
    case atDownRight: set({L, T}, {L, B}, {R, B}, {R + S, B}); break;
    case atDownLeft: set({R, T}, {R, B}, {L, B}, {L - S, B}); break;
    case atUpRight: set({L, B}, {L, T}, {R, T}, {R + S, T}); break;
    case atUpLeft: set({R, B}, {R, T}, {L, T}, {L - S, T}); break;
    case atRightDown: set({L, T}, {R, T}, {R, B}, {R, B + S}); break;
    case atLeftDown: set({R, T}, {L, T}, {L, B}, {L, B + S}); break;
    case atRightUp: set({L, B}, {R, B}, {R, T}, {R, T - S}); break;
    case atLeftUp: set({R, B}, {L, B}, {L, T}, {L, T - S}); break;
    case atTopLeftBottomRight: set({L, T}, {R, B}, {R, B}, {R + S, B + S}); break;
    case atBottomRightTopLeft: set({R, B}, {L, T}, {L, T}, {L - S, T - S}); break;
    case atTopRightBottomLeft: set({R, T}, {L, B}, {L, B}, {L - S, B + S}); break;
    case atBottomLeftTopRight: set({L, B}, {R, T}, {R, T}, {R + S, T - S}); break;
    case atLeftRight: set({L, T}, {R, T}, {R, T}, {R + S, T}); break;
    case atRightLeft: set({R, T}, {L, T}, {L, T}, {L - S, T}); break;
    case atUpDown: set({L, T}, {L, T}, {L, B}, {L, B + S}); break;
    case atDownUp: set({L, B}, {L, B}, {L, T}, {L, T - S}); break;
    }

    const QPoint E = g.Path[2];
    const QPoint A = g.Apex;
    const int dx = E.x() - A.x(), dy = E.y() - A.y();
    double t;
    // t is the angle of the last leg; a vertical leg has no slope, so roughly plus or minus pi/2
    // is used.
    if (dx != 0)
        t = std::atan(static_cast<double>(dy) / dx);
    else
        t = dy > 0 ? -1.5707 : 1.5707;
    QPoint q;
    // atan returns only angles between -pi/2 and pi/2, so the side on which the apex lies decides
    // the sign of the step back by S.
    if (A.x() > E.x())
        q = {A.x() - Rnd(std::cos(t) * S), A.y() - Rnd(std::sin(t) * S)};
    else
        q = {A.x() + Rnd(std::cos(t) * S), A.y() + Rnd(std::sin(t) * S)};
    const int HW = arrowWidth;
    // The two base corners lie arrowWidth to either side of q, at right angles to the last leg.
    g.K1 = {q.x() - Rnd(std::sin(t) * HW), q.y() + Rnd(std::cos(t) * HW)};
    g.K2 = {q.x() + Rnd(std::sin(t) * HW), q.y() - Rnd(std::cos(t) * HW)};
    // With a vertical leg q lands beyond the apex (atUpDown: apex y is B+S, q y is B+2S); taking
    // K2's y mirrored about the apex puts both corners at y B, the end of the path.
    if (A.x() == E.x()) {
        const int y = 2 * A.y() - g.K2.y();
        g.K1.setY(y);
        g.K2.setY(y);
    }
    return g;
}

TCustomArrow::TCustomArrow(QWidget* parent) : QWidget(parent), m_pen(Qt::black, 1), m_brush(Qt::white)
{
    // Only the arrow is painted; the translucent background lets whatever lies behind the widget
    // show through.
    resize(65, 65);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TCustomArrow::SetShape(TArrowType value)
{
    // Only the shape setter skips an unchanged value; the other setters always schedule a repaint.
    if (value == m_shape) return;
    m_shape = value;
    update();
}

void TCustomArrow::SetArrowSize(int value)
{
    m_arrowSize = value;
    update();
}

void TCustomArrow::SetArrowWidth(int value)
{
    m_arrowWidth = value;
    update();
}

void TCustomArrow::SetPen(const QPen& value)
{
    m_pen = value;
    update();
}

void TCustomArrow::SetBrush(const QBrush& value)
{
    m_brush = value;
    update();
}

void TCustomArrow::SetPenColor(const QColor& c)
{
    m_pen.setColor(c);
    update();
}

void TCustomArrow::SetBrushColor(const QColor& c)
{
    m_brush.setColor(c);
    update();
}

TArrowGeometry TCustomArrow::Geometry() const
{
    return ComputeArrowGeometry(width(), height(), m_pen.width(), m_shape, m_arrowSize, m_arrowWidth);
}

void TCustomArrow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen = m_pen;
    // A pen of width 0 or 1 draws one pixel wide.
    if (pen.width() <= 1) pen.setWidth(0);
    // Miter joins keep the path's corners sharp instead of rounded or cut.
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(m_brush);
    const TArrowGeometry g = Geometry();
    // Path first, then the last leg to the apex, then the filled head, so the head covers the end
    // of the line.
    p.drawPolyline(g.Path.data(), 3);
    p.drawLine(g.Path[2], g.Apex);
    const QPoint head[3] = {g.K2, g.K1, g.Apex};
    p.drawPolygon(head, 3);
}
