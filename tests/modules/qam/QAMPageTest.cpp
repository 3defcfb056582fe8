// The output modulator's pages against the emulator's register model, with the base unit's own tile and
// its table generator: reading (frequency in 250 kHz steps, the choices, the modulator's lamps, the net
// data rate, answers of another length, refused registers, a silent device) and what reaches the cable
// delivery entry of the NIT editor; writing (the frequency back in 250 kHz steps, 0xFF for a choice not
// made); the dual module's second channel (channel bits, the offset, its own lamp, channel 1's frequency
// plus the offset); "TS laden" from the ASI loop; the page block into a fresh page, damaged blocks refused
// with the page unchanged, and a refused configuration load that leaves the NIT entries alone.
#include "QAM_PropFrame.h"
#include "ReceiverFixture.h"

#include "EmulatorStreamer.h"
#include "InModBaseFrame.h"
#include "InputFixture.h"
#include "OperatorInput.h"
#include "QZ_Frame.h"
#include "QZ_PropFrame.h"
#include "QtCoreHooks.h"
#include "SampleGetter.h"
#include "Stream.h"
#include "TableEditFrame.h"
#include "VAV_Controls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

using receiverfx::Bytes;

namespace {

std::vector<std::string> Marked(TCommonModPropFrame* page)
{
    std::vector<std::string> names;
    for (QWidget* w : page->BFPageControl->findChildren<QWidget*>())
        if (auto* p = dynamic_cast<INMSParamControl*>(w); p && p->Get_IsChanged())
            names.push_back(w->objectName().toStdString());
    return names;
}

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// What the page shows.
std::vector<std::string> Shown(TQAMPropFrame* p)
{
    std::vector<std::string> r;
    // Channel 2's frequency edit is hidden (see TheDualModulesSecondChannel), so its first line is
    // the offset in MHz; channel 1 shows its own frequency.
    r.push_back(p->Channel == 2 ? "offset " + Text(p->seFreqOffset) : "freq " + Text(p->neOutFreq));
    r.push_back("symb " + Text(p->neOutSymbRate) + " att " + Text(p->seOutAtt) + " net " + Text(p->neNettoDR));
    std::string choices = "choices";
    // Each group's item index, -1 when no item is chosen (the SetItemIndex(-1) and "past their
    // items" cases rely on it).
    for (TRadioGroup* g : {static_cast<TRadioGroup*>(p->rgOutOFF), static_cast<TRadioGroup*>(p->rgQAMMode),
                           static_cast<TRadioGroup*>(p->rgSpectrum), static_cast<TRadioGroup*>(p->rgStuffing)})
        choices += " " + std::to_string(g->ItemIndex());
    r.push_back(choices);
    std::string lamps = "lamps";
    // In the expectations 1 is a fine lamp, 6 a red one and -1 an unknown one, as the case names
    // describe.
    for (TNMSAlarmLED* l : {p->ledPLL, p->ledOutLevel, p->ledQAM, p->ledOverflow, p->ledIICTS, p->ledUnderrun})
        lamps += " " + std::to_string(l->State());
    r.push_back(lamps);
    r.push_back("mod " + p->labModVer->text().toStdString() + " serial " + p->labSerNr->text().toStdString() +
                " status " + std::to_string(p->ModuleStatus) + " loop " + std::to_string(p->cbASILoop->isChecked()));
    return r;
}

// The register code, the data and the request's status byte of a module block entry to the output slot.
std::string Entry(uint16_t code, const std::string& dataHex)
{
    // Worked example: Entry(0x400, "07 68") gives "02 03 01 02 72 04 00 07 68 00". The fourth byte
    // is the data's byte count, then come the register code's high and low bytes, the data and the
    // trailing status byte.
    const std::string data = Bytes(dataHex);
    char head[32];
    std::snprintf(head, sizeof head, "02 03 01 %02X 72 %02X %02X ", static_cast<unsigned>(data.size()), code >> 8,
                  code & 0xFF);
    return head + dataHex + " 00";
}

// Fixture with one emulated output module. Tests that need another type or status byte set output
// or outputStatus before Connect, because BeforeConnect installs the module from them.
struct QAMPage : receiverfx::Fixture {
    // Serves the fixture stream while the emulator lives (TearDown stops the emulator first).
    EmulatorStreamer streamer;
    std::string output = "QAM";
    // 0x30 is the status Shown reports as 48; 0x31 turns ledIICTS red.
    uint8_t outputStatus = 0x30;
    void BeforeConnect() override
    {
        TEmulatedModule m = Module(output, 1);
        m.Status = outputStatus;
        // Every later SetRegister, FailRegister and SetAnswerLength in this file addresses this
        // same (3, 1) pair.
        modules.SetModule(3, 1, m);
        RegisterQZFrame(views);
    }
    void TearDown() override
    {
        receiverfx::Fixture::TearDown();
        // The TS test sets this static bind address to 127.0.0.1. It is restored after the base
        // teardown, so later tests in the process start from the default.
        TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
    }
    void Connect(const std::string& type)
    {
        // Stored before Start, since BeforeConnect reads output while the device connects.
        output = type;
        Start({"", "", "", "", "", ""});
    }
    // The output module's page and tile both sit at module index 10; channel picks one of the dual
    // module's two pages.
    TQAMPropFrame* P(int channel = 1) { return Page<TQAMPropFrame>(10, channel); }
    TInputModFrame* Tile() { return dynamic_cast<TInputModFrame*>(model->Modules[10].get()); }
    TQZPropFrame* Base() { return dynamic_cast<TQZFrame*>(model->MainFrame.get())->PropFrame(); }
    TTableEditFrame* Generator() { return Base()->TableEdit(); }
    // The cable delivery entry of an output channel: modulation code, MHz, Msymbol/s; "none" without one.
    std::string Delivery(int channel)
    {
        // Only the first entry owned by the channel counts. Example: 64-QAM at 474 MHz and 6900
        // kS/s formats as "3 474,000 6,900".
        for (const auto& e : Generator()->CableDescriptors)
            if (e->OwnerIndex == channel) {
                char t[64];
                std::snprintf(t, sizeof t, "%d %.3f %.3f", e->Modulation, e->Frequency.ToDouble(),
                              e->SymbolRate.ToDouble());
                std::string r = t;
                std::replace(r.begin(), r.end(), '.', ','); // as the page shows numbers
                return r;
            }
        return "none";
    }
    // An entry no page would make: a call since then overwrites it.
    void Sentinel(int channel) { Base()->SetCableDeliveryData(channel, 9, 1.0, 1.0); }
    // Drops faults and register overrides and reinstalls the module with the given status byte.
    // The next read therefore sees a fresh module's values plus whatever a case sets afterwards.
    void FreshModule(uint8_t status = 0x30)
    {
        emu.ClearFaults();
        modules.ClearFaults();
        modules.ClearRegisters();
        TEmulatedModule m = Module(output, 1);
        m.Status = status;
        modules.SetModule(3, 1, m);
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        // Selecting first makes keyClicks replace the text instead of appending. Typing fires the
        // same edit signals as an operator, which is what hands values to the NIT entry.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Choose(TRadioGroup* group, int i) { group->Buttons()->button(i)->click(); }
};

TEST_F(QAMPage, ReadingAndTheCableDeliveryEntry)
{
    Connect("QAM");
    TQAMPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    // Net rate 38153 belongs to 6900 kS/s at 64-QAM (QAM index 2). The other cases scale it by
    // symbol rate and bits per symbol, e.g. 38153 × 4/6 ≈ 25435 for 16-QAM.
    const std::vector<std::string> fresh{"freq 474,0", "symb 6900 att 0 net 38153", "choices 1 2 1 1",
                                         "lamps 1 1 1 -1 1 1", "mod 0102000a serial 00123456 status 48 loop 0"};
    EXPECT_EQ(Shown(p), fresh);
    EXPECT_TRUE(Marked(p).empty());
    // The tile's front-end lamp mirrors the page's ledIICTS; every read case checks this again.
    EXPECT_EQ(Tile()->ledFE1Status->State(), 1);
    // The module's read at connecting reached the NIT editor: 474 MHz, 64-QAM, 6.9 Msymbol/s.
    EXPECT_EQ(Delivery(1), "3 474,000 6,900");
    // The generator's table shows the same frequency in its third column, formatted with three
    // decimals.
    EXPECT_EQ(Generator()->vtCableDescr->model()->index(0, 2).data().toString().toStdString(), "474,000");
    // A single-channel module hands nothing over for channel 2.
    EXPECT_EQ(Delivery(2), "none");

    struct Case {
        const char* Name;
        uint8_t Status;
        std::function<void()> Setup;
        const char* Message; // "" when the read succeeds
        std::vector<std::string> Shown;
        const char* Delivery; // owner 1's entry afterwards ("9 1,000 1,000": no call)
    };
    const auto reg = [&](int r, const char* hex) {
        // Captures r and hex by value so the closure stays valid after reg returns; modules is
        // reached through the captured fixture.
        return [&, r, hex] { modules.SetRegister(3, 1, 1, r, Bytes(hex)); };
    };
    const std::string mod = "mod 0102000a serial 00123456 status 48 loop 0";
    // The operator's values before each read: 500 MHz, QAM 16, RF off, stuffing off.
    const std::vector<std::string> edited{"freq 500,0", "symb 6900 att 0 net 25435", "choices 0 0 1 0",
                                          "lamps 1 1 1 -1 1 1", mod};
    // QAM index i appears in the delivery entry as code i + 1 (index 4 → 5, index 0 → 1). The
    // net-rate figures here are 38153 × 8/6 ≈ 50871 for 256-QAM, and an empty net rate when the
    // order is unknown.
    const std::vector<Case> cases{
        {"a fresh module", 0x30, {}, "", fresh, "3 474,000 6,900"},
        {"QAM 256 at 6900", 0x30, reg(0x411, "04"), "",
         {"freq 474,0", "symb 6900 att 0 net 50871", "choices 1 4 1 1", "lamps 1 1 1 -1 1 1", mod},
         "5 474,000 6,900"},
        {"QAM 16 at 1000",
         0x30,
         [&] {
             // 03 E8 is 1000 kS/s, so the net rate is 25435 × 1000/6900 ≈ 3686.
             reg(0x411, "00")();
             reg(0x410, "03 E8")();
         },
         "",
         {"freq 474,0", "symb 1000 att 0 net 3686", "choices 1 0 1 1", "lamps 1 1 1 -1 1 1", mod},
         "1 474,000 1,000"},
        {"858 MHz, 10 dB", 0x30,
         [&] {
             // 0x0D68 = 3432 steps of 250 kHz = 858 MHz; 0x0A is 10 dB attenuation.
             reg(0x400, "0D 68")();
             reg(0x401, "0A")();
         },
         "", {"freq 858,0", "symb 6900 att 10 net 38153", "choices 1 2 1 1", "lamps 1 1 1 -1 1 1", mod},
         "3 858,000 6,900"},
        {"status bits 1B", 0x30, reg(0x420, "1B"), "",
         {"freq 474,0", "symb 6900 att 0 net 38153", "choices 1 2 1 1", "lamps 1 1 -1 6 1 1", mod}, "3 474,000 6,900"},
        {"status bits 20: all but the underrun red, overflow unknown", 0x30, reg(0x420, "20"), "",
         {"freq 474,0", "symb 6900 att 0 net 38153", "choices 1 2 1 1", "lamps 6 6 6 -1 1 6", mod}, "3 474,000 6,900"},
        {"QAM answer 5 names no order: no net rate, no call", 0x30, reg(0x411, "05"), "",
         {"freq 474,0", "symb 6900 att 0 net ", "choices 1 -1 1 1", "lamps 1 1 1 -1 1 1", mod}, "9 1,000 1,000"},
        {"RF, spectrum and stuffing bytes past their items", 0x30,
         [&] {
             // Each byte lies past its group's items, so those groups read -1. The QAM order stays
             // valid, so the delivery call still goes out.
             reg(0x402, "02")();
             reg(0x412, "FF")();
             reg(0x413, "02")();
         },
         "", {"freq 474,0", "symb 6900 att 0 net 38153", "choices -1 2 -1 -1", "lamps 1 1 1 -1 1 1", mod},
         "3 474,000 6,900"},
        {"status 0x31: the transport stream lamp red", 0x31, {}, "",
         {"freq 474,0", "symb 6900 att 0 net 38153", "choices 1 2 1 1", "lamps 1 1 1 -1 6 1",
          "mod 0102000a serial 00123456 status 49 loop 0"},
         "3 474,000 6,900"},
        {"answers of another length leave only their controls", 0x30,
         [&] {
             // Registers with a wrong answer length keep their controls: frequency 500, QAM 16 and
             // stuffing off from the edits, and a blank module version from 0x430. RF (0x402)
             // answers normally and reads 1, and the delivery call goes out with the kept values.
             modules.SetAnswerLength(3, 1, 1, 0x400, 3);
             modules.SetAnswerLength(3, 1, 1, 0x411, 0);
             modules.SetAnswerLength(3, 1, 1, 0x413, 2);
             modules.SetAnswerLength(3, 1, 1, 0x420, 2);
             modules.SetAnswerLength(3, 1, 1, 0x430, 5);
         },
         "",
         {"freq 500,0", "symb 6900 att 0 net 25435", "choices 1 0 1 0", "lamps 1 1 1 -1 1 1",
          "mod  serial 00123456 status 48 loop 0"},
         "1 500,000 6,900"},
        {"a refused register", 0x30, [&] { modules.FailRegister(3, 1, 0x411); },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!", edited, "9 1,000 1,000"},
        {"a silent device", 0x30, [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!", edited,
         "9 1,000 1,000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first read and the edits give every case the same starting point, with values that
        // differ from the module's so a failed read visibly keeps them.
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        p->neOutFreq->SetValue(1000);
        Choose(p->rgQAMMode, 0);
        Choose(p->rgOutOFF, 0);
        Choose(p->rgStuffing, 0);
        ASSERT_EQ(Shown(p), edited);
        // The edits already reached the entry without any read or write: QAM 16 is code 1, at 500
        // MHz.
        ASSERT_EQ(Delivery(1), "1 500,000 6,900");
        // Set after the edits, so only the read under test can overwrite it.
        Sentinel(1);
        FreshModule(c.Status);
        status.clear();
        messages.clear();
        if (c.Setup) c.Setup();
        const bool read = p->BFbtnLoadClick();
        // Cleared at once so a silent-device fault cannot block the next case's reads.
        emu.ClearFaults();
        EXPECT_EQ(read, !*c.Message);
        // A failure posts exactly one status line, prefixed with the page caption; a success posts
        // none.
        EXPECT_EQ(status, *c.Message ? std::vector<std::string>{caption + ": " + c.Message} : std::vector<std::string>());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Shown(p), c.Shown);
        EXPECT_EQ(Delivery(1), c.Delivery);
        EXPECT_EQ(Tile()->ledFE1Status->State(), p->ledIICTS->State());
        // A successful read clears every mark; a failed one leaves the four edited controls
        // marked.
        if (read) EXPECT_TRUE(Marked(p).empty());
        else EXPECT_EQ(Marked(p), (std::vector<std::string>{"neOutFreq", "rgOutOFF", "rgQAMMode", "rgStuffing"}));
    }
    // A read's request order: the module-wide registers first, then 0x400..0x420, then 0x010 last.
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnLoadClick());
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x430, 0x004, 0x400, 0x401, 0x402, 0x410, 0x411,
                                                  0x412, 0x413, 0x420, 0x010}));
    // The operator's edits reach the entry at once.
    Type(p->neOutSymbRate, "6875");
    EXPECT_EQ(Delivery(1), "3 474,000 6,875");
    // Index 3 is code 4. The net rate 44350 ≈ 38153 × 6875/6900 × 7/6.
    Choose(p->rgQAMMode, 3);
    EXPECT_EQ(Delivery(1), "4 474,000 6,875");
    EXPECT_EQ(Text(p->neNettoDR), "44350");
}

TEST_F(QAMPage, Writing)
{
    Connect("QAM");
    TQAMPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    status.clear();
    // With nothing changed, a save fails without sending a request or posting a status.
    EXPECT_FALSE(p->BFbtnSaveClick());
    EXPECT_EQ(emu.RequestCount(), 0u);
    EXPECT_TRUE(status.empty());

    struct Case {
        const char* Name;
        std::function<void()> Operator;
        std::vector<std::string> Entries;
    };
    // 07 68 is 1896 = 474 × 4 steps of 250 kHz; 1A F4 is 6900 kS/s; 02 is QAM index 2.
    const std::vector<std::string> all{Entry(0x400, "07 68"), Entry(0x401, "00"), Entry(0x402, "01"),
                                       Entry(0x410, "1A F4"), Entry(0x411, "02"), Entry(0x412, "01"),
                                       Entry(0x413, "01")};
    // The cases build on one another. Without cbSaveAll only the controls changed since the last
    // save are written: 474,5 MHz is 1898 = 0x076A steps.
    const std::vector<Case> cases{
        {"474,5 MHz is 1898 steps", [&] { Type(p->neOutFreq, "474,5"); }, {Entry(0x400, "07 6A")}},
        {"474,0 MHz again is 07 68", [&] { Type(p->neOutFreq, "474,0"); }, {Entry(0x400, "07 68")}},
        {"QAM 256", [&] { Choose(p->rgQAMMode, 4); }, {Entry(0x411, "04")}},
        {"7 dB, 1000 kS/s",
         [&] {
             // Two edits give two entries, in register order.
             Type(p->seOutAtt, "7");
             Type(p->neOutSymbRate, "1000");
         },
         {Entry(0x401, "07"), Entry(0x410, "03 E8")}},
        {"RF off, spectrum inverted, stuffing off",
         [&] {
             Choose(p->rgOutOFF, 0);
             Choose(p->rgSpectrum, 0);
             Choose(p->rgStuffing, 0);
         },
         {Entry(0x402, "00"), Entry(0x412, "00"), Entry(0x413, "00")}},
        {"all: the module's values read and written back identically",
         [&] {
             // A fresh read restores the module's values. cbSaveAll then writes every register,
             // even unchanged ones.
             FreshModule();
             ASSERT_TRUE(p->BFbtnLoadClick());
             p->cbSaveAll->setChecked(true);
         },
         all},
        {"all without choices: 0xFF for each",
         [&] {
             // cbSaveAll is still checked from the previous case, so all seven entries go out
             // again, with FF for each group left without a choice.
             for (TRadioGroup* g : {static_cast<TRadioGroup*>(p->rgOutOFF), static_cast<TRadioGroup*>(p->rgQAMMode),
                                    static_cast<TRadioGroup*>(p->rgSpectrum), static_cast<TRadioGroup*>(p->rgStuffing)})
                 g->SetItemIndex(-1);
         },
         {Entry(0x400, "07 68"), Entry(0x401, "00"), Entry(0x402, "FF"), Entry(0x410, "1A F4"), Entry(0x411, "FF"),
          Entry(0x412, "FF"), Entry(0x413, "FF")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Operator();
        emu.ClearRequests();
        // Each save sends one module block and clears the marks it wrote.
        ASSERT_TRUE(p->BFbtnSaveClick());
        EXPECT_EQ(ModuleBlocks().size(), 1u);
        EXPECT_EQ(LastEntries(), c.Entries);
        EXPECT_TRUE(Marked(p).empty());
    }
    // A refused write keeps the marks.
    p->cbSaveAll->setChecked(false);
    Choose(p->rgQAMMode, 1);
    // The QAM register is refused, so the save fails and rgQAMMode keeps its mark.
    modules.FailRegister(3, 1, 0x411);
    status.clear();
    EXPECT_FALSE(p->BFbtnSaveClick());
    EXPECT_EQ(status, std::vector<std::string>{caption + ": Ein oder mehrere Befehle wurden NICHT verarbeitet!"});
    EXPECT_EQ(Marked(p), std::vector<std::string>{"rgQAMMode"});
}

// The chosen modulation chosen again hands the page's delivery data to the base-unit page anew, with
// no changed mark.
TEST_F(QAMPage, ModulationChosenAgainHandsTheDeliveryOnAgain)
{
    Connect("QAM");
    TQAMPropFrame* p = P();
    ASSERT_TRUE(p);
    ASSERT_EQ(Delivery(1), "3 474,000 6,900");
    ASSERT_EQ(p->rgQAMMode->ItemIndex(), 2);
    // The sentinel proves that the entry checked after the press was handed over anew.
    Sentinel(1);
    // Presses the already checked button through its accessible action; Pick returns an empty
    // string when the press went through.
    ASSERT_EQ(qztest::Pick(p->rgQAMMode->Buttons()->button(2), qztest::TPick::AccessiblePress), "");
    EXPECT_EQ(Delivery(1), "3 474,000 6,900");
    // The value did not change, so no mark appears.
    EXPECT_TRUE(Marked(p).empty());
}

TEST_F(QAMPage, TheDualModulesSecondChannel)
{
    outputStatus = 0x31;
    Connect("QAM-2");
    TQAMPropFrame* first = P(1);
    TQAMPropFrame* second = P(2);
    ASSERT_TRUE(first && second);
    // Per widget: "+" or "-" for visible within the page, then "e" or "d" for enabled, followed by
    // which edit is active.
    const auto edits = [](TQAMPropFrame* p) {
        std::string r;
        for (QWidget* w : {static_cast<QWidget*>(p->labFreq), static_cast<QWidget*>(p->neOutFreq),
                           static_cast<QWidget*>(p->labFreqOffset), static_cast<QWidget*>(p->seFreqOffset)})
            r += std::string(w->isVisibleTo(p) ? "+" : "-") + (w->isEnabled() ? "e" : "d");
        return r + (p->neOutFreq->Get_Active() ? " freq active" : "") +
               (p->seFreqOffset->Get_Active() ? " offset active" : "");
    };
    // Channel 1 edits its frequency and hides the offset; channel 2 does the opposite.
    EXPECT_EQ(edits(first), "+e+e-d-d freq active");
    EXPECT_EQ(edits(second), "-d-d+e+e offset active");
    // Status 0x31: channel 1's bit set, channel 2 fine.
    EXPECT_EQ(Shown(first)[3], "lamps 1 1 1 -1 6 1");
    EXPECT_EQ(Shown(second), (std::vector<std::string>{"offset 6", "symb 6900 att 0 net 38153", "choices 1 2 1 1",
                                                       "lamps 1 1 1 -1 1 1",
                                                       "mod 0102000a serial 00123456 status 49 loop 0"}));
    // The tile has one front-end lamp per channel: channel 1 red from status 0x31, channel 2 fine.
    EXPECT_EQ(Tile()->ledFE1Status->State(), 6);
    EXPECT_EQ(Tile()->ledFE2Status->State(), 1);
    // Channel 2 lies 6 MHz above channel 1 in the NIT editor.
    EXPECT_EQ(Delivery(1), "3 474,000 6,900");
    // 474 + 6 MHz offset.
    EXPECT_EQ(Delivery(2), "3 480,000 6,900");

    emu.ClearRequests();
    ASSERT_TRUE(second->BFbtnLoadClick());
    // Channel 2 reads the same registers as channel 1, each with 0x4000 added.
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x4000, 0x4001, 0x4430, 0x4004, 0x4400, 0x4401, 0x4402, 0x4410,
                                                  0x4411, 0x4412, 0x4413, 0x4420, 0x4010}));
    // The offset is read, written and shown as the same number of MHz.
    struct Case {
        const char* Register; // "" keeps the module's
        const char* Typed;    // "" types nothing
        const char* Shown;
        const char* Written;
    };
    // Only registers 4..8 are taken as an offset. 03 and 09 keep the 8 shown before, and the save
    // writes 8 back.
    const std::vector<Case> cases{
        {"00 04", "", "offset 4", "00 04"}, {"00 08", "", "offset 8", "00 08"},
        // Registers outside 4..8 name no offset: the one shown stays.
        {"00 03", "", "offset 8", "00 08"}, {"00 09", "", "offset 8", "00 08"},
        {"00 05", "7", "offset 7", "00 07"},
    };
    // With cbSaveAll each save writes every register: first the offset at 0x4400, last the
    // stuffing at 0x4413.
    second->cbSaveAll->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Register);
        FreshModule(0x31);
        // Third argument 2: the register is set on channel 2.
        modules.SetRegister(3, 1, 2, 0x400, Bytes(c.Register));
        ASSERT_TRUE(second->BFbtnLoadClick());
        if (*c.Typed) Type(second->seFreqOffset, c.Typed);
        EXPECT_EQ(Shown(second)[0], c.Shown);
        emu.ClearRequests();
        ASSERT_TRUE(second->BFbtnSaveClick());
        ASSERT_FALSE(LastEntries().empty());
        EXPECT_EQ(LastEntries().front(), Entry(0x4400, c.Written));
        EXPECT_EQ(LastEntries().back(), Entry(0x4413, "01"));
    }
    // The last case typed 7, so 474 + 7.
    EXPECT_EQ(Delivery(2), "3 481,000 6,900");
    // Channel 1's frequency carries channel 2's along; without it channel 2 hands nothing over.
    Type(first->neOutFreq, "500");
    EXPECT_EQ(Delivery(1), "3 500,000 6,900");
    // 500 + 7; after the offset becomes 4, 500 + 4 = 504.
    EXPECT_EQ(Delivery(2), "3 507,000 6,900");
    Type(second->seFreqOffset, "4");
    EXPECT_EQ(Delivery(2), "3 504,000 6,900");
    Sentinel(1);
    Sentinel(2);
    // Channel 1's frequency 0 stops both handovers, so the symbol rate edit on channel 2 leaves
    // its sentinel too.
    first->neOutFreq->SetValue(0);
    second->neOutSymbRate->SetValue(5000);
    EXPECT_EQ(Delivery(1), "9 1,000 1,000");
    EXPECT_EQ(Delivery(2), "9 1,000 1,000");
    // The net rate is still recomputed: 38153 × 5000/6900 ≈ 27647.
    EXPECT_EQ(Text(second->neNettoDR), "27647");
}

TEST_F(QAMPage, TSLadenFromTheASILoopAndTheServicesWithoutCheckBoxes)
{
    TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
    const std::string fixture = inputfx::BuildFixtureTS(60);
    Connect("QAM");
    // Installs RunOnQtGuiThreadAndWait as the core's hook for running work on the GUI thread and
    // waiting for it.
    CoreHooks::Hooks().RunOnGuiThreadAndWait = RunOnQtGuiThreadAndWait;
    // The streamer serves the source whose address DecodeTestOutput derives from the current
    // matrix.
    AttachStreamer(emu, streamer, [this] { return TQZRemux::DecodeTestOutput(modules.Matrix()); });
    streamer.SetRate(20e6);
    // Two distinct sources, one at address 6 and one at address 17, so the tests can tell which
    // one was captured.
    ASSERT_TRUE(streamer.SetSourceData(6, fixture));
    ASSERT_TRUE(streamer.SetSourceData(17, inputfx::BuildFixtureTS(30)));
    TQAMPropFrame* p = P();
    ASSERT_TRUE(p);
    p->SampleFolder = dir + "/Streams";
    p->ssTSSize->setValue(1);
    // The multiplexer output through the ASI loop of slot 6.
    modules.SetMatrix({0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x84, 0x00});
    // The model gets the same matrix, so IsASILoop and the page see the routing the streamer uses.
    model->SetMatrix(modules.Matrix());
    ASSERT_TRUE(model->IsASILoop());
    // The click returns only after the capture, so its results are checked right away.
    p->btnGetSample->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(TQZRemux::DecodeTestOutput(modules.Matrix()), 6);
    EXPECT_EQ(p->TargetAddress, 6);
    EXPECT_TRUE(p->cbASILoop->isChecked());
    EXPECT_EQ(p->TSStatus, 1);
    EXPECT_EQ(Tile()->ledTS1Status->State(), 1);
    ASSERT_GT(p->Sample.DataRate, 0);
    // The input rate is in kbit/s, the sample's bit rate / 1000, close to 20000 for the 20e6
    // stream rate.
    EXPECT_NEAR(p->neInputDR->Value(), p->Sample.DataRate / 1000.0, 0.5);
    EXPECT_NEAR(p->neInputDR->Value(), 20000, 200);

    // The output's services are listed without check boxes; a tick is refused.
    TServiceTreeModel* tree = p->ServiceModel();
    ASSERT_GE(tree->rowCount(), 3);
    // No row may be checkable, report a check state or accept one.
    for (int row = 0; row < tree->rowCount(); ++row) {
        const QModelIndex i = tree->index(row, 0);
        EXPECT_FALSE(tree->flags(i) & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(tree->data(i, Qt::CheckStateRole).isValid());
        EXPECT_FALSE(tree->setData(i, Qt::Checked, Qt::CheckStateRole));
    }
    EXPECT_TRUE(model->Remapper->GetRoutedList(0, 1, true).empty());

    // Without the loop the multiplexer output (17); the target stays as the last capture set it.
    modules.SetMatrix({0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00});
    model->SetMatrix(modules.Matrix());
    // Calls the handler directly; it takes the same path as the button.
    p->btnGetSampleClick();
    EXPECT_EQ(TQZRemux::DecodeTestOutput(modules.Matrix()), 17);
    EXPECT_EQ(p->TargetAddress, 17);
    EXPECT_FALSE(p->cbASILoop->isChecked());
    EXPECT_EQ(p->TSStatus, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(QAMPage, TheBlockLoadsIntoAFreshPageAndDamagedOnesAreRefused)
{
    // Status 0x32 turns channel 2's transport stream lamp red and leaves channel 1's fine.
    outputStatus = 0x32;
    Connect("QAM-2");
    for (int channel : {1, 2}) {
        SCOPED_TRACE(channel);
        TQAMPropFrame* live = P(channel);
        ASSERT_TRUE(live);
        // Non-default lamps and QAM 256, so the saved block carries values a fresh page would not
        // show.
        modules.SetRegister(3, 1, channel, 0x420, Bytes("1B"));
        modules.SetRegister(3, 1, channel, 0x411, Bytes("04"));
        ASSERT_TRUE(live->BFbtnLoadClick());
        TMemoryStream out;
        ASSERT_TRUE(live->SaveToStream(&out));
        const std::string bytes = out.Data();
        auto makeFresh = [channel] {
            // A page without parent or device connection for this channel, so loading can only
            // come from the stream.
            return std::make_unique<TQAMPropFrame>(nullptr, "QAM-2", mkOutput, 0, channel, false, false);
        };
        emu.ClearRequests();
        auto fresh = makeFresh();
        int lamp = 0;
        // Loading reports the loaded ledIICTS state with the page's channel.
        fresh->OnFrontendStatus = [&](int state, int ch) {
            lamp = state;
            EXPECT_EQ(ch, channel);
        };
        TMemoryStream in(bytes);
        ASSERT_TRUE(fresh->LoadFromStream(&in));
        // The whole block is consumed.
        EXPECT_EQ(in.Remaining(), 0);
        EXPECT_EQ(Shown(fresh.get()), Shown(live));
        EXPECT_EQ(Shown(fresh.get())[3], channel == 1 ? "lamps 1 1 -1 6 1 1" : "lamps 1 1 -1 6 6 1");
        EXPECT_EQ(lamp, channel == 1 ? 1 : 6);
        EXPECT_TRUE(Marked(fresh.get()).empty());
        // Loading sends nothing to the device.
        EXPECT_EQ(emu.RequestCount(), 0u);
        // Saving the loaded page gives back the same bytes.
        ExpectSavedAs(fresh.get(), bytes);

        // The block is the inherited part followed by the page's own fields; only the own fields
        // are damaged.
        const std::string prefix = InheritedPart(live);
        TMemoryStream ownStream(bytes.substr(prefix.size()));
        QAMPageCore::TBlock own;
        ASSERT_TRUE(QAMPageCore::ReadBlock(&ownStream, channel, own));
        using B = QAMPageCore::TBlock;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Each damage puts one field outside what the page accepts. DamagedBlocks writes the
        // prefix plus each damaged own block.
        std::vector<std::pair<const char*, std::function<void(B&)>>> damages{
            {"frequency NaN", [&](B& b) { b.Freq = nan; }},
            {"negative frequency", [](B& b) { b.Freq = -1; }},
            {"attenuation past a byte", [](B& b) { b.OutAtt = 256; }},
            {"RF past the items", [](B& b) { b.OutOFF = 2; }},
            {"symbol rate past two bytes", [](B& b) { b.SymbRate = 65536; }},
            {"negative symbol rate", [](B& b) { b.SymbRate = -1; }},
            {"QAM order past the items", [](B& b) { b.QAMMode = 5; }},
            {"spectrum below no choice", [](B& b) { b.Spectrum = -2; }},
            {"stuffing past the items", [](B& b) { b.Stuffing = 2; }},
            {"PLL lamp 8", [](B& b) { b.PLL = 8; }},
            {"level lamp -2", [](B& b) { b.OutLevel = -2; }},
            {"QAM lamp 8", [](B& b) { b.QAM = 8; }},
            {"overflow lamp 8", [](B& b) { b.Overflow = 8; }},
            {"underrun lamp 8", [](B& b) { b.Underrun = 8; }},
            {"status past a byte", [](B& b) { b.ModuleStatus = 256; }},
        };
        // The Freq field's limit depends on the channel, so each channel gets its own out-of-range
        // case.
        if (channel == 1) damages.push_back({"frequency past two bytes of 250 kHz steps", [](B& b) { b.Freq = 32768; }});
        else damages.push_back({"offset past 4", [](B& b) { b.Freq = 5; }});
        const std::vector<std::string> bad = receiverfx::DamagedBlocks<B>(prefix, own, QAMPageCore::WriteBlock, damages);
        auto other = makeFresh();
        // A pending mark that every refused load must leave in place, along with the shown values;
        // the lamp callback must never fire.
        other->rgQAMMode->SetItemIndex(1);
        const std::vector<std::string> before = Shown(other.get());
        int fired = 0;
        other->OnFrontendStatus = [&](int, int) { ++fired; };
        receiverfx::ExpectRefused(other.get(), bad);
        EXPECT_EQ(Shown(other.get()), before);
        EXPECT_EQ(Marked(other.get()), std::vector<std::string>{"rgQAMMode"});
        EXPECT_EQ(fired, 0);
        // A null stream is refused too.
        EXPECT_FALSE(other->LoadFromStream(nullptr));
    }
}

TEST_F(QAMPage, AConfigurationLoadLeavesTheNITEntriesToTheLoadedBaseUnit)
{
    Connect("QAM-2");
    ASSERT_EQ(Delivery(1), "3 474,000 6,900");
    TMemoryStream body;
    // The whole configuration, saved while the entries still read 474 and 480.
    ASSERT_TRUE(model->SaveToStream(&body));
    // The live entries now differ from the saved ones and from what the saved pages would hand over.
    Sentinel(1);
    Sentinel(2);
    TQZPropFrame* base = Base();
    // One extra byte after a valid configuration makes the whole load fail.
    TMemoryStream refused(body.Data() + std::string(1, '\0'));
    EXPECT_FALSE(model->LoadFromStream(&refused));
    // The base-unit page object is not replaced, and the sentinels survive, so a refused load
    // hands nothing to the NIT editor.
    EXPECT_EQ(Base(), base);
    EXPECT_EQ(Delivery(1), "9 1,000 1,000");
    EXPECT_EQ(Delivery(2), "9 1,000 1,000");

    TMemoryStream good(body.Data());
    ASSERT_TRUE(model->LoadFromStream(&good));
    // A good load makes a new base-unit page; its entries come from the loaded pages: 474, and 474
    // + 6.
    EXPECT_NE(Base(), base);
    EXPECT_EQ(Delivery(1), "3 474,000 6,900");
    EXPECT_EQ(Delivery(2), "3 480,000 6,900");
    EXPECT_EQ(Shown(P(2))[0], "offset 6");
    EXPECT_TRUE(Marked(P(1)).empty());
    // The loaded pages hand their changes to the new base unit.
    Type(P(1)->neOutFreq, "300");
    EXPECT_EQ(Delivery(1), "3 300,000 6,900");
    EXPECT_EQ(Delivery(2), "3 306,000 6,900");
}

} // namespace
