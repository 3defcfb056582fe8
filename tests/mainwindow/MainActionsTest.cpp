// Settings of the main window, the recent-device list, the configuration file name in the status bar,
// and the actions whose dialogs sit behind the dialog interface (driven by a double).
#include "MainWindowTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "Splash_01.h"
#include "lcQtLang.h"

namespace {

using mwtest::MainFixture;

// Stands in for the dialog interface without showing anything: the Has… answers let the window
// enable the matching actions, and each dialog method returns preset results. Reset and ConvertTS
// report themselves unavailable and cancel if they are called.
class DialogsDouble : public IMainDialogs {
public:
    bool HasScanNetwork() const override { return true; }
    // Copies the preset scan result into the caller's list and selection. With Found left empty
    // the window receives an empty scan, which the RecentDevices test expects to leave the device
    // list alone.
    TModalResult ScanNetwork(TQZRemux&, std::vector<std::string>& found, std::string& selected) override
    {
        found = Found;
        selected = Selected;
        return mrOk;
    }
    bool HasAssignIP() const override { return true; }
    TModalResult AssignIP(TQZRemux&) override { return mrOk; }
    bool HasChangeIP() const override { return true; }
    // Records the current address the window hands over as act, so a test can check it, and
    // answers with the preset new address and result.
    TModalResult ChangeIP(std::string& act, std::string& newIP) override
    {
        SeenActIP = act;
        newIP = NewIP;
        return ChangeResult;
    }
    bool HasReset() const override { return false; }
    TModalResult Reset(TQZRemux&) override { return mrCancel; }
    bool HasConvertTS() const override { return false; }
    TModalResult ConvertTS() override { return mrCancel; }
    bool HasSettings() const override { return true; }
    // Lets a test edit the window's settings object through the optional callback before returning
    // the preset result. An unset callback leaves the settings untouched.
    TModalResult Settings(TSettings& s) override
    {
        if (EditSettings) EditSettings(s);
        return SettingsResult;
    }
    bool HasChangeSys() const override { return true; }
    TModalResult ChangeSys(TQZRemux&, const QString& model, const QString&) override
    {
        SysModel = model;
        return mrOk;
    }

    // Preset answers and recorded inputs. Tests set them between calls, so each Execute call sees
    // whatever was set last.
    std::vector<std::string> Found;
    std::string Selected, NewIP, SeenActIP;
    TModalResult ChangeResult = mrOk, SettingsResult = mrOk;
    // Optional. It is called with the settings the window passes in and may change them whatever
    // SettingsResult is.
    std::function<void(TSettings&)> EditSettings;
    QString SysModel;
};

struct Actions : MainFixture {
    // Shared so that the window and the test hold the same double, since the test keeps changing
    // its answers after the window is built.
    std::shared_ptr<DialogsDouble> dlg = std::make_shared<DialogsDouble>();
    // Builds the window as the fixture's MakeWindow does, but hands it the double so the
    // dialog-backed actions can be enabled. The folders are set before show and FormActivate so
    // those steps already see the test directory.
    void MakeWindowWithDialogs()
    {
        form = std::make_unique<TMainForm>(settings, &views, dlg);
        form->DataFolder = dir + "/Data";
        form->ProgramFolder = dir;
        form->show();
        form->FormActivate();
    }
    std::vector<std::string> DeviceActionNames() const
    {
        std::vector<std::string> r;
        for (QAction* a : form->DeviceActions) r.push_back(a->objectName().toStdString() + "=" + a->data().toString().toStdString());
        return r;
    }
};

TEST_F(Actions, FirstStartWithoutSettingsFile)
{
    MakeWindow();
    const TSettings& s = form->Settings;
    EXPECT_FALSE(s.AutoConnect);
    EXPECT_TRUE(s.AskForSaving);
    EXPECT_TRUE(s.TaskBarBtns);
    EXPECT_TRUE(s.AutoRemap);
    EXPECT_EQ(s.StartPID, 5000);
    EXPECT_EQ(s.Host, "127.0.0.1");
    EXPECT_EQ(s.Port, 56789);
    EXPECT_FALSE(DebugMode);
    EXPECT_FALSE(form->aChangeSys->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>("mnuChangeSys")->isEnabled()); // the menu bar's item too
    // The arrow-test button appears only in debug mode; the damaged-settings test sees it once
    // Debug is set.
    EXPECT_FALSE(form->btnArrowTest->isVisibleTo(form->ClientPanel));
    EXPECT_FALSE(form->Remux->Connected); // no auto-connect
    EXPECT_EQ(PanelText(0), "Offline");
    EXPECT_EQ(PanelText(1), "127.0.0.1");
    EXPECT_EQ(form->windowTitle(), "NAVO  Tidemark TS-Multiplexer");
    EXPECT_EQ(form->size(), QSize(964, 725));
    // The dialogs that come later: their actions stay disabled.
    for (QAction* a : {form->aScanNetwork, form->aChangeIP, form->aAssignIP, form->aReset, form->aConvertTS,
                       form->aSettings})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(form->aLoad->isEnabled());
    EXPECT_TRUE(form->aInfo->isEnabled());
    // aInfo is enabled even without dialogs because the about window is the splash checked next.
    form->aInfo->trigger(); // the about window
    EXPECT_NE(CurrentSplash(), nullptr);
    ReleaseSplash();
    // Objects scheduled with deleteLater are freed only when these events are processed, so the
    // flush happens before the fixture tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Actions, DamagedSettingsReadAsDefaults)
{
    // Each case pairs a raw StartPID text with the value the window must end up with. The accepted
    // 32 and 8190 and the rejected 31 and 9000 bracket the range, while hex, negative and
    // non-numeric text also fall back to 5000.
    struct Case {
        const char* StartPID;
        int Want;
    };
    for (const Case& c : {Case{"0x10", 5000}, Case{"9000", 5000}, Case{"-1", 5000}, Case{"abc", 5000},
                          Case{"8190", 8190}, Case{"32", 32}, Case{"31", 5000}}) {
        SCOPED_TRACE(c.StartPID);
        {
            // Scoped so that the INI object is gone before the window reads the same file.
            TIniFile ini(settings);
            ini.WriteString("PID_REMAP", "StartPID", c.StartPID);
            // An unreadable boolean keeps the default true, as checked below. Debug "1" turns
            // debug mode on, which shows the arrow-test button.
            ini.WriteString("SETTINGS", "AskForSaving", "vielleicht");
            ini.WriteString("SETTINGS", "Debug", "1");
        }
        MakeWindow();
        EXPECT_EQ(form->Settings.StartPID, c.Want);
        EXPECT_TRUE(form->Settings.AskForSaving);
        EXPECT_TRUE(DebugMode);
        EXPECT_TRUE(form->btnArrowTest->isVisibleTo(form->ClientPanel));
        // The window is dropped on each pass so the next MakeWindow reads the rewritten file
        // afresh. The file keeps its keys, and each pass overwrites them.
        form.reset();
    }
    // "Debug" is never written.
    MakeWindow();
    form->SaveSettings();
    EXPECT_EQ(TIniFile(settings).ReadString("SETTINGS", "Debug", ""), "1");
}

TEST_F(Actions, RecentDevices)
{
    {
        TIniFile ini(settings);
        // The list keys do not start at zero, yet the window builds aIPAction0 and aIPAction1 in
        // file order and keeps the address in each action's data.
        ini.WriteString("QZ_LIST", "7", "10.0.0.7");
        ini.WriteString("QZ_LIST", "12", "10.0.0.12");
        ini.WriteInteger("SETTINGS", "Timeout", 100);
        ini.WriteInteger("SETTINGS", "Retry", 1);
    }
    MakeWindowWithDialogs();
    EXPECT_EQ(DeviceActionNames(), (std::vector<std::string>{"aIPAction0=10.0.0.7", "aIPAction1=10.0.0.12"}));
    // The menu and the toolbar drop-down each hold one entry per device.
    EXPECT_EQ(form->ConnectItemMenu->actions().size(), 2);
    EXPECT_EQ(form->ConnectItemTool->actions().size(), 2);

    // A scan that found nothing leaves the list; two scans: the second replaces the first.
    form->ScanNetworkExecute();
    EXPECT_EQ(DeviceActionNames().size(), 2u);
    // Scan results come as "key=address" pairs, and RecentDevices keeps these strings unchanged,
    // as the check after the third scan shows.
    dlg->Found = {"0=127.0.0.5", "1=127.0.0.6", "2=127.0.0.7"};
    form->ScanNetworkExecute();
    dlg->Found = {"0=127.0.0.8"};
    form->ScanNetworkExecute();
    EXPECT_EQ(DeviceActionNames(), (std::vector<std::string>{"aIPAction0=127.0.0.8"}));
    EXPECT_EQ(form->RecentDevices, dlg->Found);
    EXPECT_EQ(form->ConnectItemMenu->actions().size(), 1);

    // A style may add "&" to the text: the address comes from the action's data.
    form->DeviceActions[0]->setText("127.0.&0.8");
    // Triggering a device action switches the settings host, the model's host and status panel 1
    // together.
    form->DeviceActions[0]->trigger();
    EXPECT_EQ(form->Settings.Host, "127.0.0.8");
    EXPECT_EQ(form->Remux->GetHost(), "127.0.0.8");
    EXPECT_EQ(PanelText(1), "127.0.0.8");
}

TEST_F(Actions, ConfigurationFileNameInTheStatusBar)
{
    MakeWindow();
    // A file under the program folder is shown relative to it, here as "../Data/x.bvt", while the
    // panel's hint keeps the full path.
    form->ShowConfigFileName(dir + "/Data/x.bvt");
    EXPECT_EQ(PanelText(2), "../Data/x.bvt");
    EXPECT_EQ(form->MainStatusBar->Panel(2)->Hint().toStdString(), dir + "/Data/x.bvt");
    // Outside the program folder: the full name; a hint only beyond 20 characters.
    form->ShowConfigFileName("/a/b.bvt");
    // "/a/b.bvt" has 8 characters, so it gets no hint. The next name has 31 characters and gets
    // one.
    EXPECT_EQ(PanelText(2), "/a/b.bvt");
    EXPECT_EQ(form->MainStatusBar->Panel(2)->Hint(), "");
    form->ShowConfigFileName("/somewhere/else/a-long-name.bvt");
    EXPECT_EQ(form->MainStatusBar->Panel(2)->Hint(), "/somewhere/else/a-long-name.bvt");
}

TEST_F(Actions, SettingsDialogAndChangeIP)
{
    StartDemoDevice();
    WriteSettings(false);
    MakeWindowWithDialogs();
    EXPECT_TRUE(form->aSettings->isEnabled());
    // aSettings is enabled because the double reports the dialog, but aChangeSys stays off outside
    // debug mode even though HasChangeSys answers true.
    EXPECT_FALSE(form->aChangeSys->isEnabled()); // not in debug mode
    // Cancel: nothing changes.
    dlg->SettingsResult = mrCancel;
    // The edit lands in the window's settings even though the dialog is cancelled. Only the
    // remapper is left alone.
    dlg->EditSettings = [](TSettings& s) { s.StartPID = 7000; };
    form->SettingsExecute();
    EXPECT_EQ(form->Remux->Remapper->StartPID, 5000);
    // OK with a new address: the model switches to it (no auto-connect: disconnected, picture empty).
    dlg->SettingsResult = mrOk;
    dlg->EditSettings = [](TSettings& s) { s.Host = "127.0.0.3"; };
    form->SettingsExecute();
    // Only Host is edited this time, yet StartPID becomes 7000: the cancelled edit stayed in the
    // settings and is applied with this OK.
    EXPECT_EQ(form->Remux->Remapper->StartPID, 7000);
    EXPECT_EQ(form->Remux->GetHost(), "127.0.0.3");
    EXPECT_EQ(PanelText(1), "127.0.0.3");

    // Back to the device: connect, then change its address to the one it has.
    form->ConnectTo("127.0.0.2");
    ASSERT_TRUE(form->Remux->Connected);
    // Cleared so that only this call's message boxes count.
    dialogs.clear();
    dlg->NewIP = "127.0.0.2";
    // The double sees the current address as act. Setting the address the device already has still
    // reports success and keeps the connection.
    form->ChangeIPExecute();
    EXPECT_EQ(dlg->SeenActIP, "127.0.0.2");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, "IP-Adresse in 127.0.0.2 geändert!");
    EXPECT_EQ(dialogs[0].Kind, mtInformation);
    EXPECT_TRUE(form->Remux->Connected);
    // An invalid new address: the error, nothing else changes.
    dialogs.clear();
    dlg->NewIP = "1.2.3";
    form->ChangeIPExecute();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, "Ungültige IP-Adresse 1.2.3");
    EXPECT_EQ(dialogs[0].Kind, mtError);
    // The host is still the address of the connected device.
    EXPECT_EQ(form->Remux->GetHost(), "127.0.0.2");
    // Not confirmed in the dialog: nothing at all.
    dialogs.clear();
    dlg->ChangeResult = mrCancel;
    // Request counting starts here, so a count of zero proves that a cancelled dialog sends
    // nothing to the device.
    emu.ClearRequests();
    form->ChangeIPExecute();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(emu.RequestCount(), 0u);
}

TEST_F(Actions, ConnectEmptiesTheFileAndLaterActivationsDoNotConnect)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    ASSERT_TRUE(form->Remux->Connected);
    form->ConfigFileName = "/x.bvt";
    form->ShowConfigFileName("/x.bvt");
    // Requests are counted from here, so the later FormActivate must add none.
    emu.ClearRequests();
    form->FormActivate(); // a later activation
    EXPECT_EQ(emu.RequestCount(), 0u);
    // Connecting again drops the loaded file name and blanks status panel 2.
    form->ConnectExecute();
    EXPECT_TRUE(form->Remux->Connected);
    EXPECT_TRUE(form->ConfigFileName.empty());
    EXPECT_EQ(PanelText(2), "");
    // Events for a slot whose tile is missing change nothing.
    form->Remux->OnInputModuleCreated(3);
    EXPECT_TRUE(form->Panel("ModPanel4")->EmptyLook());
}

} // namespace

namespace {

// Every text of the window comes from its German block.
using LangBlock = mwtest::MainFixture;

TEST_F(LangBlock, GermanBlockHoldsTheWindowsTexts)
{
    MakeWindow();
    // Each key must resolve to non-empty text in the German block the window loads.
    for (const char* key : {"strsIPChanged", "strsUnknownErr", "strsNoConnection", "strsInvalidIP", "strsConnected",
                            "strsNotConnected", "strsDoubleUsed1", "strsDoubleUsed2", "strsQAMInErr",
                            "strsAskForSaving", "strsNoConfigFile", "strsWrongFileFormat", "strsSaveFailed",
                            "strsNoTableExWarning", "strsNoTableExError", "strsNoTableExErrorPMT", "strsNoTableWarning",
                            "strsNoTableError", "strsLessSectionsWarning", "strsLessSectionsError", "strsOpenTitle",
                            "strsSaveTitle", "strsFilter"})
        EXPECT_FALSE(form->Lang().Text(key).isEmpty()) << key;
    // Checked verbatim, including the CR LF and the %d placeholders that the damaged-file test
    // sees filled in as "Version: 1  Benötigt: 0".
    EXPECT_EQ(form->Lang().Text("strsWrongFileFormat"), "Falsches Dateiformat!\r\nVersion: %d  Benötigt: %d");
    EXPECT_EQ(form->Lang().Text("strsLessSectionsError"), "Fehler: Nicht genügend RPages zum Lesen der %s ");
}

} // namespace
