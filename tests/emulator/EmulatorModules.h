#pragma once
// The base unit's module bus for the device emulator: the module table, the base unit's own registers
// (versions, serial number, switch bytes, status lamps) and a register store per bus, slot, channel and
// register for the plug-in modules. A data block to the module bus (target 8, after its enable) is
// executed entry by entry; the fetch returns one result entry per request, status 0xFF when executed
// and 0 for a missing module, an unknown register, a length that does not fit the register, or an
// injected failure. After a reset the device stays silent for a boot time.
//
// The receiver types (DVB-S, DVB-2S, DVB-S2, DVB-T, DVB-C, DVB-IP) answer by a register model of their
// type: only the type's registers (and the versions, serial number and status of every module) are
// executed, a read-only register refuses a write and a write-only one a read, a fresh module holds
// plausible values (tuned, locked, status 0x30), written values read back, and the status byte carries
// the bit of a channel that lost its lock (bit 0 channel 1, bit 1 channel 2). Every other type takes
// any register of the length table.
//
// Attach it to a DeviceEmulator; the emulator calls it for every request before its own commands.
#include "DeviceEmulator.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

struct TEmulatedModule {
    std::string Type;          // module-table type string ("" = empty slot)
    uint16_t SoftwareWord = 0; // module-table bytes 10..11
    uint16_t HardwareWord = 0; // bytes 12..13
    std::string SoftwareText = "SW 1.00 ";
    std::string HardwareText = "HW 2.00 ";
    uint32_t SerialNumber = 0;
    uint8_t Status = 0x30; // register 0x010; 0x30 = fine
    // A tuner channel that lost its lock sets its bit in the status byte (bit 0 channel 1, bit 1 channel 2).
    std::array<bool, 2> Unlocked{};
};

class EmulatorModules {
public:
    // Key of a module register: bus, slot (from 1), channel (1..4), register (bits 13..0).
    using TRegKey = std::tuple<int, int, int, int>;

    EmulatorModules();
    ~EmulatorModules();
    EmulatorModules(const EmulatorModules&) = delete;
    EmulatorModules& operator=(const EmulatorModules&) = delete;

    // Installs the module bus into an emulator (replacing whatever was installed before). The module
    // bus state is shared with the emulator and stays alive as long as either needs it.
    void AttachTo(DeviceEmulator& emulator);

    // ---- Module table: kind 1 slots 1..6, kind 2 slots 1..4, kind 3 slot 1. Every entry carries its
    // kind and slot number; an empty slot has an empty type string.
    void SetModule(int kind, int slot, const TEmulatedModule& module);
    void RemoveModule(int kind, int slot);
    void ClearModules();
    // Replaces the 176 table bytes as they are (to inject malformed tables); "" = built from the slots.
    void SetRawModuleTable(const std::string& table);
    std::string ModuleTable() const;

    // ---- Base unit
    void SetBaseVersions(const std::string& software, const std::string& hardware);
    void SetBaseSerial(uint32_t serial);
    void SetStatusLamps(const std::string& eightBytes);
    std::array<uint8_t, 9> Matrix() const; // byte 0 mux control, 1..8 switch bytes
    void SetMatrix(const std::array<uint8_t, 9>& m);
    // The nine bytes of register 0x022 from 18 hex digits ("004080800080400004"); false otherwise.
    static bool ParseMatrix(const std::string& hex, std::array<uint8_t, 9>& m);

    // ---- Module registers
    void SetRegister(int bus, int slot, int channel, int reg, const std::string& value);
    std::string Register(int bus, int slot, int channel, int reg) const; // "" when never written
    // Forgets every written value: the modules hold their types' first values again.
    void ClearRegisters();
    // The value a fresh module of a modelled type holds in a register ("" when the type's model has no
    // such register, or the type has no model).
    static std::string ModelValue(const std::string& type, int reg);
    // The types answering by a register model of their own.
    static std::vector<std::string> ModelledTypes();

    // ---- Faults and timing
    // Entries with this bus, slot and 16-bit code report status 0 (not executed).
    void FailRegister(int bus, int slot, uint16_t code);
    // The fetch returns at most n result entries (-1 = all).
    void LimitResultEntries(int n);
    // Result entries of this module register (any mode) carry `length` data bytes instead of the
    // register's: cut, or filled with zeros (0 gives an empty answer; -1 restores the register's).
    void SetAnswerLength(int bus, int slot, int channel, int reg, int length);
    void ClearFaults();
    // Silence after a reset (default 0: answers at once).
    void SetBootTimeMs(int ms);

    int ResetCount() const;

    // The plausible device of the emulator program: a few modules in the table and a switch matrix
    // that routes them.
    static void FillDemoDevice(EmulatorModules& modules);
    // A module of a type as the demo device holds it: version words and the version texts made of them
    // ("1.0203"), a serial number.
    static TEmulatedModule DemoModule(const std::string& type, uint16_t sw, uint16_t hw, uint32_t serial);

    struct TState;

private:
    std::shared_ptr<TState> m_state;
};

// True when this process runs in a network namespace other than the initial one (a namespace a test
// made with unshare): only then may the emulator listen on every address of that namespace.
bool InPrivateNetworkNamespace();
