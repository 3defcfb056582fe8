// The main window with the module tiles of the demo device: a configuration file whose receiver page
// block holds a value the page cannot take is refused as a whole, and the window keeps what it showed.
#include "MainWindowTestSupport.h"

#include "DVB2S_PropFrame.h"
#include "DVBC_PropFrame.h"
#include "ModuleTiles.h"
#include "Stream.h"
#include "VAV_Controls.h"

namespace {

struct ReceiverConfig : mwtest::MainFixture {
    void SetUp() override
    {
        MainFixture::SetUp();
        RegisterModuleTiles(views);
    }
};

TEST_F(ReceiverConfig, APageBlockWithAChoicePastTheItemsRefusesTheFile)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    TCommonModFrame* tile = DockedTile("ModPanel2");
    ASSERT_NE(tile, nullptr);
    auto* page = dynamic_cast<TDVB2SPropFrame*>(tile->GetPropFrame(2));
    ASSERT_NE(page, nullptr);
    page->rgLOFreq->SetItemIndex(1);
    const QString good = QString::fromStdString(dir) + "/Data/good.bvt";
    AnswerFileDialog(good);
    ASSERT_TRUE(form->aSaveExecute());
    std::string bytes = qztest::ReadFileBytes(good.toStdString());

    // The page's own fields end with its LO choice and the module status.
    TMemoryStream block;
    ASSERT_TRUE(page->SaveToStream(&block));
    const size_t at = bytes.find(block.Data());
    ASSERT_NE(at, std::string::npos);
    bytes[at + block.Data().size() - 8] = 3;
    const QString bad = QString::fromStdString(dir) + "/Data/bad.bvt";
    ASSERT_TRUE(WriteFileAtomic(bad.toStdString(), bytes));
    const QString shown = page->neInFreq->text();
    dialogs.clear();
    AnswerFileDialog(bad);
    form->aLoadExecute();
    ASSERT_EQ(Messages(), std::vector<std::string>{"Die gewählte Datei ist keine DE-Rozer Konfigurationsdatei!"});
    EXPECT_EQ(DockedTile("ModPanel2"), tile);
    EXPECT_EQ(tile->GetPropFrame(2), page);
    EXPECT_EQ(page->neInFreq->text(), shown);
    EXPECT_EQ(page->rgLOFreq->ItemIndex(), 1);
    EXPECT_TRUE(form->Remux->Connected);
    EXPECT_TRUE(form->ConfigFileName.empty());
}

// Every receiver page of the demo device (slots 1 DVB-S2, 2 DVB-2S, 3 DVB-C): a file whose page block
// holds a choice past the items is refused as a whole, the tile and the page's block stay as they were.
TEST_F(ReceiverConfig, EveryReceiverPageRefusesAFileWhoseBlockHoldsAChoicePastTheItems)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    struct Case {
        const char* Name;
        const char* Panel;
        int Channel;
        size_t FromEnd; // the choice's place, counted from the end of the page's block
        char Value;
    };
    const std::vector<Case> cases{
        {"DVB-S2 LO choice", "ModPanel1", 1, 8, 3},
        {"dual DVB-S channel 1 LO choice", "ModPanel2", 1, 8, 3},
        {"DVB-C QAM order", "ModPanel3", 1, 12, 5},
        {"DVB-C attenuation", "ModPanel3", 1, 8, 2},
    };
    ASSERT_NE(dynamic_cast<TDVBCPropFrame*>(DockedTile("ModPanel3")->GetPropFrame(1)), nullptr);
    const QString good = QString::fromStdString(dir) + "/Data/good.bvt";
    AnswerFileDialog(good);
    ASSERT_TRUE(form->aSaveExecute());
    const std::string bytes = qztest::ReadFileBytes(good.toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCommonModFrame* tile = DockedTile(c.Panel);
        ASSERT_NE(tile, nullptr);
        auto* page = dynamic_cast<IModPropPage*>(tile->GetPropFrame(c.Channel));
        ASSERT_NE(page, nullptr);
        TMemoryStream block;
        ASSERT_TRUE(page->SaveToStream(&block));
        const size_t at = bytes.find(block.Data());
        ASSERT_NE(at, std::string::npos);
        std::string damaged = bytes;
        damaged[at + block.Data().size() - c.FromEnd] = c.Value;
        const QString bad = QString::fromStdString(dir) + "/Data/bad.bvt";
        ASSERT_TRUE(WriteFileAtomic(bad.toStdString(), damaged));
        dialogs.clear();
        AnswerFileDialog(bad);
        form->aLoadExecute();
        EXPECT_EQ(Messages(), std::vector<std::string>{"Die gewählte Datei ist keine DE-Rozer Konfigurationsdatei!"});
        EXPECT_EQ(DockedTile(c.Panel), tile);
        EXPECT_EQ(tile->GetPropFrame(c.Channel), page);
        TMemoryStream after;
        ASSERT_TRUE(page->SaveToStream(&after));
        EXPECT_EQ(after.Data(), block.Data());
        EXPECT_TRUE(form->Remux->Connected);
        EXPECT_TRUE(form->ConfigFileName.empty());
    }
}

} // namespace
