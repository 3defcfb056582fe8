#pragma once
// Balloon-shaped hint windows: a rounded box with a stem whose tip touches a point on the screen, an
// optional bold header, icon and close button, and an automatic close after a given time.
// TBalloonHint is the component a window holds, TJvBalloonWindowEx its balloon window, TGlobalCtrl
// the shared controller (icons, sound names, defaults, balloons as the application's hints).
#include "BHWndProcHook.h"

#include <QFont>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QPropertyAnimation;

enum TJvIconKind { ikCustom, ikNone, ikApplication, ikError, ikInformation, ikQuestion, ikWarning };
enum TJvBalloonOption {
    boUseDefaultHeader = 1 << 0,
    boUseDefaultIcon = 1 << 1,
    boUseDefaultImageIndex = 1 << 2,
    boShowCloseBtn = 1 << 3,
    boCustomAnimation = 1 << 4,
    boPlaySound = 1 << 5,
};
using TJvBalloonOptions = unsigned;
enum TJvApplicationHintOption { ahShowHeaderInHint = 1 << 0, ahShowIconInHint = 1 << 1, ahPlaySound = 1 << 2 };
using TJvApplicationHintOptions = unsigned;
enum TJvBalloonPosition { bpAuto, bpLeftDown, bpRightDown, bpLeftUp, bpRightUp };
enum TJvAnimationStyle {
    atNone, atSlide, atRoll, atRollHorNeg, atRollHorPos, atRollVerNeg, atRollVerPos,
    atSlideHorNeg, atSlideHorPos, atSlideVerNeg, atSlideVerPos, atCenter, atBlend
};

// Everything the balloon's geometry depends on.
struct TBalloonLayoutInput {
    QString header;
    QString text;
    QFont font;        // the hint font; the header uses it in bold
    bool iconShown = false;
    QSize iconSize;
    bool closeButton = false;
    QSize closeSize{16, 16};
    int maxWidth = 0;  // 0: the work area's width
    TJvBalloonPosition position = bpAuto;
    QPoint tip;        // screen point the stem touches
    int verticalGap = 0;
    QRect workArea;    // the screen without task bars
    QRect virtualDesktop;
};

// The balloon's geometry in window coordinates (except windowRect, on the screen).
struct TBalloonLayout {
    TJvBalloonPosition position = bpLeftDown;
    int stemHeight = 0, stemWidth = 0, stemOffset = 16;
    QRect body, headerRect, textRect, iconRect, closeRect;
    QPolygon stem; // tip, outer corner, inner corner
    QRect windowRect;
    QPainterPath shape; // rounded body (11 x 11 corners) joined with the stem
};

// Number of text lines by the line breaks the balloon knows (CR LF, CR, LF, 10..13, U+2028, U+2029).
int BalloonLineCount(const QString& text);
TBalloonLayout LayoutBalloon(const TBalloonLayoutInput& in);

// A balloon window: frameless tool-tip window shaped by its layout.
class TJvBalloonWindow : public QWidget {
public:
    explicit TJvBalloonWindow(QWidget* parent = nullptr);
    ~TJvBalloonWindow() override;

    // Lays out and places the window for the tip point, then shows it without activating it.
    void ShowBalloon(const TBalloonLayoutInput& in, TJvIconKind icon, TJvAnimationStyle animation, int animationTime);
    void HideBalloon();
    const TBalloonLayout& Layout() const { return m_layout; }
    TJvIconKind IconKind() const { return m_icon; }
    bool Animating() const;
    // Moves the balloon so that its top-left lies at the screen point.
    void MoveTo(const QPoint& topLeft) { move(topLeft); }

    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void()> OnClick, OnDblClick;
    // Asked when the close button is released inside it; set canClose false to keep the balloon.
    std::function<void(bool& canClose)> OnCloseBtnClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    TBalloonLayout m_layout;
    QString m_header, m_text;
    QFont m_font;
    TJvIconKind m_icon = ikNone;
    bool m_closeHot = false, m_closePushed = false;
    QPointer<QPropertyAnimation> m_fade;
};

class TBalloonHint;

// The component's balloon window.
class TJvBalloonWindowEx : public TJvBalloonWindow {
public:
    explicit TJvBalloonWindowEx(TBalloonHint* owner) : m_owner(owner) {}
    TBalloonHint* Owner() const { return m_owner; }

private:
    TBalloonHint* m_owner;
};

class TBalloonHint : public QObject {
public:
    explicit TBalloonHint(QObject* owner = nullptr);
    ~TBalloonHint() override;

    // Shows a balloon (replacing this component's current one). Anchor nil: the position is a screen
    // point; otherwise it is in the anchor's coordinates and the balloon follows the anchor.
    void ShowAtPoint(QWidget* anchor, const QPoint& position, const QString& header, const QString& text,
                     int visibleTime = 5000, TJvIconKind iconKind = ikInformation, int imageIndex = -1);
    void CancelHint();
    bool Shown() const { return m_shown; }
    const QString& Header() const { return m_header; }
    const QString& Text() const { return m_text; }
    TJvBalloonWindowEx* Window() const { return m_window.get(); }
    QWidget* Anchor() const { return m_anchor; }
    bool TimerActive() const { return m_timer.isActive(); }

    TJvBalloonOptions Options = boShowCloseBtn;
    TJvApplicationHintOptions ApplicationHintOptions = ahShowHeaderInHint | ahShowIconInHint;
    TJvIconKind DefaultIcon = ikInformation;
    TJvBalloonPosition DefaultBalloonPosition = bpAuto;
    QString DefaultHeader;
    int DefaultImageIndex = -1;
    TJvAnimationStyle CustomAnimationStyle = atBlend;
    int CustomAnimationTime = 100;
    int MaxWidth = 0;
    void SetUseBalloonAsApplicationHint(bool value);
    bool UseBalloonAsApplicationHint() const;

    std::function<void(TBalloonHint*)> OnBalloonClick, OnClose, OnDblClick;
    std::function<void(TBalloonHint*, bool& canClose)> OnCloseBtnClick;
    std::function<void(TBalloonHint*, QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;

private:
    void Place();
    bool AnchorHook(QObject* control, QEvent* event);
    void UnhookAnchor();
    QPoint ToScreen(const QPoint& p) const;

    bool m_shown = false;
    QPointer<QWidget> m_anchor;
    QMetaObject::Connection m_anchorGone;
    TWndProcHookHandle m_hook = 0;
    QPointer<QWidget> m_hookedWindow; // the anchor's window, for its minimising
    TWndProcHookHandle m_windowHook = 0;
    QPoint m_position, m_stemTip; // in the anchor's coordinates, or on the screen
    QString m_header, m_text;
    TJvIconKind m_iconKind = ikInformation;
    int m_imageIndex = -1;
    int m_visibleTime = 0;
    bool m_closeButton = false;
    TJvAnimationStyle m_animation = atNone;
    int m_animationTime = 100;
    QTimer m_timer;
    std::unique_ptr<TJvBalloonWindowEx> m_window;
};

// The shared controller: one instance, created on first use.
class TGlobalCtrl : public QObject {
public:
    static TGlobalCtrl& Instance();
    ~TGlobalCtrl() override;

    void Add(TBalloonHint* hint);
    void Remove(TBalloonHint* hint);
    // The first registered component (it supplies the defaults of application hints); a shared one
    // is made when there is none.
    TBalloonHint* DefaultComponent();

    // The standard icons at 16 x 16 (ikApplication .. ikWarning); the information icon for others.
    QPixmap Icon(TJvIconKind kind) const;
    // Sound file of each icon kind. The desktop has no sound scheme, so all are empty and nothing
    // plays; a file set here is handed to PlaySoundHook.
    QString SoundFile(TJvIconKind kind) const;
    void SetSoundFile(TJvIconKind kind, const QString& file);
    void PlaySound(TJvIconKind kind);
    std::function<void(const QString& file)> PlaySoundHook;

    void SetUseBalloonAsApplicationHint(bool value);
    bool UseBalloonAsApplicationHint() const { return m_appHints; }
    TJvBalloonWindow* ApplicationHintWindow() const { return m_appHintWindow.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGlobalCtrl() = default;
    void FreeWindows();
    std::vector<TBalloonHint*> m_hints;
    std::unique_ptr<TBalloonHint> m_shared;
    QString m_sounds[7];
    bool m_appHints = false;
    std::unique_ptr<TJvBalloonWindow> m_appHintWindow;
    QTimer m_appHintTimer;
};
