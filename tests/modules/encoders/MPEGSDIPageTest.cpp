// The MPEG-AV (SDI) encoder page against the emulator's model: the tile and its page (no version gates,
// the "Frontend SDI" sheet and its buttons), reading all 23 registers (source and gain codes, clock and
// input lamps, the video standard never taken), the sampling list forced by a digital source, writing
// (never the video standard, sources without a choice left out, gains as 0 dB), the service type of the
// own SDT, and the page block into a fresh page.
#include "EncoderFixture.h"
#include "MPEGSDI_PropFrame.h"

#include "Stream.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

using namespace encoderfx;
using namespace EncoderPageCore;

namespace {

// The SDI sheet: lamps, divider, sources and gains (item texts, "-" for no choice).
std::vector<std::string> ShownSDI(TMPEGSDIPropFrame* p)
{
    // No choice in a list or gain group prints as "-", so an empty control differs from any item
    // text.
    auto text = [](QComboBox* c) { return c->currentIndex() < 0 ? std::string("-") : c->currentText().toStdString(); };
    auto gain = [](TRadioGroup* g) {
        return g->ItemIndex() < 0 ? std::string("-") : g->Items().value(g->ItemIndex()).toStdString();
    };
    std::string lamps = "lamps";
    // Lamp order: both clocks, then the video input, then the two audio inputs.
    for (TNMSAlarmLED* l : {p->ledClock270, p->ledClock135, p->ledVideo, p->ledAudioL, p->ledAudioR})
        lamps += " " + std::to_string(l->State());
    return {lamps, "divider " + text(p->cbDivider), "left " + text(p->cbLeftSource) + " " + gain(p->rgLeftGain),
            "right " + text(p->cbRightSource) + " " + gain(p->rgRightGain)};
}

const std::string kNames = "names NAVO Tidemark | MPEG-SDI Slot #2";

struct MPEGSDIPage : Fixture {
    // "MPEG-SD" starts this slot's tile as the SDI variant of the encoder page.
    void SetUp() override { StartWith("MPEG-SD"); }
    TMPEGSDIPropFrame* P() { return Page<TMPEGSDIPropFrame>(Slot - 1); }
};

TEST_F(MPEGSDIPage, TheTileMakesThePage)
{
    TMPEGSDIPropFrame* p = P();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->CaptionText().toStdString(), "MPEG-AV (SDI) - Modul (Steckplatz #2)");
    // Read at once: every register, the video standard left without a choice.
    EXPECT_EQ(Shown(p), (std::vector<std::string>{"settings -1 2 0 3 3 1 3 0 2 0 0 3", "lamp 1", "status 48",
                                                  "serial 00123457", kNames}));
    // Defaults after the first read: every lamp 1, divider item "1 - 13,5 MBit/s", both sources
    // "Digital Gruppe 0" at 0 dB.
    EXPECT_EQ(ShownSDI(p), (std::vector<std::string>{"lamps 1 1 1 1 1", "divider 1 - 13,5 MBit/s",
                                                     "left Digital Gruppe 0 0", "right Digital Gruppe 0 0"}));
    EXPECT_TRUE(Marked(p).empty());
    // Bitrate, rates, video standard, divider and sampling are all disabled, while the multiplex
    // and emphasis are enabled.
    for (QWidget* w : {static_cast<QWidget*>(p->rgBitrateMode), static_cast<QWidget*>(p->cbCBRRate),
                       static_cast<QWidget*>(p->cbVBRRate), static_cast<QWidget*>(p->rgVideoStd),
                       static_cast<QWidget*>(p->cbDivider), static_cast<QWidget*>(p->cbSampling)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(p->rgMultiplex->isEnabled());
    EXPECT_TRUE(p->cbEmphasis->isEnabled());
    EXPECT_EQ(p->rgVideoStd->Items().size(), 3);
    EXPECT_EQ(p->TableMask, 24);
    EXPECT_EQ(p->cbISOLang->count(), 586);
    // The buttons on both "Frontend" sheets only.
    QTabWidget* tabs = p->BFPageControl;
    EXPECT_EQ(tabs->indexOf(p->tsFrontendSDI), tabs->indexOf(p->tsFrontend) + 1);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(p->tsFrontendSDI)).toStdString(), "Frontend SDI");
    // Load, save and "save all" show only while one of the two Frontend sheets is current.
    for (QWidget* sheet : {p->tsTSAnalyse, p->tsFrontendSDI, p->tsServices, p->tsFrontend}) {
        tabs->setCurrentWidget(sheet);
        const bool fe = sheet == p->tsFrontend || sheet == p->tsFrontendSDI;
        EXPECT_EQ(p->BFbtnLoad->isVisibleTo(p), fe);
        EXPECT_EQ(p->BFbtnSave->isVisibleTo(p), fe);
        EXPECT_EQ(p->cbSaveAll->isVisibleTo(p), fe);
    }
    // Whatever versions the tile hands over.
    TMPEGSDIPropFrame page(nullptr, "MPEG-SD", "2.0000", "2.0000", mkInput, 0, 1, false, false);
    EXPECT_FALSE(page.rgBitrateMode->isEnabled());
    EXPECT_EQ(page.edServiceName->text().toStdString(), "MPEG-SDI Slot #1");
    EXPECT_EQ(ShownSDI(&page), (std::vector<std::string>{"lamps 6 6 6 6 6", "divider -", "left - -", "right - -"}));
}

TEST_F(MPEGSDIPage, Reading)
{
    TMPEGSDIPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    struct Case {
        const char* Name;
        std::function<void()> Setup;
        const char* Message;
        std::vector<std::string> SDI;
    };
    const std::vector<Case> cases{
        {"0x145 0x83 is Digital Gruppe 3, 0x146 0x84 is -12",
         [&] {
             SetRegister(0x145, "83");
             SetRegister(0x146, "84");
         },
         "", {"lamps 1 1 1 1 1", "divider 1 - 13,5 MBit/s", "left Digital Gruppe 3 -12", "right Digital Gruppe 0 0"}},
        {"0x8C and 0x41 name no source, 0x03 no gain",
         [&] {
             // Codes outside the lists leave the source with no choice; 0x148 value 03 leaves the
             // right gain with none, while the left gain keeps 0.
             SetRegister(0x145, "8C");
             SetRegister(0x147, "41");
             SetRegister(0x148, "03");
         },
         "", {"lamps 1 1 1 1 1", "divider 1 - 13,5 MBit/s", "left - 0", "right - -"}},
        {"1 kHz and analog, +18, divider 16",
         [&] {
             SetRegister(0x145, "40");
             SetRegister(0x147, "00");
             SetRegister(0x148, "08");
             SetRegister(0x144, "0F");
         },
         "", {"lamps 1 1 1 1 1", "divider 16 - 1,7 MBit/s", "left 1 kHz Test Signal 0", "right Analog 18"}},
        {"clock 0x01 and input 0x05",
         [&] {
             SetRegister(0x142, "01");
             SetRegister(0x143, "05");
         },
         "", {"lamps 1 6 1 6 1", "divider 1 - 13,5 MBit/s", "left Digital Gruppe 0 0", "right Digital Gruppe 0 0"}},
        {"answers of another length leave only their controls",
         [&] {
             // Clock 00 is read and sets both clock lamps to 6. The registers answering with the
             // wrong length keep what the page had: input 0x02 ("6 1 6"), left source Analog,
             // right gain -18.
             SetRegister(0x142, "00");
             modules.SetAnswerLength(1, Slot, 1, 0x143, 0);
             modules.SetAnswerLength(1, Slot, 1, 0x145, 2);
             modules.SetAnswerLength(1, Slot, 1, 0x148, 2);
         },
         "", {"lamps 6 6 6 1 6", "divider 1 - 13,5 MBit/s", "left Analog 0", "right Digital Gruppe 0 -18"}},
        {"a refused register", [&] { modules.FailRegister(1, Slot, 0x146); },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!",
         {"lamps 6 1 6 1 6", "divider 3 - 9 MBit/s", "left Analog -6", "right Analog -18"}},
        {"a silent device", [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!",
         {"lamps 6 1 6 1 6", "divider 3 - 9 MBit/s", "left Analog -6", "right Analog -18"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        // Another module's values before the read.
        p->ClockStatus = 0x02;
        p->InputStatus = 0x02;
        p->ShowClockStatus();
        p->ShowInputStatus();
        p->cbDivider->SetItemIndex(2);
        p->cbLeftSource->SetItemIndex(0);
        p->rgLeftGain->SetItemIndex(2);
        p->cbRightSource->SetItemIndex(0);
        p->rgRightGain->SetItemIndex(0);
        p->rgVideoStd->SetItemIndex(1);
        FreshModule();
        status.clear();
        if (c.Setup) c.Setup();
        const bool read = p->BFbtnLoadClick();
        emu.ClearFaults();
        EXPECT_EQ(read, !*c.Message);
        EXPECT_EQ(status, *c.Message ? std::vector<std::string>{caption + ": " + c.Message} : std::vector<std::string>());
        EXPECT_EQ(ShownSDI(p), c.SDI);
        // The video standard the page had stays: a read never chooses one.
        EXPECT_EQ(p->rgVideoStd->ItemIndex(), 1);
    }
    FreshModule();
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnLoadClick());
    // The 16 MPEG-AV codes in their order, then the seven SDI registers 0x142 to 0x148: 23 in all.
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x004, 0x010, 0x120, 0x121, 0x122, 0x12A, 0x123, 0x12C,
                                                  0x12D, 0x12B, 0x128, 0x129, 0x12F, 0x149, 0x142, 0x143, 0x144, 0x145,
                                                  0x146, 0x147, 0x148}));
}

TEST_F(MPEGSDIPage, DigitalAudioNeeds48kHz)
{
    TMPEGSDIPropFrame* p = P();
    ASSERT_TRUE(p);
    FreshModule();
    // Both sources analog (00) and sampling item 00 ("32 kHz") leave the sampling list free.
    SetRegister(0x145, "00");
    SetRegister(0x147, "00");
    SetRegister(0x12D, "00");
    ASSERT_TRUE(p->BFbtnLoadClick());
    EXPECT_TRUE(p->cbSampling->isEnabled());
    EXPECT_EQ(p->cbSampling->currentText().toStdString(), "32 kHz");
    // A digital left source forces 48 kHz and disables the list.
    Choose(p->cbLeftSource, 2); // "Digital Gruppe 0"
    EXPECT_EQ(p->cbSampling->currentText().toStdString(), "48 kHz");
    EXPECT_FALSE(p->cbSampling->isEnabled());
    // The list stays forced while either source is anything other than analog. It is freed only
    // once both are analog again, and it keeps 48 kHz.
    Choose(p->cbRightSource, 1); // the test signal is no analog input either
    Choose(p->cbLeftSource, 0);
    EXPECT_FALSE(p->cbSampling->isEnabled());
    Choose(p->cbRightSource, 0);
    EXPECT_TRUE(p->cbSampling->isEnabled());
    EXPECT_EQ(p->cbSampling->currentText().toStdString(), "48 kHz");
    // The forced value goes to the module; the sources are back where they were.
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnSaveClick());
    // Only the sampling goes out, because the sources ended on their read values.
    EXPECT_EQ(LastEntries(), std::vector<std::string>{"02 01 02 01 70 01 2D 02 00"});
}

TEST_F(MPEGSDIPage, Writing)
{
    TMPEGSDIPropFrame* p = P();
    ASSERT_TRUE(p);
    struct Case {
        const char* Name;
        std::function<void()> Operator;
        std::vector<std::string> Entries;
    };
    const std::vector<Case> cases{
        {"the video standard is never written", [&] { Choose(p->rgVideoStd, 1); }, {}},
        {"Video is 2", [&] { Choose(p->rgMultiplex, 1); }, {"02 01 02 01 70 01 49 02 00"}},
        {"a source without a choice is left out", [&] { p->cbLeftSource->SetItemIndex(-1); }, {}},
        {"a gain without a choice is 0 dB", [&] { p->rgRightGain->SetItemIndex(-1); }, {"02 01 02 01 70 01 48 01 00"}},
        {"Digital Gruppe B and +6", [&] {
             // Two changes give two entries, in the module's order (0x146 before 0x147), not the
             // order of the clicks.
             Choose(p->cbRightSource, 13);
             Choose(p->rgLeftGain, 4);
         },
         {"02 01 02 01 70 01 46 02 00", "02 01 02 01 70 01 47 8B 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        c.Operator();
        emu.ClearRequests();
        status.clear();
        EXPECT_TRUE(p->BFbtnSaveClick());
        EXPECT_EQ(LastEntries(), c.Entries);
        EXPECT_TRUE(status.empty());
        EXPECT_TRUE(Marked(p).empty());
    }
    // "Alle Parameter speichern": everything but the video standard, in the module's order.
    FreshModule();
    ASSERT_TRUE(p->BFbtnLoadClick());
    p->cbSaveAll->setChecked(true);
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnSaveClick());
    p->cbSaveAll->setChecked(false);
    // Besides the video standard, the clock and input registers 0x142 and 0x143 are not in the
    // full write.
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x120, 0x121, 0x122, 0x12A, 0x123, 0x12C, 0x12D, 0x12B, 0x128,
                                                  0x129, 0x149, 0x144, 0x145, 0x146, 0x147, 0x148}));
    // "Audio" makes a radio service, whatever the module's software.
    Choose(p->rgMultiplex, 0);
    TypeInto(p->edServiceName, "MPEG-AV Slot #1");
    ASSERT_TRUE(p->BFbtnSaveClick());
    const std::string names = Hex("\x0D" "NAVO Tidemark" "\x0F" "MPEG-AV Slot #1");
    EXPECT_EQ(SDTSection(p), "42 80 32 01 11 05 00 00 00 01 00 00 01 00 00 21 48 1F 02 " + names + " BC D0 79 46");
}

TEST_F(MPEGSDIPage, SavedAndLoadedIntoAFreshPage)
{
    TMPEGSDIPropFrame* p = P();
    ASSERT_TRUE(p);
    // Old 10000 versions, yet nothing is gated off. Register 0x147 value 41 leaves the right
    // source with no choice in the saved block.
    FreshModule(10000, 10000, 0x31);
    SetRegister(0x142, "02");
    SetRegister(0x143, "05");
    SetRegister(0x144, "04");
    SetRegister(0x145, "8B");
    SetRegister(0x146, "88");
    SetRegister(0x147, "41");
    ASSERT_TRUE(p->BFbtnLoadClick());
    // The video standard is set after the read; the block keeps it and the fresh page shows it
    // again.
    p->rgVideoStd->SetItemIndex(2);
    const std::vector<std::string> shown = Shown(p), sdi = ShownSDI(p);
    ASSERT_EQ(sdi, (std::vector<std::string>{"lamps 6 1 1 6 1", "divider 5 - 5,4 MBit/s", "left Digital Gruppe B -18",
                                             "right - 0"}));
    TMemoryStream out;
    ASSERT_TRUE(p->SaveToStream(&out));
    const std::string bytes = out.Data();

    emu.ClearRequests();
    TMPEGSDIPropFrame fresh(model.get(), "MPEG-SD", "0.0000", "0.0000", mkInput, 1, 1, false, false);
    int reported = -2;
    fresh.OnFrontendStatus = [&](int state, int) { reported = state; };
    TMemoryStream in(bytes);
    ASSERT_TRUE(fresh.LoadFromStream(&in));
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(Shown(&fresh), shown);
    EXPECT_EQ(ShownSDI(&fresh), sdi);
    EXPECT_EQ(fresh.rgVideoStd->ItemIndex(), 2);
    // The left source is digital, so the loaded page disables sampling just as a choice would.
    EXPECT_FALSE(fresh.cbSampling->isEnabled());
    EXPECT_EQ(reported, 7);
    EXPECT_TRUE(Marked(&fresh).empty());
    EXPECT_EQ(emu.RequestCount(), 0u);

    TMPEGSDIPropFrame other(nullptr, "MPEG-SD", "0.0000", "0.0000", mkInput, 1, 1, false, false);
    const std::vector<std::string> before = Shown(&other), beforeSDI = ShownSDI(&other);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream part(bytes.substr(0, cut));
        ASSERT_FALSE(other.LoadFromStream(&part)) << cut;
        EXPECT_EQ(part.Position(), 0);
    }
    EXPECT_EQ(Shown(&other), before);
    EXPECT_EQ(ShownSDI(&other), beforeSDI);
    // A status that is no byte refuses the block.
    std::string damaged = bytes;
    damaged[damaged.size() - 28] = '\x01';
    damaged[damaged.size() - 27] = '\x01';
    TMemoryStream bad(damaged);
    EXPECT_FALSE(other.LoadFromStream(&bad));
    EXPECT_EQ(ShownSDI(&other), beforeSDI);
}

} // namespace
