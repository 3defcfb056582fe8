// The slot tile base: pages by channel, page captions of single, dual and output tiles, click hooks,
// the pages' load results and their block order, and the stand-in tiles of the device model.
#include "ModBaseFrame.h"

#include "Remux.h"
#include "Stream.h"
#include "TestSupport.h"

#include <filesystem>
#include <QLineEdit>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A page that records what the tile asks of it and reads/writes an opaque block "<tag>".
class FakePage : public IModPropPage {
public:
    // Log is borrowed, not owned: every test passes the fixture's vector, which outlives the tiles
    // and pages.
    FakePage(std::string tag, std::vector<std::string>* log) : Tag(std::move(tag)), Log(log) {}
    void ShowSelectedRate(int32_t, uint8_t, double) override {}
    // Records each flag as a word so tests can compare exact strings; ShowPropFrame(1) yields
    // "execute ch1 show float", meaning show and float were set, modal was not, and no parent was
    // given.
    int Execute(bool show, bool modal, bool floatIt, QWidget* parent) override
    {
        Log->push_back("execute " + Tag + (show ? " show" : "") + (modal ? " modal" : "") + (floatIt ? " float" : "") +
                       (parent ? " parent" : ""));
        return 0;
    }
    // Succeeds only if the next Tag.size() bytes equal the tag. When FailLoad is set, the && stops
    // before the read, so the stream is not advanced.
    bool LoadFromStream(TStream* s) override
    {
        Log->push_back("load " + Tag);
        std::string b;
        return !FailLoad && s->ReadBytes(b, static_cast<int64_t>(Tag.size())) && b == Tag;
    }
    // Writes the bare tag, so a two-page tile saves the blocks back to back as "ch1ch2".
    bool SaveToStream(TStream* s) override { return s->WriteBytes(Tag); }
    // LoadProps(nullptr) reaches the pages through this method and not through LoadFromStream;
    // FailLoad makes this path fail too.
    bool ReadFromDevice() override
    {
        Log->push_back("read " + Tag);
        return !FailLoad;
    }
    void SetCaption(const QString& c) override { Caption = c; }
    void SetTitle(const QString& t) override { Title = t; }
    std::string Tag;
    std::vector<std::string>* Log;
    bool FailLoad = false;
    QString Caption, Title;
};

// Fills PropFrames so that slot c-1 holds the page of channel c, then calls UpdateCaptions so the
// new pages get their captions and titles.
class Tile : public TCommonModFrame {
public:
    Tile(int kind, int slot, bool dual, const QString& name, const QString& descr, std::vector<std::string>* log,
         int pages)
        : TCommonModFrame(nullptr, kind, slot, false, "TTestFrame", dual, name, descr)
    {
        // With pages == 0 every slot stays empty, which gives a tile without property pages.
        for (int c = 1; c <= pages; ++c)
            PropFrames[static_cast<size_t>(c - 1)] = std::make_unique<FakePage>("ch" + std::to_string(c), log);
        UpdateCaptions();
    }
    // Valid only for channels the constructor filled; for any other channel the cast yields a
    // pointer that must not be used.
    FakePage* Page(int c) { return static_cast<FakePage*>(GetPage(c)); }
};

struct TileFixture : ::testing::Test {
    std::vector<std::string> log;
    // Flushes deleteLater'd objects so that widgets from one test are destroyed before the next
    // test starts.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(TileFixture, PagesByChannel)
{
    // With one page only channel 1 has a page, so channels 0, 2, 3 and -1 give null, and
    // ShowPropFrame on them does nothing; the log stays empty until channel 1 is shown.
    Tile single(mkInput, 0, false, "DVB - S", "DVB-S - Modul", &log, 1);
    for (int ch : {0, 2, 3, -1}) {
        EXPECT_EQ(single.GetPropFrame(ch), nullptr) << ch;
        single.ShowPropFrame(ch);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_NE(single.GetPropFrame(1), nullptr);
    single.ShowPropFrame(1);
    EXPECT_EQ(log, (std::vector<std::string>{"execute ch1 show float"}));
}

TEST_F(TileFixture, CaptionsOfSingleDualOutputAndBaseUnit)
{
    // Slot index 2 shows as "Steckplatz #3", so the caption counts slots from one; input captions
    // are description, " Kanal n", then the slot, while titles put the channel in parentheses.
    Tile dual(mkInput, 2, true, "Dual DVB - S", "Dual DVB-S - Modul", &log, 2);
    EXPECT_EQ(dual.TypeName, "Dual DVB - S");
    EXPECT_EQ(dual.stTypLabel->text(), "Dual DVB - S");
    EXPECT_EQ(dual.Host()->windowTitle(), "Dual DVB-S - Modul");
    EXPECT_EQ(dual.Page(1)->Caption, "Dual DVB-S - Modul Kanal 1 (Steckplatz #3)");
    EXPECT_EQ(dual.Page(2)->Caption, "Dual DVB-S - Modul Kanal 2 (Steckplatz #3)");
    EXPECT_EQ(dual.Page(2)->Title, "Dual DVB-S - Modul (Kanal 2)");

    // Output tiles leave out the slot part even when they have two channels.
    Tile qam2(mkOutput, 0, true, "Dual QAM", "Dual QAM - Modul", &log, 2);
    EXPECT_EQ(qam2.Page(2)->Caption, "Dual QAM - Modul Kanal 2");

    Tile qam(mkOutput, 0, false, "QAM", "QAM - Modul", &log, 1);
    EXPECT_EQ(qam.Page(1)->Caption, "QAM - Modul");
    EXPECT_EQ(qam.Page(1)->Title, "QAM - Modul");

    // Slot index 4 gives "#5", the same plus-one count as the dual tile.
    Tile single(mkInput, 4, false, "DVB - C", "DVB-C - Modul", &log, 1);
    EXPECT_EQ(single.Page(1)->Caption, "DVB-C - Modul (Steckplatz #5)");

    // The base unit with slot -1 gets no slot part and no channel part.
    Tile base(mkBaseUnit, -1, false, "QZ", "QZ - Modul", &log, 1);
    EXPECT_EQ(base.Page(1)->Caption, "QZ - Modul");
    EXPECT_EQ(base.Page(1)->Title, "QZ - Modul");
}

TEST_F(TileFixture, ClickHooks)
{
    Tile tile(mkInput, 0, false, "DVB - S", "DVB-S - Modul", &log, 2);
    // Direct children hooked for channel 1 (tag 0 counts as 1), their children not; a button keeps
    // its own click.
    auto* panel = new QWidget(tile.tsModul);
    auto* inner = new QLabel("inner", panel);
    auto* button = new QPushButton("own", tile.tsModul);
    int ownClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++ownClicks; });
    auto* tagged = new QLabel("zero", tile.tsModul);
    tile.HookClicks(tile.tsModul, 0);
    EXPECT_EQ(TCommonModFrame::ChannelOf(tagged), 1);
    EXPECT_EQ(TCommonModFrame::ChannelOf(panel), 1);
    EXPECT_EQ(TCommonModFrame::ChannelOf(inner), -1);
    EXPECT_EQ(TCommonModFrame::ChannelOf(button), -1);
    // The button is skipped by the hook, so it gets no cursor of its own, while the hooked label
    // shows a pointing hand.
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(tagged->cursor().shape(), Qt::PointingHandCursor);

    // 137x225 is the tile's design size; host and tile must be visible for QTest mouse clicks to
    // be delivered.
    tile.resize(137, 225);
    tile.Host()->show();
    tile.show();
    QTest::mouseClick(tagged, Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"execute ch1 show float"}));
    // The button's click reaches only its own slot: the log still holds just the one entry from
    // the label.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ownClicks, 1);
    EXPECT_EQ(log.size(), 1u);
    // The type label got channel 1 at construction.
    EXPECT_EQ(TCommonModFrame::ChannelOf(tile.stTypLabel), 1);
}

TEST_F(TileFixture, SaveAndLoadPropsInChannelOrderWithResults)
{
    Tile dual(mkInput, 1, true, "Dual DVB - S", "Dual DVB-S - Modul", &log, 2);
    TMemoryStream s;
    dual.SaveProps(&s);
    EXPECT_EQ(s.Data(), "ch1ch2");
    // Rewinds so LoadProps reads the blocks SaveProps just wrote; Remaining() == 0 then shows both
    // blocks were used.
    s.SetPosition(0);
    EXPECT_TRUE(dual.LoadProps(&s));
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"load ch1", "load ch2"}));

    // A failing page: the result says so and later pages are not asked.
    log.clear();
    // With page 1 failing, ch2 is never asked, both from the stream and from the device (nullptr),
    // which is why the log holds only "load ch1" and "read ch1".
    dual.Page(1)->FailLoad = true;
    s.SetPosition(0);
    EXPECT_FALSE(dual.LoadProps(&s));
    EXPECT_FALSE(dual.LoadProps(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"load ch1", "read ch1"}));

    // A single-channel tile: one block.
    Tile single(mkInput, 0, false, "DVB - S", "DVB-S - Modul", &log, 1);
    TMemoryStream one;
    single.SaveProps(&one);
    EXPECT_EQ(one.Data(), "ch1");
}

TEST_F(TileFixture, TileDesignSizeAndDockingTakesThePanelSize)
{
    // Declared before the tile so it is destroyed after the tile that is docked into it.
    QWidget panel; // outlives the tile docked into it
    panel.resize(137, 177);
    panel.show();
    Tile tile(mkInput, 0, false, "DVB - S", "DVB-S - Modul", &log, 0);
    // A floating host takes the design size, 137x225.
    tile.Float();
    EXPECT_EQ(tile.Host()->size(), QSize(137, 225));
    // Executing with a parent docks the tile into it, and the host takes the panel's 137x177.
    EXPECT_EQ(tile.Execute(true, false, false, &panel), 0);
    EXPECT_EQ(tile.Host()->size(), QSize(137, 177));
    EXPECT_EQ(tile.stTypLabel->text(), "DVB - S");
}

TEST_F(TileFixture, StandInTilesForEveryTypeString)
{
    TDeviceViewFactory f;
    RegisterStandInTiles(f);
    struct Case {
        const char* Type;
        int Kind;
        const char* Name;
        const char* Descr;
    };
    const Case cases[] = {
        {"DVB-S", 1, "DVB - S", "DVB-S - Modul"},          {"DVB-2S", 1, "Dual DVB - S", "Dual DVB-S - Modul"},
        {"DVB-S2", 1, "DVB - S2", "DVB-S2 - Modul"},       {"DVB-T", 1, "DVB - T", "DVB-T - Modul"},
        {"DVB-C", 1, "DVB - C", "DVB-C - Modul"},          {"DVB-IP", 1, "DVB - IP", "DVB-IP - Modul"},
        {"DVB-ASI", 1, "DVB - ASI", "DVB-ASI - Modul"},    {"DVB-2ASI", 1, "Dual DVB - ASI", "Dual DVB-ASI - Modul"},
        {"MPEG-AV", 1, "MPEG - AV", "MPEG-AV - Modul"},    {"MPEG-SD", 1, "MPEG - AV (SDI)", "MPEG-AV (SDI) - Modul"},
        {"QZ_CI", 2, "CI", "CI - Modul"},                  {"QAM", 3, "QAM", "QAM - Modul"},
        {"QAM-2", 3, "Dual QAM", "Dual QAM - Modul"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        TModFrameArgs a;
        a.Kind = c.Kind;
        a.SlotIndex = 0;
        // The tile is looked up by type string; each case checks the tile's names and that Dual is
        // true exactly when ChannelsOfType gives 2.
        auto tile = f.CreateModuleFrame(c.Type, a);
        ASSERT_NE(tile, nullptr);
        auto* t = dynamic_cast<TCommonModFrame*>(tile.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetTypeString(), c.Type);
        EXPECT_EQ(t->TypeName, c.Name);
        EXPECT_EQ(t->Description, c.Descr);
        EXPECT_EQ(t->Dual, ChannelsOfType(c.Type) == 2);
        EXPECT_EQ(t->GetPropFrame(1), nullptr);
        TMemoryStream s;
        t->SaveProps(&s);
        EXPECT_TRUE(s.Data().empty());
        EXPECT_TRUE(t->Floating()); // the model's tiles start floating, hidden
        EXPECT_FALSE(t->Host()->isVisible());
    }
}

TEST_F(TileFixture, StandInBaseUnitShowsTheVariantAndIdentity)
{
    TDeviceViewFactory f;
    RegisterStandInTiles(f);
    const std::string dir = qztest::MakeTempDir();
    TQZRemux model(dir + "/derozer.dat", &f);
    // Model 6481 gives type "QZ-2" and model 5173 gives "QZ"; model 1 matches neither, so
    // UpdateDeviceInfo keeps the last type.
    model.Model = 6481;
    model.Serial = 1234;
    model.Firmware = "V1.52";
    TModFrameArgs a;
    a.Model = &model;
    auto tile = f.CreateMainFrame(a);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetTypeString(), "QZ-2");
    auto* t = dynamic_cast<TCommonModFrame*>(tile.get());
    EXPECT_EQ(t->Description, "QZ - Modul");
    // The serial number appears as decimal text in the edtSerNr field.
    EXPECT_EQ(t->findChild<QLineEdit*>("edtSerNr")->text(), "1234");
    model.Model = 5173;
    tile->UpdateDeviceInfo();
    EXPECT_EQ(tile->GetTypeString(), "QZ");
    model.Model = 1;
    tile->UpdateDeviceInfo();
    EXPECT_EQ(tile->GetTypeString(), "QZ"); // unknown model: unchanged
    EXPECT_EQ(VariantOfModel(6381, "x"), "QZ-1");
    // Releases the tile before its model's directory is removed; the error_code overload makes
    // removal failures silent instead of throwing.
    tile.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
