// Module command block: register lengths, request layout, room in the block, packet and reply codec.
#include "CoreHooks.h"
#include "ModuleCmds.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

struct TLenCase {
    int Bus;
    uint16_t Code;
    int Length; // -1 = not accepted
};

// RegLength gives the data length per bus and code, or -1; AddCommand must accept a code exactly
// when that length is non-negative and store it in the request.
TEST(ModuleCmds, RegisterLengthsByBusAndChannel)
{
    // Bus 0 takes the whole code, so 0x4000 is refused there. On module buses bits 15 and 14
    // select a channel and are dropped for ordinary registers, so 0x4180 is read as 0x180; the
    // 0x15xx, 0x18xx, 0x19xx and 0x1600 ranges refuse any channel bits, so 0x5500 fails while
    // 0x1500 passes.
    const std::vector<TLenCase> cases{
        // base unit: the whole code
        {0, 0x000, 8}, {0, 0x001, 8}, {0, 0x004, 4}, {0, 0x010, 176}, {0, 0x011, 176}, {0, 0x020, 8},
        {0, 0x021, 9}, {0, 0x022, 9}, {0, 0x040, 8}, {0, 0x030, -1}, {0, 0x4000, -1}, {0, 0x180, -1},
        // modules
        {1, 0x030, 0}, {1, 0x110, 0}, {2, 0x113, 0}, {1, 0x010, 1}, {1, 0x120, 1}, {1, 0x123, 1}, {1, 0x124, -1},
        {1, 0x127, -1}, {1, 0x128, 1}, {1, 0x12D, 1}, {1, 0x12E, -1}, {1, 0x12F, 1}, {1, 0x141, -1},
        {1, 0x142, 1}, {1, 0x149, 1}, {1, 0x14A, -1}, {1, 0x184, 1}, {1, 0x185, 1}, {1, 0x189, 1},
        {1, 0x18A, 1}, {1, 0x18C, 1}, {1, 0x194, 1}, {1, 0x198, 1}, {3, 0x401, 1}, {3, 0x402, 1},
        {3, 0x411, 1}, {3, 0x413, 1}, {3, 0x414, -1}, {3, 0x420, 1}, {1, 0x181, 2}, {1, 0x182, 2},
        {1, 0x18B, 2}, {1, 0x192, 2}, {3, 0x400, 2}, {3, 0x410, 2}, {1, 0x004, 4}, {1, 0x180, 4},
        {1, 0x183, 4}, {1, 0x18D, 4}, {1, 0x191, 4}, {1, 0x193, 4}, {1, 0x196, 4}, {1, 0x197, 4},
        {3, 0x430, 4}, {1, 0x190, 6}, {1, 0x000, 8}, {1, 0x001, 8}, {1, 0x111, 8}, {1, 0x195, 8},
        {1, 0x1500, 16}, {1, 0x15FF, 16}, {1, 0x1600, 24}, {1, 0x1601, -1}, {1, 0x1700, 24}, {1, 0x1A00, 24},
        {1, 0x1800, 24}, {1, 0x180F, 24}, {1, 0x1810, -1}, {1, 0x1900, 24}, {1, 0x190F, 24},
        {1, 0x1910, -1}, {1, 0x020, -1}, {1, 0x040, -1},
        // channel bits: any channel for ordinary registers, none for the single-channel ranges
        {1, 0x4180, 4}, {1, 0xC000, 8}, {1, 0x8010, 1}, {1, 0x5500, -1}, {1, 0x9800, -1}, {1, 0xD90F, -1},
        {1, 0x5600, 24}, {1, 0x5A00, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bus " << c.Bus << " code 0x" << std::hex << c.Code);
        EXPECT_EQ(TI2CCommandBlock::RegLength(c.Bus, c.Code), c.Length);
        // A fresh block per case keeps the request under test at index 0.
        TI2CCommandBlock block(c.Bus, 1);
        EXPECT_EQ(block.AddCommand(c.Code), c.Length >= 0);
        if (c.Length >= 0) {
            EXPECT_EQ(block.Requests.at(0).CmdLength, c.Length);
        }
    }
}

TEST(ModuleCmds, RequestFieldsModeAddressAndChannel)
{
    struct TCase {
        int DefBus, DefAddr;
        uint16_t Code;
        std::string Data;
        int Bus, Addr;
        bool Added;
        uint8_t Mode, EBus, ESlot, DevAddr;
    };
    // Bus and address -1 mean "use the block's defaults". The table expects mode 1 for a plain
    // read, 2 when data is given and for 0x110 even without data, and 16 for 0x030 and for bus 0;
    // the device address is 0x70 on buses 1 and 2, 0x72 on bus 3, 0x00 on bus 0 and 0xFF on bus 4.
    const std::vector<TCase> cases{
        {1, 3, TI2CCommandBlock::ChannelCode(0x180, 2), "", -1, -1, true, 1, 1, 3, 0x70},
        {1, 3, 0x180, "\x01\x02\x03\x04", -1, -1, true, 2, 1, 3, 0x70},
        {2, 1, 0x110, "", -1, -1, true, 2, 2, 1, 0x70}, // write without data
        {1, 2, 0x030, "", -1, -1, true, 16, 1, 2, 0x70}, // module reset: base-unit command mode
        {3, 1, 0x010, "", -1, -1, true, 1, 3, 1, 0x72},
        {0, 0, 0x010, "", -1, -1, true, 16, 0, 0, 0x00},
        {0, 0, 0x020, std::string(8, '\0'), -1, -1, true, 16, 0, 0, 0x00},
        {1, 1, 0x010, "", 3, 1, true, 1, 3, 1, 0x72},   // explicit bus and slot win
        {1, 1, 0x010, "", 4, 2, true, 1, 4, 2, 0xFF},   // unknown bus: no device address
        {-1, 1, 0x010, "", -1, -1, false, 0, 0, 0, 0},  // no bus at all
        {1, -1, 0x010, "", -1, -1, false, 0, 0, 0, 0},  // no address at all
        {3, 1, 0x010, "", 0x1FF, -1, true, 1, 3, 1, 0x72}, // low byte 0xFF means "default"
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        TI2CCommandBlock block(c.DefBus, c.DefAddr);
        ASSERT_EQ(block.AddCommand(c.Code, c.Data, c.Bus, c.Addr), c.Added);
        if (!c.Added) {
            // A refused request must leave Requests empty.
            EXPECT_TRUE(block.Requests.empty());
            continue;
        }
        const TI2CCmdRec& r = block.Requests.at(0);
        EXPECT_EQ(r.CmdMode, c.Mode);
        EXPECT_EQ(r.CmdBus, c.EBus);
        EXPECT_EQ(r.CmdSlot, c.ESlot);
        EXPECT_EQ(r.CmdI2CAddress, c.DevAddr);
        // The code is stored as given, channel bits included.
        EXPECT_EQ(r.CmdCode, c.Code);
        EXPECT_EQ(r.CmdStatus, 0);
    }
}

// The channel minus one goes into bits 15 and 14, so channel 2 adds 0x4000 and channel 4 adds
// 0xC000; channel bits already in the code are cleared first, so 0x4180 with channel 1 gives
// 0x0180.
TEST(ModuleCmds, ChannelCodeUsesBits15And14)
{
    EXPECT_EQ(TI2CCommandBlock::ChannelCode(0x180, 1), 0x0180);
    EXPECT_EQ(TI2CCommandBlock::ChannelCode(0x180, 2), 0x4180);
    EXPECT_EQ(TI2CCommandBlock::ChannelCode(0x180, 3), 0x8180);
    EXPECT_EQ(TI2CCommandBlock::ChannelCode(0x180, 4), 0xC180);
    EXPECT_EQ(TI2CCommandBlock::ChannelCode(0x4180, 1), 0x0180);
}

TEST(ModuleCmds, BlockRoomEndsAt1023BytesWithAMessage)
{
    std::vector<std::string> shown;
    CoreHooks::Hooks().ShowPlainMessage = [&](const std::string& t) { shown.push_back(t); };
    TI2CCommandBlock block(1, 2);
    for (int i = 0; i < 31; ++i) ASSERT_TRUE(block.AddCommand(0x1600)); // 31 x 32 = 992
    ASSERT_TRUE(block.AddCommand(0x030));                               // + 8
    ASSERT_TRUE(block.AddCommand(0x010));                               // + 9 = 1009
    // Each entry needs its data length plus 8 bytes, so HasRoom(n) asks whether used + n + 8 stays
    // within 1023: 1009 + 6 + 8 = 1023 fits, 1009 + 7 + 8 = 1024 does not; an empty block fits n =
    // 1015 but not 1016.
    EXPECT_TRUE(block.HasRoom(6));  // 1023
    EXPECT_FALSE(block.HasRoom(7)); // 1024
    EXPECT_FALSE(block.HasRoom(std::numeric_limits<int>::max())); // no wrap-around into "room"
    EXPECT_TRUE(TI2CCommandBlock(1, 2).HasRoom(1015));
    EXPECT_FALSE(TI2CCommandBlock(1, 2).HasRoom(1016));
    ASSERT_TRUE(block.AddCommand(0x190)); // 6 + 8: exactly 1023
    EXPECT_TRUE(shown.empty());
    // The block is now full at 1023 bytes, so another 8-byte entry is refused with the debug
    // message.
    EXPECT_FALSE(block.AddCommand(0x030));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "DEBUG: Too many Data-Blocks!");
    // 31 + 3 accepted requests; the refused ones are not kept.
    EXPECT_EQ(block.Requests.size(), 34u);
    // An unknown register is refused silently.
    EXPECT_FALSE(block.AddCommand(0x777));
    EXPECT_EQ(shown.size(), 1u);

    std::string packet;
    block.BuildPacket(packet);
    // 18 header bytes plus a 1024-byte entry area; the last entry starts at 18 + 1009.
    ASSERT_EQ(packet.size(), 1042u);
    // The last entry (0x190) ends on the block's last-but-one byte; a zero byte always follows.
    EXPECT_EQ(static_cast<uint8_t>(packet[18 + 1009]), 1);     // its mode byte: a read
    EXPECT_EQ(static_cast<uint8_t>(packet[18 + 1009 + 3]), 6); // its length
    EXPECT_EQ(packet[1041], '\0');
    // Restores the default hooks, so later tests do not push into this test's vector after it is
    // gone.
    CoreHooks::ResetHooks();
}

TEST(ModuleCmds, PacketLayoutIsByteExact)
{
    TI2CCommandBlock block(1, 3);
    ASSERT_TRUE(block.AddCommand(TI2CCommandBlock::ChannelCode(0x180, 2)));
    ASSERT_TRUE(block.AddCommand(0x181, std::string("\xAB\xCD\xEF", 3)));   // cut to 2 bytes
    ASSERT_TRUE(block.AddCommand(0x190, std::string("\x11", 1), 3, 1));     // zero-filled to 6
    std::string packet;
    block.BuildPacket(packet);
    std::string expected(1042, '\0');
    expected.replace(0, 8, "VO-Ved\x08\x08");
    // Each entry is mode, bus, slot, data length, device address, code high byte, code low byte,
    // the data, then a zero status byte; the first entry's four data bytes and its status account
    // for the five zeros that follow it.
    const std::string entries = std::string("\x01\x01\x03\x04\x70\x41\x80", 7) + std::string(5, '\0') +
                                std::string("\x02\x01\x03\x02\x70\x01\x81\xAB\xCD\x00", 10) +
                                std::string("\x02\x03\x01\x06\x72\x01\x90\x11", 8) + std::string(6, '\0');
    expected.replace(18, entries.size(), entries);
    EXPECT_EQ(packet, expected);

    // The same string is reused: an empty block must clear a packet left from a previous build.
    TI2CCommandBlock empty(1, 1);
    empty.BuildPacket(packet);
    EXPECT_TRUE(packet.empty());
}

TEST(ModuleCmds, UnsupportedInstructionCodeGivesNoPacket)
{
    std::vector<std::string> shown;
    CoreHooks::Hooks().ShowPlainMessage = [&](const std::string& t) { shown.push_back(t); };
    TI2CCommandBlock block(1, 1);
    ASSERT_TRUE(block.AddCommand(0x010));
    // The packet is cleared rather than left holding "x", and the message shows the code as two
    // uppercase hex digits.
    block.InstructionCode = 0x0A;
    std::string packet = "x";
    block.BuildPacket(packet);
    EXPECT_TRUE(packet.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unsupported Instruction Code 0A");
    CoreHooks::ResetHooks();
}

// A block reply: "VO-Ved" 09 08, one byte, then the given entries, zero-filled to 1032 bytes.
std::string Reply(const std::string& entries, size_t size = 1032)
{
    // Byte 8 stays zero and entries start at offset 9; a size of 9 or less copies no entries, and
    // entries longer than size - 9 are cut, so short or truncated replies can be built.
    std::string r(size, '\0');
    r.replace(0, 8, "VO-Ved\x09\x08");
    r.replace(9, std::min(entries.size(), size > 9 ? size - 9 : 0), entries.substr(0, size > 9 ? size - 9 : 0));
    return r;
}

// Lays out a reply entry the way requests are laid out, with the device address taken from the bus
// like the request table: 0x72 on bus 3, 0x70 otherwise. The length byte is data.size(), so data
// must stay under 256 bytes.
std::string Entry(uint8_t mode, uint8_t bus, uint8_t slot, uint16_t code, const std::string& data, uint8_t status)
{
    std::string e;
    e += static_cast<char>(mode);
    e += static_cast<char>(bus);
    e += static_cast<char>(slot);
    e += static_cast<char>(data.size());
    e += static_cast<char>(bus == 3 ? 0x72 : 0x70);
    e += static_cast<char>(code >> 8);
    e += static_cast<char>(code & 0xFF);
    e += data;
    e += static_cast<char>(status);
    return e;
}

TEST(ModuleCmds, ParseReplyNeedsOneExecutedEntryPerRequest)
{
    // Status 0xFF marks an executed entry and 0x00 one that was not.
    const std::string ok0 = Entry(1, 1, 2, 0x4180, std::string("\x01\x02\x03\x04", 4), 0xFF);
    const std::string ok1 = Entry(1, 1, 2, 0x010, std::string("\x30", 1), 0xFF);
    const std::string bad1 = Entry(1, 1, 2, 0x010, std::string("\x00", 1), 0x00);
    // An entry claiming 200 data bytes at the end of the area runs past it.
    std::string overrun = Entry(1, 1, 2, 0x4180, std::string("\x01\x02\x03\x04", 4), 0xFF);
    overrun.resize(1000, '\0');
    // This header sits at area offset 1000 and claims 200 data bytes (0xC8), but the area holds
    // only 1032 - 9 = 1023 bytes, so only the first entry is expected to be decoded.
    overrun += std::string("\x01\x01\x02\xC8\x70\x01\x80", 7);
    struct TCase {
        const char* Name;
        std::string Reply;
        int Requests;
        bool Ok;
        size_t Entries;
    };
    // Success needs a full 1032-byte reply and exactly one executed entry per request; extra
    // entries fail as well, and zero requests with zero entries succeeds.
    const std::vector<TCase> cases{
        {"both executed", Reply(ok0 + ok1), 2, true, 2},
        {"second not executed", Reply(ok0 + bad1), 2, false, 2},
        {"no entries for two requests", Reply(""), 2, false, 0},
        {"fewer entries than requests", Reply(ok0), 2, false, 1},
        {"more entries than requests", Reply(ok0 + ok1), 1, false, 2},
        {"no entries, no requests", Reply(""), 0, true, 0},
        {"1031 bytes", Reply(ok0 + ok1, 1031), 2, false, 0},
        {"entry runs past the area", Reply(overrun), 2, false, 1},
        {"empty datagram", std::string(), 2, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case builds zero, one or two requests, so the request count can be set against the
        // number of entries.
        TI2CCommandBlock block(1, 2);
        if (c.Requests > 0) {
            ASSERT_TRUE(block.AddCommand(0x4180));
        }
        if (c.Requests > 1) {
            ASSERT_TRUE(block.AddCommand(0x010));
        }
        EXPECT_EQ(block.ParseReply(c.Reply), c.Ok);
        EXPECT_EQ(block.Replies.size(), c.Entries);
    }
    // The decoded entries stay readable after a failure.
    TI2CCommandBlock block(1, 2);
    // Return values are ignored here; the same two requests were already checked above.
    block.AddCommand(0x4180);
    block.AddCommand(0x010);
    EXPECT_FALSE(block.ParseReply(Reply(ok0 + bad1)));
    EXPECT_EQ(block.GetReplyData(0), std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(block.Replies[0].CmdCode, 0x4180);
    EXPECT_EQ(block.Replies[1].CmdStatus, 0);
    // An index outside the decoded entries, such as 2 or -1, gives an empty string.
    EXPECT_EQ(block.GetReplyData(2), "");
    EXPECT_EQ(block.GetReplyData(-1), "");
}

} // namespace
