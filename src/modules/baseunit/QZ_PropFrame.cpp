/*
 * Builds and drives the base unit's page: output rate and packet format, the transport-stream
 * matrix (test output, multiplexer inputs, ASI loop), the PID remap tree and its conflict check,
 * the PSI table generator, IP-TV streaming and debug views. Values read from the device are
 * recorded as marks by ResetMarks, and WriteToDevice sends only the controls that differ from
 * their marks unless SaveAll is set. The 9-byte matrix lives in the model: byte 0 holds the
 * control mode and test bit, bytes 1..8 the CPLD bytes whose top two bits select each multiplexer
 * input. A configuration load applies the page block at once but leaves tree order, source lists
 * and counters to FinishPendingLoad.
 */
#include "QZ_PropFrame.h"

#include "BinHexEdit.h"
#include "FormRows.h"
#include "ModuleCmds.h"
#include "NumEdit.h"
#include "RadioGroup.h"
#include "AlignMaskEdit.h"
#include "IPEditEx.h"
#include "InModPropBaseFrame.h"
#include "NAVO_Network.h"
#include "RemapperDebugForms.h"
#include "NAVO_CoreLibGui.h"
#include "Stream.h"
#include "TableEditBlock.h"
#include "QZ_RemapTree.h"
#include "RemapperClass.h"
#include "TableEditFrame.h"
#include "Remux.h"
#include "VTEditors.h"
#include "VAV_Controls.h"
#include "lcQtLang.h"

#include <QAction>
#include <QPointer>
#include <QCheckBox>
#include <QStyle>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QTreeView>
#include <QTreeWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace QZPropTexts {
QString strsErrCPLD78 = "Widerspruch: CPLD_7 steht auf ASI-Loop und CPLD_8 auf QAM!";
QString strsLoopNotAllowed =
    "ASI-Loop kann nur gewählt werden, wenn auf Steckplatz 6 ein ASI-Modul installiert ist!";
QString strsPIDErr = "Fehler in den PIDs! Programmierung der Filter nicht möglich!";
QString strsStreamingOff = "IP-TV ausschalten";
QString strsStreamingOn = "IP-TV Streaming";
} // namespace QZPropTexts

namespace {
// Base unit registers read or written by this page; ReadFromDevice adds the first three, the
// matrix and the status in this order and takes the replies back by position 0..4.
constexpr uint16_t kRegSWVersion = 0x000;
constexpr uint16_t kRegHWVersion = 0x001;
constexpr uint16_t kRegSerial = 0x004;
constexpr uint16_t kRegSwitches = 0x020;
constexpr uint16_t kRegMuxControl = 0x021;
constexpr uint16_t kRegMatrix = 0x022;
constexpr uint16_t kRegStatus = 0x040;
// Items of rgTestOut: 12 module channels, 4 common interfaces, MPX and Aus; the last item (17)
// stands for no test output.
constexpr int kTestOutItems = 18;
} // namespace

// Maps the two selector bits of a CPLD byte to a cbMPX item: 3 gives item 0, 1 gives 1, 2 gives 2,
// and 0 gives -1, so the combo then shows no item.
int SelectorToItem(uint8_t bits)
{
    switch (bits & 3) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 0;
    default: return -1;
    }
}

// Inverse of SelectorToItem for items 0..2; any other item, -1 included, gives selector 0.
uint8_t ItemToSelector(int item)
{
    switch (item) {
    case 0: return 3;
    case 1: return 1;
    case 2: return 2;
    default: return 0;
    }
}

// Turns one status byte into the state passed to SetAlarmLEDState; only 0, 1 and 2 have a state,
// every other byte gives -1.
int LEDStateOfStatus(uint8_t status)
{
    switch (status) {
    case 0: return 7;
    case 1: return 6;
    case 2: return 1;
    default: return -1;
    }
}

// Keeps an output rate within 8000..56000000 and on a multiple of 8. For example 12345678.5 rounds
// to 12345678 and drops to 12345672; 60000000 becomes 56000000; 5000 becomes 8000.
int32_t ClampOutputRate(double v)
{
    if (!(v >= 8000)) v = 8000; // NaN too
    if (v > 56000000) v = 56000000;
    const auto r = static_cast<int64_t>(std::nearbyint(v)); // default rounding mode: halves to even
    // The value is never negative here, so integer division rounds down to the multiple of 8.
    return static_cast<int32_t>(r / 8 * 8);
}

// Item 0 (188 bytes) returns the rate unchanged; item 1 and any other item scale it by 188/204 and
// round, e.g. 38000000 gives 35019608.
double NetOutputRate(double rate, int packetItem)
{
    return packetItem == 0 ? rate : std::nearbyint(rate * 188.0 / 204.0);
}

// BuildControls must run first, because the table editor, the remapper attachment, UpdateStrings
// and SetModuleType all use the tabs and controls it creates.
TQZPropFrame::TQZPropFrame(TQZRemux* remux, const std::string& moduleType, bool autoFloat, bool debugMode)
    : TCommonModPropFrame(remux, moduleType, 0, -1, 1, autoFloat, false, "TQZPropFrame"), m_remux(remux),
      m_debugMode(debugMode)
{
    BuildControls();
    // Labels that show what the device reports or the remapper counts; the language never writes them.
    for (const char* data : {"labSerNr", "labPIDErrors"}) lcLang().Lang().DoNotTranslate.push_back(data);
    // The per-TS counter labels carry live counts and the caption written by UpdateTSCounters, so
    // the language skips all of them, gbTS1 through labGesamt8.
    for (int ts = 1; ts <= 8; ++ts)
        for (const char* data : {"gbTS", "labPassed", "labRemapped", "labFiltered", "labGesamt"})
            lcLang().Lang().DoNotTranslate.push_back(data + std::to_string(ts));
    // The output-table generator on "PSI Tabellen": it checks the PIDs through this page, and its service
    // list follows the remap tree's routing.
    m_tableEdit = new TTableEditFrame(this, remux);
    auto* tables = new QVBoxLayout(BFPageControl->widget(tabTables));
    tables->setContentsMargins(16, 16, 16, 16);
    tables->addWidget(m_tableEdit);
    // The generator's PID check runs through this page, so its errors also fill the "PID Prüfung"
    // tab and bring up the error dialog.
    m_tableEdit->OnCheckPIDs = [this] { return CheckPIDsWithMessage(); };
    // The tree model calls these hooks, handed to it in AttachRemapper, to keep the generator's
    // service list in step with the remapper's service entries.
    ServiceHooks.FindOwnServiceEntry = [this](TPIDFilterData* e) { return m_tableEdit->FindOwnServiceEntry(e) != nullptr; };
    ServiceHooks.AddServiceEntry = [this](TPIDFilterData* e) { m_tableEdit->AddServiceEntry(e); };
    ServiceHooks.DeleteServiceEntry = [this](TPIDFilterData* e) { m_tableEdit->DeleteServiceEntry(e); };
    ServiceHooks.UpdateServiceEntry = [this](TPIDFilterData* e) { m_tableEdit->UpdateServiceEntry(e); };
    AttachRemapper();
    // An input page that needs the device's test output for a capture stops IP-TV streaming here.
    TInputModPropFrame::StopIPTVStreaming = [self = QPointer<TQZPropFrame>(this)] {
        // The hook is static on the input page class and stays installed; the QPointer turns a
        // call made after this page is gone into nothing.
        if (self) self->btnStreamingClick();
    };
    // Replaces any earlier language-change handler; each change of language re-reads all page
    // texts.
    lcLang().Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
    UpdateStrings();
    SetModuleType(moduleType);
    SetOriginalSize();
    AfterConstruction();
}

void TQZPropFrame::UpdateStrings()
{
    TCommonModPropFrame::UpdateStrings();
    const auto text = [this](const char* key, QString& into) { lcLang().ReadText(key, into); };
    using namespace QZPropTexts;
    text("strsERRProgramming", strsERRProgramming);
    text("strsERRProgTables", strsERRProgTables);
    text("strsERRProgFilter", strsERRProgFilter);
    text("strsPIDErr", strsPIDErr);
    text("strsLoopNotAllowed", strsLoopNotAllowed);
    text("strsErrCPLD78", strsErrCPLD78);
    text("strsStreamingOff", strsStreamingOff);
    text("strsStreamingOn", strsStreamingOn);
    text("strsNoEITSource", strsNoEITSource);
    text("strsNoTDTSource", strsNoTDTSource);
    using namespace RemapTreeTexts;
    text("strsErrMapMap", strsErrMapMap);
    text("strsErrMapPass", strsErrMapPass);
    text("strsErrPassPass", strsErrPassPass);
    text("strsErrPassMap", strsErrPassMap);
    text("strsReservedPID", strsReservedPID);
    text("strsInvalidPID", strsInvalidPID);
    text("strsNotInCodePage", strsNotInCodePage);
    // The streaming button's text was taken from the earlier language, so it is redrawn for the
    // state it last showed.
    if (btnStreaming) ShowStreamingButton(m_streamingShown);
}

TQZPropFrame::~TQZPropFrame() { DetachRemapper(); }

void TQZPropFrame::DetachRemapper()
{
    // Callbacks are cleared only while the model still holds the remapper this page attached to;
    // once the model has replaced it, the old one is left alone and m_remapper is kept.
    if (!m_remapper || !m_remux || m_remux->Remapper.get() != m_remapper) return;
    m_remapper->OnEntryAdded = nullptr;
    m_remapper->OnEntryRemoved = nullptr;
    m_remapper->OnEntryChanged = nullptr;
    m_remapper->OnEntryRouted = nullptr;
    m_remapper = nullptr;
}

void TQZPropFrame::AttachRemapper()
{
    TPIDRemapper* r = m_remux ? m_remux->Remapper.get() : nullptr;
    // With the same remapper and an existing model nothing is rebuilt, so the repeated calls from
    // the tile's UpdateDeviceInfo keep the tree as it is.
    if (r == m_remapper && m_treeModel) return;
    // A new remapper (a configuration was loaded): a tree of its entries.
    auto* model = new TRemapTreeModel(r, this);
    model->SetShowFilteredServices(ShowFilteredServices);
    model->SetShowFilteredPIDs(ShowFilteredPIDs);
    model->OnMessage = [this](const QString& t) { lcLang().ShowMessageDialog(t, mtError, MsgBtn(mbCancel)); };
    model->OnVisibilityChanged = [this] { ApplyHiddenRows(); };
    model->OnCountersChanged = [this](int32_t slot, int32_t ch) { UpdateTSCounters(slot, ch); };
    model->OnCheckPIDs = [this] { CheckPIDs(); };
    model->Services = ServiceHooks;
    // Captions carry over from the old model, so a rebuild for a new remapper keeps them.
    if (m_treeModel) model->Captions = m_treeModel->Captions;
    // The view gets the new model before the old one is scheduled for deletion, and deleteLater
    // defers that deletion until control returns to the event loop.
    vtRemappedPIDs->setModel(model);
    if (m_treeModel) m_treeModel->deleteLater();
    m_treeModel = model;
    m_remapper = r;
    // Without a remapper the view shows an empty tree and no remapper callbacks are installed.
    if (!r) return;
    r->OnEntryAdded = [this](TPIDFilterData* e) { m_treeModel->EntryAdded(e); };
    r->OnEntryRemoved = [this](TPIDFilterData* e) { m_treeModel->EntryRemoved(e); };
    r->OnEntryChanged = [this](TPIDFilterData* e) { m_treeModel->EntryChanged(e); };
    r->OnEntryRouted = [this](TPIDFilterData* e) { m_treeModel->EntryModeChanged(e); };
    // Two passes: every service heading reaches the model before any other entry, whatever the
    // entries' order in the remapper.
    for (int i = 0; i < r->Count(); ++i)
        if (r->Entry(i)->Kind == PIDKind::ServiceHeading) model->EntryAdded(r->Entry(i));
    for (int i = 0; i < r->Count(); ++i)
        if (r->Entry(i)->Kind != PIDKind::ServiceHeading) model->EntryAdded(r->Entry(i));
    model->UpdateNodeVisibility({});
}

// Hides top-level rows and their direct children as the model reports; deeper levels are not
// visited.
void TQZPropFrame::ApplyHiddenRows()
{
    if (!m_treeModel) return;
    for (int i = 0; i < m_treeModel->rowCount(); ++i) {
        const QModelIndex s = m_treeModel->index(i, 0);
        vtRemappedPIDs->setRowHidden(i, QModelIndex(), m_treeModel->IsHidden(s));
        for (int c = 0; c < m_treeModel->rowCount(s); ++c)
            vtRemappedPIDs->setRowHidden(c, s, m_treeModel->IsHidden(m_treeModel->index(c, 0, s)));
    }
}

// The flag is kept on the page, so a model built later by AttachRemapper starts with it.
void TQZPropFrame::SetShowFilteredServicesFlag(bool value)
{
    ShowFilteredServices = value;
    if (m_treeModel) m_treeModel->SetShowFilteredServices(value);
}

void TQZPropFrame::SetShowFilteredPIDsFlag(bool value)
{
    ShowFilteredPIDs = value;
    if (m_treeModel) m_treeModel->SetShowFilteredPIDs(value);
}

void TQZPropFrame::SetCableDeliveryData(int ownerIndex, uint8_t modulation, double frequency, double symbolRate)
{
    if (m_tableEdit) m_tableEdit->SetCableDeliveryData(ownerIndex, modulation, frequency, symbolRate);
}

// Rebuilds the error list from scratch and returns the number of conflicts; without a tree model
// the list stays empty and the count label and tab icon keep their last state.
int TQZPropFrame::CheckPIDs()
{
    vtPIDCheckErrors->clear();
    if (!m_treeModel) return 0;
    const std::vector<TPIDCheckError> errors = m_treeModel->CheckConflicts();
    for (const TPIDCheckError& e : errors) {
        auto* item = new QTreeWidgetItem(vtPIDCheckErrors);
        const QString name = m_treeModel->data(m_treeModel->FindServiceRow(e.A)).toString();
        item->setText(0, name);
        // Codes up to 2 show the entry's effective PID alone; higher codes also show its target,
        // e.g. "0x0100 -> 0x0200".
        item->setText(1, e.Code <= 2 ? QString::asprintf("0x%4.4x", e.A->GetEffectivePID())
                                     : QString::asprintf("0x%4.4x -> 0x%4.4x", e.A->GetEffectivePID(), e.A->TargetPID));
        // The slot is shown one-based, the channel as stored.
        item->setText(2, QString::number(e.A->SlotIndex + 1));
        item->setText(3, QString::number(e.A->Channel));
        item->setText(4, PIDCheckErrorText(e));
    }
    const int n = static_cast<int>(errors.size());
    labPIDErrors->setText(QString::number(n));
    // A warning icon on the tab shows that errors exist even while another tab is open.
    BFPageControl->setTabIcon(tabCheck, n > 0 ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    return n;
}

// Used by the table generator before it programs; the dialog appears only when conflicts exist,
// and the count is returned either way.
int TQZPropFrame::CheckPIDsWithMessage()
{
    const int n = CheckPIDs();
    if (n > 0) lcLang().ShowMessageDialog(QZPropTexts::strsPIDErr, mtError, MsgBtn(mbCancel));
    return n;
}

void TQZPropFrame::UpdateTSCounters(int32_t slot, int32_t channel)
{
    if (!m_remux || !m_remux->Remapper) return;
    // Channels whose output TS is not in 1..8 have no counter group and are skipped.
    const int ts = m_remux->GetTSOfChannel(slot, channel);
    if (ts < 1 || ts > 8) return;
    QString caption = QString("TS %1").arg(ts);
    // The module part is added only for an occupied input slot, e.g. output TS 3 for slot 2,
    // channel 1 with a module of type X gives "TS 3 (X Slot 3, Ch 1)".
    if (slot >= 0 && slot < TQZRemux::InputSlots && m_remux->Modules[static_cast<size_t>(slot)])
        caption += QString(" (%1 Slot %2, Ch %3)")
                       .arg(QString::fromStdString(m_remux->Modules[static_cast<size_t>(slot)]->GetTypeString()))
                       .arg(slot + 1)
                       .arg(channel);
    const TPIDRemapper& r = *m_remux->Remapper;
    const size_t i = static_cast<size_t>(ts - 1);
    gbTS[i]->setTitle(caption);
    labGesamt[i]->setText(QString::number(r.CountOutputPIDs(slot, channel)));
    labPassed[i]->setText(QString::number(r.CountPassPIDs(slot, channel)));
    // Remapped and filtered counts are shown against fixed totals of 128 and 254.
    labRemapped[i]->setText(QString("%1 von 128").arg(r.CountRemapPIDs(slot, channel)));
    labFiltered[i]->setText(QString("%1 von 254").arg(r.CountDroppedPIDs(slot, channel)));
}

void TQZPropFrame::SetOriginalSize() { resize(670, 714); }

namespace {
// Every text of the page is a named widget: the language finds it by its name.
QGroupBox* Group(const char* name, const QString& title, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    return g;
}

TRadioGroup* Radio(const char* name, const QString& title, const QStringList& items, int columns = 1)
{
    auto* r = new TRadioGroup;
    r->setObjectName(name);
    r->setTitle(title);
    r->SetColumns(columns);
    r->SetItems(items);
    return r;
}
} // namespace

void TQZPropFrame::BuildControls()
{
    // The ground's "Frontend" sheet is "Allgemein"; the other seven tabs follow it.
    const char* tabNames[] = {"Allgemein", "TS Matrix", "PID Remapping", "PID Prüfung", "PSI Tabellen",
                              "Programmierung", "IP-TV", "Debug"};
    const char* tabObjects[] = {"tsFrontend", "tsMatrix", "tsRemap", "tsPIDCheck", "tsTables",
                                "tsProgramming", "tsIPTV", "tsDebug"};
    // tabs[i] is the page for tab index i: index 0 is the ground's tsFrontend, only renamed, and
    // indexes 1..7 are appended in order after it, which is the order the tab constants
    // (tabMatrix..tabDebug) index.
    std::array<QWidget*, 8> tabs{};
    tabs[tabGeneral] = tsFrontend;
    BFPageControl->setTabText(tabGeneral, QString::fromUtf8(tabNames[tabGeneral]));
    for (int i = 1; i < 8; ++i) {
        tabs[static_cast<size_t>(i)] = new QWidget;
        tabs[static_cast<size_t>(i)]->setObjectName(tabObjects[i]);
        BFPageControl->addTab(tabs[static_cast<size_t>(i)], QString::fromUtf8(tabNames[i]));
    }

    // ---- Allgemein: the ground's version group beside the serial number
    {
        auto* l = static_cast<QVBoxLayout*>(tsFrontend->layout());
        // The ground's version group leaves its place and goes into a new row beside the
        // serial-number group, and that row is put at the top of the sheet.
        l->removeWidget(gbSWHWVer);
        auto* row = new QHBoxLayout;
        auto* gSer = Group("gbSerNr", "Seriennummer", tabs[tabGeneral]);
        auto* fs = new QVBoxLayout(gSer);
        labSerNr = new QLabel;
        labSerNr->setObjectName("labSerNr");
        fs->addWidget(labSerNr);
        row->addWidget(gbSWHWVer, 1);
        row->addWidget(gSer, 1);
        l->insertLayout(0, row);
        auto* gTS = Group("gbTransportStream", "Transportstrom", tabs[tabGeneral]);
        auto* ft = new QHBoxLayout(gTS);
        ledTSOverflow = new TNMSAlarmLED;
        ledTSOverflow->setObjectName("ledTSOverflow");
        ft->addWidget(ledTSOverflow);
        ft->addWidget(NamedLabel("labTSOverflow", "Overflow"));
        ft->addStretch(1);
        l->addWidget(gTS);
        rgNCO = Radio("rgNCO", "Ausgangsdatenformat", {"188 Byte/Paket", "204 Byte/Paket"});
        l->addWidget(rgNCO);
        auto* gRate = Group("gbDataRate", "Ausgangsdatenrate", tabs[tabGeneral]);
        gbDataRate = gRate;
        auto* fr = new QFormLayout(gRate);
        neNCOFreq = new TNumEdit;
        neNCOFreq->setObjectName("neNCOFreq");
        neNettoDR = new TNumEdit;
        neNettoDR->setObjectName("neNettoDR");
        neNettoDR->setReadOnly(true);
        for (TNumEdit* e : {neNCOFreq, neNettoDR}) {
            e->SetAufloesung(1e-6);
            e->setMaximumWidth(120);
        }
        // The text holds the value: six decimals keep every bit/s (8000 bit/s stays 8000, not the
        // 10000 that "0,01" would read back); the net rate is shown only.
        neNCOFreq->SetDecimals(6);
        neNettoDR->SetDecimals(2);
        AddFormRow(fr, "labNCOFreq", "Datenrate [MBit/s]:", neNCOFreq);
        AddFormRow(fr, "labNettoDR", "Netto Datenrate [MBit/s]:", neNettoDR);
        l->addWidget(gRate);
        rgPCRCorrection = Radio("rgPCRCorrection", "PCR Korrektur", {"Aus", "Ein"});
        l->addWidget(rgPCRCorrection);
        l->addStretch(1);
        // The packet format and every edit of the rate refresh the net rate; only leaving the edit
        // clamps the rate itself.
        rgNCO->OnClick = [this] { UpdateNetRate(); };
        neNCOFreq->OnChange = [this] { UpdateNetRate(); };
        neNCOFreq->OnExit = [this] { neNCOFreqExit(); };
    }

    // ---- TS Matrix
    {
        auto* l = new QVBoxLayout(tabs[tabMatrix]);
        auto* gM = Group("gbMatrix", "Transportstrom Multiplexer Matrix", tabs[tabMatrix]);
        auto* lm = new QVBoxLayout(gM);
        QStringList outs;
        // Items 0..11 are modules 1..6 on channel 1, then modules 1..6 on channel 2; 12..15 the
        // four CIs, 16 MPX and 17 Aus. ShowMuxControl and WriteToDevice map item i to test output
        // i + 1 and item 17 to 0.
        for (int ch = 1; ch <= 2; ++ch)
            for (int m = 1; m <= 6; ++m) outs << QString("Modul %1 Kanal %2").arg(m).arg(ch);
        for (int c = 1; c <= 4; ++c) outs << QString("Common Interface %1").arg(c);
        outs << "MPX" << "Aus";
        rgTestOut = Radio("rgTestOut", "Testausgang", outs, 3);
        lm->addWidget(rgTestOut);
        auto* gS = Group("gbSwitches", "TS Schalter", gM);
        auto* ls = new QHBoxLayout(gS);
        static const char* const mpx2[4][2] = {{"Modul 1 Kanal 2", "Modul 5 Kanal 1"},
                                               {"Modul 2 Kanal 2", "Modul 5 Kanal 2"},
                                               {"Modul 3 Kanal 2", "Modul 6 Kanal 1"},
                                               {"Modul 4 Kanal 2", "Modul 6 Kanal 2"}};
        // cbMPX[0..3] belong to MPX 1 and cbMPX[4..7] to MPX 2; cbMPX[n] shows the selector bits
        // of matrix byte n + 1.
        for (int mux = 0; mux < 2; ++mux) {
            auto* g = Group(mux == 0 ? "gbMPX1" : "gbMPX2", QString("MPX %1").arg(mux + 1), gS);
            auto* f = new QFormLayout(g);
            for (int k = 0; k < 4; ++k) {
                const size_t n = static_cast<size_t>(mux * 4 + k);
                auto* cb = new QComboBox;
                cb->setObjectName(QString("cbMPX%1_%2").arg(mux + 1).arg(k + 1));
                QStringList items{"Deaktiviert"};
                if (mux == 0)
                    items << QString("Modul %1 Kanal 1 über CI %1").arg(k + 1)
                          << QString("Modul %1 Kanal 1 direkt").arg(k + 1);
                else
                    items << QString::fromUtf8(mpx2[k][0]) << QString::fromUtf8(mpx2[k][1]);
                cb->addItems(items);
                // No item until the device's matrix is read, so an unread switch is not shown as
                // "Deaktiviert".
                cb->setCurrentIndex(-1);
                labMPX[n] = NamedLabel(QString("labMPX%1_%2").arg(mux + 1).arg(k + 1),
                                       QString("Eingang %1:").arg(k + 1));
                cbMPX[n] = cb;
                AddFormRow(f, labMPX[n], cb);
            }
            ls->addWidget(g);
        }
        lm->addWidget(gS);
        auto* fl = new QFormLayout;
        // The item index is 2 × the loop bit + the QAM bit of CPLD bytes 7 and 8: 0 none, 1 QAM, 2
        // ASI loop; both bits set has no item.
        cbASILoop = new QComboBox;
        cbASILoop->setObjectName("cbASILoop");
        cbASILoop->addItems({"Deaktiviert", "MPX Out auf QAM", QString::fromUtf8("MPX Out über ASI Loop")});
        cbASILoop->setCurrentIndex(-1);
        AddFormRow(fl, "labASILoop", "ASI Loop:", cbASILoop);
        lm->addLayout(fl);
        l->addWidget(gM);
        l->addStretch(1);
        // The focus-in filter records the index before a choice, so cbASILoopClick can return to
        // it.
        cbASILoop->installEventFilter(this);
        // activated fires only for the user's choice, not for setCurrentIndex calls such as those
        // from ShowSwitches.
        connect(cbASILoop, qOverload<int>(&QComboBox::activated), this, [this](int) { cbASILoopClick(); });
    }

    // ---- PID Remapping
    {
        auto* l = new QVBoxLayout(tabs[tabRemap]);
        vtRemappedPIDs = new QTreeView;
        vtRemappedPIDs->setObjectName("vtRemappedPIDs");
        vtRemappedPIDs->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        vtRemappedPIDs->header()->setSectionsClickable(true);
        vtRemappedPIDs->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* expand = new QAction("&Alle erweitern", vtRemappedPIDs);
        expand->setObjectName("mnuExpandAll");
        auto* collapse = new QAction("Alle re&duzieren", vtRemappedPIDs);
        collapse->setObjectName("mnuCollapseAll");
        vtRemappedPIDs->addAction(expand);
        vtRemappedPIDs->addAction(collapse);
        connect(expand, &QAction::triggered, vtRemappedPIDs, &QTreeView::expandAll);
        connect(collapse, &QAction::triggered, vtRemappedPIDs, &QTreeView::collapseAll);
        m_delegate = new TVTEditDelegate(vtRemappedPIDs);
        vtRemappedPIDs->setItemDelegate(m_delegate);
        // Chooses the editor by cell: a service heading's remapped column edits the new service
        // and provider names, its other cells plain text, every other entry a hex value with a
        // "0x" prefix; cells the model refuses get none.
        m_delegate->OnCreateEditor = [this](const QModelIndex& index) -> std::unique_ptr<TCustomEditLink> {
            TPIDFilterData* e = m_treeModel ? m_treeModel->EntryOf(index) : nullptr;
            if (!e || !m_treeModel->CanEditCell(index)) return nullptr;
            if (e->Kind == PIDKind::ServiceHeading && index.column() == TRemapTreeModel::colRemapped)
                return std::make_unique<TDVBServiceEditLink>(QString::fromStdString(e->NewServiceName),
                                                             QString::fromStdString(e->NewProviderName));
            if (e->Kind == PIDKind::ServiceHeading) return std::make_unique<TEditEditLink>();
            return std::make_unique<TDefEditEditLink>("0x", false);
        };
        // Header clicks go to the model; the sort column and direction it ends up with are saved
        // in CollectBlock and restored in FinishPendingLoad.
        connect(vtRemappedPIDs->header(), &QHeaderView::sectionClicked, this, [this](int column) {
            if (m_treeModel) m_treeModel->HeaderClick(column);
        });
        l->addWidget(vtRemappedPIDs);
    }

    // ---- PID Prüfung
    {
        auto* l = new QVBoxLayout(tabs[tabCheck]);
        vtPIDCheckErrors = new QTreeWidget;
        vtPIDCheckErrors->setObjectName("vtPIDCheckErrors");
        vtPIDCheckErrors->setRootIsDecorated(false);
        vtPIDCheckErrors->setHeaderLabels({"Service", "PID", "Slot", "Kanal", "Beschreibung"});
        vtPIDCheckErrors->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(vtPIDCheckErrors);
        auto* row = new QHBoxLayout;
        row->addWidget(NamedLabel("labPIDErrorsCaption", "Fehler:"));
        labPIDErrors = new QLabel("0");
        labPIDErrors->setObjectName("labPIDErrors");
        row->addWidget(labPIDErrors);
        row->addStretch(1);
        auto* btn = new QPushButton(QString::fromUtf8("Filter prüfen"));
        btn->setObjectName("btnCheckFilters");
        // Checks without the dialog; only the generator's check through CheckPIDsWithMessage
        // brings it up.
        connect(btn, &QPushButton::clicked, this, [this] { CheckPIDs(); });
        row->addWidget(btn);
        l->addLayout(row);
    }

    BuildProgrammingTab(tabs[tabProgramming]);

    // ---- IP-TV: streaming destination and the ARP repetition time
    BuildIPTVControls(tabs[tabIPTV]);

    // ---- Debug: the matrix bytes
    {
        auto* l = new QVBoxLayout(tabs[tabDebug]);
        BuildDebugViews(tabs[tabDebug]);
        auto* g = Group("gbDebugMatrix", "Transportstrom Multiplexer Matrix", tabs[tabDebug]);
        auto* lg = new QHBoxLayout(g);
        auto* left = new QVBoxLayout;
        // Item i stands for a value of i in bits 1 and up of matrix byte 0, as ShowMuxControl
        // reads and WriteToDevice writes it.
        rgMuxCtrl = Radio("rgMuxCtrl", "Steuerung", {"Manuell", "FE auto", "CI auto", "FE && CI auto"});
        cbTestCW = new QCheckBox("Testsignal extern");
        cbTestCW->setObjectName("cbTestCW");
        left->addWidget(rgMuxCtrl);
        left->addWidget(cbTestCW);
        left->addStretch(1);
        lg->addLayout(left);
        auto* gC = Group("gbCPLDs", "CPLDs", g);
        auto* fc = new QFormLayout(gC);
        // bheCPLD[i] shows matrix byte i + 1 whole, the selector bits included.
        for (size_t i = 0; i < 8; ++i) {
            bheCPLD[i] = new TBinHexEdit;
            bheCPLD[i]->setObjectName(QString("bheCPLD%1").arg(i + 1));
            bheCPLD[i]->SetMinValue(0);
            bheCPLD[i]->SetMaxValue(255);
            fc->addRow(QString("%1:").arg(i + 1), bheCPLD[i]);
        }
        lg->addWidget(gC);
        l->addWidget(g);
        // Counters per output transport stream.
        auto* counters = new QGridLayout;
        for (size_t i = 0; i < 8; ++i) {
            const int ts = static_cast<int>(i) + 1;
            gbTS[i] = new QGroupBox(QString("TS %1").arg(ts));
            gbTS[i]->setObjectName(QString("gbTS%1").arg(ts));
            auto* f = new QFormLayout(gbTS[i]);
            f->setContentsMargins(4, 2, 4, 2);
            auto make = [ts](const char* name, const QString& text) {
                auto* lab = new QLabel(text);
                lab->setObjectName(QString("%1%2").arg(name).arg(ts));
                return lab;
            };
            labPassed[i] = make("labPassed", "0");
            labRemapped[i] = make("labRemapped", "0 von 128");
            labFiltered[i] = make("labFiltered", "0 von 254");
            labGesamt[i] = make("labGesamt", "0");
            AddFormRow(f, make("labPassedCaption", "Passed:"), labPassed[i]);
            AddFormRow(f, make("labRemappedCaption", "Remapped:"), labRemapped[i]);
            AddFormRow(f, make("labFilteredCaption", "Filtered:"), labFiltered[i]);
            AddFormRow(f, make("labGesamtCaption", "Gesamt:"), labGesamt[i]);
            // Two rows of four: TS 1..4 above, TS 5..8 below.
            counters->addWidget(gbTS[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
        }
        l->addLayout(counters);
        l->addStretch(1);
    }
    // The debug tab is always built but is visible only in debug mode.
    BFPageControl->setTabVisible(tabDebug, m_debugMode);
    BFPageControl->setCurrentIndex(tabGeneral);
}

// Any variant other than "QZ" shows the matrix-related tabs and output settings and enables MPX
// 1's four inputs and TS 1..4; only "QZ-2" also enables MPX 2 and TS 5..8.
void TQZPropFrame::SetModuleType(const std::string& variant)
{
    TCommonModPropFrame::SetModuleType(variant);
    // The first tab is made current before any tab is hidden, and it is never hidden itself.
    BFPageControl->setCurrentIndex(tabGeneral);
    const bool matrix = variant != "QZ";
    const bool both = variant == "QZ-2";
    for (int t : {tabRemap, tabCheck, tabTables, tabProgramming, tabIPTV}) BFPageControl->setTabVisible(t, matrix);
    rgNCO->setVisible(matrix);
    gbDataRate->setVisible(matrix);
    rgPCRCorrection->setVisible(matrix);
    for (size_t n = 0; n < 8; ++n) {
        const bool on = n < 4 ? matrix : both;
        labMPX[n]->setEnabled(on);
        cbMPX[n]->setEnabled(on);
        gbTS[n]->setEnabled(on);
    }
}

void TQZPropFrame::BFPageControlChange()
{
    const int t = BFPageControl->currentIndex();
    // Load and save apply to these four tabs; the remap, check, table and programming tabs hide
    // the buttons.
    const bool on = t == tabGeneral || t == tabMatrix || t == tabIPTV || t == tabDebug;
    BFbtnLoad->setVisible(on);
    BFbtnSave->setVisible(on);
    cbSaveAll->setVisible(on);
}

void TQZPropFrame::UpdateNetRate() { neNettoDR->SetValue(NetOutputRate(neNCOFreq->Value(), rgNCO->ItemIndex())); }

// Clamps only on leaving the edit, e.g. 5000 becomes 8000, and then the net rate follows.
void TQZPropFrame::neNCOFreqExit()
{
    neNCOFreq->SetValue(ClampOutputRate(neNCOFreq->Value()));
    UpdateNetRate();
}

// The text is kept in LastStatus and also handed to the model's message callback when one is set.
void TQZPropFrame::ShowStatus(const QString& text)
{
    LastStatus = text;
    if (m_remux && m_remux->OnMessage) m_remux->OnMessage(text.toStdString());
}

void TQZPropFrame::ShowMuxControl()
{
    if (!m_remux) return;
    const auto& m = m_remux->Matrix;
    // Bit 0 of matrix byte 0 is the external test signal and bits 1..7 the control mode, e.g. 0x05
    // gives the test signal on and mode 2, "CI auto".
    cbTestCW->setChecked((m[0] & 1) != 0);
    // A mode beyond the four items selects none.
    const int mode = (m[0] & 0xFE) / 2;
    rgMuxCtrl->SetItemIndex(mode < 4 ? mode : -1);
    // Each CPLD edit shows its whole byte.
    for (size_t i = 0; i < 8; ++i) bheCPLD[i]->SetAsInteger(m[i + 1]);
    const int sel = m_remux->GetTestOutput();
    // Selections 1..17 show item sel − 1; 0 and any other value show item 17, "Aus".
    rgTestOut->SetItemIndex(sel >= 1 && sel < kTestOutItems ? sel - 1 : kTestOutItems - 1);
}

void TQZPropFrame::ShowSwitches()
{
    if (!m_remux) return;
    const auto& m = m_remux->Matrix;
    // The top two bits of each CPLD byte pick the input, e.g. 0x85 gives selector 2 and item 2.
    for (size_t n = 0; n < 8; ++n) cbMPX[n]->setCurrentIndex(SelectorToItem(static_cast<uint8_t>(m[n + 1] >> 6)));
    // Bit 2 of CPLD byte 7 is the ASI loop and bit 2 of byte 8 the QAM route.
    const int loop = (m[7] >> 2) & 1;
    const int qam = (m[8] >> 2) & 1;
    // Both bits set has no combo item: the warning appears and the combo and LastASILoopIndex keep
    // their previous state.
    if (loop && qam) {
        lcLang().ShowMessageDialog(QZPropTexts::strsErrCPLD78, mtWarning, MsgBtn(mbOK));
        return;
    }
    // For example loop 1 and QAM 0 give item 2, the ASI loop.
    cbASILoop->setCurrentIndex(2 * loop + qam);
    LastASILoopIndex = cbASILoop->currentIndex();
}

// Slot six is Modules[5]; the result is 1 only when that slot holds a module of type "DVB-ASI".
int TQZPropFrame::SlotSixIsASI() const
{
    if (!m_remux || !m_remux->Modules[5]) return 0;
    return m_remux->Modules[5]->GetTypeString() == "DVB-ASI" ? 1 : 0;
}

void TQZPropFrame::cbASILoopEnter() { LastASILoopIndex = cbASILoop->currentIndex(); }

// Item 2 needs an ASI module in slot six; without one the dialog appears and the combo returns to
// the index recorded on focus-in.
void TQZPropFrame::cbASILoopClick()
{
    if (cbASILoop->currentIndex() == 2 && !SlotSixIsASI()) {
        lcLang().ShowMessageDialog(QZPropTexts::strsLoopNotAllowed, mtError, MsgBtn(mbOK));
        cbASILoop->setCurrentIndex(LastASILoopIndex);
    }
}

void TQZPropFrame::RefreshASILoopModule()
{
    // The ASI module's page forgets its analysis once its input pages exist; nothing to do before.
}

// Records the current control values as the device's state; WriteToDevice compares against these
// marks to decide what to send.
void TQZPropFrame::ResetMarks()
{
    m_marks.Packet = rgNCO->ItemIndex();
    m_marks.Rate = neNCOFreq->Value();
    m_marks.Pcr = rgPCRCorrection->ItemIndex();
    m_marks.Arp = cbARPRepTime->currentIndex();
    m_marks.MuxCtrl = rgMuxCtrl->ItemIndex();
    m_marks.TestCW = cbTestCW->isChecked();
    m_marks.TestOut = rgTestOut->ItemIndex();
    m_marks.Loop = cbASILoop->currentIndex();
    for (size_t n = 0; n < 8; ++n) m_marks.Inputs[n] = cbMPX[n]->currentIndex();
}

bool TQZPropFrame::ReadFromDevice()
{
    if (!m_remux) return false;
    // One block with five reads; the replies are taken back by position 0..4 in the order added.
    TI2CCommandBlock block(0, 0);
    for (uint16_t reg : {kRegSWVersion, kRegHWVersion, kRegSerial, kRegMatrix, kRegStatus}) block.AddCommand(reg);
    std::string packet, reply;
    block.BuildPacket(packet);
    bool result = false;
    // A failed exchange ends the read at once, so neither the page controls nor the output
    // settings are updated.
    if (!m_remux->ExecuteModuleBlock(packet, reply)) {
        ShowStatus(QString::fromStdString(ModulePageTexts::strsLayerStatusTimeout));
        return false;
    }
    // A reply the block cannot match keeps the result false, but the output settings below are
    // still queried.
    if (!block.ParseReply(reply)) {
        ShowStatus(QString::fromStdString(ModulePageTexts::strsCmdsNotAllProcessed));
    } else {
        result = true;
        labSWVer->setText(QString::fromLatin1(block.GetReplyData(0).c_str()));
        labHWVer->setText(QString::fromLatin1(block.GetReplyData(1).c_str()));
        const std::string serial = block.GetReplyData(2);
        // The serial is four bytes, most significant first, shown as eight zero-padded digits:
        // bytes 00 01 E2 40 give 123456, shown as "00123456"; any other length leaves the label as
        // it was.
        if (serial.size() == 4) {
            uint32_t v = 0;
            for (char c : serial) v = (v << 8) | static_cast<uint8_t>(c);
            labSerNr->setText(QString::asprintf("%8.8u", v));
        }
        if (!ApplyMatrixReply(block.GetReplyData(3))) {
            ShowStatus(QString::fromStdString(ModulePageTexts::strsCmdsNotAllProcessed));
            result = false;
        }
        const std::string status = block.GetReplyData(4);
        // Byte 6 of the eight status bytes drives the overflow lamp.
        if (status.size() == 8) SetAlarmLEDState(ledTSOverflow, LEDStateOfStatus(static_cast<uint8_t>(status[6])));
    }
    // Output settings through the model's status queries.
    const uint8_t mode = m_remux->GetPacketMode();
    // The output settings come from the model's own queries, outside the register block; packet
    // mode 0 or 1 selects its item and any other value selects none.
    rgNCO->SetItemIndex(mode <= 1 ? mode : -1);
    neNCOFreq->SetValue(m_remux->GetOutputRate());
    rgPCRCorrection->SetItemIndex(m_remux->GetPcrCorrection() ? 1 : 0);
    const int32_t arp = m_remux->GetArpTime();
    // An ARP index outside the combo's 16 items selects none.
    cbARPRepTime->setCurrentIndex(arp >= 0 && arp < cbARPRepTime->count() ? arp : -1);
    UpdateNetRate();
    // Marks are reset only after a complete read; on a partial read the old marks stay.
    if (result) ResetMarks();
    RefreshStreaming();
    return result;
}

// Returns true for an empty reply (matrix kept) and for a full one; a reply of fewer than 9 bytes
// gives false and keeps the model's matrix. Only the first nine bytes are used.
bool TQZPropFrame::ApplyMatrixReply(const std::string& data)
{
    if (data.empty()) return true; // nothing returned: the matrix stays
    // A short reply is not a matrix: the model's matrix stays as it is.
    if (data.size() < 9) return false;
    std::array<uint8_t, 9> m{};
    for (size_t i = 0; i < 9; ++i) m[i] = static_cast<uint8_t>(data[i]);
    // The model's matrix is updated before the controls are redrawn from it.
    m_remux->SetMatrix(m);
    ShowMuxControl();
    ShowSwitches();
    return true;
}

bool TQZPropFrame::WriteToDevice()
{
    if (!m_remux) return false;
    // With SaveAll every control counts as changed and is sent.
    auto changed = [this](bool differs) { return SaveAll || differs; };
    bool ok = true;
    // Output settings: commands of their own; each must be confirmed.
    if (changed(rgNCO->ItemIndex() != m_marks.Packet) && rgNCO->ItemIndex() >= 0)
        ok = m_remux->SetPacketMode(static_cast<uint8_t>(rgNCO->ItemIndex())) && ok;
    // Each setter runs before "&& ok" is tested, so one failed setting does not keep the later
    // ones from being sent; a radio group or combo with no item (-1) is never sent.
    if (changed(neNCOFreq->Value() != m_marks.Rate))
        ok = m_remux->SetOutputRate(static_cast<int32_t>(std::nearbyint(neNCOFreq->Value()))) && ok;
    if (changed(rgPCRCorrection->ItemIndex() != m_marks.Pcr) && rgPCRCorrection->ItemIndex() >= 0)
        ok = m_remux->SetPcrCorrection(rgPCRCorrection->ItemIndex() == 1) && ok;
    if (changed(cbARPRepTime->currentIndex() != m_marks.Arp) && cbARPRepTime->currentIndex() >= 0)
        ok = m_remux->SetArpTime(cbARPRepTime->currentIndex()) && ok;
    // Any failed output setting ends the write before the matrix is touched; the marks stay, so
    // the next write sends these settings again.
    if (!ok) {
        ShowStatus(QString::fromStdString(ModulePageTexts::strsLayerStatusTimeout));
        return false;
    }

    // Works on a copy of the model's matrix; the model takes it only after the device has accepted
    // the block.
    std::array<uint8_t, 9> m = m_remux->Matrix;
    TI2CCommandBlock block(0, 0);
    bool muxChanged = false, switchChanged = false, loopChanged = false;
    if (changed(rgMuxCtrl->ItemIndex() != m_marks.MuxCtrl) || changed(cbTestCW->isChecked() != m_marks.TestCW)) {
        const int item = rgMuxCtrl->ItemIndex() < 0 ? 0 : rgMuxCtrl->ItemIndex();
        // Byte 0 is the test bit plus 2 × the mode, with no mode item counted as mode 0; e.g. mode
        // 3 with the test signal on gives 7.
        m[0] = static_cast<uint8_t>((cbTestCW->isChecked() ? 1 : 0) + 2 * item);
        // The device takes the control byte together with the switch bytes it has now.
        block.AddCommand(kRegMuxControl, std::string(reinterpret_cast<const char*>(m.data()), 9));
        muxChanged = true;
    }
    for (size_t n = 0; n < 8; ++n) {
        if (!changed(cbMPX[n]->currentIndex() != m_marks.Inputs[n])) continue;
        // Only the top two bits are replaced, e.g. item 2 (selector 2) on byte 0x15 gives 0x95.
        m[n + 1] = static_cast<uint8_t>(ItemToSelector(cbMPX[n]->currentIndex()) * 64 + (m[n + 1] & 0x3F));
        switchChanged = true;
    }
    // Applied after the input loop, so it overrides the bits cbMPX[6] put into byte 7.
    if (changed(cbASILoop->currentIndex() != m_marks.Loop)) {
        // Both route bits (bit 2 of bytes 7 and 8) are cleared and bit 1 of byte 8 is set before
        // the chosen route is added.
        m[7] &= 0xFB;
        m[8] = static_cast<uint8_t>((m[8] & 0xFB) | 0x02);
        if (cbASILoop->currentIndex() == 1) m[8] |= 0x04;
        // The ASI loop's 0xC4 sets bit 2 and the top two bits of byte 7 (selector 3), which is
        // item 0 of cbMPX[6], so that combo is set to match.
        if (cbASILoop->currentIndex() == 2) {
            m[7] |= 0xC4;
            cbMPX[6]->setCurrentIndex(0);
        }
        switchChanged = loopChanged = true;
    }
    const bool testChanged = changed(rgTestOut->ItemIndex() != m_marks.TestOut);
    // Switch bytes and test output go out in one command, so a change of either sends both; item
    // -1 or item 17 gives selection 0.
    if (testChanged || switchChanged) {
        const int item = rgTestOut->ItemIndex();
        const int selection = item + 1 < kTestOutItems ? item + 1 : 0;
        block.AddCommand(kRegSwitches, TQZRemux::EncodeTestOutput(m, selection));
    }
    // With nothing to send, the marks are still refreshed.
    if (block.Requests.empty()) {
        ResetMarks();
        return true;
    }
    std::string packet, reply;
    block.BuildPacket(packet);
    if (!m_remux->ExecuteModuleBlock(packet, reply)) {
        ShowStatus(QString::fromStdString(ModulePageTexts::strsLayerStatusTimeout));
        return false;
    }
    if (!block.ParseReply(reply)) {
        ShowStatus(QString::fromStdString(ModulePageTexts::strsCmdsNotAllProcessed));
        return false;
    }
    if (loopChanged) RefreshASILoopModule();
    // The model's matrix and the debug view follow only after the device has accepted the block;
    // the switch combos already show the new state.
    if (muxChanged || testChanged || switchChanged) {
        m_remux->SetMatrix(m);
        ShowMuxControl();
    }
    ResetMarks();
    return true;
}


bool TQZPropFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Records the ASI-loop index each time the combo gains focus; every event still reaches the
    // base filter.
    if (watched == cbASILoop && event->type() == QEvent::FocusIn) cbASILoopEnter();
    return TCommonFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// IP-TV streaming

namespace {

// kMPXItem and kMPXSelection name the same choice: item 16 is sent as selection 17 (item + 1).
constexpr int kMPXItem = 16;      // "MPX" of the test output group
constexpr int kMPXSelection = 17; // the multiplexer output as test output selection
// Packet format value of the IP-TV choice: its high nibble 1 is rgPacketFormat's item 1.
constexpr uint8_t kIPTVFormat = 0x10;
const QString kZeroMAC = "00-00-00-00-00-00";

// Counts a handler's nesting while it runs.
class TDepth {
public:
    // Raises the counter for the guard's lifetime, so early returns restore it as well; handlers
    // test the counter to skip the work their own changes would set off.
    explicit TDepth(int& depth) : m_depth(depth) { ++m_depth; }
    ~TDepth() { --m_depth; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;

private:
    int& m_depth;
};

// The streaming button's pictures: a screen with waves (streaming) or a struck-through screen.
QPixmap StreamPicture(bool on)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = on ? QColor(0x20, 0xA0, 0x40) : QColor(0x80, 0x80, 0x80);
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 4.5, 12, 9), 1.5, 1.5);
    p.drawRect(QRectF(6.5, 14.5, 4, 2));
    p.setBrush(Qt::NoBrush);
    if (on) {
        p.setPen(QPen(QColor(0x20, 0x60, 0xD0), 1.5));
        p.drawArc(QRectF(12, 3, 6, 8), -60 * 16, 120 * 16);
        p.drawArc(QRectF(13, 1, 7, 12), -60 * 16, 120 * 16);
    } else {
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
        p.drawLine(QPointF(3, 17), QPointF(17, 3));
    }
    return pm;
}

// Greys a widget's text, or gives it back the style's standard text colour.
void SetTextColour(QWidget* w, bool grey)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, grey ? QColor(0x808080) : w->style()->standardPalette().color(QPalette::Text));
    w->setPalette(pal);
}

TIPEditEx* IPEdit(const char* name, const QString& text)
{
    auto* e = new TIPEditEx;
    e->setObjectName(name);
    e->SetText(text);
    return e;
}

} // namespace

void TQZPropFrame::BuildIPTVControls(QWidget* tab)
{
    auto* l = new QVBoxLayout(tab);
    auto* g = Group("gbStreaming", "IP-TV Streaming", tab);
    auto* lg = new QVBoxLayout(g);
    rgAdressingMode = Radio("rgAdressingMode", "UDP/IP Ziel",
                            {"Eigene Adresse", "Broadcast", "IP-Adresse", "Multicast", QString::fromUtf8("Über Gateway")},
                            5);
    lg->addWidget(rgAdressingMode);

    auto* row = new QHBoxLayout;
    auto* gDest = Group("gbDestination", "Ziel Parameter", g);
    auto* fd = new QFormLayout(gDest);
    nePort = new TNumEdit;
    nePort->setObjectName("nePort");
    nePort->SetDecimals(0);
    nePort->SetMinValue(0);
    nePort->SetMaxValue(65535);
    nePort->SetValue(TQZBaseRemux::DefaultDevicePort);
    nePort->setMaximumWidth(90);
    ieIPAddr = IPEdit("ieIPAddr", "0.0.0.0");
    meMACAddr = new TAlignMaskEdit;
    meMACAddr->setObjectName("meMACAddr");
    // Six hex pairs separated by '-', the separator the MAC lookups below are asked to use.
    meMACAddr->SetEditMask("HH-HH-HH-HH-HH-HH;_");
    meMACAddr->setText(kZeroMAC);
    labPort = NamedLabel("labPort", "Port:");
    labIPAddr = NamedLabel("labIPAddr", "IP-Adresse:");
    labMACAddr = NamedLabel("labMACAddr", "MAC-Adresse:");
    AddFormRow(fd, labPort, nePort);
    AddFormRow(fd, labIPAddr, ieIPAddr);
    AddFormRow(fd, labMACAddr, meMACAddr);
    row->addWidget(gDest, 1);
    auto* gGate = Group("gbGateway", "Gateway", g);
    auto* fg = new QFormLayout(gGate);
    ieGatewayIPAddr = IPEdit("ieGatewayIPAddr", "0.0.0.0");
    ieGatewayMask = IPEdit("ieGatewayMask", "255.255.255.0");
    labGatewayIPAddr = NamedLabel("labGatewayIPAddr", "IP-Adresse:");
    labGatewayMask = NamedLabel("labGatewayMask", "Netzmaske:");
    AddFormRow(fg, labGatewayIPAddr, ieGatewayIPAddr);
    AddFormRow(fg, labGatewayMask, ieGatewayMask);
    row->addWidget(gGate, 1);
    lg->addLayout(row);

    rgPacketFormat = Radio("rgPacketFormat", "Paket Format",
                           {QString::fromUtf8("7 x 204 Byte Proprietär"), "7 x 188 Byte IP-TV",
                            "7 x 188 Byte Transparent", "7 x 204 Byte Transparent"},
                           4);
    // Only the IP-TV format is offered: item 1 is fixed and the group disabled, while
    // ShowStreamingDestination still shows whatever format the device reports.
    rgPacketFormat->SetItemIndex(1);
    rgPacketFormat->setEnabled(false);
    lg->addWidget(rgPacketFormat);

    auto* bottom = new QHBoxLayout;
    cbAlwaysSendTS = new QCheckBox("Streaming auch nach Reset");
    cbAlwaysSendTS->setObjectName("cbAlwaysSendTS");
    bottom->addWidget(cbAlwaysSendTS);
    bottom->addStretch(1);
    btnStreaming = new QPushButton;
    btnStreaming->setObjectName("btnStreaming");
    btnStreaming->setIconSize(QSize(20, 20));
    bottom->addWidget(btnStreaming);
    lg->addLayout(bottom);
    l->addWidget(g);

    auto* gArp = Group("gbARPRepTime", "ARP Repetition Time", tab);
    auto* la = new QHBoxLayout(gArp);
    cbARPRepTime = new QComboBox;
    cbARPRepTime->setObjectName("cbARPRepTime");
    cbARPRepTime->addItem("Aus");
    // Items 0..15 are "Aus", then 16s, 32s, … 240s; the item index itself is what is read from and
    // written to the device.
    for (int n = 1; n < 16; ++n) cbARPRepTime->addItem(QString("%1s").arg(n * 16));
    cbARPRepTime->setCurrentIndex(-1);
    la->addWidget(cbARPRepTime);
    la->addStretch(1);
    l->addWidget(gArp);
    l->addStretch(1);

    // Choosing the chosen mode again fills its destination anew (the own address looked up again).
    rgAdressingMode->ActOnEveryChoice([this] { rgAdressingModeClick(); });
    for (TIPEditEx* e : {ieIPAddr, ieGatewayIPAddr, ieGatewayMask}) e->OnChange = [this] { ieIPAddrChange(); };
    connect(btnStreaming, &QPushButton::clicked, this, [this] { btnStreamingClick(); });
    rgAdressingMode->SetItemIndex(0);
    ShowStreamingButton(false);
}

// First sets which fields are usable for the mode; then, unless the device's destination is being
// shown, fills IP and MAC for it.
void TQZPropFrame::rgAdressingModeClick()
{
    const int item = rgAdressingMode->ItemIndex();
    for (QWidget* w : {static_cast<QWidget*>(labPort), static_cast<QWidget*>(labIPAddr),
                       static_cast<QWidget*>(labMACAddr), static_cast<QWidget*>(ieIPAddr)})
        w->setEnabled(true);
    meMACAddr->setEnabled(false);
    SetTextColour(ieIPAddr, false);
    const bool gateway = item == 4;
    for (QWidget* w : {static_cast<QWidget*>(labGatewayIPAddr), static_cast<QWidget*>(labGatewayMask),
                       static_cast<QWidget*>(ieGatewayIPAddr), static_cast<QWidget*>(ieGatewayMask)}) {
        w->setEnabled(gateway);
        SetTextColour(w, !gateway);
    }
    // Own address: the IP field is filled by the lookup, so it is disabled and greyed.
    if (item == 0) {
        labIPAddr->setEnabled(false);
        ieIPAddr->setEnabled(false);
        SetTextColour(ieIPAddr, true);
    }
    if (item >= 0 && item <= 3) labMACAddr->setEnabled(false);
    if (m_showingDestination) return; // the device's destination is shown as it stands

    // While the fields are being filled, ieIPAddrChange ignores the edits made here.
    const TDepth guard(m_addressing);
    switch (item) {
    case 0: {
        const std::string own = GetLocalIP(std::string());
        ieIPAddr->SetText(QString::fromStdString(own));
        meMACAddr->setText(QString::fromStdString(GetMACOfIP(own, '-')));
        break;
    }
    case 1: {
        const std::string own = GetLocalIP(std::string());
        std::array<uint8_t, 4> a{}, m{};
        ParseIP(own, a);
        ParseIP(GetSubnetMaskOf(own), m);
        std::string text;
        for (size_t i = 0; i < 4; ++i)
            text += (i ? "." : "") + std::to_string((a[i] & m[i]) | static_cast<uint8_t>(~m[i]));
        ieIPAddr->SetText(QString::fromStdString(text));
        meMACAddr->setText("FF-FF-FF-FF-FF-FF");
        break;
    }
    case 3:
        ieIPAddr->SetText("224.0.0.1");
        meMACAddr->setText(QString::fromStdString(MulticastMACOfText("224.0.0.1")));
        break;
    case 2:
    case 4:
        ieIPAddr->SetText("0.0.0.0");
        meMACAddr->setText(kZeroMAC);
        break;
    default: break;
    }
}

void TQZPropFrame::ieIPAddrChange()
{
    // Only typed changes count: edits made while the device's destination is shown or a mode is
    // being filled are ignored.
    if (m_showingDestination || m_addressing > 0) return;
    const int item = rgAdressingMode->ItemIndex();
    const std::string ip = ieIPAddr->Text().toStdString();
    // In IP-address mode the MAC is looked up for the typed address, with the zero MAC shown
    // first; in multicast mode it is derived from the address and kept when the text yields none.
    if (item == 2) {
        meMACAddr->setText(kZeroMAC);
        meMACAddr->setText(QString::fromStdString(GetMACOfIP(ip, '-')));
    } else if (item == 3) {
        const std::string mac = MulticastMACOfText(ip);
        if (!mac.empty()) meMACAddr->setText(QString::fromStdString(mac));
    }
}

void TQZPropFrame::btnStreamingClick()
{
    if (!m_remux) return;
    TRemuxStatus status;
    // A running stream gets command 1 with empty addresses and the model's port.
    if (m_remux->IsStreaming()) {
        m_remux->SetStreamDestination(status, 1, 0, kIPTVFormat, 0, "", "", "", "", m_remux->GetPort());
    } else {
        // Command 3 when streaming is to continue after a reset, otherwise 2.
        const uint8_t command = cbAlwaysSendTS->isChecked() ? 3 : 2;
        const int item = rgAdressingMode->ItemIndex();
        uint8_t mode = static_cast<uint8_t>(item < 0 ? 0 : item);
        uint8_t marker = 0;
        // Gateway mode (item 4) goes out as mode 2 with marker 0xE5, together with the gateway
        // mask and address.
        if (item == 4) {
            marker = 0xE5;
            mode = 2;
        }
        // The stream carries the multiplexer output.
        m_remux->SetTestOutput(kMPXSelection);
        rgTestOut->SetItemIndex(kMPXItem);
        // The mark moves as well, so the next WriteToDevice does not count the test output as a
        // change.
        m_marks.TestOut = kMPXItem;
        m_remux->SetStreamDestination(status, command, mode, kIPTVFormat, marker,
                                      ieGatewayMask->Text().toStdString(), ieGatewayIPAddr->Text().toStdString(),
                                      ieIPAddr->Text().toStdString(), meMACAddr->text().toStdString(),
                                      static_cast<uint16_t>(nePort->Value()));
    }
    // The destination is queried back and shown as the device reports it, not as it was asked for.
    m_remux->QueryDestination();
    ShowStreamingDestination();
}

void TQZPropFrame::ShowStreamingDestination()
{
    if (!m_remux) return;
    // Streaming is judged by the model's OutputRunning after the query.
    const bool streaming = m_remux->OutputRunning != 0;
    {
        // Under this guard the addressing handlers leave the fields as they are set here.
        const TDepth guard(m_showingDestination);
        const int mode = m_remux->AddressingMode;
        rgAdressingMode->SetItemIndex(mode <= 4 ? mode : -1);
        ieIPAddr->SetText(QString::fromStdString(m_remux->DestIP));
        meMACAddr->setText(QString::fromStdString(m_remux->DestMAC));
        nePort->SetValue(m_remux->DestPort);
        // The high nibble of the packet format picks the item, e.g. 0x10 gives 1 (IP-TV); values
        // above 3 select none.
        const int format = m_remux->PacketFormat >> 4;
        rgPacketFormat->SetItemIndex(format <= 3 ? format : -1);
        cbAlwaysSendTS->setChecked(m_remux->KeepOutputAfterReset != 0);
    }
    ShowStreamingButton(streaming);
    btnStreaming->setEnabled(true);
    // The tile's badge follows: it is shown only while streaming with format 0x10.
    if (OnStreamingStateChanged) OnStreamingStateChanged(streaming, m_remux->PacketFormat == kIPTVFormat);
}

void TQZPropFrame::ShowStreamingButton(bool streaming)
{
    m_streamingShown = streaming;
    btnStreaming->setText(streaming ? QZPropTexts::strsStreamingOff : QZPropTexts::strsStreamingOn);
    btnStreaming->setIcon(QIcon(StreamPicture(streaming)));
    BFPageControl->setTabIcon(tabIPTV, streaming ? QIcon(StreamPicture(true)) : QIcon());
    cbAlwaysSendTS->setEnabled(!streaming);
}

void TQZPropFrame::RefreshStreaming()
{
    // The destination is shown only when the query succeeded.
    if (m_remux && m_remux->QueryDestination()) ShowStreamingDestination();
}

// ---------------------------------------------------------------------------------------------------
// Debug views

void TQZPropFrame::BuildDebugViews(QWidget* tab)
{
    // The three views are made once with the page and share its model; the buttons only show them.
    m_entryView = std::make_unique<TPIDEntryTestForm>();
    m_filterView = std::make_unique<TFilterTestForm>();
    m_multiEPIDView = std::make_unique<TMultiEPIDForm>();
    m_entryView->Remux = m_filterView->Remux = m_multiEPIDView->Remux = m_remux;
    auto* row = new QHBoxLayout;
    btnEntries = new QPushButton("Entries");
    btnEntries->setObjectName("btnEntries");
    btnFilters = new QPushButton("Filters");
    btnFilters->setObjectName("btnFilters");
    btnMultiEPID = new QPushButton("MultiEPID");
    btnMultiEPID->setObjectName("btnMultiEPID");
    for (QPushButton* b : {btnEntries, btnFilters, btnMultiEPID}) row->addWidget(b);
    row->addStretch(1);
    // The button row goes first on the debug tab, above the matrix group and the counters added
    // after it.
    if (auto* l = qobject_cast<QBoxLayout*>(tab->layout())) l->addLayout(row);
    connect(btnEntries, &QPushButton::clicked, this, [this] { btnEntriesClick(); });
    connect(btnFilters, &QPushButton::clicked, this, [this] { btnFiltersClick(); });
    connect(btnMultiEPID, &QPushButton::clicked, this, [this] { btnMultiEPIDClick(); });
}

void TQZPropFrame::btnEntriesClick()
{
    m_entryView->show();
    m_entryView->raise();
}

void TQZPropFrame::btnFiltersClick() { m_filterView->ShowCentredOn(window()); }

void TQZPropFrame::btnMultiEPIDClick()
{
    m_multiEPIDView->show();
    m_multiEPIDView->raise();
}

// ---------------------------------------------------------------------------------------------------
// Configuration block

namespace {

// Latin-1 both ways, byte for byte, so the block's byte strings round-trip through the labels and
// combos.
QString Text8(const std::string& bytes) { return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size())); }
std::string Bytes8(const QString& text) { return text.toLatin1().toStdString(); }

// The controls of the "Programmierung" tab, found by name (absent ones keep the loaded values).
const char* const kNumberNames[6] = {"nePATTime", "neNITRate", "neSDTRate", "nePATRate", "nePMTRate", "neCATRate"};
// The array positions fix the order of Numbers and Ticks in the block.
const char* const kTickNames[7] = {"cbNIT", "cbSDT", "cbPAT", "cbPMT", "cbCAT", "cbClockSignal", "cbNullPackets"};

std::vector<std::string> ComboItems(const QComboBox* c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(Bytes8(c->itemText(i)));
    return out;
}

} // namespace

// Fills the block from the controls; any control looked up by name that is absent leaves its block
// fields as they were.
void TQZPropFrame::CollectBlock(TQZPageBlock& b)
{
    // The generator's block as the generator writes it.
    if (m_tableEdit) {
        TMemoryStream t;
        TTableEditBlock tables;
        if (m_tableEdit->SaveToStream(&t)) {
            t.SetPosition(0);
            // The tables are replaced only when the generator's stream reads back; otherwise the
            // block keeps its earlier tables.
            if (ReadTableEditBlock(&t, tables)) b.Tables = std::move(tables);
        }
    }
    b.SWVersion = Bytes8(labSWVer->text());
    b.HWVersion = Bytes8(labHWVer->text());
    b.Serial = Bytes8(labSerNr->text());
    b.PCRCorrection = rgPCRCorrection->ItemIndex();
    b.PacketItem = rgNCO->ItemIndex();
    // The rate is stored as whole bits per second.
    b.OutputRate = static_cast<int32_t>(std::nearbyint(neNCOFreq->Value()));
    b.OverflowLED = ledTSOverflow->State();
    b.PIDErrors = Bytes8(labPIDErrors->text());
    auto sources = [this](const char* tick, const char* list, bool& take, std::vector<std::string>& items,
                          int32_t& item) {
        if (auto* t = findChild<QCheckBox*>(tick)) take = t->isChecked();
        if (auto* c = findChild<QComboBox*>(list)) {
            items = ComboItems(c);
            item = c->currentIndex();
        }
    };
    sources("cbIncludeEIT", "cbEITModule", b.TakeEIT, b.EITSources, b.EITItem);
    sources("cbIncludeTDTTOT", "cbTDTTOTModule", b.TakeTDT, b.TDTSources, b.TDTItem);
    for (size_t i = 0; i < 6; ++i)
        if (auto* e = findChild<TNumEdit*>(kNumberNames[i])) b.Numbers[i] = static_cast<int32_t>(std::nearbyint(e->Value()));
    if (auto* r = findChild<TRadioGroup*>("rgProgOptions")) b.ProgOption = r->ItemIndex();
    for (size_t i = 0; i < 7; ++i)
        if (auto* c = findChild<QCheckBox*>(kTickNames[i])) b.Ticks[i] = c->isChecked();
    b.ARPTime = cbARPRepTime->currentIndex();
    b.Tree.clear();
    // The tree order is kept as remapper indices, each row's entry with its children, so
    // FinishPendingLoad can match it to the entries after a reload.
    if (m_treeModel && m_remapper)
        for (const TRemapTreeModel::TOrderRow& r : m_treeModel->Order()) {
            TQZPageBlock::TRow row{m_remapper->IndexOf(r.Entry), {}};
            for (TPIDFilterData* c : r.Children) row.Children.push_back(m_remapper->IndexOf(c));
            b.Tree.push_back(std::move(row));
        }
    b.SortColumn = m_treeModel ? m_treeModel->SortColumn() : -1;
    // The direction is 1 for descending and 0 otherwise; without a model the column is -1.
    b.SortDirection = m_treeModel && m_treeModel->SortOrder() == Qt::DescendingOrder ? 1 : 0;
}

bool TQZPropFrame::SaveToStream(TStream* stream)
{
    if (!stream) return false;
    // The collected block is also kept in m_block.
    CollectBlock(m_block);
    return WriteQZPageBlock(stream, m_block);
}

// Refuses a block whose program option lies beyond rgProgOptions' items; no other field is checked
// here.
bool TQZPropFrame::FitsControls(const TQZPageBlock& b) const
{
    if (auto* r = findChild<TRadioGroup*>("rgProgOptions"); r && b.ProgOption >= r->Items().size()) return false;
    return true;
}

bool TQZPropFrame::ApplyBlock(TQZPageBlock& b)
{
    // The generator first: the only part that could still refuse (it checks its block once more).
    if (m_tableEdit) {
        TMemoryStream t;
        // The block's tables are written to a stream and loaded by the generator; a refusal ends
        // the apply before any other control changes.
        if (!WriteTableEditBlock(&t, b.Tables)) return false;
        t.SetPosition(0);
        if (!m_tableEdit->LoadFromStream(&t)) return false;
    }
    labSWVer->setText(Text8(b.SWVersion));
    labHWVer->setText(Text8(b.HWVersion));
    labSerNr->setText(Text8(b.Serial));
    rgPCRCorrection->SetItemIndex(b.PCRCorrection);
    rgNCO->SetItemIndex(b.PacketItem);
    neNCOFreq->SetValue(b.OutputRate);
    UpdateNetRate();
    SetAlarmLEDState(ledTSOverflow, b.OverflowLED);
    labPIDErrors->setText(Text8(b.PIDErrors));
    auto sources = [this](const char* tick, const char* list, bool take, const std::vector<std::string>& items,
                          int32_t item) {
        if (auto* t = findChild<QCheckBox*>(tick)) t->setChecked(take);
        if (auto* c = findChild<QComboBox*>(list)) {
            c->clear();
            for (const std::string& i : items) c->addItem(Text8(i));
            c->setCurrentIndex(item);
        }
    };
    sources("cbIncludeEIT", "cbEITModule", b.TakeEIT, b.EITSources, b.EITItem);
    sources("cbIncludeTDTTOT", "cbTDTTOTModule", b.TakeTDT, b.TDTSources, b.TDTItem);
    for (size_t i = 0; i < 6; ++i)
        if (auto* e = findChild<TNumEdit*>(kNumberNames[i])) {
            // A count beyond the edit's limits is taken at the nearest limit.
            double v = b.Numbers[i];
            // For example limits 0..100 and a saved 250 give 100; when the limits are equal the
            // value is not clamped.
            if (e->MaxValue() > e->MinValue()) v = std::clamp(v, e->MinValue(), e->MaxValue());
            e->SetValue(v);
        }
    if (auto* r = findChild<TRadioGroup*>("rgProgOptions")) r->SetItemIndex(b.ProgOption);
    for (size_t i = 0; i < 7; ++i)
        if (auto* c = findChild<QCheckBox*>(kTickNames[i])) c->setChecked(b.Ticks[i]);
    cbARPRepTime->setCurrentIndex(b.ARPTime);
    return true;
}

bool TQZPropFrame::LoadFromStream(TStream* stream)
{
    if (!stream || !m_remux) return false;
    // During a configuration load the model has read its new remapper but not yet taken it over.
    const TPIDRemapper* target = m_remux->LoadingRemapper ? m_remux->LoadingRemapper : m_remux->Remapper.get();
    const TPIDRemapper none;
    // On any failure the stream is put back to the block's start.
    const int64_t start = stream->Position();
    TQZPageBlock b;
    if (!ReadQZPageBlock(stream, target ? *target : none, b) || !FitsControls(b) || !ApplyBlock(b)) {
        stream->SetPosition(start);
        return false;
    }
    m_block = std::move(b);
    // Tree order, source lists and counters wait for FinishPendingLoad: it runs at once when no
    // remapper is loading, otherwise from the tile's UpdateDeviceInfo once the model has taken
    // over the new remapper.
    m_loadPending = true;
    if (!m_remux->LoadingRemapper) FinishPendingLoad();
    return true;
}

void TQZPropFrame::FinishPendingLoad()
{
    // Runs once per load, because the flag is cleared first.
    if (!m_loadPending || !m_remux) return;
    m_loadPending = false;
    // Rebuilds the tree for the remapper the model now holds, before the saved order is matched to
    // its entries.
    AttachRemapper();
    ShowStreamingDestination();
    if (m_treeModel && m_remapper) {
        std::vector<TRemapTreeModel::TOrderRow> order;
        // Saved indices outside the remapper become null entries.
        auto entry = [this](int32_t i) { return i >= 0 && i < m_remapper->Count() ? m_remapper->Entry(i) : nullptr; };
        for (const TQZPageBlock::TRow& r : m_block.Tree) {
            TRemapTreeModel::TOrderRow row{entry(r.Entry), {}};
            for (int32_t c : r.Children) row.Children.push_back(entry(c));
            order.push_back(std::move(row));
        }
        m_treeModel->RestoreOrder(order, m_block.SortColumn,
                                  m_block.SortDirection ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // The source lists again from the model's channels, which carry slot and channel with each item;
    // when they differ from the saved texts the saved texts stay (without a source to program from).
    auto relink = [this](QComboBox* list, const std::vector<std::string>& items, int32_t item) {
        if (!list) return;
        FillSourceList(list, true);
        if (ComboItems(list) != items) {
            list->clear();
            for (const std::string& i : items) list->addItem(Text8(i));
        }
        list->setCurrentIndex(item);
    };
    relink(cbEITModule, m_block.EITSources, m_block.EITItem);
    relink(cbTDTTOTModule, m_block.TDTSources, m_block.TDTItem);
    // Counters for every input slot and both channels; channels without an output TS are skipped
    // inside UpdateTSCounters.
    for (int32_t slot = 0; slot < TQZRemux::InputSlots; ++slot)
        for (int32_t ch = 1; ch <= 2; ++ch) UpdateTSCounters(slot, ch);
    CheckPIDs();
    ShowMuxControl();
    ShowSwitches();
    // Once every control shows the loaded state, those values become the marks, so the next write
    // sends only later changes.
    ResetMarks();
    ResetChangedControls(this);
}
