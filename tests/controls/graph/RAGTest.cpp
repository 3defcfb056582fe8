// The data-rate graph, headless on its image: sample store, feed steps, scaling, points and pixels.
#include "RAG.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <climits>
#include <gtest/gtest.h>

namespace {

// Copies the list straight from its storage, so every expectation built on it assumes Data()
// points at Count() values lying next to each other in list order, also after PopFirst, Insert and
// Delete.
std::vector<int64_t> Values(const TLinkedList& l)
{
    return std::vector<int64_t>(l.Data(), l.Data() + l.Count());
}

// Drops the alpha byte so pixels compare as plain 24-bit RGB values.
QRgb Px(const TRAG& g, int x, int y) { return g.GetPicture().pixel(x, y) & 0xFFFFFF; }

} // namespace

TEST(LinkedInt64List, InsertDeleteAndReadsOutsideGiveNeutralResults)
{
    TLinkedList l;
    int changes = 0;
    l.OnChange = [&](TLinkedList*) { ++changes; };
    l.Add(10);
    l.Add(30);
    l.Insert(1, 20);  // after node 0
    l.Insert(0, 5);   // new head
    l.Insert(5, 99);  // beyond the end: refused
    l.Insert(-1, 99); // negative: refused
    EXPECT_EQ(Values(l), (std::vector<int64_t>{5, 10, 20, 30}));
    // Two Adds and the two accepted Inserts make four; the refused inserts at 5 and -1 fired no
    // OnChange.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(l.Recount(), 4);
    EXPECT_EQ(l.LastIndex(), 3);

    struct {
        int index;
        int64_t value;
    } reads[] = {{0, 5}, {3, 30}, {4, -1}, {-1, -1}, {INT_MIN, -1}, {INT_MAX, -1}};
    for (const auto& r : reads)
        EXPECT_EQ(l.GetItem(r.index), r.value) << r.index;

    // Deletes at 4 and -1 fall outside the list and are ignored, as the unchanged count shows.
    l.Delete(4);
    l.Delete(-1);
    EXPECT_EQ(l.Count(), 4);
    l.Delete(2);
    EXPECT_EQ(Values(l), (std::vector<int64_t>{5, 10, 30}));
    EXPECT_EQ(l.PopFirst(), 5);
    EXPECT_EQ(Values(l), (std::vector<int64_t>{10, 30}));
    l.Clear();
    // An empty list answers -1 from PopFirst and LastIndex alike.
    EXPECT_EQ(l.PopFirst(), -1);
    EXPECT_EQ(l.LastIndex(), -1);
    l.Delete(0); // empty: nothing
    EXPECT_EQ(l.Count(), 0);
}

TEST(LinkedInt64List, ScrollingKeepsOrderAcrossCompaction)
{
    // A sliding window of 60: each Add beyond 60 drops the head, so after values 0 .. 999 the
    // window holds 940 .. 999, since 999 - 59 = 940.
    TLinkedList l;
    for (int i = 0; i < 1000; ++i) {
        l.Add(i);
        if (l.Count() > 60)
            l.PopFirst();
        if (i == 500) {
            // This runs mid-way, after many heads were dropped. The -7 is popped at once, so it
            // leaves the final window unchanged and only checks that a head insert still lands in
            // front.
            l.Insert(0, -7); // a head insert into the reclaimed space
            EXPECT_EQ(l.PopFirst(), -7);
        }
    }
    ASSERT_EQ(l.Count(), 60);
    for (int k = 0; k < 60; ++k)
        EXPECT_EQ(l.GetItem(k), 940 + k);
}

TEST(RAG, PaletteAndGraphColor)
{
    EXPECT_EQ(GraphPalette[0], 0xDB7093u);
    EXPECT_EQ(GraphPalette[52], 0x40E0D0u);
    EXPECT_EQ(GraphPalette[104], 0xF0FFFFu);
    // Colours keep red in the low byte: the palette's 0xDB7093 becomes QColor(0x93, 0x70, 0xDB).
    EXPECT_EQ(QColorOfTColor(GraphPalette[0]), QColor(0x93, 0x70, 0xDB));
    struct {
        int n;
        int index;
    } cases[] = {{0, 0}, {104, 104}, {105, 0}, {-1, 1}, {-106, 1}, {INT_MAX, static_cast<int>(2147483647LL % 105)},
                 {INT_MIN, static_cast<int>(2147483648LL % 105)}};
    // GraphColor wraps every 105 entries and uses the magnitude of a negative n: -1 gives 1, and
    // -106 gives 106 mod 105 = 1. The INT_MIN case is worked in 64 bits because its magnitude,
    // 2147483648, does not fit an int.
    for (const auto& c : cases)
        EXPECT_EQ(GraphColor(c.n), GraphPalette[c.index]) << c.n;
}

TEST(RAG, FirstSeriesCreatesTheMaximumLineAndLaterSeriesGoBeforeIt)
{
    TRAG g(100, 50);
    // The first call also creates the maximum line, so EntryCount is 2 while NewGraph answered 1.
    EXPECT_EQ(g.NewGraph(0x100, 60, GraphColor(0), 3), 1);
    ASSERT_EQ(g.EntryCount(), 2);
    const TRAGGraph* maxLine = g.MaxGraph();
    ASSERT_NE(maxLine, nullptr);
    // The maximum line carries key -1. Later series are inserted before it, so it stays the last
    // entry.
    EXPECT_EQ(g.KeyAt(1), -1);
    EXPECT_EQ(maxLine->GetColor(), TRAGGraph::clRed);
    EXPECT_EQ(maxLine->GetStyle(), 0);
    // It takes the capacity of the series that created it, 60 here. It is red, style 0, and hidden
    // until SetMaxLineVisible.
    EXPECT_EQ(maxLine->GetCapacity(), 60);
    EXPECT_FALSE(maxLine->GetVisible());

    EXPECT_EQ(g.NewGraph(0x200, 60, GraphColor(1), 3), 2);
    // With two 0x200 series, IndexOfKey reports the first of them, at index 1. The entries are
    // then 0x100, 0x200, 0x200 and the maximum line at index 3.
    EXPECT_EQ(g.NewGraph(0x200, 60, GraphColor(2), 3), 3); // duplicate keys are accepted
    EXPECT_EQ(g.KeyAt(0), 0x100);
    EXPECT_EQ(g.KeyAt(1), 0x200);
    EXPECT_EQ(g.KeyAt(3), -1);
    EXPECT_EQ(g.IndexOfKey(0x200), 1);
    EXPECT_EQ(g.IndexOfKey(0x300), -1);
    EXPECT_EQ(g.GraphOfKey(0x300), nullptr);
    EXPECT_EQ(g.GraphAt(-1), nullptr);
    EXPECT_EQ(g.GraphAt(4), nullptr);

    g.SetMaxLineVisible(true);
    EXPECT_TRUE(g.MaxGraph()->GetVisible());
    g.ClearGraphs();
    EXPECT_EQ(g.EntryCount(), 0);
    // The setting is kept even with no maximum line to apply it to: the line created by the next
    // NewGraph comes up visible.
    g.SetMaxLineVisible(false);
    g.SetMaxLineVisible(true);
    g.NewGraph(1, 10, 0, 0);
    EXPECT_TRUE(g.MaxGraph()->GetVisible());
}

TEST(RAG, CapacityKeepsTheNewestSamplesAndTheirMaximum)
{
    TRAGGraph s(60);
    // Sample 1 is 1000 and samples 2 .. 61 follow. Capacity 60 drops the oldest, so the 1000
    // leaves and the maximum is taken from what remains.
    for (int v = 1; v <= 61; ++v)
        s.AddSample(v == 1 ? 1000 : v);
    const auto kept = Values(s.GetSamples());
    ASSERT_EQ(kept.size(), 60u);
    EXPECT_EQ(kept.front(), 2);
    EXPECT_EQ(kept.back(), 61);
    EXPECT_EQ(s.GetMaxValue(), 61); // the 1000 went with sample 1

    // Capacities of 0, below 0 and huge hold what they can without reserving anything up front.
    for (int cap : {0, -5}) {
        // Capacities of 0 and below keep no sample, so the maximum stays 0.
        TRAGGraph g(cap);
        g.AddSample(7);
        EXPECT_EQ(g.GetSamples().Count(), 0) << cap;
        EXPECT_EQ(g.GetMaxValue(), 0) << cap;
    }
    // A capacity of INT_MAX still takes a sample and builds points: one area sample gives four
    // points under this BuildPoints call.
    TRAGGraph huge(INT_MAX);
    huge.AddSample(7);
    huge.SetStyle(TRAGGraph::gsArea);
    huge.BuildPoints(600, 305, 1.0, 10);
    EXPECT_EQ(huge.Points().size(), 4u);

    TRAGGraph neg(2);
    for (int64_t v : {-5, -3, -4})
        neg.AddSample(v);
    EXPECT_EQ(neg.GetMaxValue(), 0); // never below 0
}

TEST(RAG, FeedStepsStackAndFeedTheMaximumLine)
{
    struct Case {
        const char* name;
        bool stacked;
        bool aVisible;
        std::vector<TGraphValues> steps;
        int64_t a, b, maxLine;
    } cases[] = {
        {"plain", false, true, {{{1, 5}, {2, 7}}}, 5, 7, 7},
        {"stacked", true, true, {{{1, 5}, {2, 7}}}, 5, 12, 12},
        {"stacked A hidden", true, false, {{{1, 5}, {2, 7}}}, 5, 7, 7},
        {"max line keeps an earlier top", true, true, {{{1, 50}, {2, 70}}, {{1, 5}, {2, 7}}}, 5, 12, 120},
        {"missing key gives 0", true, true, {{{2, 7}}}, 0, 7, 7},
        {"values in any order", false, true, {{{2, 7}, {1, 5}, {9, 100}}}, 5, 7, 7},
        // Fewer values than series: every series still gets its sample.
        {"fewer values than series", false, true, {{{1, 5}}}, 5, 0, 5},
    };
    // Stacked adds each visible series onto those before it, so B shows 5 + 7 = 12; a hidden A is
    // left out and B stays 7. In the two-step case the first step stacks to 50 + 70 = 120, and the
    // maximum line still shows 120 after the second step's 12. A key missing from a step gives its
    // series 0, and the unknown key 9 is ignored.
    for (const Case& c : cases) {
        TRAG g(60, 40);
        g.SetStacked(c.stacked);
        g.NewGraph(1, 60, GraphColor(0), 3);
        g.NewGraph(2, 60, GraphColor(1), 3);
        g.GraphOfKey(1)->SetVisible(c.aVisible);
        for (const auto& step : c.steps)
            g.AddValues(step);
        // Each step gives one sample to both series and to the maximum line, reached by its key
        // -1, even when the step lacks a key.
        for (int k : {1, 2, -1})
            EXPECT_EQ(g.GraphOfKey(static_cast<int16_t>(k))->GetSamples().Count(), static_cast<int>(c.steps.size()))
                << c.name << " key " << k;
        EXPECT_EQ(g.GraphOfKey(1)->NewestSample(), c.a) << c.name;
        EXPECT_EQ(g.GraphOfKey(2)->NewestSample(), c.b) << c.name;
        EXPECT_EQ(g.MaxGraph()->NewestSample(), c.maxLine) << c.name;
    }

    TRAG empty(10, 10);
    // With no series there is no maximum line either, and AddValues creates nothing.
    empty.AddValues({{1, 5}}); // nothing to feed
    EXPECT_EQ(empty.EntryCount(), 0);
}

TEST(RAG, StackingSaturatesInsteadOfOverflowing)
{
    TRAG g(60, 40);
    g.SetStacked(true);
    g.NewGraph(1, 10, 0, 0);
    g.NewGraph(2, 10, 0, 0);
    g.AddValues({{1, INT64_MAX}, {2, INT64_MAX}});
    // INT64_MAX + INT64_MAX would overflow, so the stacked value stops at INT64_MAX, and Render
    // has to cope with it.
    EXPECT_EQ(g.GraphOfKey(2)->NewestSample(), INT64_MAX);
    g.Render(true);
}

TEST(RAG, ScrollCounterAdvancesWhileTheFirstSeriesIsFullAndWrapsAtTheSpacing)
{
    struct {
        int spacing, feeds, expected;
    } cases[] = {{10, 3, 0}, {10, 4, 1}, {10, 12, 9}, {10, 13, 0}, {10, 15, 2}, {1, 20, 0}};
    // The first series holds 3 samples, so the counter moves once for each feed after the third
    // and is kept modulo the spacing. So 4 feeds give 1, 12 give 9, 13 give 10 mod 10 = 0, and 15
    // give 12 mod 10 = 2; with spacing 1 it is always 0.
    for (const auto& c : cases) {
        TRAG g(60, 40);
        g.SetGridSpacingX(c.spacing);
        g.NewGraph(1, 3, 0, 0);
        for (int i = 0; i < c.feeds; ++i)
            g.AddValues({{1, i}});
        EXPECT_EQ(g.GetScrollCount(), c.expected) << c.spacing << "/" << c.feeds;
    }
}

TEST(RAG, TogglingStackedEmptiesEverySeries)
{
    TRAG g(60, 40);
    g.NewGraph(1, 10, 0, 0);
    g.NewGraph(2, 10, 0, 0);
    g.SetGridSpacingX(2);
    for (int i = 0; i < 13; ++i)
        g.AddValues({{1, 1}, {2, 2}});
    EXPECT_NE(g.GetScrollCount(), 0);
    // Switching stacked on clears the samples, maxima and scroll counter of every entry, the
    // maximum line included.
    g.SetStacked(true);
    for (int i = 0; i < g.EntryCount(); ++i) {
        EXPECT_EQ(g.GraphAt(i)->GetSamples().Count(), 0);
        EXPECT_EQ(g.GraphAt(i)->GetMaxValue(), 0);
    }
    EXPECT_EQ(g.GetScrollCount(), 0);
    g.SetStacked(true); // unchanged: nothing happens
    g.AddValues({{1, 1}});
    // A second true after a new sample keeps that sample, so only a real change clears.
    g.SetStacked(true);
    EXPECT_EQ(g.GraphAt(0)->GetSamples().Count(), 1);
}

TEST(RAG, YScaleFromTheLargestVisibleMaximumWithHeadroom)
{
    struct {
        const char* name;
        int64_t value;
        uint8_t style;
        bool visible;
        int headroom;
        double yScale;
    } cases[] = {
        {"all zero", 0, 0, true, 10, 1.0},
        {"hidden", 1000, 0, false, 10, 1.0},
        {"percentage bars do not count", 1000, 2, true, 10, 1.0},
        {"headroom 10", 1000, 0, true, 10, 305.0 / 1100},
        {"no headroom", 1000, 3, true, 0, 305.0 / 1000},
        {"headroom rounds halves to even", 5, 0, true, 10, 305.0 / 5}, // 0.5 -> 0
    };
    // The scale is the picture height over the largest visible maximum plus headroom percent: 1000
    // with 10 gives 1100 and 305 / 1100. With nothing to count (a zero maximum, a hidden series or
    // a style-2 series), it stays 1.0. For 5 the headroom is 0.5, rounded to the even 0, leaving
    // 305 / 5.
    for (const auto& c : cases) {
        TRAG g(600, 305);
        g.SetHeadroom(c.headroom);
        g.NewGraph(1, 60, 0, c.style);
        g.GraphOfKey(1)->SetVisible(c.visible);
        g.AddValues({{1, c.value}});
        g.Render(true);
        EXPECT_DOUBLE_EQ(g.GetYScale(), c.yScale) << c.name;
    }
}

TEST(RAG, PointsOfLineAndAreaSeries)
{
    struct {
        uint8_t style;
        std::vector<QPoint> points;
    } cases[] = {
        {0, {{0, 302}, {10, 302}, {20, 25}}},
        {3, {{0, 304}, {0, 302}, {10, 302}, {20, 25}, {20, 304}}},
    };
    // With the scale 305 / 1100, the 1000 sits 1000 × 305 / 1100 ≈ 277.3 rows above the zero row
    // 302, at 24.7, drawn as 25. Two samples give three points at x 0, 10 and 20, and the area
    // style closes the outline at row 304 at both ends.
    for (const auto& c : cases) {
        TRAG g(600, 305);
        g.SetXStep(10);
        g.NewGraph(1, 60, 0, c.style);
        g.AddValues({{1, 0}});
        g.AddValues({{1, 1000}});
        g.Render(true);
        EXPECT_EQ(g.GraphOfKey(1)->Points(), c.points) << int(c.style);
    }
}

TEST(RAG, PointsOfBarStyles)
{
    TRAGGraph pct(10);
    pct.SetStyle(2);
    for (int64_t v : {0, 50, 100})
        pct.AddSample(v);
    // For style 2 at height 106 the rows run 3 + value, so 0, 50 and 100 land at 3, 53 and 103.
    pct.BuildPoints(100, 106, 1.0, 10);
    EXPECT_EQ(pct.Points(), (std::vector<QPoint>{{0, 3}, {10, 53}, {20, 103}}));

    TRAGGraph bars(10);
    bars.SetStyle(1);
    for (int64_t v : {0, 40, 200})
        bars.AddSample(v);
    // Here 40 at scale 0.5 gives y 20, and 200 gives 100.
    bars.BuildPoints(100, 100, 0.5, 10);
    EXPECT_EQ(bars.Points(), (std::vector<QPoint>{{0, 0}, {10, 20}, {20, 100}})); // sample x y scale
}

TEST(RAG, PixelsOfSeriesGridAndFrame)
{
    const QRgb white = 0xFFFFFF, gray = 0x808080;
    // An area series of palette 0 filling the lower half, the grid spacing larger than the picture so
    // only the border and the bottom-most horizontal lines are grid.
    auto make = [](bool grid) {
        // Twelve 50s, then a 100 with headroom 0, give a scale of 100 rows per 100 units, so the
        // area reaches down through the lower half where row 80 lies.
        auto g = std::make_unique<TRAG>(100, 100);
        g->SetGridSpacingX(1000);
        g->SetGridSpacingY(1000);
        g->SetHeadroom(0);
        g->SetXStep(10);
        g->SetGridVisible(grid);
                g->NewGraph(1, 20, GraphColor(0), 3);
        for (int i = 0; i < 12; ++i)
            g->AddValues({{1, 50}});
        g->AddValues({{1, 100}});
        g->Render(true);
        return g;
    };
    {
        auto g = make(true);
        EXPECT_EQ(Px(*g, 50, 80), 0x9370DBu); // palette 0 shows as red 93, green 70, blue DB
        EXPECT_EQ(Px(*g, 50, 20), white);
        EXPECT_EQ(Px(*g, 0, 20), gray); // background grid: border and line at x = 0
        EXPECT_EQ(Px(*g, 50, 0), gray);
    }
    {
        // Grid on top ANDs the grid colour into what lies under its dashes: a white area series over
        // the whole height and a palette-0 one over the lower half, horizontal lines every 30 rows.
        TRAG g(100, 100);
        g.SetGridSpacingX(1000);
        g.SetGridSpacingY(30); // rows 70, 40, 10
        g.SetHeadroom(0);
        g.SetXStep(10);
        g.SetGridOnTop(true);
        g.NewGraph(1, 20, 0xFFFFFF, 3);
        g.NewGraph(2, 20, GraphColor(0), 3);
        for (int i = 0; i < 12; ++i)
            g.AddValues({{1, 100}, {2, 50}});
        g.Render(true);
        int whiteDash = 0, whiteGap = 0, seriesDash = 0, seriesGap = 0;
        // Where a dash lies, AND-ing gray 0x808080 into white keeps 0x808080, and into 0x9370DB
        // gives 0x80, 0x00, 0x80, that is 0x800080; gap pixels keep the colour underneath. Each of
        // the 96 columns 2 .. 97 must be one of the two, and both must occur often, so the lines
        // are dashed.
        for (int x = 2; x < 98; ++x) {
            whiteDash += Px(g, x, 10) == gray;
            whiteGap += Px(g, x, 10) == white;
            seriesDash += Px(g, x, 70) == 0x800080u;
            seriesGap += Px(g, x, 70) == 0x9370DBu;
        }
        EXPECT_GT(whiteDash, 20);
        EXPECT_GT(whiteGap, 10);
        EXPECT_GT(seriesDash, 20);
        EXPECT_GT(seriesGap, 10);
        EXPECT_EQ(whiteDash + whiteGap, 96);
        EXPECT_EQ(seriesDash + seriesGap, 96);
        EXPECT_EQ(Px(g, 50, 80), 0x9370DBu); // off the lines the series is untouched
    }
    {
        auto g = make(false);
        EXPECT_EQ(Px(*g, 0, 20), gray); // one-pixel frame in the grid colour
        EXPECT_EQ(Px(*g, 99, 20), gray);
        EXPECT_EQ(Px(*g, 50, 0), gray);
        EXPECT_EQ(Px(*g, 50, 99), gray);
        // Just inside the frame the background shows, so the frame is one pixel wide.
        EXPECT_EQ(Px(*g, 1, 20), white);
        EXPECT_EQ(Px(*g, 50, 80), 0x9370DBu);
    }
    {
        TRAG empty(50, 30);
        empty.SetBackgroundColor(0x0000FF); // red
        empty.SetGridVisible(false);
        // With red in the low byte of a TColor, 0x0000FF appears as 0xFF0000, and the gray frame
        // surrounds it even without a grid.
        EXPECT_EQ(Px(empty, 10, 10), 0xFF0000u);
        EXPECT_EQ(Px(empty, 0, 10), gray);
    }
}

TEST(RAG, TopRightCaptionIsDrawnInsideThePicture)
{
    TRAG g(200, 60);
    g.SetGridVisible(false);
    g.SetTopRightCaption(QStringLiteral("12,345"));
    g.Render(false);
    auto dark = [&](int x0, int x1) {
        int n = 0;
        for (int y = 1; y < 30; ++y)
            for (int x = x0; x < x1; ++x)
                n += qGray(g.GetPicture().pixel(x, y)) < 128;
        return n;
    };
    EXPECT_EQ(dark(100, 199), 0); // not shown yet
    g.SetShowTopRightCaption(true);
    g.Render(false);
    EXPECT_GT(dark(100, 199), 10);
    // The left half stays free of dark pixels, so the caption sits at the right.
    EXPECT_EQ(dark(1, 100), 0);
}

TEST(RAG, BadSpacingsStepsAndSizesNeverHang)
{
    // Spacings below 1 and steps of 0 or less are ignored; a step that rounds to 0 pixels still moves
    // on by one pixel per grid line.
    TRAG g(600, 305);
    g.SetGridSpacingX(0);
    g.SetGridSpacingY(-5);
    g.SetXStep(0);
    g.SetXStep(-1);
    g.SetXStep(std::nan(""));
    // The bad values are refused, leaving the defaults 10, 10 and 1.0.
    EXPECT_EQ(g.GetGridSpacingX(), 10);
    EXPECT_EQ(g.GetGridSpacingY(), 10);
    EXPECT_EQ(g.GetXStep(), 1.0);
    g.SetXStep(0.04);
    g.SetGridOnTop(true);
    g.NewGraph(1, 60, 0, 3);
    for (int i = 0; i < 70; ++i)
        g.AddValues({{1, i}});
    g.Render(true);
    g.SetGridSpacingX(1);
    g.Render(true);
    g.SetXStep(1e300);
    g.Render(true);

    // Height 0, width 0 and huge values with the y scale of an empty graph.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{600, 0}, std::pair{0, 305}, std::pair{3, 3}}) {
        TRAG z(w, h);
        for (uint8_t style : {0, 1, 2, 3}) {
            z.ClearGraphs();
            // Every style gets values of 5e9, INT64_MAX and INT64_MIN, on pictures with no rows,
            // no columns or only three of each.
            z.NewGraph(1, 60, 0, style);
            z.AddValues({{1, 5'000'000'000LL}});
            z.AddValues({{1, INT64_MAX}});
            z.AddValues({{1, INT64_MIN}});
            z.Render(true);
            z.Render(false);
        }
    }
    TRAG hidden(600, 305);
    hidden.NewGraph(1, 60, 0, 0);
    hidden.NewGraph(2, 60, 0, 2);
    hidden.GraphOfKey(1)->SetVisible(false);
    hidden.AddValues({{1, 2'000'000'000'000LL}, {2, 1'000'000'000'000LL}});
    hidden.Render(true); // y scale 1.0, a Gbit/s series far off the picture
    // The hidden series and the style-2 series give nothing to scale by, so the 1e12 sample maps
    // far off the picture.
    EXPECT_EQ(hidden.GetYScale(), 1.0);
}

TEST(RAG, AreaFillMatchesAPolygonFillOfTheSameOutline)
{
    // The area style fills column by column; a painter's polygon fill of the same points must cover
    // the same pixels (apart from the outline, which both then draw in black).
    TRAG g(300, 150);
    g.SetGridVisible(false);
    g.SetXStep(7.3);
    g.NewGraph(1, 40, GraphColor(5), TRAGGraph::gsArea);
    for (int i = 0; i < 40; ++i)
        g.AddValues({{1, static_cast<int64_t>(500 + 400 * std::sin(i / 3.0) + (i % 7) * 60)}});
    g.Render(true);
    const auto& pts = g.GraphOfKey(1)->Points();
    QImage ref(300, 150, QImage::Format_RGB32);
    ref.fill(Qt::white);
    {
        QPainter p(&ref);
        p.setPen(Qt::NoPen);
        p.setBrush(QColorOfTColor(GraphColor(5)));
        p.drawPolygon(pts.data(), static_cast<int>(pts.size()));
    }
    // The area colour as it appears in the picture, red and blue swapped from the TColor.
    const QRgb fill = QColorOfTColor(GraphColor(5)).rgb() & 0xFFFFFF;
    int inRef = 0, differ = 0;
    // The outermost rows and columns are skipped, as they hold the frame.
    for (int y = 1; y < 149; ++y)
        for (int x = 1; x < 299; ++x) {
            const bool a = (g.GetPicture().pixel(x, y) & 0xFFFFFF) == fill;
            const bool b = (ref.pixel(x, y) & 0xFFFFFF) == fill;
            inRef += b;
            differ += a != b && (g.GetPicture().pixel(x, y) & 0xFFFFFF) != 0; // black: the outline
        }
    // At least 5000 filled reference pixels make sure the comparison covers a real area.
    ASSERT_GT(inRef, 5000);
    EXPECT_EQ(differ, 0) << differ << " of " << inRef;
}
