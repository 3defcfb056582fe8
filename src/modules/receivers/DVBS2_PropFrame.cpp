/*
 * Builds the DVB-S2 tuner page's controls on the Frontend sheet and wires them to DVBS2PageCore.
 * ReadFromDevice runs the core's register list and shows what DecodeRead returns, and
 * WriteToDevice collects the operator's changed controls into the core's write entries.
 * SaveToStream and LoadFromStream carry the same controls through the core's block, after the base
 * class's data. ModuleStatus is shared by reading, saving and loading, and it drives the lock
 * lamp. The LO radio group only shifts the displayed frequency and is not part of a write.
 */
#include "DVBS2_PropFrame.h"

#include "TunerPageParts.h"
#include "VAV_Controls.h"

#include <QGroupBox>

using namespace DVBS2PageCore;

using TunerPageParts::Bytes;
using TunerPageParts::Latin1;

TDVBS2PropFrame::TDVBS2PropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex,
                                 int channel, bool autoFloat, bool appWindow)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TDVBS2PropFrame")
{
    using namespace TunerPageParts;
    gbInput = NewGroup("Eingang", "gbInput", tsFrontend);
    neInFreq = AddNumRow(gbInput, "Eingangsfrequenz [MHz]:", "neInFreq", 0, false);
    neInFreq->SetMaxValue(2150);
    neInFreq->SetMinValue(950);
    neInSymbRate = AddNumRow(gbInput, "Symbolrate [kS/s]:", "neInSymbRate", 0, false);
    neInSymbRate->SetMaxValue(45000);
    neInSymbRate->SetMinValue(2000);
    // This is a plain TRadioGroup, unlike the NMS groups below, so it is not among the controls
    // WriteToDevice checks with ToWrite.
    rgLOFreq = new TRadioGroup(gbInput);
    rgLOFreq->setObjectName("rgLOFreq");
    rgLOFreq->setTitle("LNB LO Frequenz");
    rgLOFreq->SetColumns(3);
    rgLOFreq->SetItems({"IF", "9750 MHz", "10600 MHz"});
    rgLOFreq->SetItemIndex(0);
    // A click applies the offset for the new choice at once.
    rgLOFreq->OnClick = [this] { rgLOFreqClick(); };
    AddWideRow(gbInput, rgLOFreq);

    gbStatus = NewGroup("Status", "gbStatus", tsFrontend);
    neBER = AddBERRow(gbStatus);
    neBitRate = AddNumRow(gbStatus, "Bitrate [MBit/s]:", "neBitRate", 2, true);
    neInLevel = AddNumRow(gbStatus, "Eingangspegel [dBuV]:", "neInLevel", 0, true);
    neSNR = AddNumRow(gbStatus, "Signalrauschabstand [dB]:", "neSNR", 1, true);
    ledIICTS = AddLampRow(gbStatus, "Frontend gelockt:", "ledIICTS");

    // These two groups get no starting item, so they show no choice until a read or a load sets
    // one; while the index is -1, WriteCommands leaves the code out.
    rgSysModCode = new TNMSRadioGroup(tsFrontend);
    rgSysModCode->setObjectName("rgSysModCode");
    rgSysModCode->setTitle("DVB-System, Modulation und Coderate");
    rgSysModCode->SetColumns(2);
    QStringList items;
    // Items are taken from ModCodTexts so that item i matches ModCodTable[i], which WriteCommands
    // sends.
    for (const char* t : ModCodTexts) items << t;
    rgSysModCode->SetItems(items);
    rgPilot = new TNMSRadioGroup(tsFrontend);
    rgPilot->setObjectName("rgPilot");
    rgPilot->setTitle("Pilot");
    rgPilot->SetColumns(2);
    rgPilot->SetItems({"Aus", "Ein"});

    ArrangeFrontend({gbInput, gbStatus}, {rgSysModCode, rgPilot});
    LoadedControls(tsFrontend);
    SetOriginalSize();
    AfterConstruction();
}

void TDVBS2PropFrame::rgLOFreqClick()
{
    // An index of -1, or any other unknown index, yields no offset, so the previous one stays;
    // item 2 sets the display offset to 10600.
    if (const auto offset = LOOffset(rgLOFreq->ItemIndex())) neInFreq->SetVerschiebung(*offset);
}

bool TDVBS2PropFrame::ReadFromDevice()
{
    // A failed command run returns false before any control changes.
    if (!RunCommands(ReadCommands(), TAnswerLengths::ByPage)) return false;
    TakeVersionsAndSerial();
    // The current ModuleStatus is passed in so that an empty status answer keeps it.
    const TReadValues v = DecodeRead(ReplyAnswers(), ModuleStatus);
    // Each control changes only when its value came back; otherwise it keeps what it showed.
    if (v.InFreq) neInFreq->SetValue(*v.InFreq);
    if (v.SymbRate) neInSymbRate->SetValue(*v.SymbRate);
    if (v.SysModCode) rgSysModCode->SetItemIndex(*v.SysModCode);
    if (v.BER) neBER->SetValue(*v.BER);
    if (v.InLevel) neInLevel->SetValue(*v.InLevel);
    if (v.BitRate) neBitRate->SetValue(*v.BitRate);
    if (v.SNR) neSNR->SetValue(*v.SNR);
    if (v.Pilot) rgPilot->SetItemIndex(*v.Pilot);
    // Stored here so that the next read, a save and the lamp all use this status.
    ModuleStatus = v.ModuleStatus;
    ShowFrontendLamp(ledIICTS, v.Lamp);
    return true;
}

bool TDVBS2PropFrame::WriteToDevice()
{
    std::optional<double> freq;
    std::optional<int32_t> symbRate;
    std::optional<int> sysModCode, pilot;
    // Only controls that ToWrite selects are filled in; the others stay nullopt and produce no
    // entry.
    if (ToWrite(neInFreq)) freq = neInFreq->Value();
    if (ToWrite(neInSymbRate)) symbRate = neInSymbRate->AsInteger();
    if (ToWrite(rgSysModCode)) sysModCode = rgSysModCode->ItemIndex();
    if (ToWrite(rgPilot)) pilot = rgPilot->ItemIndex();
    // Nothing to send: the command road sends no datagram and shows nothing.
    return RunCommands(WriteCommands(freq, symbRate, sysModCode, pilot));
}

bool TDVBS2PropFrame::SaveToStream(TStream* stream)
{
    // The base class's data comes first in the stream, and if writing it fails, nothing of this
    // page is written.
    if (!TInputModPropFrame::SaveToStream(stream)) return false;
    TBlock b;
    b.Serial = Bytes(labSerNr->text());
    b.InFreq = neInFreq->Value();
    // Symbol rate and level are saved as their shown whole numbers, which match the int32 fields
    // of TBlock.
    b.SymbRate = neInSymbRate->AsInteger();
    b.SysModCode = rgSysModCode->ItemIndex();
    b.BER = neBER->Value();
    b.BitRate = neBitRate->Value();
    b.InLevel = neInLevel->AsInteger();
    b.SNR = neSNR->Value();
    // The LO choice is saved so that a load can restore the same display offset.
    b.LOChoice = rgLOFreq->ItemIndex();
    b.ModuleStatus = ModuleStatus;
    return WriteBlock(stream, b);
}

bool TDVBS2PropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    // The first function fills b from the stream through ReadBlock; the second puts b into the
    // controls.
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, b); },
        [&] {
            ShowSerial(b.Serial);
            neInFreq->SetValue(b.InFreq);
            neInSymbRate->SetAsInteger(b.SymbRate);
            rgSysModCode->SetItemIndex(b.SysModCode);
            neBER->SetValue(b.BER);
            neBitRate->SetValue(b.BitRate);
            neInLevel->SetAsInteger(b.InLevel);
            neSNR->SetValue(b.SNR);
            rgLOFreq->SetItemIndex(b.LOChoice);
            // Re-applies the display offset for the loaded LO choice, so the frequency is shown
            // with the same offset it had when saved.
            rgLOFreqClick();
            ModuleStatus = b.ModuleStatus;
            // The lamp comes from the loaded status, not from a read.
            ShowFrontendLamp(ledIICTS, ModPageCore::FrontendStateOf(ModuleStatus));
        });
}
