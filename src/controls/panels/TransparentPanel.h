#pragma once
// A panel that can be see-through: transparent, it paints only its bevels and its word-wrapped caption
// over whatever its parent shows behind it (no background fill, no screen grab). Opaque, it fills its
// client area in Color first.
#include <QColor>
#include <QFrame>
#include <QString>

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TTransparentPanel : public QFrame {
public:
    explicit TTransparentPanel(QWidget* parent = nullptr);

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut b);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int w);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int w);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& c);
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& text);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment a);

    // Width of the frame: BorderWidth plus BevelWidth per present bevel.
    int FrameWidth() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    // The bevels and the border in Color.
    void PaintFrame(class QPainter& p);
    // Whether the panel draws its caption (the info panel never does).
    virtual bool DrawsCaption() const { return true; }

private:
    bool m_transparent = false;
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    QColor m_color;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};
