// The splash and about window: settings, release text, information lines, language switches, the
// start-up and information modes, the click hook, and the check that its German text block matches it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <filesystem>

#include "CoreHooks.h"
#include "IniFile.h"
#include "InfoPanel.h"
#include "LangBlockCheck.h"
#include "NAVO_Language.h"
#include "Splash_01.h"
#include "Stream.h"
#include "TestSupport.h"
#include "lcQtGather.h"
#include "lcFormData.h"
#include "lcQtLang.h"

namespace {

// Counts the splash windows that were shown.
class TShowSpy : public QObject {
public:
    // Read after the filter is removed again, so it holds only the shows seen during one
    // ShowStartupSplash call.
    int Shown = 0;
    // Installed on qApp, the filter sees events for every object. It counts Show events whose
    // receiver is a splash window and returns false so the window still gets the event.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && dynamic_cast<TNAVOSplash_01*>(o)) ++Shown;
        return false;
    }
};

// Splash windows are freed through deferred deletion. Sending the posted DeferredDelete events
// frees them now, so topLevelWidgets and QPointer checks see them gone. processEvents then handles
// whatever the deletions queued.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Counts top-level widgets that are splash windows; a result of 0 after a release shows that no
// window is left behind.
int SplashWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += dynamic_cast<TNAVOSplash_01*>(w) != nullptr;
    return n;
}

class Splash : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory for its settings and language files. The hooks
    // replace plain messages, version reading and URL opening, so nothing waits on a dialog or
    // reaches the system.
    void SetUp() override
    {
        dir = qztest::MakeTempDir();
        CoreHooks::Hooks().ShowPlainMessage = [](const std::string&) {};
        // The lambda captures this and reads version and flags each time it is called. A test can
        // change those fields between two splash creations and the next window picks up the new
        // values.
        TNAVOSplash_01::VersionInfoHook() = [this](TPrgVerInfo& v) {
            v.CompanyName = "NAVO";
            v.FileDescription = "DE-Rozer Konfiguration";
            v.FileVersion = version;
            v.InternalName = "derozer";
            v.Copyright = "NAVO 2026";
            v.ProductName = "DE-Rozer";
            v.ProductVersion = "2.15";
            v.Comments = "Kommentar";
            v.Flags = flags;
        };
        // Opened links are recorded in opened instead of being launched.
        TNAVOSplash_01::OpenUrlHook() = [this](const QUrl& u) { opened << u.toString(); };
    }
    // The splash is released and its deletion flushed before the language module is freed and the
    // directory removed.
    void TearDown() override
    {
        ReleaseSplash();
        FlushDeletes();
        FreeLangDataModule();
        // Restores the hook that reads the real program version info, so later tests see the
        // normal behaviour.
        TNAVOSplash_01::VersionInfoHook() = [](TPrgVerInfo& info) { GetProgramVersionInfo(info); };
        CoreHooks::ResetHooks();
        std::filesystem::remove_all(dir);
    }
    // Each pair becomes a key in section SPLASH of derozer.dat. Keys already in the file stay
    // unless overwritten, which is why the table test deletes the file before each row.
    void Settings(const std::vector<std::pair<std::string, std::string>>& values)
    {
        TIniFile ini(dir + "/derozer.dat");
        for (const auto& [k, v] : values) ini.WriteString("SPLASH", k, v);
    }
    // An optional derozer.sil language file is written first. The language module is then created
    // from the directory's base name and settings file.
    void Start(const std::string& sil = std::string())
    {
        if (!sil.empty()) {
            // An ASSERT in a void helper only returns from Start; the calling test carries on.
            ASSERT_TRUE(WriteFileAtomic(dir + "/derozer.sil", sil));
        }
        CreateLangDataModule(dir + "/derozer", dir + "/derozer.dat");
    }
    // Opens the about window and waits for its second step.
    TNAVOSplash_01* Info()
    {
        ShowInfoSplash();
        TNAVOSplash_01* s = CurrentSplash();
        if (!s) return nullptr;
        if (!QTest::qWaitForWindowExposed(s)) return nullptr;
        return QTest::qWaitFor([&] { return s->InfoPanel->Active(); }, 3000) ? s : nullptr;
    }

    std::string dir;
    // The version hook reads these defaults; tests overwrite them before building a splash.
    std::string version = "2.15.0.3";
    std::string flags = "-";
    QStringList opened;
};

TEST_F(Splash, StartupSettingsTable)
{
    // Each row gives settings, whether a window is shown, the expected show-timer interval, and
    // whether the second-name labels are visible.
    struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> settings;
        bool shown;
        int interval;
        bool secondName;
    } cases[] = {
        {"defaults", {}, true, 3000, true},
        {"not shown", {{"ShowSplash", "0"}}, false, 3000, true},
        {"second name empty", {{"PrgName2", ""}}, true, 3000, false},
        {"bad values read as defaults", {{"ShowTime", "abc"}, {"ShowSplash", "ja"}}, true, 3000, true},
        {"time 0", {{"ShowTime", "0"}}, true, 0, true},
        {"time negative", {{"ShowTime", "-5"}}, true, 0, true},
    };
    for (const auto& c : cases) {
        // Removes the previous row's settings so each row starts from the defaults.
        std::filesystem::remove(dir + "/derozer.dat");
        Settings(c.settings);
        Start();
        TShowSpy spy;
        // The spy is installed only around ShowStartupSplash, so it counts just this call's shows.
        qApp->installEventFilter(&spy);
        ShowStartupSplash();
        qApp->removeEventFilter(&spy);
        EXPECT_EQ(spy.Shown, c.shown ? 1 : 0) << c.what;
        TNAVOSplash_01* s = CurrentSplash();
        if (!c.shown) {
            EXPECT_EQ(s, nullptr) << c.what;
            FlushDeletes();
            EXPECT_EQ(SplashWindows(), 0) << c.what;
        } else {
            ASSERT_NE(s, nullptr) << c.what;
            EXPECT_TRUE(s->isVisible());
            EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(s->size(), QSize(435, 236));
            EXPECT_FALSE(s->InfoPanel->isVisible());
            EXPECT_EQ(s->ShowTimer->interval(), c.interval) << c.what;
            EXPECT_EQ(s->PrgLabel_2->isVisible(), c.secondName) << c.what;
            EXPECT_EQ(s->PrgLabel_2s->isVisible(), c.secondName) << c.what;
            EXPECT_EQ(s->PrgLabel_1s->text(), s->PrgLabel_1->text());
            EXPECT_EQ(s->InfoPanel->Lines().value(1), c.secondName ? "NAVO Software" : "NAVO ") << c.what;
            // A show time of 0 or below gives interval 0, so the timer fires on the first
            // event-loop pass.
            if (c.interval == 0) {
                // Time is up at the first pass of the event loop.
                QCoreApplication::processEvents();
                EXPECT_EQ(CurrentSplash(), nullptr) << c.what;
            }
        }
        // Every row cleans up fully, language module included, so the next Start reads that row's
        // settings afresh.
        ReleaseSplash();
        FlushDeletes();
        EXPECT_EQ(SplashWindows(), 0);
        FreeLangDataModule();
    }
}

TEST_F(Splash, GoesOnceTheShowTimeHasPassed)
{
    Settings({{"ShowTime", "200"}});
    Start();
    QElapsedTimer clock;
    clock.start();
    ShowStartupSplash();
    QPointer<TNAVOSplash_01> s = CurrentSplash();
    ASSERT_TRUE(s);
    // After 100 ms of a 200 ms show time the window must still be the current one. The elapsed
    // check skips that assertion if the wait itself overran.
    QTest::qWait(100);
    if (clock.elapsed() < 190) { // (unless the machine stalled meanwhile)
        EXPECT_EQ(CurrentSplash(), s.data());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CurrentSplash(); }, 3000));
    EXPECT_GE(clock.elapsed(), 200);
    // CurrentSplash is cleared when time is up, but the object is freed later by deferred
    // deletion, hence a separate wait on the QPointer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s; }, 1000)); // freed by the event loop
    // The information action during the start-up splash does nothing.
    Settings({{"ShowTime", "5000"}});
    ShowStartupSplash();
    TNAVOSplash_01* start = CurrentSplash();
    // While a start-up splash exists, ShowInfoSplash neither replaces it nor switches it to the
    // information step.
    ShowInfoSplash();
    EXPECT_EQ(CurrentSplash(), start);
    QTest::qWait(1200);
    EXPECT_FALSE(start->InfoPanel->Active());
    EXPECT_TRUE(start->PrgLabel_1->isVisible());
}

TEST_F(Splash, ReleaseTextAndInformationLines)
{
    struct {
        std::string version, flags, release;
    } cases[] = {{"2.15.0.3", "-", "Release 2.15"}, {"2.15.0.3", "Pre-Release", "Pre-Release 2.15"}};
    // One language module serves both rows; only the fields the hook reads change between them.
    Start();
    for (const auto& c : cases) {
        version = c.version;
        flags = c.flags;
        ShowStartupSplash();
        TNAVOSplash_01* s = CurrentSplash();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->RelLabel->text().toStdString(), c.release);
        // Released so that the next row builds a new splash, which calls the hook with the changed
        // flags.
        ReleaseSplash();
    }
    flags = "-";
    ShowStartupSplash();
    const QStringList expected = {"NAVO",
                                  "NAVO Software",
                                  "DE-Rozer Konfiguration",
                                  "DE-Rozer",
                                  "",
                                  "Dateiversion 2.15.0.3",
                                  "Produktversion 2.15",
                                  "Kommentar",
                                  "-",
                                  "",
                                  "Interner Name: derozer",
                                  "",
                                  "Copyright NAVO 2026",
                                  "",
                                  "",
                                  "Musterfirma GmbH",
                                  "Beispielstra\u00dfe 1",
                                  "00000 Musterstadt",
                                  "Telefon: +49 (0) 000 000000-0",
                                  "Fax: +49 (0) 000 000000-9",
                                  "E-Mail: info@example.com"};
    EXPECT_EQ(CurrentSplash()->InfoPanel->Lines(), expected);
}

TEST_F(Splash, LanguageSwitchReadsTheLinesAgain)
{
    Settings({{"PrgName1", "Remux"}});
    // Each string has one column per language, split by the ~!@# marker; language 1 is German,
    // language 2 English. The file-version label, the phone label and the first caption are
    // translated.
    Start("[Language names - for internal use only!]\r\nLanguage_1=German\r\nLanguage_2=English\r\n"
          "[Strings]\r\n"
          "TLangDataModule.strNAVO_CoreLib_sFileVer=Dateiversion~!@#File version~!@#\r\n"
          "TLangDataModule.strNAVO_Globals_sTelefon=Telefon: 1~!@#Phone: 1~!@#\r\n"
          "[Captions]\r\nTNAVOSplash_01.PrgLabel_1=Vorgabe~!@#Default~!@#\r\n");
    ShowStartupSplash();
    TNAVOSplash_01* s = CurrentSplash();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->InfoPanel->Lines().value(5), "Dateiversion 2.15.0.3");
    // Switching to language 2 makes the open splash rebuild its information lines from the
    // translated strings.
    LangDataModule()->LangDispatcher.SetActiveLanguage(2);
    // PrgName1 from the settings takes precedence over the translated caption.
    EXPECT_EQ(s->PrgLabel_1->text(), "Remux"); // the settings win over the translated default
    EXPECT_EQ(s->InfoPanel->Lines().value(5), "File version 2.15.0.3");
    EXPECT_EQ(s->InfoPanel->Lines().value(18), "Phone: 1");
}

TEST_F(Splash, AboutWindowSecondStepAndClicks)
{
    Start();
    ShowInfoSplash();
    TNAVOSplash_01* s = CurrentSplash();
    ASSERT_NE(s, nullptr);
    // In information mode no show timer runs; the window stays until it is clicked.
    EXPECT_FALSE(s->ShowTimer->isActive());
    // Right after creation the start-up labels are still shown; the second step begins only once
    // the window is exposed.
    EXPECT_TRUE(s->PrgLabel_1->isVisible());
    EXPECT_FALSE(s->InfoPanel->Active());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->InfoPanel->Active(); }, 3000));
    for (QLabel* l : {s->PrgLabel_1, s->PrgLabel_1s, s->PrgLabel_2, s->PrgLabel_2s, s->RelLabel, s->CopyrightLabel})
        EXPECT_FALSE(l->isVisible()) << l->objectName().toStdString();
    EXPECT_TRUE(s->InfoPanel->isVisible());
    // The panel's fixed geometry and scrolling settings: one step every 50 ms, cycling back to the
    // start.
    EXPECT_EQ(s->InfoPanel->geometry(), QRect(8, 77, 217, 151));
    EXPECT_EQ(s->InfoPanel->Interval(), 50);
    EXPECT_TRUE(s->InfoPanel->Cycled());
    // Proves the panel really scrolls rather than only being active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->InfoPanel->ScrollPos() > 2; }, 2000));

    // Right press: nothing. Left on the link: the link opens, the window stays.
    QTest::mousePress(s, Qt::RightButton, {}, QPoint(100, 150));
    QTest::mouseRelease(s, Qt::RightButton, {}, QPoint(100, 150));
    EXPECT_EQ(CurrentSplash(), s);
    // A left press and release on URLLabel opens kUrl through the hook and keeps the window open.
    QTest::mousePress(s->URLLabel, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(s->URLLabel, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, QStringList{TNAVOSplash_01::kUrl});
    EXPECT_EQ(CurrentSplash(), s);

    // A button of another window is clicked as usual.
    QWidget other;
    other.setGeometry(0, 0, 120, 60);
    auto* button = new QPushButton("Los", &other);
    button->setGeometry(10, 10, 80, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // Moves the other window clear of the splash so that the button click cannot land on the
    // splash.
    if (s->geometry().intersects(other.geometry())) other.move(s->geometry().right() + 20, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(CurrentSplash(), s);

    // Middle press elsewhere on the window: gone; the hook is gone with it.
    QPointer<TNAVOSplash_01> gone = s;
    // A middle press anywhere off the link closes the window at once: CurrentSplash is null before
    // the release arrives.
    QTest::mousePress(s, Qt::MiddleButton, {}, QPoint(100, 150));
    EXPECT_EQ(CurrentSplash(), nullptr);
    QTest::mouseRelease(gone, Qt::MiddleButton, {}, QPoint(100, 150));
    // The second click reaching the button shows that the hook was removed together with the
    // window.
    QTest::mouseClick(button, Qt::LeftButton); // a later press reaches nothing freed
    EXPECT_EQ(clicks, 2);
    FlushDeletes();
    // The window object itself goes only when the deferred deletes are run.
    EXPECT_FALSE(gone);

    // A left press elsewhere closes it too; a new one can be made at once.
    TNAVOSplash_01* again = Info();
    ASSERT_NE(again, nullptr);
    QTest::mousePress(again, Qt::LeftButton, {}, QPoint(60, 140));
    EXPECT_EQ(CurrentSplash(), nullptr);
    // A new information window can be made right after one is closed.
    ShowInfoSplash();
    EXPECT_NE(CurrentSplash(), nullptr);
    ReleaseSplash();
    ReleaseSplash(); // twice: nothing
    FlushDeletes();
    EXPECT_EQ(SplashWindows(), 0);
}

// The German text blocks of the windows match the windows: gathering each window gives exactly the
// rows of its block (message rows aside). With QZ_WRITE_LANG_BLOCKS set, the blocks are written anew.
TEST_F(Splash, GermanBlocksMatchTheirWindows)
{
    // The language module must exist before the window's texts are gathered.
    Start();
    struct {
        std::string className;
        // Each row pairs the class name used as the block key with a factory for the window.
        std::function<QWidget*()> make;
    } windows[] = {
        {"TNAVOSplash_01", [] { return new TNAVOSplash_01(); }},
    };
    for (const auto& w : windows) {
        // The window is owned by unique_ptr and deleted once its check is done.
        std::unique_ptr<QWidget> window(w.make());
        qztest::ExpectWindowMatchesItsBlock(window.get(), w.className);
    }
}

} // namespace
