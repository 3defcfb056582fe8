// The DVB-C page against the emulator's register model: the tile and its page, reading (the frequency in
// half-megahertz steps, the QAM code with its last-item rule, the attenuation byte, blanking, answers of
// another length, an empty status, refused registers, a silent device), writing (the frequency rounded
// to the 0.5 MHz grid, the choices' bytes, the QAM byte 0 and no attenuation entry without a choice, all
// with "Alle Parameter speichern", nothing to send) and the page block into a fresh page, damaged blocks
// refused with the page unchanged, a configuration holding one refused as a whole.
#include "DVBC_PropFrame.h"
#include "ReceiverFixture.h"

#include "InModBaseFrame.h"
#include "NAVO_CoreLibGui.h"
#include "Stream.h"
#include "VAV_Controls.h"

#include <QCheckBox>
#include <QLabel>

#include <functional>
#include <limits>

using receiverfx::Bytes;
using receiverfx::Marked;

namespace {

// The chosen item's text, or "-" when no item is chosen.
std::string ItemText(TRadioGroup* g)
{
    return g->ItemIndex() < 0 ? std::string("-") : g->Items().value(g->ItemIndex()).toStdString();
}

// What the page shows: the edits, the choices, the lamp, the status and the serial number.
std::vector<std::string> Shown(TDVBCPropFrame* p)
{
    // Five edits (frequency, symbol rate, BER, bit rate, SNR), then both choices, the lamp, the
    // status and the serial number.
    std::vector<std::string> r;
    for (QLineEdit* e : {static_cast<QLineEdit*>(p->neInFreq), static_cast<QLineEdit*>(p->neInSymbRate),
                         static_cast<QLineEdit*>(p->neBER), static_cast<QLineEdit*>(p->neBitRate),
                         static_cast<QLineEdit*>(p->neSNR)})
        r.push_back(e->text().toStdString());
    r.push_back(ItemText(p->rgModulation) + " / " + ItemText(p->rgInputAtt));
    r.push_back("lamp " + std::to_string(p->ledIICTS->State()));
    r.push_back("status " + std::to_string(p->ModuleStatus));
    r.push_back("serial " + p->labSerNr->text().toStdString());
    return r;
}

// The page is module index 2, which the caption calls slot #3.
struct DVBCPage : receiverfx::Fixture {
    // The DVB-C module in slot 3, as on the demo device.
    void SetUp() override { Start({"", "", "DVB-C", "", "", ""}); }
    TDVBCPropFrame* P() { return Page<TDVBCPropFrame>(2); }
    TInputModFrame* Tile() { return dynamic_cast<TInputModFrame*>(model->Modules[2].get()); }
    // Unlocked[0] makes the module report status 49, a red lamp and blanked measured values, as
    // the cases show.
    void FreshModule(bool unlocked = false)
    {
        emu.ClearFaults();
        modules.ClearFaults();
        modules.ClearRegisters();
        TEmulatedModule m = Module("DVB-C", 3);
        m.Unlocked[0] = unlocked;
        modules.SetModule(1, 3, m);
    }
    // Every register override goes to the module at (1, 3), channel 1.
    void SetRegister(int reg, const char* hex) { modules.SetRegister(1, 3, 1, reg, Bytes(hex)); }
};

// What the module reports at connecting, shown after the detection read.
const std::vector<std::string> kDetected{"346,0",   "6900",    "3,000E-8",  "38153,00",        "36,0",
                                         "64 QAM / 0 dB", "lamp 1", "status 48", "serial 00123458"};

TEST_F(DVBCPage, TheTileMakesThePageWhichShowsWhatDetectionReadWithoutMarks)
{
    TDVBCPropFrame* p = P();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->SlotIndex, 2);
    EXPECT_EQ(p->CaptionText().toStdString(), "DVB-C - Modul (Steckplatz #3)");
    EXPECT_EQ(Shown(p), kDetected);
    EXPECT_TRUE(p->rgInputAtt->isVisibleTo(p));
    EXPECT_TRUE(Marked(p).empty());
    EXPECT_EQ(Tile()->ledFE1Status->State(), 1);
}

TEST_F(DVBCPage, Reading)
{
    TDVBCPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    struct Case {
        const char* Name;
        bool Unlocked;
        std::function<void()> Setup;
        const char* Message; // "" when the read succeeds
        std::vector<std::string> Shown;
    };
    // Captures r and hex by value so each case's closure outlives the call to reg.
    const auto reg = [&](int r, const char* hex) { return [this, r, hex] { SetRegister(r, hex); }; };
    const std::string ok = "status 48", serial = "serial 00123458";
    // What the operator had before the read (see below).
    const std::vector<std::string> before{"250,0", "6900", "3,000E-8", "1,50", "36,0", "16 QAM / 20 dB",
                                          "lamp 1", ok, serial};
    // Everything as the module reports except the frequency and the two choices under test.
    const auto shows = [&](const char* freq, const char* choices) {
        return std::vector<std::string>{freq, "6900", "3,000E-8", "38153,00", "36,0", choices, "lamp 1", ok, serial};
    };
    // 00 05 47 90 is 346000 kHz, 00 05 49 84 is 346500 and 00 05 48 14 is 346132, which shows as
    // 346,1. QAM codes 1 → 16, 5 and 0 → 256, and anything past the items gives the last item.
    const std::vector<Case> cases{
        {"00 05 47 90 is 346,0", false, reg(0x180, "00 05 47 90"), "", shows("346,0", "64 QAM / 0 dB")},
        {"00 05 49 84 is 346,5", false, reg(0x180, "00 05 49 84"), "", shows("346,5", "64 QAM / 0 dB")},
        {"a kHz value off the grid shows its place between", false, reg(0x180, "00 05 48 14"), "",
         shows("346,1", "64 QAM / 0 dB")},
        {"QAM 1 is 16 QAM", false, reg(0x189, "01"), "", shows("346,0", "16 QAM / 0 dB")},
        {"QAM 5 is 256 QAM", false, reg(0x189, "05"), "", shows("346,0", "256 QAM / 0 dB")},
        {"QAM 0 is 256 QAM", false, reg(0x189, "00"), "", shows("346,0", "256 QAM / 0 dB")},
        {"QAM 6 is past the items: the last one", false, reg(0x189, "06"), "", shows("346,0", "256 QAM / 0 dB")},
        {"QAM FF is past the items: the last one", false, reg(0x189, "FF"), "", shows("346,0", "256 QAM / 0 dB")},
        {"attenuation 01 is 20 dB", false, reg(0x18C, "01"), "", shows("346,0", "64 QAM / 20 dB")},
        {"attenuation 02 names no item", false, reg(0x18C, "02"), "", shows("346,0", "64 QAM / -")},
        {"status 0x31 blanks the measured values and keeps the rest", true, {}, "",
         {"346,0", "6900", "9,999E3", "0,00", "0,0", "64 QAM / 0 dB", "lamp 6", "status 49", serial}},
        {"answers of another length leave only their controls", false,
         [&] {
             // All five registers answer with the wrong length, so each control keeps the
             // operator's value while the read still succeeds.
             modules.SetAnswerLength(1, 3, 1, 0x180, 3);
             modules.SetAnswerLength(1, 3, 1, 0x181, 1);
             modules.SetAnswerLength(1, 3, 1, 0x189, 2);
             modules.SetAnswerLength(1, 3, 1, 0x18C, 0);
             modules.SetAnswerLength(1, 3, 1, 0x18D, 0);
         },
         "", {"250,0", "6900", "3,000E-8", "1,50", "36,0", "16 QAM / 20 dB", "lamp 1", ok, serial}},
        {"an empty status answer keeps the status", true, [&] { modules.SetAnswerLength(1, 3, 1, 0x010, 0); }, "",
         shows("346,0", "64 QAM / 0 dB")},
        {"a refused register", false, [&] { modules.FailRegister(1, 3, 0x189); },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!", before},
        {"a silent device", false, [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!", before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh read, then operator values that differ from the module's. SetItemIndex marks the
        // groups as edits, as the failed-read marks show.
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        // The operator's values.
        p->neInFreq->SetValue(500);
        p->neBitRate->SetValue(1.5);
        p->rgModulation->SetItemIndex(0);
        p->rgInputAtt->SetItemIndex(1);
        ASSERT_EQ(Shown(p), before);
        // Reinstalled with the case's lock state; this clears the registers again.
        FreshModule(c.Unlocked);
        status.clear();
        messages.clear();
        if (c.Setup) c.Setup();
        const bool read = p->BFbtnLoadClick();
        // Cleared at once so the silent fault cannot block the next case's reads.
        emu.ClearFaults();
        EXPECT_EQ(read, !*c.Message);
        const std::vector<std::string> message{caption + ": " + c.Message};
        EXPECT_EQ(status, *c.Message ? message : std::vector<std::string>());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Shown(p), c.Shown);
        EXPECT_EQ(Tile()->ledFE1Status->State(), p->ledIICTS->State());
        if (read) EXPECT_TRUE(Marked(p).empty());
        else EXPECT_EQ(Marked(p), (std::vector<std::string>{"neInFreq", "rgModulation", "rgInputAtt", "neBitRate"}));
    }
    // The read's request order, with the status register 0x010 last.
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnLoadClick());
    EXPECT_EQ(LastCodes(),
              (std::vector<uint16_t>{0x000, 0x001, 0x004, 0x180, 0x181, 0x183, 0x18D, 0x185, 0x189, 0x18C, 0x010}));
}

TEST_F(DVBCPage, Writing)
{
    TDVBCPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    // An unchanged page has nothing to save.
    ExpectNothingToWrite(p);

    struct Case {
        const char* Name;
        std::function<void()> Operator;
        std::vector<std::string> Entries;
        const char* ReadBack; // the choices a read shows afterwards
    };
    // In each entry the fourth byte counts the data bytes, "01 80" is the register, and a status
    // byte 00 follows. 346,3 rounds to 346500 kHz (00 05 49 84) and 346,2 to 346000; 862 MHz is 00
    // 0D 27 30.
    const std::vector<Case> cases{
        {"346,3 is rounded to 346,5", [&] { Type(p->neInFreq, "346,3"); }, {"02 01 03 04 70 01 80 00 05 49 84 00"},
         "64 QAM / 0 dB"},
        {"346,2 is rounded to 346,0", [&] { Type(p->neInFreq, "346,2"); }, {"02 01 03 04 70 01 80 00 05 47 90 00"},
         "64 QAM / 0 dB"},
        {"862,0 is the top of the band", [&] { Type(p->neInFreq, "862"); }, {"02 01 03 04 70 01 80 00 0D 27 30 00"},
         "64 QAM / 0 dB"},
        {"the symbol rate's whole number", [&] { Type(p->neInSymbRate, "6875"); },
         {"02 01 03 02 70 01 81 1A DB 00"}, "64 QAM / 0 dB"},
        {"256 QAM is 05", [&] { Choose(p->rgModulation, 4); }, {"02 01 03 01 70 01 89 05 00"}, "256 QAM / 0 dB"},
        {"16 QAM is 01", [&] { Choose(p->rgModulation, 0); }, {"02 01 03 01 70 01 89 01 00"}, "16 QAM / 0 dB"},
        {"20 dB is 01", [&] { Choose(p->rgInputAtt, 1); }, {"02 01 03 01 70 01 8C 01 00"}, "16 QAM / 20 dB"},
        {"all: 346 read and written back identically",
         [&] {
             // A fresh read restores the module's values. cbSaveAll then writes all four
             // registers: 1A F4 is 6900, 03 is 64 QAM, and 00 is 0 dB.
             FreshModule();
             ASSERT_TRUE(p->BFbtnLoadClick());
             p->cbSaveAll->setChecked(true);
         },
         {"02 01 03 04 70 01 80 00 05 47 90 00", "02 01 03 02 70 01 81 1A F4 00", "02 01 03 01 70 01 89 03 00",
          "02 01 03 01 70 01 8C 00 00"},
         "64 QAM / 0 dB"},
        // Without a QAM choice the module gets the byte 0 (which it reports back as "256 QAM"); no byte
        // names a missing attenuation choice.
        {"all without choices",
         [&] {
             for (TRadioGroup* g : {p->rgModulation, p->rgInputAtt}) g->SetItemIndex(-1);
         },
         {"02 01 03 04 70 01 80 00 05 47 90 00", "02 01 03 02 70 01 81 1A F4 00", "02 01 03 01 70 01 89 00 00"},
         "256 QAM / 0 dB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Operator();
        emu.ClearRequests();
        ASSERT_TRUE(p->BFbtnSaveClick());
        EXPECT_EQ(ModuleBlocks().size(), 1u);
        EXPECT_EQ(LastEntries(), c.Entries);
        EXPECT_TRUE(Marked(p).empty());
        // Each write is read back to show what the module then reports for the choices.
        ASSERT_TRUE(p->BFbtnLoadClick());
        EXPECT_EQ(Shown(p)[5], c.ReadBack);
    }
    // A refused write keeps the marks.
    p->cbSaveAll->setChecked(false);
    Choose(p->rgModulation, 1);
    // The QAM register is refused, so the save fails and rgModulation keeps its mark.
    modules.FailRegister(1, 3, 0x189);
    status.clear();
    EXPECT_FALSE(p->BFbtnSaveClick());
    EXPECT_EQ(status, std::vector<std::string>{caption + ": Ein oder mehrere Befehle wurden NICHT verarbeitet!"});
    EXPECT_EQ(Marked(p), std::vector<std::string>{"rgModulation"});
}

TEST_F(DVBCPage, TheBlockLoadsIntoAFreshPageAndDamagedOnesAreRefused)
{
    // A module that is not locked, on another frequency, with choices of its own.
    FreshModule(true);
    SetRegister(0x180, "00 0D 27 30");
    SetRegister(0x189, "01");
    SetRegister(0x18C, "01");
    TDVBCPropFrame* live = P();
    ASSERT_TRUE(live->BFbtnLoadClick());
    TMemoryStream out;
    ASSERT_TRUE(live->SaveToStream(&out));
    const std::string bytes = out.Data();
    // A detached page for slot index 2, channel 1.
    auto makeFresh = [] { return std::make_unique<TDVBCPropFrame>(nullptr, "DVB-C", mkInput, 2, 1, false, false); };

    emu.ClearRequests();
    auto fresh = makeFresh();
    int lamp = 0;
    fresh->OnFrontendStatus = [&](int state, int channel) {
        lamp = state;
        EXPECT_EQ(channel, 1);
    };
    // The load must overwrite this edit and clear its mark.
    fresh->neInFreq->SetValue(500);
    TMemoryStream in(bytes);
    ASSERT_TRUE(fresh->LoadFromStream(&in));
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(Shown(fresh.get()), Shown(live));
    // The unlocked status shows as blanked BER, bit rate and SNR, lamp 6 and status 49.
    EXPECT_EQ(Shown(fresh.get()), (std::vector<std::string>{"862,0", "6900", "9,999E3", "0,00", "0,0",
                                                            "16 QAM / 20 dB", "lamp 6", "status 49",
                                                            "serial 00123458"}));
    EXPECT_EQ(lamp, 6);
    EXPECT_TRUE(Marked(fresh.get()).empty());
    // Loading sends nothing to the device.
    EXPECT_EQ(emu.RequestCount(), 0u);
    ExpectSavedAs(fresh.get(), bytes);

    const std::string prefix = InheritedPart(live);
    TMemoryStream ownStream(bytes.substr(prefix.size()));
    DVBCPageCore::TBlock own;
    // Only the page's own fields, read after the inherited prefix, are damaged.
    ASSERT_TRUE(DVBCPageCore::ReadBlock(&ownStream, own));
    using B = DVBCPageCore::TBlock;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each damage puts one field outside its range; DamagedBlocks writes the prefix plus each
    // damaged own block.
    const std::vector<std::string> bad = receiverfx::DamagedBlocks<B>(
        prefix, own, DVBCPageCore::WriteBlock,
        {
            {"frequency NaN", [&](B& b) { b.InFreq = nan; }},
            {"frequency infinite", [&](B& b) { b.InFreq = -inf; }},
            {"frequency below zero", [](B& b) { b.InFreq = -1; }},
            {"frequency past 32 bits in kHz", [](B& b) { b.InFreq = 8589935; }},
            {"symbol rate past 16 bits", [](B& b) { b.SymbRate = 65536; }},
            {"symbol rate below zero", [](B& b) { b.SymbRate = -1; }},
            {"bit error rate NaN", [&](B& b) { b.BER = nan; }},
            {"bit error rate past a single", [](B& b) { b.BER = 1e39; }},
            {"bit rate infinite", [&](B& b) { b.BitRate = inf; }},
            {"SNR past a byte", [](B& b) { b.SNR = 256; }},
            {"QAM order past the items", [](B& b) { b.Modulation = 5; }},
            {"QAM order below no choice", [](B& b) { b.Modulation = -2; }},
            {"attenuation past the items", [](B& b) { b.InputAtt = 2; }},
            {"status past a byte", [](B& b) { b.ModuleStatus = 256; }},
            {"status below never read", [](B& b) { b.ModuleStatus = -2; }},
        });
    // A pending mark on neInFreq that every refused load must keep, along with the shown values;
    // the lamp callback must never fire.
    auto other = makeFresh();
    other->neInFreq->SetValue(500);
    const std::vector<std::string> before = Shown(other.get());
    int fired = 0;
    other->OnFrontendStatus = [&](int, int) { ++fired; };
    receiverfx::ExpectRefused(other.get(), bad);
    EXPECT_EQ(Shown(other.get()), before);
    EXPECT_EQ(Marked(other.get()), std::vector<std::string>{"neInFreq"});
    EXPECT_EQ(fired, 0);
    // A null stream is refused too.
    EXPECT_FALSE(other->LoadFromStream(nullptr));
}

TEST_F(DVBCPage, AConfigurationHoldingADamagedBlockChangesNothingAndAGoodOneMakesANewPage)
{
    TDVBCPropFrame* p = P();
    ASSERT_TRUE(p);
    // The 20 dB choice stays marked, so a refused load can be seen to keep the mark.
    Choose(p->rgInputAtt, 1);
    TMemoryStream body;
    ASSERT_TRUE(model->SaveToStream(&body));
    TMemoryStream pageBlock;
    ASSERT_TRUE(p->SaveToStream(&pageBlock));
    // Locates the page's own block inside the configuration by its bytes; the damage is then
    // placed relative to the block's end.
    const size_t at = body.Data().find(pageBlock.Data());
    ASSERT_NE(at, std::string::npos);
    // The page's own fields end with the QAM order, the attenuation and the status; the QAM order
    // becomes 5.
    std::string bytes = body.Data();
    bytes[at + pageBlock.Data().size() - 12] = 5;
    ICommonModFrame* tile = model->Modules[2].get();
    const std::vector<std::string> before = Shown(p);
    TMemoryStream in(bytes);
    // A refused configuration leaves the tile object, the shown values and the mark in place.
    EXPECT_FALSE(model->LoadFromStream(&in));
    EXPECT_EQ(model->Modules[2].get(), tile);
    EXPECT_EQ(Shown(p), before);
    EXPECT_EQ(Marked(p), std::vector<std::string>{"rgInputAtt"});

    emu.ClearRequests();
    TMemoryStream good(body.Data());
    // A good load makes a new tile whose page shows the saved 20 dB choice, with no marks and a
    // green lamp.
    ASSERT_TRUE(model->LoadFromStream(&good));
    EXPECT_NE(model->Modules[2].get(), tile);
    EXPECT_EQ(Shown(P()), (std::vector<std::string>{"346,0", "6900", "3,000E-8", "38153,00", "36,0",
                                                    "64 QAM / 20 dB", "lamp 1", "status 48", "serial 00123458"}));
    EXPECT_TRUE(Marked(P()).empty());
    EXPECT_EQ(Tile()->ledFE1Status->State(), 1);
    // Loading the configuration writes nothing to the module.
    EXPECT_TRUE(ModuleBlocks().empty());
}

} // namespace
