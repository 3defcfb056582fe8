// Program entry: installs the core hooks, opens the device link and shows the device's identity.
//   derozer [--device <IPv4 address>] [--port <n>]
// Without arguments the transport's stored settings ("UDPIP" in the settings file) are used.
#include "CoreHooks.h"
#include "Layer_UDPIPBase.h"
#include "RemuxProtocol.h"

#include <QApplication>
#include <QCursor>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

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

    auto& hooks = CoreHooks::Hooks();
    hooks.ShowPlainMessage = [](const std::string& text) {
        QMessageBox::information(nullptr, QApplication::applicationName(), QString::fromStdString(text));
    };
    hooks.ProcessMessages = [] { QApplication::processEvents(); };
    hooks.BeginWaitCursor = [] { QApplication::setOverrideCursor(Qt::WaitCursor); };
    hooks.EndWaitCursor = [] { QApplication::restoreOverrideCursor(); };

    InstallQuitSignals(app);

    const TCommandLine cl = ParseCommandLine(QApplication::arguments());
    if (!cl.Ok) {
        std::fprintf(stderr, "usage: derozer [--device <address>] [--port <n>]\n");
        return 2;
    }

    // The device link with the settings file beside the program.
    auto transport = std::make_unique<TUdpIpBaseLayer>(ProgramDataFileName(".dat"), "", true);
    if (transport->Port == 0 || transport->Port == 161) transport->SetPort(56789);
    if (!cl.Device.empty()) transport->SetHost(cl.Device);
    if (cl.Port > 0) transport->SetPort(cl.Port);

    QMainWindow w;
    w.setWindowTitle("DE-Rozer");
    auto* central = new QWidget;
    auto* form = new QFormLayout;
    auto* address = new QLabel(QString("%1:%2").arg(QString::fromStdString(transport->Host)).arg(transport->Port));
    auto* model = new QLabel("-");
    auto* serial = new QLabel("-");
    auto* firmware = new QLabel("-");
    auto* state = new QLabel("...");
    state->setObjectName("lblState");
    QFont big = state->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    state->setFont(big);
    form->addRow("Gerät:", address);
    form->addRow("Modell:", model);
    form->addRow("Seriennummer:", serial);
    form->addRow("Firmware:", firmware);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(form);
    layout->addWidget(state);
    layout->addStretch();
    w.setCentralWidget(central);
    w.resize(420, 220);
    w.show();

    // The status query after the window is on screen: a silent device takes Retry x Timeout.
    QTimer::singleShot(0, &w, [&] {
        CoreHooks::TWaitCursor wait;
        std::string reply;
        RemuxProtocol::TRemuxStatus status;
        const uint8_t code = transport->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true);
        if ((code == lrReply || code == 1) && RemuxProtocol::ParseStatusReply(reply, status) &&
            status.Layout == RemuxProtocol::TStatusLayout::General) {
            model->setText(QString::number(status.Model));
            serial->setText(QString::number(status.Serial));
            firmware->setText(QString::fromStdString(RemuxProtocol::FirmwareText(status)));
            state->setText("Online");
            state->setStyleSheet("color: darkgreen");
        } else {
            state->setText("Offline");
            state->setStyleSheet("color: darkred");
        }
    });
    const int rc = app.exec();
    transport.reset(); // writes the settings
    return rc;
}
