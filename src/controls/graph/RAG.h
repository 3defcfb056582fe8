#pragma once
// The data-rate graph: one series per key (the input page uses the PID), fed one step at a time,
// optionally stacked, with a red maximum line (key -1, always the last entry) and captions. It draws
// into an off-screen image that the host copies into its image control after every change.
#include "RAGGraph.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct TGraphValue {
    int16_t Key = 0;
    int64_t Value = 0;
};
using TGraphValues = std::vector<TGraphValue>;

// The series colours, 0x00BBGGRR as stored.
extern const TColor GraphPalette[105];
// Entry |n| mod 105 of the palette.
TColor GraphColor(int n);

class TRAG {
public:
    TRAG(int width, int height);
    ~TRAG();
    TRAG(const TRAG&) = delete;
    TRAG& operator=(const TRAG&) = delete;

    struct TEntry {
        int16_t Key = 0;
        std::unique_ptr<TRAGGraph> Graph;
    };

    int NewGraph(int16_t key, int capacity, TColor color, uint8_t style);
    // Takes ownership of graph; returns the index of the key -1 entry.
    int AddGraph(int16_t key, TRAGGraph* graph);
    void ClearGraphs();
    void ResetData();
    void AddValues(const TGraphValues& values);
    void Render(bool rescale);

    int IndexOfKey(int16_t key) const;
    TRAGGraph* GraphOfKey(int16_t key) const;
    TRAGGraph* GraphAt(int index) const;
    TRAGGraph* MaxGraph() const { return GraphOfKey(-1); }
    int EntryCount() const { return static_cast<int>(m_entries.size()); }
    int16_t KeyAt(int index) const { return m_entries[static_cast<size_t>(index)].Key; }

    void SetMaxLineVisible(bool value);
    bool GetMaxLineVisible() const { return m_maxLineVisible; }
    void SetStacked(bool value);
    bool GetStacked() const { return m_stacked; }
    void SetGridVisible(bool value);
    bool GetGridVisible() const { return m_gridVisible; }
    void SetGridOnTop(bool value);
    bool GetGridOnTop() const { return m_gridOnTop; }
    void SetBackgroundColor(TColor value);
    TColor GetBackgroundColor() const { return m_backColor; }
    // Spacings below 1 are ignored (a grid step of 0 would never end).
    void SetGridSpacingX(int value);
    int GetGridSpacingX() const { return m_gridSpacingX; }
    void SetGridSpacingY(int value);
    int GetGridSpacingY() const { return m_gridSpacingY; }
    // Steps of 0 or less (and not-a-number) are ignored.
    void SetXStep(double value);
    double GetXStep() const { return m_xStep; }
    void SetHeadroom(int value) { m_headroom = value; }
    int GetHeadroom() const { return m_headroom; }
    QFont& GetFont() { return m_font; }
    void SetCaptionColor(TColor value) { m_captionColor = value; }
    void SetOpaqueCaptions(bool value) { m_opaqueCaptions = value; }
    void SetTopRightCaption(const QString& text) { m_captions[1] = text; }
    void SetShowTopRightCaption(bool value) { m_showCaptions[1] = value; }
    void SetGridColor(TColor value) { m_gridColor = value; }
    TColor GetGridColor() const { return m_gridColor; }

    const QImage& GetPicture() const { return m_picture; }
    double GetYScale() const { return m_yScale; }
    int GetScrollCount() const { return m_scrollCount; }

    static constexpr TColor clWhite = 0xFFFFFF;
    static constexpr TColor clGray = 0x808080;
    static constexpr TColor clBlack = 0x000000;

private:
    void DrawGridLines(int w, int h, bool overlay);
    void DrawFrame(int w, int h);

    std::vector<TEntry> m_entries;
    bool m_stacked = false;
    QImage m_picture;
    QImage m_bitmap;
    TColor m_backColor = clWhite;
    double m_yScale = 1.0;
    double m_xStep = 1.0;
    int m_headroom = 10;
    QFont m_font;
    TColor m_captionColor = clBlack;
    bool m_opaqueCaptions = false;
    QString m_captions[4];
    bool m_showCaptions[4] = {false, false, false, false};
    bool m_gridVisible = true;
    bool m_gridOnTop = false;
    Qt::PenStyle m_gridPenStyle = Qt::DashLine;
    int m_gridSpacingX = 10;
    int m_gridSpacingY = 10;
    TColor m_gridColor = clGray;
    int m_scrollCount = 0;
    bool m_maxLineVisible = false;
    bool m_frameWhenNoGrid = true;
};
