#include "SBPro.h"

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

// ---------------------------------------------------------------------------------------------------
// Panel

int TStatusPanelPro::Index() const
{
    for (int i = 0; i < m_bar->PanelCount(); ++i)
        if (m_bar->Panel(i) == this) return i;
    return -1;
}

void TStatusPanelPro::Changed(bool all)
{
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

QColor TStatusPanelPro::Color() const { return m_parentColor ? m_bar->Color() : m_color; }

void TStatusPanelPro::SetColor(const QColor& v)
{
    m_color = v;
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
// Bar

TStatusBarPro::TStatusBarPro(QWidget* parent) : QWidget(parent)
{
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
    if (v >= 0 && v < PanelCount()) m_autoHintPanelIndex = v;
}

int TStatusBarPro::GripWidth() const
{
    return m_sizeGrip ? QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize) : 0;
}

void TStatusBarPro::UpdatePanels()
{
    m_edges.clear();
    const int n = std::min(PanelCount(), MaxParts);
    if (n > 0) {
        int remaining = width() - GripWidth();
        int autoCount = 0;
        for (int i = 0; i < n; ++i) {
            if (m_panels[static_cast<size_t>(i)]->m_autoSize)
                ++autoCount;
            else
                remaining -= m_panels[static_cast<size_t>(i)]->m_width;
        }
        if (autoCount > 0) {
            const int each = remaining > 0 ? remaining / autoCount : 0;
            for (int i = 0; i < n; ++i)
                if (m_panels[static_cast<size_t>(i)]->m_autoSize) m_panels[static_cast<size_t>(i)]->m_width = each;
        }
        int right = 0;
        for (int i = 0; i < n; ++i) {
            right += m_panels[static_cast<size_t>(i)]->m_width;
            m_edges.push_back(i < n - 1 ? right : -1);
        }
    }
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
    const int y = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(x, y, panel->m_text);
}

void TStatusBarPro::mousePressEvent(QMouseEvent* event)
{
    m_lastPanel = PanelAt(event->position().toPoint());
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void TStatusBarPro::mouseMoveEvent(QMouseEvent* event)
{
    const int i = PanelAt(event->position().toPoint());
    if (i != m_lastPanel) {
        m_lastPanel = i;
        QToolTip::hideText();
    }
    QWidget::mouseMoveEvent(event);
}

void TStatusBarPro::mouseReleaseEvent(QMouseEvent* event)
{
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
    if (p && p->OnDblClick)
        p->OnDblClick(p);
    else if (OnDblClick)
        OnDblClick();
}

void TStatusBarPro::contextMenuEvent(QContextMenuEvent* event)
{
    m_lastPanel = PanelAt(event->pos());
    TStatusPanelPro* p = Panel(m_lastPanel);
    QMenu* menu = p && p->PopupMenu ? p->PopupMenu : PopupMenu;
    if (menu) menu->popup(event->globalPos());
}

bool TStatusBarPro::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        m_lastPanel = PanelAt(help->pos());
        TStatusPanelPro* p = Panel(m_lastPanel);
        const QString hint = p && !p->Hint().isEmpty() ? p->Hint() : toolTip();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    return QWidget::event(event);
}
