#pragma once
// The main window: the device as a picture - one panel per slot into which the model's tiles dock, the
// base unit's tile below them and the routing arrows between them - with a status bar (online state,
// address, configuration file, last status text), the settings record, the recent-device list and the
// configuration file actions. Every device command goes through the device model it owns.
#include "Remux.h"
#include "lcComp.h"

#include <QFrame>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TArrow;
class TArrowTestForm;
class TDeviceViewFactory;
class TQtLang;
class TStatusBarPro;

// The program settings of the main window (one record; the settings dialog edits it in place).
struct TSettings {
    std::string Host;
    uint16_t Port = 0;
    bool AutoConnect = false;
    bool ShowFilteredServices = false;
    bool ShowFilteredPIDs = false;
    bool AutoRemap = true;
    int32_t StartPID = 5000;
    bool AskForSaving = true;
    bool TaskBarBtns = true;
};

// "SETTINGS"/"Debug", read once when the main window is created.
extern bool DebugMode;

// The device dialogs that the main window opens. Until a dialog exists its action stays disabled.
class IMainDialogs {
public:
    virtual ~IMainDialogs() = default;
    virtual bool HasScanNetwork() const = 0;
    // Modal; found: lines "n=address"; selectedIP: the device to connect to, or "".
    virtual TModalResult ScanNetwork(TQZRemux& model, std::vector<std::string>& found, std::string& selectedIP) = 0;
    virtual bool HasAssignIP() const = 0;
    virtual TModalResult AssignIP(TQZRemux& model) = 0;
    virtual bool HasChangeIP() const = 0;
    // Modal; actIP: the present address (editable), newIP: the new one. mrOk when confirmed.
    virtual TModalResult ChangeIP(std::string& actIP, std::string& newIP) = 0;
    virtual bool HasReset() const = 0;
    virtual TModalResult Reset(TQZRemux& model) = 0;
    virtual bool HasConvertTS() const = 0;
    virtual TModalResult ConvertTS() = 0;
    virtual bool HasSettings() const = 0;
    // Modal; edits settings in place. mrCancel when cancelled.
    virtual TModalResult Settings(TSettings& settings) = 0;
    virtual bool HasChangeSys() const = 0;
    virtual TModalResult ChangeSys(TQZRemux& model, const QString& modelText, const QString& serialText) = 0;
};

// A slot panel: bevelled and captioned while empty, flat while a tile is docked in it.
class TSlotPanel : public QFrame {
public:
    TSlotPanel(QWidget* parent, const QString& name, const QString& caption);
    QString Caption;
    void SetEmptyLook(bool empty);
    bool EmptyLook() const { return m_empty; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_empty = true;
};

class TMainForm : public QMainWindow {
public:
    // settingsFile "" = the program's settings file; views nullptr = the program's tile factory.
    explicit TMainForm(const std::string& settingsFile = std::string(), TDeviceViewFactory* views = nullptr,
                       std::shared_ptr<IMainDialogs> dialogs = nullptr);
    ~TMainForm() override;

    TSettings Settings;
    std::unique_ptr<TQZRemux> Remux;
    std::string ConfigFileName;
    bool FirstActivation = true;
    std::vector<std::string> RecentDevices; // "key=address"
    std::vector<QAction*> DeviceActions;
    QMenu* ConnectItemMenu = nullptr;
    QMenu* ConnectItemTool = nullptr;
    // Folder of configuration files ("Data" beside the program, or the per-user data folder).
    std::string DataFolder;
    // The program's folder, to which configuration file names are shown relative.
    std::string ProgramFolder;

    // The device of the command line: connected to after the first activation.
    void SetStartDevice(const std::string& host, int port);
    // Called when the window has closed (the program ends).
    std::function<void()> OnClosed;

    // ---- Components
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsConfig = nullptr;
    QWidget* ClientPanel = nullptr;
    QPushButton* btnArrowTest = nullptr;
    TStatusBarPro* MainStatusBar = nullptr;
    QAction *aLoad, *aSave, *aConnect, *aConnectList, *aExit, *aScanNetwork, *aChangeIP, *aAssignIP, *aReset,
        *aConvertTS, *aSettings, *aChangeSys, *aInfo;
    TArrow* Arrow(const std::string& name) const;
    const std::vector<TArrow*>& Arrows() const { return m_arrows; }
    TSlotPanel* Panel(const QString& name) const;
    QWidget* FindControl(const QString& name) const;
    TQtLang& Lang() { return *m_lang; }

    // ---- Operations
    void ApplySettings(TSettings settings);
    void LoadSettings();
    void SaveSettings();
    void ShowStatusText(const QString& text);
    void ConnectionChanged(bool connected);
    void UpdateRouting();
    void HideAllArrows();
    int ShortHeight() const;
    int LongHeight() const;
    // True when a file was written.
    bool aSaveExecute();
    void aLoadExecute();
    void ShowConfigFileName(const std::string& fileName);
    void BuildDeviceActions(const std::vector<std::string>& list);
    void ConnectTo(const std::string& address);
    void FormActivate();
    void ConnectExecute();
    void ScanNetworkExecute();
    void ChangeIPExecute();
    void SettingsExecute();
    void ChangeSysExecute();
    TArrowTestForm* OpenArrowTest();
    // A text of the window's string table in the active language (German block: TMainForm.lcd).
    QString Text(const char* key) const;
    void UpdateStrings();

    // The arrows: name, check box of the arrow test view, place, size, shape, head size and width.
    struct TArrowDef {
        const char* Name;
        const char* CheckBox;
        int Left, Top, Width, Height;
        int Shape;
        int Size;
        int HeadWidth;
    };
    static const std::vector<TArrowDef>& ArrowDefs();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    void BuildActions();
    void InstallModelEvents();
    void Dock(const QString& panelName, ICommonModFrame* tile);
    void Undock(const QString& panelName);
    void ShowArrow(const char* name, bool visible = true);
    void SetArrowHeight(const char* name, int height);
    bool HasModule(int i) const;
    bool IsDual(int i) const;
    bool IsASI(int i) const;
    void Warn(const QString& text);
    void UpdateActions();
    bool FormClose();

    std::string m_settingsFile;
    std::shared_ptr<IMainDialogs> m_dialogs;
    std::unique_ptr<TQtLang> m_lang;
    std::vector<TArrow*> m_arrows;
    std::map<std::string, TArrow*> m_arrowByName;
    std::map<QString, TSlotPanel*> m_panels;
    std::vector<QPointer<TArrowTestForm>> m_arrowTests;
    std::string m_startHost;
    int m_startPort = -1;
    bool m_closed = false;
    bool m_activationQueued = false;
};

// The window object of the run (the arrow test view and the settings dialog reach it here).
extern TMainForm* MainForm;
