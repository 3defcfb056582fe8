/*
 * Draws a progress bar pixel by pixel from precomputed colour tables, with integer HLS conversion
 * on a 0..240 scale supplying the cylinder shading. Geometry changes go through UpdateGeometry,
 * which derives the usable length and thickness, rebuilds the block map and invalidates the
 * tables. Colour and look setters only clear m_tablesValid, and paintEvent or the colour accessors
 * rebuild the tables when they are next needed. ApplyPosition maps the position onto the painted
 * end m_end, and paintEvent walks positions up to that end, taking each one's active column or the
 * inactive column.
 */
#include "QProgBar.h"

#include "DelphiFormat.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

// Converts with integer rounding to hue, lightness and saturation on a 0..240 scale; a grey (all
// channels equal) gets S 0 and H 160. E.g. pure red (255,0,0): L = 61455/510 = 120, S = 61327/255
// = 240, rd 0, gd and bd 40, so H = bd - gd = 0.
THLS RGBToHLS(TRGB8 c)
{
    const int mx = std::max({c.R, c.G, c.B});
    const int mn = std::min({c.R, c.G, c.B});
    THLS r;
    r.L = ((mx + mn) * 240 + 255) / 510;
    if (mx == mn) {
        r.S = 0;
        r.H = 160;
        return r;
    }
    if (r.L <= 120)
        r.S = ((mx - mn) * 240 + (mx + mn) / 2) / (mx + mn);
    else
        r.S = ((mx - mn) * 240 + (510 - mx - mn) / 2) / (510 - mx - mn);
    const int d = mx - mn;
    const int rd = ((mx - c.R) * 40 + d / 2) / d;
    const int gd = ((mx - c.G) * 40 + d / 2) / d;
    const int bd = ((mx - c.B) * 40 + d / 2) / d;
    if (c.R == mx)
        r.H = bd - gd;
    else if (c.G == mx)
        r.H = 80 + rd - bd;
    else
        r.H = 160 + gd - rd;
    // The hue wraps into 0..240, where red-dominant colours sit near 0, green near 80 and blue
    // near 160.
    if (r.H < 0)
        r.H += 240;
    if (r.H > 240)
        r.H -= 240;
    return r;
}

// Maps a hue, wrapped once into 0..240, to a channel level between m1 and m2: a ramp up over
// 0..40, m2 up to 120, a ramp down to 160, then m1.
static int HueToRGB(int m1, int m2, int h)
{
    if (h < 0)
        h += 240;
    if (h > 240)
        h -= 240;
    if (h < 40)
        return m1 + ((m2 - m1) * h + 20) / 40;
    if (h < 120)
        return m2;
    if (h < 160)
        return m1 + ((m2 - m1) * (160 - h) + 20) / 40;
    return m1;
}

// Inverts RGBToHLS on the same scale; red and blue take the hue shifted by +80 and -80, and each
// level is rescaled to 0..255. E.g. H 0, L 120, S 240: m2 = 240 and m1 = 0, so red reads h 80
// (240, hence 255), green h 0 (0) and blue h 160 (m1, 0), giving (255,0,0).
TRGB8 HLSToRGB(THLS c)
{
    if (c.S == 0) {
        const int v = c.L * 255 / 240;
        return {v, v, v};
    }
    const int m2 = c.L <= 120 ? (c.L * (240 + c.S) + 120) / 240 : c.L + c.S - (c.L * c.S + 120) / 240;
    const int m1 = 2 * c.L - m2;
    return {(HueToRGB(m1, m2, c.H + 80) * 255 + 120) / 240, (HueToRGB(m1, m2, c.H) * 255 + 120) / 240,
            (HueToRGB(m1, m2, c.H - 80) * 255 + 120) / 240};
}

// Red is taken from the lowest byte and blue from bits 16..23.
static TRGB8 RGB8(TColor c)
{
    return {static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF)};
}

// Builds t shades across the bar's thickness from a fifth-degree polynomial in x = i/t. Glass
// looks use the rounded polynomial as the lightness outright; other looks shift the colour's own
// lightness by the polynomial minus 212, clamped to 0..240. At i 0 the polynomial is 164.6, so a
// non-glass shade starts 48 below the colour's lightness.
std::vector<TRGB8> TQProgressBar::Shade(TRGB8 color, int t, TQBarLook look)
{
    std::vector<TRGB8> out;
    if (t <= 0)
        return out;
    out.reserve(static_cast<size_t>(t));
    const THLS base = RGBToHLS(color);
    for (int i = 0; i < t; ++i) {
        const double x = static_cast<double>(i) / t;
        const double p = -4342.9 * std::pow(x, 5) + 10543 * std::pow(x, 4) - 8216 * std::pow(x, 3) +
                         2018.1 * x * x + 11.096 * x + 164.6;
        THLS h = base;
        if (look == TQBarLook::blGlass)
            h.L = static_cast<int>(DRound(p));
        else
            h.L = std::clamp(static_cast<int>(std::trunc(p)) + base.L - 212, 0, 240);
        out.push_back(HLSToRGB(h));
    }
    return out;
}

// The text and focus of the base bar are switched off because paintEvent draws everything itself;
// the resize and UpdateGeometry fill the geometry fields before any table is built.
TQProgressBar::TQProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    QProgressBar::setRange(0, m_maximum);
    resize(64, 16);
    UpdateGeometry();
}

TQProgressBar::~TQProgressBar() = default;

int TQProgressBar::Length() const
{
    return m_orientation == TQBarOrientation::boHorizontal ? width() : height();
}

// E.g. a horizontal 64x16 bar with margin 2 gets border 4, usable length 60 and thickness 13. The
// size is recorded so resizeEvent skips redundant rebuilds. Blocks, tables and the end position
// are all redone here because each depends on m_usable.
void TQProgressBar::UpdateGeometry()
{
    const int thick = m_orientation == TQBarOrientation::boHorizontal ? height() : width();
    m_geomSize = size();
    m_border = 2 * m_margin;
    m_usable = Length() - m_border;
    m_thickness = thick - m_border + 1;
    BuildBlocks();
    InvalidateTables();
    ApplyPosition();
}

void TQProgressBar::setOrientationEx(TQBarOrientation value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    const bool horizontal = value == TQBarOrientation::boHorizontal;
    QProgressBar::setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
    // A bar that would be shorter along its length than across is turned.
    if ((horizontal && width() < height()) || (!horizontal && height() < width()))
        resize(height(), width());
    const int thick = horizontal ? height() : width();
    m_margin = thick > 9 ? 2 : 1;
    UpdateGeometry();
}

void TQProgressBar::resizeEvent(QResizeEvent* event)
{
    QProgressBar::resizeEvent(event);
    if (size() != m_geomSize)
        UpdateGeometry();
}

void TQProgressBar::InvalidateTables()
{
    m_tablesValid = false;
    update();
}

// Holds m_usable + 1 columns of t colours each. The colour runs linearly from the start colour at
// position 0 to the final colour at m_usable, in 64-bit arithmetic so the product cannot overflow.
// Cylinder bars shade each column and other kinds fill it flat. E.g. red to blue over 60
// positions: at 30 the red channel is 255 + (-255 * 30 / 60) = 255 - 127 = 128.
void TQProgressBar::BuildTables() const
{
    // Tables never go below zero size: a bar too short or too thin paints only its frame.
    const int cols = std::max(m_usable + 1, 0);
    const int t = std::max(m_thickness, 0);
    m_columns.assign(static_cast<size_t>(cols) * static_cast<size_t>(t), TRGB8{});
    const TRGB8 s = RGB8(m_startColor), f = RGB8(m_finalColor);
    const bool single = m_startColor == m_finalColor;
    for (int r = 0; r < cols && t > 0; ++r) {
        TRGB8 c;
        if (single || r <= 0)
            c = s;
        else if (r >= m_usable)
            c = f;
        else {
            auto ch = [&](int a, int b) { return a + static_cast<int>(static_cast<int64_t>(b - a) * r / m_usable); };
            c = {ch(s.R, f.R), ch(s.G, f.G), ch(s.B, f.B)};
        }
        TRGB8* col = &m_columns[static_cast<size_t>(r) * static_cast<size_t>(t)];
        if (m_kind == TQBarKind::bkCylinder) {
            const auto shade = Shade(c, t, m_look);
            std::copy(shade.begin(), shade.end(), col);
        } else {
            std::fill(col, col + t, c);
        }
    }
    const TRGB8 ic = RGB8(m_inactivePosColor);
    // The inactive column is shaded only for cylinder bars thicker than one pixel. With inversion
    // each shade's lightness is mirrored to 240 - L, so its light middle becomes dark.
    if (m_kind == TQBarKind::bkCylinder && t > 1) {
        m_inactive = Shade(ic, t, m_look);
        if (m_invertInactPos)
            for (TRGB8& e : m_inactive) {
                THLS h = RGBToHLS(e);
                h.L = 240 - h.L;
                e = HLSToRGB(h);
            }
    } else {
        m_inactive.assign(static_cast<size_t>(t), ic);
    }
    m_tablesValid = true;
    ++m_tableBuilds;
}

// Marks which positions belong to a block and, for each, the last position of that block. Blocks
// start at 3 and alternate m_blockSize filled positions with m_spaceSize gaps, the last block cut
// at m_usable. E.g. block 4, space 2, usable 14 gives blocks 3..6 and 9..12. If either size is 0,
// nothing is marked and painting ignores blocks.
void TQProgressBar::BuildBlocks()
{
    const int cols = std::max(m_usable + 1, 0);
    m_inBlock.assign(static_cast<size_t>(cols), 0);
    m_blockEnd.assign(static_cast<size_t>(cols), 0);
    if (m_blockSize <= 0 || m_spaceSize <= 0)
        return;
    // Positions count along the bar from its start (the left, or the bottom of a vertical bar).
    for (int start = 3; start <= m_usable;) {
        const int last = std::min(start + m_blockSize - 1, m_usable);
        for (int r = start; r <= last; ++r) {
            m_inBlock[static_cast<size_t>(r)] = 1;
            m_blockEnd[static_cast<size_t>(r)] = last;
        }
        start = last + m_spaceSize + 1;
    }
}

// Builds the tables on demand; a position or entry outside them yields a zero colour instead of a
// read past m_columns.
TRGB8 TQProgressBar::columnColor(int r, int i) const
{
    Sync();
    if (!m_tablesValid)
        BuildTables();
    const int t = std::max(m_thickness, 0);
    if (r < 0 || r > m_usable || i < 0 || i >= t)
        return {};
    return m_columns[static_cast<size_t>(r) * static_cast<size_t>(t) + static_cast<size_t>(i)];
}

TRGB8 TQProgressBar::inactiveColor(int i) const
{
    Sync();
    if (!m_tablesValid)
        BuildTables();
    return i >= 0 && i < static_cast<int>(m_inactive.size()) ? m_inactive[static_cast<size_t>(i)] : TRGB8{};
}

bool TQProgressBar::inBlock(int r) const
{
    Sync();
    return r >= 0 && r < static_cast<int>(m_inBlock.size()) && m_inBlock[static_cast<size_t>(r)];
}

int TQProgressBar::blockEnd(int r) const
{
    // -1 for a position outside every block.
    return inBlock(r) ? m_blockEnd[static_cast<size_t>(r)] : -1;
}

void TQProgressBar::setBarKind(TQBarKind value) { m_kind = value; InvalidateTables(); }
void TQProgressBar::setBarLook(TQBarLook value) { m_look = value; InvalidateTables(); }
void TQProgressBar::setRoundCorner(bool value) { m_roundCorner = value; update(); }
void TQProgressBar::setBackgroundColor(TColor value) { m_backgroundColor = value; update(); }
void TQProgressBar::setShaped(bool value) { m_shaped = value; update(); }
void TQProgressBar::setShapeColor(TColor value) { m_shapeColor = value; update(); }
void TQProgressBar::setShowInactivePos(bool value) { m_showInactivePos = value; InvalidateTables(); }
void TQProgressBar::setInactivePosColor(TColor value) { m_inactivePosColor = value; InvalidateTables(); }
void TQProgressBar::setInvertInactPos(bool value) { m_invertInactPos = value; InvalidateTables(); }
void TQProgressBar::setShowFullBlock(bool value) { m_showFullBlock = value; InvalidateTables(); }

void TQProgressBar::setBarColor(TColor value)
{
    m_startColor = value;
    m_finalColor = value;
    InvalidateTables();
}

void TQProgressBar::setStartColor(TColor value)
{
    m_startColor = value;
    InvalidateTables();
}

void TQProgressBar::setFinalColor(TColor value)
{
    m_finalColor = value;
    InvalidateTables();
}

// Takes the magnitude of the value, with INT_MIN (which has no positive counterpart) becoming
// INT_MAX. A size longer than the usable length is refused and the old one is kept.
void TQProgressBar::setBlockSize(int value)
{
    Sync();
    value = value == INT_MIN ? INT_MAX : std::abs(value);
    if (value > Length() - m_border)
        return;
    m_blockSize = value;
    BuildBlocks();
    InvalidateTables();
}

void TQProgressBar::setSpaceSize(int value)
{
    Sync();
    value = value == INT_MIN ? INT_MAX : std::abs(value);
    if (value > Length() - m_border)
        return;
    m_spaceSize = value;
    BuildBlocks();
    InvalidateTables();
}

// A negative maximum becomes 0, and with a maximum of 0 ApplyPosition leaves m_end and the
// percentage as they were.
void TQProgressBar::setMaximum(int value)
{
    m_maximum = std::max(value, 0);
    QProgressBar::setRange(0, m_maximum);
    ApplyPosition();
}

// The percentage keeps up to 15 significant digits with a comma separator; e.g. 1 of 3 gives
// "33,3333333333333" and then the suffix.
QString TQProgressBar::PositionText(const char* pctSuffix) const
{
    if (m_showPosAsPct)
        return QString::number(m_percent, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')) +
               QLatin1String(pctSuffix);
    return QString::number(m_position);
}

void TQProgressBar::setPosition(int value)
{
    Sync();
    m_position = value;
    ApplyPosition();
    if (m_maximum == 0)
        return;
    // The min test holds for any value at or above the maximum.
    if (m_hideOnTerminate && std::min(value, m_maximum) == m_maximum) {
        // Hidden after a pause without waiting here; the timer dies with the bar.
        QTimer::singleShot(100, this, [this] { hide(); });
    }
}

void TQProgressBar::ApplyPosition()
{
    if (m_maximum == 0)
        return;
    const int v = m_position;
    if (v > 0) {
        // Widened to 64 bits so clamped * 100 cannot overflow for a large maximum.
        const int64_t clamped = std::min(v, m_maximum);
        m_percent = static_cast<double>(clamped * 100) / m_maximum;
        const double d = m_usable * m_percent / 100.0;
        int e;
        if (d > 0 && d < m_border + 1)
            e = m_border + 1;
        else if (d <= m_usable)
            e = static_cast<int>(DRound(d));
        else
            e = m_usable;
        // A bar shorter than its minimum painted length ends at its usable length.
        m_end = std::clamp(e, 0, std::max(m_usable, 0));
        if (m_autoHint)
            setToolTip(m_showPosAsPct ? PositionText(" %") : QString::number(m_position));
        QProgressBar::setValue(static_cast<int>(clamped));
    } else {
        m_end = 0;
        m_percent = 0;
        QProgressBar::setValue(0);
    }
    update();
}

void TQProgressBar::setCaption(const QString& value)
{
    m_caption = value;
    PlaceCaption();
    update();
}

void TQProgressBar::setCaptionAlign(Qt::Alignment value)
{
    m_captionAlign = value;
    PlaceCaption();
    update();
}

// The caption is centred vertically. Horizontally it is centred, right-aligned one pixel in, or
// placed at 0 otherwise; paintEvent adds the ascent, since this y is the text's top.
void TQProgressBar::PlaceCaption()
{
    m_hasCaption = !m_caption.isEmpty();
    if (!m_hasCaption)
        return;
    const QFontMetrics fm = fontMetrics();
    const int tw = fm.horizontalAdvance(m_caption);
    const int y = (height() - fm.height()) / 2;
    int x = 0;
    if (m_captionAlign & Qt::AlignHCenter)
        x = (width() - tw) / 2;
    else if (m_captionAlign & Qt::AlignRight)
        x = width() - tw - 1;
    m_captionPos = QPoint(x, y);
}

// Paints into an off-screen image first: the optional frame, then every position from the first
// inner one up to m_end. With blocks, only in-block positions are painted, and under
// m_showFullBlock a block the end has not fully reached shows the inactive column or nothing. The
// finished image is drawn in one go, with the caption over it.
void TQProgressBar::paintEvent(QPaintEvent*)
{
    Sync();
    if (!m_tablesValid)
        BuildTables();
    const int w = width(), h = height();
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    if (m_shaped) {
        p.setPen(QPen(QColorOfTColor(m_shapeColor), 1));
        p.setBrush(QColorOfTColor(m_backgroundColor));
        const int r = m_roundCorner ? 5 : 0;
        p.drawRoundedRect(QRect(0, 0, w - 1, h - 1), r, r);
    }
    p.end();

    const int t = std::max(m_thickness, 0);
    const bool horizontal = m_orientation == TQBarOrientation::boHorizontal;
    const bool blocks = m_blockSize > 0 && m_spaceSize > 0;
    // One pixel inside the border; e.g. margin 2 gives 3, the first block start used by
    // BuildBlocks.
    const int first = 2 * m_margin - 1;
    const int lastEntry = std::min((horizontal ? h : w) - 2 * m_margin, t - 1);
    auto paintColumn = [&](int r, const TRGB8* colours) {
        for (int i = first; i <= lastEntry; ++i) {
            const int x = horizontal ? r : i;
            // Vertical bars count positions up from the bottom row.
            const int y = horizontal ? i : h - 1 - r;
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            const TRGB8& c = colours[i];
            img.setPixel(x, y, qRgb(c.R, c.G, c.B));
        }
    };
    if (t > 0 && m_usable >= 0) {
        const int end = std::min(m_end, m_usable);
        for (int r = first; r <= end; ++r) {
            const TRGB8* active = &m_columns[static_cast<size_t>(r) * static_cast<size_t>(t)];
            if (!blocks) {
                paintColumn(r, active);
            } else if (inBlock(r)) {
                if (!m_showFullBlock || m_end >= blockEnd(r))
                    paintColumn(r, active);
                else if (m_showInactivePos)
                    paintColumn(r, m_inactive.data());
            }
        }
        // The inactive part never starts before position 3, even with m_end at 0.
        if (m_showInactivePos)
            for (int r = std::max(m_end + 1, 3); r <= m_usable; ++r)
                if (!blocks || inBlock(r))
                    paintColumn(r, m_inactive.data());
    }

    if (m_autoCaption) {
        // Set for this paint only: no further repaint is scheduled.
        m_caption = m_showPosAsPct ? PositionText("%") : QString::number(m_position);
        PlaceCaption();
    }
    QPainter wp(this);
    wp.drawImage(0, 0, img);
    if (m_hasCaption) {
        wp.setFont(font());
        wp.setPen(palette().color(QPalette::WindowText));
        wp.drawText(m_captionPos.x(), m_captionPos.y() + wp.fontMetrics().ascent(), m_caption);
    }
}
