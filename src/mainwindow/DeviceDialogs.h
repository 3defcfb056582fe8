#pragma once
// The device and program dialogs of the main window's action list: settings, network scan, address
// change and assignment by MAC address, model and serial number, reset, and the conversion of a
// recorded sample into a transport-stream file. Each is modal, created per action and released after
// its run; TMainDialogs is the main window's dialog interface over them.
#include "IcmpEcho.h"
#include "MainFrm.h"
#include "NAVO_Network.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAdvStatusBar;
class TBinHexEdit;
class TButtonEdit;
class TIPEditEx;
class TlcLangCombo;
class TNumEdit;
class TQtLang;
class TRadioGroup;

// A message text with one "%s" argument.
QString DlgFormat(const QString& format, const std::string& arg);

// Common ground: a fixed tool-window border, the language component with the dialog's message texts.
class TDeviceDialog : public QDialog {
public:
    struct TMessage {
        const char* Key;
        const char* German; // UTF-8
    };
    TDeviceDialog(QWidget* parent, const char* name, const QString& caption);
    ~TDeviceDialog() override;
    TQtLang& Lang() { return *m_lang; }
    QString Text(const char* key);

protected:
    // Creates the language component with the messages and links it to the shared dispatcher.
    void InitLang(const std::vector<TMessage>& messages);
    virtual void UpdateStrings() {}

private:
    std::unique_ptr<TQtLang> m_lang;
};

// ---- Settings ("Einstellungen")
class TSettingsForm : public TDeviceDialog {
public:
    explicit TSettingsForm(QWidget* parent = nullptr);
    TSettings* Settings = nullptr; // the main window's record, not owned
    bool Modified = false;

    QTabWidget* PageControl1;
    QWidget *tsCommunication, *tsRemap, *tsCommon;
    TIPEditEx* ieIPAddress;
    TNumEdit* nePort;
    QCheckBox *cbAutoConnect, *cbShowFilteredServices, *cbShowFilteredPIDs, *cbAutoRemap, *cbAskForSaving, *cbTaskBarBtns;
    QLabel* labStartPID;
    TBinHexEdit* bheStartPID;
    TlcLangCombo* lcLangCombo1;
    QPushButton *btnOK, *btnCancel, *btnApply;

    void FormShow();
    void SetModified(bool value);
    void ControlOnChange(QObject* sender);
    void cbAutoRemapClick();
    // False when a value was refused (nothing written).
    bool btnApplyClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    void UpdateStrings() override;

private:
    bool m_filling = false;
};

// The start PIDs the automatic remapping can use: above the PSI/SI PIDs, below the null packet.
constexpr int kMinStartPID = 0x0020;
constexpr int kMaxStartPID = 0x1FFE;

// ---- Network scan ("Netzwerk durchsuchen")
class TScanNetForm : public TDeviceDialog {
public:
    TScanNetForm(QWidget* parent, TQZRemux* remux);
    ~TScanNetForm() override;
    TQZRemux* Remux;
    std::vector<std::string> FoundList; // "n=address"
    std::string SelectedIP;

    QLabel* labEsc;
    QPushButton *btnScan, *btnUpdate;
    TRadioGroup* rgScanOption;
    TIPEditEx *ieIPAddr, *ieNetwork, *ieBroadcast, *ieNetMask, *ieHostFrom, *ieHostTo;
    TNumEdit* neHosts;
    QWidget *NetMaskPanel, *IPRangePanel;
    QTreeWidget* vtFoundRemux;
    TAdvStatusBar* AdvStatusBar1;
    QProgressBar* ProgressBar1;
    QLabel* StatusPanel1;

    // The own address (replaceable for tests: "" = GetLocalIP of this computer).
    std::function<std::string()> LocalIP;
    // The mask of the own address (replaceable for tests).
    std::function<std::string(const std::string& ip)> SubnetMaskOf;
    int ProbeTimeoutMs = 25;

    void FillNetwork(const std::string& mask);
    int64_t CountRangeHosts(const std::string& from, const std::string& to) const;
    void rgScanOptionClick();
    void btnUpdateClick();
    void btnScanClick();
    void ScanBroadcast();
    void AddFoundDevice(const std::string& address, const std::string& mac);
    void vtFoundRemuxFocusChanged(QTreeWidgetItem* item);
    bool Scanning() const { return m_scanning; }
    void CancelScan() { m_cancel = true; }
    // Probes sent by the last scan.
    int Probes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void UpdateStrings() override;

private:
    void SetStatus(const QString& text);
    void Grey(QWidget* panel, bool grey);
    TIPNetworkCalc m_calc;
    bool m_scanning = false;
    bool m_cancel = false;
    bool m_closeAfterScan = false;
    QString m_strsCheckingIP, m_strsCanceled, m_strsUseSelectedRemux;
};

// ---- Address change ("IP Adresse ändern")
class TIPChangeForm : public TDeviceDialog {
public:
    explicit TIPChangeForm(QWidget* parent = nullptr);
    TIPEditEx *ieActIP, *ieNewIP;
    QPushButton *btnAbbruch, *btnAendern;
    QStatusBar* StatusBar1;
    TIcmpEchoClient IdIcmpClient1;
    int ReplyTimeoutMs = 1000;
    // The local networks whose network and broadcast addresses are refused (replaceable for tests).
    std::function<std::vector<TIPNetworkCalc>()> LocalNetworks;

    TAddressState IsAddressFree(const std::string& address, std::string* error = nullptr);
    void btnAendernClick();

protected:
    void UpdateStrings() override;

private:
    QString m_strsCheckingIP, m_strsOK, m_strsError, m_strsIPAlreadyAssigned;
};

// ---- Address assignment by MAC address ("IP Adresse zuweisen")
class TIPAssignForm : public TDeviceDialog {
public:
    TIPAssignForm(QWidget* parent, TQZRemux* remux);
    TQZRemux* Remux;
    TIpMaskPairArr Adapters;
    QLineEdit* meMACAddr;
    TIPEditEx* ieIPAddr;
    QPushButton* btnAssign;
    QStatusBar* StatusBar1;
    TIcmpEchoClient IdIcmpClient1;
    int ReplyTimeoutMs = 100;
    int PauseMs = 1000;

    int FindInterface(const std::string& address) const;
    TAddressState IsAddressFree(const std::string& address, std::string* error = nullptr);
    void btnAssignClick();
    QString StatusText() const;

protected:
    void UpdateStrings() override;

private:
    std::vector<TIPNetworkCalc> Networks() const;
    void SetStatus(const QString& text);
    QString m_strsCheckingIP, m_strsOK, m_strsError, m_strsIPAlreadyAssigned, m_strsIPNotInNetwork, m_strsErrAddArp,
        m_strsErrDeleteArp, m_strsAssignIPOK, m_strsErrAssignIP;
};

// ---- Model and serial number ("System ändern")
class TSysForm : public TDeviceDialog {
public:
    explicit TSysForm(QWidget* parent = nullptr);
    TQZRemux* Remux = nullptr;
    TNumEdit *neType, *neSerNr;
    QLineEdit *aeTyp, *aeSerNr;
    QPushButton *btnChangeType, *btnChangeSerNr, *btnClose;
    void btnChangeTypeClick();
    void btnChangeSerNrClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// ---- Reset ("Reset Remux")
class TResetForm : public TDeviceDialog {
public:
    explicit TResetForm(QWidget* parent = nullptr);
    std::function<bool(bool wait, const TRemuxProgressEvent& progress)> OnReset;
    QLabel *labQuestion, *labWait;
    QProgressBar* ProgressBar1;
    QPushButton *btnCancel, *btnReset;
    int FinalDelayMs = 500;
    void ShowProgress(int position, int max);
    void btnResetClick();
    bool Resetting() const { return m_resetting; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    bool m_resetting = false;
};

// ---- Sample conversion ("Transport Stream Sample konvertieren")
class TTSConvertForm : public TDeviceDialog {
public:
    explicit TTSConvertForm(QWidget* parent = nullptr, const std::string& programFolder = std::string());
    TButtonEdit *btnedtSource, *btnedtDest;
    QPushButton* btnConvert;
    std::string SourceName, TargetName;
    // Where the file dialogs start ("Streams" in the program's folder).
    QString StreamsFolder;
    void btnedtSourceBtnClick();
    void btnedtDestBtnClick();
    void btnedtDestChange();
    void btnConvertClick();

protected:
    void UpdateStrings() override;

private:
    bool m_targetChosenByDialog = false;
    QString m_strsErrorConvert;
};

// The main window's dialog interface over the six dialogs.
class TMainDialogs : public IMainDialogs {
public:
    // Called with each dialog after it is built and before it runs (tests drive them from here).
    std::function<void(QDialog*)> OnDialogCreated;
    bool HasScanNetwork() const override { return true; }
    TModalResult ScanNetwork(TQZRemux& model, std::vector<std::string>& found, std::string& selectedIP) override;
    bool HasAssignIP() const override { return true; }
    TModalResult AssignIP(TQZRemux& model) override;
    bool HasChangeIP() const override { return true; }
    TModalResult ChangeIP(std::string& actIP, std::string& newIP) override;
    bool HasReset() const override { return true; }
    TModalResult Reset(TQZRemux& model) override;
    bool HasConvertTS() const override { return true; }
    TModalResult ConvertTS() override;
    bool HasSettings() const override { return true; }
    TModalResult Settings(TSettings& settings) override;
    bool HasChangeSys() const override { return true; }
    TModalResult ChangeSys(TQZRemux& model, const QString& modelText, const QString& serialText) override;

private:
    TModalResult Run(QDialog& dlg);
};
