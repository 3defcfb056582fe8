/*
 * Gives every frame a host window and moves that host between the desktop and a panel. TFrameForm
 * is the host: it becomes top-level as a transient of a shared main window or as a window of its
 * own, runs a nested event loop for modal shows and reports its close box through OnHide.
 * TCommonFrame builds its hidden host in its constructor and sits in the host's layout. Float
 * makes the host top-level and centres it, DockInto makes it a child of a panel that an event
 * filter keeps it fitted to, and Execute chooses between hiding, floating and docking.
 */
#include "Frame_Base.h"

#include "lcQtLang.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// One pointer shared by every host; QPointer turns null if the main window is destroyed, and later
// hosts then become windows without a parent.
QPointer<QWidget>& TransientParentRef()
{
    static QPointer<QWidget> p;
    return p;
}

void CentreOnScreen(QWidget* w)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect r = screen->availableGeometry();
    // E.g. an available area of 1920x1040 at the origin has centre (959,519), so a 336x264 window
    // moves to (791,387).
    w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// TFrameForm

TFrameForm::TFrameForm(bool appWindow) : QWidget(nullptr), AppWindow(appWindow)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MakeTopLevel();
}

TFrameForm::~TFrameForm()
{
    if (m_loop) m_loop->exit(0);
}

void TFrameForm::SetTransientParent(QWidget* mainWindow) { TransientParentRef() = mainWindow; }
QWidget* TFrameForm::TransientParent() { return TransientParentRef().data(); }

void TFrameForm::MakeTopLevel()
{
    QWidget* parent = AppWindow ? nullptr : TransientParent();
    const bool wasVisible = isVisible();
    setParent(parent, Qt::Window);
    // setParent hides the widget, so a window that was visible is shown again after reparenting.
    if (wasVisible) show();
}

void TFrameForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    // A close during a modal run ends it with 2, after OnHide has run.
    if (m_loop) m_modalResult = 2;
    if (OnHide) OnHide();
    if (m_loop) m_loop->exit(m_modalResult);
}

int TFrameForm::ShowModal()
{
    // A second call during a modal run returns 0 at once instead of nesting loops.
    if (m_loop) return 0;
    QEventLoop loop;
    m_loop = &loop;
    m_modalResult = 0;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    const int result = loop.exec();
    m_loop = nullptr;
    setWindowModality(Qt::NonModal);
    hide();
    return result;
}

void TFrameForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (m_loop) m_loop->exit(result);
}

// ---------------------------------------------------------------------------------------------------
// TCommonFrame

const char* const TCommonFrame::kAbstractError = "Abstract Error -> CommonFrame.SetOriginalSize";

TCommonFrame::TCommonFrame(bool autoFloat, bool appWindow, const char* className) : QWidget(nullptr)
{
    setObjectName(className);
    resize(336, 264);
    m_floating = false;
    setVisible(false);

    m_host = new TFrameForm(appWindow);
    m_host->setWindowTitle("NAVO Frame");
    m_host->resize(size());
    CentreOnScreen(m_host);
    // The host's close box ends in HideFrame, which also reports OnExit while floating.
    m_host->OnHide = [this] { HostHide(); };

    m_host->layout()->addWidget(this);

    m_lcLang = std::make_unique<TQtLang>(this, className, std::vector<TQtFormDataLevel>{}, false, false);
    m_autoFloat = autoFloat;
}

void TCommonFrame::AfterConstruction()
{
    // Linked once the descendant's widgets exist: linking loads the translation file's rows and applies
    // them, and rows of widgets that do not exist yet would be dropped.
    if (!m_lcLang->Lang().LangDispatcher()) m_lcLang->Link();
    if (m_autoFloat && !m_floating) Float();
    InitFrame();
}

TCommonFrame::~TCommonFrame()
{
    if (m_dockParent) m_dockParent->removeEventFilter(this);
    m_dockParent = nullptr;
    if (m_host) {
        m_host->OnHide = nullptr;
        if (m_host->isVisible()) HideFrame();
        // The host may be running one of its own handlers right now: it goes when control returns to
        // the event loop. The frame leaves it first, as it is being destroyed itself.
        setParent(nullptr);
        m_host->hide();
        m_host->deleteLater();
    }
    m_lcLang.reset();
}

void TCommonFrame::SetCaption(const QString& value)
{
    m_captionText = value;
    if (m_host) m_host->setWindowTitle(value);
}

// Float catches this and shows kAbstractError instead.
void TCommonFrame::SetOriginalSize() { throw std::logic_error("Abstract Error"); }

void TCommonFrame::ShowFrame()
{
    setVisible(true);
    if (!m_host) return;
    m_host->setVisible(true);
    m_host->raise();
    if (m_floating) m_host->activateWindow();
}

void TCommonFrame::HideFrame()
{
    if (m_host) m_host->setVisible(false);
    if (m_floating && OnExit) OnExit(this);
}

void TCommonFrame::HostHide() { HideFrame(); }

int TCommonFrame::ShowModalFloating()
{
    HideFrame();
    setVisible(true);
    // A docked frame or a lost host gets no modal run and returns 0.
    if (!m_floating || !m_host) return 0;
    return m_host->ShowModal();
}

int TCommonFrame::Float()
{
    if (!m_host) return -1;
    if (m_floating) {
        // Already floating: only a minimised host is restored.
        if (m_host->isMinimized()) m_host->showNormal();
        return 0;
    }
    const bool wasVisible = m_host->isVisible();
    if (wasVisible) HideFrame();
    if (m_dockParent) m_dockParent->removeEventFilter(this);
    m_host->MakeTopLevel();
    try {
        SetOriginalSize();
    } catch (...) {
        m_lcLang->ShowTextMessage(QString::fromLatin1(kAbstractError));
    }
    // Puts the frame back into the host's layout if it had been moved elsewhere.
    if (parentWidget() != m_host) m_host->layout()->addWidget(this);
    m_host->resize(size());
    CentreOnScreen(m_host);
    m_floating = true;
    if (wasVisible) ShowFrame();
    return 0;
}

int TCommonFrame::DockInto(QWidget* parent)
{
    m_dockParent = parent;
    // A null parent floats the frame; the result is -1 either way.
    if (!parent) return Float() == 0 ? -1 : -1;
    if (!m_host) return -1;
    const bool wasVisible = m_host->isVisible();
    // Qt::Widget makes the host a borderless child; the filter then refits it to the panel's
    // contents on each resize.
    m_host->setParent(parent, Qt::Widget);
    parent->installEventFilter(this);
    FitIntoDockParent();
    m_floating = false;
    if (wasVisible) m_host->show();
    return 0;
}

void TCommonFrame::FitIntoDockParent()
{
    // Only while the host is still the recorded panel's child.
    if (m_host && m_dockParent && m_host->parentWidget() == m_dockParent)
        m_host->setGeometry(m_dockParent->contentsRect());
}

bool TCommonFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dockParent && event->type() == QEvent::Resize) FitIntoDockParent();
    return QWidget::eventFilter(watched, event);
}

int TCommonFrame::Execute(bool show, bool modal, bool floatIt, QWidget* parent)
{
    if (!show) {
        HideFrame();
        return -1;
    }
    if (floatIt) {
        Float();
    } else {
        m_dockParent = parent;
        if (parent)
            DockInto(parent);
        else
            Float();
    }
    // Only a floating request can run modally; it returns the host's modal result.
    if (modal && floatIt) return ShowModalFloating();
    ShowFrame();
    return 0;
}
