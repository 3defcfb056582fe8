#include "TableEditFrame.h"

#include "BinHexEdit.h"
#include "CodePage.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "InModPropBaseFrame.h"
#include "NAVO_CoreLib.h"
#include "NumEdit.h"
#include "PSI_SITableTree.h"
#include "QZ_PropFrame.h"
#include "QZ_RemapTree.h"
#include "Remux.h"
#include "Stream.h"
#include "TableEditBlock.h"
#include "lcQtLang.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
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
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace TableEditTexts {
QString strsNoDelEntrySelected = "Kein Eintrag zum Löschen markiert!";
QString strsErrCreateSection = "%s: Fehler beim Erzeugen der Section";
QString strsVisible = "Ja";
QString strsNotVisible = "Nein";
QString strsInvalidPID = "Eingegebene PID ist ungültig!";
QString strsInvalidSID = "Eingegebene Service-ID ist ungültig!";
QString strsInvalidNr = "Eingegebene Kanal-Nummer ist ungültig (0..16383)!";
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
} // namespace TableEditTexts

namespace {
constexpr int kMaxVersion = 31;
const char* const kFamilyCaptions[5] = {"NIT (Network Information Table)", "SDT (Service Description Table)",
                                        "PAT (Program Association Table)", "PMT (Program Map Table)",
                                        "CAT (Conditional Access Table)"};

QString Hex4(uint32_t v) { return QString::asprintf("0x%4.4x", v); }
QString Fixed3(const TExtended80& v) { return QString::fromStdString(DFormat("%3.3f", v.ToDouble())); }
} // namespace

// ---------------------------------------------------------------------------------------------------
// The two grids: read-only views over the frame's entries (the NIT editor adds the editing).

class TTableEditFrame::TCableGridModel : public QAbstractTableModel {
public:
    explicit TCableGridModel(TTableEditFrame* frame) : QAbstractTableModel(frame), m_frame(frame) {}
    int rowCount(const QModelIndex& parent) const override
    {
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
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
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
    void Append()
    {
        const int row = static_cast<int>(m_frame->m_gridRows.size());
        beginInsertRows({}, row, row);
        endInsertRows();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 6)); }
    void Reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    TTableEditFrame* m_frame;
    TColumnCaptions m_captions{
        {"TS-ID", "Net-ID", "Frequenz", "FEC Outer", "Modulation", "Symbolrate", "FEC Inner"}};
};

class TTableEditFrame::TServiceGridModel : public QAbstractTableModel {
public:
    explicit TServiceGridModel(TTableEditFrame* frame) : QAbstractTableModel(frame), m_frame(frame) {}
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !m_frame->m_shown ? 0 : static_cast<int>(m_frame->m_shown->Services.size());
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
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || !m_frame->m_shown) return {};
        const TServiceData& s = *m_frame->m_shown->Services[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0: return QString::fromStdU16String(StripControlCharsW(s.NameW));
        case 1: return Hex4(s.ServiceId);
        case 2: return s.Visible ? TableEditTexts::strsVisible : TableEditTexts::strsNotVisible;
        case 3: return QString::number(s.LogicalChannel);
        case 4:
            for (const auto& l : m_frame->ChannelLists)
                if (l->ListId == s.ChListId) return QString("%1 - %2").arg(l->ListId).arg(QString::fromStdString(l->Name));
            return QString();
        default: return {};
        }
    }
    void Refill()
    {
        beginResetModel();
        endResetModel();
    }
    void Changed() { emit dataChanged(index(0, 0), index(rowCount({}) - 1, 4)); }

private:
    TTableEditFrame* m_frame;
    TColumnCaptions m_captions{{"Service Name", "Service ID", "Sichtbar", "Kanal Nummer", "Kanal Liste"}};
};

// ---------------------------------------------------------------------------------------------------
// Construction

TTableEditFrame::TTableEditFrame(TQZPropFrame* ownerPage, TQZRemux* remux)
    : QWidget(nullptr), m_ownerPage(ownerPage), m_remux(remux)
{
    setObjectName("TableEditFrame");
    BuildControls();
    m_lang = std::make_unique<TQtLang>(this, "TTableEditFrame");
    m_lang->Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
    m_lang->Link();
    UpdateStrings();
    TSITable* families[5] = {&m_tables.NIT, &m_tables.SDT, &m_tables.PAT, &m_tables.PMT, &m_tables.CAT};
    for (int f = 0; f < 5; ++f) {
        auto* v = new TPSISITableTreeForm;
        v->setWindowTitle(kFamilyCaptions[f]);
        v->Table = families[f];
        QWidget* tab = PageControl->widget(tsNIT + f);
        auto* l = new QVBoxLayout(tab);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(v);
        v->ShowTable();
        m_views[static_cast<size_t>(f)] = v;
    }
    bheTSID->SetAsInteger(0);
    bheNetID->SetAsInteger(0);
    cbSameVersionNoClick();
    rbUseNorDigClick();
}

TTableEditFrame::~TTableEditFrame()
{
    // The views before the families they show.
    for (TPSISITableTreeForm* v : m_views) {
        v->ClearTree();
        v->Table = nullptr;
    }
    vtServices->setModel(nullptr);
    vtCableDescr->setModel(nullptr);
    m_shown = nullptr;
    m_gridRows.clear();
}

void TTableEditFrame::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl1");
    top->addWidget(PageControl);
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
    const auto hexEdit = [](const char* name, QWidget* parent) {
        auto* e = new TBinHexEdit(parent);
        e->setObjectName(name);
        e->SetBaseFormat(TBaseFormat::bfHexaDecimal);
        e->SetMaxLength(4);
        e->SetMinValue(0);
        e->SetMaxValue(65535);
        return e;
    };
    bheNetID = hexEdit("bheNetID", gId);
    bheTSID = hexEdit("bheTSID", gId);
    // Every caption is a named label: the language finds it by its name.
    const auto label = [](const char* name, const QString& text) {
        auto* l = new QLabel(text);
        l->setObjectName(name);
        return l;
    };
    fId->addRow(label("labNetworkName", "Netzwerk-Name:"), edtNetworkName);
    fId->addRow(label("labNetID", "Netzwerk-ID:"), bheNetID);
    fId->addRow(label("labTSID", "Transportstrom-ID:"), bheTSID);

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
    const auto numEdit = [](const char* name, QWidget* parent, int value) {
        auto* e = new TNumEdit(parent);
        e->setObjectName(name);
        e->SetDecimals(0);
        e->SetMinValue(0);
        e->SetMaxValue(kMaxVersion);
        e->SetAsInteger(value);
        return e;
    };
    neVerNr = numEdit("neVerNr", gVer, 1);
    neNITVerNr = numEdit("neNITVerNr", gVer, 0);
    neSDTVerNr = numEdit("neSDTVerNr", gVer, 0);
    nePATVerNr = numEdit("nePATVerNr", gVer, 0);
    nePMTVerNr = numEdit("nePMTVerNr", gVer, 0);
    neCATVerNr = numEdit("neCATVerNr", gVer, 0);
    fVer->addRow(cbSameVersionNo, neVerNr);
    fVer->addRow(label("labNITVerNr", "NIT Versionsnummer:"), neNITVerNr);
    fVer->addRow(label("labSDTVerNr", "SDT Versionsnummer:"), neSDTVerNr);
    fVer->addRow(label("labPATVerNr", "PAT Versionsnummer:"), nePATVerNr);
    fVer->addRow(label("labPMTVerNr", "PMT Versionsnummer:"), nePMTVerNr);
    fVer->addRow(label("labCATVerNr", "CAT Versionsnummer:"), neCATVerNr);

    auto* gMake = new QGroupBox("PSI/SI-Tabellen zur Vorschau erzeugen", common);
    gMake->setObjectName("gbMakeTables");
    auto* lMake = new QHBoxLayout(gMake);
    btnMakeTables = new QPushButton("Tabellen erzeugen", gMake);
    btnMakeTables->setObjectName("btnMakeTables");
    lMake->addWidget(btnMakeTables);
    lMake->addStretch(1);

    grid->addWidget(gId, 0, 0, 2, 1);
    grid->addWidget(gPAT, 0, 1);
    grid->addWidget(gNIT, 1, 1);
    grid->addWidget(gVer, 2, 0);
    grid->addWidget(gMake, 2, 1, Qt::AlignTop);
    grid->setRowStretch(3, 1);
    connect(edtNetworkName, &QLineEdit::editingFinished, this, [this] { edtNetworkNameExit(); });
    connect(cbSameVersionNo, &QCheckBox::toggled, this, [this] { cbSameVersionNoClick(); });
    connect(btnMakeTables, &QPushButton::clicked, this, [this] { btnMakeTablesClick(); });

    // ---- NIT-Editor: the cable delivery entries and the services of the focused one
    QWidget* nitEdit = PageControl->widget(tsNITEdit);
    auto* lEdit = new QVBoxLayout(nitEdit);
    auto* gCable = new QGroupBox("Cable Delivery Descriptors", nitEdit);
    gCable->setObjectName("gbCableDescr");
    auto* lCable = new QVBoxLayout(gCable);
    vtCableDescr = new QTreeView(gCable);
    vtCableDescr->setObjectName("vtCableDescr");
    vtCableDescr->setRootIsDecorated(false);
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
    // Every change of the choice (click, keyboard, accessibility, program) toggles the second button.
    connect(rbUseNorDigV2, &QRadioButton::toggled, this, [this] { rbUseNorDigClick(); });
    connect(vtCableDescr->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = current.row();
                ShowDescriptorServices(row >= 0 && row < static_cast<int>(m_gridRows.size())
                                           ? m_gridRows[static_cast<size_t>(row)]
                                           : nullptr);
            });
}

void TTableEditFrame::UpdateStrings()
{
    using namespace TableEditTexts;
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
    namespace O = OutputTables_Texts;
    O::sErrCreateSection = strsErrCreateSection.toStdString();
    O::sSrvListTooBig = strsSrvListTooBig.toStdString();
    O::sNorDigTooBig = strsNorDigTooBig.toStdString();
    O::sMldgDecServices = strsMldgDecServices.toStdString();
    O::sMldgNITFail = strsMldgNITFail.toStdString();
    O::sNoChList = strsNoChList.toStdString();
    if (m_serviceModel) m_serviceModel->Changed();
}

int TTableEditFrame::Message(const QString& text, int kind, unsigned buttons)
{
    return m_lang->ShowMessageDialog(text, static_cast<TMsgDlgType>(kind), buttons);
}

// ---------------------------------------------------------------------------------------------------
// Settings

void TTableEditFrame::cbSameVersionNoClick()
{
    const bool same = cbSameVersionNo->isChecked();
    neVerNr->setEnabled(same);
    if (!same) neVerNr->SetAsInteger(0);
    for (TNumEdit* e : {neNITVerNr, neSDTVerNr, nePATVerNr, nePMTVerNr, neCATVerNr}) {
        e->setEnabled(!same);
        if (same) e->SetAsInteger(0);
    }
}

bool TTableEditFrame::edtNetworkNameExit()
{
    const QString name = edtNetworkName->text();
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

void TTableEditFrame::rbUseNorDigClick() { vtServices->setColumnHidden(4, !rbUseNorDigV2->isChecked()); }

TOutputTableSettings TTableEditFrame::Settings() const
{
    const auto version = [](const TNumEdit* e) { return std::clamp<int32_t>(e->AsInteger(), 0, kMaxVersion); };
    const auto id = [](const TBinHexEdit* e) {
        return static_cast<uint16_t>(std::clamp<int64_t>(e->AsInteger(), 0, 0xFFFF));
    };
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
    m_tables.Tree.clear();
    m_tables.Inputs.clear();
    if (const TRemapTreeModel* model = m_ownerPage ? m_ownerPage->TreeModel() : nullptr) {
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex row = model->index(i, 0);
            TRemapTreeNode node{model->EntryOf(row), {}};
            for (int c = 0; c < model->rowCount(row); ++c) node.Children.push_back(model->EntryOf(model->index(c, 0, row)));
            m_tables.Tree.push_back(std::move(node));
        }
    }
    if (!m_remux) return;
    for (int slot = 0; slot < TQZRemux::InputSlots; ++slot) {
        ICommonModFrame* tile = m_remux->Modules[static_cast<size_t>(slot)].get();
        if (!tile) continue;
        for (int channel = 1; channel <= 2; ++channel) {
            auto* page = dynamic_cast<TInputModPropFrame*>(tile->GetPropFrame(channel));
            if (!page) continue;
            TInputTables in{&page->PATTable(), &page->PMTTable(), &page->SDTTable(), &page->CATTable()};
            // The encoder pages' language choice for their audio streams.
            if (const auto* add = page->findChild<QCheckBox*>("cbAddLangCode")) {
                in.AddLanguageCode = add->isChecked();
                if (const auto* lang = page->findChild<QComboBox*>("cbISOLang"))
                    in.LanguageRow = std::max(0, lang->currentIndex());
                if (const auto* type = page->findChild<QComboBox*>("cbAudioType"))
                    in.AudioType = std::max(0, type->currentIndex());
            }
            m_tables.Inputs[{slot, channel}] = in;
        }
    }
}

bool TTableEditFrame::MakeTables()
{
    // A name the NIT cannot carry (an edit not yet left) builds nothing.
    if (!edtNetworkNameExit()) return false;
    m_tables.Settings = Settings();
    m_tables.CableDescriptors = &CableDescriptors;
    m_tables.ChannelLists = &ChannelLists;
    m_tables.HaveDevice = m_remux != nullptr;
    m_tables.OnCheckPIDs = OnCheckPIDs;
    m_tables.OnError = [this](const std::string& t) { Message(QString::fromStdString(t), mtError, MsgBtn(mbCancel)); };
    m_tables.OnConfirm = [this](const std::string& t) {
        return Message(QString::fromStdString(t), mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbCancel)) == mrYes;
    };
    m_tables.OnShowTable = [this](int f) {
        if (f >= 0 && f < 5) m_views[static_cast<size_t>(f)]->ShowTable();
    };
    FillSnapshot();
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

TCableDescrData* TTableEditFrame::FindDescriptor(const std::string& address, int ownerIndex) const
{
    for (const auto& e : CableDescriptors)
        if (e->DeviceHost == address && e->OwnerIndex == ownerIndex) return e.get();
    return nullptr;
}

TCableDescrData* TTableEditFrame::FindOwnDescriptor(int ownerIndex) const
{
    const std::string address = DeviceAddress();
    return address.empty() ? nullptr : FindDescriptor(address, ownerIndex);
}

TServiceData* TTableEditFrame::FindOwnServiceEntry(const TPIDFilterData* entry) const
{
    const TCableDescrData* own = entry ? FindOwnDescriptor(1) : nullptr;
    if (!own) return nullptr;
    for (const auto& s : own->Services)
        if (s->SlotIndex == entry->SlotIndex && s->Channel == entry->Channel && s->ReceivedServiceId == entry->ServiceID)
            return s.get();
    return nullptr;
}

void TTableEditFrame::SetCableDeliveryData(int ownerIndex, uint8_t modulation, double frequency, double symbolRate)
{
    TCableDescrData* e = FindOwnDescriptor(ownerIndex);
    if (!e) {
        auto entry = std::make_unique<TCableDescrData>();
        entry->DeviceHost = DeviceAddress();
        entry->OwnerIndex = ownerIndex;
        entry->TransportStreamId = static_cast<uint16_t>(std::clamp<int64_t>(bheTSID->AsInteger(), 0, 0xFFFF));
        entry->NetworkId = static_cast<uint16_t>(std::clamp<int64_t>(bheNetID->AsInteger(), 0, 0xFFFF));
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
    const auto row = std::find(m_gridRows.begin(), m_gridRows.end(), e);
    if (row != m_gridRows.end()) m_cableModel->RowChanged(static_cast<int>(row - m_gridRows.begin()));
    if (m_gridRows.empty()) return;
    const QModelIndex first = m_cableModel->index(0, 0);
    vtCableDescr->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowDescriptorServices(m_gridRows.front());
}

void TTableEditFrame::ShowDescriptorServices(TCableDescrData* entry)
{
    m_shown = entry;
    m_serviceModel->Refill();
}

void TTableEditFrame::RefillServicesOf(const TCableDescrData* entry)
{
    if (entry && entry == m_shown) m_serviceModel->Refill();
}

void TTableEditFrame::AddServiceEntry(const TPIDFilterData* entry)
{
    TCableDescrData* own = entry ? FindOwnDescriptor(1) : nullptr;
    // A service is listed once: routing a further stream of a listed service adds nothing.
    if (!own || FindOwnServiceEntry(entry)) return;
    auto s = std::make_unique<TServiceData>(entry->ModuleName, entry->SlotIndex, entry->Channel);
    s->DeviceHost = DeviceAddress();
    s->AutoAdded = 1;
    s->Name = entry->ServiceName;
    s->ReceivedName = entry->ServiceName;
    s->NameW = entry->ServiceNameW;
    s->ServiceId = entry->ServiceID;
    s->ReceivedServiceId = entry->ServiceID;
    s->ServiceType = entry->ServiceType;
    own->Services.push_back(std::move(s));
    RefillServicesOf(own);
}

void TTableEditFrame::DeleteServiceEntry(const TPIDFilterData* entry)
{
    TCableDescrData* own = entry ? FindOwnDescriptor(1) : nullptr;
    const TServiceData* s = FindOwnServiceEntry(entry);
    if (!own || !s) return;
    own->Services.erase(std::find_if(own->Services.begin(), own->Services.end(),
                                     [s](const std::unique_ptr<TServiceData>& p) { return p.get() == s; }));
    RefillServicesOf(own);
}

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
        return;
    }
    if (m_shown && m_shown == FindOwnDescriptor(1)) m_serviceModel->Changed();
}

// ---------------------------------------------------------------------------------------------------
// The configuration block

void TTableEditFrame::FillBlock(TTableEditBlock& b) const
{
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
    b.NorDigV1 = rbUseNorDigV1->isChecked();
    b.NorDigV2 = rbUseNorDigV2->isChecked();
    b.CableGrid.clear();
    for (const TCableDescrData* row : m_gridRows) {
        const auto it = std::find_if(CableDescriptors.begin(), CableDescriptors.end(),
                                     [row](const std::unique_ptr<TCableDescrData>& e) { return e.get() == row; });
        if (it != CableDescriptors.end()) b.CableGrid.push_back(static_cast<int32_t>(it - CableDescriptors.begin()));
    }
}

bool TTableEditFrame::SaveToStream(TStream* stream)
{
    if (!stream) return false;
    TTableEditBlock b;
    FillBlock(b);
    // The lists are lent to the block for the write and taken back at once.
    b.CableDescriptors.swap(CableDescriptors);
    b.ChannelLists.swap(ChannelLists);
    const bool head = WriteTableEditBlockHead(stream, b);
    b.CableDescriptors.swap(CableDescriptors);
    b.ChannelLists.swap(ChannelLists);
    return head && m_tables.NIT.SaveToStream(stream) && m_tables.SDT.SaveToStream(stream) &&
           m_tables.PAT.SaveToStream(stream) && m_tables.PMT.SaveToStream(stream) && m_tables.CAT.SaveToStream(stream);
}

bool TTableEditFrame::LoadFromStream(TStream* stream)
{
    TTableEditBlock b;
    if (!ReadTableEditBlock(stream, b)) return false;
    ApplyBlock(b);
    return true;
}

void TTableEditFrame::ApplyBlock(TTableEditBlock& b)
{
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

    ShowDescriptorServices(nullptr);
    m_cableModel->Reset([&] {
        CableDescriptors = std::move(b.CableDescriptors);
        m_gridRows.clear();
        for (int32_t i : b.CableGrid) m_gridRows.push_back(CableDescriptors[static_cast<size_t>(i)].get());
    });
    ChannelLists = std::move(b.ChannelLists);
    (b.NorDigV2 ? rbUseNorDigV2 : rbUseNorDigV1)->setChecked(true);
    rbUseNorDigClick();

    TSITable* from[5] = {b.NIT.get(), b.SDT.get(), b.PAT.get(), b.PMT.get(), b.CAT.get()};
    TSITable* to[5] = {&m_tables.NIT, &m_tables.SDT, &m_tables.PAT, &m_tables.PMT, &m_tables.CAT};
    for (size_t f = 0; f < 5; ++f) {
        m_views[f]->ClearTree();
        // The family was read and decoded with the block; it is handed over through its stream form.
        TMemoryStream s;
        from[f]->SaveToStream(&s);
        s.SetPosition(0);
        to[f]->Clear();
        to[f]->LoadFromStream(&s);
        m_views[f]->ShowTable();
    }
    if (!m_gridRows.empty()) {
        vtCableDescr->selectionModel()->setCurrentIndex(m_cableModel->index(0, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ShowDescriptorServices(m_gridRows.front());
    }
}
