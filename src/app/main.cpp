// Program entry: installs the core hooks, creates the device model, connects with module detection and
// shows what the model found: the device's identity and one line per occupied slot.
//   derozer [--device <IPv4 address>] [--port <n>]
// Without arguments the transport's stored settings ("UDPIP" in the settings file) are used.
#include "CoreHooks.h"
#include "DVBServiceFrm.h"
#include "DeferredClose.h"
#include "DeviceViews.h"
#include "Layer_UDPIPBase.h"
#include "NAVO_Language.h"
#include "QtCoreHooks.h"
#include "lcQtMessageDialog.h"
#include "Remux.h"
#include "Splash_01.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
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

// Stands in for the tiles until the main window's own ones exist: keeps what the model gave it.
class TStatusTile : public IQZFrame {
public:
    TStatusTile(const TModFrameArgs& args, std::string type) : Args(args), Type(std::move(type)) {}
    std::string GetTypeString() const override { return Type; }
    void LoadProps(TStream*) override {}
    void SaveProps(TStream*) override {}
    ICommonModPropFrame* GetPropFrame(int) override { return nullptr; }
    void UpdateDeviceInfo() override {}

    TModFrameArgs Args;
    std::string Type;
};

void RegisterStatusTiles(TDeviceViewFactory& f)
{
    f.RegisterMainFrame([](const TModFrameArgs& a) { return std::make_unique<TStatusTile>(a, "QZ"); });
    for (const char* type : {"DVB-S", "DVB-2S", "DVB-S2", "DVB-C", "DVB-T", "DVB-IP", "DVB-ASI", "DVB-2ASI",
                             "MPEG-AV", "MPEG-SD", "QZ_CI", "QAM", "QAM-2"})
        f.RegisterModuleFrame(type, [type](const TModFrameArgs& a) { return std::make_unique<TStatusTile>(a, type); });
}

QString SlotName(int index)
{
    if (index < TQZRemux::InputSlots) return QString("Eingang %1").arg(index + 1);
    if (index < TQZRemux::InputSlots + TQZRemux::CISlots) return QString("CI %1").arg(index - TQZRemux::InputSlots + 1);
    return "Ausgang";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("DE-Rozer");

    // Message box, message pumping, GUI-thread calls of the worker threads, wait cursor.
    InstallQtCoreHooks();
    InstallDVBServicePopup(); // the rename pop-up of the service-name cell editors

    InstallQuitSignals(app);

    // The language module exists before every window: it loads the translation file beside the
    // program and restores the language chosen last time ("ActiveIdx").
    InstallQtLocalisationHooks();
    CreateLangDataModule(CurrentExecutablePath(), ProgramDataFileName(".dat"));
    // The start-up splash, before the main window; its timer closes it once the event loop runs.
    ShowStartupSplash();

    const TCommandLine cl = ParseCommandLine(QApplication::arguments());
    if (!cl.Ok) {
        std::fprintf(stderr, "usage: derozer [--device <address>] [--port <n>]\n");
        ReleaseSplash();
        FreeLangDataModule();
        return 2;
    }

    RegisterStatusTiles(TDeviceViewFactory::Global());
    // The device model with the settings file beside the program.
    auto model = std::make_unique<TQZRemux>();
    if (!cl.Device.empty()) model->Transport->SetHost(cl.Device);
    if (cl.Port > 0) model->SetPort(static_cast<uint16_t>(cl.Port));

    QMainWindow w;
    w.setWindowTitle("DE-Rozer");
    auto* central = new QWidget;
    auto* form = new QFormLayout;
    auto* address = new QLabel(QString("%1:%2").arg(QString::fromStdString(model->GetHost())).arg(model->GetPort()));
    auto* type = new QLabel("-");
    auto* modelNo = new QLabel("-");
    auto* serial = new QLabel("-");
    auto* firmware = new QLabel("-");
    auto* state = new QLabel("...");
    state->setObjectName("lblState");
    auto* slotList = new QListWidget;
    slotList->setObjectName("lstSlots");
    auto* message = new QLabel;
    QFont big = state->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    state->setFont(big);
    form->addRow("Gerät:", address);
    form->addRow("Typ:", type);
    form->addRow("Modell:", modelNo);
    form->addRow("Seriennummer:", serial);
    form->addRow("Firmware:", firmware);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(form);
    layout->addWidget(state);
    layout->addWidget(new QLabel("Module:"));
    layout->addWidget(slotList, 1);
    layout->addWidget(message);
    w.setCentralWidget(central);
    new TDeferredClose(&w); // no close under a running device sequence
    w.resize(480, 420);
    w.show();

    model->OnMessage = [message](const std::string& text) { message->setText(QString::fromStdString(text)); };
    model->OnConnectionChanged = [&](bool connected) {
        state->setText(connected ? "Online" : "Offline");
        state->setStyleSheet(connected ? "color: darkgreen" : "color: darkred");
        modelNo->setText(model->Model >= 0 ? QString::number(model->Model) : "-");
        serial->setText(model->Serial >= 0 ? QString::number(model->Serial) : "-");
        firmware->setText(model->Firmware.empty() ? "-" : QString::fromStdString(model->Firmware));
        const int m = model->Model;
        type->setText(m >= 5172 && m <= 5174 ? "QZ" : m == 6381 ? "QZ-1" : m == 6481 ? "QZ-2" : "-");
        slotList->clear();
        for (int i = 0; i < TQZRemux::ModuleSlots; ++i) {
            auto* tile = static_cast<TStatusTile*>(model->Modules[static_cast<size_t>(i)].get());
            if (!tile) continue;
            slotList->addItem(QString("%1: %2   SW %3   HW %4")
                               .arg(SlotName(i), QString::fromStdString(tile->Type),
                                    QString::fromStdString(tile->Args.SoftwareVersion),
                                    QString::fromStdString(tile->Args.HardwareVersion)));
        }
        if (connected && slotList->count() == 0) slotList->addItem("(keine Module erkannt)");
    };

    // Connect after the window is on screen: a silent device takes Retry x Timeout.
    QTimer::singleShot(0, &w, [&] {
        CoreHooks::TWaitCursor wait;
        model->Connect(true);
    });
    const int rc = app.exec();
    model.reset(); // frees the tiles, writes the settings
    FreeLangDataModule(); // writes "ActiveIdx"
    return rc;
}
