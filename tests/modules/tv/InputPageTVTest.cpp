// The input page's "TV" sheet against the in-process emulator: the TV window docked into its panel
// through the dock helper, named and fed by the page (stream URL, programme list of the analysis), a
// closed floating window docking back, the focus leaving the page stopping the player, and Debian's
// mplayer playing the fixture stream that the emulator sends and the page's live measurement relays.
#include "InModPropBaseFrame.h"
#include "ModuleTiles.h"

#include "CoreHooks.h"
#include "DataRateGetter.h"
#include "DeviceEmulator.h"
#include "DockUtils.h"
#include "EmulatorModules.h"
#include "EmulatorStreamer.h"
#include "InputFixture.h"
#include "Layer_UDPIPBase.h"
#include "MPLayer.h"
#include "PlayerFixture.h"
#include "QtCoreHooks.h"
#include "Remux.h"
#include "SampleGetter.h"
#include "TVFrm.h"
#include "TVLogFrm.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A device with a DVB-S module in slot 1 on 127.0.0.31, its TS output streamed by the emulator; the
// page's TV sheet is shown (the "Debug" setting).
struct TVPage : ::testing::Test {
    void SetUp() override
    {
        CoreHooks::ResetHooks();
        CoreHooks::Hooks().RunOnGuiThreadAndWait = RunOnQtGuiThreadAndWait;
        CoreHooks::Hooks().ProcessMessages = [] { QCoreApplication::processEvents(); };
        dir = qztest::MakeTempDir();
        TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
        TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
        TInputModPropFrame::DebugSetting = true;
        port = playerfx::FreePortPair(57100, 57160, "127.0.0.31");
        ASSERT_GT(port, 0) << "no free port pair in 57100..57159";
        std::string error;
        ASSERT_TRUE(emu.Start("127.0.0.31", static_cast<uint16_t>(port), &error)) << error;
        playerfx::EmulateDVBSDevice(emu, modules, streamer);
        RegisterStandInTiles(views);
        RegisterModuleTiles(views);
    }
    // Streams the source (a file, else the bytes) and connects the program's model.
    void Connect(const QString& file, const std::string& bytes, double rate)
    {
        streamer.SetRate(rate);
        if (!file.isEmpty()) ASSERT_TRUE(streamer.SetSourceFile(EmulatorStreamer::AnySelection, file.toStdString()));
        else ASSERT_TRUE(streamer.SetSourceData(EmulatorStreamer::AnySelection, bytes));
        model = std::make_unique<TQZRemux>(dir + "/derozer.dat", &views);
        model->Transport->SetHost(emu.Address());
        model->Transport->SetPort(emu.Port());
        model->Transport->SetTimeout(500);
        model->Transport->SetRetry(1);
        model->WaitStepMs = 1;
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            messages.push_back(info.Message);
            return TMsgDlgAnswer::Escape();
        });
        ASSERT_TRUE(model->Connect(true));
        ASSERT_TRUE(model->Modules[0]);
        page = dynamic_cast<TInputModPropFrame*>(model->Modules[0]->GetPropFrame(1));
        ASSERT_TRUE(page);
        page->SampleFolder = dir + "/Streams";
    }
    void TearDown() override
    {
        SetMessageDialogHook(nullptr);
        model.reset();
        streamer.Stop();
        emu.Stop();
        TInputModPropFrame::DebugSetting = false;
        TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
        TTSDataRateGetter::DefaultBindAddress = "0.0.0.0";
        CoreHooks::ResetHooks();
        std::filesystem::remove_all(dir);
    }
    QString Log() const { return page->TVForm->LogForm()->Memo()->toPlainText(); }

    std::string dir;
    int port = 0;
    DeviceEmulator emu;
    EmulatorModules modules;
    EmulatorStreamer streamer;
    TDeviceViewFactory views;
    std::unique_ptr<TQZRemux> model;
    TInputModPropFrame* page = nullptr;
    std::vector<std::string> messages;
};

} // namespace

TEST_F(TVPage, TheTVWindowIsDockedNamedAndFedByThePage)
{
    Connect({}, inputfx::BuildFixtureTS(60), 20e6);
    TTVForm* tv = page->TVForm;
    ASSERT_TRUE(tv);
    EXPECT_EQ(tv->objectName(), "TV101"); // kind 1, slot index 0, channel 1
    EXPECT_EQ(tv->StreamURL(), QString("udp://@localhost:%1").arg(port + 1));
    EXPECT_EQ(page->TVDock->SiteOfClient(tv), page->pnlTVMain);
    EXPECT_FALSE(tv->Floating());
    EXPECT_FALSE(tv->aHalfSize->isEnabled());
    EXPECT_TRUE(tv->windowTitle().startsWith("TV ")) << tv->windowTitle().toStdString();
    EXPECT_TRUE(tv->ProgramActions().empty());

    // The analysis gives the programme menu: the two TV services and the radio service of the fixture.
    page->ssTSSize->setValue(1);
    page->btnGetSampleClick();
    ASSERT_EQ(page->TSStatus, 1) << (messages.empty() ? "" : messages.front());
    QStringList names;
    for (QAction* a : tv->ProgramActions()) names << a->objectName();
    EXPECT_EQ(names, QStringList({"a1_257_258", "a2_513_258", "a3_769_65535"}));
    // A new capture forgets them.
    page->ClearAnalysis();
    EXPECT_TRUE(tv->ProgramActions().empty());

    // Floated and closed, the window docks back into its panel and stays shown.
    page->BFPageControl->setCurrentWidget(page->tsTV);
    page->ShowFrame();
    EXPECT_TRUE(tv->isVisible());
    EXPECT_TRUE(page->pnlTVMain->geometry().contains(QRect(page->pnlTVMain->pos(), QSize(646, 574))));
    QDockWidget* holder = page->TVDock->DockOf(tv);
    EXPECT_GE(holder->width(), 600) << holder->width() << "x" << holder->height();
    EXPECT_GE(holder->height(), 500);
    holder->setFloating(true);
    EXPECT_TRUE(tv->Floating());
    EXPECT_TRUE(tv->aHalfSize->isEnabled());
    holder->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tv->Floating() && holder->isVisible(); }, 2000));
    EXPECT_EQ(page->TVDock->SiteOfClient(tv), page->pnlTVMain);
}

TEST_F(TVPage, TheFocusLeavingThePageOnTheTVSheetStopsThePlayer)
{
    Connect({}, inputfx::BuildFixtureTS(20), 20e6);
    TTVForm* tv = page->TVForm;
    const QString log = QString::fromStdString(dir) + "/standin";
    qputenv("QZ_STANDIN_LOG", log.toUtf8());
    tv->Player().PlayerPath = QZ_STANDIN_PLAYER;
    int stops = 0;
    tv->OnStop = [&] { ++stops; };
    page->BFPageControl->setCurrentWidget(page->tsTV);
    tv->aPlay->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tv->Player().State == psPlaying; }, 5000));
    // Leaving the page from another sheet keeps it playing; leaving it from the TV sheet stops it.
    page->BFPageControl->setCurrentWidget(page->tsServices);
    page->FrameExit();
    EXPECT_EQ(tv->Player().State, psPlaying);
    EXPECT_EQ(stops, 0);
    page->BFPageControl->setCurrentWidget(page->tsTV);
    page->FrameExit();
    EXPECT_EQ(tv->Player().State, psStopped);
    EXPECT_FALSE(tv->Player().IsRunning());
    EXPECT_EQ(stops, 1);
}

TEST_F(TVPage, MPlayerPlaysTheRelayedStreamOfTheLiveMeasurement)
{
    const QString mplayer = QStandardPaths::findExecutable("mplayer");
    if (mplayer.isEmpty()) GTEST_SKIP() << "mplayer is not installed";
    const QString ts = playerfx::FixtureTS();
    if (ts.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed or could not make the fixture stream";
    Connect(ts, {}, 4e6);
    TTVForm* tv = page->TVForm;
    const QString url = QString("udp://@localhost:%1").arg(port + 1);

    // "TS laden": the fixture's service with its video and its one audio track.
    page->ssTSSize->setValue(1);
    page->btnGetSampleClick();
    ASSERT_NE(page->TSStatus, 6) << (messages.empty() ? "" : messages.front()); // 7: no NIT nor CAT
    QAction* service = tv->ProgramAction("a257_512_513");
    ASSERT_TRUE(service);

    // "Live!" PLAY, then the "TV" sheet keeps the measurement (and so the relayed stream) running.
    page->BFPageControl->setCurrentWidget(page->tsLive);
    page->sbPlayClick();
    ASSERT_TRUE(page->Measuring()) << (messages.empty() ? "" : messages.front());
    page->BFPageControl->setCurrentWidget(page->tsTV);
    ASSERT_TRUE(page->Measuring());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->RateGetter->DatagramsRelayed() > 50; }, 5000));

    TMPlayer& player = tv->Player();
    EXPECT_EQ(player.PlayerPath, mplayer);
    player.AddParams = "-vo null";
    player.AudioOut = 1;
    std::vector<int> program;
    player.OnProgramInfo = [&](int a, int v, int n) { program = {a, v, n}; };
    tv->aPlay->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.State == psPlaying; }, 10000)) << Log().toStdString();
    EXPECT_EQ(program, std::vector<int>({0x201, 0x200, 0x101})) << Log().toStdString();
    EXPECT_EQ(player.VideoHeight, 576);
    EXPECT_EQ(player.VideoWidth, 720);

    // Choosing the programme restarts the player on its PIDs.
    tv->LogForm()->Clear();
    service->trigger();
    EXPECT_TRUE(Log().contains("-vid 512 -aid 513")) << Log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.State == psPlaying; }, 10000)) << Log().toStdString();

    // "Stop" sends "quit" and leaves no player process (with -cache mplayer runs two).
    tv->aStop->trigger();
    EXPECT_EQ(player.State, psStopped);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return playerfx::ProcessesWith(url) == 0; }, 3000)) << "a player process is left";

    // Back on "Live!", "Services" ends the measurement.
    page->BFPageControl->setCurrentWidget(page->tsLive);
    ASSERT_TRUE(page->Measuring());
    page->BFPageControl->setCurrentWidget(page->tsServices);
    EXPECT_FALSE(page->Measuring());
}
