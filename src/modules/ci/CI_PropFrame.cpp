/*
 * The property page of a CI slot. Its frontend tab shows status boxes and the service, decoding
 * status and CA id trees, and its extended tab holds the filtering choice and an editable PID
 * list. Each read runs commands built by CIPageCore, decodes the answers into m_services,
 * m_status, m_ca or m_pids, and redraws the tree through its Show method. Ticks and typed PIDs go
 * from the item subclasses back into the page, which writes them to the device. m_filling and
 * m_settingFilter mark the page's own changes so that they do not re-enter those handlers.
 * SaveToStream and LoadFromStream move the same members through the configuration block.
 */
#include "CI_PropFrame.h"

#include "DelphiFormat.h"
#include "NAVO_CoreLibGui.h"
#include "Remux.h"
#include "Stream.h"
#include "TunerPageParts.h"
#include "VAV_Controls.h"
#include "VTEditors.h"
#include "lcQtLang.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace CIPageCore;

namespace CIPropTexts {
// Defaults only; UpdateStrings replaces each text with the one of the current language.
QString strsInvalidPID = "Eingegebene PID ist ungültig!";
// The %d is filled by DFormatV with a row's error seconds.
QString strsErrSeconds = "Fehler: %d [s]";
QString strsTooManyServices = "Zu viele Services zum Entschlüssen ausgewählt!";
QString strsPIDListIncomplete =
    "Die PID-Liste ist unvollständig und wird nicht geschrieben. Bitte die Liste zuerst auslesen!";
} // namespace CIPropTexts

namespace {

using TunerPageParts::Latin1;

// A name as the CAM gives it, shown up to its first zero byte.
QString NameText(const std::string& s) { return QString::fromLatin1(s.c_str()); }

// The shared pictures of the trees: 0 grey key, 1 yellow key, 2 film, 3 loudspeaker, 4 data, 5 green
// tick, 6 red cross.
enum TImage { imgKeyGrey, imgKeyYellow, imgFilm, imgSpeaker, imgData, imgTick, imgCross };

// Draws a 16 by 16 key in the given colour: a ring, a shaft and a bit.
QIcon KeyIcon(const QColor& colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 4.5, 7, 7));
    p.drawRect(QRectF(8.5, 7, 6.5, 2));
    p.drawRect(QRectF(12, 9, 2, 3));
    return QIcon(pm);
}

// Any index outside TImage gives an empty icon.
QIcon Image(int index)
{
    QStyle* s = QApplication::style();
    switch (index) {
    case imgKeyGrey: return KeyIcon(QColor(0xA0, 0xA0, 0xA0));
    case imgKeyYellow: return KeyIcon(QColor(0xF0, 0xD0, 0x20));
    case imgFilm: return s->standardIcon(QStyle::SP_MediaPlay);
    case imgSpeaker: return s->standardIcon(QStyle::SP_MediaVolume);
    case imgData: return s->standardIcon(QStyle::SP_FileIcon);
    case imgTick: return s->standardIcon(QStyle::SP_DialogApplyButton);
    case imgCross: return s->standardIcon(QStyle::SP_DialogCancelButton);
    default: return QIcon();
    }
}

// A flat tree; the columns in `fitted` take the width of their contents.
QTreeWidget* NewTree(const char* name, const QStringList& columns, std::initializer_list<int> fitted)
{
    // Trees start read-only; the PID tree sets its own edit triggers.
    auto* t = new QTreeWidget;
    t->setObjectName(name);
    t->setRootIsDecorated(false);
    t->setHeaderLabels(columns);
    for (int c : fitted) t->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setUniformRowHeights(true);
    return t;
}

QGroupBox* NewGroup(const QString& title, const char* name)
{
    auto* g = new QGroupBox(title);
    g->setObjectName(name);
    return g;
}

QLabel* NewLabel(const QString& text, const char* name)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

} // namespace

// A row of the service tree: its box goes through the page, which may refuse the tick.
class TCIServiceItem : public QTreeWidgetItem {
public:
    explicit TCIServiceItem(TCIPropFrame* page) : m_page(page) {}
    void setData(int column, int role, const QVariant& value) override
    {
        // Every user change of the box in column 0 goes to the page, and the base setData is
        // skipped. The box therefore changes only when the page sets it again under m_filling, and
        // a refused tick leaves the box as it was.
        if (role == Qt::CheckStateRole && column == 0 && !m_page->m_filling) {
            // The row index equals the position in m_services because ShowServiceTree adds rows in
            // that order.
            const int row = treeWidget() ? treeWidget()->indexOfTopLevelItem(this) : -1;
            if (row >= 0) m_page->SetServiceTicked(row, value.toInt() == Qt::Checked);
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    TCIPropFrame* m_page;
};

// A row of the PID filter tree: typed text goes through the page.
class TCIPIDItem : public QTreeWidgetItem {
public:
    explicit TCIPIDItem(TCIPropFrame* page) : m_page(page) {}
    void setData(int column, int role, const QVariant& value) override
    {
        // Typed text never reaches the item directly; the page parses it and writes the display
        // text itself, or refuses it.
        if (role == Qt::EditRole && treeWidget()) {
            m_page->vtPIDFilterNewText(treeWidget()->indexOfTopLevelItem(this), column, value.toString());
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    TCIPropFrame* m_page;
};

TCIPropFrame::TCIPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                           bool autoFloat, bool appWindow)
    : TCommonModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TCIPropFrame")
{
    // ---- Frontend: the boxes in a row, the trees below.
    auto* fe = static_cast<QVBoxLayout*>(tsFrontend->layout());
    // The version box is moved out of the frontend layout into the grid of boxes.
    fe->removeWidget(gbSWHWVer);
    auto* boxes = new QGridLayout;
    boxes->addWidget(gbSWHWVer, 0, 0);

    gbInput = NewGroup("Eingang", "gbInput");
    auto* inLayout = new QHBoxLayout(gbInput);
    inLayout->addWidget(NewLabel("Transport Strom:", "labTSStatus"));
    ledTSStatus = new TNMSAlarmLED;
    ledTSStatus->setObjectName("ledTSStatus");
    SetAlarmLEDState(ledTSStatus, -1);
    inLayout->addWidget(ledTSStatus);
    inLayout->addStretch(1);
    boxes->addWidget(gbInput, 0, 1);

    gbCAM = NewGroup("Conditional Access Modul", "gbCAM");
    auto* camLayout = new QHBoxLayout(gbCAM);
    camLayout->addWidget(NewLabel("CAM Name:", "labCAM"));
    labCAMName = NewLabel(QString(), "labCAMName");
    camLayout->addWidget(labCAMName, 1);
    boxes->addWidget(gbCAM, 0, 2);

    boxes->addWidget(AddSerialGroup(nullptr), 1, 0);
    gbReset = NewGroup("Modul-Reset", "gbReset");
    auto* resetLayout = new QHBoxLayout(gbReset);
    btnReset = new QPushButton("&Reset");
    btnReset->setObjectName("btnReset");
    resetLayout->addWidget(btnReset);
    boxes->addWidget(gbReset, 1, 1);
    boxes->setColumnStretch(2, 1);
    fe->addLayout(boxes);

    vtServices = NewTree("vtServices", {"Decode", "PID", "Service Name"}, {0, 1});
    fe->addWidget(vtServices, 3);
    auto* lower = new QHBoxLayout;
    auto* statusColumn = new QVBoxLayout;
    vtStatus = NewTree("vtStatus", {"PID", "Decodierung OK", "Watchdog Events"}, {0, 1});
    statusColumn->addWidget(vtStatus, 1);
    btnRefreshCounters = new QPushButton("&Update");
    btnRefreshCounters->setObjectName("btnRefreshCounters");
    statusColumn->addWidget(btnRefreshCounters, 0, Qt::AlignRight);
    lower->addLayout(statusColumn, 3);
    vtCASysIDs = NewTree("vtCASysIDs", {"CA SysIDs", "", "", ""}, {0, 1, 2});
    lower->addWidget(vtCASysIDs, 2);
    fe->addLayout(lower, 2);
    fe->setAlignment(Qt::Alignment());

    // ---- Erweiterte Optionen
    tsExtended = new QWidget;
    tsExtended->setObjectName("tsExtended");
    auto* ext = new QVBoxLayout(tsExtended);
    rgFiltering = new TNMSRadioGroup;
    rgFiltering->setObjectName("rgFiltering");
    rgFiltering->setTitle("Zu entschlüsselnde PIDs");
    rgFiltering->SetItems({"Alle PIDs", "Nur Elementary Streams der Liste"});
    rgFiltering->SetItemIndex(0);
    ext->addWidget(rgFiltering);
    vtPIDFilter = NewTree("vtPIDFilter", {"Nr", "PID", "Nr", "PID"}, {0, 2});
    // SelectItems lets a single PID cell be current, which the focus rule below needs.
    vtPIDFilter->setSelectionBehavior(QAbstractItemView::SelectItems);
    vtPIDFilter->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::SelectedClicked);
    m_pidDelegate = new TVTEditDelegate(vtPIDFilter);
    vtPIDFilter->setItemDelegate(m_pidDelegate);
    // Only the two PID columns get an editor, which is given the text "0x".
    m_pidDelegate->OnCreateEditor = [](const QModelIndex& index) -> std::unique_ptr<TCustomEditLink> {
        if (index.column() != 1 && index.column() != 3) return nullptr;
        return std::make_unique<TDefEditEditLink>("0x", false);
    };
    ext->addWidget(vtPIDFilter, 1);
    BFPageControl->addTab(tsExtended, "Erweiterte Optionen");

    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnRefreshCounters, &QPushButton::clicked, this, [this] { ReadDecodeStatus(); });
    // "Alle PIDs" clears the list whenever the operator chooses it, also when it is chosen already.
    rgFiltering->ActOnEveryChoice([this] {
        // m_settingFilter is set while the page changes the choice itself, so only the operator's
        // choice clears the list.
        if (!m_settingFilter) rgFilteringClick();
    });
    // The focus may rest only on the two PID columns.
    connect(vtPIDFilter->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // When the focus moves to a number column, the selection is cleared.
                if (current.isValid() && current.column() != 1 && current.column() != 3)
                    vtPIDFilter->clearSelection();
            });

    // The CAM name and the serial number are the module's data, never texts of the language.
    for (const char* data : {"labCAMName", "labSerNr"}) lcLang().Lang().DoNotTranslate.push_back(data);
    LoadedControls(BFPageControl);
    // Saving starts disabled; BFPageControlChange enables it on the extended tab only.
    BFbtnSave->setEnabled(false);
    SetOriginalSize();
    AfterConstruction();
}

void TCIPropFrame::UpdateStrings()
{
    TCommonModPropFrame::UpdateStrings();
    using namespace CIPropTexts;
    strsInvalidPID = TextOf("strsInvalidPID", "Eingegebene PID ist ungültig!");
    strsErrSeconds = TextOf("strsErrSeconds", "Fehler: %d [s]");
    strsTooManyServices = TextOf("strsTooManyServices", "Zu viele Services zum Entschlüssen ausgewählt!");
    strsPIDListIncomplete = TextOf(
        "strsPIDListIncomplete",
        "Die PID-Liste ist unvollständig und wird nicht geschrieben. Bitte die Liste zuerst auslesen!");
    // Redraws the status rows, when the tree exists, so that their error texts take the new
    // language.
    if (vtStatus) ShowStatusTree();
}

std::string TCIPropFrame::CAMName() const { return m_camName; }

void TCIPropFrame::ShowInputLamp(int state)
{
    SetAlarmLEDState(ledTSStatus, state);
    // Passes channel 1 to the tile.
    if (OnTSStatus) OnTSStatus(state, 1);
}

void TCIPropFrame::AfterCAMName(const std::string& name)
{
    m_camName = name;
    labCAMName->setText(NameText(name));
    if (OnCAMName) OnCAMName(name);
}

// ---------------------------------------------------------------------------------------------------
// Reads

bool TCIPropFrame::ReadFromDevice()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowStatus(QString(), false);
    // The cursor is restored before the early return so a failed read does not leave it busy.
    const bool first = RunCommands(ReadCommands(), TAnswerLengths::ByPage);
    QApplication::restoreOverrideCursor();
    if (!first) return false;
    TakeVersionsAndSerial();
    // Reply 3 is the 0x1700 answer and reply 4 the 0x010 answer of ReadCommands.
    AfterCAMName(CmdBlock->GetReplyData(3));
    TakeStatus(CmdBlock->GetReplyData(4));
    ShowInputLamp(ModPageCore::FrontendStateOf(ModuleStatus));
    bool ok = ReadCAMServices();
    // Each read is called before && ok, so every read runs even after an earlier one failed; the
    // result is false if any of them failed.
    ok = ReadDecodeStatus() && ok;
    ok = ReadCASystemIDs() && ok;
    ok = ReadPIDFilter() && ok;
    return ok;
}

bool TCIPropFrame::ReadCAMServices()
{
    CAMServices.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowStatus(QString(), false);
    bool ok = true;
    bool ended = false;
    // A failed batch makes the result false, but reading goes on with the next offset. At most 16
    // batches of 16 entries are read.
    for (int n = 0; !ended && n < MaxServices; n += BatchSize) {
        if (!RunCommands(CAMBatchCommands(n), TAnswerLengths::ByPage)) {
            ok = false;
            continue;
        }
        std::vector<std::string> answers;
        for (int j = 0; j < static_cast<int>(CmdBlock->Requests.size()); ++j) answers.push_back(CmdBlock->GetReplyData(j));
        ended = DecodeCAMBatch(answers, n, CAMServices);
    }
    // The selection is read before the tree is filled, so the ticks show the device's state.
    ok = ReadSelectedServices() && ok;
    FillServiceTree();
    QApplication::restoreOverrideCursor();
    return ok;
}

bool TCIPropFrame::ReadSelectedServices()
{
    if (!RunCommands({{0x1600, {}}}, TAnswerLengths::ByPage)) return false;
    const std::optional<TIdList> ids = DecodeIdList(CmdBlock->GetReplyData(0));
    // A wrong-length answer counts as success but keeps the old m_deviceIds and marks nothing.
    if (!ids) return true;
    m_deviceIds = ids;
    // Ids that are not in the CAM list are passed over by MarkSelected.
    for (uint16_t id : *ids)
        if (id != 0) MarkSelected(id);
    return true;
}

// Marks the first service with this id and returns its index, or -1 when none matches.
int TCIPropFrame::MarkSelected(uint16_t serviceId)
{
    for (size_t i = 0; i < CAMServices.size(); ++i)
        if (CAMServices[i].ServiceID == serviceId) {
            CAMServices[i].Selected = true;
            return static_cast<int>(i);
        }
    return -1;
}

void TCIPropFrame::FillServiceTree()
{
    m_services.clear();
    // Each service is copied and its EntryNo zeroed for the tree, while CAMServices keeps the list
    // positions.
    for (TServiceInfo s : CAMServices) {
        s.EntryNo = 0;
        m_services.push_back(std::move(s));
    }
    ShowServiceTree();
}

void TCIPropFrame::ShowServiceTree()
{
    // m_filling lets setCheckState reach the base item instead of SetServiceTicked.
    m_filling = true;
    vtServices->setUpdatesEnabled(false);
    vtServices->clear();
    for (const TServiceInfo& s : m_services) {
        auto* item = new TCIServiceItem(this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, s.Selected ? Qt::Checked : Qt::Unchecked);
        // Only scrambled services get a key, yellow when selected and grey otherwise.
        if (s.CAFlag) item->setIcon(0, Image(s.Selected ? imgKeyYellow : imgKeyGrey));
        item->setText(1, QString::fromStdString(ServiceIdText(s.ServiceID)));
        item->setText(2, NameText(s.Name));
        item->setIcon(2, Image(s.ServiceType == 1 ? imgFilm : s.ServiceType == 2 ? imgSpeaker : imgData));
        vtServices->addTopLevelItem(item);
    }
    vtServices->setUpdatesEnabled(true);
    m_filling = false;
}

bool TCIPropFrame::SetServiceTicked(int row, bool ticked)
{
    if (row < 0 || row >= static_cast<int>(m_services.size())) return false;
    TServiceInfo& s = m_services[static_cast<size_t>(row)];
    // An unchanged tick needs no write and counts as success.
    if (s.Selected == ticked) return true;
    if (ticked) {
        int selected = 0;
        for (const TServiceInfo& n : m_services) selected += n.Selected ? 1 : 0;
        // Counts the services ticked before this one. With 12 already ticked, the tick is refused
        // and its box stays empty.
        if (selected >= MaxSelected) {
            ShowMessage(CIPropTexts::strsTooManyServices, mtInformation, MsgBtn(mbOK));
            return false;
        }
    }
    s.Selected = ticked;
    QTreeWidgetItem* item = vtServices->topLevelItem(row);
    // m_filling lets the item store the new check state without calling back into this method.
    m_filling = true;
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    if (s.CAFlag) item->setIcon(0, Image(ticked ? imgKeyYellow : imgKeyGrey));
    m_filling = false;
    // Every accepted tick writes 0x1600 at once and then reads the decoding status again; the
    // results of both are not used here.
    WriteSelectedServices();
    ReadDecodeStatus();
    return true;
}

bool TCIPropFrame::WriteSelectedServices()
{
    std::vector<uint16_t> ids;
    for (const TServiceInfo& s : m_services)
        if (s.Selected) ids.push_back(s.ServiceID);
    const std::string bytes = SelectedIdsBytes(ids);
    ShowStatus(QString(), false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = RunCommands({{0x1600, bytes}}, TAnswerLengths::ByPage);
    QApplication::restoreOverrideCursor();
    // After a successful write, m_deviceIds holds the ids in the order written, which is the order
    // of the status pairs. The 24 bytes always decode.
    if (ok) m_deviceIds = DecodeIdList(bytes);
    return ok;
}

TIdList TCIPropFrame::StatusIds() const
{
    // Without a device list, as after loading, the ids are built from the ticked services in tree
    // order.
    if (m_deviceIds) return *m_deviceIds;
    std::vector<uint16_t> ids;
    for (const TServiceInfo& s : m_services)
        if (s.Selected) ids.push_back(s.ServiceID);
    // SelectedIdsBytes always gives 24 bytes, so DecodeIdList always returns a value here.
    return *DecodeIdList(SelectedIdsBytes(ids));
}

bool TCIPropFrame::ReadDecodeStatus()
{
    m_status.clear();
    // The tree is emptied before the read, so a failed read leaves it empty.
    ShowStatusTree();
    ShowStatus(QString(), false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = RunCommands({{0x1A00, {}}}, TAnswerLengths::ByPage);
    QApplication::restoreOverrideCursor();
    if (!ok) return false;
    m_status = DecodeStatus(CmdBlock->GetReplyData(0), StatusIds());
    ShowStatusTree();
    return true;
}

void TCIPropFrame::ShowStatusTree()
{
    vtStatus->clear();
    for (const TStatusRow& r : m_status) {
        auto* item = new QTreeWidgetItem(vtStatus);
        item->setText(0, QString::fromStdString(ServiceIdText(r.ServiceID)));
        if (r.DecodingOK) {
            item->setIcon(1, Image(imgTick));
        } else {
            item->setText(1, QString::fromStdString(
                                 DFormatV(CIPropTexts::strsErrSeconds.toStdString(), {int64_t(r.ErrorSeconds)})));
            item->setIcon(1, Image(imgCross));
        }
        item->setText(2, QString::number(r.WatchdogEvents));
    }
}

namespace {
// One answer per request, in request order.
std::vector<std::string> AnswersOf(const TI2CCommandBlock& block)
{
    std::vector<std::string> answers;
    for (int i = 0; i < static_cast<int>(block.Requests.size()); ++i) answers.push_back(block.GetReplyData(i));
    return answers;
}
} // namespace

bool TCIPropFrame::ReadCASystemIDs()
{
    m_ca.clear();
    // The tree is emptied before the read, so a failed read leaves it empty.
    ShowCATree();
    ShowStatus(QString(), false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = RunCommands({{0x1800, {}}, {0x1801, {}}, {0x1802, {}}, {0x1803, {}}}, TAnswerLengths::ByPage);
    QApplication::restoreOverrideCursor();
    if (!ok) return false;
    m_ca = DecodeCAIDs(AnswersOf(*CmdBlock));
    ShowCATree();
    return true;
}

void TCIPropFrame::ShowCATree()
{
    vtCASysIDs->clear();
    for (const TCARow& r : m_ca) {
        auto* item = new QTreeWidgetItem(vtCASysIDs);
        for (int c = 0; c < 4; ++c) item->setText(c, QString::fromStdString(HexCellText(r.IDs[static_cast<size_t>(c)])));
    }
}

bool TCIPropFrame::ReadPIDFilter()
{
    m_pids.clear();
    ShowPIDTree();
    ShowStatus(QString(), false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = RunCommands({{0x1900, {}}, {0x1901, {}}, {0x1902, {}}, {0x1903, {}}}, TAnswerLengths::ByPage);
    QApplication::restoreOverrideCursor();
    if (!ok) return false;
    const TPIDFilter f = DecodePIDFilter(AnswersOf(*CmdBlock));
    // SetFiltering changes the choice without clearing the list just read.
    if (f.Filtering) SetFiltering(*f.Filtering);
    m_pids = f.Rows;
    ShowPIDTree();
    return true;
}

void TCIPropFrame::SetFiltering(int item)
{
    m_settingFilter = true;
    rgFiltering->SetItemIndex(item);
    m_settingFilter = false;
}

void TCIPropFrame::ShowPIDTree()
{
    vtPIDFilter->clear();
    for (const TPIDRow& r : m_pids) {
        auto* item = new TCIPIDItem(this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        // The cells are written through the base class, so the display texts never pass through
        // vtPIDFilterNewText.
        QTreeWidgetItem* base = item;
        base->QTreeWidgetItem::setData(0, Qt::DisplayRole, QString::number(r.EntryA));
        base->QTreeWidgetItem::setData(1, Qt::DisplayRole, QString::fromStdString(HexCellText(r.PIDA)));
        base->QTreeWidgetItem::setData(2, Qt::DisplayRole, QString::number(r.EntryB));
        base->QTreeWidgetItem::setData(3, Qt::DisplayRole, QString::fromStdString(HexCellText(r.PIDB)));
        vtPIDFilter->addTopLevelItem(item);
    }
}

// ---------------------------------------------------------------------------------------------------
// PID filter

bool TCIPropFrame::vtPIDFilterNewText(int row, int column, const QString& text)
{
    // Only rows of m_pids and the two PID columns can be edited.
    if (row < 0 || row >= static_cast<int>(m_pids.size()) || (column != 1 && column != 3)) return false;
    const int pid = ParsePIDText(text.toStdString());
    if (pid < 0) {
        ShowMessage(CIPropTexts::strsInvalidPID, mtCustom, MsgBtn(mbOK));
        // A refused text leaves the cell and m_pids as they were.
        vtPIDFilter->clearSelection();
        return false;
    }
    TPIDRow& r = m_pids[static_cast<size_t>(row)];
    (column == 1 ? r.PIDA : r.PIDB) = static_cast<uint16_t>(pid);
    QTreeWidgetItem* item = vtPIDFilter->topLevelItem(row);
    item->QTreeWidgetItem::setData(column, Qt::DisplayRole, QString::fromStdString(HexCellText(static_cast<uint16_t>(pid))));
    // A nonzero first PID switches to "only the listed" streams, the same rule DecodePIDFilter
    // uses. A first PID set back to 0 does not switch the choice back.
    if (row == 0 && r.PIDA != 0) SetFiltering(1);
    return true;
}

void TCIPropFrame::rgFilteringClick()
{
    // Only "Alle PIDs" clears the list. The entry numbers stay, so the list remains whole for
    // PIDFilterBytes.
    if (rgFiltering->ItemIndex() != 0) return;
    for (TPIDRow& r : m_pids) r.PIDA = r.PIDB = 0;
    vtPIDFilter->setUpdatesEnabled(false);
    ShowPIDTree();
    vtPIDFilter->setUpdatesEnabled(true);
}

bool TCIPropFrame::WritePIDFilter()
{
    // Refused when m_pids does not cover entries 1..48 once each, for example after a read in
    // which one answer had another length than 24 bytes. An empty list writes 96 zero bytes.
    const std::optional<std::string> bytes = PIDFilterBytes(m_pids);
    if (!bytes) {
        ShowMessage(CIPropTexts::strsPIDListIncomplete, mtWarning, MsgBtn(mbOK));
        return false;
    }
    ShowStatus(QString(), false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = RunCommands(PIDFilterCommands(*bytes), TAnswerLengths::ByPage);
    QApplication::restoreOverrideCursor();
    return ok;
}

// Saving is possible only on the extended options tab (index 1).
void TCIPropFrame::BFPageControlChange() { BFbtnSave->setEnabled(BFPageControl->currentIndex() == 1); }

void TCIPropFrame::btnResetClick()
{
    // The reset runs only after the operator answers Yes.
    if (ShowMessage(ModPropTexts::strsConfirmReset, mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbCancel)) != mrYes)
        return;
    ShowStatus(QString(), false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs 0x110 without answer lengths, and its result is not used.
    RunCommands({{0x110, {}}});
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------------
// Configuration block

bool TCIPropFrame::SaveToStream(TStream* stream)
{
    // The base block comes first, and the CI block follows it in the same stream.
    if (!TCommonModPropFrame::SaveToStream(stream)) return false;
    TBlock b;
    b.Serial = SerialText;
    b.CAMName = m_camName;
    b.ModuleStatus = ModuleStatus;
    b.Filtering = rgFiltering->ItemIndex();
    b.Services = m_services;
    b.Status = m_status;
    b.CARows = m_ca;
    b.PIDRows = m_pids;
    return WriteBlock(stream, b);
}

bool TCIPropFrame::LoadFromStream(TStream* stream)
{
    if (!stream) return false;
    const int64_t start = stream->Position();
    std::string sw, hw;
    TBlock b;
    // Nothing is applied before both parts have been read, because b is local. On failure the
    // stream goes back to its start position.
    if (!ReadVersionTexts(stream, sw, hw) || !ReadBlock(stream, b)) {
        stream->SetPosition(start);
        return false;
    }
    ApplyVersionTexts(sw, hw);
    SerialText = b.Serial;
    labSerNr->setText(Latin1(b.Serial));
    ModuleStatus = b.ModuleStatus;
    SetFiltering(b.Filtering);
    // Clearing the device ids makes StatusIds rebuild the id order from the loaded services.
    m_deviceIds.reset();
    m_services = b.Services;
    ShowServiceTree();
    m_status = b.Status;
    ShowStatusTree();
    m_ca = b.CARows;
    ShowCATree();
    m_pids = b.PIDRows;
    ShowPIDTree();
    AfterCAMName(b.CAMName);
    ShowInputLamp(ModPageCore::FrontendStateOf(ModuleStatus));
    ResetChangedControls(BFPageControl);
    return true;
}
