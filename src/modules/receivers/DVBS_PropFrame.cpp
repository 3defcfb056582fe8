/*
 * Builds the DVB-S tuner page and links it to DVBSPageCore, passing its Dual flag and Channel into
 * every core call, so one class serves both the single page and a channel of the dual page.
 * ReadFromDevice shows the decoded answers, and WriteToDevice sends the changed frequency and
 * symbol rate. SaveToStream and LoadFromStream carry the controls through the core's block, after
 * the base class's data. The bit rate row exists only when Dual is set, so every use of neBitRate
 * checks it for null.
 */
#include "DVBS_PropFrame.h"

#include "TunerPageParts.h"
#include "VAV_Controls.h"

#include <QGroupBox>

using namespace DVBSPageCore;

using TunerPageParts::Bytes;
using TunerPageParts::Latin1;

// The public constructor makes the single page: dual is false and the class name is its own.
TDVBSPropFrame::TDVBSPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                               bool autoFloat, bool appWindow)
    : TDVBSPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, false, "TDVBSPropFrame")
{
}

// Dual is set in the initializer list because the body reads it to decide whether to add the bit
// rate row.
TDVBSPropFrame::TDVBSPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                               bool autoFloat, bool appWindow, bool dual, const char* className)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, className), Dual(dual)
{
    using namespace TunerPageParts;
    gbInput = NewGroup("Eingang", "gbInput", tsFrontend);
    neInFreq = AddNumRow(gbInput, "Eingangsfrequenz [MHz]:", "neInFreq", 0, false);
    neInFreq->SetMaxValue(2150);
    neInFreq->SetMinValue(950);
    neInSymbRate = AddNumRow(gbInput, "Symbolrate [kS/s]:", "neInSymbRate", 0, false);
    neInSymbRate->SetMaxValue(45000);
    neInSymbRate->SetMinValue(2000);
    rgLOFreq = new TRadioGroup(gbInput);
    rgLOFreq->setObjectName("rgLOFreq");
    rgLOFreq->setTitle("LNB LO Frequenz");
    rgLOFreq->SetColumns(3);
    rgLOFreq->SetItems({"IF", "9750 MHz", "10600 MHz"});
    rgLOFreq->SetItemIndex(0);
    rgLOFreq->OnClick = [this] { rgLOFreqClick(); };
    AddWideRow(gbInput, rgLOFreq);

    gbStatus = NewGroup("Status", "gbStatus", tsFrontend);
    neBER = AddBERRow(gbStatus);
    // The code rate is a text row because the core turns the module's code into text before it
    // reaches here.
    neFEC = AddTextRow(gbStatus, "Puncture Rate:", "neFEC");
    neFEC->SetAlignment(Qt::AlignHCenter);
    neInLevel = AddNumRow(gbStatus, "Eingangspegel [dBuV]:", "neInLevel", 0, true);
    neSNR = AddNumRow(gbStatus, "Signalrauschabstand [dB]:", "neSNR", 1, true);
    ledIICTS = AddLampRow(gbStatus, "Frontend gelockt:", "ledIICTS");
    // Added only for the dual page; otherwise neBitRate stays nullptr.
    if (Dual) neBitRate = AddNumRow(gbStatus, "Bitrate [MBit/s]:", "neBitRate", 2, true);

    ArrangeFrontend({gbInput, gbStatus}, {});
    LoadedControls(tsFrontend);
    SetOriginalSize();
    AfterConstruction();
}

void TDVBSPropFrame::rgLOFreqClick()
{
    // An index of -1, or any other unknown index, yields no offset, so the previous one stays.
    if (const auto offset = LOOffset(rgLOFreq->ItemIndex())) neInFreq->SetVerschiebung(*offset);
}

bool TDVBSPropFrame::ReadFromDevice()
{
    // A failed command run returns false before any control changes.
    if (!RunCommands(ReadCommands(Dual, Channel), TAnswerLengths::ByPage)) return false;
    TakeVersionsAndSerial();
    // ModuleStatus is handed in as the previous status for the case of an empty status answer.
    const TReadValues v = DecodeRead(ReplyAnswers(), Dual, Channel, ModuleStatus);
    if (v.InFreq) neInFreq->SetValue(*v.InFreq);
    if (v.SymbRate) neInSymbRate->SetValue(*v.SymbRate);
    if (v.FEC) neFEC->SetText(Latin1(*v.FEC));
    if (v.BER) neBER->SetValue(*v.BER);
    if (v.InLevel) neInLevel->SetValue(*v.InLevel);
    // Both checks are needed: a bit rate is decoded only when Dual is set, and the row exists only
    // when Dual is set.
    if (v.BitRate && neBitRate) neBitRate->SetValue(*v.BitRate);
    if (v.SNR) neSNR->SetValue(*v.SNR);
    ModuleStatus = v.ModuleStatus;
    ShowFrontendLamp(ledIICTS, v.Lamp);
    return true;
}

bool TDVBSPropFrame::WriteToDevice()
{
    std::optional<double> freq;
    std::optional<int32_t> symbRate;
    // Only frequency and symbol rate are written; the code rate and the measured values are only
    // read.
    if (ToWrite(neInFreq)) freq = neInFreq->Value();
    if (ToWrite(neInSymbRate)) symbRate = neInSymbRate->AsInteger();
    // Nothing to send: the command road sends no datagram and shows nothing.
    return RunCommands(WriteCommands(freq, symbRate, Dual, Channel));
}

bool TDVBSPropFrame::SaveToStream(TStream* stream)
{
    // The base class's data comes first; if writing it fails, nothing of this page is written.
    if (!TInputModPropFrame::SaveToStream(stream)) return false;
    TBlock b;
    b.Serial = Bytes(labSerNr->text());
    b.InFreq = neInFreq->Value();
    b.SymbRate = neInSymbRate->AsInteger();
    // The code rate is saved as its shown text, which may be "- / -".
    b.FEC = Bytes(neFEC->text());
    b.BER = neBER->Value();
    b.InLevel = neInLevel->AsInteger();
    // On the single page BitRate keeps its default of 0, and WriteBlock leaves it out.
    if (neBitRate) b.BitRate = neBitRate->Value();
    b.SNR = neSNR->Value();
    b.LOChoice = rgLOFreq->ItemIndex();
    b.ModuleStatus = ModuleStatus;
    return WriteBlock(stream, Dual, b);
}

bool TDVBSPropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, Dual, b); },
        [&] {
            ShowSerial(b.Serial);
            neInFreq->SetValue(b.InFreq);
            neInSymbRate->SetAsInteger(b.SymbRate);
            neFEC->SetText(Latin1(b.FEC));
            neBER->SetValue(b.BER);
            neInLevel->SetAsInteger(b.InLevel);
            if (neBitRate) neBitRate->SetValue(b.BitRate);
            neSNR->SetValue(b.SNR);
            rgLOFreq->SetItemIndex(b.LOChoice);
            // Re-applies the display offset for the loaded LO choice.
            rgLOFreqClick();
            ModuleStatus = b.ModuleStatus;
            // The lamp is judged from the loaded status for this page's channel.
            ShowFrontendLamp(ledIICTS, LampOf(ModuleStatus, Dual, Channel));
        });
}
