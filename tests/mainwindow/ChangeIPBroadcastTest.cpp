// Changing the device address through the broadcast address, inside a network namespace of the test's
// own: a failed change leaves neither broadcast mode nor the broadcast address behind; a successful one
// ends connected to the new address without broadcast.
#include "MainWindowTestSupport.h"
#include "NetNsSupport.h"

#include "Layer_UDPIPBase.h"
#include "RemuxProtocol.h"

namespace {

class ChangeIPDialogs : public IMainDialogs {
public:
    bool HasScanNetwork() const override { return false; }
    TModalResult ScanNetwork(TQZRemux&, std::vector<std::string>&, std::string&) override { return mrCancel; }
    bool HasAssignIP() const override { return false; }
    TModalResult AssignIP(TQZRemux&) override { return mrCancel; }
    bool HasChangeIP() const override { return true; }
    TModalResult ChangeIP(std::string& act, std::string& newIP) override
    {
        act = "255.255.255.255";
        newIP = NewIP;
        return mrOk;
    }
    bool HasReset() const override { return false; }
    TModalResult Reset(TQZRemux&) override { return mrCancel; }
    bool HasConvertTS() const override { return false; }
    TModalResult ConvertTS() override { return mrCancel; }
    bool HasSettings() const override { return false; }
    TModalResult Settings(TSettings&) override { return mrCancel; }
    bool HasChangeSys() const override { return false; }
    TModalResult ChangeSys(TQZRemux&, const QString&, const QString&) override { return mrCancel; }
    std::string NewIP;
};

int BroadcastChangeChild()
{
    if (!EnterBroadcastNamespace()) return kChildSkip;
    if (!InPrivateNetworkNamespace()) return 10;
    const std::string dir = qztest::MakeTempDir();
    std::vector<std::string> messages;
    SetMessageDialogHook([&](const TlcMessageDialogInfo& info) {
        messages.push_back(info.Message);
        return TMsgDlgAnswer::Escape();
    });
    int rc = 0;
    {
        DeviceEmulator emu;
        std::string error;
        if (!emu.Start("0.0.0.0", 0, &error)) return 11;
        TDeviceViewFactory views;
        {
            TIniFile ini(dir + "/derozer.dat");
            ini.WriteString("UDPIP", "Host", "127.0.0.9");
            ini.WriteInteger("UDPIP", "Port", emu.Port());
            ini.WriteInteger("SETTINGS", "Timeout", 300);
            ini.WriteInteger("SETTINGS", "Retry", 1);
        }
        auto dialogs = std::make_shared<ChangeIPDialogs>();
        auto form = std::make_unique<TMainForm>(dir + "/derozer.dat", &views, dialogs);
        TQZRemux& m = *form->Remux;

        // The device never confirms: unknown error, and the old address without broadcast.
        emu.AddFault(TEmulatorFault::Silent(-1, RemuxProtocol::cmdSetDeviceIP));
        dialogs->NewIP = "127.0.0.2";
        form->ChangeIPExecute();
        if (messages != std::vector<std::string>{"Unbekannter Fehler"}) rc = 12;
        else if (m.Transport->GetBroadcast() || m.GetHost() != "127.0.0.9") rc = 13;
        else if (TIniFile(dir + "/derozer.dat").ReadString("UDPIP", "Host", "") == "255.255.255.255") rc = 14;

        // Confirmed: connected to the new address, broadcast off.
        emu.ClearFaults();
        messages.clear();
        if (rc == 0) {
            form->ChangeIPExecute();
            // The connect draws the empty device's routing (its error box), then the confirmation.
            if (messages != std::vector<std::string>{"Fehler: QAM Eingang nicht, oder doppelt beschaltet!",
                                                     "IP-Adresse in 127.0.0.2 geändert!"}) {
                for (const auto& t : messages) std::fprintf(stderr, "message: %s\n", t.c_str());
                rc = 15;
            }
            else if (m.Transport->GetBroadcast() || m.GetHost() != "127.0.0.2" || !m.Connected) rc = 16;
        }
        form.reset();
        emu.Stop();
    }
    SetMessageDialogHook(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}

TEST(ChangeIP, ThroughTheBroadcastAddressInsideAPrivateNamespace)
{
    ExpectNamespaceChildPasses(BroadcastChangeChild);
}

} // namespace
