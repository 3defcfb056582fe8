// The MPEG-AV encoder page against the emulator's model: the tile and its page (names, table mask and
// sheets, the language list), the version gates at construction and after each read, reading (status
// lamp, raw bytes outside the items, answers of another length, refused registers, a silent device),
// writing (only what changed, the video standard twice and only where the module has it, no choice as
// 0xFF), the factory settings, the page's own SDT, and the page block into a fresh page.
#include "EncoderFixture.h"
#include "MPEGAV_PropFrame.h"

#include "DVB_PAT.h"
#include "Stream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

#include <functional>

using namespace encoderfx;
using namespace EncoderPageCore;

namespace {

// The video standard's items and whether the gated controls are enabled.
std::string Gates(TMPEGAVPropFrame* p)
{
    // The string puts the video standard's items first and then one on/off word for each gate, so
    // a single comparison checks all gates; for example, an old module gives "PAL,NTSC video off
    // multiplex off bitrate off".
    std::string r = p->rgVideoStd->Items().join(",").toStdString();
    r += p->rgVideoStd->isEnabled() ? " video on" : " video off";
    r += p->rgMultiplex->isEnabled() ? " multiplex on" : " multiplex off";
    // The bitrate gate is read from the mode group. The two rate lists and the VBR label are
    // compared with it, so if only some of them were switched the string gains "bitrate mixed" and
    // no expected value matches.
    const bool bitrate = p->rgBitrateMode->isEnabled();
    if (p->cbCBRRate->isEnabled() != bitrate || p->labVBR->isEnabled() != bitrate || p->cbVBRRate->isEnabled() != bitrate)
        r += " bitrate mixed";
    r += bitrate ? " bitrate on" : " bitrate off";
    return r;
}

// Counts how often a register code occurs in a request list. The tests use it to see whether a
// register was read or written, and how many times.
int Count(const std::vector<uint16_t>& codes, uint16_t code)
{
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
}

// The provider and service names as Shown reports them for the page in slot 2.
const std::string kNames = "names NAVO Tidemark | MPEG-AV Slot #2";

struct MPEGAVPage : Fixture {
    void SetUp() override { StartWith("MPEG-AV"); }
    // The page is looked up by Slot - 1, the same slot whose tile the fixture started with
    // "MPEG-AV".
    TMPEGAVPropFrame* P() { return Page<TMPEGAVPropFrame>(Slot - 1); }
};

TEST_F(MPEGAVPage, TheTileMakesThePage)
{
    TMPEGAVPropFrame* p = P();
    ASSERT_TRUE(p);
    // The caption is the text each status line is prefixed with in the later tests.
    EXPECT_EQ(p->CaptionText().toStdString(), "MPEG-AV - Modul (Steckplatz #2)");
    // Software 1.0203: neither the video standard nor the multiplex; "Encodieren" shows "Audio/Video".
    EXPECT_EQ(Shown(p), (std::vector<std::string>{"settings -1 2 0 3 3 1 3 0 2 0 0 3", "lamp 1", "status 48",
                                                  "serial 00123457", kNames}));
    // With 1.0203 software the video standard lists only PAL and NTSC and is disabled, but the
    // bitrate controls stay enabled.
    EXPECT_EQ(Gates(p), "PAL,NTSC video off multiplex off bitrate on");
    EXPECT_TRUE(Marked(p).empty());
    // The tile's lamp shows the same state 1 as the page's "lamp 1".
    EXPECT_EQ(Tile()->ledFE1Status->State(), 1);
    EXPECT_EQ(p->TableMask, 24);
    QTabWidget* tabs = p->BFPageControl;
    // Of the five table sheets, only indices 2 and 3 may be visible; all others must be hidden.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(p->tsTables[i])), i == 2 || i == 3) << i;
    EXPECT_FALSE(p->cbEmphasis->isEnabled());
    // The language controls the output PMT builder finds by name.
    auto* lang = p->findChild<QComboBox*>("cbISOLang");
    ASSERT_TRUE(lang);
    // The language list has 586 entries, each text starting with a three-letter code followed by "
    // - ". Either spelling of the German code is accepted.
    ASSERT_EQ(lang->count(), 586);
    EXPECT_EQ(lang->itemText(0).toStdString().substr(3, 3), " - ");
    EXPECT_TRUE(lang->findText("ger - German") >= 0 || lang->findText("deu - German") >= 0);
    auto* type = p->findChild<QComboBox*>("cbAudioType");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->itemText(3).toStdString(), "Visual Impaired Commentary");
    EXPECT_TRUE(p->findChild<QCheckBox*>("cbAddLangCode"));

    // The gates by the versions the tile hands over, before anything is read.
    struct Case {
        const char *Software, *Hardware, *Gates;
        int Multiplex;
    };
    // Each case builds a page straight from version strings, with no module read. SECAM and the
    // multiplex appear together from 1.4000 on. Where the multiplex is gated off the group holds
    // item 2; where it is enabled it has no choice yet.
    for (const Case& c : std::vector<Case>{
             {"1.2900", "1.0000", "PAL,NTSC video off multiplex off bitrate off", 2},
             {"1.3000", "2.0000", "PAL,NTSC video on multiplex off bitrate on", 2},
             {"1.4000", "x", "PAL,NTSC,SECAM video on multiplex on bitrate off", -1},
             {"2.0000", "3.0000", "PAL,NTSC,SECAM video on multiplex on bitrate on", -1},
             {"0.0000", "0.0000", "PAL,NTSC video off multiplex off bitrate on", 2}}) {
        SCOPED_TRACE(c.Software);
        // The slot index 2 makes the default service name "MPEG-AV Slot #3", so the name counts
        // one above the index.
        TMPEGAVPropFrame page(nullptr, "MPEG-AV", c.Software, c.Hardware, mkInput, 2, 1, false, false);
        EXPECT_EQ(Gates(&page), c.Gates);
        EXPECT_EQ(page.rgMultiplex->ItemIndex(), c.Multiplex);
        EXPECT_EQ(page.edServiceName->text().toStdString(), "MPEG-AV Slot #3");
        EXPECT_TRUE(Marked(&page).empty());
    }
}

TEST_F(MPEGAVPage, GatesFollowTheVersionsRead)
{
    TMPEGAVPropFrame* p = P();
    ASSERT_TRUE(p);
    struct Case {
        uint16_t Software, Hardware;
        const char* Gates;
        const char* Settings;
        // A full write sends the video standard twice when the module has it, so 2 or 0.
        int VideoWrites; // 0x12F entries of a write of all parameters
    };
    const std::vector<Case> cases{
        {12900, 10000, "PAL,NTSC video off multiplex off bitrate off", "settings -1 2 0 3 3 1 3 0 2 0 0 3", 0},
        {13000, 20000, "PAL,NTSC video on multiplex off bitrate on", "settings 0 2 0 3 3 1 3 0 2 0 0 3", 2},
        {14000, 20000, "PAL,NTSC,SECAM video on multiplex on bitrate on", "settings 0 2 0 3 3 1 3 0 2 0 0 3", 2},
        {20000, 10000, "PAL,NTSC,SECAM video on multiplex on bitrate off", "settings 0 2 0 3 3 1 3 0 2 0 0 3", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Software);
        // From an old module's page to this module: the first read asks by the old versions, the second
        // by the new ones.
        p->SetSWVersion("1.0203");
        // Clearing the video standard makes the first value of the second read's settings show
        // whether 0x12F was actually read: 12900 leaves -1, later versions give 0.
        p->rgVideoStd->SetItemIndex(-1);
        FreshModule(c.Software, c.Hardware);
        emu.ClearRequests();
        messages.clear();
        // This read still goes by the page's old 1.0203 versions, so neither 0x12F nor 0x149 is
        // asked for. It then takes the module's new versions, which set the gates.
        ASSERT_TRUE(p->BFbtnLoadClick());
        EXPECT_EQ(Count(LastCodes(), 0x12F), 0);
        EXPECT_EQ(Count(LastCodes(), 0x149), 0);
        EXPECT_EQ(Gates(p), c.Gates);
        ASSERT_TRUE(p->BFbtnLoadClick());
        // 0x12F is read from software 13000 on, and 0x149 from 14000 on.
        EXPECT_EQ(Count(LastCodes(), 0x12F), c.Software >= 13000 ? 1 : 0);
        EXPECT_EQ(Count(LastCodes(), 0x149), c.Software >= 14000 ? 1 : 0);
        EXPECT_EQ(Shown(p)[0], c.Settings);
        // "Alle Parameter speichern" writes only what the module has: no refusal.
        p->cbSaveAll->setChecked(true);
        EXPECT_TRUE(p->BFbtnSaveClick());
        p->cbSaveAll->setChecked(false);
        EXPECT_EQ(Count(LastCodes(), 0x12F), c.VideoWrites);
        EXPECT_EQ(Count(LastCodes(), 0x149), c.Software >= 14000 ? 1 : 0);
        // Ten other registers are always written. For 14000 that makes 10 + 2 + 1 = 13 codes; for
        // 12900 only 10.
        EXPECT_EQ(LastCodes().size(), 10u + c.VideoWrites + (c.Software >= 14000 ? 1 : 0));
        EXPECT_TRUE(status.empty());
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(MPEGAVPage, Reading)
{
    TMPEGAVPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    struct Case {
        const char* Name;
        uint8_t Status;
        std::function<void()> Setup;
        const char* Message;
        std::vector<std::string> Shown;
    };
    const std::string serial = "serial 00123457";
    // The operator's values before each read: every setting on item 1, "Encodieren" on "Audio".
    const std::string mine = "settings 1 0 1 1 1 1 1 1 1 1 1 1";
    std::vector<std::string> marked;
    const std::vector<Case> cases{
        {"defaults", 0x30, {}, "", {"settings 0 2 0 3 3 1 3 0 2 0 0 3", "lamp 1", "status 48", serial, kNames}},
        {"status 0x31 is minor", 0x31, {}, "", {"settings 0 2 0 3 3 1 3 0 2 0 0 3", "lamp 7", "status 49", serial, kNames}},
        {"status 0x20 is major", 0x20, {}, "", {"settings 0 2 0 3 3 1 3 0 2 0 0 3", "lamp 6", "status 32", serial, kNames}},
        {"Encodieren 1 is Audio, SECAM", 0x30,
         [&] {
             SetRegister(0x149, "01");
             SetRegister(0x12F, "02");
         },
         "", {"settings 2 0 0 3 3 1 3 0 2 0 0 3", "lamp 1", "status 48", serial, kNames}},
        {"Encodieren 0 and bytes past the items: no choice", 0x30,
         [&] {
             // Values past the end of a list (SECAM is the last video item, index 2) leave their
             // controls with no choice instead of being clamped, and 0x149 value 00 gives no
             // multiplex choice.
             SetRegister(0x149, "00");
             SetRegister(0x12F, "03");
             SetRegister(0x121, "05");
             SetRegister(0x129, "04");
         },
         "", {"settings -1 -1 0 -1 3 1 3 0 2 0 0 -1", "lamp 1", "status 48", serial, kNames}},
        {"answers of another length leave only their controls", 0x30,
         [&] {
             // Only the three registers answering with the wrong length keep the operator's
             // values: video 1, multiplex 0 and the fourth setting 1. Every other control takes
             // the module's value.
             modules.SetAnswerLength(1, Slot, 1, 0x121, 2);
             modules.SetAnswerLength(1, Slot, 1, 0x149, 0);
             modules.SetAnswerLength(1, Slot, 1, 0x12F, 2);
         },
         "", {"settings 1 0 0 1 3 1 3 0 2 0 0 3", "lamp 1", "status 48", serial, kNames}},
        {"an empty status answer keeps the status", 0x31, [&] { modules.SetAnswerLength(1, Slot, 1, 0x010, 0); }, "",
         {"settings 0 2 0 3 3 1 3 0 2 0 0 3", "lamp 1", "status 48", serial, kNames}},
        {"a refused register", 0x31, [&] { modules.FailRegister(1, Slot, 0x12D); },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!", {mine, "lamp 1", "status 48", serial, kNames}},
        {"a silent device", 0x31, [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!",
         {mine, "lamp 1", "status 48", serial, kNames}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        // Every setting is put on item 1 except the multiplex, which gets 0. This gives the
        // operator's values that a failed read must leave in place.
        for (int s = 0; s < SettingCount; ++s) p->SetSetting(static_cast<TSetting>(s), s == Multiplex ? 0 : 1);
        marked = Marked(p);
        ASSERT_EQ(marked.size(), 11u); // the audio signal was on item 1 already
        // The module answers with the case's status byte and versions that open every gate.
        FreshModule(14000, 20000, c.Status);
        status.clear();
        messages.clear();
        if (c.Setup) c.Setup();
        const bool read = p->BFbtnLoadClick();
        emu.ClearFaults();
        // A read succeeds exactly when the case expects no message. On failure there is one status
        // line, caption plus message, and no dialog.
        EXPECT_EQ(read, !*c.Message);
        EXPECT_EQ(status, *c.Message ? std::vector<std::string>{caption + ": " + c.Message} : std::vector<std::string>());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Shown(p), c.Shown);
        // The tile's lamp follows the page's lamp after every read, whether it succeeded or
        // failed.
        EXPECT_EQ(Tile()->ledFE1Status->State(), p->ledStatus->State());
        // A successful read clears all marks; a failed one keeps the eleven made by the operator.
        if (read) EXPECT_TRUE(Marked(p).empty());
        else EXPECT_EQ(Marked(p), marked);
    }
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnLoadClick());
    // The full read order: 16 codes, with 0x12F and 0x149 last because the module has 14000
    // software.
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x004, 0x010, 0x120, 0x121, 0x122, 0x12A, 0x123,
                                                  0x12C, 0x12D, 0x12B, 0x128, 0x129, 0x12F, 0x149}));
}

TEST_F(MPEGAVPage, Writing)
{
    TMPEGAVPropFrame* p = P();
    ASSERT_TRUE(p);
    FreshModule();
    ASSERT_TRUE(p->BFbtnLoadClick());
    emu.ClearRequests();
    status.clear();
    // Nothing changed: nothing sent, and that is a success.
    EXPECT_TRUE(p->BFbtnSaveClick());
    EXPECT_EQ(emu.RequestCount(), 0u);
    EXPECT_TRUE(status.empty());

    struct Case {
        const char* Name;
        uint16_t Software;
        std::function<void()> Operator;
        std::vector<std::string> Entries;
    };
    const std::vector<Case> cases{
        {"NTSC goes out twice", 14000, [&] { Choose(p->rgVideoStd, 1); },
         {"02 01 02 01 70 01 2F 01 00", "02 01 02 01 70 01 2F 01 00"}},
        {"Audio is 1", 14000, [&] { Choose(p->rgMultiplex, 0); }, {"02 01 02 01 70 01 49 01 00"}},
        {"a list without a choice sends FF", 14000, [&] { p->cbGOP->SetItemIndex(-1); }, {"02 01 02 01 70 01 29 FF 00"}},
        {"9.000 MBit/s", 14000, [&] { Choose(p->cbCBRRate, 4); }, {"02 01 02 01 70 01 21 04 00"}},
        {"Encodieren without a choice is left out", 14000, [&] { p->rgMultiplex->SetItemIndex(-1); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModule(c.Software);
        ASSERT_TRUE(p->BFbtnLoadClick());
        c.Operator();
        emu.ClearRequests();
        status.clear();
        EXPECT_TRUE(p->BFbtnSaveClick());
        EXPECT_EQ(LastEntries(), c.Entries);
        EXPECT_TRUE(status.empty());
        EXPECT_TRUE(Marked(p).empty());
    }

    // A write that fails keeps the marks and says so.
    const std::string caption = p->CaptionText().toStdString();
    // A refused register and a silent device each fail the save, with one status line, and the
    // changed rate list stays marked for the next try.
    for (const auto& [setup, message] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { modules.FailRegister(1, Slot, 0x121); }, "Ein oder mehrere Befehle wurden NICHT verarbeitet!"},
             {[&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!"}}) {
        SCOPED_TRACE(message);
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        Choose(p->cbCBRRate, 1);
        setup();
        status.clear();
        EXPECT_FALSE(p->BFbtnSaveClick());
        emu.ClearFaults();
        EXPECT_EQ(status, std::vector<std::string>{caption + ": " + message});
        EXPECT_EQ(Marked(p), std::vector<std::string>{"cbCBRRate"});
    }
}

TEST_F(MPEGAVPage, FactorySettings)
{
    TMPEGAVPropFrame* p = P();
    ASSERT_TRUE(p);
    FreshModule();
    ASSERT_TRUE(p->BFbtnLoadClick());
    // Two settings are changed, saved and read back, so the settings differ from the defaults
    // (fourth 0, eleventh 1) before the reset.
    Choose(p->cbCBRRate, 0);
    Choose(p->rgTestPicture, 1);
    ASSERT_TRUE(p->BFbtnSaveClick());
    ASSERT_TRUE(p->BFbtnLoadClick());
    ASSERT_EQ(Shown(p)[0], "settings 0 2 0 0 3 1 3 0 2 0 1 3");

    // Cancelling the confirmation sends no request but still shows the question once.
    Answer = mbCancel;
    emu.ClearRequests();
    p->btnPreset->click();
    EXPECT_EQ(emu.RequestCount(), 0u);
    EXPECT_EQ(messages, std::vector<std::string>{"Soll das Modul wirklich auf Fabrik-Einstellung zurückgesetzt werden?"});

    Answer = mbYes;
    // Yes sends two blocks: the reset first, then a full read of 16 codes that shows the defaults
    // again.
    p->btnPreset->click();
    const std::vector<std::string> blocks = ModuleBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    // 0x113 as a read of length 0, alone in its block; then the whole read.
    const std::string& preset = blocks[0];
    // The eight bytes after the block's 18-byte prefix must be the reset entry, and the byte right
    // after it must be zero.
    EXPECT_EQ(Hex(preset.substr(18, 8)), "01 01 02 00 70 01 13 00");
    EXPECT_EQ(preset[26], '\0');
    EXPECT_EQ(LastCodes().size(), 16u);
    EXPECT_EQ(Shown(p)[0], "settings 0 2 0 3 3 1 3 0 2 0 0 3");
    EXPECT_TRUE(Marked(p).empty());

    // A refused factory reset reports nothing of its own; the read after it reports its failure.
    modules.FailRegister(1, Slot, 0x113);
    status.clear();
    p->btnPreset->click();
    EXPECT_TRUE(status.empty());
    // Although the device is silent for the reset and the read alike, exactly one status line
    // appears.
    emu.AddFault(TEmulatorFault::Silent(-1));
    p->btnPreset->click();
    emu.ClearFaults();
    EXPECT_EQ(status, std::vector<std::string>{p->CaptionText().toStdString() + ": Timeout!"});
}

TEST_F(MPEGAVPage, OwnSDT)
{
    TMPEGAVPropFrame* p = P();
    ASSERT_TRUE(p);
    FreshModule();
    ASSERT_TRUE(p->BFbtnLoadClick());
    // Each name is prefixed by its length: 0x0D is the 13 characters of "NAVO Tidemark" and 0x0F
    // the 15 of "MPEG-AV Slot #1".
    const std::string names = Hex("\x0D" "NAVO Tidemark" "\x0F" "MPEG-AV Slot #1");
    TypeInto(p->edServiceName, "MPEG-AV Slot #1");
    ASSERT_TRUE(p->BFbtnSaveClick());
    EXPECT_EQ(SDTSection(p), "42 80 32 01 11 05 00 00 00 01 00 00 01 00 00 21 48 1F 01 " + names + " DE 42 6D CE");
    // "Audio" alone rebuilds nothing; the next write of a name does.
    Choose(p->rgMultiplex, 0);
    // Choosing "Audio" alone leaves the SDT as it was, and so does a save that writes no name.
    // Only the write of all parameters rebuilds it, with 02 in place of 01 after "48 1F".
    EXPECT_NE(SDTSection(p).find("48 1F 01"), std::string::npos);
    ASSERT_TRUE(p->BFbtnSaveClick());
    EXPECT_NE(SDTSection(p).find("48 1F 01"), std::string::npos);
    p->cbSaveAll->setChecked(true);
    ASSERT_TRUE(p->BFbtnSaveClick());
    p->cbSaveAll->setChecked(false);
    EXPECT_EQ(SDTSection(p), "42 80 32 01 11 05 00 00 00 01 00 00 01 00 00 21 48 1F 02 " + names + " BC D0 79 46");
    // On a module without the multiplex register "Audio" is no service type.
    p->SetSWVersion("1.3000");
    FreshModule(13000);
    ASSERT_TRUE(p->BFbtnLoadClick());
    // SetItemIndex changes the group without the operator's Choose, and the full write then also
    // sends the provider name.
    p->rgMultiplex->SetItemIndex(0);
    TypeInto(p->edProviderName, "NAVO Tidemark");
    p->cbSaveAll->setChecked(true);
    ASSERT_TRUE(p->BFbtnSaveClick());
    p->cbSaveAll->setChecked(false);
    EXPECT_NE(SDTSection(p).find("48 1F 01"), std::string::npos);

    // An analysed PAT whose first entry is the network entry: the next programme is the service.
    FreshModule();
    ASSERT_TRUE(p->BFbtnLoadClick());
    TPATTable* pat = p->PATTable().Table(0);
    const int s = pat->AddSection();
    ASSERT_GE(s, 0);
    pat->Section(s)->table_id_extension = 0x0ABC;
    // The entries are 0, 0x1234 and 0x55. Entry 0 is skipped, so 0x1234 becomes the service, and
    // the PAT's extension 0x0ABC becomes the SDT's "0A BC".
    for (uint16_t n : {0, 0x1234, 0x55}) {
        auto e = std::make_unique<TProgramAssociationEntry>();
        e->program_number = n;
        pat->Section(s)->Entries.push_back(std::move(e));
    }
    ASSERT_TRUE(p->BuildOwnSDT());
    // 16 bytes printed as "XX " take 16 × 3 − 1 = 47 characters.
    EXPECT_EQ(SDTSection(p).substr(0, 47), "42 80 32 0A BC 05 00 00 00 01 00 12 34 00 00 21");

    // Names over 252 characters together: no SDT and a message.
    status.clear();
    // 200 + 53 = 253 characters is one over the limit, so the save still succeeds but the SDT is
    // dropped with the names-too-long message.
    TypeInto(p->edProviderName, QString(200, 'p'));
    TypeInto(p->edServiceName, QString(53, 's'));
    EXPECT_TRUE(p->BFbtnSaveClick());
    EXPECT_EQ(SDTSection(p), "");
    EXPECT_EQ(status, std::vector<std::string>{p->CaptionText().toStdString() + ": " +
                                               EncoderTexts::strsNamesTooLong.toStdString()});
    // 200 + 52 = 252 fits again, and a section with a different start is built.
    TypeInto(p->edServiceName, QString(52, 's'));
    EXPECT_TRUE(p->BFbtnSaveClick());
    EXPECT_EQ(SDTSection(p).substr(0, 8), "42 81 12");
}

TEST_F(MPEGAVPage, SavedAndLoadedIntoAFreshPage)
{
    TMPEGAVPropFrame* p = P();
    ASSERT_TRUE(p);
    // The block is made by a page with all gates open, SECAM (0x12F 02), "Audio" (0x149 01) and
    // status 0x31.
    p->SetSWVersion("1.4000");
    FreshModule(14000, 20000, 0x31);
    SetRegister(0x12F, "02");
    SetRegister(0x149, "01");
    ASSERT_TRUE(p->BFbtnLoadClick());
    // The GOP list without a choice is saved as such, and Shown reports -1 as the last setting.
    p->cbGOP->SetItemIndex(-1);
    TypeInto(p->edProviderName, "Anbieter");
    ASSERT_TRUE(p->BFbtnSaveClick());
    const std::vector<std::string> shown = Shown(p);
    ASSERT_EQ(shown[0], "settings 2 0 0 3 3 1 3 0 2 0 0 -1");
    const std::string sdt = SDTSection(p);
    TMemoryStream out;
    ASSERT_TRUE(p->SaveToStream(&out));
    const std::string bytes = out.Data();

    emu.ClearRequests();
    // The fresh page starts with 0.0000 versions; after loading, the gates below come from the
    // block, not from these arguments.
    TMPEGAVPropFrame fresh(model.get(), "MPEG-AV", "0.0000", "0.0000", mkInput, 1, 1, false, false);
    int reported = -2;
    fresh.OnFrontendStatus = [&](int state, int) { reported = state; };
    TMemoryStream in(bytes);
    ASSERT_TRUE(fresh.LoadFromStream(&in));
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(Shown(&fresh), shown);
    EXPECT_EQ(Gates(&fresh), "PAL,NTSC,SECAM video on multiplex on bitrate on");
    // The loaded status 0x31 is reported as state 7, the same lamp value a read of 0x31 shows.
    EXPECT_EQ(reported, 7);
    EXPECT_EQ(SDTSection(&fresh), sdt);
    EXPECT_TRUE(Marked(&fresh).empty());
    // Loading a block sends no request to the module.
    EXPECT_EQ(emu.RequestCount(), 0u);

    // Cut anywhere: refused, the stream where it was, the page unchanged.
    TMPEGAVPropFrame other(nullptr, "MPEG-AV", "1.2900", "1.0000", mkInput, 1, 1, false, false);
    const std::vector<std::string> before = Shown(&other);
    // Every prefix shorter than the whole block is refused, and the stream is rewound to 0 each
    // time.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream part(bytes.substr(0, cut));
        ASSERT_FALSE(other.LoadFromStream(&part)) << cut;
        EXPECT_EQ(part.Position(), 0);
    }
    EXPECT_EQ(Shown(&other), before);
    // After all the refused loads the old page keeps its closed gates.
    EXPECT_EQ(Gates(&other), "PAL,NTSC video off multiplex off bitrate off");
    // Names that would not fit one service descriptor refuse the block.
    TBlock own;
    own.Serial = "00123457";
    own.Provider = "Anbieter";
    own.Service = "MPEG-AV Slot #2";
    TMemoryStream ownBytes;
    ASSERT_TRUE(WriteBlock(&ownBytes, own));
    TBlock b;
    // 250 + 3 = 253 characters exceed the 252 that fit one service descriptor.
    b.Provider = std::string(250, 'p');
    b.Service = "abc";
    TMemoryStream longNames;
    ASSERT_TRUE(WriteBlock(&longNames, b));
    TMemoryStream damaged(bytes.substr(0, bytes.size() - ownBytes.Data().size()) + longNames.Data());
    EXPECT_FALSE(other.LoadFromStream(&damaged));
    EXPECT_EQ(Shown(&other), before);
}

} // namespace
