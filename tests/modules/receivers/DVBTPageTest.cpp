// The DVB-T page against the emulator's register model: the tile and its page with the module's
// versions, reading (frequency in kHz, offset and bandwidth bytes, the TPS word, the attenuation by the
// hardware version, blanking, answers of another length, an empty status, refused registers, a silent
// device), writing (the frequency on a 1 MHz grid, the choices' bytes, nothing for no choice, the hidden
// attenuation with "Alle Parameter speichern") and the page block into a fresh page, damaged blocks
// refused with the page unchanged, a configuration holding one refused as a whole.
#include "DVBT_PropFrame.h"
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

// What the page shows: the edits, then the choices (item indexes) and lamps.
std::vector<std::string> Shown(TDVBTPropFrame* p)
{
    // Shown lists the five edits, then the item indexes of offset, bandwidth and attenuation (-1
    // for no choice), then the TPS lamp with the six TPS item texts ("-" when nothing is chosen),
    // then the lamp, status, serial and hardware text.
    std::vector<std::string> r;
    for (QLineEdit* e : {static_cast<QLineEdit*>(p->neInFreq), static_cast<QLineEdit*>(p->neFEC),
                         static_cast<QLineEdit*>(p->neBER), static_cast<QLineEdit*>(p->neBitRate),
                         static_cast<QLineEdit*>(p->neSNR)})
        r.push_back(e->text().toStdString());
    std::string choices = "choices";
    for (TRadioGroup* g : {static_cast<TRadioGroup*>(p->rgFreqOffset), static_cast<TRadioGroup*>(p->rgBandWidth),
                           static_cast<TRadioGroup*>(p->rgInputAtt)})
        choices += " " + std::to_string(g->ItemIndex());
    r.push_back(choices);
    std::string tps = "TPS " + std::to_string(p->ledTPS->State());
    for (TRadioGroup* g : {p->rgConstellation, p->rgHierarchy, p->rgHPCodeRate, p->rgLPCodeRate, p->rgGuardInt,
                           p->rgMode})
        tps += " " + (g->ItemIndex() < 0 ? std::string("-") : g->Items().value(g->ItemIndex()).toStdString());
    r.push_back(tps);
    r.push_back("lamp " + std::to_string(p->ledIICTS->State()));
    r.push_back("status " + std::to_string(p->ModuleStatus));
    r.push_back("serial " + p->labSerNr->text().toStdString());
    r.push_back("hw " + p->labHWVer->text().toStdString());
    return r;
}

// The attenuation's state: visible to the page, enabled, active.
std::string Attenuation(TDVBTPropFrame* p)
{
    // isVisibleTo(p) judges visibility relative to the page, so the check works while the page
    // itself is not on screen.
    TNMSRadioGroup* g = p->rgInputAtt;
    return std::string(g->isVisibleTo(p) ? "shown" : "hidden") + (g->isEnabled() ? " enabled" : " disabled") +
           (g->Get_Active() ? " active" : " inactive");
}

// The DVB-T module is at position 4 of Start, which is slot 5 and page index 4.
struct DVBTPage : receiverfx::Fixture {
    // The DVB-T module in slot 5.
    void SetUp() override { Start({"", "", "", "", "DVB-T", ""}); }
    TDVBTPropFrame* P() { return Page<TDVBTPropFrame>(4); }
    TInputModFrame* Tile() { return dynamic_cast<TInputModFrame*>(model->Modules[4].get()); }
    // By default the module has hardware text "2.0000" and is locked; the cases pass other
    // versions or an unlocked channel.
    void FreshModule(const std::string& hardware = "2.0000", bool unlocked = false)
    {
        emu.ClearFaults();
        modules.ClearFaults();
        modules.ClearRegisters();
        TEmulatedModule m = Module("DVB-T", 5);
        m.HardwareText = hardware;
        m.Unlocked[0] = unlocked;
        modules.SetModule(1, 5, m);
    }
};

TEST_F(DVBTPage, TheTileMakesThePageWithTheModulesVersions)
{
    TDVBTPropFrame* p = P();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->SlotIndex, 4);
    // The values detection read: 474 MHz, offset index 1, bandwidth index 1, attenuation index 0,
    // and TPS lamp 1 with the six TPS items.
    EXPECT_EQ(Shown(p), (std::vector<std::string>{"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 1 0",
                                                  "TPS 1 64 QAM 0 2/3 1/2 1/4 8 K", "lamp 1", "status 48",
                                                  "serial 00123460", "hw 2.0000"}));
    EXPECT_EQ(Attenuation(p), "shown enabled active");
    EXPECT_TRUE(Marked(p).empty());
    EXPECT_EQ(Tile()->ledFE1Status->State(), 1);
    // The tile's version texts reach the page before anything is read.
    for (const char* hw : {"1.0000", "2.0000", "", "x"}) {
        SCOPED_TRACE(hw);
        // These pages are built directly with software "1.0000" and the hardware text under test.
        // Only a text starting with '2' shows the attenuation; "1.0000", "" and "x" all hide it.
        TDVBTPropFrame page(nullptr, "DVB-T", "1.0000", hw, mkInput, 0, 1, false, false);
        EXPECT_EQ(Attenuation(&page), hw[0] == '2' ? "shown enabled active" : "hidden disabled inactive");
    }
}

TEST_F(DVBTPage, Reading)
{
    TDVBTPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    EXPECT_EQ(caption, "DVB-T - Modul (Steckplatz #5)");
    struct Case {
        const char* Name;
        std::string Hardware;
        bool Unlocked;
        std::function<void()> Setup;
        const char* Message; // "" when the read succeeds
        std::vector<std::string> Shown;
        const char* Attenuation;
    };
    const std::string ok = "status 48", serial = "serial 00123460", tps = "TPS 1 64 QAM 0 2/3 1/2 1/4 8 K";
    const char* const on = "shown enabled active";
    const char* const off = "hidden disabled inactive";
    const std::string hw2 = "hw 2.0000";
    // reg returns a setup that writes one register of slot 5. r and hex are captured by value, so
    // each case keeps its own register and bytes.
    const auto reg = [&](int r, const char* hex) {
        return [&, r, hex] { modules.SetRegister(1, 5, 1, r, Bytes(hex)); };
    };
    const std::vector<Case> cases{
        {"00 07 3B 90 is 474 MHz", "2.0000", false, reg(0x180, "00 07 3B 90"), "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 1 0", tps, "lamp 1", ok, serial, hw2}, on},
        {"TPS 408D: lamp red, the same choices", "2.0000", false, reg(0x18B, "40 8D"), "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 1 0", "TPS 6 64 QAM 0 2/3 1/2 1/4 8 K", "lamp 1",
          ok, serial, hw2}, on},
        {"TPS FFFF: every field past its items is the last item", "2.0000", false, reg(0x18B, "FF FF"), "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 1 0", "TPS 1 64 QAM 3 7/8 7/8 1/4 8 K", "lamp 1",
          ok, serial, hw2}, on},
        {"offset FF is -125/-166", "2.0000", false, reg(0x189, "FF"), "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 0 1 0", tps, "lamp 1", ok, serial, hw2}, on},
        {"offset 5 names no item", "2.0000", false, reg(0x189, "05"), "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices -1 1 0", tps, "lamp 1", ok, serial, hw2}, on},
        {"bandwidth 7", "2.0000", false, reg(0x18A, "07"), "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 0 0", tps, "lamp 1", ok, serial, hw2}, on},
        {"bandwidth 6 names no item", "2.0000", false, reg(0x18A, "06"), "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 -1 0", tps, "lamp 1", ok, serial, hw2}, on},
        {"attenuation 2 names no item", "2.0000", false, reg(0x18C, "02"), "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 1 -1", tps, "lamp 1", ok, serial, hw2}, on},
        {"code rate 00 04", "2.0000", false, reg(0x182, "00 04"), "",
         {"474", "6 / 7", "1,000E-6", "19905,88", "25,0", "choices 1 1 0", tps, "lamp 1", ok, serial, hw2}, on},
        {"code rate 00 06 is past the table", "2.0000", false, reg(0x182, "00 06"), "",
         {"474", "- / -", "1,000E-6", "19905,88", "25,0", "choices 1 1 0", tps, "lamp 1", ok, serial, hw2}, on},
        {"hardware 1.0000 hides the attenuation", "1.0000", false, {}, "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 1 0", tps, "lamp 1", ok, serial, "hw 1.0000"}, off},
        {"no hardware text hides it", "", false, {}, "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 1 0", tps, "lamp 1", ok, serial, "hw "}, off},
        {"status 0x31 blanks the measured values and keeps the rest", "2.0000", true, {}, "",
         {"474", "- / -", "9,999E3", "0,00", "0,0", "choices 1 1 0", tps, "lamp 6", "status 49", serial, hw2}, on},
        {"answers of another length leave only their controls", "2.0000", false,
         [&] {
             // Each answer that is a byte short or long keeps the operator's value in its control:
             // frequency 500, the TPS choices with lamp 6, offset 2, and bit rate 1,50.
             modules.SetAnswerLength(1, 5, 1, 0x180, 3);
             modules.SetAnswerLength(1, 5, 1, 0x18B, 1);
             modules.SetAnswerLength(1, 5, 1, 0x189, 2);
             modules.SetAnswerLength(1, 5, 1, 0x18D, 0);
         },
         "",
         {"500", "2 / 3", "1,000E-6", "1,50", "25,0", "choices 2 1 0", "TPS 6 16 QAM 1 1/2 2/3 1/32 2 K", "lamp 1", ok,
          serial, hw2}, on},
        {"an empty status answer keeps the status", "2.0000", true, [&] { modules.SetAnswerLength(1, 5, 1, 0x010, 0); },
         "",
         {"474", "2 / 3", "1,000E-6", "19905,88", "25,0", "choices 1 1 0", tps, "lamp 1", ok, serial, hw2}, on},
        {"a refused register", "1.0000", false, [&] { modules.FailRegister(1, 5, 0x18B); },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!",
         {"500", "2 / 3", "1,000E-6", "1,50", "25,0", "choices 2 1 0", "TPS 6 16 QAM 1 1/2 2/3 1/32 2 K", "lamp 1", ok,
          serial, hw2}, on},
        {"a silent device", "1.0000", false, [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!",
         {"500", "2 / 3", "1,000E-6", "1,50", "25,0", "choices 2 1 0", "TPS 6 16 QAM 1 1/2 2/3 1/32 2 K", "lamp 1", ok,
          serial, hw2}, on},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        // The operator's values; the TPS choices and lamp as another module's.
        p->neInFreq->SetValue(500);
        p->neBitRate->SetValue(1.5);
        p->rgFreqOffset->SetItemIndex(2);
        SetAlarmLEDState(p->ledTPS, 6);
        for (TRadioGroup* g : {p->rgConstellation, p->rgHierarchy, p->rgLPCodeRate}) g->SetItemIndex(1);
        for (TRadioGroup* g : {p->rgHPCodeRate, p->rgGuardInt, p->rgMode}) g->SetItemIndex(0);
        // The module is replaced only after the first read, so the page sees the case's versions
        // and lock state only through the read under test.
        FreshModule(c.Hardware, c.Unlocked);
        status.clear();
        messages.clear();
        if (c.Setup) c.Setup();
        const bool read = p->BFbtnLoadClick();
        emu.ClearFaults();
        EXPECT_EQ(read, !*c.Message);
        EXPECT_EQ(status, *c.Message ? std::vector<std::string>{caption + ": " + c.Message} : std::vector<std::string>());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Shown(p), c.Shown);
        EXPECT_EQ(Attenuation(p), c.Attenuation);
        EXPECT_EQ(Tile()->ledFE1Status->State(), p->ledIICTS->State());
        // A failed read keeps the marks of every control the operator set above, in this order.
        const std::vector<std::string> kept{"neInFreq", "rgFreqOffset", "neBitRate", "rgConstellation", "rgHierarchy",
                                            "rgHPCodeRate", "rgLPCodeRate", "rgGuardInt", "rgMode"};
        if (read) EXPECT_TRUE(Marked(p).empty());
        else EXPECT_EQ(Marked(p), kept);
    }
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnLoadClick());
    // The DVB-T page reads no 0x181 or 0x184. It reads offset, bandwidth, TPS and attenuation
    // after 0x185, and the status register last.
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x004, 0x180, 0x182, 0x183, 0x18D, 0x185, 0x189,
                                                  0x18A, 0x18B, 0x18C, 0x010}));
}

TEST_F(DVBTPage, Writing)
{
    TDVBTPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    ExpectNothingToWrite(p);

    struct Case {
        const char* Name;
        std::function<void()> Operator;
        std::vector<std::string> Entries;
    };
    const std::vector<Case> cases{
        {"600 MHz in kHz", [&] { Type(p->neInFreq, "600"); }, {"02 01 05 04 70 01 80 00 09 27 C0 00"}},
        {"+125/+166 is 01", [&] { Choose(p->rgFreqOffset, 2); }, {"02 01 05 01 70 01 89 01 00"}},
        {"-125/-166 is FF", [&] { Choose(p->rgFreqOffset, 0); }, {"02 01 05 01 70 01 89 FF 00"}},
        {"7 MHz is 07", [&] { Choose(p->rgBandWidth, 0); }, {"02 01 05 01 70 01 8A 07 00"}},
        {"20 dB is 01", [&] { Choose(p->rgInputAtt, 1); }, {"02 01 05 01 70 01 8C 01 00"}},
        {"all: 474 read and written back identically",
         [&] {
             // After a fresh read, save-all sends frequency, offset 00, bandwidth 08 and
             // attenuation 00 and no TPS register, so the values go back exactly as they were
             // read.
             FreshModule();
             ASSERT_TRUE(p->BFbtnLoadClick());
             p->cbSaveAll->setChecked(true);
         },
         {"02 01 05 04 70 01 80 00 07 3B 90 00", "02 01 05 01 70 01 89 00 00", "02 01 05 01 70 01 8A 08 00",
          "02 01 05 01 70 01 8C 00 00"}},
        {"all with the attenuation hidden: the value last read",
         [&] {
             // With hardware "1.0000" the attenuation is hidden, yet save-all still sends the 01
             // read from 0x18C.
             FreshModule("1.0000");
             modules.SetRegister(1, 5, 1, 0x18C, Bytes("01"));
             ASSERT_TRUE(p->BFbtnLoadClick());
             ASSERT_FALSE(p->rgInputAtt->isVisibleTo(p));
         },
         {"02 01 05 04 70 01 80 00 07 3B 90 00", "02 01 05 01 70 01 89 00 00", "02 01 05 01 70 01 8A 08 00",
          "02 01 05 01 70 01 8C 01 00"}},
        {"all without choices: only the frequency",
         [&] {
             // A group with no choice (-1) sends nothing, so only the frequency goes out.
             for (TRadioGroup* g : {p->rgFreqOffset, p->rgBandWidth, p->rgInputAtt}) g->SetItemIndex(-1);
         },
         {"02 01 05 04 70 01 80 00 07 3B 90 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Operator();
        emu.ClearRequests();
        ASSERT_TRUE(p->BFbtnSaveClick());
        EXPECT_EQ(ModuleBlocks().size(), 1u);
        EXPECT_EQ(LastEntries(), c.Entries);
        EXPECT_TRUE(Marked(p).empty());
    }
    // A refused write keeps the marks.
    p->cbSaveAll->setChecked(false);
    // Bandwidth is marked and its register 0x18A is refused, so the save fails and only that mark
    // remains.
    Choose(p->rgBandWidth, 0);
    modules.FailRegister(1, 5, 0x18A);
    status.clear();
    EXPECT_FALSE(p->BFbtnSaveClick());
    EXPECT_EQ(status, std::vector<std::string>{caption + ": Ein oder mehrere Befehle wurden NICHT verarbeitet!"});
    EXPECT_EQ(Marked(p), std::vector<std::string>{"rgBandWidth"});
}

TEST_F(DVBTPage, TheBlockLoadsIntoAFreshPageAndDamagedOnesAreRefused)
{
    // A module without the attenuator, not locked, a TPS word of its own.
    FreshModule("1.0000", true);
    modules.SetRegister(1, 5, 1, 0x18B, Bytes("40 8D"));
    modules.SetRegister(1, 5, 1, 0x18C, Bytes("01"));
    TDVBTPropFrame* live = P();
    ASSERT_TRUE(live->BFbtnLoadClick());
    TMemoryStream out;
    ASSERT_TRUE(live->SaveToStream(&out));
    const std::string bytes = out.Data();
    // A tile made by a configuration load passes the version texts "0.0000".
    auto makeFresh = [] {
        // Slot index 4 and channel 1 match the live page. The fresh page is built outside the
        // model.
        return std::make_unique<TDVBTPropFrame>(nullptr, "DVB-T", "0.0000", "0.0000", mkInput, 4, 1, false, false);
    };

    emu.ClearRequests();
    auto fresh = makeFresh();
    int lamp = 0;
    fresh->OnFrontendStatus = [&](int state, int channel) {
        lamp = state;
        EXPECT_EQ(channel, 1);
    };
    fresh->neInFreq->SetValue(500);
    TMemoryStream in(bytes);
    ASSERT_TRUE(fresh->LoadFromStream(&in));
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(Shown(fresh.get()), Shown(live));
    // Entry 6 of Shown is the TPS line; the 40 8D word gave lamp 6 with the default choices.
    EXPECT_EQ(Shown(fresh.get())[6], "TPS 6 64 QAM 0 2/3 1/2 1/4 8 K");
    // The loaded attenuation choice is 1, taken from the block even though the live page hid the
    // group.
    EXPECT_EQ(fresh->rgInputAtt->ItemIndex(), 1);
    // The block does not decide on the attenuation: "0.0000" shows it, the loaded choice in it.
    EXPECT_EQ(Attenuation(live), "hidden disabled inactive");
    EXPECT_EQ(Attenuation(fresh.get()), "shown enabled active");
    EXPECT_EQ(lamp, 6);
    EXPECT_TRUE(Marked(fresh.get()).empty());
    EXPECT_EQ(emu.RequestCount(), 0u);
    ExpectSavedAs(fresh.get(), bytes);

    // After the inherited prefix come the page's own fields, which DVBTPageCore reads into a
    // TBlock.
    const std::string prefix = InheritedPart(live);
    TMemoryStream ownStream(bytes.substr(prefix.size()));
    DVBTPageCore::TBlock own;
    ASSERT_TRUE(DVBTPageCore::ReadBlock(&ownStream, own));
    using B = DVBTPageCore::TBlock;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<std::string> bad = receiverfx::DamagedBlocks<B>(
        prefix, own, DVBTPageCore::WriteBlock,
        {
        {"frequency past 32 bits in kHz", [](B& b) { b.InFreq = 4294968; }},
        {"negative frequency", [](B& b) { b.InFreq = -1; }},
        {"bit error rate NaN", [&](B& b) { b.BER = nan; }},
        {"bit rate infinite", [&](B& b) { b.BitRate = inf; }},
        {"SNR past a byte", [](B& b) { b.SNR = 256; }},
        {"offset past the items", [](B& b) { b.FreqOffset = 3; }},
        {"bandwidth below no choice", [](B& b) { b.BandWidth = -2; }},
        {"TPS lamp state 8", [](B& b) { b.TPSLamp = 8; }},
        {"attenuation past the items", [](B& b) { b.InputAtt = 2; }},
        {"constellation past the items", [](B& b) { b.Constellation = 3; }},
        {"hierarchy past the items", [](B& b) { b.Hierarchy = 4; }},
        {"HP code rate past the items", [](B& b) { b.HPCodeRate = 5; }},
        {"LP code rate past the items", [](B& b) { b.LPCodeRate = 5; }},
        {"guard interval past the items", [](B& b) { b.GuardInt = 4; }},
        {"mode past the items", [](B& b) { b.Mode = 2; }},
        {"status past a byte", [](B& b) { b.ModuleStatus = 256; }},
        });
    auto other = makeFresh();
    other->neInFreq->SetValue(500);
    const std::vector<std::string> before = Shown(other.get());
    int fired = 0;
    other->OnFrontendStatus = [&](int, int) { ++fired; };
    // Each damaged or cut block must be refused; afterwards the page shows the same fields, keeps
    // its mark, and has fired no lamp callback.
    receiverfx::ExpectRefused(other.get(), bad);
    EXPECT_EQ(Shown(other.get()), before);
    EXPECT_EQ(Marked(other.get()), std::vector<std::string>{"neInFreq"});
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(other->LoadFromStream(nullptr));
}

TEST_F(DVBTPage, AConfigurationLoadMakesANewPageThatShowsTheAttenuationAndADamagedOneChangesNothing)
{
    // The read with hardware "1.0000" hides the attenuation before the model is saved.
    FreshModule("1.0000");
    ASSERT_TRUE(P()->BFbtnLoadClick());
    ASSERT_FALSE(P()->rgInputAtt->isVisibleTo(P()));
    TMemoryStream body;
    ASSERT_TRUE(model->SaveToStream(&body));
    TMemoryStream pageBlock;
    ASSERT_TRUE(P()->SaveToStream(&pageBlock));
    const size_t at = body.Data().find(pageBlock.Data());
    ASSERT_NE(at, std::string::npos);
    // The page's own fields end with the six TPS choices and the status; the mode becomes 2.
    std::string bytes = body.Data();
    // 2 is past the mode items, one of the damages refused above.
    bytes[at + pageBlock.Data().size() - 8] = 2;
    ICommonModFrame* tile = model->Modules[4].get();
    const std::vector<std::string> before = Shown(P());
    TMemoryStream in(bytes);
    // The refused configuration keeps the same tile and page, and the attenuation stays hidden.
    EXPECT_FALSE(model->LoadFromStream(&in));
    EXPECT_EQ(model->Modules[4].get(), tile);
    EXPECT_EQ(Shown(P()), before);
    EXPECT_EQ(Attenuation(P()), "hidden disabled inactive");

    TMemoryStream good(body.Data());
    ASSERT_TRUE(model->LoadFromStream(&good));
    // The good load builds a new tile, and its page shows the same fields as before.
    EXPECT_NE(model->Modules[4].get(), tile);
    EXPECT_EQ(Shown(P()), before);
    // The new tile knows no versions ("0.0000"), so the new page shows the attenuation with the loaded
    // choice until a read of the module hides it again.
    EXPECT_EQ(Attenuation(P()), "shown enabled active");
    // A read brings in the module's hardware text "1.0000", which hides the attenuation again.
    ASSERT_TRUE(P()->BFbtnLoadClick());
    EXPECT_EQ(Attenuation(P()), "hidden disabled inactive");
}

} // namespace
