#pragma once
// The frame base of every module window: a frame lives inside a host window of its own from birth to
// death. Docking moves the host (frame included) into a panel as a borderless child; floating moves it
// back to the desktop as a sizeable top-level window. The frame's language component is linked to the
// language module's dispatcher when the descendant's constructor has built its widgets
// (AfterConstruction).
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QEventLoop;
class TQtLang;

// The host window of one frame.
class TFrameForm : public QWidget {
public:
    // appWindow false: transient for the main window (no taskbar entry of its own); true: a window of
    // its own with a taskbar entry.
    explicit TFrameForm(bool appWindow);
    ~TFrameForm() override;

    const bool AppWindow;
    // The close box was used (a minimised window is hidden too, but that is not a close).
    std::function<void()> OnHide;

    // Runs the window modally; returns its modal result (2 when closed by its close box).
    int ShowModal();
    // Ends a modal run with a result (hides the window).
    void SetModalResult(int result);
    bool InModalLoop() const { return m_loop != nullptr; }

    // The main window that non-application windows are transient for.
    static void SetTransientParent(QWidget* mainWindow);
    static QWidget* TransientParent();

    // Makes the window top-level (transient or of its own, by AppWindow).
    void MakeTopLevel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QEventLoop* m_loop = nullptr;
    int m_modalResult = 0;
};

class TCommonFrame : public QWidget {
public:
    // Hidden frame inside its hidden host; floats when autoFloat as soon as the descendant's
    // constructor has run (AfterConstruction), so that its own SetOriginalSize applies.
    TCommonFrame(bool autoFloat, bool appWindow, const char* className = "TCommonFrame");
    ~TCommonFrame() override;

    TQtLang& lcLang() { return *m_lcLang; }
    TFrameForm* Host() const { return m_host.data(); }
    const QString& CaptionText() const { return m_captionText; }
    bool Floating() const { return m_floating; }
    QWidget* DockParent() const { return m_dockParent.data(); }

    // The owner's notification that a floating window was closed.
    std::function<void(TCommonFrame* sender)> OnExit;

    virtual bool InitFrame() { return false; }
    virtual void SetCaption(const QString& value);
    // A descendant sets its design size; the base has none ("abstract": throws).
    virtual void SetOriginalSize();
    virtual void ShowFrame();
    virtual int Execute(bool show, bool modal, bool floatIt, QWidget* parent);

    void HideFrame();
    int ShowModalFloating();
    int Float();
    int DockInto(QWidget* parent);

    // Text of the information box shown when SetOriginalSize fails.
    static const char* const kAbstractError;

protected:
    // Call at the end of the most derived constructor: links the language component, floats when asked
    // to, then runs InitFrame.
    void AfterConstruction();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HostHide();
    void FitIntoDockParent();

    std::unique_ptr<TQtLang> m_lcLang;
    QPointer<TFrameForm> m_host;
    QString m_captionText;
    bool m_floating = false;
    bool m_autoFloat = false;
    QPointer<QWidget> m_dockParent;
};
