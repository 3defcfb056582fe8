/*
 * Builds the property page shared by the MPEG-AV encoder pages: the constructor makes the video,
 * audio, status, SDT-name and ISO 639 groups on the "Frontend" sheet and lists the twelve encoder
 * settings in m_settings, which Setting, SetSetting, SettingsToWrite, TakeSettings, PageBlock and
 * ApplyBlock all index by TSetting. A subclass then places the groups with ArrangeSheet and
 * rebuilds the page's own SDT through BuildOwnSDT, which takes the service type from the subclass
 * and the names from the two edits. Reads, writes and stream loads run through the base frame's
 * command block and hand their values over here.
 */
#include "Encoder_PropFrame.h"

#include "DVB_PAT.h"
#include "DelphiFormat.h"
#include "ISO_639_2.h"
#include "Remux.h"
#include "TunerPageParts.h"
#include "VAV_Controls.h"
#include "lcQtLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace EncoderPageCore;

namespace EncoderTexts {
// The default German text; UpdateStrings replaces it through TextOf, and BuildOwnSDT shows it when
// the two names do not fit.
QString strsNamesTooLong =
    "Service Provider Name und Service Name dürfen zusammen höchstens 252 Zeichen lang sein!";
} // namespace EncoderTexts

namespace {

using TunerPageParts::Bytes;
using TunerPageParts::Latin1;
// Makes a fixed-width list in a labelled row of the group; when label is given it receives the
// row's caption label so the caller can enable or disable it with the list.
TNMSComboBox* AddList(QGroupBox* group, const QString& caption, const char* name, const QStringList& items,
                      QLabel** label = nullptr)
{
    auto* list = new TNMSComboBox(group);
    list->addItems(items);
    // No item is chosen until a read or load sets one, so Setting reports -1 for a list that has
    // never been filled.
    list->setCurrentIndex(-1);
    list->setFixedWidth(150);
    QLabel* l = TunerPageParts::AddRow(group, caption, name, list);
    if (label) *label = l;
    return list;
}

} // namespace

// Each setting control gets an object name so that LoadedControls and the language tables can find
// it by that name.
TEncoderPropFrame::TEncoderPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex,
                                     int channel, bool autoFloat, bool appWindow, const char* className,
                                     const char* serviceNameFormat)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, className)
{
    using namespace TunerPageParts;
    gbVideo = NewGroup("Video", "gbVideo", tsFrontend);
    rgBitrateMode = NewChoice(gbVideo, "rgBitrateMode", "Bitrate", {"Konstant (CBR)", "Variabel (VBR)"}, 2);
    AddWideRow(gbVideo, rgBitrateMode);
    cbCBRRate = AddList(gbVideo, "CBR Bitrate:", "cbCBRRate",
                        {"1.504 MBit/s", "3.008 MBit/s", "4.512 MBit/s", "6.000 MBit/s", "9.000 MBit/s"});
    cbVBRRate = AddList(gbVideo, "VBR Bitrate:", "cbVBRRate",
                        {"1.504 - 3.008 MBit/s", "3.008 - 4.512 MBit/s", "4.512 - 6.000 MBit/s",
                         "6.000 - 9.000 MBit/s"},
                        &labVBR);
    labVBR->setObjectName("labVBR");
    cbGOP = AddList(gbVideo, "GOP:", "cbGOP", {"IIIIIIIIII", "IPPPPPPPPP", "IBPBPBPB", "IBBPBBPBB"});
    rgTestPicture = NewChoice(gbVideo, "rgTestPicture", "Testbild", {"Aus", "Ein"}, 2);
    AddWideRow(gbVideo, rgTestPicture);
    rgVideoStd = NewChoice(gbVideo, "rgVideoStd", "Video Standard", {"PAL", "NTSC", "SECAM"}, 3);
    AddWideRow(gbVideo, rgVideoStd);
    rgMultiplex = NewChoice(gbVideo, "rgMultiplex", "Encodieren", {"Audio", "Video", "Audio/Video"}, 3);
    AddWideRow(gbVideo, rgMultiplex);

    gbAudio = NewGroup("Audio", "gbAudio", tsFrontend);
    rgAudioSignal = NewChoice(gbAudio, "rgAudioSignal", "Audio Signal", {"Aus", "Ein"}, 2);
    AddWideRow(gbAudio, rgAudioSignal);
    cbAudioBitrate =
        AddList(gbAudio, "Audio Bitrate:", "cbAudioBitrate", {"64 kBit/s", "128 kBit/s", "160 kBit/s", "192 kBit/s"});
    cbAudioMode = AddList(gbAudio, "Audio Modus:", "cbAudioMode", {"Stereo", "Joint Stereo", "Dual", "Mono (Single)"});
    cbSampling = AddList(gbAudio, "Sampling Frequenz:", "cbSampling", {"32 kHz", "44,1 kHz", "48 kHz"});
    cbEmphasis = AddList(gbAudio, "Emphase:", "cbEmphasis", {"Aus", "50 / 15 us", "CCITT J.17"});

    gbStatus = NewGroup("Eingangstransportstrom", "gbStatus", tsFrontend);
    ledStatus = AddLampRow(gbStatus, "Status:", "ledStatus");
    btnPreset = new QPushButton("Factory Settings", tsFrontend);
    btnPreset->setObjectName("btnPreset");
    AddWideRow(gbStatus, btnPreset);
    QObject::connect(btnPreset, &QPushButton::clicked, this, [this] { btnPresetClick(); });

    gbSDT = NewGroup("SDT Kennung", "gbSDT", tsFrontend);
    edProviderName = new TNMSEdit(gbSDT);
    AddRow(gbSDT, "Service Provider Name:", "edProviderName", edProviderName);
    edServiceName = new TNMSEdit(gbSDT);
    AddRow(gbSDT, "Service Name:", "edServiceName", edServiceName);
    for (TNMSEdit* e : {edProviderName, edServiceName}) e->setFixedWidth(170);
    edProviderName->setText("NAVO Tidemark");
    // The default service name is the format filled with the module type and the one-based slot
    // number, for example "%s Slot #%d" with slot index 2 gives "<type> Slot #3".
    edServiceName->setText(Latin1(DFormat(serviceNameFormat, moduleType, int64_t{slotIndex} + 1)));

    gbISO = NewGroup("ISO 639 Language Code", "gbISO", tsFrontend);
    cbAddLangCode = new QCheckBox("Deskriptor hinzufügen", gbISO);
    cbAddLangCode->setObjectName("cbAddLangCode");
    AddWideRow(gbISO, cbAddLangCode);
    cbAudioType = new QComboBox(gbISO);
    cbAudioType->addItems({"Undefined", "Clean Effects", "Hearing Impaired", "Visual Impaired Commentary"});
    cbAudioType->setCurrentIndex(0);
    AddRow(gbISO, "AudioTyp:", "cbAudioType", cbAudioType);
    cbISOLang = new QComboBox(gbISO);
    cbISOLang->setMaxVisibleItems(20);
    AddRow(gbISO, "Sprache:", "cbISOLang", cbISOLang);
    for (QComboBox* c : {cbAudioType, cbISOLang}) c->setFixedWidth(190);
    // The language list holds the table's codes and names, no texts of the program.
    lcLang().Lang().DoNotTranslate.push_back("cbISOLang");

    // The position in this list is the TSetting value, so reordering it changes which control
    // every setting index reaches in reads, writes and stored blocks; each entry is a
    // TNMSRadioGroup or a TNMSComboBox, as Setting and SetSetting expect.
    m_settings = {rgVideoStd, rgMultiplex, rgBitrateMode, cbCBRRate, cbVBRRate, rgAudioSignal,
                  cbAudioBitrate, cbAudioMode, cbSampling, cbEmphasis, rgTestPicture, cbGOP};
    FillLanguageList();
    TableMask = InputPageCore::MaskPAT | InputPageCore::MaskPMT;
    // The stream carries only PAT and PMT: no NIT, SDT or CAT sheets (the SDT view stays for the
    // page's own SDT).
    for (int i : {0, 1, 4}) BFPageControl->setTabVisible(BFPageControl->indexOf(tsTables[i]), false);
    UpdateStrings();
}

// Status and SDT groups share one column widget with zero margins; the stretch keeps them at the
// top while the ISO group sits in the same column list beside them.
void TEncoderPropFrame::ArrangeSheet()
{
    auto* side = new QWidget(tsFrontend);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(gbStatus);
    column->addWidget(gbSDT);
    column->addStretch(1);
    ArrangeFrontend({gbVideo, gbAudio}, {side, gbISO});
}

void TEncoderPropFrame::UpdateStrings()
{
    TInputModPropFrame::UpdateStrings();
    // Re-read after the base class's strings under its key, with the current text passed along.
    EncoderTexts::strsNamesTooLong = TextOf("strsNamesTooLong", EncoderTexts::strsNamesTooLong);
}

void TEncoderPropFrame::FillLanguageList()
{
    // Cleared first so that a second fill does not append the table twice; each item reads "code -
    // name".
    cbISOLang->clear();
    QStringList items;
    items.reserve(ISO639_2Count);
    for (const TISO639_2Entry& e : ISO639_2Table)
        items.push_back(QString::fromUtf8(DFormat("%s - %s", std::string(e.Code), std::string(e.Name)).c_str()));
    cbISOLang->addItems(items);
}

int TEncoderPropFrame::Setting(TSetting s) const
{
    QWidget* w = m_settings[s];
    // A radio group or, for all other entries, a combo box; both report -1 when nothing is chosen.
    if (auto* g = dynamic_cast<TNMSRadioGroup*>(w)) return g->ItemIndex();
    return static_cast<TNMSComboBox*>(w)->ItemIndex();
}

void TEncoderPropFrame::SetSetting(TSetting s, int index)
{
    QWidget* w = m_settings[s];
    if (auto* g = dynamic_cast<TNMSRadioGroup*>(w)) g->SetItemIndex(index);
    else static_cast<TNMSComboBox*>(w)->SetItemIndex(index);
}

TToWrite TEncoderPropFrame::SettingsToWrite() const
{
    TToWrite w;
    for (int s = 0; s < SettingCount; ++s) {
        // A control that is not an INMSParamControl is only written with SaveAll; unchanged
        // settings stay unset in the result.
        const auto* p = dynamic_cast<const INMSParamControl*>(m_settings[static_cast<size_t>(s)]);
        if (SaveAll || (p && p->Get_IsChanged())) w[static_cast<size_t>(s)] = Setting(static_cast<TSetting>(s));
    }
    return w;
}

bool TEncoderPropFrame::NamesToWrite() const
{
    return SaveAll || edProviderName->Get_IsChanged() || edServiceName->Get_IsChanged();
}

bool TEncoderPropFrame::RunWrite(const ModPageCore::TCommandList& commands)
{
    // An empty list returns true without building or sending a datagram; otherwise the result is
    // that of RunCommands.
    return commands.empty() || RunCommands(commands);
}

void TEncoderPropFrame::ShowModuleStatus(int32_t status)
{
    // Stored before the lamp is computed because StatusLEDState reads ModuleStatus; the same state
    // goes to the tile through ReportFrontend.
    ModuleStatus = status;
    const int state = StatusLEDState();
    SetAlarmLEDState(ledStatus, state);
    ReportFrontend(state);
}

void TEncoderPropFrame::TakeSettings(const TReadValues& v)
{
    // Only settings the read decoded are set, so a register that was not asked for or not answered
    // leaves its control as it was.
    for (int s = 0; s < SettingCount; ++s)
        if (const auto& index = v.Settings[static_cast<size_t>(s)]) SetSetting(static_cast<TSetting>(s), *index);
}

std::vector<std::string> TEncoderPropFrame::Answers() const
{
    std::vector<std::string> answers;
    // The reply data of the command block's last run, in reply order, for the decoders.
    for (int i = 0; i < static_cast<int>(CmdBlock->Replies.size()); ++i) answers.push_back(CmdBlock->GetReplyData(i));
    return answers;
}

bool TEncoderPropFrame::BuildOwnSDT()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tree is cleared and the view re-pointed and redrawn even when the build fails, so the
    // view then shows the emptied table rather than a stale one.
    SDTView->ClearTree();
    const bool built = EncoderPageCore::BuildOwnSDT(SDTTable(), IdentityOf(PATTable()), ServiceType(),
                                                    Bytes(edProviderName->text()), Bytes(edServiceName->text()));
    SDTView->Table = &SDTTable();
    SDTView->ShowTable();
    // The wait cursor is restored before the message so it is not shown under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!built) ShowStatus(EncoderTexts::strsNamesTooLong, true);
    return built;
}

void TEncoderPropFrame::btnGetSampleClick()
{
    // If the frame is destroyed while the base class's load runs, self becomes null and the SDT is
    // not built on a deleted page.
    QPointer<TEncoderPropFrame> self(this);
    TInputModPropFrame::btnGetSampleClick();
    if (self) BuildOwnSDT();
}

void TEncoderPropFrame::btnPresetClick()
{
    // Cancel or closing the dialog leaves the module and the page untouched.
    if (ShowMessage(ModPropTexts::strsConfirmFactoryReset, mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbCancel)) != mrYes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared so the datagram carries only this one command.
    CmdBlock->Clear();
    CmdBlock->AddCommand(Code(0x113));
    ShowStatus(QString(), false);
    std::string packet, reply;
    CmdBlock->BuildPacket(packet);
    // The module's answer is not reported: the read that follows reports its own failures.
    if (Remux && !packet.empty()) Remux->ExecuteModuleBlock(packet, reply);
    QApplication::restoreOverrideCursor();
    // Reads the module again so the page shows the values it now holds.
    BFbtnLoadClick();
}

TBlock TEncoderPropFrame::PageBlock() const
{
    TBlock b;
    // Serial and names are kept as Latin-1 bytes, matching the Latin1 conversion ApplyBlock uses
    // to show them again.
    b.Serial = Bytes(labSerNr->text());
    b.ModuleStatus = ModuleStatus;
    // Every setting is stored, including -1 for a list with no choice.
    for (int s = 0; s < SettingCount; ++s) b.Settings[static_cast<size_t>(s)] = Setting(static_cast<TSetting>(s));
    b.Provider = Bytes(edProviderName->text());
    b.Service = Bytes(edServiceName->text());
    return b;
}

void TEncoderPropFrame::ApplyBlock(const TBlock& b)
{
    SerialText = b.Serial;
    labSerNr->setText(Latin1(b.Serial));
    // Goes through ShowModuleStatus so the lamp and the tile follow the loaded status, not just
    // the field.
    ShowModuleStatus(b.ModuleStatus);
    for (int s = 0; s < SettingCount; ++s) SetSetting(static_cast<TSetting>(s), b.Settings[static_cast<size_t>(s)]);
    edProviderName->setText(Latin1(b.Provider));
    edServiceName->setText(Latin1(b.Service));
}
