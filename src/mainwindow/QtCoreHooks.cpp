/*
 * Connects the core's hooks to Qt: a plain message box, event pumping, calls from worker threads
 * forwarded to the GUI thread and waited for, and the application-wide wait cursor. The hooks
 * reach the application object when they run, so it must exist by then.
 */
#include "QtCoreHooks.h"

#include "CoreHooks.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

void RunOnQtGuiThreadAndWait(const std::function<void()>& fn)
{
    if (!fn) return;
    // On the GUI thread itself, the call runs inline, because a blocking queued call to its own
    // thread would deadlock. Capturing fn by reference holds because the caller blocks until it
    // has run.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        fn();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void InstallQtCoreHooks()
{
    auto& hooks = CoreHooks::Hooks();
    hooks.ShowPlainMessage = [](const std::string& text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdString(text),
                        QMessageBox::Ok);
        box.exec();
    };
    hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
    hooks.RunOnGuiThreadAndWait = RunOnQtGuiThreadAndWait;
    // Override cursors stack, so each BeginWaitCursor needs one EndWaitCursor.
    hooks.BeginWaitCursor = [] { QApplication::setOverrideCursor(Qt::WaitCursor); };
    hooks.EndWaitCursor = [] { QApplication::restoreOverrideCursor(); };
}
