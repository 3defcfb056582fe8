/*
 * Status bar whose panels sit left to right by width, with auto-sized panels sharing the leftover
 * space and a size grip at the right end. Panel setters call Changed, which either lays out the
 * whole bar again or repaints only that panel. UpdatePanels turns the widths into right edges in
 * m_edges; PanelRect and PanelAt read those edges, and painting, mouse, tooltip, context menu and
 * accessibility all find panels through them. The mouse and tooltip handlers record the panel
 * under the cursor in m_lastPanel, and clicks go to that panel's handler or else to the bar's. An
 * accessibility factory gives the bar an interface that lists each panel as a read-only
 * static-text child ahead of the bar's child widgets.
 */
#include "SBPro.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QToolTip>
#include <qdrawutil.h>

#include <QPointer>

// ---------------------------------------------------------------------------------------------------
// Panel

int TStatusPanelPro::Index() const
{
    // Linear search by pointer; -1 when the panel is not in the bar, which makes PanelRect return
    // an empty rectangle.
    for (int i = 0; i < m_bar->PanelCount(); ++i)
        if (m_bar->Panel(i) == this) return i;
    return -1;
}

void TStatusPanelPro::Changed(bool all)
{
    // Width and auto-size changes move every following edge, so they need a full layout; other
    // changes repaint only this panel.
    if (all)
        m_bar->UpdatePanels();
    else
        m_bar->update(m_bar->PanelRect(Index()));
}

void TStatusPanelPro::SetText(const QString& v)
{
    if (v == m_text) return;
    m_text = v;
    Changed(false);
    // The name change is reported only while an accessibility client is active, with the panel's
    // position as the child index.
    if (QAccessible::isActive()) {
        QAccessibleEvent e(m_bar, QAccessible::NameChanged);
        e.setChild(Index());
        QAccessible::updateAccessibility(&e);
    }
}

void TStatusPanelPro::SetWidth(int v)
{
    m_width = v;
    Changed(true);
}

void TStatusPanelPro::SetAutoSize(bool v)
{
    m_autoSize = v;
    Changed(true);
}

// With the parent colour on, the bar's colour is read at each paint.
QColor TStatusPanelPro::Color() const { return m_parentColor ? m_bar->Color() : m_color; }

void TStatusPanelPro::SetColor(const QColor& v)
{
    m_color = v;
    // An explicit colour turns the parent colour off.
    m_parentColor = false;
    Changed(false);
}

void TStatusPanelPro::SetParentColor(bool v)
{
    m_parentColor = v;
    Changed(false);
}

void TStatusPanelPro::SetAlignment(Qt::Alignment v)
{
    m_alignment = v;
    Changed(false);
}

void TStatusPanelPro::SetBevel(TStatusPanelBevel v)
{
    m_bevel = v;
    Changed(false);
}

void TStatusPanelPro::SetStyle(TStatusPanelStyle v)
{
    m_style = v;
    Changed(false);
}

void TStatusPanelPro::SetImageIndex(int v)
{
    m_imageIndex = v;
    Changed(false);
}

// ---------------------------------------------------------------------------------------------------
// Accessibility: the bar and its panels

namespace {

// One panel: a static text of the bar. Panels have no object of their own; the bar's interface owns them
// through the accessibility cache.
class TStatusPanelAccessible : public QAccessibleInterface {
public:
    // Keeps the bar and an index, not the panel: each call looks the panel up again, so the
    // interface turns invalid once the index runs past the panels, and the guarded bar pointer
    // becomes null when the bar is destroyed.
    TStatusPanelAccessible(TStatusBarPro* bar, int index) : m_bar(bar), m_index(index) {}

    TStatusPanelPro* Panel() const { return m_bar ? m_bar->Panel(m_index) : nullptr; }

    bool isValid() const override { return Panel() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const TStatusPanelPro* p = Panel();
        if (!p) return {};
        if (t == QAccessible::Name) return p->Text();
        if (t == QAccessible::Description) return p->Hint();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_bar) return {};
        const QRect r = m_bar->PanelRect(m_index);
        // Panel rectangles are in bar coordinates; accessibility wants screen coordinates.
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_bar || !m_bar->isVisible();
        s.readOnly = true;
        return s;
    }

private:
    QPointer<TStatusBarPro> m_bar;
    int m_index;
};

// The bar: its panels first, then its child widgets (the size grip).
class TStatusBarAccessible : public QAccessibleWidget {
public:
    explicit TStatusBarAccessible(TStatusBarPro* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    ~TStatusBarAccessible() override
    {
        // The panel interfaces this object registered are deleted with it.
        for (QAccessible::Id id : m_panels) QAccessible::deleteAccessibleInterface(id);
    }

    TStatusBarPro* Bar() const { return static_cast<TStatusBarPro*>(widget()); }
    int Panels() const { return Bar()->PanelCount(); }

    int childCount() const override { return Panels() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0) return nullptr;
        if (index >= Panels()) return QAccessibleWidget::child(index - Panels());
        // Panel interfaces are registered on first request, up to the requested index; e.g. a
        // first child(2) registers 0, 1 and 2. Ids are kept by index, so child i always answers
        // for panel i.
        while (static_cast<int>(m_panels.size()) <= index)
            m_panels.push_back(QAccessible::registerAccessibleInterface(
                new TStatusPanelAccessible(Bar(), static_cast<int>(m_panels.size()))));
        return QAccessible::accessibleInterface(m_panels[static_cast<size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        // Only panels already registered can match; a child widget's index is shifted past the
        // panels.
        for (int i = 0; i < Panels() && i < static_cast<int>(m_panels.size()); ++i)
            if (QAccessible::accessibleInterface(m_panels[static_cast<size_t>(i)]) == c) return i;
        const int w = QAccessibleWidget::indexOfChild(c);
        return w < 0 ? -1 : Panels() + w;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // A panel under the point wins over the bar's child widgets.
        const int i = Bar()->PanelAt(Bar()->mapFromGlobal(QPoint(x, y)));
        if (i >= 0) return child(i);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    mutable std::vector<QAccessible::Id> m_panels;
};

QAccessibleInterface* StatusBarFactory(const QString& className, QObject* object)
{
    // Only the QWidget name is answered, and the cast then picks the status bars out of the
    // widgets asked under that name.
    if (className != QLatin1String("QWidget")) return nullptr;
    auto* bar = dynamic_cast<TStatusBarPro*>(object);
    return bar ? new TStatusBarAccessible(bar) : nullptr;
}

} // namespace

void TStatusBarPro::InstallAccessibility()
{
    // The factory installed last is asked first: ours moves to the end of the list, after the application's.
    QAccessible::removeFactory(StatusBarFactory);
    QAccessible::installFactory(StatusBarFactory);
}

// ---------------------------------------------------------------------------------------------------
// Bar

TStatusBarPro::TStatusBarPro(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking delivers moves without a pressed button, so the tooltip can be hidden when
    // the cursor crosses into another panel.
    InstallAccessibility();
    setFixedHeight(19);
    m_color = palette().color(QPalette::Window);
    setMouseTracking(true);
    SetSizeGrip(true);
}

TStatusBarPro::~TStatusBarPro() = default;

TStatusPanelPro* TStatusBarPro::AddPanel()
{
    m_panels.push_back(std::make_unique<TStatusPanelPro>(this));
    UpdatePanels();
    return m_panels.back().get();
}

TStatusPanelPro* TStatusBarPro::Panel(int i) const
{
    return i >= 0 && i < PanelCount() ? m_panels[static_cast<size_t>(i)].get() : nullptr;
}

void TStatusBarPro::ClearPanels()
{
    m_panels.clear();
    // Stored panel indices no longer refer to anything once the panels are gone.
    m_lastPanel = -1;
    UpdatePanels();
}

void TStatusBarPro::SetImages(const std::vector<QIcon>& images, int size)
{
    m_images = images;
    m_imageSize = size;
    update();
}

void TStatusBarPro::SetSizeGrip(bool on)
{
    m_sizeGrip = on;
    // Creating or deleting the grip changes the space left for panels, hence the layout below.
    if (on && !m_grip) {
        m_grip = new QSizeGrip(this);
        m_grip->show();
    } else if (!on && m_grip) {
        delete m_grip;
        m_grip = nullptr;
    }
    UpdatePanels();
}

void TStatusBarPro::SetColor(const QColor& c)
{
    m_color = c;
    update();
}

void TStatusBarPro::SetAutoHintPanelIndex(int v)
{
    // Values outside the panels are ignored and the old index is kept.
    if (v >= 0 && v < PanelCount()) m_autoHintPanelIndex = v;
}

int TStatusBarPro::GripWidth() const
{
    // The grip's width is the style's small icon size, and 0 without a grip.
    return m_sizeGrip ? QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize) : 0;
}

void TStatusBarPro::UpdatePanels()
{
    m_edges.clear();
    // Only the first MaxParts panels get edges; later ones are neither painted nor hit.
    const int n = std::min(PanelCount(), MaxParts);
    if (n > 0) {
        // Fixed widths are subtracted from the space left of the grip and the rest is split
        // evenly; e.g. width 400, grip 16, fixed 100 and 80, two auto panels: 204 left, 102 each.
        int remaining = width() - GripWidth();
        int autoCount = 0;
        for (int i = 0; i < n; ++i) {
            if (m_panels[static_cast<size_t>(i)]->m_autoSize)
                ++autoCount;
            else
                remaining -= m_panels[static_cast<size_t>(i)]->m_width;
        }
        if (autoCount > 0) {
            // When fixed panels take all the space, auto-sized panels get width 0.
            const int each = remaining > 0 ? remaining / autoCount : 0;
            for (int i = 0; i < n; ++i)
                if (m_panels[static_cast<size_t>(i)]->m_autoSize) m_panels[static_cast<size_t>(i)]->m_width = each;
        }
        int right = 0;
        for (int i = 0; i < n; ++i) {
            right += m_panels[static_cast<size_t>(i)]->m_width;
            // The last edge is stored as -1, so PanelRect stretches the last panel up to the grip,
            // absorbing any remainder.
            m_edges.push_back(i < n - 1 ? right : -1);
        }
    }
    // Stored indices that ran past the panel count are pulled back after panels change.
    if (m_autoHintPanelIndex >= PanelCount()) m_autoHintPanelIndex = 0;
    if (m_lastPanel >= PanelCount()) m_lastPanel = -1;
    if (m_grip) m_grip->setGeometry(width() - GripWidth(), 0, GripWidth(), height());
    update();
}

QRect TStatusBarPro::PanelRect(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_edges.size())) return {};
    const int left = i == 0 ? 0 : m_edges[static_cast<size_t>(i) - 1];
    int right = m_edges[static_cast<size_t>(i)];
    if (right < 0) right = width() - GripWidth();
    // Right edges are exclusive; e.g. edges [100, -1], width 300, grip 16: panel 0 spans x 0..99
    // and panel 1 x 100..283.
    return QRect(QPoint(left, 0), QPoint(std::max(left, right - 1), height() - 1));
}

int TStatusBarPro::PanelAt(const QPoint& p) const
{
    for (int i = 0; i < static_cast<int>(m_edges.size()); ++i)
        if (PanelRect(i).contains(p)) return i;
    return -1;
}

QString TStatusBarPro::LcPanelText(int index) const
{
    const TStatusPanelPro* p = Panel(index);
    return p ? p->Text() : QString();
}

void TStatusBarPro::LcSetPanelText(int index, const QString& text)
{
    if (TStatusPanelPro* p = Panel(index)) p->SetText(text);
}

void TStatusBarPro::resizeEvent(QResizeEvent*) { UpdatePanels(); }

void TStatusBarPro::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
    for (int i = 0; i < static_cast<int>(m_edges.size()); ++i) DrawPanel(p, i);
}

void TStatusBarPro::DrawPanel(QPainter& p, int i)
{
    TStatusPanelPro* panel = m_panels[static_cast<size_t>(i)].get();
    const QRect frame = PanelRect(i);
    if (frame.width() <= 0) return;
    if (panel->m_bevel != pbNone)
        qDrawShadePanel(&p, frame, palette(), panel->m_bevel == pbLowered, 1);
    const QRect r = frame.adjusted(1, 1, -1, -1);
    // An owner-drawn panel without a handler falls through to the default drawing.
    if (panel->m_style == psOwnerDraw && OnDrawPanel) {
        OnDrawPanel(this, panel, r);
        return;
    }
    p.fillRect(r, panel->Color());
    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(panel->m_text);
    const bool hasImage = panel->m_imageIndex >= 0 && panel->m_imageIndex < static_cast<int>(m_images.size());
    const int imgW = hasImage ? m_imageSize : 0;
    const bool rightSide = panel->m_alignment & Qt::AlignRight;
    int x;
    // Right alignment puts the image at the right edge and the text before it; e.g. r.right 199,
    // image 16, text 50: image at 183, text from 131. Centring centres image and text together;
    // otherwise both start one pixel in.
    if (panel->m_alignment & Qt::AlignRight)
        x = r.right() - imgW - 1;
    else if (panel->m_alignment & Qt::AlignHCenter)
        x = r.left() + (r.width() - textW - imgW) / 2;
    else
        x = r.left() + 1;
    if (hasImage) {
        const int y = r.top() + (r.height() - m_imageSize) / 2;
        m_images[static_cast<size_t>(panel->m_imageIndex)].paint(&p, QRect(x, y, m_imageSize, m_imageSize));
        x = rightSide ? x - 2 : x + m_imageSize + 2;
    }
    if (rightSide) x -= textW;
    p.setPen(palette().color(QPalette::WindowText));
    // Baseline for text centred vertically in the inner rectangle.
    const int y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(x, y, panel->m_text);
}

void TStatusBarPro::mousePressEvent(QMouseEvent* event)
{
    m_lastPanel = PanelAt(event->position().toPoint());
    // Only a left press arms a click.
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TStatusBarPro::mouseMoveEvent(QMouseEvent* event)
{
    const int i = PanelAt(event->position().toPoint());
    // Hiding the tooltip on a panel change lets the next tooltip event show the new panel's hint.
    if (i != m_lastPanel) {
        m_lastPanel = i;
        QToolTip::hideText();
    }
    QWidget::mouseMoveEvent(event);
}

void TStatusBarPro::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press and a left release inside the bar; it goes to the panel recorded
    // by the press or the last move, with the panel's handler before the bar's.
    if (m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        TStatusPanelPro* p = Panel(m_lastPanel);
        if (p && p->OnClick)
            p->OnClick(p);
        else if (OnClick)
            OnClick();
    }
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void TStatusBarPro::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_lastPanel = PanelAt(event->position().toPoint());
    TStatusPanelPro* p = Panel(m_lastPanel);
    // Same order as a click: the panel's handler, otherwise the bar's.
    if (p && p->OnDblClick)
        p->OnDblClick(p);
    else if (OnDblClick)
        OnDblClick();
}

void TStatusBarPro::contextMenuEvent(QContextMenuEvent* event)
{
    m_lastPanel = PanelAt(event->pos());
    TStatusPanelPro* p = Panel(m_lastPanel);
    // The panel's menu takes priority over the bar's; popup does not block.
    QMenu* menu = p && p->PopupMenu ? p->PopupMenu : PopupMenu;
    if (menu) menu->popup(event->globalPos());
}

bool TStatusBarPro::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        m_lastPanel = PanelAt(help->pos());
        TStatusPanelPro* p = Panel(m_lastPanel);
        // The panel's hint, or the bar's tooltip when the panel has none; returning true keeps the
        // base class from showing its own tooltip.
        const QString hint = p && !p->Hint().isEmpty() ? p->Hint() : toolTip();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    return QWidget::event(event);
}
