/*
 * Keeps an ordered list of keyed series, each owning its graph, with the key -1 maximum line held
 * as the last entry. AddValues appends one sample to every series per step, adding the step's
 * value of the nearest visible series below when stacked. It then feeds the maximum line and
 * advances a scroll counter that shifts the vertical grid. Render redraws everything into
 * m_bitmap: an optional y rescale, the background and grid, the series, corner captions, an
 * optional grid overlay and a frame. It then copies the result into m_picture, which the host
 * reads.
 */
#include "RAG.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

const TColor GraphPalette[105] = {
    0xDB7093, 0x7FFFD4, 0x6495ED, 0xFFB6C1, 0x7CFC00, 0x4169E1, 0xDDA0DD, //
    0xEEE8AA, 0x4682B4, 0xFF6347, 0x2E8B57, 0x87CEEB, 0x9400D3, 0x66CDAA, //
    0xB0C4DE, 0xFF1493, 0x32CD32, 0x00BFFF, 0xFA8072, 0x00FA9A, 0xB0E0E6, //
    0xEE82EE, 0x9ACD32, 0xDCDCDC, 0xFFE4E1, 0x8FBC8F, 0xFFA07A, 0xF08080, //
    0x6B8E23, 0x1E90FF, 0xCD5C5C, 0xF0E68C, 0xADD8E6, 0xDA70D6, 0x98FB98, //
    0xAFEEEE, 0xBA55D3, 0x7FFF00, 0x00CED1, 0xFF8C00, 0x20B2AA, 0x0000CD, //
    0xE9967A, 0x228B22, 0x4B0082, 0x8B4513, 0xADFF2F, 0x5F9EA0, 0xFF4500, //
    0x48D1CC, 0x191970, 0xA0522D, 0x40E0D0, 0x9932CC, 0x8B008B, 0xBDB76B, //
    0x87CEFA, 0xDC143C, 0x00FF7F, 0xE6E6FA, 0xFFC0CB, 0x708090, 0x6A5ACD, //
    0xFF7F50, 0x008B8B, 0xD3D3D3, 0xFFFACD, 0x90EE90, 0xE0FFFF, 0x8A2BE2, //
    0xFAEBD7, 0xFFD700, 0xC71585, 0x3CB371, 0x9370DB, 0xDAA520, 0x2F4F4F, //
    0x7B68EE, 0xFFF0F5, 0x556B2F, 0xF0FFF0, 0xFF69B4, 0xFAFAD2, 0x00008B, //
    0xF4A460, 0xFFFFE0, 0x778899, 0xD8BFD8, 0xFFDEAD, 0xA9A9A9, 0x8B0000, //
    0x006400, 0xFFA500, 0xB22222, 0xDEB887, 0x483D8B, 0xB8860B, 0x696969, //
    0xF0F8FF, 0xA52A2A, 0xFFF8DC, 0xBC8F8F, 0xCD853F, 0xFFE4B5, 0xF0FFFF, //
};

TColor GraphColor(int n)
{
    // Widening before negating keeps INT_MIN from overflowing; for example, n = -107 gives 107 %
    // 105 = 2.
    const int64_t a = n < 0 ? -static_cast<int64_t>(n) : n;
    return GraphPalette[a % 105];
}

TRAG::TRAG(int width, int height)
    : m_bitmap(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32), m_font(QStringLiteral("Verdana"), 10)
{
    // Captions are measured at the screen resolution the layout was made for (96 dpi).
    m_bitmap.setDotsPerMeterX(3780);
    m_bitmap.setDotsPerMeterY(3780);
    // With no entries the maximum is 0, so the y scale starts at 1.0, and the picture is filled
    // with the back colour from the start.
    Render(true);
}

TRAG::~TRAG() = default;

int TRAG::NewGraph(int16_t key, int capacity, TColor color, uint8_t style)
{
    auto* g = new TRAGGraph(capacity);
    g->SetColor(color);
    g->SetStyle(style);
    // Only the maximum line takes its visibility from m_maxLineVisible; other series keep the
    // graph's own setting.
    if (key == -1)
        g->SetVisible(m_maxLineVisible);
    return AddGraph(key, g);
}

int TRAG::AddGraph(int16_t key, TRAGGraph* graph)
{
    TEntry e;
    e.Key = key;
    e.Graph.reset(graph);
    const int capacity = graph ? graph->GetCapacity() : 0;
    // Inserting before the last entry keeps key -1 last. For example, adding 5 to an empty list
    // gives [5, -1] (index 1 returned), and adding 7 next gives [5, 7, -1] (index 2).
    if (key != -1 && !m_entries.empty())
        m_entries.insert(m_entries.end() - 1, std::move(e));
    else
        m_entries.push_back(std::move(e));
    // The first graph added creates the maximum line with that graph's capacity; the recursive
    // call pushes key -1, so it finds it and stops.
    if (IndexOfKey(-1) < 0)
        NewGraph(-1, capacity, TRAGGraph::clRed, TRAGGraph::gsLine);
    return IndexOfKey(-1);
}

void TRAG::ClearGraphs()
{
    // This drops the maximum line too; the next AddGraph creates a new one.
    m_entries.clear();
}

void TRAG::ResetData()
{
    // Once every series is empty, Render(true) finds a maximum of 0 and resets the y scale to 1.0.
    m_scrollCount = 0;
    for (auto& e : m_entries)
        if (e.Graph)
            e.Graph->ClearSamples();
    Render(true);
}

static int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t r;
    // Overflow needs a and b of the same sign, so the sign of b gives the direction to clamp to.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

void TRAG::AddValues(const TGraphValues& values)
{
    if (m_entries.empty() || !m_entries.front().Graph)
        return;
    // The first entry's sample count tells whether this step scrolled the picture.
    const int firstCount = m_entries.front().Graph->GetSamples().Recount();
    int64_t stepMax = 0;
    // Every series gets a sample in every step (a key missing from the values gives 0), so the series
    // stay in step with each other and a stacked series always builds on the same step's values.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        TEntry& e = m_entries[i];
        if (!e.Graph || e.Key == -1)
            continue;
        int64_t v = 0;
        // The first value with a matching key wins.
        for (const TGraphValue& gv : values) {
            if (gv.Key == e.Key) {
                v = gv.Value;
                break;
            }
        }
        if (m_stacked) {
            // Entries are handled from index 0 upward, so the series below already holds this
            // step's sample as its newest one. Hidden series still get samples but are never
            // stacked onto.
            for (size_t k = i; k-- > 0;) {
                const TRAGGraph* below = m_entries[k].Graph.get();
                if (below && below->GetVisible()) {
                    v = SaturatingAdd(v, below->NewestSample());
                    break;
                }
            }
        }
        if (e.Graph->GetVisible() && v > stepMax)
            stepMax = v;
        e.Graph->AddSample(v);
    }
    if (TRAGGraph* maxLine = MaxGraph())
        maxLine->AddSample(std::max(maxLine->GetMaxValue(), stepMax));
    // An unchanged count means the front series dropped its oldest sample, so the data moved one
    // step left and the grid must follow.
    if (m_entries.front().Graph->GetSamples().Recount() == firstCount)
        ++m_scrollCount;
    // Wrapping at the spacing keeps the grid shift below one grid cell.
    if (m_scrollCount >= m_gridSpacingX)
        m_scrollCount = 0;
}

void TRAG::DrawGridLines(int w, int h, bool overlay)
{
    // Every step is at least one pixel, so a tiny spacing or x step still ends.
    const QRgb c = QColorOfTColor(m_gridColor).rgb();
    // Dashes are used only for the overlay pass; the background grid is always solid.
    const bool dashed = overlay && m_gridPenStyle == Qt::DashLine;
    // For example, scroll count 3 and x step 2 give s = 6. The lines start at x = -6 (clipped),
    // and the loop runs to w + s so that the right edge is still covered.
    const int64_t s = GraphCoord(m_scrollCount * m_xStep);
    for (int64_t x = 0; x <= w + s;) {
        RAGRaster::VLine(m_bitmap, static_cast<int>(x - s), 0, h - 1, c, dashed, overlay);
        x = std::max<int64_t>(x + 1, GraphCoord(static_cast<double>(x) + m_gridSpacingX * m_xStep));
    }
    for (int y = h; y >= 0; y -= m_gridSpacingY)
        RAGRaster::HLine(m_bitmap, 0, w - 1, y, c, dashed, overlay);
}

void TRAG::DrawFrame(int w, int h)
{
    const QRgb c = QColorOfTColor(m_gridColor).rgb();
    RAGRaster::HLine(m_bitmap, 0, w - 1, 0, c);
    RAGRaster::HLine(m_bitmap, 0, w - 1, h - 1, c);
    RAGRaster::VLine(m_bitmap, 0, 0, h - 1, c);
    RAGRaster::VLine(m_bitmap, w - 1, 0, h - 1, c);
}

void TRAG::Render(bool rescale)
{
    const int w = m_bitmap.width();
    const int h = m_bitmap.height();
    if (rescale) {
        int64_t m = 0;
        for (const auto& e : m_entries)
            if (e.Graph && e.Graph->GetVisible() && e.Graph->GetStyle() != TRAGGraph::gsPercentBars)
                m = std::max(m, e.Graph->GetMaxValue());
        // Percent bars are left out above because they scale to 100 %, not to the sample values.
        // Headroom is a percentage: m = 200 and headroom 10 give md = 220, and with h = 110 the
        // scale is 0.5.
        double md = static_cast<double>(m);
        if (m_headroom > 0)
            md += std::nearbyint(md / 100.0 * m_headroom);
        // A maximum of 0 would divide by zero, so the scale falls back to 1.0.
        m_yScale = md > 0 ? h / md : 1.0;
    }
    if (w < 1 || h < 1) {
        // Nothing to draw on; the points are still rebuilt so that they match the samples.
        if (rescale)
            for (auto& e : m_entries)
                if (e.Graph)
                    e.Graph->BuildPoints(w, h, m_yScale, m_xStep);
        m_picture = m_bitmap;
        return;
    }

    // Background: the grid (the back colour inside a one-pixel border in the grid colour, then the
    // lines) or the plain back colour.
    m_bitmap.fill(QColorOfTColor(m_backColor));
    if (m_gridVisible) {
        DrawFrame(w, h);
        DrawGridLines(w, h, false);
    }

    auto paintEntry = [&](TEntry& e) {
        if (!e.Graph)
            return;
        if (rescale)
            e.Graph->BuildPoints(w, h, m_yScale, m_xStep);
        e.Graph->Paint(m_bitmap, h, m_xStep, m_yScale);
    };
    // When stacked, later entries hold the larger cumulative values, so painting in reverse draws
    // them first and the lower series on top. The maximum line, being last, then goes underneath.
    if (m_stacked)
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
            paintEntry(*it);
    else
        for (auto& e : m_entries)
            paintEntry(e);

    bool anyCaption = false;
    for (int i = 0; i < 4; ++i)
        anyCaption |= !m_captions[i].isEmpty() && m_showCaptions[i];
    if (anyCaption) {
        QPainter p(&m_bitmap);
        p.setFont(m_font);
        p.setPen(QColorOfTColor(m_captionColor));
        const QFontMetrics fm = p.fontMetrics();
        for (int i = 0; i < 4; ++i) {
            if (m_captions[i].isEmpty() || !m_showCaptions[i])
                continue;
            const int tw = fm.horizontalAdvance(m_captions[i]);
            const int th = fm.height();
            // Captions 0 and 2 go on the left, 1 and 3 on the right; 0 and 1 at the top, 2 and 3
            // at the bottom; each is one pixel in from the edge.
            const int x = (i == 0 || i == 2) ? 1 : w - tw - 1;
            const int y = (i < 2) ? 1 : h - th - 1;
            if (m_opaqueCaptions)
                p.fillRect(x, y, tw, th, QColorOfTColor(m_backColor));
            p.drawText(QRect(x, y, tw, th), Qt::AlignLeft | Qt::AlignTop, m_captions[i]);
        }
    }

    if (m_gridOnTop && m_gridVisible)
        DrawGridLines(w, h, true); // pen mode "mask": the pixel becomes grid colour AND pixel
    if (!m_gridVisible && m_frameWhenNoGrid)
        DrawFrame(w, h);
    m_picture = m_bitmap;
}

// This is a linear search that returns the first match; -1 means the key is absent.
int TRAG::IndexOfKey(int16_t key) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Key == key)
            return static_cast<int>(i);
    return -1;
}

TRAGGraph* TRAG::GraphOfKey(int16_t key) const
{
    const int i = IndexOfKey(key);
    return i < 0 ? nullptr : m_entries[static_cast<size_t>(i)].Graph.get();
}

TRAGGraph* TRAG::GraphAt(int index) const
{
    if (index < 0 || index >= EntryCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].Graph.get();
}

void TRAG::SetMaxLineVisible(bool value)
{
    if (value == m_maxLineVisible)
        return;
    m_maxLineVisible = value;
    // The maximum line is shown or hidden only through this flag, so a later NewGraph(-1) picks up
    // the same setting.
    if (TRAGGraph* g = MaxGraph())
        g->SetVisible(value);
}

void TRAG::SetStacked(bool value)
{
    if (value == m_stacked)
        return;
    m_stacked = value;
    // Stored samples are either cumulative or not, so switching the mode discards them instead of
    // mixing the two kinds.
    ResetData();
}

void TRAG::SetGridVisible(bool value)
{
    if (value == m_gridVisible)
        return;
    m_gridVisible = value;
    // These setters redraw without a rescale because only colours or layering change.
    Render(false);
}

void TRAG::SetGridOnTop(bool value)
{
    if (value == m_gridOnTop)
        return;
    m_gridOnTop = value;
    Render(false);
}

void TRAG::SetBackgroundColor(TColor value)
{
    if (value == m_backColor)
        return;
    m_backColor = value;
    Render(false);
}

void TRAG::SetGridSpacingX(int value)
{
    // The spacings and x step do not redraw here; they take effect on the next Render.
    if (value >= 1)
        m_gridSpacingX = value;
}

void TRAG::SetGridSpacingY(int value)
{
    if (value >= 1)
        m_gridSpacingY = value;
}

void TRAG::SetXStep(double value)
{
    if (value > 0 && std::isfinite(value))
        m_xStep = value;
}
