// Device model without a device: switch matrix per model, test-output selections, module table
// parsing and the tiles it creates, version texts.
#include "DeviceTestSupport.h"
#include "Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace devtest;

namespace {

class ModelFixture : public ::testing::Test {
protected:
    // Views are registered before the model is built, because the model keeps a pointer to Views.
    // Event logging is hooked up only after construction.
    void SetUp() override
    {
        m_dir = qztest::MakeTempDir();
        RegisterFakes(Views, &Log, false);
        Model = std::make_unique<TQZRemux>(m_dir + "/derozer.dat", &Views);
        LogModelEvents(*Model, Log);
    }
    // The model is destroyed before its directory is removed. remove_all takes an error_code, so a
    // failed removal is ignored instead of throwing.
    void TearDown() override
    {
        Model.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Only switch bytes 1..8 are written. Matrix[0], the mux byte, keeps its value.
    void Fill(uint8_t v)
    {
        for (int b = 1; b <= 8; ++b) Model->Matrix[static_cast<size_t>(b)] = v;
    }

    // Views and Log are declared before Model, so they are destroyed after it. TearDown also
    // resets Model explicitly.
    TDeviceViewFactory Views;
    TViewLog Log;
    std::unique_ptr<TQZRemux> Model;

private:
    std::string m_dir;
};

// A 16-byte module-table entry.
std::string Entry(int kind, int slot, const std::string& type, uint16_t sw = 0, uint16_t hw = 0)
{
    // The layout is: byte 0 is the kind and byte 1 the 1-based slot. Bytes 2..9 hold the type,
    // zero padded. Bytes 10..11 and 12..13 hold the software and hardware words big-endian. Bytes
    // 14..15 stay zero.
    std::string e(16, '\0');
    e[0] = static_cast<char>(kind);
    e[1] = static_cast<char>(slot);
    // A type longer than 8 characters is cut to 8. An 8-character type fills the field with no
    // terminating zero.
    e.replace(2, std::min<size_t>(type.size(), 8), type.substr(0, 8));
    // High byte first, so sw = 10203 = 0x27DB gives e[10] = 0x27 and e[11] = 0xDB.
    e[10] = static_cast<char>(sw >> 8);
    e[11] = static_cast<char>(sw);
    e[12] = static_cast<char>(hw >> 8);
    e[13] = static_cast<char>(hw);
    return e;
}

// A table with every slot empty but well formed.
std::string EmptyTable()
{
    // The table has eleven 16-byte entries, 176 bytes in total. Table indices 0..5 are input slots
    // 1..6, 6..9 are CI slots 1..4, and 10 is the single output slot.
    std::string t;
    for (int i = 1; i <= 6; ++i) t += Entry(1, i, "");
    for (int i = 1; i <= 4; ++i) t += Entry(2, i, "");
    t += Entry(3, 1, "");
    return t;
}

// The entry at index i starts at byte i * 16. For example, index 10 replaces bytes 160..175.
void Put(std::string& table, int index, const std::string& entry) { table.replace(size_t(index) * 16, 16, entry); }

// The case table is read as follows: slot numbers are 0-based, so input slot 4 is reported as 3.
// The top two bits of every switch byte are written by Fill, so 0x40 gives s = 1 and 0x80 gives s
// = 2. A case with Slot -1 expects a return of -1 and both outputs set to -1. Any other case
// expects a return of 0.
TEST_F(ModelFixture, ChannelOfTSPerModelAndSwitchBytes)
{
    struct TCase {
        int Model;
        uint8_t Fill; // every switch byte
        int TS, Slot, Channel;
    };
    const std::vector<TCase> cases{
        // fixed routing models: nothing to program
        {5172, 0x40, 1, -1, -1}, {5173, 0x80, 5, -1, -1}, {5174, 0x40, 8, -1, -1},
        // 6381: TS 1..4 fixed from input slots 4..1, channel 1; nothing above 4
        {6381, 0x00, 1, 3, 1}, {6381, 0x40, 2, 2, 1}, {6381, 0x80, 3, 1, 1}, {6381, 0xC0, 4, 0, 1},
        {6381, 0x40, 5, -1, -1}, {6381, 0x40, 8, -1, -1},
        // 6481, s = 1: channel 2 of slots 4..1
        {6481, 0x40, 1, 3, 2}, {6481, 0x40, 2, 2, 2}, {6481, 0x40, 3, 1, 2}, {6481, 0x40, 4, 0, 2},
        // 6481, s = 2: slots 5 and 6
        {6481, 0x80, 1, 5, 2}, {6481, 0x80, 2, 5, 1}, {6481, 0x80, 3, 4, 2}, {6481, 0x80, 4, 4, 1},
        // 6481, s = 0 and 3: nothing on TS 1..4
        {6481, 0x00, 1, -1, -1}, {6481, 0x3F, 4, -1, -1}, {6481, 0xC0, 2, -1, -1}, {6481, 0xFF, 3, -1, -1},
        // TS 5..8 answer slot 8 - TS, channel 1 whatever the bytes hold
        {6481, 0x00, 5, 3, 1}, {6481, 0xC0, 6, 2, 1}, {6481, 0x80, 7, 1, 1}, {6481, 0x40, 8, 0, 1},
        // an unknown model reads the bytes as 6481 does
        {1234, 0x40, 4, 0, 2}, {-1, 0x80, 1, 5, 2}, {1234, 0x00, 7, 1, 1},
        // out of range
        {6481, 0x40, 0, -1, -1}, {6481, 0x40, 9, -1, -1}, {6381, 0x40, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.Model << " fill 0x" << std::hex << int(c.Fill) << std::dec
                                        << " TS " << c.TS);
        Model->Model = c.Model;
        Fill(c.Fill);
        // The outputs start at 99 so that the -1 cases prove GetChannelOfTS writes both outputs
        // even when it fails.
        int slot = 99, ch = 99;
        EXPECT_EQ(Model->GetChannelOfTS(c.TS, slot, ch), c.Slot < 0 ? -1 : 0);
        EXPECT_EQ(slot, c.Slot);
        EXPECT_EQ(ch, c.Channel);
    }
}

// This is the reverse lookup: for a 0-based slot and a channel, it gives the TS input, or -1. With
// byte5, slot 0 channel 1 gives -1, while ones and twos give TS 8. Because of this, the two
// directions are compared only for TS 1..4 in the next test.
TEST_F(ModelFixture, TSOfChannelPerModel)
{
    struct TCase {
        int Model;
        std::array<uint8_t, 9> M;
        int Slot, Channel, TS;
    };
    const std::array<uint8_t, 9> ones{0, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
    const std::array<uint8_t, 9> twos{0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    const std::array<uint8_t, 9> byte5{0, 0, 0, 0, 0, 0x80, 0, 0, 0};
    const std::vector<TCase> cases{
        {5172, ones, 0, 1, -1}, {5174, twos, 4, 1, -1},
        {6381, ones, 0, 1, 4}, {6381, ones, 0, 2, -1}, {6381, ones, 3, 1, 1}, {6381, ones, 4, 1, -1},
        {6381, twos, 5, 1, -1},
        {6481, ones, 0, 1, 8}, {6481, ones, 3, 1, 5}, {6481, ones, 0, 2, 4}, {6481, ones, 3, 2, 1},
        {6481, ones, 4, 1, -1}, {6481, ones, 5, 2, -1},
        {6481, twos, 0, 1, 8}, {6481, twos, 0, 2, -1}, {6481, twos, 4, 1, 4}, {6481, twos, 4, 2, 3},
        {6481, twos, 5, 1, 2}, {6481, twos, 5, 2, 1},
        {6481, byte5, 0, 2, -1}, {6481, byte5, 4, 1, 4}, {6481, byte5, 0, 1, -1},
        {6481, ones, 6, 1, -1}, {6481, ones, -1, 1, -1}, {6481, ones, 0, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.Model << " slot " << c.Slot << " ch " << c.Channel);
        Model->Model = c.Model;
        Model->Matrix = c.M;
        EXPECT_EQ(Model->GetTSOfChannel(c.Slot, c.Channel), c.TS);
    }
}

// On the programmable model every TS input 1..4 and the channel that feeds it agree both ways, for
// every combination of the source bits of switch bytes 5..8.
TEST_F(ModelFixture, TSInputsOneToFourReadBothWaysAlike)
{
    Model->Model = 6481;
    // The 256 values cover every assignment of a 2-bit source to bytes 5..8. Bits 2k..2k+1 of
    // combo go to bits 7..6 of byte 5 + k. For example, combo 0x1B makes byte 5 0xC0, byte 6 0x80,
    // byte 7 0x40 and byte 8 0x00.
    for (int combo = 0; combo < 256; ++combo) {
        // Clearing the array first keeps the mux byte and switch bytes 1..4 at zero, so only bytes
        // 5..8 vary.
        Model->Matrix = {};
        for (int b = 5; b <= 8; ++b) Model->Matrix[size_t(b)] = uint8_t(((combo >> (2 * (b - 5))) & 3) << 6);
        for (int ts = 1; ts <= 4; ++ts) {
            int slot = -1, ch = -1;
            // A TS input that has no source in this combination is skipped. Only resolved inputs
            // must read back.
            if (Model->GetChannelOfTS(ts, slot, ch) == 0) {
                EXPECT_EQ(Model->GetTSOfChannel(slot, ch), ts) << "combo " << combo << " TS " << ts;
            }
        }
        // Every 0-based slot 0..5 and channel 1..2 is tried. Answers outside 1..4 are skipped,
        // because the check covers only TS 1..4.
        for (int slot = 0; slot < 6; ++slot)
            for (int ch = 1; ch <= 2; ++ch) {
                const int ts = Model->GetTSOfChannel(slot, ch);
                if (ts < 1 || ts > 4) continue;
                int s = -1, c = -1;
                // ASSERT stops this case here. Without a successful lookup, s and c stay -1 and
                // the comparisons below would mean nothing.
                ASSERT_EQ(Model->GetChannelOfTS(ts, s, c), 0);
                EXPECT_EQ(s, slot);
                EXPECT_EQ(c, ch);
            }
    }
}

// Selection -> switch byte and bits 5..4, as the base-unit page names them.
struct TSel {
    // Selection 0 has Byte 0, meaning no switch byte carries a selection. Bits is the value of
    // bits 5..4, mask 0x30, in the named byte.
    int Selection;
    int Byte;
    uint8_t Bits;
};
// Selection 17 is the only entry with both bits set, on byte 8. Every other selection sets exactly
// one of 0x20 or 0x10.
const std::vector<TSel> kSelections{
    {0, 0, 0},     {1, 1, 0x20},  {2, 2, 0x20},  {3, 3, 0x20},  {4, 4, 0x20},  {5, 5, 0x20},
    {6, 7, 0x20},  {7, 5, 0x10},  {8, 6, 0x10},  {9, 7, 0x10},  {10, 8, 0x10}, {11, 6, 0x20},
    {12, 8, 0x20}, {13, 1, 0x10}, {14, 2, 0x10}, {15, 3, 0x10}, {16, 4, 0x10}, {17, 8, 0x30},
};

TEST_F(ModelFixture, TestOutputSelectionsEncodeAndDecode)
{
    for (const auto& s : kSelections) {
        SCOPED_TRACE(s.Selection);
        // Every other bit of the switch bytes and the mux byte stays as it was.
        std::array<uint8_t, 9> m{0xA5, 0xFF, 0xCF, 0xDB, 0x30, 0x14, 0xEA, 0x3C, 0x8E};
        const std::array<uint8_t, 9> before = m;
        // EncodeTestOutput changes m in place and also returns the eight switch bytes. Returned
        // byte b - 1 equals m[b].
        const std::string bytes = TQZRemux::EncodeTestOutput(m, s.Selection);
        ASSERT_EQ(bytes.size(), 8u);
        EXPECT_EQ(m[0], before[0]);
        for (int b = 1; b <= 8; ++b) {
            // Bits 5..4 are cleared in every switch byte, and the selection's bits are then set in
            // its own byte. For example, selection 3 on byte 3 = 0xDB gives 0xCB | 0x20 = 0xEB.
            const uint8_t want = static_cast<uint8_t>((before[size_t(b)] & ~0x30) | (b == s.Byte ? s.Bits : 0));
            EXPECT_EQ(m[size_t(b)], want) << "byte " << b;
            EXPECT_EQ(static_cast<uint8_t>(bytes[size_t(b - 1)]), want);
        }
        EXPECT_EQ(TQZRemux::DecodeTestOutput(m), s.Selection);
    }
    // Out of range: everything cleared, nothing set.
    std::array<uint8_t, 9> m{0, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30};
    // 18 is one past the last selection, 17. All bits 5..4 end cleared, as they would for
    // selection 0.
    TQZRemux::EncodeTestOutput(m, 18);
    for (int b = 1; b <= 8; ++b) EXPECT_EQ(m[size_t(b)], 0);
    TQZRemux::EncodeTestOutput(m, -1);
    EXPECT_EQ(TQZRemux::DecodeTestOutput(m), 0);
}

TEST_F(ModelFixture, TestOutputDecodingPassesOverBothBitsSet)
{
    // Byte 3 holds both bits and is passed over. Byte 8 holds 0x20, which is selection 12.
    Model->Matrix = {0, 0, 0, 0x30, 0, 0, 0, 0, 0x20};
    EXPECT_EQ(Model->GetTestOutput(), 12);
    // Bytes 1..7 all hold 0x30 and count as no selection. Byte 8 is zero, so the result is 0. Both
    // bits set is taken as selection 17 only on byte 8.
    Model->Matrix = {0, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00};
    EXPECT_EQ(Model->GetTestOutput(), 0);
    // Byte 2 = 0x10 gives 14, even though byte 8 = 0x30 alone would read 17. The bytes are scanned
    // from byte 1 upward.
    Model->Matrix = {0, 0, 0x10, 0, 0, 0, 0, 0, 0x30}; // the first byte with a selection wins
    EXPECT_EQ(Model->GetTestOutput(), 14);
}

TEST_F(ModelFixture, ASILoopAndMatrixEvent)
{
    // A fresh model starts with an all-zero matrix, which reads as no loop.
    EXPECT_FALSE(Model->IsASILoop());
    // With bit 0x04 set only in byte 7, the loop is reported.
    Model->SetMatrix({0, 0, 0, 0, 0, 0, 0, 0x04, 0});
    EXPECT_TRUE(Model->IsASILoop());
    // Byte 7 is 0xFB, which is every bit except 0x04. Bytes 6 and 8 hold 0x04. This reads as no
    // loop, so only bit 0x04 of byte 7 decides it.
    Model->SetMatrix({0, 0, 0, 0, 0, 0, 0x04, 0xFB, 0x04});
    EXPECT_FALSE(Model->IsASILoop());
    // Each SetMatrix call fires exactly one RoutingChanged, whatever the result.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"RoutingChanged", "RoutingChanged"}));
}

TEST(RemuxModel, ModuleVersionTexts)
{
    const std::vector<std::pair<uint16_t, std::string>> cases{
        {0, "0.0000"}, {10000, "1.0000"}, {65535, "6.5535"}, {10203, "1.0203"}, {9999, "0.9999"}, {7, "0.0007"}};
    // The word is split at 10000. The quotient becomes the integer part, and the remainder is
    // printed as four zero-padded digits. For example, 10203 gives "1.0203" and 7 gives "0.0007".
    for (const auto& [word, text] : cases) EXPECT_EQ(TQZRemux::FormatModuleVersion(word), text) << word;
}

// WellFormed and tile creation are separate results. The "slot number from the entry" case returns
// false but still creates a tile at Modules index 4. The tile's index comes from the entry's own
// kind and slot: input slot n goes to index n - 1, CI slot n to 5 + n, and the output to 10. Type
// names match case-sensitively, and a type that does not fit its kind creates no tile.
TEST_F(ModelFixture, ModuleTableEntriesAndTheirTiles)
{
    struct TCase {
        const char* Name;
        int Index; // entry 0..10
        std::string Entry;
        bool WellFormed;
        int TileSlot; // Modules index holding a tile afterwards, -1 none
        std::string Type;
    };
    const std::vector<TCase> cases{
        {"DVB-T in input slot 3", 2, Entry(1, 3, std::string("DVB-T\0\0\0", 8), 10203, 0), true, 2, "DVB-T"},
        // the slot comes from the entry; the table's own entry for slot 5 then names it a second time
        {"slot number from the entry", 0, Entry(1, 5, "DVB-C"), false, 4, "DVB-C"},
        {"8-character type without zero", 1, Entry(1, 2, "DVB-2ASI"), true, 1, "DVB-2ASI"},
        {"lower-case type", 0, Entry(1, 1, "dvb-s"), true, -1, ""},
        {"unknown type", 0, Entry(1, 1, "DVB-X"), true, -1, ""},
        {"empty type", 0, Entry(1, 1, ""), true, -1, ""},
        {"input slot 7", 0, Entry(1, 7, "DVB-S"), false, -1, ""},
        {"input slot 9", 5, Entry(1, 9, "DVB-S"), false, -1, ""},
        {"input slot 0", 5, Entry(1, 0, "DVB-S"), false, -1, ""},
        {"kind 2 among inputs", 3, Entry(2, 4, "QZ_CI"), false, -1, ""},
        {"CI module", 7, Entry(2, 2, "QZ_CI"), true, 7, "QZ_CI"},
        {"input type in a CI slot", 6, Entry(2, 1, "DVB-S"), true, -1, ""},
        {"CI slot 5", 9, Entry(2, 5, "QZ_CI"), false, -1, ""},
        {"output QAM-2", 10, Entry(3, 1, "QAM-2"), true, 10, "QAM-2"},
        {"output slot 2", 10, Entry(3, 2, "QAM"), false, -1, ""},
        {"CI type in the output slot", 10, Entry(3, 1, "QZ_CI"), true, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The tiles are cleared between cases, so a tile left by an earlier case cannot satisfy
        // the checks.
        Model->ClearModules();
        std::string table = EmptyTable();
        Put(table, c.Index, c.Entry);
        // With a null stream, tiles load from the device instead. The log shows "load ... device"
        // in that case.
        EXPECT_EQ(Model->ParseModuleTable(table, nullptr), c.WellFormed);
        for (int i = 0; i < TQZRemux::ModuleSlots; ++i) {
            if (i == c.TileSlot) {
                ASSERT_NE(Model->Modules[size_t(i)], nullptr);
                EXPECT_EQ(Model->Modules[size_t(i)]->GetTypeString(), c.Type);
            } else {
                EXPECT_EQ(Model->Modules[size_t(i)], nullptr) << "slot " << i;
            }
        }
    }
}

TEST_F(ModelFixture, TableOfWrongSizeCreatesNothing)
{
    std::string table = EmptyTable();
    Put(table, 0, Entry(1, 1, "DVB-S"));
    // 175 bytes, 177 bytes and an empty string are all rejected. An empty log shows that no tile
    // was created before the size check failed.
    EXPECT_FALSE(Model->ParseModuleTable(table.substr(0, 175), nullptr));
    EXPECT_FALSE(Model->ParseModuleTable(table + '\0', nullptr));
    EXPECT_FALSE(Model->ParseModuleTable("", nullptr));
    for (const auto& m : Model->Modules) EXPECT_EQ(m, nullptr);
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(ModelFixture, SecondEntryForAnOccupiedSlotIsNotTaken)
{
    std::string table = EmptyTable();
    Put(table, 0, Entry(1, 2, "DVB-S"));
    Put(table, 1, Entry(1, 2, "DVB-C"));
    // Two entries name input slot 2. The first one is kept, the second is rejected, and the whole
    // table counts as malformed.
    EXPECT_FALSE(Model->ParseModuleTable(table, nullptr));
    ASSERT_NE(Model->Modules[1], nullptr);
    EXPECT_EQ(Model->Modules[1]->GetTypeString(), "DVB-S");
    // The shown tile was never freed behind the main window's back.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"create DVB-S kind=1 slot=1 sw=0.0000 hw=0.0000",
                                                   "InputModuleCreated 1", "load DVB-S device"}));
}

TEST_F(ModelFixture, TilesLoadFromTheStreamInEntryOrderAndClearFiresDestroyedEvents)
{
    std::string table = EmptyTable();
    // The entries are put in out of order, but tiles are created in table-index order 0, 5, 9, 10.
    // Slots in the log are 0-based within each kind, so CI slot 4 logs slot=3. The version words
    // are shown through FormatModuleVersion.
    Put(table, 5, Entry(1, 6, "MPEG-SD", 1, 2));
    Put(table, 0, Entry(1, 1, "DVB-2S", 10203, 65535));
    Put(table, 9, Entry(2, 4, "QZ_CI"));
    Put(table, 10, Entry(3, 1, "QAM"));
    TMemoryStream stream;
    // This flag reaches each tile's creation arguments, as the TaskbarButton check below shows.
    Model->TaskbarButtons = true;
    EXPECT_TRUE(Model->ParseModuleTable(table, &stream));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{
                             "create DVB-2S kind=1 slot=0 sw=1.0203 hw=6.5535", "InputModuleCreated 0",
                             "load DVB-2S stream", "create MPEG-SD kind=1 slot=5 sw=0.0001 hw=0.0002",
                             "InputModuleCreated 5", "load MPEG-SD stream", "create QZ_CI kind=2 slot=3 sw=0.0000 hw=0.0000",
                             "CIModuleCreated 3", "load QZ_CI stream", "create QAM kind=3 slot=0 sw=0.0000 hw=0.0000",
                             "OutputModuleCreated 0", "load QAM stream"}));
    EXPECT_TRUE(static_cast<FakeTile*>(Model->Modules[0].get())->Args.TaskbarButton);
    EXPECT_EQ(static_cast<FakeTile*>(Model->Modules[0].get())->Args.Model, Model.get());
    EXPECT_TRUE(static_cast<FakeTile*>(Model->Modules[0].get())->Args.FloatingAllowed);
    EXPECT_NE(static_cast<FakeTile*>(Model->Modules[0].get())->GetPropFrame(2), nullptr); // dual channel: two pages
    EXPECT_EQ(static_cast<FakeTile*>(Model->Modules[0].get())->GetPropFrame(3), nullptr);

    Log.Lines.clear();
    // The tiles are freed in the order they were created. Each free is followed by the destroyed
    // event for its kind.
    Model->ClearModules();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"free DVB-2S slot=0", "InputModuleDestroyed 0",
                                                   "free MPEG-SD slot=5", "InputModuleDestroyed 5",
                                                   "free QZ_CI slot=3", "CIModuleDestroyed 3", "free QAM slot=0",
                                                   "OutputModuleDestroyed 0"}));
    Log.Lines.clear();
    Model->ClearModules(); // nothing held: no events
    EXPECT_TRUE(Log.Lines.empty());
}

// The base-unit tile is announced before it loads and is never freed behind the main window's back:
// a handler that clears the tiles on the announcement leaves nothing to load, and a detection over a
// base-unit tile still shown frees it with its event first.
TEST_F(ModelFixture, BaseUnitTileStaysAccountedForAroundDetection)
{
    std::string table = EmptyTable();
    Put(table, 0, Entry(1, 1, "DVB-S"));
    Model->OnMainFrameCreated = [this] { Log.Add("MainFrameCreated"); };
    TMemoryStream stream;
    // The first detection shows the input tile in slot 1.
    ASSERT_TRUE(Model->DetectModules(table, &stream));
    Log.Lines.clear();
    Model->OnInputModuleCreated = nullptr;
    // The second detection sees slot 1 already shown and returns false. Even so, it frees the old
    // base-unit tile and fires its destroyed event before creating the new one. The base-unit tile
    // has kind 0, slot -1 and empty versions, is announced before it loads, and ends with
    // RoutingChanged.
    EXPECT_FALSE(Model->DetectModules(table, &stream)); // slot 1 is shown already
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"free QZ slot=-1", "MainFrameDestroyed", "create QZ kind=0 slot=-1 sw= hw=",
                                                   "MainFrameCreated", "load QZ stream", "RoutingChanged"}));
    ASSERT_NE(Model->Modules[0], nullptr);

    Log.Lines.clear();
    Model->OnMainFrameCreated = [this] {
        Log.Add("MainFrameCreated");
        // The tiles are cleared from inside the announcement. The checks below show that detection
        // then finds no main frame to load.
        Model->ClearModules();
    };
    Model->DetectModules(table, &stream);
    EXPECT_EQ(Model->MainFrame, nullptr);
    EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "load QZ stream"), 0);
}

TEST_F(ModelFixture, RateDisplaysReachEveryInputPage)
{
    std::string table = EmptyTable();
    Put(table, 1, Entry(1, 2, "DVB-2ASI"));
    Put(table, 3, Entry(1, 4, "DVB-S"));
    Put(table, 10, Entry(3, 1, "QAM-2"));
    ASSERT_TRUE(Model->ParseModuleTable(table, nullptr));
    Model->OutputRate = 38000000;
    Model->PacketMode = 1;
    // SetRateSum passes OutputRate, PacketMode and the given sum to each input page, once per
    // call.
    Model->SetRateSum(1234.5);
    auto* dual = static_cast<FakeTile*>(Model->Modules[1].get());
    auto* single = static_cast<FakeTile*>(Model->Modules[3].get());
    auto* out = static_cast<FakeTile*>(Model->Modules[10].get());
    // The dual-channel module in slot 2 has two pages, and both receive the values. The
    // single-channel module in slot 4 has one page.
    for (FakePage* p : {dual->Pages[0].get(), dual->Pages[1].get(), single->Pages[0].get()}) {
        ASSERT_EQ(p->Shown.size(), 1u);
        EXPECT_EQ(p->Shown[0].Rate, 38000000);
        EXPECT_EQ(p->Shown[0].Mode, 1);
        EXPECT_DOUBLE_EQ(p->Shown[0].Sum, 1234.5);
    }
    EXPECT_TRUE(out->Pages[0]->Shown.empty()); // the output module is no input page
}

} // namespace
