// The TV preview window offscreen: the programme menu, audio tracks, radio services, docking rules,
// sizes, keep-awake on a private session bus, the settings window, and closing during a stop.
#include "DockUtils.h"
#include "MPLayer.h"
#include "NumEdit.h"
#include "OperatorInput.h"
#include "TVFrm.h"
#include "TVLogFrm.h"
#include "TVSetFrm.h"
#include "TestSupport.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDockWidget>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test builds a TTVForm on a settings file in a fresh directory and points it at a udp URL.
// Form is a QPointer, so it turns null when the window is deleted elsewhere. The close test waits
// for that, and TearDown's delete then does nothing.
class TVFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = QString::fromStdString(qztest::MakeTempDir());
        Ini = (Dir + "/x.dat").toStdString();
        Form = new TTVForm(Ini);
        Form->SetStreamURL("udp://@localhost:56790");
    }
    void TearDown() override
    {
        delete Form.data();
        std::filesystem::remove_all(Dir.toStdString());
    }
    // Finds a programme menu action by its object name, using the "a<service>_<video>_<audio>"
    // names the tests pass.
    QAction* Named(const QString& name) { return Form->ProgramAction(name); }
    QString Dir;
    std::string Ini;
    QPointer<TTVForm> Form;
};

// Builds a service named "Service <sid>" with one "deu" audio entry per PID. The radio test passes
// -1 as the video PID.
TServiceInfo Service(uint16_t sid, uint8_t type, int video, std::vector<uint16_t> audio)
{
    TServiceInfo s;
    s.ServiceID = sid;
    s.ServiceType = type;
    s.Name = "Service " + std::to_string(sid);
    s.VideoPID = video;
    for (uint16_t a : audio) s.Audio.push_back({a, "deu", ""});
    return s;
}

// A window with a panel that the TV window docks into through the dock helper, as an input page has.
struct DockRig {
    QWidget page;
    // The panel the form docks into, named "pnlTVMain" and sized inside the 700x640 page.
    QFrame* site;
    TTVForm* tv;
    std::unique_ptr<TDockUtil> util = std::make_unique<TDockUtil>();

    // The order matters. The form becomes a window owned by page before Setup registers the site
    // and the form, then it is docked, and the holder and the page are shown.
    DockRig(TTVForm* form, const QString& dir) : tv(form)
    {
        page.resize(700, 640);
        site = new QFrame(&page);
        site->setObjectName("pnlTVMain");
        site->setGeometry(0, 0, 646, 574);
        // With page as its parent, the form is destroyed together with page when the rig goes at
        // the end of a test. The fixture's QPointer is then null, so TearDown deletes nothing
        // twice.
        tv->setParent(&page, Qt::Window);
        util->FileName = (dir + "/layout.dat").toStdString();
        // The layout file sits in the test directory and is not written on destruction, so no
        // layout carries over between tests.
        util->SaveOnDestroy = false;
        util->SameOwnerOnly = true;
        EXPECT_TRUE(util->Setup({site}, {nullptr}, {tv}, {1}));
        Dock();
        Holder()->show();
        page.show();
    }
    // The dock widget that currently holds the form.
    QDockWidget* Holder() const { return util->DockOf(tv); }
    void Dock() { util->ManualDock(tv, site); }
    void Float() { Holder()->setFloating(true); }
};

// Gives action texts in menu order. A submenu appears only as its own action's text.
QStringList MenuTexts(QMenu* m)
{
    QStringList t;
    for (QAction* a : m->actions()) t << a->text();
    return t;
}

} // namespace

TEST_F(TVFixture, ThirtyServicesFillOneLevelAndTheRestGoesToWeitere)
{
    TServiceInfoArr list;
    // Thirty TV services, with video PIDs 0x101 to 0x11E and one audio PID each from 0x201.
    for (uint16_t i = 1; i <= 30; ++i) list.push_back(Service(i, 0x01, 0x100 + i, {static_cast<uint16_t>(0x200 + i)}));
    Form->SetServiceList(list, true);
    const QStringList top = MenuTexts(Form->ProgramsMenu());
    // Twenty-five services plus the "Weitere..." entry make 26 top entries. Its submenu holds the
    // remaining five, in list order.
    ASSERT_EQ(top.size(), 26);
    EXPECT_EQ(top.first(), "Service 1");
    EXPECT_EQ(top[24], "Service 25");
    EXPECT_EQ(top.last(), "Weitere...");
    QMenu* more = Form->ProgramsMenu()->actions().last()->menu();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(MenuTexts(more), QStringList({"Service 26", "Service 27", "Service 28", "Service 29", "Service 30"}));
    // Replacing the list frees the old entries.
    Form->SetServiceList({Service(7, 0x01, 0x100, {0x101})}, true);
    EXPECT_EQ(MenuTexts(Form->ProgramsMenu()), QStringList({"Service 7"}));
    // Only one action remains after the replacement, so none of the thirty old entries is kept.
    EXPECT_EQ(Form->ProgramActions().size(), 1u);
}

TEST_F(TVFixture, TwoAudioTracksGiveSubEntriesThatSetThePIDsAndCheckTheService)
{
    TServiceInfo s = Service(0x0101, 0x01, 0x200, {});
    s.Audio = {{0x201, "deu", ""}, {0x202, "eng", "Hearing Impaired"}};
    Form->SetServiceList({s, Service(0x0102, 0x01, 0x300, {0x301})}, true);
    // Object names are decimal: 0x0101 is 257 and 0x200 is 512. The service with two tracks gets
    // 65535 as its audio part and a submenu with one entry per track, labelled by language plus
    // the description in parentheses.
    QAction* own = Named("a257_512_65535");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->menu(), nullptr);
    EXPECT_EQ(MenuTexts(own->menu()), QStringList({"deu", "eng (Hearing Impaired)"}));
    // 0x202 is 514, the second, English track.
    QAction* second = Named("a257_512_514");
    ASSERT_NE(second, nullptr);
    // Triggering a track sets both PIDs and checks both the track and its parent service entry.
    second->trigger();
    EXPECT_EQ(Form->Player().VideoID, 0x200);
    EXPECT_EQ(Form->Player().AudioID, 0x202);
    EXPECT_TRUE(own->isChecked());
    EXPECT_TRUE(second->isChecked());
    // A service with one track carries its PID and is not checked by a track.
    QAction* single = Named("a258_768_769");
    ASSERT_NE(single, nullptr);
    // 0x0102, 0x300 and 0x301 are 258, 768 and 769. Choosing another service unchecks the first
    // one.
    single->trigger();
    EXPECT_EQ(Form->Player().AudioID, 0x301);
    EXPECT_FALSE(own->isChecked());
    // Names that do not follow the pattern change nothing.
    QAction bogus("x");
    bogus.setObjectName("b1_2");
    // aProgramsExecute is called directly with a name outside the pattern. The video PID stays
    // 0x300 from the last valid choice.
    Form->aProgramsExecute(&bogus);
    EXPECT_EQ(Form->Player().VideoID, 0x300);
}

TEST_F(TVFixture, ARadioServiceRunsWithoutVideoAndKeepsTheDisplayHidden)
{
    // Service type 0x02 with no video and audio 0x401 (1025) gives an entry whose video part is
    // 65535.
    Form->SetServiceList({Service(0x0103, 0x02, -1, {0x401})}, true);
    QAction* radio = Named("a259_65535_1025");
    ASSERT_NE(radio, nullptr);
    radio->trigger();
    EXPECT_EQ(Form->Player().VideoID, -1);
    EXPECT_EQ(Form->Player().AudioID, 0x401);
    // A VideoID of -1 yields no -vid argument, and the display panel stays hidden inside the form.
    EXPECT_FALSE(Form->Player().BuildArguments().contains("-vid"));
    EXPECT_FALSE(Form->DisplayPanel()->isVisibleTo(Form));
}

TEST_F(TVFixture, DockedItCannotCloseAndHasNoSizeChoicesFloatingHalfSizeHalvesTheVideo)
{
    DockRig rig(Form, Dir);
    EXPECT_FALSE(Form->Floating());
    // While docked, the three size actions are disabled and close() is refused. Closing the dock
    // widget leaves both the form and its holder visible.
    for (QAction* a : {Form->aAnySize, Form->aHalfSize, Form->aOrigSize}) EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(Form->close());
    rig.Holder()->close(); // the dock widget's close box
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(rig.Holder()->isVisible());

    rig.Float();
    EXPECT_TRUE(Form->Floating());
    for (QAction* a : {Form->aAnySize, Form->aHalfSize, Form->aOrigSize}) EXPECT_TRUE(a->isEnabled());
    // Waits until the floating holder is exposed on screen, since the size actions resize real
    // widgets.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.Holder()));
    Form->Player().VideoHeight = 576;
    Form->Player().VideoWidth = 720;
    // Half of 720x576 is 360x288. Resizing may finish later, so the test waits; the display panel
    // then fills the video panel from its origin.
    Form->aHalfSize->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->VideoPanel()->size() == QSize(360, 288); }, 2000))
        << Form->VideoPanel()->width() << "x" << Form->VideoPanel()->height();
    EXPECT_EQ(Form->DisplayPanel()->geometry(), QRect(0, 0, 360, 288));
    Form->aOrigSize->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->VideoPanel()->size() == QSize(720, 576); }, 2000));
    // Docking again checks "Beliebige Größe".
    rig.Dock();
    EXPECT_FALSE(Form->Floating());
    EXPECT_TRUE(Form->aAnySize->isChecked());
    // The page goes first and takes the docked window with it.
}

TEST_F(TVFixture, TheButtonsShowThePlayerStateByTheirPictures)
{
    // Compares a button's icon with TVButtonPicture's pixmap of the same name, both rendered at
    // 16x16.
    auto same = [](QToolButton* b, const char* name) {
        return b->icon().pixmap(16, 16).toImage() == TVButtonPicture(name).toImage();
    };
    // An error shows both buttons off.
    struct Case {
        TPlayerState State;
        const char* Play;
        const char* Pause;
    };
    // In each state, Play shows ON only while playing and Pause shows ON only while paused. The
    // check marks of aPlay and aPause follow the same rule.
    for (const Case& c : {Case {psPlaying, "PLAYON", "PAUSEOFF"}, Case {psPaused, "PLAYOFF", "PAUSEON"},
                          Case {psError, "PLAYOFF", "PAUSEOFF"}, Case {psStopped, "PLAYOFF", "PAUSEOFF"}}) {
        Form->Player().SetState(c.State);
        EXPECT_TRUE(same(Form->PlayButton(), c.Play)) << int(c.State);
        EXPECT_TRUE(same(Form->PauseButton(), c.Pause)) << int(c.State);
        EXPECT_EQ(Form->aPlay->isChecked(), c.State == psPlaying);
        EXPECT_EQ(Form->aPause->isChecked(), c.State == psPaused);
    }
    // Each ON/OFF name gives a picture. A name without the suffix, such as "PLAY", gives a null
    // one.
    for (const char* name : {"PLAYON", "PLAYOFF", "PAUSEON", "PAUSEOFF", "MUTEON", "MUTEOFF"})
        EXPECT_FALSE(TVButtonPicture(name).isNull()) << name;
    EXPECT_TRUE(TVButtonPicture("PLAY").isNull());
    // The ON and OFF pictures must differ, otherwise the state checks above could not tell them
    // apart.
    EXPECT_FALSE(TVButtonPicture("PLAYON").toImage() == TVButtonPicture("PLAYOFF").toImage());
}

TEST_F(TVFixture, FitDisplayKeepsTheVideoAspectCentred)
{
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    Form->DisplayPanel()->show();
    Form->Player().VideoHeight = 576;
    Form->Player().VideoWidth = 720;
    // An 800x400 panel with a 720:576 = 5:4 video: the height limits the picture, so its width is
    // 400*5/4 = 500, centred at (800-500)/2 = 150.
    Form->VideoPanel()->resize(800, 400);
    Form->FitDisplay();
    EXPECT_EQ(Form->DisplayPanel()->geometry(), QRect(150, 0, 500, 400));
    // A 400x800 panel: the width limits the picture, so its height is 400*4/5 = 320, centred at
    // (800-320)/2 = 240.
    Form->VideoPanel()->resize(400, 800);
    Form->FitDisplay();
    EXPECT_EQ(Form->DisplayPanel()->geometry(), QRect(0, 240, 400, 320));
}

// ---- Keep-awake on a private session bus with a test ScreenSaver object.

namespace {

// A D-Bus object that records the member name of each call it gets. Calls is guarded by Lock
// because the object lives on another thread while the test reads the list through Taken.
class TTestSaver : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        {
            QMutexLocker l(&Lock);
            Calls << m.member();
        }
        // Inhibit is answered with the value 42 and every other member with an empty reply, so a
        // caller waiting on either call gets an answer.
        QDBusMessage reply = m.createReply(m.member() == "Inhibit" ? QVariantList {QVariant::fromValue(uint(42))} : QVariantList {});
        c.send(reply);
        // Returning true marks every message as handled by this object.
        return true;
    }
    QStringList Taken()
    {
        QMutexLocker l(&Lock);
        return Calls;
    }
    QMutex Lock;
    QStringList Calls;
};

} // namespace

TEST_F(TVFixture, PlayingHoldsTheScreenSaverInhibitAndStopReleasesIt)
{
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    // The private dbus-daemon prints its address as the first output line, which is read below;
    // the test is skipped if nothing arrives within 5 s.
    bus.start(daemon, {"--session", "--nofork", "--print-address"});
    if (!bus.waitForReadyRead(5000)) GTEST_SKIP() << "no private session bus could be started";
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    // The saver is moved onto this started thread, which is stopped after both connections are
    // gone.
    QThread thread;
    thread.start();
    {
        // Two named connections to the private bus. The server one registers the ScreenSaver
        // object and name; TKeepAwake is told to use the client one through BusName.
        QDBusConnection server = QDBusConnection::connectToBus(address, "qz_saver_server");
        QDBusConnection client = QDBusConnection::connectToBus(address, "qz_saver_client");
        ASSERT_TRUE(server.isConnected() && client.isConnected());
        TTestSaver saver;
        saver.moveToThread(&thread);
        ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/ScreenSaver", &saver));
        ASSERT_TRUE(server.registerService("org.freedesktop.ScreenSaver"));
        TKeepAwake::BusName = "qz_saver_client";

        qputenv("QZ_STANDIN_LOG", (Dir + "/standin").toUtf8());
        Form->Player().PlayerPath = QZ_STANDIN_PLAYER;
        Form->show();
        Form->aPlay->trigger();
        // Held is already true right after aPlay, before the process reports that it is playing.
        EXPECT_TRUE(Form->KeepAwake().Held());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Player().State == psPlaying; }, 5000));
        Form->aStop->trigger();
        EXPECT_FALSE(Form->KeepAwake().Held());
        // One play and one stop make exactly one Inhibit and one UnInhibit, in that order.
        EXPECT_EQ(saver.Taken(), QStringList({"Inhibit", "UnInhibit"}));
        // The player ending by itself releases it too.
        Form->aPlay->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Player().State == psPlaying; }, 5000));
        // ProcessEnded(0) is called directly after Kill, so the end is handled at once. The
        // inhibit must be released, which brings the total to four calls.
        Form->Player().Kill();
        Form->Player().ProcessEnded(0);
        EXPECT_FALSE(Form->KeepAwake().Held());
        EXPECT_EQ(saver.Taken().size(), 4);
        // BusName is cleared and the object and name are unregistered while the connections still
        // exist, at the end of their block.
        TKeepAwake::BusName.clear();
        server.unregisterObject("/org/freedesktop/ScreenSaver");
        server.unregisterService("org.freedesktop.ScreenSaver");
    }
    // The connections are dropped only after the block, once the QDBusConnection objects are gone;
    // the thread and the bus process end last.
    QDBusConnection::disconnectFromBus("qz_saver_server");
    QDBusConnection::disconnectFromBus("qz_saver_client");
    thread.quit();
    thread.wait();
    bus.kill();
    bus.waitForFinished();
}

TEST_F(TVFixture, ClosingTheWindowDuringAStopIsDeferredAndClean)
{
    qputenv("QZ_STANDIN_LOG", (Dir + "/standin").toUtf8());
    Form->Player().PlayerPath = QZ_STANDIN_PLAYER;
    Form->show();
    Form->aPlay->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Player().State == psPlaying; }, 5000));
    // The form's own handler is kept and called first. Then, on psStopping, the window closes and
    // schedules its deletion while Stop is still running.
    auto own = Form->Player().OnStateChange;
    TTVForm* f = Form;
    Form->Player().OnStateChange = [own, f](TPlayerState s) {
        own(s);
        if (s == psStopping) {
            f->close();
            f->deleteLater();
        }
    };
    Form->aStop->trigger();
    // Form turns null once deleteLater has run, so the test passes only if the deferred deletion
    // happens within 3 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.isNull(); }, 3000));
}

// ---- Settings window.

TEST_F(TVFixture, SettingsApplyWritesTheElevenKeysAndTruncatesNumbers)
{
    TTVSetForm& set = *Form->SetForm();
    set.show();
    // Apply starts disabled, and the device combo and its label are enabled only for audio output
    // index 3. Any change enables Apply.
    EXPECT_FALSE(set.btnApply->isEnabled());
    EXPECT_FALSE(set.cbAudioDev->isEnabled());
    set.cbAudioOut->setCurrentIndex(3);
    EXPECT_TRUE(set.cbAudioDev->isEnabled());
    EXPECT_TRUE(set.lblAudioDev->isEnabled());
    set.cbAudioOut->setCurrentIndex(2);
    EXPECT_FALSE(set.cbAudioDev->isEnabled());
    EXPECT_TRUE(set.btnApply->isEnabled());
    set.edtCache->clear();
    // "4096,7" is typed and CacheSize becomes 4096 with the fraction dropped. The spaces around
    // the extra parameters are trimmed off.
    QTest::keyClicks(set.edtCache, "4096,7");
    QTest::keyClicks(set.edtParams, "  -vo null  ");
    set.btnApply->click();
    EXPECT_FALSE(set.btnApply->isEnabled());
    EXPECT_EQ(Form->Player().CacheSize, 4096);
    EXPECT_EQ(Form->Player().AudioOut, 2);
    EXPECT_EQ(Form->Player().AddParams, "-vo null");
    QFile f(QString::fromStdString(Ini));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // All eleven keys must be in the file: some with the values set here, some only checked by
    // name.
    for (const char* k : {"AudioOut=2", "AudioDev=", "PostProc=1", "Deinterlace=0", "Aspect=0", "ReIndex=", "PriorityBoost=",
                          "IdleMode=", "CacheSize=4096", "AutoSyncVal=30", "AddParams=-vo null"})
        EXPECT_TRUE(text.contains(k)) << k << "\n" << text.toStdString();
    // Cancel leaves the player as it is; the next showing reloads.
    set.cbPostProc->setCurrentIndex(2);
    set.btnCancel->click();
    EXPECT_EQ(Form->Player().PostProc, 1);
    set.show();
    EXPECT_EQ(set.cbPostProc->currentIndex(), 1);
    EXPECT_FALSE(set.btnApply->isEnabled());
    // A number beyond 32 bits stores 0, and a stream then still gets the default cache.
    set.edtCache->setText("99999999999");
    set.btnApply->click();
    // 99999999999 does not fit in 32 bits, so 0 is stored. A cache of 0 on a udp URL still gives
    // "-cache 4096".
    EXPECT_EQ(Form->Player().CacheSize, 0);
    EXPECT_TRUE(Form->Player().BuildArguments().join(' ').contains("-cache 4096"));
}

// A check box marks the settings changed however it is toggled; showing them again loads them quietly.
TEST_F(TVFixture, SettingsCheckBoxesMarkAChangeHoweverTheyAreToggled)
{
    TTVSetForm& set = *Form->SetForm();
    // Each round toggles chkIdle by mouse, keyboard or accessibility, and Pick must return an
    // empty result. Showing the window reloads with Apply off, the toggle enables Apply, Apply
    // stores the box, and Cancel hides the window for the next round.
    for (qztest::TPick how : {qztest::TPick::Mouse, qztest::TPick::Keyboard, qztest::TPick::Accessibility}) {
        SCOPED_TRACE(qztest::PickName(how));
        set.show();
        ASSERT_FALSE(set.btnApply->isEnabled());
        ASSERT_EQ(qztest::Pick(set.chkIdle, how), "");
        EXPECT_TRUE(set.btnApply->isEnabled());
        set.btnApply->click();
        EXPECT_EQ(Form->Player().IdleMode, set.chkIdle->isChecked());
        set.btnCancel->click();
    }
}

TEST_F(TVFixture, ADeviceIndexOutsideTheListSelectsNoDevice)
{
    // AudioDev 500 is outside the device list, so the combo shows no selection and the arguments
    // name ALSA with no device.
    Form->Player().AudioOut = 3;
    Form->Player().AudioDev = 500;
    TTVSetForm& set = *Form->SetForm();
    set.show();
    EXPECT_EQ(set.cbAudioDev->currentIndex(), -1);
    EXPECT_TRUE(Form->Player().BuildArguments().join(' ').contains("-ao alsa -autoq"));
}

TEST_F(TVFixture, DockingAgainRestartsARunningPlayerInTheNewWindow)
{
    qputenv("QZ_STANDIN_LOG", (Dir + "/standin").toUtf8());
    Form->Player().PlayerPath = QZ_STANDIN_PLAYER;
    Form->show();
    Form->aPlay->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Player().State == psPlaying; }, 5000));
    const qint64 first = Form->Player().Process()->processId();
    // Docking moves the form into a new window. The running player is restarted there with a new
    // pid, and the old process is gone.
    DockRig rig(Form, Dir);
    ASSERT_FALSE(Form->Floating());
    ASSERT_TRUE(Form->Player().IsRunning());
    EXPECT_NE(Form->Player().Process()->processId(), first);
    EXPECT_FALSE(QFile::exists(QString("/proc/%1").arg(first)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Player().State == psPlaying; }, 5000));
    Form->aStop->trigger();
    EXPECT_FALSE(Form->Player().IsRunning());
    // Floating it restarts the player once more.
    Form->aPlay->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Player().State == psPlaying; }, 5000));
    const qint64 docked = Form->Player().Process()->processId();
    // Floating restarts the player once more, again under a new pid.
    rig.Float();
    ASSERT_TRUE(Form->Player().IsRunning());
    EXPECT_NE(Form->Player().Process()->processId(), docked);
    Form->aStop->trigger();
    // The page goes first and takes the docked window with it.
}

TEST_F(TVFixture, ViewChoicesSetThePlayerAndLeaveTheOtherGroupsAlone)
{
    // Index 2 of the aspect and deinterlace groups sets the player's value to 2, which gives
    // "-aspect 16:9" as in the argument tests.
    QAction* wide = Form->AspectGroup->actions().at(2);
    QAction* adaptive = Form->DeinterlaceGroup->actions().at(2);
    Form->SetServiceList({Service(1, 0x01, 0x100, {0x101})}, true);
    QAction* service = Form->ProgramActions().front();
    service->trigger();
    wide->trigger();
    adaptive->trigger();
    EXPECT_EQ(Form->Player().Aspect, 2);
    EXPECT_EQ(Form->Player().Deinterlace, 2);
    // The service entry and aAnySize stay checked, so choosing in one action group does not
    // uncheck the others.
    EXPECT_TRUE(service->isChecked());
    EXPECT_TRUE(Form->aAnySize->isChecked());
    EXPECT_TRUE(Form->Player().BuildArguments().join(' ').contains("-aspect 16:9"));
}
