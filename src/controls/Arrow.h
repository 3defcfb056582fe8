#pragma once
// The routing arrow: a light-weight control that draws one arrow inside its bounds - a path of up to
// three points along its edges or diagonal with a filled triangular head at the end. The geometry comes
// from one pure function that painting and tests share.
#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QWidget>

#include <array>

enum TArrowType : int {
    atDownRight,
    atDownLeft,
    atUpRight,
    atUpLeft,
    atRightDown,
    atLeftDown,
    atRightUp,
    atLeftUp,
    atTopLeftBottomRight,
    atBottomRightTopLeft,
    atTopRightBottomLeft,
    atBottomLeftTopRight,
    atLeftRight,
    atRightLeft,
    atUpDown,
    atDownUp
};

struct TArrowGeometry {
    std::array<QPoint, 3> Path; // P0, P1, P2 (two coincide for straight shapes)
    QPoint Apex;
    QPoint K1, K2; // the head's base corners
};

// Geometry of an arrow of the given size, pen width, shape, head length (arrowSize) and head half-width.
TArrowGeometry ComputeArrowGeometry(int width, int height, int penWidth, TArrowType shape, int arrowSize,
                                    int arrowWidth);

class TCustomArrow : public QWidget {
public:
    explicit TCustomArrow(QWidget* parent = nullptr);

    const QPen& Pen() const { return m_pen; }
    const QBrush& Brush() const { return m_brush; }
    TArrowType Shape() const { return m_shape; }
    int ArrowSize() const { return m_arrowSize; }
    int ArrowWidth() const { return m_arrowWidth; }

    void SetShape(TArrowType value);
    void SetArrowSize(int value);
    void SetArrowWidth(int value);
    void SetPen(const QPen& value);
    void SetBrush(const QBrush& value);
    void SetPenColor(const QColor& c);
    void SetBrushColor(const QColor& c);

    TArrowGeometry Geometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPen m_pen;
    QBrush m_brush;
    TArrowType m_shape = atDownRight;
    int m_arrowSize = 5;
    int m_arrowWidth = 5;
};

// The arrow as the window layouts place it.
class TArrow : public TCustomArrow {
public:
    using TCustomArrow::TCustomArrow;
};
