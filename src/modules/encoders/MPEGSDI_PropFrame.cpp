/*
 * Builds the MPEG-AV (SDI) encoder page: the shared encoder frame plus a "Frontend SDI" sheet with
 * clock and input lamps, the TS clock divider and two audio channels, each with a source list and
 * a gain group. The status bytes ClockStatus and InputStatus drive the lamps through
 * ShowClockStatus and ShowInputStatus. cbAudioSourceChange locks the sampling frequency to 48 kHz
 * while a digital source is chosen, and m_settingValues suppresses it while reads and loads set
 * values, with a single call afterwards. Reads, writes and stream blocks carry the SDI values
 * alongside the shared block.
 */
#include "MPEGSDI_PropFrame.h"

#include "NAVO_CoreLib.h"
#include "TunerPageParts.h"
#include "VAV_Controls.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace EncoderPageCore;

namespace {

// Like the shared page's list helper but without returning the caption label; no item is chosen
// until a read or load sets one.
TNMSComboBox* NewList(QGroupBox* group, const QString& caption, const char* name, const QStringList& items)
{
    auto* list = new TNMSComboBox(group);
    list->addItems(items);
    list->setCurrentIndex(-1);
    list->setFixedWidth(150);
    TunerPageParts::AddRow(group, caption, name, list);
    return list;
}

// A channel's "Quelle:" list and "Verstärkung [dB]:" group.
QGroupBox* AudioChannel(QWidget* parent, const QString& title, const char* name, const char* sourceName,
                        const char* gainName, TNMSComboBox*& source, TNMSRadioGroup*& gain)
{
    QGroupBox* group = TunerPageParts::NewGroup(title, name, parent);
    QStringList sources{"Analog", "1 kHz Test Signal"};
    // Indices 0 and 1 are analog and the test signal, and 2 to 13 the digital groups 0 to B,
    // fourteen items in all.
    for (const char* g : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B"})
        sources.push_back(QString("Digital Gruppe ") + g);
    source = NewList(group, "Quelle:", sourceName, sources);
    gain = new TNMSRadioGroup(group);
    gain->setObjectName(gainName);
    gain->setTitle("Verstärkung [dB]:");
    // Seven columns put all seven gains on one row; index 3 is 0 dB.
    gain->SetColumns(7);
    gain->SetItems({"-18", "-12", "-6", "0", "6", "12", "18"});
    TunerPageParts::AddWideRow(group, gain);
    return group;
}

} // namespace

TMPEGSDIPropFrame::TMPEGSDIPropFrame(TQZRemux* remux, const std::string& moduleType,
                                     const std::string& /*swVersion*/, const std::string& /*hwVersion*/, int kind,
                                     int slotIndex, int channel, bool autoFloat, bool appWindow)
    : TEncoderPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TMPEGSDIPropFrame",
                        "%sI Slot #%d")
{
    using namespace TunerPageParts;
    // Bitrate and video standard are never editable on this page, so their values only travel as
    // they were read or loaded.
    for (QWidget* w : {static_cast<QWidget*>(rgBitrateMode), static_cast<QWidget*>(cbCBRRate),
                       static_cast<QWidget*>(labVBR), static_cast<QWidget*>(cbVBRRate),
                       static_cast<QWidget*>(rgVideoStd)})
        w->setEnabled(false);
    ArrangeSheet();

    // Created without a parent; insertTab below gives it to the page control, right after
    // "Frontend".
    tsFrontendSDI = new QWidget;
    tsFrontendSDI->setObjectName("tsFrontendSDI");
    gbClock = NewGroup("Clock Status", "gbClock", tsFrontendSDI);
    ledClock270 = AddLampRow(gbClock, "dcm 270 MHz 90° locked:", "ledClock270");
    ledClock135 = AddLampRow(gbClock, "dcm 2*135 locked:", "ledClock135");
    gbInput = NewGroup("Eingangs Status", "gbInput", tsFrontendSDI);
    ledVideo = AddLampRow(gbInput, "Video Signal:", "ledVideo");
    ledAudioL = AddLampRow(gbInput, "Audio Signal L:", "ledAudioL");
    ledAudioR = AddLampRow(gbInput, "Audio Signal R:", "ledAudioR");
    gbDivider = NewGroup("TS Clock Teiler", "gbDivider", tsFrontendSDI);
    cbDivider = NewList(gbDivider, "Teiler:", "cbDivider",
                        {"1 - 13,5 MBit/s", "2 - 13,5 MBit/s", "3 - 9 MBit/s", "4 - 6,75 MBit/s", "5 - 5,4 MBit/s",
                         "6 - 4,5 MBit/s", "7 - 3,86 MBit/s", "8 - 3,375 MBit/s", "9 - 3 MBit/s", "10 - 2,7 MBit/s",
                         "11 - 2,45 MBit/s", "12 - 2,25 MBit/s", "13 - 2,1 MBit/s", "14 - 1,9 MBit/s",
                         "15 - 1,8 MBit/s", "16 - 1,7 MBit/s"});
    cbDivider->setEnabled(false);
    gbLeft = AudioChannel(tsFrontendSDI, "Audio Kanal Links", "gbLeft", "cbLeftSource", "rgLeftGain", cbLeftSource,
                          rgLeftGain);
    gbRight = AudioChannel(tsFrontendSDI, "Audio Kanal Rechts", "gbRight", "cbRightSource", "rgRightGain",
                           cbRightSource, rgRightGain);
    // Either source change re-runs the rule that locks the sampling frequency.
    for (TNMSComboBox* s : {cbLeftSource, cbRightSource}) s->OnChange = [this] { cbAudioSourceChange(); };
    auto* sheet = new QVBoxLayout(tsFrontendSDI);
    auto* row = new QHBoxLayout;
    for (QWidget* g : {gbClock, gbInput, gbDivider}) row->addWidget(g, 0, Qt::AlignTop);
    row->addStretch(1);
    sheet->addLayout(row);
    for (QWidget* g : {gbLeft, gbRight}) sheet->addWidget(g);
    sheet->addStretch(1);
    BFPageControl->insertTab(BFPageControl->indexOf(tsFrontend) + 1, tsFrontendSDI, "Frontend SDI");

    // Sets the lamps from the initial status values before the controls are registered.
    ShowClockStatus();
    ShowInputStatus();
    LoadedControls(tsFrontend);
    LoadedControls(tsFrontendSDI);
    BuildOwnSDT();
    SetOriginalSize();
    AfterConstruction();
}

uint8_t TMPEGSDIPropFrame::ServiceType() const
{
    // Unlike the MPEG-AV page there is no version gate: "Audio" gives radio, anything else,
    // including no choice, TV.
    return rgMultiplex->ItemIndex() == MultiplexAudio ? ServiceTypeRadio : ServiceTypeTV;
}

void TMPEGSDIPropFrame::ShowClockStatus()
{
    // Bit 0 drives the 270 MHz lamp and bit 1 the 2*135 lamp; a set bit shows state 1, a clear one
    // state 6.
    SetAlarmLEDState(ledClock270, IsBitSet16(ClockStatus, 0) ? 1 : 6);
    SetAlarmLEDState(ledClock135, IsBitSet16(ClockStatus, 1) ? 1 : 6);
}

void TMPEGSDIPropFrame::ShowInputStatus()
{
    // Bits 0, 1 and 2 are video, left audio and right audio.
    SetAlarmLEDState(ledVideo, IsBitSet16(InputStatus, 0) ? 1 : 6);
    SetAlarmLEDState(ledAudioL, IsBitSet16(InputStatus, 1) ? 1 : 6);
    SetAlarmLEDState(ledAudioR, IsBitSet16(InputStatus, 2) ? 1 : 6);
}

void TMPEGSDIPropFrame::cbAudioSourceChange()
{
    // While a read or load sets values the rule waits; the caller runs it once at the end.
    if (m_settingValues) return;
    // A source without a choice names nothing digital.
    const auto digital = [](TNMSComboBox* s) { return s->ItemIndex() > SourceAnalog; };
    // For example, left source "Digital Gruppe 3" forces 48 kHz and locks the list; with both
    // sources analog the list is unlocked and keeps its last index.
    if (digital(cbLeftSource) || digital(cbRightSource)) {
        cbSampling->SetItemIndex(Sampling48kHz);
        cbSampling->setEnabled(false);
    } else {
        cbSampling->setEnabled(true);
    }
}

void TMPEGSDIPropFrame::BFPageControlChange()
{
    TEncoderPropFrame::BFPageControlChange();
    QWidget* now = BFPageControl->currentWidget();
    // tsFrontendSDI is null until the constructor creates it, so an earlier page change compares
    // only with tsFrontend.
    const bool fe = now == tsFrontend || (tsFrontendSDI && now == tsFrontendSDI);
    // Load, save and "save all" are offered only on the two frontend sheets.
    BFbtnLoad->setVisible(fe);
    BFbtnSave->setVisible(fe);
    cbSaveAll->setVisible(fe);
}

bool TMPEGSDIPropFrame::ReadFromDevice()
{
    if (!RunCommands(SDIReadCommands(), TAnswerLengths::ByPage)) return false;
    TakeVersionsAndSerial();
    const TReadValues v = DecodeSDIRead(Answers(), ModuleStatus);
    // Set before any control changes so the source lists' OnChange does not apply the sampling
    // rule on half-set values.
    m_settingValues = true;
    ShowModuleStatus(v.ModuleStatus);
    TakeSettings(v);
    // After TakeSettings, so the service type follows the multiplex choice just read.
    BuildOwnSDT();
    // Each SDI value is applied only if the read answered it; otherwise the control keeps its
    // value.
    if (v.ClockStatus) {
        ClockStatus = static_cast<uint8_t>(*v.ClockStatus);
        ShowClockStatus();
    }
    if (v.InputStatus) {
        InputStatus = static_cast<uint8_t>(*v.InputStatus);
        ShowInputStatus();
    }
    if (v.Divider) cbDivider->SetItemIndex(*v.Divider);
    if (v.LeftSource) cbLeftSource->SetItemIndex(*v.LeftSource);
    if (v.LeftGain) rgLeftGain->SetItemIndex(*v.LeftGain);
    if (v.RightSource) cbRightSource->SetItemIndex(*v.RightSource);
    if (v.RightGain) rgRightGain->SetItemIndex(*v.RightGain);
    m_settingValues = false;
    // Now that both sources hold their read values, the sampling rule is applied once.
    cbAudioSourceChange();
    return true;
}

bool TMPEGSDIPropFrame::WriteToDevice()
{
    TSDISettings sdi;
    // Each SDI value is sent when it changed or with SaveAll; the others stay unset and produce no
    // command.
    auto take = [this](auto* control, std::optional<int32_t>& into) {
        if (SaveAll || control->Get_IsChanged()) into = control->ItemIndex();
    };
    take(cbDivider, sdi.Divider);
    take(cbLeftSource, sdi.LeftSource);
    take(rgLeftGain, sdi.LeftGain);
    take(cbRightSource, sdi.RightSource);
    take(rgRightGain, sdi.RightGain);
    const ModPageCore::TCommandList commands = SDIWriteCommands(SettingsToWrite(), sdi);
    if (NamesToWrite()) BuildOwnSDT();
    return RunWrite(commands);
}

bool TMPEGSDIPropFrame::SaveToStream(TStream* stream)
{
    TSDIBlock sdi;
    sdi.ClockStatus = ClockStatus;
    sdi.InputStatus = InputStatus;
    sdi.Divider = cbDivider->ItemIndex();
    sdi.LeftSource = cbLeftSource->ItemIndex();
    sdi.LeftGain = rgLeftGain->ItemIndex();
    sdi.RightSource = cbRightSource->ItemIndex();
    sdi.RightGain = rgRightGain->ItemIndex();
    // Base data, page block, then SDI block: the order LoadFromStream's reader expects.
    return TInputModPropFrame::SaveToStream(stream) && WriteBlock(stream, PageBlock()) && WriteSDIBlock(stream, sdi);
}

bool TMPEGSDIPropFrame::LoadFromStream(TStream* stream)
{
    TBlock b;
    TSDIBlock sdi;
    return LoadBlock(
        stream, [&](TStream* s) { return ReadBlock(s, b) && ReadSDIBlock(s, sdi); },
        [&] {
            // Keeps the sampling rule quiet while ApplyBlock and the SDI values set the controls;
            // it runs once after both sources are set.
            m_settingValues = true;
            ApplyBlock(b);
            ClockStatus = static_cast<uint8_t>(sdi.ClockStatus);
            ShowClockStatus();
            InputStatus = static_cast<uint8_t>(sdi.InputStatus);
            ShowInputStatus();
            cbDivider->SetItemIndex(sdi.Divider);
            cbLeftSource->SetItemIndex(sdi.LeftSource);
            rgLeftGain->SetItemIndex(sdi.LeftGain);
            cbRightSource->SetItemIndex(sdi.RightSource);
            rgRightGain->SetItemIndex(sdi.RightGain);
            m_settingValues = false;
            cbAudioSourceChange();
        });
}
