// The DVB-S page and the two pages of a dual DVB-S module against the emulator's register models: the
// tiles and their pages, reading (LO display offset, blanking, code rates, answers of another length,
// an empty status, refused registers, a silent device), writing (only what changed, all with "Alle
// Parameter speichern", nothing to send), the channel bits and lamps of the dual pages, and the page
// block into fresh pages, damaged blocks refused with the page unchanged.
#include "DVB2S_PropFrame.h"
#include "DVBS_PropFrame.h"
#include "ReceiverFixture.h"

#include "InModBaseFrame.h"
#include "NAVO_CoreLibGui.h"
#include "Stream.h"
#include "VAV_Controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using receiverfx::Bytes;
using receiverfx::Marked;

namespace {

// The parameter controls of a page that carry a changed mark, by name.
// What a page shows, field by field (for "unchanged" checks).
std::vector<std::string> Shown(TDVBSPropFrame* p)
{
    // Shown flattens a page into strings in a fixed order: the six edits (frequency, symbol rate,
    // FEC, BER, level, SNR), the bit rate only where the page has one, then LO index, lamp,
    // status, serial and software text. Two pages therefore compare equal only when every one of
    // these matches.
    std::vector<std::string> r;
    for (QLineEdit* e : {static_cast<QLineEdit*>(p->neInFreq), static_cast<QLineEdit*>(p->neInSymbRate),
                         static_cast<QLineEdit*>(p->neFEC), static_cast<QLineEdit*>(p->neBER),
                         static_cast<QLineEdit*>(p->neInLevel), static_cast<QLineEdit*>(p->neSNR)})
        r.push_back(e->text().toStdString());
    // Only the dual page has a bit rate edit; the DVB-S page's is null, so its list has 11 entries
    // and a dual page's has 12.
    if (p->neBitRate) r.push_back(p->neBitRate->text().toStdString());
    r.push_back("LO " + std::to_string(p->rgLOFreq->ItemIndex()));
    r.push_back("lamp " + std::to_string(p->ledIICTS->State()));
    r.push_back("status " + std::to_string(p->ModuleStatus));
    r.push_back("serial " + p->labSerNr->text().toStdString());
    r.push_back("sw " + p->labSWVer->text().toStdString());
    return r;
}

// Start takes the six slots in order, so "DVB-S" at position 2 sits in slot 3 and "DVB-2S" at
// position 3 sits in slot 4.
struct DVBSPages : receiverfx::Fixture {
    // DVB-S in slot 3, the dual module in slot 4.
    void SetUp() override { Start({"", "", "DVB-S", "DVB-2S", "", ""}); }
    // Page indexes are zero-based: slot 3 is index 2, which is why the DVB-S page reports
    // SlotIndex 2.
    TDVBSPropFrame* Single() { return Page<TDVBSPropFrame>(2); }
    TDVB2SPropFrame* Dual(int channel) { return Page<TDVB2SPropFrame>(3, channel); }
    TInputModFrame* Tile(int slotIndex)
    {
        // Tile takes the same zero-based index: Tile(2) is the DVB-S tile and Tile(3) the dual
        // tile, whose two lamps belong to its two channels.
        auto* tile = dynamic_cast<TCommonModFrame*>(model->Modules[static_cast<size_t>(slotIndex)].get());
        return static_cast<TInputModFrame*>(tile);
    }
    // Back to the modules as detected: first values, locked, no faults.
    void FreshModules()
    {
        // Faults and register changes from the previous case are dropped, and both modules are set
        // again as detected, so each case starts from identical registers.
        emu.ClearFaults();
        modules.ClearFaults();
        modules.ClearRegisters();
        for (int slot : {3, 4}) modules.SetModule(1, slot, Module(slot == 3 ? "DVB-S" : "DVB-2S", slot));
    }
    void Unlock(int slot, int channel)
    {
        // Unlocked is indexed from 0, so channel 1 is entry 0; an unlocked channel makes the
        // module answer status 49 (0x31) instead of 48 (0x30), as the reading cases show.
        TEmulatedModule m = Module(slot == 3 ? "DVB-S" : "DVB-2S", slot);
        m.Unlocked[static_cast<size_t>(channel - 1)] = true;
        modules.SetModule(1, slot, m);
    }
    // Types a text into an edit as the operator does (the old text selected).
};

TEST_F(DVBSPages, TilesMakeTheirPagesWhichShowWhatDetectionReadWithoutMarks)
{
    TDVBSPropFrame* s = Single();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SlotIndex, 2);
    EXPECT_EQ(s->neBitRate, nullptr);
    for (int ch : {1, 2}) {
        SCOPED_TRACE(ch);
        TDVB2SPropFrame* d = Dual(ch);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->SlotIndex, 3);
        EXPECT_EQ(d->Channel, ch);
        // Channel 1 of the dual module answers at target address 4 and channel 2 at 10.
        EXPECT_EQ(d->TargetAddress, ch == 1 ? 4 : 10);
        EXPECT_NE(d->neBitRate, nullptr);
        EXPECT_EQ(d->neBitRate->text(), "38,25");
        EXPECT_EQ(d->neFEC->text(), "3 / 4");
        EXPECT_TRUE(Marked(d).empty());
    }
    // The dual tile has pages for channels 1 and 2 only; asking it for channel 3 gives no page.
    EXPECT_EQ(Tile(3)->GetPropFrame(3), nullptr);
    EXPECT_EQ(Shown(s), (std::vector<std::string>{"1200", "27500", "3 / 4", "2,000E-7", "62", "12,0", "LO 0",
                                                  "lamp 1", "status 48", "serial 00123458", "sw 1.0203"}));
    EXPECT_TRUE(Marked(s).empty());
    // Detection also set the tiles' lamps to 1, the same state as the pages' lamps.
    EXPECT_EQ(Tile(2)->ledFE1Status->State(), 1);
    EXPECT_EQ(Tile(3)->ledFE1Status->State(), 1);
    EXPECT_EQ(Tile(3)->ledFE2Status->State(), 1);
}

TEST_F(DVBSPages, ReadingTheDVBSPage)
{
    TDVBSPropFrame* p = Single();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    EXPECT_EQ(caption, "DVB-S - Modul (Steckplatz #3)");
    struct Case {
        const char* Name;
        int LO;
        std::function<void()> Setup;
        const char* Message; // "" when the read succeeds
        std::vector<std::string> Shown;
    };
    // Values that every DVB-S case shares, so that each case only spells out the fields it
    // changes.
    const std::string fine = "status 48", serial = "serial 00123458", sw = "sw 1.0203";
    const std::vector<Case> cases{
        {"a fine module", 0, {}, "",
         {"1200", "27500", "3 / 4", "2,000E-7", "62", "12,0", "LO 0", "lamp 1", fine, serial, sw}},
        {"9750 MHz: an answer of 1200 shows 10950", 1, {}, "",
         {"10950", "27500", "3 / 4", "2,000E-7", "62", "12,0", "LO 1", "lamp 1", fine, serial, sw}},
        {"10600 MHz", 2, {}, "",
         {"11800", "27500", "3 / 4", "2,000E-7", "62", "12,0", "LO 2", "lamp 1", fine, serial, sw}},
        {"status 0x31 blanks the measured values, not frequency and symbol rate", 0, [&] { Unlock(3, 1); }, "",
         {"1200", "27500", "- / -", "9,999E3", "0", "0,0", "LO 0", "lamp 6", "status 49", serial, sw}},
        {"code rate 00 04", 0, [&] { modules.SetRegister(1, 3, 1, 0x182, Bytes("00 04")); }, "",
         {"1200", "27500", "1 / 2", "2,000E-7", "62", "12,0", "LO 0", "lamp 1", fine, serial, sw}},
        {"code rate 00 07 is past the table", 0, [&] { modules.SetRegister(1, 3, 1, 0x182, Bytes("00 07")); }, "",
         {"1200", "27500", "- / -", "2,000E-7", "62", "12,0", "LO 0", "lamp 1", fine, serial, sw}},
        {"an answer of another length leaves only its control", 0,
         [&] {
             // 05 14 is 0x0514 = 1300, shown unchanged with LO 0. The symbol rate 55 F0 (22000)
             // comes back one byte too long, so its edit keeps the operator's 3000.
             modules.SetRegister(1, 3, 1, 0x180, Bytes("05 14 00 00"));
             modules.SetRegister(1, 3, 1, 0x181, Bytes("55 F0"));
             modules.SetAnswerLength(1, 3, 1, 0x181, 3);
             // An empty BER answer leaves the BER edit as the previous read left it, 2,000E-7.
             modules.SetAnswerLength(1, 3, 1, 0x184, 0);
         },
         "", {"1300", "3000", "3 / 4", "2,000E-7", "62", "12,0", "LO 0", "lamp 1", fine, serial, sw}},
        {"an empty status answer keeps the status", 0,
         [&] {
             // The module is unlocked, but its status answer comes back empty, so the page keeps
             // status 48, lamp 1 and unblanked values.
             Unlock(3, 1);
             modules.SetAnswerLength(1, 3, 1, 0x010, 0);
         },
         "", {"1200", "27500", "3 / 4", "2,000E-7", "62", "12,0", "LO 0", "lamp 1", fine, serial, sw}},
        {"a refused register", 1,
         [&] {
             modules.SetRegister(1, 3, 1, 0x180, Bytes("05 14 00 00"));
             // Only 0x183 is refused, which is enough for the whole read to fail with the "NICHT
             // verarbeitet" message.
             modules.FailRegister(1, 3, 0x183);
         },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!",
         {"10750", "3000", "3 / 4", "2,000E-7", "62", "12,0", "LO 1", "lamp 1", fine, serial, sw}},
        {"a silent device", 0, [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!",
         {"1000", "3000", "3 / 4", "2,000E-7", "62", "12,0", "LO 0", "lamp 1", fine, serial, sw}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModules();
        // The previous case's read, then the operator's values and LO choice.
        ASSERT_TRUE(p->BFbtnLoadClick());
        p->rgLOFreq->SetItemIndex(c.LO);
        // Setting values marks these two edits; a failed read must keep those marks and a
        // successful one must clear them.
        p->neInFreq->SetValue(1000);
        p->neInSymbRate->SetValue(3000);
        status.clear();
        messages.clear();
        if (c.Setup) c.Setup();
        const bool ok = p->BFbtnLoadClick();
        // The silent fault is dropped right after the read so that nothing else in this case runs
        // into it.
        emu.ClearFaults();
        // An empty Message means success: *c.Message is then '\0', so ok must be true exactly when
        // no message is expected.
        EXPECT_EQ(ok, !*c.Message);
        const std::vector<std::string> reported{caption + ": " + c.Message};
        // A failure adds one status line of the form "caption: message"; a success adds none. No
        // case adds anything to messages.
        EXPECT_EQ(status, *c.Message ? reported : std::vector<std::string>());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Shown(p), c.Shown);
        // After every read, including a failed one, the tile's lamp is in the same state as the
        // page's lamp.
        EXPECT_EQ(Tile(2)->ledFE1Status->State(), p->ledIICTS->State());
        // Failures keep the marks of the operator's values; a read forgets them all.
        const std::vector<std::string> kept{"neInFreq", "neInSymbRate"};
        EXPECT_EQ(Marked(p), ok ? std::vector<std::string>() : kept);
    }
}

TEST_F(DVBSPages, ReadingTheDualPagesByChannel)
{
    // Every code carries the channel, the status register's too.
    emu.ClearRequests();
    // Channel 2 adds 0x4000 to every code, the status register 0x010 included. The order is the
    // version registers, 0x180 to 0x184, the bit rate 0x18D before 0x185, and the status last.
    ASSERT_TRUE(Dual(2)->BFbtnLoadClick());
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x4000, 0x4001, 0x4004, 0x4180, 0x4181, 0x4182, 0x4183, 0x4184,
                                                  0x418D, 0x4185, 0x4010}));
    ASSERT_TRUE(Dual(1)->BFbtnLoadClick());
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x004, 0x180, 0x181, 0x182, 0x183, 0x184, 0x18D,
                                                  0x185, 0x010}));
    // Channel 1 uses the codes unchanged, and its first request goes out as this entry.
    EXPECT_EQ(LastEntries().front(), "01 01 04 08 70 00 00 00 00 00 00 00 00 00 00 00");

    struct Case {
        const char* Name;
        std::function<void()> Setup;
        int Channel;
        std::vector<std::string> Shown;
    };
    const std::string sw = "sw 1.0203", serial = "serial 00123459";
    const std::vector<Case> cases{
        {"channel 1 lost its lock: status 0x31 is fine for channel 2", [&] { Unlock(4, 1); }, 2,
         {"1200", "27500", "3 / 4", "2,000E-7", "62", "12,0", "38,25", "LO 0", "lamp 1", "status 49", serial, sw}},
        {"... and not for channel 1, which blanks its bit rate too", [&] { Unlock(4, 1); }, 1,
         {"1200", "27500", "- / -", "9,999E3", "0", "0,0", "0,00", "LO 0", "lamp 6", "status 49", serial, sw}},
        {"code rate 00 04 in the dual table", [&] { modules.SetRegister(1, 4, 2, 0x182, Bytes("00 04")); }, 2,
         {"1200", "27500", "6 / 7", "2,000E-7", "62", "12,0", "38,25", "LO 0", "lamp 1", "status 48", serial, sw}},
        {"code rate 00 07 past it", [&] { modules.SetRegister(1, 4, 2, 0x182, Bytes("00 07")); }, 2,
         {"1200", "27500", "- / -", "2,000E-7", "62", "12,0", "38,25", "LO 0", "lamp 1", "status 48", serial, sw}},
        {"a bit rate of another length", [&] { modules.SetAnswerLength(1, 4, 2, 0x18D, 2); }, 2,
         {"1200", "27500", "3 / 4", "2,000E-7", "62", "12,0", "1,50", "LO 0", "lamp 1", "status 48", serial, sw}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModules();
        TDVB2SPropFrame* p = Dual(c.Channel);
        // 1.5 is typed before every read so that a kept bit rate can be told apart from a read
        // one.
        p->neBitRate->SetValue(1.5);
        if (c.Setup) c.Setup();
        ASSERT_TRUE(p->BFbtnLoadClick());
        EXPECT_EQ(Shown(p), c.Shown);
        // The channel-1 page drives the tile's first lamp and the channel-2 page its second.
        TNMSAlarmLED* tileLamp = c.Channel == 1 ? Tile(3)->ledFE1Status : Tile(3)->ledFE2Status;
        EXPECT_EQ(tileLamp->State(), p->ledIICTS->State());
    }
}

TEST_F(DVBSPages, WritingOnlyWhatChangedAndAllOfItOnRequest)
{
    TDVBSPropFrame* p = Single();
    // Nothing changed: nothing sent, nothing shown, false.
    ExpectNothingToWrite(p);

    // 11700 typed with "9750 MHz" chosen: the intermediate frequency 1950 goes out.
    p->rgLOFreq->SetItemIndex(1);
    // 11700 minus the 9750 MHz LO gives 1950 = 0x079E. It is written to 0x180 as 07 9E followed by
    // two zero bytes, and the register model then holds exactly those four bytes.
    Type(p->neInFreq, "11700");
    EXPECT_EQ(Marked(p), std::vector<std::string>{"neInFreq"});
    ASSERT_TRUE(p->BFbtnSaveClick());
    EXPECT_EQ(LastEntries(), std::vector<std::string>{"02 01 03 04 70 01 80 07 9E 00 00 00"});
    EXPECT_TRUE(Marked(p).empty());
    EXPECT_EQ(modules.Register(1, 3, 1, 0x180), Bytes("07 9E 00 00"));
    ASSERT_TRUE(p->BFbtnLoadClick());
    // Reading back adds the 9750 offset to the stored 1950 again, giving 11700.
    EXPECT_EQ(p->neInFreq->text(), "11700");

    // The symbol rate alone, as the shown whole number.
    Type(p->neInSymbRate, "22000");
    // The frequency has not changed since the last save, so only the symbol rate goes out: 22000 =
    // 0x55F0 in two bytes to 0x181.
    ASSERT_TRUE(p->BFbtnSaveClick());
    EXPECT_EQ(LastEntries(), std::vector<std::string>{"02 01 03 02 70 01 81 55 F0 00"});

    // "Alle Parameter speichern": both in one block, frequency first.
    p->cbSaveAll->setChecked(true);
    emu.ClearRequests();
    // With save-all checked, both parameters are sent in one module block even though nothing is
    // marked.
    ASSERT_TRUE(p->BFbtnSaveClick());
    EXPECT_EQ(ModuleBlocks().size(), 1u);
    EXPECT_EQ(LastEntries(), (std::vector<std::string>{"02 01 03 04 70 01 80 07 9E 00 00 00",
                                                       "02 01 03 02 70 01 81 55 F0 00"}));
    // A refused write keeps the marks.
    p->cbSaveAll->setChecked(false);
    Type(p->neInSymbRate, "27500");
    // 27500 is marked, and its register 0x181 is refused, so the save returns false and reports
    // under the page's caption.
    modules.FailRegister(1, 3, 0x181);
    status.clear();
    EXPECT_FALSE(p->BFbtnSaveClick());
    EXPECT_EQ(status, std::vector<std::string>{
                          "DVB-S - Modul (Steckplatz #3): Ein oder mehrere Befehle wurden NICHT verarbeitet!"});
    EXPECT_EQ(Marked(p), std::vector<std::string>{"neInSymbRate"});

    // The dual page of channel 2 writes with its channel bits.
    TDVB2SPropFrame* d = Dual(2);
    d->cbSaveAll->setChecked(true);
    // Channel 2 writes with 0x41 in place of 0x01 in the code. 04 B0 = 1200 and 6B 6C = 27500 are
    // the detected values, since this page has LO 0.
    ASSERT_TRUE(d->BFbtnSaveClick());
    EXPECT_EQ(LastEntries(), (std::vector<std::string>{"02 01 04 04 70 41 80 04 B0 00 00 00",
                                                       "02 01 04 02 70 41 81 6B 6C 00"}));
}

TEST_F(DVBSPages, PageBlocksLoadIntoFreshPagesAndDamagedOnesAreRefused)
{
    struct Kind {
        const char* Name;
        std::function<TDVBSPropFrame*()> Live;
        std::function<std::unique_ptr<TDVBSPropFrame>()> Fresh;
        int Channel;
    };
    const std::vector<Kind> kinds{
        {"DVB-S", [&] { return Single(); },
         [] { return std::make_unique<TDVBSPropFrame>(nullptr, "DVB-S", mkInput, 2, 1, false, false); }, 1},
        {"dual, channel 2", [&] { return Dual(2); },
         [] { return std::make_unique<TDVB2SPropFrame>(nullptr, "DVB-2S", mkInput, 3, 2, false, false); }, 2},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.Name);
        FreshModules();
        // Unlocking gives the saved block a red lamp (state 6) and blanked measured values.
        Unlock(k.Channel == 1 ? 3 : 4, k.Channel); // red lamp, blanked values
        TDVBSPropFrame* live = k.Live();
        ASSERT_TRUE(live->BFbtnLoadClick());
        // LO 2 is chosen after the read, so the block carries that choice. Both pages then show
        // 1200 + 10600 = 11800.
        live->rgLOFreq->SetItemIndex(2);
        TMemoryStream out;
        ASSERT_TRUE(live->SaveToStream(&out));
        const std::string bytes = out.Data();

        emu.ClearRequests();
        auto fresh = k.Fresh();
        int lamp = 0;
        // Loading the block must report the lamp state once through OnFrontendStatus, with the
        // page's own channel.
        fresh->OnFrontendStatus = [&](int state, int channel) {
            lamp = state;
            EXPECT_EQ(channel, k.Channel);
        };
        // The typed 1000 marks the frequency; a successful load must replace it and clear the
        // mark.
        fresh->neInFreq->SetValue(1000);
        TMemoryStream in(bytes);
        ASSERT_TRUE(fresh->LoadFromStream(&in));
        // The load consumes the block to its end, reaches the emulator for nothing, and saving the
        // fresh page gives the same bytes again.
        EXPECT_EQ(in.Remaining(), 0);
        EXPECT_EQ(Shown(fresh.get()), Shown(live));
        EXPECT_EQ(fresh->neInFreq->text(), "11800");
        EXPECT_EQ(lamp, 6);
        EXPECT_TRUE(Marked(fresh.get()).empty());
        EXPECT_EQ(emu.RequestCount(), 0u);
        ExpectSavedAs(fresh.get(), bytes);

        // The base and input parts of the block, then the page's own fields, damaged one at a time.
        const std::string prefix = InheritedPart(live);
        TMemoryStream ownStream(bytes.substr(prefix.size()));
        DVBSPageCore::TBlock own;
        const bool dual = k.Channel == 2;
        ASSERT_TRUE(DVBSPageCore::ReadBlock(&ownStream, dual, own));
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        const std::vector<std::pair<const char*, std::function<void(DVBSPageCore::TBlock&)>>> damages{
            {"frequency NaN", [&](DVBSPageCore::TBlock& b) { b.InFreq = nan; }},
            {"frequency past 16 bits", [](DVBSPageCore::TBlock& b) { b.InFreq = 65536; }},
            {"negative frequency", [](DVBSPageCore::TBlock& b) { b.InFreq = -1; }},
            {"symbol rate past 16 bits", [](DVBSPageCore::TBlock& b) { b.SymbRate = 70000; }},
            {"bit error rate infinite", [&](DVBSPageCore::TBlock& b) { b.BER = inf; }},
            {"level past a byte", [](DVBSPageCore::TBlock& b) { b.InLevel = 256; }},
            {"SNR NaN", [&](DVBSPageCore::TBlock& b) { b.SNR = nan; }},
            {"bit rate past a single", [](DVBSPageCore::TBlock& b) { b.BitRate = 1e300; }},
            {"LO choice past the items", [](DVBSPageCore::TBlock& b) { b.LOChoice = 3; }},
            {"LO choice below no choice", [](DVBSPageCore::TBlock& b) { b.LOChoice = -2; }},
            {"status past a byte", [](DVBSPageCore::TBlock& b) { b.ModuleStatus = 256; }},
        };
        std::vector<std::string> bad;
        for (const auto& [name, damage] : damages) {
            DVBSPageCore::TBlock b = own;
            damage(b);
            TMemoryStream s;
            // Each damaged copy is written back after the inherited part. A damage that leaves the
            // bytes unchanged is allowed only on the DVB-S page, whose block has no bit rate to
            // damage.
            ASSERT_TRUE(DVBSPageCore::WriteBlock(&s, dual, b));
            if (s.Data() != bytes.substr(prefix.size())) bad.push_back(prefix + s.Data());
            else EXPECT_FALSE(dual) << name; // only the bit rate is the dual page's own
        }
        // Every truncation of the whole block, from empty to one byte short, is also expected to
        // be refused.
        for (size_t cut = 0; cut < bytes.size(); ++cut) bad.push_back(bytes.substr(0, cut));
        auto other = k.Fresh();
        other->neInFreq->SetValue(1000);
        const std::vector<std::string> before = Shown(other.get());
        int fired = 0;
        other->OnFrontendStatus = [&](int, int) { ++fired; };
        for (size_t i = 0; i < bad.size(); ++i) {
            TMemoryStream s(bad[i]);
            EXPECT_FALSE(other->LoadFromStream(&s)) << i;
            // A refused block leaves the stream at position 0, where it started.
            EXPECT_EQ(s.Position(), 0) << i;
        }
        // None of the refused blocks touched the page: the same fields, the mark from the typed
        // 1000, and no lamp callback. A null stream is refused as well.
        EXPECT_EQ(Shown(other.get()), before);
        EXPECT_EQ(Marked(other.get()), std::vector<std::string>{"neInFreq"});
        EXPECT_EQ(fired, 0);
        EXPECT_FALSE(other->LoadFromStream(nullptr));
    }
}

TEST_F(DVBSPages, AConfigurationWithADamagedPageBlockChangesNothing)
{
    TMemoryStream body;
    // The whole model is saved; the DVB-S page's block is then located inside it so that one byte
    // can be damaged in place.
    ASSERT_TRUE(model->SaveToStream(&body));
    // The DVB-S page's own fields end with its LO choice and status; the LO choice becomes 3.
    TMemoryStream pageBlock;
    ASSERT_TRUE(Single()->SaveToStream(&pageBlock));
    const size_t at = body.Data().find(pageBlock.Data());
    ASSERT_NE(at, std::string::npos);
    std::string bytes = body.Data();
    // 3 puts the LO choice past the three items (0 to 2), one of the damages refused above.
    bytes[at + pageBlock.Data().size() - 8] = 3;
    // The tile objects are remembered: a refused load must keep these same objects, while a
    // successful load replaces them.
    ICommonModFrame* tiles[2] = {model->Modules[2].get(), model->Modules[3].get()};
    const std::vector<std::string> before = Shown(Single());
    TMemoryStream in(bytes);
    EXPECT_FALSE(model->LoadFromStream(&in));
    EXPECT_EQ(model->Modules[2].get(), tiles[0]);
    EXPECT_EQ(model->Modules[3].get(), tiles[1]);
    EXPECT_EQ(Shown(Single()), before);
    // The same body undamaged loads.
    TMemoryStream good(body.Data());
    // The undamaged body loads, builds new tiles, and gives the new DVB-S page the same fields as
    // before.
    EXPECT_TRUE(model->LoadFromStream(&good));
    EXPECT_NE(model->Modules[2].get(), tiles[0]);
    EXPECT_EQ(Shown(Single()), before);
}

} // namespace
