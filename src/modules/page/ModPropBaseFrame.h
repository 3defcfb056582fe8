#pragma once
// The property page base: the window in which the operator reads and writes the registers of one module
// channel. It owns the channel's module command block, knows the channel's place on the device, shows
// the module's versions, carries "Auslesen", "Speichern" and "Alle Parameter speichern", reports every
// success or failure through ShowStatus and reads and writes the page's block of the configuration file.
#include "ModBaseFrame.h"
#include "ModuleCmds.h"
#include "lcComp.h"

#include <QLabel>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QWidget;

// The eleven message texts of the page base (German defaults until a page loads them).
namespace ModPropTexts {
extern QString strsConfirmReset, strsConfirmFactoryReset, strsNoInputSignal, strsLayerStatusGenError,
    strsLayerStatusError, strsLayerStatusTimeout, strsCmdsNotAllProcessed, strsConfirmChanges,
    strsSelectNotAllowed, strsNoTSAnalysed, strsSlot;
} // namespace ModPropTexts

// Code-rate texts of the tuner pages, indexed by the module's answer; "" past the end.
extern const std::vector<std::string> FECTextsDVBS;
extern const std::vector<std::string> FECTextsDualDVBS;
extern const std::vector<std::string> FECTextsDVBT;
std::string FECText(const std::vector<std::string>& table, int index);

class TCommonModPropFrame : public TCommonFrame, public IModPropPage {
public:
    TCommonModPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                        bool autoFloat, bool appWindow, const char* className = "TCommonModPropFrame");
    ~TCommonModPropFrame() override;

    // Components
    QWidget* BFpnlTop = nullptr;
    QLabel* BFstTypLabel = nullptr;
    QWidget* BFpnlClient = nullptr;
    QTabWidget* BFPageControl = nullptr;
    QWidget* tsFrontend = nullptr;
    QGroupBox* gbSWHWVer = nullptr;
    QLabel* labSWVer = nullptr;
    QLabel* labHWVer = nullptr;
    QWidget* BFpnlBottom = nullptr;
    QPushButton* BFbtnClose = nullptr;
    QCheckBox* cbSaveAll = nullptr;
    QPushButton* BFbtnLoad = nullptr;
    QPushButton* BFbtnSave = nullptr;

    std::string ModuleType;
    int Kind = 1;
    int SlotIndex = 0;
    int Channel = 1;
    uint8_t TargetAddress = 0;
    TQZRemux* Remux = nullptr;
    std::unique_ptr<TI2CCommandBlock> CmdBlock;
    int32_t ModuleStatus = -1;
    bool SaveAll = false;
    std::string SerialText; // last serial number read

    std::function<void()> OnClose;
    std::function<void(int state, int channel)> OnFrontendStatus;
    std::function<void(int state, int channel)> OnTSStatus;

    // Message boxes of every page go through this hook (tests record them); result the button pressed.
    static std::function<int(const QString& msg, TMsgDlgType kind, TMsgDlgButtons buttons)> MessageHook;
    int ShowMessage(const QString& msg, TMsgDlgType kind, TMsgDlgButtons buttons);

    virtual void SetModuleType(const std::string& value) { ModuleType = value; }
    // The common registers (0x000, 0x001, 0x004, 0x010) and the page's own; true on success.
    bool ReadFromDevice() override;
    virtual bool WriteToDevice() { return true; }
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
    void ShowSelectedRate(int32_t, uint8_t, double) override {}
    int Execute(bool show, bool modal, bool floatIt, QWidget* parent) override;
    void SetCaption(const QString& caption) override;
    void SetTitle(const QString& title) override;
    void SetOriginalSize() override;

    void ShowStatus(const QString& msg, bool withCaption);
    static std::string FormatSerialNumber(const std::string& answer);

    // The command road: Clear, the commands, BuildPacket, ExecuteModuleBlock, ParseReply, with the
    // failure messages. A reply shorter than its register's length fails as not processed.
    bool RunCommands(const std::vector<std::pair<uint16_t, std::string>>& commands);
    // The register code on this channel (bits 14-15 carry the channel on dual modules).
    uint16_t Code(uint16_t reg) const;

    void BFbtnLoadClick();
    void BFbtnSaveClick();
    void BFbtnCloseClick();
    virtual void BFPageControlChange();
    virtual void UpdateStrings();

protected:
    QString TextOf(const char* key, const QString& german);
    // The page's own registers after the common four (read) and what to do with their answers.
    virtual void AddReadCommands(std::vector<std::pair<uint16_t, std::string>>&) {}
    virtual void TakeReadAnswers(int /*firstIndex*/) {}
    bool IsDualModule() const;
    // The base block (the two version texts), read whole before anything is applied.
    static bool ReadVersionTexts(TStream* stream, std::string& sw, std::string& hw);
    void ApplyVersionTexts(const std::string& sw, const std::string& hw);
    // Texts loaded from a stream replace the version labels.
    QString m_title;
};
