#pragma once
// A panel that scrolls text lines through its inside, one pixel per timer tick: vertically (credits,
// lines enter at the bottom) or horizontally (ticker, lines enter at the right), optionally with a
// picture beside the text and an embossed text. The lines are drawn into an off-screen image that is
// copied into the text area. While it scrolls, the panel's child widgets are hidden; they come back
// when it stops (those that still exist).
//
// FindControlOfClassAt: the widget of a class under a screen point (the about window asks it whether a
// press landed on itself).
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "TransparentPanel.h"

class QTimer;

enum TScrollDirection { sdVertical, sdHorizontal };
enum TGlyphLayout { glGlyphLeft, glGlyphRight, glGlyphTop, glGlyphBottom };

class TInfoPanel : public TTransparentPanel {
public:
    explicit TInfoPanel(QWidget* parent = nullptr);
    ~TInfoPanel() override;

    const QStringList& Lines() const { return m_lines; }
    // A change restarts the scroll while active.
    void SetLines(const QStringList& lines);
    bool Active() const { return m_active; }
    void SetActive(bool on);
    bool Cycled() const { return m_cycled; }
    void SetCycled(bool on) { m_cycled = on; }
    // Timer period in ms (default 30); below 10 it is raised to 10 (a 0 ms timer would spin).
    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    TScrollDirection ScrollDirection() const { return m_direction; }
    void SetScrollDirection(TScrollDirection d);
    TBevelCut TextStyle() const { return m_textStyle; }
    void SetTextStyle(TBevelCut s);
    const QImage& Glyph() const { return m_glyph; }
    void SetGlyph(const QImage& glyph);
    TGlyphLayout GlyphLayout() const { return m_glyphLayout; }
    void SetGlyphLayout(TGlyphLayout l);
    // Prepares everything again (the about window calls it after emptying the lines).
    void Rebuild();

    // One timer tick: the scroll position moves one pixel; at the end it starts again (cycled) or the
    // panel stops.
    void TimerTick();

    // State, for the window and for tests.
    int ScrollPos() const { return m_scrollPos; }
    int ScrollEnd() const { return m_scrollEnd; }
    int LineHeight() const { return m_lineHeight; }
    int FirstLine() const { return m_firstLine; }
    // Index of the first line the last drawing put into the visible area (-1: none).
    int FirstDrawnLine() const { return m_firstDrawn; }
    QRect PaintRect() const { return m_paintRect; }
    QRect TextRect() const { return m_textRect; }
    QPoint GlyphPos() const { return m_glyphPos; }
    const QImage& TextImage() const { return m_textImage; }
    QTimer* Timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool DrawsCaption() const override { return false; }

private:
    void PrepareText();
    void DrawText();

    QStringList m_lines;
    bool m_active = false;
    bool m_cycled = false;
    int m_interval = 30;
    TScrollDirection m_direction = sdVertical;
    TBevelCut m_textStyle = bvNone;
    QImage m_glyph;
    TGlyphLayout m_glyphLayout = glGlyphLeft;

    int m_scrollPos = 0;
    int m_scrollEnd = 0;
    int m_lineHeight = 0;
    int m_firstLine = 0;
    int m_firstDrawn = -1;
    int m_widestLine = 0;
    QRect m_paintRect, m_textRect;
    QPoint m_glyphPos;
    QImage m_textImage;
    QTimer* m_timer = nullptr;
    QList<QPointer<QWidget>> m_hiddenChildren;
};

// The widget under the screen point when it is of the class (and the point lies in it), else the first
// parent of that class above it when the point lies in the widget just below that parent; nullptr when
// nothing matches.
QWidget* FindControlOfClassAt(const QPoint& screenPoint, const std::function<bool(QWidget*)>& isOfClass);
template <class T> T* FindControlOfClassAt(const QPoint& screenPoint)
{
    return dynamic_cast<T*>(
        FindControlOfClassAt(screenPoint, [](QWidget* w) { return dynamic_cast<T*>(w) != nullptr; }));
}
