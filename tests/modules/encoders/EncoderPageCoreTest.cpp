// The encoder pages' core: the version gates, the bytes of the settings read and written (no choice,
// raw numbers outside the items, the video standard and multiplex by the module's software), the SDI
// source and gain codes, the encoder's own SDT byte for byte (names, PAT identity, too long names) and
// the block fields (round trip, damaged blocks refused).
#include "EncoderPageCore.h"

#include "DVB_PAT.h"
#include "DVB_SDT.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace EncoderPageCore;

namespace {

// Each byte becomes two upper-case hex digits, with a space between bytes, so "\x12\xAB" gives "12
// AB" and an empty string gives "". The expected strings in every test below are written in this
// form.
std::string Hex(const std::string& bytes)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : bytes) {
        if (!r.empty()) r += ' ';
        r += digits[c >> 4];
        r += digits[c & 15];
    }
    return r;
}

std::string HexOf(const std::string& text) { return Hex(text); }

// "0x12F=01" per command.
std::vector<std::string> Listed(const ModPageCore::TCommandList& list)
{
    std::vector<std::string> r;
    for (const auto& [code, data] : list) {
        char head[16];
        // %03X pads each command code to three hex digits, so 0x12F prints "12F" and 0 prints
        // "000". A command with data, say 0x12F with "\x01", lists as "12F=01".
        std::snprintf(head, sizeof head, "%03X", code);
        r.push_back(std::string(head) + (data.empty() ? "" : "=" + Hex(data)));
    }
    return r;
}

// The bytes of section 0 of the SDT's actual-TS sub-table (from table_id on).
std::string SectionBytes(const TSDT& sdt)
{
    TDynByteArray bytes;
    // Both guards let a TSDT with no sub-table, or one that was emptied, give an empty string. The
    // too-long-name case relies on this when it checks that a failed build leaves nothing behind.
    if (sdt.GetTableCount() > 0 && sdt.Table(0)) sdt.Table(0)->GetSectionData(0, bytes);
    return std::string(bytes.begin(), bytes.end());
}

void AddPATSection(TPAT& pat, uint16_t tsid, const std::vector<uint16_t>& programs)
{
    TPATTable* t = pat.Table(0);
    // The assertion ends this helper early if AddSection gives a negative index. In that case no
    // entries are added to a missing section.
    const int i = t->AddSection();
    ASSERT_GE(i, 0);
    TPASection* s = t->Section(i);
    s->table_id_extension = tsid;
    for (uint16_t p : programs) {
        auto e = std::make_unique<TProgramAssociationEntry>();
        e->program_number = p;
        // Programme 0 is given PID 0x10. Every other programme p gets 0x100 + p, so programme 7
        // sits on PID 0x107.
        e->PID = p == 0 ? 0x10 : static_cast<uint16_t>(0x100 + p);
        s->Entries.push_back(std::move(e));
    }
}

// Only the given setting gets an index. The others keep TToWrite's default, which the "nothing to
// write" case shows produces no command.
TToWrite Only(TSetting s, int32_t index)
{
    TToWrite w;
    w[s] = index;
    return w;
}

// All(-1) marks every setting as no choice, which the write cases expect to go out as FF bytes.
TToWrite All(int32_t index)
{
    TToWrite w;
    for (auto& v : w) v = index;
    return w;
}

} // namespace

// The cases show the video standard opening at minor 30 and both the multiplex and SECAM opening
// at minor 40. A major above 1 opens all three, and a major of 0 or empty text opens none.
TEST(EncoderPageCore, VersionGates)
{
    struct Case {
        const char* Text;
        bool Video, Multiplex, Secam;
    };
    for (const Case& c : std::vector<Case>{{"1.2900", false, false, false},
                                           {"1.3000", true, false, false},
                                           {"1.3999", true, false, false},
                                           {"1.4000", true, true, true},
                                           {"2.0000", true, true, true},
                                           {"0.9900", false, false, false},
                                           {"", false, false, false},
                                           {"x.4500", true, true, true}, // no number before the ".": major 1
                                           {"1.x0", false, false, false},
                                           {"1.4", false, false, false}, // one digit: minor 4
                                           {"45", true, true, true}}) {  // no ".": minor from the first two
        SCOPED_TRACE(c.Text);
        const TSoftwareGates g = SoftwareGates(c.Text);
        EXPECT_EQ(g.VideoStdSupported, c.Video);
        EXPECT_EQ(g.MultiplexSupported, c.Multiplex);
        EXPECT_EQ(g.Secam, c.Secam);
    }
    // The cases expect the bitrate off for "1.0000", empty text and "x", and on for the other
    // major numbers listed.
    for (const auto& [text, on] : std::vector<std::pair<const char*, bool>>{
             {"1.0000", false}, {"2.0000", true}, {"0.5000", true}, {"", false}, {"x", false}, {"3", true}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(BitrateEnabled(text), on);
    }
    // Status 0x30 maps to lamp 1 and 0x31 to lamp 7. Both 0x32 and -1 map to lamp 6.
    EXPECT_EQ(StatusLEDState(0x30), 1);
    EXPECT_EQ(StatusLEDState(0x31), 7);
    EXPECT_EQ(StatusLEDState(0x32), 6);
    EXPECT_EQ(StatusLEDState(-1), 6);
}

TEST(EncoderPageCore, ReadCommandsAndAnswers)
{
    // Without the video standard or multiplex, the AV read has 14 commands. Each gate adds one at
    // the end: 12F for the video standard and 149 for the multiplex, giving 16 with both.
    EXPECT_EQ(Listed(AVReadCommands(false, false)),
              (std::vector<std::string>{"000", "001", "004", "010", "120", "121", "122", "12A", "123", "12C", "12D",
                                        "12B", "128", "129"}));
    EXPECT_EQ(Listed(AVReadCommands(true, true)).size(), 16u);
    EXPECT_EQ(Listed(AVReadCommands(true, false)).back(), "12F");
    EXPECT_EQ(Listed(AVReadCommands(false, true)).back(), "149");
    // The SDI read always asks for 12F and 149, then adds 142 to 148 for the SDI values.
    EXPECT_EQ(Listed(SDIReadCommands()),
              (std::vector<std::string>{"000", "001", "004", "010", "120", "121", "122", "12A", "123", "12C", "12D",
                                        "12B", "128", "129", "12F", "149", "142", "143", "144", "145", "146", "147",
                                        "148"}));

    // Answers: status, then the ten settings, then the video standard and "Encodieren".
    auto answers = [](std::vector<std::string> tail) {
        // There is one answer per head command (000, 001, 004, 010). The last one is the status
        // byte 0x31, which DecodeAVRead is expected to report over the old 0x30.
        std::vector<std::string> a{"1.4000", "2.0000", std::string(4, '\0'), "\x31"};
        // All ten settings answer 1, so GOP must decode to index 1 in every case.
        for (int i = 0; i < 10; ++i) a.push_back(std::string(1, static_cast<char>(1)));
        a.insert(a.end(), tail.begin(), tail.end());
        return a;
    };
    const TSoftwareGates all = SoftwareGates("1.4000");
    struct Case {
        const char* Name;
        std::vector<std::string> Tail;
        bool AskedVideo, AskedMultiplex;
        TSoftwareGates Now;
        int Video, Multiplex; // -2: not taken
    };
    // In the expected columns, -1 means the answer was taken but names no item. -2 means nothing
    // was taken and the optional stays empty.
    const std::vector<Case> cases{
        {"both", {"\x02", "\x01"}, true, true, all, 2, 0},
        {"multiplex 3 is Audio/Video", {"\x01", "\x03"}, true, true, all, 1, 2},
        {"multiplex 0 is no choice", {"\x01", std::string(1, '\0')}, true, true, all, 1, -1},
        {"multiplex 4 names no item", {"\x01", "\x04"}, true, true, all, 1, -1},
        {"video standard 3 names no item", {"\x03", "\x01"}, true, true, all, -1, 0},
        {"SECAM is no item below 1.40", {"\x02"}, true, false, SoftwareGates("1.3000"), -1, -2},
        {"an answer of two bytes is not taken", {std::string(2, '\x01'), "\x01"}, true, true, all, -2, 0},
        {"asked before, gone after the read", {"\x01"}, true, false, SoftwareGates("1.2000"), -2, -2},
        {"not asked: the multiplex answer stays where it is", {"\x02"}, false, true, all, -2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TReadValues v = DecodeAVRead(answers(c.Tail), 0x30, c.AskedVideo, c.AskedMultiplex, c.Now);
        EXPECT_EQ(v.ModuleStatus, 0x31);
        // value_or(-2) turns an empty optional into -2, so "not taken" can be compared in the same
        // column as real indices.
        EXPECT_EQ(v.Settings[VideoStd].value_or(-2), c.Video);
        EXPECT_EQ(v.Settings[Multiplex].value_or(-2), c.Multiplex);
        EXPECT_EQ(v.Settings[GOP].value_or(-2), 1);
    }
    // A byte past a list's items is no choice; another length is no answer; no status keeps the old one.
    std::vector<std::string> a = answers({});
    // An empty status answer keeps the 0x30 passed in rather than clearing it.
    a[3] = "";
    // Bitrate mode has two items, so byte 2 lies past them and decodes to -1. For CBR, byte 4 is
    // still inside its five items.
    a[4] = "\x02";                 // bitrate mode: 2 items
    a[5] = "\x04";                 // CBR: 5 items
    // A two-byte answer where one byte is expected is not taken at all, which leaves VBRRange
    // empty.
    a[6] = std::string(2, '\x01'); // VBR
    const TReadValues v = DecodeAVRead(a, 0x30, false, false, all);
    EXPECT_EQ(v.ModuleStatus, 0x30);
    EXPECT_EQ(v.Settings[BitrateMode].value_or(-2), -1);
    EXPECT_EQ(v.Settings[CBRRate].value_or(-2), 4);
    EXPECT_EQ(v.Settings[VBRRange].value_or(-2), -2);

    // SDI: the video standard's answer is never taken.
    std::vector<std::string> s = answers({"\x01", "\x01", "\x01", "\x05", "\x0F", "\x83", "\x84", "\x41", "\x03"});
    const TReadValues sv = DecodeSDIRead(s, -1);
    EXPECT_FALSE(sv.Settings[VideoStd]);
    EXPECT_EQ(sv.Settings[Multiplex].value_or(-2), 0);
    EXPECT_EQ(sv.ClockStatus.value_or(-2), 1);
    EXPECT_EQ(sv.InputStatus.value_or(-2), 5);
    EXPECT_EQ(sv.Divider.value_or(-2), 15);
    EXPECT_EQ(sv.LeftSource.value_or(-2), 5);
    EXPECT_EQ(sv.LeftGain.value_or(-2), 1);
    EXPECT_EQ(sv.RightSource.value_or(-2), -1);
    EXPECT_EQ(sv.RightGain.value_or(-2), -1);
}

TEST(EncoderPageCore, SourceAndGainCodes)
{
    // Every source item must round-trip through its code. This makes SourceCode and SourceItem
    // exact inverses over 0 to SourceItems-1.
    for (int item = 0; item < SourceItems; ++item) {
        const auto code = SourceCode(item);
        ASSERT_TRUE(code);
        EXPECT_EQ(SourceItem(*code), item);
    }
    EXPECT_EQ(SourceCode(1).value_or(0), 0x40);
    EXPECT_EQ(SourceCode(5).value_or(0), 0x83);
    EXPECT_EQ(SourceCode(13).value_or(0), 0x8B);
    EXPECT_FALSE(SourceCode(-1));
    EXPECT_FALSE(SourceCode(14));
    // These codes fall between or beyond the table's codes, so each must map back to -1.
    for (uint8_t code : {0x8C, 0x41, 0x01, 0x7F, 0xFF}) EXPECT_EQ(SourceItem(code), -1) << int(code);
    // Gain items 0 to 6 use these codes in order. Item 3, 0x01, is also what GainCode returns for
    // an index outside the items.
    const std::vector<uint8_t> gains{0x88, 0x84, 0x82, 0x01, 0x02, 0x04, 0x08};
    for (int item = 0; item < GainItems; ++item) {
        EXPECT_EQ(GainCode(item), gains[static_cast<size_t>(item)]);
        EXPECT_EQ(GainItem(gains[static_cast<size_t>(item)]), item);
    }
    EXPECT_EQ(GainCode(-1), 0x01);
    EXPECT_EQ(GainCode(7), 0x01);
    for (uint8_t code : {0x03, 0x00, 0x80, 0x10}) EXPECT_EQ(GainItem(code), -1) << int(code);
}

TEST(EncoderPageCore, WriteCommands)
{
    struct Case {
        const char* Name;
        ModPageCore::TCommandList Commands;
        std::vector<std::string> Expected;
    };
    // No choice is written as FF for each of the ten settings, in the same order the read uses.
    const std::vector<std::string> noneOfTen{"120=FF", "121=FF", "122=FF", "12A=FF", "123=FF",
                                             "12C=FF", "12D=FF", "12B=FF", "128=FF", "129=FF"};
    // The head goes before the ten settings and the tail after them. This is how 12F appears on
    // both sides in the "no choice anywhere" case.
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), noneOfTen.begin(), noneOfTen.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // With sources at -1 no 145 or 147 goes out, while gains at -1 still write 0x01 and the
    // divider writes FF. This is the "SDI without choices" expectation.
    TSDISettings sdiNone;
    sdiNone.Divider = -1;
    sdiNone.LeftSource = -1;
    sdiNone.LeftGain = -1;
    sdiNone.RightSource = -1;
    sdiNone.RightGain = -1;
    // Source 2 writes 0x80 and source 1 writes 0x40. Gain 1 writes 0x84 and gain 6 writes 0x08.
    // Divider 15 writes 0x0F.
    TSDISettings sdiSet;
    sdiSet.LeftSource = 2;
    sdiSet.LeftGain = 1;
    sdiSet.RightSource = 1;
    sdiSet.RightGain = 6;
    sdiSet.Divider = 15;
    const std::vector<Case> cases{
        {"nothing to write", AVWriteCommands(TToWrite{}, true, true), {}},
        {"the video standard alone goes out twice", AVWriteCommands(Only(VideoStd, 1), true, true),
         {"12F=01", "12F=01"}},
        {"never on a module without it", AVWriteCommands(Only(VideoStd, 1), false, true), {}},
        {"no choice anywhere", AVWriteCommands(All(-1), true, true), with({"12F=FF"}, {"12F=FF"})},
        {"an index past the items is no choice", AVWriteCommands(Only(CBRRate, 5), true, true), {"121=FF"}},
        {"Encodieren Audio is 1", AVWriteCommands(Only(Multiplex, 0), true, true), {"149=01"}},
        {"Encodieren Audio/Video is 3", AVWriteCommands(Only(Multiplex, 2), false, true), {"149=03"}},
        {"Encodieren without the register", AVWriteCommands(Only(Multiplex, 0), true, false), {}},
        {"old module, all settings", AVWriteCommands(All(-1), false, false), noneOfTen},
        {"the settings' own items", AVWriteCommands(Only(GOP, 3), false, false), {"129=03"}},
        {"SDI without choices", SDIWriteCommands(All(-1), sdiNone),
         with({}, {"144=FF", "146=01", "148=01"})},
        {"SDI codes", SDIWriteCommands(Only(Multiplex, 1), sdiSet),
         {"149=02", "144=0F", "145=80", "146=84", "147=40", "148=08"}},
        {"SDI never writes the video standard", SDIWriteCommands(Only(VideoStd, 0), TSDISettings{}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Listed(c.Commands), c.Expected);
    }
}

TEST(EncoderPageCore, OwnSDT)
{
    // These header bytes are shared by both service types. The cases differ only in the
    // service-type byte and the CRC after the names.
    const std::string header = "42 80 32 01 11 05 00 00 00 01 00 00 01 00 00 21 48 1F ";
    // Each name is preceded by its length byte: 13 for the provider and 15 for the service.
    const std::string names = HexOf("\x0D" "NAVO Tidemark" "\x0F" "MPEG-AV Slot #1");
    struct Case {
        const char* Name;
        uint8_t Type;
        std::string Expected;
    };
    for (const Case& c : std::vector<Case>{{"television", ServiceTypeTV, header + "01 " + names + " DE 42 6D CE"},
                                           {"radio", ServiceTypeRadio, header + "02 " + names + " BC D0 79 46"}}) {
        SCOPED_TRACE(c.Name);
        TSDT sdt;
        ASSERT_TRUE(BuildOwnSDT(sdt, TServiceIdentity{}, c.Type, "NAVO Tidemark", "MPEG-AV Slot #1"));
        EXPECT_EQ(Hex(SectionBytes(sdt)), c.Expected);
        ASSERT_EQ(sdt.GetTableCount(), 1);
        const TSDTTable* t = sdt.Table(0);
        EXPECT_EQ(t->GetSectionCount(), 1);
        EXPECT_EQ(t->PID, 0x0011);
        // One packet, counter 0, the pointer byte before the section.
        const std::string packet = t->GetPacket(0, 0);
        // The section goes into one 188-byte packet. GetPacket's second argument is the continuity
        // counter, here 0.
        ASSERT_EQ(packet.size(), 188u);
        EXPECT_EQ(Hex(packet.substr(0, 5)), "47 40 11 10 00");
        const TSDSection* s = t->Section(0);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->Entries.size(), 1u);
        EXPECT_EQ(s->Entries[0]->service_id, 1);
    }

    // The PAT gives the identity: its first section's transport_stream_id and the first programme that is
    // not the network entry.
    struct PATCase {
        const char* Name;
        std::vector<std::vector<uint16_t>> Sections;
        uint16_t Tsid, Sid;
    };
    // Without a PAT, or with an empty first section, the identity stays at 0x0111 and service 1. A
    // first section holding only programme 0 still gives its transport_stream_id, but the service
    // stays 1.
    for (const PATCase& c : std::vector<PATCase>{{"no PAT", {}, 0x0111, 1},
                                                 {"programme 0 first", {{0, 7, 9}}, 0x0ABC, 7},
                                                 {"programme 3", {{3}}, 0x0ABC, 3},
                                                 {"an empty first section", {{}, {4}}, 0x0111, 1},
                                                 {"only the network entry", {{0}}, 0x0ABC, 1}}) {
        SCOPED_TRACE(c.Name);
        TPAT pat;
        for (const auto& programs : c.Sections) AddPATSection(pat, 0x0ABC, programs);
        const TServiceIdentity id = IdentityOf(pat);
        EXPECT_EQ(id.TransportStreamId, c.Tsid);
        EXPECT_EQ(id.ServiceId, c.Sid);
        TSDT sdt;
        ASSERT_TRUE(BuildOwnSDT(sdt, id, ServiceTypeTV, "P", "S"));
        const std::string bytes = SectionBytes(sdt);
        ASSERT_GT(bytes.size(), 13u);
        // Bytes 3 and 4 of the section hold the transport_stream_id, and bytes 11 and 12 hold the
        // service_id, each high byte first.
        EXPECT_EQ(Hex(bytes.substr(3, 2)), Hex(std::string{char(c.Tsid >> 8), char(c.Tsid & 0xFF)}));
        EXPECT_EQ(Hex(bytes.substr(11, 2)), Hex(std::string{char(c.Sid >> 8), char(c.Sid & 0xFF)}));
    }

    // 252 characters fit one descriptor (length 255); one more builds nothing and leaves no old SDT.
    TSDT sdt;
    // 200 + 52 = 252 name characters, plus the two length bytes and the type byte, give a
    // descriptor length of exactly 255.
    ASSERT_TRUE(BuildOwnSDT(sdt, TServiceIdentity{}, ServiceTypeTV, std::string(200, 'p'), std::string(52, 's')));
    const std::string full = SectionBytes(sdt);
    // The size is the 3 bytes up to the section length, 12 bytes of fixed header fields and CRC,
    // the 5-byte service entry head, and the 2 + 255 descriptor bytes.
    ASSERT_EQ(full.size(), 3u + 12u + 5u + 257u);
    // Offset 16 is the descriptor's tag, followed by its length byte at the maximum 0xFF.
    EXPECT_EQ(Hex(full.substr(16, 2)), "48 FF");
    // One more character would need a descriptor length of 256, so the build fails. The same TSDT
    // is reused to show that its earlier section is discarded.
    EXPECT_FALSE(BuildOwnSDT(sdt, TServiceIdentity{}, ServiceTypeTV, std::string(200, 'p'), std::string(53, 's')));
    EXPECT_TRUE(SectionBytes(sdt).empty());
    // The sub-table itself remains, but with zero sections.
    EXPECT_EQ(sdt.Table(0)->GetSectionCount(), 0);
}

TEST(EncoderPageCore, Block)
{
    TBlock b;
    b.Serial = "00123456";
    b.ModuleStatus = 0x31;
    // There are twelve setting indices in block order, matching SettingCount.
    b.Settings = {2, 0, 1, 4, 3, 1, 3, 3, 2, 2, 1, 3};
    b.Provider = "NAVO Tidemark";
    b.Service = "MPEG-AV Slot #1";
    TSDIBlock s;
    s.ClockStatus = 1;
    s.InputStatus = 5;
    s.Divider = 15;
    // Source 13 is the last source item, and -1 (no choice) must also survive the round trip.
    s.LeftSource = 13;
    s.LeftGain = 6;
    s.RightSource = -1;
    s.RightGain = 0;
    TMemoryStream out;
    ASSERT_TRUE(WriteBlock(&out, b));
    ASSERT_TRUE(WriteSDIBlock(&out, s));
    const std::string bytes = out.Data();
    // Serial (4 + 8), status, twelve indices, two names, seven SDI numbers.
    EXPECT_EQ(bytes.size(), 12u + 4u + 48u + 17u + 19u + 28u);
    {
        TMemoryStream in(bytes);
        TBlock r;
        TSDIBlock rs;
        ASSERT_TRUE(ReadBlock(&in, r));
        ASSERT_TRUE(ReadSDIBlock(&in, rs));
        EXPECT_EQ(in.Remaining(), 0);
        EXPECT_EQ(r.Serial, b.Serial);
        EXPECT_EQ(r.ModuleStatus, b.ModuleStatus);
        EXPECT_EQ(r.Settings, b.Settings);
        EXPECT_EQ(r.Provider, b.Provider);
        EXPECT_EQ(r.Service, b.Service);
        EXPECT_EQ(rs.LeftSource, 13);
        EXPECT_EQ(rs.RightSource, -1);
        EXPECT_EQ(rs.InputStatus, 5);
    }
    // Every prefix shorter than the whole stream must make one of the two reads fail, so no
    // truncation is accepted.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TMemoryStream in(bytes.substr(0, cut));
        TBlock r;
        TSDIBlock rs;
        EXPECT_FALSE(ReadBlock(&in, r) && ReadSDIBlock(&in, rs)) << cut;
    }
    // Values the page cannot hold refuse the block.
    struct Case {
        const char* Name;
        std::function<void(TBlock&, TSDIBlock&)> Damage;
    };
    // Each damage stays just outside what the page holds, for example 250 + 3 = 253 name
    // characters against the 252 that fit.
    const std::vector<Case> cases{
        {"video standard 3", [](TBlock& x, TSDIBlock&) { x.Settings[VideoStd] = 3; }},
        {"CBR -2", [](TBlock& x, TSDIBlock&) { x.Settings[CBRRate] = -2; }},
        {"GOP 4", [](TBlock& x, TSDIBlock&) { x.Settings[GOP] = 4; }},
        {"status 256", [](TBlock& x, TSDIBlock&) { x.ModuleStatus = 256; }},
        {"names of 253 characters", [](TBlock& x, TSDIBlock&) {
             x.Provider = std::string(250, 'p');
             x.Service = "abc";
         }},
        {"clock status -1", [](TBlock&, TSDIBlock& y) { y.ClockStatus = -1; }},
        {"input status 256", [](TBlock&, TSDIBlock& y) { y.InputStatus = 256; }},
        {"divider 16", [](TBlock&, TSDIBlock& y) { y.Divider = 16; }},
        {"source 14", [](TBlock&, TSDIBlock& y) { y.RightSource = 14; }},
        {"gain 7", [](TBlock&, TSDIBlock& y) { y.LeftGain = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBlock x = b;
        TSDIBlock y = s;
        c.Damage(x, y);
        TMemoryStream o;
        // Writing accepts the damaged values. Only reading is expected to refuse them.
        ASSERT_TRUE(WriteBlock(&o, x) && WriteSDIBlock(&o, y));
        TMemoryStream in(o.Data());
        TBlock r;
        TSDIBlock rs;
        EXPECT_FALSE(ReadBlock(&in, r) && ReadSDIBlock(&in, rs));
    }
}
