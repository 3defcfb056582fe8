#pragma once
// Status bars. TStatusBarPro draws every panel itself: each panel has its own colour, image, hint,
// context menu, click handlers and an automatic width. TAdvStatusBar is the standard bar that takes
// child widgets (a progress bar inside it).
// Assistive technology sees the drawn bar as a status bar whose children are its panels, each a static
// text named by the panel's text (its hint the description), read whenever it is asked for.
#include "lcQtOwner.h"

#include <QColor>
#include <QIcon>
#include <QStatusBar>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSizeGrip;
class TStatusBarPro;

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };
enum TStatusPanelStyle { psText, psOwnerDraw };

class TStatusPanelPro {
public:
    explicit TStatusPanelPro(TStatusBarPro* bar) : m_bar(bar) {}

    const QString& Text() const { return m_text; }
    void SetText(const QString& v);
    int Width() const { return m_width; }
    void SetWidth(int v);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v);
    QColor Color() const;
    void SetColor(const QColor& v);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool v);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment v);
    TStatusPanelBevel Bevel() const { return m_bevel; }
    void SetBevel(TStatusPanelBevel v);
    TStatusPanelStyle Style() const { return m_style; }
    void SetStyle(TStatusPanelStyle v);
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& v) { m_hint = v; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int v);

    QMenu* PopupMenu = nullptr; // not owned
    std::function<void(TStatusPanelPro*)> OnClick;
    std::function<void(TStatusPanelPro*)> OnDblClick;

    int Index() const;

private:
    friend class TStatusBarPro;
    void Changed(bool all);
    TStatusBarPro* m_bar;
    QString m_text;
    int m_width = 50;
    bool m_autoSize = false;
    QColor m_color;
    bool m_parentColor = true;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    TStatusPanelBevel m_bevel = pbLowered;
    TStatusPanelStyle m_style = psText;
    QString m_hint;
    int m_imageIndex = -1;
};

class TStatusBarPro : public QWidget, public ILcPanelBar {
public:
    static constexpr int MaxParts = 128;

    // Puts the bar's accessible interface in front of Qt's own; idempotent. Every bar calls it as it is
    // made.
    static void InstallAccessibility();

    explicit TStatusBarPro(QWidget* parent = nullptr);
    ~TStatusBarPro() override;

    // Panels
    TStatusPanelPro* AddPanel();
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    TStatusPanelPro* Panel(int i) const;
    void ClearPanels();

    // Images drawn before a panel's text (ImageIndex); a change repaints.
    void SetImages(const std::vector<QIcon>& images, int size = 16);
    int ImageSize() const { return m_imageSize; }

    bool SizeGrip() const { return m_sizeGrip; }
    void SetSizeGrip(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& c);
    int AutoHintPanelIndex() const { return m_autoHintPanelIndex; }
    void SetAutoHintPanelIndex(int v);
    QMenu* PopupMenu = nullptr; // the bar's own context menu, not owned
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(TStatusBarPro*, TStatusPanelPro*, const QRect&)> OnDrawPanel;

    // Right edges of the parts (the last one -1, reaching to the end); at most MaxParts parts.
    const std::vector<int>& Edges() const { return m_edges; }
    // The rectangle of part i on the bar.
    QRect PanelRect(int i) const;
    // The panel under a point of the bar, or -1.
    int PanelAt(const QPoint& p) const;
    // The panel last found under the mouse (an index: panels may go), or -1.
    int LastPanelIndex() const { return m_lastPanel; }

    // Recomputes the edges (AutoSize widths included) and repaints.
    void UpdatePanels();

    // Localisation: "Panels[i].Text".
    int LcPanelCount() const override { return PanelCount(); }
    QString LcPanelText(int index) const override;
    void LcSetPanelText(int index, const QString& text) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TStatusPanelPro;
    int GripWidth() const;
    void DrawPanel(class QPainter& p, int i);

    std::vector<std::unique_ptr<TStatusPanelPro>> m_panels;
    std::vector<int> m_edges;
    std::vector<QIcon> m_images;
    int m_imageSize = 16;
    bool m_sizeGrip = true;
    QSizeGrip* m_grip = nullptr;
    QColor m_color;
    int m_autoHintPanelIndex = 0;
    int m_lastPanel = -1;
    bool m_pressed = false;
};

// The standard status bar that also takes child widgets.
class TAdvStatusBar : public QStatusBar {
public:
    using QStatusBar::QStatusBar;
};
