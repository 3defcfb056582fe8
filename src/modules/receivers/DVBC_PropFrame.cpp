/*
 * Builds the DVB-C page's controls and carries their values between the controls, the module and
 * the configuration stream, leaving register decoding, encoding and block checks to DVBCPageCore.
 * A read sets only the controls whose answer arrived, and it keeps ModuleStatus for the next
 * read's fallback and for saving. A write collects each control that ToWrite selects. Saving
 * writes the base block before this page's fields, and loading hands LoadBlock the block reader
 * and the step that shows the fields.
 */
#include "DVBC_PropFrame.h"

#include "TunerPageParts.h"
#include "VAV_Controls.h"

#include <QGroupBox>

using namespace DVBCPageCore;
using TunerPageParts::Bytes;

TDVBCPropFrame::TDVBCPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex,
                               int channel, bool autoFloat, bool appWindow)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TDVBCPropFrame")
{
    using namespace TunerPageParts;
    gbInput = NewGroup("Eingang", "gbInput", tsFrontend);
    neInFreq = AddNumRow(gbInput, "Frequenz [MHz]:", "neInFreq", 1, false);
    neInFreq->SetAufloesung(0.5);
    // The range 100..1724 counts half-megahertz steps, as DVBCPageCore's frequency encoding
    // expects: 1724 steps is 862000 kHz.
    neInFreq->SetMaxValue(1724);
    neInFreq->SetMinValue(100);
    neInSymbRate = AddNumRow(gbInput, "Symbolrate [kS/s]:", "neInSymbRate", 0, false);
    // The range is 1750..7125 kS/s; writing and saving take the whole number through AsInteger,
    // which two register bytes can hold.
    neInSymbRate->SetMaxValue(7125);
    neInSymbRate->SetMinValue(1750);
    rgModulation =
        NewChoice(gbInput, "rgModulation", "Modulation", {"16 QAM", "32 QAM", "64 QAM", "128 QAM", "256 QAM"}, 3);
    AddWideRow(gbInput, rgModulation);
    rgInputAtt = NewChoice(gbInput, "rgInputAtt", "Eingangsdämpfung", {"0 dB", "20 dB"}, 2);
    AddWideRow(gbInput, rgInputAtt);

    gbStatus = NewGroup("Status", "gbStatus", tsFrontend);
    ledIICTS = AddLampRow(gbStatus, "Frontend gelockt:", "ledIICTS");
    neBER = AddBERRow(gbStatus);
    neBitRate = AddNumRow(gbStatus, "Bitrate [kBit/s]:", "neBitRate", 2, true);
    neSNR = AddNumRow(gbStatus, "Signalrauschabstand [dB]:", "neSNR", 1, true);

    ArrangeFrontend({gbInput, gbStatus}, {});
    LoadedControls(tsFrontend);
    SetOriginalSize();
    AfterConstruction();
}

bool TDVBCPropFrame::ReadFromDevice()
{
    // A failed exchange returns false before any control changes.
    if (!RunCommands(ReadCommands(), TAnswerLengths::ByPage)) return false;
    TakeVersionsAndSerial();
    // The stored status goes in so that an empty status answer keeps it.
    const TReadValues v = DecodeRead(ReplyAnswers(), ModuleStatus);
    if (v.InFreq) neInFreq->SetValue(*v.InFreq);
    if (v.SymbRate) neInSymbRate->SetValue(*v.SymbRate);
    if (v.BER) neBER->SetValue(*v.BER);
    if (v.BitRate) neBitRate->SetValue(*v.BitRate);
    if (v.SNR) neSNR->SetValue(*v.SNR);
    if (v.Modulation) rgModulation->SetItemIndex(*v.Modulation);
    if (v.InputAtt) rgInputAtt->SetItemIndex(*v.InputAtt);
    ModuleStatus = v.ModuleStatus;
    ShowFrontendLamp(ledIICTS, v.Lamp);
    return true;
}

bool TDVBCPropFrame::WriteToDevice()
{
    // A value left empty sends no entry for its register.
    std::optional<double> freq;
    std::optional<int32_t> symbRate;
    std::optional<int> modulation, att;
    if (ToWrite(neInFreq)) freq = neInFreq->Value();
    if (ToWrite(neInSymbRate)) symbRate = neInSymbRate->AsInteger();
    if (ToWrite(rgModulation)) modulation = rgModulation->ItemIndex();
    if (ToWrite(rgInputAtt)) att = rgInputAtt->ItemIndex();
    // Nothing to send: the command road sends no datagram and shows nothing.
    return RunCommands(WriteCommands(freq, symbRate, modulation, att));
}

bool TDVBCPropFrame::SaveToStream(TStream* stream)
{
    if (!TInputModPropFrame::SaveToStream(stream)) return false;
    TBlock b;
    b.Serial = Bytes(labSerNr->text());
    b.InFreq = neInFreq->Value();
    b.SymbRate = neInSymbRate->AsInteger();
    b.BER = neBER->Value();
    b.BitRate = neBitRate->Value();
    b.SNR = neSNR->Value();
    b.Modulation = rgModulation->ItemIndex();
    b.InputAtt = rgInputAtt->ItemIndex();
    b.ModuleStatus = ModuleStatus;
    return WriteBlock(stream, b);
}

bool TDVBCPropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    // The first callback reads and checks the fields into b, which the second one shows.
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, b); },
        [&] {
            ShowSerial(b.Serial);
            neInFreq->SetValue(b.InFreq);
            neInSymbRate->SetAsInteger(b.SymbRate);
            neBER->SetValue(b.BER);
            neBitRate->SetValue(b.BitRate);
            neSNR->SetValue(b.SNR);
            rgModulation->SetItemIndex(b.Modulation);
            rgInputAtt->SetItemIndex(b.InputAtt);
            ModuleStatus = b.ModuleStatus;
            // The block holds no lamp state, so the lamp is derived again from the loaded status.
            ShowFrontendLamp(ledIICTS, ModPageCore::FrontendStateOf(ModuleStatus));
        });
}
