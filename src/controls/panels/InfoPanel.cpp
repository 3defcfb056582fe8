/*
 * Scrolls the panel's lines through a text area one pixel per timer tick. PrepareText measures the
 * lines, places the glyph and the text rectangle inside the frame, and sizes the off-screen image
 * and the scroll end. DrawText paints the lines at the current scroll position into that image,
 * and paintEvent copies the glyph and the image onto the panel. SetActive starts and stops the
 * timer and hides or restores the visible children. Setters that change the geometry go through
 * Rebuild, which prepares again and redraws only while the panel is active.
 */
#include "InfoPanel.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// Caps on one line's height in pixels and on the characters of a line that are measured or drawn;
// longer lines are cut after 255 characters.
constexpr int kMaxLineHeight = 255;
constexpr int kMaxLineChars = 255;
constexpr int kMinInterval = 10;

// A line of only whitespace counts as empty: PrepareText skips leading empty lines, and horizontal
// drawing leaves trailing ones out of its vertical centring.
bool EmptyLine(const QString& s) { return s.trimmed().isEmpty(); }

} // namespace

// The timer takes the current interval here but only starts when the panel becomes active.
TInfoPanel::TInfoPanel(QWidget* parent) : TTransparentPanel(parent), m_timer(new QTimer(this))
{
    SetBevelOuter(bvLowered);
    m_timer->setInterval(m_interval);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { TimerTick(); });
}

TInfoPanel::~TInfoPanel() { m_timer->stop(); }

void TInfoPanel::SetLines(const QStringList& lines)
{
    m_lines = lines;
    // While inactive only the lines are stored; SetActive prepares the geometry when the panel is
    // turned on.
    if (m_active) {
        m_scrollPos = 0;
        PrepareText();
        DrawText();
    }
    update();
}

void TInfoPanel::SetActive(bool on)
{
    // Returns early, so a repeated call neither restarts the scroll nor rebuilds the list of
    // hidden children.
    if (on == m_active) return;
    m_active = on;
    m_scrollPos = 0;
    if (on) {
        PrepareText();
        m_timer->start(m_interval);
        // Every visible child goes out of the way of the text and is remembered.
        m_hiddenChildren.clear();
        for (QObject* o : children()) {
            auto* w = dynamic_cast<QWidget*>(o);
            // Top-level windows and children already hidden are skipped, so a child hidden before
            // activation stays hidden afterwards.
            if (!w || w->isWindow() || !w->isVisibleTo(this)) continue;
            m_hiddenChildren.append(QPointer<QWidget>(w));
            w->hide();
        }
        DrawText();
    } else {
        m_timer->stop();
        // Only the children that still exist come back.
        for (const auto& w : m_hiddenChildren)
            if (w) w->show();
        m_hiddenChildren.clear();
    }
    update();
}

void TInfoPanel::SetInterval(int ms)
{
    m_interval = std::max(ms, kMinInterval);
    m_timer->setInterval(m_interval);
}

void TInfoPanel::SetScrollDirection(TScrollDirection d)
{
    m_direction = d;
    Rebuild();
}

void TInfoPanel::SetTextStyle(TBevelCut s)
{
    m_textStyle = s;
    Rebuild();
}

void TInfoPanel::SetGlyph(const QImage& glyph)
{
    m_glyph = glyph;
    Rebuild();
}

void TInfoPanel::SetGlyphLayout(TGlyphLayout l)
{
    m_glyphLayout = l;
    Rebuild();
}

// PrepareText always runs, so TextRect, ScrollEnd and the image follow the new setting; DrawText
// runs only while active, because the image is painted only then.
void TInfoPanel::Rebuild()
{
    PrepareText();
    if (m_active) DrawText();
    update();
}

void TInfoPanel::resizeEvent(QResizeEvent* e)
{
    TTransparentPanel::resizeEvent(e);
    if (m_active) Rebuild();
}

void TInfoPanel::PrepareText()
{
    m_firstLine = 0;
    while (m_firstLine < m_lines.size() && EmptyLine(m_lines[m_firstLine])) ++m_firstLine;
    const QFontMetrics fm(font());
    // Embossed text adds one pixel for its offset copy; for example, height 13, leading 0 and a
    // raised style give 14.
    m_lineHeight = std::min(fm.height() + fm.leading() + (m_textStyle != bvNone ? 1 : 0), kMaxLineHeight);

    const int f = FrameWidth();
    m_paintRect = rect().adjusted(f, f, -f, -f);
    // The text area lies 3 pixels inside the painted area; for example, a 100 x 50 panel with
    // frame width 2 gives paint rect (2,2)-(97,47) and text rect (5,5)-(94,44).
    m_textRect = rect().adjusted(f + 3, f + 3, -(f + 3), -(f + 3));
    m_glyphPos = QPoint();
    if (!m_glyph.isNull()) {
        const int gw = m_glyph.width(), gh = m_glyph.height();
        QRect& t = m_textRect;
        switch (m_glyphLayout) {
        case glGlyphLeft:
            // The glyph sits 3 pixels in from the text area and is centred across it, but never
            // above its top; the text then starts after the glyph plus the frame width, e.g. left
            // 5, glyph width 16, frame 2: glyph x 8, text left 26.
            m_glyphPos = QPoint(t.left() + 3, std::max(t.top(), t.top() + (t.height() - gh) / 2));
            t.setLeft(m_glyphPos.x() + gw + f);
            break;
        case glGlyphRight:
            m_glyphPos = QPoint(t.right() - 3 - gw + 1, std::max(t.top(), t.top() + (t.height() - gh) / 2));
            t.setRight(m_glyphPos.x() - f - 1);
            break;
        case glGlyphTop:
            m_glyphPos = QPoint(std::max(t.left(), t.left() + (t.width() - gw) / 2), t.top() + 3);
            t.setTop(m_glyphPos.y() + gh + f + 3);
            break;
        case glGlyphBottom:
            m_glyphPos = QPoint(std::max(t.left(), t.left() + (t.width() - gw) / 2), t.bottom() - 3 - gh + 1);
            t.setBottom(m_glyphPos.y() - f - 3 - 1);
            break;
        }
    }
    // When the glyph leaves no room, both rectangles become empty, the image below is null and
    // DrawText draws nothing.
    if (m_textRect.width() <= 0 || m_textRect.height() <= 0) {
        m_textRect = QRect();
        m_paintRect = QRect();
    }

    m_widestLine = 0;
    for (const QString& line : m_lines) m_widestLine = std::max(m_widestLine, fm.horizontalAdvance(line.left(kMaxLineChars)));
    // Vertically, the first line rises from below the area until the last one has passed its top;
    // e.g. height 40, 5 lines, line height 14 give 110 ticks. Horizontally, the widest line
    // travels its own width plus the area's width.
    if (m_direction == sdVertical)
        m_scrollEnd = m_textRect.height() + static_cast<int>(m_lines.size() - m_firstLine) * m_lineHeight;
    else
        m_scrollEnd = m_widestLine + m_textRect.width();
    m_textImage = m_textRect.isEmpty() ? QImage() : QImage(m_textRect.size(), QImage::Format_ARGB32_Premultiplied);
}

void TInfoPanel::TimerTick()
{
    // At the end, a panel that is not cycled stops through SetActive (which also restores the
    // children) and skips drawing.
    if (m_scrollPos < m_scrollEnd) {
        ++m_scrollPos;
    } else if (m_cycled) {
        m_scrollPos = 0;
    } else {
        SetActive(false);
        return;
    }
    DrawText();
    update(m_textRect);
}

void TInfoPanel::DrawText()
{
    // Reset first, so FirstDrawnLine reports -1 when nothing is drawn.
    m_firstDrawn = -1;
    if (m_lines.isEmpty() || m_textImage.isNull()) return;
    if (Transparent()) m_textImage.fill(Qt::transparent);
    else m_textImage.fill(Color());
    QPainter p(&m_textImage);
    p.setFont(font());
    const int w = m_textImage.width(), h = m_textImage.height();
    const int flags = Qt::TextSingleLine | Qt::TextDontClip | Qt::TextExpandTabs |
                      int(Alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    QRect r;
    if (m_direction == sdVertical) {
        // Vertically, the first line starts at the image's bottom edge and rises one pixel per
        // step; at scroll position h it reaches the top.
        r = QRect(0, h - m_scrollPos, w, m_lineHeight);
    } else {
        int last = static_cast<int>(m_lines.size()) - 1;
        while (last >= m_firstLine && EmptyLine(m_lines[last])) --last;
        const int block = std::max(0, last - m_firstLine + 1) * m_lineHeight;
        // The block from the first to the last non-empty line is centred vertically, or starts at
        // the top when taller; e.g. h 40 and 2 lines of 14 give top 6.
        const int top = block < h ? (h - block) / 2 : 0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Left-to-right text enters at the right edge and moves left; right-to-left text starts
        // just left of the image and moves right.
        const int left = rtl ? m_scrollPos - m_widestLine : w - m_scrollPos;
        r = QRect(left, top, m_widestLine, m_lineHeight);
    }
    const QColor light = palette().color(QPalette::Light);
    const QColor text = palette().color(QPalette::WindowText);
    // The lines, then one blank line.
    for (int i = m_firstLine; i <= m_lines.size(); ++i) {
        // Lines below the image end the loop; lines wholly above its top are skipped but still
        // advance the rectangle.
        if (r.top() >= h) break;
        if (r.bottom() >= 0) {
            if (m_firstDrawn < 0) m_firstDrawn = i;
            const QString line = i < m_lines.size() ? m_lines[i].left(kMaxLineChars) : QString();
            // Embossing draws a light copy one pixel down-right (lowered) or up-left (raised)
            // under the text.
            if (m_textStyle == bvLowered || m_textStyle == bvRaised) {
                p.setPen(light);
                p.drawText(r.translated(m_textStyle == bvLowered ? QPoint(1, 1) : QPoint(-1, -1)), flags, line);
            }
            p.setPen(text);
            p.drawText(r, flags, line);
        }
        r.translate(0, m_lineHeight);
    }
}

void TInfoPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!Transparent()) p.fillRect(rect(), Color());
    PaintFrame(p);
    if (m_active && !m_glyph.isNull()) {
        // The picture's transparent colour (its bottom-left pixel) is left out.
        QImage g = m_glyph.convertToFormat(QImage::Format_ARGB32);
        // The key colour is removed from a converted copy on each paint, so m_glyph itself keeps
        // that colour.
        const QRgb key = g.pixel(0, g.height() - 1);
        for (int y = 0; y < g.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(g.scanLine(y));
            for (int x = 0; x < g.width(); ++x)
                if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
        }
        p.drawImage(m_glyphPos, g);
    }
    if (m_active && !m_textImage.isNull()) p.drawImage(m_textRect.topLeft(), m_textImage);
}

QWidget* FindControlOfClassAt(const QPoint& screenPoint, const std::function<bool(QWidget*)>& isOfClass)
{
    QWidget* w = QApplication::widgetAt(screenPoint);
    if (!w) return nullptr;
    // The point is tested against a widget's own screen rectangle.
    auto inside = [&](QWidget* c) { return QRect(c->mapToGlobal(QPoint(0, 0)), c->size()).contains(screenPoint); };
    if (isOfClass(w)) return inside(w) ? w : nullptr;
    for (QWidget* c = w; c; c = c->parentWidget()) {
        QWidget* parent = c->parentWidget();
        // For a matching parent, the point is tested against the child just below it, and a failed
        // test returns nullptr rather than searching further up.
        if (parent && isOfClass(parent)) return inside(c) ? parent : nullptr;
    }
    return nullptr;
}
