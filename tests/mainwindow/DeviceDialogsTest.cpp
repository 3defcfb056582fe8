// The device and program dialogs opened through the main window's actions, against the emulator on
// loopback: settings, network scan, address change, model and serial, reset and sample conversion.
#include "MainWindowTestSupport.h"

#include "BinHexEdit.h"
#include "BtnEdit.h"
#include "CaptureDatagrams.h"
#include "DeviceDialogs.h"
#include "IPEditEx.h"
#include "LangBlockCheck.h"
#include "NAVO_Language.h"
#include "NumEdit.h"
#include "OperatorInput.h"
#include "PumpWatch.h"
#include "QtCoreHooks.h"
#include "QZ_Frame.h"
#include "RadioGroup.h"
#include "RemapperClass.h"
#include "Stream.h"
#include "lcLangCombo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

using namespace mwtest;

namespace {

struct DevDialogs : MainFixture {
    std::shared_ptr<TMainDialogs> dlgs = std::make_shared<TMainDialogs>();

    // The program's hooks: the waits of the dialogs let the window messages run.
    void SetUp() override
    {
        MainFixture::SetUp();
        InstallQtCoreHooks();
        // The program's folder has its "Streams" folder, where the file dialogs start.
        std::filesystem::create_directories(dir + "/Streams");
    }
    void TearDown() override
    {
        MainFixture::TearDown();
        CoreHooks::ResetHooks();
    }

    void MakeWindowWithDialogs()
    {
        form = std::make_unique<TMainForm>(settings, &views, dlgs);
        form->DataFolder = dir + "/Data";
        form->ProgramFolder = dir;
        form->show();
        form->FormActivate();
    }
    void StartConnected()
    {
        StartDemoDevice();
        WriteSettings(true);
        MakeWindowWithDialogs();
        ASSERT_TRUE(form->Remux->Connected);
    }
    // Triggers the action and runs script inside the dialog's modal loop.
    template <typename D>
    void Run(QAction* action, const std::function<void(D&)>& script)
    {
        EXPECT_EQ(RunDialogScript<D>(*dlgs, action, script), "");
    }
};

// ---- Settings

TEST_F(DevDialogs, SettingsOkWithoutChangeAppliesAndShowsTheStartPIDInHex)
{
    StartConnected();
    form->MainStatusBar->Panel(1)->SetText("-");
    int result = -1;
    Run<TSettingsForm>(form->aSettings, [&](TSettingsForm& d) {
        EXPECT_EQ(d.bheStartPID->text(), "$1388");
        EXPECT_FALSE(d.btnApply->isEnabled());
        EXPECT_FALSE(d.nePort->isEnabled());
        EXPECT_EQ(d.PageControl1->currentIndex(), 0);
        d.btnOK->click();
        result = d.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(PanelText(1), "127.0.0.2"); // ApplySettings ran with the unchanged record
    EXPECT_EQ(form->Settings.StartPID, 5000);
}

TEST_F(DevDialogs, SettingsAutoRemapOffGreysTheStartPIDAndStillWritesIt)
{
    StartConnected();
    Run<TSettingsForm>(form->aSettings, [&](TSettingsForm& d) {
        d.cbAutoRemap->click();
        EXPECT_FALSE(d.bheStartPID->isEnabled());
        EXPECT_FALSE(d.labStartPID->isEnabled());
        EXPECT_EQ(d.bheStartPID->palette().color(QPalette::Base), d.palette().color(QPalette::Button));
        EXPECT_TRUE(d.btnApply->isEnabled());
        d.bheStartPID->SetAsInteger(0x1500);
        d.btnOK->click();
    });
    EXPECT_FALSE(form->Settings.AutoRemap);
    EXPECT_EQ(form->Settings.StartPID, 0x1500);
    EXPECT_EQ(form->Remux->Remapper->StartPID, 0x1500);
    EXPECT_FALSE(form->Remux->Remapper->AutoRemap);
}

TEST_F(DevDialogs, SettingsApplyReachesTheMainWindowAtOnceAndCancelKeepsIt)
{
    StartConnected();
    form->MainStatusBar->Panel(1)->SetText("-");
    Run<TSettingsForm>(form->aSettings, [&](TSettingsForm& d) {
        d.cbShowFilteredPIDs->click();
        d.btnApply->click();
        EXPECT_TRUE(form->Settings.ShowFilteredPIDs);
        EXPECT_EQ(PanelText(1), "127.0.0.2");
        EXPECT_FALSE(d.btnApply->isEnabled());
        EXPECT_TRUE(d.isVisible());
        d.btnCancel->click();
    });
    EXPECT_TRUE(form->Settings.ShowFilteredPIDs);
}

// A start PID outside 0x0020..0x1FFE is refused with a message; the record keeps its value.
TEST_F(DevDialogs, SettingsRefusesStartPIDsTheRemapperCannotUse)
{
    StartConnected();
    struct Case {
        int64_t Value;
        bool Accepted;
    } cases[] = {{0x001F, false}, {0x0020, true}, {0x1FFE, true}, {0x1FFF, false}, {0xFFFF, false}, {0, false}};
    for (const Case& c : cases) {
        dialogs.clear();
        const int32_t before = form->Settings.StartPID;
        Run<TSettingsForm>(form->aSettings, [&](TSettingsForm& d) {
            d.bheStartPID->SetAsInteger(c.Value);
            d.btnOK->click();
            EXPECT_EQ(d.isVisible(), !c.Accepted) << c.Value;
        });
        EXPECT_EQ(form->Settings.StartPID, c.Accepted ? c.Value : before) << c.Value;
        EXPECT_EQ(dialogs.size(), c.Accepted ? 0u : 1u) << c.Value;
        if (!c.Accepted && !dialogs.empty()) {
            EXPECT_EQ(dialogs[0].Message, "Die Start-PID muss zwischen $0020 und $1FFE liegen!");
        }
    }
}

// A port given on the command line: the dialog shows the address and port the model uses (not the
// settings file's port), and "Übernehmen" and OK leave the connection on them.
TEST_F(DevDialogs, SettingsShowTheCommandLinePortAndApplyKeepsTheConnectionOnIt)
{
    StartDemoDevice();
    WriteSettings(false);
    const uint16_t port = emu.Port();
    TIniFile(settings).WriteInteger("UDPIP", "Port", port == 56789 ? 56790 : 56789);
    form = std::make_unique<TMainForm>(settings, &views, dlgs);
    form->DataFolder = dir + "/Data";
    form->ProgramFolder = dir;
    form->SetStartDevice("127.0.0.2", port);
    form->show();
    form->FormActivate();
    ASSERT_TRUE(form->Remux->Connected);
    ASSERT_EQ(form->Remux->GetPort(), port);
    Run<TSettingsForm>(form->aSettings, [&](TSettingsForm& d) {
        EXPECT_EQ(d.ieIPAddress->Text(), "127.0.0.2");
        EXPECT_EQ(d.nePort->AsInteger(), port);
        d.cbShowFilteredPIDs->click();
        d.btnApply->click();
        EXPECT_EQ(form->Settings.Port, port);
        d.btnOK->click();
    });
    EXPECT_EQ(form->Settings.Port, port);
    EXPECT_EQ(form->Remux->GetPort(), port);
    // The device still answers on it.
    emu.ClearRequests();
    form->ConnectExecute();
    EXPECT_TRUE(form->Remux->Connected);
    EXPECT_GT(emu.RequestCount(), 0u);
    EXPECT_TRUE(dialogs.empty());
}

// Two languages from a ".sil" beside the program: "Übernehmen" switches every open window while the
// dialog stays open; no selection in the picker reads as the first language (never 0).
TEST_F(DevDialogs, SettingsLanguageSwitchesEveryWindow)
{
    StartDemoDevice();
    WriteSettings(true);
    qztest::TTwoLanguageModule languages(dir, {{"TMainForm.btnArrowTest", "Pfeiltest", "Arrow test"},
                                               {"TSettingsForm.btnCancel", "&Abbrechen", "&Cancel"}});
    ASSERT_TRUE(languages.Ready());
    TlcLangDispatcher& disp = languages.Dispatcher();
    MakeWindowWithDialogs();
    Run<TSettingsForm>(form->aSettings, [&](TSettingsForm& d) {
        EXPECT_EQ(d.lcLangCombo1->count(), 2);
        EXPECT_EQ(d.lcLangCombo1->currentIndex(), 0);
        d.lcLangCombo1->setCurrentIndex(1);
        EXPECT_TRUE(d.btnApply->isEnabled());
        d.btnApply->click();
        EXPECT_EQ(disp.ActiveLanguage(), 2);
        EXPECT_EQ(d.btnCancel->text(), "&Cancel");
        EXPECT_EQ(form->btnArrowTest->text(), "Arrow test");
        EXPECT_TRUE(d.isVisible());
        // No item chosen: the first language, no exception.
        {
            const QSignalBlocker block(d.lcLangCombo1);
            d.lcLangCombo1->setCurrentIndex(-1);
        }
        EXPECT_NO_THROW(d.btnApplyClick());
        EXPECT_EQ(disp.ActiveLanguage(), 1);
        EXPECT_EQ(form->btnArrowTest->text(), "Pfeiltest");
        d.lcLangCombo1->setCurrentIndex(1);
        d.btnApply->click();
        d.btnCancel->click();
    });
    EXPECT_EQ(disp.ActiveLanguage(), 2); // "Abbrechen" keeps what was applied
    // OK without a change sets the language the picker shows, even when another path switched the
    // program's language while the dialog was open.
    Run<TSettingsForm>(form->aSettings, [&](TSettingsForm& d) {
        EXPECT_EQ(d.lcLangCombo1->currentIndex(), 1);
        disp.SetActiveLanguage(1);
        EXPECT_EQ(form->btnArrowTest->text(), "Pfeiltest");
        d.btnOK->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(disp.ActiveLanguage(), 2);
    EXPECT_EQ(form->btnArrowTest->text(), "Arrow test");
    disp.SetActiveLanguage(1);
}

// ---- Network scan

TEST_F(DevDialogs, ScanCalculatorTable)
{
    StartConnected();
    Run<TScanNetForm>(form->aScanNetwork, [&](TScanNetForm& d) {
        struct Case {
            const char *Own, *Mask, *Network, *Broadcast, *From, *To;
            double Hosts;
        } cases[] = {
            {"192.168.1.17", "255.255.255.0", "192.168.1.0", "192.168.1.255", "192.168.1.1", "192.168.1.254", 254},
            {"192.168.1.17", "255.255.255.255", "192.168.1.17", "192.168.1.17", "192.168.1.18", "192.168.1.16", 0},
            {"10.213.0.7", "255.255.255.248", "10.213.0.0", "10.213.0.7", "10.213.0.1", "10.213.0.6", 6},
        };
        for (const Case& c : cases) {
            d.LocalIP = [&] { return std::string(c.Own); };
            d.FillNetwork(c.Mask);
            EXPECT_EQ(d.ieIPAddr->Text(), c.Own);
            EXPECT_EQ(d.ieNetMask->Text(), c.Mask);
            EXPECT_EQ(d.ieNetwork->Text(), c.Network) << c.Mask;
            EXPECT_EQ(d.ieBroadcast->Text(), c.Broadcast) << c.Mask;
            EXPECT_EQ(d.ieHostFrom->Text(), c.From) << c.Mask;
            EXPECT_EQ(d.ieHostTo->Text(), c.To) << c.Mask;
            EXPECT_EQ(d.neHosts->Value(), c.Hosts) << c.Mask;
            EXPECT_TRUE(d.btnScan->isEnabled());
        }
        // Mask 255.255.255.255: the range is empty and nothing is probed. (Checked before the click: a
        // wrong range here would reach the real network.)
        d.LocalIP = [] { return std::string("192.168.1.17"); };
        d.FillNetwork("255.255.255.255");
        uint32_t from = 0, to = 0;
        ASSERT_TRUE(ParseHostOrder(d.ieHostFrom->Text().toStdString(), from));
        ASSERT_TRUE(ParseHostOrder(d.ieHostTo->Text().toStdString(), to));
        ASSERT_EQ(CountRange(from, to), 0u);
        d.btnScan->click();
        EXPECT_EQ(d.Probes, 0);
        // A loopback address of our own means no network: no scan.
        d.LocalIP = [] { return std::string("127.0.1.1"); };
        d.FillNetwork(std::string());
        EXPECT_FALSE(d.btnScan->isEnabled());
        d.LocalIP = [] { return std::string("192.168.1.17"); };
        d.FillNetwork(std::string());
        // "IP-Bereich" with "Hosts bis" below "Hosts von" probes nothing.
        d.rgScanOption->SetItemIndex(2);
        EXPECT_TRUE(d.IPRangePanel->isEnabled());
        EXPECT_FALSE(d.NetMaskPanel->isEnabled());
        d.ieHostFrom->SetText("127.0.0.9");
        d.ieHostTo->SetText("127.0.0.1");
        d.btnUpdate->click();
        EXPECT_EQ(d.neHosts->Value(), 0);
        emu.ClearRequests();
        d.btnScan->click();
        EXPECT_EQ(d.Probes, 0);
        EXPECT_EQ(emu.RequestCount(), 0u); // the device at 127.0.0.2 lies between the two
        // A range beyond the bound is refused before anything is sent.
        dialogs.clear();
        d.ieHostFrom->SetText("127.0.0.0");
        d.ieHostTo->SetText("127.255.255.255");
        d.btnScan->click();
        EXPECT_EQ(d.Probes, 0);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].Message, "Bereich zu groß (höchstens 65534 Adressen)!");
        d.rgScanOption->SetItemIndex(3);
        EXPECT_FALSE(d.btnUpdate->isEnabled());
    });
}

// "Scan Bereich" acts on the choice however it is made: "IP-Bereich" enables the range fields and sets
// "Hosts:" to 0, "Netzwerk" takes the own network again.
TEST_F(DevDialogs, ScanOptionFollowsMouseKeyboardAndAccessibility)
{
    StartConnected();
    Run<TScanNetForm>(form->aScanNetwork, [&](TScanNetForm& d) {
        d.LocalIP = [] { return std::string("192.168.1.17"); };
        d.SubnetMaskOf = [](const std::string&) { return std::string("255.255.255.0"); };
        d.FillNetwork(std::string());
        QAbstractButton* network = d.rgScanOption->Buttons()->button(0);
        QAbstractButton* range = d.rgScanOption->Buttons()->button(2);
        ASSERT_EQ(range->text(), "IP-Bereich");
        for (qztest::TPick how : {qztest::TPick::Mouse, qztest::TPick::Keyboard, qztest::TPick::Accessibility}) {
            SCOPED_TRACE(qztest::PickName(how));
            ASSERT_EQ(d.rgScanOption->ItemIndex(), 0);
            ASSERT_EQ(d.neHosts->Value(), 254);
            ASSERT_EQ(qztest::Pick(range, how), "");
            EXPECT_EQ(d.rgScanOption->ItemIndex(), 2);
            EXPECT_TRUE(d.IPRangePanel->isEnabled());
            EXPECT_FALSE(d.NetMaskPanel->isEnabled());
            EXPECT_EQ(d.neHosts->Value(), 0);
            ASSERT_EQ(qztest::Pick(network, how), "");
            EXPECT_FALSE(d.IPRangePanel->isEnabled());
            EXPECT_EQ(d.neHosts->Value(), 254);
        }
    });
}

// The chosen range chosen again acts again, once per choice: "Netzwerk" takes the own network anew
// (the own address looked up once), "IP-Bereich" sets "Hosts:" to 0 again after "Update" counted them.
TEST_F(DevDialogs, ScanOptionChosenAgainActsOnce)
{
    StartConnected();
    Run<TScanNetForm>(form->aScanNetwork, [&](TScanNetForm& d) {
        int lookups = 0;
        std::string own = "192.168.1.17";
        d.LocalIP = [&] { return ++lookups, own; };
        d.SubnetMaskOf = [](const std::string&) { return std::string("255.255.255.0"); };
        d.FillNetwork(std::string());
        QAbstractButton* network = d.rgScanOption->Buttons()->button(0);
        QAbstractButton* range = d.rgScanOption->Buttons()->button(2);
        for (qztest::TPick how : {qztest::TPick::Mouse, qztest::TPick::Keyboard, qztest::TPick::AccessiblePress}) {
            SCOPED_TRACE(qztest::PickName(how));
            ASSERT_EQ(d.rgScanOption->ItemIndex(), 0);
            own = "10.1.2.3";
            lookups = 0;
            ASSERT_EQ(qztest::Pick(network, how), "");
            EXPECT_EQ(lookups, 1);
            EXPECT_EQ(d.ieIPAddr->Text().toStdString(), "10.1.2.3");
            EXPECT_EQ(d.ieNetwork->Text().toStdString(), "10.1.2.0");

            ASSERT_EQ(qztest::Pick(range, how), "");
            d.ieHostFrom->SetText("10.1.2.10");
            d.ieHostTo->SetText("10.1.2.19");
            d.btnUpdate->click();
            ASSERT_EQ(d.neHosts->Value(), 10);
            ASSERT_EQ(qztest::Pick(range, how), "");
            EXPECT_EQ(d.neHosts->Value(), 0);

            own = "192.168.1.17";
            lookups = 0;
            ASSERT_EQ(qztest::Pick(network, how), "");
            EXPECT_EQ(lookups, 1); // the change alone: FillNetwork once
            EXPECT_EQ(d.neHosts->Value(), 254);
        }
    });
}

struct ScanFixture : DevDialogs {
    DeviceEmulator emu2;
    void SetUp() override
    {
        DevDialogs::SetUp();
        StartConnected();
        std::string error;
        ASSERT_TRUE(emu2.Start("127.0.0.5", emu.Port(), &error)) << error;
        emu.ClearRequests();
    }
    void TearDown() override
    {
        emu2.Stop();
        DevDialogs::TearDown();
    }
    static void ScanRange(TScanNetForm& d)
    {
        // An own address off loopback, so the scan may start (the range scanned is loopback's).
        d.LocalIP = [] { return std::string("10.99.0.1"); };
        d.SubnetMaskOf = [](const std::string&) { return std::string("255.255.255.0"); };
        d.FillNetwork(std::string());
        d.rgScanOption->SetItemIndex(2);
        d.ieHostFrom->SetText("127.0.0.1");
        d.ieHostTo->SetText("127.0.0.9");
        ASSERT_TRUE(d.btnScan->isEnabled());
        d.btnScan->click();
    }
    static std::vector<std::string> Rows(TScanNetForm& d)
    {
        std::vector<std::string> r;
        for (int i = 0; i < d.vtFoundRemux->topLevelItemCount(); ++i)
            r.push_back(d.vtFoundRemux->topLevelItem(i)->text(0).toStdString());
        return r;
    }
};

TEST_F(ScanFixture, LoopbackRangeListsTheDevicesAndTheChosenOneIsConnected)
{
    answer = mbYes;
    Run<TScanNetForm>(form->aScanNetwork, [&](TScanNetForm& d) {
        {
            // The scan loop lets the messages run between probes, always under the busy mark.
            qztest::TPumpWatch pumps;
            ScanRange(d);
            EXPECT_GE(pumps.Pumps, 9);
            EXPECT_EQ(pumps.IdlePumps, 0);
        }
        EXPECT_EQ(d.Probes, 9);
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"127.0.0.2", "127.0.0.5"}));
        EXPECT_EQ(d.FoundList, (std::vector<std::string>{"0=127.0.0.2", "1=127.0.0.5"}));
        EXPECT_EQ(d.StatusPanel1->text(), "");
        EXPECT_TRUE(d.btnScan->isEnabled());
        d.vtFoundRemux->setCurrentItem(d.vtFoundRemux->topLevelItem(1));
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, "Soll der Remultiplexer mit IP-Adresse 127.0.0.5 verwendet werden?");
    EXPECT_EQ(form->Remux->GetHost(), "127.0.0.5");
    EXPECT_EQ(form->RecentDevices, (std::vector<std::string>{"0=127.0.0.2", "1=127.0.0.5"}));
    EXPECT_GT(emu2.RequestCount(), 1u); // the probe, then the connection
}

TEST_F(ScanFixture, EscapeCancelsTheScanAndKeepsTheDialogAndRows)
{
    answer = mbNo;
    Run<TScanNetForm>(form->aScanNetwork, [&](TScanNetForm& d) {
        // Escape once the third probe is done: seen between two probes.
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, &d, [&] {
            if (d.Probes >= 3 && d.Scanning()) {
                watch.stop();
                QTest::keyClick(d.vtFoundRemux, Qt::Key_Escape);
            }
        });
        watch.start();
        ScanRange(d);
        EXPECT_EQ(d.Probes, 3);
        EXPECT_EQ(d.StatusPanel1->text(), "Scan abgebrochen!");
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"127.0.0.2"}));
        EXPECT_EQ(d.FoundList, (std::vector<std::string>{"0=127.0.0.2"}));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.ProgressBar1->value(), 0);
        // A row answered with No: nothing chosen, the dialog stays.
        d.vtFoundRemux->setCurrentItem(d.vtFoundRemux->topLevelItem(0));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.SelectedIP, "");
        // Without a scan, Escape closes the dialog.
        QTest::keyClick(d.vtFoundRemux, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(form->Remux->GetHost(), "127.0.0.2");
    EXPECT_EQ(form->RecentDevices, (std::vector<std::string>{"0=127.0.0.2"}));
    EXPECT_EQ(emu2.RequestCount(), 0u);
}

// The close box during a scan ends the scan first, then the dialog; the devices found so far count.
TEST_F(ScanFixture, CloseBoxDuringAScanCancelsItFirst)
{
    Run<TScanNetForm>(form->aScanNetwork, [&](TScanNetForm& d) {
        QTimer watch;
        watch.setInterval(0);
        bool stillOpen = false;
        QObject::connect(&watch, &QTimer::timeout, &d, [&] {
            if (d.Probes >= 3 && d.Scanning()) {
                watch.stop();
                d.close();
                stillOpen = d.isVisible();
            }
        });
        watch.start();
        ScanRange(d);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(d.Probes, 3);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(form->RecentDevices, (std::vector<std::string>{"0=127.0.0.2"}));
}

// ---- Address change: addresses that can never be given to a device are refused without a request

TEST_F(DevDialogs, ChangeIPRefusesUnassignableAddressesWithoutEchoRequests)
{
    StartConnected();
    for (const char* address : {"0.0.0.0", "127.0.0.1", "224.0.0.1", "255.255.255.255"}) {
        dialogs.clear();
        Run<TIPChangeForm>(form->aChangeIP, [&](TIPChangeForm& d) {
            EXPECT_EQ(d.ieActIP->Text(), "127.0.0.2");
            ASSERT_TRUE(d.ieNewIP->SetText(address));
            d.btnAendern->click();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.IdIcmpClient1.Sent(), 0);
            EXPECT_EQ(d.StatusBar1->currentMessage(), "Prüfe neue IP-Adresse ... Fehler");
            EXPECT_TRUE(d.btnAendern->isEnabled());
            d.btnAbbruch->click();
        });
        ASSERT_EQ(dialogs.size(), 1u) << address;
        EXPECT_EQ(dialogs[0].Message, std::string("Die IP-Adresse ") + address + " ist im Netzwerk schon vergeben!");
    }
    // "&Abbruch": the main window sends nothing.
    EXPECT_EQ(emu.State().DeviceIP, (RemuxProtocol::TIPBytes{127, 0, 0, 2}));
}

// ---- Model and serial number

// The numbers appear in the dialog's fields and on the base unit's tile as soon as the device confirms
// them; a device that stays silent changes neither. Each row asks for other numbers than the device
// holds, so an unchanged field really means "not taken over".
TEST_F(DevDialogs, SysChangesModelAndSerialOnlyWhenTheDeviceAnswers)
{
    struct Restore {
        ~Restore() { DebugMode = false; }
    } restore;
    RegisterQZFrame(views, [] { return DebugMode; });
    StartDemoDevice();
    WriteSettings(true);
    TIniFile(settings).WriteBool("SETTINGS", "Debug", true);
    MakeWindowWithDialogs();
    ASSERT_TRUE(form->Remux->Connected);
    ASSERT_TRUE(form->aChangeSys->isEnabled());
    auto* tile = dynamic_cast<TQZFrame*>(form->Remux->MainFrame.get());
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->edtTyp->text(), "6481");
    struct Case {
        bool Silent;
        int NewModel, NewSerial;
    } cases[] = {{false, 6381, 4321}, {true, 6481, 1234}};
    for (const Case& c : cases) {
        if (c.Silent) emu.AddFault(TEmulatorFault::Silent(-1, 0xF2));
        const int32_t model = form->Remux->Model, serial = form->Remux->Serial;
        ASSERT_NE(model, c.NewModel);
        ASSERT_NE(serial, c.NewSerial);
        const QString wantModel = QString::number(c.Silent ? model : c.NewModel);
        const QString wantSerial = QString::number(c.Silent ? serial : c.NewSerial);
        Run<TSysForm>(form->aChangeSys, [&](TSysForm& d) {
            EXPECT_EQ(d.aeTyp->text(), QString::number(model));
            EXPECT_EQ(d.aeSerNr->text(), QString::number(serial));
            emu.ClearRequests();
            d.neType->SetValue(c.NewModel);
            d.btnChangeType->click();
            EXPECT_EQ(d.aeTyp->text(), wantModel) << c.Silent;
            EXPECT_EQ(tile->edtTyp->text(), wantModel) << c.Silent;
            d.neSerNr->SetValue(c.NewSerial);
            d.btnChangeSerNr->click();
            EXPECT_EQ(d.aeSerNr->text(), wantSerial) << c.Silent;
            EXPECT_EQ(tile->edtSerNr->text(), wantSerial) << c.Silent;
            int f2 = 0;
            for (const auto& r : emu.Requests())
                if (r.Data.size() > 6 && static_cast<uint8_t>(r.Data[6]) == 0xF2) ++f2;
            EXPECT_GE(f2, 2);
            d.btnClose->click();
        });
        EXPECT_EQ(form->Remux->Model, c.Silent ? model : c.NewModel);
        EXPECT_EQ(form->Remux->Serial, c.Silent ? serial : c.NewSerial);
        EXPECT_EQ(tile->edtTyp->text(), wantModel);
        EXPECT_EQ(tile->edtSerNr->text(), wantSerial);
        emu.ClearFaults();
    }
    // The confirmed model decides the tile's variant (6381 is the single multiplexer, whose second
    // ports are off).
    EXPECT_TRUE(tile->StaticText[0]->isEnabled());
    EXPECT_FALSE(tile->StaticText[1]->isEnabled());
}

// ---- Reset

struct ResetRun {
    int MaxSeen = 0;
    bool ButtonsDisabled = true;
    bool EscapeIgnored = true;
};

void DriveReset(TResetForm& d, ResetRun& run)
{
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &d, [&] {
        if (!d.Resetting()) return;
        run.ButtonsDisabled = run.ButtonsDisabled && !d.btnReset->isEnabled() && !d.btnCancel->isEnabled();
        QTest::keyClick(&d, Qt::Key_Escape);
        d.close();
        run.EscapeIgnored = run.EscapeIgnored && d.isVisible();
    });
    watch.start();
    // Every step the model reports reaches the bar.
    auto inner = d.OnReset;
    d.OnReset = [&run, &d, inner](bool wait, const TRemuxProgressEvent& progress) {
        return inner(wait, [&run, &d, progress](int32_t position, int32_t max) {
            progress(position, max);
            if (d.ProgressBar1->value() == position && d.ProgressBar1->maximum() == max) run.MaxSeen = position;
        });
    };
    EXPECT_TRUE(d.labWait->isHidden());
    // The steps and the final pause let the messages run, each under the busy mark.
    qztest::TPumpWatch pumps;
    d.btnReset->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_GT(pumps.Pumps, 0);
    EXPECT_EQ(pumps.IdlePumps, 0);
}

TEST_F(DevDialogs, ResetRunsSixtyStepsAndCannotBeCancelled)
{
    StartConnected();
    form->Remux->WaitStepMs = 2;
    ResetRun run;
    Run<TResetForm>(form->aReset, [&](TResetForm& d) {
        d.FinalDelayMs = 10;
        DriveReset(d, run);
    });
    EXPECT_EQ(run.MaxSeen, 60);
    EXPECT_TRUE(run.ButtonsDisabled);
    EXPECT_TRUE(run.EscapeIgnored);
    EXPECT_EQ(emu.State().ResetCount, 1);
}

// The one run at the device's real timing: 60 steps of 100 ms and the final 500 ms.
TEST_F(DevDialogs, ResetAtRealTimingTakesAboutSixAndAHalfSeconds)
{
    StartConnected();
    ResetRun run;
    QElapsedTimer clock;
    Run<TResetForm>(form->aReset, [&](TResetForm& d) {
        clock.start();
        DriveReset(d, run);
    });
    const qint64 ms = clock.elapsed();
    EXPECT_GE(ms, 6400);
    EXPECT_LT(ms, 9000);
    EXPECT_EQ(run.MaxSeen, 60);
    EXPECT_EQ(emu.State().ResetCount, 1);
}

// ---- Sample conversion

TEST_F(DevDialogs, ConvertTakesTheLosslessSpanAndGuardsTheTarget)
{
    StartConnected();
    std::string ts;
    for (int k = 0; k < 958; ++k) ts += qztest::MakeTsPacket(static_cast<uint16_t>(0x100 + k % 3), static_cast<uint8_t>(k), static_cast<uint8_t>(k));
    qztest::TCaptureOptions o;
    o.StampStep = 20000;
    std::vector<std::string> all = qztest::CutIntoCaptureDatagrams(ts, o);
    all.erase(all.begin() + 9); // two losses: the longest run is datagrams 10..125
    all.erase(all.begin() + 3);
    const std::string sample = dir + "/s.tss";
    ASSERT_TRUE(WriteFileAtomic(sample, qztest::JoinDatagrams(all)));
    const size_t firstPacket = (10 * 1428 + 187) / 188, endPacket = 126 * 1428 / 188;
    const std::string expected = ts.substr(firstPacket * 188, (endPacket - firstPacket) * 188);
    const std::string target = dir + "/typed.ts";

    Run<TTSConvertForm>(form->aConvertTS, [&](TTSConvertForm& d) {
        EXPECT_EQ(d.StreamsFolder, QString::fromStdString(dir + "/Streams"));
        // No source: nothing happens.
        d.btnedtDest->setText(QString::fromStdString(target));
        d.btnConvert->click();
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(dialogs.empty());
        // A typed source is not taken.
        EXPECT_TRUE(d.btnedtSource->isReadOnly());
        // The source through the open dialog, the typed target used.
        AnswerFileDialog(QString::fromStdString(sample));
        d.btnedtSource->OnBtnClick();
        EXPECT_EQ(d.SourceName, sample);
        d.btnConvert->click();
        EXPECT_EQ(qztest::ReadFileBytes(target), expected);
        EXPECT_TRUE(dialogs.empty());
        // Typed again onto an existing file: asked first; No keeps it.
        answer = mbNo;
        ASSERT_TRUE(WriteFileAtomic(target, "keep"));
        d.btnedtDest->setText(QString::fromStdString(target));
        d.btnConvert->click();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(qztest::ReadFileBytes(target), "keep");
        answer = mbYes;
        d.btnConvert->click();
        EXPECT_EQ(qztest::ReadFileBytes(target), expected);
        // The sample itself as the target is refused (a box with OK alone).
        answer = TMsgDlgAnswer::Escape();
        dialogs.clear();
        d.btnedtDest->setText(QString::fromStdString(sample));
        d.btnConvert->click();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].Message, "Die Zieldatei darf nicht das Sample selbst sein!");
        EXPECT_EQ(qztest::ReadFileBytes(sample), qztest::JoinDatagrams(all));
        // A failed conversion is reported.
        dialogs.clear();
        const std::string bad = dir + "/bad.tss";
        ASSERT_TRUE(WriteFileAtomic(bad, std::string(1460 * 10, '\0')));
        AnswerFileDialog(QString::fromStdString(bad));
        d.btnedtSource->OnBtnClick();
        d.btnedtDest->setText(QString::fromStdString(dir + "/out2.ts"));
        d.btnConvert->click();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].Message, "Fehler beim Konvertieren des Transportstroms!");
        EXPECT_TRUE(d.btnConvert->isEnabled());
    });
}

// A sample of a real broadcast cut into the device's datagrams with two lost: the dialog writes exactly
// the whole packets of the longest run without a loss.
TEST_F(DevDialogs, ConvertARealCaptureWritesThePacketsOfItsLosslessSpan)
{
    QZ_REQUIRE_TS_DATA(data);
    const std::string ts = qztest::ReadFileBytes(data + "/dvbs_astra_nit_bat_cat_pmt_ca_test-011.ts");
    ASSERT_FALSE(ts.empty());
    StartConnected();
    // At 20 Mbit/s the span lasts long enough to count as a sample (at least 90 ms).
    qztest::TCaptureOptions o;
    o.StampStep = qztest::StampStepForRate(20e6);
    std::vector<std::string> all = qztest::CutIntoCaptureDatagrams(ts, o);
    ASSERT_GT(all.size(), 400u);
    // Runs 0..2, 4..299 (the longest), 301.. .
    all.erase(all.begin() + 300);
    all.erase(all.begin() + 3);
    const std::string sample = dir + "/Streams/astra.tss";
    ASSERT_TRUE(WriteFileAtomic(sample, qztest::JoinDatagrams(all)));
    const size_t firstPacket = (4 * 1428 + 187) / 188, endPacket = 300 * 1428 / 188;
    const std::string target = dir + "/Streams/astra.ts";
    Run<TTSConvertForm>(form->aConvertTS, [&](TTSConvertForm& d) {
        AnswerFileDialog(QString::fromStdString(sample));
        d.btnedtSource->OnBtnClick();
        ASSERT_EQ(d.SourceName, sample);
        d.btnedtDest->setText(QString::fromStdString(target));
        d.btnConvert->click();
    });
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    const std::string written = qztest::ReadFileBytes(target);
    EXPECT_EQ(written.size(), (endPacket - firstPacket) * 188);
    EXPECT_TRUE(written == ts.substr(firstPacket * 188, (endPacket - firstPacket) * 188));
}

} // namespace
