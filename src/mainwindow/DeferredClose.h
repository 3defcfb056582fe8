#pragma once
// Keeps a window open while a device sequence runs. Waits inside a sequence process window messages,
// so the operator can press the close button mid-sequence; closing then would free the device model
// under the running sequence. The guard swallows such a close and closes the window as soon as the
// device link is idle again (CoreHooks BusyChanged(false)).
#include <QObject>
#include <QPointer>
#include <QWidget>

class TDeferredClose : public QObject {
public:
    // Installs itself as an event filter of window and as the BusyChanged hook (chaining any hook
    // installed before). The window owns the guard.
    explicit TDeferredClose(QWidget* window);
    ~TDeferredClose() override;

    bool ClosePending() const { return m_pending; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BusyChanged(bool busy);

    QPointer<QWidget> m_window;
    bool m_pending = false;
};
