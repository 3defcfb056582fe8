#pragma once
// The output-table generator of the base unit's page ("PSI Tabellen"): the operator's identity settings
// of the output stream, the version-number options and content switches, the cable delivery entries
// with their services and the NorDig channel lists, and the five generated families, each shown in a
// table view of its own tab. The remap tree keeps the service list of the device's own cable entry in
// step with the routing through the three service hooks; programming and "Tabellen erzeugen" run
// MakeTables; the page's configuration block embeds this frame's block.
#include "CableNITData.h"
#include "OutputTables.h"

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
class QTreeView;
class TBinHexEdit;
class TNumEdit;
class TPIDFilterData;
class TPSISITableTreeForm;
class TQtLang;
class TQZPropFrame;
class TQZRemux;
class TStream;
struct TTableEditBlock;

// The frame's message texts (German defaults until UpdateStrings reads them; the builders' own texts
// live in OutputTables_Texts and are set from here too).
namespace TableEditTexts {
extern QString strsNoDelEntrySelected, strsErrCreateSection, strsVisible, strsNotVisible, strsInvalidPID,
    strsInvalidSID, strsInvalidNr, strsImpListExists, strsSrvListTooBig, strsNorDigTooBig, strsMldgDecServices,
    strsMldgNITFail, strsNoChList, strsNoConfigFile, strsWrongFileFormat, strsNotInCodePage;
} // namespace TableEditTexts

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

    // The rows of the cable delivery grid (each refers to an entry of CableDescriptors).
    const std::vector<TCableDescrData*>& CableGridRows() const { return m_gridRows; }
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
    void FillBlock(TTableEditBlock& block) const;
    void ApplyBlock(TTableEditBlock& block);
    std::string DeviceAddress() const;
    int Message(const QString& text, int kind, unsigned buttons);

    QString m_networkName = "NAVO Network"; // the last accepted network name
    TQZPropFrame* m_ownerPage;
    TQZRemux* m_remux;
    TOutputTables m_tables;
    std::array<TPSISITableTreeForm*, 5> m_views{};
    std::vector<TCableDescrData*> m_gridRows;
    TCableDescrData* m_shown = nullptr;
    TCableGridModel* m_cableModel = nullptr;
    TServiceGridModel* m_serviceModel = nullptr;
    std::unique_ptr<TQtLang> m_lang;
};
