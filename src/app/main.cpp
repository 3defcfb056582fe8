// Program entry: installs the core hooks and the language module, then runs the main window, which
// owns the device model and connects after its first activation.
//   derozer [--device <IPv4 address>] [--port <n>]
// Without arguments the transport's stored settings ("UDPIP" in the settings file) are used.
#include "AccessibleGroupBox.h"
#include "ChListFrm.h"
#include "CoreHooks.h"
#include "DVBServiceFrm.h"
#include "DeviceDialogs.h"
#include "DeviceViews.h"
#include "Layer_Base.h"
#include "MainFrm.h"
#include "ModBaseFrame.h"
#include "ModuleTiles.h"
#include "InModPropBaseFrame.h"
#include "QZ_Frame.h"
#include "NAVO_Language.h"
#include "QtCoreHooks.h"
#include "lcQtMessageDialog.h"
#include "lcQtToolkitTexts.h"
#include "Splash_01.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM end the event loop normally, so the settings are still written.
int g_signalPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void InstallQuitSignals(QApplication& app)
{
    if (::pipe(g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

struct TCommandLine {
    std::string Device;
    int Port = -1;
    bool Ok = true;
};

TCommandLine ParseCommandLine(const QStringList& args)
{
    TCommandLine cl;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == "--device" || a == "--port") && i + 1 < args.size()) {
            const QString value = args[++i];
            if (a == "--device") {
                cl.Device = value.trimmed().toStdString();
            } else {
                bool ok = false;
                const int port = value.toInt(&ok);
                if (ok && port > 0 && port <= 65535)
                    cl.Port = port;
                else
                    cl.Ok = false;
            }
        } else {
            cl.Ok = false;
        }
    }
    return cl;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("DE-Rozer");

    // Message box, message pumping, GUI-thread calls of the worker threads, wait cursor.
    InstallQtCoreHooks();
    InstallDVBServicePopup(); // the rename pop-up of the service-name cell editors
    InstallChannelListDialog(); // "Listen" of the output-table generator

    InstallQuitSignals(app);
    // Assistive technology reads group boxes by their own titles (the drawn status bars install theirs).
    InstallGroupBoxAccessibility();

    // The language module exists before every window: it loads the translation file beside the
    // program and restores the language chosen last time ("ActiveIdx").
    InstallQtLocalisationHooks();
    CreateLangDataModule(CurrentExecutablePath(), ProgramDataFileName(".dat"));
    // Qt's own texts (its dialogs' questions and headers, the edits' menus) follow the language too.
    LinkToolkitLanguage(*LangDataModule());
    // The start-up splash, before the main window; its timer closes it once the event loop runs.
    ShowStartupSplash();

    const TCommandLine cl = ParseCommandLine(QApplication::arguments());
    if (!cl.Ok) {
        std::fprintf(stderr, "usage: derozer [--device <address>] [--port <n>]\n");
        ReleaseSplash();
        FreeLangDataModule();
        return 2;
    }

    // The tiles of the module types; the CI slots keep their stand-ins until their own tiles exist.
    RegisterStandInTiles(TDeviceViewFactory::Global());
    RegisterModuleTiles(TDeviceViewFactory::Global());
    RegisterQZFrame(TDeviceViewFactory::Global(), [] { return DebugMode; });
    auto w = std::make_unique<TMainForm>(std::string(), nullptr, std::make_shared<TMainDialogs>());
    TInputModPropFrame::DebugSetting = DebugMode;
    w->SetStartDevice(cl.Device, cl.Port);
    w->OnClosed = [] { QApplication::quit(); };
    w->show();
    const int rc = app.exec();
    w.reset(); // frees the model with its tiles; the transport writes its settings
    FreeLangDataModule(); // writes "ActiveIdx"
    return rc;
}
