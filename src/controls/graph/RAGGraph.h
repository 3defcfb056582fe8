#pragma once
// One series of the data-rate graph: a bounded sample history with its running maximum, a drawing
// style, colours and the point list it draws.
#include "LinkedInt64List.h"

#include <QColor>
#include <QPoint>
#include <QRgb>
#include <cstdint>
#include <functional>
#include <vector>

class QImage;

// A colour as the device configuration stores it: 0x00BBGGRR.
using TColor = uint32_t;

// 0x00BBGGRR as a Qt colour.
inline QColor QColorOfTColor(TColor c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
}

class TRAGGraph {
public:
    // Drawing styles.
    enum : uint8_t { gsLine = 0, gsValueBars = 1, gsPercentBars = 2, gsArea = 3 };

    explicit TRAGGraph(int capacity);

    std::function<void(TRAGGraph* sender)> OnChange;     // SetColor, SetVisible, BuildPoints (visible)
    std::function<void(TRAGGraph* sender)> OnDataChange; // SetStyle, AddSample

    void AddSample(int64_t value);
    void ClearSamples();

    TLinkedList& GetSamples() { return m_samples; }
    const TLinkedList& GetSamples() const { return m_samples; }
    int GetCapacity() const { return m_capacity; }
    int64_t GetMaxValue() const { return m_maxValue; }
    // The newest sample, or 0 when there is none.
    int64_t NewestSample() const;

    void SetStyle(uint8_t value);
    uint8_t GetStyle() const { return m_style; }
    void SetColor(TColor value);
    TColor GetColor() const { return m_color; }
    void SetVisible(bool value);
    bool GetVisible() const { return m_visible; }

    // Rebuilds Points from the samples (width is not used).
    void BuildPoints(int width, int height, double yScale, double xStep);
    // Draws the series onto the image (nothing when hidden).
    void Paint(QImage& image, int height, double xStep, double yScale) const;

    const std::vector<QPoint>& Points() const { return m_points; }

    static constexpr TColor clGreen = 0x008000;
    static constexpr TColor clYellow = 0x00FFFF;
    static constexpr TColor clRed = 0x0000FF;

private:
    void PaintArea(QImage& image) const;

    TLinkedList m_samples;
    int m_capacity;
    int64_t m_maxValue = 0;
    uint8_t m_style = gsLine;
    TColor m_color = clGreen;
    int m_penWidth = 0;
    TColor m_color2 = clYellow;
    TColor m_color3 = clRed;
    int m_threshold1 = 40;
    int m_threshold2 = 70;
    bool m_visible = true;
    std::vector<QPoint> m_points;
};

// Pixel drawing straight into a 32-bit image, clipped to it. Qt's painter hands long runs of
// one-pixel spans to its thread pool, which costs more than the pixels themselves for the thin lines
// of this graph; these draw the same one-pixel lines directly.
namespace RAGRaster {
// A one-pixel line from a to b, both ends included.
void Line(QImage& image, QPoint a, QPoint b, QRgb color);
// A horizontal or vertical one-pixel line, both ends included. Dashed lines run 4 pixels on, 2 off
// from the first end; with andMask the pixel becomes the bitwise AND of colour and pixel.
void HLine(QImage& image, int x0, int x1, int y, QRgb color, bool dashed = false, bool andMask = false);
void VLine(QImage& image, int x, int y0, int y1, QRgb color, bool dashed = false, bool andMask = false);
} // namespace RAGRaster

// Rounds to the nearest integer (halves to even) and clamps into a range that Qt's raster engine
// draws safely, so samples of any size never overflow a pixel coordinate.
int GraphCoord(double v);
