#pragma once
// The page of a common-interface slot: the CAM's name and the slot's input lamp, the services the CAM
// offers with up to 12 of them ticked for descrambling (each tick is written at once), the decoding
// status of the ticked services, the CA system ids of the CAM, and on "Erweiterte Optionen" the list of
// 48 PIDs that limits what is descrambled. The tile TCIFrame shows the CAM name and the lamp.
#include "CIPageCore.h"
#include "ModPropBaseFrame.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TNMSAlarmLED;
class TNMSRadioGroup;
class TVTEditDelegate;

// Texts of the page (German defaults until a page loads them).
namespace CIPropTexts {
extern QString strsInvalidPID, strsErrSeconds, strsTooManyServices, strsPIDListIncomplete;
} // namespace CIPropTexts

class TCIPropFrame : public TCommonModPropFrame {
public:
    using TServiceInfo = CIPageCore::TServiceInfo;

    TCIPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                 bool autoFloat, bool appWindow);

    // "Frontend"
    QGroupBox* gbInput = nullptr;
    TNMSAlarmLED* ledTSStatus = nullptr;
    QGroupBox* gbCAM = nullptr;
    QLabel* labCAMName = nullptr;
    QGroupBox* gbReset = nullptr;
    QPushButton* btnReset = nullptr;
    QTreeWidget* vtServices = nullptr;
    QTreeWidget* vtStatus = nullptr;
    QPushButton* btnRefreshCounters = nullptr;
    QTreeWidget* vtCASysIDs = nullptr;
    // "Erweiterte Optionen"
    QWidget* tsExtended = nullptr;
    TNMSRadioGroup* rgFiltering = nullptr;
    QTreeWidget* vtPIDFilter = nullptr;

    // The CAM's list as the last ReadCAMServices found it.
    std::vector<TServiceInfo> CAMServices;
    std::function<void(const std::string& name)> OnCAMName;

    bool ReadFromDevice() override;
    bool WriteToDevice() override { return WritePIDFilter(); }
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;

    bool ReadCAMServices();
    bool ReadSelectedServices();
    // Selects the first service of the list with this id; its index, or -1.
    int MarkSelected(uint16_t serviceId);
    void FillServiceTree();
    bool WriteSelectedServices();
    bool ReadDecodeStatus();
    bool ReadCASystemIDs();
    bool ReadPIDFilter();
    // The PID filter, each PID at its entry number; refused with a message while the list misses
    // entries.
    bool WritePIDFilter();

    // Ticking or unticking a service box (the operator's click goes here): a 13th tick is refused with
    // the information box; a change is written and the status read. False when refused.
    bool SetServiceTicked(int row, bool ticked);
    // The text typed into a PID cell (columns 1 and 3); false when it was refused.
    bool vtPIDFilterNewText(int row, int column, const QString& text);
    void btnResetClick();
    void rgFilteringClick();
    void BFPageControlChange() override;
    void UpdateStrings() override;

    // What the trees hold.
    const std::vector<TServiceInfo>& ServiceNodes() const { return m_services; }
    const std::vector<CIPageCore::TStatusRow>& StatusRows() const { return m_status; }
    const std::vector<CIPageCore::TCARow>& CARows() const { return m_ca; }
    const std::vector<CIPageCore::TPIDRow>& PIDRows() const { return m_pids; }
    std::string CAMName() const;

private:
    void ShowInputLamp(int state);
    void ShowServiceTree();
    void ShowStatusTree();
    void ShowCATree();
    void ShowPIDTree();
    void SetFiltering(int item);
    // The ids the status pairs belong to: those last read from or written to 0x1600, else the ticked
    // services in tree order.
    CIPageCore::TIdList StatusIds() const;
    void AfterCAMName(const std::string& name);

    std::vector<TServiceInfo> m_services;
    std::vector<CIPageCore::TStatusRow> m_status;
    std::vector<CIPageCore::TCARow> m_ca;
    std::vector<CIPageCore::TPIDRow> m_pids;
    std::optional<CIPageCore::TIdList> m_deviceIds;
    std::string m_camName;
    bool m_filling = false;
    bool m_settingFilter = false;
    TVTEditDelegate* m_pidDelegate = nullptr;

    friend class TCIServiceItem;
};
