// The base unit's tile and page against the emulator: variant by model, port labels, lamps, the click
// that opens the page, the page's read and write of output settings and the switch matrix.
#include "RemapRecords.h"
#include "MainWindowTestSupport.h"

#include "BinHexEdit.h"
#include "NumEdit.h"
#include "OperatorInput.h"
#include "QZ_Frame.h"
#include "QZ_PropFrame.h"
#include "RadioGroup.h"
#include "VAV_Controls.h"
#include "AlignMaskEdit.h"
#include "IPEditEx.h"
#include "NAVO_Network.h"
#include "RemapperDebugForms.h"
#include "RemuxProtocol.h"
#include "Stream.h"
#include "QZPageBlock.h"
#include "RemapperClass.h"

#include <QFontMetrics>
#include <QPlainTextEdit>

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using mwtest::MainFixture;

// Fixture for the base unit's tile tests: it starts a demo device, builds the main window and
// gives each test the tile and its property page. Every test except the debug one calls Connect
// before touching tile or page.
struct QZTile : MainFixture {
    // Stays null until Connect finds the model's main frame and it turns out to be a TQZFrame.
    TQZFrame* tile = nullptr;
    // Taken from the tile after the cast succeeds, so it is null whenever tile is.
    TQZPropFrame* page = nullptr;
    // The frame type is registered and the settings are written before MakeWindow, so the window
    // connects and builds the tile at creation. The default model 6481 is the QZ-2 row of the
    // variant table, where every port is enabled.
    void Connect(uint16_t model = 6481)
    {
        RegisterQZFrame(views);
        StartDemoDevice(model);
        WriteSettings(true);
        MakeWindow();
        ASSERT_TRUE(form->Remux->Connected);
        // dynamic_cast gives null when the model's main frame is of another type, and the next
        // assert stops there.
        tile = dynamic_cast<TQZFrame*>(form->Remux->MainFrame.get());
        ASSERT_NE(tile, nullptr);
        page = tile->PropFrame();
        ASSERT_NE(page, nullptr);
    }
    // One flag per StaticText label in the tile's order, so the result compares directly with
    // Case::Ports.
    std::vector<bool> PortsEnabled() const
    {
        std::vector<bool> r;
        for (QLabel* l : tile->StaticText) r.push_back(l->isEnabled());
        return r;
    }
};

TEST_F(QZTile, VariantEnablesThePortsAndThePageParts)
{
    // StaticText1..9: MPX 1_1, 2_1, 1_2, 2_2, 1_3, 2_3, 1_4, 2_4, OUT.
    struct Case {
        int Model;
        const char* Variant;
        // Nine flags in StaticText order. QZ-1 enables the 1_x inputs and OUT, QZ-2 enables all
        // nine, and the plain QZ models enable none.
        std::vector<bool> Ports;
        bool MatrixTabs;
        bool Mpx2;
    };
    // MatrixTabs covers the five matrix tabs and the NCO and data-rate groups. Mpx2 only governs
    // cbMPX[7], so QZ-1 enables cbMPX[0] but not cbMPX[7].
    const std::vector<Case> cases = {
        {6381, "QZ-1", {true, false, true, false, true, false, true, false, true}, true, false},
        {6481, "QZ-2", std::vector<bool>(9, true), true, true},
        {5172, "QZ", std::vector<bool>(9, false), false, false},
        {5174, "QZ", std::vector<bool>(9, false), false, false},
    };
    // One connection serves all cases: changing Model and calling UpdateDeviceInfo evaluates the
    // variant again without reconnecting.
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Model);
        form->Remux->Model = c.Model;
        tile->UpdateDeviceInfo();
        EXPECT_EQ(tile->GetTypeString(), c.Variant);
        EXPECT_EQ(tile->edtTyp->text(), QString::number(c.Model));
        EXPECT_EQ(PortsEnabled(), c.Ports);
        EXPECT_EQ(page->ModuleType(), c.Variant);
        // These five tabs follow MatrixTabs. General and Matrix stay visible for every model.
        for (int t : {TQZPropFrame::tabRemap, TQZPropFrame::tabCheck, TQZPropFrame::tabTables,
                      TQZPropFrame::tabProgramming, TQZPropFrame::tabIPTV})
            EXPECT_EQ(page->BFPageControl->isTabVisible(t), c.MatrixTabs) << t;
        EXPECT_TRUE(page->BFPageControl->isTabVisible(TQZPropFrame::tabGeneral));
        EXPECT_TRUE(page->BFPageControl->isTabVisible(TQZPropFrame::tabMatrix));
        // The debug tab appears only when RegisterQZFrame gets a predicate returning true, as in
        // the debug-view test; Connect passes none.
        EXPECT_FALSE(page->BFPageControl->isTabVisible(TQZPropFrame::tabDebug)); // not in debug mode
        EXPECT_EQ(page->rgNCO->isVisibleTo(page), c.MatrixTabs);
        EXPECT_EQ(page->gbDataRate->isVisibleTo(page), c.MatrixTabs);
        EXPECT_EQ(page->cbMPX[0]->isEnabled(), c.MatrixTabs);
        EXPECT_EQ(page->cbMPX[7]->isEnabled(), c.Mpx2);
    }
    // A model outside the table keeps the variant.
    form->Remux->Model = 1234;
    tile->UpdateDeviceInfo();
    EXPECT_EQ(tile->GetTypeString(), "QZ");
}

TEST_F(QZTile, LampsFollowTheStatusBytes)
{
    Connect();
    // Connected at creation: the lamps were read already (demo lamps all 0 -> state 7).
    for (TNMSAlarmLED* led : tile->Leds) EXPECT_EQ(led->State(), 7);
    // The explicit length 8 keeps the leading and embedded zero bytes; built from the literal
    // alone, the string would end at the first \x00.
    modules.SetStatusLamps(std::string("\x00\x01\x02\x03\xFF\x00\x01\x02", 8));
    QTest::mouseClick(tile->btnUpdateLEDs, Qt::LeftButton);
    // One lamp per byte: 0x00 gives 7, 0x01 gives 6, 0x02 gives 1, and both 0x03 and 0xFF give -1.
    // Bytes 5 to 7 repeat 0x00, 0x01, 0x02.
    const std::vector<int> want{7, 6, 1, -1, -1, 7, 6, 1};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(tile->Leds[i]->State(), want[i]) << i;

    // 7 or 9 bytes change no lamp.
    EXPECT_FALSE(tile->ShowLEDs(std::string(7, '\0')));
    EXPECT_FALSE(tile->ShowLEDs(std::string(9, '\0')));
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(tile->Leds[i]->State(), want[i]) << i;

    // A silent device: false, nothing changes, no message.
    emu.Stop();
    EXPECT_FALSE(tile->ReadLEDs());
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(tile->Leds[i]->State(), want[i]) << i;
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(QZTile, ClickOnThePictureOpensThePageAndStreamingShowsTheBadge)
{
    Connect();
    EXPECT_FALSE(page->isVisible());
    // Both the picture and the OUT label (StaticText[8]) open the page.
    QTest::mouseClick(tile->QZImage, Qt::LeftButton);
    EXPECT_TRUE(page->isVisible());
    page->HideFrame();
    // The page was hidden just before, so this click is shown to reopen it rather than find it
    // still open.
    QTest::mouseClick(tile->StaticText[8], Qt::LeftButton);
    EXPECT_TRUE(page->isVisible());

    // The badge shows only when both flags are true: (true, false) and (false, true) hide it, and
    // (true, true) shows it.
    EXPECT_FALSE(tile->imgIPStream->isVisibleTo(tile));
    page->OnStreamingStateChanged(true, false);
    EXPECT_FALSE(tile->imgIPStream->isVisibleTo(tile));
    page->OnStreamingStateChanged(true, true);
    EXPECT_TRUE(tile->imgIPStream->isVisibleTo(tile));
    page->OnStreamingStateChanged(false, true);
    EXPECT_FALSE(tile->imgIPStream->isVisibleTo(tile));
}

TEST_F(QZTile, ThePageHasTheModulePageGround)
{
    Connect();
    // Through the base-class pointer the test checks the common module page's members, which
    // TQZPropFrame inherits.
    TCommonModPropFrame* ground = page;
    // The title strip names the page as the tile does; the ground's sheet is "Allgemein".
    EXPECT_EQ(ground->BFstTypLabel->text(), tile->Description);
    EXPECT_EQ(ground->BFPageControl->widget(TQZPropFrame::tabGeneral), ground->tsFrontend);
    EXPECT_EQ(ground->BFPageControl->tabText(TQZPropFrame::tabGeneral), "Allgemein");
    // findChild returns the first child with that object name. Getting the same pointer back shows
    // that each button belongs to the page and comes first under its name.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ground->BFbtnClose, ground->BFbtnLoad,
                                                                       ground->BFbtnSave, ground->cbSaveAll})
        EXPECT_EQ(page->findChild<QAbstractButton*>(b->objectName()), b) << b->objectName().toStdString();
    EXPECT_EQ(ground->BFbtnClose->text(), "Schließen");
    EXPECT_EQ(ground->BFbtnLoad->text(), "Auslesen");
    EXPECT_EQ(ground->BFbtnSave->text(), "Speichern");
    EXPECT_EQ(ground->cbSaveAll->text(), "Alle Parameter speichern");

    // Read, write and save-all on tabs 0, 1, 6 and 7 only; "Schließen" on every tab.
    QTest::mouseClick(tile->QZImage, Qt::LeftButton);
    ASSERT_TRUE(page->isVisible());
    // Index t is the tab index. Visibility is only meaningful because the click above showed the
    // page, and switching the current tab re-evaluates the three buttons.
    const std::vector<bool> buttons{true, true, false, false, false, false, true};
    for (int t = 0; t < static_cast<int>(buttons.size()); ++t) {
        page->BFPageControl->setCurrentIndex(t);
        EXPECT_EQ(ground->BFbtnLoad->isVisible(), buttons[static_cast<size_t>(t)]) << t;
        EXPECT_EQ(ground->BFbtnSave->isVisible(), buttons[static_cast<size_t>(t)]) << t;
        EXPECT_EQ(ground->cbSaveAll->isVisible(), buttons[static_cast<size_t>(t)]) << t;
        EXPECT_TRUE(ground->BFbtnClose->isVisible()) << t;
    }
    // Back to the general tab, where the load, save and save-all buttons are visible for the
    // clicks below.
    page->BFPageControl->setCurrentIndex(TQZPropFrame::tabGeneral);

    // "Auslesen" reads the page; "Alle Parameter speichern" makes "Speichern" send what did not change.
    modules.SetBaseSerial(4712);
    QTest::mouseClick(ground->BFbtnLoad, Qt::LeftButton);
    // The serial is shown zero-padded to eight digits: 4712 becomes "00004712".
    EXPECT_EQ(page->labSerNr->text(), "00004712");
    const auto before = emu.RequestCount();
    // With SaveAll set, Save sends values that did not change. That is why the count must grow
    // here, while a plain WriteToDevice after a read sends nothing.
    QTest::mouseClick(ground->cbSaveAll, Qt::LeftButton);
    EXPECT_TRUE(ground->SaveAll);
    QTest::mouseClick(ground->BFbtnSave, Qt::LeftButton);
    EXPECT_GT(emu.RequestCount(), before);

    // "Schließen" hides the page and tells the owner.
    int closed = 0;
    // Replaces the owner's callback so the test can count that closing fires it exactly once.
    ground->OnClose = [&] { ++closed; };
    QTest::mouseClick(ground->BFbtnClose, Qt::LeftButton);
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(closed, 1);
}

// Pure conversions of the page, checked without a device.
TEST(QZPropTables, SelectorsLampsAndRates)
{
    // Selector bits map to combo items as 1→1, 2→2 and 3→0, and 0 has no item (-1). The round trip
    // is checked only for existing items, and item -1 maps back to bits 0.
    for (auto [bits, item] : std::vector<std::pair<uint8_t, int>>{{1, 1}, {2, 2}, {3, 0}, {0, -1}}) {
        EXPECT_EQ(SelectorToItem(bits), item);
        if (item >= 0) {
            EXPECT_EQ(ItemToSelector(item), bits);
        }
    }
    EXPECT_EQ(ItemToSelector(-1), 0);
    // Rates are kept between 8000 and 56000000 bit/s. Inside that range the cases fit rounding to
    // a whole bit/s and then down to a multiple of 8: 40000004 and 40000006.5 give 40000000, while
    // 40000007.5 gives 40000008.
    for (auto [in, out] : std::vector<std::pair<double, int32_t>>{{5000, 8000},
                                                                   {60e6, 56000000},
                                                                   {7.5e6, 7500000},
                                                                   {40000004, 40000000},
                                                                   {40000006.5, 40000000},
                                                                   {40000007.5, 40000008},
                                                                   {0.005e6, 8000}})
        EXPECT_EQ(ClampOutputRate(in), out) << in;
    // A nonzero second argument of either sign gives 40000000·188/204 = 36862745.1, cut to
    // 36862745. A zero second argument gives the gross rate back.
    EXPECT_EQ(NetOutputRate(40000000, 1), 36862745);
    EXPECT_EQ(NetOutputRate(40000000, -1), 36862745);
    EXPECT_EQ(NetOutputRate(40000000, 0), 40000000);
}

TEST_F(QZTile, RateEditClampsOnExitAndShowsTheNetRate)
{
    Connect();
    // The expected net values below are the reduced ones, as NetOutputRate gives them for a
    // nonzero second argument.
    page->rgNCO->SetItemIndex(1);
    struct Case {
        double Held; // bit/s as the edit holds it when the operator leaves it
        double Value;
        const char* Net;
    };
    // 56000000·188/204 = 51607843, shown as "51,61" MBit/s with a decimal comma. 7500000 gives
    // 6911764, shown as "6,91".
    for (const Case& c : {Case{60e6, 56000000, "51,61"}, Case{40e6, 40000000, "36,86"},
                          Case{7.5e6, 7500000, "6,91"}, Case{40000004, 40000000, "36,86"}}) {
        SCOPED_TRACE(c.Held);
        page->neNCOFreq->SetValue(c.Held);
        // Called directly in place of the operator leaving the edit. Clamping and the net readout
        // happen here, not in SetValue.
        page->neNCOFreqExit();
        EXPECT_EQ(page->neNCOFreq->Value(), c.Value);
        EXPECT_EQ(page->neNettoDR->text(), c.Net);
    }
}

TEST_F(QZTile, ReadShowsIdentityMatrixAndOutputSettings)
{
    Connect();
    modules.SetBaseVersions("SW 3.21", "HW 1.04");
    modules.SetBaseSerial(4711);
    // Nine switch bytes, indices 0 to 8. Byte 0 drives cbTestCW and the mux mode, bytes 1 to 8
    // drive cbMPX, and bit 2 of byte 8 drives the loop choice.
    modules.SetMatrix({0x05, 0x40, 0x80, 0xC0, 0x00, 0x80, 0x40, 0x00, 0x04});
    // Only the seventh lamp byte is 1, and ledTSOverflow shows 6, the same state byte 1 gives in
    // the lamp test.
    modules.SetStatusLamps(std::string("\0\0\0\0\0\0\x01\0", 8));
    ASSERT_TRUE(page->ReadFromDevice());
    EXPECT_EQ(page->labSWVer->text().trimmed(), "SW 3.21");
    EXPECT_EQ(page->labHWVer->text().trimmed(), "HW 1.04");
    EXPECT_EQ(page->labSerNr->text(), "00004711");
    EXPECT_EQ(page->ledTSOverflow->State(), 6);
    // Byte 0 is stored in the model as read, 0x05, and from it the page checks cbTestCW and
    // selects mux item 2.
    EXPECT_EQ(form->Remux->Matrix[0], 0x05);
    EXPECT_TRUE(page->cbTestCW->isChecked());
    EXPECT_EQ(page->rgMuxCtrl->ItemIndex(), 2);
    // The items match SelectorToItem of bits 7..6 of bytes 1 to 8: 0x40→1, 0x80→2, 0xC0→0, and
    // 0x00 or 0x04→-1.
    const std::vector<int> items{1, 2, 0, -1, 2, 1, -1, -1};
    for (size_t n = 0; n < 8; ++n) EXPECT_EQ(page->cbMPX[n]->currentIndex(), items[n]) << n;
    EXPECT_EQ(page->cbASILoop->currentIndex(), 1); // bit 2 of byte 8: MPX Out auf QAM
    // bheCPLD[1] shows byte 2 unchanged, 0x80.
    EXPECT_EQ(page->bheCPLD[1]->AsInteger(), 0x80);

    // Bytes 7 and 8 both on the loop: the warning, the loop choice unchanged.
    modules.SetMatrix({0x00, 0x40, 0x80, 0xC0, 0x00, 0x80, 0x40, 0x04, 0x04});
    dialogs.clear();
    // With bytes 7 and 8 both 0x04, the read still succeeds but warns about the conflict. The loop
    // combo keeps item 1 from the earlier read.
    ASSERT_TRUE(page->ReadFromDevice());
    const auto said = Messages();
    // std::count requires exactly one copy of the warning, so a read that queued it twice would
    // not pass.
    EXPECT_EQ(std::count(said.begin(), said.end(), "Widerspruch: CPLD_7 steht auf ASI-Loop und CPLD_8 auf QAM!"), 1);
    EXPECT_EQ(page->cbASILoop->currentIndex(), 1);

    // A mux mode beyond the four items selects none.
    modules.SetMatrix({0xFE, 0, 0, 0, 0, 0, 0, 0, 0});
    // 0xFE in byte 0 gives no mux item, and ItemIndex reports -1 instead of a wrapped index.
    ASSERT_TRUE(page->ReadFromDevice());
    EXPECT_EQ(page->rgMuxCtrl->ItemIndex(), -1);
}

TEST_F(QZTile, ShortMatrixReplyChangesNothing)
{
    Connect();
    const auto before = form->Remux->Matrix;
    // An eight-byte reply is refused and the model's matrix stays equal to the copy taken before.
    // Nine bytes are accepted and stored, including byte 8.
    EXPECT_FALSE(page->ApplyMatrixReply(std::string(8, '\x40')));
    EXPECT_EQ(form->Remux->Matrix, before);
    EXPECT_TRUE(page->ApplyMatrixReply(std::string(9, '\x40')));
    EXPECT_EQ(form->Remux->Matrix[8], 0x40);
}

TEST_F(QZTile, WriteSendsOnlyWhatChangedAndTheLoopInOneBlock)
{
    Connect();
    modules.SetMatrix({0x00, 0x40, 0x80, 0xC0, 0x00, 0x80, 0x40, 0x00, 0x04});
    ASSERT_TRUE(page->ReadFromDevice());
    const int before = static_cast<int>(emu.RequestCount());
    // Right after a read nothing counts as changed, so the write succeeds without a single
    // request.
    ASSERT_TRUE(page->WriteToDevice()); // nothing changed: no command at all
    EXPECT_EQ(static_cast<int>(emu.RequestCount()), before);

    // The loop needs an ASI module in slot 6: refused, the previous choice comes back.
    dialogs.clear();
    // Enter, then a new index, then Click is the sequence an operator produces. Enter records the
    // item that Click puts back when it refuses the loop.
    page->cbASILoopEnter();
    page->cbASILoop->setCurrentIndex(2);
    page->cbASILoopClick();
    EXPECT_EQ(page->cbASILoop->currentIndex(), 1);
    // Exactly one message: the refusal, and nothing else queued by the attempt.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "ASI-Loop kann nur gewählt werden, wenn auf Steckplatz 6 ein ASI-Modul installiert ist!");

    // With an ASI module in slot 6 the loop is written with MPX 2 input 3 deactivated, in one block.
    TModFrameArgs a;
    a.Model = form->Remux.get();
    a.Kind = mkInput;
    a.SlotIndex = 5;
    // The frame type is chosen by the name "DVB-ASI"; placing it in Modules[5] is what the loop
    // check looks for.
    form->Remux->Modules[5] = views.CreateModuleFrame("DVB-ASI", a);
    page->cbASILoop->setCurrentIndex(2);
    page->cbASILoopClick();
    ASSERT_EQ(page->cbASILoop->currentIndex(), 2);
    // Item 17 of the test output is "Aus", so the write below also carries the test output.
    page->rgTestOut->SetItemIndex(17); // "Aus"
    const int blocksBefore = static_cast<int>(emu.RequestCount());
    ASSERT_TRUE(page->WriteToDevice());
    const auto m = modules.Matrix();
    // After the write, bits 7, 6 and 2 of byte 7 are all set, and bits 2..1 of byte 8 read 01. The
    // page then shows cbMPX[6] at item 0, and the model's matrix equals what the device holds.
    EXPECT_EQ(m[7] & 0xC4, 0xC4);
    EXPECT_EQ(m[8] & 0x06, 0x02);
    EXPECT_EQ(page->cbMPX[6]->currentIndex(), 0);
    EXPECT_EQ(form->Remux->Matrix, m);
    // Enable, block, fetch: one module block for the switches.
    EXPECT_LE(static_cast<int>(emu.RequestCount()) - blocksBefore, 4);
}

TEST_F(QZTile, FailedSettersReportTimeoutAndKeepTheMarks)
{
    Connect();
    ASSERT_TRUE(page->ReadFromDevice());
    page->neNCOFreq->SetValue(30000000);
    // The setting changed before the device went silent, so the write has something to send, runs
    // into the timeout and reports "Timeout!" in LastStatus.
    emu.Stop();
    EXPECT_FALSE(page->WriteToDevice());
    EXPECT_EQ(page->LastStatus, "Timeout!");
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// IP-TV streaming

namespace {

// The stream requests (start and stop) the emulator received.
std::vector<std::string> StreamRequests(const DeviceEmulator& emu)
{
    // Keeps requests that have the stream request's size and command byte 1, 2 or 3. In these
    // tests that is stop (1) and the two start forms (2, 3).
    std::vector<std::string> out;
    for (const std::string& r : emu.RequestData())
        if (r.size() == RemuxProtocol::kStreamRequestSize && (r[6] == 1 || r[6] == 2 || r[6] == 3)) out.push_back(r);
    return out;
}

// Two uppercase hex digits per byte, for comparing request bytes with the case strings.
std::string Hex(const std::string& b)
{
    std::string out;
    // Four bytes hold two digits and the terminator that snprintf writes.
    char buf[4];
    // Unsigned char keeps 0xFF as FF rather than a sign-extended negative value.
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

} // namespace

TEST_F(QZTile, StreamingRequestPerAddressingMode)
{
    // Every destination is on loopback: the emulated device never streams anywhere else (and has no
    // streamer attached, so it sends nothing at all).
    struct Case {
        int Item;
        // An empty string keeps the address that choosing the item filled in, as for item 0.
        const char* IP;   // typed after the item was chosen ("" keeps what the item filled in)
        bool Keep;        // "Streaming auch nach Reset"
        const char* Head; // bytes 6..8: command, mode | format, gateway marker
        const char* Gateway; // bytes 9..16
        const char* Dest;    // bytes 17..20
    };
    const std::vector<Case> cases = {
        {0, "", false, "021000", "0000000000000000", "00000000"},
        {2, "127.0.0.23", false, "021200", "0000000000000000", "7F000017"},
        {2, "127.0.0.23", true, "031200", "0000000000000000", "7F000017"},
        {4, "127.0.0.25", true, "0312E5", "FF0000007F000001", "7F000019"},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        ASSERT_FALSE(form->Remux->IsStreaming());
        page->rgAdressingMode->SetItemIndex(c.Item);
        // Dereferencing tests for an empty string: its first character is the terminator.
        if (*c.IP) page->ieIPAddr->SetText(c.IP);
        page->ieGatewayIPAddr->SetText("127.0.0.1");
        page->ieGatewayMask->SetText("255.0.0.0");
        page->nePort->SetValue(5004);
        page->cbAlwaysSendTS->setChecked(c.Keep);
        // The test output starts at item 0, so the check below shows that the start itself
        // switched it to the multiplexer output.
        page->rgTestOut->SetItemIndex(0);
        // Cleared before each click, so exactly one stream request is expected per start.
        emu.ClearRequests();
        QTest::mouseClick(page->btnStreaming, Qt::LeftButton);
        const auto sent = StreamRequests(emu);
        ASSERT_EQ(sent.size(), 1u);
        const std::string r = sent[0];
        // Bytes 21 and 22 carry the port: 5004 is 0x138C, high byte first.
        EXPECT_EQ(Hex(r.substr(6, 3)), c.Head);
        EXPECT_EQ(Hex(r.substr(9, 8)), c.Gateway);
        EXPECT_EQ(Hex(r.substr(17, 4)), c.Dest);
        EXPECT_EQ(Hex(r.substr(21, 2)), "138C"); // 5004
        // The stream carries the multiplexer output: "MPX" shown without a changed mark.
        EXPECT_EQ(TQZRemux::DecodeTestOutput(modules.Matrix()), 17);
        EXPECT_EQ(page->rgTestOut->ItemIndex(), 16);
        // What the device reports is shown: streaming, the button to stop it.
        EXPECT_EQ(page->btnStreaming->text(), "IP-TV ausschalten");
        EXPECT_FALSE(page->cbAlwaysSendTS->isEnabled());
        EXPECT_EQ(page->cbAlwaysSendTS->isChecked(), c.Keep);
        EXPECT_FALSE(page->BFPageControl->tabIcon(TQZPropFrame::tabIPTV).isNull());
        EXPECT_EQ(page->nePort->Value(), 5004);
        EXPECT_EQ(page->rgPacketFormat->ItemIndex(), 1);
        const int before = static_cast<int>(emu.RequestCount());
        // The start changed the test output, but it is not marked as changed, so a write
        // afterwards sends nothing.
        ASSERT_TRUE(page->WriteToDevice()); // the test output is no change of the operator's
        EXPECT_EQ(static_cast<int>(emu.RequestCount()), before);

        // The second click stops it: command 1 with the device's port.
        emu.ClearRequests();
        // A second click on the same button stops the stream. The button text, the keep check box
        // and the tab icon return to their idle state.
        QTest::mouseClick(page->btnStreaming, Qt::LeftButton);
        const auto stop = StreamRequests(emu);
        ASSERT_EQ(stop.size(), 1u);
        // Byte 6 of the stop request is command 1.
        EXPECT_EQ(static_cast<uint8_t>(stop[0][6]), 1);
        EXPECT_EQ(page->btnStreaming->text(), "IP-TV Streaming");
        EXPECT_TRUE(page->cbAlwaysSendTS->isEnabled());
        EXPECT_TRUE(page->BFPageControl->tabIcon(TQZPropFrame::tabIPTV).isNull());
    }
    // Multicast to an address that is none (the only kind a test may use): no MAC, nothing is sent.
    page->rgAdressingMode->SetItemIndex(3);
    // A loopback multicast destination has no MAC, so the click sends no request, leaves the
    // button text and queues no dialog.
    page->ieIPAddr->SetText("127.0.0.24");
    EXPECT_EQ(page->meMACAddr->text(), "00-00-00-00-00-00");
    emu.ClearRequests();
    QTest::mouseClick(page->btnStreaming, Qt::LeftButton);
    EXPECT_TRUE(StreamRequests(emu).empty());
    EXPECT_EQ(page->btnStreaming->text(), "IP-TV Streaming");
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(QZTile, AddressingModesFillTheDestination)
{
    Connect();
    // The machine's own address and its subnet mask, parsed into four bytes each.
    const std::string own = GetLocalIP(std::string());
    std::array<uint8_t, 4> a{}, m{};
    ParseIP(own, a);
    ParseIP(GetSubnetMaskOf(own), m);
    std::string broadcast;
    // Sets every host bit: (a & m) | (~m & 0xFF) per byte. A mask byte of 255 keeps the address
    // byte and a mask byte of 0 gives 255. The & 0xFF removes the high bits that ~ leaves on the
    // promoted int.
    for (size_t i = 0; i < 4; ++i) broadcast += (i ? "." : "") + std::to_string((a[i] & m[i]) | (~m[i] & 0xFF));
    struct Case {
        int Item;
        std::string IP, MAC;
        bool IPEnabled, GatewayEnabled;
    };
    const std::vector<Case> cases = {
        {1, broadcast, "FF-FF-FF-FF-FF-FF", true, false},
        {2, "0.0.0.0", "00-00-00-00-00-00", true, false},
        {3, "224.0.0.1", "01-00-5E-00-00-01", true, false},
        {4, "0.0.0.0", "00-00-00-00-00-00", true, true},
        {0, own, GetMACOfIP(own, '-'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        page->rgAdressingMode->SetItemIndex(c.Item);
        EXPECT_EQ(page->ieIPAddr->Text().toStdString(), c.IP);
        EXPECT_EQ(page->meMACAddr->text().toStdString(), c.MAC);
        EXPECT_EQ(page->ieIPAddr->isEnabled(), c.IPEnabled);
        EXPECT_FALSE(page->meMACAddr->isEnabled());
        EXPECT_EQ(page->ieGatewayIPAddr->isEnabled(), c.GatewayEnabled);
        EXPECT_EQ(page->ieGatewayMask->isEnabled(), c.GatewayEnabled);
        EXPECT_EQ(page->labMACAddr->isEnabled(), c.Item == 4);
    }
    // A typed multicast address gives its MAC; a typed unicast loopback address has none by ARP.
    page->rgAdressingMode->SetItemIndex(3);
    page->ieIPAddr->SetText("239.129.2.3");
    EXPECT_EQ(page->meMACAddr->text(), "01-00-5E-01-02-03");
    page->rgAdressingMode->SetItemIndex(2);
    // A typed loopback unicast address finds no ARP entry, so the MAC shows zeros.
    page->ieIPAddr->SetText("127.0.0.23");
    EXPECT_EQ(page->meMACAddr->text(), "00-00-00-00-00-00");
    // The chosen mode chosen again fills its destination anew: the typed address gives way.
    ASSERT_EQ(qztest::Pick(page->rgAdressingMode->Buttons()->button(2), qztest::TPick::AccessiblePress), "");
    EXPECT_EQ(page->rgAdressingMode->ItemIndex(), 2);
    EXPECT_EQ(page->ieIPAddr->Text().toStdString(), "0.0.0.0");
}

TEST_F(QZTile, TilePictureExactlyWhileStreamingIPTV)
{
    Connect();
    // Read from the device: not streaming, no picture.
    ASSERT_TRUE(page->ReadFromDevice());
    EXPECT_FALSE(tile->imgIPStream->isVisibleTo(tile));
    // The badge follows the state that the device reports, not the click alone: each read below
    // recomputes it.
    page->rgAdressingMode->SetItemIndex(2);
    page->ieIPAddr->SetText("127.0.0.23");
    QTest::mouseClick(page->btnStreaming, Qt::LeftButton);
    EXPECT_TRUE(tile->imgIPStream->isVisibleTo(tile));
    // The device streams in another packet format: no picture after the next read.
    emu.Modify([](TEmulatedDevice& d) { d.PacketFormatX16 = 0x20; });
    // Format 0x20 shows packet format item 2 and hides the badge. Format 0x10 shows it again, as
    // after the start click.
    ASSERT_TRUE(page->ReadFromDevice());
    EXPECT_FALSE(tile->imgIPStream->isVisibleTo(tile));
    EXPECT_EQ(page->rgPacketFormat->ItemIndex(), 2);
    emu.Modify([](TEmulatedDevice& d) { d.PacketFormatX16 = 0x10; });
    ASSERT_TRUE(page->ReadFromDevice());
    EXPECT_TRUE(tile->imgIPStream->isVisibleTo(tile));
    // The destination typed before the start comes back from the device's reads unchanged.
    EXPECT_EQ(page->ieIPAddr->Text(), "127.0.0.23");
    // Stopped (by the device, e.g. after a reset): gone with the next read.
    emu.Modify([](TEmulatedDevice& d) { d.OutputRunning = 0; });
    // OutputRunning 0 counts as stopped: no badge and the start text on the button.
    ASSERT_TRUE(page->ReadFromDevice());
    EXPECT_FALSE(tile->imgIPStream->isVisibleTo(tile));
    EXPECT_EQ(page->btnStreaming->text(), "IP-TV Streaming");
}

TEST_F(QZTile, RateEditHoldsEveryBitPerSecond)
{
    Connect();
    page->rgNCO->SetItemIndex(1);
    struct Case {
        double Set;
        double Value;
        const char* Net;
    };
    // The edit shows MBit/s; what it holds must come back as set (8000 bit/s once read back as 10000).
    for (const Case& c : {Case{5000, 8000, "0,01"}, Case{8000, 8000, "0,01"}, Case{60e6, 56000000, "51,61"},
                          Case{40e6, 40000000, "36,86"}, Case{40000012, 40000008, "36,86"}}) {
        SCOPED_TRACE(c.Set);
        // 5000 rises to the 8000 minimum, 40000012 drops to 40000008, and 8000·188/204 = 7372
        // bit/s shows as "0,01".
        page->neNCOFreq->SetValue(c.Set);
        page->neNCOFreqExit();
        EXPECT_EQ(page->neNCOFreq->Value(), c.Value);
        EXPECT_EQ(page->neNettoDR->text(), c.Net);
    }
    // Typed as the operator does: 0,005 MBit/s becomes 8000 bit/s and is written so.
    page->neNCOFreq->setText("0,005000");
    // Typed with a decimal comma in MBit/s: 0,005 is 5000 bit/s, raised to 8000 on exit. The write
    // then stores 8000 in the model.
    page->neNCOFreqExit();
    EXPECT_EQ(page->neNCOFreq->Value(), 8000);
    ASSERT_TRUE(page->WriteToDevice());
    EXPECT_EQ(form->Remux->GetOutputRate(), 8000);
}

// ---------------------------------------------------------------------------------------------------
// Debug views

TEST_F(QZTile, DebugButtonsOpenTheThreeViews)
{
    // A predicate returning true makes the page show its debug tab. StartDemoDevice without an
    // argument starts the default model.
    RegisterQZFrame(views, [] { return true; });
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    tile = dynamic_cast<TQZFrame*>(form->Remux->MainFrame.get());
    ASSERT_NE(tile, nullptr);
    page = tile->PropFrame();
    EXPECT_TRUE(page->BFPageControl->isTabVisible(TQZPropFrame::tabDebug));
    struct Case {
        QPushButton* Button;
        QWidget* View;
        const char* Name;
    };
    // Each button opens its own top-level window, identified by object name.
    for (const Case& c : {Case{page->btnEntries, page->EntryView(), "PIDEntryTestForm"},
                          Case{page->btnFilters, page->FilterView(), "FilterTestForm"},
                          Case{page->btnMultiEPID, page->MultiEPIDView(), "MultiEPIDForm"}}) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.View, nullptr);
        EXPECT_FALSE(c.View->isVisible());
        QTest::mouseClick(c.Button, Qt::LeftButton);
        EXPECT_TRUE(c.View->isVisible());
        EXPECT_TRUE(c.View->isWindow());
        EXPECT_EQ(c.View->objectName(), c.Name);
        // Every text box of a view is read-only, does not wrap and uses a fixed-pitch font.
        for (auto* m : c.View->findChildren<QPlainTextEdit*>()) {
            EXPECT_TRUE(m->isReadOnly());
            EXPECT_EQ(m->lineWrapMode(), QPlainTextEdit::NoWrap);
            const QFontMetrics fm(m->font()); // fixed pitch: every character as wide as any other
            EXPECT_EQ(fm.horizontalAdvance('i'), fm.horizontalAdvance('W'));
        }
        // Hidden again, so the next case starts from a hidden view as the first one did.
        c.View->hide();
    }
    // Update: the demo device's empty remapper gives the count 0 and empty texts; the banks of model
    // 6481 are filled.
    QTest::mouseClick(page->EntryView()->Button1, Qt::LeftButton);
    // An empty remapper gives the count "0" and an empty text.
    EXPECT_EQ(page->EntryView()->labPIdCount->text(), "0");
    EXPECT_TRUE(page->EntryView()->Memo1->toPlainText().isEmpty());
    QTest::mouseClick(page->MultiEPIDView()->Button2, Qt::LeftButton);
    EXPECT_EQ(page->MultiEPIDView()->labMultiEPID->text(), "0");
    EXPECT_EQ(page->MultiEPIDView()->labMultiPCRPID->text(), "0");
    QTest::mouseClick(page->FilterView()->Button1, Qt::LeftButton);
    // Bank b's text starts with the transport stream number 2b+1, so banks 0 to 3 begin with #1,
    // #3, #5 and #7.
    for (size_t b = 0; b < 4; ++b)
        EXPECT_TRUE(page->FilterView()->BankMemo[b]->toPlainText().startsWith(
            QString("Transportstream #%1:").arg(2 * b + 1)))
            << b;
}

// ---------------------------------------------------------------------------------------------------
// Configuration block of the page

namespace {

// Snapshot of the page's saved block for byte comparisons.
std::string PageBytes(TQZPropFrame* page)
{
    TMemoryStream s;
    // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in functions returning
    // void.
    EXPECT_TRUE(page->SaveToStream(&s));
    return s.Data();
}

} // namespace

// Fixture that fills the remapper, the tree order and several page controls with distinct values,
// so a load can be checked against them.
struct QZPageBlockFixture : QZTile {
    // Two services of slot 1, "Zwei" routed; the tree shows "Zwei" first, then "Eins".
    void Fill()
    {
        // Three entries: "Eins" with PIDs 0x100 and 0x101, and "Zwei" with 0x200. Only 0x200 is
        // routed.
        TPIDRemapper& r = *form->Remux->Remapper;
        r.AddServiceEntry(qztest::StreamRecord(1, 0x100, "Eins", "DVB-S2", 2));
        r.AddServiceEntry(qztest::StreamRecord(1, 0x101, "Eins", "DVB-S2", 2));
        r.AddServiceEntry(qztest::StreamRecord(2, 0x200, "Zwei", "DVB-S2", 2));
        r.RoutePID("DVB-S2", 0, 1, 2, 0x200, PIDKind::Stream);
        page->SetShowFilteredServicesFlag(true);
        // The first click sorts by name ascending and the second reverses it, so "Zwei" comes
        // first.
        page->TreeModel()->HeaderClick(TRemapTreeModel::colName); // sorted by name ...
        page->TreeModel()->HeaderClick(TRemapTreeModel::colName); // ... descending
        // Every value differs from the ones the tests set before loading, so a load that skipped
        // one would show.
        page->rgNCO->SetItemIndex(1);
        page->neNCOFreq->SetValue(38000000);
        page->rgPCRCorrection->SetItemIndex(0);
        page->cbARPRepTime->setCurrentIndex(5);
        page->labSerNr->setText("00004711");
    }
    // Service names in the tree's current row order.
    std::vector<std::string> TopNames() const
    {
        std::vector<std::string> out;
        for (const auto& row : page->TreeModel()->Order()) out.push_back(row.Entry->ServiceName);
        return out;
    }
};

TEST_F(QZPageBlockFixture, RoundTripRestoresTheControlsTheTreeAndItsSort)
{
    Connect();
    Fill();
    ASSERT_EQ(TopNames(), (std::vector<std::string>{"Zwei", "Eins"}));
    const std::string bytes = PageBytes(page);

    // Everything changed, then the block loaded again: as saved, byte for byte.
    page->rgNCO->SetItemIndex(0);
    // Every control is changed before loading, so each one must come back from the block.
    page->neNCOFreq->SetValue(8000);
    page->cbARPRepTime->setCurrentIndex(0);
    page->labSerNr->setText("1");
    // Clicking another column turns sorting off, so RestoreOrder can put "Eins" first and the load
    // must restore both the order and the sort.
    page->TreeModel()->HeaderClick(TRemapTreeModel::colType); // sorting off
    page->TreeModel()->RestoreOrder({{page->TreeModel()->Order()[1].Entry, {}}}, -1, Qt::AscendingOrder);
    ASSERT_EQ(TopNames(), (std::vector<std::string>{"Eins", "Zwei"}));
    TMemoryStream in(bytes);
    ASSERT_TRUE(page->LoadFromStream(&in));
    // Nothing is left in the stream: the load reads exactly the saved block.
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(page->rgNCO->ItemIndex(), 1);
    EXPECT_EQ(page->neNCOFreq->Value(), 38000000);
    EXPECT_EQ(page->cbARPRepTime->currentIndex(), 5);
    EXPECT_EQ(page->labSerNr->text(), "00004711");
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"Zwei", "Eins"}));
    EXPECT_EQ(page->TreeModel()->SortColumn(), TRemapTreeModel::colName);
    EXPECT_EQ(page->TreeModel()->SortOrder(), Qt::DescendingOrder);
    // Saving again after the load gives the same bytes, so nothing was lost or added on the way.
    EXPECT_EQ(PageBytes(page), bytes);
    // Loaded values are no changes of the operator's: writing sends nothing.
    const size_t before = emu.RequestCount();
    ASSERT_TRUE(page->WriteToDevice());
    EXPECT_EQ(emu.RequestCount(), before);
}

TEST_F(QZPageBlockFixture, EveryCutIsRefusedAndThePageStaysAsItWas)
{
    Connect();
    Fill();
    const std::string bytes = PageBytes(page);
    // Both controls change after the block was saved. If a refused load applied any part of the
    // block, the final snapshot would differ.
    page->labSerNr->setText("unchanged");
    page->cbARPRepTime->setCurrentIndex(2);
    const std::string now = PageBytes(page);
    // Every prefix length is tried: each one up to 200, then every seventh. The empty stream is
    // included and the full length is not.
    for (size_t n = 0; n < bytes.size(); n += (n < 200 ? 1 : 7)) {
        TMemoryStream in(bytes.substr(0, n));
        ASSERT_FALSE(page->LoadFromStream(&in)) << n;
        // A refused load leaves the stream position at 0 as well as the page unchanged.
        ASSERT_EQ(in.Position(), 0) << n;
    }
    EXPECT_EQ(PageBytes(page), now);
    // Null streams return false in both directions, and no dialog is shown for any of the
    // refusals.
    EXPECT_FALSE(page->LoadFromStream(nullptr));
    EXPECT_FALSE(page->SaveToStream(nullptr));
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(QZPageBlockFixture, LoadingRecomputesThePIDCheckAndShowsTheDeviceState)
{
    Connect();
    Fill();
    TMemoryStream out;
    ASSERT_TRUE(page->SaveToStream(&out));
    TMemoryStream in(out.Data());
    TQZPageBlock block;
    // The block is parsed with the model's remapper, edited, and written to a new stream.
    ASSERT_TRUE(ReadQZPageBlock(&in, *form->Remux->Remapper, block));
    block.PIDErrors = "99"; // the count of the saving run
    // -1 switches sorting off, so the tree must keep the saved order without re-sorting it.
    block.SortColumn = -1;
    TMemoryStream edited;
    ASSERT_TRUE(WriteQZPageBlock(&edited, block));
    // Writing left the position at the end, so it is rewound before the load.
    edited.SetPosition(0);
    // The model's state that the load shows: a destination streaming IP-TV and a matrix.
    form->Remux->OutputRunning = 1;
    // The model's state is set directly. The load shows it alongside the block, as a read from the
    // device would.
    form->Remux->PacketFormat = 0x10;
    form->Remux->DestIP = "127.0.0.23";
    form->Remux->DestPort = 5004;
    form->Remux->AddressingMode = 2;
    form->Remux->Matrix = {0x05, 0x40, 0x80, 0xC0, 0x00, 0x80, 0x40, 0x00, 0x04};
    ASSERT_TRUE(page->LoadFromStream(&edited));
    // The saved "99" is not shown: the load counts the PID errors again and gets 0.
    EXPECT_EQ(page->labPIDErrors->text(), "0");
    EXPECT_EQ(page->ieIPAddr->Text(), "127.0.0.23");
    EXPECT_EQ(page->btnStreaming->text(), "IP-TV ausschalten");
    EXPECT_TRUE(tile->imgIPStream->isVisibleTo(tile));
    EXPECT_EQ(page->rgMuxCtrl->ItemIndex(), 2);
    EXPECT_EQ(page->cbMPX[1]->currentIndex(), 2);
    EXPECT_EQ(page->TreeModel()->SortColumn(), -1);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"Zwei", "Eins"})); // the saved order without sorting
}

TEST_F(QZPageBlockFixture, LoadedCountsAreTakenAtTheEditsLimitsAndAnOptionPastTheItemsIsRefused)
{
    Connect();
    TMemoryStream out;
    ASSERT_TRUE(page->SaveToStream(&out));
    TMemoryStream in(out.Data());
    TQZPageBlock block;
    ASSERT_TRUE(ReadQZPageBlock(&in, *form->Remux->Remapper, block));
    TNumEdit* edits[6] = {page->nePATTime, page->neNITRate, page->neSDTRate,
                          page->nePATRate, page->nePMTRate, page->neCATRate};
    // 1000000 is above every edit's maximum and -5 and 0 are at or below the minimum, so each
    // value lands at one of the edit's limits.
    block.Numbers = {1000000, -5, 1000000, -5, 1000000, 0};
    TMemoryStream big;
    ASSERT_TRUE(WriteQZPageBlock(&big, block));
    big.SetPosition(0);
    ASSERT_TRUE(page->LoadFromStream(&big));
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Positive entries expect the edit's maximum, and entries of zero or less expect its
        // minimum.
        const double want = block.Numbers[i] > 0 ? edits[i]->MaxValue() : edits[i]->MinValue();
        EXPECT_EQ(edits[i]->Value(), want);
    }
    // Three items: option 3 names none; the page keeps what it shows.
    const std::string before = PageBytes(page);
    // The option has three items, 0 to 2, so option 3 names none.
    block.ProgOption = 3;
    TMemoryStream bad;
    ASSERT_TRUE(WriteQZPageBlock(&bad, block));
    bad.SetPosition(0);
    // Refused as a whole: the page saves the same bytes as before the attempt.
    EXPECT_FALSE(page->LoadFromStream(&bad));
    EXPECT_EQ(PageBytes(page), before);
}
