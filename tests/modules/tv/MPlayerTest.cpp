// The player controller with processes: the argument list, a stand-in player that ignores "quit" and
// SIGTERM, a missing player, and Debian's mplayer playing the emulator's stream relayed by the live
// rate measurement.
#include "DataRateGetter.h"
#include "EmulatorStreamer.h"
#include "MPLayer.h"
#include "PlayerFixture.h"
#include "TVFrm.h"
#include "TVLogFrm.h"
#include "TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

// The argument list BuildArguments should give for default settings. The -font pair is only
// included when the DejaVu font file exists on this machine, so the expected list runs the same
// check. The URL comes last.
QStringList DefaultArgs(const QString& url)
{
    QStringList a {"-slave", "-nofs", "-noquiet", "-nolirc", "-cache", "4096", "-autosync", "30", "-identify",
                   "-colorkey", "0x00101010", "-nokeepaspect", "-framedrop", "-tskeepbroken", "-vf", "screenshot"};
    if (QFile::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        a << "-font" << "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    a << "-ao" << "null" << "-autoq" << "10" << "-vf-add" << "pp" << url;
    return a;
}

// Each call makes a new directory through qztest::MakeTempDir. It holds the settings file and, in
// the StandIn tests, the log files.
QString TempDir()
{
    return QString::fromStdString(qztest::MakeTempDir());
}

// Reads a file as UTF-8 lines. A file that cannot be opened gives an empty list. The empty piece
// after a final newline is dropped, so "quit\n" reads as one line.
QStringList ReadLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList l = QString::fromUtf8(f.readAll()).split('\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

// A process counts as alive while its /proc entry exists, which relies on the Linux proc
// filesystem.
bool PidAlive(qint64 pid)
{
    return QFile::exists(QString("/proc/%1").arg(pid));
}

} // namespace

TEST(MPlayerArguments, SettingsGiveTheirArgumentsInOrder)
{
    const QString dir = TempDir();
    const std::string ini = (dir + "/x.dat").toStdString();
    TMPlayer p(nullptr);
    p.LoadSettings(ini); // no file: the defaults
    p.SetURL("udp://@localhost:56790");
    EXPECT_EQ(p.DisplayWindowId(), 0u) << "no -wid outside xcb";
    EXPECT_EQ(p.BuildArguments(), DefaultArgs("udp://@localhost:56790"));

    struct Case {
        const char* What;
        std::function<void(TMPlayer&)> Set;
        QString Url;
        QStringList Present, Absent;
    };
    // Each case changes members after LoadSettings, then checks substrings in the space-joined
    // arguments. AudioOut 0 gives -nosound and drops both -ao and -aid. AutoSyncVal 0 still gives
    // "-autosync 30". A cache of 0 for a file omits -cache, but a size of -3 on a udp URL still
    // gives 4096. An AudioDev outside the list gives "-ao alsa" with no device. The view case puts
    // -idle after -nolirc, adds -idx and drops -autoq.
    const std::vector<Case> cases = {
        {"no decoding with an audio id", [](TMPlayer& m) { m.AudioOut = 0; m.AudioID = 0x100; }, "udp://@localhost:1",
         {"-nosound"}, {"-aid", "-ao"}},
        {"auto sync 0", [](TMPlayer& m) { m.AutoSyncVal = 0; }, "f.ts", {"-autosync 30"}, {}},
        {"cache 0, file", [](TMPlayer& m) { m.CacheSize = 0; }, "f.ts", {}, {"-cache"}},
        {"cache 0, stream", [](TMPlayer& m) { m.CacheSize = -3; }, "udp://@localhost:1", {"-cache 4096"}, {}},
        {"ids", [](TMPlayer& m) { m.VideoID = 512; m.AudioID = 513; }, "x", {"-ao null -vid 512 -aid 513 -autoq"}, {}},
        {"device out of the list", [](TMPlayer& m) { m.AudioOut = 3; m.AudioDev = 999; }, "x", {"-ao alsa -autoq"}, {"device="}},
        {"ALSA default", [](TMPlayer& m) { m.AudioOut = 2; }, "x", {"-ao alsa -autoq"}, {}},
        {"view", [](TMPlayer& m) { m.Aspect = 2; m.PostProc = 2; m.Deinterlace = 2; m.ReIndex = true; m.IdleMode = true; },
         "x", {"-aspect 16:9 -vf-add pp=hb/vb/dr -vf-add kerndeint=5 x", "-noquiet -nolirc -idle -cache", "-idx"}, {"-autoq"}},
    };
    for (const Case& c : cases) {
        TMPlayer m(nullptr);
        m.LoadSettings(ini);
        m.SetURL(c.Url);
        c.Set(m);
        const QString line = m.BuildArguments().join(' ');
        // The message prints the whole built line, so a failing case shows what was produced.
        for (const QString& s : c.Present) EXPECT_TRUE(line.contains(s)) << c.What << ": " << line.toStdString();
        for (const QString& s : c.Absent) EXPECT_FALSE(line.contains(s)) << c.What << ": " << line.toStdString();
        // Every case also checks that the URL stays the last argument after its changes.
        EXPECT_TRUE(line.endsWith(c.Url)) << c.What;
    }
    // The example shows ':' turned into '=' and ',' turned into '.', so "hw:CARD=PCH,DEV=0"
    // becomes "hw=CARD=PCH.DEV=0".
    EXPECT_EQ(PlayerDeviceName("hw:CARD=PCH,DEV=0"), "hw=CARD=PCH.DEV=0");
}

TEST(MPlayerArguments, SettingsRoundTripInTheirOrder)
{
    const QString dir = TempDir();
    const std::string ini = (dir + "/x.dat").toStdString();
    TMPlayer p(nullptr);
    p.AudioOut = 2;
    p.CacheSize = 8192;
    // A value with quotes and a space checks that saving and loading keep such text unchanged.
    p.AddParams = "-title \"a b\"";
    p.SaveSettings(ini);
    QStringList keys;
    for (const QString& l : ReadLines(QString::fromStdString(ini)))
        if (l.contains('=')) keys << l.section('=', 0, 0);
    // The file must hold these eleven keys in this fixed order, including the ones left at their
    // defaults.
    EXPECT_EQ(keys, QStringList({"AudioOut", "AudioDev", "PostProc", "Deinterlace", "Aspect", "ReIndex", "PriorityBoost",
                                 "IdleMode", "CacheSize", "AutoSyncVal", "AddParams"}));
    TMPlayer q(nullptr);
    q.LoadSettings(ini);
    EXPECT_EQ(q.AudioOut, 2);
    EXPECT_EQ(q.CacheSize, 8192);
    EXPECT_EQ(q.AddParams, "-title \"a b\"");
}

// Each test gets its own directory. QZ_STANDIN_LOG is set to a path in it, and the tests read the
// files next to that path with the suffixes ".args" and ".stdin" to see what the started process
// received.
class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = TempDir();
        Log = Dir + "/standin";
        qputenv("QZ_STANDIN_LOG", Log.toUtf8());
        Player = std::make_unique<TMPlayer>(nullptr);
        Player->LoadSettings((Dir + "/x.dat").toStdString());
        Player->PlayerPath = QZ_STANDIN_PLAYER;
        Player->SetURL("udp://@localhost:9");
        // Collects the controller's log lines for the tests that look for a message.
        Player->OnLog = [this](const QString& t) { Logs << t; };
    }
    void TearDown() override
    {
        // The controller is destroyed before remove_all deletes the directory that holds its
        // settings and log files.
        Player.reset();
        std::filesystem::remove_all(Dir.toStdString());
    }
    QString Dir, Log;
    QStringList Logs;
    std::unique_ptr<TMPlayer> Player;
};

TEST_F(StandIn, ParametersAreSplitLikeAShellWithoutAShell)
{
    // Under a shell, the semicolon and "touch x" would run a second command. Here they must arrive
    // as plain arguments.
    Player->AddParams = "-title \"a b\"; touch x";
    ASSERT_TRUE(Player->Play());
    // Waits for more than five argument lines, because the process may still be writing the file
    // when it first appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadLines(Log + ".args").size() > 5; }, 5000));
    const QStringList args = ReadLines(Log + ".args");
    const qsizetype t = args.indexOf("-title");
    ASSERT_GE(t, 0);
    // The quoted "a b" stays one argument without its quotes, the ";" stays attached to it, and
    // the URL follows the extra parameters.
    EXPECT_EQ(args.mid(t, 5), QStringList({"-title", "a b;", "touch", "x", "udp://@localhost:9"}));
    Player->Stop();
    // No file x exists next to the player program or in the test directory, so touch never ran.
    EXPECT_FALSE(QFile::exists(QFileInfo(QZ_STANDIN_PLAYER).absolutePath() + "/x"));
    EXPECT_FALSE(QFile::exists(Dir + "/x"));
}

TEST_F(StandIn, StopKillsAPlayerThatIgnoresQuitAfterAQuarterSecond)
{
    ASSERT_TRUE(Player->Play());
    const qint64 pid = Player->Process()->processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Log + ".args"); }, 5000));
    const auto t0 = Clock::now();
    Player->Stop();
    // Stop blocks. The measured time must be at least 240 ms, so it waits about a quarter second
    // after "quit" before killing the process, and it must stay under 1500 ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_GE(ms, 240);
    EXPECT_LT(ms, 1500);
    EXPECT_EQ(Player->State, psStopped);
    EXPECT_FALSE(Player->IsRunning());
    EXPECT_FALSE(PidAlive(pid));
    // The only line the process read on its input is "quit", so Stop sent nothing else before
    // killing it.
    EXPECT_EQ(ReadLines(Log + ".stdin"), QStringList({"quit"}));
}

TEST_F(StandIn, ShutdownEndsItWithinOneAndAHalfSeconds)
{
    ASSERT_TRUE(Player->Play());
    const qint64 pid = Player->Process()->processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Log + ".args"); }, 5000));
    const auto t0 = Clock::now();
    Player->Shutdown();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // Shutdown may take up to 1500 ms, and 300 ms more are allowed for timing noise on a loaded
    // machine.
    EXPECT_LT(ms, 1500 + 300);
    EXPECT_FALSE(PidAlive(pid));
}

TEST_F(StandIn, PlayAfterAnErrorEndsTheOldRunFirst)
{
    ASSERT_TRUE(Player->Play());
    const qint64 first = Player->Process()->processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Log + ".args"); }, 5000));
    // psError is forced while the process still runs. The next Play must end that process before
    // starting a new one: the old pid's /proc entry is gone and the new pid differs.
    Player->SetState(psError);
    ASSERT_TRUE(Player->Play());
    EXPECT_FALSE(PidAlive(first));
    EXPECT_NE(Player->Process()->processId(), first);
    Player->Stop();
}

TEST_F(StandIn, AFailedOpenEndsInErrorThoughThePlayerExitsWithZero)
{
    // The whole output in one read, "Exiting" included, then exit code 0: every line is parsed and the
    // error stays. An unterminated last line is parsed at the end too.
    struct Case {
        const char* What;
        const char* Output;
        TPlayerState End;
        const char* Logged; // a line that must reach the log
    };
    const Case cases[] = {
        {"failed open, Exiting in the same read", "Playing x.\nFailed to open x.\n\nExiting... (End of file)\n", psError,
         "Failed to open x."},
        {"failed open as the unterminated last line", "Playing x.\nFailed to open x.", psError, "Failed to open x."},
        {"an error after playback began", "Starting playback...\nFailed to open y.\nExiting... (End of file)\n", psError,
         "Failed to open y."},
        {"a run that ends normally",
         "Playing x.\nVO: [null] 720x576 => 720x576 Planar YV12\nStarting playback...\n\nExiting... (End of file)\n", psStopped,
         "Exiting... (End of file)"},
    };
    for (const Case& c : cases) {
        // The output the process should print is passed through QZ_STANDIN_OUTPUT. It is unset
        // after the loop so later tests do not inherit it.
        qputenv("QZ_STANDIN_OUTPUT", c.Output);
        Logs.clear();
        ASSERT_TRUE(Player->Play()) << c.What;
        // The process ends by itself here; nothing calls Stop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Player->IsRunning(); }, 5000)) << c.What;
        // The states are compared as ints so a failure prints numbers, and the full log is printed
        // to show which line set the state.
        EXPECT_EQ(int(Player->State), int(c.End)) << c.What << "\n" << Logs.join('\n').toStdString();
        EXPECT_TRUE(Logs.contains(c.Logged)) << c.What << "\n" << Logs.join('\n').toStdString();
    }
    qunsetenv("QZ_STANDIN_OUTPUT");
}

TEST_F(StandIn, AMissingPlayerLogsThreeLinesAndEndsInError)
{
    // A path under a folder that does not exist, so starting the process fails with error 2, whose
    // text is logged below.
    Player->PlayerPath = Dir + "/no such folder/mplayer";
    std::vector<TPlayerState> states;
    Player->OnStateChange = [&](TPlayerState s) { states.push_back(s); };
    // Play returns false at once. The recorded states show it entered psStarting and then psError,
    // and no process runs.
    EXPECT_FALSE(Player->Play());
    // The search starts at the first line of the message because earlier log lines may come before
    // it. The three lines must be the last ones logged.
    const qsizetype i = Logs.indexOf("Fehler 2 beim Starten von MPlayer:");
    ASSERT_GE(i, 0) << Logs.join('|').toStdString();
    EXPECT_EQ(Logs.mid(i), QStringList({"Fehler 2 beim Starten von MPlayer:", "No such file or directory",
                                        "MPlayer.exe nicht gefunden!"}));
    EXPECT_EQ(states, std::vector<TPlayerState>({psStarting, psError}));
    EXPECT_FALSE(Player->IsRunning());
}

TEST_F(StandIn, TheLogWindowSendsCommandsAndKeepsAHistory)
{
    ASSERT_TRUE(Player->Play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(Log + ".args"); }, 5000));
    // The log window is built on the controller while its process runs.
    TTVLogForm log(Player.get());
    log.show();
    QTest::keyClicks(log.CommandEdit(), "pause");
    QTest::keyClick(log.CommandEdit(), Qt::Key_Return);
    // The memo echoes each sent command with "> " before it.
    EXPECT_TRUE(log.Memo()->toPlainText().endsWith("> pause"));
    // The process must read exactly one "pause" line from its input.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadLines(Log + ".stdin") == QStringList({"pause"}); }, 3000));
    for (const char* c : {"osd 2", "mute"}) {
        QTest::keyClicks(log.CommandEdit(), c);
        QTest::keyClick(log.CommandEdit(), Qt::Key_Return);
    }
    QStringList seen;
    // Each Up key moves one step back through the history, from the newest command to the oldest.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(log.CommandEdit(), Qt::Key_Up);
        seen << log.CommandEdit()->text();
    }
    EXPECT_EQ(seen, QStringList({"mute", "osd 2", "pause"}));
    QTest::keyClick(log.CommandEdit(), Qt::Key_Up); // stays on the oldest
    EXPECT_EQ(log.CommandEdit()->text(), "pause");
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(log.CommandEdit(), Qt::Key_Down);
        seen << log.CommandEdit()->text();
    }
    // Down walks back toward the newest command, and one step past it gives an empty line.
    EXPECT_EQ(seen, QStringList({"osd 2", "mute", ""}));
    Player->Stop();
    // Without a player the command is logged and dropped.
    QTest::keyClicks(log.CommandEdit(), "pause");
    QTest::keyClick(log.CommandEdit(), Qt::Key_Return);
    EXPECT_TRUE(log.Memo()->toPlainText().endsWith("> pause"));
}

// ---- Debian's mplayer on the emulator's stream, relayed by the live rate measurement.

using playerfx::FixtureTS;
using playerfx::ProcessesWith;
using playerfx::UdpPortFree;

TEST(MPlayerLive, PlaysTheRelayedStreamAndStopsCleanly)
{
    const QString mplayer = QStandardPaths::findExecutable("mplayer");
    // When mplayer or the fixture stream is not available, the test is skipped rather than failed.
    if (mplayer.isEmpty()) GTEST_SKIP() << "mplayer is not installed";
    const QString ts = FixtureTS();
    if (ts.isEmpty()) GTEST_SKIP() << "ffmpeg could not make the fixture stream";

    // A device port whose port above is free too.
    int port = 0;
    // Up to 20 tries for a port p whose neighbour p + 1 is also free. p must stay below 65535 so
    // that p + 1 is still a valid port.
    for (int i = 0; i < 20 && !port; ++i) {
        const int p = qztest::FreeUdpPort();
        if (p > 0 && p < 65535 && UdpPortFree(p + 1)) port = p;
    }
    ASSERT_GT(port, 0);
    TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
    TTSDataRateGetter getter;
    getter.SetPort(port);
    EmulatorStreamer streamer;
    ASSERT_TRUE(streamer.SetSourceFile(EmulatorStreamer::AnySelection, ts.toStdString()));
    streamer.SetRate(4e6);
    streamer.SetLimits(200000, 60);
    ASSERT_TRUE(getter.Start()) << getter.ListenError();
    ASSERT_TRUE(streamer.Start("127.0.0.1", static_cast<uint16_t>(port), 0));
    // The player starts only after more than 50 datagrams have been relayed, so data is already
    // flowing when it opens the URL.
    ASSERT_TRUE(QTest::qWaitFor([&] { return getter.DatagramsRelayed() > 50; }, 5000));

    // The player listens one port above the getter, the port that was checked free as well.
    const QString url = QString("udp://@localhost:%1").arg(port + 1);
    const QString dir = TempDir();
    TMPlayer player(nullptr);
    player.LoadSettings((dir + "/x.dat").toStdString());
    player.PlayerPath = mplayer;
    // "-vo null" lets mplayer decode without opening a video window.
    player.AddParams = "-vo null";
    player.SetURL(url);
    QStringList logs;
    std::vector<int> program;
    player.OnLog = [&](const QString& t) { logs << t; };
    player.OnProgramInfo = [&](int a, int v, int n) { program = {a, v, n}; };
    ASSERT_TRUE(player.Play());
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.State == psPlaying; }, 10000)) << logs.join('\n').toStdString();
    // 0x201, 0x200 and 0x101 are 513, 512 and 257: audio PID, video PID and programme number, in
    // the handler's order.
    EXPECT_EQ(program, std::vector<int>({0x201, 0x200, 0x101})) << logs.join('\n').toStdString();
    EXPECT_EQ(player.VideoHeight, 576);
    EXPECT_EQ(player.VideoWidth, 720);

    // Choosing the audio track restarts with the PIDs.
    logs.clear();
    // The new argument line must already be in the log when SetStreamIDs returns, before any wait,
    // so the restart begins inside the call.
    player.SetStreamIDs(512, 513);
    EXPECT_TRUE(logs.join(' ').contains("-vid 512 -aid 513")) << logs.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.State == psPlaying; }, 10000)) << logs.join('\n').toStdString();

    player.Stop();
    EXPECT_EQ(player.State, psStopped);
    // After Stop, no process with this URL on its command line may remain.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ProcessesWith(url) == 0; }, 3000)) << "a player process is left";

    // Without a stream the player gives up.
    streamer.Stop();
    getter.Stop();
    logs.clear();
    // With the streamer and getter stopped, nothing arrives on the port, so mplayer must end by
    // itself and log its timeout message.
    ASSERT_TRUE(player.Play());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.IsRunning(); }, 10000));
    EXPECT_TRUE(logs.join('\n').contains("Timeout! No data from host localhost")) << logs.join('\n').toStdString();
    EXPECT_EQ(ProcessesWith(url), 0);
    TTSDataRateGetter::DefaultBindAddress = "0.0.0.0";
}
