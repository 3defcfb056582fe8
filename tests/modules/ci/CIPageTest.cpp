// The common-interface tile and page against the emulator's CAM model: the read steps (CAM list in
// batches, ticked services, status, CA ids, PID filter), ticking with its limit, the status pairs by the
// ids of 0x1600, the PID cells and the PID filter write by entry number, the reset, the "Speichern"
// button by tab, failures of the device, and the page block loaded into a fresh tile.
#include "CI_Frame.h"
#include "CI_PropFrame.h"
#include "ReceiverFixture.h"

#include "NAVO_CoreLibGui.h"
#include "OperatorInput.h"
#include "Stream.h"
#include "VAV_Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTreeWidget>

using receiverfx::Bytes;
using receiverfx::Hex;
using namespace CIPageCore;

namespace {

constexpr int kSlot = 1; // CI slot number of the module (tile position 6)

struct CIPage : receiverfx::Fixture {
    void StartCI(const std::function<void(EmulatorModules&)>& prepare = nullptr)
    {
        // The CI module is the first name of the second list, which places its tile at
        // model->Modules[6]. The prepare function gets the emulator's modules, so register
        // contents can be set before the page first reads them.
        Start({"", "", "", "", "", ""}, {"QZ_CI", "", "", ""}, prepare);
    }
    // Null when that slot holds no CI tile, and P is then null too.
    TCIFrame* Tile() const { return dynamic_cast<TCIFrame*>(model->Modules[6].get()); }
    TCIPropFrame* P() const { return Tile() ? Tile()->Page() : nullptr; }

    // Every entry of every module block since the last ClearRequests: (mode, code, data).
    struct TEntry {
        int Mode;
        uint16_t Code;
        std::string Data;
    };
    // Parses each captured module block from offset 18. An entry has an 8-byte frame plus its
    // data: the mode in its first byte, the data length in byte 3, the code as a big-endian pair
    // in bytes 5 and 6, and the data from byte 7. A zero mode byte, or fewer than 8 bytes left,
    // ends the block.
    std::vector<std::vector<TEntry>> Blocks() const
    {
        std::vector<std::vector<TEntry>> r;
        for (const std::string& b : ModuleBlocks()) {
            std::vector<TEntry> entries;
            for (size_t pos = 18; pos + 8 <= b.size() && b[pos] != '\0';) {
                const size_t len = static_cast<uint8_t>(b[pos + 3]);
                entries.push_back({uint8_t(b[pos]), uint16_t((uint8_t(b[pos + 5]) << 8) | uint8_t(b[pos + 6])),
                                   b.substr(pos + 7, len)});
                pos += 8 + len;
            }
            r.push_back(std::move(entries));
        }
        return r;
    }
    // Returns the register as the emulator now holds it for the module in slot kSlot, so a test
    // sees what a write left behind.
    std::string Reg(int reg) const { return modules.Register(2, kSlot, 1, reg); }
    void SetReg(int reg, const std::string& v) { modules.SetRegister(2, kSlot, 1, reg, v); }

    static std::vector<std::string> Column(QTreeWidget* t, int column)
    {
        std::vector<std::string> r;
        // Collects the text of one column for every top-level row, in tree order.
        for (int i = 0; i < t->topLevelItemCount(); ++i) r.push_back(t->topLevelItem(i)->text(column).toStdString());
        return r;
    }
    // Returns the ids of the checked rows in tree order, taken from ServiceNodes by row index.
    // This relies on node i belonging to tree row i.
    std::vector<uint16_t> TickedIds() const
    {
        std::vector<uint16_t> ids;
        for (int i = 0; i < P()->vtServices->topLevelItemCount(); ++i)
            if (P()->vtServices->topLevelItem(i)->checkState(0) == Qt::Checked)
                ids.push_back(P()->ServiceNodes()[static_cast<size_t>(i)].ServiceID);
        return ids;
    }
    // The operator's click on a service box.
    void Click(int row)
    {
        QTreeWidgetItem* item = P()->vtServices->topLevelItem(row);
        // Toggles the box on the tree item itself, so the page's own handling of a tick runs,
        // including its limit and the write of 0x1600.
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    // Turns emulator CAM list positions into their service ids, packed as a 24-byte 0x1600 answer
    // with zeros after the last id.
    static std::string IdBytes(std::initializer_list<int> entries)
    {
        std::string r;
        for (int n : entries) r += ModPageCore::BigEndian(EmulatorModules::CIServiceId(n), 2);
        r.resize(24, '\0');
        return r;
    }
};

} // namespace

TEST_F(CIPage, ReadShowsTheModuleOnPageAndTile)
{
    StartCI();
    ASSERT_TRUE(P());
    emu.ClearRequests();
    // A whole read must succeed against the emulator's default module.
    ASSERT_TRUE(P()->BFbtnLoadClick());
    const auto blocks = Blocks();
    // The first block, then two batches of the CAM list (the 21st answer ends it), 0x1600, 0x1A00, CA ids
    // and the PID filter.
    std::vector<std::vector<uint16_t>> codes;
    for (const auto& b : blocks) {
        codes.emplace_back();
        for (const auto& e : b) codes.back().push_back(e.Code);
    }
    // There are seven blocks: the first block, two CAM batches, then one block each for 0x1600,
    // 0x1A00, the CA ids and the PID filter.
    ASSERT_EQ(codes.size(), 7u);
    EXPECT_EQ(codes[0], (std::vector<uint16_t>{0x000, 0x001, 0x004, 0x1700, 0x010}));
    // Each batch asks for sixteen entries. The end marker falls inside the second batch, so no
    // third batch is sent.
    EXPECT_EQ(codes[1].size() + codes[2].size(), 32u);
    EXPECT_EQ(codes[2].front(), 0x1510);
    EXPECT_EQ(codes[2].back(), 0x151F);
    EXPECT_EQ(codes[3], (std::vector<uint16_t>{0x1600}));
    EXPECT_EQ(codes[4], (std::vector<uint16_t>{0x1A00}));
    EXPECT_EQ(codes[5], (std::vector<uint16_t>{0x1800, 0x1801, 0x1802, 0x1803}));
    EXPECT_EQ(codes[6], (std::vector<uint16_t>{0x1900, 0x1901, 0x1902, 0x1903}));

    ASSERT_EQ(P()->CAMServices.size(), 20u);
    // Entry numbers start at 1 and follow the list position.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(P()->CAMServices[i].EntryNo, i + 1);
    EXPECT_EQ(P()->vtServices->topLevelItemCount(), 20);
    EXPECT_EQ(P()->vtServices->topLevelItem(0)->text(1).toStdString(), "0x2ee0 (12000)");
    EXPECT_EQ(P()->vtServices->topLevelItem(0)->text(2).toStdString(), "Das Erste HD");
    // The emulator ticks services 0 and 3, and the status tree holds one row for each of these
    // ids.
    EXPECT_EQ(TickedIds(), (std::vector<uint16_t>{EmulatorModules::CIServiceId(0), EmulatorModules::CIServiceId(3)}));
    EXPECT_EQ(Column(P()->vtStatus, 0), (std::vector<std::string>{"0x2ee0 (12000)", "0x2ee9 (12009)"}));
    EXPECT_EQ(Column(P()->vtCASysIDs, 0), (std::vector<std::string>{"0x0100"}));
    EXPECT_EQ(Column(P()->vtCASysIDs, 3), (std::vector<std::string>{"0x1702"}));
    EXPECT_EQ(P()->vtPIDFilter->topLevelItemCount(), 24);
    EXPECT_EQ(P()->rgFiltering->ItemIndex(), 1);
    EXPECT_EQ(P()->labCAMName->text().toStdString(), "AlphaCrypt Classic");
    EXPECT_EQ(P()->labSerNr->text().toStdString(), "00123466");
    EXPECT_EQ(P()->ledTSStatus->State(), 1);
    EXPECT_EQ(Tile()->labCAMName->text().toStdString(), "AlphaCrypt Classic");
    EXPECT_EQ(Tile()->ledTSStatus->State(), 1);
    EXPECT_EQ(Tile()->TypeName.toStdString(), "CI");
    EXPECT_EQ(Tile()->Description.toStdString(), "CI - Modul");
    // A good read leaves no status message.
    EXPECT_TRUE(status.empty());
}

TEST_F(CIPage, AFullCAMListTakesSixteenBatches)
{
    // Each of the 256 list registers holds a 16-byte entry with a nonzero id, so no answer ends
    // the list early.
    StartCI([](EmulatorModules& m) {
        for (int n = 0; n < 256; ++n)
            m.SetRegister(2, kSlot, 1, 0x1500 + n, ModPageCore::BigEndian(uint32_t(n + 1), 2) + "Service" + std::string(7, 'x'));
    });
    emu.ClearRequests();
    ASSERT_TRUE(P()->ReadCAMServices());
    int batches = 0;
    for (const auto& b : Blocks())
        if (b.size() == 16 && (b[0].Code & 0xFF00) == 0x1500) ++batches;
    EXPECT_EQ(batches, 16);
    ASSERT_EQ(P()->CAMServices.size(), 256u);
    // Index 254 holds entry 255, so the numbering carries across all sixteen batches.
    EXPECT_EQ(P()->CAMServices[254].EntryNo, 255);
}

TEST_F(CIPage, AFailedBatchIsReportedAndSkipped)
{
    StartCI();
    // 0x1505 lies in the first batch (entries 1..16), so that whole batch is dropped while the
    // second still gives entries 17..20.
    modules.FailRegister(2, kSlot, 0x1505);
    status.clear();
    EXPECT_FALSE(P()->ReadCAMServices());
    ASSERT_EQ(P()->CAMServices.size(), 4u);
    EXPECT_EQ(P()->CAMServices[0].EntryNo, 17);
    ASSERT_EQ(status.size(), 1u);
    // The failed batch gives one message, with the page caption in front.
    EXPECT_EQ(status[0], P()->CaptionText().toStdString() + ": Ein oder mehrere Befehle wurden NICHT verarbeitet!");
}

TEST_F(CIPage, TwelveTicksAtMostInTreeOrder)
{
    StartCI();
    // Ticks 2 and 5 .. 14: twelve with 0 and 3.
    for (int row : {2, 5, 6, 7, 8, 9, 10, 11, 12, 13}) Click(row);
    ASSERT_EQ(TickedIds().size(), 12u);
    emu.ClearRequests();
    messages.clear();
    // The thirteenth tick is refused with a message before anything is sent. Both the box and the
    // node go back to unticked.
    Click(15);
    EXPECT_EQ(messages, (std::vector<std::string>{"Zu viele Services zum Entschlüssen ausgewählt!"}));
    EXPECT_TRUE(ModuleBlocks().empty());
    EXPECT_EQ(P()->vtServices->topLevelItem(15)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(P()->ServiceNodes()[15].Selected);

    // Unticking row 5 frees a place, so row 15 is taken. 0x1600 then holds the twelve ids in tree
    // order, not in click order.
    Click(5);
    Click(15);
    EXPECT_EQ(Reg(0x1600), IdBytes({0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 15}));
    EXPECT_EQ(P()->vtStatus->topLevelItemCount(), 12);
    // The accepted tick raises no second message.
    EXPECT_TRUE(messages.size() == 1);
}

TEST_F(CIPage, ThreeTicksWriteSixIdBytesAndGiveThreeStatusRows)
{
    StartCI();
    // Unticking row 3 leaves only row 0.
    Click(3); // untick: 0 is left
    Click(4);
    emu.ClearRequests();
    // A single tick writes the whole id list and then reads the status again, in two separate
    // blocks.
    Click(1);
    EXPECT_EQ(Reg(0x1600), IdBytes({0, 1, 4}));
    // Three ids fill six bytes and the remaining 18 stay zero.
    EXPECT_EQ(Reg(0x1600).substr(6), std::string(18, '\0'));
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 2u); // the write, then the status
    EXPECT_EQ(blocks[0][0].Code, 0x1600);
    EXPECT_EQ(blocks[0][0].Mode, 2);
    EXPECT_EQ(blocks[1][0].Code, 0x1A00);
    EXPECT_EQ(Column(P()->vtStatus, 0).size(), 3u);
    // A CA service has a key; a service without the flag none.
    EXPECT_FALSE(P()->vtServices->topLevelItem(0)->icon(0).isNull());
    EXPECT_TRUE(P()->vtServices->topLevelItem(1)->icon(0).isNull()); // no CA flag: no key
}

TEST_F(CIPage, StatusPairsShowTickOrErrorSeconds)
{
    StartCI();
    // The pairs (0,5) and (3,0) belong to the two ids in 0x1600, services 0 and 3.
    SetReg(0x1A00, std::string("\x00\x05\x03\x00", 4) + std::string(20, '\0'));
    ASSERT_TRUE(P()->ReadDecodeStatus());
    // A zero error count shows empty text, with the watchdog events in column 2. A nonzero count
    // shows its seconds instead.
    EXPECT_EQ(Column(P()->vtStatus, 1), (std::vector<std::string>{"", "Fehler: 3 [s]"}));
    EXPECT_EQ(Column(P()->vtStatus, 2), (std::vector<std::string>{"5", "0"}));
    // Both rows carry an icon in column 1, whichever case applies.
    EXPECT_FALSE(P()->vtStatus->topLevelItem(0)->icon(1).isNull());
    EXPECT_FALSE(P()->vtStatus->topLevelItem(1)->icon(1).isNull());
    EXPECT_EQ(P()->StatusRows()[0], (TStatusRow{EmulatorModules::CIServiceId(0), true, 0, 5}));
    EXPECT_EQ(P()->StatusRows()[1], (TStatusRow{EmulatorModules::CIServiceId(3), false, 3, 0}));
}

TEST_F(CIPage, StatusPairsFollowTheOrderOfRegister1600)
{
    // The module holds the ticked services in another order than the CAM list: pair k belongs to the
    // k-th id of the register, not to the k-th ticked row.
    StartCI([](EmulatorModules& m) { m.SetRegister(2, kSlot, 1, 0x1600, IdBytes({10, 5, 2})); });
    // The tree shows the ticks in list order 2, 5, 10, while the register keeps 10, 5, 2.
    EXPECT_EQ(TickedIds(), (std::vector<uint16_t>{EmulatorModules::CIServiceId(2), EmulatorModules::CIServiceId(5),
                                                  EmulatorModules::CIServiceId(10)}));
    ASSERT_EQ(P()->StatusRows().size(), 3u);
    for (const TStatusRow& r : P()->StatusRows()) {
        // The emulator derives each pair from the id itself: id % 7 events, and three error
        // seconds when id % 5 is 0. A pair given to the wrong id would therefore show here.
        EXPECT_EQ(r.WatchdogEvents, r.ServiceID % 7) << r.ServiceID;
        EXPECT_EQ(r.ErrorSeconds, r.ServiceID % 5 == 0 ? 3 : 0) << r.ServiceID;
    }
    EXPECT_EQ(P()->StatusRows()[0].ServiceID, EmulatorModules::CIServiceId(10));
    // After a tick the page's own order is the register's.
    Click(7);
    ASSERT_EQ(P()->StatusRows().size(), 4u);
    EXPECT_EQ(P()->StatusRows()[0].ServiceID, EmulatorModules::CIServiceId(2));
    for (const TStatusRow& r : P()->StatusRows()) EXPECT_EQ(r.WatchdogEvents, r.ServiceID % 7) << r.ServiceID;
}

TEST_F(CIPage, AnswersOfAnotherLengthLeaveOnlyTheirPart)
{
    // Each of these answers is cut to a length other than 24, and 0x1700 to none at all.
    StartCI([](EmulatorModules& m) {
        m.SetAnswerLength(2, kSlot, 1, 0x1600, 10);
        m.SetAnswerLength(2, kSlot, 1, 0x1800, 20);
        m.SetRegister(2, kSlot, 1, 0x1801, std::string("\x0B\x00", 2) + std::string(22, '\0'));
        m.SetAnswerLength(2, kSlot, 1, 0x1901, 23);
        m.SetAnswerLength(2, kSlot, 1, 0x1700, 0);
    });
    // Answers of the wrong length are not reported as device failures.
    EXPECT_TRUE(status.empty());
    EXPECT_EQ(P()->CAMServices.size(), 20u);
    // A 10-byte 0x1600 answer gives no ids, hence no ticks and no status rows.
    EXPECT_TRUE(TickedIds().empty());
    EXPECT_EQ(P()->vtStatus->topLevelItemCount(), 0);
    // The 20-byte 0x1800 answer is passed over, and 0x1801 starts the CA list with 0x0B00.
    EXPECT_EQ(Column(P()->vtCASysIDs, 0), (std::vector<std::string>{"0x0b00"}));
    // The 23-byte 0x1901 answer loses its six rows, leaving 18.
    EXPECT_EQ(P()->vtPIDFilter->topLevelItemCount(), 18);
    // With no bytes from 0x1700, the CAM name label stays empty.
    EXPECT_EQ(P()->labCAMName->text().toStdString(), "");
}

TEST_F(CIPage, CAIdsEndAtTheFirstZero)
{
    StartCI([](EmulatorModules& m) {
        // 0x0100 and 0x0500 followed by a zero id end the list, so the nonzero ids of 0x1801 are
        // never shown.
        m.SetRegister(2, kSlot, 1, 0x1800, std::string("\x01\x00\x05\x00", 4) + std::string(20, '\0'));
        m.SetRegister(2, kSlot, 1, 0x1801, std::string(24, '\x11'));
    });
    ASSERT_EQ(P()->vtCASysIDs->topLevelItemCount(), 1);
    EXPECT_EQ(P()->CARows()[0], (TCARow{{0x0100, 0x0500, 0, 0}}));
    QTreeWidgetItem* row = P()->vtCASysIDs->topLevelItem(0);
    EXPECT_EQ(row->text(1).toStdString(), "0x0500");
    // A zero id in the row shows as an empty cell.
    EXPECT_EQ(row->text(2).toStdString(), "");
}

TEST_F(CIPage, PIDCellsTakeThirteenBits)
{
    StartCI();
    struct Case {
        const char* text;
        int column;
        uint16_t pid; // expected PID afterwards
        bool message;
    };
    // On a refused text the PID keeps the 5 or 6 set just before, and exactly one message is
    // shown.
    const Case cases[] = {
        {"0x1fff", 1, 0x1FFF, false}, {"8191", 3, 0x1FFF, false}, {"0x2000", 1, 0x0005, true},
        {"-1", 3, 0x0006, true},      {"abc", 1, 0x0005, true},   {"0xFFFF", 1, 0x0005, true},
    };
    QAbstractItemModel* m = P()->vtPIDFilter->model();
    for (const Case& c : cases) {
        // Each case starts from known PIDs in row 2, so a refused edit can be told apart from an
        // accepted one.
        ASSERT_TRUE(P()->vtPIDFilterNewText(2, 1, "5"));
        ASSERT_TRUE(P()->vtPIDFilterNewText(2, 3, "6"));
        messages.clear();
        // The editor's commit goes through the tree's model.
        m->setData(m->index(2, c.column), QString(c.text), Qt::EditRole);
        const TPIDRow& r = P()->PIDRows()[2];
        EXPECT_EQ(c.column == 1 ? r.PIDA : r.PIDB, c.pid) << c.text;
        EXPECT_EQ(messages.size(), c.message ? 1u : 0u) << c.text;
        if (c.message) {
            EXPECT_EQ(messages[0], "Eingegebene PID ist ungültig!");
        }
    }
    // The cell text follows the stored PID, shown as four hex digits.
    EXPECT_EQ(P()->vtPIDFilter->topLevelItem(2)->text(3).toStdString(), "0x0006");
    // Only the PID columns have an editor.
    EXPECT_FALSE(P()->vtPIDFilterNewText(2, 0, "7"));
}

TEST_F(CIPage, FilteringChoiceAndTheFirstRow)
{
    StartCI([](EmulatorModules& m) {
        // The first PID is zero and the second is 0x0100. The page shows "all PIDs" but keeps the
        // later PID in its rows.
        m.SetRegister(2, kSlot, 1, 0x1900, std::string("\x00\x00\x01\x00", 4) + std::string(20, '\0'));
    });
    EXPECT_EQ(P()->rgFiltering->ItemIndex(), 0);
    EXPECT_EQ(P()->PIDRows()[0].PIDB, 0x0100); // later PIDs stay listed
    // A nonzero first PID switches the choice to filtering.
    P()->vtPIDFilterNewText(0, 1, "0x20");
    EXPECT_EQ(P()->rgFiltering->ItemIndex(), 1);
    // Choosing "Alle PIDs" clears every PID.
    P()->rgFiltering->Buttons()->button(0)->click();
    EXPECT_EQ(P()->rgFiltering->ItemIndex(), 0);
    for (const TPIDRow& r : P()->PIDRows()) EXPECT_TRUE(r.PIDA == 0 && r.PIDB == 0);
    EXPECT_EQ(P()->PIDRows().size(), 24u);
    EXPECT_EQ(P()->vtPIDFilter->topLevelItem(0)->text(2).toStdString(), "2");
}

// The list's first PID empty, a later one set: "Alle PIDs" is chosen already, and choosing it again
// clears every PID, however the operator chooses it; "Speichern" then sends the empty list.
TEST_F(CIPage, ChoosingAllPIDsAgainClearsTheListAndSaveSendsIt)
{
    // The same first-zero answer is set again before each way, because the save at the end of each
    // pass writes zeros into 0x1900.
    const std::string answer = std::string("\x00\x00\x01\x00", 4) + std::string(20, '\0');
    StartCI([&](EmulatorModules& m) { m.SetRegister(2, kSlot, 1, 0x1900, answer); });
    // The window is shown so that mouse, keyboard and accessibility input can reach the button.
    P()->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(P()->window()));
    // Tab 1 is the tab on which "Speichern" is enabled.
    P()->BFPageControl->setCurrentIndex(1);
    QAbstractButton* all = P()->rgFiltering->Buttons()->button(0);
    ASSERT_EQ(all->text(), "Alle PIDs");
    // These are four ways of choosing the same button: a real mouse click, real keys, an
    // accessibility press, and a plain click from code.
    const std::vector<std::pair<const char*, std::function<std::string()>>> ways = {
        {"mouse", [&] { return qztest::Pick(all, qztest::TPick::Mouse); }},
        {"keyboard", [&] { return qztest::Pick(all, qztest::TPick::Keyboard); }},
        {"accessible press", [&] { return qztest::Pick(all, qztest::TPick::AccessiblePress); }},
        {"program click", [&] { return all->click(), std::string(); }},
    };
    for (const auto& [name, choose] : ways) {
        SCOPED_TRACE(name);
        SetReg(0x1900, answer);
        ASSERT_TRUE(P()->ReadPIDFilter());
        ASSERT_EQ(P()->rgFiltering->ItemIndex(), 0);
        ASSERT_EQ(P()->PIDRows().at(0).PIDB, 0x0100);
        ASSERT_EQ(P()->vtPIDFilter->topLevelItem(0)->text(3).toStdString(), "0x0100");

        // Each way is expected to give an empty string, as the plain click does.
        ASSERT_EQ(choose(), "");
        EXPECT_EQ(P()->rgFiltering->ItemIndex(), 0);
        ASSERT_EQ(P()->PIDRows().size(), 24u);
        for (const TPIDRow& r : P()->PIDRows()) EXPECT_TRUE(r.PIDA == 0 && r.PIDB == 0) << r.EntryA;
        for (int column : {1, 3})
            EXPECT_EQ(Column(P()->vtPIDFilter, column), std::vector<std::string>(24, ""));
        EXPECT_EQ(P()->vtPIDFilter->topLevelItem(0)->text(2).toStdString(), "2"); // the entry numbers stay

        emu.ClearRequests();
        ASSERT_TRUE(P()->BFbtnSave->isEnabled());
        // The save sends the cleared list as four zero blocks, and the emulator's register takes
        // them.
        QTest::mouseClick(P()->BFbtnSave, Qt::LeftButton);
        const auto blocks = Blocks();
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_EQ(blocks[0].size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(blocks[0][i].Code, 0x1900 + i);
            EXPECT_EQ(blocks[0][i].Data, std::string(24, '\0'));
        }
        EXPECT_EQ(Reg(0x1900), std::string(24, '\0'));
    }
    // No way of choosing raises a message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(CIPage, PIDFilterWrittenByEntryNumbers)
{
    StartCI();
    P()->BFPageControl->setCurrentIndex(1);
    // Row 23's second PID is entry 48, the last pair of the 96 bytes. It lands in bytes 22..23 of
    // 0x1903.
    P()->vtPIDFilterNewText(23, 3, "0x1234");
    emu.ClearRequests();
    // All four registers go out in one block, in register order.
    ASSERT_TRUE(P()->BFbtnSaveClick());
    ASSERT_EQ(Blocks().size(), 1u);
    const auto b = Blocks()[0];
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].Code, 0x1900);
    EXPECT_EQ(b[0].Data, std::string("\x02\x00\x02\x80", 4) + std::string(20, '\0'));
    EXPECT_EQ(b[3].Code, 0x1903);
    EXPECT_EQ(Reg(0x1903).substr(22), "\x12\x34");
}

TEST_F(CIPage, APIDListWithMissingEntriesIsNotWritten)
{
    // 0x1901 answered short: entries 13..24 are missing; writing would move the later PIDs.
    StartCI([](EmulatorModules& m) {
        // 0x1902 holds a PID, so the rows after the gap are not all empty.
        m.SetRegister(2, kSlot, 1, 0x1902, ModPageCore::BigEndian(0x0300, 2) + std::string(22, '\0'));
        // 0x1901 answers with 12 bytes, so its six rows are dropped and only 18 remain.
        m.SetAnswerLength(2, kSlot, 1, 0x1901, 12);
    });
    ASSERT_EQ(P()->PIDRows().size(), 18u);
    emu.ClearRequests();
    messages.clear();
    // Save refuses a list with missing entries: nothing is sent and the operator gets one message.
    EXPECT_FALSE(P()->BFbtnSaveClick());
    EXPECT_TRUE(ModuleBlocks().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], CIPropTexts::strsPIDListIncomplete.toStdString());
}

TEST_F(CIPage, AnEmptyPIDTreeWritesFourBlocksOfZeros)
{
    StartCI();
    // A failed read of the last PID register leaves the tree empty rather than partly filled.
    modules.FailRegister(2, kSlot, 0x1903);
    EXPECT_FALSE(P()->ReadPIDFilter());
    ASSERT_EQ(P()->vtPIDFilter->topLevelItemCount(), 0);
    modules.ClearFaults();
    emu.ClearRequests();
    // An empty tree still writes all 48 entries as zeros.
    ASSERT_TRUE(P()->WritePIDFilter());
    const auto b = Blocks().at(0);
    ASSERT_EQ(b.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b[static_cast<size_t>(i)].Code, 0x1900 + i);
        EXPECT_EQ(b[static_cast<size_t>(i)].Data, std::string(24, '\0'));
    }
}

TEST_F(CIPage, SaveButtonOnlyOnTheExtendedTab)
{
    StartCI();
    // The save button follows the selected tab and is enabled only on tab 1.
    EXPECT_FALSE(P()->BFbtnSave->isEnabled());
    P()->BFPageControl->setCurrentIndex(1);
    EXPECT_TRUE(P()->BFbtnSave->isEnabled());
    P()->BFPageControl->setCurrentIndex(0);
    EXPECT_FALSE(P()->BFbtnSave->isEnabled());
}

TEST_F(CIPage, ResetOnlyOnYes)
{
    StartCI();
    SetReg(0x1600, IdBytes({1}));
    TMsgDlgAnswer answer = mbCancel;
    // The hook records each question and answers with the current value of answer.
    SetMessageDialogHook([&](const TlcMessageDialogInfo& info) {
        messages.push_back(info.Message);
        return answer;
    });
    emu.ClearRequests();
    // With Cancel the question is asked, but nothing is sent.
    P()->btnResetClick();
    EXPECT_TRUE(ModuleBlocks().empty());
    answer = mbYes;
    // With Yes one block is sent, holding the single entry 0x110 with no data.
    P()->btnResetClick();
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), 1u);
    EXPECT_EQ(blocks[0][0].Code, 0x110);
    EXPECT_EQ(blocks[0][0].Data, "");
    EXPECT_EQ(Reg(0x1600), ""); // the module forgot what it was given
    // The question appears for both clicks.
    EXPECT_EQ(messages, (std::vector<std::string>(2, "Soll das Modul wirklich zurückgesetzt werden?")));
}

TEST_F(CIPage, DeviceFailures)
{
    StartCI();
    const std::string caption = P()->CaptionText().toStdString();
    // A refused register of the first block: nothing else is read.
    modules.FailRegister(2, kSlot, 0x1700);
    emu.ClearRequests();
    status.clear();
    // A failure in the first block stops the read, so only that block is sent and one status
    // message with the caption appears.
    EXPECT_FALSE(P()->BFbtnLoadClick());
    EXPECT_EQ(status, (std::vector<std::string>{caption + ": Ein oder mehrere Befehle wurden NICHT verarbeitet!"}));
    EXPECT_EQ(ModuleBlocks().size(), 1u);
    // A refused CA register: reported, the other steps still run, the read fails.
    modules.ClearFaults();
    modules.FailRegister(2, kSlot, 0x1802);
    emu.ClearRequests();
    status.clear();
    // The CA step fails and leaves its tree empty, while the PID step after it still fills 24
    // rows.
    EXPECT_FALSE(P()->BFbtnLoadClick());
    EXPECT_EQ(status.size(), 1u);
    EXPECT_EQ(P()->vtCASysIDs->topLevelItemCount(), 0);
    EXPECT_EQ(P()->vtPIDFilter->topLevelItemCount(), 24);
    // A silent device: "Timeout!" with the caption, the changed mark kept.
    modules.ClearFaults();
    // Clicking "all PIDs" sets the changed mark that a failed read must keep.
    P()->rgFiltering->Buttons()->button(0)->click();
    ASSERT_TRUE(P()->rgFiltering->Get_IsChanged());
    // From here on the emulator gives no answer.
    emu.AddFault(TEmulatorFault::Silent(-1));
    status.clear();
    EXPECT_FALSE(P()->BFbtnLoadClick());
    EXPECT_EQ(status, (std::vector<std::string>{caption + ": Timeout!"}));
    // A read that times out keeps the changed mark.
    EXPECT_TRUE(P()->rgFiltering->Get_IsChanged());
}

TEST_F(CIPage, BlockIntoAFreshTileWithoutDatagrams)
{
    // The register lists the ids in another order than the CAM list, so the restored status rows
    // must keep that order.
    StartCI([](EmulatorModules& m) { m.SetRegister(2, kSlot, 1, 0x1600, IdBytes({4, 1})); });
    // This edited PID must come back with the block.
    P()->vtPIDFilterNewText(5, 3, "0x0777");
    TMemoryStream s;
    Tile()->SaveProps(&s);
    const std::string block = s.Data();

    emu.ClearRequests();
    // A new tile on the same model, whose load below must not reach the device.
    TCIFrame fresh(model.get(), mkCI, 0, "", "", false, false);
    TCIPropFrame* f = fresh.Page();
    s.SetPosition(0);
    ASSERT_TRUE(fresh.LoadProps(&s));
    EXPECT_EQ(s.Remaining(), 0);
    // Loading reads only the stream and sends nothing to the device.
    EXPECT_TRUE(emu.RequestData().empty());
    EXPECT_EQ(fresh.labCAMName->text().toStdString(), "AlphaCrypt Classic");
    EXPECT_EQ(fresh.ledTSStatus->State(), 1);
    EXPECT_EQ(f->ledTSStatus->State(), 1);
    EXPECT_EQ(f->ServiceNodes(), P()->ServiceNodes());
    EXPECT_EQ(f->StatusRows(), P()->StatusRows());
    EXPECT_EQ(f->CARows(), P()->CARows());
    EXPECT_EQ(f->PIDRows(), P()->PIDRows());
    EXPECT_EQ(f->rgFiltering->ItemIndex(), 1);
    EXPECT_EQ(f->labSerNr->text(), P()->labSerNr->text());
    EXPECT_EQ(f->labSWVer->text(), P()->labSWVer->text());
    EXPECT_EQ(Column(f->vtServices, 2), Column(P()->vtServices, 2));
    EXPECT_EQ(Column(f->vtStatus, 1), Column(P()->vtStatus, 1));
    EXPECT_EQ(f->vtServices->topLevelItem(4)->checkState(0), Qt::Checked);
    EXPECT_TRUE(f->CAMServices.empty()); // the staging list is not restored
    // A loaded page is not marked as changed.
    EXPECT_FALSE(f->rgFiltering->Get_IsChanged());

    // Cut at every length: refused, the page unchanged.
    TCIFrame other(model.get(), mkCI, 1, "", "", false, false);
    // Every shorter prefix of the saved block is refused, the stream position goes back to 0, and
    // the page keeps its defaults.
    for (size_t n = 0; n < block.size(); ++n) {
        TMemoryStream cut(block.substr(0, n));
        EXPECT_FALSE(other.Page()->LoadFromStream(&cut)) << n;
        EXPECT_EQ(cut.Position(), 0) << n;
    }
    EXPECT_EQ(other.Page()->vtServices->topLevelItemCount(), 0);
    EXPECT_EQ(other.labCAMName->text().toStdString(), "CAM Name");
    EXPECT_EQ(other.ledTSStatus->State(), -1);
    EXPECT_EQ(other.Page()->labSWVer->text().toStdString(), "0.0000");
    // None of the refused loads reached the device.
    EXPECT_TRUE(emu.RequestData().empty());
}
