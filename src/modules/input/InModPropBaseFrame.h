#pragma once
// The property-page base of every input module and of the QAM output module: sample capture and
// PSI/SI analysis ("TS Analyse"), the service and PID tree with the selection for the output
// ("Services"), the five table views, the live per-PID rates ("Live!"), the TV tab and the page's
// block of the configuration file.
#include "ColumnCaptions.h"
#include "FieldNodeModel.h"
#include "InputPageCore.h"
#include "PSI_SITableTree.h"
#include "ModPropBaseFrame.h"
#include "SampleClass.h"
#include "TVServiceList.h"

#include <QAbstractItemModel>
#include <QPoint>

#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeView;
class TQProgressBar;
class TBalloonHint;
class TNMSAlarmLED;
class TRAG;
class TTSDataRateGetter;
class TInputModPropFrame;
class TTVForm;
class TDockUtil;

// The service tree shown by vtServices; a check change goes to the page's selection rules.
class TServiceTreeModel : public QAbstractItemModel {
public:
    explicit TServiceTreeModel(TInputModPropFrame& page) : m_page(page) {}
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override;
    void Reset() { beginResetModel(); endResetModel(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void ChecksChanged();
    // False for a tree that only shows the services (no check boxes).
    bool Checkable = true;
    InputPageCore::TServiceNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const InputPageCore::TServiceNode* node) const;

private:
    TInputModPropFrame& m_page;
    TColumnCaptions m_captions{{"Service / PID", "Typ", "Datenrate"}};
};

// The rate tree (one row per PID of the sample).
class TRateTreeModel : public QAbstractItemModel {
public:
    explicit TRateTreeModel(TInputModPropFrame& page) : m_page(page) {}
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 6; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override;
    void Reset() { beginResetModel(); endResetModel(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void ValuesChanged();
    bool Checkable = false;

private:
    TInputModPropFrame& m_page;
    TColumnCaptions m_captions{{"PID", "Info", "Pakete", "Datenrate", "Min", "Max"}};
};

class TInputModPropFrame : public TCommonModPropFrame {
public:
    TInputModPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                       bool autoFloat, bool appWindow, const char* className = "TInputModPropFrame");
    ~TInputModPropFrame() override;

    // Places the type page's groups on its "Frontend" sheet: `top` side by side, `middle` (choices) side by
    // side below them, then the version box, the serial number group (pages that show it) and the reset
    // box in one row.
    void ArrangeFrontend(std::initializer_list<QWidget*> top, std::initializer_list<QWidget*> middle,
                         bool withSerial = true);

    // ---- Components
    QGroupBox* gbReset = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnShowUnknownDescr = nullptr;
    QWidget* tsTSAnalyse = nullptr;
    QWidget* tsServices = nullptr;
    QWidget* tsLive = nullptr;
    QWidget* tsTV = nullptr;
    QWidget* tsTables[5] = {}; // NIT, SDT, PAT, PMT, CAT
    QGroupBox* gbTSInfo = nullptr;
    QPushButton* btnGetSample = nullptr;
    QSpinBox* ssTSSize = nullptr;
    QCheckBox* cbFromFile = nullptr;
    QProgressBar* SampleProgressBar = nullptr;
    QLabel *labPacketsSoll = nullptr, *labPacketsLost = nullptr, *labLostPercent = nullptr;
    QLabel *labPackets = nullptr, *labStart = nullptr, *labStop = nullptr, *labBytes = nullptr;
    QLabel *labTimeGate = nullptr, *labFormat = nullptr, *labBitrate = nullptr;
    TNMSAlarmLED *ledTSStatus = nullptr, *ledNIT = nullptr, *ledSDT = nullptr, *ledPAT = nullptr,
                 *ledPMT = nullptr, *ledCAT = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    QTreeView* vtDataRates = nullptr;
    QGroupBox* gbServices = nullptr;
    QTreeView* vtServices = nullptr;
    QTreeView* vtDetailInfo = nullptr; // the field view of the selected stream entry
    TPSISITableTreeForm* NITView = nullptr;
    TPSISITableTreeForm* SDTView = nullptr;
    TPSISITableTreeForm* PATView = nullptr;
    TPSISITableTreeForm* PMTView = nullptr;
    TPSISITableTreeForm* CATView = nullptr;
    QLabel* labDataRate = nullptr;
    TQProgressBar* ProgDataRate = nullptr;
    QGroupBox* gbLiveDataRate = nullptr;
    QLabel* imgDataRate = nullptr;
    QToolButton* sbPlay = nullptr;
    QComboBox *cbGraphMode = nullptr, *cbGraphStyle = nullptr;
    QComboBox* cbBackColor = nullptr; // the graph's background; item data the colour (0x00BBGGRR)
    TBalloonHint* BalloonHint1 = nullptr;
    QMenu* pmDataRates = nullptr; // "Alle PIDs wählen", "Keine PIDs wählen"
    QCheckBox *cbShowMaxLine = nullptr, *cbShowGrid = nullptr;
    QFrame* pnlTVMain = nullptr;

    // ---- Fields
    std::string SampleFolder;
    std::string SampleFileName;
    std::string DebugFileName;
    TTSSample Sample;
    int TSStatus = -1;
    std::unique_ptr<TTSDataRateGetter> RateGetter;
    std::unique_ptr<TRAG> Graph;
    int GraphPoints = 60;
    std::vector<std::pair<int16_t, int64_t>> GraphValues;
    int TableMask = InputPageCore::MaskAll;
    std::unique_ptr<InputPageCore::TTableSet> Tables = std::make_unique<InputPageCore::TTableSet>();
    // The analysed tables (read by the output-table generator).
    TNIT& NITTable() const { return Tables->NIT; }
    TSDT& SDTTable() const { return Tables->SDT; }
    TPAT& PATTable() const { return Tables->PAT; }
    TPMT& PMTTable() const { return Tables->PMT; }
    TCAT& CATTable() const { return Tables->CAT; }
    InputPageCore::TServiceTree Services;
    InputPageCore::TRateTree Rates;
    InputPageCore::TServiceSelector Selector;
    TTVForm* TVForm = nullptr;           // the TV window (owned), docked into pnlTVMain
    std::unique_ptr<TDockUtil> TVDock;   // docks the TV window into pnlTVMain
    bool DebugMode = false;
    // The settings' "Debug" switch, set by the program at start.
    static inline bool DebugSetting = false;

    // The open dialog of "Aus Debug-Datei" (tests replace it); "" means cancelled.
    static std::function<QString(QWidget* parent, const QString& folder, const QString& name)> OpenFileHook;
    // Stops the output's IP-TV streaming through the base-unit page; absent while there is none.
    static std::function<void()> StopIPTVStreaming;

    // ---- Operations
    void ClearSampleInfo();
    void ClearAnalysis();
    void btnResetClick();
    void ssTSSizeChange();
    void SampleProgress(int value);
    // "TS laden": capture (or replay) a sample and analyse it; type pages may add to it.
    virtual void btnGetSampleClick();
    bool CheckStreaming(bool fromFile);
    bool GetSample();
    int AnalyseTables();
    void BuildServiceTree();
    void BuildDataRateTree();
    void BuildTVServiceList();
    // The operator's tick on a service-tree node (false: refused).
    bool SetNodeChecked(InputPageCore::TServiceNode& node, bool checked);
    void MirrorRateCheck(uint16_t pid, bool ticked);
    void MoveRateTree(QWidget* sheet);
    void sbPlayClick();
    // The TV window: may always start; nothing to do after a stop; a closed floating window docks
    // back into its panel.
    bool TVBeforePlay() { return true; }
    void TVStopped() {}
    void DockTVForm(QWidget* client);
    // The focus left the page (for another control of the same window).
    void FrameExit();
    bool Measuring() const { return m_measuring; }
    void UpdateLiveRates(const TPIDRateList& rates);
    void ShowSelectedRate(int32_t outputRate, uint8_t packetMode, double rateSum) override;
    void BFPageControlChange() override;
    void UpdateStrings() override;
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
    void SetCaption(const QString& caption) override;
    // Datagrams per rate buffer for about one second of the analysed run (64..65,536).
    int LiveBufferCount() const;
    TServiceTreeModel* ServiceModel() const { return m_serviceModel; }
    TRateTreeModel* RateModel() const { return m_rateModel; }
    void RateHeaderClick(int column);
    void miCheckAllPIDsClick() { CheckAllPIDs(true); }
    void miUncheckAllPIDsClick() { CheckAllPIDs(false); }
    // The mouse over the graph (image coordinates): the hint of the PID whose colour is under it.
    void imgDataRateMouseMove(const QPoint& pos);
    int SortColumn() const { return m_sortColumn; }

    static int EstimateSampleSizeMB(const std::string& fileName)
    {
        return InputPageCore::EstimateSampleSizeMB(fileName);
    }
    QString ErrorText(const std::string& utf8) const { return QString::fromStdString(utf8); }

protected:
    // The page's block, read whole before anything is shown: the base and input parts, then a type
    // page's own fields (readOwn reads them into the caller's locals and checks them). Only when all of
    // it is there and sound are the parts applied (the input part, then applyOwn) and every changed mark
    // forgotten; otherwise false, the stream where it was and the page unchanged.
    bool LoadBlock(TStream* stream, const std::function<bool(TStream*)>& readOwn,
                   const std::function<void()>& applyOwn);
    bool ReadInputBlock(TStream* stream, std::string& sw, std::string& hw, InputPageCore::TInputPageBlock& block);
    void ApplyInputBlock(const std::string& sw, const std::string& hw, InputPageCore::TInputPageBlock& block);
    void RefreshGraph();
    void StopMeasurement();
    void ShowTables();
    void UpdateLoadDisplay();
    void ShowDetail(const QModelIndex& current);
    void SortRates();
    void CheckAllPIDs(bool checked);
    void PlaceLiveControls();

private:
    TServiceTreeModel* m_serviceModel = nullptr;
    TRateTreeModel* m_rateModel = nullptr;
    QWidget* m_lastPage = nullptr;
    TPSISITableTreeForm* m_tableViews[5] = {};
    TFieldTree m_detailTree;
    TFieldNodeModel* m_detailModel = nullptr;
    bool m_measuring = false;
    bool m_replaying = false;
    bool m_streamingStarted = false;
    int m_sortColumn = 0;
    int64_t m_lastHintColour = -1; // the graph colour the last hint was for (-1: none yet)
    bool m_sortAscending = true;
    int32_t m_analysedDatagrams = 0;
    int32_t m_analysedElapsed = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A page that reads the common registers only, for every type whose own page is not there yet.
class TGenericInputPropFrame : public TInputModPropFrame {
public:
    TGenericInputPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                           bool autoFloat, bool appWindow);
};
