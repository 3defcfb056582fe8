// The property-page ground against the in-process emulator: the command road's two ways of judging
// answer lengths, the status kept over an empty status answer, the changed marks forgotten after a
// successful read or write and after the tile's read at detection, and a block applied only when the
// type page's own part of it is sound.
#include "InModPropBaseFrame.h"
#include "InputPageFixture.h"
#include "ModuleTiles.h"

#include "Stream.h"
#include "VAV_Controls.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

using inputfx::PageFixture;
using TAnswerLengths = TCommonModPropFrame::TAnswerLengths;

// The generic page of the DVB-S module in slot 1, with one parameter control on its front sheet and
// its block loader opened for the tests.
class GroundPage : public TGenericInputPropFrame {
public:
    explicit GroundPage(TQZRemux* remux) : TGenericInputPropFrame(remux, "DVB-S", mkInput, 0, 1, false, false)
    {
        Edit = new TNMSNumEdit(tsFrontend);
        LoadedControls(tsFrontend);
        SetCaption("DVB-S - Modul (Steckplatz #1)");
    }
    using TInputModPropFrame::LoadBlock;
    TNMSNumEdit* Edit;
};

struct GroundFixture : PageFixture {
    // The reads of the common registers, each register's answer as the page got it.
    std::vector<size_t> AnswerSizes(GroundPage& p)
    {
        std::vector<size_t> sizes;
        for (int i = 0; i < 4; ++i) sizes.push_back(p.CmdBlock->GetReplyData(i).size());
        return sizes;
    }
    const ModPageCore::TCommandList common{{0x000, {}}, {0x001, {}}, {0x004, {}}, {0x010, {}}};
};

TEST_F(GroundFixture, TheCommandRoadJudgesAnswerLengthsByItsMode)
{
    GroundPage p(model.get());
    const std::string notProcessed =
        (p.CaptionText() + ": Ein oder mehrere Befehle wurden NICHT verarbeitet!").toStdString();
    struct Case {
        const char* Name;
        int Length;             // the serial number's answer length (-1: its register's)
        bool RegisterMode, ByPage;
    };
    const Case cases[] = {
        {"whole answers", -1, true, true},
        {"a shorter answer", 2, false, true},
        {"an empty answer", 0, false, true},
        {"a longer answer", 6, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        modules.SetAnswerLength(1, 1, 1, 0x004, c.Length);
        for (auto [mode, expected] : {std::pair{TAnswerLengths::Register, c.RegisterMode},
                                      std::pair{TAnswerLengths::ByPage, c.ByPage}}) {
            status.clear();
            EXPECT_EQ(p.RunCommands(common, mode), expected);
            EXPECT_EQ(status, expected ? std::vector<std::string>{} : std::vector<std::string>{notProcessed});
        }
        if (c.Length >= 0) {
            EXPECT_EQ(AnswerSizes(p)[2], static_cast<size_t>(c.Length));
        }
    }
    modules.ClearFaults();

    // An unexecuted entry or a missing one fails in both modes.
    modules.FailRegister(1, 1, 0x001);
    for (TAnswerLengths mode : {TAnswerLengths::Register, TAnswerLengths::ByPage})
        EXPECT_FALSE(p.RunCommands(common, mode));
    modules.ClearFaults();
    modules.LimitResultEntries(3);
    for (TAnswerLengths mode : {TAnswerLengths::Register, TAnswerLengths::ByPage})
        EXPECT_FALSE(p.RunCommands(common, mode));
    modules.ClearFaults();

    // Nothing to send: no datagram, no message.
    emu.ClearRequests();
    status.clear();
    EXPECT_FALSE(p.RunCommands({}, TAnswerLengths::ByPage));
    EXPECT_EQ(emu.RequestCount(), 0u);
    EXPECT_TRUE(status.empty());
}

TEST_F(GroundFixture, AnEmptyStatusAnswerKeepsTheStatusAndAnOddSerialLeavesNoNumber)
{
    GroundPage p(model.get());
    std::vector<int> lamps;
    p.OnFrontendStatus = [&](int state, int) { lamps.push_back(state); };
    ASSERT_TRUE(p.ReadFromDevice());
    EXPECT_EQ(p.ModuleStatus, 0x30);

    TEmulatedModule m;
    m.Type = "DVB-S";
    m.SerialNumber = 123456;
    m.Status = 0x31;
    modules.SetModule(1, 1, m);
    modules.SetAnswerLength(1, 1, 1, 0x010, 0);
    modules.SetAnswerLength(1, 1, 1, 0x004, 3);
    ASSERT_TRUE(p.ReadFromDevice());
    EXPECT_EQ(p.ModuleStatus, 0x30);
    EXPECT_EQ(p.SerialText, "");
    modules.ClearFaults();
    ASSERT_TRUE(p.ReadFromDevice());
    EXPECT_EQ(p.ModuleStatus, 0x31);
    EXPECT_EQ(lamps, (std::vector<int>{1, 1, 6}));
}

TEST_F(GroundFixture, OnlyASuccessfulReadOrWriteForgetsTheChangedMarks)
{
    GroundPage p(model.get());
    p.Edit->SetValue(7);
    ASSERT_TRUE(p.Edit->Get_IsChanged());
    emu.AddFault(TEmulatorFault::Silent(20));
    EXPECT_FALSE(p.BFbtnLoadClick());
    EXPECT_EQ(status.back(), (p.CaptionText() + ": Timeout!").toStdString());
    EXPECT_TRUE(p.Edit->Get_IsChanged());
    emu.ClearFaults();
    modules.FailRegister(1, 1, 0x004);
    EXPECT_FALSE(p.BFbtnLoadClick());
    EXPECT_TRUE(p.Edit->Get_IsChanged());
    modules.ClearFaults();
    EXPECT_TRUE(p.BFbtnLoadClick());
    EXPECT_FALSE(p.Edit->Get_IsChanged());

    p.Edit->SetValue(8);
    EXPECT_TRUE(p.BFbtnSaveClick());
    EXPECT_FALSE(p.Edit->Get_IsChanged());
}

TEST_F(GroundFixture, ValuesReadWhenTheTileFillsItsPagesCarryNoMarks)
{
    TModFrameArgs a;
    a.Model = model.get();
    a.Kind = mkInput;
    a.SlotIndex = 0;
    a.FloatingAllowed = false;
    auto tile = views.CreateModuleFrame("DVB-S", a);
    ASSERT_TRUE(tile);
    auto* page = dynamic_cast<TCommonModPropFrame*>(tile->GetPropFrame(1));
    ASSERT_TRUE(page);
    auto* edit = new TNMSNumEdit(page->tsFrontend);
    LoadedControls(page->tsFrontend);
    edit->SetValue(3);
    ASSERT_TRUE(edit->Get_IsChanged());
    ASSERT_TRUE(tile->LoadProps(nullptr));
    EXPECT_FALSE(edit->Get_IsChanged());
}

TEST_F(GroundFixture, ABlockIsAppliedOnlyWhenTheTypesOwnPartIsSound)
{
    GroundPage source(model.get());
    ASSERT_TRUE(source.ReadFromDevice());
    source.labPacketsSoll->setText("735");
    TMemoryStream out;
    ASSERT_TRUE(source.SaveToStream(&out));
    out.WriteBytes("own");
    const std::string bytes = out.Data();

    GroundPage p(nullptr);
    p.Edit->SetValue(5);
    std::string own;
    bool applied = false;
    auto readOwn = [&](TStream* s) { return s->ReadBytes(own, 3) && own == "own"; };
    auto apply = [&] { applied = true; };
    // The own part cut short or not sound: nothing shown, the stream where it was, the marks kept.
    for (const std::string& data : {bytes.substr(0, bytes.size() - 1), bytes.substr(0, bytes.size() - 3) + "owl"}) {
        TMemoryStream in("pre" + data);
        in.SetPosition(3);
        EXPECT_FALSE(p.LoadBlock(&in, readOwn, apply));
        EXPECT_EQ(in.Position(), 3);
        EXPECT_FALSE(applied);
        EXPECT_EQ(p.labPacketsSoll->text(), "-");
        EXPECT_EQ(p.labSWVer->text(), "0.0000");
        EXPECT_TRUE(p.Edit->Get_IsChanged());
    }
    TMemoryStream in(bytes);
    EXPECT_TRUE(p.LoadBlock(&in, readOwn, apply));
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_TRUE(applied);
    EXPECT_EQ(p.labPacketsSoll->text(), "735");
    EXPECT_EQ(p.labSWVer->text(), source.labSWVer->text());
    EXPECT_FALSE(p.Edit->Get_IsChanged());
}

} // namespace
