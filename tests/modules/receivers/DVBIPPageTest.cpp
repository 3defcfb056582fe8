// The DVB-IP page against the emulator's register model: the tile and its page, reading (the MAC
// address, the addresses and the multicast switch with its panels, the rates, answers of another length,
// a red lamp that blanks nothing, an empty status, refused registers, a silent device), writing (the
// addresses' octets, the port, the switch, the data rate corrected when the operator leaves it, only what
// changed unless all are asked for) and the page block into a fresh page, damaged blocks refused with the
// page unchanged, a configuration holding one refused as a whole.
#include "DVBIP_PropFrame.h"
#include "ReceiverFixture.h"

#include "AlignMaskEdit.h"
#include "EditHelpers.h"
#include "InModBaseFrame.h"
#include "Stream.h"
#include "VAV_Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPalette>

#include <functional>
#include <limits>

using receiverfx::Bytes;
using receiverfx::Marked;

namespace {

// Which address the panels offer: the one enabled and drawn in the window-text colour, the other
// disabled and grey.
std::string Panels(TDVBIPPropFrame* p)
{
    // A control counts as grey only when its palette's Text colour is exactly Qt::gray. Any other
    // colour counts as offered to the operator.
    auto grey = [](TNMSIPEdit* e) { return e->palette().color(QPalette::Text) == QColor(Qt::gray); };
    // Unicast means four things at once: the unicast panel is enabled, its edit is not grey, the
    // multicast panel is disabled and its edit is grey. The multicast test below is the exact
    // mirror.
    if (p->IPPanel->isEnabled() && !grey(p->ieIPAddr) && !p->MultiIPPanel->isEnabled() && grey(p->ieMultiIPAddr))
        return "unicast";
    if (!p->IPPanel->isEnabled() && grey(p->ieIPAddr) && p->MultiIPPanel->isEnabled() && !grey(p->ieMultiIPAddr))
        return "multicast";
    // Any other combination, such as both panels enabled, is reported as mixed. A half-done swap
    // therefore fails the comparison instead of passing as either mode.
    return "mixed";
}

// What the page shows, field by field.
std::vector<std::string> Shown(TDVBIPPropFrame* p)
{
    // Thirteen entries in a fixed order, which the tests index directly. For example, 3 is the
    // switch, 5 the panels, 7 the NCO frequency, 8 the output bit rate, 10 the lamp and 11 the
    // status.
    return {p->ameMACAddr->text().toStdString(),
            p->ieIPAddr->Text().toStdString(),
            p->nePort->text().toStdString(),
            p->cbMulticast->isChecked() ? "multicast on" : "multicast off",
            p->ieMultiIPAddr->Text().toStdString(),
            Panels(p),
            p->neInBitRate->text().toStdString(),
            p->neNCOFreq->text().toStdString(),
            p->neBitRate->text().toStdString(),
            "fpga " + p->labFPGAVer->text().toStdString(),
            "lamp " + std::to_string(p->ledIICTS->State()),
            "status " + std::to_string(p->ModuleStatus),
            "serial " + p->labSerNr->text().toStdString()};
}

struct DVBIPPage : receiverfx::Fixture {
    // The DVB-IP module in slot 6.
    void SetUp() override { Start({"", "", "", "", "", "DVB-IP"}); }
    // Slot 6 is index 5 in both the page list and the model's module list.
    TDVBIPPropFrame* P() { return Page<TDVBIPPropFrame>(5); }
    TInputModFrame* Tile() { return dynamic_cast<TInputModFrame*>(model->Modules[5].get()); }
    // Puts a new DVB-IP module into slot 6 with no faults and no register overrides, so reads
    // start again from kModule. With unlocked set, the module answers status 49 (0x31) instead of
    // 48.
    void FreshModule(bool unlocked = false)
    {
        emu.ClearFaults();
        modules.ClearFaults();
        // Drops overrides left by an earlier case, such as a changed 0x198 answer or a shortened
        // answer length.
        modules.ClearRegisters();
        TEmulatedModule m = Module("DVB-IP", 6);
        m.Unlocked[0] = unlocked;
        modules.SetModule(1, 6, m);
    }
    // Values of the operator's that no module here answers.
    static void OperatorValues(TDVBIPPropFrame* p)
    {
        // Each value differs from every answer a module gives in these tests. A field that still
        // shows it after a read was therefore not taken from the module.
        p->ameMACAddr->setText("11-22-33-44-55-66");
        p->ieIPAddr->SetText("10.0.0.1");
        p->nePort->SetValue(5000);
        p->cbMulticast->setChecked(true);
        p->ieMultiIPAddr->SetText("239.9.9.9");
        p->neInBitRate->SetValue(1);
        p->neNCOFreq->SetValue(1000000);
        p->neBitRate->SetValue(2);
    }
};

// What a fresh module reads into the page. Status 48 (0x30) lights lamp state 1.
const std::vector<std::string> kModule{"00-1A-2B-3C-4D-5E", "192.168.1.10", "1234",     "multicast off",
                                       "239.1.1.1",         "unicast",      "38000000", "38000000",
                                       "37998000",          "fpga 1.0300",  "lamp 1",   "status 48",
                                       "serial 00123461"};

TEST_F(DVBIPPage, TheTileMakesThePageWhichShowsWhatDetectionReadWithoutMarks)
{
    TDVBIPPropFrame* p = P();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->SlotIndex, 5);
    EXPECT_EQ(Shown(p), kModule);
    EXPECT_TRUE(Marked(p).empty());
    // The tile's front-end lamp repeats the page's lamp state.
    EXPECT_EQ(Tile()->ledFE1Status->State(), 1);
    // Clearing the requests first leaves LastCodes with only this read: 0x000, 0x001 and 0x004,
    // then the page's own registers, and the status 0x010 last.
    emu.ClearRequests();
    ASSERT_TRUE(p->BFbtnLoadClick());
    EXPECT_EQ(LastCodes(), (std::vector<uint16_t>{0x000, 0x001, 0x004, 0x195, 0x190, 0x191, 0x192, 0x198, 0x197,
                                                  0x196, 0x193, 0x18D, 0x010}));

    // A page before any read: the design values, the unicast address in use.
    TDVBIPPropFrame fresh(nullptr, "DVB-IP", mkInput, 0, 1, false, false);
    const std::vector<std::string> design = Shown(&fresh);
    EXPECT_EQ(std::vector<std::string>(design.begin() + 1, design.begin() + 8),
              (std::vector<std::string>{"0.0.0.0", "56789", "multicast off", "0.0.0.0", "unicast", "0", "8000"}));
    EXPECT_EQ(design[9], "fpga 0.0000");
    // With no MAC read, the display text is the input mask's blank placeholders. The field is
    // read-only, so the operator cannot type a MAC.
    EXPECT_EQ(fresh.ameMACAddr->displayText().toStdString(), "__-__-__-__-__-__");
    EXPECT_TRUE(fresh.ameMACAddr->isReadOnly());
    // The operator's click swaps the panels and back.
    fresh.cbMulticast->click();
    // Each real click toggles the switch, and the panels follow every toggle in both directions.
    EXPECT_EQ(Panels(&fresh), "multicast");
    fresh.cbMulticast->click();
    EXPECT_EQ(Panels(&fresh), "unicast");
}

TEST_F(DVBIPPage, Reading)
{
    TDVBIPPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    // This caption prefixes every status line a failed read or write leaves, as in caption + ": "
    // + message.
    EXPECT_EQ(caption, "DVB-IP - Modul (Steckplatz #6)");
    // Copies a list of shown values and replaces only the listed entries, so each case states just
    // how it differs from kModule or kept.
    auto with = [](std::vector<std::string> shown, const std::vector<std::pair<size_t, std::string>>& changes) {
        for (const auto& [i, v] : changes) shown[i] = v;
        return shown;
    };
    // The operator's values (OperatorValues) as the page shows them.
    const std::vector<std::string> kept = with(kModule, {{0, "11-22-33-44-55-66"},
                                                         {1, "10.0.0.1"},
                                                         {2, "5000"},
                                                         {3, "multicast on"},
                                                         {4, "239.9.9.9"},
                                                         {5, "multicast"},
                                                         {6, "1"},
                                                         {7, "1000000"},
                                                         {8, "2"}});
    struct Case {
        const char* Name;
        bool Unlocked;
        std::function<void()> Setup;
        const char* Message; // "" when the read succeeds
        std::vector<std::string> Shown;
    };
    // length(reg, n) makes the module answer register reg with n bytes. Any length other than the
    // register's own leaves that control unchanged instead of taking part of the answer.
    const auto length = [&](int reg, int n) { modules.SetAnswerLength(1, 6, 1, reg, n); };
    const std::vector<Case> cases{
        {"a fine module", false, {}, "", kModule},
        {"0x198 answer 1 checks \"Multicast\" and swaps the panels", false,
         [&] { modules.SetRegister(1, 6, 1, 0x198, Bytes("01")); }, "",
         with(kModule, {{3, "multicast on"}, {5, "multicast"}})},
        {"0x198 answer 2 leaves the box unchecked", false, [&] { modules.SetRegister(1, 6, 1, 0x198, Bytes("02")); },
         "", kModule},
        {"a five-byte MAC answer leaves the field, the other values are taken", false, [&] { length(0x190, 5); }, "",
         with(kModule, {{0, "11-22-33-44-55-66"}})},
        {"answers of another length leave only their controls", false,
         [&] {
             // Seven registers answer with the wrong size, for example the IP with 3 bytes instead
             // of 4 and the port with 1 instead of 2. Only the MAC, answered normally, replaces
             // the operator's value.
             for (const auto& [reg, n] : std::vector<std::pair<int, int>>{
                      {0x191, 3}, {0x192, 1}, {0x198, 0}, {0x197, 5}, {0x196, 2}, {0x193, 0}, {0x18D, 3}})
                 length(reg, n);
         },
         "", with(kept, {{0, kModule[0]}})},
        {"another MAC address, negative rates", false,
         [&] {
             // Rates are read as signed 32-bit, most significant byte first. FF FF FF FF gives -1
             // in the input rate (entry 6), and 80 00 00 00 gives -2147483648 in the NCO frequency
             // (entry 7); neither is corrected on reading.
             modules.SetRegister(1, 6, 1, 0x190, Bytes("AB CD EF 01 02 03"));
             modules.SetRegister(1, 6, 1, 0x196, Bytes("FF FF FF FF"));
             modules.SetRegister(1, 6, 1, 0x193, Bytes("80 00 00 00"));
         },
         "", with(kModule, {{0, "AB-CD-EF-01-02-03"}, {6, "-1"}, {7, "-2147483648"}})},
        {"status 0x31 turns the lamp red and keeps every value", true, {}, "",
         with(kModule, {{10, "lamp 6"}, {11, "status 49"}})},
        {"an empty status answer keeps the status", true, [&] { length(0x010, 0); }, "", kModule},
        {"a refused register", false, [&] { modules.FailRegister(1, 6, 0x197); },
         "Ein oder mehrere Befehle wurden NICHT verarbeitet!", kept},
        {"a silent device", false, [&] { emu.AddFault(TEmulatorFault::Silent(-1)); }, "Timeout!", kept},
    };
    // Each case first reads a fine module and overwrites the page with the operator's values. It
    // then swaps in the case's module and reads again, so every entry shows whether the second
    // read replaced it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreshModule();
        ASSERT_TRUE(p->BFbtnLoadClick());
        OperatorValues(p);
        ASSERT_EQ(Shown(p), kept);
        // Only the second read uses the case's lock state, setup and faults.
        FreshModule(c.Unlocked);
        status.clear();
        messages.clear();
        if (c.Setup) c.Setup();
        const bool read = p->BFbtnLoadClick();
        emu.ClearFaults();
        EXPECT_EQ(read, !*c.Message);
        // A failed read leaves exactly one status line and no message box. A successful read
        // leaves neither.
        EXPECT_EQ(status, *c.Message ? std::vector<std::string>{caption + ": " + c.Message} : std::vector<std::string>());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(Shown(p), c.Shown);
        EXPECT_EQ(Tile()->ledFE1Status->State(), p->ledIICTS->State());
        // After a failure the five writable fields the operator changed stay marked. The MAC and
        // the two rates, though also set by OperatorValues, are not marked.
        if (read) EXPECT_TRUE(Marked(p).empty());
        else EXPECT_EQ(Marked(p), (std::vector<std::string>{"cbMulticast", "ieIPAddr", "ieMultiIPAddr", "nePort",
                                                             "neNCOFreq"}));
    }
}

TEST_F(DVBIPPage, Writing)
{
    TDVBIPPropFrame* p = P();
    ASSERT_TRUE(p);
    const std::string caption = p->CaptionText().toStdString();
    // Right after the detection read nothing differs from the module, so saving sends nothing.
    ExpectNothingToWrite(p);

    // The data rate is corrected when the operator leaves it for another control of the page's window.
    SetControlBeepHook([] {});
    // Focus changes only reach the controls while their window is active. The window is therefore
    // shown, activated and the event loop run before anything is typed.
    QWidget* window = p->window();
    window->show();
    window->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isActiveWindow());
    // Types into the NCO field, then moves focus to the port. Leaving the field triggers the
    // correction, and processEvents delivers it before the case checks the shown rate.
    auto leaveRate = [&](const char* typed) {
        p->neNCOFreq->setFocus(Qt::TabFocusReason);
        Type(p->neNCOFreq, typed);
        p->nePort->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    };

    // The module's own address and port differ from what the operator types.
    FreshModule();
    modules.SetRegister(1, 6, 1, 0x191, Bytes("0A 00 00 01"));
    modules.SetRegister(1, 6, 1, 0x192, Bytes("13 88"));
    ASSERT_TRUE(p->BFbtnLoadClick());
    struct Case {
        const char* Name;
        std::function<void()> Operator;
        std::vector<std::string> Entries;
        const char* Rate; // the data rate shown afterwards ("" when not looked at)
    };
    // Cases run in order on one page and build on each other. Each save clears the marks, so each
    // case sends only its own change. In an entry, 06 matches slot 6, the next byte is the value's
    // length, then come the register number and the value, most significant byte first: 1000000 =
    // 0x0F4240 gives 00 0F 42 40. Leaving the rate corrects 1000003 to 1000000 and 8007 to 8000,
    // and values outside 8000 to 56000000 move to the nearer end.
    const std::vector<Case> cases{
        {"192.168.1.10 is C0 A8 01 0A", [&] { p->ieIPAddr->SetText("192.168.1.10"); },
         {"02 01 06 04 70 01 91 C0 A8 01 0A 00"}, ""},
        {"port 1234 is 04 D2", [&] { Type(p->nePort, "1234"); }, {"02 01 06 02 70 01 92 04 D2 00"}, ""},
        {"multicast on is 01, both panels swap", [&] { p->cbMulticast->click(); }, {"02 01 06 01 70 01 98 01 00"},
         ""},
        {"multicast off is 00", [&] { p->cbMulticast->click(); }, {"02 01 06 01 70 01 98 00 00"}, ""},
        {"the multicast group, whatever the switch", [&] { p->ieMultiIPAddr->SetText("239.2.3.4"); },
         {"02 01 06 04 70 01 97 EF 02 03 04 00"}, ""},
        {"1000003 becomes 1000000 on leaving", [&] { leaveRate("1000003"); }, {"02 01 06 04 70 01 93 00 0F 42 40 00"},
         "1000000"},
        {"above the range: 56000000", [&] { leaveRate("60000000"); }, {"02 01 06 04 70 01 93 03 56 7E 00 00"},
         "56000000"},
        {"8007 becomes 8000", [&] { leaveRate("8007"); }, {"02 01 06 04 70 01 93 00 00 1F 40 00"}, "8000"},
        {"the highest rate stays", [&] { leaveRate("56000000"); }, {"02 01 06 04 70 01 93 03 56 7E 00 00"},
         "56000000"},
        {"below the range: 8000", [&] { leaveRate("5"); }, {"02 01 06 04 70 01 93 00 00 1F 40 00"}, "8000"},
        {"all: what was read, written back identically, in order",
         [&] {
             FreshModule();
             ASSERT_TRUE(p->BFbtnLoadClick());
             // With cbSaveAll checked, every writable register is sent even though none changed:
             // 0x191, 0x192, 0x198, 0x197 and 0x193, in that order. The MAC and the other two
             // rates are not sent, and 38000000 goes out as 02 43 D5 80.
             p->cbSaveAll->setChecked(true);
         },
         {"02 01 06 04 70 01 91 C0 A8 01 0A 00", "02 01 06 02 70 01 92 04 D2 00", "02 01 06 01 70 01 98 00 00",
          "02 01 06 04 70 01 97 EF 01 01 01 00", "02 01 06 04 70 01 93 02 43 D5 80 00"},
         "38000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Operator();
        if (*c.Rate) {
            EXPECT_EQ(p->neNCOFreq->text().toStdString(), c.Rate);
        }
        // Clearing the requests keeps LastEntries to this case's save.
        emu.ClearRequests();
        ASSERT_TRUE(p->BFbtnSaveClick());
        // All entries of one save travel in a single block to the module.
        EXPECT_EQ(ModuleBlocks().size(), 1u);
        EXPECT_EQ(LastEntries(), c.Entries);
        EXPECT_TRUE(Marked(p).empty());
    }
    SetControlBeepHook(nullptr);
    window->hide();

    // A refused write keeps the marks.
    p->cbSaveAll->setChecked(false);
    Type(p->nePort, "4321");
    modules.FailRegister(1, 6, 0x192);
    status.clear();
    EXPECT_FALSE(p->BFbtnSaveClick());
    EXPECT_EQ(status, std::vector<std::string>{caption + ": Ein oder mehrere Befehle wurden NICHT verarbeitet!"});
    // The refused register's control keeps its mark, so a later save sends it again.
    EXPECT_EQ(Marked(p), std::vector<std::string>{"nePort"});
}

TEST_F(DVBIPPage, TheBlockLoadsIntoAFreshPageAndDamagedOnesAreRefused)
{
    // A module receiving a multicast group, not locked, with rates of its own.
    FreshModule(true);
    modules.SetRegister(1, 6, 1, 0x198, Bytes("01"));
    // 01 31 2D 00 is 20000000 for the input rate, and 01 31 2D 08 is 20000008 for the NCO
    // frequency.
    modules.SetRegister(1, 6, 1, 0x196, Bytes("01 31 2D 00"));
    modules.SetRegister(1, 6, 1, 0x193, Bytes("01 31 2D 08"));
    TDVBIPPropFrame* live = P();
    ASSERT_TRUE(live->BFbtnLoadClick());
    ASSERT_EQ(Shown(live)[5], "multicast");
    TMemoryStream out;
    ASSERT_TRUE(live->SaveToStream(&out));
    const std::string bytes = out.Data();
    // A page for slot index 5 that is not part of the model, so loading into it touches neither
    // the model nor the device.
    auto makeFresh = [] { return std::make_unique<TDVBIPPropFrame>(nullptr, "DVB-IP", mkInput, 5, 1, false, false); };

    emu.ClearRequests();
    auto fresh = makeFresh();
    int lamp = 0;
    // Loading reports the block's lamp state through this callback, always with channel 1 here.
    fresh->OnFrontendStatus = [&](int state, int channel) {
        lamp = state;
        EXPECT_EQ(channel, 1);
    };
    TMemoryStream in(bytes);
    ASSERT_TRUE(fresh->LoadFromStream(&in));
    // A good block is consumed to its last byte.
    EXPECT_EQ(in.Remaining(), 0);
    // The output bit rate is not part of the block.
    const std::vector<std::string> expected = [&] {
        std::vector<std::string> s = Shown(live);
        s[8] = "0";
        return s;
    }();
    EXPECT_EQ(Shown(fresh.get()), expected);
    // The block's 20000008 is taken exactly as stored, unlike a value corrected on leaving the
    // field.
    EXPECT_EQ(Shown(fresh.get())[7], "20000008");
    EXPECT_EQ(lamp, 6);
    EXPECT_TRUE(Marked(fresh.get()).empty());
    // Loading a block sends no request to the device.
    EXPECT_EQ(emu.RequestCount(), 0u);
    // Saving the loaded page reproduces the same bytes.
    ExpectSavedAs(fresh.get(), bytes);

    // The base and input parts come first; the page's own fields follow and are decoded here so
    // they can be damaged one at a time.
    const std::string prefix = InheritedPart(live);
    TMemoryStream ownStream(bytes.substr(prefix.size()));
    DVBIPPageCore::TBlock own;
    ASSERT_TRUE(DVBIPPageCore::ReadBlock(&ownStream, own));
    using B = DVBIPPageCore::TBlock;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each entry breaks one field. The port must fit two bytes and be a finite number, each
    // address must be four dotted octets up to 255, and the status must not exceed a byte or fall
    // below -1.
    const std::vector<std::pair<const char*, std::function<void(B&)>>> damages{
        {"port past two bytes", [](B& b) { b.Port = 65536; }},
        {"negative port", [](B& b) { b.Port = -1; }},
        {"port NaN", [&](B& b) { b.Port = nan; }},
        {"port infinite", [&](B& b) { b.Port = inf; }},
        {"unicast address of three octets", [](B& b) { b.IPAddr = "192.168.1"; }},
        {"unicast address empty", [](B& b) { b.IPAddr.clear(); }},
        {"multicast address with an octet past 255", [](B& b) { b.MultiIPAddr = "256.1.1.1"; }},
        {"multicast address a host name", [](B& b) { b.MultiIPAddr = "group.example"; }},
        {"status past a byte", [](B& b) { b.ModuleStatus = 256; }},
        {"status below -1", [](B& b) { b.ModuleStatus = -2; }},
    };
    std::vector<std::string> bad;
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        B b = own;
        damage(b);
        TMemoryStream s;
        ASSERT_TRUE(DVBIPPageCore::WriteBlock(&s, b));
        // A damage that left the bytes unchanged would test nothing.
        ASSERT_NE(s.Data(), bytes.substr(prefix.size()));
        bad.push_back(prefix + s.Data());
    }
    // Every truncation of the good block, from empty to one byte short, must be refused as well.
    for (size_t cut = 0; cut < bytes.size(); ++cut) bad.push_back(bytes.substr(0, cut));
    auto other = makeFresh();
    // The port mark shows whether a refused load disturbs the page's marks.
    other->nePort->SetValue(4000);
    const std::vector<std::string> before = Shown(other.get());
    int fired = 0;
    other->OnFrontendStatus = [&](int, int) { ++fired; };
    for (size_t i = 0; i < bad.size(); ++i) {
        TMemoryStream s(bad[i]);
        EXPECT_FALSE(other->LoadFromStream(&s)) << i;
        // A refused load rewinds the stream to where it started.
        EXPECT_EQ(s.Position(), 0) << i;
    }
    EXPECT_EQ(Shown(other.get()), before);
    EXPECT_EQ(Marked(other.get()), std::vector<std::string>{"nePort"});
    // No refused block reaches the lamp callback.
    EXPECT_EQ(fired, 0);
    // A null stream is refused too.
    EXPECT_FALSE(other->LoadFromStream(nullptr));
}

TEST_F(DVBIPPage, AConfigurationWithADamagedPageBlockChangesNothing)
{
    // A module that is not locked: the new tile's lamp shows the loaded status.
    FreshModule(true);
    ASSERT_TRUE(P()->BFbtnLoadClick());
    TMemoryStream body;
    ASSERT_TRUE(model->SaveToStream(&body));
    TMemoryStream pageBlock;
    ASSERT_TRUE(P()->SaveToStream(&pageBlock));
    // The page block appears unchanged inside the whole configuration, so its bytes can be located
    // and altered there.
    const size_t at = body.Data().find(pageBlock.Data());
    ASSERT_NE(at, std::string::npos);
    // The page's own fields end with the module status (32 bits, little-endian); it becomes 256.
    std::string bytes = body.Data();
    // The stored status 49 is 31 00 00 00. Setting its first two bytes to 00 01 gives 00 01 00 00,
    // which is 256, one past a byte.
    bytes[at + pageBlock.Data().size() - 4] = 0;
    bytes[at + pageBlock.Data().size() - 3] = 1;
    // The tile object is kept so the test can tell whether the load replaced it.
    ICommonModFrame* tile = model->Modules[5].get();
    const std::vector<std::string> before = Shown(P());
    TMemoryStream in(bytes);
    EXPECT_FALSE(model->LoadFromStream(&in));
    // A refused configuration keeps the same tile object and leaves the page unchanged.
    EXPECT_EQ(model->Modules[5].get(), tile);
    EXPECT_EQ(Shown(P()), before);

    TMemoryStream good(body.Data());
    ASSERT_TRUE(model->LoadFromStream(&good));
    // A good configuration builds a new tile object for the slot.
    EXPECT_NE(model->Modules[5].get(), tile);
    std::vector<std::string> loaded = before;
    loaded[8] = "0"; // the output bit rate is not part of the block
    EXPECT_EQ(Shown(P()), loaded);
    EXPECT_EQ(Shown(P())[10], "lamp 6");
    // The new tile's lamp shows the loaded status without any read from the device.
    EXPECT_EQ(Tile()->ledFE1Status->State(), 6);
    EXPECT_TRUE(Marked(P()).empty());
}

} // namespace
