// The network scan dialog: one status query per address of the own network, a subnet or a range (or
// one broadcast query), the devices that answered listed with their MAC addresses.
#include "DeviceDialogs.h"

#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "FormRows.h"
#include "IPEditEx.h"
#include "NumEdit.h"
#include "RadioGroup.h"
#include "SBPro.h"
#include "lcQtLang.h"
#include "lcQtMessageDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each address field gets its object name at creation.
TIPEditEx* AddrField(QWidget* parent, const char* name)
{
    auto* e = new TIPEditEx(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

TScanNetForm::TScanNetForm(QWidget* parent, TQZRemux* remux)
    : TDeviceDialog(parent, "TScanNetForm", "Netzwerk durchsuchen"), Remux(remux)
{
    labEsc = new QLabel("Abbruch mit <ESC>", this);
    labEsc->setObjectName("labEsc");
    btnScan = new QPushButton("&Suchen", this);
    btnScan->setObjectName("btnScan");
    rgScanOption = new TRadioGroup(this);
    rgScanOption->setObjectName("rgScanOption");
    rgScanOption->setTitle("Scan Bereich");
    rgScanOption->SetColumns(2);
    rgScanOption->SetItems({"Netzwerk", "Subnetz", "IP-Bereich", "Broadcast"});
    // The option indexes are 0 network, 1 subnet, 2 range and 3 broadcast. rgScanOptionClick,
    // btnUpdateClick and btnScanClick switch on these numbers.
    rgScanOption->SetItemIndex(0);

    auto* infoPanel = new QWidget(this);
    infoPanel->setObjectName("InfoPanel");
    ieIPAddr = AddrField(infoPanel, "ieIPAddr");
    ieNetwork = AddrField(infoPanel, "ieNetwork");
    neHosts = new TNumEdit(infoPanel);
    neHosts->setObjectName("neHosts");
    ieBroadcast = AddrField(infoPanel, "ieBroadcast");
    auto* fInfo = new QFormLayout(infoPanel);
    AddFormRow(fInfo, "labIPAddr", "IP-Adresse:", ieIPAddr);
    AddFormRow(fInfo, "labNetwork", "Netzwerk:", ieNetwork);
    AddFormRow(fInfo, "labHosts", "Hosts:", neHosts);
    AddFormRow(fInfo, "labBroadcast", "Broadcast:", ieBroadcast);
    // The info panel only shows computed values, so it stays disabled.
    infoPanel->setEnabled(false);

    NetMaskPanel = new QWidget(this);
    NetMaskPanel->setObjectName("NetMaskPanel");
    ieNetMask = AddrField(NetMaskPanel, "ieNetMask");
    AddFormRow(new QFormLayout(NetMaskPanel), "labNetMask", "Netzmaske:", ieNetMask);
    IPRangePanel = new QWidget(this);
    IPRangePanel->setObjectName("IPRangePanel");
    ieHostFrom = AddrField(IPRangePanel, "ieHostFrom");
    ieHostTo = AddrField(IPRangePanel, "ieHostTo");
    auto* fRange = new QFormLayout(IPRangePanel);
    AddFormRow(fRange, "labHostFrom", "Hosts von:", ieHostFrom);
    AddFormRow(fRange, "labHostTo", "Hosts bis:", ieHostTo);
    btnUpdate = new QPushButton("&Update", this);
    btnUpdate->setObjectName("btnUpdate");

    vtFoundRemux = new QTreeWidget(this);
    vtFoundRemux->setObjectName("vtFoundRemux");
    vtFoundRemux->setRootIsDecorated(false);
    vtFoundRemux->setSelectionBehavior(QAbstractItemView::SelectRows);
    vtFoundRemux->setHeaderLabels({"IP-Adresse", "MAC-Adresse"});
    vtFoundRemux->setColumnWidth(0, 160);
    vtFoundRemux->setColumnWidth(1, 170);
    // The minimum width fits both column widths plus 4 pixels.
    vtFoundRemux->setMinimumWidth(160 + 170 + 4);

    AdvStatusBar1 = new TAdvStatusBar(this);
    AdvStatusBar1->setObjectName("AdvStatusBar1");
    AdvStatusBar1->setSizeGripEnabled(false);
    ProgressBar1 = new QProgressBar(AdvStatusBar1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setFixedWidth(135);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    StatusPanel1 = new QLabel(AdvStatusBar1);
    StatusPanel1->setObjectName("StatusPanel1");
    AdvStatusBar1->addWidget(ProgressBar1);
    AdvStatusBar1->addWidget(StatusPanel1, 1);

    auto* left = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(btnScan);
    top->addWidget(labEsc);
    top->addStretch(1);
    left->addLayout(top);
    left->addWidget(rgScanOption);
    left->addWidget(infoPanel);
    left->addWidget(NetMaskPanel);
    left->addWidget(IPRangePanel);
    auto* upd = new QHBoxLayout;
    upd->addStretch(1);
    upd->addWidget(btnUpdate);
    left->addLayout(upd);
    left->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(vtFoundRemux, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(AdvStatusBar1);
    layout->setContentsMargins(6, 6, 6, 0);

    // strsRangeTooWide is not cached by UpdateStrings; it is read through Text each time it is
    // shown.
    InitLang({{"strsCheckingIP", "Suche DE-Rozer mit IP-Adresse %s ..."},
              {"strsCanceled", "Scan abgebrochen!"},
              {"strsUseSelectedRemux", "Soll der Remultiplexer mit IP-Adresse %s verwendet werden?"},
              // An unknown mask or more than 65534 addresses: nothing is sent.
              {"strsRangeTooWide", "Bereich zu groß (höchstens 65534 Adressen)!"}});

    // Choosing the chosen range again takes the own network, the typed mask or zero hosts anew.
    rgScanOption->ActOnEveryChoice([this] { rgScanOptionClick(); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnScan, &QPushButton::clicked, this, [this] { btnScanClick(); });
    connect(vtFoundRemux, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { vtFoundRemuxFocusChanged(item); });
    // Escape cancels a running scan (seen while the scan loop lets the messages run).
    qApp->installEventFilter(this);

    // The dialog starts on option 0. Both input panels are grey and disabled, and the empty mask
    // makes FillNetwork ask for the system's mask of the own address.
    Grey(NetMaskPanel, true);
    Grey(IPRangePanel, true);
    NetMaskPanel->setEnabled(false);
    IPRangePanel->setEnabled(false);
    FillNetwork(std::string());
}

// The filter is installed on the application, so it must go before this object does, or qApp would
// call into a destroyed dialog.
TScanNetForm::~TScanNetForm() { qApp->removeEventFilter(this); }

void TScanNetForm::UpdateStrings()
{
    m_strsCheckingIP = Text("strsCheckingIP");
    m_strsCanceled = Text("strsCanceled");
    m_strsUseSelectedRemux = Text("strsUseSelectedRemux");
}

// The label repaints at once because the scan loop holds the GUI thread and pumps messages only
// between probes.
void TScanNetForm::SetStatus(const QString& text)
{
    StatusPanel1->setText(text);
    StatusPanel1->repaint();
}

// Only the text colour changes: mid grey (0x80, 0x80, 0x80), or back to the dialog's own text
// colour. The enabled state is set separately.
void TScanNetForm::Grey(QWidget* panel, bool grey)
{
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, grey ? QColor(0x80, 0x80, 0x80) : palette().color(QPalette::WindowText));
    panel->setPalette(pal);
}

// The own address comes from the LocalIP hook when it is set, otherwise from GetLocalIP. An empty
// mask means the system's mask for that address.
void TScanNetForm::FillNetwork(const std::string& mask)
{
    CoreHooks::TWaitCursor wait;
    const std::string own = LocalIP ? LocalIP() : GetLocalIP(std::string());
    ieIPAddr->SetText(QString::fromStdString(own));
    uint32_t ownAddr = 0;
    // No network: any loopback address (or none at all).
    const bool network = ParseHostOrder(own, ownAddr) && (ownAddr >> 24) != 127 && ownAddr != 0;
    // Without a real address, scanning is off for every option, broadcast included.
    btnScan->setEnabled(network);
    std::string m = mask;
    if (m.empty()) m = SubnetMaskOf ? SubnetMaskOf(own) : GetSubnetMaskOf(own);
    uint32_t maskAddr = 0;
    // A mask that does not parse becomes 0. btnScanClick refuses that mask except for the range
    // option.
    if (!ParseHostOrder(m, maskAddr)) maskAddr = 0;
    ieNetMask->SetText(QString::fromStdString(HostOrderText(maskAddr)));
    m_calc = {ownAddr, maskAddr};
    neHosts->SetValue(static_cast<double>(m_calc.Hosts()));
    ieNetwork->SetText(QString::fromStdString(HostOrderText(m_calc.Network())));
    ieBroadcast->SetText(QString::fromStdString(HostOrderText(m_calc.Broadcast())));
    const uint32_t net = m_calc.Network(), bc = m_calc.Broadcast();
    ieHostFrom->SetText(QString::fromStdString(HostOrderText(net == 0 ? net : net + 1)));
    ieHostTo->SetText(QString::fromStdString(HostOrderText(bc == 0 ? bc : bc - 1)));
}

// Returns 0 when either address does not parse; otherwise it returns the count of CountRange.
int64_t TScanNetForm::CountRangeHosts(const std::string& from, const std::string& to) const
{
    uint32_t f = 0, t = 0;
    if (!ParseHostOrder(from, f) || !ParseHostOrder(to, t)) return 0;
    return static_cast<int64_t>(CountRange(f, t));
}

// Only the panel of the chosen option is enabled and shown in normal colour, and Update is off for
// broadcast. For the range and broadcast options, the host count reads 0 until Update is pressed.
void TScanNetForm::rgScanOptionClick()
{
    const int option = rgScanOption->ItemIndex();
    NetMaskPanel->setEnabled(option == 1);
    IPRangePanel->setEnabled(option == 2);
    Grey(NetMaskPanel, option != 1);
    Grey(IPRangePanel, option != 2);
    btnUpdate->setEnabled(option != 3);
    switch (option) {
    case 0: FillNetwork(std::string()); break;
    case 1: FillNetwork(ieNetMask->Text().toStdString()); break;
    default: neHosts->SetValue(0); break;
    }
}

// Recomputes the fields for the current option. Broadcast has nothing to compute.
void TScanNetForm::btnUpdateClick()
{
    switch (rgScanOption->ItemIndex()) {
    case 0: FillNetwork(std::string()); break;
    case 1: FillNetwork(ieNetMask->Text().toStdString()); break;
    case 2:
        neHosts->SetValue(static_cast<double>(
            CountRangeHosts(ieHostFrom->Text().toStdString(), ieHostTo->Text().toStdString())));
        break;
    default: break;
    }
}

// The loop pumps messages, so the m_scanning guard keeps a second scan from starting inside the
// first. Probes counts only the addresses actually queried.
void TScanNetForm::btnScanClick()
{
    if (!Remux || m_scanning) return;
    Probes = 0;
    if (rgScanOption->ItemIndex() == 3) {
        ScanBroadcast();
        return;
    }
    const int option = rgScanOption->ItemIndex();
    // Update runs first, so the range fields reflect the typed mask or range before they are read.
    if (option == 1 || option == 2) btnUpdateClick();
    uint32_t from = 0, to = 0;
    // An address that fails to parse leaves its bound at 0.
    ParseHostOrder(ieHostFrom->Text().toStdString(), from);
    ParseHostOrder(ieHostTo->Text().toStdString(), to);
    const uint64_t n = CountRange(from, to);
    // An unknown mask spans every IPv4 address: never probed, nor a range beyond the bound.
    if ((option != 2 && m_calc.Mask == 0) || n > kMaxScanAddresses) {
        SetStatus(Text("strsRangeTooWide"));
        Lang().ShowMessageDialog(Text("strsRangeTooWide"), mtError, MsgBtn(mbOK));
        return;
    }
    // When the sequence cannot be started, nothing is cleared or scanned. It is held until the
    // function ends.
    TQZRemux::TSequence seq(*Remux);
    if (!seq) return;
    FoundList.clear();
    vtFoundRemux->clear();
    const std::vector<TIPNetworkCalc> nets{m_calc};
    {
        CoreHooks::TWaitCursor wait;
        btnScan->setEnabled(false);
        // n is within kMaxScanAddresses here, so the int maximum is the bounded count.
        ProgressBar1->setMaximum(static_cast<int>(n));
        ProgressBar1->setValue(0);
        m_scanning = true;
        m_cancel = false;
        uint64_t done = 0;
        // PumpingDelay(0) lets queued messages run, so the Escape filter, reject and closeEvent
        // can set m_cancel between probes.
        for (uint64_t i = 0; i < n; ++i) {
            Remux->PumpingDelay(0);
            // The cancel path resets the state itself and clears m_scanning, so the normal end
            // block below is skipped.
            if (m_cancel) {
                SetStatus(m_strsCanceled);
                ProgressBar1->setValue(0);
                btnScan->setEnabled(true);
                m_scanning = false;
                break;
            }
            const uint32_t addr = static_cast<uint32_t>(from + i);
            ProgressBar1->setValue(static_cast<int>(++done));
            // Addresses that IsScanTarget rejects still advance the progress bar, but are not
            // queried.
            if (!IsScanTarget(addr, nets)) continue;
            const std::string text = HostOrderText(addr);
            SetStatus(DlgFormat(m_strsCheckingIP, text));
            ++Probes;
            // A host counts as found when ProbeHost answers within ProbeTimeoutMs. Its MAC is
            // listed with '-' separators.
            if (Remux->ProbeHost(text, ProbeTimeoutMs)) AddFoundDevice(text, GetMACOfIP(text, '-'));
        }
        if (m_scanning) {
            SetStatus(QString());
            ProgressBar1->setValue(0);
            btnScan->setEnabled(true);
            m_scanning = false;
        }
    }
    // After a close box pressed during the scan, the dialog is closed here through
    // QDialog::reject, past this class's own reject.
    if (m_closeAfterScan) {
        m_closeAfterScan = false;
        QDialog::reject();
    }
}

void TScanNetForm::ScanBroadcast()
{
    if (!Remux) return;
    CoreHooks::TWaitCursor wait;
    FoundList.clear();
    vtFoundRemux->clear();
    ProgressBar1->setValue(0);
    SetStatus(QString());
    std::string address;
    Remux->ScanBroadcast(address);
    if (!address.empty() && address != "0.0.0.0") AddFoundDevice(address, GetMACOfIP(address, '-'));
}

void TScanNetForm::AddFoundDevice(const std::string& address, const std::string& mac)
{
    auto* item = new QTreeWidgetItem({QString::fromStdString(address), QString::fromStdString(mac)});
    const QSignalBlocker block(vtFoundRemux);
    vtFoundRemux->addTopLevelItem(item);
    vtFoundRemux->setCurrentItem(nullptr);
    FoundList.push_back(std::to_string(FoundList.size()) + "=" + address);
}

// SelectedIP is cleared first, so a declined choice returns nothing. During a scan, selection
// changes are ignored.
void TScanNetForm::vtFoundRemuxFocusChanged(QTreeWidgetItem* item)
{
    SelectedIP.clear();
    if (!item || m_scanning) return;
    const QString address = item->text(0);
    if (Lang().ShowMessageDialog(DlgFormat(m_strsUseSelectedRemux, address.toStdString()), mtConfirmation,
                                 MsgBtn(mbYes) | MsgBtn(mbNo)) == mrYes) {
        SelectedIP = address.toStdString();
        accept();
    } else {
        // Signals are blocked so that clearing the selection does not call this method again with
        // a null item.
        const QSignalBlocker block(vtFoundRemux);
        vtFoundRemux->setCurrentItem(nullptr);
        vtFoundRemux->clearSelection();
    }
}

// The filter sees every key press in the program, but acts only during a scan, and only on Escape
// in a window that belongs to this dialog.
bool TScanNetForm::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scanning && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) {
            m_cancel = true;
            return true; // consumed: the dialog stays open
        }
    }
    return TDeviceDialog::eventFilter(watched, event);
}

// During a scan, Escape or Cancel only asks the loop to stop, and the dialog stays open.
void TScanNetForm::reject()
{
    if (m_scanning) {
        m_cancel = true;
        return;
    }
    TDeviceDialog::reject();
}

void TScanNetForm::closeEvent(QCloseEvent* e)
{
    if (m_scanning) {
        // The close box during a scan: cancel the scan first, then close.
        m_cancel = true;
        m_closeAfterScan = true;
        e->ignore();
        return;
    }
    TDeviceDialog::closeEvent(e);
}
