/*
 * Lays out, paints and manages balloon-shaped hint windows. LayoutBalloon is a pure function that
 * turns the texts, the icon, the close button, the tip point and the screen areas into a window
 * rectangle, a body, a stem triangle and one outline path. TJvBalloonWindow shows such a layout as
 * a masked, frameless tool-tip window and passes its mouse events on through callbacks.
 * TBalloonHint manages one hint: it builds the layout input, shows its window, cancels it when its
 * timer runs out, and hooks its anchor widget to follow moves, hides and minimising. The
 * process-wide TGlobalCtrl tracks the live hints, supplies icons and sounds, and can replace Qt's
 * tool tips with a balloon.
 */
#include "BalloonHint.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

// ---- layout ----

int BalloonLineCount(const QString& text)
{
    // A CR LF pair counts as one break. Each of LF, VT, FF, CR, LS and PS adds a line, including a
    // trailing one: "a\r\nb" gives 2, and "a\n" also gives 2.
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if ((c >= 10 && c <= 13) || c == 0x2028 || c == 0x2029)
            ++lines;
    }
    return lines;
}

// Returns only a size, placed at the origin. A height of 1 << 20 leaves the wrap unbounded
// downward.
static QRect Measure(const QFont& font, const QString& s, int maxWidth)
{
    // Word-break, tabs expanded, no mnemonic prefixes; an empty text measures one line high.
    const QFontMetrics fm(font);
    if (s.isEmpty())
        return QRect(0, 0, 0, fm.height());
    QString t = s;
    // CR LF, CR, LS and PS are all turned into LF, so each of them breaks the line in the
    // measurement.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar(u'\r'), QChar(u'\n'));
    t.replace(QChar(0x2028), QChar(u'\n')).replace(QChar(0x2029), QChar(u'\n'));
    // The width is clamped to at least 1, so a zero or negative maxWidth still gives a valid
    // rectangle to wrap in.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(maxWidth, 1), 1 << 20),
                                    Qt::TextWordWrap | Qt::TextExpandTabs, t);
    return QRect(0, 0, r.width(), r.height());
}

static bool IsLeft(TJvBalloonPosition p) { return p == bpLeftDown || p == bpLeftUp; }
static bool IsUp(TJvBalloonPosition p) { return p == bpLeftUp || p == bpRightUp; }
static TJvBalloonPosition Make(bool left, bool up)
{
    return left ? (up ? bpLeftUp : bpLeftDown) : (up ? bpRightUp : bpRightDown);
}

// Every rectangle except windowRect is in window-local coordinates.
TBalloonLayout LayoutBalloon(const TBalloonLayoutInput& in)
{
    TBalloonLayout l;
    // An invalid work area falls back to a fixed 1024 x 768 area.
    QRect work = in.workArea.isValid() ? in.workArea : QRect(0, 0, 1024, 768);
    const int maxWidth = in.maxWidth > 0 ? in.maxWidth : work.width();
    QFont bold = in.font;
    bold.setBold(true);

    const QSize iconSize = in.iconShown ? in.iconSize : QSize(0, 0);
    const QRect icon(QPoint(12, 12), iconSize);
    QRect header = Measure(bold, in.header, maxWidth);
    if (!in.header.isEmpty()) {
        header.translate(12, 9);
        if (in.iconShown)
            header.translate(iconSize.width() + 5, 0);
    }
    QRect text = Measure(in.font, in.text, maxWidth);
    // With an empty header, Measure still returns one bold line's height at y 0, so the text
    // starts that height plus 3 below the top.
    text.translate(12 + (in.iconShown ? iconSize.width() + 5 : 0), header.y() + header.height() + 3);

    // The stem is 12 pixels without a header, 19 with a header and a one-line text, and 21 with a
    // header and a text of two or more lines.
    const int sizeClass = in.header.isEmpty() ? 0 : BalloonLineCount(in.text) >= 2 ? 2 : 1;
    static const int kStem[3] = {12, 19, 21};
    l.stemHeight = l.stemWidth = kStem[sizeClass];
    l.stemOffset = 16;

    // The header is widened by the close button, so the right edge computed next leaves room for
    // the button.
    if (in.closeButton)
        header.setWidth(header.width() + in.closeSize.width());
    const int right = std::max(text.x() + text.width(), header.x() + header.width()) + 13;
    const int bottom = std::max(text.y() + text.height(), header.y() + header.height()) + 10;
    // The stem must fit beside its offset on a narrow body.
    const int width = std::max(right, l.stemOffset + l.stemWidth + 1);
    // The stem shares one row with the body's edge, hence the - 1.
    const int height = bottom + l.stemHeight - 1;
    QRect close;
    if (in.closeButton)
        close = QRect(QPoint(width - in.closeSize.width() - 6, 6), in.closeSize);

    // Where the box lies against the tip: the work-area quadrant first, then flipped to stay inside.
    auto place = [&](TJvBalloonPosition p) {
        // For right positions the tip sits stemOffset pixels from the box's left edge; for left
        // positions it sits that far from the right edge. Up positions end verticalGap above the
        // tip.
        const int tipX = IsLeft(p) ? width - l.stemOffset : l.stemOffset;
        const int top = IsUp(p) ? in.tip.y() - height - in.verticalGap : in.tip.y();
        return QRect(in.tip.x() - tipX, top, width, height);
    };
    TJvBalloonPosition pos = in.position;
    if (pos == bpAuto) {
        // A tip in the upper half picks an Up position, and a tip in the left half picks a Left
        // one.
        const bool upper = in.tip.y() < work.y() + work.height() / 2;
        const bool leftHalf = in.tip.x() < work.x() + work.width() / 2;
        pos = upper ? (leftHalf ? bpLeftUp : bpRightUp) : (leftHalf ? bpLeftDown : bpRightDown);
    }
    QRect r = place(pos);
    auto flip = [&](bool left, bool up) {
        pos = Make(left, up);
        r = place(pos);
    };
    // The bottom and right checks flip once each. Flipping can push the box past the left or top
    // edge, so those two checks run twice to settle a later flip.
    const int wr = work.x() + work.width(), wb = work.y() + work.height();
    if (r.y() + r.height() > wb && !IsUp(pos))
        flip(IsLeft(pos), true);
    if (r.x() + r.width() > wr && !IsLeft(pos))
        flip(true, IsUp(pos));
    if (r.x() < work.x() && IsLeft(pos))
        flip(false, IsUp(pos));
    if (r.y() < work.y() && IsUp(pos))
        flip(IsLeft(pos), false);
    if (r.x() < work.x() && IsLeft(pos))
        flip(false, IsUp(pos));
    if (r.y() < work.y() && IsUp(pos))
        flip(IsLeft(pos), false);
    l.position = pos;

    // Pushed back inside the virtual desktop: shifted, never resized.
    const QRect desk = in.virtualDesktop.isValid() ? in.virtualDesktop : work;
    // The right and bottom edges are fitted first and the left and top edges last, so on a box
    // larger than the desktop the top-left corner stays visible.
    if (r.x() + r.width() > desk.x() + desk.width())
        r.moveLeft(desk.x() + desk.width() - r.width());
    if (r.y() + r.height() > desk.y() + desk.height())
        r.moveTop(desk.y() + desk.height() - r.height());
    r.moveLeft(std::max(r.x(), desk.x()));
    r.moveTop(std::max(r.y(), desk.y()));
    l.windowRect = r;

    // Down positions carry the stem on top: the body and its texts move down by stem height - 1, the
    // icon and the close button by the stem height. Left positions carry it at the body's right end.
    const bool up = IsUp(pos);
    const int shiftBody = up ? 0 : l.stemHeight - 1;
    const int shiftIcon = up ? 0 : l.stemHeight;
    l.body = QRect(0, shiftBody, width, bottom);
    l.headerRect = header.translated(0, shiftBody);
    l.textRect = text.translated(0, shiftBody);
    l.iconRect = icon.translated(0, shiftIcon);
    l.closeRect = close.isNull() ? QRect() : close.translated(0, shiftIcon);
    // Recomputed from the final position, which may differ from the one first asked for. innerX
    // lies one stem width toward the body's interior.
    const int tipX = IsLeft(pos) ? width - l.stemOffset : l.stemOffset;
    const int innerX = IsLeft(pos) ? tipX - l.stemWidth : tipX + l.stemWidth;
    const int tipY = up ? height : 0;
    const int edgeY = up ? bottom - 1 : l.stemHeight - 1;
    l.stem = QPolygon({QPoint(tipX, tipY), QPoint(tipX, edgeY), QPoint(innerX, edgeY)});

    // The outline is drawn on the shape's edge pixels, so the shape runs through the last pixel row and
    // column of the body and the stem ends on the window's last row.
    QPainterPath body;
    body.addRoundedRect(QRectF(l.body.x(), l.body.y(), l.body.width() - 1, l.body.height() - 1), 5.5, 5.5);
    QPainterPath stem;
    QPolygonF tri(l.stem);
    // A down stem's tip at y = height would lie outside the window, so it is clamped to the last
    // row.
    tri[0].setY(std::min<qreal>(tri[0].y(), height - 1));
    stem.addPolygon(tri);
    stem.closeSubpath();
    // One united path serves both the mask and the paint, so the frame runs round body and stem
    // without a seam.
    l.shape = body.united(stem);
    return l;
}

// The work area and the virtual desktop of the screen holding the tip.
static void SetScreenAreas(TBalloonLayoutInput& in)
{
    // screenAt returns null for a point off every screen, so the primary screen is used instead.
    // With no screen at all, both areas stay invalid and LayoutBalloon falls back to its defaults.
    QScreen* screen = QGuiApplication::screenAt(in.tip);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        in.workArea = screen->availableGeometry();
        in.virtualDesktop = screen->virtualGeometry();
    }
}

// An icon shows unless it is none, or custom without an image.
static bool IconShown(TJvIconKind kind, int imageIndex)
{
    return kind != ikNone && (kind != ikCustom || imageIndex != -1);
}

// ---- the window ----

TJvBalloonWindow::TJvBalloonWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Showing without activation leaves keyboard focus where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    m_font = QToolTip::font();
}

TJvBalloonWindow::~TJvBalloonWindow()
{
    if (m_fade)
        m_fade->stop();
}

bool TJvBalloonWindow::Animating() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

void TJvBalloonWindow::ShowBalloon(const TBalloonLayoutInput& in, TJvIconKind icon, TJvAnimationStyle animation,
                                   int animationTime)
{
    m_layout = LayoutBalloon(in);
    m_header = in.header;
    m_text = in.text;
    m_font = in.font;
    m_icon = in.iconShown ? icon : ikNone;
    // The close button's hot and pushed states start fresh for each balloon.
    m_closeHot = m_closePushed = false;
    if (isVisible())
        hide();
    setGeometry(m_layout.windowRect);
    // The mask holds exactly the pixels that the paint fills and frames.
    QBitmap mask(m_layout.windowRect.size());
    mask.fill(Qt::color0);
    {
        QPainter mp(&mask);
        mp.setPen(QPen(Qt::color1, 1));
        mp.setBrush(Qt::color1);
        mp.drawPath(m_layout.shape);
    }
    setMask(mask);
    if (m_fade)
        m_fade->stop();
    if (animation != atNone && animationTime > 0) {
        // The newer desktop style fades every animation in.
        setWindowOpacity(0.0);
        // With DeleteWhenStopped, the animation frees itself when it finishes or is stopped.
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(animationTime);
        m_fade = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        setWindowOpacity(1.0);
    }
    show();
    update();
}

void TJvBalloonWindow::HideBalloon()
{
    if (m_fade)
        m_fade->stop();
    hide();
}

void TJvBalloonWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Antialiasing is off, so edge pixels are either painted or not, matching the 1-bit mask.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(palette().color(QPalette::ToolTipBase));
    p.drawPath(m_layout.shape);
    if (m_icon != ikNone)
        p.drawPixmap(m_layout.iconRect.topLeft(), TGlobalCtrl::Instance().Icon(m_icon));
    if (!m_layout.closeRect.isNull()) {
        const QIcon close = style()->standardIcon(QStyle::SP_TitleBarCloseButton);
        const QRect r = m_layout.closeRect;
        if (m_closeHot || m_closePushed) {
            p.setPen(m_closePushed ? Qt::darkGray : Qt::gray);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        // A pushed button draws its icon one pixel down and right.
        close.paint(&p, m_closePushed ? r.translated(1, 1) : r);
    }
    p.setPen(palette().color(QPalette::ToolTipText));
    const int flags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop;
    QString text = m_text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar(u'\r'), QChar(u'\n'));
    p.setFont(m_font);
    p.drawText(m_layout.textRect, flags, text);
    if (!m_header.isEmpty()) {
        QFont bold = m_font;
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(m_layout.headerRect, flags, m_header);
    }
}

void TJvBalloonWindow::mousePressEvent(QMouseEvent* e)
{
    if (m_layout.closeRect.contains(e->position().toPoint())) {
        m_closePushed = true;
        update();
    }
    if (OnMouseDown)
        OnMouseDown(e);
}

void TJvBalloonWindow::mouseMoveEvent(QMouseEvent* e)
{
    const bool hot = m_layout.closeRect.contains(e->position().toPoint());
    if (hot != m_closeHot) {
        m_closeHot = hot;
        update();
    }
    if (OnMouseMove)
        OnMouseMove(e);
}

void TJvBalloonWindow::mouseReleaseEvent(QMouseEvent* e)
{
    const bool wasPushed = m_closePushed;
    m_closePushed = false;
    update();
    // OnMouseUp may destroy the window, so nothing below touches members unless the pointer is
    // still live.
    QPointer<TJvBalloonWindow> self(this);
    if (OnMouseUp)
        OnMouseUp(e);
    if (!self)
        return;
    // A close click needs both the press and the release inside the button. It never fires
    // OnClick, and the window does not hide itself: the callback decides.
    if (wasPushed && m_layout.closeRect.contains(e->position().toPoint())) {
        bool canClose = true;
        if (OnCloseBtnClick)
            OnCloseBtnClick(canClose);
        return;
    }
    if (OnClick)
        OnClick();
}

void TJvBalloonWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    if (OnDblClick)
        OnDblClick();
}

void TJvBalloonWindow::leaveEvent(QEvent*)
{
    if (m_closeHot) {
        m_closeHot = false;
        update();
    }
}

// ---- the component ----

TBalloonHint::TBalloonHint(QObject* owner) : QObject(owner)
{
    m_timer.setSingleShot(true);
    // Single-shot: a hint with a positive visible time cancels itself once that time runs out.
    connect(&m_timer, &QTimer::timeout, this, [this] { CancelHint(); });
    // Registration makes this hint a candidate for DefaultComponent.
    TGlobalCtrl::Instance().Add(this);
}

TBalloonHint::~TBalloonHint()
{
    // Cancelling unregisters the anchor hooks, whose lambdas capture this, before the object goes
    // away.
    CancelHint();
    m_timer.stop();
    TGlobalCtrl::Instance().Remove(this);
}

QPoint TBalloonHint::ToScreen(const QPoint& p) const
{
    // Without an anchor, the stored position is already in screen coordinates.
    return m_anchor ? m_anchor->mapToGlobal(p) : p;
}

void TBalloonHint::ShowAtPoint(QWidget* anchor, const QPoint& position, const QString& header, const QString& text,
                               int visibleTime, TJvIconKind iconKind, int imageIndex)
{
    // Ends any previous hint first, which unhooks its anchor and fires OnClose.
    CancelHint();
    m_anchor = anchor;
    m_position = position;
    m_header = (Options & boUseDefaultHeader) ? DefaultHeader : header;
    m_text = text;
    m_iconKind = (Options & boUseDefaultIcon) ? DefaultIcon : iconKind;
    m_imageIndex = (Options & boUseDefaultImageIndex) ? DefaultImageIndex : imageIndex;
    m_visibleTime = visibleTime;
    m_closeButton = (Options & boShowCloseBtn) != 0;
    if (Options & boCustomAnimation) {
        m_animation = CustomAnimationStyle;
        m_animationTime = CustomAnimationTime;
    } else {
        // Without an animation option, Qt's UI effects decide: no tooltip animation means none,
        // the fade effect means blend, otherwise slide, each with 100 ms.
        m_animation = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip)
                          ? (QApplication::isEffectEnabled(Qt::UI_FadeTooltip) ? atBlend : atSlide)
                          : atNone;
        m_animationTime = 100;
    }
    m_shown = true;
    if (anchor) {
        // The balloon follows its anchor and goes with it: it holds the anchor weakly and cancels
        // itself when the anchor is destroyed.
        m_hook = RegisterWndProcHook(anchor, hoBeforeMsg,
                                     [this](QObject* c, QEvent* e) { return AnchorHook(c, e); });
        m_anchorGone = connect(anchor, &QObject::destroyed, this, [this] {
            // Zeroing the handle stops UnhookAnchor from unregistering a hook on an object that is
            // going away.
            m_hook = 0; // the hook data goes with the anchor
            CancelHint();
        });
        // Minimising shows in the anchor's window, not in the anchor.
        if (QWidget* win = anchor->window(); win != anchor) {
            m_hookedWindow = win;
            m_windowHook = RegisterWndProcHook(win, hoBeforeMsg, [this](QObject*, QEvent* e) {
                if (e->type() == QEvent::WindowStateChange && m_shown && m_anchor && m_window)
                    m_window->setVisible(m_anchor->isVisible() && !m_anchor->window()->isMinimized());
                return false;
            });
        }
    }
    // The window is created once and reused by every later hint of this component.
    if (!m_window) {
        m_window = std::make_unique<TJvBalloonWindowEx>(this);
        m_window->OnClick = [this] { if (OnBalloonClick) OnBalloonClick(this); };
        m_window->OnDblClick = [this] { if (OnDblClick) OnDblClick(this); };
        m_window->OnMouseDown = [this](QMouseEvent* e) { if (OnMouseDown) OnMouseDown(this, e); };
        m_window->OnMouseMove = [this](QMouseEvent* e) { if (OnMouseMove) OnMouseMove(this, e); };
        m_window->OnMouseUp = [this](QMouseEvent* e) { if (OnMouseUp) OnMouseUp(this, e); };
        // The handler may set canClose to false to keep the balloon open.
        m_window->OnCloseBtnClick = [this](bool& canClose) {
            if (OnCloseBtnClick)
                OnCloseBtnClick(this, canClose);
            if (canClose)
                CancelHint();
        };
    }
    if (Options & boPlaySound)
        TGlobalCtrl::Instance().PlaySound(m_iconKind);
    Place();
    // A callback run by the sound or by Place may have cancelled the hint; if so, no timer is
    // started.
    if (!m_shown)
        return;
    if (m_visibleTime > 0)
        m_timer.start(m_visibleTime);
}

void TBalloonHint::Place()
{
    TBalloonLayoutInput in;
    in.header = m_header;
    in.text = m_text;
    in.font = QToolTip::font();
    in.iconShown = IconShown(m_iconKind, m_imageIndex);
    in.iconSize = QSize(16, 16);
    in.closeButton = m_closeButton;
    const int small = m_window->style()->pixelMetric(QStyle::PM_SmallIconSize);
    in.closeSize = QSize(small, small);
    in.position = DefaultBalloonPosition;
    in.tip = ToScreen(m_position);
    SetScreenAreas(in);
    // A MaxWidth of 0 or less limits the balloon to the screen's work-area width.
    in.maxWidth = MaxWidth > 0 ? MaxWidth : in.workArea.width();
    // An anchor that is not shown, or minimised, shows nothing.
    if (m_anchor && (!m_anchor->isVisible() || m_anchor->window()->isMinimized())) {
        m_window->HideBalloon();
        return;
    }
    // Custom icons are drawn as the information icon.
    m_window->ShowBalloon(in, m_iconKind == ikCustom ? ikInformation : m_iconKind, m_animation, m_animationTime);
    const QRect r = m_window->Layout().windowRect;
    const QPoint tip = r.topLeft() + m_window->Layout().stem.point(0);
    m_stemTip = m_anchor ? m_anchor->mapFromGlobal(tip) : tip;
    // The stem tip and the window's top-left are kept in anchor coordinates, so a Move can
    // re-place the window through ToScreen and a Resize can test whether the tip still lies on the
    // anchor.
    m_position = m_anchor ? m_anchor->mapFromGlobal(r.topLeft()) : r.topLeft();
}

bool TBalloonHint::AnchorHook(QObject* control, QEvent* e)
{
    if (control != m_anchor || !m_shown)
        return false;
    switch (e->type()) {
    case QEvent::Move:
        m_window->MoveTo(ToScreen(m_position));
        break;
    case QEvent::Resize:
        // A resize that leaves the stem tip outside the anchor ends the hint.
        if (!m_anchor->rect().contains(m_stemTip))
            CancelHint();
        break;
    case QEvent::Close:
        CancelHint();
        break;
    case QEvent::Hide:
        m_window->hide();
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
        m_window->setVisible(m_anchor->isVisible() && !m_anchor->window()->isMinimized());
        break;
    default:
        break;
    }
    // Never consumes, so the anchor's own handling always runs.
    return false;
}

void TBalloonHint::UnhookAnchor()
{
    if (m_anchorGone)
        disconnect(m_anchorGone);
    m_anchorGone = {};
    // The anchor hook is unregistered only while both the handle and the anchor are still set.
    if (m_hook && m_anchor)
        UnRegisterWndProcHook(m_anchor, hoBeforeMsg, m_hook);
    m_hook = 0;
    if (m_windowHook && m_hookedWindow)
        UnRegisterWndProcHook(m_hookedWindow, hoBeforeMsg, m_windowHook);
    m_windowHook = 0;
    m_hookedWindow = nullptr;
}

void TBalloonHint::CancelHint()
{
    // Idempotent, so OnClose fires once per shown hint.
    if (!m_shown)
        return;
    m_shown = false;
    m_timer.stop();
    UnhookAnchor();
    m_anchor = nullptr;
    if (m_window) {
        // A balloon holding the mouse grab releases it before hiding.
        if (QWidget::mouseGrabber() == m_window.get())
            m_window->releaseMouse();
        m_window->HideBalloon();
    }
    if (OnClose)
        OnClose(this);
}

void TBalloonHint::SetUseBalloonAsApplicationHint(bool value)
{
    TGlobalCtrl::Instance().SetUseBalloonAsApplicationHint(value);
}

bool TBalloonHint::UseBalloonAsApplicationHint() const
{
    return TGlobalCtrl::Instance().UseBalloonAsApplicationHint();
}

// ---- the controller ----

TGlobalCtrl& TGlobalCtrl::Instance()
{
    static TGlobalCtrl* instance = [] {
        auto* c = new TGlobalCtrl;
        c->m_appHintTimer.setSingleShot(true);
        QObject::connect(&c->m_appHintTimer, &QTimer::timeout, c, [c] {
            if (c->m_appHintWindow)
                c->m_appHintWindow->HideBalloon();
        });
        // The windows go with the application (no widget may outlive it), the controller at exit.
        qAddPostRoutine([] { TGlobalCtrl::Instance().FreeWindows(); });
        std::atexit([] { delete &TGlobalCtrl::Instance(); });
        return c;
    }();
    return *instance;
}

TGlobalCtrl::~TGlobalCtrl()
{
    FreeWindows();
}

void TGlobalCtrl::FreeWindows()
{
    // App hints are switched off first, so the application's event filter is removed before the
    // windows are freed.
    SetUseBalloonAsApplicationHint(false);
    m_appHintWindow.reset();
    m_shared.reset();
}

void TGlobalCtrl::Add(TBalloonHint* hint)
{
    m_hints.push_back(hint);
}

void TGlobalCtrl::Remove(TBalloonHint* hint)
{
    m_hints.erase(std::remove(m_hints.begin(), m_hints.end(), hint), m_hints.end());
    // Removing the last hint also turns off the application-wide balloons.
    if (m_hints.empty())
        SetUseBalloonAsApplicationHint(false);
}

TBalloonHint* TGlobalCtrl::DefaultComponent()
{
    // The first registered hint is the default. Otherwise a shared one is created, which registers
    // itself and is found first from then on.
    if (!m_hints.empty())
        return m_hints.front();
    m_shared = std::make_unique<TBalloonHint>();
    return m_shared.get();
}

QPixmap TGlobalCtrl::Icon(TJvIconKind kind) const
{
    // Any other kind, ikNone and ikCustom included, gets the information icon.
    QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
    switch (kind) {
    case ikApplication: sp = QStyle::SP_DesktopIcon; break;
    case ikError: sp = QStyle::SP_MessageBoxCritical; break;
    case ikQuestion: sp = QStyle::SP_MessageBoxQuestion; break;
    case ikWarning: sp = QStyle::SP_MessageBoxWarning; break;
    default: break;
    }
    // Application icons prefer the application's own window icon when one is set.
    if (kind == ikApplication && !QApplication::windowIcon().isNull())
        return QApplication::windowIcon().pixmap(16, 16);
    return QApplication::style()->standardIcon(sp).pixmap(16, 16);
}

QString TGlobalCtrl::SoundFile(TJvIconKind kind) const
{
    return m_sounds[kind];
}

void TGlobalCtrl::SetSoundFile(TJvIconKind kind, const QString& file)
{
    m_sounds[kind] = file;
}

void TGlobalCtrl::PlaySound(TJvIconKind kind)
{
    const QString& file = m_sounds[kind];
    // An empty file or a missing PlaySoundHook plays nothing.
    if (!file.isEmpty() && PlaySoundHook)
        PlaySoundHook(file);
}

void TGlobalCtrl::SetUseBalloonAsApplicationHint(bool value)
{
    if (value == m_appHints)
        return;
    m_appHints = value;
    if (value) {
        // A Qt tool tip already showing is hidden once balloons take over.
        QToolTip::hideText();
        qApp->installEventFilter(this);
    } else {
        if (qApp)
            qApp->removeEventFilter(this);
        m_appHintTimer.stop();
        if (m_appHintWindow)
            m_appHintWindow->HideBalloon();
    }
}

bool TGlobalCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_appHints || event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    const QString tip = w->toolTip();
    // An empty tool tip passes the event on to Qt unchanged.
    if (tip.isEmpty())
        return false;
    TBalloonHint* def = DefaultComponent();
    if (!m_appHintWindow)
        m_appHintWindow = std::make_unique<TJvBalloonWindow>();
    TBalloonLayoutInput in;
    in.text = tip;
    in.font = QToolTip::font();
    if ((def->ApplicationHintOptions & ahShowHeaderInHint) && !def->DefaultHeader.isEmpty())
        in.header = def->DefaultHeader;
    TJvIconKind icon = ikNone;
    if (def->ApplicationHintOptions & ahShowIconInHint) {
        icon = def->DefaultIcon;
        in.iconShown = IconShown(icon, def->DefaultImageIndex);
        in.iconSize = QSize(16, 16);
    }
    in.position = def->DefaultBalloonPosition;
    in.tip = static_cast<QHelpEvent*>(event)->globalPos();
    const QPixmap cursor = w->cursor().pixmap();
    // The cursor height, or 16 when the cursor has no pixmap, keeps an Up balloon clear of the
    // cursor.
    in.verticalGap = cursor.isNull() ? 16 : cursor.height();
    SetScreenAreas(in);
    in.maxWidth = def->MaxWidth;
    if (def->ApplicationHintOptions & ahPlaySound)
        PlaySound(def->DefaultIcon);
    // Application hints never animate.
    m_appHintWindow->ShowBalloon(in, icon == ikCustom ? ikInformation : icon, atNone, 0);
    // Single-shot: the balloon hides after 10 seconds.
    m_appHintTimer.start(10000);
    return true; // Qt's own tool tip stays away
}
