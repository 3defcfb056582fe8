/*
 * Paints a panel that optionally fills its background with Color, then draws an outer bevel, a
 * border ring in Color, an inner bevel and a word-wrapped caption inside that frame. Each setter
 * stores its value and calls update(), so the next paintEvent redraws, and FrameWidth gives the
 * inset that bounds the caption area.
 */
#include "TransparentPanel.h"

#include <QPainter>
#include <QPalette>

TTransparentPanel::TTransparentPanel(QWidget* parent) : QFrame(parent), m_color(palette().color(QPalette::Window))
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
}

void TTransparentPanel::SetTransparent(bool on)
{
    if (on == m_transparent) return;
    m_transparent = on;
    update();
}

void TTransparentPanel::SetBevelOuter(TBevelCut b)
{
    m_bevelOuter = b;
    update();
}

void TTransparentPanel::SetBevelInner(TBevelCut b)
{
    m_bevelInner = b;
    update();
}

void TTransparentPanel::SetBevelWidth(int w)
{
    // A bevel is at least 1 pixel wide, so a bevel that is present always adds to FrameWidth.
    m_bevelWidth = std::max(1, w);
    update();
}

void TTransparentPanel::SetBorderWidth(int w)
{
    m_borderWidth = std::max(0, w);
    update();
}

void TTransparentPanel::SetColor(const QColor& c)
{
    m_color = c;
    update();
}

void TTransparentPanel::SetCaption(const QString& text)
{
    m_caption = text;
    update();
}

void TTransparentPanel::SetAlignment(Qt::Alignment a)
{
    m_alignment = a;
    update();
}

int TTransparentPanel::FrameWidth() const
{
    // For example, border 2 with a raised outer bevel, a lowered inner bevel and bevel width 1
    // gives 2 + 1 + 1 = 4.
    return m_borderWidth + (m_bevelOuter != bvNone ? m_bevelWidth : 0) + (m_bevelInner != bvNone ? m_bevelWidth : 0);
}

namespace {

// One bevel of width w inside r: top-left in one colour, bottom-right in the other; r shrinks by w.
void Bevel(QPainter& p, QRect& r, TBevelCut cut, int w, const QPalette& pal)
{
    if (cut == bvNone) return;
    QColor tl = pal.color(QPalette::Light), br = pal.color(QPalette::Dark);
    // Lowered puts the dark colour top-left; bvSpace draws both sides in the Window colour.
    if (cut == bvLowered) std::swap(tl, br);
    if (cut == bvSpace) tl = br = pal.color(QPalette::Window);
    for (int i = 0; i < w; ++i) {
        p.setPen(tl);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(br);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        // Each pass shrinks r by one pixel per side, so the next step starts w pixels further in.
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

void TTransparentPanel::PaintFrame(QPainter& p)
{
    QRect r = rect();
    Bevel(p, r, m_bevelOuter, m_bevelWidth, palette());
    if (m_borderWidth > 0 && !r.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        const QRect inner = r.adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
        // Only the ring between r and inner is filled, so a transparent panel's interior stays
        // unpainted.
        QRegion ring = QRegion(r).subtracted(QRegion(inner));
        for (const QRect& part : ring) p.drawRect(part);
        p.setBrush(Qt::NoBrush);
        r = inner;
    }
    Bevel(p, r, m_bevelInner, m_bevelWidth, palette());
}

void TTransparentPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_transparent) p.fillRect(rect(), m_color);
    PaintFrame(p);
    if (!DrawsCaption() || m_caption.isEmpty()) return;
    const int f = FrameWidth();
    const QRect area = rect().adjusted(f, f, -f, -f);
    const int flags = Qt::TextWordWrap | Qt::TextExpandTabs;
    const QRect need = p.fontMetrics().boundingRect(area, flags | int(m_alignment & Qt::AlignHorizontal_Mask), m_caption);
    // The caption is centred vertically on the whole widget. Horizontally, width 100, text width
    // 40 and f 2 give left 30 when centred, 2 for AlignLeft and 58 for AlignRight.
    const int top = (height() - need.height()) / 2;
    int left = (width() - need.width()) / 2;
    if (m_alignment & Qt::AlignLeft) left = area.left();
    else if (m_alignment & Qt::AlignRight) left = width() - need.width() - f;
    p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(QRect(left, top, need.width(), need.height()), flags | int(m_alignment & Qt::AlignHorizontal_Mask),
               m_caption);
}
