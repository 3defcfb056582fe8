/*
 * Builds the DVB-IP page's controls and carries their values between the controls, the module and
 * the configuration stream, leaving decoding, encoding and block checks to DVBIPPageCore. The
 * multicast switch decides which of the two address panels is enabled and drawn in normal colour.
 * cbMulticastClick applies that after construction and on each click, and through SetMulticast on
 * each read or load. The output rate edit is corrected when the operator leaves it. A write sends
 * only what SaveAll or a change selects, and read and load both show the lamp from ModuleStatus.
 */
#include "DVBIP_PropFrame.h"

#include "AlignMaskEdit.h"
#include "TunerPageParts.h"
#include "VAV_Controls.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

using namespace DVBIPPageCore;
using TunerPageParts::Bytes;
using TunerPageParts::Latin1;

namespace {
// An address edit on a panel of its own (the panel is what the multicast switch enables).
QWidget* AddressPanel(QWidget* parent, TNMSIPEdit*& edit, const char* editName)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    edit = new TNMSIPEdit(panel);
    edit->setObjectName(editName);
    // Starts at address 0 until a read or load sets it.
    edit->SetAddress(0);
    layout->addWidget(edit);
    return panel;
}

void DrawAddress(TNMSIPEdit* edit, bool inUse)
{
    QPalette p = edit->palette();
    // The address in use takes the parent's text colour and the other one grey. Setting all three
    // colour groups keeps this colour whether the edit is active, inactive or disabled.
    const QColor colour = inUse ? edit->parentWidget()->palette().color(QPalette::WindowText) : QColor(Qt::gray);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Text, colour);
        p.setColor(g, QPalette::WindowText, colour);
    }
    edit->setPalette(p);
}
} // namespace

TDVBIPPropFrame::TDVBIPPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex,
                                 int channel, bool autoFloat, bool appWindow)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TDVBIPPropFrame")
{
    using namespace TunerPageParts;
    gbEthernet = NewGroup("Ethernet Schnittstelle", "gbEthernet", tsFrontend);
    ameMACAddr = new TAlignMaskEdit(gbEthernet);
    ameMACAddr->SetEditMask(kMACAddressMask);
    ameMACAddr->SetAlignment(Qt::AlignHCenter);
    // The MAC address is only shown: WriteCommands has no entry for it.
    ameMACAddr->setReadOnly(true);
    ameMACAddr->setFixedWidth(150);
    AddRow(gbEthernet, "MAC-Adresse:", "ameMACAddr", ameMACAddr);
    cbMulticast = new TNMSCheckBox(gbEthernet);
    cbMulticast->setObjectName("cbMulticast");
    cbMulticast->setText("Multicast");
    cbMulticast->OnClick = [this] { cbMulticastClick(); };
    AddWideRow(gbEthernet, cbMulticast);
    IPPanel = AddressPanel(gbEthernet, ieIPAddr, "ieIPAddr");
    AddRow(gbEthernet, "Unicast IP-Adresse:", "IPPanel", IPPanel);
    MultiIPPanel = AddressPanel(gbEthernet, ieMultiIPAddr, "ieMultiIPAddr");
    AddRow(gbEthernet, "Multicast IP-Adresse:", "MultiIPPanel", MultiIPPanel);
    nePort = AddNumRow(gbEthernet, "Port:", "nePort", 0, false);
    nePort->SetMaxValue(65535);
    nePort->SetMinValue(0);
    // This is the default port until a read or load replaces it.
    nePort->SetValue(56789);

    gbOutput = NewGroup("Ausgang", "gbOutput", tsFrontend);
    neNCOFreq = AddNumRow(gbOutput, "Datenrate [Bit/s]:", "neNCOFreq", 0, false);
    neNCOFreq->SetMaxValue(static_cast<double>(MaxNCOFreq));
    neNCOFreq->SetMinValue(static_cast<double>(MinNCOFreq));
    // Starts at the lowest rate, a value that NCOFreqOnExit leaves unchanged.
    neNCOFreq->SetValue(static_cast<double>(MinNCOFreq));
    // Leaving the edit moves the value into range and down to a multiple of 8.
    neNCOFreq->OnExit = [this] { neNCOFreqExit(); };
    neBitRate = AddMeasuredRow(gbOutput, "Bitrate [Bit/s]:", "neBitRate", 0);

    gbStatus = NewGroup("Status", "gbStatus", tsFrontend);
    ledIICTS = AddLampRow(gbStatus, "Frontend gelockt:", "ledIICTS");
    neInBitRate = AddMeasuredRow(gbStatus, "Bitrate [Bit/s]:", "neInBitRate", 0);

    gbFPGAVer = new QGroupBox("FPGA-Version", tsFrontend);
    gbFPGAVer->setObjectName("gbFPGAVer");
    labFPGAVer = new QLabel("0.0000", gbFPGAVer);
    labFPGAVer->setObjectName("labFPGAVer");
    (new QHBoxLayout(gbFPGAVer))->addWidget(labFPGAVer);

    ArrangeFrontend({gbEthernet, gbOutput}, {gbStatus, gbFPGAVer});
    // Applies the unchecked state once: the unicast panel is enabled, and the multicast panel is
    // disabled and grey.
    cbMulticastClick();
    LoadedControls(tsFrontend);
    SetOriginalSize();
    AfterConstruction();
}

void TDVBIPPropFrame::cbMulticastClick()
{
    const bool multicast = cbMulticast->isChecked();
    IPPanel->setEnabled(!multicast);
    MultiIPPanel->setEnabled(multicast);
    DrawAddress(ieIPAddr, !multicast);
    DrawAddress(ieMultiIPAddr, multicast);
}

// Setting the box from code goes through here, so the panels follow a read or load just as they
// follow a click.
void TDVBIPPropFrame::SetMulticast(bool on)
{
    cbMulticast->setChecked(on);
    cbMulticastClick();
}

void TDVBIPPropFrame::neNCOFreqExit()
{
    // Example: 123457 bit/s becomes 123456; the edit is set only when the value differs.
    const double v = static_cast<double>(NCOFreqOnExit(neNCOFreq->AsInteger()));
    if (v != neNCOFreq->Value()) neNCOFreq->SetValue(v);
}

bool TDVBIPPropFrame::ReadFromDevice()
{
    if (!RunCommands(ReadCommands(), TAnswerLengths::ByPage)) return false;
    TakeVersionsAndSerial();
    // The stored status goes in so that an empty status answer keeps it.
    const TReadValues v = DecodeRead(ReplyAnswers(), ModuleStatus);
    // The FPGA text is set even when it is empty, unlike the other values, which need an answer of
    // exact length.
    labFPGAVer->setText(Latin1(v.FPGAVersion));
    if (v.MAC) ameMACAddr->setText(Latin1(*v.MAC));
    if (v.IPAddr) ieIPAddr->SetText(Latin1(*v.IPAddr));
    if (v.Port) nePort->SetValue(*v.Port);
    if (v.Multicast) SetMulticast(*v.Multicast);
    if (v.MultiIPAddr) ieMultiIPAddr->SetText(Latin1(*v.MultiIPAddr));
    if (v.InBitRate) neInBitRate->SetValue(*v.InBitRate);
    if (v.NCOFreq) neNCOFreq->SetValue(*v.NCOFreq);
    if (v.BitRate) neBitRate->SetValue(*v.BitRate);
    ModuleStatus = v.ModuleStatus;
    ShowFrontendLamp(ledIICTS, v.Lamp);
    return true;
}

bool TDVBIPPropFrame::WriteToDevice()
{
    std::optional<uint32_t> ipAddr, multiIPAddr;
    std::optional<double> port, ncoFreq;
    std::optional<bool> multicast;
    // Each value goes out when SaveAll is set or its control reports a change; an unset one gives
    // no entry.
    if (SaveAll || ieIPAddr->Get_IsChanged()) ipAddr = ieIPAddr->Address();
    if (SaveAll || nePort->Get_IsChanged()) port = nePort->Value();
    if (SaveAll || cbMulticast->Get_IsChanged()) multicast = cbMulticast->isChecked();
    if (SaveAll || ieMultiIPAddr->Get_IsChanged()) multiIPAddr = ieMultiIPAddr->Address();
    if (SaveAll || neNCOFreq->Get_IsChanged()) ncoFreq = neNCOFreq->Value();
    const ModPageCore::TCommandList commands = WriteCommands(ipAddr, port, multicast, multiIPAddr, ncoFreq);
    // With nothing to send, this returns false without an exchange.
    if (commands.empty()) return false;
    return RunCommands(commands);
}

bool TDVBIPPropFrame::SaveToStream(TStream* stream)
{
    if (!TInputModPropFrame::SaveToStream(stream)) return false;
    TBlock b;
    b.Serial = Bytes(labSerNr->text());
    b.FPGAVersion = Bytes(labFPGAVer->text());
    // The MAC field's text is saved with its dashes.
    b.MAC = Bytes(ameMACAddr->text());
    b.IPAddr = Bytes(ieIPAddr->Text());
    b.Port = nePort->Value();
    b.Multicast = cbMulticast->isChecked();
    b.MultiIPAddr = Bytes(ieMultiIPAddr->Text());
    // Both rates are saved as whole numbers through AsInteger.
    b.InBitRate = neInBitRate->AsInteger();
    b.NCOFreq = neNCOFreq->AsInteger();
    b.ModuleStatus = ModuleStatus;
    return WriteBlock(stream, b);
}

bool TDVBIPPropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, b); },
        [&] {
            // Updates SerialText and the label together, so both hold the loaded serial.
            SerialText = b.Serial;
            labSerNr->setText(Latin1(b.Serial));
            labFPGAVer->setText(Latin1(b.FPGAVersion));
            ameMACAddr->setText(Latin1(b.MAC));
            ieIPAddr->SetText(Latin1(b.IPAddr));
            nePort->SetValue(b.Port);
            // SetMulticast also switches the address panels to match the loaded switch.
            SetMulticast(b.Multicast);
            ieMultiIPAddr->SetText(Latin1(b.MultiIPAddr));
            neInBitRate->SetAsInteger(b.InBitRate);
            neNCOFreq->SetAsInteger(b.NCOFreq);
            ModuleStatus = b.ModuleStatus;
            // The block holds no lamp state, so the lamp is derived again from the loaded status.
            ShowFrontendLamp(ledIICTS, ModPageCore::FrontendStateOf(ModuleStatus));
        });
}
