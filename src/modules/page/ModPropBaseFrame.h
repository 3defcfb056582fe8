#pragma once
// The property page base: the window in which the operator reads and writes the registers of one module
// channel. It owns the channel's module command block, knows the channel's place on the device, shows
// the module's versions, carries "Auslesen", "Speichern" and "Alle Parameter speichern", reports every
// success or failure through ShowStatus and reads and writes the page's block of the configuration file.
#include "ModBaseFrame.h"
#include "ModPageCore.h"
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
class INMSParamControl;
class TNMSAlarmLED;

// The eleven message texts of the page base (German defaults until a page loads them).
namespace ModPropTexts {
extern QString strsConfirmReset, strsConfirmFactoryReset, strsNoInputSignal, strsLayerStatusGenError,
    strsLayerStatusError, strsLayerStatusTimeout, strsCmdsNotAllProcessed, strsConfirmChanges,
    strsSelectNotAllowed, strsNoTSAnalysed, strsSlot;
} // namespace ModPropTexts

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
    // The serial number of the pages that show it (AddSerialGroup); nullptr elsewhere.
    QLabel* labSerNr = nullptr;

    std::function<void()> OnClose;
    std::function<void(int state, int channel)> OnFrontendStatus;
    std::function<void(int state, int channel)> OnTSStatus;

    // The page's message box (the translated message dialog, see SetMessageDialogHook); the modal result
    // of what the operator did.
    TModalResult ShowMessage(const QString& msg, TMsgDlgType kind, TMsgDlgButtons buttons);

    virtual void SetModuleType(const std::string& value) { ModuleType = value; }
    // The common registers (0x000, 0x001, 0x004, 0x010) and the page's own; true on success.
    bool ReadFromDevice() override;
    // What the device model and "Auslesen" run: ReadFromDevice, and on success every parameter control
    // of the page forgets its changed mark.
    bool BFbtnLoadClick() override;
    virtual bool WriteToDevice() { return true; }
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
    void ShowSelectedRate(int32_t, uint8_t, double) override {}
    int Execute(bool show, bool modal, bool floatIt, QWidget* parent) override;
    void SetCaption(const QString& caption) override;
    void SetTitle(const QString& title) override;
    void SetOriginalSize() override;

    void ShowStatus(const QString& msg, bool withCaption);
    // The group "Seriennummer" with labSerNr, for the pages that show the serial number.
    QGroupBox* AddSerialGroup(QWidget* parent);
    static std::string FormatSerialNumber(const std::string& answer);

    // How the command road judges the answers' lengths.
    enum class TAnswerLengths {
        Register, // an answer shorter than its register fails the transaction as not processed
        ByPage,   // only a missing reply or an unexecuted entry fails; the page takes each answer only
                  // at its register's length
    };
    // The command road: Clear, the commands, BuildPacket, ExecuteModuleBlock, ParseReply, with the
    // failure messages ("Timeout!", "Ein oder mehrere Befehle wurden NICHT verarbeitet!"). Nothing to
    // send: false without a message.
    bool RunCommands(const ModPageCore::TCommandList& commands,
                     TAnswerLengths lengths = TAnswerLengths::Register);
    // The register code on this channel (bits 14-15 carry the channel on dual modules).
    uint16_t Code(uint16_t reg) const;

    // "Speichern": WriteToDevice, and on success the changed marks are forgotten.
    bool BFbtnSaveClick();
    void BFbtnCloseClick();
    virtual void BFPageControlChange();
    virtual void UpdateStrings();

protected:
    QString TextOf(const char* key, const QString& german);
    // The page's own registers after the common four (read) and what to do with their answers.
    virtual void AddReadCommands(std::vector<std::pair<uint16_t, std::string>>&) {}
    virtual void TakeReadAnswers(int /*firstIndex*/) {}
    // The answers every read begins with: software and hardware version texts and the serial number
    // (answers 0, 1 and 2), shown in labSWVer, labHWVer and labSerNr.
    void TakeVersionsAndSerial();
    // The version texts alone (answers 0 and 1), for the pages that read no serial number.
    void TakeVersions();
    // The status byte of a 0x010 answer into ModuleStatus (an empty answer keeps the previous status).
    void TakeStatus(const std::string& answer);
    // Fires OnFrontendStatus with the lamp state and the channel.
    void ReportFrontend(int state);
    // The page's front-end lamp shows the state, and OnFrontendStatus reports it.
    void ShowFrontendLamp(TNMSAlarmLED* lamp, int state);
    // True when a write sends the control's value: "Alle Parameter speichern" is on or the control changed.
    bool ToWrite(const INMSParamControl* control) const;
    // The answers of the last transaction, in the order of its commands.
    std::vector<std::string> ReplyAnswers() const;
    // A serial number text (a loaded one) into SerialText and labSerNr.
    void ShowSerial(const std::string& serial);
    bool IsDualModule() const;
    // The base block (the two version texts), read whole before anything is applied.
    static bool ReadVersionTexts(TStream* stream, std::string& sw, std::string& hw);
    void ApplyVersionTexts(const std::string& sw, const std::string& hw);
    // Texts loaded from a stream replace the version labels.
    QString m_title;
};
