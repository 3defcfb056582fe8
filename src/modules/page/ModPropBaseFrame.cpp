/*
 * Builds the property page window of one module channel and runs its device traffic. The
 * constructor lays out a blue title bar, a tab control whose first tab "Frontend" holds the
 * version group, and a bottom bar with close, save-all, read and write, and wires them to the
 * handlers. A read goes from ReadFromDevice through RunCommands over the channel's command block,
 * then to Take helpers that pick answers by index. A subclass appends its own registers in
 * AddReadCommands and consumes them from index 4 on in TakeReadAnswers. The message texts are
 * shared globals, reloaded by UpdateStrings, and the page's configuration block holds just the two
 * version texts.
 */
#include "ModPropBaseFrame.h"

#include "ModPageCore.h"
#include "NAVO_CoreLib.h"
#include "NAVO_CoreLibGui.h"
#include "Remux.h"
#include "Stream.h"
#include "VAV_Controls.h"
#include "lcQtLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ModPropTexts {
// These are globals shared by every page; UpdateStrings overwrites them from the language
// component.
QString strsConfirmReset = "Soll das Modul wirklich zurückgesetzt werden?";
QString strsConfirmFactoryReset = "Soll das Modul wirklich auf Fabrik-Einstellung zurückgesetzt werden?";
QString strsNoInputSignal = "Kein Eingangssignal!";
QString strsLayerStatusGenError = "Fehler beim Auslesen der Daten!";
QString strsLayerStatusError = "Fehler beim Senden der Daten!";
QString strsLayerStatusTimeout = "Timeout!";
QString strsCmdsNotAllProcessed = "Ein oder mehrere Befehle wurden NICHT verarbeitet!";
QString strsConfirmChanges = "Sollen die Änderungen wirklich übernommen werden?";
QString strsSelectNotAllowed = "Services bei geschalteter ASI-Loop nicht wählbar!";
QString strsNoTSAnalysed = "Es wurde kein TS-Sample nach PIDs durchsucht!";
QString strsSlot = "Steckplatz";
} // namespace ModPropTexts

// ---------------------------------------------------------------------------------------------------


TCommonModPropFrame::TCommonModPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex,
                                         int channel, bool autoFloat, bool appWindow, const char* className)
    : TCommonFrame(autoFloat, appWindow, className), ModuleType(moduleType), Kind(kind), SlotIndex(slotIndex),
      Channel(channel), Remux(remux)
{
    // The address is fixed at construction. Without a remux the model is -1, so kind 3 channel 2
    // falls through to slotIndex + 17.
    TargetAddress = ModPageCore::TargetAddressOf(kind, slotIndex, channel, remux ? remux->Model : -1);
    // The command block is given slotIndex + 1, while TargetAddressOf receives slotIndex itself.
    CmdBlock = std::make_unique<TI2CCommandBlock>(kind, slotIndex + 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BFpnlTop = new QWidget(this);
    BFpnlTop->setObjectName("BFpnlTop");
    BFpnlTop->setFixedHeight(33);
    BFpnlTop->setAutoFillBackground(true);
    QPalette pal = BFpnlTop->palette();
    pal.setColor(QPalette::Window, QColor(0x4A, 0x9C, 0xE7));
    pal.setColor(QPalette::WindowText, Qt::white);
    BFpnlTop->setPalette(pal);
    auto* topLayout = new QHBoxLayout(BFpnlTop);
    topLayout->setContentsMargins(2, 2, 2, 2);
    BFstTypLabel = new QLabel("Module Property Frame", BFpnlTop);
    BFstTypLabel->setObjectName("BFstTypLabel");
    BFstTypLabel->setAlignment(Qt::AlignCenter);
    QFont f = BFstTypLabel->font();
    f.setBold(true);
    f.setPixelSize(24);
    BFstTypLabel->setFont(f);
    BFstTypLabel->setPalette(pal);
    topLayout->addWidget(BFstTypLabel);
    layout->addWidget(BFpnlTop);

    BFpnlClient = new QWidget(this);
    BFpnlClient->setObjectName("BFpnlClient");
    auto* clientLayout = new QVBoxLayout(BFpnlClient);
    clientLayout->setContentsMargins(4, 4, 4, 4);
    BFPageControl = new QTabWidget(BFpnlClient);
    BFPageControl->setObjectName("BFPageControl");
    clientLayout->addWidget(BFPageControl);
    layout->addWidget(BFpnlClient, 1);

    // tsFrontend is created without a parent; addTab below reparents it into the tab control.
    tsFrontend = new QWidget;
    tsFrontend->setObjectName("tsFrontend");
    auto* feLayout = new QVBoxLayout(tsFrontend);
    feLayout->setAlignment(Qt::AlignTop);
    gbSWHWVer = new QGroupBox("Modul-Version", tsFrontend);
    gbSWHWVer->setObjectName("gbSWHWVer");
    auto* verLayout = new QGridLayout(gbSWHWVer);
    auto* labSW = new QLabel("SW-Version:");
    labSW->setObjectName("labSW");
    auto* labHW = new QLabel("HW-Version:");
    labHW->setObjectName("labHW");
    labSWVer = new QLabel("0.0000");
    labSWVer->setObjectName("labSWVer");
    labHWVer = new QLabel("0.0000");
    labHWVer->setObjectName("labHWVer");
    verLayout->addWidget(labSW, 0, 0);
    verLayout->addWidget(labSWVer, 0, 1);
    verLayout->addWidget(labHW, 1, 0);
    verLayout->addWidget(labHWVer, 1, 1);
    verLayout->setColumnStretch(2, 1);
    feLayout->addWidget(gbSWHWVer);
    // Frontend is tab 0. Its buttons start visible, and the currentChanged handler is connected
    // only after this tab exists.
    BFPageControl->addTab(tsFrontend, "Frontend");

    BFpnlBottom = new QWidget(this);
    BFpnlBottom->setObjectName("BFpnlBottom");
    BFpnlBottom->setFixedHeight(41);
    auto* bottom = new QHBoxLayout(BFpnlBottom);
    bottom->setContentsMargins(6, 4, 6, 4);
    BFbtnClose = new QPushButton("Schließen", BFpnlBottom);
    BFbtnClose->setObjectName("BFbtnClose");
    cbSaveAll = new QCheckBox("Alle Parameter speichern", BFpnlBottom);
    cbSaveAll->setObjectName("cbSaveAll");
    auto* right = new QWidget(BFpnlBottom);
    right->setObjectName("BFpnlRight");
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    BFbtnLoad = new QPushButton("Auslesen", right);
    BFbtnLoad->setObjectName("BFbtnLoad");
    BFbtnSave = new QPushButton("Speichern", right);
    BFbtnSave->setObjectName("BFbtnSave");
    rightLayout->addWidget(BFbtnLoad);
    rightLayout->addWidget(BFbtnSave);
    bottom->addWidget(BFbtnClose);
    bottom->addWidget(cbSaveAll);
    bottom->addStretch(1);
    bottom->addWidget(right);
    layout->addWidget(BFpnlBottom);

    QObject::connect(BFbtnLoad, &QPushButton::clicked, this, [this] { BFbtnLoadClick(); });
    QObject::connect(BFbtnSave, &QPushButton::clicked, this, [this] { BFbtnSaveClick(); });
    QObject::connect(BFbtnClose, &QPushButton::clicked, this, [this] { BFbtnCloseClick(); });
    // SaveAll mirrors the checkbox; ToWrite reads it.
    QObject::connect(cbSaveAll, &QCheckBox::toggled, this, [this](bool on) { SaveAll = on; });
    QObject::connect(BFPageControl, &QTabWidget::currentChanged, this, [this](int) { BFPageControlChange(); });
    // The handler is assigned, not added, so it replaces any handler set earlier on that language
    // object.
    lcLang().Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
    // The version labels show what the module reports; the language never writes them.
    for (const char* data : {"labSWVer", "labHWVer"}) lcLang().Lang().DoNotTranslate.push_back(data);
    // Loads the current language's texts right away, before any change of language.
    UpdateStrings();
}

TCommonModPropFrame::~TCommonModPropFrame() { Remux = nullptr; }

QString TCommonModPropFrame::TextOf(const char* key, const QString& german)
{
    return lcLang().TextOr(key, german);
}

void TCommonModPropFrame::UpdateStrings()
{
    using namespace ModPropTexts;
    // Each row that is absent falls back to its German default.
    strsSlot = TextOf("strsSlot", "Steckplatz");
    strsNoTSAnalysed = TextOf("strsNoTSAnalysed", "Es wurde kein TS-Sample nach PIDs durchsucht!");
    strsSelectNotAllowed = TextOf("strsSelectNotAllowed", "Services bei geschalteter ASI-Loop nicht wählbar!");
    strsConfirmChanges = TextOf("strsConfirmChanges", "Sollen die Änderungen wirklich übernommen werden?");
    strsCmdsNotAllProcessed =
        TextOf("strsCmdsNotAllProcessed", "Ein oder mehrere Befehle wurden NICHT verarbeitet!");
    strsLayerStatusTimeout = TextOf("strsLayerStatusTimeout", "Timeout!");
    strsLayerStatusError = TextOf("strsLayerStatusError", "Fehler beim Senden der Daten!");
    strsLayerStatusGenError = TextOf("strsLayerStatusGenError", "Fehler beim Auslesen der Daten!");
    strsNoInputSignal = TextOf("strsNoInputSignal", "Kein Eingangssignal!");
    strsConfirmFactoryReset =
        TextOf("strsConfirmFactoryReset", "Soll das Modul wirklich auf Fabrik-Einstellung zurückgesetzt werden?");
    strsConfirmReset = TextOf("strsConfirmReset", "Soll das Modul wirklich zurückgesetzt werden?");
    // Two texts are also copied as std::string into ModulePageTexts, for code that does not take
    // QString.
    ModulePageTexts::strsLayerStatusTimeout = strsLayerStatusTimeout.toStdString();
    ModulePageTexts::strsCmdsNotAllProcessed = strsCmdsNotAllProcessed.toStdString();
}

TModalResult TCommonModPropFrame::ShowMessage(const QString& msg, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    return lcLang().ShowMessageDialog(msg, kind, buttons);
}

void TCommonModPropFrame::SetOriginalSize() { resize(675, 700); }

int TCommonModPropFrame::Execute(bool show, bool modal, bool floatIt, QWidget* parent)
{
    return TCommonFrame::Execute(show, modal, floatIt, parent);
}

void TCommonModPropFrame::SetCaption(const QString& caption) { TCommonFrame::SetCaption(caption); }

void TCommonModPropFrame::SetTitle(const QString& title)
{
    m_title = title;
    BFstTypLabel->setText(title);
}

void TCommonModPropFrame::ShowStatus(const QString& msg, bool withCaption)
{
    // The caption prefix appears only when asked for and not empty. For example, caption
    // "Steckplatz 3" with msg "Timeout!" gives "Steckplatz 3: Timeout!".
    QString prefix = withCaption ? CaptionText() : QString();
    if (!prefix.isEmpty()) prefix += ": ";
    const QString text = prefix + msg;
    // With an OnMessage handler, every text goes there, including the empty one the button
    // handlers send to clear. Without one, a box appears only for non-empty text.
    if (Remux && Remux->OnMessage) {
        Remux->OnMessage(text.toStdString());
        return;
    }
    if (!text.isEmpty()) ShowMessage(text, mtWarning, MsgBtn(mbOK));
}

std::string TCommonModPropFrame::FormatSerialNumber(const std::string& answer)
{
    return ModPageCore::FormatSerialNumber(answer);
}

// Whether the module is dual is decided by the module type's channel count, not by Kind.
bool TCommonModPropFrame::IsDualModule() const { return ChannelsOfType(ModuleType) == 2; }

uint16_t TCommonModPropFrame::Code(uint16_t reg) const
{
    // On a single-channel module the register code passes through unchanged.
    return IsDualModule() ? TI2CCommandBlock::ChannelCode(reg, Channel) : reg;
}

bool TCommonModPropFrame::RunCommands(const ModPageCore::TCommandList& commands, TAnswerLengths lengths)
{
    // Clearing first keeps the commands and replies of the previous transaction out of this one.
    CmdBlock->Clear();
    for (const auto& [code, data] : commands) CmdBlock->AddCommand(code, data);
    std::string packet, reply;
    CmdBlock->BuildPacket(packet);
    // Nothing to send returns false with no message.
    if (packet.empty()) return false;
    // A missing remux and a failed exchange are both reported as a timeout.
    if (!Remux || !Remux->ExecuteModuleBlock(packet, reply)) {
        ShowStatus(ModPropTexts::strsLayerStatusTimeout, true);
        return false;
    }
    bool ok = CmdBlock->ParseReply(reply);
    // A read answered with fewer bytes than its register holds was not processed either, unless the
    // page judges each answer's length itself.
    for (size_t i = 0; ok && lengths == TAnswerLengths::Register && i < CmdBlock->Requests.size(); ++i) {
        const TI2CCmdRec& rq = CmdBlock->Requests[i];
        if (rq.CmdMode != 1) continue;
        // Only entries with CmdMode 1 are checked. An answer longer than CmdLength passes; a
        // shorter one fails the whole transaction.
        if (static_cast<int>(CmdBlock->GetReplyData(static_cast<int>(i)).size()) < rq.CmdLength) ok = false;
    }
    if (!ok) {
        ShowStatus(ModPropTexts::strsCmdsNotAllProcessed, true);
        return false;
    }
    return true;
}

void TCommonModPropFrame::TakeVersions()
{
    // A label shows a text up to its first zero byte.
    labSWVer->setText(QString::fromLatin1(CmdBlock->GetReplyData(0).c_str()));
    labHWVer->setText(QString::fromLatin1(CmdBlock->GetReplyData(1).c_str()));
}

void TCommonModPropFrame::TakeVersionsAndSerial()
{
    TakeVersions();
    // Answer 2 is formatted as the serial; an answer of any length but 4 shows an empty text.
    ShowSerial(FormatSerialNumber(CmdBlock->GetReplyData(2)));
}

void TCommonModPropFrame::ShowSerial(const std::string& serial)
{
    SerialText = serial;
    // SerialText is kept even on pages without AddSerialGroup, where labSerNr is null.
    if (labSerNr) labSerNr->setText(QString::fromLatin1(serial.data(), static_cast<int>(serial.size())));
}

bool TCommonModPropFrame::ToWrite(const INMSParamControl* control) const
{
    // With save-all on, unchanged controls are written too.
    return SaveAll || control->Get_IsChanged();
}

std::vector<std::string> TCommonModPropFrame::ReplyAnswers() const
{
    std::vector<std::string> answers;
    // Index i matches the i-th command, the same indexes the Take helpers use.
    for (int i = 0; i < static_cast<int>(CmdBlock->Replies.size()); ++i) answers.push_back(CmdBlock->GetReplyData(i));
    return answers;
}

void TCommonModPropFrame::TakeStatus(const std::string& answer)
{
    ModuleStatus = ModPageCore::StatusOfAnswer(answer, ModuleStatus);
}

void TCommonModPropFrame::ReportFrontend(int state)
{
    // Without a handler, the state goes nowhere.
    if (OnFrontendStatus) OnFrontendStatus(state, Channel);
}

void TCommonModPropFrame::ShowFrontendLamp(TNMSAlarmLED* lamp, int state)
{
    SetAlarmLEDState(lamp, state);
    ReportFrontend(state);
}

QGroupBox* TCommonModPropFrame::AddSerialGroup(QWidget* parent)
{
    auto* group = new QGroupBox("Seriennummer", parent);
    group->setObjectName("gbSerNr");
    auto* layout = new QHBoxLayout(group);
    labSerNr = new QLabel(group);
    labSerNr->setObjectName("labSerNr");
    layout->addWidget(labSerNr);
    return group;
}

bool TCommonModPropFrame::ReadFromDevice()
{
    // These four come first in this fixed order: answers 0..2 feed TakeVersionsAndSerial and 3
    // feeds TakeStatus. That is why AddReadCommands must append and TakeReadAnswers starts at 4.
    // ByPage leaves length checks to the decoders.
    ModPageCore::TCommandList cmds = {{Code(0x000), {}}, {Code(0x001), {}}, {Code(0x004), {}}, {Code(0x010), {}}};
    AddReadCommands(cmds);
    if (!RunCommands(cmds, TAnswerLengths::ByPage)) return false;
    TakeVersionsAndSerial();
    TakeStatus(CmdBlock->GetReplyData(3));
    TakeReadAnswers(4);
    // FrontendStateOf maps 0x30 to 1 and anything else to 6, including the -1 of a status never
    // read.
    ReportFrontend(ModPageCore::FrontendStateOf(ModuleStatus));
    return true;
}

bool TCommonModPropFrame::BFbtnLoadClick()
{
    // There is no early return, so the override cursor is restored on both outcomes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowStatus(QString(), false);
    const bool ok = ReadFromDevice();
    // Marks are reset only on success, so after a failed read the changed controls still count for
    // the next save.
    if (ok) ResetChangedControls(BFPageControl);
    QApplication::restoreOverrideCursor();
    return ok;
}

bool TCommonModPropFrame::BFbtnSaveClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowStatus(QString(), false);
    // In the base page WriteToDevice returns true, so Speichern only clears the marks.
    const bool ok = WriteToDevice();
    if (ok) ResetChangedControls(BFPageControl);
    QApplication::restoreOverrideCursor();
    return ok;
}

void TCommonModPropFrame::BFbtnCloseClick()
{
    HideFrame();
    if (OnClose) OnClose();
}

void TCommonModPropFrame::BFPageControlChange()
{
    // The read, write and save-all controls show only while the Frontend tab is current.
    const bool fe = BFPageControl->currentWidget() == tsFrontend;
    BFbtnLoad->setVisible(fe);
    BFbtnSave->setVisible(fe);
    cbSaveAll->setVisible(fe);
}

namespace {
// A negative result of the stream helpers counts as failure.
bool WriteStr(TStream* s, const std::string& v) { return WriteStringToStream(s, v) >= 0; }
bool ReadStr(TStream* s, std::string& v) { return ReadStringFromStream(s, v) >= 0; }
} // namespace

bool TCommonModPropFrame::SaveToStream(TStream* stream)
{
    if (!stream) return false;
    // The texts are written as Latin-1, SW before HW. The && short-circuits, so HW is skipped when
    // SW fails.
    return WriteStr(stream, labSWVer->text().toLatin1().toStdString()) &&
           WriteStr(stream, labHWVer->text().toLatin1().toStdString());
}

bool TCommonModPropFrame::ReadVersionTexts(TStream* stream, std::string& sw, std::string& hw)
{
    return stream && ReadStr(stream, sw) && ReadStr(stream, hw);
}

void TCommonModPropFrame::ApplyVersionTexts(const std::string& sw, const std::string& hw)
{
    // Unlike TakeVersions, the full length is used here, zero bytes included.
    labSWVer->setText(QString::fromLatin1(sw.c_str(), static_cast<int>(sw.size())));
    labHWVer->setText(QString::fromLatin1(hw.c_str(), static_cast<int>(hw.size())));
}

bool TCommonModPropFrame::LoadFromStream(TStream* stream)
{
    std::string sw, hw;
    // The labels change only after both texts have been read, so a block that is cut short leaves
    // the page unchanged.
    if (!ReadVersionTexts(stream, sw, hw)) return false;
    ApplyVersionTexts(sw, hw);
    return true;
}
