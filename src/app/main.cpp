// Program entry: installs the core hooks, then shows the main window.
#include "CoreHooks.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("DE-Rozer");

    auto& hooks = CoreHooks::Hooks();
    hooks.ShowPlainMessage = [](const std::string& text) {
        QMessageBox::information(nullptr, QApplication::applicationName(), QString::fromStdString(text));
    };
    hooks.ProcessMessages = [] { QApplication::processEvents(); };
    hooks.BeginWaitCursor = [] { QApplication::setOverrideCursor(Qt::WaitCursor); };
    hooks.EndWaitCursor = [] { QApplication::restoreOverrideCursor(); };

    QMainWindow w;
    w.setWindowTitle("DE-Rozer");
    w.setCentralWidget(new QLabel("Offline"));
    w.resize(640, 400);
    w.show();
    return app.exec();
}
