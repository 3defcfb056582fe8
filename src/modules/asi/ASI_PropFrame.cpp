/*
 * Builds the ASI input page of a single or dual module channel and shows what the module reports:
 * eight status lamps, the packet length, the data rate and the transport stream lamp.
 * ReadFromDevice runs the register commands and decodes the replies through ASIPageCore. It stores
 * ASIStatus, DataRate and ModuleStatus, which the lamps, the tile's frontend lamp and the saved
 * block all draw on. The dual page has no direct-QAM box and no TS source choice, so those
 * pointers stay null there and each use checks them.
 */
#include "ASI_PropFrame.h"

#include "Remux.h"
#include "TunerPageParts.h"
#include "VAV_Controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QVBoxLayout>


using namespace ASIPageCore;

TASIPropFrame::TASIPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                             bool autoFloat, bool appWindow)
    : TASIPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, false, "TASIPropFrame")
{
}

// Dual is set in the initializer list, before the body uses it to decide which controls exist.
TASIPropFrame::TASIPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                             bool autoFloat, bool appWindow, bool dual, const char* className)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, className), Dual(dual)
{
    using namespace TunerPageParts;
    // The lamps are created in the order of status bits 7 down to 0, the order that StatusLamps
    // returns and ASIPageCore::StatusLamps fills.
    gbModStatus = NewGroup("Modul-Status", "gbModStatus", tsFrontend);
    ledDLL1 = AddLampRow(gbModStatus, "270 MHz Erzeugung (DLL1 Locked):", "ledDLL1");
    ledDLL2 = AddLampRow(gbModStatus, "270 MHz - 90° Erzeugung (DLL2 Locked):", "ledDLL2");
    ledFail4Bit = AddLampRow(gbModStatus, "Eingangsdaten (270 MBit/s):", "ledFail4Bit");
    led10b = AddLampRow(gbModStatus, "K28.5 Zeichen innerhalb 210 Bytes:", "led10b");
    ledFailCode = AddLampRow(gbModStatus, "10b Zeichen unbekannt:", "ledFailCode");
    ledFailDis = AddLampRow(gbModStatus, "10b Code Disparity:", "ledFailDis");
    led47h = AddLampRow(gbModStatus, "47h Zeichen im Paketlängenabstand:", "led47h");
    ledFailPLOut = AddLampRow(gbModStatus, "Datenverlust am SPI-Ausgang:", "ledFailPLOut");

    // The receiver's figures beside the lamps: packet length, the input group, the TS source choice.
    auto* column = new QWidget(tsFrontend);
    column->setObjectName("pnlASIInput");
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    rgPacketLength = new TRadioGroup(column);
    rgPacketLength->setObjectName("rgPacketLength");
    rgPacketLength->setTitle("Paketlänge");
    rgPacketLength->SetColumns(2);
    rgPacketLength->SetItems({"188 Byte", "204 Byte"});
    // Display only: the item comes from the receiver answer or from a loaded block.
    rgPacketLength->setEnabled(false);
    columnLayout->addWidget(rgPacketLength);

    gbASIInput = NewGroup("ASI-Eingang", "gbASIInput", column);
    neDataRate = AddNumRow(gbASIInput, "Datenrate [MByte/s]:", "neDataRate", 2, true);
    neDataRate->SetAufloesung(0.000001);
    ledIICTS = AddLampRow(gbASIInput, "Transport Strom:", "ledIICTS");
    if (!Dual) {
        cbDirectQAM = new QCheckBox("Direkt auf QAM-Modul", gbASIInput);
        cbDirectQAM->setObjectName("cbDirectQAM");
        cbDirectQAM->setEnabled(false);
        AddWideRow(gbASIInput, cbDirectQAM);
    }
    columnLayout->addWidget(gbASIInput);

    if (!Dual) {
        rgTSInput = new TRadioGroup(column);
        rgTSInput->setObjectName("rgTSInput");
        rgTSInput->setTitle("Signal für TS Analyse");
        rgTSInput->SetItems({"Frontend", "Multiplexer (MPX OUT)"});
        rgTSInput->SetItemIndex(0);
        // Only the sixth input slot's stream can go through the ASI loop.
        rgTSInput->setEnabled(SlotIndex == 5);
        columnLayout->addWidget(rgTSInput);
    }

    ArrangeFrontend({gbModStatus, column}, {}, false);
    BFbtnSave->setEnabled(false);
    LoadedControls(tsFrontend);
    SetOriginalSize();
    AfterConstruction();
}

std::array<TNMSAlarmLED*, 8> TASIPropFrame::StatusLamps() const
{
    return {ledDLL1, ledDLL2, ledFail4Bit, led10b, ledFailCode, ledFailDis, led47h, ledFailPLOut};
}

void TASIPropFrame::ShowASIStatus(uint8_t status)
{
    const std::array<int, 8> states = ASIPageCore::StatusLamps(status);
    const std::array<TNMSAlarmLED*, 8> lamps = StatusLamps();
    for (size_t i = 0; i < lamps.size(); ++i) SetAlarmLEDState(lamps[i], states[i]);
}

// Derived afresh from the stored statuses on each call, so it follows the last read or load.
int TASIPropFrame::FrontendState() const { return ASIPageCore::FrontendState(ASIStatus, ModuleStatus, Dual, Channel); }

void TASIPropFrame::ShowDataRate(int32_t rate)
{
    // The rate is kept so that SaveToStream can write it back in bytes per second.
    DataRate = rate;
    neDataRate->SetValue(rate);
}

void TASIPropFrame::ShowModuleStatus() { SetAlarmLEDState(ledIICTS, TSLampOf(ModuleStatus, Dual, Channel)); }

bool TASIPropFrame::ReadFromDevice()
{
    // A failed command run returns before anything changes, so every value and lamp stays as it
    // was.
    if (!RunCommands(ReadCommands(Dual, Channel), TAnswerLengths::ByPage)) return false;
    TakeVersions();
    std::vector<std::string> answers;
    // Replies are collected in command order, which DecodeRead relies on: index 2 is the receiver
    // and index 3 the status.
    for (int i = 0; i < static_cast<int>(CmdBlock->Replies.size()); ++i) answers.push_back(CmdBlock->GetReplyData(i));
    const TReadValues v = DecodeRead(answers, ModuleStatus);
    // Without an 8-byte receiver answer, ASIStatus, the lamps, the packet length and the rate keep
    // their old values, and the frontend state below still uses the old ASIStatus.
    if (v.Receiver) {
        ASIStatus = v.Receiver->Status;
        ShowASIStatus(ASIStatus);
        rgPacketLength->SetItemIndex(v.Receiver->PacketLength);
        ShowDataRate(v.Receiver->DataRate);
    }
    ModuleStatus = v.ModuleStatus;
    ShowModuleStatus();
    ReportFrontend(FrontendState());
    // Only the single page has the box, and it mirrors whether the remux reports the ASI loop.
    if (cbDirectQAM && Remux) cbDirectQAM->setChecked(Remux->IsASILoop());
    return true;
}

void TASIPropFrame::btnGetSampleClick()
{
    // The dual page has no TS source choice, so it samples with its own target address.
    if (!rgTSInput) {
        TInputModPropFrame::btnGetSampleClick();
        return;
    }
    // The capture runs from the multiplexer output when chosen; afterwards, whatever happened in it, the
    // page's own test output again (unless the page went away meanwhile).
    struct TRestore {
        QPointer<TASIPropFrame> Page;
        uint8_t Address;
        ~TRestore()
        {
            if (Page) Page->TargetAddress = Address;
        }
    } restore{this, TargetAddress};
    // Any other index, including none, is set back to Frontend, and the page's own target address
    // stays.
    if (rgTSInput->ItemIndex() == TSInputMultiplexer) TargetAddress = MultiplexerOutput;
    else rgTSInput->SetItemIndex(0);
    TInputModPropFrame::btnGetSampleClick();
}

bool TASIPropFrame::SaveToStream(TStream* stream)
{
    // The base block goes first, and LoadFromStream meets the fields in the same order.
    if (!TInputModPropFrame::SaveToStream(stream)) return false;
    TBlock b;
    b.ASIStatus = ASIStatus;
    b.PacketLength = rgPacketLength->ItemIndex();
    b.DataRate = DataRate;
    b.ModuleStatus = ModuleStatus;
    // On the dual page both fields keep their defaults, and WriteBlock leaves them out.
    if (cbDirectQAM) b.DirectQAM = cbDirectQAM->isChecked();
    if (rgTSInput) b.TSInput = rgTSInput->ItemIndex();
    return WriteBlock(stream, Dual, b);
}

bool TASIPropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    // The fields are read into the local block first, so the page's members and controls change
    // only in the second lambda.
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, Dual, b); },
        [&] {
            ASIStatus = b.ASIStatus;
            ShowASIStatus(ASIStatus);
            rgPacketLength->SetItemIndex(b.PacketLength);
            ShowDataRate(b.DataRate);
            ModuleStatus = b.ModuleStatus;
            ShowModuleStatus();
            ReportFrontend(FrontendState());
            if (cbDirectQAM) cbDirectQAM->setChecked(b.DirectQAM);
            if (rgTSInput) rgTSInput->SetItemIndex(b.TSInput);
        });
}
