#include "EmulatorModules.h"

#include "DeviceViews.h"
#include "ModuleCmds.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace RemuxProtocol;

namespace {

constexpr int kSlots = 11;
constexpr size_t kEntrySize = 16;
constexpr size_t kTableSize = 176;
constexpr size_t kRequestEntries = 18;  // first entry of a module block
constexpr size_t kRequestArea = 1024;

// Table index of kind/slot: input 0..5, CI 6..9, output 10; -1 when there is no such slot.
int SlotIndex(int kind, int slot)
{
    if (kind == 1 && slot >= 1 && slot <= 6) return slot - 1;
    if (kind == 2 && slot >= 1 && slot <= 4) return 6 + slot - 1;
    if (kind == 3 && slot == 1) return 10;
    return -1;
}

std::string Fixed(const std::string& s, size_t n)
{
    std::string r = s.substr(0, n);
    r.resize(n, '\0');
    return r;
}

std::string BE(uint64_t v, size_t n)
{
    std::string r(n, '\0');
    for (size_t i = 0; i < n; ++i) r[i] = static_cast<char>(v >> (8 * (n - 1 - i)));
    return r;
}

// An IEEE-754 single, big-endian.
std::string Single(float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return BE(bits, 4);
}

// A register of a type's model: whether the module answers a read and takes a write, and what a fresh
// module holds.
struct TRegModel {
    bool Read = true;
    bool Write = false;
    std::string Value;
};
using TTypeModel = std::map<int, TRegModel>;

// The registers every module answers (read only): versions, serial number, status.
bool CommonRegister(int reg) { return reg == 0x000 || reg == 0x001 || reg == 0x004 || reg == 0x010; }

const std::map<std::string, TTypeModel>& Models()
{
    static const std::map<std::string, TTypeModel> kModels = [] {
        const auto r = [](std::string v) { return TRegModel{true, false, std::move(v)}; };
        const auto rw = [](std::string v) { return TRegModel{true, true, std::move(v)}; };
        const auto w = [](std::string v) { return TRegModel{false, true, std::move(v)}; };
        // Satellite tuners: first IF 1200 MHz (bytes 0-1), 27500 kS/s, code rate 3/4, a good signal.
        TTypeModel dvbs = {
            {0x180, rw(BE(1200u << 16, 4))}, {0x181, rw(BE(27500, 2))}, {0x182, r(BE(1, 2))},
            {0x183, r(Single(2.0e-7f))},     {0x184, r(BE(62, 1))},     {0x185, r(BE(12, 1))},
        };
        TTypeModel dual = dvbs;
        dual[0x182] = r(BE(2, 2)); // 3/4 in the dual module's table
        dual[0x18D] = r(Single(38.25f));
        // DVB-S2: 8PSK 3/4 (item 10, code 0x0E), pilots on.
        TTypeModel s2 = dvbs;
        s2[0x182] = r(BE(10, 2));
        s2[0x18D] = r(Single(58.83f));
        s2[0x18A] = rw(BE(1, 1));
        s2[0x189] = w(BE(0x0E, 1));
        // Terrestrial: 474 MHz in kHz, no offset, 8 MHz, TPS locked 64-QAM, HP 2/3, guard 1/4, 8K.
        const TTypeModel t = {
            {0x180, rw(BE(474000, 4))}, {0x182, r(BE(1, 2))},  {0x183, r(Single(1.0e-6f))},
            {0x18D, r(Single(19905.88f))}, {0x185, r(BE(25, 1))}, {0x189, rw(BE(0, 1))},
            {0x18A, rw(BE(8, 1))},      {0x18B, r(BE(0xC08D, 2))}, {0x18C, rw(BE(0, 1))},
        };
        // Cable: 346 MHz in kHz, 6900 kS/s, 64-QAM, no attenuation.
        const TTypeModel c = {
            {0x180, rw(BE(346000, 4))},    {0x181, rw(BE(6900, 2))}, {0x183, r(Single(3.0e-8f))},
            {0x18D, r(Single(38153.0f))}, {0x185, r(BE(36, 1))},    {0x189, rw(BE(3, 1))},
            {0x18C, rw(BE(0, 1))},
        };
        // IP input: FPGA version, MAC address, unicast 192.168.1.10 port 1234, multicast off (group
        // 239.1.1.1), 38 Mbit/s in and out.
        const TTypeModel ip = {
            {0x195, r(Fixed("1.0300", 8))}, {0x190, r(std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6))},
            {0x191, rw("\xC0\xA8\x01\x0A")},  {0x192, rw(BE(1234, 2))},
            {0x198, rw(BE(0, 1))},          {0x197, rw("\xEF\x01\x01\x01")},
            {0x196, r(BE(38000000, 4))},    {0x193, rw(BE(38000000, 4))},
            {0x18D, r(Single(37998000.0f))},
        };
        // Output modulator: version 01.02.00.0A, 474 MHz in 250 kHz steps, no attenuation, RF on, 6900 kS/s,
        // QAM 64, normal spectrum, stuffing on, PLL, level and QAM locked. The second channel of the dual
        // module (its own entry, with the channel bits) lies 6 MHz above the first.
        const TTypeModel qam = {
            {0x430, r(BE(0x0102000A, 4))}, {0x400, rw(BE(1896, 2))}, {0x401, rw(BE(0, 1))}, {0x402, rw(BE(1, 1))},
            {0x410, rw(BE(6900, 2))},      {0x411, rw(BE(2, 1))},    {0x412, rw(BE(1, 1))}, {0x413, rw(BE(1, 1))},
            {0x420, r(BE(0x07, 1))},
        };
        TTypeModel qam2 = qam;
        qam2[0x4400] = rw(BE(6, 2));
        // ASI receiver: every lamp green, 188-byte packets, 5,000,000 bytes/s.
        const TTypeModel asi = {{0x111, r(BE(0xD2004C4B40ull << 24, 8))}};
        // Common interface: a CAM with its service list (then 16 zero bytes up to entry 256), two services
        // ticked, four CA system ids, a PID filter of two PIDs; 0x1A00 is computed from 0x1600 (CIStatus).
        TTypeModel ci = {{0x1700, r(Fixed("AlphaCrypt Classic", 24))}, {0x1A00, r(std::string(24, '\0'))},
                         {0x110, w(std::string())}};
        for (int n = 0; n < 256; ++n) ci[0x1500 + n] = r(EmulatorModules::CIServiceEntry(n));
        ci[0x1600] = rw(BE(EmulatorModules::CIServiceId(0), 2) + BE(EmulatorModules::CIServiceId(3), 2) +
                        std::string(20, '\0'));
        ci[0x1800] = r(BE(0x0100, 2) + BE(0x0500, 2) + BE(0x0B00, 2) + BE(0x1702, 2) + std::string(16, '\0'));
        for (int i = 1; i < 4; ++i) ci[0x1800 + i] = r(std::string(24, '\0'));
        ci[0x1900] = rw(BE(0x0200, 2) + BE(0x0280, 2) + std::string(20, '\0'));
        for (int i = 1; i < 4; ++i) ci[0x1900 + i] = rw(std::string(24, '\0'));
        // The encoder types answer by their settings' model like the receivers; the MPEG-AV module
        // refuses the video standard below software 1.30 and the multiplex below 1.40 (see Execute), and
        // both forget every written value on 0x113 (factory settings), read or written.
        // MPEG-AV encoder: CBR 6.000 MBit/s (VBR 6.000 - 9.000), audio on at 192 kBit/s, stereo, 48 kHz,
        // no emphasis, test picture off, GOP IBBPBBPBB, PAL, audio and video encoded; 0x113 (factory
        // settings) in any mode.
        TTypeModel av = {
            {0x120, rw(BE(0, 1))}, {0x121, rw(BE(3, 1))}, {0x122, rw(BE(3, 1))}, {0x123, rw(BE(3, 1))},
            {0x128, rw(BE(0, 1))}, {0x129, rw(BE(3, 1))}, {0x12A, rw(BE(1, 1))}, {0x12B, rw(BE(0, 1))},
            {0x12C, rw(BE(0, 1))}, {0x12D, rw(BE(2, 1))}, {0x12F, rw(BE(0, 1))}, {0x149, rw(BE(3, 1))},
            {0x113, rw("")},
        };
        // MPEG-AV (SDI): the same encoder, clocks locked, video and both audio signals there, divider 1,
        // both channels from digital group 0 at 0 dB.
        TTypeModel sd = av;
        sd[0x142] = r(BE(0x03, 1));
        sd[0x143] = r(BE(0x07, 1));
        sd[0x144] = rw(BE(0, 1));
        sd[0x145] = rw(BE(0x80, 1));
        sd[0x146] = rw(BE(0x01, 1));
        sd[0x147] = rw(BE(0x80, 1));
        sd[0x148] = rw(BE(0x01, 1));
        return std::map<std::string, TTypeModel>{{"DVB-S", dvbs}, {"DVB-2S", dual}, {"DVB-S2", s2},
                                                 {"DVB-T", t},    {"DVB-C", c},     {"DVB-IP", ip},
                                                 {"QAM", qam},    {"QAM-2", qam2},  {"DVB-ASI", asi},
                                                 {"DVB-2ASI", asi}, {"QZ_CI", ci}, {"MPEG-AV", av},
                                                 {"MPEG-SD", sd}};
    }();
    return kModels;
}

const TTypeModel* ModelOf(const std::string& type)
{
    const auto it = Models().find(type);
    return it == Models().end() ? nullptr : &it->second;
}

// The DVB-S2 module reports the system, modulation and code rate it was given as the item index of its
// table: the codes 0x04..0x11 are items 0..13, 0x2E..0x32 items 14..18 (-1: no such code).
int ModCodItem(uint8_t code)
{
    if (code >= 0x04 && code <= 0x11) return code - 0x04;
    if (code >= 0x2E && code <= 0x32) return code - 0x2E + 14;
    return -1;
}

} // namespace

struct EmulatorModules::TState {
    mutable std::mutex Mutex;
    std::array<TEmulatedModule, kSlots> Slots;
    std::string RawTable;
    std::string BaseSoftware = "V2.31   ";
    std::string BaseHardware = "HW 1.2  ";
    uint32_t BaseSerial = 4711;
    std::string Lamps = std::string(8, '\0');
    std::array<uint8_t, 9> Matrix{};
    std::map<TRegKey, std::string> Regs;
    std::set<std::tuple<int, int, int>> Fails;
    std::map<TRegKey, int> AnswerLengths;
    int MaxEntries = -1;
    int BootMs = 0;
    bool Booting = false;
    std::chrono::steady_clock::time_point ResetAt;
    std::string Results = std::string(TI2CCommandBlock::EntryArea, '\0');
    int Resets = 0;

    std::string Table() const
    {
        if (!RawTable.empty()) return RawTable;
        std::string t;
        for (int i = 0; i < kSlots; ++i) {
            const int kind = i < 6 ? 1 : i < 10 ? 2 : 3;
            const int slot = i < 6 ? i + 1 : i < 10 ? i - 5 : 1;
            const TEmulatedModule& m = Slots[static_cast<size_t>(i)];
            std::string e;
            e += static_cast<char>(kind);
            e += static_cast<char>(slot);
            e += Fixed(m.Type, 8);
            e += BE(m.SoftwareWord, 2);
            e += BE(m.HardwareWord, 2);
            e += std::string(2, '\0');
            t += e;
        }
        return t;
    }

    // Executes one entry; fills data and returns the status byte.
    uint8_t Execute(uint8_t mode, int bus, int slot, uint8_t devAddr, uint16_t code, std::string& data)
    {
        const size_t len = data.size();
        if (Fails.count({bus, slot, code})) return 0;
        if (bus == 0) {
            // The base unit takes only base-unit commands.
            if (mode != 16 || devAddr != 0x00) return 0;
            if (static_cast<int>(len) != TI2CCommandBlock::BaseUnitRegLength(code)) return 0;
            switch (code) {
            case 0x000: data = Fixed(BaseSoftware, 8); return 0xFF;
            case 0x001: data = Fixed(BaseHardware, 8); return 0xFF;
            case 0x004: data = BE(BaseSerial, 4); return 0xFF;
            case 0x010: data = Fixed(Table(), kTableSize); return 0xFF;
            case 0x011: data.assign(kTableSize, '\0'); return 0xFF;
            case 0x020:
                for (size_t i = 0; i < 8; ++i) Matrix[i + 1] = static_cast<uint8_t>(data[i]);
                return 0xFF;
            case 0x021:
                for (size_t i = 0; i < 9; ++i) Matrix[i] = static_cast<uint8_t>(data[i]);
                return 0xFF;
            case 0x022: data.assign(reinterpret_cast<const char*>(Matrix.data()), 9); return 0xFF;
            case 0x040: data = Fixed(Lamps, 8); return 0xFF;
            default: return 0;
            }
        }
        const int index = SlotIndex(bus, slot);
        if (index < 0) return 0;
        const TEmulatedModule& m = Slots[static_cast<size_t>(index)];
        if (m.Type.empty()) return 0; // no module in this slot
        if (devAddr != TI2CCommandBlock::BusDeviceAddress(bus)) return 0;
        const int channel = ((code >> 14) & 3) + 1;
        if (channel > ChannelsOfType(m.Type)) return 0;
        if (static_cast<int>(len) != TI2CCommandBlock::ModuleRegLength(code)) return 0;
        const int reg = code & 0x3FFF;
        const TRegKey key{bus, slot, channel, reg};
        // A modelled type takes only its own registers, each only in the directions it has.
        const TTypeModel* model = ModelOf(m.Type);
        const TRegModel* own = nullptr;
        if (model && mode != 16) {
            if (CommonRegister(reg)) {
                if (mode == 2) return 0;
            } else {
                // A channel's own entry (with its channel bits) before the type's.
                auto it = model->find(code);
                if (it == model->end()) it = model->find(reg);
                if (it == model->end()) return 0;
                own = &it->second;
                if ((mode == 1 && !own->Read) || (mode == 2 && !own->Write)) return 0;
            }
            // The MPEG-AV module's software has the video standard from 1.30 on, the multiplex from 1.40.
            if (m.Type == "MPEG-AV" &&
                ((reg == 0x12F && m.SoftwareWord < 13000) || (reg == 0x149 && m.SoftwareWord < 14000)))
                return 0;
            // Factory settings: every value written to the module is forgotten.
            if ((m.Type == "MPEG-AV" || m.Type == "MPEG-SD") && reg == 0x113) {
                for (auto r = Regs.begin(); r != Regs.end();)
                    r = std::get<0>(r->first) == bus && std::get<1>(r->first) == slot ? Regs.erase(r) : std::next(r);
                return 0xFF;
            }
        }
        switch (mode) {
        case 16: // module commands (reset)
            return 0xFF;
        case 2:
            // The CAM module's reset forgets what it was given.
            if (m.Type == "QZ_CI" && reg == 0x110) {
                for (auto r = Regs.begin(); r != Regs.end();)
                    r = std::get<0>(r->first) == bus && std::get<1>(r->first) == slot ? Regs.erase(r) : std::next(r);
                return 0xFF;
            }
            Regs[key] = data;
            // The DVB-S2 module reports the code it was given as its table's item.
            if (m.Type == "DVB-S2" && reg == 0x189) {
                const int item = ModCodItem(static_cast<uint8_t>(data[0]));
                if (item >= 0) Regs[TRegKey{bus, slot, channel, 0x182}] = BE(static_cast<uint64_t>(item), 2);
            }
            return 0xFF;
        case 1: {
            auto it = Regs.find(key);
            if (it != Regs.end()) {
                data = Fixed(it->second, len);
            } else if (m.Type == "QZ_CI" && reg == 0x1A00) {
                const auto ids = Regs.find(TRegKey{bus, slot, channel, 0x1600});
                data = EmulatorModules::CIStatus(ids != Regs.end() ? ids->second : ModelOf(m.Type)->at(0x1600).Value);
            } else if (own) {
                data = Fixed(own->Value, len);
            } else if (reg == 0x000) {
                data = Fixed(m.SoftwareText, len);
            } else if (reg == 0x001) {
                data = Fixed(m.HardwareText, len);
            } else if (reg == 0x004) {
                data = BE(m.SerialNumber, 4);
            } else if (reg == 0x010) {
                const auto status = static_cast<uint8_t>(m.Status | (m.Unlocked[0] ? 1 : 0) | (m.Unlocked[1] ? 2 : 0));
                data = Fixed(std::string(1, static_cast<char>(status)), len);
            } else {
                data.assign(len, '\0');
            }
            return 0xFF;
        }
        default:
            return 0;
        }
    }

    // A module block: one result entry per request entry, in order.
    void ExecuteBlock(const std::string& block)
    {
        std::string results;
        const std::string area = block.substr(kRequestEntries, kRequestArea);
        size_t pos = 0;
        int count = 0;
        while (pos + 8 <= area.size() && area[pos] != '\0') {
            const auto at = [&](size_t i) { return static_cast<uint8_t>(area[i]); };
            const uint8_t mode = at(pos);
            const int bus = at(pos + 1), slot = at(pos + 2);
            const size_t len = at(pos + 3);
            const uint8_t devAddr = at(pos + 4);
            const auto code = static_cast<uint16_t>((at(pos + 5) << 8) | at(pos + 6));
            if (pos + 8 + len > area.size()) break; // runs past the block: the rest is not executed
            std::string data = area.substr(pos + 7, len);
            const uint8_t status = Execute(mode, bus, slot, devAddr, code, data);
            std::string head = area.substr(pos, 7);
            const auto injected = AnswerLengths.find(TRegKey{bus, slot, ((code >> 14) & 3) + 1, code & 0x3FFF});
            if (bus != 0 && injected != AnswerLengths.end()) head[3] = static_cast<char>(injected->second);
            data.resize(static_cast<uint8_t>(head[3]), '\0');
            if (MaxEntries < 0 || count < MaxEntries) {
                std::string entry = head + data + static_cast<char>(status);
                if (results.size() + entry.size() <= TI2CCommandBlock::EntryArea) results += entry;
                ++count;
            }
            pos += 8 + len;
        }
        results.resize(TI2CCommandBlock::EntryArea, '\0');
        Results = results;
    }

    bool Handle(const std::string& req, TEmulatedDevice& d, std::string& reply)
    {
        std::lock_guard lock(Mutex);
        const auto command = static_cast<uint8_t>(req[6]);
        const auto byte7 = static_cast<uint8_t>(req[7]);
        if (Booting) {
            if (std::chrono::steady_clock::now() - ResetAt < std::chrono::milliseconds(BootMs)) {
                reply.clear();
                return true; // still starting up: silent
            }
            Booting = false;
        }
        switch (command) {
        case cmdReset:
            ++Resets;
            Results.assign(TI2CCommandBlock::EntryArea, '\0');
            ResetAt = std::chrono::steady_clock::now();
            Booting = BootMs > 0;
            return false; // the emulator's own reset effects (no reply)
        case cmdDataBlock:
            if (byte7 != tgtModuleBus) return false;
            d.LastDataBlock[tgtModuleBus] = req;
            if (!d.Enabled[tgtModuleBus]) {
                reply = DeviceEmulator::GeneralStatus(d, 0, byte7); // refused
                return true;
            }
            ExecuteBlock(req);
            reply = DeviceEmulator::GeneralStatus(d, d.CommandReplyType, byte7);
            return true;
        case cmdFetch:
            reply.assign(kBlockReplySize, '\0');
            reply.replace(0, kMagicSize, kMagic, kMagicSize);
            reply[6] = static_cast<char>(command);
            reply[7] = static_cast<char>(byte7);
            reply.replace(9, TI2CCommandBlock::EntryArea, Results);
            return true;
        default:
            return false;
        }
    }
};

EmulatorModules::EmulatorModules() : m_state(std::make_shared<TState>()) {}

EmulatorModules::~EmulatorModules() = default;

void EmulatorModules::AttachTo(DeviceEmulator& emulator)
{
    std::shared_ptr<TState> state = m_state;
    emulator.SetRequestHandler([state](const std::string& req, TEmulatedDevice& d, std::string& reply) {
        return state->Handle(req, d, reply);
    });
}

void EmulatorModules::SetModule(int kind, int slot, const TEmulatedModule& module)
{
    const int i = SlotIndex(kind, slot);
    if (i < 0) return;
    std::lock_guard lock(m_state->Mutex);
    m_state->Slots[static_cast<size_t>(i)] = module;
}

void EmulatorModules::RemoveModule(int kind, int slot) { SetModule(kind, slot, TEmulatedModule{}); }

void EmulatorModules::ClearModules()
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Slots = {};
    m_state->RawTable.clear();
}

void EmulatorModules::SetRawModuleTable(const std::string& table)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->RawTable = table;
}

std::string EmulatorModules::ModuleTable() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Table();
}

void EmulatorModules::SetBaseVersions(const std::string& software, const std::string& hardware)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->BaseSoftware = software;
    m_state->BaseHardware = hardware;
}

void EmulatorModules::SetBaseSerial(uint32_t serial)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->BaseSerial = serial;
}

void EmulatorModules::SetStatusLamps(const std::string& eightBytes)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Lamps = eightBytes;
}

std::array<uint8_t, 9> EmulatorModules::Matrix() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Matrix;
}

void EmulatorModules::SetMatrix(const std::array<uint8_t, 9>& m)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Matrix = m;
}

bool EmulatorModules::ParseMatrix(const std::string& hex, std::array<uint8_t, 9>& m)
{
    if (hex.size() != 2 * m.size()) return false;
    std::array<uint8_t, 9> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char* first = hex.data() + 2 * i;
        const auto [end, ec] = std::from_chars(first, first + 2, bytes[i], 16);
        if (ec != std::errc() || end != first + 2) return false;
    }
    m = bytes;
    return true;
}

void EmulatorModules::SetRegister(int bus, int slot, int channel, int reg, const std::string& value)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Regs[TRegKey{bus, slot, channel, reg}] = value;
}

void EmulatorModules::ClearRegisters()
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Regs.clear();
}

std::string EmulatorModules::ModelValue(const std::string& type, int reg)
{
    const TTypeModel* model = ModelOf(type);
    if (!model) return std::string();
    const auto it = model->find(reg);
    return it == model->end() ? std::string() : it->second.Value;
}

std::vector<std::string> EmulatorModules::ModelledTypes()
{
    std::vector<std::string> types;
    for (const auto& [type, model] : Models()) types.push_back(type);
    return types;
}

std::string EmulatorModules::Register(int bus, int slot, int channel, int reg) const
{
    std::lock_guard lock(m_state->Mutex);
    auto it = m_state->Regs.find(TRegKey{bus, slot, channel, reg});
    return it == m_state->Regs.end() ? std::string() : it->second;
}

void EmulatorModules::FailRegister(int bus, int slot, uint16_t code)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Fails.insert({bus, slot, code});
}

void EmulatorModules::LimitResultEntries(int n)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->MaxEntries = n;
}

void EmulatorModules::SetAnswerLength(int bus, int slot, int channel, int reg, int length)
{
    std::lock_guard lock(m_state->Mutex);
    if (length < 0) m_state->AnswerLengths.erase(TRegKey{bus, slot, channel, reg});
    else m_state->AnswerLengths[TRegKey{bus, slot, channel, reg}] = std::min(length, 255);
}

void EmulatorModules::ClearFaults()
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Fails.clear();
    m_state->AnswerLengths.clear();
    m_state->MaxEntries = -1;
}

void EmulatorModules::SetBootTimeMs(int ms)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->BootMs = ms;
}

int EmulatorModules::ResetCount() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Resets;
}

namespace {
const char* const kCINames[] = {"Das Erste HD", "ZDF HD", "Sky Cinema", "Sky Atlantic", "Eurosport 2",
                                "Disney", "Radio Bremen", "Klassik Radio", "MTV Hits", "Nat Geo",
                                "Sky Sport 1", "Sky Sport 2", "Jazz FM", "Sky Krimi", "Info Kanal",
                                "Heimatkanal", "Spiegel TV", "Classica", "Goldstar TV", "Sky News"};
constexpr int kCIServices = 20;
} // namespace

uint16_t EmulatorModules::CIServiceId(int n) { return static_cast<uint16_t>(0x2EE0 + 3 * n); }

std::string EmulatorModules::CIServiceEntry(int n)
{
    if (n < 0 || n >= kCIServices) return std::string(16, '\0');
    std::string e = BE(CIServiceId(n), 2) + Fixed(kCINames[n], 12);
    e += static_cast<char>(n % 3 == 1 ? 0 : 1);                          // CA flag
    e += static_cast<char>(n == 6 || n == 7 || n == 12 ? 2 : n == 14 ? 0x0C : 1); // service type
    return e;
}

std::string EmulatorModules::CIStatus(const std::string& ids)
{
    std::string r(24, '\0');
    for (size_t k = 0; k < 12 && 2 * k + 1 < ids.size(); ++k) {
        const auto id = static_cast<uint16_t>((static_cast<uint8_t>(ids[2 * k]) << 8) | static_cast<uint8_t>(ids[2 * k + 1]));
        if (id == 0) continue;
        r[2 * k] = static_cast<char>(id % 5 == 0 ? 3 : 0);
        r[2 * k + 1] = static_cast<char>(id % 7);
    }
    return r;
}

TEmulatedModule EmulatorModules::DemoModule(const std::string& type, uint16_t sw, uint16_t hw, uint32_t serial)
{
    auto text = [](uint16_t word) {
        char t[16];
        std::snprintf(t, sizeof t, "%d.%.4d", word / 10000, word % 10000);
        return std::string(t);
    };
    TEmulatedModule m;
    m.Type = type;
    m.SoftwareWord = sw;
    m.HardwareWord = hw;
    m.SoftwareText = text(sw);
    m.HardwareText = text(hw);
    m.SerialNumber = serial;
    return m;
}

void EmulatorModules::FillDemoDevice(EmulatorModules& modules)
{
    const auto module = &EmulatorModules::DemoModule;
    modules.ClearModules();
    modules.SetModule(1, 1, module("DVB-S2", 10203, 10000, 30001));
    modules.SetModule(1, 2, module("DVB-2S", 10107, 10000, 30002));
    modules.SetModule(1, 3, module("DVB-C", 20001, 20000, 30003));
    modules.SetModule(1, 5, module("DVB-ASI", 10010, 10001, 30005));
    modules.SetModule(2, 1, module("QZ_CI", 10500, 10000, 30011));
    modules.SetModule(3, 1, module("QAM", 30002, 30000, 30021));
    // Module 1 through CI 1, modules 2 and 3 direct, module 5 and module 2's second channel to MPX 2,
    // the multiplexer output to the QAM slot.
    modules.SetMatrix({0x00, 0x40, 0x80, 0x80, 0x00, 0x80, 0x40, 0x00, 0x04});
}

namespace {
bool NamespaceId(const char* path, dev_t& dev, ino_t& ino)
{
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}

// The network namespace the program started in.
struct TStartNamespace {
    bool Known = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    TStartNamespace() { Known = NamespaceId("/proc/self/ns/net", Dev, Ino); }
};
const TStartNamespace g_startNamespace;
} // namespace

bool InPrivateNetworkNamespace()
{
    dev_t dev = 0;
    ino_t ino = 0;
    if (!NamespaceId("/proc/self/ns/net", dev, ino)) return false;
    // Left the namespace we started in (unshare in a test's child process) ...
    if (g_startNamespace.Known && (dev != g_startNamespace.Dev || ino != g_startNamespace.Ino)) return true;
    // ... or started in another one than the system's first process (where that can be seen).
    dev_t initDev = 0;
    ino_t initIno = 0;
    return NamespaceId("/proc/1/ns/net", initDev, initIno) && (dev != initDev || ino != initIno);
}
