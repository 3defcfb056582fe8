// The DVB-S2 page against the emulator's register model: the tile and its page, reading (the choice of
// system, modulation and code rate as the module's item index, the pilots, blanking, answers of another
// length, an empty status, refused registers, a silent device), writing (the code of the chosen item,
// the pilot byte, only what changed, all with "Alle Parameter speichern", nothing to send) and the page
// block into a fresh page, damaged blocks refused with the page unchanged.
#include "DVBS2_PropFrame.h"
#include "ReceiverFixture.h"

#include "InModBaseFrame.h"
#include "NAVO_CoreLibGui.h"
#include "Stream.h"
#include "VAV_Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using receiverfx::Bytes;
using receiverfx::Marked;

namespace {

// What the page shows, field by field.
std::vector<std::string> Shown(TDVBS2PropFrame* p)
{
    // Six edits come first, in the order of the expected lists: frequency, symbol rate, bit error
    // rate, bit rate, level and SNR.
    std::vector<std::string> r;
    for (QLineEdit* e : {static_cast<QLineEdit*>(p->neInFreq), static_cast<QLineEdit*>(p->neInSymbRate),
                         static_cast<QLineEdit*>(p->neBER), static_cast<QLineEdit*>(p->neBitRate),
                         static_cast<QLineEdit*>(p->neInLevel), static_cast<QLineEdit*>(p->neSNR)})
        r.push_back(e->text().toStdString());
    // Item indices, where -1 means nothing is chosen.
    r.push_back("modcod " + std::to_string(p->rgSysModCode->ItemIndex()));
    r.push_back("pilot " + std::to_string(p->rgPilot->ItemIndex()));
    r.push_back("LO " + std::to_string(p->rgLOFreq->ItemIndex()));
    r.push_back("lamp " + std::to_string(p->ledIICTS->State()));
    r.push_back("status " + std::to_string(p->ModuleStatus));
    r.push_back("serial " + p->labSerNr->text().toStdString());
    r.push_back("sw " + p->labSWVer->text().toStdString());
    return r;
}

struct DVBS2Page : receiverfx::Fixture {
    // The DVB-S2 module in slot 2.
    void SetUp() override { Start({"", "DVB-S2", "", "", "", ""}); }
    // Slot 2 is index 1 in both the page list and the module list.
    TDVBS2PropFrame* P() { return Page<TDVBS2PropFrame>(1); }
    TInputModFrame* Tile() { return dynamic_cast<TInputModFrame*>(model->Modules[1].get()); }
    void FreshModule()
    {
        emu.ClearFaults();
        modules.ClearFaults();
        modules.ClearRegisters();
        modules.SetModule(1, 2, Module("DVB-S2", 2));
    }
    // Replaces only the module in slot 2 with an unlocked one, which answers status 49. Unlike
    // FreshModule, it keeps register overrides already set by the case.
    void Unlock()
    {
        TEmulatedModule m = Module("DVB-S2", 2);
        m.Unlocked[0] = true;
        modules.SetModule(1, 2, m);
    }
};

TEST_F(DVBS2Page, TheTileMakesThePageWhichShowsWhatDetectionReadWithoutMarks)
{
    TDVBS2PropFrame* p = P();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->SlotIndex, 1);
    // Numbers appear with a decimal comma, and the bit error rate uses an exponent.
    EXPECT_EQ(Shown(p), (std::vector<std::string>{"1200", "27500", "2,000E-7", "58,83", "62", "12,0", "modcod 10",
                                                  "pilot 1", "LO 0", "lamp 1", "status 48", "serial 00123457",
                                                  "sw 1.0203"}));
    EXPECT_EQ(p->rgSysModCode->Items().value(10), "DVB-S2, 8PSK, 3/4");
    // Nineteen items, indices 0 to 18.
    EXPECT_EQ(p->rgSysModCode->Items().size(), 19);
    EXPECT_TRUE(Marked(p).empty());
    EXPECT_EQ(Tile()->ledFE1Status->State(), 1);
}

TEST_F(DVBS2Page, Reading)
{
    TDVBS2PropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    EXPECT_EQ(caption, "DVB-S2 - Modul (Steckplatz #2)");
    // LO is the LO item chosen before the second read. The frequency shown depends on it.
    struct Case {
        const char* Name;
        int LO;
        std::function<void()> Setup;
        const char* Message; // "" when the read succeeds
        std::vector<std::string> Shown;
    };
    const std::string ok = "status 48", serial = "serial 00123457", sw = "sw 1.0203";
    // With LO item 1 the shown frequency is the value plus 9750: 1200 shows as 10950. Register
    // 0x182 answers an item index, so 00 0E is item 14, while 00 20 (32) lies past item 18 and
    // gives the last item. Any nonzero pilot byte chooses item 1. Status 49 turns the lamp to 6
    // and blanks the four measured values, but keeps frequency, symbol rate and the choices.
    const std::vector<Case> cases{
        {"a fine module", 0, {}, "",
         {"1200", "27500", "2,000E-7", "58,83", "62", "12,0", "modcod 10", "pilot 1", "LO 0", "lamp 1", ok, serial, sw}},
        {"9750 MHz: an answer of 1200 shows 10950", 1, {}, "",
         {"10950", "27500", "2,000E-7", "58,83", "62", "12,0", "modcod 10", "pilot 1", "LO 1", "lamp 1", ok, serial,
          sw}},
        {"00 0E is item 14, not a code", 0, [&] { modules.SetRegister(1, 2, 1, 0x182, Bytes("00 0E")); }, "",
         {"1200", "27500", "2,000E-7", "58,83", "62", "12,0", "modcod 14", "pilot 1", "LO 0", "lamp 1", ok, serial, sw}},
        {"00 20 is past the items: the last one", 0, [&] { modules.SetRegister(1, 2, 1, 0x182, Bytes("00 20")); }, "",
         {"1200", "27500", "2,000E-7", "58,83", "62", "12,0", "modcod 18", "pilot 1", "LO 0", "lamp 1", ok, serial, sw}},
        {"pilots 0", 0, [&] { modules.SetRegister(1, 2, 1, 0x18A, Bytes("00")); }, "",
         {"1200", "27500", "2,000E-7", "58,83", "62", "12,0", "modcod 10", "pilot 0", "LO 0", "lamp 1", ok, serial, sw}},
        {"pilots 5 are \"Ein\"", 0, [&] { modules.SetRegister(1, 2, 1, 0x18A, Bytes("05")); }, "",
         {"1200", "27500", "2,000E-7", "58,83", "62", "12,0", "modcod 10", "pilot 1", "LO 0", "lamp 1", ok, serial, sw}},
        {"status 0x31 blanks the measured values and keeps the choices", 0, [&] { Unlock(); }, "",
         {"1200", "27500", "9,999E3", "0,00", "0", "0,0", "modcod 10", "pilot 1", "LO 0", "lamp 6", "status 49",
          serial, sw}},
        {"answers of another length leave only their controls", 0,
         [&] {
             // A four-byte 0x180 answer of 05 14 00 00 shows 1300 (0x0514). The other four
             // registers answer with the wrong length, so they keep symbol rate 3000, bit rate
             // 1,50, item 3 and pilot item 0.
             modules.SetRegister(1, 2, 1, 0x180, Bytes("05 14 00 00"));
             modules.SetAnswerLength(1, 2, 1, 0x181, 3);
             modules.SetAnswerLength(1, 2, 1, 0x182, 1);
             modules.SetAnswerLength(1, 2, 1, 0x18D, 2);
             modules.SetAnswerLength(1, 2, 1, 0x18A, 0);
         },
         "",
         {"1300", "3000", "2,000E-7", "1,50", "62", "12,0", "modcod 3", "pilot 0", "LO 0", "lamp 1", ok, serial, sw}},
        {"an empty status answer keeps the status", 0,
         [&] {
             // The module is unlocked, but an empty status answer keeps status 48 and lamp 1, and
             // so nothing is blanked.
             Unlock();
             modules.SetAnswerLength(1, 2, 1, 0x010, 0);
         },
         "",
         {"1200", "27500", "2,000E-7", "58,83", "62", "12,0", "modcod 10", "pilot 1", "LO 0", "lamp 1", ok, serial, sw}},
        {"a refused register", 1,
         [&] {
             // 0x180 now differs, but the refused 0x18A makes the read take nothing. The frequency
             // therefore shows the operator's 1000 plus 9750, which is 10750, not 1300.
             modules.SetRegister(1, 2, 1, 0x180, Bytes("05 14 00 00"));
             modules.FailRegister(1, 2, 0x18A);
         },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!",
         {"10750", "3000", "2,000E-7", "1,50", "62", "12,0", "modcod 3", "pilot 0", "LO 1", "lamp 1", ok, serial, sw}},
        {"a silent device", 0, [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!",
         {"1000", "3000", "2,000E-7", "1,50", "62", "12,0", "modcod 3", "pilot 0", "LO 0", "lamp 1", ok, serial, sw}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a fine module read, so the operator's values below are the only
        // ones that differ.
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        // The operator's values and choices.
        p->rgLOFreq->SetItemIndex(c.LO);
        p->neInFreq->SetValue(1000);
        p->neInSymbRate->SetValue(3000);
        p->neBitRate->SetValue(1.5);
        p->rgSysModCode->SetItemIndex(3);
        p->rgPilot->SetItemIndex(0);
        status.clear();
        messages.clear();
        if (c.Setup) c.Setup();
        const bool read = p->BFbtnLoadClick();
        emu.ClearFaults();
        EXPECT_EQ(read, !*c.Message);
        EXPECT_EQ(status, *c.Message ? std::vector<std::string>{caption + ": " + c.Message} : std::vector<std::string>());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Shown(p), c.Shown);
        EXPECT_EQ(Tile()->ledFE1Status->State(), p->ledIICTS->State());
        const std::vector<std::string> kept{"neInFreq", "neInSymbRate", "neBitRate", "rgSysModCode", "rgPilot"};
        // A failed read keeps the five fields the operator set marked. A successful one clears
        // them all.
        EXPECT_EQ(Marked(p), read ? std::vector<std::string>() : kept);
    }
    // The registers read, in their order.
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnLoadClick());
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x004, 0x180, 0x181, 0x182, 0x183, 0x184, 0x18D,
                                                  0x185, 0x18A, 0x010}));
}

TEST_F(DVBS2Page, Writing)
{
    TDVBS2PropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    // Nothing changed: nothing sent, nothing shown, false.
    ExpectNothingToWrite(p);

    struct Case {
        const char* Name;
        std::function<void()> Operator;
        std::vector<std::string> Entries;
    };
    // Cases build on each other, and each save clears the marks. The chosen system is written to
    // 0x189 as a code, not as its item index: item 18 goes out as 32 and item 10 as 0E. In each
    // entry, 02 matches slot 2.
    const std::vector<Case> cases{
        {"\"DVB-S, QPSK, 7/8\" is 32", [&] { Choose(p->rgSysModCode, 18); }, {"02 01 02 01 70 01 89 32 00"}},
        {"\"DVB-S2, 8PSK, 3/4\" is the code 0E", [&] { Choose(p->rgSysModCode, 10); },
         {"02 01 02 01 70 01 89 0E 00"}},
        {"pilots off", [&] { Choose(p->rgPilot, 0); }, {"02 01 02 01 70 01 8A 00 00"}},
        {"11700 typed with 9750 MHz chosen",
         [&] {
             // With LO item 1, the typed 11700 is sent as 11700 - 9750 = 1950, which is 07 9E.
             p->rgLOFreq->SetItemIndex(1);
             Type(p->neInFreq, "11700");
         },
         {"02 01 02 04 70 01 80 07 9E 00 00 00"}},
        {"all with pilots on",
         [&] {
             // Save-all sends frequency, symbol rate (27500 is 6B 6C), system and pilots, but not
             // the bit rate.
             Choose(p->rgPilot, 1);
             p->cbSaveAll->setChecked(true);
         },
         {"02 01 02 04 70 01 80 07 9E 00 00 00", "02 01 02 02 70 01 81 6B 6C 00", "02 01 02 01 70 01 89 0E 00",
          "02 01 02 01 70 01 8A 01 00"}},
        {"all without choices: no code for the system, the pilot byte FF",
         [&] {
             // With no system chosen, its register is left out. With no pilot chosen, FF is sent.
             p->rgSysModCode->SetItemIndex(-1);
             p->rgPilot->SetItemIndex(-1);
         },
         {"02 01 02 04 70 01 80 07 9E 00 00 00", "02 01 02 02 70 01 81 6B 6C 00", "02 01 02 01 70 01 8A FF 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        emu.ClearRequests();
        c.Operator();
        ASSERT_TRUE(p->BFbtnSaveClick());
        EXPECT_EQ(ModuleBlocks().size(), 1u);
        EXPECT_EQ(LastEntries(), c.Entries);
        EXPECT_TRUE(Marked(p).empty());
    }
    // The module took the code: it reports the item.
    p->cbSaveAll->setChecked(false);
    // The module stores the code but answers the item index. After a save, resetting the choice to
    // 0 and reading returns item 14, and the frequency reads back as 11700 under LO item 1.
    Choose(p->rgSysModCode, 14);
    ASSERT_TRUE(p->BFbtnSaveClick());
    p->rgSysModCode->SetItemIndex(0);
    ASSERT_TRUE(p->BFbtnLoadClick());
    EXPECT_EQ(p->rgSysModCode->ItemIndex(), 14);
    EXPECT_EQ(p->neInFreq->text(), "11700");

    // A refused write keeps the marks.
    Choose(p->rgSysModCode, 2);
    // The system register is refused, so that control stays marked and the status names the
    // failure.
    modules.FailRegister(1, 2, 0x189);
    status.clear();
    EXPECT_FALSE(p->BFbtnSaveClick());
    EXPECT_EQ(status, std::vector<std::string>{caption + ": Ein oder mehrere Befehle wurden NICHT verarbeitet!"});
    EXPECT_EQ(Marked(p), std::vector<std::string>{"rgSysModCode"});
    // A silent device too.
    modules.ClearFaults();
    // A silent device fails the save with "Timeout!" and leaves the same mark.
    emu.AddFault(TEmulatorFault::Silent(-1));
    status.clear();
    EXPECT_FALSE(p->BFbtnSaveClick());
    emu.ClearFaults();
    EXPECT_EQ(status, std::vector<std::string>{caption + ": Timeout!"});
    EXPECT_EQ(Marked(p), std::vector<std::string>{"rgSysModCode"});
}

TEST_F(DVBS2Page, TheBlockLoadsIntoAFreshPageAndDamagedOnesAreRefused)
{
    // Status 49 makes the saved block carry lamp 6 and the blanked measured values.
    Unlock(); // red lamp, blanked values
    TDVBS2PropFrame* live = P();
    ASSERT_TRUE(live->BFbtnLoadClick());
    // The LO item is set after the read, so the block carries item 2 and not what the read left.
    live->rgLOFreq->SetItemIndex(2);
    TMemoryStream out;
    ASSERT_TRUE(live->SaveToStream(&out));
    const std::string bytes = out.Data();
    auto makeFresh = [] { return std::make_unique<TDVBS2PropFrame>(nullptr, "DVB-S2", mkInput, 1, 1, false, false); };

    emu.ClearRequests();
    auto fresh = makeFresh();
    int lamp = 0;
    fresh->OnFrontendStatus = [&](int state, int channel) {
        lamp = state;
        EXPECT_EQ(channel, 1);
    };
    // The frequency set here is overwritten by the block.
    fresh->neInFreq->SetValue(1000);
    TMemoryStream in(bytes);
    ASSERT_TRUE(fresh->LoadFromStream(&in));
    EXPECT_EQ(in.Remaining(), 0);
    // The same, but the pilot, which is not in the block: no choice until the module is read.
    std::vector<std::string> expected = Shown(live);
    // Pilots are not in the block, so a fresh page has no pilot choice until the module is read.
    expected[7] = "pilot -1";
    EXPECT_EQ(Shown(fresh.get()), expected);
    // The stored 1200 under LO item 2 shows as 11800, the same as on the live page.
    EXPECT_EQ(fresh->neInFreq->text(), "11800");
    EXPECT_EQ(lamp, 6);
    EXPECT_TRUE(Marked(fresh.get()).empty());
    EXPECT_EQ(emu.RequestCount(), 0u);
    ExpectSavedAs(fresh.get(), bytes);

    // The base and input parts, then the page's own fields damaged one at a time.
    const std::string prefix = InheritedPart(live);
    TMemoryStream ownStream(bytes.substr(prefix.size()));
    DVBS2PageCore::TBlock own;
    ASSERT_TRUE(DVBS2PageCore::ReadBlock(&ownStream, own));
    using B = DVBS2PageCore::TBlock;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each entry breaks one field. Frequency and symbol rate must fit 16 bits, system items 19 and
    // -2 are refused around 0 to 18 and no choice, the bit rate must fit a single-precision float,
    // level and status must fit a byte, NaN and infinity are refused, and LO item 3 lies past the
    // items.
    const std::vector<std::string> bad = receiverfx::DamagedBlocks<B>(
        prefix, own, DVBS2PageCore::WriteBlock,
        {
        {"frequency NaN", [&](B& b) { b.InFreq = nan; }},
        {"frequency past 16 bits", [](B& b) { b.InFreq = 65536; }},
        {"negative frequency", [](B& b) { b.InFreq = -1; }},
        {"symbol rate past 16 bits", [](B& b) { b.SymbRate = 70000; }},
        {"system past the items", [](B& b) { b.SysModCode = 19; }},
        {"system below no choice", [](B& b) { b.SysModCode = -2; }},
        {"bit error rate infinite", [&](B& b) { b.BER = inf; }},
        {"bit rate past a single", [](B& b) { b.BitRate = 1e300; }},
        {"level past a byte", [](B& b) { b.InLevel = 256; }},
        {"SNR NaN", [&](B& b) { b.SNR = nan; }},
        {"LO choice past the items", [](B& b) { b.LOChoice = 3; }},
        {"status past a byte", [](B& b) { b.ModuleStatus = 256; }},
        });
    auto other = makeFresh();
    // The frequency mark shows whether a refused load disturbs the page's marks.
    other->neInFreq->SetValue(1000);
    const std::vector<std::string> before = Shown(other.get());
    int fired = 0;
    other->OnFrontendStatus = [&](int, int) { ++fired; };
    // Every damaged or cut block must fail to load into this page.
    receiverfx::ExpectRefused(other.get(), bad);
    EXPECT_EQ(Shown(other.get()), before);
    EXPECT_EQ(Marked(other.get()), std::vector<std::string>{"neInFreq"});
    // No refused block reaches the lamp callback.
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(other->LoadFromStream(nullptr));
}

} // namespace
