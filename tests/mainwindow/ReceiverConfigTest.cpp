// The main window with the module tiles of the demo device: a configuration file whose receiver page
// block holds a value the page cannot take is refused as a whole, and the window keeps what it showed.
#include "MainWindowTestSupport.h"

#include "DVB2S_PropFrame.h"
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

} // namespace
