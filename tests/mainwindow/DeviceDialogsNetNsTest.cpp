// The scan, address change and address assignment dialogs inside network namespaces of the test's
// own: our side 10.213.0.1/27, the peer namespace with emulators on 10.213.0.2, 10.213.0.7 and
// 10.213.0.20 (the last on its loopback interface with arp_ignore 1 on its veth end, so it is reachable
// only through a static ARP entry). Nothing is ever sent on the machine's own interfaces.
#include "DeviceDialogs.h"
#include "MainWindowTestSupport.h"
#include "DeviceEmulator.h"
#include "DeviceViews.h"
#include "EmulatorModules.h"
#include "IPEditEx.h"
#include "Layer_UDPIPBase.h"
#include "NetNsSupport.h"
#include "PumpWatch.h"
#include "RadioGroup.h"
#include "TestSupport.h"
#include "VethNet.h"
#include "lcComp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/mman.h>
#include <thread>

using namespace qztest;

namespace {

// What the peer's emulators saw, in memory shared with the peer's process.
struct TPeerLog {
    std::atomic<int> Port{0};          // the devices on their own addresses
    std::atomic<int> BroadcastPort{0}; // the two devices on the wildcard address
    std::atomic<int> Requests[5];      // per device, since the start
    std::atomic<int> SetIPCommands{0};
    std::atomic<uint32_t> SetIPAddress{0};
};

struct Shared {
    TPeerLog* Log = nullptr;
    Shared()
    {
        void* p = ::mmap(nullptr, sizeof(TPeerLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) Log = new (p) TPeerLog();
    }
    ~Shared()
    {
        if (Log) ::munmap(Log, sizeof(TPeerLog));
    }
};

struct TPeerDevice {
    const char* Bind;
    const char* DeviceIP;
    bool Broadcast; // on the wildcard address of the broadcast port
    int LateMs;     // answers this much later (0: at once)
};
// The devices on 10.213.0.2, .7 and .20 (.20 on the peer's loopback interface, behind arp_ignore),
// and two on the wildcard address of a port of their own that both see a broadcast query; the second
// answers it later, so the first answer is the one of 10.213.0.2.
const TPeerDevice kPeerDevices[5] = {
    {"10.213.0.2", "10.213.0.2", false, 0}, {"10.213.0.7", "10.213.0.7", false, 0},
    {"10.213.0.20", "10.213.0.20", false, 0}, {"0.0.0.0", "10.213.0.2", true, 0},
    {"0.0.0.0", "10.213.0.7", true, 150},
};

// In the peer namespace: the extra addresses, arp_ignore, and the emulators (they live as long as the
// peer's process).
bool StartPeer(TPeerLog* log)
{
    if (!RunIp({"addr", "add", "10.213.0.7/27", "dev", "qzv1"}) || !RunIp({"addr", "add", "10.213.0.20/32", "dev", "lo"}) ||
        !WriteFileText("/proc/sys/net/ipv4/conf/qzv1/arp_ignore", "1"))
        return false;
    uint16_t port = 0, broadcastPort = 0;
    for (int i = 0; i < 5; ++i) {
        const TPeerDevice& dev = kPeerDevices[i];
        auto* emu = new DeviceEmulator; // lives until the peer's process ends
        emu->ShareAddress = dev.Broadcast;
        uint16_t& p = dev.Broadcast ? broadcastPort : port;
        std::string error;
        if (!emu->Start(dev.Bind, p, &error)) {
            std::fprintf(stderr, "peer emulator: %s\n", error.c_str());
            return false;
        }
        p = emu->Port();
        uint32_t a = 0;
        ParseHostOrder(dev.DeviceIP, a);
        emu->Modify([a](TEmulatedDevice& d) {
            d.DeviceIP = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
        });
        if (dev.LateMs > 0) emu->AddFault(TEmulatorFault::Late(dev.LateMs, -1));
        std::thread([emu, log, i] {
            for (size_t seen = 0;;) {
                const auto requests = emu->Requests();
                log->Requests[i] = static_cast<int>(requests.size());
                for (size_t k = seen; k < requests.size(); ++k)
                    if (const auto& r = requests[k]; r.Data.size() > 14 && static_cast<uint8_t>(r.Data[6]) == 0xF0) {
                        ++log->SetIPCommands;
                        log->SetIPAddress = uint32_t(uint8_t(r.Data[11])) << 24 | uint32_t(uint8_t(r.Data[12])) << 16 |
                                            uint32_t(uint8_t(r.Data[13])) << 8 | uint8_t(r.Data[14]);
                    }
                seen = requests.size();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }).detach();
    }
    log->Port = port;
    log->BroadcastPort = broadcastPort;
    return true;
}

struct PeerNet {
    TestNet net;
    std::string Setup(TPeerLog* log)
    {
        net.OwnCidr = "10.213.0.1/27";
        net.PeerCidr = "10.213.0.2/27";
        net.PeerSetup = [log] { return StartPeer(log); };
        return net.Setup();
    }
};

struct Model {
    std::string dir = MakeTempDir();
    TDeviceViewFactory views;
    TQZRemux remux;
    explicit Model(int port) : remux(dir + "/derozer.dat", &views)
    {
        remux.Transport->SetHost("10.213.0.2");
        remux.SetPort(static_cast<uint16_t>(port));
        remux.SetTimeout(200);
        remux.Transport->SetRetry(1);
    }
    ~Model()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::vector<std::string> Rows(TScanNetForm& d)
{
    std::vector<std::string> r;
    for (int i = 0; i < d.vtFoundRemux->topLevelItemCount(); ++i)
        r.push_back(d.vtFoundRemux->topLevelItem(i)->text(0).toStdString() + " " +
                    d.vtFoundRemux->topLevelItem(i)->text(1).toStdString());
    return r;
}

struct Messages {
    std::vector<std::string> Texts;
    TMsgDlgAnswer Answer = TMsgDlgAnswer::Escape();
    Messages()
    {
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            Texts.push_back(info.Message);
            return Answer;
        });
    }
    ~Messages() { SetMessageDialogHook(nullptr); }
};

bool HasStaticEntry(const char* ip)
{
    uint32_t a = 0;
    ParseHostOrder(ip, a);
    for (const auto& e : ReadArpCache())
        if (e.Addr == htonl(a) && (e.Flags & ATF_PERM)) return true;
    return false;
}

// Runs body in a child namespace with the peer's namespace and emulators set up.
void RunWithPeer(const std::function<void(PeerNet& peer, TPeerLog* log, Checks& c)>& body)
{
    Shared shared;
    ASSERT_NE(shared.Log, nullptr);
    RUN_CHILD_OR_SKIP([&body, log = shared.Log]() -> std::string {
        PeerNet peer;
        const std::string why = peer.Setup(log);
        if (!why.empty()) return "SKIP:" + why;
        Checks c;
        body(peer, log, c);
        return c.failures.str();
    });
}

} // namespace

TEST(DeviceDialogsNetNs, ScanFindsThePeersDevicesWithTheirMAC)
{
    RunWithPeer([](PeerNet& peer, TPeerLog* log, Checks& c) {
        Model m(log->Port);
        const std::string mac = FormatMAC(std::string(peer.net.peerMac.begin(), peer.net.peerMac.end()), '-');
        TScanNetForm d(nullptr, &m.remux);
        d.LocalIP = [] { return std::string("10.213.0.1"); };
        d.FillNetwork(std::string());
        c.Eq(d.ieNetMask->Text().toStdString(), "255.255.255.224", "own mask");
        c.Eq(d.ieHostTo->Text().toStdString(), "10.213.0.30", "range end");
        d.btnScan->click();
        c.Eq(d.Probes, 30, "probes of the network");
        const std::vector<std::string> both{"10.213.0.2 " + mac, "10.213.0.7 " + mac};
        c.True(Rows(d) == both, "both devices with the peer's MAC");
        c.True(d.FoundList == std::vector<std::string>{"0=10.213.0.2", "1=10.213.0.7"}, "found list");
        // A subnet of 8 addresses holds only the first.
        d.rgScanOption->SetItemIndex(1);
        d.ieNetMask->SetText("255.255.255.248");
        d.btnScan->click();
        c.Eq(d.Probes, 6, "probes of the subnet");
        c.True(Rows(d) == std::vector<std::string>{"10.213.0.2 " + mac}, "subnet device");
        c.Eq(log->Requests[2].load(), 0, "the address behind the ARP entry never answered");
        // An unknown mask would span every IPv4 address: refused, nothing probed.
        Messages msgs;
        d.SubnetMaskOf = [](const std::string&) { return std::string("0.0.0.0"); };
        d.rgScanOption->SetItemIndex(0);
        c.Eq(d.ieHostTo->Text().toStdString(), "255.255.255.254", "range of the unknown mask");
        d.btnScan->click();
        c.Eq(d.Probes, 0, "probes with an unknown mask");
        c.True(msgs.Texts == std::vector<std::string>{"Bereich zu groß (höchstens 65534 Adressen)!"}, "refusal");
    });
}

// "Broadcast" lists the first device that answers the broadcast query (the namespace routes the
// limited broadcast through its loopback interface, where the emulator listens).
TEST(DeviceDialogsNetNs, BroadcastListsTheFirstAnswer)
{
    int code = -1;
    const std::string why = RunChild(
        [] {
            if (!EnterBroadcastNamespace()) return int(kChildSkip);
            DeviceEmulator emu;
            if (!emu.Start("0.0.0.0", 0)) return 10;
            emu.Modify([](TEmulatedDevice& d) { d.DeviceIP = {10, 1, 2, 3}; });
            Model m(emu.Port());
            m.remux.Transport->SetHost("127.0.0.9");
            TScanNetForm d(nullptr, &m.remux);
            if (d.btnScan->isEnabled()) return 13; // only loopback here: no network, no scan
            d.LocalIP = [] { return std::string("10.1.2.1"); };
            d.FillNetwork(std::string());
            d.rgScanOption->SetItemIndex(3);
            d.btnScan->click();
            if (d.FoundList != std::vector<std::string>{"0=10.1.2.3"}) return 11;
            return d.vtFoundRemux->topLevelItemCount() == 1 ? int(kChildOk) : 12;
        },
        code);
    ASSERT_EQ(why, "");
    if (code == kChildSkip) GTEST_SKIP() << "network namespaces are not permitted here";
    EXPECT_EQ(code, kChildOk);
}

// Every interface of this namespace is one of the test's own (a broadcast leaves through these only).
bool OnlyTestInterfaces()
{
    struct if_nameindex* names = ::if_nameindex();
    if (!names) return false;
    bool own = true;
    for (const struct if_nameindex* n = names; n->if_index != 0; ++n)
        own = own && (std::string(n->if_name) == "lo" || std::string(n->if_name) == "qzv0");
    ::if_freenameindex(names);
    return own;
}

// "Broadcast" over the veth pair: both devices of the broadcast port see the query, the dialog lists
// the first answer with the peer's MAC address.
TEST(DeviceDialogsNetNs, BroadcastOverTheVethListsTheFirstAnswer)
{
    RunWithPeer([](PeerNet& peer, TPeerLog* log, Checks& c) {
        // A fresh namespace has no route for the limited broadcast: through the veth end only.
        if (!InPrivateNetworkNamespace() || !OnlyTestInterfaces()) {
            c.True(false, "not inside the test's own namespace: nothing is sent");
            return;
        }
        c.True(RunIp({"route", "add", "255.255.255.255/32", "dev", "qzv0", "src", "10.213.0.1"}), "broadcast route");
        const std::string mac = FormatMAC(std::string(peer.net.peerMac.begin(), peer.net.peerMac.end()), '-');
        Model m(log->BroadcastPort);
        TScanNetForm d(nullptr, &m.remux);
        d.LocalIP = [] { return std::string("10.213.0.1"); };
        d.FillNetwork(std::string());
        d.rgScanOption->SetItemIndex(3);
        d.btnScan->click();
        c.True(d.FoundList == std::vector<std::string>{"0=10.213.0.2"}, "found list holds the first answer");
        c.True(Rows(d) == std::vector<std::string>{"10.213.0.2 " + mac}, "row of the first answer");
        for (int i = 0; i < 100 && (log->Requests[3] == 0 || log->Requests[4] == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        c.Eq(log->Requests[3].load(), 1, "queries at the first device");
        c.Eq(log->Requests[4].load(), 1, "queries at the second device");
        c.Eq(log->Requests[0].load() + log->Requests[1].load() + log->Requests[2].load(), 0,
             "nothing at the devices of the other port");
    });
}

TEST(DeviceDialogsNetNs, ChangeIPSeesAnAddressInUseAndPassesASilentOne)
{
    RunWithPeer([](PeerNet&, TPeerLog*, Checks& c) {
        Messages msgs;
        TPumpWatch pumps; // the echo waits and the pause after a free address hold the busy mark
        TIPChangeForm d;
        d.ReplyTimeoutMs = 200;
        d.ieNewIP->SetText("10.213.0.2");
        d.btnAendern->click();
        c.True(msgs.Texts == std::vector<std::string>{"Die IP-Adresse 10.213.0.2 ist im Netzwerk schon vergeben!"},
               "address in use");
        c.Eq(d.result(), int(QDialog::Rejected), "no OK for an address in use");
        const int before = d.IdIcmpClient1.Sent();
        d.ieNewIP->SetText("10.213.0.9");
        d.btnAendern->click();
        c.Eq(d.result(), int(QDialog::Accepted), "a silent address is free");
        c.Eq(d.IdIcmpClient1.Sent() - before, 4, "four requests for a silent address");
        c.Eq(msgs.Texts.size(), size_t(1), "no further message");
        c.True(pumps.Pumps >= 5, "the waits let the messages run");
        c.Eq(pumps.IdlePumps, 0, "pumps with the device link idle");
    });
}

namespace {

// An assignment that meets a missing right: run in a forked grandchild, which drops the capability
// (its children and the test's own process keep theirs).
struct TAssignCase {
    const char* What;
    int DropBefore;             // capability dropped before "Zuweisen" (-1: none)
    bool DropAdminOnceAdded;    // CAP_NET_ADMIN dropped once the static entry is in place
    const char* StatusStart;    // what the final status begins with
    int Commands;               // set-IP commands the device receives
    bool EntryLeft;             // the static entry is still there afterwards
    const char* Mac = nullptr;  // the MAC address typed (nullptr: the peer's)
};

std::string AssignInGrandchild(const TAssignCase& k, TPeerLog* log, const std::string& mac)
{
    int code = -1;
    std::string failures;
    int fds[2];
    if (::pipe(fds) != 0) return "pipe\n";
    const std::string why = RunChild(
        [&] {
            ::close(fds[0]);
            if (k.DropBefore >= 0 && !DropCapability(k.DropBefore)) return 3;
            Model m(log->Port);
            bool dropped = false;
            if (k.DropAdminOnceAdded) {
                // The dialog points the model at the new address right after adding the entry, before
                // the command: from then on this process may no longer remove the entry.
                m.remux.OnConnectionChanged = [&dropped](bool) {
                    if (!dropped && HasStaticEntry("10.213.0.20")) dropped = DropCapability(CAP_NET_ADMIN);
                };
            }
            TIPAssignForm d(nullptr, &m.remux);
            d.PauseMs = 10;
            d.meMACAddr->setText(QString::fromStdString(k.Mac ? std::string(k.Mac) : mac));
            d.ieIPAddr->SetText("10.213.0.20");
            const int before = log->SetIPCommands;
            d.btnAssign->click();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string status = d.StatusText().toStdString();
            std::string f;
            if (k.DropAdminOnceAdded && !dropped) f += "the right was never dropped\n";
            if (status.rfind(k.StatusStart, 0) != 0) f += "status '" + status + "'\n";
            if (log->SetIPCommands - before != k.Commands)
                f += std::to_string(log->SetIPCommands - before) + " commands sent\n";
            if (HasStaticEntry("10.213.0.20") != k.EntryLeft) f += "static entry left: " + std::to_string(!k.EntryLeft) + "\n";
            // A failure never closes the dialog as if all went well.
            if (d.result() == QDialog::Accepted) f += "closed with OK\n";
            [[maybe_unused]] const ssize_t n = ::write(fds[1], f.data(), f.size());
            ::close(fds[1]);
            return 0;
        },
        code);
    ::close(fds[1]);
    char buf[1024];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) failures.append(buf, size_t(n));
    ::close(fds[0]);
    if (!why.empty()) return std::string(k.What) + ": " + why + "\n";
    if (code != 0) return std::string(k.What) + ": grandchild exit " + std::to_string(code) + "\n";
    return failures.empty() ? failures : std::string(k.What) + ":\n" + failures;
}

} // namespace

TEST(DeviceDialogsNetNs, AssignIPThroughATemporaryStaticArpEntry)
{
    RunWithPeer([](PeerNet& peer, TPeerLog* log, Checks& c) {
        const std::string mac = FormatMAC(std::string(peer.net.peerMac.begin(), peer.net.peerMac.end()), '-');
        uint32_t target = 0;
        ParseHostOrder("10.213.0.20", target);

        // The premise: 10.213.0.20 answers echo requests only through a static ARP entry.
        {
            TIcmpEchoClient icmp;
            c.True(icmp.Ping(htonl(target), 300) == TIcmpEchoClient::TResult::NoReply, "no answer without the entry");
            c.True(AddStaticARPEntry("10.213.0.20", mac, peer.net.ifIndex), "premise entry");
            c.True(icmp.Ping(htonl(target), 1000) == TIcmpEchoClient::TResult::Reply, "answer through the entry");
            c.True(DeleteARPEntry("10.213.0.20", peer.net.ifIndex), "premise entry removed");
        }

        Messages msgs;
        Model m(log->Port);
        {
            // Outside the local networks: asked first; Cancel sends nothing.
            TIPAssignForm d(nullptr, &m.remux);
            d.meMACAddr->setText(QString::fromStdString(mac));
            d.ieIPAddr->SetText("192.168.77.5");
            d.btnAssign->click();
            c.True(msgs.Texts == std::vector<std::string>{"Die IP-Adresse 192.168.77.5 befindet sich nicht im lokalen "
                                                          "Netzwerk!\r\nTrotzdem zuweisen?"},
                   "question for a foreign address");
            c.Eq(d.IdIcmpClient1.Sent(), 0, "nothing sent for a foreign address");
            // Group, all-zero and incomplete MAC addresses make no entry and send nothing.
            d.ieIPAddr->SetText("10.213.0.20");
            for (const char* bad : {"01-00-5E-00-00-01", "00-00-00-00-00-00", "02-00-00"}) {
                d.meMACAddr->setText(bad);
                d.btnAssign->click();
                c.Eq(d.StatusText().toStdString(), "ARP-Eintrag konnte nicht hinzugefügt werden!", bad);
            }
            c.Eq(d.IdIcmpClient1.Sent(), 0, "nothing sent for a bad MAC");
        }
        {
            TPumpWatch pumps;
            TIPAssignForm d(nullptr, &m.remux);
            d.PauseMs = 10;
            d.meMACAddr->setText(QString::fromStdString(mac));
            d.ieIPAddr->SetText("10.213.0.20");
            d.btnAssign->click();
            c.True(pumps.Pumps >= 5, "the waits let the messages run");
            c.Eq(pumps.IdlePumps, 0, "pumps with the device link idle");
            c.Eq(d.StatusText().toStdString(), "IP-Adresse erfolgreich zugewiesen!", "status");
            c.Eq(d.result(), int(QDialog::Accepted), "closed with OK");
            c.Eq(d.IdIcmpClient1.Sent(), 4, "four echo requests, none answered");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            c.Eq(log->SetIPCommands.load(), 1, "one set-IP command at the device");
            c.Eq(log->SetIPAddress.load(), target, "the command carries the new address");
            c.True(!HasStaticEntry("10.213.0.20"), "the entry is gone");
            c.Eq(m.remux.GetHost(), "10.213.0.20", "the model addresses the new IP");
        }
        // Without the right to administer the network no entry and no command; without raw sockets
        // (ICMP datagram sockets are off in a fresh namespace) an error, never "free"; an entry that
        // cannot be removed again stays in the final status and the dialog stays open.
        const TAssignCase cases[] = {
            {"no CAP_NET_ADMIN", CAP_NET_ADMIN, false, "ARP-Eintrag konnte nicht hinzugefügt werden!", 0, false},
            {"no CAP_NET_RAW", CAP_NET_RAW, false, "Fehler: ", 0, false},
            // A station that is not there: the entry goes again although the device never answered.
            {"MAC of no station", -1, false, "IP-Adresse konnte nicht zugewiesen werden!", 0, false, "02-00-00-00-00-01"},
            {"entry not removable", -1, true,
             "IP-Adresse erfolgreich zugewiesen! ARP-Eintrag konnte nicht gelöscht werden!", 1, true},
        };
        for (const TAssignCase& k : cases) c.failures << AssignInGrandchild(k, log, mac);
        // The entry the operator was told about is really there; removed here, where the right remains.
        c.True(DeleteARPEntry("10.213.0.20", peer.net.ifIndex), "the left entry removed afterwards");
        c.True(!HasStaticEntry("10.213.0.20"), "no entry after the clean-up");
    });
}

// The real program's path: the main window in the namespace, its own address found on the veth end,
// the dialogs opened through its actions. The scan of the own network finds both devices and the one
// chosen becomes the connected device; the assignment by MAC reaches the device behind the static entry.
TEST(DeviceDialogsNetNs, ThroughTheMainWindowsActions)
{
    RunWithPeer([](PeerNet& peer, TPeerLog* log, Checks& c) {
        if (!InPrivateNetworkNamespace() || !OnlyTestInterfaces()) {
            c.True(false, "not inside the test's own namespace: nothing is sent");
            return;
        }
        const std::string mac = FormatMAC(std::string(peer.net.peerMac.begin(), peer.net.peerMac.end()), '-');
        const std::string dir = MakeTempDir();
        {
            TIniFile ini(dir + "/derozer.dat");
            ini.WriteString("UDPIP", "Host", "10.213.0.2");
            ini.WriteInteger("UDPIP", "Port", log->Port);
            ini.WriteInteger("SETTINGS", "Timeout", 200);
            ini.WriteInteger("SETTINGS", "Retry", 1);
            ini.WriteBool("SETTINGS", "AutoConnect", true);
            ini.WriteBool("SETTINGS", "AskForSaving", false);
        }
        Messages msgs;
        msgs.Answer = mbYes;
        TDeviceViewFactory views;
        RegisterStandInTiles(views);
        auto dialogsOwned = std::make_shared<TMainDialogs>();
        TMainDialogs& dialogs = *dialogsOwned;
        auto form = std::make_unique<TMainForm>(dir + "/derozer.dat", &views, dialogsOwned);
        form->DataFolder = dir + "/Data";
        form->ProgramFolder = dir;
        form->show();
        form->FormActivate();
        c.True(form->Remux->Connected, "connected to 10.213.0.2");

        c.failures << mwtest::RunDialogScript<TScanNetForm>(dialogs, form->aScanNetwork, [&](TScanNetForm& d) {
            c.Eq(d.ieIPAddr->Text().toStdString(), "10.213.0.1", "own address");
            c.Eq(d.ieNetMask->Text().toStdString(), "255.255.255.224", "own mask");
            c.True(d.btnScan->isEnabled(), "scan allowed");
            if (d.ieHostFrom->Text() != "10.213.0.1" || d.ieHostTo->Text() != "10.213.0.30") {
                c.True(false, "range outside the test network: not scanned");
                return;
            }
            d.btnScan->click();
            c.True(d.FoundList == std::vector<std::string>{"0=10.213.0.2", "1=10.213.0.7"}, "found list");
            c.True(Rows(d) == std::vector<std::string>{"10.213.0.2 " + mac, "10.213.0.7 " + mac}, "rows");
            d.vtFoundRemux->setCurrentItem(d.vtFoundRemux->topLevelItem(1));
            c.True(!d.isVisible(), "closed by the chosen row");
        });
        // (The connection then may report the empty device's routing in boxes of its own.)
        c.True(std::count(msgs.Texts.begin(), msgs.Texts.end(),
                          "Soll der Remultiplexer mit IP-Adresse 10.213.0.7 verwendet werden?") == 1,
               "question for the chosen row");
        c.Eq(form->Remux->GetHost(), "10.213.0.7", "the chosen device");
        c.True(form->Remux->Connected, "connected to the chosen device");
        c.True(form->RecentDevices == std::vector<std::string>{"0=10.213.0.2", "1=10.213.0.7"}, "recent devices");

        const int before = log->SetIPCommands;
        c.failures << mwtest::RunDialogScript<TIPAssignForm>(dialogs, form->aAssignIP, [&](TIPAssignForm& d) {
            d.PauseMs = 10;
            d.meMACAddr->setText(QString::fromStdString(mac));
            d.ieIPAddr->SetText("10.213.0.20");
            d.btnAssign->click();
            c.Eq(d.StatusText().toStdString(), "IP-Adresse erfolgreich zugewiesen!", "assignment status");
            c.True(!d.isVisible(), "closed with OK");
        });
        for (int i = 0; i < 100 && log->SetIPCommands == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        c.Eq(log->SetIPCommands - before, 1, "one set-IP command");
        c.True(!HasStaticEntry("10.213.0.20"), "the entry is gone");
        form.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
}
