#pragma once
// Module command block: a list of register requests for the plug-in modules (and the base unit's own
// registers), packed into one 1042-byte data block for the module bus, and the result entries that the
// fetch brings back. The exchange itself runs through TQZBaseRemux::ExecuteModuleBlock.
#include <cstdint>
#include <string>
#include <vector>

struct TI2CCmdRec {
    uint8_t CmdMode = 0;       // 1 read, 2 write, 16 base-unit command (and the module reset 0x030)
    uint8_t CmdBus = 0;        // 0 base unit, 1 input slots, 2 CI slots, 3 output slot
    uint8_t CmdSlot = 0;       // slot number from 1 (0 for the base unit)
    uint8_t CmdLength = 0;     // number of data bytes
    uint8_t CmdI2CAddress = 0; // device address on the bus
    uint16_t CmdCode = 0;      // bits 13..0 register, bits 15..14 channel of a dual-channel module
    std::string CmdData;       // values written / read
    uint8_t CmdStatus = 0;     // reply: 0xFF when executed
};
using TI2CCmdArr = std::vector<TI2CCmdRec>;

namespace ModuleCmds_Texts {
// Debug texts of the class library's plain message box (not translated).
extern const char* const sTooManyDataBlocks;      // "DEBUG: Too many Data-Blocks!"
extern const char* const sUnsupportedInstruction; // "Unsupported Instruction Code %2.2x"
} // namespace ModuleCmds_Texts

class TI2CCommandBlock {
public:
    static constexpr int BlockSize = 1042;      // request datagram
    static constexpr int ReplySize = 1032;      // block reply datagram
    static constexpr int EntryArea = 1023;      // usable bytes of entries (request and reply)
    static constexpr int ReplyEntryOffset = 9;  // first entry in the block reply
    static constexpr uint8_t ModuleBusTarget = 8;

    uint8_t InstructionCode = 8;
    uint8_t DefaultBus = 0;
    uint8_t DefaultAddress = 0;
    TI2CCmdArr Requests;
    TI2CCmdArr Replies;

    // Module pages pass their module kind as bus and their slot index plus 1 as address; the base unit
    // 0 and 0. -1 (low byte 0xFF) means "no default".
    TI2CCommandBlock(int defaultBus, int defaultAddress);

    void Clear();
    // Appends a request; false (nothing added) for an unknown register, a missing bus or address, or a
    // full block (the last one with a debug message).
    bool AddCommand(uint16_t code, const std::string& data = std::string(), int bus = -1, int address = -1);
    bool HasRoom(int length) const;
    // The 1042-byte request block; empty when there are no requests.
    void BuildPacket(std::string& packet) const;
    // Decodes the result entries of a block reply into Replies. True when the reply is well formed,
    // holds one entry per request, and every entry was executed.
    bool ParseReply(const std::string& reply);
    std::string GetReplyData(int index) const;

    // Data length of a register code: base-unit table on bus 0, module table on every other bus.
    // -1 when the code is not known.
    static int BaseUnitRegLength(uint16_t code);
    static int ModuleRegLength(uint16_t code);
    static int RegLength(int bus, uint16_t code);
    // Device address on the module bus: 0x00 bus 0, 0x70 buses 1 and 2, 0x72 bus 3, 0xFF otherwise.
    static uint8_t BusDeviceAddress(int bus);
    // Register code with the channel bits of a dual-channel module ((channel - 1) AND 3 in bits 15..14).
    static uint16_t ChannelCode(uint16_t reg, int channel);
    // Offset of the first entry in a block of this instruction code; -1 when unsupported.
    static int EntryOffset(uint8_t instructionCode);

    // Decodes one entry at pos of area (bounded by the area's end); false when it would run past it.
    static bool DecodeEntry(const std::string& area, size_t pos, TI2CCmdRec& rec, size_t& next);
};
