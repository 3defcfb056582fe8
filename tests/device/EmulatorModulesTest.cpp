// The emulated module bus itself: what the stand-in device executes and reports, so that the model
// tests rest on a device that refuses what a real one refuses.
#include "DeviceEmulator.h"
#include "EmulatorModules.h"

#include "CoreHooks.h"
#include "Layer_UDPIPBase.h"
#include "ModuleCmds.h"
#include "Remux.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Lays out a request entry as mode, bus, slot, data length, device, register code high byte, low
// byte, then the data and one zero byte. The trailing byte sits where the reply puts the status,
// so request and reply entries are both 8 + length bytes long. For example, a 4-byte serial read
// is 12 bytes. The data length must fit in one byte.
std::string Entry(uint8_t mode, uint8_t bus, uint8_t slot, uint8_t dev, uint16_t code, const std::string& data)
{
    std::string e{char(mode), char(bus), char(slot), char(data.size()), char(dev), char(code >> 8), char(code & 0xFF)};
    return e + data + '\0';
}

// Builds a fixed 1042-byte block with the entries from offset 18 on. The zero fill after the last
// entry ends the list, and entries longer than 1024 bytes would not fit.
std::string Block(const std::string& entries)
{
    std::string b(1042, '\0');
    b.replace(0, 8, "VO-Ved\x08\x08");
    b.replace(18, entries.size(), entries);
    return b;
}

// The explicit lengths keep the embedded zero bytes. Without them kReset would be cut at its first
// NUL.
const std::string kEnable = std::string("VO-Ved\x05\x08 Enable On", 18);
const std::string kFetch = std::string("VO-Ved\x09\x08", 8) + std::string(10, '\0');
const std::string kReset = std::string("VO-Ved\xFF\x00 Reset RCW", 18);
// The sender address passed with every request to the emulator.
const RemuxProtocol::TIPBytes kFrom{127, 0, 0, 1};

TEST(EmulatorModules, ExecutesWhatTheDeviceTakesAndRefusesTheRest)
{
    DeviceEmulator emu;
    EmulatorModules modules;
    modules.AttachTo(emu);
    TEmulatedModule dual;
    dual.Type = "DVB-2S";
    dual.SerialNumber = 0x01020304;
    // SetModule takes bus, slot and module, so this dual receiver sits on bus 1, slot 2.
    modules.SetModule(1, 2, dual);
    TEmulatedModule qam;
    qam.Type = "QAM";
    qam.Status = 0x31;
    modules.SetModule(3, 1, qam);
    modules.SetStatusLamps("ABCDEFGH");

    // Without the enable the block is refused (reply type 0) and nothing runs.
    const std::string matrix("\x01\x40\x80\x00\x00\x00\x00\x04\x30", 9);
    // A mode-16 write of base-unit register 0x021, the nine matrix bytes.
    const std::string write = Block(Entry(16, 0, 0, 0, 0x021, matrix));
    // Byte 6 of a reply is its type.
    EXPECT_EQ(static_cast<uint8_t>(emu.HandleRequest(write, kFrom).at(6)), 0);
    // Byte 1 of the written matrix is 0x40, so a 0 here shows the refused write left the matrix
    // untouched.
    EXPECT_EQ(modules.Matrix()[1], 0);
    // The same block is accepted once the enable has been sent, and the matrix's last byte 0x30
    // lands in byte 8.
    EXPECT_EQ(static_cast<uint8_t>(emu.HandleRequest(kEnable, kFrom).at(6)), 2);
    EXPECT_EQ(static_cast<uint8_t>(emu.HandleRequest(write, kFrom).at(6)), 2);
    EXPECT_EQ(modules.Matrix()[8], 0x30);

    struct TCase {
        const char* Name;
        std::string Entry;
        uint8_t Status;
        std::string Data;
    };
    // Status 0xFF means executed and 0x00 means refused. A refused entry comes back with the data
    // exactly as sent, zeros here. The top two bits of the code pick the channel: 0x4010 is
    // register 0x010 on channel 2, and 0x8010 is the same register on channel 3.
    const std::vector<TCase> cases{
        {"mux and switch bytes read back", Entry(16, 0, 0, 0, 0x022, std::string(9, '\0')), 0xFF, matrix},
        {"status lamps", Entry(16, 0, 0, 0, 0x040, std::string(8, '\0')), 0xFF, "ABCDEFGH"},
        {"base unit in read mode", Entry(1, 0, 0, 0, 0x000, std::string(8, '\0')), 0x00, std::string(8, '\0')},
        {"base-unit register of the wrong length", Entry(16, 0, 0, 0, 0x004, std::string(2, '\0')), 0x00,
         std::string(2, '\0')},
        {"module serial", Entry(1, 1, 2, 0x70, 0x004, std::string(4, '\0')), 0xFF, "\x01\x02\x03\x04"},
        {"module status, channel 2", Entry(1, 1, 2, 0x70, 0x4010, std::string(1, '\0')), 0xFF, "\x30"},
        {"output module status", Entry(1, 3, 1, 0x72, 0x010, std::string(1, '\0')), 0xFF, "\x31"},
        {"wrong device address", Entry(1, 3, 1, 0x70, 0x010, std::string(1, '\0')), 0x00, std::string(1, '\0')},
        {"empty slot", Entry(1, 1, 3, 0x70, 0x010, std::string(1, '\0')), 0x00, std::string(1, '\0')},
        {"unknown register", Entry(1, 1, 2, 0x70, 0x777, std::string(1, '\0')), 0x00, std::string(1, '\0')},
        {"channel 3 of a dual module", Entry(1, 1, 2, 0x70, 0x8010, std::string(1, '\0')), 0x00,
         std::string(1, '\0')},
        {"write, echoed", Entry(2, 1, 2, 0x70, 0x4181, "\xBE\xEF"), 0xFF, "\xBE\xEF"},
        {"module reset", Entry(16, 1, 2, 0x70, 0x030, ""), 0xFF, ""},
    };
    std::string entries;
    for (const auto& c : cases) entries += c.Entry;
    // All cases go out in one block and are answered by a single fetch, in request order.
    ASSERT_EQ(static_cast<uint8_t>(emu.HandleRequest(Block(entries), kFrom).at(6)), 2);
    const std::string reply = emu.HandleRequest(kFetch, kFrom);
    // Result entries start at offset 9 of the 1032-byte fetch reply.
    ASSERT_EQ(reply.size(), 1032u);
    EXPECT_EQ(reply.substr(0, 8), "VO-Ved\x09\x08");
    size_t pos = 9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The data length is the entry's fourth byte. The status follows the data, and the next
        // entry starts 8 + length bytes on.
        const size_t len = static_cast<uint8_t>(reply.at(pos + 3));
        EXPECT_EQ(reply.substr(pos, 7), c.Entry.substr(0, 7)); // the request's header comes back
        EXPECT_EQ(reply.substr(pos + 7, len), c.Data);
        EXPECT_EQ(static_cast<uint8_t>(reply.at(pos + 7 + len)), c.Status);
        pos += 8 + len;
    }
    EXPECT_EQ(reply.at(pos), '\0'); // one entry per request, nothing more
    // Register takes bus, slot, channel and register, so the channel-2 write of 0x4181 is stored
    // under channel 2, register 0x181.
    EXPECT_EQ(modules.Register(1, 2, 2, 0x181), "\xBE\xEF");

    // Injected failure and shortened results.
    modules.FailRegister(1, 2, 0x004);
    // The serial read has 7 header bytes and 4 data bytes, so its status is at 9 + 11.
    emu.HandleRequest(Block(Entry(1, 1, 2, 0x70, 0x004, std::string(4, '\0'))), kFrom);
    EXPECT_EQ(static_cast<uint8_t>(emu.HandleRequest(kFetch, kFrom).at(9 + 11)), 0x00);
    modules.ClearFaults();
    // With no result entries allowed, the first entry's mode byte at offset 9 is the zero end
    // mark.
    modules.LimitResultEntries(0);
    emu.HandleRequest(Block(Entry(1, 1, 2, 0x70, 0x004, std::string(4, '\0'))), kFrom);
    EXPECT_EQ(emu.HandleRequest(kFetch, kFrom).at(9), '\0');
}

TEST(EmulatorModules, ModuleTableAndResetEffects)
{
    DeviceEmulator emu;
    EmulatorModules modules;
    modules.AttachTo(emu);
    TEmulatedModule m;
    m.Type = "DVB-2ASI";
    m.SoftwareWord = 10203;
    m.HardwareWord = 65535;
    modules.SetModule(1, 4, m);
    const std::string table = modules.ModuleTable();
    // The table has 11 rows of 16 bytes: bus, slot, an 8-byte type, the software word, the
    // hardware word and two zero bytes. 10203 is 0x27DB, which matches the bytes at row 3 (bus 1,
    // slot 4).
    ASSERT_EQ(table.size(), 176u);
    EXPECT_EQ(table.substr(3 * 16, 16), std::string("\x01\x04" "DVB-2ASI" "\x27\xDB\xFF\xFF\x00\x00", 16));
    EXPECT_EQ(table.substr(7 * 16, 16), std::string("\x02\x02", 2) + std::string(14, '\0')); // empty CI slot 2
    // Row 10 holds bus 3, slot 1. A row carries its bus and slot even when no module was set
    // there.
    EXPECT_EQ(table.substr(10 * 16, 2), "\x03\x01");

    // After a reset the results are gone and the device keeps silent while it starts.
    modules.SetBootTimeMs(100);
    emu.HandleRequest(kEnable, kFrom);
    // Queues a module-table read before the reset, so there is a pending result for the reset to
    // discard.
    emu.HandleRequest(Block(Entry(16, 0, 0, 0, 0x010, std::string(176, '\0'))), kFrom);
    // The reset gets no answer at all.
    EXPECT_EQ(emu.HandleRequest(kReset, kFrom), "");
    EXPECT_EQ(modules.ResetCount(), 1);
    EXPECT_EQ(emu.State().ResetCount, 1);
    // Inside the 100 ms boot time, even a fetch goes unanswered.
    EXPECT_EQ(emu.HandleRequest(kFetch, kFrom), "");
    // Waiting 150 ms, longer than the 100 ms boot time, lets the device answer again.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::string reply = emu.HandleRequest(kFetch, kFrom);
    ASSERT_EQ(reply.size(), 1032u);
    // The queued table read is gone, and everything after the header is zero.
    EXPECT_EQ(reply.substr(9), std::string(1023, '\0'));
    EXPECT_FALSE(emu.State().Enabled[8]); // the enable does not survive the reset
}

// What each entry of one block came back with: (status, data) per entry, in order.
std::vector<std::pair<uint8_t, std::string>> Results(DeviceEmulator& emu, const std::string& entries)
{
    // Sends the enable before each block, so every call works alone, even after a reset.
    emu.HandleRequest(kEnable, kFrom);
    emu.HandleRequest(Block(entries), kFrom);
    const std::string reply = emu.HandleRequest(kFetch, kFrom);
    std::vector<std::pair<uint8_t, std::string>> r;
    // Stops at the zero mode byte that ends the results, or when fewer than 8 bytes remain.
    for (size_t pos = 9; pos + 8 <= reply.size() && reply[pos] != '\0';) {
        const size_t len = static_cast<uint8_t>(reply[pos + 3]);
        r.push_back({static_cast<uint8_t>(reply[pos + 7 + len]), reply.substr(pos + 7, len)});
        pos += 8 + len;
    }
    return r;
}

TEST(EmulatorModules, ReceiverTypesAnswerByTheirRegisterModels)
{
    DeviceEmulator emu;
    EmulatorModules modules;
    modules.AttachTo(emu);
    const std::vector<std::string> types = EmulatorModules::ModelledTypes();
    EXPECT_EQ(types, (std::vector<std::string>{"DVB-2ASI", "DVB-2S", "DVB-ASI", "DVB-C", "DVB-IP", "DVB-S", "DVB-S2",
                                               "DVB-T", "MPEG-AV", "MPEG-SD", "QAM", "QAM-2", "QZ_CI"}));
    // The six receivers in the input slots, the dual modulator in the output slot.
    const std::vector<std::string> tuners{"DVB-2S", "DVB-C", "DVB-IP", "DVB-S", "DVB-S2", "DVB-T"};
    for (size_t i = 0; i < tuners.size(); ++i) {
        TEmulatedModule m;
        m.Type = tuners[i];
        modules.SetModule(1, static_cast<int>(i) + 1, m);
    }
    TEmulatedModule modulator;
    modulator.Type = "QAM-2";
    modules.SetModule(3, 1, modulator);
    // Output-slot requests use bus 3, slot 1, device 0x72. Input slots use device 0x70, which the
    // output slot refuses. Each read asks for the register's length from ModuleRegLength.
    auto outRead = [](uint16_t code) {
        const int len = TI2CCommandBlock::ModuleRegLength(code);
        return Entry(1, 3, 1, 0x72, code, std::string(static_cast<size_t>(len), '\0'));
    };
    auto outWrite = [](uint16_t code, const std::string& data) { return Entry(2, 3, 1, 0x72, code, data); };
    auto read = [](int slot, uint16_t code) {
        const int len = TI2CCommandBlock::ModuleRegLength(code);
        return Entry(1, 1, static_cast<uint8_t>(slot), 0x70, code, std::string(static_cast<size_t>(len), '\0'));
    };
    auto write = [](int slot, uint16_t code, const std::string& data) {
        return Entry(2, 1, static_cast<uint8_t>(slot), 0x70, code, data);
    };
    struct Case {
        const char* Name;
        std::string Entry;
        uint8_t Status;
        std::string Data; // "" = not compared
    };
    // Slots: 1 DVB-2S, 2 DVB-C, 3 DVB-IP, 4 DVB-S, 5 DVB-S2, 6 DVB-T.
    const std::vector<Case> cases{
        {"DVB-S frequency", read(4, 0x180), 0xFF, std::string("\x04\xB0\x00\x00", 4)},
        {"DVB-S code rate", read(4, 0x182), 0xFF, std::string("\x00\x01", 2)},
        {"DVB-S has no bit rate", read(4, 0x18D), 0x00, ""},
        {"DVB-S code rate is read only", write(4, 0x182, std::string("\x00\x02", 2)), 0x00, ""},
        {"status is read only", write(4, 0x010, "\x31"), 0x00, ""},
        {"DVB-S symbol rate written", write(4, 0x181, std::string("\x55\xF0", 2)), 0xFF, ""},
        {"... and read back", read(4, 0x181), 0xFF, std::string("\x55\xF0", 2)},
        {"dual, channel 2 bit rate", read(1, 0x418D), 0xFF, EmulatorModules::ModelValue("DVB-2S", 0x18D)},
        {"dual, channel 2 frequency written", write(1, 0x4180, std::string("\x07\x9E\x00\x00", 4)), 0xFF, ""},
        {"... channel 1 keeps its own", read(1, 0x180), 0xFF, std::string("\x04\xB0\x00\x00", 4)},
        {"DVB-S2 code is write only", read(5, 0x189), 0x00, ""},
        {"DVB-S2 code 0x32 written", write(5, 0x189, "\x32"), 0xFF, ""},
        {"... reported as item 18", read(5, 0x182), 0xFF, std::string("\x00\x12", 2)},
        {"DVB-S2 pilots", read(5, 0x18A), 0xFF, "\x01"},
        {"DVB-T frequency in kHz", read(6, 0x180), 0xFF, std::string("\x00\x07\x3B\x90", 4)},
        {"DVB-T TPS word", read(6, 0x18B), 0xFF, std::string("\xC0\x8D", 2)},
        {"DVB-T has no symbol rate", read(6, 0x181), 0x00, ""},
        {"DVB-C frequency in kHz", read(2, 0x180), 0xFF, std::string("\x00\x05\x47\x90", 4)},
        {"DVB-C QAM order", read(2, 0x189), 0xFF, "\x03"},
        {"DVB-C has no code rate", read(2, 0x182), 0x00, ""},
        {"DVB-C bit error rate is read only", write(2, 0x183, std::string(4, '\0')), 0x00, ""},
        {"DVB-C QAM byte 0 (no choice) written", write(2, 0x189, std::string(1, '\0')), 0xFF, ""},
        {"... and read back", read(2, 0x189), 0xFF, std::string(1, '\0')},
        {"DVB-IP MAC address", read(3, 0x190), 0xFF, std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6)},
        {"DVB-IP MAC is read only", write(3, 0x190, std::string(6, '\x01')), 0x00, ""},
        {"DVB-IP port", read(3, 0x192), 0xFF, std::string("\x04\xD2", 2)},
        {"DVB-IP has no tuner", read(3, 0x180), 0x00, ""},
        {"serial of every module", read(3, 0x004), 0xFF, std::string(4, '\0')},
        {"QAM-2 channel 1 frequency in 250 kHz steps", outRead(0x400), 0xFF, std::string("\x07\x68", 2)},
        {"QAM-2 channel 2 holds its own offset", outRead(0x4400), 0xFF, std::string("\x00\x06", 2)},
        {"QAM-2 channel 2 offset written", outWrite(0x4400, std::string("\x00\x05", 2)), 0xFF, ""},
        {"... channel 1 keeps its frequency", outRead(0x400), 0xFF, std::string("\x07\x68", 2)},
        {"... channel 2 reads it back", outRead(0x4400), 0xFF, std::string("\x00\x05", 2)},
        {"QAM-2 channel 2 QAM order", outRead(0x4411), 0xFF, "\x02"},
        {"QAM-2 modulator status is read only", outWrite(0x4420, "\x07"), 0x00, ""},
    };
    // One block per case: a write must be executed before the read that follows it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto r = Results(emu, c.Entry);
        // One request per block has to give exactly one result.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].first, c.Status);
        // Refused cases leave Data empty, so only the status is checked for them.
        if (!c.Data.empty()) {
            EXPECT_EQ(r[0].second, c.Data);
        }
    }

    // A channel that lost its lock sets its bit in the status byte, read on either channel.
    TEmulatedModule dual;
    dual.Type = "DVB-2S";
    dual.Unlocked = {false, true};
    // Replaces slot 1 with a dual receiver whose channel 2 is unlocked.
    modules.SetModule(1, 1, dual);
    // Channel 2's lock bit is 0x02. Status 0x30 with that bit set gives 0x32, and both channels
    // report it.
    EXPECT_EQ(Results(emu, read(1, 0x010) + read(1, 0x4010)),
              (std::vector<std::pair<uint8_t, std::string>>{{0xFF, "\x32"}, {0xFF, "\x32"}}));
    // Answers of another length, per register; the written values forgotten on request.
    modules.SetAnswerLength(1, 1, 2, 0x010, 0);
    modules.SetAnswerLength(1, 3, 1, 0x190, 5);
    EXPECT_EQ(Results(emu, read(1, 0x010) + read(1, 0x4010) + read(3, 0x190)),
              (std::vector<std::pair<uint8_t, std::string>>{
                  {0xFF, "\x32"}, {0xFF, ""}, {0xFF, std::string("\x00\x1A\x2B\x3C\x4D", 5)}}));
    modules.ClearFaults();
    // ClearRegisters forgets the earlier 0x55F0 symbol rate, so slot 4 reads its model value
    // again.
    modules.ClearRegisters();
    EXPECT_EQ(Results(emu, read(4, 0x181))[0].second, EmulatorModules::ModelValue("DVB-S", 0x181));
    // The ASI receivers: register 0x111 read only (every lamp green, 188 bytes, 5,000,000 bytes/s), on the
    // dual module per channel; no tuner registers.
    TEmulatedModule asi;
    asi.Type = "DVB-ASI";
    // These replace the DVB-S2 in slot 5 and the DVB-S in slot 4.
    modules.SetModule(1, 5, asi);
    asi.Type = "DVB-2ASI";
    modules.SetModule(1, 4, asi);
    const std::string green("\xD2\x00\x4C\x4B\x40\x00\x00\x00", 8);
    // In order: the read of 0x111 is accepted, the write refused, the tuner register refused, dual
    // channel 2 accepted, and channel 3 (0x8111) refused.
    EXPECT_EQ(Results(emu, read(5, 0x111) + write(5, 0x111, green) + read(5, 0x180) + read(4, 0x4111) +
                               read(4, 0x8111)),
              (std::vector<std::pair<uint8_t, std::string>>{{0xFF, green},
                                                            {0x00, green},
                                                            {0x00, std::string(4, '\0')},
                                                            {0xFF, green},
                                                            {0x00, std::string(8, '\0')}}));
    // A type without a model takes any register of the length table.
    TEmulatedModule other;
    other.Type = "DVB-X";
    // An unmodelled type stores a write and returns it on the next read.
    modules.SetModule(1, 6, other);
    EXPECT_EQ(Results(emu, write(6, 0x18B, std::string("\x12\x34", 2)) + read(6, 0x18B))[1],
              (std::pair<uint8_t, std::string>{0xFF, std::string("\x12\x34", 2)}));
}

TEST(EmulatorModules, EncoderRegistersFollowTheSoftwareAndTheFactorySettings)
{
    DeviceEmulator emu;
    EmulatorModules modules;
    modules.AttachTo(emu);
    // Slot 1 software 1.29, slot 2 1.30, slot 3 1.40; slot 4 the SDI encoder.
    modules.SetModule(1, 1, EmulatorModules::DemoModule("MPEG-AV", 12900, 10000, 1));
    modules.SetModule(1, 2, EmulatorModules::DemoModule("MPEG-AV", 13000, 10000, 2));
    modules.SetModule(1, 3, EmulatorModules::DemoModule("MPEG-AV", 14000, 10000, 3));
    modules.SetModule(1, 4, EmulatorModules::DemoModule("MPEG-SD", 10000, 10000, 4));
    auto read = [](int slot, uint16_t code) {
        const int len = TI2CCommandBlock::ModuleRegLength(code);
        return Entry(1, 1, static_cast<uint8_t>(slot), 0x70, code, std::string(static_cast<size_t>(len), '\0'));
    };
    auto write = [](int slot, uint16_t code, const std::string& data) {
        return Entry(2, 1, static_cast<uint8_t>(slot), 0x70, code, data);
    };
    struct Case {
        const char* Name;
        std::string Entry;
        uint8_t Status;
        std::string Data; // "" = not compared
    };
    // Registers 0x12F and 0x149 are refused or accepted according to the module's software word. A
    // read of 0x113 with length 0, or a write of it, restores factory values, so the GOP written
    // as 1 reads 3 again and the SDI source 0x83 reads 0x80.
    const std::vector<Case> cases{
        {"1.29: no video standard", read(1, 0x12F), 0x00, ""},
        {"1.29: nor its write", write(1, 0x12F, "\x01"), 0x00, ""},
        {"1.29: no multiplex", read(1, 0x149), 0x00, ""},
        {"1.30: video standard", read(2, 0x12F), 0xFF, std::string(1, '\0')},
        {"1.30: no multiplex", write(2, 0x149, "\x01"), 0x00, ""},
        {"1.40: multiplex", read(3, 0x149), 0xFF, "\x03"},
        {"GOP written", write(3, 0x129, "\x01"), 0xFF, ""},
        {"... read back", read(3, 0x129), 0xFF, "\x01"},
        {"factory settings as a read of length 0", read(3, 0x113), 0xFF, ""},
        {"... the GOP as new", read(3, 0x129), 0xFF, "\x03"},
        {"SDI source written", write(4, 0x145, "\x83"), 0xFF, ""},
        {"factory settings written", write(4, 0x113, ""), 0xFF, ""},
        {"... the source as new", read(4, 0x145), 0xFF, "\x80"},
        {"SDI clock status is read only", write(4, 0x142, "\x01"), 0x00, ""},
    };
    // Each case is its own block, so a write runs before the read that checks it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto r = Results(emu, c.Entry);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].first, c.Status);
        if (!c.Data.empty()) {
            EXPECT_EQ(r[0].second, c.Data);
        }
    }
}

#ifdef QZ_EMULATOR_PROGRAM
// Runs qz-emulator with the arguments; its port from the first line it prints (0 when it printed none).
struct EmulatorProgram {
    // The child's standard output is joined to a pipe. Closing the write end here lets the read
    // loop see end of file if the program exits without printing a newline. If the pipe or the
    // spawn fails, Pid stays -1 and Port stays 0.
    explicit EmulatorProgram(std::vector<const char*> args)
    {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The program path becomes argv[0], and the trailing nullptr ends argv as posix_spawn
        // requires.
        args.insert(args.begin(), QZ_EMULATOR_PROGRAM);
        args.push_back(nullptr);
        if (::posix_spawn(&Pid, args[0], &actions, nullptr, const_cast<char**>(args.data()), environ) != 0) Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char ch = 0;
        while (Line.find('\n') == std::string::npos && ::read(out[0], &ch, 1) == 1) Line += ch;
        ::close(out[0]);
        // The port is parsed from after the last colon, so a line without a colon leaves Port 0.
        const size_t colon = Line.rfind(':');
        if (colon != std::string::npos) Port = static_cast<uint16_t>(std::atoi(Line.c_str() + colon + 1));
    }
    // Stops the program (when it still runs) and returns its exit code (-1 when it did not exit).
    int Stop()
    {
        // Sends SIGTERM only when a port was read. Otherwise the program is expected to exit by
        // itself, and waitpid blocks until it does.
        if (Pid <= 0) return -1;
        if (Port) ::kill(Pid, SIGTERM);
        int status = 0;
        ::waitpid(Pid, &status, 0);
        // Clearing Pid makes a second Stop, such as the destructor's, return -1 without waiting
        // again.
        Pid = -1;
        // Termination by a signal gives -1, so the 0 expected later requires the program to exit
        // normally after SIGTERM.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~EmulatorProgram() { Stop(); }
    pid_t Pid = -1;
    std::string Line;
    uint16_t Port = 0;
};

TEST(EmulatorProgram, TheInputSlotsTakeTheGivenTypes)
{
    // --inputs lists six comma-separated types for input slots 1 to 6, with "-" for an empty slot.
    EmulatorProgram program({"--address", "127.0.0.2", "--port", "0", "--inputs", "DVB-S,-,DVB-T,DVB-IP,DVB-C,DVB-2S"});
    ASSERT_NE(program.Port, 0) << program.Line;
    CoreHooks::ResetHooks();
    const std::string dir = qztest::MakeTempDir();
    {
        TQZRemux m(dir + "/derozer.dat");
        m.Transport->SetHost("127.0.0.2");
        m.Transport->SetPort(program.Port);
        m.Transport->SetTimeout(1000);
        ASSERT_TRUE(m.Connect(false));
        // A base-unit block (bus 0, address 0) that reads register 0x010, the 176-byte module
        // table.
        TI2CCommandBlock block(0, 0);
        block.AddCommand(0x010);
        std::string packet, reply;
        block.BuildPacket(packet);
        ASSERT_TRUE(m.ExecuteModuleBlock(packet, reply));
        ASSERT_TRUE(block.ParseReply(reply));
        const std::string table = block.GetReplyData(0);
        ASSERT_EQ(table.size(), 176u);
        std::vector<std::string> inputs;
        // The 8-byte type field starts at offset 2 of each row. c_str() cuts it at the first zero,
        // so an empty slot reads as "".
        for (size_t i = 0; i < 6; ++i) inputs.push_back(table.substr(i * 16 + 2, 8).c_str());
        EXPECT_EQ(inputs, (std::vector<std::string>{"DVB-S", "", "DVB-T", "DVB-IP", "DVB-C", "DVB-2S"}));
        EXPECT_EQ(table.substr(10 * 16 + 2, 3), "QAM"); // the rest of the demo device stays
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(program.Stop(), 0);
    // These are refused: fewer than six entries, an empty entry, seven entries, and a type longer
    // than the 8-byte field. Each must print no port and exit with code 2.
    for (const char* wrong : {"DVB-S,DVB-T", "DVB-S,,DVB-T,-,-,-", "DVB-S,-,-,-,-,-,-", "DVB-S,-,-,-,-,TOO-LONG-1"}) {
        EmulatorProgram refused({"--address", "127.0.0.2", "--port", "0", "--inputs", wrong});
        EXPECT_EQ(refused.Port, 0) << wrong;
        EXPECT_EQ(refused.Stop(), 2) << wrong;
    }
}
#endif

} // namespace
