// The main window with the module tiles of the demo device: a configuration file whose DVB-S2 page
// block holds a value the page cannot take is refused as a whole, and the window keeps what it showed.
#include "MainWindowTestSupport.h"

#include "DVBS2_PropFrame.h"
#include "ModuleTiles.h"
#include "Stream.h"
#include "VAV_Controls.h"

namespace {

struct DVBS2Config : mwtest::MainFixture {
    void SetUp() override
    {
        MainFixture::SetUp();
        RegisterModuleTiles(views);
    }
};

TEST_F(DVBS2Config, APageBlockWithAChoicePastTheItemsRefusesTheFile)
{
    StartDemoDevice();
    WriteSettings(true);
    MakeWindow();
    TCommonModFrame* tile = DockedTile("ModPanel1");
    ASSERT_NE(tile, nullptr);
    auto* page = dynamic_cast<TDVBS2PropFrame*>(tile->GetPropFrame(1));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(tile->GetPropFrame(2), nullptr);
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
    const int modcod = page->rgSysModCode->ItemIndex();
    dialogs.clear();
    AnswerFileDialog(bad);
    form->aLoadExecute();
    ASSERT_EQ(Messages(), std::vector<std::string>{"Die gewählte Datei ist keine DE-Rozer Konfigurationsdatei!"});
    EXPECT_EQ(DockedTile("ModPanel1"), tile);
    EXPECT_EQ(tile->GetPropFrame(1), page);
    EXPECT_EQ(page->neInFreq->text(), shown);
    EXPECT_EQ(page->rgSysModCode->ItemIndex(), modcod);
    EXPECT_EQ(page->rgLOFreq->ItemIndex(), 1);
    EXPECT_TRUE(form->Remux->Connected);
    EXPECT_TRUE(form->ConfigFileName.empty());

    // The good file loads: a new page with the saved values, the pilot without a choice.
    dialogs.clear();
    AnswerFileDialog(good);
    form->aLoadExecute();
    EXPECT_TRUE(Messages().empty());
    auto* loaded = dynamic_cast<TDVBS2PropFrame*>(DockedTile("ModPanel1")->GetPropFrame(1));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->neInFreq->text(), shown);
    EXPECT_EQ(loaded->rgSysModCode->ItemIndex(), modcod);
    EXPECT_EQ(loaded->rgPilot->ItemIndex(), -1);
}

} // namespace
