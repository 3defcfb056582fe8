// Device connection and device model end to end against the emulated device: connect with module
// detection, module command blocks on the wire, test output, identity changes, reset, output settings,
// re-entry while a wait processes messages.
#include "DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace devtest;

namespace {

// Builds the 1042-byte data block the model should send for a module command block: the 8-byte
// header, zeros up to offset 18, then the entries, and zeros after them. For example, the 30 bytes
// of two short entries fill offsets 18 to 47, and the remaining 994 bytes stay zero.
std::string ModuleBlock(const std::string& entries)
{
    std::string b(1042, '\0');
    b.replace(0, 8, "VO-Ved\x08\x08");
    b.replace(18, entries.size(), entries);
    return b;
}

// The exact datagrams the tests expect on the wire. The explicit lengths (18, or 8 plus 10) keep
// the embedded zero bytes that a plain C string would cut off.
const std::string kEnableModuleBus = std::string("VO-Ved\x05\x08 Enable On", 18);
const std::string kFetch = std::string("VO-Ved\x09\x08", 8) + std::string(10, '\0');
const std::string kStatus0 = std::string("VO-Ved\x00\x00  Send ACK", 18);

// One entry of the emulated module table. Kind is the group (KindEvent maps 1 to input, 2 to CI
// and anything else to output), Slot is 1-based, and Sw and Hw are the version numbers passed to
// Module().
struct TSlotConfig {
    int Kind, Slot;
    std::string Type;
    uint16_t Sw, Hw;
};

// Two tables that together hold every type string, with unknown, wrong-group and empty entries.
const std::vector<std::vector<TSlotConfig>> kTables{
    {{1, 1, "DVB-S", 10203, 10000}, {1, 2, "DVB-2S", 0, 65535}, {1, 3, "DVB-S2", 1, 2}, {1, 4, "DVB-C", 20000, 3},
     {1, 5, "DVB-T", 9999, 10001}, {1, 6, "DVB-IP", 12345, 54321}, {2, 1, "QZ_CI", 10500, 10000}, {2, 2, "", 0, 0},
     {2, 3, "XYZ", 1, 1}, {2, 4, "QZ_CI", 2, 2}, {3, 1, "QAM", 30002, 30000}},
    {{1, 1, "DVB-ASI", 1, 1}, {1, 2, "DVB-2ASI", 2, 2}, {1, 3, "MPEG-AV", 3, 3}, {1, 4, "MPEG-SD", 4, 4},
     {1, 5, "dvb-s", 5, 5}, {1, 6, "", 0, 0}, {2, 1, "DVB-S", 6, 6}, {2, 2, "QZ_CI", 7, 7}, {2, 3, "", 0, 0},
     {2, 4, "QZ_CI", 8, 8}, {3, 1, "QAM-2", 9, 65535}},
};

// Returns the event-name prefix with its trailing space, so the caller can append the slot number
// directly. Every kind other than 1 or 2, including 3, gives the output event.
std::string KindEvent(int kind)
{
    return kind == 1 ? "InputModuleCreated " : kind == 2 ? "CIModuleCreated " : "OutputModuleCreated ";
}

// Fixture that fills the emulated module table and picks the recorded requests apart.
class RemuxDevice : public DeviceFixture {
protected:
    // Clears the emulated modules first, so that no slot from the previous table survives into the
    // next loop iteration.
    void LoadTable(const std::vector<TSlotConfig>& t)
    {
        Modules.ClearModules();
        for (const auto& s : t) Modules.SetModule(s.Kind, s.Slot, Module(s.Type, s.Sw, s.Hw));
    }
    std::vector<std::string> Sent() { return Emu.RequestData(); }
    // The data blocks among the recorded requests.
    std::vector<std::string> Blocks()
    {
        // Requests are recognised as data blocks by their 1042-byte length alone, which leaves out
        // the 18-byte commands.
        std::vector<std::string> r;
        for (const auto& q : Sent())
            if (q.size() == 1042) r.push_back(q);
        return r;
    }
};

TEST_F(RemuxDevice, ConnectWithDetectionCreatesTheTilesOfTheTable)
{
    // Every model is combined with both tables, so each type string is detected under every model.
    for (int model : {5172, 6381, 6481}) {
        for (size_t t = 0; t < kTables.size(); ++t) {
            SCOPED_TRACE(testing::Message() << "model " << model << " table " << t);
            // The identity is set afresh on each pass, so the serial 777 shows that Connect read
            // it from this device and did not keep it from before.
            Emu.Modify([model](TEmulatedDevice& d) {
                d.Model = static_cast<uint16_t>(model);
                d.Serial = 777;
            });
            LoadTable(kTables[t]);
            // Removes the tiles and the log of the previous pass, so the expected log again starts
            // with the creation of the base unit.
            Model->ClearModules();
            Log.Lines.clear();

            ASSERT_TRUE(Model->Connect(true));
            EXPECT_EQ(Model->Model, model);
            EXPECT_EQ(Model->Serial, 777);
            EXPECT_EQ(Model->Firmware, "V1.52");
            EXPECT_TRUE(Model->Connected);

            // The base unit is always created and loaded before any module tile.
            std::vector<std::string> want{"create QZ kind=0 slot=-1 sw= hw=", "MainFrameCreated", "load QZ device"};
            for (const auto& s : kTables[t]) {
                const int kind = ModuleKindOfType(s.Type);
                if (kind != s.Kind) continue; // unknown, empty or of another group: no tile
                want.push_back("create " + s.Type + " kind=" + std::to_string(s.Kind) +
                               " slot=" + std::to_string(s.Slot - 1) + " sw=" + TQZRemux::FormatModuleVersion(s.Sw) +
                               " hw=" + TQZRemux::FormatModuleVersion(s.Hw));
                // Input and CI events carry the 0-based slot, and output events always carry 0.
                // For example, {2, 4, "QZ_CI"} gives "CIModuleCreated 3".
                want.push_back(KindEvent(kind) + std::to_string(s.Kind == 3 ? 0 : s.Slot - 1));
                want.push_back("load " + s.Type + " device");
            }
            // Routing and connection changes are reported once, after all tiles exist.
            want.push_back("RoutingChanged");
            want.push_back("ConnectionChanged 1");
            EXPECT_EQ(Log.Lines, want);
            EXPECT_TRUE(Messages.empty());

            // Every tile read its module through the model; both channels of the dual-channel ones.
            ASSERT_NE(Main(), nullptr);
            EXPECT_EQ(Main()->ReadResults, std::vector<bool>{true});
            for (const auto& s : kTables[t]) {
                if (ModuleKindOfType(s.Type) != s.Kind) continue;
                // Tile index layout: inputs take 0..5 (slot minus 1), CI slots take 6..9 (5 plus
                // slot), and the output module takes 10. For example, CI slot 4 is at index 9.
                const int index = s.Kind == 1 ? s.Slot - 1 : s.Kind == 2 ? 5 + s.Slot : 10;
                FakeTile* tile = Tile(index);
                ASSERT_NE(tile, nullptr) << s.Type;
                // There is one successful read per channel, so a dual-channel type records two
                // results.
                EXPECT_EQ(tile->ReadResults, std::vector<bool>(size_t(ChannelsOfType(s.Type)), true)) << s.Type;
                EXPECT_EQ(tile->ReadData.at(0), "SW 1.00 ");
            }
        }
    }
}

TEST_F(RemuxDevice, DualChannelModulesAreAddressedWithChannelBits)
{
    LoadTable(kTables[1]);
    ASSERT_TRUE(Model->Connect(true));
    // The DVB-2ASI tile in input slot 2 read channel 1, then channel 2 (code 0x4000 + register).
    std::vector<std::string> mine;
    // Bytes 19 and 20 are the second and third bytes of the first entry, which hold the bus and
    // slot the block addresses (here bus 1, slot 2).
    for (const auto& b : Blocks())
        if (static_cast<uint8_t>(b[19]) == 1 && static_cast<uint8_t>(b[20]) == 2) mine.push_back(b);
    ASSERT_EQ(mine.size(), 2u);
    // Each entry is 7 header bytes followed by len + 1 zero bytes reserved for the reply. The
    // channel bits are ORed into the register code, so for register 0x004 on channel 2 the code
    // bytes are 0x40 0x04.
    auto entries = [](uint16_t ch) {
        std::string e;
        for (uint16_t reg : {0x000, 0x001, 0x004, 0x010}) {
            const int len = reg == 0x004 ? 4 : reg == 0x010 ? 1 : 8;
            const uint16_t code = static_cast<uint16_t>(reg | ch);
            e += std::string{char(1), char(1), char(2), char(len), char(0x70), char(code >> 8), char(code & 0xFF)};
            e += std::string(size_t(len) + 1, '\0');
        }
        return e;
    };
    // The two blocks must come in channel order: channel 1 (no bits) first, then channel 2.
    EXPECT_EQ(mine[0], ModuleBlock(entries(0x0000)));
    EXPECT_EQ(mine[1], ModuleBlock(entries(0x4000)));
}

TEST_F(RemuxDevice, SilentDeviceResetsIdentityAndRemovesTiles)
{
    LoadTable(kTables[0]);
    ASSERT_TRUE(Model->Connect(true));
    Log.Lines.clear();
    // Silence makes the emulator answer nothing from here on.
    Silence();
    // A failed detecting connect resets the identity to -1 and "" and frees every tile.
    EXPECT_FALSE(Model->Connect(true));
    EXPECT_EQ(Model->Model, -1);
    EXPECT_EQ(Model->Serial, -1);
    EXPECT_EQ(Model->Firmware, "");
    EXPECT_FALSE(Model->Connected);
    EXPECT_EQ(Model->MainFrame, nullptr);
    // In the expected log, only the slots that had a tile appear. The empty and wrong-group
    // entries of table 0 produced none, so only CI slots 0 and 3 are freed.
    for (const auto& m : Model->Modules) EXPECT_EQ(m, nullptr);
    // Destroyed events for what was there, in slot order, the base unit last; then one change to false.
    const std::vector<std::string> want{
        "free DVB-S slot=0",  "InputModuleDestroyed 0", "free DVB-2S slot=1",  "InputModuleDestroyed 1",
        "free DVB-S2 slot=2", "InputModuleDestroyed 2", "free DVB-C slot=3",   "InputModuleDestroyed 3",
        "free DVB-T slot=4",  "InputModuleDestroyed 4", "free DVB-IP slot=5",  "InputModuleDestroyed 5",
        "free QZ_CI slot=0",  "CIModuleDestroyed 0",    "free QZ_CI slot=3",   "CIModuleDestroyed 3",
        "free QAM slot=0",    "OutputModuleDestroyed 0", "free QZ slot=-1",    "MainFrameDestroyed",
        "ConnectionChanged 0"};
    EXPECT_EQ(Log.Lines, want);
}

TEST_F(RemuxDevice, ConnectWithoutDetectionKeepsTilesAndReportsEitherWay)
{
    LoadTable(kTables[0]);
    ASSERT_TRUE(Model->Connect(true));
    Log.Lines.clear();
    // A connect without detection neither creates nor frees tiles; it only reports the connection
    // state.
    EXPECT_TRUE(Model->Connect(false));
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"ConnectionChanged 1"});
    EXPECT_NE(Tile(0), nullptr);
    Silence();
    Log.Lines.clear();
    EXPECT_FALSE(Model->Connect(false));
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"ConnectionChanged 0"});
    // After a failed connect without detection, the identity read by the earlier successful
    // connect is kept.
    EXPECT_EQ(Model->Model, 6381); // identity kept without detection
}

TEST_F(RemuxDevice, UnreadableModuleTableLeavesTheBaseUnitAndAMessage)
{
    struct TCase {
        const char* Name;
        bool SilentFetch;
        std::string Want;
    };
    const std::vector<TCase> cases{
        {"no fetch reply", true, "Timeout!"},
        {"table not processed", false, "Ein oder mehrere Befehle wurden NICHT verarbeitet!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        LoadTable(kTables[0]);
        Emu.ClearFaults();
        Modules.ClearFaults();
        // Either the fetch is silenced for good, or register 0x010 of bus 0, slot 0 is made to
        // fail, so that the device reports an entry as not processed.
        if (c.SilentFetch)
            Emu.AddFault({TFaultKind::Silence, 0x09, -1, 0, 0, 0, {}});
        else
            Modules.FailRegister(0, 0, 0x010);
        Messages.clear();
        Model->ClearModules();
        Log.Lines.clear();
        // Connect still succeeds: the base unit is created, no module tile appears, and the
        // failure is shown once as a message.
        EXPECT_TRUE(Model->Connect(true));
        EXPECT_EQ(Messages, std::vector<std::string>{c.Want});
        EXPECT_NE(Model->MainFrame, nullptr);
        for (const auto& m : Model->Modules) EXPECT_EQ(m, nullptr);
        EXPECT_EQ(Log.Lines, (std::vector<std::string>{"create QZ kind=0 slot=-1 sw= hw=", "MainFrameCreated",
                                                       "load QZ device", "RoutingChanged", "ConnectionChanged 1"}));
    }
    // The texts are the page base's current ones (the active language).
    const std::string saved = ModulePageTexts::strsLayerStatusTimeout;
    ModulePageTexts::strsLayerStatusTimeout = "Zeitlimit";
    Emu.ClearFaults();
    Modules.ClearFaults();
    Emu.AddFault({TFaultKind::Silence, 0x09, -1, 0, 0, 0, {}});
    Messages.clear();
    Model->Connect(true);
    EXPECT_EQ(Messages, std::vector<std::string>{"Zeitlimit"});
    ModulePageTexts::strsLayerStatusTimeout = saved;
}

TEST_F(RemuxDevice, ExecuteModuleBlockPutsExactBlocksOnTheWire)
{
    LoadTable(kTables[0]); // DVB-2S in input slot 2
    // Presets channel 2 of register 0x180 in input slot 2 so that the read has known bytes to
    // return.
    Modules.SetRegister(1, 2, 2, 0x180, std::string("\x01\x02\x03\x04", 4));
    // Not connected yet: the exchange connects without detection first.
    TI2CCommandBlock block(1, 2);
    // ChannelCode(0x180, 2) yields the code bytes 0x41 0x80 in the entry below, that is, channel
    // 2's bit ORed into the register.
    ASSERT_TRUE(block.AddCommand(TI2CCommandBlock::ChannelCode(0x180, 2)));
    ASSERT_TRUE(block.AddCommand(0x010));
    std::string packet, reply;
    block.BuildPacket(packet);
    ASSERT_TRUE(Model->ExecuteModuleBlock(packet, reply));
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"ConnectionChanged 1"});
    // The first entry reserves 4 + 1 zero bytes and the second 1 + 1, matching the requested
    // lengths.
    const std::string entries = std::string("\x01\x01\x02\x04\x70\x41\x80", 7) + std::string(5, '\0') +
                                std::string("\x01\x01\x02\x01\x70\x00\x10", 7) + std::string(2, '\0');
    // Because the model was not connected, one status query comes first. Then come the module-bus
    // enable, the block itself and the fetch of the results.
    EXPECT_EQ(Sent(), (std::vector<std::string>{kStatus0, kEnableModuleBus, ModuleBlock(entries), kFetch}));
    // The fetched reply is 1032 bytes, which ParseReply splits into the per-entry results.
    ASSERT_EQ(reply.size(), 1032u);
    ASSERT_TRUE(block.ParseReply(reply));
    EXPECT_EQ(block.GetReplyData(0), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(block.GetReplyData(1), "\x30");

    // A write lands in the module's register of that channel.
    block.Clear();
    ASSERT_TRUE(block.AddCommand(TI2CCommandBlock::ChannelCode(0x181, 2), std::string("\xBE\xEF", 2)));
    block.BuildPacket(packet);
    ASSERT_TRUE(Model->ExecuteModuleBlock(packet, reply));
    EXPECT_TRUE(block.ParseReply(reply));
    EXPECT_EQ(Modules.Register(1, 2, 2, 0x181), std::string("\xBE\xEF", 2));
    // Channel 1 of the same register stays empty, so each channel has its own register storage.
    EXPECT_EQ(Modules.Register(1, 2, 1, 0x181), "");
}

TEST_F(RemuxDevice, ModuleBlockResultsAreCheckedPerRequest)
{
    LoadTable(kTables[0]); // input slot 1 DVB-S (single channel), CI slot 2 empty
    ASSERT_TRUE(Model->Connect(false));
    struct TCase {
        const char* Name;
        // Each request can name its own bus and slot, which override those given to the block's
        // constructor.
        std::vector<std::tuple<uint16_t, int, int>> Requests; // code, bus, slot
        int Limit;
        bool Parsed;
        std::vector<uint8_t> Status;
    };
    const std::vector<TCase> cases{
        {"all executed", {{0x010, 1, 1}, {0x000, 2, 1}, {0x004, 3, 1}}, -1, true, {0xFF, 0xFF, 0xFF}},
        {"empty CI slot", {{0x010, 1, 1}, {0x010, 2, 2}}, -1, false, {0xFF, 0x00}},
        {"channel 2 of a single-channel module", {{0x4010, 1, 1}}, -1, false, {0x00}},
        {"no such slot", {{0x010, 1, 7}}, -1, false, {0x00}},
        {"device returns no entries", {{0x010, 1, 1}, {0x000, 1, 1}}, 0, false, {}},
        {"device returns fewer entries", {{0x010, 1, 1}, {0x000, 1, 1}}, 1, false, {0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Modules.ClearFaults();
        // Limit -1 lets the emulator return every result entry; 0 or 1 cuts the fetched results to
        // that many.
        Modules.LimitResultEntries(c.Limit);
        TI2CCommandBlock block(1, 1);
        for (const auto& [code, bus, slot] : c.Requests) ASSERT_TRUE(block.AddCommand(code, "", bus, slot));
        std::string packet, reply;
        block.BuildPacket(packet);
        ASSERT_TRUE(Model->ExecuteModuleBlock(packet, reply));
        EXPECT_EQ(block.ParseReply(reply), c.Parsed);
        std::vector<uint8_t> status;
        for (const auto& r : block.Replies) status.push_back(r.CmdStatus);
        EXPECT_EQ(status, c.Status);
    }
}

TEST_F(RemuxDevice, ModuleBlockTransactionFailures)
{
    ASSERT_TRUE(Model->Connect(false));
    TI2CCommandBlock block(0, 0);
    block.AddCommand(0x000);
    std::string packet, reply;
    block.BuildPacket(packet);

    // The enable is refused: no data block follows.
    Emu.Modify([](TEmulatedDevice& d) { d.CommandReplyType = 0; });
    Emu.ClearRequests();
    EXPECT_FALSE(Model->ExecuteModuleBlock(packet, reply));
    EXPECT_EQ(Sent(), std::vector<std::string>{kEnableModuleBus});
    Emu.Modify([](TEmulatedDevice& d) { d.CommandReplyType = 2; });

    // An empty packet: the enable goes out, the empty block cannot.
    Emu.ClearRequests();
    // An empty packet gets as far as the enable, but no block is sent for it.
    EXPECT_FALSE(Model->ExecuteModuleBlock("", reply));
    EXPECT_EQ(Sent(), std::vector<std::string>{kEnableModuleBus});

    // A fetch reply of the wrong size fails the transaction.
    Emu.AddFault({TFaultKind::WrongSize, 0x09, 1, 0, -1, 0, {}});
    EXPECT_FALSE(Model->ExecuteModuleBlock(packet, reply));
    // A fetch reply of another command neither.
    std::string other(1032, '\0');
    other.replace(0, 8, "VO-Ved\x09\x09");
    Emu.AddFault({TFaultKind::Replace, 0x09, 1, 0, 0, 0, other});
    EXPECT_FALSE(Model->ExecuteModuleBlock(packet, reply));
    // The reply buffer is overwritten even when the exchange fails, so a caller must not read it
    // after a false return.
    EXPECT_EQ(reply, other); // replaced even when invalid
    // The replace fault applied only once, so the next exchange succeeds again.
    EXPECT_TRUE(Model->ExecuteModuleBlock(packet, reply));

    // A silent device: disconnected model tries to connect and gives up.
    Silence();
    Model->Connected = false;
    Emu.ClearRequests();
    // A disconnected model first tries to connect. With a silent device only the status query goes
    // out, and no enable or block follows.
    EXPECT_FALSE(Model->ExecuteModuleBlock(packet, reply));
    EXPECT_EQ(Sent(), std::vector<std::string>{kStatus0});
}

TEST_F(RemuxDevice, SetTestOutputSendsTheSwitchBytes)
{
    struct TSel {
        int Selection, Byte;
        uint8_t Bits;
    };
    // Each selection maps to a switch byte (1..8) and the bits it sets in that byte. Selection 0
    // sets nothing.
    const std::vector<TSel> sels{
        {0, 0, 0},     {1, 1, 0x20},  {2, 2, 0x20},  {3, 3, 0x20},  {4, 4, 0x20},  {5, 5, 0x20},
        {6, 7, 0x20},  {7, 5, 0x10},  {8, 6, 0x10},  {9, 7, 0x10},  {10, 8, 0x10}, {11, 6, 0x20},
        {12, 8, 0x20}, {13, 1, 0x10}, {14, 2, 0x10}, {15, 3, 0x10}, {16, 4, 0x10}, {17, 8, 0x30},
    };
    Emu.Modify([](TEmulatedDevice& d) { d.Model = 6481; });
    ASSERT_TRUE(Model->Connect(false));
    const std::array<uint8_t, 9> base{0x07, 0x40, 0x80, 0x70, 0xC4, 0x5B, 0x80, 0x34, 0x3F};
    for (const auto& s : sels) {
        SCOPED_TRACE(s.Selection);
        Model->Matrix = base;
        Emu.ClearRequests();
        Model->SetTestOutput(s.Selection);
        std::string bytes;
        // Expected bytes: bits 0x30 are cleared in all eight bytes, and the selection's bits are
        // set in its byte. For example, for selection 7 byte 5 becomes (0x5B & ~0x30) | 0x10 =
        // 0x5B. Byte 0 is never sent.
        for (int b = 1; b <= 8; ++b)
            bytes += static_cast<char>((base[size_t(b)] & ~0x30) | (b == s.Byte ? s.Bits : 0));
        const std::string entry = std::string("\x10\x00\x00\x08\x00\x00\x20", 7) + bytes + '\0';
        EXPECT_EQ(Sent(), (std::vector<std::string>{kEnableModuleBus, ModuleBlock(entry), kFetch}));
        // The emulated base unit now holds exactly the written bytes 1..8.
        const auto m = Modules.Matrix();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[1]), 8), bytes);
        EXPECT_EQ(Model->GetTestOutput(), s.Selection);
        EXPECT_TRUE(Messages.empty());
    }

    // Not executed: the message, and the model keeps the new bits.
    Modules.FailRegister(0, 0, 0x020);
    Model->Matrix = base;
    Model->SetTestOutput(17);
    EXPECT_EQ(Messages, std::vector<std::string>{"Ein oder mehrere Befehle wurden NICHT verarbeitet!"});
    EXPECT_EQ(Model->GetTestOutput(), 17);
    // A silent device gives the time-out message, and the selection is still stored.
    Silence();
    Messages.clear();
    Model->SetTestOutput(0);
    EXPECT_EQ(Messages, std::vector<std::string>{"Timeout!"});
    EXPECT_EQ(Model->GetTestOutput(), 0);
}

TEST_F(RemuxDevice, SetDeviceIPComparesTheAddressBytes)
{
    struct TCase {
        const char* Text;
        int Result;
        // The successful cases send two datagrams; the refused texts send one. Result codes: 0 is
        // confirmed, -3 is a text that does not give a usable address.
        int Requests; // datagrams sent
        std::array<uint8_t, 4> DeviceIP;
    };
    const std::vector<TCase> cases{
        {"192.168.1.20", 0, 2, {192, 168, 1, 20}},
        {"192.168.001.020", 0, 2, {192, 168, 1, 20}}, // leading zeros: the same address
        {"10.0.0.1", 0, 2, {10, 0, 0, 1}},
        {"192.168.1.300", -3, 1, {127, 0, 0, 2}},
        {"0.0.0.0", -3, 1, {127, 0, 0, 2}},
        {"abc", -3, 1, {127, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The device address is set back before each case, so a refused text can be seen to leave
        // it unchanged.
        Emu.Modify([](TEmulatedDevice& d) { d.DeviceIP = {127, 0, 0, 2}; });
        Emu.ClearRequests();
        EXPECT_EQ(Model->SetDeviceIP(c.Text), c.Result);
        EXPECT_EQ(Emu.RequestCount(), size_t(c.Requests));
        EXPECT_EQ(Emu.State().DeviceIP, c.DeviceIP);
        EXPECT_EQ(Model->GetHost(), Emu.Address()); // the connection's host is not changed here
    }
    // The request carries the four bytes.
    Emu.ClearRequests();
    ASSERT_EQ(Model->SetDeviceIP("192.168.1.20"), 0);
    EXPECT_EQ(Sent().at(1), std::string("VO-Ved\xF0\x00\x00\x00\x00\xC0\xA8\x01\x14@CW", 18));

    // The device answers with another address: not confirmed.
    TEmulatedDevice other = Emu.State();
    other.DeviceIP = {192, 168, 1, 21};
    // The status reply shows a different address than the one sent, so the change is not confirmed
    // and the result is -1.
    Emu.AddFault({TFaultKind::Replace, 0xF0, 1, 0, 0, 0, DeviceEmulator::GeneralStatus(other, 1, 0)});
    EXPECT_EQ(Model->SetDeviceIP("192.168.1.20"), -1);
    // No answer to the command itself.
    Emu.AddFault({TFaultKind::Silence, 0xF0, 1, 0, 0, 0, {}});
    EXPECT_EQ(Model->SetDeviceIP("192.168.1.20"), -1);
    // No status reply at all.
    Silence();
    // When no status reply arrives at all, the result is -2, which differs from the unconfirmed
    // -1.
    EXPECT_EQ(Model->SetDeviceIP("192.168.1.20"), -2);
}

TEST_F(RemuxDevice, SetModelAndSerial)
{
    Emu.Modify([](TEmulatedDevice& d) {
        d.Model = 6381;
        d.Serial = 1001;
    });
    EXPECT_EQ(Model->SetModel(6481), 0);
    EXPECT_EQ(Model->Model, 6481);
    EXPECT_EQ(Emu.State().Model, 6481);
    EXPECT_EQ(Emu.State().Serial, 1001); // the other number goes back as the device had it
    // The request carries the model and serial numbers big-endian: 6481 is 0x1951 and 1001 is
    // 0x03E9.
    EXPECT_EQ(Sent().back(), std::string("VO-Ved\xF2\x00\x00\x00\x00\x19\x51\x03\xE9TCW", 18));

    EXPECT_EQ(Model->SetSerial(2002), 0);
    EXPECT_EQ(Model->Serial, 2002);
    EXPECT_EQ(Emu.State().Model, 6481);
    EXPECT_EQ(Emu.State().Serial, 2002);

    // 0 keeps the device's number.
    Emu.ClearRequests();
    Model->Model = 5;
    // 0 keeps the number the device has. The model's own 5 is replaced by the device's 6481, and
    // the new serial 2002 (0x07D2) goes along.
    EXPECT_EQ(Model->SetModel(0), 0);
    EXPECT_EQ(Model->Model, 6481);
    EXPECT_EQ(Sent().back(), std::string("VO-Ved\xF2\x00\x00\x00\x00\x19\x51\x07\xD2TCW", 18));

    // The device does not repeat what was sent.
    TEmulatedDevice unchanged = Emu.State();
    // The status reply keeps the old serial, so SetSerial returns -1 and the model keeps 2002.
    Emu.AddFault({TFaultKind::Replace, 0xF2, 1, 0, 0, 0, DeviceEmulator::GeneralStatus(unchanged, 1, 0)});
    EXPECT_EQ(Model->SetSerial(3003), -1);
    EXPECT_EQ(Model->Serial, 2002);
    // A status reply of the wrong size also counts as not confirmed (-1), and a silent device
    // gives -2.
    Emu.AddFault({TFaultKind::WrongSize, 0xF2, 1, 0, 1, 0, {}});
    EXPECT_EQ(Model->SetModel(5172), -1);
    EXPECT_EQ(Model->Model, 6481);
    Silence();
    EXPECT_EQ(Model->SetModel(5172), -2);
    EXPECT_EQ(Model->SetSerial(1), -2);
}

// A status query answered in another layout than the one asked for (a late answer to an earlier query,
// say) gives none of the asked fields: nothing is taken from it and nothing is written back from it.
TEST_F(RemuxDevice, StatusOfAnotherLayoutIsNoAnswerToTheQuery)
{
    enum TLayout { General, Rate, Destination };
    struct TCase {
        const char* Name;
        TLayout Answer; // layout of the reply that comes back to the status query
        std::function<void()> Run;
        std::function<void()> Check;
    };
    // The results are captured by reference in every case's Run and Check. Each Run assigns its
    // variable before its Check reads it.
    int result = 99;
    bool flag = false;
    TRemuxStatus st;
    const std::vector<TCase> cases{
        {"connect", Rate, [&] { flag = Model->Connect(false); },
         [&] {
             EXPECT_FALSE(flag);
             EXPECT_EQ(Model->Model, 6381);
             EXPECT_EQ(Model->Serial, 1001);
             EXPECT_EQ(Model->Firmware, "V1.52");
         }},
        {"serial number", Rate, [&] { result = Model->SetSerial(2002); },
         [&] {
             EXPECT_EQ(result, -2);
             EXPECT_EQ(Emu.State().Model, 6381); // the model number is not overwritten with a zero
             EXPECT_EQ(Emu.State().Serial, 1001);
         }},
        {"model number", Destination, [&] { result = Model->SetModel(6481); },
         [&] {
             EXPECT_EQ(result, -2);
             EXPECT_EQ(Emu.State().Model, 6381);
             EXPECT_EQ(Emu.State().Serial, 1001);
         }},
        {"PCR correction", Rate, [&] { flag = Model->GetPcrCorrection(); }, [&] { EXPECT_TRUE(flag); }},
        {"ARP time", Destination, [&] { result = Model->GetArpTime(); }, [&] { EXPECT_EQ(result, 9); }},
        {"status kind 0", Rate, [&] { flag = Model->QueryStatus(st, 0); }, [&] { EXPECT_FALSE(flag); }},
        {"status kind 1", General, [&] { flag = Model->QueryStatus(st, 1); }, [&] { EXPECT_FALSE(flag); }},
        {"status kind 2", Rate, [&] { flag = Model->QueryStatus(st, 2); }, [&] { EXPECT_FALSE(flag); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Emu.ClearFaults();
        // The device is set back to a known state on every pass, so each Check compares against
        // the same values.
        Emu.Modify([](TEmulatedDevice& d) {
            d.Model = 6381;
            d.Serial = 1001;
            d.ArpTime = 9;
            d.ControlRegister = 0x00E0; // PCR correction on, 188-byte packets
        });
        // The connect runs before the fault is added, so it gets a normal answer. The Replace
        // fault then answers only the next status query, the one the case runs.
        ASSERT_TRUE(Model->Connect(false));
        // The model is preset to the device's settings, so the getters' expected values (true and
        // 9) hold whether they come from the model or from the device.
        Model->ArpTime = 9;
        Model->PcrCorrection = true;
        const TEmulatedDevice d = Emu.State();
        const std::string answer = c.Answer == Rate          ? DeviceEmulator::RateStatus(d)
                                   : c.Answer == Destination ? DeviceEmulator::DestinationStatus(d)
                                                             : DeviceEmulator::GeneralStatus(d, 1, 0);
        Emu.AddFault({TFaultKind::Replace, 0x00, 1, 0, 0, 0, answer});
        c.Run();
        c.Check();
    }
    // The layouts asked for are taken as before.
    Emu.ClearFaults();
    // Without faults, each of the three status kinds gets its own layout and succeeds.
    EXPECT_TRUE(Model->QueryStatus(st, 0));
    EXPECT_TRUE(Model->QueryStatus(st, 1));
    EXPECT_TRUE(Model->QueryStatus(st, 2));
}

TEST_F(RemuxDevice, ResetSendsOnceAndWaitsInSteps)
{
    std::vector<std::pair<int, int>> steps;
    auto progress = [&](int32_t pos, int32_t count) { steps.emplace_back(pos, count); };
    // The emulated modules stay silent for 1.5 s after the reset.
    Modules.SetBootTimeMs(1500);
    EXPECT_TRUE(Model->Reset(true, progress));
    // Waits until the emulator has recorded the reset before its requests are compared.
    ASSERT_TRUE(Emu.WaitForRequests(1, 1000));
    EXPECT_EQ(Sent(), std::vector<std::string>{std::string("VO-Ved\xFF\x00 Reset RCW", 18)});
    EXPECT_EQ(Modules.ResetCount(), 1);
    // The wait reports 60 steps, numbered 1..60, each with the total 60.
    ASSERT_EQ(steps.size(), 60u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(steps[size_t(i)], std::make_pair(i + 1, 60));
    EXPECT_EQ(Model->GetTimeout(), 300); // restored after the short reply time-out

    // While it starts up the device stays silent; then it answers again.
    TRemuxStatus st;
    // Directly after the reset the device does not answer. The loop polls every 100 ms, at most 50
    // times, until it does.
    EXPECT_FALSE(Model->QueryStatus(st, 0));
    bool back = false;
    for (int i = 0; i < 50 && !back; ++i) { // at most about 5 s
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        back = Model->QueryStatus(st, 0);
    }
    EXPECT_TRUE(back);

    // Without waiting: no progress. The device never answers a reset, so every retry sends it again.
    steps.clear();
    // With three tries and no reply to the reset, the transport sends the reset three times.
    Model->Transport->SetRetry(3);
    Emu.ClearRequests();
    EXPECT_TRUE(Model->Reset(false, progress));
    EXPECT_TRUE(steps.empty());
    ASSERT_TRUE(Emu.WaitForRequests(3, 1000));
    EXPECT_EQ(Emu.RequestCount(), 3u);
}

TEST_F(RemuxDevice, EraseWaitEnablesTheTableMemoryAndWaits)
{
    // 200 ms in 10 ms steps gives the 20 progress steps checked below.
    Model->EraseWaitMs = 200;
    Model->WaitStepMs = 10;
    std::vector<std::pair<int, int>> steps;
    auto progress = [&](int32_t pos, int32_t count) { steps.emplace_back(pos, count); };
    EXPECT_TRUE(Model->EraseWait(true, progress));
    ASSERT_EQ(steps.size(), 20u);
    EXPECT_EQ(steps.back(), std::make_pair(20, 20));
    EXPECT_EQ(Sent(), (std::vector<std::string>{std::string("VO-Ved\x05\x05 Enable On", 18),
                                                std::string("VO-Ved\x04\x05" "Enable Off", 18)}));
    // The time the enable took is taken off the wait, in whole seconds.
    Model->EraseWaitMs = 1500;
    Model->WaitStepMs = 50;
    // The enable's reply comes 1100 ms late. The whole second taken off leaves (1500 - 1000) / 50
    // = 10 steps. The time-out is raised to 2000 ms so that the late reply is still accepted.
    Emu.AddFault({TFaultKind::LateReply, 0x05, 1, 1100, 0, 0, {}});
    steps.clear();
    Model->SetTimeout(2000);
    EXPECT_TRUE(Model->EraseWait(false, progress));
    EXPECT_EQ(steps.size(), 10u); // (1500 - 1000) / 50
    // A refused enable: nothing to wait for.
    Emu.Modify([](TEmulatedDevice& d) { d.CommandReplyType = 0; });
    steps.clear();
    EXPECT_FALSE(Model->EraseWait(true, progress));
    EXPECT_TRUE(steps.empty());
}

TEST_F(RemuxDevice, OutputSettingsAgainstTheDevice)
{
    LoadTable(kTables[0]);
    ASSERT_TRUE(Model->Connect(true));
    // The load display that each rate change updates is property page 2 of tile 1.
    FakePage* page = static_cast<FakePage*>(Tile(1)->GetPropFrame(2));
    ASSERT_NE(page, nullptr);

    struct TRate {
        int32_t Asked, Sent;
        std::string Bytes11To27;
    };
    // The kept rate can differ from the asked one: 56000001 is kept as 56000000, 7999 as 8000 and
    // 1000005 as 1000000. The bytes are the exact tail of the single datagram.
    const std::vector<TRate> rates{
        {56000000, 56000000, std::string("\x00\x00\x0D\x00\x00\x0E\x00\x00\x00\x05\x00\x00\x00\x02\x00\x00\x03", 17)},
        {56000001, 56000000, std::string("\x00\x00\x0D\x00\x00\x0E\x00\x00\x00\x05\x00\x00\x00\x02\x00\x00\x03", 17)},
        {7999, 8000, std::string("\x01\x86\x9F\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x01", 17)},
        {1000005, 1000000, std::string("\x00\x03\x1F\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x01", 17)},
    };
    for (const auto& r : rates) {
        SCOPED_TRACE(r.Asked);
        Emu.ClearRequests();
        const size_t shown = page->Shown.size();
        Model->SetOutputRate(r.Asked);
        ASSERT_EQ(Emu.RequestCount(), 1u);
        EXPECT_EQ(Sent()[0], std::string("VO-Ved\x12\x00\x00\x00\x00", 11) + r.Bytes11To27);
        EXPECT_EQ(Model->OutputRate, r.Sent);
        EXPECT_EQ(page->Shown.size(), shown + 1); // the load displays follow
        // OutputRate is overwritten with 1, so the following getter has to take its result from
        // the device.
        Model->OutputRate = 1;
        EXPECT_EQ(Model->GetOutputRate(), r.Sent); // read back from the device's rate generator
    }
    // 40 Mbit/s is the device's initial rate.
    Emu.Modify([](TEmulatedDevice& d) {
        d.Divisor1Minus1 = 19;
        d.Divisor2Minus1 = 0;
        d.Weight1 = 1;
        d.Weight2 = 0;
    });
    EXPECT_EQ(Model->GetOutputRate(), 40000000);

    // Packet size: two control-register writes; the device's bits follow.
    Model->SetPacketMode(1);
    EXPECT_EQ(Model->PacketMode, 1);
    EXPECT_EQ(Emu.State().ControlRegister & 0x60, 0x40);
    // The cached value is cleared before each getter, so the getter has to read the device's bits.
    Model->PacketMode = 0;
    EXPECT_EQ(Model->GetPacketMode(), 1);
    Model->SetPacketMode(0);
    EXPECT_EQ(Model->GetPacketMode(), 0);
    Model->SetPcrCorrection(false);
    EXPECT_FALSE(Model->PcrCorrection);
    EXPECT_FALSE(Model->GetPcrCorrection());
    Model->SetPcrCorrection(true);
    EXPECT_TRUE(Model->GetPcrCorrection());
    Model->SetArpTime(9);
    EXPECT_EQ(Model->ArpTime, 9);
    Model->ArpTime = 0;
    EXPECT_EQ(Model->GetArpTime(), 9);
    Emu.ClearRequests();
    // 16 and -1 are refused without sending, and ArpTime keeps 9.
    Model->SetArpTime(16); // out of range: nothing sent
    Model->SetArpTime(-1);
    EXPECT_EQ(Emu.RequestCount(), 0u);
    EXPECT_EQ(Model->ArpTime, 9);

    // A silent device: settings and displays stay.
    Silence();
    const size_t shown = page->Shown.size();
    Model->SetOutputRate(20000000);
    Model->SetPacketMode(1);
    Model->SetArpTime(3);
    EXPECT_EQ(Model->OutputRate, 40000000);
    EXPECT_EQ(Model->PacketMode, 0);
    EXPECT_EQ(Model->ArpTime, 9);
    EXPECT_EQ(page->Shown.size(), shown);
    EXPECT_EQ(Model->GetOutputRate(), 40000000);
}

TEST_F(RemuxDevice, TSOutputStartStopAndDestination)
{
    EXPECT_TRUE(Model->SetStreaming(true));
    EXPECT_TRUE(Model->StreamingOn);
    const std::string start = Sent().back();
    // The start datagram is 25 bytes long; bytes 21 and 22 hold the transport's port big-endian.
    ASSERT_EQ(start.size(), 25u);
    EXPECT_EQ(start.substr(6, 3), std::string("\x02\x00\x00", 3));
    EXPECT_EQ((uint8_t(start[21]) << 8) | uint8_t(start[22]), Model->GetPort());
    EXPECT_TRUE(Model->IsStreaming());
    // The destination defaults to this host, in the capture format rather than IPTV.
    EXPECT_FALSE(Model->IsIPTVStreaming()); // capture format
    EXPECT_EQ(Model->DestIP, "127.0.0.1");
    EXPECT_EQ(Model->DestPort, Model->GetPort());

    TRemuxStatus st;
    EXPECT_TRUE(Model->SetStreamDestination(st, 3, 3, 0x10, 0xE5, "255.255.255.0", "10.0.0.254", "239.1.2.3",
                                            "01:00:5e:01:02:03", 1234));
    const std::string multicast = Sent().back();
    // The multicast destination, its MAC and the port 1234 (0x04D2) appear in this datagram.
    EXPECT_EQ(multicast, std::string("VO-Ved\x03\x13\xE5\x00\x00\x01\x00\x5E\x01\x02\x03\xEF\x01\x02\x03\x04\xD2\x00\x00", 25));
    EXPECT_TRUE(Model->IsIPTVStreaming());
    // The MAC text is kept in upper case with dashes, whatever separators it was given with.
    EXPECT_EQ(Model->DestMAC, "01-00-5E-01-02-03");
    EXPECT_EQ(Model->KeepOutputAfterReset, 1);

    // Texts that do not parse end it before anything is sent.
    Emu.ClearRequests();
    // Each call has a text or mode that does not parse, so it fails before anything is sent.
    EXPECT_FALSE(Model->SetStreamDestination(st, 2, 2, 0x10, 0, "", "", "0.0.0.0", "", 1234));
    EXPECT_FALSE(Model->SetStreamDestination(st, 3, 3, 0x10, 0, "", "", "239.1.2.3", "00-00-00-00-00-00", 1234));
    EXPECT_FALSE(Model->SetStreamDestination(st, 2, 0, 0, 0xE5, "255.255.255.0", "1.2.3.256", "", "", 1234));
    EXPECT_FALSE(Model->SetStreamDestination(st, 7, 0, 0, 0, "", "", "", "", 1234));
    EXPECT_EQ(Emu.RequestCount(), 0u);

    EXPECT_TRUE(Model->SetStreaming(false));
    EXPECT_FALSE(Model->StreamingOn);
    EXPECT_EQ(Sent().back(), std::string("VO-Ved\x01\x00" "Do not send TS \x00\x00", 25));
    EXPECT_FALSE(Model->IsStreaming());
    // Stopping tries three times.
    Model->StreamingOn = true;
    Silence();
    Emu.ClearRequests();
    EXPECT_FALSE(Model->SetStreaming(false));
    EXPECT_TRUE(Model->StreamingOn);
    EXPECT_EQ(Emu.RequestCount(), 3u);
}

TEST_F(RemuxDevice, SetHostConnectsOnlyWhenAskedAndNotWhileLoading)
{
    LoadTable(kTables[0]);
    ASSERT_TRUE(Model->Connect(true));
    Emu.ClearRequests();
    Log.Lines.clear();
    // Setting the host disconnects and frees the tiles, and without AutoConnect it sends nothing.
    Model->SetHost(Emu.Address());
    EXPECT_EQ(Emu.RequestCount(), 0u);
    EXPECT_FALSE(Model->Connected);
    EXPECT_EQ(Model->MainFrame, nullptr);
    EXPECT_EQ(Log.Lines.back(), "ConnectionChanged 0");

    Model->AutoConnect = true;
    // While Loading is set, even AutoConnect does not connect; after it is cleared, SetHost
    // connects with detection.
    Model->Loading = true;
    Model->SetHost(Emu.Address());
    EXPECT_EQ(Emu.RequestCount(), 0u);
    Model->Loading = false;
    Log.Lines.clear();
    Model->SetHost(Emu.Address());
    EXPECT_TRUE(Model->Connected);
    EXPECT_NE(Tile(0), nullptr);
    EXPECT_EQ(Log.Lines.back(), "ConnectionChanged 1");
}

TEST_F(RemuxDevice, WithoutTransportEveryCommandFails)
{
    LoadTable(kTables[0]);
    ASSERT_TRUE(Model->Connect(true));
    // Removes the transport. From here on, every call must fail without sending anything.
    Model->Transport.reset();
    const size_t before = Emu.RequestCount();
    Log.Lines.clear();
    EXPECT_EQ(Model->GetHost(), "0.0.0.0");
    EXPECT_FALSE(Model->Connect(true));
    EXPECT_EQ(Log.Lines.back(), "ConnectionChanged 0");
    EXPECT_EQ(Model->MainFrame, nullptr);
    TRemuxStatus st;
    EXPECT_FALSE(Model->QueryStatus(st, 0));
    EXPECT_FALSE(Model->Reset(true, nullptr));
    EXPECT_EQ(Model->SetDeviceIP("10.0.0.1"), -1);
    EXPECT_EQ(Model->SetModel(6481), -2);
    EXPECT_EQ(Model->SetSerial(1), -2);
    EXPECT_FALSE(Model->EraseWait(true, nullptr));
    EXPECT_FALSE(Model->Enable(true, 8));
    EXPECT_FALSE(Model->SendBlock(std::string(1042, '\0'), 8, false));
    std::string reply;
    EXPECT_FALSE(Model->ExecuteModuleBlock(kFetch, reply));
    EXPECT_FALSE(Model->SetStreaming(true));
    std::string ip;
    EXPECT_FALSE(Model->ScanBroadcast(ip));
    EXPECT_EQ(ip, "0.0.0.0");
    EXPECT_FALSE(Model->ProbeHost("127.0.0.2", 25));
    Model->SetOutputRate(1000000);
    EXPECT_EQ(Model->GetOutputRate(), 40000000);
    EXPECT_EQ(Emu.RequestCount(), before); // nothing to send with
}

// While a wait processes window messages, no other device sequence starts: whatever the GUI tries from
// inside the wait is refused and sends nothing.
TEST_F(RemuxDevice, NoSecondSequenceWhileAWaitProcessesMessages)
{
    LoadTable(kTables[0]);
    ASSERT_TRUE(Model->Connect(true));
    const std::string otherDir = qztest::MakeTempDir();
    // Removes the second model's directory when the test ends, even when an assertion stops the
    // test early.
    struct TRemoveDir {
        std::string Dir;
        ~TRemoveDir()
        {
            std::error_code ec;
            std::filesystem::remove_all(Dir, ec);
        }
    } removeOtherDir{otherDir};
    // A second model on the same emulator; it too must be refused while the first one's sequence
    // runs.
    TQZRemux other(otherDir + "/other.dat", &Views);
    other.Transport->SetHost(Emu.Address());
    other.Transport->SetPort(Emu.Port());
    other.Transport->SetTimeout(300);

    std::vector<bool> busyChanges;
    // Records each busy transition, so the test can check there is exactly one true and one false.
    CoreHooks::Hooks().BusyChanged = [&](bool b) { busyChanges.push_back(b); };
    int pumps = 0;
    std::vector<std::string> refused;
    size_t requestsBefore = 0;
    CoreHooks::Hooks().ProcessMessages = [&] {
        // Acts only on the sixth message pump, so the attempts happen while the reset's wait is in
        // progress.
        if (pumps++ != 5) return;
        requestsBefore = Emu.RequestCount();
        EXPECT_TRUE(CoreHooks::IsDeviceBusy());
        TI2CCommandBlock block(0, 0);
        block.AddCommand(0x000);
        std::string packet, reply;
        block.BuildPacket(packet);
        if (!Model->ExecuteModuleBlock(packet, reply)) refused.push_back("ExecuteModuleBlock");
        if (!Model->Connect(true)) refused.push_back("Connect");
        if (!Model->Reset(true, nullptr)) refused.push_back("Reset");
        if (Model->SetDeviceIP("10.0.0.1") == -1) refused.push_back("SetDeviceIP");
        TRemuxStatus st;
        if (!Model->QueryStatus(st, 0)) refused.push_back("QueryStatus");
        // These two setters return nothing. They are checked through the unchanged request count
        // and the unchanged OutputRate.
        Model->SetTestOutput(17);
        Model->SetOutputRate(1000000);
        if (!other.Connect(false)) refused.push_back("other model");
        Model->ClearModules(); // the tiles stay while the sequence that waits may use them
        EXPECT_EQ(Emu.RequestCount(), requestsBefore);
    };
    std::vector<int> positions;
    // The progress callback also runs inside the sequence, so a connect from there is refused as
    // well.
    EXPECT_TRUE(Model->Reset(true, [&](int32_t pos, int32_t) {
        positions.push_back(pos);
        EXPECT_FALSE(Model->Connect(false)); // not from the progress display either
    }));
    EXPECT_EQ(refused, (std::vector<std::string>{"ExecuteModuleBlock", "Connect", "Reset", "SetDeviceIP",
                                                 "QueryStatus", "other model"}));
    EXPECT_EQ(positions.size(), 60u);
    EXPECT_NE(Tile(0), nullptr); // neither the refused Connect(true) nor ClearModules removed anything
    EXPECT_NE(Model->MainFrame, nullptr);
    EXPECT_EQ(Model->OutputRate, 40000000);
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(CoreHooks::IsDeviceBusy());
    // Afterwards everything works again.
    EXPECT_TRUE(other.Connect(false));
    EXPECT_TRUE(Model->Connect(false));
    // A sequence opened around several operations: they run as its steps; others wait their turn.
    {
        // A sequence opened explicitly is true when it got the device. The same model's operations
        // then run as its steps, while the other model and a second sequence are refused until it
        // is closed at the end of the scope.
        TQZBaseRemux::TSequence seq(*Model);
        ASSERT_TRUE(seq);
        EXPECT_TRUE(CoreHooks::IsDeviceBusy());
        EXPECT_TRUE(Model->Connect(false));
        EXPECT_EQ(Model->SetModel(0), 0);
        EXPECT_FALSE(other.Connect(false));
        TQZBaseRemux::TSequence second(other);
        EXPECT_FALSE(second);
    }
    EXPECT_FALSE(CoreHooks::IsDeviceBusy());
}

} // namespace
