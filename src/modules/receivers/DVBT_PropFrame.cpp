/*
 * Ties the DVB-T page's widgets to DVBTPageCore. The constructor lays out the Eingang, Status and
 * TPS groups on the Frontend sheet. ReadFromDevice runs the core's read commands and shows only
 * the values that decoded. WriteToDevice collects the controls ToWrite selects and passes them to
 * WriteCommands. SaveToStream and LoadFromStream copy the controls to and from a TBlock.
 * ModuleStatus persists between reads and loads, because DecodeRead falls back on it and the
 * frontend lamp is derived from it.
 */
#include "DVBT_PropFrame.h"

#include "TunerPageParts.h"
#include "VAV_Controls.h"

#include <QGridLayout>
#include <QGroupBox>

using namespace DVBTPageCore;

using TunerPageParts::Bytes;
using TunerPageParts::Latin1;

TDVBTPropFrame::TDVBTPropFrame(TQZRemux* remux, const std::string& moduleType, const std::string& /*swVersion*/,
                               const std::string& hwVersion, int kind, int slotIndex, int channel, bool autoFloat,
                               bool appWindow)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TDVBTPropFrame")
{
    using namespace TunerPageParts;
    gbInput = NewGroup("Eingang", "gbInput", tsFrontend);
    neInFreq = AddNumRow(gbInput, "Frequenz [MHz]:", "neInFreq", 0, false);
    neInFreq->SetMaxValue(858);
    neInFreq->SetMinValue(156);
    rgFreqOffset = NewChoice(gbInput, "rgFreqOffset", "Frequenz Offset [kHz]", {"-125/-166", "0", "+125/+166"}, 3);
    AddWideRow(gbInput, rgFreqOffset);
    rgBandWidth = NewChoice(gbInput, "rgBandWidth", "HF Banbreite", {"7 MHz", "8 MHz"}, 2);
    AddWideRow(gbInput, rgBandWidth);
    rgInputAtt = NewChoice(gbInput, "rgInputAtt", "Eingangsdämpfung", {"0 dB", "20 dB"}, 2);
    AddWideRow(gbInput, rgInputAtt);

    gbStatus = NewGroup("Status", "gbStatus", tsFrontend);
    ledIICTS = AddLampRow(gbStatus, "Frontend gelockt:", "ledIICTS");
    neFEC = AddTextRow(gbStatus, "Puncture Rate:", "neFEC");
    neFEC->SetAlignment(Qt::AlignHCenter);
    neBER = AddBERRow(gbStatus);
    neBitRate = AddNumRow(gbStatus, "Bitrate [kBit/s]:", "neBitRate", 2, true);
    neSNR = AddNumRow(gbStatus, "Signalrauschabstand [dB]:", "neSNR", 1, true);

    gbTPS = NewGroup("TPS Parameter", "gbTPS", tsFrontend);
    ledTPS = AddLampRow(gbTPS, "TPS Signal:", "ledTPS");
    // Shared by both code-rate choices; its five labels match CodeRateItems.
    const QStringList codeRates{"1/2", "2/3", "3/4", "5/6", "7/8"};
    rgConstellation = NewChoice(gbTPS, "rgConstellation", "Konstellation", {"QPSK", "16 QAM", "64 QAM"}, 1);
    rgHierarchy = NewChoice(gbTPS, "rgHierarchy", "Hierarchie", {"0", "1", "2", "3"}, 1);
    rgHPCodeRate = NewChoice(gbTPS, "rgHPCodeRate", "HP Code Rate", codeRates, 1);
    rgLPCodeRate = NewChoice(gbTPS, "rgLPCodeRate", "LP Code Rate", codeRates, 1);
    rgGuardInt = NewChoice(gbTPS, "rgGuardInt", "Guard Interval", {"1/32", "1/16", "1/8", "1/4"}, 1);
    rgMode = NewChoice(gbTPS, "rgMode", "Modus", {"2 K", "8 K"}, 1);
    auto* tpsGrid = new QGridLayout;
    int column = 0;
    // The TPS choices are disabled because the module decodes them and nothing writes them. They
    // sit side by side in one row of a nested grid.
    for (TNMSRadioGroup* g : {rgConstellation, rgHierarchy, rgHPCodeRate, rgLPCodeRate, rgGuardInt, rgMode}) {
        g->setEnabled(false);
        tpsGrid->addWidget(g, 0, column++, Qt::AlignTop);
    }
    // This cast requires the layout NewGroup gives the group to be a QGridLayout. The nested row
    // goes below the lamp row, spanning three columns.
    auto* grid = static_cast<QGridLayout*>(gbTPS->layout());
    grid->addLayout(tpsGrid, grid->rowCount(), 0, 1, 3);

    ArrangeFrontend({gbInput, gbStatus}, {gbTPS});
    LoadedControls(tsFrontend);
    // The attenuation's visibility is decided from the tile's hardware version before the page
    // records its size.
    SetHWVersion(hwVersion);
    SetOriginalSize();
    AfterConstruction();
}

void TDVBTPropFrame::SetHWVersion(const std::string& text)
{
    const bool on = HasAttenuator(text);
    rgInputAtt->setEnabled(on);
    rgInputAtt->setVisible(on);
    rgInputAtt->Set_Active(on);
}

void TDVBTPropFrame::ShowTPS(const TTPS& t)
{
    // The lamp state comes from DecodeTPS, 1 or 6, or from a loaded block.
    SetAlarmLEDState(ledTPS, t.Lamp);
    rgConstellation->SetItemIndex(t.Constellation);
    rgHierarchy->SetItemIndex(t.Hierarchy);
    rgHPCodeRate->SetItemIndex(t.HPCodeRate);
    rgLPCodeRate->SetItemIndex(t.LPCodeRate);
    rgGuardInt->SetItemIndex(t.GuardInt);
    rgMode->SetItemIndex(t.Mode);
}

bool TDVBTPropFrame::ReadFromDevice()
{
    // If the command run fails, nothing on the page changes, ModuleStatus included.
    if (!RunCommands(ReadCommands(), TAnswerLengths::ByPage)) return false;
    TakeVersionsAndSerial();
    // Runs after TakeVersionsAndSerial so that it sees the hardware label as that call left it;
    // the attenuation then follows the module just read.
    SetHWVersion(Bytes(labHWVer->text()));
    // The stored status is passed so that an empty status answer keeps it.
    const TReadValues v = DecodeRead(ReplyAnswers(), ModuleStatus);
    // Each control changes only when its answer decoded; the others keep what they showed before.
    if (v.InFreq) neInFreq->SetValue(*v.InFreq);
    if (v.FEC) neFEC->SetText(Latin1(*v.FEC));
    if (v.BER) neBER->SetValue(*v.BER);
    if (v.BitRate) neBitRate->SetValue(*v.BitRate);
    if (v.SNR) neSNR->SetValue(*v.SNR);
    if (v.FreqOffset) rgFreqOffset->SetItemIndex(*v.FreqOffset);
    if (v.BandWidth) rgBandWidth->SetItemIndex(*v.BandWidth);
    if (v.TPS) ShowTPS(*v.TPS);
    if (v.InputAtt) rgInputAtt->SetItemIndex(*v.InputAtt);
    // Kept for the next read's fallback and for SaveToStream.
    ModuleStatus = v.ModuleStatus;
    ShowFrontendLamp(ledIICTS, v.Lamp);
    return true;
}

bool TDVBTPropFrame::WriteToDevice()
{
    std::optional<int32_t> freq;
    std::optional<int> offset, bandWidth, att;
    // Only the whole number of MHz is sent, matching what the block stores.
    if (ToWrite(neInFreq)) freq = neInFreq->AsInteger();
    if (ToWrite(rgFreqOffset)) offset = rgFreqOffset->ItemIndex();
    if (ToWrite(rgBandWidth)) bandWidth = rgBandWidth->ItemIndex();
    if (ToWrite(rgInputAtt)) att = rgInputAtt->ItemIndex();
    // Nothing to send: the command road sends no datagram and shows nothing.
    return RunCommands(WriteCommands(freq, offset, bandWidth, att));
}

bool TDVBTPropFrame::SaveToStream(TStream* stream)
{
    // The base and input fields come first; this page's block follows in WriteBlock's order.
    if (!TInputModPropFrame::SaveToStream(stream)) return false;
    TBlock b;
    b.Serial = Bytes(labSerNr->text());
    b.InFreq = neInFreq->AsInteger();
    b.FEC = Bytes(neFEC->text());
    b.BER = neBER->Value();
    b.BitRate = neBitRate->Value();
    b.SNR = neSNR->Value();
    b.FreqOffset = rgFreqOffset->ItemIndex();
    b.BandWidth = rgBandWidth->ItemIndex();
    // The TPS lamp's state is saved as a number so that ReadBlock can check it is a state the lamp
    // has.
    b.TPSLamp = ledTPS->State();
    b.InputAtt = rgInputAtt->ItemIndex();
    b.Constellation = rgConstellation->ItemIndex();
    b.Hierarchy = rgHierarchy->ItemIndex();
    b.HPCodeRate = rgHPCodeRate->ItemIndex();
    b.LPCodeRate = rgLPCodeRate->ItemIndex();
    b.GuardInt = rgGuardInt->ItemIndex();
    b.Mode = rgMode->ItemIndex();
    // Saved so that a load can redraw the frontend lamp without reading the module.
    b.ModuleStatus = ModuleStatus;
    return WriteBlock(stream, b);
}

bool TDVBTPropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    // The first callable fills b from the stream through ReadBlock; the second shows b's fields on
    // the controls.
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, b); },
        [&] {
            ShowSerial(b.Serial);
            neInFreq->SetAsInteger(b.InFreq);
            neFEC->SetText(Latin1(b.FEC));
            neBER->SetValue(b.BER);
            neBitRate->SetValue(b.BitRate);
            neSNR->SetValue(b.SNR);
            rgFreqOffset->SetItemIndex(b.FreqOffset);
            rgBandWidth->SetItemIndex(b.BandWidth);
            SetAlarmLEDState(ledTPS, b.TPSLamp);
            rgInputAtt->SetItemIndex(b.InputAtt);
            rgConstellation->SetItemIndex(b.Constellation);
            rgHierarchy->SetItemIndex(b.Hierarchy);
            rgHPCodeRate->SetItemIndex(b.HPCodeRate);
            rgLPCodeRate->SetItemIndex(b.LPCodeRate);
            rgGuardInt->SetItemIndex(b.GuardInt);
            rgMode->SetItemIndex(b.Mode);
            ModuleStatus = b.ModuleStatus;
            // The lamp is derived from the loaded status in the same way DecodeRead derives it.
            ShowFrontendLamp(ledIICTS, ModPageCore::FrontendStateOf(ModuleStatus));
        });
}
