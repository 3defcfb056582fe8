// The ASI page and the two pages of a dual ASI module against the emulator's register models: the tiles
// and their pages, reading (the eight status lamps, packet length and data rate, answers of another
// length, an empty status, refused registers, a silent device), the channel bits and lamp rules of the
// dual pages, nothing to write, the ASI-loop display, and the page block into fresh pages with damaged
// blocks refused and the page unchanged.
#include "ASI2_PropFrame.h"
#include "ASI_PropFrame.h"
#include "ReceiverFixture.h"

#include "InModBaseFrame.h"
#include "NAVO_CoreLibGui.h"
#include "RadioGroup.h"
#include "Stream.h"
#include "VAV_Controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <functional>

using receiverfx::Bytes;

namespace {

// Object names of the page's controls that report a change mark, in findChildren order. Widgets
// that are not INMSParamControl are skipped. The tests use this to see whether a read or a load
// clears the marks or keeps them.
std::vector<std::string> Marked(TCommonModPropFrame* page)
{
    std::vector<std::string> names;
    for (QWidget* w : page->BFPageControl->findChildren<QWidget*>())
        if (auto* p = dynamic_cast<INMSParamControl*>(w); p && p->Get_IsChanged())
            names.push_back(w->objectName().toStdString());
    return names;
}

// The eight status lamps as letters: g green, r red, - off.
std::string Lamps(TASIPropFrame* p)
{
    std::string r;
    // The lamp order is fixed, and the status cases below depend on it. State 1 becomes 'g', state
    // 6 becomes 'r', and any other state becomes '-'.
    for (TNMSAlarmLED* l : {p->ledDLL1, p->ledDLL2, p->ledFail4Bit, p->led10b, p->ledFailCode, p->ledFailDis,
                            p->led47h, p->ledFailPLOut})
        r += l->State() == 1 ? 'g' : l->State() == 6 ? 'r' : '-';
    return r;
}

// What a page shows, field by field.
std::vector<std::string> Shown(TASIPropFrame* p)
{
    // The order of the strings is what the expected vectors follow: lamps, packet-length index,
    // data-rate text, TS lamp state, module status, ASI status and software version. The direct
    // flag is at index 7.
    std::vector<std::string> r{Lamps(p), "length " + std::to_string(p->rgPacketLength->ItemIndex()),
                               p->neDataRate->text().toStdString(), "ts " + std::to_string(p->ledIICTS->State()),
                               "status " + std::to_string(p->ModuleStatus), "asi " + std::to_string(p->ASIStatus),
                               "sw " + p->labSWVer->text().toStdString()};
    // Only the single ASI page has these two controls; on the dual page both are null. That is why
    // a dual page's vector ends after the version.
    if (p->cbDirectQAM) r.push_back(p->cbDirectQAM->isChecked() ? "direct" : "not direct");
    if (p->rgTSInput) r.push_back("source " + std::to_string(p->rgTSInput->ItemIndex()));
    return r;
}

// Start takes one module name per slot index, and an empty name leaves that slot empty. Single and
// Dual take 0-based slot indices, while the emulator calls below use slot numbers from 1.
struct ASIPages : receiverfx::Fixture {
    // The dual module in slot 3, single ones in slots 1 and 6.
    void SetUp() override { Start({"DVB-ASI", "", "DVB-2ASI", "", "", "DVB-ASI"}); }
    // Slot index 5 is the sixth slot, which holds the second single module.
    TASIPropFrame* Single(int slotIndex = 5) { return Page<TASIPropFrame>(slotIndex); }
    // The dual module sits at slot index 2, and the channel picks which of its two pages is
    // returned.
    TASI2PropFrame* Dual(int channel) { return Page<TASI2PropFrame>(2, channel); }
    TInputModFrame* Tile(int slotIndex)
    {
        // The slot's module is cast to TCommonModFrame first, and only then to the tile type.
        return static_cast<TInputModFrame*>(
            dynamic_cast<TCommonModFrame*>(model->Modules[static_cast<size_t>(slotIndex)].get()));
    }
    // Back to the modules as detected: all green, status 0x30, no faults.
    void FreshModules()
    {
        // Faults and registers are cleared on both emulators before the modules are set again, so
        // a case cannot leave anything behind for the next one.
        emu.ClearFaults();
        modules.ClearFaults();
        modules.ClearRegisters();
        for (int slot : {1, 3, 6}) modules.SetModule(1, slot, Module(slot == 3 ? "DVB-2ASI" : "DVB-ASI", slot));
    }
    // The module status with channel 1's bit set (0x31).
    void ChannelOneDown(int slot)
    {
        TEmulatedModule m = Module(slot == 3 ? "DVB-2ASI" : "DVB-ASI", slot);
        // Unlocked[0] belongs to channel 1. With it set, the status reads 0x31, shown as 49,
        // instead of 0x30, shown as 48.
        m.Unlocked[0] = true;
        modules.SetModule(1, slot, m);
    }
};

TEST_F(ASIPages, TilesMakeTheirPagesWhichShowWhatDetectionReadWithNothingToWrite)
{
    // Slot indices 0 and 5 are the two single modules.
    for (int slotIndex : {0, 5}) {
        SCOPED_TRACE(slotIndex);
        TASIPropFrame* s = Single(slotIndex);
        ASSERT_TRUE(s);
        EXPECT_EQ(dynamic_cast<TASI2PropFrame*>(s), nullptr);
        // Only the sixth slot's page may analyse the multiplexer output.
        EXPECT_EQ(s->rgTSInput->isEnabled(), slotIndex == 5);
        EXPECT_EQ(s->rgTSInput->ItemIndex(), 0);
        EXPECT_FALSE(s->cbDirectQAM->isEnabled());
        EXPECT_FALSE(s->rgPacketLength->isEnabled());
        EXPECT_FALSE(s->BFbtnSave->isEnabled());
        // Fresh detection shows status 0x30 as 48 and ASI status 0xD2 as 210, which is all green.
        // A rate of 5000000 bytes/s is shown in millions with a decimal comma, as "5,00".
        EXPECT_EQ(Shown(s), (std::vector<std::string>{"gggggggg", "length 0", "5,00", "ts 1", "status 48",
                                                      "asi 210", "sw 1.0203", "not direct", "source 0"}));
        EXPECT_TRUE(Marked(s).empty());
        EXPECT_EQ(Tile(slotIndex)->ledFE1Status->State(), 1);
    }
    for (int ch : {1, 2}) {
        SCOPED_TRACE(ch);
        TASI2PropFrame* d = Dual(ch);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Channel, ch);
        EXPECT_EQ(d->rgTSInput, nullptr);
        EXPECT_EQ(d->cbDirectQAM, nullptr);
        EXPECT_FALSE(d->BFbtnSave->isEnabled());
        EXPECT_EQ(Shown(d), (std::vector<std::string>{"gggggggg", "length 0", "5,00", "ts 1", "status 48", "asi 210",
                                                      "sw 1.0203"}));
    }
    // The dual tile has one lamp per channel; FE2 is channel 2's lamp.
    EXPECT_EQ(Tile(2)->ledFE2Status->State(), 1);

    // "Speichern" sends nothing and succeeds, on both kinds of page.
    emu.ClearRequests();
    // The save buttons are disabled on these pages, yet the handlers still return true and send no
    // request.
    EXPECT_TRUE(Single()->BFbtnSaveClick());
    EXPECT_TRUE(Dual(2)->BFbtnSaveClick());
    EXPECT_EQ(emu.RequestCount(), 0u);
    EXPECT_TRUE(status.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ASIPages, EachStatusBitDrivesItsLamp)
{
    TASIPropFrame* p = Single();
    struct Case {
        uint8_t Status;
        const char* Lamps;
    };
    // 0xD2 is all green; each case flips one bit of it.
    const std::vector<Case> cases{{0xD2, "gggggggg"}, {0x52, "rggggggg"}, {0x92, "grgggggg"}, {0xF2, "ggrggggg"},
                                  {0xC2, "gggrgggg"}, {0xDA, "ggggrggg"}, {0xD6, "gggggrgg"}, {0xD0, "ggggggrg"},
                                  {0xD3, "gggggggr"}, {0x2D, "rrrrrrrr"}};
    // Lamp n, counted from the left starting at 0, follows bit 7-n and is green while that bit
    // matches 0xD2. For example, 0x52 clears bit 7 and turns the first lamp red. 0x2D is 0xD2
    // inverted, so every lamp is red.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Status));
        p->ShowASIStatus(c.Status);
        EXPECT_EQ(Lamps(p), c.Lamps);
    }
}

TEST_F(ASIPages, ReadingTheASIPage)
{
    TASIPropFrame* p = Single();
    const std::string caption = p->CaptionText().toStdString();
    EXPECT_EQ(caption, "DVB-ASI - Modul (Steckplatz #6)");
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnLoadClick());
    // A read of the single page requests codes 0x000, 0x001, 0x111 and 0x010, in that order. The
    // cases below plant their receiver bytes in register 0x111.
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x111, 0x010}));

    struct Case {
        const char* Name;
        std::function<void()> Setup;
        const char* Message; // "" when the read succeeds
        std::vector<std::string> Shown;
        int TileLamp;
    };
    const std::string sw = "sw 1.0203";
    // Before each case the page shows F2 41 with status 0x31 (what stays when nothing is taken).
    const std::vector<std::string> before{"ggrggggg", "length 1", "21,78", "ts 6", "status 49", "asi 242", sw,
                                          "not direct", "source 0"};
    // ... and after the data rate was set to 1 byte/s (marked as changed).
    std::vector<std::string> kept = before;
    // A rate of 1 byte/s is shown in millions as 0,00.
    kept[2] = "0,00";
    // Byte 0 is the ASI status, the low bits of byte 1 give the packet-length index, bits 7-6 of
    // byte 1 give rate bits 25-24, and bytes 2-4 the rest of the rate. Two worked examples: "F2 41
    // 4C 4B 40" is index 1 and 16777216 + 0x4C4B40 = 21777216, shown as 21,78. "D2 C0 FF FF FF" is
    // 3 << 24 + 16777215 = 67108863, shown as 67,11.
    const std::vector<Case> cases{
        {"all green, 188 bytes, 5000000 bytes/s", {}, "",
         {"gggggggg", "length 0", "5,00", "ts 1", "status 48", "asi 210", sw, "not direct", "source 0"}, 1},
        {"input data bit set, 204 bytes, byte 1's bit 6 adds 16777216",
         [&] { modules.SetRegister(1, 6, 1, 0x111, Bytes("F2 41 00 00 01 00 00 00")); }, "",
         {"ggrggggg", "length 1", "16,78", "ts 1", "status 48", "asi 242", sw, "not direct", "source 0"}, 6},
        {"bits 7-6 of byte 1 are bits 25-24 of the rate",
         [&] { modules.SetRegister(1, 6, 1, 0x111, Bytes("D2 C0 FF FF FF 00 00 00")); }, "",
         {"gggggggg", "length 0", "67,11", "ts 1", "status 48", "asi 210", sw, "not direct", "source 0"}, 1},
        {"a packet-length index past the items is no choice",
         [&] { modules.SetRegister(1, 6, 1, 0x111, Bytes("D2 3F 4C 4B 40 00 00 00")); }, "",
         {"gggggggg", "length -1", "5,00", "ts 1", "status 48", "asi 210", sw, "not direct", "source 0"}, 1},
        {"status 0x31: transport stream red, tile red", [&] { ChannelOneDown(6); }, "",
         {"gggggggg", "length 0", "5,00", "ts 6", "status 49", "asi 210", sw, "not direct", "source 0"}, 6},
        {"a receiver answer of another length leaves lamps, length and rate",
         [&] { modules.SetAnswerLength(1, 6, 1, 0x111, 7); }, "",
         {"ggrggggg", "length 1", "0,00", "ts 1", "status 48", "asi 242", sw, "not direct", "source 0"}, 6},
        {"an empty status answer keeps the status", [&] { modules.SetAnswerLength(1, 6, 1, 0x010, 0); }, "",
         {"gggggggg", "length 0", "5,00", "ts 6", "status 49", "asi 210", sw, "not direct", "source 0"}, 6},
        {"a refused register", [&] { modules.FailRegister(1, 6, 0x111); },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!", kept, 6},
        {"a silent device", [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!", kept, 6},
    };
    // Each case starts from a known view. A read with F2 41 and channel 1 down yields the "before"
    // view. Then the modules are reset and the rate is edited, so the case's read shows which
    // fields it takes and which it keeps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModules();
        modules.SetRegister(1, 6, 1, 0x111, Bytes("F2 41 4C 4B 40 00 00 00"));
        ChannelOneDown(6);
        ASSERT_TRUE(p->BFbtnLoadClick());
        ASSERT_EQ(Shown(p), before);
        // Because of this reset, anything the case does not change comes from fresh detection. For
        // example, the other-length case shows "ts 1" from the new status while keeping the old
        // lamps.
        FreshModules();
        // A value marked as changed: a failed read keeps the mark, a read forgets it.
        p->neDataRate->SetValue(1);
        ASSERT_EQ(Marked(p), std::vector<std::string>{"neDataRate"});
        status.clear();
        messages.clear();
        if (c.Setup) c.Setup();
        // The fault is cleared right after the read, so it cannot disturb the next case's setup
        // reads.
        const bool ok = p->BFbtnLoadClick();
        emu.ClearFaults();
        // An empty Message means the read succeeds. Otherwise the status line gets the caption
        // plus the message, and no dialog is shown.
        EXPECT_EQ(ok, !*c.Message);
        const std::vector<std::string> reported{caption + ": " + c.Message};
        EXPECT_EQ(status, *c.Message ? reported : std::vector<std::string>());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Shown(p), c.Shown);
        EXPECT_EQ(Tile(5)->ledFE1Status->State(), c.TileLamp);
        // A successful read clears every change mark; a failed one keeps the neDataRate mark.
        EXPECT_EQ(Marked(p), ok ? std::vector<std::string>() : std::vector<std::string>{"neDataRate"});
    }
}

TEST_F(ASIPages, TheDualPagesReadTheirChannelAndJudgeTheirOwnBit)
{
    emu.ClearRequests();
    ASSERT_TRUE(Dual(2)->BFbtnLoadClick());
    // Channel 2 requests the same registers with 0x4000 added to the first three codes; the status
    // code 0x010 is the same for both channels.
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x4000, 0x4001, 0x4111, 0x010}));
    ASSERT_TRUE(Dual(1)->BFbtnLoadClick());
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x111, 0x010}));

    // Channel 1's bit set: channel 2 stays green, channel 1 turns red; each channel its own receiver.
    ChannelOneDown(3);
    // Channel 2's receiver bytes "D2 01 00 00 10" mean all green, length index 1 and 16 bytes/s,
    // which is shown as 0,00.
    modules.SetRegister(1, 3, 2, 0x111, Bytes("D2 01 00 00 10 00 00 00"));
    const std::string sw = "sw 1.0203";
    struct Case {
        int Channel;
        std::vector<std::string> Shown;
        int TileLamp;
    };
    // Both channels show module status 49. Only channel 1's page turns its TS lamp and its tile
    // lamp red, because the set bit is channel 1's.
    for (const Case& c : std::vector<Case>{
             {2, {"gggggggg", "length 1", "0,00", "ts 1", "status 49", "asi 210", sw}, 1},
             {1, {"gggggggg", "length 0", "5,00", "ts 6", "status 49", "asi 210", sw}, 6},
         }) {
        SCOPED_TRACE(c.Channel);
        TASI2PropFrame* p = Dual(c.Channel);
        ASSERT_TRUE(p->BFbtnLoadClick());
        EXPECT_EQ(Shown(p), c.Shown);
        // DataRate holds the whole value, while the edit shows millions with two decimals.
        EXPECT_EQ(p->DataRate, c.Channel == 2 ? 16 : 5000000);
        TNMSAlarmLED* tileLamp = c.Channel == 1 ? Tile(2)->ledFE1Status : Tile(2)->ledFE2Status;
        EXPECT_EQ(tileLamp->State(), c.TileLamp);
    }
}

TEST_F(ASIPages, TheASILoopIsShownFromTheSwitchMatrixAtEachRead)
{
    TASIPropFrame* p = Single();
    std::array<uint8_t, 9> matrix = model->Matrix;
    for (bool loop : {true, false, true}) {
        SCOPED_TRACE(loop);
        // Sets or clears bit 0x04 of matrix byte 7 and keeps the other bits. The sequence true,
        // false, true checks both directions.
        matrix[7] = static_cast<uint8_t>(loop ? matrix[7] | 0x04 : matrix[7] & ~0x04);
        model->SetMatrix(matrix);
        // Changing the matrix alone does not update the box, so it still shows the previous state,
        // which is the opposite of loop.
        EXPECT_NE(p->cbDirectQAM->isChecked(), loop); // only a read shows it
        emu.ClearRequests();
        ASSERT_TRUE(p->BFbtnLoadClick());
        EXPECT_EQ(p->cbDirectQAM->isChecked(), loop);
        EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x111, 0x010}));
        EXPECT_EQ(ModuleBlocks().size(), 1u);
    }
}

TEST_F(ASIPages, PageBlocksLoadIntoFreshPagesAndDamagedOnesAreRefused)
{
    struct Kind {
        const char* Name;
        std::function<TASIPropFrame*()> Live;
        std::function<std::unique_ptr<TASIPropFrame>()> Fresh;
        bool Dual;
        int Channel;
    };
    // The two kinds are the single page at slot index 5 and the dual page for channel 2 at slot
    // index 2. Fresh builds an unattached page with a null model for the same slot and channel.
    const std::vector<Kind> kinds{
        {"DVB-ASI", [&] { return Single(); },
         [] { return std::make_unique<TASIPropFrame>(nullptr, "DVB-ASI", mkInput, 5, 1, false, false); }, false, 1},
        {"dual, channel 2", [&] { return Dual(2); },
         [] { return std::make_unique<TASI2PropFrame>(nullptr, "DVB-2ASI", mkInput, 2, 2, false, false); }, true, 2},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.Name);
        FreshModules();
        // Emulator slot numbers count from 1: 6 is the single module and 3 the dual one.
        modules.SetRegister(1, k.Dual ? 3 : 6, k.Channel, 0x111, Bytes("F2 41 4C 4B 40 00 00 00"));
        std::array<uint8_t, 9> matrix = model->Matrix;
        // With the loop bit set, the single page's direct box is checked after the read, so the
        // block carries "direct".
        matrix[7] |= 0x04;
        model->SetMatrix(matrix);
        TASIPropFrame* live = k.Live();
        ASSERT_TRUE(live->BFbtnLoadClick());
        // Only the single page has a TS source choice. Setting it to 1 makes the block differ from
        // the default.
        if (live->rgTSInput) live->rgTSInput->SetItemIndex(1);
        TMemoryStream out;
        ASSERT_TRUE(live->SaveToStream(&out));
        const std::string bytes = out.Data();

        emu.ClearRequests();
        auto fresh = k.Fresh();
        int lamp = 0;
        // Loading must report the frontend status with the page's own channel. The state 6
        // expected below comes from the F2 status byte, which has one lamp red.
        fresh->OnFrontendStatus = [&](int state, int channel) {
            lamp = state;
            EXPECT_EQ(channel, k.Channel);
        };
        TMemoryStream in(bytes);
        ASSERT_TRUE(fresh->LoadFromStream(&in));
        // The load must consume the block exactly, leaving no bytes.
        EXPECT_EQ(in.Remaining(), 0);
        EXPECT_EQ(Shown(fresh.get()), Shown(live));
        if (!k.Dual) {
            EXPECT_EQ(Shown(fresh.get()).back(), "source 1");
            EXPECT_EQ(Shown(fresh.get())[7], "direct");
        }
        EXPECT_EQ(fresh->DataRate, 21777216); // whole, not as the edit rounds it
        EXPECT_EQ(lamp, 6);                    // the ASI status is not all green
        EXPECT_TRUE(Marked(fresh.get()).empty());
        // A load only fills the page and sends nothing to the device.
        EXPECT_EQ(emu.RequestCount(), 0u);
        ExpectSavedAs(fresh.get(), bytes);

        // The page's own fields, damaged one at a time, and the block cut at every length.
        const std::string prefix = InheritedPart(live);
        TMemoryStream ownStream(bytes.substr(prefix.size()));
        ASIPageCore::TBlock own;
        ASSERT_TRUE(ASIPageCore::ReadBlock(&ownStream, k.Dual, own));
        EXPECT_EQ(ownStream.Remaining(), 0);
        const std::vector<std::pair<const char*, std::function<void(ASIPageCore::TBlock&)>>> damages{
            {"packet length past the items", [](ASIPageCore::TBlock& b) { b.PacketLength = 2; }},
            {"packet length below no choice", [](ASIPageCore::TBlock& b) { b.PacketLength = -2; }},
            {"negative data rate", [](ASIPageCore::TBlock& b) { b.DataRate = -1; }},
            {"data rate past 26 bits", [](ASIPageCore::TBlock& b) { b.DataRate = 1 << 26; }},
            {"status past a byte", [](ASIPageCore::TBlock& b) { b.ModuleStatus = 256; }},
            {"status below never read", [](ASIPageCore::TBlock& b) { b.ModuleStatus = -2; }},
            {"TS source past the items", [](ASIPageCore::TBlock& b) { b.TSInput = 2; }},
        };
        std::vector<std::string> bad;
        for (const auto& [name, damage] : damages) {
            ASIPageCore::TBlock b = own;
            damage(b);
            TMemoryStream s;
            ASSERT_TRUE(ASIPageCore::WriteBlock(&s, k.Dual, b));
            // If a damage encodes to the same bytes, that field is not written for this kind of
            // page. The else branch asserts this happens only on the dual page.
            if (s.Data() != bytes.substr(prefix.size())) bad.push_back(prefix + s.Data());
            else EXPECT_TRUE(k.Dual) << name; // the TS source is the single page's own
        }
        // Every proper prefix of the block, including the empty one, must be refused as well.
        for (size_t cut = 0; cut < bytes.size(); ++cut) bad.push_back(bytes.substr(0, cut));
        auto other = k.Fresh();
        // The edit is marked as changed beforehand, so the checks after the refusals can show that
        // a refused load keeps both the values and the mark.
        other->neDataRate->SetValue(1000000);
        const std::vector<std::string> unchanged = Shown(other.get());
        int fired = 0;
        other->OnFrontendStatus = [&](int, int) { ++fired; };
        receiverfx::ExpectRefused(other.get(), bad);
        EXPECT_EQ(Shown(other.get()), unchanged);
        EXPECT_EQ(Marked(other.get()), std::vector<std::string>{"neDataRate"});
        // No refused block may fire the frontend status callback.
        EXPECT_EQ(fired, 0);
        // A null stream fails both for loading and for saving.
        EXPECT_FALSE(other->LoadFromStream(nullptr));
        EXPECT_FALSE(other->SaveToStream(nullptr));
    }
}

} // namespace
