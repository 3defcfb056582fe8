/*
 * Collects I2C register requests into a block, turns them into one packet and reads the device's
 * reply back into Replies. AddCommand fills Requests after checking the register length tables and
 * the block's room. BuildPacket writes a zero-filled packet of BlockSize bytes with a header and
 * one entry per request. ParseReply decodes the reply's entry area into Replies and succeeds only
 * when each request has its entry and every entry carries status 0xFF. Clear empties both lists
 * between uses.
 */
#include "ModuleCmds.h"

#include "CoreHooks.h"

#include <cstdio>

namespace ModuleCmds_Texts {
const char* const sTooManyDataBlocks = "DEBUG: Too many Data-Blocks!";
const char* const sUnsupportedInstruction = "Unsupported Instruction Code %2.2X";
} // namespace ModuleCmds_Texts

namespace {
constexpr uint8_t kModeRead = 1;
constexpr uint8_t kModeWrite = 2;
constexpr uint8_t kModeCommand = 16;
constexpr uint16_t kModuleReset = 0x030;
constexpr uint16_t kWriteWithoutData = 0x110;

bool In(uint16_t v, uint16_t lo, uint16_t hi) { return v >= lo && v <= hi; }
} // namespace

TI2CCommandBlock::TI2CCommandBlock(int defaultBus, int defaultAddress)
    : DefaultBus(static_cast<uint8_t>(defaultBus)), DefaultAddress(static_cast<uint8_t>(defaultAddress))
{
}

void TI2CCommandBlock::Clear()
{
    Requests.clear();
    Replies.clear();
}

// Byte length of a base-unit register (bus 0); -1 marks a code that AddCommand refuses.
int TI2CCommandBlock::BaseUnitRegLength(uint16_t code)
{
    switch (code) {
    case 0x000:
    case 0x001:
        return 8;
    case 0x004:
        return 4;
    case 0x010:
    case 0x011:
        return 176;
    case 0x020:
        return 8;
    case 0x021:
    case 0x022:
        return 9;
    case 0x040:
        return 8;
    default:
        return -1;
    }
}

int TI2CCommandBlock::ModuleRegLength(uint16_t code)
{
    // The top two bits carry the channel (see ChannelCode) and the lower 14 the register: 0x4184
    // is register 0x184 on channel 2 and gives length 1.
    const uint16_t reg = code & 0x3FFF;
    const bool channelZero = (code & 0xC000) == 0;
    // Ranges of the single-channel modules: recognised only without channel bits.
    if (In(reg, 0x1500, 0x15FF)) return channelZero ? 16 : -1;
    if (In(reg, 0x1800, 0x180F) || In(reg, 0x1900, 0x190F)) return channelZero ? 24 : -1;
    // These three registers have length 24 on any channel.
    if (reg == 0x1600 || reg == 0x1700 || reg == 0x1A00) return 24;
    switch (reg) {
    case 0x030:
    case 0x110:
    case 0x113:
        // Zero-length registers: their entry carries only the header and the status byte.
        return 0;
    case 0x010:
    case 0x12F:
    case 0x184:
    case 0x185:
    case 0x189:
    case 0x18A:
    case 0x18C:
    case 0x194:
    case 0x198:
    case 0x401:
    case 0x402:
    case 0x420:
        return 1;
    case 0x181:
    case 0x182:
    case 0x18B:
    case 0x192:
    case 0x400:
    case 0x410:
        return 2;
    case 0x004:
    case 0x180:
    case 0x183:
    case 0x18D:
    case 0x191:
    case 0x193:
    case 0x196:
    case 0x197:
    case 0x430:
        return 4;
    case 0x190:
        return 6;
    case 0x000:
    case 0x001:
    case 0x111:
    case 0x195:
        return 8;
    default:
        break;
    }
    // These ranges give one byte each; any other register is unknown (-1).
    if (In(reg, 0x120, 0x123) || In(reg, 0x128, 0x12D) || In(reg, 0x142, 0x149) || In(reg, 0x411, 0x413))
        return 1;
    return -1;
}

int TI2CCommandBlock::RegLength(int bus, uint16_t code)
{
    return bus == 0 ? BaseUnitRegLength(code) : ModuleRegLength(code);
}

// I2C device address written into each entry for its bus; 0xFF for a bus outside 0..3.
uint8_t TI2CCommandBlock::BusDeviceAddress(int bus)
{
    switch (bus) {
    case 0:
        return 0x00;
    case 1:
    case 2:
        return 0x70;
    case 3:
        return 0x72;
    default:
        return 0xFF;
    }
}

// Register 0x184 on channel 2 gives 0x4184; channel 1 leaves the top bits zero, and channel 5
// wraps round to the bits of channel 1.
uint16_t TI2CCommandBlock::ChannelCode(uint16_t reg, int channel)
{
    return static_cast<uint16_t>((reg & 0x3FFF) | (((channel - 1) & 3) << 14));
}

// Offset of the first entry in the packet for each supported instruction code; -1 makes
// BuildPacket refuse the block.
int TI2CCommandBlock::EntryOffset(uint8_t instructionCode)
{
    switch (instructionCode) {
    case 8:
    case 24:
        return 18;
    case 9:
        return 8;
    default:
        return -1;
    }
}

// Each entry takes 8 bytes beyond its data (seven header bytes and a status byte). With one 4-byte
// request queued, a new 8-byte one needs 12 + 16 = 28, below 1024.
bool TI2CCommandBlock::HasRoom(int length) const
{
    int64_t used = 0;
    for (const auto& r : Requests) used += r.CmdLength + 8;
    return used + int64_t{length} + 8 < 1024;
}

bool TI2CCommandBlock::AddCommand(uint16_t code, const std::string& data, int bus, int address)
{
    uint8_t b = static_cast<uint8_t>(bus);
    uint8_t a = static_cast<uint8_t>(address);
    // 0xFF, which is also -1 cast to a byte, stands for the block's default bus or address; a
    // default that is itself 0xFF makes the command fail.
    if (b == 0xFF) b = DefaultBus;
    if (a == 0xFF) a = DefaultAddress;
    if (b == 0xFF || a == 0xFF) return false;

    TI2CCmdRec rec;
    // Every base-unit command and the module reset are plain commands; data or code 0x110 make a
    // write, and anything else is a read.
    if (b == 0 || code == kModuleReset)
        rec.CmdMode = kModeCommand;
    else if (!data.empty() || code == kWriteWithoutData)
        rec.CmdMode = kModeWrite;
    else
        rec.CmdMode = kModeRead;

    const int len = RegLength(b, code);
    if (len < 0) return false;
    // A full block is reported to the user before the command is refused.
    if (!HasRoom(len)) {
        CoreHooks::ShowPlainMessage(ModuleCmds_Texts::sTooManyDataBlocks);
        return false;
    }
    rec.CmdBus = b;
    rec.CmdSlot = a;
    rec.CmdLength = static_cast<uint8_t>(len);
    rec.CmdI2CAddress = BusDeviceAddress(b);
    rec.CmdCode = code;
    rec.CmdData = data;
    rec.CmdStatus = 0;
    Requests.push_back(std::move(rec));
    return true;
}

void TI2CCommandBlock::BuildPacket(std::string& packet) const
{
    packet.clear();
    if (Requests.empty()) return;
    const int first = EntryOffset(InstructionCode);
    if (first < 0) {
        char text[64];
        std::snprintf(text, sizeof text, ModuleCmds_Texts::sUnsupportedInstruction, InstructionCode);
        CoreHooks::ShowPlainMessage(text);
        return;
    }
    // The zero fill leaves a zero mode byte after the last entry, which is where ParseReply stops
    // reading.
    packet.assign(BlockSize, '\0');
    packet.replace(0, 6, "VO-Ved");
    packet[6] = static_cast<char>(InstructionCode);
    packet[7] = static_cast<char>(ModuleBusTarget);
    size_t pos = static_cast<size_t>(first);
    for (const auto& r : Requests) {
        // AddCommand keeps the total below the block's room; stop cleanly should a caller have filled
        // Requests directly.
        if (pos + 8u + r.CmdLength > packet.size()) break;
        packet[pos + 0] = static_cast<char>(r.CmdMode);
        packet[pos + 1] = static_cast<char>(r.CmdBus);
        packet[pos + 2] = static_cast<char>(r.CmdSlot);
        packet[pos + 3] = static_cast<char>(r.CmdLength);
        packet[pos + 4] = static_cast<char>(r.CmdI2CAddress);
        packet[pos + 5] = static_cast<char>(r.CmdCode >> 8);
        packet[pos + 6] = static_cast<char>(r.CmdCode & 0xFF);
        // Data shorter than CmdLength is padded with zeros, and longer data is cut to CmdLength;
        // the byte after the data is the status byte, zero on a request.
        for (size_t i = 0; i < r.CmdLength; ++i)
            packet[pos + 7 + i] = i < r.CmdData.size() ? r.CmdData[i] : '\0';
        packet[pos + 7 + r.CmdLength] = '\0';
        pos += r.CmdLength + 8u;
    }
}

// Length at offset 3, data from offset 7, status right after the data; false when the entry runs
// past the area, otherwise next points at the following entry.
bool TI2CCommandBlock::DecodeEntry(const std::string& area, size_t pos, TI2CCmdRec& rec, size_t& next)
{
    if (pos + 7 > area.size()) return false;
    auto at = [&](size_t i) { return static_cast<uint8_t>(area[i]); };
    const size_t len = at(pos + 3);
    if (pos + 8 + len > area.size()) return false;
    rec.CmdMode = at(pos);
    rec.CmdBus = at(pos + 1);
    rec.CmdSlot = at(pos + 2);
    rec.CmdLength = static_cast<uint8_t>(len);
    rec.CmdI2CAddress = at(pos + 4);
    rec.CmdCode = static_cast<uint16_t>((at(pos + 5) << 8) | at(pos + 6));
    rec.CmdData = area.substr(pos + 7, len);
    rec.CmdStatus = at(pos + 7 + len);
    next = pos + 8 + len;
    return true;
}

bool TI2CCommandBlock::ParseReply(const std::string& reply)
{
    Replies.clear();
    if (reply.size() < static_cast<size_t>(ReplyEntryOffset + EntryArea)) return false;
    const std::string area = reply.substr(ReplyEntryOffset, EntryArea);
    size_t pos = 0;
    while (pos < area.size()) {
        // A zero mode byte ends the list, as the zero fill after the last entry of a packet does.
        if (area[pos] == '\0') break;
        TI2CCmdRec rec;
        size_t next = 0;
        if (!DecodeEntry(area, pos, rec, next)) return false;
        Replies.push_back(std::move(rec));
        pos = next;
    }
    // A reply without the results of what was asked is no success: every request sent needs its own
    // executed entry.
    if (!Requests.empty() && Replies.size() != Requests.size()) return false;
    // Any status other than 0xFF fails the whole reply, though Replies still keeps every decoded
    // entry.
    for (const auto& r : Replies)
        if (r.CmdStatus != 0xFF) return false;
    return true;
}

std::string TI2CCommandBlock::GetReplyData(int index) const
{
    // An index out of range gives an empty string, the same as an entry without data.
    if (index < 0 || static_cast<size_t>(index) >= Replies.size()) return std::string();
    return Replies[static_cast<size_t>(index)].CmdData;
}
