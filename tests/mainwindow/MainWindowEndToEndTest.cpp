// The real main window against the emulated demo device: connected picture, saving through the file
// dialog, loading the file with the device gone, and saving again.
#include "MainWindowTestSupport.h"

#include "ArrowTest.h"
#include "NAVO_CoreLib.h"
#include "QZPageBlock.h"
#include "QZ_Frame.h"
#include "QZ_PropFrame.h"
#include "RemapRecords.h"
#include "RemapperClass.h"
#include "Stream.h"

#include <QImage>
#include <QLabel>
#include <cstring>

namespace {

using mwtest::MainFixture;

// Builds a length-prefixed string as the file stores it: a four-byte count copied from a uint32_t
// in host byte order, then the characters. On a little-endian host, Str("QAM") is 3,0,0,0 followed
// by "QAM", 7 bytes in all, and Str("") is four zero bytes.
std::string Str(const std::string& s)
{
    std::string r(4, '\0');
    const uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(r.data(), &n, 4);
    return r + s;
}

// The arrows that the demo device's equipment must show. It is a set, so comparisons ignore order.
const std::set<std::string> kDemoArrows{"Arrow_1_1",  "Arrow_CI_1",    "Arrow_2_1",  "Arrow_3_1",
                                        "Arrow_2_2",  "Arrow_5_1a",    "Arrow_5_1b", "Arrow_Out_MPX",
                                        "Arrow_Outa", "Arrow_QAM_1"};

struct EndToEnd : MainFixture {
    // The real base-unit tile; the slots keep their stand-ins.
    void SetUp() override
    {
        MainFixture::SetUp();
        RegisterQZFrame(views);
    }
    // The device's lamps report no known state: they look like the lamps of a tile made by a
    // configuration load (which never asks the device), so the picture before and after a load compares.
    void StartDemoDevice()
    {
        MainFixture::StartDemoDevice();
        modules.SetStatusLamps(std::string(8, '\xFF'));
    }
    // Checks the whole picture for the demo device. Each equipped slot must have a docked tile
    // with its type name and caption, each unequipped panel must have no tile and the empty look,
    // and exactly the demo arrows must be visible.
    void ExpectDemoPicture()
    {
        struct Slot {
            const char* Panel;
            const char* Name;
            const char* Caption;
        };
        const Slot tiles[] = {
            {"ModPanel1", "DVB - S2", "DVB-S2 - Modul"},  {"ModPanel2", "Dual DVB - S", "Dual DVB-S - Modul"},
            {"ModPanel3", "DVB - C", "DVB-C - Modul"},    {"ModPanel5", "DVB - ASI", "DVB-ASI - Modul"},
            {"CIPanel1", "CI", "CI - Modul"},             {"QAMPanel1", "QAM", "QAM - Modul"},
            {"QZPanel", "QZ", "QZ - Modul"},
        };
        for (const Slot& s : tiles) {
            SCOPED_TRACE(s.Panel);
            TCommonModFrame* t = DockedTile(s.Panel);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->TypeName, s.Name);
            EXPECT_EQ(t->Host()->windowTitle(), s.Caption);
            EXPECT_FALSE(form->Panel(s.Panel)->EmptyLook());
            EXPECT_TRUE(t->isVisibleTo(form->Panel(s.Panel)));
        }
        for (const char* p : {"ModPanel4", "ModPanel6", "CIPanel2", "CIPanel3", "CIPanel4"}) {
            EXPECT_EQ(DockedTile(p), nullptr) << p;
            EXPECT_TRUE(form->Panel(p)->EmptyLook()) << p;
        }
        EXPECT_EQ(form->Panel("ModPanel4")->Caption, "Modul 4 - Nicht bestückt");
        EXPECT_EQ(form->Panel("CIPanel3")->Caption, "CI 3 - Nicht bestückt");
        EXPECT_EQ(VisibleArrows(), kDemoArrows);
        EXPECT_EQ(form->Arrow("Arrow_1_1")->height(), 62);
        EXPECT_EQ(form->Arrow("Arrow_2_2")->height(), 273);
        EXPECT_EQ(form->Arrow("Arrow_2_1")->height(), 273);
    }
};

TEST_F(EndToEnd, ConnectSaveStopLoadSaveAgain)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    ASSERT_TRUE(form->Remux->Connected);
    EXPECT_EQ(PanelText(0), "Online");
    EXPECT_EQ(PanelText(1), "127.0.0.2");
    ExpectDemoPicture();
    // gtest evaluates the streamed text only when the check fails, so front() is reached only when
    // a dialog was shown.
    EXPECT_TRUE(dialogs.empty()) << Messages().front();

    // Save through the real dialog; the device address is proposed with ".bvt".
    const QString file = QString::fromStdString(dir) + "/Data/demo.bvt";
    AnswerFileDialog(file);
    ASSERT_TRUE(form->aSaveExecute());
    const std::string bytes = qztest::ReadFileBytes(file.toStdString());
    std::string version;
    GetProgramVersion(4, version);
    // The first nine bytes are the magic "QZMX" written as Str would write it, followed by byte 8,
    // the format version, which is zero here. The program version follows as a length-prefixed
    // string.
    const std::string header = std::string("\x04\x00\x00\x00QZMX\x00", 9) + Str(version);
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    // Everything after the header, which starts with the connection block.
    TMemoryStream body(bytes.substr(header.size()));
    TQZBaseRemux::TConnectionBlock conn;
    ASSERT_TRUE(TQZBaseRemux::ReadConnectionBlock(&body, conn));
    EXPECT_EQ(conn.Host, "127.0.0.2");
    EXPECT_EQ(conn.Port, emu.Port());
    EXPECT_EQ(conn.Model, 6481);
    std::string rest;
    ASSERT_TRUE(body.ReadBytes(rest, body.Remaining()));
    // The remapper part: one leading byte, the StartPID in two little-endian bytes (the offset
    // that the StartPID test patches), then 16 zero bytes because the remapper has no entries.
    EXPECT_EQ(rest.substr(0, 19), std::string("\x01\x88\x13", 3) + std::string(16, '\0')); // remapper, no entries
    EXPECT_EQ(rest.substr(19, 9), std::string("\x00\x40\x80\x80\x00\x80\x40\x00\x04", 9));
    // One type string per slot, twelve in all, in slot order. Empty slots write Str(""), which is
    // four zero bytes.
    std::string types;
    for (const char* t : {"QZ-2", "DVB-S2", "DVB-2S", "DVB-C", "", "DVB-ASI", "", "QZ_CI", "", "", "", "QAM"})
        types += Str(t);
    // The 10 bytes between the nine fixed bytes and the type strings are skipped unchecked.
    ASSERT_GE(rest.size(), 19 + 9 + 10 + types.size());
    EXPECT_EQ(rest.substr(19 + 9 + 10, types.size()), types);
    // Then the base unit's page block, read whole to the end (the slots' stand-ins carry none).
    TMemoryStream pageBytes(rest.substr(19 + 9 + 10 + types.size()));
    TQZPageBlock page;
    ASSERT_TRUE(ReadQZPageBlock(&pageBytes, *form->Remux->Remapper, page));
    EXPECT_EQ(pageBytes.Remaining(), 0);
    EXPECT_EQ(page.OutputRate, 40000000);
    EXPECT_EQ(page.PacketItem, 0);
    EXPECT_EQ(page.PCRCorrection, 1);
    EXPECT_TRUE(page.Tree.empty());
    EXPECT_EQ(PanelText(2), ""); // saving does not name the file

    // A pixel picture taken while connected, compared with the one after the offline load.
    const QImage before = form->ClientPanel->grab().toImage();
    // Load with the device watched, then with it stopped: nothing is sent either way.
    emu.ClearRequests();
    AnswerFileDialog(file);
    form->aLoadExecute();
    EXPECT_EQ(emu.RequestCount(), 0u);
    // With the emulator stopped the load still succeeds: the picture comes from the file alone,
    // and the window is left offline.
    emu.Stop();
    AnswerFileDialog(file);
    form->aLoadExecute();
    EXPECT_TRUE(dialogs.empty()) << Messages().front();
    EXPECT_FALSE(form->Remux->Connected);
    EXPECT_EQ(PanelText(0), "Offline");
    EXPECT_EQ(PanelText(2), "../Data/demo.bvt");
    EXPECT_EQ(form->MainStatusBar->Panel(2)->Hint(), file);
    EXPECT_EQ(form->ConfigFileName, file.toStdString());
    ExpectDemoPicture();
    // The images can be equal only because StartDemoDevice set the lamps to the unknown state that
    // loaded tiles also show.
    const QImage after = form->ClientPanel->grab().toImage();
    EXPECT_TRUE(before == after);

    const QString again = QString::fromStdString(dir) + "/Data/again.bvt";
    AnswerFileDialog(again);
    ASSERT_TRUE(form->aSaveExecute());
    // Saving after the load must reproduce the first file byte for byte, so the load must restore
    // everything that was saved.
    EXPECT_EQ(qztest::ReadFileBytes(again.toStdString()), bytes);
}

TEST_F(EndToEnd, ProposedNameCarriesTheSuffixAndCancelWritesNothing)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    // An empty QString is the cancelled answer: aSaveExecute then returns false and writes
    // nothing.
    AnswerFileDialog(QString()); // cancelled
    EXPECT_FALSE(form->aSaveExecute());
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_TRUE(fileDialogs[0].Save);
    EXPECT_EQ(fileDialogs[0].InitialDir.toStdString(), dir + "/Data");
    // The proposed name is the device's host plus ".bvt".
    EXPECT_EQ(fileDialogs[0].FileName.toStdString(), "127.0.0.2.bvt");
    EXPECT_EQ(fileDialogs[0].Title.toStdString(), "Konfiguration speichern unter");
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/Data"));
    // A name without the suffix gets it.
    AnswerFileDialog(QString::fromStdString(dir) + "/Data/192.168.1.20");
    ASSERT_TRUE(form->aSaveExecute());
    EXPECT_TRUE(std::filesystem::exists(dir + "/Data/192.168.1.20.bvt"));
}

TEST_F(EndToEnd, AfterLoadingTheSettingsRemapStartPIDHolds)
{
    WriteSettings(false);
    // The settings' StartPID 6000 goes into the saved file, and the load below must not replace it
    // with the file's value.
    TIniFile(settings).WriteInteger("PID_REMAP", "StartPID", 6000);
    MakeWindow();
    const QString file = QString::fromStdString(dir) + "/Data/remap.bvt";
    AnswerFileDialog(file);
    ASSERT_TRUE(form->aSaveExecute());
    std::string bytes = qztest::ReadFileBytes(file.toStdString());
    std::string version;
    GetProgramVersion(4, version);
    // Skips the nine-byte header and the Str(version) field, which is 4 + version.size() bytes, to
    // reach the connection block.
    TMemoryStream body(bytes.substr(9 + 4 + version.size()));
    TQZBaseRemux::TConnectionBlock conn;
    ASSERT_TRUE(TQZBaseRemux::ReadConnectionBlock(&body, conn));
    // The position after the connection block, plus the remapper part's one leading byte, gives
    // the StartPID's low byte.
    const size_t startPIDAt = 9 + 4 + version.size() + static_cast<size_t>(body.Position()) + 1;
    ASSERT_EQ(static_cast<uint8_t>(bytes[startPIDAt]) | (static_cast<uint8_t>(bytes[startPIDAt + 1]) << 8), 6000);
    // 7000 is 0x1B58, so the low byte becomes 0x58 and the high byte 0x1B.
    bytes[startPIDAt] = static_cast<char>(7000 & 0xFF); // the file says 7000
    bytes[startPIDAt + 1] = static_cast<char>(7000 >> 8);
    ASSERT_TRUE(WriteFileAtomic(file.toStdString(), bytes));
    AnswerFileDialog(file);
    form->aLoadExecute();
    // The file of a device never seen routes nothing to the output: only the routing's error box.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Fehler: QAM Eingang nicht, oder doppelt beschaltet!"});
    EXPECT_EQ(form->ConfigFileName, file.toStdString());
    // Although the file says 7000, the remapper keeps the settings' 6000.
    EXPECT_EQ(form->Remux->Remapper->StartPID, 6000);
}

TEST_F(EndToEnd, AFailedWriteSaysSo)
{
    WriteSettings(false);
    MakeWindow();
    // A folder where no file can be made, whoever runs the test.
    AnswerFileDialog("/proc/qz-config.bvt");
    // The failed write returns false and shows one error naming the path.
    EXPECT_FALSE(form->aSaveExecute());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, "Die Konfiguration konnte nicht in /proc/qz-config.bvt gespeichert werden!");
    EXPECT_EQ(dialogs[0].Kind, mtError);
    EXPECT_FALSE(std::filesystem::exists("/proc/qz-config.bvt"));
}

TEST_F(EndToEnd, DamagedFilesAreRefusedAndChangeNothing)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    const QString good = QString::fromStdString(dir) + "/Data/good.bvt";
    AnswerFileDialog(good);
    ASSERT_TRUE(form->aSaveExecute());
    const std::string bytes = qztest::ReadFileBytes(good.toStdString());
    std::string version;
    GetProgramVersion(4, version);
    // The body starts after the nine header bytes and the length-prefixed program version.
    const size_t bodyAt = 9 + 4 + version.size();

    struct Case {
        const char* Name;
        std::string Data;
        const char* Message;
    };
    const char* noConfig = "Die gewählte Datei ist keine DE-Rozer Konfigurationsdatei!";
    std::string badPort = bytes;
    const int32_t port = 70000;
    std::memcpy(badPort.data() + bodyAt + 4 + 9, &port, 4);
    std::string version1 = bytes;
    // Byte 8 is the format version, which is zero in a good file; setting it to one yields the
    // version error with both numbers filled in.
    version1[8] = 1;
    std::string nineByteType = bytes;
    // rfind picks the last Str("QAM") in the file. Its 7 bytes are replaced by the 13-byte
    // Str("QAMQAMQAM"), a nine-character type that the load must refuse.
    const size_t qam = bytes.rfind(Str("QAM"));
    ASSERT_NE(qam, std::string::npos);
    nineByteType.replace(qam, 7, Str("QAMQAMQAM"));
    // A huge length prefix, a cut at any depth, a bad port, an overlong type, an extra byte and an
    // empty file all give the same generic message; only the version case has its own text.
    const std::vector<Case> cases{
        {"wrong magic", Str("QZMY") + bytes.substr(8), noConfig},
        {"magic length 0x7FFFFFFF", std::string("\xFF\xFF\xFF\x7F", 4) + bytes.substr(4), noConfig},
        {"version 1", version1, "Falsches Dateiformat!\r\nVersion: 1  Benötigt: 0"},
        {"cut inside the header", bytes.substr(0, 10), noConfig},
        {"cut inside the body", bytes.substr(0, bodyAt + 30), noConfig},
        {"cut before the last type string", bytes.substr(0, bytes.size() - 1), noConfig},
        {"port 70000", badPort, noConfig},
        {"nine-byte type string", nineByteType, noConfig},
        {"trailing bytes", bytes + "?", noConfig},
        {"empty file", "", noConfig},
    };
    // The picture before the bad loads. Each refused load must leave it unchanged, keep the
    // connection and send nothing.
    const QImage picture = form->ClientPanel->grab().toImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = QString::fromStdString(dir) + "/Data/bad.bvt";
        // The same path is rewritten on each pass, so each load reads only its own case's data.
        ASSERT_TRUE(WriteFileAtomic(file.toStdString(), c.Data));
        dialogs.clear();
        emu.ClearRequests();
        AnswerFileDialog(file);
        form->aLoadExecute();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].Message, c.Message);
        EXPECT_EQ(dialogs[0].Kind, mtError);
        // Still connected to the same device with the same tiles; no file shown.
        EXPECT_TRUE(form->Remux->Connected);
        EXPECT_EQ(PanelText(0), "Online");
        EXPECT_EQ(PanelText(1), "127.0.0.2");
        EXPECT_EQ(PanelText(2), "");
        // ConfigFileName stays empty because no good file has been loaded in this test.
        EXPECT_TRUE(form->ConfigFileName.empty());
        EXPECT_EQ(form->Remux->GetPort(), emu.Port());
        EXPECT_EQ(VisibleArrows(), kDemoArrows);
        EXPECT_TRUE(form->ClientPanel->grab().toImage() == picture);
        EXPECT_EQ(emu.RequestCount(), 0u);
    }
}

TEST_F(EndToEnd, ClosingWritesTheTestOutputOnceAndKeepsAllWritersKeys)
{
    StartDemoDevice();
    WriteSettings(true);
    {
        // Keys from other writers, LANGUAGE and MPlayer, must survive the window's save at close.
        // AskForSaving off keeps the close free of the question.
        TIniFile ini(settings);
        ini.WriteString("LANGUAGE", "ActiveIdx", "1");
        ini.WriteString("MPlayer", "CacheSize", "2048");
        ini.WriteBool("SETTINGS", "AskForSaving", false);
        ini.WriteString("QZ_LIST", "7", "10.0.0.7");
        ini.WriteString("QZ_LIST", "12", "10.0.0.12");
    }
    MakeWindow();
    ASSERT_TRUE(form->Remux->Connected);
    // A test output is selected on the device: closing switches it off with one block.
    auto m = modules.Matrix();
    // Setting bit 0x20 in matrix byte 1 selects a test output on the emulated device.
    m[1] |= 0x20;
    modules.SetMatrix(m);
    emu.ClearRequests();
    int closed = 0;
    // Counts the close notifications; exactly one is expected.
    form->OnClosed = [&] { ++closed; };
    EXPECT_TRUE(form->close());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(form->Remux, nullptr);
    size_t blocks = 0;
    for (const auto& r : emu.RequestData())
        if (r.size() > 6 && static_cast<uint8_t>(r[6]) == RemuxProtocol::cmdDataBlock) ++blocks;
    EXPECT_EQ(blocks, 1u);
    // Closing cleared the 0x20 bit, leaving 0x40.
    EXPECT_EQ(modules.Matrix()[1], 0x40);
    EXPECT_TRUE(dialogs.empty());

    const TIniFile ini(settings);
    EXPECT_EQ(ini.ReadString("LANGUAGE", "ActiveIdx", ""), "1");
    EXPECT_EQ(ini.ReadString("MPlayer", "CacheSize", ""), "2048");
    EXPECT_EQ(ini.ReadString("UDPIP", "Host", ""), "127.0.0.2");
    EXPECT_EQ(ini.ReadString("SETTINGS", "Retry", ""), "1");
    EXPECT_EQ(ini.ReadString("SETTINGS", "AutoConnect", ""), "1");
    EXPECT_EQ(ini.ReadString("PID_REMAP", "StartPID", ""), "5000");
    // The device list is rewritten, numbered from zero in its original order, so the entry "12"
    // becomes "1".
    EXPECT_EQ(ini.ReadSection("QZ_LIST"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(ini.ReadString("QZ_LIST", "1", ""), "10.0.0.12");
}

TEST_F(EndToEnd, ClosingWhileStreamingToIPTVLeavesTheTestOutput)
{
    StartDemoDevice();
    WriteSettings(true);
    {
        TIniFile ini(settings);
        ini.WriteBool("SETTINGS", "AskForSaving", false);
    }
    MakeWindow();
    // The emulated device reports a running output in this packet format. Closing then must not
    // send the block that switches the test output off.
    emu.Modify([](TEmulatedDevice& d) {
        d.OutputRunning = 1;
        d.PacketFormatX16 = 0x10;
    });
    emu.ClearRequests();
    EXPECT_TRUE(form->close());
    for (const auto& r : emu.RequestData())
        EXPECT_NE(static_cast<uint8_t>(r[6]), RemuxProtocol::cmdDataBlock);
}

TEST_F(EndToEnd, YesThenCancelledSaveKeepsTheWindowOpen)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    // mbYes answers the save question, and the empty file answer that follows cancels the save,
    // which keeps the window open. The answer stays mbYes for the second close.
    answer = mbYes;
    AnswerFileDialog(QString()); // the save dialog is cancelled
    EXPECT_FALSE(form->close());
    EXPECT_NE(form->Remux, nullptr);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, "Wollen Sie die aktuelle Konfiguration speichern?");
    // Yes with a save that works: closed.
    dialogs.clear();
    AnswerFileDialog(QString::fromStdString(dir) + "/Data/at-close.bvt");
    // The same Yes answer, now with a file name: the save works and the window closes.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(std::filesystem::exists(dir + "/Data/at-close.bvt"));
}

TEST_F(EndToEnd, NoQuestionWithoutConnectionOrFile)
{
    WriteSettings(false); // AskForSaving stays on by default
    MakeWindow();
    EXPECT_FALSE(form->Remux->Connected);
    // Being neither connected nor holding a file, the window closes without asking.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(EndToEnd, FreeingTheWindowWithDockedAndFloatingTilesIsClean)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    TCommonModFrame* tile = DockedTile("ModPanel2");
    ASSERT_NE(tile, nullptr);
    tile->Execute(true, false, true, nullptr); // floats, transient for the main window
    // Opens an arrow test window. The QPointer below turns null once that window is deleted.
    auto* test = form->OpenArrowTest();
    QPointer<QWidget> testWindow(test);
    form.reset();
    // Deletions scheduled with deleteLater run only when these events are processed, so the check
    // must come after them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(testWindow.isNull()); // arrow test windows go with the main window
}

} // namespace

namespace {

// Returns the service names of the top-level rows in the order the tree model currently presents
// them.
std::vector<std::string> TopNames(TQZPropFrame* page)
{
    std::vector<std::string> out;
    for (const auto& row : page->TreeModel()->Order()) out.push_back(row.Entry->ServiceName);
    return out;
}

} // namespace

TEST_F(EndToEnd, TheRemapTreeComesBackFromTheFileInItsOrderAndADamagedPageBlockRefusesTheFile)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    ASSERT_TRUE(form->Remux->Connected);
    TPIDRemapper& r = *form->Remux->Remapper;
    // Two entries share service 2 and the name "Zwei". The two top rows checked below show that
    // they form a single row.
    r.AddServiceEntry(qztest::StreamRecord(1, 0x100, "Eins"));
    r.AddServiceEntry(qztest::StreamRecord(2, 0x200, "Zwei"));
    r.AddServiceEntry(qztest::StreamRecord(2, 0x201, "Zwei"));
    r.RoutePID("DVB-S2", 0, 1, 2, 0x200, PIDKind::Stream);
    auto* tile = dynamic_cast<TQZFrame*>(form->Remux->MainFrame.get());
    ASSERT_NE(tile, nullptr);
    TQZPropFrame* page = tile->PropFrame();
    page->SetShowFilteredServicesFlag(true);
    page->TreeModel()->HeaderClick(TRemapTreeModel::colName);
    page->TreeModel()->HeaderClick(TRemapTreeModel::colName); // by name, descending
    ASSERT_EQ(TopNames(page), (std::vector<std::string>{"Zwei", "Eins"}));
    // The number of child rows under the first top row, compared again after the load.
    const int rows = page->TreeModel()->rowCount(page->TreeModel()->index(0, 0));

    const QString file = QString::fromStdString(dir) + "/Data/tree.bvt";
    AnswerFileDialog(file);
    ASSERT_TRUE(form->aSaveExecute());
    const std::string bytes = qztest::ReadFileBytes(file.toStdString());
    AnswerFileDialog(file);
    // Loading the file just saved replaces the remapper, the tile and the page with new ones.
    form->aLoadExecute();
    ASSERT_TRUE(dialogs.empty()) << Messages().front();

    // A new tile and page over the file's remapper: rows, order and sort as saved.
    tile = dynamic_cast<TQZFrame*>(form->Remux->MainFrame.get());
    ASSERT_NE(tile, nullptr);
    page = tile->PropFrame();
    EXPECT_NE(form->Remux->Remapper.get(), &r);
    EXPECT_EQ(TopNames(page), (std::vector<std::string>{"Zwei", "Eins"}));
    EXPECT_EQ(page->TreeModel()->rowCount(page->TreeModel()->index(0, 0)), rows);
    EXPECT_EQ(page->TreeModel()->SortColumn(), TRemapTreeModel::colName);
    EXPECT_EQ(page->TreeModel()->SortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(page->labPIDErrors->text(), "0");
    const QString again = QString::fromStdString(dir) + "/Data/tree-again.bvt";
    AnswerFileDialog(again);
    ASSERT_TRUE(form->aSaveExecute());
    // The second save must match the first byte for byte, which includes the stored sort column
    // and order.
    EXPECT_EQ(qztest::ReadFileBytes(again.toStdString()), bytes);

    // The page block cut inside its sort column: the whole file is refused, the picture stays.
    const QString bad = QString::fromStdString(dir) + "/Data/tree-bad.bvt";
    // Dropping the last three bytes cuts into the sort column at the end of the page block.
    ASSERT_TRUE(WriteFileAtomic(bad.toStdString(), bytes.substr(0, bytes.size() - 3)));
    ICommonModFrame* before = form->Remux->MainFrame.get();
    AnswerFileDialog(bad);
    form->aLoadExecute();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Message, "Die gewählte Datei ist keine DE-Rozer Konfigurationsdatei!");
    // The same tile object stays, so a refused file replaces nothing.
    EXPECT_EQ(form->Remux->MainFrame.get(), before);
    // The file name stays the one from the last good load.
    EXPECT_EQ(form->ConfigFileName, file.toStdString());
}
