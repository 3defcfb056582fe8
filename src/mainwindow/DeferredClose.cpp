/*
 * An event filter on one window. While the device is busy, it refuses close events and remembers
 * the request. A BusyChanged hook, chained after any earlier hook, queues a close once busy turns
 * false with a close pending.
 */
#include "DeferredClose.h"

#include "CoreHooks.h"

#include <QCloseEvent>
#include <QTimer>

TDeferredClose::TDeferredClose(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    // The earlier hook is captured and called first, so its listener keeps working.
    auto previous = CoreHooks::Hooks().BusyChanged;
    CoreHooks::Hooks().BusyChanged = [this, previous](bool busy) {
        if (previous) previous(busy);
        BusyChanged(busy);
    };
}

TDeferredClose::~TDeferredClose()
{
    CoreHooks::Hooks().BusyChanged = nullptr;
}

bool TDeferredClose::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close && CoreHooks::IsDeviceBusy()) {
        m_pending = true;
        // Ignoring and consuming the event keeps the window open.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TDeferredClose::BusyChanged(bool busy)
{
    if (busy || !m_pending) return;
    m_pending = false;
    // Close from the event loop, after the finished sequence has unwound.
    QPointer<QWidget> w = m_window;
    // With the window as context, the timer does not fire if the window is destroyed first; the
    // lambda checks again.
    QTimer::singleShot(0, w, [w] {
        if (w) w->close();
    });
}
