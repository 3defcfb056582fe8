#pragma once
// The output-table generator of the base unit's page ("PSI Tabellen"): the operator's identity settings
// of the output stream, the version-number options and content switches, the cable delivery entries
// with their services and the NorDig channel lists, and the five generated families, each shown in a
// table view of its own tab. The remap tree keeps the service list of the device's own cable entry in
// step with the routing through the three service hooks; programming and "Tabellen erzeugen" run
// MakeTables; the page's configuration block embeds this frame's block.
#include "CableNITData.h"
#include "OutputTables.h"
#include "lcComp.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeView;
class TBinHexEdit;
class TNumEdit;
class TPIDFilterData;
class TPSISITableTreeForm;
class TQtLang;
class TQZPropFrame;
class TQZRemux;
class TStream;
class TVTEditDelegate;
struct TTableEditBlock;

// The frame's message texts (German defaults until UpdateStrings reads them; the builders' own texts
// live in OutputTables_Texts and are set from here too).
namespace TableEditTexts {
extern QString strsNoDelEntrySelected, strsErrCreateSection, strsVisible, strsNotVisible, strsInvalidPID,
    strsInvalidSID, strsInvalidNr, strsImpListExists, strsSrvListTooBig, strsNorDigTooBig, strsMldgDecServices,
    strsMldgNITFail, strsNoChList, strsNoConfigFile, strsWrongFileFormat, strsNotInCodePage, strsImportDamaged,
    strsExportFailed, strsInvalidFrequency, strsInvalidSymbolRate;
} // namespace TableEditTexts

// The channel-list dialog of the main window ("Kanal Listen"), installed at start-up: runs modally on
// the lists it is given. Without one, "Listen" shows nothing.
using TChannelListDialog = std::function<void(QWidget* owner, TChannelLists& lists)>;
void SetChannelListDialog(TChannelListDialog dialog);

class TTableEditFrame : public QWidget {
public:
    enum TTab { tsCommon, tsNITEdit, tsNIT, tsSDT, tsPAT, tsPMT, tsCAT };

    TTableEditFrame(TQZPropFrame* ownerPage, TQZRemux* remux);
    ~TTableEditFrame() override;

    // ---- Used by the base-unit page
    TOutputTables& Tables() { return m_tables; }
    // Runs the five builders over the page's remap tree and the input pages' tables; true when all
    // five succeeded.
    bool MakeTables();
    // Creates or updates the automatic entry of the device's output channel ownerIndex.
    void SetCableDeliveryData(int ownerIndex, uint8_t modulation, double frequency, double symbolRate);
    // The routing hooks of the remap tree (entry: the service row whose routing changed, or the edited
    // name or service-ID row).
    void AddServiceEntry(const TPIDFilterData* entry);
    void DeleteServiceEntry(const TPIDFilterData* entry);
    void UpdateServiceEntry(const TPIDFilterData* entry);
    TCableDescrData* FindDescriptor(const std::string& address, int ownerIndex) const;
    TCableDescrData* FindOwnDescriptor(int ownerIndex) const;
    TServiceData* FindOwnServiceEntry(const TPIDFilterData* entry) const;
    // The frame's block of the configuration file. Loading reads and checks the whole block before it
    // changes anything: false for a nil stream or a damaged block, and then the frame is as it was.
    bool LoadFromStream(TStream* stream);
    bool SaveToStream(TStream* stream);
    // The owner page's PID check: the number of conflicts (the page reports them itself).
    std::function<int()> OnCheckPIDs;

    // ---- Operator actions
    // The network name as entered: a name with a character the NIT's 8-bit code page lacks is refused
    // with a message and the edit shows the last accepted name again (false); else it is accepted.
    bool edtNetworkNameExit();
    void cbSameVersionNoClick();
    void btnMakeTablesClick();
    void rbUseNorDigClick();
    void UpdateStrings();

    // ---- The NIT editor (tab "NIT-Editor"). Rows are the rows of the grids as shown.
    // Whether a cell may be edited: an automatic entry only in its FEC columns (3, 6); a service added
    // by the routing hooks not in its name and ID (0, 1).
    bool vtCableDescrEditing(int row, int column) const;
    bool vtServicesEditing(int row, int column) const;
    // The operator's text for a cell: stored (true), or refused with a message and the value kept.
    bool vtCableDescrNewText(int row, int column, const QString& text);
    bool vtServicesNewText(int row, int column, const QString& text);
    // The picture of a service row (ServiceImageIndex), -1 for none.
    int vtServicesGetImageIndex(int row) const;
    // The buttons follow the focused cable row.
    void vtCableDescrFocusChanged();
    void sbAddCDDEntryClick();
    void sbDelCDDEntryClick();
    void sbAddServiceEntryClick();
    void sbDelServiceEntryClick();
    // A header click on the service grid: a new column sorts ascending, the sort column reverses; the
    // right button does nothing. Only the rows are sorted, the entry's list keeps its order. Until the
    // first click the rows are in list order and column 0 is the sort column by the indicator alone;
    // a refill (another focused entry, the routing hooks) shows the list order again.
    void vtServicesHeaderClick(int column, Qt::MouseButton button = Qt::LeftButton);
    // <0, 0, >0 as a sorts before, with or after b in ascending order of column.
    static int vtServicesCompareNodes(const TServiceData& a, const TServiceData& b, int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }
    void btnChListsClick();
    void bheNetIDChange();
    void bheTSIDChange();
    // The index of the first channel list with the same ListId, -1 when none.
    int FindChannelList(const TChListData& list) const;
    // The NIT descriptor file: the dialogs, then the file of that name.
    void btnExportClick();
    void btnImportClick();
    bool ExportNITDescriptors(const std::string& fileName);
    bool ImportNITDescriptors(const std::string& fileName);

    // The rows of the cable delivery grid (each refers to an entry of CableDescriptors).
    const std::vector<TCableDescrData*>& CableGridRows() const { return m_gridRows; }
    // The rows of the service grid in their shown order: the entry's list order, as a header click
    // sorted it, with services added by the button after it.
    const std::vector<TServiceData*>& ServiceGridRows() const { return m_serviceRows; }
    // The entry whose services the service grid shows (nullptr: none).
    TCableDescrData* ShownDescriptor() const { return m_shown; }
    TPSISITableTreeForm* TableView(int family) const { return m_views[static_cast<size_t>(family)]; }

    std::vector<std::unique_ptr<TCableDescrData>> CableDescriptors;
    TChannelLists ChannelLists;

    // Components
    QTabWidget* PageControl = nullptr;
    QLineEdit* edtNetworkName = nullptr;
    TBinHexEdit* bheNetID = nullptr;
    TBinHexEdit* bheTSID = nullptr;
    QCheckBox* cbAddNitLink = nullptr;
    QCheckBox* cbAddSLDs = nullptr;
    QCheckBox* cbAddNorDigLCDs = nullptr;
    QCheckBox* cbSameVersionNo = nullptr;
    TNumEdit* neVerNr = nullptr;
    TNumEdit* neNITVerNr = nullptr;
    TNumEdit* neSDTVerNr = nullptr;
    TNumEdit* nePATVerNr = nullptr;
    TNumEdit* nePMTVerNr = nullptr;
    TNumEdit* neCATVerNr = nullptr;
    QPushButton* btnMakeTables = nullptr;
    QTreeView* vtCableDescr = nullptr;
    QTreeView* vtServices = nullptr;
    QRadioButton* rbUseNorDigV1 = nullptr;
    QRadioButton* rbUseNorDigV2 = nullptr;
    QToolButton* sbAddCDDEntry = nullptr;
    QToolButton* sbDelCDDEntry = nullptr;
    QToolButton* sbAddServiceEntry = nullptr;
    QToolButton* sbDelServiceEntry = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnChLists = nullptr;

private:
    class TCableGridModel;
    class TServiceGridModel;
    void BuildControls();
    // The settings of the "Allgemein" tab for the builders.
    TOutputTableSettings Settings() const;
    // Fills the builders' snapshot of the remap tree and of the input pages' tables.
    void FillSnapshot();
    // Shows the services of an entry in the service grid (nullptr: none).
    void ShowDescriptorServices(TCableDescrData* entry);
    void RefillServicesOf(const TCableDescrData* entry);
    void SortServiceRows();
    // Services naming no existing channel list get none (-1) while the list column is shown.
    void DropLostChannelLists();
    TCableDescrData* FocusedEntry() const;
    bool IsAutomatic(const TCableDescrData* entry) const;
    void AppendEntryRow(std::unique_ptr<TCableDescrData> entry);
    void RepaintEntry(const TCableDescrData* entry);
    void BuildEditorControls(QWidget* cableGroup, QWidget* serviceGroup);
    void FillBlock(TTableEditBlock& block) const;
    void ApplyBlock(TTableEditBlock& block);
    std::string DeviceAddress() const;
    TModalResult Message(const QString& text, int kind, unsigned buttons);

    QString m_networkName = "NAVO Network"; // the last accepted network name
    TQZPropFrame* m_ownerPage;
    TQZRemux* m_remux;
    TOutputTables m_tables;
    std::array<TPSISITableTreeForm*, 5> m_views{};
    std::vector<TCableDescrData*> m_gridRows;
    TCableDescrData* m_shown = nullptr;
    std::vector<TServiceData*> m_serviceRows;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    TVTEditDelegate* m_cableDelegate = nullptr;
    TVTEditDelegate* m_serviceDelegate = nullptr;
    TCableGridModel* m_cableModel = nullptr;
    TServiceGridModel* m_serviceModel = nullptr;
    std::unique_ptr<TQtLang> m_lang;
};
