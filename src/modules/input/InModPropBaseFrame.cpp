/*
 * Implements an input module's property page and the two tree models it shows: services with their
 * PIDs, and a flat list of PID rates. "TS laden" runs CheckStreaming, GetSample (a debug file or a
 * device capture), AnalyseTables and then rebuilds the service, rate and TV lists. The models read
 * the page's Services and Rates directly, so each change to those containers sits between
 * BeginReset and EndReset. PLAY starts a live measurement or a file replay whose reports reach
 * UpdateLiveRates and the TRAG graph. One rate tree widget moves between the "TS Analyse" and
 * "Live!" sheets as the tab changes, and SaveToStream and LoadBlock carry the labels, lamps,
 * tables and trees through a stream.
 */
#include "InModPropBaseFrame.h"

#include "BalloonHint.h"
#include "CoreHooks.h"
#include "DVB_Utils.h"
#include "DataRateGetter.h"
#include "SampleGetter.h"
#include "DelphiFormat.h"
#include "QProgBar.h"
#include "RAG.h"
#include "RAGGraph.h"
#include "Remux.h"
#include "PSI_SIFieldNodes.h"
#include "DockUtils.h"
#include "Layer_UDPIPBase.h"
#include "ControlPictures.h"
#include "NAVO_CoreLibGui.h"
#include "Stream.h"
#include "TVFrm.h"
#include "TunerPageParts.h"
#include "VAV_Controls.h"
#include "lcQtLang.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace InputPageCore;

namespace InModPropTexts {
// UpdateStrings reloads these texts from the language. sStreamingBusy is constant and is never
// reloaded.
QString strsSelectNotAllowedTS = "Services bei unbeschaltetem Eingang nicht wählbar!";
QString strsSelectNotAllowedLoop = "Services bei geschalteter ASI-Loop nicht wählbar!";
QString strsMax = "Max:";
QString strsMin = "Min:";
QString strsIPStreamingActive = "IP-TV Streaming ist aktiv und wird durch diesen Vorgang beendet!\nTrotzdem fortsetzen?";
const char* const sStreamingBusy = "Streaming ist bereits in einem anderen Modul aktiv!";
} // namespace InModPropTexts

// These static hooks are shared by every page. When OpenFileHook is set it replaces the file
// dialog, and CheckStreaming can stop IP-TV streaming only when StopIPTVStreaming is set.
std::function<QString(QWidget*, const QString&, const QString&)> TInputModPropFrame::OpenFileHook;
std::function<void()> TInputModPropFrame::StopIPTVStreaming;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString QW(const std::u16string& s) { return QString::fromStdU16String(s); }

// Colours are stored as 0x00BBGGRR, so the lowest byte is red; 0x0000FF gives QColor(255, 0, 0).
QColor ColourOf(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// A value label with its caption before it; the caption is named after the value (name + "Caption"),
// as every text of the page is named for the language.
QLabel* AddLabel(QWidget* parent, const char* caption, const char* name, int x, int y, const QString& text)
{
    auto* c = new QLabel(caption, parent);
    c->setObjectName(QString(name) + "Caption");
    c->move(x, y);
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // The value sits 130 px right of its caption's x, 150 by 18 px, whatever the caption's width.
    l->setGeometry(x + 130, y, 150, 18);
    return l;
}

// The lamp goes to the absolute x lampX, so lamps in one group line up however long their captions
// are.
TNMSAlarmLED* AddLamp(QWidget* parent, const char* caption, const char* name, int x, int y, int lampX)
{
    auto* c = new QLabel(caption, parent);
    c->setObjectName(QString(name) + "Caption");
    c->move(x, y);
    auto* l = new TNMSAlarmLED(parent);
    l->setObjectName(name);
    l->move(lampX, y);
    return l;
}

// The graph's image: reports the mouse moving over it.
class TGraphImage : public QLabel {
public:
    // Mouse tracking reports moves without a pressed button, which the hover hint of the graph
    // needs.
    explicit TGraphImage(QWidget* parent) : QLabel(parent) { setMouseTracking(true); }
    std::function<void(const QPoint&)> OnMouseMove;

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (OnMouseMove) OnMouseMove(e->position().toPoint());
        QLabel::mouseMoveEvent(e);
    }
};

// The detail tree: the field view's nodes under the captions "Name", "Wert", "Info" (length hidden).
// Unlike the table views' fixed English captions, these follow the language.
class TDetailInfoModel : public TFieldNodeModel {
public:
    using TFieldNodeModel::TFieldNodeModel;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Only display texts come from the language captions; every other header role comes from
        // the field-node model.
        if (role == Qt::DisplayRole) return m_captions.Header(section, o, role);
        return TFieldNodeModel::headerData(section, o, role);
    }
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override
    {
        return m_captions.Set(*this, section, o, value, role);
    }

private:
    // The four captions follow the field view's column order; the view hides the length column.
    TColumnCaptions m_captions{{"Name", "Length", "Wert", "Info"}};
};

// The colour box's colours (0x00BBGGRR) and names: the sixteen standard colours and four more.
struct TNamedColour {
    const char* Name;
    TColor Colour;
};
// The order of this table is the order of the colour box's items.
constexpr TNamedColour kBoxColours[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},      {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},       {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},       {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},      {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
};

QComboBox* MakeColourBox(QWidget* parent, TColor selected)
{
    auto* box = new QComboBox(parent);
    for (const TNamedColour& c : kBoxColours) {
        QPixmap swatch(16, 12);
        swatch.fill(ColourOf(c.Colour));
        box->addItem(QIcon(swatch), c.Name, QVariant::fromValue(uint(c.Colour)));
        // The swatch colour is stored as item data and read back by the background-colour handler.
        // When selected is not in the table, the first item stays current.
        if (c.Colour == selected) box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

// The application's folder, or the user's data folder when that cannot be written.
std::string DefaultSampleFolder()
{
    const QString app = QCoreApplication::applicationDirPath();
    if (QFileInfo(app).isWritable()) return (app + "/Streams").toStdString();
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty()) data = QDir::homePath() + "/.local/share/derozer";
    return (data + "/Streams").toStdString();
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Service tree model

TServiceNode* TServiceTreeModel::NodeOf(const QModelIndex& index) const
{
    // Each index carries its TServiceNode as the internal pointer, set by createIndex in index and
    // IndexOf.
    return index.isValid() ? static_cast<TServiceNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TServiceTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // The tree has three columns; a row or column out of range gives an invalid index.
    if (row < 0 || column < 0 || column > 2) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(m_page.Services.Roots.size())) return {};
        return createIndex(row, column, m_page.Services.Roots[static_cast<size_t>(row)].get());
    }
    TServiceNode* p = NodeOf(parent);
    // Only service nodes have children. A PID node as parent gives no index, so the tree is two
    // levels deep.
    if (!p || !p->IsService() || row >= static_cast<int>(p->Children.size())) return {};
    return createIndex(row, column, p->Children[static_cast<size_t>(row)].get());
}

QModelIndex TServiceTreeModel::IndexOf(const TServiceNode* node) const
{
    if (!node) return {};
    // The row is found by searching the node's siblings; a top-level node searches the roots. The
    // index is always in column 0, as parent indices must be.
    const auto& siblings = node->Parent ? node->Parent->Children : m_page.Services.Roots;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node) return createIndex(static_cast<int>(i), 0, const_cast<TServiceNode*>(node));
    return {};
}

QModelIndex TServiceTreeModel::parent(const QModelIndex& child) const
{
    TServiceNode* n = NodeOf(child);
    // A top-level node has no Parent, so its parent is the invalid root index.
    return n && n->Parent ? IndexOf(n->Parent) : QModelIndex();
}

int TServiceTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) return static_cast<int>(m_page.Services.Roots.size());
    // Only column 0 has children, so other cells of a service row show no expander.
    if (parent.column() != 0) return 0;
    TServiceNode* p = NodeOf(parent);
    return p && p->IsService() ? static_cast<int>(p->Children.size()) : 0;
}

QVariant TServiceTreeModel::data(const QModelIndex& index, int role) const
{
    TServiceNode* n = NodeOf(index);
    // A node without Data shows nothing in any role.
    if (!n || !n->Data) return {};
    const TPIDData& d = *n->Data;
    if (role == Qt::DisplayRole) {
        if (!n->IsService()) {
            switch (index.column()) {
            // PID rows show the elementary PID in hex and decimal; PID 256 gives "0x0100 (256)".
            case 0: return Q(DFormat("0x%4.4x (%d)", int64_t(d.ESPID), int64_t(d.ESPID)));
            case 1:
                // Kind 6 shows its CA system ID, kind 7 the fixed text "ECM", kind 8 nothing; any
                // other kind shows the stream type's text.
                if (d.Kind == 6) return Q(DFormat("EMM CA System ID 0x%4.4x", int64_t(d.CASystemID)));
                if (d.Kind == 7) return QString("ECM");
                if (d.Kind == 8) return QString();
                return Q(StreamTypeToText(d.StreamType));
            default: return Q(DFormat("%d", DRound(d.Rate.ToDouble())));
            }
        }
        switch (index.column()) {
        case 0:
            // A service with ID 0xFFFF shows only its plain name, read as Latin-1, and gets no
            // type text.
            if (d.ServiceID == 0xFFFF) return QString::fromLatin1(d.ServiceName.c_str());
            // Other services show the wide name with control characters stripped, then the ID in
            // hex and decimal.
            return Q(DFormat("%s (0x%4.4x, %d)", ToUtf8(StripControl(d.ServiceNameW)), int64_t(d.ServiceID),
                             int64_t(d.ServiceID)));
        case 1: return d.ServiceID == 0xFFFF ? QString() : Q(ServiceTypeToText(d.ServiceType));
        default: return Q(DFormat("%d", DRound(d.Rate.ToDouble())));
        }
    }
    // A service whose PIDs are only partly chosen shows csMixed as a partial check.
    if (role == Qt::CheckStateRole && index.column() == 0 && Checkable)
        return n->Check == csChecked ? Qt::Checked : n->Check == csMixed ? Qt::PartiallyChecked : Qt::Unchecked;
    // A PID whose ESShareCount is above 1 gets a different text colour.
    if (role == Qt::ForegroundRole && d.ESShareCount > 1) return QColor(0x68, 0x87, 0xF2);
    if (role == Qt::TextAlignmentRole && index.column() == 2) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == 0 && n->IsService()) {
        const QIcon icon = ServiceImage(ServiceImageIndex(d.ServiceType));
        if (!icon.isNull()) return icon;
    }
    return {};
}

bool TServiceTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TServiceNode* n = NodeOf(index);
    if (!n || role != Qt::CheckStateRole || !Checkable) return false;
    // Any state but Unchecked counts as checked, so a partial check turns into a full one. The
    // page's selection rules decide whether the change is taken.
    const bool checked = value.toInt() != Qt::Unchecked;
    return m_page.SetNodeChecked(*n, checked);
}

// Checking one node can change its parent's and its siblings' states, so column 0 of every root
// and every child is reported again.
void TServiceTreeModel::ChecksChanged()
{
    for (size_t i = 0; i < m_page.Services.Roots.size(); ++i) {
        const QModelIndex r = index(static_cast<int>(i), 0);
        emit dataChanged(r, r, {Qt::CheckStateRole});
        const int n = rowCount(r);
        if (n > 0) emit dataChanged(index(0, 0, r), index(n - 1, 0, r), {Qt::CheckStateRole});
    }
}

Qt::ItemFlags TServiceTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && Checkable) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TServiceTreeModel::headerData(int section, Qt::Orientation o, int role) const
{
    return m_captions.Header(section, o, role);
}

bool TServiceTreeModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role)
{
    return m_captions.Set(*this, section, o, value, role);
}

// ---------------------------------------------------------------------------------------------------
// Rate tree model

QModelIndex TRateTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // The rate list is flat with six columns; rows map straight onto m_page.Rates and the index
    // carries no pointer.
    if (parent.isValid() || row < 0 || row >= static_cast<int>(m_page.Rates.size()) || column < 0 || column > 5)
        return {};
    return createIndex(row, column);
}

int TRateTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_page.Rates.size());
}

QVariant TRateTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const TRateNode& r = m_page.Rates[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return Q(DFormat("0x%4.4x (%d)", int64_t(r.PID), int64_t(r.PID)));
        case 1: return QW(r.Info);
        case 2: return Q(DFormat("%d", int64_t(r.Packets)));
        case 3: return Q(DFormat("%f", r.Rate.ToDouble()));
        case 4: return Q(DFormat("%f", r.Min.ToDouble()));
        default: return Q(DFormat("%f", r.Max.ToDouble()));
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() >= 2) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::CheckStateRole && index.column() == 0 && Checkable)
        return r.Check == csChecked ? Qt::Checked : Qt::Unchecked;
    // In checkable mode, the mode of the "Live!" sheet, column 0 shows the PID's graph colour.
    if (role == Qt::BackgroundRole && index.column() == 0 && Checkable) return ColourOf(r.Colour);
    return {};
}

bool TRateTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    TRateNode& r = m_page.Rates[static_cast<size_t>(index.row())];
    r.Check = value.toInt() == Qt::Checked ? csChecked : csUnchecked;
    // The graph line is found by the PID cast to int16_t, the same key BuildDataRateTree gives
    // NewGraph, and its visibility follows the check.
    if (m_page.Graph)
        if (TRAGGraph* g = m_page.Graph->GraphOfKey(static_cast<int16_t>(r.PID))) g->SetVisible(r.Check == csChecked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TRateTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && Checkable) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TRateTreeModel::headerData(int section, Qt::Orientation o, int role) const
{
    return m_captions.Header(section, o, role);
}

bool TRateTreeModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role)
{
    return m_captions.Set(*this, section, o, value, role);
}

void TRateTreeModel::ValuesChanged()
{
    // All rows and all six columns are repainted. The emptiness check keeps rowCount() - 1 from
    // going below zero.
    if (!m_page.Rates.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 5));
}

// ---------------------------------------------------------------------------------------------------
// Page

TInputModPropFrame::TInputModPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex,
                                       int channel, bool autoFloat, bool appWindow, const char* className)
    : TCommonModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, className)
{
    // Labels that show the sample's figures and the measurement's state; the language never writes them.
    for (const char* data : {"labPacketsSoll", "labPacketsLost", "labLostPercent", "labPackets", "labStart", "labStop",
                             "labBytes", "labTimeGate", "labFormat", "labBitrate", "labDataRate", "sbPlay"})
        lcLang().Lang().DoNotTranslate.push_back(data);
    // Frontend: module reset.
    gbReset = new QGroupBox("Modul-Reset", tsFrontend);
    // The reset box is appended to the front-end sheet; ArrangeFrontend can later move it into a
    // row.
    gbReset->setObjectName("gbReset");
    auto* rl = new QHBoxLayout(gbReset);
    btnReset = new QPushButton("&Reset", gbReset);
    btnReset->setObjectName("btnReset");
    rl->addWidget(btnReset);
    rl->addStretch(1);
    static_cast<QVBoxLayout*>(tsFrontend->layout())->addWidget(gbReset);
    QObject::connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });

    btnShowUnknownDescr = new QPushButton("Show Unknown Descriptors", BFpnlBottom);
    btnShowUnknownDescr->setObjectName("btnShowUnknownDescr");
    // The button goes in at position 2 of the bottom panel's row. It is hidden at the end of the
    // constructor and shown only on "TS Analyse" in debug mode.
    static_cast<QHBoxLayout*>(BFpnlBottom->layout())->insertWidget(2, btnShowUnknownDescr);
    QObject::connect(btnShowUnknownDescr, &QPushButton::clicked, this,
                     [this] { Tables->PMT.DescriptorContext().ReportUnknownDescriptors(); });

    // TS Analyse
    tsTSAnalyse = new QWidget;
    tsTSAnalyse->setObjectName("tsTSAnalyse");
    auto* tl = new QVBoxLayout(tsTSAnalyse);
    tl->setContentsMargins(4, 4, 4, 4);
    gbTSInfo = new QGroupBox("TS Sample", tsTSAnalyse);
    gbTSInfo->setObjectName("gbTSInfo");
    tl->addWidget(gbTSInfo);
    btnGetSample = new QPushButton("TS laden", gbTSInfo);
    btnGetSample->setObjectName("btnGetSample");
    btnGetSample->setGeometry(16, 24, 97, 25);
    QObject::connect(btnGetSample, &QPushButton::clicked, this, [this] { btnGetSampleClick(); });
    auto* labSize = new QLabel("Größe [MB]:", gbTSInfo);
    labSize->setObjectName("labTSSize");
    labSize->move(128, 29);
    ssTSSize = new QSpinBox(gbTSInfo);
    ssTSSize->setObjectName("ssTSSize");
    labSize->setBuddy(ssTSSize);
    // Beside its caption, whatever the font makes of it.
    ssTSSize->setGeometry(std::max(200, 128 + labSize->sizeHint().width() + 6), 25, 60, 23);
    // Samples range from 1 to 600 MB with 10 as the start value. The change handler is connected
    // later, so this setValue does not reach it.
    ssTSSize->setRange(1, 600);
    ssTSSize->setValue(10);
    cbFromFile = new QCheckBox("Aus Debug-Datei", gbTSInfo);
    cbFromFile->setObjectName("cbFromFile");
    // The check box follows the spin box's right edge, so it moves with the spin box.
    cbFromFile->move(ssTSSize->geometry().right() + 16, 28);
    SampleProgressBar = new QProgressBar(gbTSInfo);
    SampleProgressBar->setObjectName("SampleProgressBar");
    SampleProgressBar->setGeometry(16, 58, 601, 16);
    SampleProgressBar->setTextVisible(false);
    labPacketsSoll = AddLabel(gbTSInfo, "Angeforderte Pakete:", "labPacketsSoll", 16, 84, "-");
    labPacketsLost = AddLabel(gbTSInfo, "Verloren: ", "labPacketsLost", 16, 104, "-");
    labLostPercent = new QLabel("(- %)", gbTSInfo);
    labLostPercent->setObjectName("labLostPercent");
    labLostPercent->setGeometry(210, 104, 90, 18);

    auto* gbUsable = new QGroupBox("Verwertbarer Bereich", gbTSInfo);
    gbUsable->setObjectName("gbUsableRange");
    gbUsable->setGeometry(16, 128, 290, 106);
    labPackets = AddLabel(gbUsable, "Pakete:", "labPackets", 8, 20, "-");
    labStart = AddLabel(gbUsable, "Start:", "labStart", 8, 40, "-");
    labStop = AddLabel(gbUsable, "Stop:", "labStop", 8, 60, "-");
    labBytes = AddLabel(gbUsable, "Grösse:", "labBytes", 8, 80, "- Bytes");

    auto* gbStatus = new QGroupBox("Status", gbTSInfo);
    gbStatus->setObjectName("gbTSStatus");
    gbStatus->setGeometry(16, 238, 290, 100);
    ledTSStatus = AddLamp(gbStatus, "TS Sample:", "ledTSStatus", 8, 20, 138);
    labTimeGate = AddLabel(gbStatus, "Time Gate:", "labTimeGate", 8, 40, "- ms");
    labFormat = AddLabel(gbStatus, "Format:", "labFormat", 8, 58, "- Bytes/Packet");
    labBitrate = AddLabel(gbStatus, "Datenrate:", "labBitrate", 8, 76, "- MBit/s");

    auto* gbTables = new QGroupBox("PSI/SI-Table Status", gbTSInfo);
    gbTables->setObjectName("gbTableStatus");
    gbTables->setGeometry(316, 84, 301, 254);
    ledNIT = AddLamp(gbTables, "NIT - Network Information Table:", "ledNIT", 8, 22, 270);
    ledSDT = AddLamp(gbTables, "SDT - Service Description Table:", "ledSDT", 8, 42, 270);
    ledPAT = AddLamp(gbTables, "PAT - Program Association Table:", "ledPAT", 8, 62, 270);
    ledPMT = AddLamp(gbTables, "PMT - Program Map Table:", "ledPMT", 8, 82, 270);
    ledCAT = AddLamp(gbTables, "CAT - Conditional Access Table:", "ledCAT", 8, 102, 270);
    LogMemo = new QPlainTextEdit(gbTables);
    LogMemo->setObjectName("LogMemo");
    LogMemo->setReadOnly(true);
    LogMemo->setGeometry(8, 124, 285, 122);
    LogMemo->hide();

    // Both models hold a reference to the page and read its Rates and Services directly.
    m_rateModel = new TRateTreeModel(*this);
    vtDataRates = new QTreeView(gbTSInfo);
    vtDataRates->setObjectName("vtDataRates");
    vtDataRates->setRootIsDecorated(false);
    vtDataRates->setModel(m_rateModel);
    // Sorting happens in RateHeaderClick on sectionClicked. The view's own sorting is never
    // switched on; the header only shows the indicator.
    vtDataRates->header()->setSectionsClickable(true);
    vtDataRates->header()->setSortIndicatorShown(true);
    vtDataRates->header()->setSortIndicator(0, Qt::AscendingOrder);
    for (auto [c, w] : {std::pair{0, 115}, {1, 315}, {2, 70}, {3, 80}, {4, 70}, {5, 70}})
        vtDataRates->setColumnWidth(c, w);
    QObject::connect(vtDataRates->header(), &QHeaderView::sectionClicked, this, [this](int c) { RateHeaderClick(c); });
    pmDataRates = new QMenu(this);
    pmDataRates->setObjectName("pmDataRates");
    pmDataRates->addAction("Alle PIDs wählen", this, [this] { miCheckAllPIDsClick(); })->setObjectName("miCheckAllPIDs");
    pmDataRates->addAction("Keine PIDs wählen", this, [this] { miUncheckAllPIDsClick(); })
        ->setObjectName("miUncheckAllPIDs");
    vtDataRates->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(vtDataRates, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { pmDataRates->popup(vtDataRates->viewport()->mapToGlobal(at)); });
    BFPageControl->addTab(tsTSAnalyse, "TS Analyse");

    // Services
    tsServices = new QWidget;
    tsServices->setObjectName("tsServices");
    auto* sl = new QVBoxLayout(tsServices);
    gbServices = new QGroupBox("Services", tsServices);
    gbServices->setObjectName("gbServices");
    sl->addWidget(gbServices);
    auto* gl = new QVBoxLayout(gbServices);
    m_serviceModel = new TServiceTreeModel(*this);
    vtServices = new QTreeView(gbServices);
    vtServices->setObjectName("vtServices");
    vtServices->setModel(m_serviceModel);
    vtServices->setColumnWidth(0, 275);
    vtServices->setColumnWidth(1, 225);
    vtServices->setColumnWidth(2, 75);
    gl->addWidget(vtServices, 3);
    vtDetailInfo = new QTreeView(gbServices);
    vtDetailInfo->setObjectName("vtDetailInfo");
    m_detailModel = new TDetailInfoModel(this);
    // The detail model shows m_detailTree, which ShowDetail refills on every change of the current
    // service row.
    m_detailModel->SetTree(&m_detailTree);
    vtDetailInfo->setModel(m_detailModel);
    vtDetailInfo->setColumnHidden(TFieldNodeModel::ColLength, true);
    vtDetailInfo->setColumnWidth(TFieldNodeModel::ColName, 275);
    vtDetailInfo->setColumnWidth(TFieldNodeModel::ColValue, 90);
    StyleFieldViewHeader(vtDetailInfo->header());
    gl->addWidget(vtDetailInfo, 2);
    auto* rateRow = new QHBoxLayout;
    auto* labDR = new QLabel("Datenrate aller gewählter Services:", gbServices);
    labDR->setObjectName("labDR");
    labDataRate = new QLabel("0 kBit/s", gbServices);
    labDataRate->setObjectName("labDataRate");
    ProgDataRate = new TQProgressBar(gbServices);
    ProgDataRate->setObjectName("ProgDataRate");
    ProgDataRate->setMaximum(100);
    ProgDataRate->setFixedHeight(20);
    rateRow->addWidget(labDR);
    rateRow->addWidget(labDataRate);
    rateRow->addWidget(ProgDataRate, 1);
    gl->addLayout(rateRow);
    BFPageControl->addTab(tsServices, "Services");
    QObject::connect(vtServices->selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& cur) { ShowDetail(cur); });

    // Table sheets (field views)
    static const char* const kTableTabs[] = {"NIT", "SDT", "PAT", "PMT", "CAT"};
    // The five sheets come in the order NIT, SDT, PAT, PMT, CAT; ShowTables hands out the table
    // families in the same order.
    for (int i = 0; i < 5; ++i) {
        tsTables[i] = new QWidget;
        tsTables[i]->setObjectName(QString("ts") + kTableTabs[i]);
        auto* l = new QVBoxLayout(tsTables[i]);
        l->setContentsMargins(0, 0, 0, 0);
        m_tableViews[i] = new TPSISITableTreeForm(tsTables[i]);
        m_tableViews[i]->setObjectName(QString(kTableTabs[i]) + "View");
        m_tableViews[i]->setWindowFlags(Qt::Widget); // borderless inside its sheet
        l->addWidget(m_tableViews[i]);
        m_tableViews[i]->show();
        BFPageControl->addTab(tsTables[i], kTableTabs[i]);
    }
    NITView = m_tableViews[0];
    SDTView = m_tableViews[1];
    PATView = m_tableViews[2];
    PMTView = m_tableViews[3];
    CATView = m_tableViews[4];
    NITView->setWindowTitle("NIT (Network Information Table)");
    SDTView->setWindowTitle("SDT (Service Description Table)");

    // Live!
    tsLive = new QWidget;
    tsLive->setObjectName("tsLive");
    auto* ll = new QVBoxLayout(tsLive);
    ll->setContentsMargins(4, 4, 4, 4);
    gbLiveDataRate = new QGroupBox("Datenraten-Messung", tsLive);
    gbLiveDataRate->setObjectName("gbLiveDataRate");
    ll->addWidget(gbLiveDataRate);
    auto* image = new TGraphImage(gbLiveDataRate);
    // The image passes mouse moves to the hover hint that names the graph line under the cursor.
    image->OnMouseMove = [this](const QPoint& pos) { imgDataRateMouseMove(pos); };
    imgDataRate = image;
    imgDataRate->setObjectName("imgDataRate");
    imgDataRate->setGeometry(16, 24, 600, 305);
    imgDataRate->setCursor(Qt::CrossCursor);
    sbPlay = new QToolButton(gbLiveDataRate);
    sbPlay->setObjectName("sbPlay");
    sbPlay->setText("PLAY");
    sbPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    sbPlay->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cbGraphMode = new QComboBox(gbLiveDataRate);
    cbGraphMode->setObjectName("cbGraphMode");
    cbGraphMode->addItems({"Separat", "Peak to Peak"});
    // Index 1, "Peak to Peak", matches the stacked mode the graph is set to further down.
    cbGraphMode->setCurrentIndex(1);
    cbGraphStyle = new QComboBox(gbLiveDataRate);
    cbGraphStyle->setObjectName("cbGraphStyle");
    cbGraphStyle->addItems({"Gefüllt", "Linie"});
    cbBackColor = MakeColourBox(gbLiveDataRate, 0xFFFFFF);
    cbBackColor->setObjectName("cbBackColor");
    cbShowMaxLine = new QCheckBox("Max. Line anzeigen", gbLiveDataRate);
    cbShowMaxLine->setObjectName("cbShowMaxLine");
    cbShowMaxLine->setChecked(true);
    cbShowGrid = new QCheckBox("Gitter anzeigen", gbLiveDataRate);
    cbShowGrid->setObjectName("cbShowGrid");
    cbShowGrid->setChecked(true);
    QObject::connect(sbPlay, &QToolButton::clicked, this, [this] { sbPlayClick(); });
    QObject::connect(cbGraphMode, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Only index 1 draws stacked.
        Graph->SetStacked(i == 1);
        RefreshGraph();
    });
    QObject::connect(cbGraphStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        for (int k = 0; k < Graph->EntryCount(); ++k)
            if (Graph->KeyAt(k) != -1) Graph->GraphAt(k)->SetStyle(i == 1 ? 0 : 3);
        RefreshGraph();
    });
    QObject::connect(cbBackColor, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The item data is the colour MakeColourBox stored, in the same 0x00BBGGRR form the graph
        // is given.
        Graph->SetBackgroundColor(cbBackColor->itemData(i).toUInt());
        RefreshGraph();
    });
    QObject::connect(cbShowMaxLine, &QCheckBox::toggled, this, [this](bool on) {
        Graph->SetMaxLineVisible(on);
        // The maximum line and the top-right caption are switched on and off together.
        Graph->SetShowTopRightCaption(on);
        RefreshGraph();
    });
    QObject::connect(cbShowGrid, &QCheckBox::toggled, this, [this](bool on) {
        Graph->SetGridVisible(on);
        RefreshGraph();
    });
    BFPageControl->addTab(tsLive, "Live!");

    // TV
    tsTV = new QWidget;
    tsTV->setObjectName("tsTV");
    auto* tvl = new QVBoxLayout(tsTV);
    pnlTVMain = new QFrame(tsTV);
    pnlTVMain->setObjectName("pnlTVMain");
    pnlTVMain->setMinimumSize(646, 574);
    tvl->addWidget(pnlTVMain, 0, Qt::AlignLeft | Qt::AlignTop);
    tvl->addStretch(1);
    BFPageControl->addTab(tsTV, "TV");

    BalloonHint1 = new TBalloonHint(this);

    // Fields
    DebugMode = DebugSetting;
    btnShowUnknownDescr->setVisible(false);
    Sample.OnProgress = [this](int32_t v) { SampleProgress(v); };
    QObject::connect(ssTSSize, &QSpinBox::valueChanged, this, [this](int) { ssTSSizeChange(); });
    // This call sets the sample size and the progress maximum for the start value of 10, which
    // reached the spin box before the handler was connected.
    ssTSSizeChange();
    RateGetter = std::make_unique<TTSDataRateGetter>();
    // The callback only checks that m_alive still exists, so reports that come after the page is
    // gone are dropped.
    std::weak_ptr<bool> alive = m_alive;
    RateGetter->SetOnRates([this, alive](const TPIDRateList& r) {
        if (alive.lock()) UpdateLiveRates(r);
    });
    // The graph is 600 px wide like imgDataRate, and as high as the image.
    Graph = std::make_unique<TRAG>(600, imgDataRate->height());
    Graph->SetHeadroom(10);
    Graph->SetXStep(10);
    Graph->SetGridSpacingX(10);
    Graph->SetGridSpacingY(imgDataRate->height());
    Graph->SetBackgroundColor(0xFFFFFF);
    Graph->SetGridOnTop(true);
    Graph->SetMaxLineVisible(true);
    Graph->SetStacked(true);
    Graph->SetCaptionColor(255);
    Graph->SetOpaqueCaptions(false);
    Graph->GetFont().setBold(true);
    Graph->SetTopRightCaption("0,00");
    Graph->SetShowTopRightCaption(true);
    // Each line holds the graph width divided by the x step, 600 / 10 = 60 points.
    GraphPoints = 600 / 10;
    RefreshGraph();
    SampleFolder = DefaultSampleFolder();
    // SlotIndex + 1 makes the slot number start at 1: host "h", type "X", slot index 0 and channel
    // 1 give "h_X_Slot1_Ch1.tss".
    SampleFileName = DFormat("%s_%s_Slot%d_Ch%d.tss", remux ? remux->GetHost() : std::string(), ModuleType,
                             int64_t(SlotIndex + 1), int64_t(Channel));

    Selector.Remux = remux;
    Selector.ModuleType = ModuleType;
    Selector.Kind = Kind;
    Selector.SlotIndex = SlotIndex;
    Selector.Channel = Channel;
    // Selection errors show as error messages. OnMirror carries a service-tree check over to the
    // rate tree and its graph line.
    Selector.OnError = [this](const std::string& text) { ShowMessage(Q(text), mtError, MsgBtn(mbCancel)); };
    Selector.OnMirror = [this](uint16_t pid, bool ticked) { MirrorRateCheck(pid, ticked); };

    // The TV window, docked into its panel on the sheet "TV".
    TVForm = new TTVForm(remux ? remux->Transport->SettingsFile : ProgramDataFileName(".dat"), this);
    // The name is built from kind, slot and channel; kind 2, slot 3 and channel 1 give "TV231".
    TVForm->setObjectName(QString::fromStdString(DFormat("TV%d", int64_t(Kind * 100 + SlotIndex * 10 + Channel))));
    // The stream port is the remux port + 1, or 56790 when there is no remux; sbPlayClick sets it
    // again from the current port.
    TVForm->SetStreamURL(DFormat("udp://@localhost:%d", int64_t(remux ? remux->GetPort() + 1 : 56790)));
    TVForm->OnBeforePlay = [this] { return TVBeforePlay(); };
    TVForm->OnStop = [this] { TVStopped(); };
    TVDock = std::make_unique<TDockUtil>();
    TVDock->SaveOnDestroy = false;
    TVDock->SameOwnerOnly = true;
    TVDock->OnClientNotify = [this](QWidget* client) { DockTVForm(client); };
    TVDock->Setup({pnlTVMain}, {nullptr}, {TVForm}, {1});
    // The TV window starts docked in pnlTVMain and fills the panel.
    TVDock->ManualDock(TVForm, pnlTVMain);
    TVForm->setGeometry(pnlTVMain->rect());
    TVForm->show();
    if (QDockWidget* d = TVDock->DockOf(TVForm)) d->show();
    std::weak_ptr<bool> pageAlive = m_alive;
    QObject::connect(qApp, &QApplication::focusChanged, this, [this, pageAlive](QWidget* old, QWidget* now) {
        // The focus goes from inside the page to another control of its window (not while the page is
        // being torn down: its widgets going move the focus too).
        const auto alive = pageAlive.lock();
        if (!alive || !*alive) return;
        // FrameExit acts only when the focus stays in the same top-level window, not when another
        // window takes it.
        if (old && now && isAncestorOf(old) && !isAncestorOf(now) && now->window() == window()) FrameExit();
    });

    // Index 9 counts the tabs of the base page as well as those added here.
    BFPageControl->setTabVisible(9, DebugMode);
    BFPageControl->setCurrentIndex(0);
    // m_lastPage holds the sheet that was current before a tab change, so BFPageControlChange can
    // tell when "Live!" is left.
    m_lastPage = tsFrontend;
    // The rate tree starts on "TS Analyse", read-only, with the packet and rate columns.
    MoveRateTree(tsTSAnalyse);
    ClearSampleInfo();
    UpdateStrings();
}

void TInputModPropFrame::ArrangeFrontend(std::initializer_list<QWidget*> top, std::initializer_list<QWidget*> middle,
                                         bool withSerial)
{
    // The version and reset boxes of the bases move into the last row, beside the serial number.
    if (withSerial) TunerPageParts::ArrangeRows(tsFrontend, {top, middle, {gbSWHWVer, AddSerialGroup(tsFrontend), gbReset}});
    else TunerPageParts::ArrangeRows(tsFrontend, {top, middle, {gbSWHWVer, gbReset}});
}

// Setting *m_alive to false first makes the focus handler return while child widgets are
// destroyed. Measurement is stopped only if this page started it, so the device's streaming is
// switched off too.
TInputModPropFrame::~TInputModPropFrame()
{
    *m_alive = false;
    // Views before the trees and tables they show; a measurement still running is stopped like "STOP".
    vtServices->setModel(nullptr);
    vtDataRates->setModel(nullptr);
    vtDetailInfo->setModel(nullptr);
    m_detailModel->SetTree(nullptr);
    for (TPSISITableTreeForm* v : m_tableViews) {
        v->ClearTree();
        v->Table = nullptr;
    }
    // The models are deleted only after every view has let go of them.
    delete m_serviceModel;
    delete m_rateModel;
    m_serviceModel = nullptr;
    m_rateModel = nullptr;
    Services.Clear();
    Rates.clear();
    if (m_measuring || m_streamingStarted) StopMeasurement();
    RateGetter.reset();
    // The TV window goes before the dock helper and the panel that hold it (its player stops).
    TVDock.reset();
    delete TVForm;
    TVForm = nullptr;
}

void TInputModPropFrame::UpdateStrings()
{
    TCommonModPropFrame::UpdateStrings();
    using namespace InModPropTexts;
    strsSelectNotAllowedTS = TextOf("strsSelectNotAllowedTS", "Services bei unbeschaltetem Eingang nicht wählbar!");
    strsSelectNotAllowedLoop = TextOf("strsSelectNotAllowedLoop", "Services bei geschalteter ASI-Loop nicht wählbar!");
    strsMax = TextOf("strsMax", "Max:");
    strsMin = TextOf("strsMin", "Min:");
    strsIPStreamingActive = TextOf("strsIPStreamingActive",
                                   "IP-TV Streaming ist aktiv und wird durch diesen Vorgang beendet!\nTrotzdem fortsetzen?");
    // Selector keeps its own copies of the two texts for its error messages, so they are copied
    // again after each language change.
    Selector.TextLoop = strsSelectNotAllowedLoop.toStdString();
    Selector.TextNoTS = strsSelectNotAllowedTS.toStdString();
}

void TInputModPropFrame::SetCaption(const QString& caption)
{
    TCommonModPropFrame::SetCaption(caption);
    // The TV window's caption is "TV " followed by the page's caption.
    if (TVForm) TVForm->SetCaption(DFormat("TV %s", caption.toStdString()));
}

// Puts back the placeholders the constructor sets and turns every sample and table lamp off (state
// -1).
void TInputModPropFrame::ClearSampleInfo()
{
    SampleProgressBar->setValue(0);
    for (QLabel* l : {labPacketsSoll, labPacketsLost, labPackets, labStart, labStop}) l->setText("-");
    labLostPercent->setText("(- %)");
    labBytes->setText("- Bytes");
    labFormat->setText("- Bytes/Packet");
    labBitrate->setText("- MBit/s");
    labTimeGate->setText("- ms");
    for (TNMSAlarmLED* l : {ledTSStatus, ledNIT, ledSDT, ledPAT, ledPMT, ledCAT}) SetAlarmLEDState(l, -1);
    AnalysisLog.clear();
    LogMemo->clear();
    LogMemo->hide();
}

void TInputModPropFrame::ClearAnalysis()
{
    for (TPSISITableTreeForm* v : m_tableViews) v->ClearTree();
    m_detailTree.Clear();
    // Only the table families in TableMask are cleared.
    Tables->Clear(TableMask);
    // Every routed PID is unrouted and its rate taken off, whatever the selection rules would say now.
    Selector.UncheckAllSilently(Services);
    // Kind 3 takes no remapper entries, just as the build functions never register services for
    // it.
    if (Kind != 3 && Remux && Remux->Remapper) Remux->Remapper->RemoveModuleEntries(ModuleType, SlotIndex, Channel);
    // The services are cleared inside the reset bracket, so the view never holds indices into
    // nodes that are gone.
    m_serviceModel->BeginReset();
    Services.Clear();
    m_serviceModel->EndReset();
    m_rateModel->BeginReset();
    Rates.clear();
    m_rateModel->EndReset();
    m_detailTree.Clear();
    ClearSampleInfo();
    // The TV window gets an empty service list.
    if (TVForm) TVForm->SetServiceList({}, true);
    if (OnTSStatus) OnTSStatus(-1, Channel);
    // Listeners hear -1 before TSStatus is stored.
    TSStatus = -1;
}

void TInputModPropFrame::btnResetClick()
{
    // The reset runs only after the user confirms.
    if (ShowMessage(ModPropTexts::strsConfirmReset, mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbCancel)) != mrYes) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowStatus(QString(), false);
    CmdBlock->Clear();
    CmdBlock->AddCommand(Code(0x030));
    std::string packet, reply;
    CmdBlock->BuildPacket(packet);
    // No remux or no reply gives the timeout status; a reply whose commands were not all processed
    // gives the second status. The cursor is restored on both paths.
    if (!Remux || !Remux->ExecuteModuleBlock(packet, reply)) ShowStatus(ModPropTexts::strsLayerStatusTimeout, true);
    else if (!CmdBlock->ParseReply(reply)) ShowStatus(ModPropTexts::strsCmdsNotAllProcessed, true);
    QApplication::restoreOverrideCursor();
}

void TInputModPropFrame::ssTSSizeChange()
{
    Sample.SetSizeMB(ssTSSize->value());
    // The progress maximum is the number of buffers a sample of the chosen size fills.
    SampleProgressBar->setMaximum(Sample.GetBufferCount());
}

void TInputModPropFrame::SampleProgress(int value)
{
    // Once the bar reaches its maximum it is shown empty again.
    SampleProgressBar->setValue(value >= SampleProgressBar->maximum() ? 0 : value);
}

// Returns true when the action must not go on. A file sample is never blocked, and neither is a
// device that is not connected or not streaming.
bool TInputModPropFrame::CheckStreaming(bool fromFile)
{
    if (fromFile || !Remux || !Remux->Connected || !Remux->IsStreaming()) return false;
    if (Remux->IsIPTVStreaming()) {
        if (ShowMessage(InModPropTexts::strsIPStreamingActive, mtWarning, MsgBtn(mbYes) | MsgBtn(mbCancel)) != mrYes)
            return true;
        // Only the base-unit page can stop the output's streaming; without it, or when the device still
        // streams afterwards, nothing starts.
        if (!StopIPTVStreaming) return true;
        QPointer<TInputModPropFrame> self(this);
        StopIPTVStreaming();
        // Stopping IP-TV streaming can destroy this page; the QPointer tells.
        if (!self) return true;
        // The action goes on only if the device really stopped streaming.
        return Remux->IsStreaming();
    }
    // Streaming that is not IP-TV cannot be stopped from here, so the action is refused.
    ShowMessage(InModPropTexts::sStreamingBusy, mtError, MsgBtn(mbCancel));
    return true;
}

void TInputModPropFrame::btnGetSampleClick()
{
    if (CheckStreaming(cbFromFile->isChecked())) return;
    QPointer<TInputModPropFrame> self(this);
    btnGetSample->setEnabled(false);
    if (Remux && Remux->Connected) ReadFromDevice();
    // The device read can destroy the page, so the pointer is checked before going on, and again
    // after GetSample.
    if (!self) return;
    bool ok = false;
    try {
        ok = GetSample();
    } catch (...) {
        ok = false;
    }
    if (!self) return;
    // 6 is the status given for any failure, the same state GetSample gives the lamp of an invalid
    // sample.
    int result = 6;
    if (ok) {
        try {
            result = AnalyseTables();
        } catch (...) {
            // AnalyseTables set the wait cursor, and the exception skipped its own restore.
            QApplication::restoreOverrideCursor();
            result = 6;
        }
        // The trees are built whenever the sample was read, even if the table analysis failed.
        BuildServiceTree();
        BuildDataRateTree();
        BuildTVServiceList();
        // The datagram count and elapsed time are kept before ClearData, because LiveBufferCount
        // needs them later.
        m_analysedDatagrams = Sample.Buffers.Count();
        m_analysedElapsed = Sample.Elapsed;
        Sample.ClearData(2);
    }
    SampleProgressBar->setValue(0);
    TSStatus = ok ? result : 6;
    if (OnTSStatus) OnTSStatus(TSStatus, Channel);
    btnGetSample->setEnabled(true);
}

bool TInputModPropFrame::GetSample()
{
    const bool fromFile = cbFromFile->isChecked();
    QString chosen;
    if (fromFile) {
        const QString folder = Q(SampleFolder);
        // The hook or the dialog starts in SampleFolder with the page's default file name; a
        // cancel leaves chosen empty.
        if (OpenFileHook) chosen = OpenFileHook(this, folder, Q(SampleFileName));
        else {
            QFileDialog dlg(this, "Debug-Datei öffnen", folder, "*.tss");
            dlg.setOption(QFileDialog::DontUseNativeDialog, true);
            dlg.setFileMode(QFileDialog::ExistingFile);
            dlg.selectFile(Q(SampleFileName));
            if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) chosen = dlg.selectedFiles().first();
        }
        // A cancelled choice returns before anything is cleared.
        if (chosen.isEmpty()) return false;
    }
    // The input signal is checked only for a device capture.
    if (!HasInputSignal(Kind, ModuleType, TargetAddress, Channel, ModuleStatus) && !fromFile) {
        ShowMessage(ModPropTexts::strsNoInputSignal, mtError, MsgBtn(mbCancel));
        return false;
    }
    // The earlier analysis, its remapper entries included, goes before the new sample is read.
    ClearAnalysis();
    QPointer<TInputModPropFrame> self(this);
    bool got = false;
    if (fromFile) {
        DebugFileName = chosen.toStdString();
        // The size box is set from the file's estimated size; its change handler resizes the
        // sample to match.
        ssTSSize->setValue(EstimateSampleSizeMB(DebugFileName));
        // With a remux the remux loads the file; without one the sample is loaded and analysed
        // here.
        got = Remux ? Remux->LoadSampleFile(DebugFileName, Sample) : [&] {
            if (!Sample.LoadFromFile(DebugFileName)) return false;
            Sample.Analyse(false);
            return Sample.IsValid();
        }();
    } else {
        DebugFileName.clear();
        got = Remux && Remux->CaptureSample(TargetAddress, Sample);
    }
    if (!self) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool valid = Sample.IsValid();
    // The sample lamp shows 1 for a valid sample and 6 for an invalid one.
    SetAlarmLEDState(ledTSStatus, valid ? 1 : 6);
    const int buffers = Sample.Buffers.Count();
    labPacketsSoll->setText(QString::number(buffers));
    labPacketsLost->setText(QString::number(Sample.LostCount));
    labLostPercent->setText(Q(DFormat("(%f %%)", Sample.LossPercent)));
    // Span 0 means both ends are 0; otherwise packets 10 to 19 give a span of 10.
    const int span = (Sample.SpanFirst == 0 && Sample.SpanLast == 0) ? 0 : Sample.SpanLast - Sample.SpanFirst + 1;
    labPackets->setText(QString::number(span));
    labStart->setText(QString::number(Sample.SpanFirst));
    labStop->setText(QString::number(Sample.SpanLast));
    // The size is the span times 1428, so a span of 10 shows "14280 Bytes".
    labBytes->setText(Q(DFormat("%d Bytes", int64_t(span) * 1428)));
    // A negative packet size shows as 0.
    labFormat->setText(Q(DFormat("%d Bytes/Packet", int64_t(std::max(0, Sample.PacketSize)))));
    labBitrate->setText(Q(DFormat("%2.2f MBit/s", double(Sample.DataRate) / 1000000.0)));
    // The raw rate is also kept in the label's "tag" property.
    labBitrate->setProperty("tag", qlonglong(Sample.DataRate));
    // Elapsed is divided by 1000 and rounded: 2,500,000 gives "2500 ms".
    labTimeGate->setText(Q(DFormat("%d ms", DRound(Sample.Elapsed / 1000.0))));
    namespace fs = std::filesystem;
    const fs::path target = fs::path(SampleFolder) / SampleFileName;
    // Only device captures that have buffers are written; a loaded debug file is never rewritten.
    if (!fromFile && buffers > 0) {
        // The new sample goes to a temporary file first; the old one stays when writing fails.
        std::error_code ec;
        fs::create_directories(SampleFolder, ec);
        const std::string tmp = target.string() + ".part";
        if (Sample.SaveToFile(tmp)) {
            fs::rename(tmp, target, ec);
            // A failed rename leaves the old sample file as it was and removes the temporary file.
            if (ec) fs::remove(tmp, ec);
        } else {
            // A failed save sets an error code only so the status message below is shown.
            ec = std::make_error_code(std::errc::io_error);
        }
        if (ec) ShowStatus(Q("Sample-Datei nicht geschrieben: " + target.string()), true);
    }
    std::error_code ec;
    fs::path ts = target;
    ts.replace_extension(".ts");
    // A ".ts" file with the same base name is removed after every read; errors are ignored.
    fs::remove(ts, ec);
    QApplication::restoreOverrideCursor();
    return got && valid;
}

int TInputModPropFrame::AnalyseTables()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TTableLamps lamps;
    AnalysisLog.clear();
    // The analysis fills the lamp states and the tables for the families in TableMask and returns
    // the overall status.
    const int result = InputPageCore::AnalyseTables(Sample.Packets, TableMask, *Tables, lamps);
    // Only families in TableMask get a lamp state; the others keep the -1 set by ClearSampleInfo.
    if (TableMask & MaskNIT) SetAlarmLEDState(ledNIT, lamps.NIT);
    if (TableMask & MaskSDT) SetAlarmLEDState(ledSDT, lamps.SDT);
    if (TableMask & MaskPAT) SetAlarmLEDState(ledPAT, lamps.PAT);
    if (TableMask & MaskPMT) SetAlarmLEDState(ledPMT, lamps.PMT);
    if (TableMask & MaskCAT) SetAlarmLEDState(ledCAT, lamps.CAT);
    ShowTables();
    // The log box shows only when the analysis collected lines.
    if (!AnalysisLog.empty()) {
        for (const std::string& l : AnalysisLog) LogMemo->appendPlainText(Q(l));
        LogMemo->show();
    }
    QApplication::restoreOverrideCursor();
    return result;
}

void TInputModPropFrame::ShowTables()
{
    const TSITable* families[5] = {&Tables->NIT, &Tables->SDT, &Tables->PAT, &Tables->PMT, &Tables->CAT};
    for (int i = 0; i < 5; ++i) {
        m_tableViews[i]->Table = families[i];
        m_tableViews[i]->ShowTable();
    }
}

// The detail tree is emptied first, so a service row or any column other than 0 leaves it empty.
void TInputModPropFrame::ShowDetail(const QModelIndex& current)
{
    m_detailTree.Clear();
    TServiceNode* n = m_serviceModel->NodeOf(current);
    if (!n || n->IsService() || current.column() != 0 || !n->Data) return;
    // The PMT entry of the node's PID: the sub-table of its PMT PID and service, the entry of the PID.
    const TPIDData& d = *n->Data;
    for (int i = 0; i < Tables->PMT.GetTableCount(); ++i) {
        const TPMTTable* t = Tables->PMT.Table(i);
        // The sub-table must match both the node's PMT PID and its service ID as table extension.
        if (!t || t->PID != d.PMTPID || t->Ext != d.ServiceID) continue;
        if (const TProgramMapEntry* e = FindPMTEntryByPID(t, d.ESPID)) AddStreamEntryNodes(&m_detailTree, nullptr, e);
        // The search ends at the first matching sub-table, even when it has no entry for the PID.
        break;
    }
    vtDetailInfo->expandAll();
}

void TInputModPropFrame::BuildServiceTree()
{
    m_serviceModel->BeginReset();
    // Services are registered with the remapper only outside kind 3 and outside an ASI-loop slot;
    // each registered node is marked.
    const bool registerAll = Kind != 3 && !Selector.IsASILoopSlot() && Remux && Remux->Remapper;
    InputPageCore::BuildServiceTree(*Tables, Sample.PIDStats, ModuleType, SlotIndex, Channel, Services,
                                    [&](TServiceNode& n) {
                                        if (!registerAll) return;
                                        Remux->Remapper->AddServiceEntry(*n.Data);
                                        n.Registered = true;
                                    });
    m_serviceModel->EndReset();
}

void TInputModPropFrame::BuildDataRateTree()
{
    // The graphs and the last live values go before the lines are built again.
    Graph->ClearGraphs();
    GraphValues.clear();
    // Both models are reset because the rate build also rewrites the service tree.
    m_serviceModel->BeginReset();
    m_rateModel->BeginReset();
    const bool registerAll = Kind != 3 && !Selector.IsASILoopSlot() && Remux && Remux->Remapper;
    InputPageCore::BuildDataRateTree(
        *Tables, Sample.PIDStats, ModuleType, SlotIndex, Channel, [](int i) { return GraphColor(i); }, Rates, Services,
        [&](TServiceNode& n) {
            if (!registerAll) return;
            Remux->Remapper->AddServiceEntry(*n.Data);
            n.Registered = true;
        });
    // Every node starts unchecked with its line hidden (NewGraph answers the maximum line's index).
    for (const TRateNode& r : Rates) {
        // New lines use style 3, the value the style box gives for its first entry, whatever the
        // box shows.
        Graph->NewGraph(static_cast<int16_t>(r.PID), GraphPoints, r.Colour, 3);
        if (TRAGGraph* g = Graph->GraphOfKey(static_cast<int16_t>(r.PID))) g->SetVisible(false);
    }
    // The saved sort order is applied inside the reset, so the view sees the rows already sorted.
    SortRates();
    m_rateModel->EndReset();
    m_serviceModel->EndReset();
    RefreshGraph();
}

void TInputModPropFrame::DockTVForm(QWidget* client)
{
    if (client != TVForm || !TVDock) return;
    // The dock widget finishes its own close first; then the window goes back into its panel.
    QPointer<TTVForm> tv = TVForm;
    // The zero-delay call runs after the dock's close. The QPointer and the page as context drop
    // it when the window or the page is gone.
    QTimer::singleShot(0, this, [this, tv] {
        if (!tv || !TVDock) return;
        if (tv->Floating()) TVDock->ManualDock(tv, pnlTVMain);
        if (QDockWidget* d = TVDock->DockOf(tv)) d->show();
        tv->show();
    });
}

void TInputModPropFrame::FrameExit()
{
    // On "Live!" a running measurement stops the way the STOP button stops it; on "TV" the player
    // stops.
    if (BFPageControl->currentWidget() == tsLive && m_measuring) sbPlayClick();
    else if (BFPageControl->currentWidget() == tsTV && TVForm) TVForm->aStopExecute();
}

void TInputModPropFrame::BuildTVServiceList()
{
    if (!TVForm) return;
    TVForm->SetServiceList(InputPageCore::BuildTVServiceList(*Tables, Services), true);
}

bool TInputModPropFrame::SetNodeChecked(TServiceNode& node, bool checked)
{
    const bool ok = Selector.SetChecked(Services, node, checked);
    // The checks are refreshed even when the selector refused the change, so the view shows what
    // the selector kept.
    m_serviceModel->ChecksChanged();
    return ok;
}

void TInputModPropFrame::MirrorRateCheck(uint16_t pid, bool ticked)
{
    for (size_t i = 0; i < Rates.size(); ++i)
        if (Rates[i].PID == pid) {
            // Only the first rate node with the PID is changed; setData also shows or hides its
            // graph line.
            m_rateModel->setData(m_rateModel->index(static_cast<int>(i), 0), ticked ? Qt::Checked : Qt::Unchecked,
                                 Qt::CheckStateRole);
            return;
        }
}

void TInputModPropFrame::MoveRateTree(QWidget* sheet)
{
    // The same widget is moved between the two sheets. Analysis shows packets and rate read-only,
    // "Live!" shows min and max with checks; any other sheet leaves it where it is.
    if (sheet == tsTSAnalyse) {
        vtDataRates->setParent(gbTSInfo);
        // The tree fills the group below y 344 with at least 100 px: a group 600 px high gives 600
        // - 344 - 16 = 240.
        vtDataRates->setGeometry(16, 344, 601, std::max(100, gbTSInfo->height() - 344 - 16));
        m_rateModel->Checkable = false;
        vtDataRates->setColumnHidden(2, false);
        vtDataRates->setColumnHidden(3, false);
        vtDataRates->setColumnHidden(4, true);
        vtDataRates->setColumnHidden(5, true);
    } else if (sheet == tsLive) {
        vtDataRates->setParent(gbLiveDataRate);
        const int top = imgDataRate->geometry().bottom() + 8;
        vtDataRates->setGeometry(16, top, 601, std::max(100, gbLiveDataRate->height() - top - 55));
        PlaceLiveControls();
        m_rateModel->Checkable = true;
        vtDataRates->setColumnHidden(2, true);
        vtDataRates->setColumnHidden(3, true);
        vtDataRates->setColumnHidden(4, false);
        vtDataRates->setColumnHidden(5, false);
    } else {
        return;
    }
    // The reset makes the check boxes and colour cells appear or disappear with Checkable.
    m_rateModel->Reset();
    // setParent hides a widget, so it has to be shown again.
    vtDataRates->show();
}

void TInputModPropFrame::PlaceLiveControls()
{
    // The controls below the rate tree, side by side, in a second row when one is not wide enough.
    QWidget* const row[] = {sbPlay, cbGraphMode, cbGraphStyle, cbBackColor, cbShowMaxLine, cbShowGrid};
    const int right = std::max(617, gbLiveDataRate->width() - 8);
    int need = 16;
    for (QWidget* w : row) need += w->sizeHint().width() + 8;
    // need counts every width plus an 8 px gap; the last gap is taken off before comparing with
    // the right edge.
    const bool oneRow = need - 8 <= right;
    // Two rows start 51 px above the group's bottom instead of 45, and the second row sits 25 px
    // lower.
    int x = 16, y = gbLiveDataRate->height() - (oneRow ? 45 : 51);
    for (QWidget* w : row) {
        const QSize sz = w->sizeHint();
        if (!oneRow && x > 16 && x + sz.width() > right) {
            x = 16;
            y += 25;
        }
        // The height is the size hint, at most 24 px.
        w->setGeometry(x, y, sz.width(), std::min(sz.height(), 24));
        x += sz.width() + 8;
    }
}

void TInputModPropFrame::BFPageControlChange()
{
    TCommonModPropFrame::BFPageControlChange();
    QWidget* now = BFPageControl->currentWidget();
    // The base page can change tabs before these sheets exist.
    if (!tsTSAnalyse) return; // during construction
    btnShowUnknownDescr->setVisible(now == tsTSAnalyse && DebugMode);
    // Leaving "Live!" stops a measurement, unless the TV tab takes over.
    if (m_lastPage == tsLive && now != tsLive && now != tsTV && m_measuring) sbPlayClick();
    MoveRateTree(now);
    m_lastPage = now;
}

void TInputModPropFrame::RefreshGraph()
{
    // The graph is rendered and copied into the label; repaint draws it at once instead of waiting
    // for the event loop.
    Graph->Render(true);
    imgDataRate->setPixmap(QPixmap::fromImage(Graph->GetPicture()));
    imgDataRate->repaint();
}

int TInputModPropFrame::LiveBufferCount() const
{
    // Without analysed figures the getter's default count is used.
    if (m_analysedElapsed <= 0 || m_analysedDatagrams <= 0) return TTSDataRateGetter::DefaultDatagramsPerBuffer;
    // Elapsed is in microseconds, so this is datagrams per second: 7000 in 2,000,000 gives 3500,
    // kept between 64 and 65536.
    const double n = std::ceil(double(m_analysedDatagrams) / double(m_analysedElapsed) * 1000000.0);
    return static_cast<int>(std::clamp(n, 64.0, 65536.0));
}

void TInputModPropFrame::StopMeasurement()
{
    if (RateGetter) RateGetter->Stop();
    // The device's streaming is switched off only if this page switched it on, and never for a
    // replay.
    if (Remux && (m_measuring || m_streamingStarted) && !m_replaying) Remux->SetStreaming(false);
    m_measuring = false;
    m_streamingStarted = false;
    if (sbPlay) {
        sbPlay->setText("PLAY");
        sbPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    }
}

void TInputModPropFrame::sbPlayClick()
{
    if (m_measuring) {
        // A replay waits inside ReplayFile; stopping the getter ends that wait, and the replay
        // branch below then resets the button itself.
        if (m_replaying) RateGetter->Stop();
        else StopMeasurement();
        m_measuring = false;
        sbPlay->setText("PLAY");
        sbPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        QApplication::restoreOverrideCursor();
        return;
    }
    // Each start clears the graph data and every minimum and maximum.
    Graph->ResetData();
    for (TRateNode& r : Rates) r.Min = r.Max = TExtended80::FromDouble(0);
    m_rateModel->ValuesChanged();
    // At least one line besides the maximum line is needed: with a maximum line EntryCount must be
    // above 1, without one above 0.
    if (Graph->EntryCount() <= (Graph->MaxGraph() ? 1 : 0)) {
        ShowMessage(ModPropTexts::strsNoTSAnalysed, mtError, MsgBtn(mbCancel));
        return;
    }
    // A replay from the debug file skips the streaming check.
    if (CheckStreaming(!DebugFileName.empty())) return;
    // The buffer size follows the analysed sample's datagram rate.
    RateGetter->SetBufferCount(LiveBufferCount());
    if (TVForm && Remux) TVForm->SetStreamURL(DFormat("udp://@localhost:%d", int64_t(Remux->GetPort() + 1)));
    if (!DebugFileName.empty()) {
        QPointer<TInputModPropFrame> self(this);
        std::weak_ptr<bool> alive = m_alive;
        m_measuring = m_replaying = true;
        sbPlay->setText("STOP");
        sbPlay->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
        {
            // Nothing may reconnect, load a configuration or free this page while the replay waits.
            CoreHooks::TDeviceBusy busy;
            // This blocks until the replay ends or is stopped.
            RateGetter->ReplayFile(DebugFileName);
        }
        // The page can be gone once the replay returns.
        if (!self || !alive.lock()) return;
        m_measuring = m_replaying = false;
        sbPlay->setText("PLAY");
        sbPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        return;
    }
    if (!Remux) return;
    // An unconnected remux is connected first; if that fails nothing starts.
    if (!Remux->Connected && !Remux->Connect(false)) return;
    RateGetter->SetBindAddress(ListenAddressFor(Remux->GetHost(), TTSDataRateGetter::DefaultBindAddress));
    RateGetter->SetPort(Remux->GetPort());
    Remux->SetTestOutput(TargetAddress);
    m_streamingStarted = true; // from here on a stop switches the device's streaming off
    // If switching the streaming on, its state or the receiver fails, everything is rolled back
    // through StopMeasurement.
    if (!Remux->SetStreaming(true) || !Remux->StreamingOn || !RateGetter->Start()) {
        StopMeasurement();
        return;
    }
    m_measuring = true;
    sbPlay->setText("STOP");
    sbPlay->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
}

void TInputModPropFrame::UpdateLiveRates(const TPIDRateList& rates)
{
    // This report alone: a PID missing from it has no value now.
    GraphValues.assign(rates.size(), {0, 0});
    TGraphValues values;
    values.reserve(rates.size());
    for (size_t i = 0; i < rates.size(); ++i) {
        // Rates are scaled by 1000 and rounded, so 2.5 becomes 2500.
        GraphValues[i] = {static_cast<int16_t>(rates[i].PID), DRound(rates[i].Rate * 1000.0)};
        values.push_back({GraphValues[i].first, GraphValues[i].second});
    }
    Graph->AddValues(values);
    for (TRateNode& r : Rates) {
        // -1 marks a PID that is missing from this report.
        int64_t v = -1;
        for (const auto& gv : GraphValues)
            if (gv.first == static_cast<int16_t>(r.PID)) {
                v = gv.second;
                break;
            }
        const double kb = double(v) / 1000.0;
        // Missing or zero rates leave min and max as they are.
        if (kb <= 0) continue;
        const double mn = r.Min.ToDouble(), mx = r.Max.ToDouble();
        // Both at 0 means no value yet: a first 2.5 sets both, and a later 3.0 raises only the
        // maximum.
        if (mn == 0 && mx == 0) r.Min = r.Max = TExtended80::FromDouble(kb);
        else {
            r.Min = TExtended80::FromDouble(std::min(mn, kb));
            r.Max = TExtended80::FromDouble(std::max(mx, kb));
        }
    }
    m_rateModel->ValuesChanged();
    const TRAGGraph* maxLine = Graph->MaxGraph();
    // The maximum line's highest value, divided by 1,000,000, becomes the top-right caption.
    const double top = maxLine ? double(maxLine->GetMaxValue()) / 1000000.0 : 0.0;
    Graph->SetTopRightCaption(Q(DFormat("%.3n", top)));
    RefreshGraph();
}

void TInputModPropFrame::ShowSelectedRate(int32_t outputRate, uint8_t packetMode, double rateSum)
{
    labDataRate->setText(Q(DFormat("%f kBit/s", rateSum)));
    int load = 0;
    // The bar changes only when OutputLoad gives a load; the text above always changes.
    if (OutputLoad(outputRate, packetMode, rateSum, load)) {
        ProgDataRate->setCaption(Q(DFormat("%d%%", int64_t(load))));
        ProgDataRate->setPosition(load);
    }
}

void TInputModPropFrame::CheckAllPIDs(bool checked)
{
    // One batch: every top-level rate node and its graph line.
    m_rateModel->BeginReset();
    for (TRateNode& r : Rates) {
        r.Check = checked ? csChecked : csUnchecked;
        if (TRAGGraph* g = Graph->GraphOfKey(static_cast<int16_t>(r.PID))) g->SetVisible(checked);
    }
    m_rateModel->EndReset();
    RefreshGraph();
}

void TInputModPropFrame::imgDataRateMouseMove(const QPoint& pos)
{
    const QImage& picture = Graph->GetPicture();
    if (!picture.rect().contains(pos)) return;
    const QRgb px = picture.pixel(pos);
    // The pixel is packed back into 0x00BBGGRR, the form of TRateNode::Colour; a pure red pixel
    // gives 0x0000FF.
    const int64_t colour = int64_t(qRed(px)) | int64_t(qGreen(px)) << 8 | int64_t(qBlue(px)) << 16;
    // The same colour as last time shows nothing, so moving along one line does not reopen the
    // hint.
    if (colour == m_lastHintColour) return;
    m_lastHintColour = colour;
    for (const TRateNode& r : Rates) {
        if (int64_t(r.Colour) != colour) continue;
        QString info = QW(r.Info);
        while (!info.isEmpty() && info.front() == ' ') info.remove(0, 1);
        const QString header = Q(DFormat("%s\r\nPID 0x%4.4x", info.toStdString(), int64_t(r.PID)));
        const QString text = Q(DFormat("%s  %8.2f kBit/s\r\n%s %8.2f kBit/s", InModPropTexts::strsMin.toStdString(),
                                       r.Min.ToDouble(), InModPropTexts::strsMax.toStdString(), r.Max.ToDouble()));
        BalloonHint1->ShowAtPoint(nullptr, imgDataRate->mapToGlobal(pos), header, text, 5000, ikInformation);
        return;
    }
}

void TInputModPropFrame::SortRates()
{
    // -1 means no sort, so the rows keep their build order.
    if (m_sortColumn < 0) return;
    const int c = m_sortColumn;
    const bool asc = m_sortAscending;
    // A stable sort keeps rows that compare equal in their order, so sorting the Info column (1)
    // changes nothing.
    std::stable_sort(Rates.begin(), Rates.end(), [c, asc](const TRateNode& a, const TRateNode& b) {
        double d = 0;
        switch (c) {
        case 0: d = double(a.PID) - double(b.PID); break;
        case 2: d = double(a.Packets) - double(b.Packets); break;
        // Differences are rounded, so rates less than 0.5 apart count as equal.
        case 3: d = double(DRound(a.Rate.ToDouble() - b.Rate.ToDouble())); break;
        case 4: d = double(DRound(a.Min.ToDouble() - b.Min.ToDouble())); break;
        case 5: d = double(DRound(a.Max.ToDouble() - b.Max.ToDouble())); break;
        default: break;
        }
        return asc ? d < 0 : d > 0;
    });
}

void TInputModPropFrame::RateHeaderClick(int column)
{
    // The Info column, or any column past 5, switches sorting off and hides the indicator without
    // reordering.
    if (column == 1 || column > 5) {
        m_sortColumn = -1;
        vtDataRates->header()->setSortIndicatorShown(false);
        return;
    }
    // Clicking the current column again turns the direction around; a new column starts ascending.
    if (column == m_sortColumn) m_sortAscending = !m_sortAscending;
    else {
        m_sortColumn = column;
        m_sortAscending = true;
    }
    vtDataRates->header()->setSortIndicatorShown(true);
    vtDataRates->header()->setSortIndicator(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_rateModel->BeginReset();
    SortRates();
    m_rateModel->EndReset();
}

// ---------------------------------------------------------------------------------------------------
// Page block

bool TInputModPropFrame::SaveToStream(TStream* stream)
{
    // The base page's data comes first in the stream.
    if (!TCommonModPropFrame::SaveToStream(stream)) return false;
    auto block = std::make_unique<TInputPageBlock>();
    TInputPageBlock& b = *block;
    b.SizeMB = ssTSSize->value();
    QLabel* labels[7] = {labPacketsSoll, labPacketsLost, labLostPercent, labPackets, labStart, labStop, labBytes};
    // The label texts are stored as Latin-1.
    for (int i = 0; i < 7; ++i) b.Labels[i] = labels[i]->text().toLatin1().toStdString();
    b.TSLamp = ledTSStatus->State();
    QLabel* labels2[3] = {labTimeGate, labFormat, labBitrate};
    for (int i = 0; i < 3; ++i) b.Labels2[i] = labels2[i]->text().toLatin1().toStdString();
    TNMSAlarmLED* lamps[5] = {ledNIT, ledSDT, ledPAT, ledPMT, ledCAT};
    for (int i = 0; i < 5; ++i) b.TableLamps[i] = lamps[i]->State();
    // Line breaks are stored as CR LF; ApplyInputBlock turns them back.
    b.Log = LogMemo->toPlainText().replace("\n", "\r\n").toLatin1().toStdString();
    b.TSStatus = TSStatus;
    // The rate model stays in reset while the writer has Rates and Services.
    m_rateModel->BeginReset();
    const bool ok = WriteInputPageBlock(stream, b, *Tables, Rates, Services);
    m_rateModel->EndReset();
    return ok;
}

bool TInputModPropFrame::LoadFromStream(TStream* stream) { return LoadBlock(stream, nullptr, nullptr); }

// Everything, the derived page's own data included, is read before anything is applied. On any
// failure the stream returns to its start and the page stays as it was.
bool TInputModPropFrame::LoadBlock(TStream* stream, const std::function<bool(TStream*)>& readOwn,
                                   const std::function<void()>& applyOwn)
{
    if (!stream) return false;
    const int64_t start = stream->Position();
    std::string sw, hw;
    auto block = std::make_unique<TInputPageBlock>();
    if (!ReadInputBlock(stream, sw, hw, *block) || (readOwn && !readOwn(stream))) {
        stream->SetPosition(start);
        return false;
    }
    // Complete: apply.
    ApplyInputBlock(sw, hw, *block);
    if (applyOwn) applyOwn();
    // After a load the page's controls count as unchanged.
    ResetChangedControls(BFPageControl);
    return true;
}

bool TInputModPropFrame::ReadInputBlock(TStream* stream, std::string& sw, std::string& hw, TInputPageBlock& b)
{
    // The block gets the page's module type, slot and channel before the read.
    b.ModuleType = ModuleType;
    b.SlotIndex = SlotIndex;
    b.Channel = Channel;
    return ReadVersionTexts(stream, sw, hw) && ReadInputPageBlock(stream, b);
}

void TInputModPropFrame::ApplyInputBlock(const std::string& sw, const std::string& hw, TInputPageBlock& b)
{
    // A running measurement is stopped before its tables and rates are replaced.
    if (m_measuring) sbPlayClick();
    ApplyVersionTexts(sw, hw);
    ssTSSize->setValue(b.SizeMB);
    QLabel* labels[7] = {labPacketsSoll, labPacketsLost, labLostPercent, labPackets, labStart, labStop, labBytes};
    for (int i = 0; i < 7; ++i) labels[i]->setText(QString::fromLatin1(b.Labels[i].c_str()));
    SetAlarmLEDState(ledTSStatus, b.TSLamp);
    QLabel* labels2[3] = {labTimeGate, labFormat, labBitrate};
    for (int i = 0; i < 3; ++i) labels2[i]->setText(QString::fromLatin1(b.Labels2[i].c_str()));
    TNMSAlarmLED* lamps[5] = {ledNIT, ledSDT, ledPAT, ledPMT, ledCAT};
    for (int i = 0; i < 5; ++i) SetAlarmLEDState(lamps[i], b.TableLamps[i]);
    LogMemo->setPlainText(QString::fromLatin1(b.Log.c_str()).replace("\r\n", "\n"));
    LogMemo->setVisible(!b.Log.empty());
    // The views let go of the old tables before Tables is replaced.
    for (TPSISITableTreeForm* v : m_tableViews) {
        v->ClearTree();
        v->Table = nullptr;
    }
    m_detailTree.Clear();
    Tables = std::move(b.Tables);
    ShowTables();
    TSStatus = b.TSStatus;
    if (OnTSStatus) OnTSStatus(TSStatus, Channel);
    Graph->ClearGraphs();
    m_rateModel->BeginReset();
    m_serviceModel->BeginReset();
    Rates = std::move(b.Rates);
    // Only the service roots are taken from the block.
    Services.Roots = std::move(b.Services.Roots);
    for (const TRateNode& r : Rates) {
        Graph->NewGraph(static_cast<int16_t>(r.PID), GraphPoints, r.Colour, 3);
        // Each line's visibility follows its saved check.
        if (TRAGGraph* g = Graph->GraphOfKey(static_cast<int16_t>(r.PID))) g->SetVisible(r.Check == csChecked);
    }
    m_serviceModel->EndReset();
    m_rateModel->EndReset();
    RefreshGraph();
    BuildTVServiceList();
}

TGenericInputPropFrame::TGenericInputPropFrame(TQZRemux* remux, const std::string& moduleType, int kind,
                                               int slotIndex, int channel, bool autoFloat, bool appWindow)
    : TInputModPropFrame(remux, moduleType, kind, slotIndex, channel, autoFloat, appWindow, "TGenericInputPropFrame")
{
    // Both run after every base constructor has finished.
    SetOriginalSize();
    AfterConstruction();
}
