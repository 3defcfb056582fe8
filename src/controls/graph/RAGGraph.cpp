#include "RAGGraph.h"

#include <QImage>
#include <algorithm>
#include <cmath>

int GraphCoord(double v)
{
    // 2^22 pixels is far outside any bitmap and inside the range that the raster engine's fixed-point
    // coordinates take without wrapping.
    constexpr double kLimit = 4194304.0;
    if (std::isnan(v))
        return 0;
    v = std::clamp(v, -kLimit, kLimit);
    return static_cast<int>(std::nearbyint(v));
}

namespace RAGRaster {

static inline void Put(QImage& image, int x, int y, QRgb color, bool andMask)
{
    auto* px = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
    *px = andMask ? (*px & color) | 0xFF000000u : color;
}

static inline bool DashOn(int64_t i) { return i % 6 < 4; }

void HLine(QImage& image, int x0, int x1, int y, QRgb color, bool dashed, bool andMask)
{
    if (y < 0 || y >= image.height())
        return;
    const int start = x0;
    if (x0 > x1)
        std::swap(x0, x1);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image.width() - 1);
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = x0; x <= x1; ++x) {
        if (dashed && !DashOn(std::abs(static_cast<int64_t>(x) - start)))
            continue;
        line[x] = andMask ? (line[x] & color) | 0xFF000000u : color;
    }
}

void VLine(QImage& image, int x, int y0, int y1, QRgb color, bool dashed, bool andMask)
{
    if (x < 0 || x >= image.width())
        return;
    const int start = y0;
    if (y0 > y1)
        std::swap(y0, y1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, image.height() - 1);
    for (int y = y0; y <= y1; ++y) {
        if (dashed && !DashOn(std::abs(static_cast<int64_t>(y) - start)))
            continue;
        Put(image, x, y, color, andMask);
    }
}

// num / den rounded to the nearest integer (halves up); den > 0. Integer arithmetic: the per-pixel
// rounding stays off the floating-point library.
static inline int64_t RoundDiv(int64_t num, int64_t den)
{
    const int64_t n = 2 * num + den, d = 2 * den;
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

void Line(QImage& image, QPoint a, QPoint b, QRgb color)
{
    const int w = image.width();
    const int h = image.height();
    if (w < 1 || h < 1)
        return;
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / 4;
    const int64_t dx = static_cast<int64_t>(b.x()) - a.x();
    const int64_t dy = static_cast<int64_t>(b.y()) - a.y();
    if (dx == 0) {
        VLine(image, a.x(), a.y(), b.y(), color);
        return;
    }
    if (dy == 0) {
        HLine(image, a.x(), b.x(), a.y(), color);
        return;
    }
    // Walk the longer axis over its visible range only, so a far-off end costs nothing.
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx < 0)
            std::swap(a, b);
        const int64_t ddx = static_cast<int64_t>(b.x()) - a.x(), ddy = static_cast<int64_t>(b.y()) - a.y();
        const int x0 = std::max(a.x(), 0);
        const int x1 = std::min(b.x(), w - 1);
        for (int x = x0; x <= x1; ++x) {
            const int y = a.y() + static_cast<int>(RoundDiv((x - a.x()) * ddy, ddx));
            if (y >= 0 && y < h)
                bits[y * stride + x] = color;
        }
    } else {
        if (dy < 0)
            std::swap(a, b);
        const int64_t ddx = static_cast<int64_t>(b.x()) - a.x(), ddy = static_cast<int64_t>(b.y()) - a.y();
        const int y0 = std::max(a.y(), 0);
        const int y1 = std::min(b.y(), h - 1);
        for (int y = y0; y <= y1; ++y) {
            const int x = a.x() + static_cast<int>(RoundDiv((y - a.y()) * ddx, ddy));
            if (x >= 0 && x < w)
                bits[y * stride + x] = color;
        }
    }
}

} // namespace RAGRaster

static void Polyline(QImage& image, const std::vector<QPoint>& points, QRgb color)
{
    if (points.size() == 1)
        RAGRaster::Line(image, points[0], points[0], color);
    for (size_t i = 1; i < points.size(); ++i)
        RAGRaster::Line(image, points[i - 1], points[i], color);
}

TRAGGraph::TRAGGraph(int capacity) : m_capacity(capacity)
{
    // Points are sized per build (a full series needs one or three more than its capacity), so a
    // huge capacity costs nothing until the samples are there.
}

void TRAGGraph::AddSample(int64_t value)
{
    m_samples.Add(value);
    if (value > m_maxValue)
        m_maxValue = value;
    if (m_samples.Recount() > m_capacity) {
        const int64_t gone = m_samples.PopFirst();
        // The maximum is always the largest kept sample (at least 0); it can only fall when the sample
        // that went was the maximum.
        if (gone >= m_maxValue) {
            m_maxValue = 0;
            const int64_t* v = m_samples.Data();
            for (int i = 0, n = m_samples.Count(); i < n; ++i)
                m_maxValue = std::max(m_maxValue, v[i]);
        }
    }
    if (OnDataChange)
        OnDataChange(this);
}

void TRAGGraph::ClearSamples()
{
    m_samples.Clear();
    m_maxValue = 0;
}

int64_t TRAGGraph::NewestSample() const
{
    const int n = m_samples.Count();
    return n > 0 ? m_samples.Data()[n - 1] : 0;
}

void TRAGGraph::SetStyle(uint8_t value)
{
    m_style = value;
    if (OnDataChange)
        OnDataChange(this);
}

void TRAGGraph::SetColor(TColor value)
{
    m_color = value;
    if (OnChange)
        OnChange(this);
}

void TRAGGraph::SetVisible(bool value)
{
    m_visible = value;
    if (OnChange)
        OnChange(this);
}

void TRAGGraph::BuildPoints(int /*width*/, int height, double yScale, double xStep)
{
    const int n = m_samples.Recount();
    const int64_t* s = m_samples.Data();
    const int h = height;
    auto y = [&](int k) { return h - GraphCoord(static_cast<double>(s[k]) * yScale) - 3; };
    auto x = [&](int i) { return GraphCoord(i * xStep); };
    m_points.clear();
    switch (m_style) {
    case gsLine:
        if (n == 0)
            break;
        m_points.reserve(static_cast<size_t>(n) + 1);
        m_points.emplace_back(0, y(0));
        for (int i = 1; i <= n; ++i)
            m_points.emplace_back(x(i), y(i - 1));
        break;
    case gsArea:
        if (n == 0)
            break;
        m_points.reserve(static_cast<size_t>(n) + 3);
        m_points.emplace_back(0, h - 1);
        m_points.emplace_back(0, y(0));
        for (int i = 2; i <= n + 1; ++i)
            m_points.emplace_back(x(i - 1), y(i - 2));
        m_points.emplace_back(x(n), h - 1);
        break;
    case gsPercentBars:
        m_points.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            m_points.emplace_back(x(i), GraphCoord(static_cast<double>(s[i]) / 100.0 * (h - 6)) + 3);
        break;
    default: // value bars: the bar is the sample times the y scale high
        m_points.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            m_points.emplace_back(x(i), GraphCoord(static_cast<double>(s[i]) * yScale));
        break;
    }
    if (m_visible && OnChange)
        OnChange(this);
}

void TRAGGraph::Paint(QImage& image, int height, double /*xStep*/, double yScale) const
{
    // The pen is PenWidth 0, the thinnest: every line is one pixel wide.
    if (!m_visible || m_points.empty() || height < 1 || image.isNull())
        return;
    const int h = height;
    auto bar = [&](const QPoint& p, TColor c) {
        // A bar from the bottom row up, p.y() pixels high; below one pixel nothing is drawn.
        const int len = std::min(p.y(), h);
        if (len >= 1)
            RAGRaster::VLine(image, p.x(), h - 1, h - len, QColorOfTColor(c).rgb());
    };
    switch (m_style) {
    case gsLine:
        Polyline(image, m_points, QColorOfTColor(m_color).rgb());
        break;
    case gsArea:
        PaintArea(image);
        Polyline(image, m_points, qRgb(0, 0, 0));
        break;
    case gsPercentBars: {
        const double full = h * yScale;
        for (const QPoint& p : m_points) {
            const int pct = full > 0 ? GraphCoord(p.y() / full * 100.0) : 0;
            bar(p, pct <= m_threshold1 ? m_color : pct <= m_threshold2 ? m_color2 : m_color3);
        }
        break;
    }
    default: {
        const int64_t* s = m_samples.Data();
        const int n = std::min(m_samples.Count(), static_cast<int>(m_points.size()));
        for (int i = 0; i < n; ++i) {
            const int64_t v = s[i];
            bar(m_points[static_cast<size_t>(i)], v < m_threshold1 ? m_color3 : v <= m_threshold2 ? m_color2 : m_color);
        }
        break;
    }
    }
}

void TRAGGraph::PaintArea(QImage& image) const
{
    // The outline (points 1 .. N + 1) is monotone in x, so the polygon down to the bottom row is, per
    // pixel column, the run from the outline to the row above the bottom edge. A pixel belongs to it
    // when its centre lies below the outline, as in a polygon fill.
    const int w = image.width();
    const int h = image.height();
    (void)m_penWidth;
    const size_t np = m_points.size();
    if (np < 4 || h < 3)
        return;
    const int xEnd = std::min(m_points[np - 2].x(), w);
    if (xEnd <= 0)
        return;
    static thread_local std::vector<int> tops;
    tops.assign(static_cast<size_t>(xEnd), h);
    size_t j = 1; // segment m_points[j] .. m_points[j + 1]
    int minTop = h;
    for (int c = 0; c < xEnd; ++c) {
        const double cx = c + 0.5;
        while (j + 2 < np - 1 && m_points[j + 1].x() <= cx)
            ++j;
        const QPoint& a = m_points[j];
        const QPoint& b = m_points[j + 1];
        double yl;
        if (b.x() == a.x())
            yl = std::min(a.y(), b.y());
        else
            yl = a.y() + (b.y() - a.y()) * (cx - a.x()) / (b.x() - a.x());
        const int top = std::max(0, static_cast<int>(std::floor(yl - 0.5)) + 1);
        tops[static_cast<size_t>(c)] = top;
        minTop = std::min(minTop, top);
    }
    const QRgb col = QColorOfTColor(m_color).rgb();
    const int* t = tops.data();
    for (int y = minTop; y <= h - 2; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int c = 0; c < xEnd; ++c)
            line[c] = t[c] <= y ? col : line[c];
    }
}
