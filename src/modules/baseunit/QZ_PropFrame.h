#pragma once
// The base unit's property page: output packet format, data rate and PCR correction, the switch
// matrix with the test output and the ASI loop, the ARP repetition time and the raw switch bytes on
// the debug tab. It reads and writes the device through the model: output settings by the model's own
// commands, versions, serial number, switch bytes and status by module command blocks of the base unit.
// It stands on the page ground of every module page (title strip, "Schließen", "Alle Parameter
// speichern", "Auslesen", "Speichern"); the ground's "Frontend" sheet is its "Allgemein" tab.
#include "ModPropBaseFrame.h"
#include "QZPageBlock.h"
#include "QZ_RemapTree.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class TSITable;
class QCheckBox;
class QGroupBox;
class QTreeView;
class QTreeWidget;
class TVTEditDelegate;
class TPIDRemapper;
class QPushButton;
class TBinHexEdit;
class TNMSAlarmLED;
class TNumEdit;
class TRadioGroup;
class TIPEditEx;
class TAlignMaskEdit;
class TMultiEPIDForm;
class TPIDEntryTestForm;
class TFilterTestForm;
class TTableEditFrame;

namespace QZPropTexts {
extern QString strsErrCPLD78;      // "Widerspruch: CPLD_7 steht auf ASI-Loop und CPLD_8 auf QAM!"
extern QString strsLoopNotAllowed; // "ASI-Loop kann nur gewählt werden, ..."
extern QString strsPIDErr;         // "Fehler in den PIDs! Programmierung der Filter nicht möglich!"
extern QString strsERRProgramming; // filters and tables failed
extern QString strsERRProgFilter;
extern QString strsERRProgTables;
extern QString strsNoEITSource;    // "EIT übernehmen" ticked without a source
extern QString strsNoTDTSource;
} // namespace QZPropTexts

// Selector bits 7..6 of a switch byte and the combo item of an input (both directions).
int SelectorToItem(uint8_t bits);   // 1 -> 1, 2 -> 2, 3 -> 0, 0 -> -1
uint8_t ItemToSelector(int item);   // 0 -> 3, 1 -> 1, 2 -> 2, other -> 0
// The lamp state of a status byte: 0 -> 7, 1 -> 6, 2 -> 1, other -> -1.
int LEDStateOfStatus(uint8_t status);
// The rate edit's value after leaving it: clamped to 8000..56000000, rounded (halves to even), then a
// multiple of 8 rounded down.
int32_t ClampOutputRate(double bitsPerSecond);
// Net rate shown beside the output rate: with 204-byte packets (or none chosen) rate x 188 / 204.
double NetOutputRate(double rate, int packetItem);

class TQZPropFrame : public TCommonModPropFrame {
public:
    enum TTab { tabGeneral, tabMatrix, tabRemap, tabCheck, tabTables, tabProgramming, tabIPTV, tabDebug };

    TQZPropFrame(TQZRemux* remux, const std::string& moduleType, bool autoFloat, bool debugMode = false);
    ~TQZPropFrame() override;

    // ---- The page ground's operations
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
    bool ReadFromDevice() override;
    bool WriteToDevice() override;
    void SetOriginalSize() override;
    void SetModuleType(const std::string& variant) override;
    const std::string& ModuleType() const { return TCommonModPropFrame::ModuleType; }
    using TCommonModPropFrame::ShowStatus;

    // The matrix bytes shown on the debug tab and the combos (after every read of the matrix).
    void ShowMuxControl();
    void ShowSwitches();
    // The reply of register 34: its first 9 bytes become the model's matrix; a shorter reply changes
    // nothing and is false (no reply data at all: nothing to show, true).
    bool ApplyMatrixReply(const std::string& data);
    // The operator chose an ASI-loop item (refused without an ASI module in slot 6).
    void cbASILoopClick();
    void cbASILoopEnter();
    void neNCOFreqExit();
    void UpdateNetRate();
    // Which of the buttons "Auslesen"/"Speichern" are visible for the current tab.
    void BFPageControlChange() override;

    // ---- Remap tree and PID check
    // Follows the model's remapper (again after a configuration load replaced it).
    void AttachRemapper();
    void DetachRemapper();
    TRemapTreeModel* TreeModel() const { return m_treeModel; }
    void SetShowFilteredServicesFlag(bool value);
    void SetShowFilteredPIDsFlag(bool value);
    // Refills the error list; the number of conflicts.
    int CheckPIDs();
    // CheckPIDs, and an error box when there are conflicts.
    int CheckPIDsWithMessage();
    void UpdateTSCounters(int32_t slot, int32_t channel);
    // The table generator's service list (set before the generator exists: nothing is kept).
    TServiceListHooks ServiceHooks;
    // The output-table generator on "PSI Tabellen" (owned by its tab).
    TTableEditFrame* TableEdit() const { return m_tableEdit; }
    // The output modulator's channel, modulation code, frequency (MHz) and symbol rate (Msymbol/s),
    // handed on unchanged to the generator's cable delivery entry of that channel.
    void SetCableDeliveryData(int ownerIndex, uint8_t modulation, double frequency, double symbolRate);

    // ---- IP-TV streaming
    // Starts streaming when the device does not stream, stops it otherwise; then shows what the device
    // reports. The input pages call it to stop a stream before a capture.
    void btnStreamingClick();
    void ShowStreamingDestination();
    void ShowStreamingButton(bool streaming);
    // Reads the page's own texts of the current language (at creation and at every language change).
    void UpdateStrings() override;
    // The device's destination, shown when the query succeeds (the end of every read from the device).
    void RefreshStreaming();
    void rgAdressingModeClick();
    // Change handler of the destination and the two gateway address edits.
    void ieIPAddrChange();

    // ---- Configuration block
    // A configuration load's tiles read their blocks before the model takes over what the load brings:
    // the steps that show the model's state (streaming destination, tree order, counters, PID check,
    // matrix, changed marks) then wait for this call, made by the tile once the model has its new state.
    void FinishPendingLoad();

    // ---- Debug views (made with the page, shown non-modally from the debug tab)
    void btnEntriesClick();
    void btnFiltersClick();
    void btnMultiEPIDClick();
    TPIDEntryTestForm* EntryView() const { return m_entryView.get(); }
    TFilterTestForm* FilterView() const { return m_filterView.get(); }
    TMultiEPIDForm* MultiEPIDView() const { return m_multiEPIDView.get(); }

    std::function<void(bool streaming, bool iptvFormat)> OnStreamingStateChanged;
    bool ShowFilteredServices = false;
    bool ShowFilteredPIDs = false;
    int LastASILoopIndex = -1;
    QString LastStatus; // the last status text shown

    // Controls (the version labels, the tabs and the buttons are the ground's)
    QLabel* labSerNr = nullptr;
    TNMSAlarmLED* ledTSOverflow = nullptr;
    TRadioGroup* rgNCO = nullptr;
    QWidget* gbDataRate = nullptr;
    TNumEdit* neNCOFreq = nullptr;
    TNumEdit* neNettoDR = nullptr;
    TRadioGroup* rgPCRCorrection = nullptr;
    TRadioGroup* rgTestOut = nullptr;
    std::array<QComboBox*, 8> cbMPX{}; // cbMPX1_1..cbMPX1_4, cbMPX2_1..cbMPX2_4
    std::array<QLabel*, 8> labMPX{};
    QComboBox* cbASILoop = nullptr;
    QComboBox* cbARPRepTime = nullptr;
    // IP-TV tab
    TRadioGroup* rgAdressingMode = nullptr;
    TNumEdit* nePort = nullptr;
    TIPEditEx* ieIPAddr = nullptr;
    TAlignMaskEdit* meMACAddr = nullptr;
    TRadioGroup* rgPacketFormat = nullptr;
    TIPEditEx* ieGatewayIPAddr = nullptr;
    TIPEditEx* ieGatewayMask = nullptr;
    QCheckBox* cbAlwaysSendTS = nullptr;
    QPushButton* btnStreaming = nullptr;
    QLabel* labPort = nullptr;
    QLabel* labIPAddr = nullptr;
    QLabel* labMACAddr = nullptr;
    QLabel* labGatewayIPAddr = nullptr;
    QLabel* labGatewayMask = nullptr;
    // Debug tab
    QPushButton* btnEntries = nullptr;
    QPushButton* btnFilters = nullptr;
    QPushButton* btnMultiEPID = nullptr;
    TRadioGroup* rgMuxCtrl = nullptr;
    QCheckBox* cbTestCW = nullptr;
    std::array<TBinHexEdit*, 8> bheCPLD{};
    QTreeView* vtRemappedPIDs = nullptr;
    QTreeWidget* vtPIDCheckErrors = nullptr;
    QLabel* labPIDErrors = nullptr;
    std::array<QGroupBox*, 8> gbTS{};
    std::array<QLabel*, 8> labPassed{}, labRemapped{}, labFiltered{}, labGesamt{};

    // ---- Programmierung: PID filters and the PSI/SI carousel (QZ_PropFrameProg.cpp)
    void btnPrgTablesClick();
    bool ProgramFilters();
    bool ProgramTables();
    static bool HasSection(const TSITable* table, int subTable, int section);
    void ShowProgress(int32_t position, int32_t maximum);
    void rgProgOptionsClick();
    void cbIncludeEITClick();
    void cbIncludeTDTTOTClick();
    TNumEdit* nePATTime = nullptr;
    TNumEdit* nePATRate = nullptr;
    TNumEdit* nePMTRate = nullptr;
    TNumEdit* neSDTRate = nullptr;
    TNumEdit* neNITRate = nullptr;
    TNumEdit* neCATRate = nullptr;
    TRadioGroup* rgProgOptions = nullptr;
    QCheckBox* cbNIT = nullptr;
    QCheckBox* cbSDT = nullptr;
    QCheckBox* cbPAT = nullptr;
    QCheckBox* cbPMT = nullptr;
    QCheckBox* cbCAT = nullptr;
    QCheckBox* cbClockSignal = nullptr;
    QCheckBox* cbNullPackets = nullptr;
    QCheckBox* cbIncludeEIT = nullptr;
    QComboBox* cbEITModule = nullptr;
    QCheckBox* cbIncludeTDTTOT = nullptr;
    QComboBox* cbTDTTOTModule = nullptr;
    QPushButton* btnPrgTables = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The values as last read from or written to the device: a control differs -> changed.
    struct TMarks {
        int Packet = -1, Pcr = -1, Arp = -1, MuxCtrl = -1, TestOut = -1, Loop = -1;
        double Rate = -1;
        bool TestCW = false;
        std::array<int, 8> Inputs{-1, -1, -1, -1, -1, -1, -1, -1};
    };
    void BuildControls();
    void ResetMarks();
    // The page's status texts go to the status line without the caption; the last one is kept.
    void ShowStatus(const QString& text);
    void RefreshASILoopModule();
    int SlotSixIsASI() const;

    void ApplyHiddenRows();
    void BuildIPTVControls(QWidget* tab);
    void CollectBlock(TQZPageBlock& block);
    bool FitsControls(const TQZPageBlock& block) const;
    bool ApplyBlock(TQZPageBlock& block);
    void BuildDebugViews(QWidget* tab);
    void BuildProgrammingTab(QWidget* tab);
    // The chosen source of a list (slot index and channel kept with its item); false without one.
    static bool ChosenSource(const QComboBox* list, int& slotIndex, int& channel);
    void FillSourceList(QComboBox* list, bool ticked);
    std::string m_progDetail; // why the last filter or table step failed before touching the device

    TQZRemux* m_remux;
    TTableEditFrame* m_tableEdit = nullptr;
    TPIDRemapper* m_remapper = nullptr;
    TRemapTreeModel* m_treeModel = nullptr;
    TVTEditDelegate* m_delegate = nullptr;
    bool m_debugMode;
    TMarks m_marks;
    bool m_streamingShown = false; // the state the streaming button shows
    TQZPageBlock m_block;      // the last block read or written
    bool m_loadPending = false; // a block was read; the model-dependent steps are still to come
    int m_showingDestination = 0; // > 0: the device's destination is being shown
    int m_addressing = 0;         // > 0: the addressing mode fills the address fields
    std::unique_ptr<TPIDEntryTestForm> m_entryView;
    std::unique_ptr<TFilterTestForm> m_filterView;
    std::unique_ptr<TMultiEPIDForm> m_multiEPIDView;
};
