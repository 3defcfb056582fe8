// The address change dialog (the new address checked with echo requests before the main window sends
// it) and the address assignment by MAC address (a temporary static ARP entry carries the command to
// a device that has an address of another network).
#include "DeviceDialogs.h"

#include "CoreHooks.h"
#include "FormRows.h"
#include "IPEditEx.h"
#include "NAVO_CoreLib.h"
#include "lcQtLang.h"
#include "lcQtMessageDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <arpa/inet.h>
#include <optional>

namespace {

std::vector<TIPNetworkCalc> NetworksOf(const TIpMaskPairArr& adapters)
{
    std::vector<TIPNetworkCalc> r;
    for (const auto& a : adapters) {
        TIPNetworkCalc n;
        if (ParseHostOrder(a.IP, n.Address) && ParseHostOrder(a.Mask, n.Mask) && n.Address != 0 && n.Mask != 0)
            r.push_back(n);
    }
    return r;
}

// The adapter list is read anew on each call. TIPAssignForm keeps the result from its constructor,
// while the default LocalNetworks of TIPChangeForm calls this again for every check.
TIpMaskPairArr LocalAdapters()
{
    TIpMaskPairArr list;
    GetAdapterIPList(list);
    return list;
}

// The busy mark of the device link for a wait that lets the window messages run: the model's own
// sequence when there is a model, else the plain mark.
class TDialogBusy {
public:
    // With a model, the dialog may go on only if the TSequence on it converts to true. Without a
    // model, the plain TDeviceBusy mark is held and the busy object always converts to true.
    explicit TDialogBusy(TQZRemux* remux)
    {
        if (remux) {
            m_seq.emplace(*remux);
            m_ok = static_cast<bool>(*m_seq);
        } else {
            m_busy.emplace();
        }
        m_remux = remux;
    }
    explicit operator bool() const { return m_ok; }
    // Waits the way the busy object was opened: through the model's PumpingDelay when there is a
    // model, else through plain Delay.
    void Pause(int ms)
    {
        if (m_remux)
            m_remux->PumpingDelay(ms);
        else
            Delay(ms);
    }

private:
    TQZRemux* m_remux = nullptr;
    // Only one of these two optionals is engaged. It is released when the TDialogBusy leaves
    // scope, so the busy mark lasts exactly as long as the click handler that owns it.
    std::optional<TQZRemux::TSequence> m_seq;
    std::optional<CoreHooks::TDeviceBusy> m_busy;
    bool m_ok = true;
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// TIPChangeForm

TIPChangeForm::TIPChangeForm(QWidget* parent) : TDeviceDialog(parent, "TIPChangeForm", "IP Adresse ändern")
{
    ieActIP = new TIPEditEx(this);
    ieActIP->setObjectName("ieActIP");
    ieActIP->SetText("0.0.0.0");
    ieNewIP = new TIPEditEx(this);
    ieNewIP->setObjectName("ieNewIP");
    ieNewIP->SetText("172.29.0.9");
    btnAbbruch = new QPushButton("&Abbruch", this);
    btnAbbruch->setObjectName("btnAbbruch");
    btnAbbruch->setProperty("cancel", true);
    btnAendern = new QPushButton("Ä&ndern", this);
    btnAendern->setObjectName("btnAendern");
    btnAendern->setDefault(true);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* form = new QFormLayout;
    AddFormRow(form, "labActIP", "Aktuelle IP:", ieActIP);
    AddFormRow(form, "labNewIP", "Neue IP:", ieNewIP);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAbbruch);
    buttons->addWidget(btnAendern);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    // The bottom margin is zero, so the status bar added last sits on the dialog's lower edge.
    layout->setContentsMargins(9, 9, 9, 0);

    // The %s in the IPAlreadyAssigned text is filled with the address by DlgFormat.
    InitLang({{"strsCheckingIP", "Prüfe neue IP-Adresse ... "},
              {"strsOK", "OK"},
              {"strsError", "Fehler"},
              {"strsIPAlreadyAssigned", "Die IP-Adresse %s ist im Netzwerk schon vergeben!"}});
    // The default reads the adapters on every check, so a change of the local networks counts at
    // once. Tests replace it.
    LocalNetworks = [] { return NetworksOf(LocalAdapters()); };
    connect(btnAbbruch, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAendern, &QPushButton::clicked, this, [this] { btnAendernClick(); });
}

void TIPChangeForm::UpdateStrings()
{
    // Copies the current language texts into the members that the click handler shows.
    m_strsCheckingIP = Text("strsCheckingIP");
    m_strsOK = Text("strsOK");
    m_strsError = Text("strsError");
    m_strsIPAlreadyAssigned = Text("strsIPAlreadyAssigned");
}

TAddressState TIPChangeForm::IsAddressFree(const std::string& address, std::string* error)
{
    // Refreshes the texts before the check, so the messages below are in the current language.
    UpdateStrings();
    uint32_t addr = 0;
    // 0.0.0.0, loopback, multicast, the limited broadcast and a local network's own network and
    // broadcast addresses are never free: no echo request for them.
    if (!ParseHostOrder(address, addr) || !UnassignableReason(addr, LocalNetworks()).empty()) return TAddressState::InUse;
    // The busy mark is held while the echo requests pump window messages, so any handler that
    // first checks IsDeviceBusy returns without acting during the wait.
    CoreHooks::TDeviceBusy busy;
    // ParseHostOrder gives a host-order value; htonl turns it into network byte order for the echo
    // client. The callback keeps the window responsive between replies.
    return CheckAddressFree(IdIcmpClient1, htonl(addr), ReplyTimeoutMs, 4, [] { CoreHooks::ProcessMessages(); }, error);
}

void TIPChangeForm::btnAendernClick()
{
    // Refuses a click that arrives while another device action is pumping messages, for example a
    // second click during the echo check.
    if (CoreHooks::IsDeviceBusy()) return;
    {
        CoreHooks::TWaitCursor wait;
        btnAendern->setEnabled(false);
        StatusBar1->showMessage(m_strsCheckingIP);
        const std::string address = ieNewIP->Text().toStdString();
        std::string error;
        const TAddressState state = IsAddressFree(address, &error);
        // Only Free leads to accept. The address is not sent to the device here; after the dialog
        // returns, the caller reads ieNewIP.
        if (state == TAddressState::Free) {
            StatusBar1->showMessage(m_strsCheckingIP + m_strsOK);
            {
                // The 250 ms pause runs under the busy mark, so clicks during it are refused by
                // the IsDeviceBusy checks.
                CoreHooks::TDeviceBusy busy;
                Delay(250);
            }
            btnAendern->setEnabled(true);
            accept();
            return;
        }
        StatusBar1->showMessage(m_strsCheckingIP + m_strsError);
        btnAendern->setEnabled(true);
        if (state == TAddressState::InUse)
            Lang().ShowTextMessage(DlgFormat(m_strsIPAlreadyAssigned, address));
        else // the check itself failed: never taken for a free address
            Lang().ShowMessageDialog(m_strsError + ": " + QString::fromStdString(error), mtError, MsgBtn(mbOK));
    }
}

// ---------------------------------------------------------------------------------------------------
// TIPAssignForm

TIPAssignForm::TIPAssignForm(QWidget* parent, TQZRemux* remux)
    : TDeviceDialog(parent, "TIPAssignForm", "IP Adresse zuweisen"), Remux(remux)
{
    meMACAddr = new QLineEdit(this);
    meMACAddr->setObjectName("meMACAddr");
    // Six hex pairs, shown upper case with the separators.
    meMACAddr->setInputMask(">HH-HH-HH-HH-HH-HH;_");
    ieIPAddr = new TIPEditEx(this);
    ieIPAddr->setObjectName("ieIPAddr");
    btnAssign = new QPushButton("&Zuweisen", this);
    btnAssign->setObjectName("btnAssign");
    btnAssign->setDefault(true);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    auto* form = new QFormLayout;
    AddFormRow(form, "labMACAddr", "Ethernet MAC-Adresse:", meMACAddr);
    AddFormRow(form, "labIPAddr", "IP-Adresse:", ieIPAddr);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAssign);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    layout->setContentsMargins(9, 9, 9, 0);
    setMinimumWidth(380);

    InitLang({{"strsCheckingIP", "Prüfe neue IP-Adresse ... "},
              {"strsOK", "OK"},
              {"strsError", "Fehler"},
              {"strsIPAlreadyAssigned", "IP-Adresse %s ist schon vergeben, oder ungültig!"},
              {"strsIPNotInNetwork", "Die IP-Adresse %s befindet sich nicht im lokalen Netzwerk!\r\nTrotzdem zuweisen?"},
              {"strsErrAddArp", "ARP-Eintrag konnte nicht hinzugefügt werden!"},
              {"strsErrDeleteArp", "ARP-Eintrag konnte nicht gelöscht werden!"},
              {"strsAssignIPOK", "IP-Adresse erfolgreich zugewiesen!"},
              {"strsErrAssignIP", "IP-Adresse konnte nicht zugewiesen werden!"}});
    // A snapshot taken once. FindInterface and Networks both use it for the dialog's whole
    // lifetime.
    Adapters = LocalAdapters();
    connect(btnAssign, &QPushButton::clicked, this, [this] { btnAssignClick(); });
}

void TIPAssignForm::UpdateStrings()
{
    m_strsCheckingIP = Text("strsCheckingIP");
    m_strsOK = Text("strsOK");
    m_strsError = Text("strsError");
    m_strsIPAlreadyAssigned = Text("strsIPAlreadyAssigned");
    m_strsIPNotInNetwork = Text("strsIPNotInNetwork");
    m_strsErrAddArp = Text("strsErrAddArp");
    m_strsErrDeleteArp = Text("strsErrDeleteArp");
    m_strsAssignIPOK = Text("strsAssignIPOK");
    m_strsErrAssignIP = Text("strsErrAssignIP");
}

QString TIPAssignForm::StatusText() const { return StatusBar1->currentMessage(); }

void TIPAssignForm::SetStatus(const QString& text)
{
    StatusBar1->showMessage(text);
    // Repaint draws the text at once, before the following calls return to the event loop.
    StatusBar1->repaint();
}

std::vector<TIPNetworkCalc> TIPAssignForm::Networks() const { return NetworksOf(Adapters); }

// Returns the AdapterIndex of the first adapter whose network contains the address, else -1.
// Unlike NetworksOf, this skips an adapter whose Network() is zero rather than one whose address
// is zero.
int TIPAssignForm::FindInterface(const std::string& address) const
{
    uint32_t addr = 0;
    if (!ParseHostOrder(address, addr)) return -1;
    for (const auto& a : Adapters) {
        TIPNetworkCalc n;
        if (!ParseHostOrder(a.IP, n.Address) || !ParseHostOrder(a.Mask, n.Mask)) continue;
        if (n.Network() != 0 && n.Mask != 0 && n.Contains(addr)) return a.AdapterIndex;
    }
    return -1;
}

TAddressState TIPAssignForm::IsAddressFree(const std::string& address, std::string* error)
{
    UpdateStrings();
    uint32_t addr = 0;
    // Applies the same refusals as the change dialog, but against the networks of the stored
    // adapter snapshot.
    if (!ParseHostOrder(address, addr) || !UnassignableReason(addr, Networks()).empty()) return TAddressState::InUse;
    SetStatus(m_strsCheckingIP);
    // Each check starts afresh: only an answer to one of its own requests counts.
    return CheckAddressFree(IdIcmpClient1, htonl(addr), ReplyTimeoutMs, 4, [] { CoreHooks::ProcessMessages(); }, error);
}

void TIPAssignForm::btnAssignClick()
{
    if (CoreHooks::IsDeviceBusy()) return;
    CoreHooks::TWaitCursor wait;
    btnAssign->setEnabled(false);
    SetStatus(QString());
    // This guard turns the button back on at every return below, including the early ones.
    struct TEnable {
        QPushButton* b;
        ~TEnable() { b->setEnabled(true); }
    } enableAgain{btnAssign};

    const std::string address = ieIPAddr->Text().toStdString();
    const int ifIndex = FindInterface(address);
    // Only Yes goes on. A confirmed address outside all local networks continues with ifIndex -1,
    // which is then passed to both ARP calls.
    if (ifIndex < 0 && Lang().ShowMessageDialog(DlgFormat(m_strsIPNotInNetwork, address), mtError,
                                                MsgBtn(mbYes) | MsgBtn(mbCancel)) != mrYes)
        return;
    // Only a unicast MAC address of six hex pairs: an entry for nobody or for every station of the
    // segment is never made.
    std::array<uint8_t, 6> mac{};
    const std::string macText = meMACAddr->text().toStdString();
    const bool parsed = ParseMACText(macText, mac);
    const bool allZero = std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; });
    // Bit 0 of the first byte marks a group address. For example, 01-00-5E-00-00-01 and
    // FF-FF-FF-FF-FF-FF are refused, and so is 00-00-00-00-00-00.
    if (!parsed || (mac[0] & 1) != 0 || allZero) {
        SetStatus(m_strsErrAddArp);
        return;
    }

    // The busy object is taken before the address check and held until the handler returns. A
    // refused model sequence ends the click without a message.
    TDialogBusy busy(Remux);
    if (!busy) return;
    std::string error;
    const TAddressState state = IsAddressFree(address, &error);
    if (state == TAddressState::InUse) {
        SetStatus(DlgFormat(m_strsIPAlreadyAssigned, address));
        return;
    }
    if (state == TAddressState::Error) {
        SetStatus(m_strsError + ": " + QString::fromStdString(error));
        return;
    }
    // The static entry is added only after the address was found free. It binds the address to the
    // typed MAC text on the found interface.
    if (!AddStaticARPEntry(address, macText, ifIndex, &error)) {
        SetStatus(m_strsErrAddArp);
        return;
    }
    // Once added, the entry goes on every path out of here.
    bool deleted = false;
    // Holds references to the handler's locals. On any exit that comes before the explicit delete
    // below, it removes the entry.
    struct TArpGuard {
        const std::string& Address;
        int IfIndex;
        bool& Deleted;
        ~TArpGuard()
        {
            if (!Deleted) DeleteARPEntry(Address, IfIndex);
        }
    } arpGuard{address, ifIndex, deleted};

    bool success = false;
    // AutoConnect is switched off for the command and restored afterwards. The host is pointed at
    // the new address, and a SetDeviceIP result of 0 counts as success. Without a model, success
    // stays false.
    if (Remux) {
        const bool autoConnect = Remux->AutoConnect;
        Remux->AutoConnect = false;
        Remux->SetHost(address);
        success = Remux->SetDeviceIP(address) == 0;
        Remux->AutoConnect = autoConnect;
    }
    // The entry is deleted explicitly before the result is shown, so a failed delete can be
    // reported.
    deleted = DeleteARPEntry(address, ifIndex);
    if (!deleted) {
        deleted = true; // tried; no second attempt from the guard
        SetStatus(m_strsErrDeleteArp);
        busy.Pause(PauseMs);
        // The failure stays in the final status and the dialog stays open.
        SetStatus((success ? m_strsAssignIPOK : m_strsErrAssignIP) + " " + m_strsErrDeleteArp);
        return;
    }
    // On success, the OK text stays visible for PauseMs under the busy mark and then the dialog
    // closes. On failure, it stays open with the error text.
    if (success) {
        SetStatus(m_strsAssignIPOK);
        busy.Pause(PauseMs);
        accept();
    } else {
        SetStatus(m_strsErrAssignIP);
    }
}
