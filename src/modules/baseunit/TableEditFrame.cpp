/*
 * Builds the output-table page: a tab widget with the general settings, an editor for the network
 * table's cable delivery entries and their services, and five tree views showing the built NIT,
 * SDT, PAT, PMT and CAT. The frame owns CableDescriptors and ChannelLists, while the two grid
 * models read raw pointers through m_gridRows and m_serviceRows, so those pointer lists must be
 * refilled whenever the owning vectors change. The hook methods keep the device's own entry (owner
 * index 1 on the device's host) in step with the inputs, and manual entries are edited in the
 * grids. MakeTables gathers the settings plus a snapshot of the remap tree and input pages, builds
 * the families and then drops the snapshot. SaveToStream and LoadFromStream carry the whole state
 * through a TTableEditBlock.
 */
#include "TableEditFrame.h"

#include "BinHexEdit.h"
#include "CodePage.h"
#include "ConfigFile.h"
#include "ControlPictures.h"
#include "DelphiFloat.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "FormRows.h"
#include "InModPropBaseFrame.h"
#include "NAVO_CoreLib.h"
#include "NAVO_CoreLibGui.h"
#include "NITDescrFile.h"
#include "NumEdit.h"
#include "PSI_SITableTree.h"
#include "QZ_PropFrame.h"
#include "QZ_RemapTree.h"
#include "Remux.h"
#include "Stream.h"
#include "TableEditBlock.h"
#include "VTEditors.h"
#include "lcDialog.h"
#include "lcQtLang.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace TableEditTexts {
// Default texts. UpdateStrings overwrites each one with the translation read under its own name,
// so these values only show when the language has no entry for a name.
QString strsNoDelEntrySelected = "Kein Eintrag zum Löschen markiert!";
QString strsErrCreateSection = "%s: Fehler beim Erzeugen der Section";
QString strsVisible = "Ja";
QString strsNotVisible = "Nein";
QString strsInvalidPID = "Eingegebene PID ist ungültig!";
QString strsInvalidSID = "Eingegebene Service-ID ist ungültig!";
QString strsInvalidNr = "Eingegebene Kanal-Nummer ist ungültig (0..16383)!";
// Formatted through DFormat with six arguments in this order: imported id, name and country code,
// then the id, name and country code of the list already present.
QString strsImpListExists = "Die ID der zu importierenden Kanal-Liste (ID: %d, Name: %s, CountryCode: %s)\r\n"
                            "existiert bereits (ID: %d, Name: %s, CountryCode: %s) und wird übersprungen!";
QString strsSrvListTooBig = "Die Länge des ServiceList-Descriptors ist zu groß.";
QString strsNorDigTooBig = "Die Länge des NorDig-Descriptors ist zu groß.";
QString strsMldgDecServices = "Verringern Sie die Anzahl von Programmen im Transportstrom";
QString strsMldgNITFail = "NIT kann nicht erstellt werden!";
QString strsNoChList = "Keine NorDigV2 Kanallisten vorhanden!\r\nTrotzdem fortsetzen?";
QString strsNoConfigFile = "Die gewählte Datei ist keine DE-Rozer Konfigurationsdatei!";
QString strsWrongFileFormat = "Falsches Dateiformat!\r\nVersion: %d  Benötigt: %d";
QString strsNotInCodePage = "Zeichen außerhalb des Zeichensatzes Windows-1252 können nicht übernommen werden: %s";
QString strsImportDamaged = "Die Datei ist beschädigt; es wurde nichts importiert.";
QString strsExportFailed = "Die NIT Descriptoren konnten nicht in %s gespeichert werden!";
QString strsInvalidFrequency = "Die Frequenz ist ungültig (0..9999,9999 MHz)!";
QString strsInvalidSymbolRate = "Die Symbolrate ist ungültig (0..999,9999 MSymbol/s)!";
} // namespace TableEditTexts

namespace {
// Highest version number the edits and Settings accept (0..31, the range of a five-bit value).
constexpr int kMaxVersion = 31;
// Indexed by family in the order NIT, SDT, PAT, PMT, CAT, the same order as the families array,
// the tab order after tsNIT, m_views and OnShowTable's index.
const char* const kFamilyCaptions[5] = {"NIT (Network Information Table)", "SDT (Service Description Table)",
                                        "PAT (Program Association Table)", "PMT (Program Map Table)",
                                        "CAT (Conditional Access Table)"};

// Four hex digits with a 0x prefix, zero-padded: 255 gives "0x00ff" and 0x1234 gives "0x1234".
QString Hex4(uint32_t v) { return QString::fromStdString(DFormat("0x%4.4x", int64_t(v))); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

const char* const kNidFilter = "QZ NIT-Descriptoren (*.nid)|*.nid|Alle Dateien (*.*)|*.*";

// A single dialog callable, created on first use and replaced by SetChannelListDialog.
// btnChListsClick calls it only when one has been set.
TChannelListDialog& ChannelListDialog()
{
    static TChannelListDialog dialog;
    return dialog;
}

// The texts of a list editor: lookup(0..last).
QStringList LookupTexts(std::string (*lookup)(uint8_t), int last)
{
    // One text per value from 0 through last, so last 2 gives the three texts of 0, 1 and 2; the
    // list index of a text equals its code.
    QStringList out;
    for (int v = 0; v <= last; ++v) out << Q(lookup(static_cast<uint8_t>(v)));
    return out;
}

// Each cell edited through this link can only end on one of the given texts, which the NewText
// parsers rely on.
std::unique_ptr<TCustomEditLink> ListEditor(const QStringList& texts)
{
    // A list to choose from: no text can be typed in.
    return std::make_unique<TComboEditLink>(texts, TComboBoxStyle::csDropDownList, false);
}
// Three decimals, so a frequency of 346 gives "346.000".
QString Fixed3(const TExtended80& v) { return QString::fromStdString(DFormat("%3.3f", v.ToDouble())); }
} // namespace

// ---------------------------------------------------------------------------------------------------
// The two grids: read-only views over the frame's entries (the NIT editor adds the editing).

class TTableEditFrame::TCableGridModel : public QAbstractTableModel {
public:
    // The frame owns the rows; the model only reads m_gridRows and asks the frame which cells may
    // be edited and how a new text is taken.
    explicit TCableGridModel(TTableEditFrame* frame) : QAbstractTableModel(frame), m_frame(frame) {}
    int rowCount(const QModelIndex& parent) const override
    {
        // A flat list: only the invisible root has children.
        return parent.isValid() ? 0 : static_cast<int>(m_frame->m_gridRows.size());
    }
    int columnCount(const QModelIndex&) const override { return 7; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return m_captions.Header(section, o, role);
    }
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override
    {
        return m_captions.Set(*this, section, o, value, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Editability is decided per cell by vtCableDescrEditing, so the device's own entry gets
        // editable flags only in its FEC columns.
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && m_frame->vtCableDescrEditing(index.row(), index.column())) f |= Qt::ItemIsEditable;
        return f;
    }
    // A text the frame refuses leaves the entry unchanged and returns false, so the view keeps
    // showing the old value and no change is signalled.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid()) return false;
        if (!m_frame->vtCableDescrNewText(index.row(), index.column(), value.toString())) return false;
        emit dataChanged(index, index);
        return true;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        // Column order here must match the captions, the column widths, the editor choice in
        // BuildEditorControls and the switch in vtCableDescrNewText.
        const TCableDescrData* e = m_frame->m_gridRows[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0: return Hex4(e->TransportStreamId);
        case 1: return Hex4(e->NetworkId);
        case 2: return Fixed3(e->Frequency);
        case 3: return QString::fromStdString(FECOuterToText(e->FECOuter));
        case 4: return QString::fromStdString(CableModulationToText(e->Modulation));
        case 5: return Fixed3(e->SymbolRate);
        case 6: return QString::fromStdString(FECInnerToText(e->FECInner));
        default: return {};
        }
    }
    // Announces one row at the index equal to the current row count, with nothing changed between
    // the begin and end calls.
    void Append()
    {
        const int row = static_cast<int>(m_frame->m_gridRows.size());
        beginInsertRows({}, row, row);
        endInsertRows();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 6)); }
    // The change runs between begin and end, so the view never sees the pointer list shorter than
    // the row count it was told about.
    void Remove(int row, const std::function<void()>& change)
    {
        beginRemoveRows({}, row, row);
        change();
        endRemoveRows();
    }
    // Used when the whole pointer list is replaced, as after loading a block.
    void Reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    TTableEditFrame* m_frame;
    // Header texts in column order; setHeaderData lets the language replace them.
    TColumnCaptions m_captions{
        {"TS-ID", "Net-ID", "Frequenz", "FEC Outer", "Modulation", "Symbolrate", "FEC Inner"}};
};

// Same pattern as the cable grid, over m_serviceRows: the services of the entry in m_shown, in
// their shown order, which only a header click changes.
class TTableEditFrame::TServiceGridModel : public QAbstractTableModel {
public:
    explicit TServiceGridModel(TTableEditFrame* frame) : QAbstractTableModel(frame), m_frame(frame) {}
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_frame->m_serviceRows.size());
    }
    int columnCount(const QModelIndex&) const override { return 5; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return m_captions.Header(section, o, role);
    }
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override
    {
        return m_captions.Set(*this, section, o, value, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && m_frame->vtServicesEditing(index.row(), index.column())) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid()) return false;
        if (!m_frame->vtServicesNewText(index.row(), index.column(), value.toString())) return false;
        // A new text repaints the whole row, all five columns.
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(4));
        return true;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Row is checked against the live pointer list before any role is served, so a stale index
        // returns an empty value.
        if (!index.isValid() || index.row() >= static_cast<int>(m_frame->m_serviceRows.size())) return {};
        // The icon depends on service type and visibility through vtServicesGetImageIndex; a null
        // icon gives no decoration at all.
        if (role == Qt::DecorationRole && index.column() == 0) {
            const QIcon icon = ServiceImage(m_frame->vtServicesGetImageIndex(index.row()));
            return icon.isNull() ? QVariant() : QVariant(icon);
        }
        if (role == Qt::TextAlignmentRole) {
            if (index.column() == 1 || index.column() == 3) return int(Qt::AlignRight | Qt::AlignVCenter);
            if (index.column() == 2) return int(Qt::AlignCenter);
            return {};
        }
        if (role != Qt::DisplayRole) return {};
        const TServiceData& s = *m_frame->m_serviceRows[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0: return QString::fromStdU16String(StripControlCharsW(s.NameW));
        case 1: return Hex4(s.ServiceId);
        // Shows the current translated yes/no text, which is why UpdateStrings repaints this grid
        // after a language change.
        case 2: return s.Visible ? TableEditTexts::strsVisible : TableEditTexts::strsNotVisible;
        case 3: return QString::number(s.LogicalChannel);
        case 4:
            // The list column shows the channel list with the service's ChListId; an id with no
            // such list, including -1, shows an empty cell.
            for (const auto& l : m_frame->ChannelLists)
                if (l->ListId == s.ChListId) return ListText(*l);
            return QString();
        default: return {};
        }
    }
    // A full reset, for when m_shown or the whole list of rows changes.
    void Refill(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // Same rows in a new order: layout signals without insert or remove.
    void Reordered(const std::function<void()>& change)
    {
        emit layoutAboutToBeChanged();
        change();
        emit layoutChanged();
    }
    // The row index is taken before the change appends the pointer, so it names the new last row.
    void Append(const std::function<void()>& change)
    {
        const int row = rowCount({});
        beginInsertRows({}, row, row);
        change();
        endInsertRows();
    }
    void Remove(int row, const std::function<void()>& change)
    {
        beginRemoveRows({}, row, row);
        change();
        endRemoveRows();
    }
    // Repaints every row and column after changes the model cannot locate, such as a language
    // change or edited channel lists; nothing is signalled when there are no rows.
    void Changed()
    {
        if (rowCount({}) > 0) emit dataChanged(index(0, 0), index(rowCount({}) - 1, 4));
    }
    // Text of a channel list, id then name, for example "5 - Nord". The default branch of
    // vtServicesNewText reads the id back from the text before the first space.
    static QString ListText(const TChListData& l) { return Q(DFormat("%d - %s", int64_t(l.ListId), l.Name)); }

private:
    TTableEditFrame* m_frame;
    TColumnCaptions m_captions{{"Service Name", "Service ID", "Sichtbar", "Kanal Nummer", "Kanal Liste"}};
};

// ---------------------------------------------------------------------------------------------------
// Construction

TTableEditFrame::TTableEditFrame(TQZPropFrame* ownerPage, TQZRemux* remux)
    : QWidget(nullptr), m_ownerPage(ownerPage), m_remux(remux)
{
    // The object name and those of all controls must be set before the language object is linked,
    // since the language finds labels by their names.
    setObjectName("TableEditFrame");
    // Every control exists before the language is linked and before UpdateStrings runs, because
    // both touch the models and the named controls.
    BuildControls();
    // A language change later re-reads all texts through UpdateStrings.
    m_lang = std::make_unique<TQtLang>(this, "TTableEditFrame");
    m_lang->Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
    m_lang->Link();
    UpdateStrings();
    // The tree view of each family goes onto the tab at tsNIT plus its index, which relies on the
    // five family tabs following tsNIT in this order.
    TSITable* families[5] = {&m_tables.NIT, &m_tables.SDT, &m_tables.PAT, &m_tables.PMT, &m_tables.CAT};
    for (int f = 0; f < 5; ++f) {
        auto* v = new TPSISITableTreeForm;
        v->setWindowTitle(kFamilyCaptions[f]);
        v->Table = families[f];
        // Each family tab gets a margin-free layout holding only its view, and the view shows its
        // table at once.
        QWidget* tab = PageControl->widget(tsNIT + f);
        auto* l = new QVBoxLayout(tab);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(v);
        v->ShowTable();
        m_views[static_cast<size_t>(f)] = v;
    }
    // Both IDs start at 0; these are also the IDs a newly created own entry takes in
    // SetCableDeliveryData.
    bheTSID->SetAsInteger(0);
    bheNetID->SetAsInteger(0);
    // Run once by hand so the enabled states and the NorDig column match the initial checks;
    // toggled is only emitted on a change.
    cbSameVersionNoClick();
    rbUseNorDigClick();
}

// The views are detached from the tables, and the grids from their models, before the members they
// point into are destroyed.
TTableEditFrame::~TTableEditFrame()
{
    // The views before the families they show.
    for (TPSISITableTreeForm* v : m_views) {
        v->ClearTree();
        v->Table = nullptr;
    }
    // Without a model the views no longer query the frame while it is being torn down.
    vtServices->setModel(nullptr);
    vtCableDescr->setModel(nullptr);
    m_shown = nullptr;
    m_gridRows.clear();
}

// Creates all controls under their object names. BuildEditorControls depends on the layouts built
// here: gCable's vertical layout, and the radio row as the first item of gSort's layout.
void TTableEditFrame::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl1");
    top->addWidget(PageControl);
    // Seven tabs, in the order whose indices tsCommon, tsNITEdit and tsNIT refer to.
    const char* tabNames[7] = {"Allgemein", "NIT-Editor", "NIT", "SDT", "PAT", "PMT", "CAT"};
    const char* tabObjects[7] = {"tsCommon", "tsNITEdit", "tsNIT", "tsSDT", "tsPAT", "tsPMT", "tsCAT"};
    for (int i = 0; i < 7; ++i) {
        auto* w = new QWidget;
        w->setObjectName(tabObjects[i]);
        PageControl->addTab(w, QString::fromUtf8(tabNames[i]));
    }

    // ---- Allgemein
    QWidget* common = PageControl->widget(tsCommon);
    auto* grid = new QGridLayout(common);
    auto* gId = new QGroupBox("Kennung", common);
    gId->setObjectName("gbKennung");
    auto* fId = new QFormLayout(gId);
    edtNetworkName = new QLineEdit("NAVO Network", gId);
    edtNetworkName->setObjectName("edtNetworkName");
    // Four hex digits limited to 0..65535, the range of the 16-bit network and transport stream
    // IDs.
    const auto hexEdit = [](const char* name, QWidget* parent) {
        auto* e = new TBinHexEdit(parent);
        e->setObjectName(name);
        e->SetBaseFormat(TBaseFormat::bfHexaDecimal);
        e->SetMaxLength(4);
        e->SetMinValue(0);
        e->SetMaxValue(65535);
        return e;
    };
    // The network ID edit is created first, then the TS-ID edit, both inside the identity group.
    bheNetID = hexEdit("bheNetID", gId);
    bheTSID = hexEdit("bheTSID", gId);
    // Every caption is a named label (the language finds it by its name) and its field's buddy.
    AddFormRow(fId, "labNetworkName", "Netzwerk-Name:", edtNetworkName);
    AddFormRow(fId, "labNetID", "Netzwerk-ID:", bheNetID);
    AddFormRow(fId, "labTSID", "Transportstrom-ID:", bheTSID);

    auto* gPAT = new QGroupBox("Program Association Table", common);
    gPAT->setObjectName("gbPAT");
    auto* lPAT = new QVBoxLayout(gPAT);
    cbAddNitLink = new QCheckBox("Verweis auf NIT hinzufügen", gPAT);
    cbAddNitLink->setObjectName("cbAddNitLink");
    cbAddNitLink->setChecked(true);
    lPAT->addWidget(cbAddNitLink);

    auto* gNIT = new QGroupBox("Network Information Table", common);
    gNIT->setObjectName("gbNIT");
    auto* lNIT = new QVBoxLayout(gNIT);
    cbAddSLDs = new QCheckBox("Service List Deskriptoren hinzufügen", gNIT);
    cbAddSLDs->setObjectName("cbAddSLDs");
    cbAddNorDigLCDs = new QCheckBox("NorDig LC Deskriptoren hinzufügen", gNIT);
    cbAddNorDigLCDs->setObjectName("cbAddNorDigLCDs");
    lNIT->addWidget(cbAddSLDs);
    lNIT->addWidget(cbAddNorDigLCDs);

    auto* gVer = new QGroupBox("Versionsnummern", common);
    gVer->setObjectName("gbVersions");
    auto* fVer = new QFormLayout(gVer);
    cbSameVersionNo = new QCheckBox("Für alle Tabellen gleich", gVer);
    cbSameVersionNo->setObjectName("cbSameVersionNo");
    cbSameVersionNo->setChecked(true);
    // Version edits accept whole numbers from 0 to kMaxVersion.
    const auto numEdit = [](const char* name, QWidget* parent, int value) {
        auto* e = new TNumEdit(parent);
        e->setObjectName(name);
        e->SetDecimals(0);
        e->SetMinValue(0);
        e->SetMaxValue(kMaxVersion);
        e->SetAsInteger(value);
        return e;
    };
    // The common version starts at 1 and the per-table ones at 0; cbSameVersionNoClick then zeroes
    // and disables whichever side is unused.
    neVerNr = numEdit("neVerNr", gVer, 1);
    neNITVerNr = numEdit("neNITVerNr", gVer, 0);
    neSDTVerNr = numEdit("neSDTVerNr", gVer, 0);
    nePATVerNr = numEdit("nePATVerNr", gVer, 0);
    nePMTVerNr = numEdit("nePMTVerNr", gVer, 0);
    neCATVerNr = numEdit("neCATVerNr", gVer, 0);
    // The check box takes the label's place in front of the common version edit.
    fVer->addRow(cbSameVersionNo, neVerNr);
    AddFormRow(fVer, "labNITVerNr", "NIT Versionsnummer:", neNITVerNr);
    AddFormRow(fVer, "labSDTVerNr", "SDT Versionsnummer:", neSDTVerNr);
    AddFormRow(fVer, "labPATVerNr", "PAT Versionsnummer:", nePATVerNr);
    AddFormRow(fVer, "labPMTVerNr", "PMT Versionsnummer:", nePMTVerNr);
    AddFormRow(fVer, "labCATVerNr", "CAT Versionsnummer:", neCATVerNr);

    auto* gMake = new QGroupBox("PSI/SI-Tabellen zur Vorschau erzeugen", common);
    gMake->setObjectName("gbMakeTables");
    auto* lMake = new QHBoxLayout(gMake);
    btnMakeTables = new QPushButton("Tabellen erzeugen", gMake);
    btnMakeTables->setObjectName("btnMakeTables");
    lMake->addWidget(btnMakeTables);
    lMake->addStretch(1);

    // The identity group spans two rows of the left column; the stretch on row 3 keeps everything
    // at the top.
    grid->addWidget(gId, 0, 0, 2, 1);
    grid->addWidget(gPAT, 0, 1);
    grid->addWidget(gNIT, 1, 1);
    grid->addWidget(gVer, 2, 0);
    grid->addWidget(gMake, 2, 1, Qt::AlignTop);
    grid->setRowStretch(3, 1);
    // The name is checked when editing ends; MakeTables checks it again in case the edit never
    // lost its focus.
    connect(edtNetworkName, &QLineEdit::editingFinished, this, [this] { edtNetworkNameExit(); });
    // toggled also fires on programmatic changes, so ApplyBlock's setChecked reaches the handler
    // too when the value actually changes.
    connect(cbSameVersionNo, &QCheckBox::toggled, this, [this] { cbSameVersionNoClick(); });
    connect(btnMakeTables, &QPushButton::clicked, this, [this] { btnMakeTablesClick(); });

    // ---- NIT-Editor: the cable delivery entries and the services of the focused one
    QWidget* nitEdit = PageControl->widget(tsNITEdit);
    // The editor tab gives the cable grid two parts of its height and the services grid three.
    auto* lEdit = new QVBoxLayout(nitEdit);
    auto* gCable = new QGroupBox("Cable Delivery Descriptors", nitEdit);
    gCable->setObjectName("gbCableDescr");
    auto* lCable = new QVBoxLayout(gCable);
    vtCableDescr = new QTreeView(gCable);
    vtCableDescr->setObjectName("vtCableDescr");
    vtCableDescr->setRootIsDecorated(false);
    // The models are parented to the frame and read its pointer lists; they must exist before any
    // grid or hook method runs.
    m_cableModel = new TCableGridModel(this);
    vtCableDescr->setModel(m_cableModel);
    for (int c : {0, 1}) vtCableDescr->setColumnWidth(c, 55);
    vtCableDescr->setColumnWidth(2, 70);
    vtCableDescr->setColumnWidth(3, 100);
    for (int c : {4, 5}) vtCableDescr->setColumnWidth(c, 75);
    lCable->addWidget(vtCableDescr);

    auto* gSort = new QGroupBox("Erweiterte Service Sortierung", nitEdit);
    gSort->setObjectName("gbServices");
    auto* lSort = new QVBoxLayout(gSort);
    auto* radios = new QHBoxLayout;
    rbUseNorDigV1 = new QRadioButton("Sortierung nach NorDig LCN Version 1", gSort);
    rbUseNorDigV1->setObjectName("rbUseNorDigV1");
    rbUseNorDigV1->setChecked(true);
    rbUseNorDigV2 = new QRadioButton("Sortierung nach NorDig LCN Version 2", gSort);
    rbUseNorDigV2->setObjectName("rbUseNorDigV2");
    radios->addWidget(rbUseNorDigV1);
    radios->addWidget(rbUseNorDigV2);
    radios->addStretch(1);
    lSort->addLayout(radios);
    vtServices = new QTreeView(gSort);
    vtServices->setObjectName("vtServices");
    vtServices->setRootIsDecorated(false);
    m_serviceModel = new TServiceGridModel(this);
    vtServices->setModel(m_serviceModel);
    vtServices->setColumnWidth(0, 140);
    vtServices->setColumnWidth(1, 85);
    vtServices->setColumnWidth(2, 85);
    vtServices->setColumnWidth(3, 105);
    lSort->addWidget(vtServices);
    lEdit->addWidget(gCable, 2);
    lEdit->addWidget(gSort, 3);
    BuildEditorControls(gCable, gSort);
    // Every change of the choice (click, keyboard, accessibility, program) toggles the second button.
    connect(rbUseNorDigV2, &QRadioButton::toggled, this, [this] { rbUseNorDigClick(); });
    // Following the current row, not the selection, switches the services grid to the focused
    // entry and updates the button states.
    connect(vtCableDescr->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = current.row();
                // No current row (-1) or a row beyond the list shows no services.
                ShowDescriptorServices(row >= 0 && row < static_cast<int>(m_gridRows.size())
                                           ? m_gridRows[static_cast<size_t>(row)]
                                           : nullptr);
                vtCableDescrFocusChanged();
            });
}

// Adds the buttons under both grids, the channel lists button beside the radios, the cell editors
// and the header sorting, onto the groups built by BuildControls.
void TTableEditFrame::BuildEditorControls(QWidget* gCable, QWidget* gSort)
{
    const auto tool = [](QWidget* parent, const char* name, const QString& picture, const QString& hint) {
        auto* b = new QToolButton(parent);
        b->setObjectName(name);
        b->setIcon(QIcon(ControlPicture(picture)));
        b->setToolTip(hint);
        return b;
    };
    // Cable delivery entries: add, delete, import, export below the grid.
    auto* lCable = static_cast<QVBoxLayout*>(gCable->layout());
    // Add and delete sit left and import and export right, under the cable grid.
    auto* cableButtons = new QHBoxLayout;
    sbAddCDDEntry = tool(gCable, "sbAddCDDEntry", "bmPLUS", "Eintrag hinzufügen");
    sbDelCDDEntry = tool(gCable, "sbDelCDDEntry", "bmMINUS", "Eintrag löschen");
    btnImport = new QPushButton("Import", gCable);
    btnImport->setObjectName("btnImport");
    btnExport = new QPushButton("Export", gCable);
    btnExport->setObjectName("btnExport");
    cableButtons->addWidget(sbAddCDDEntry);
    cableButtons->addWidget(sbDelCDDEntry);
    cableButtons->addStretch(1);
    cableButtons->addWidget(btnImport);
    cableButtons->addWidget(btnExport);
    lCable->addLayout(cableButtons);

    // Services: the channel lists beside the NorDig choice, add and delete below the grid.
    auto* lSort = static_cast<QVBoxLayout*>(gSort->layout());
    // Item 0 of gSort's layout is the radio row added first in BuildControls.
    auto* radios = static_cast<QHBoxLayout*>(lSort->itemAt(0)->layout());
    btnChLists = new QPushButton("Listen", gSort);
    btnChLists->setObjectName("btnChLists");
    // Enabled only while NorDig version 2 is chosen, by rbUseNorDigClick.
    btnChLists->setEnabled(false);
    radios->addWidget(btnChLists);
    auto* serviceButtons = new QHBoxLayout;
    sbAddServiceEntry = tool(gSort, "sbAddServiceEntry", "bmPLUS", "Service hinzufügen");
    sbDelServiceEntry = tool(gSort, "sbDelServiceEntry", "bmMINUS", "Service löschen");
    serviceButtons->addWidget(sbAddServiceEntry);
    serviceButtons->addWidget(sbDelServiceEntry);
    serviceButtons->addStretch(1);
    lSort->addLayout(serviceButtons);
    // These three start disabled; vtCableDescrFocusChanged enables them once a manual entry has
    // the focus.
    for (QWidget* b : {static_cast<QWidget*>(sbDelCDDEntry), static_cast<QWidget*>(sbAddServiceEntry),
                       static_cast<QWidget*>(sbDelServiceEntry)})
        b->setEnabled(false);

    connect(sbAddCDDEntry, &QToolButton::clicked, this, [this] { sbAddCDDEntryClick(); });
    connect(sbDelCDDEntry, &QToolButton::clicked, this, [this] { sbDelCDDEntryClick(); });
    connect(sbAddServiceEntry, &QToolButton::clicked, this, [this] { sbAddServiceEntryClick(); });
    connect(sbDelServiceEntry, &QToolButton::clicked, this, [this] { sbDelServiceEntryClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnChLists, &QPushButton::clicked, this, [this] { btnChListsClick(); });
    connect(bheNetID, &QLineEdit::textChanged, this, [this] { bheNetIDChange(); });
    connect(bheTSID, &QLineEdit::textChanged, this, [this] { bheTSIDChange(); });

    // The cell editors.
    for (QTreeView* v : {vtCableDescr, vtServices}) {
        // Editing starts only on a double click or the edit key, not on a single click.
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        v->setAllColumnsShowFocus(true);
    }
    // The delegate asks OnCreateEditor for a link per cell, and a null link means no editor.
    m_cableDelegate = new TVTEditDelegate(vtCableDescr);
    vtCableDescr->setItemDelegate(m_cableDelegate);
    // Columns 0 and 1 are hex IDs, 3, 4 and 6 are code lists, and 2 and 5 (frequency and symbol
    // rate) are free text checked in vtCableDescrNewText.
    m_cableDelegate->OnCreateEditor = [this](const QModelIndex& index) -> std::unique_ptr<TCustomEditLink> {
        if (!vtCableDescrEditing(index.row(), index.column())) return nullptr;
        switch (index.column()) {
        case 0:
        case 1: return std::make_unique<TDefEditEditLink>("0x", false);
        // FEC outer has codes 0..2, modulation 0..5 and FEC inner 0..15; each list index is the
        // code itself.
        case 3: return ListEditor(LookupTexts(FECOuterToText, 2));
        case 4: return ListEditor(LookupTexts(CableModulationToText, 5));
        case 6: return ListEditor(LookupTexts(FECInnerToText, 15));
        default: return std::make_unique<TEditEditLink>();
        }
    };
    // Service columns: 0 and 3 are free text, 1 is a hex ID, 2 the yes/no list and 4 the channel
    // lists present now.
    m_serviceDelegate = new TVTEditDelegate(vtServices);
    vtServices->setItemDelegate(m_serviceDelegate);
    m_serviceDelegate->OnCreateEditor = [this](const QModelIndex& index) -> std::unique_ptr<TCustomEditLink> {
        if (!vtServicesEditing(index.row(), index.column())) return nullptr;
        switch (index.column()) {
        case 1: return std::make_unique<TDefEditEditLink>("0x", false);
        // Both texts are taken at the moment the editor opens, so it follows the current language;
        // vtServicesNewText compares against strsVisible.
        case 2: return ListEditor({TableEditTexts::strsNotVisible, TableEditTexts::strsVisible});
        case 4: {
            QStringList lists;
            // Built afresh for each editor, so lists added through the lists dialog appear without
            // a rebuild.
            for (const auto& l : ChannelLists) lists << TServiceGridModel::ListText(*l);
            return ListEditor(lists);
        }
        default: return std::make_unique<TEditEditLink>();
        }
    };

    // Sorting: our own header handling (the header's own flip is overwritten by the handler).
    QHeaderView* header = vtServices->header();
    // The header shows the frame's own sort state; vtServicesHeaderClick sets the indicator on
    // each click.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(m_sortColumn, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { vtServicesHeaderClick(column); });
}

// Reads the translated texts, passes the output tables' copies on as std::string, and repaints the
// services grid whose visibility column shows two of them.
void TTableEditFrame::UpdateStrings()
{
    using namespace TableEditTexts;
    // ReadText writes into the variable only through the given reference, so each global keeps
    // whatever ReadText leaves in it.
    const auto text = [this](const char* key, QString& into) { m_lang->ReadText(key, into); };
    text("strsNoDelEntrySelected", strsNoDelEntrySelected);
    text("strsErrCreateSection", strsErrCreateSection);
    text("strsVisible", strsVisible);
    text("strsNotVisible", strsNotVisible);
    text("strsInvalidPID", strsInvalidPID);
    text("strsInvalidSID", strsInvalidSID);
    text("strsInvalidNr", strsInvalidNr);
    text("strsImpListExists", strsImpListExists);
    text("strsSrvListTooBig", strsSrvListTooBig);
    text("strsNorDigTooBig", strsNorDigTooBig);
    text("strsMldgDecServices", strsMldgDecServices);
    text("strsMldgNITFail", strsMldgNITFail);
    text("strsNoChList", strsNoChList);
    text("strsNoConfigFile", strsNoConfigFile);
    text("strsWrongFileFormat", strsWrongFileFormat);
    text("strsNotInCodePage", strsNotInCodePage);
    text("strsImportDamaged", strsImportDamaged);
    text("strsExportFailed", strsExportFailed);
    text("strsInvalidFrequency", strsInvalidFrequency);
    text("strsInvalidSymbolRate", strsInvalidSymbolRate);
    namespace O = OutputTables_Texts;
    // The table builder keeps its own std::string copies, which must be refreshed here or its
    // messages stay in the old language.
    O::sErrCreateSection = strsErrCreateSection.toStdString();
    O::sSrvListTooBig = strsSrvListTooBig.toStdString();
    O::sNorDigTooBig = strsNorDigTooBig.toStdString();
    O::sMldgDecServices = strsMldgDecServices.toStdString();
    O::sMldgNITFail = strsMldgNITFail.toStdString();
    O::sNoChList = strsNoChList.toStdString();
    O::sInvalidFrequency = strsInvalidFrequency.toStdString();
    O::sInvalidSymbolRate = strsInvalidSymbolRate.toStdString();
    // The model check guards calls made before BuildControls has created it.
    if (m_serviceModel) m_serviceModel->Changed();
}

// kind is passed as a TMsgDlgType value and buttons as a MsgBtn mask; the dialog's result is
// returned.
TModalResult TTableEditFrame::Message(const QString& text, int kind, unsigned buttons)
{
    return m_lang->ShowMessageDialog(text, static_cast<TMsgDlgType>(kind), buttons);
}

// ---------------------------------------------------------------------------------------------------
// Settings

void TTableEditFrame::cbSameVersionNoClick()
{
    // Only one side is active: with one version for all tables the per-table edits are zeroed and
    // disabled, otherwise the common edit is zeroed and disabled.
    const bool same = cbSameVersionNo->isChecked();
    neVerNr->setEnabled(same);
    // For example, unchecking turns the common 1 into 0 and enables the five per-table edits.
    if (!same) neVerNr->SetAsInteger(0);
    for (TNumEdit* e : {neNITVerNr, neSDTVerNr, nePATVerNr, nePMTVerNr, neCATVerNr}) {
        e->setEnabled(!same);
        if (same) e->SetAsInteger(0);
    }
}

// Accepts the typed name only when every character lies in Windows-1252; otherwise restores the
// last accepted name, reports the characters outside it and returns false.
bool TTableEditFrame::edtNetworkNameExit()
{
    const QString name = edtNetworkName->text();
    // The result holds the characters that do not fit, so an empty result means the whole name
    // fits.
    const std::string outside = CharsOutsideCp1252(name.toStdString());
    if (outside.empty()) {
        m_networkName = name;
        return true;
    }
    // The accepted name comes back before the message, so the edit losing its focus to the box
    // finds nothing to check.
    edtNetworkName->setText(m_networkName);
    Message(QString::fromStdString(DFormat(TableEditTexts::strsNotInCodePage.toStdString(), outside)), mtError,
            MsgBtn(mbOK));
    return false;
}

// Version 2 is the only mode with channel lists: it enables the lists button and shows the list
// column; otherwise the column is hidden.
void TTableEditFrame::rbUseNorDigClick()
{
    const bool v2 = rbUseNorDigV2->isChecked();
    btnChLists->setEnabled(v2);
    vtServices->setColumnHidden(4, !v2);
    // Clears list ids that no longer exist on the shown entry; this does nothing unless version 2
    // is chosen.
    DropLostChannelLists();
}

// Reads the controls into a settings value, clamping versions to 0..kMaxVersion and IDs to
// 0..0xFFFF so that out-of-range edit values never reach the builder.
TOutputTableSettings TTableEditFrame::Settings() const
{
    const auto version = [](const TNumEdit* e) { return std::clamp<int32_t>(e->AsInteger(), 0, kMaxVersion); };
    // A value of 70000 would give 0xFFFF, and a negative one 0.
    const auto id = [](const TBinHexEdit* e) {
        return static_cast<uint16_t>(std::clamp<int64_t>(e->AsInteger(), 0, 0xFFFF));
    };
    // NorDigV1 is derived as the opposite of the version 2 radio.
    TOutputTableSettings s;
    // An edit not yet accepted that the NIT could not carry gives the last accepted name.
    const std::string typed = edtNetworkName->text().toStdString();
    s.NetworkName = CharsOutsideCp1252(typed).empty() ? typed : m_networkName.toStdString();
    s.NetworkID = id(bheNetID);
    s.TransportStreamID = id(bheTSID);
    s.SameVersion = cbSameVersionNo->isChecked();
    s.Version = version(neVerNr);
    s.NITVersion = version(neNITVerNr);
    s.SDTVersion = version(neSDTVerNr);
    s.PATVersion = version(nePATVerNr);
    s.PMTVersion = version(nePMTVerNr);
    s.CATVersion = version(neCATVerNr);
    s.AddNitLink = cbAddNitLink->isChecked();
    s.AddServiceLists = cbAddSLDs->isChecked();
    s.AddNorDigLCDs = cbAddNorDigLCDs->isChecked();
    s.NorDigV1 = !rbUseNorDigV2->isChecked();
    return s;
}

// ---------------------------------------------------------------------------------------------------
// Building the tables

void TTableEditFrame::FillSnapshot()
{
    // Both snapshot parts are emptied first, so an entry from an earlier build can never remain.
    m_tables.Tree.clear();
    m_tables.Inputs.clear();
    // Copies the remap tree two levels deep: each top-level row with its direct children. Without
    // an owner page or model the tree stays empty.
    if (const TRemapTreeModel* model = m_ownerPage ? m_ownerPage->TreeModel() : nullptr) {
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex row = model->index(i, 0);
            TRemapTreeNode node{model->EntryOf(row), {}};
            for (int c = 0; c < model->rowCount(row); ++c) node.Children.push_back(model->EntryOf(model->index(c, 0, row)));
            m_tables.Tree.push_back(std::move(node));
        }
    }
    // Without a device there are no input pages, so only the tree is filled.
    if (!m_remux) return;
    // Every input slot with a module is read; empty slots are skipped.
    for (int slot = 0; slot < TQZRemux::InputSlots; ++slot) {
        ICommonModFrame* tile = m_remux->Modules[static_cast<size_t>(slot)].get();
        if (!tile) continue;
        // Each module has channels 1 and 2, and only property pages of the input kind give tables.
        for (int channel = 1; channel <= 2; ++channel) {
            auto* page = dynamic_cast<TInputModPropFrame*>(tile->GetPropFrame(channel));
            if (!page) continue;
            TInputTables in{&page->PATTable(), &page->PMTTable(), &page->SDTTable(), &page->CATTable()};
            // The encoder pages' language choice for their audio streams.
            if (const auto* add = page->findChild<QCheckBox*>("cbAddLangCode")) {
                // Language and audio type are read from the page's controls by object name; a
                // missing combo box leaves that field at its default.
                in.AddLanguageCode = add->isChecked();
                if (const auto* lang = page->findChild<QComboBox*>("cbISOLang"))
                    in.LanguageRow = std::max(0, lang->currentIndex());
                if (const auto* type = page->findChild<QComboBox*>("cbAudioType"))
                    in.AudioType = std::max(0, type->currentIndex());
            }
            // Keyed by slot and channel; each key occurs once because both loops visit every pair
            // a single time.
            m_tables.Inputs[{slot, channel}] = in;
        }
    }
}

// Builds all five families from the current settings and returns the builder's result; nothing is
// built when the network name is refused.
bool TTableEditFrame::MakeTables()
{
    // A name the NIT cannot carry (an edit not yet left) builds nothing.
    if (!edtNetworkNameExit()) return false;
    // The builder reads the lists through pointers into the frame, so they must stay alive for the
    // whole build.
    m_tables.Settings = Settings();
    m_tables.CableDescriptors = &CableDescriptors;
    m_tables.ChannelLists = &ChannelLists;
    m_tables.HaveDevice = m_remux != nullptr;
    m_tables.OnCheckPIDs = OnCheckPIDs;
    // Errors show with a Cancel button; confirmations count as accepted only when Yes is chosen.
    m_tables.OnError = [this](const std::string& t) { Message(QString::fromStdString(t), mtError, MsgBtn(mbCancel)); };
    m_tables.OnConfirm = [this](const std::string& t) {
        return Message(QString::fromStdString(t), mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbCancel)) == mrYes;
    };
    // The builder names the family by index 0..4 in kFamilyCaptions order, and an index outside
    // that range is ignored.
    m_tables.OnShowTable = [this](int f) {
        if (f >= 0 && f < 5) m_views[static_cast<size_t>(f)]->ShowTable();
    };
    // The snapshot is taken right before the build so it reflects the current tree and pages.
    FillSnapshot();
    // The packets are stored whether or not the build succeeded.
    const bool ok = m_tables.MakeTables();
    // The families' stream form (the configuration block) keeps the packets of each sub-table.
    for (TSITable* f : {static_cast<TSITable*>(&m_tables.NIT), static_cast<TSITable*>(&m_tables.SDT),
                        static_cast<TSITable*>(&m_tables.PAT), static_cast<TSITable*>(&m_tables.PMT),
                        static_cast<TSITable*>(&m_tables.CAT)})
        StoreSectionPackets(*f);
    // The snapshot points into the remapper and the input pages: it is not kept beyond the build.
    m_tables.Tree.clear();
    m_tables.Inputs.clear();
    return ok;
}

void TTableEditFrame::btnMakeTablesClick() { MakeTables(); }

// ---------------------------------------------------------------------------------------------------
// Cable delivery entries and the service hooks

std::string TTableEditFrame::DeviceAddress() const { return m_remux ? m_remux->GetHost() : std::string(); }

// Returns the first entry matching both the host and the owner index, or null.
TCableDescrData* TTableEditFrame::FindDescriptor(const std::string& address, int ownerIndex) const
{
    for (const auto& e : CableDescriptors)
        if (e->DeviceHost == address && e->OwnerIndex == ownerIndex) return e.get();
    return nullptr;
}

// Without a device the address is empty and no entry counts as the device's own.
TCableDescrData* TTableEditFrame::FindOwnDescriptor(int ownerIndex) const
{
    const std::string address = DeviceAddress();
    return address.empty() ? nullptr : FindDescriptor(address, ownerIndex);
}

// Finds the own entry's service that came from the given slot, channel and received service ID;
// matching on the received ID keeps a renumbered service findable.
TServiceData* TTableEditFrame::FindOwnServiceEntry(const TPIDFilterData* entry) const
{
    // A null entry or a missing own entry gives null.
    const TCableDescrData* own = entry ? FindOwnDescriptor(1) : nullptr;
    if (!own) return nullptr;
    for (const auto& s : own->Services)
        if (s->SlotIndex == entry->SlotIndex && s->Channel == entry->Channel && s->ReceivedServiceId == entry->ServiceID)
            return s.get();
    return nullptr;
}

// Creates the entry for the owner index on first use, with IDs from the edits and FEC outer 2 and
// FEC inner 3, then sets the delivery values and repaints its row.
void TTableEditFrame::SetCableDeliveryData(int ownerIndex, uint8_t modulation, double frequency, double symbolRate)
{
    // A later call for the same owner index only updates the existing entry.
    TCableDescrData* e = FindOwnDescriptor(ownerIndex);
    if (!e) {
        auto entry = std::make_unique<TCableDescrData>();
        entry->DeviceHost = DeviceAddress();
        entry->OwnerIndex = ownerIndex;
        entry->TransportStreamId = static_cast<uint16_t>(std::clamp<int64_t>(bheTSID->AsInteger(), 0, 0xFFFF));
        entry->NetworkId = static_cast<uint16_t>(std::clamp<int64_t>(bheNetID->AsInteger(), 0, 0xFFFF));
        // These two codes are defaults only; the FEC columns stay editable on the device's own
        // entry.
        entry->FECOuter = 2; // RS(204/188)
        entry->FECInner = 3; // 3/4
        e = entry.get();
        CableDescriptors.push_back(std::move(entry));
        m_gridRows.push_back(e);
        m_cableModel->Append();
    }
    e->Frequency = TExtended80::FromDouble(frequency);
    e->SymbolRate = TExtended80::FromDouble(symbolRate);
    e->Modulation = modulation;
    RepaintEntry(e);
    // Afterwards the first grid row gets the focus and shows its services, whichever entry was
    // set.
    if (m_gridRows.empty()) return;
    const QModelIndex first = m_cableModel->index(0, 0);
    vtCableDescr->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowDescriptorServices(m_gridRows.front());
}

// Shows the services of the given entry, or none for null, in the entry's list order. Any change
// to entry->Services must be followed by a refill so no raw pointer in m_serviceRows is left
// stale.
void TTableEditFrame::ShowDescriptorServices(TCableDescrData* entry)
{
    // The rows come in the entry's list order; only a header click sorts them.
    m_serviceModel->Refill([&] {
        m_shown = entry;
        m_serviceRows.clear();
        if (entry)
            for (const auto& s : entry->Services) m_serviceRows.push_back(s.get());
    });
    // Runs after m_shown is set, so lists are checked for the newly shown entry.
    DropLostChannelLists();
}

// Refills only when the entry is the one shown; other entries are read on the next focus change.
void TTableEditFrame::RefillServicesOf(const TCableDescrData* entry)
{
    if (entry && entry == m_shown) ShowDescriptorServices(m_shown);
}

// Adds the service of a routed stream to the device's own entry, marked as added by the hook,
// which makes its name and ID follow the routing instead of grid edits.
void TTableEditFrame::AddServiceEntry(const TPIDFilterData* entry)
{
    TCableDescrData* own = entry ? FindOwnDescriptor(1) : nullptr;
    // A service is listed once: routing a further stream of a listed service adds nothing.
    if (!own || FindOwnServiceEntry(entry)) return;
    // Slot and channel are kept so FindOwnServiceEntry can match later streams of the same
    // service.
    auto s = std::make_unique<TServiceData>(entry->ModuleName, entry->SlotIndex, entry->Channel);
    s->DeviceHost = DeviceAddress();
    // AutoAdded 1 limits grid editing to the visibility, channel number and list columns.
    s->AutoAdded = 1;
    s->Name = entry->ServiceName;
    // The received name and ID are kept so a cleared rename or new ID can restore them.
    s->ReceivedName = entry->ServiceName;
    s->NameW = entry->ServiceNameW;
    s->ServiceId = entry->ServiceID;
    s->ReceivedServiceId = entry->ServiceID;
    s->ServiceType = entry->ServiceType;
    own->Services.push_back(std::move(s));
    RefillServicesOf(own);
}

// Removes the own entry's service for the stream and refills the grid when that entry is shown;
// nothing happens when the service is not listed.
void TTableEditFrame::DeleteServiceEntry(const TPIDFilterData* entry)
{
    TCableDescrData* own = entry ? FindOwnDescriptor(1) : nullptr;
    const TServiceData* s = FindOwnServiceEntry(entry);
    if (!own || !s) return;
    // The service was found inside own's list, so the search lands on it.
    own->Services.erase(std::find_if(own->Services.begin(), own->Services.end(),
                                     [s](const std::unique_ptr<TServiceData>& p) { return p.get() == s; }));
    RefillServicesOf(own);
}

// Applies a rename or a new service ID from the routing to the hook-added service; other kinds
// change nothing and repaint nothing.
void TTableEditFrame::UpdateServiceEntry(const TPIDFilterData* entry)
{
    TServiceData* s = FindOwnServiceEntry(entry);
    if (!s) return;
    if (entry->Kind == PIDKind::ServiceHeading) {
        // A cleared name gives the service its name from the input stream back.
        if (entry->NewServiceName.empty()) {
            s->Name = s->ReceivedName;
            s->NameW = entry->ServiceNameW;
        } else {
            s->Name = entry->NewServiceName;
            s->NameW = QString::fromStdString(entry->NewServiceName).toStdU16String();
        }
    } else if (entry->Kind == PIDKind::ServiceId) {
        // A cleared target (0xFFFF) gives the service its ID from the input stream back.
        s->ServiceId = entry->TargetPID == 0xFFFF ? s->ReceivedServiceId : entry->TargetPID;
    } else {
        // Entries of any other kind are not for this list.
        return;
    }
    // Repaints only when the own entry is the one shown.
    if (m_shown && m_shown == FindOwnDescriptor(1)) m_serviceModel->Changed();
}

// ---------------------------------------------------------------------------------------------------
// The configuration block

void TTableEditFrame::FillBlock(TTableEditBlock& b) const
{
    // Uses Settings so the block gets the same clamped values and name fallback as a build.
    const TOutputTableSettings s = Settings();
    b.NetworkName = s.NetworkName;
    b.NetworkID = s.NetworkID;
    b.TransportStreamID = s.TransportStreamID;
    b.SameVersion = s.SameVersion;
    b.Version = s.Version;
    b.NITVersion = s.NITVersion;
    b.SDTVersion = s.SDTVersion;
    b.PATVersion = s.PATVersion;
    b.PMTVersion = s.PMTVersion;
    b.CATVersion = s.CATVersion;
    b.AddNitLink = s.AddNitLink;
    b.AddServiceLists = s.AddServiceLists;
    b.AddNorDigLCDs = s.AddNorDigLCDs;
    // Both radio states are stored; ApplyBlock checks the version 2 radio when NorDigV2 is set and
    // version 1 otherwise.
    b.NorDigV1 = rbUseNorDigV1->isChecked();
    b.NorDigV2 = rbUseNorDigV2->isChecked();
    // CableGrid records the grid's row order as indices into CableDescriptors: with the list [A,
    // B] shown as [B, A] it becomes [1, 0].
    b.CableGrid.clear();
    // A grid row missing from the list would be skipped, not stored.
    for (const TCableDescrData* row : m_gridRows) {
        const auto it = std::find_if(CableDescriptors.begin(), CableDescriptors.end(),
                                     [row](const std::unique_ptr<TCableDescrData>& e) { return e.get() == row; });
        if (it != CableDescriptors.end()) b.CableGrid.push_back(static_cast<int32_t>(it - CableDescriptors.begin()));
    }
}

// Writes the block head with both lists, then the five families in the order NIT, SDT, PAT, PMT,
// CAT; a failing step stops the rest and returns false.
bool TTableEditFrame::SaveToStream(TStream* stream)
{
    // A null stream writes nothing.
    if (!stream) return false;
    TTableEditBlock b;
    FillBlock(b);
    // The lists are lent to the block for the write and taken back at once.
    b.CableDescriptors.swap(CableDescriptors);
    b.ChannelLists.swap(ChannelLists);
    // Both lists are swapped back right after the head, whether it was written or not, so the
    // frame always keeps its own lists.
    const bool head = WriteTableEditBlockHead(stream, b);
    b.CableDescriptors.swap(CableDescriptors);
    b.ChannelLists.swap(ChannelLists);
    // The && chain stops at the first failing family, so later ones are not written.
    return head && m_tables.NIT.SaveToStream(stream) && m_tables.SDT.SaveToStream(stream) &&
           m_tables.PAT.SaveToStream(stream) && m_tables.PMT.SaveToStream(stream) && m_tables.CAT.SaveToStream(stream);
}

// A block that cannot be read leaves the frame as it was; only a complete block is applied.
bool TTableEditFrame::LoadFromStream(TStream* stream)
{
    TTableEditBlock b;
    if (!ReadTableEditBlock(stream, b)) return false;
    ApplyBlock(b);
    return true;
}

// Replaces every setting, entry, list and family with the block's contents and focuses the first
// grid row. The steps run in a set order so no grid ever points into a replaced vector.
void TTableEditFrame::ApplyBlock(TTableEditBlock& b)
{
    // The accepted name is taken from the edit after setting it, so both always agree.
    edtNetworkName->setText(QString::fromStdString(b.NetworkName));
    m_networkName = edtNetworkName->text();
    bheNetID->SetAsInteger(b.NetworkID);
    bheTSID->SetAsInteger(b.TransportStreamID);
    // The check box first: its handler resets the version edits that the block's values then set.
    cbSameVersionNo->setChecked(b.SameVersion);
    cbSameVersionNoClick();
    neVerNr->SetAsInteger(b.Version);
    neNITVerNr->SetAsInteger(b.NITVersion);
    neSDTVerNr->SetAsInteger(b.SDTVersion);
    nePATVerNr->SetAsInteger(b.PATVersion);
    nePMTVerNr->SetAsInteger(b.PMTVersion);
    neCATVerNr->SetAsInteger(b.CATVersion);
    cbAddNitLink->setChecked(b.AddNitLink);
    cbAddSLDs->setChecked(b.AddServiceLists);
    cbAddNorDigLCDs->setChecked(b.AddNorDigLCDs);

    // The services grid lets go of the old entries before CableDescriptors is replaced, since its
    // row pointers point into their service lists.
    ShowDescriptorServices(nullptr);
    // The grid is rebuilt in the stored order, by index into the new list.
    m_cableModel->Reset([&] {
        CableDescriptors = std::move(b.CableDescriptors);
        m_gridRows.clear();
        for (int32_t i : b.CableGrid) m_gridRows.push_back(CableDescriptors[static_cast<size_t>(i)].get());
    });
    // The lists are moved in before the radio handler runs; with no entry shown at that point,
    // nothing is dropped yet.
    ChannelLists = std::move(b.ChannelLists);
    (b.NorDigV2 ? rbUseNorDigV2 : rbUseNorDigV1)->setChecked(true);
    // Called explicitly because setChecked emits toggled only on a change.
    rbUseNorDigClick();

    // The block owns the decoded families; each is copied into the frame's own table.
    TSITable* from[5] = {b.NIT.get(), b.SDT.get(), b.PAT.get(), b.PMT.get(), b.CAT.get()};
    TSITable* to[5] = {&m_tables.NIT, &m_tables.SDT, &m_tables.PAT, &m_tables.PMT, &m_tables.CAT};
    // Each view is cleared before its table changes and shown again after loading.
    for (size_t f = 0; f < 5; ++f) {
        m_views[f]->ClearTree();
        // The family was read and decoded with the block; it is handed over through its stream form.
        TMemoryStream s;
        // Saved into memory, rewound to the start, then loaded into the emptied target table.
        from[f]->SaveToStream(&s);
        s.SetPosition(0);
        to[f]->Clear();
        to[f]->LoadFromStream(&s);
        m_views[f]->ShowTable();
    }
    // With entries present the first row gets the focus and shows its services, which also drops
    // ids of lists that are missing.
    if (!m_gridRows.empty()) {
        vtCableDescr->selectionModel()->setCurrentIndex(m_cableModel->index(0, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ShowDescriptorServices(m_gridRows.front());
    }
    // Runs even with no entry so the buttons show the empty state.
    vtCableDescrFocusChanged();
}

// ---------------------------------------------------------------------------------------------------
// The NIT editor: rights, cell texts, buttons

void SetChannelListDialog(TChannelListDialog dialog) { ChannelListDialog() = std::move(dialog); }

// An entry is the device's own when its owner index is 1 or more and its host is the current
// device's non-empty address; an entry from another host counts as manual.
bool TTableEditFrame::IsAutomatic(const TCableDescrData* e) const
{
    // OwnerIndex 0 marks manual entries, both added through the button and imported.
    return e && e->OwnerIndex >= 1 && !DeviceAddress().empty() && e->DeviceHost == DeviceAddress();
}

// The current row of the cable grid, or null when none is current or it is out of range.
TCableDescrData* TTableEditFrame::FocusedEntry() const
{
    const int row = vtCableDescr->currentIndex().row();
    return row >= 0 && row < static_cast<int>(m_gridRows.size()) ? m_gridRows[static_cast<size_t>(row)] : nullptr;
}

// Any cell of a manual entry is editable, but only the FEC columns 3 and 6 of the device's own
// entry.
bool TTableEditFrame::vtCableDescrEditing(int row, int column) const
{
    // A row or column outside the grid is never editable.
    if (row < 0 || row >= static_cast<int>(m_gridRows.size()) || column < 0 || column > 6) return false;
    // The device's own entry follows the output channel and the generator's IDs; only its FEC codes
    // are the operator's.
    return !IsAutomatic(m_gridRows[static_cast<size_t>(row)]) || column == 3 || column == 6;
}

// Manual services are fully editable; hook-added ones only in columns 2..4.
bool TTableEditFrame::vtServicesEditing(int row, int column) const
{
    // Rows or columns out of range are refused.
    if (row < 0 || row >= static_cast<int>(m_serviceRows.size()) || column < 0 || column > 4) return false;
    // The routing gives a hook-added service its name and ID (the remap tree's rename and new ID).
    return m_serviceRows[static_cast<size_t>(row)]->AutoAdded == 0 || column > 1;
}

// Parses the new text for the cell into the entry. A refused text leaves the entry unchanged and
// returns false; IDs and numbers show a message, a code outside the lists shows none.
bool TTableEditFrame::vtCableDescrNewText(int row, int column, const QString& text)
{
    if (!vtCableDescrEditing(row, column)) return false;
    TCableDescrData& e = *m_gridRows[static_cast<size_t>(row)];
    const std::string t = text.toStdString();
    // Shows the message and returns false, so the model signals no change.
    const auto refuse = [this](const QString& message) {
        m_lang->ShowTextMessage(message);
        return false;
    };
    // Parsed with DStrToFloat and accepted only when the range check passes; the value is stored
    // in extended form.
    const auto number = [&](const auto& fits, const QString& message, TExtended80& into) {
        double v = 0;
        if (!DStrToFloat(t, v) || !fits(v)) return refuse(message);
        into = TExtended80::FromDouble(v);
        return true;
    };
    // The TextTo functions give 255 for a text outside their list, so 255 is refused.
    const auto code = [](uint8_t c, uint8_t& into) {
        // Only a text of the list is a code; the list editors offer nothing else.
        if (c == 255) return false;
        into = c;
        return true;
    };
    // Columns in grid order: TS-ID, network ID, frequency, FEC outer, modulation, symbol rate, FEC
    // inner.
    switch (column) {
    case 0:
    case 1: {
        // A negative result from ParseHexWord is taken as an invalid text.
        const int32_t v = ParseHexWord(t);
        if (v < 0) return refuse(TableEditTexts::strsInvalidPID);
        (column == 0 ? e.TransportStreamId : e.NetworkId) = static_cast<uint16_t>(v);
        return true;
    }
    // The allowed ranges are those of the builder's checks, so a value accepted here is one the
    // build accepts.
    case 2: return number(TOutputTables::FrequencyFits, TableEditTexts::strsInvalidFrequency, e.Frequency);
    // Column 6 falls to the default branch, since vtCableDescrEditing rules out columns beyond 6.
    case 3: return code(TextToFECOuter(t), e.FECOuter);
    case 4: return code(TextToCableModulation(t), e.Modulation);
    case 5: return number(TOutputTables::SymbolRateFits, TableEditTexts::strsInvalidSymbolRate, e.SymbolRate);
    default: return code(TextToFECInner(t), e.FECInner);
    }
}

// Parses the new text for a service cell; a refused text changes nothing and returns false.
bool TTableEditFrame::vtServicesNewText(int row, int column, const QString& text)
{
    if (!vtServicesEditing(row, column)) return false;
    TServiceData& s = *m_serviceRows[static_cast<size_t>(row)];
    switch (column) {
    // A new name sets both the narrow and the UTF-16 form, which the grid shows.
    case 0:
        s.Name = text.toStdString();
        s.NameW = text.toStdU16String();
        return true;
    case 1: {
        const int32_t v = ParseHexWord(text.toStdString());
        if (v < 0) {
            m_lang->ShowTextMessage(TableEditTexts::strsInvalidSID);
            return false;
        }
        s.ServiceId = static_cast<uint16_t>(v);
        return true;
    }
    // Any text other than the current yes text counts as not visible.
    case 2: s.Visible = text == TableEditTexts::strsVisible ? 1 : 0; return true;
    // Channel numbers are decimal 0..16383 with surrounding spaces ignored: " 12 " gives 12, while
    // "12a" and 16384 are refused. No channel (-1) cannot be typed here.
    case 3: {
        bool ok = false;
        // Base 10, so a leading 0x is not read.
        const int v = text.trimmed().toInt(&ok, 10);
        if (!ok || v < 0 || v > 16383) {
            m_lang->ShowTextMessage(TableEditTexts::strsInvalidNr);
            return false;
        }
        s.LogicalChannel = v;
        return true;
    }
    // The list column keeps the id before the first space, as ListText writes it; a text with no
    // number gives 0.
    default: {
        bool ok = false;
        const int id = text.section(' ', 0, 0).toInt(&ok, 10);
        s.ChListId = ok ? id : 0;
        return true;
    }
    }
}

// Icon index for the row, or -1 when the row is out of range.
int TTableEditFrame::vtServicesGetImageIndex(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_serviceRows.size())) return -1;
    const TServiceData& s = *m_serviceRows[static_cast<size_t>(row)];
    // Both type and visibility choose the icon, so a visibility edit changes the picture too.
    return ServiceImageIndex(s.ServiceType, s.Visible != 0);
}

// Keeps the editor buttons in step with the focused entry: only a manual entry allows deleting it
// or adding services.
void TTableEditFrame::vtCableDescrFocusChanged()
{
    const TCableDescrData* e = FocusedEntry();
    // Without a focused entry all three buttons are disabled.
    const bool manual = e && !IsAutomatic(e);
    sbDelCDDEntry->setEnabled(manual);
    sbAddServiceEntry->setEnabled(manual);
    // Deleting a service also needs the entry to have at least one.
    sbDelServiceEntry->setEnabled(manual && !e->Services.empty());
}

// Adds an owned entry as the last grid row; the pointer is taken before the move so both lists
// refer to the same object.
void TTableEditFrame::AppendEntryRow(std::unique_ptr<TCableDescrData> entry)
{
    m_gridRows.push_back(entry.get());
    CableDescriptors.push_back(std::move(entry));
    m_cableModel->Append();
}

// Entries added here have owner index 0, so they stay manual even on the device's host.
void TTableEditFrame::sbAddCDDEntryClick()
{
    auto e = std::make_unique<TCableDescrData>();
    e->DeviceHost = DeviceAddress();
    e->OwnerIndex = 0;
    AppendEntryRow(std::move(e));
}

// Deletes the focused manual entry together with its services; with no focus an error shows, and
// the device's own entry is never deleted here.
void TTableEditFrame::sbDelCDDEntryClick()
{
    TCableDescrData* e = FocusedEntry();
    if (!e) {
        Message(TableEditTexts::strsNoDelEntrySelected, mtError, MsgBtn(mbCancel));
        return;
    }
    if (IsAutomatic(e)) return;
    const int row = vtCableDescr->currentIndex().row();
    // The services grid is emptied first, since its rows point into the entry about to be
    // destroyed.
    ShowDescriptorServices(nullptr);
    // The grid row goes first, then the owning list's element, both inside the model's remove.
    m_cableModel->Remove(row, [&] {
        m_gridRows.erase(m_gridRows.begin() + row);
        CableDescriptors.erase(std::find_if(CableDescriptors.begin(), CableDescriptors.end(),
                                            [e](const std::unique_ptr<TCableDescrData>& p) { return p.get() == e; }));
    });
    // The deleted row had the focus: no row has it now.
    vtCableDescr->selectionModel()->clear();
    // Runs again after the selection is cleared, which may have reported a new current row.
    ShowDescriptorServices(nullptr);
    vtCableDescrFocusChanged();
}

// Adds an empty manual service to the focused manual entry; the device's own entry takes services
// only through the hook.
void TTableEditFrame::sbAddServiceEntryClick()
{
    TCableDescrData* e = FocusedEntry();
    if (!e || IsAutomatic(e)) return;
    // Slot 0 and channel 1 only fill the constructor; manual services are never matched by
    // FindOwnServiceEntry, which searches the own entry.
    auto s = std::make_unique<TServiceData>("", 0, 1);
    s->DeviceHost = e->DeviceHost;
    s->AutoAdded = 0;
    // ID 0xFFFF and list -1 mark no ID and no list yet.
    s->ServiceId = 0xFFFF;
    s->Visible = 1;
    s->LogicalChannel = 0;
    s->ChListId = -1;
    TServiceData* added = s.get();
    e->Services.push_back(std::move(s));
    // The new row comes last; the shown rows keep their order, sorted or not.
    if (m_shown == e) m_serviceModel->Append([&] { m_serviceRows.push_back(added); });
    vtCableDescrFocusChanged();
}

// Deletes the focused service row of the focused manual entry; it shows an error when no valid row
// is current or the grid shows another entry.
void TTableEditFrame::sbDelServiceEntryClick()
{
    TCableDescrData* e = FocusedEntry();
    if (!e || IsAutomatic(e)) return;
    const int row = vtServices->currentIndex().row();
    // m_shown must be the focused entry, or the row index would refer to another entry's services.
    if (row < 0 || row >= static_cast<int>(m_serviceRows.size()) || m_shown != e) {
        Message(TableEditTexts::strsNoDelEntrySelected, mtError, MsgBtn(mbCancel));
        return;
    }
    // The pointer is taken before the row goes so the owning element can still be found.
    const TServiceData* s = m_serviceRows[static_cast<size_t>(row)];
    // Only its row goes; the others keep their order, sorted or not.
    m_serviceModel->Remove(row, [&] {
        m_serviceRows.erase(m_serviceRows.begin() + row);
        e->Services.erase(std::find_if(e->Services.begin(), e->Services.end(),
                                       [s](const std::unique_ptr<TServiceData>& p) { return p.get() == s; }));
    });
    vtCableDescrFocusChanged();
}

// ---------------------------------------------------------------------------------------------------
// Sorting the service grid

int TTableEditFrame::vtServicesCompareNodes(const TServiceData& a, const TServiceData& b, int column)
{
    // Maps any difference to -1, 0 or 1.
    const auto sign = [](int64_t d) { return d < 0 ? -1 : d > 0 ? 1 : 0; };
    switch (column) {
    case 0: {
        // Names compare byte by byte, case-insensitively, after stripping control characters; a
        // name that is a prefix of another comes first, so "abc" precedes "ABCD".
        const std::string x = StripControlChars(a.Name), y = StripControlChars(b.Name);
        const size_t n = std::min(x.size(), y.size());
        for (size_t i = 0; i < n; ++i) {
            const int cx = std::tolower(static_cast<unsigned char>(x[i]));
            const int cy = std::tolower(static_cast<unsigned char>(y[i]));
            if (cx != cy) return cx < cy ? -1 : 1;
        }
        // Equal over the shared length, the shorter name sorts first.
        return sign(static_cast<int64_t>(x.size()) - static_cast<int64_t>(y.size()));
    }
    case 1: return sign(int64_t(a.ServiceId) - int64_t(b.ServiceId));
    // Reversed, so in ascending order visible services (1) come before hidden ones (0).
    case 2: return sign(int64_t(b.Visible) - int64_t(a.Visible));
    case 3: return sign(int64_t(a.LogicalChannel) - int64_t(b.LogicalChannel));
    // A column outside 0..4 makes every pair equal.
    case 4: return sign(int64_t(a.ChListId) - int64_t(b.ChListId));
    default: return 0;
    }
}

// Sorts the shown rows by m_sortColumn in m_sortAscending order; stable, so equal rows keep their
// previous order.
void TTableEditFrame::SortServiceRows()
{
    const int column = m_sortColumn;
    const bool ascending = m_sortAscending;
    std::stable_sort(m_serviceRows.begin(), m_serviceRows.end(), [&](const TServiceData* a, const TServiceData* b) {
        // No channel number or list (-1) comes last in either direction.
        if (column == 3 || column == 4) {
            // In the channel and list columns -1 means none.
            const bool noA = (column == 3 ? a->LogicalChannel : a->ChListId) == -1;
            const bool noB = (column == 3 ? b->LogicalChannel : b->ChListId) == -1;
            // A row with a value sorts before one without, whatever the direction.
            if (noA != noB) return noB;
            // Two rows without a value count as equal.
            if (noA) return false;
        }
        // Descending order only flips the comparison result, which keeps the none-last rule above
        // intact.
        const int c = vtServicesCompareNodes(*a, *b, column);
        return ascending ? c < 0 : c > 0;
    });
}

// A left click on a new column sorts it ascending; a click on the current column flips the
// direction.
void TTableEditFrame::vtServicesHeaderClick(int column, Qt::MouseButton button)
{
    // Other buttons and columns outside 0..4 change nothing.
    if (button != Qt::LeftButton || column < 0 || column > 4) return;
    if (column != m_sortColumn) {
        m_sortColumn = column;
        m_sortAscending = true;
    } else {
        m_sortAscending = !m_sortAscending;
    }
    // The indicator is set from the frame's own state each time.
    vtServices->header()->setSortIndicator(m_sortColumn, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Only the order of the pointer list changes, so a layout change is enough.
    m_serviceModel->Reordered([this] { SortServiceRows(); });
}

// ---------------------------------------------------------------------------------------------------
// Channel lists and IDs

int TTableEditFrame::FindChannelList(const TChListData& list) const
{
    // Lists match by ListId alone; the index of the first match is returned, or -1.
    for (size_t i = 0; i < ChannelLists.size(); ++i)
        if (ChannelLists[i]->ListId == list.ListId) return static_cast<int>(i);
    return -1;
}

// In version 2 mode, sets the shown entry's list ids that name no existing list to -1. Other
// entries are checked when they are shown.
void TTableEditFrame::DropLostChannelLists()
{
    // Nothing is done in version 1 mode or with no entry shown.
    if (!rbUseNorDigV2->isChecked() || !m_shown) return;
    bool changed = false;
    // Ids already -1 are skipped; each service with a lost id is set to -1.
    for (const auto& s : m_shown->Services) {
        if (s->ChListId == -1) continue;
        const bool exists = std::any_of(ChannelLists.begin(), ChannelLists.end(),
                                        [&](const std::unique_ptr<TChListData>& l) { return l->ListId == s->ChListId; });
        if (!exists) {
            s->ChListId = -1;
            changed = true;
        }
    }
    // A single repaint, and only when something changed.
    if (changed) m_serviceModel->Changed();
}

// Lets the lists dialog edit ChannelLists when one is set, then clears ids of removed lists and
// repaints the service grid.
void TTableEditFrame::btnChListsClick()
{
    if (ChannelListDialog()) ChannelListDialog()(this, ChannelLists);
    DropLostChannelLists();
    // Repaints in every case, since names of kept lists may have changed.
    m_serviceModel->Changed();
}

// Repaints the grid row of the entry; an entry not in the grid is ignored.
void TTableEditFrame::RepaintEntry(const TCableDescrData* entry)
{
    // The row alone: a reset of the grid would lose its focused row.
    const auto row = std::find(m_gridRows.begin(), m_gridRows.end(), entry);
    // Row index is the entry's position in m_gridRows.
    if (row != m_gridRows.end()) m_cableModel->RowChanged(static_cast<int>(row - m_gridRows.begin()));
}

// The device's own entry follows the network ID edit as it is typed.
void TTableEditFrame::bheNetIDChange()
{
    TCableDescrData* own = FindOwnDescriptor(1);
    int64_t v = 0;
    // With no own entry, or a text that is not a number yet, nothing changes.
    if (!own || !bheNetID->TryAsInteger(v)) return;
    // Clamped to 0..0xFFFF before storing.
    own->NetworkId = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
    RepaintEntry(own);
}

// Same as bheNetIDChange, for the transport stream ID.
void TTableEditFrame::bheTSIDChange()
{
    TCableDescrData* own = FindOwnDescriptor(1);
    int64_t v = 0;
    if (!own || !bheTSID->TryAsInteger(v)) return;
    own->TransportStreamId = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
    RepaintEntry(own);
}

// ---------------------------------------------------------------------------------------------------
// The NIT descriptor file

bool TTableEditFrame::ExportNITDescriptors(const std::string& fileName)
{
    // Writes the channel lists and cable entries; the file is kept only when the write and the
    // commit both succeed.
    auto file = TFileStream::CreateWrite(fileName);
    bool ok = file && NITDescrFile::Write(file.get(), ChannelLists, CableDescriptors);
    // Commit only runs after a successful write.
    ok = ok && file->Commit();
    file.reset(); // an uncommitted file goes, the old one stays
    // On failure the message names the file.
    if (!ok)
        Message(Q(DFormat(TableEditTexts::strsExportFailed.toStdString(), fileName)), mtError, MsgBtn(mbOK));
    return ok;
}

bool TTableEditFrame::ImportNITDescriptors(const std::string& fileName)
{
    using NITDescrFile::TReadResult;
    // The file is read into local lists, so a failed read adds nothing to the frame.
    TChannelLists lists;
    NITDescrFile::TEntries entries;
    uint8_t version = 0;
    auto file = TFileStream::OpenRead(fileName);
    // A file that cannot be opened counts as damaged.
    const TReadResult r = file ? NITDescrFile::Read(file.get(), lists, entries, version) : TReadResult::Damaged;
    file.reset();
    // Each failure shows its own message and returns false; the version number is only shown for a
    // wrong version.
    switch (r) {
    case TReadResult::Ok: break;
    case TReadResult::NoConfigFile: Message(TableEditTexts::strsNoConfigFile, mtError, MsgBtn(mbCancel)); return false;
    case TReadResult::WrongVersion:
        Message(Q(DFormat(TableEditTexts::strsWrongFileFormat.toStdString(), int64_t(version),
                          int64_t(ConfigFile::kFormatVersion))),
                mtError, MsgBtn(mbCancel));
        return false;
    case TReadResult::Damaged: Message(TableEditTexts::strsImportDamaged, mtError, MsgBtn(mbCancel)); return false;
    }
    // Lists one by one: one whose id exists (already here or earlier in the file) is dropped.
    for (auto& l : lists) {
        // Searching the frame's lists, which already contain the lists added earlier in this loop,
        // also drops duplicates within the file.
        const int existing = FindChannelList(*l);
        if (existing >= 0) {
            const TChListData& old = *ChannelLists[static_cast<size_t>(existing)];
            m_lang->ShowTextMessage(Q(DFormat(TableEditTexts::strsImpListExists.toStdString(), int64_t(l->ListId),
                                              l->Name, CountryCodeToText(static_cast<uint32_t>(l->CountryCode)),
                                              int64_t(old.ListId), old.Name,
                                              CountryCodeToText(static_cast<uint32_t>(old.CountryCode)))));
            continue;
        }
        ChannelLists.push_back(std::move(l));
    }
    // Imported entries are always manual.
    for (auto& e : entries) {
        // Owner index 0 and AutoAdded 0 turn all imported entries and services into manual ones,
        // fully editable and deletable.
        e->OwnerIndex = 0;
        for (auto& s : e->Services) s->AutoAdded = 0;
        AppendEntryRow(std::move(e));
    }
    m_serviceModel->Changed();
    vtCableDescrFocusChanged();
    return true;
}

namespace {
// The translated file dialog of the descriptor files, in the data folder (created when missing).
void PrepareNidDialog(TlcFileDialog& dlg, TlcCustomLang& lang, const QString& title)
{
    // Descriptor files live in the program data folder, which mkpath creates when missing.
    const QString folder = QString::fromStdString(ProgramDataFolder());
    // An existing folder is left as it is.
    QDir().mkpath(folder);
    dlg.SetlcLang(&lang);
    dlg.InitialDir = folder;
    dlg.Title = title;
    dlg.Filter = kNidFilter;
    dlg.DefaultExt = "nid";
}

// Adds .nid only to a name without a suffix: "list" becomes "list.nid", "list.txt" stays.
std::string WithDefaultExt(const QString& name)
{
    return (QFileInfo(name).suffix().isEmpty() ? name + ".nid" : name).toStdString();
}
} // namespace

// Asks for a file name, with an overwrite prompt, and exports there; a cancelled dialog does
// nothing.
void TTableEditFrame::btnExportClick()
{
    TlcSaveDialog dlg(this);
    PrepareNidDialog(dlg, m_lang->Lang(), "NIT Descriptoren exportieren");
    dlg.OverwritePrompt = true;
    // The default suffix is applied here too, so a typed bare name still gets .nid.
    if (dlg.Execute()) ExportNITDescriptors(WithDefaultExt(dlg.FileName));
}

// Asks for a file and imports it; a cancelled dialog does nothing.
void TTableEditFrame::btnImportClick()
{
    TlcOpenDialog dlg(this);
    PrepareNidDialog(dlg, m_lang->Lang(), "NIT Descriptoren importieren");
    // The chosen name is used as it is, with no suffix added.
    if (dlg.Execute()) ImportNITDescriptors(dlg.FileName.toStdString());
}
