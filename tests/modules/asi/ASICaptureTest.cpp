// "TS laden" on the ASI page: the TS source choice decides whether the sample comes from the module's own
// test output or from the multiplexer output (17); the page's test output is the same afterwards, after
// a failed capture too, and a choice restored from a configuration block counts in another slot.
#include "ASI_PropFrame.h"
#include "InputPageFixture.h"

#include "RadioGroup.h"
#include "RemuxProtocol.h"
#include "Stream.h"

#include <QPushButton>
#include <QSpinBox>

namespace {

struct ASICapture : inputfx::PageFixture {
    void SetUp() override
    {
        inputfx::PageFixture::SetUp();
        ASSERT_TRUE(streamer.SetSourceData(17, fixture));
    }
    TASIPropFrame* ASI()
    {
        auto* p = dynamic_cast<TASIPropFrame*>(Page(5));
        if (p) p->ssTSSize->setValue(1);
        return p;
    }
};

TEST_F(ASICapture, TheChosenSourceIsCapturedAndTheTestOutputStays)
{
    TASIPropFrame* p = ASI();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->TargetAddress, 6);
    ASSERT_TRUE(p->rgTSInput->isEnabled());
    struct Case {
        const char* Name;
        int Choice;
        bool NoStream; // the device never starts streaming
        int Selection; // the test output streamed (-1: nothing new streamed)
        int TSStatus;
    };
    const std::vector<Case> cases{
        {"Frontend: the module's own output", 0, false, 6, 1},
        {"Multiplexer (MPX OUT)", 1, false, 17, 1},
        {"no choice falls back to Frontend", -1, false, 6, 1},
        {"a failed capture from the multiplexer", 1, true, -1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        p->rgTSInput->SetItemIndex(c.Choice);
        const int before = streamer.Selection();
        if (c.NoStream) emu.AddFault(TEmulatorFault::Dropped(-1, RemuxProtocol::cmdStartStream));
        p->btnGetSample->click();
        emu.ClearFaults();
        EXPECT_EQ(p->TSStatus, c.TSStatus);
        EXPECT_EQ(streamer.Selection(), c.Selection < 0 ? before : c.Selection);
        EXPECT_EQ(p->TargetAddress, 6);
        EXPECT_EQ(p->rgTSInput->ItemIndex(), c.Choice < 0 ? 0 : c.Choice);
    }
}

TEST_F(ASICapture, AChoiceFromABlockCountsInAnotherSlot)
{
    TASIPropFrame* p = ASI();
    ASSERT_TRUE(p);
    p->rgTSInput->SetItemIndex(1);
    TMemoryStream block;
    ASSERT_TRUE(p->SaveToStream(&block));

    // A page of the third slot: its choice is disabled, but the loaded one counts.
    TASIPropFrame other(model.get(), "DVB-ASI", mkInput, 2, 1, false, false);
    other.SampleFolder = dir + "/Streams";
    other.ssTSSize->setValue(1);
    EXPECT_FALSE(other.rgTSInput->isEnabled());
    TMemoryStream in(block.Data());
    ASSERT_TRUE(other.LoadFromStream(&in));
    EXPECT_EQ(other.rgTSInput->ItemIndex(), 1);
    other.btnGetSampleClick();
    EXPECT_EQ(streamer.Selection(), 17);
    EXPECT_EQ(other.TSStatus, 1);
    EXPECT_EQ(other.TargetAddress, 3);
}

} // namespace
