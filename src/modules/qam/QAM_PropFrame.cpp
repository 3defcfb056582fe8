/*
 * Builds the property page of a QAM modulator channel and moves its values between controls,
 * device and configuration block. The constructor lays out output, status and input-signal groups,
 * putting either the frequency edit or the offset edit in the same grid row depending on Channel.
 * ReadFromDevice, WriteToDevice, SaveToStream and LoadFromStream convert through QAMPageCore.
 * While they fill controls they set m_applying, so change handlers stay quiet, then call
 * FreqSymbModChange once. That handler refreshes the net data rate and gives cable delivery data
 * to the base unit's page. On a dual module, channel 1 also refreshes channel 2, whose frequency
 * depends on channel 1's.
 */
#include "QAM_PropFrame.h"

#include "FormRows.h"
#include "QZ_PropFrame.h"
#include "Remux.h"
#include "TunerPageParts.h"
#include "VAV_Controls.h"
#include "lcQtLang.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace QAMPageCore;

namespace {
using TunerPageParts::Bytes;
using TunerPageParts::Latin1;

// A caption and its control in a row of the group's grid; the caption gets its own name.
QLabel* AddRow(QGroupBox* group, int row, const QString& caption, const char* labelName, const char* name,
               QWidget* control)
{
    // Unlike the shared AddRow, the row index is given explicitly, which lets the frequency and
    // offset rows share row 0.
    control->setObjectName(name);
    control->setFixedWidth(110);
    return AddGridRow(static_cast<QGridLayout*>(group->layout()), row, NamedLabel(labelName, caption, group), control,
                      Qt::AlignLeft);
}

void Show(QWidget* w, bool on)
{
    // Disabled as well as hidden, so the control of the other channel takes no input.
    w->setVisible(on);
    w->setEnabled(on);
}
} // namespace

TQAMPropFrame::TQAMPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                             bool autoFloat, bool appWindow)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TQAMPropFrame")
{
    using namespace TunerPageParts;
    // The output's services are shown, not chosen.
    ServiceModel()->Checkable = false;

    // The modulator's version below the module's.
    auto* verGrid = static_cast<QGridLayout*>(gbSWHWVer->layout());
    auto* labMod = new QLabel("Modulator:", gbSWHWVer);
    labMod->setObjectName("labMod");
    labModVer = new QLabel("0", gbSWHWVer);
    labModVer->setObjectName("labModVer");
    verGrid->addWidget(labMod, 2, 0);
    verGrid->addWidget(labModVer, 2, 1);
    // The entry is the object name, so the name set above must stay "labModVer".
    lcLang().Lang().DoNotTranslate.push_back("labModVer");

    gbOutput = NewGroup("Ausgang", "gbOutput", tsFrontend);
    neOutFreq = new TNMSNumEdit(gbOutput);
    neOutFreq->SetDecimals(1);
    neOutFreq->SetAufloesung(0.5);
    // Limits come from QAMPageCore in half-MHz steps, 94..1724 for 47..862 MHz.
    neOutFreq->SetMaxValue(MaxFreqSteps);
    neOutFreq->SetMinValue(MinFreqSteps);
    labFreq = AddRow(gbOutput, 0, "Ausgangsfrequenz [MHz]:", "labFreq", "neOutFreq", neOutFreq);
    seFreqOffset = new TNMSSpinEdit(gbOutput);
    seFreqOffset->SetDecimals(0);
    seFreqOffset->SetIncrement(1);
    // The edit stores 0..4 while 4..8 is shown; Channel2Frequency and the block both use the
    // stored value.
    seFreqOffset->SetVerschiebung(OffsetShown);
    seFreqOffset->SetMaxValue(MaxOffset);
    seFreqOffset->SetMinValue(MinOffset);
    // In the first row as well; the channel decides which of the two is there.
    labFreqOffset = AddRow(gbOutput, 0, "Frequenz Offset [MHz]:", "labFreqOffset", "seFreqOffset", seFreqOffset);
    neOutSymbRate = new TNMSNumEdit(gbOutput);
    neOutSymbRate->SetDecimals(0);
    // Whole kS/s from 1000 to 7499, written with AsInteger to a two-byte register.
    neOutSymbRate->SetMaxValue(7499);
    neOutSymbRate->SetMinValue(1000);
    AddRow(gbOutput, 1, "Symbolrate [kS/s]:", "labSymbRate", "neOutSymbRate", neOutSymbRate);
    seOutAtt = new TNMSSpinEdit(gbOutput);
    seOutAtt->SetDecimals(0);
    seOutAtt->SetIncrement(1);
    seOutAtt->SetMaxValue(10);
    seOutAtt->SetMinValue(0);
    AddRow(gbOutput, 2, "Ausgangsdämpfung [dB]:", "labOutAtt", "seOutAtt", seOutAtt);
    neNettoDR = new TNumEdit(gbOutput);
    neNettoDR->SetDecimals(0);
    neNettoDR->setReadOnly(true);
    neNettoDR->setFocusPolicy(Qt::NoFocus); // shown only: entering it leaves the focus where it was
    // Empty until NetDataRate yields a value; UpdateNetDataRate empties it again whenever it
    // yields none.
    neNettoDR->setText(QString());
    AddRow(gbOutput, 3, "Netto Datenrate [kBit/s]:", "labNettoDR", "neNettoDR", neNettoDR);
    rgOutOFF = NewChoice(gbOutput, "rgOutOFF", "HF Signal", {"Aus", "Ein"}, 2);
    rgQAMMode = NewChoice(gbOutput, "rgQAMMode", "Modulation", {"QAM 16", "QAM 32", "QAM 64", "QAM 128", "QAM 256"}, 3);
    rgSpectrum = NewChoice(gbOutput, "rgSpectrum", "QAM Spectrum", {"invertiert", "normal"}, 2);
    rgStuffing = NewChoice(gbOutput, "rgStuffing", "Stuffing", {"Aus", "Ein"}, 2);
    // Each choice spans the full grid width below the numeric rows, in this order.
    for (TNMSRadioGroup* g : {rgOutOFF, rgQAMMode, rgSpectrum, rgStuffing}) AddWideRow(gbOutput, g);

    gbStatus = NewGroup("Status", "gbStatus", tsFrontend);
    ledPLL = AddLampRow(gbStatus, "PLL gelockt:", "ledPLL");
    ledOutLevel = AddLampRow(gbStatus, "Ausgangspegel niedrig:", "ledOutLevel");
    ledQAM = AddLampRow(gbStatus, "QAM gelockt:", "ledQAM");
    ledOverflow = AddLampRow(gbStatus, "QAM Overflow:", "ledOverflow");
    ledIICTS = AddLampRow(gbStatus, "QAM Transport Strom:", "ledIICTS");
    ledUnderrun = AddLampRow(gbStatus, "QAM Underrun:", "ledUnderrun");

    gbInputSignal = NewGroup("Eingangssignal", "gbInputSignal", tsFrontend);
    neInputDR = new TNumEdit(gbInputSignal);
    neInputDR->SetDecimals(0);
    AddRow(gbInputSignal, 0, "Datenrate [kBit/s]:", "labInputDR", "neInputDR", neInputDR);
    cbASILoop = new QCheckBox("Aus ASI Loop", gbInputSignal);
    cbASILoop->setObjectName("cbASILoop");
    AddWideRow(gbInputSignal, cbASILoop);
    // Shown only: btnGetSampleClick and LoadFromStream fill these values.
    gbInputSignal->setEnabled(false);

    // Status and input signal one above the other, beside the output.
    auto* right = new QWidget(tsFrontend);
    right->setObjectName("pnlStatus");
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(gbStatus);
    rightLayout->addWidget(gbInputSignal);
    rightLayout->addStretch(1);
    ArrangeFrontend({gbOutput, right}, {});

    // Channel 2 shows the offset from channel 1 in place of the frequency.
    const bool second = Channel == 2;
    Show(labFreq, !second);
    Show(neOutFreq, !second);
    // Set_Active switches along with visibility. WriteToDevice, SaveToStream and LoadFromStream
    // also choose between the two edits by Channel.
    neOutFreq->Set_Active(!second);
    Show(labFreqOffset, second);
    Show(seFreqOffset, second);
    seFreqOffset->Set_Active(second);

    // Only frequency, offset, symbol rate and modulation take part in the data rate and the
    // delivery data, so only they trigger the update.
    neOutFreq->OnChange = [this] { FreqSymbModChange(); };
    seFreqOffset->OnChange = [this] { FreqSymbModChange(); };
    neOutSymbRate->OnChange = [this] { FreqSymbModChange(); };
    // Choosing the chosen modulation again hands the delivery data to the base-unit page anew.
    rgQAMMode->ActOnEveryChoice([this] { FreqSymbModChange(); });

    LoadedControls(tsFrontend);
    SetOriginalSize();
    AfterConstruction();
    // Set last, so any OnChange raised while the page is being built is ignored by
    // FreqSymbModChange.
    m_built = true;
}

TQAMPropFrame* TQAMPropFrame::OtherChannel() const
{
    // The partner is found only through the last module slot's tile.
    if (!Remux || !IsDualModule()) return nullptr;
    const auto& tile = Remux->Modules[TQZRemux::ModuleSlots - 1];
    // This frame must be that tile's frame for its own channel; otherwise there is no partner and
    // channel 2 gets no delivery data.
    if (!tile || tile->GetPropFrame(Channel) != static_cast<const ICommonModPropFrame*>(this)) return nullptr;
    return dynamic_cast<TQAMPropFrame*>(tile->GetPropFrame(Channel == 1 ? 2 : 1));
}

std::optional<double> TQAMPropFrame::OutputFrequency() const
{
    // Channel 2 has no absolute frequency of its own; Channel2Frequency derives it.
    if (Channel == 2) return std::nullopt;
    return Channel1Frequency(neOutFreq->Value());
}

void TQAMPropFrame::FreqSymbModChange()
{
    // m_applying suppresses the per-control calls while ReadFromDevice or LoadFromStream fill the
    // page.
    if (!m_built || m_applying) return;
    QPointer<TQAMPropFrame> self(this);
    UpdateCableDelivery();
    // The QPointer is cleared if this frame was destroyed during the call into the base page, so
    // nothing further of it is touched.
    if (!self) return;
    UpdateNetDataRate();
    // Channel 2's frequency follows channel 1's.
    if (Channel == 1)
        if (TQAMPropFrame* second = OtherChannel()) second->UpdateCableDelivery();
}

void TQAMPropFrame::UpdateCableDelivery()
{
    // No delivery data while the remapper is loading or without a main frame; the base page is the
    // main frame's channel-1 frame.
    if (!Remux || Remux->LoadingRemapper || !Remux->MainFrame) return;
    auto* base = dynamic_cast<TQZPropFrame*>(Remux->MainFrame->GetPropFrame(1));
    if (!base) return;
    std::optional<double> frequency;
    if (Channel == 2) {
        const TQAMPropFrame* first = OtherChannel();
        // Without a channel 1 frame the frequency stays empty and nothing is sent.
        frequency = Channel2Frequency(first ? first->OutputFrequency() : std::nullopt, seFreqOffset->Value());
    } else {
        frequency = OutputFrequency();
    }
    const auto data = CableDelivery(rgQAMMode->ItemIndex(), frequency, neOutSymbRate->Value());
    // When CableDelivery yields nothing, the base page is not called.
    if (data) base->SetCableDeliveryData(Channel, data->Modulation, data->Frequency, data->SymbolRate);
}

void TQAMPropFrame::UpdateNetDataRate()
{
    const auto rate = NetDataRate(rgQAMMode->ItemIndex(), neOutSymbRate->Value());
    // Example: QAM 64 at 6900 kS/s shows 38153.
    if (rate) neNettoDR->SetValue(static_cast<double>(*rate));
    else neNettoDR->setText(QString());
}

void TQAMPropFrame::btnGetSampleClick()
{
    if (Channel == 1) {
        // Only channel 1 reads the ASI loop state, before the base sampling runs, because it
        // selects TargetAddress.
        const bool loop = Remux && Remux->IsASILoop();
        cbASILoop->setChecked(loop);
        TargetAddress = loop ? 6 : 17;
    }
    QPointer<TQAMPropFrame> self(this);
    TInputModPropFrame::btnGetSampleClick();
    // The base sampling may end with this frame destroyed; the guard stops before its edits are
    // used.
    if (!self) return;
    // Divided by 1000 for the kBit/s edit.
    neInputDR->SetValue(static_cast<double>(Sample.DataRate) / 1000.0);
}

void TQAMPropFrame::ShowTSLamp(int state)
{
    SetAlarmLEDState(ledIICTS, state);
    // Only the transport stream lamp is also passed to ReportFrontend; the other lamps are just
    // shown.
    ReportFrontend(state);
}

void TQAMPropFrame::ShowLamps(const TModulatorLamps& l)
{
    SetAlarmLEDState(ledPLL, l.PLL);
    SetAlarmLEDState(ledOutLevel, l.OutLevel);
    SetAlarmLEDState(ledQAM, l.QAM);
    SetAlarmLEDState(ledOverflow, l.Overflow);
    SetAlarmLEDState(ledUnderrun, l.Underrun);
}

bool TQAMPropFrame::ReadFromDevice()
{
    ModPageCore::TCommandList commands;
    // Code adds the channel bits to each register; reads send no data.
    for (uint16_t reg : ReadRegisters()) commands.push_back({Code(reg), {}});
    if (!RunCommands(commands, TAnswerLengths::ByPage)) return false;
    std::vector<std::string> answers;
    // Resized to the command count, so indexes 0..12 exist even with fewer replies; the missing
    // ones are empty and fail DecodeRead's length checks.
    for (int i = 0; i < static_cast<int>(CmdBlock->Replies.size()); ++i) answers.push_back(CmdBlock->GetReplyData(i));
    answers.resize(commands.size());
    // A version label shows its text up to the first zero byte.
    labSWVer->setText(QString::fromLatin1(answers[0].c_str()));
    labHWVer->setText(QString::fromLatin1(answers[1].c_str()));
    // Answer 3 is register 0x004.
    SerialText = FormatSerialNumber(answers[3]);
    labSerNr->setText(Latin1(SerialText));
    // The current ModuleStatus is passed, so an empty status answer keeps it.
    const TReadValues v = DecodeRead(answers, Channel, ModuleStatus);
    labModVer->setText(Latin1(v.ModVersion));
    m_applying = true;
    // The cast gives the conditional a common TNumEdit type; a value that was not read leaves its
    // control untouched.
    if (v.Freq) (Channel == 2 ? static_cast<TNumEdit*>(seFreqOffset) : neOutFreq)->SetValue(*v.Freq);
    if (v.OutAtt) seOutAtt->SetValue(*v.OutAtt);
    if (v.OutOFF) rgOutOFF->SetItemIndex(*v.OutOFF);
    if (v.SymbRate) neOutSymbRate->SetValue(*v.SymbRate);
    if (v.QAMMode) rgQAMMode->SetItemIndex(*v.QAMMode);
    if (v.Spectrum) rgSpectrum->SetItemIndex(*v.Spectrum);
    if (v.Stuffing) rgStuffing->SetItemIndex(*v.Stuffing);
    // Cleared before FreqSymbModChange below, which would otherwise return at once.
    m_applying = false;
    if (v.Lamps) ShowLamps(*v.Lamps);
    ModuleStatus = v.ModuleStatus;
    ShowTSLamp(v.TSLamp);
    cbASILoop->setChecked(Remux && Remux->IsASILoop());
    FreqSymbModChange();
    return true;
}

bool TQAMPropFrame::WriteToDevice()
{
    TWriteValues w;
    if (Channel == 2) {
        // Per QAMPageCore the register takes the offset as shown, not the stored 0..4.
        if (SaveAll || seFreqOffset->Get_IsChanged()) w.Freq = seFreqOffset->AsInteger();
    } else if (SaveAll || neOutFreq->Get_IsChanged()) {
        // The register counts 250 kHz, so steps are doubled: 800 steps is sent as 1600.
        w.Freq = neOutFreq->Value() * 2;
    }
    if (SaveAll || seOutAtt->Get_IsChanged()) w.OutAtt = seOutAtt->AsInteger();
    if (SaveAll || rgOutOFF->Get_IsChanged()) w.OutOFF = rgOutOFF->ItemIndex();
    if (SaveAll || neOutSymbRate->Get_IsChanged()) w.SymbRate = neOutSymbRate->AsInteger();
    if (SaveAll || rgQAMMode->Get_IsChanged()) w.QAMMode = rgQAMMode->ItemIndex();
    if (SaveAll || rgSpectrum->Get_IsChanged()) w.Spectrum = rgSpectrum->ItemIndex();
    if (SaveAll || rgStuffing->Get_IsChanged()) w.Stuffing = rgStuffing->ItemIndex();
    ModPageCore::TCommandList commands = WriteCommands(w);
    // With no changed control and SaveAll off, nothing is sent and the write reports false.
    if (commands.empty()) return false;
    for (auto& c : commands) c.first = Code(c.first);
    return RunCommands(commands);
}

bool TQAMPropFrame::SaveToStream(TStream* stream)
{
    // The base fields come first; ReadBlock expects this page's fields right after them.
    if (!TInputModPropFrame::SaveToStream(stream)) return false;
    TBlock b;
    b.ModVersion = Bytes(labModVer->text());
    b.Serial = Bytes(labSerNr->text());
    // Channel 2 stores the offset edit's 0..4, which ReadBlock checks against
    // MinOffset..MaxOffset.
    b.Freq = Channel == 2 ? seFreqOffset->Value() : neOutFreq->Value();
    b.OutAtt = seOutAtt->Value();
    b.OutOFF = rgOutOFF->ItemIndex();
    b.SymbRate = neOutSymbRate->AsInteger();
    b.QAMMode = rgQAMMode->ItemIndex();
    b.Spectrum = rgSpectrum->ItemIndex();
    b.Stuffing = rgStuffing->ItemIndex();
    b.PLL = ledPLL->State();
    b.OutLevel = ledOutLevel->State();
    b.QAM = ledQAM->State();
    b.Overflow = ledOverflow->State();
    b.Underrun = ledUnderrun->State();
    b.ModuleStatus = ModuleStatus;
    b.ASILoop = cbASILoop->isChecked();
    return WriteBlock(stream, b);
}

bool TQAMPropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, Channel, b); },
        [&] {
            labModVer->setText(Latin1(b.ModVersion));
            SerialText = b.Serial;
            labSerNr->setText(Latin1(b.Serial));
            // Set while the controls are filled, so their change handlers do not update the
            // delivery data for each value; FreqSymbModChange runs once at the end.
            m_applying = true;
            (Channel == 2 ? static_cast<TNumEdit*>(seFreqOffset) : neOutFreq)->SetValue(b.Freq);
            seOutAtt->SetValue(b.OutAtt);
            rgOutOFF->SetItemIndex(b.OutOFF);
            neOutSymbRate->SetAsInteger(b.SymbRate);
            rgQAMMode->SetItemIndex(b.QAMMode);
            rgSpectrum->SetItemIndex(b.Spectrum);
            rgStuffing->SetItemIndex(b.Stuffing);
            m_applying = false;
            // Lamp states in TModulatorLamps member order: PLL, OutLevel, QAM, Overflow, Underrun.
            ShowLamps({b.PLL, b.OutLevel, b.QAM, b.Overflow, b.Underrun});
            ModuleStatus = b.ModuleStatus;
            // The transport stream lamp is not stored; it is recomputed from the loaded status and
            // this channel.
            ShowTSLamp(ModPageCore::DualFrontendStateOf(ModuleStatus, Channel));
            cbASILoop->setChecked(b.ASILoop);
            FreqSymbModChange();
        });
}
