// The emulated module bus itself: what the stand-in device executes and reports, so that the model
// tests rest on a device that refuses what a real one refuses.
#include "DeviceEmulator.h"
#include "EmulatorModules.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string Entry(uint8_t mode, uint8_t bus, uint8_t slot, uint8_t dev, uint16_t code, const std::string& data)
{
    std::string e{char(mode), char(bus), char(slot), char(data.size()), char(dev), char(code >> 8), char(code & 0xFF)};
    return e + data + '\0';
}

std::string Block(const std::string& entries)
{
    std::string b(1042, '\0');
    b.replace(0, 8, "VO-Ved\x08\x08");
    b.replace(18, entries.size(), entries);
    return b;
}

const std::string kEnable = std::string("VO-Ved\x05\x08 Enable On", 18);
const std::string kFetch = std::string("VO-Ved\x09\x08", 8) + std::string(10, '\0');
const std::string kReset = std::string("VO-Ved\xFF\x00 Reset RCW", 18);
const RemuxProtocol::TIPBytes kFrom{127, 0, 0, 1};

TEST(EmulatorModules, ExecutesWhatTheDeviceTakesAndRefusesTheRest)
{
    DeviceEmulator emu;
    EmulatorModules modules;
    modules.AttachTo(emu);
    TEmulatedModule dual;
    dual.Type = "DVB-2S";
    dual.SerialNumber = 0x01020304;
    modules.SetModule(1, 2, dual);
    TEmulatedModule qam;
    qam.Type = "QAM";
    qam.Status = 0x31;
    modules.SetModule(3, 1, qam);
    modules.SetStatusLamps("ABCDEFGH");

    // Without the enable the block is refused (reply type 0) and nothing runs.
    const std::string matrix("\x01\x40\x80\x00\x00\x00\x00\x04\x30", 9);
    const std::string write = Block(Entry(16, 0, 0, 0, 0x021, matrix));
    EXPECT_EQ(static_cast<uint8_t>(emu.HandleRequest(write, kFrom).at(6)), 0);
    EXPECT_EQ(modules.Matrix()[1], 0);
    EXPECT_EQ(static_cast<uint8_t>(emu.HandleRequest(kEnable, kFrom).at(6)), 2);
    EXPECT_EQ(static_cast<uint8_t>(emu.HandleRequest(write, kFrom).at(6)), 2);
    EXPECT_EQ(modules.Matrix()[8], 0x30);

    struct TCase {
        const char* Name;
        std::string Entry;
        uint8_t Status;
        std::string Data;
    };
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
    ASSERT_EQ(static_cast<uint8_t>(emu.HandleRequest(Block(entries), kFrom).at(6)), 2);
    const std::string reply = emu.HandleRequest(kFetch, kFrom);
    ASSERT_EQ(reply.size(), 1032u);
    EXPECT_EQ(reply.substr(0, 8), "VO-Ved\x09\x08");
    size_t pos = 9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t len = static_cast<uint8_t>(reply.at(pos + 3));
        EXPECT_EQ(reply.substr(pos, 7), c.Entry.substr(0, 7)); // the request's header comes back
        EXPECT_EQ(reply.substr(pos + 7, len), c.Data);
        EXPECT_EQ(static_cast<uint8_t>(reply.at(pos + 7 + len)), c.Status);
        pos += 8 + len;
    }
    EXPECT_EQ(reply.at(pos), '\0'); // one entry per request, nothing more
    EXPECT_EQ(modules.Register(1, 2, 2, 0x181), "\xBE\xEF");

    // Injected failure and shortened results.
    modules.FailRegister(1, 2, 0x004);
    emu.HandleRequest(Block(Entry(1, 1, 2, 0x70, 0x004, std::string(4, '\0'))), kFrom);
    EXPECT_EQ(static_cast<uint8_t>(emu.HandleRequest(kFetch, kFrom).at(9 + 11)), 0x00);
    modules.ClearFaults();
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
    ASSERT_EQ(table.size(), 176u);
    EXPECT_EQ(table.substr(3 * 16, 16), std::string("\x01\x04" "DVB-2ASI" "\x27\xDB\xFF\xFF\x00\x00", 16));
    EXPECT_EQ(table.substr(7 * 16, 16), std::string("\x02\x02", 2) + std::string(14, '\0')); // empty CI slot 2
    EXPECT_EQ(table.substr(10 * 16, 2), "\x03\x01");

    // After a reset the results are gone and the device keeps silent while it starts.
    modules.SetBootTimeMs(100);
    emu.HandleRequest(kEnable, kFrom);
    emu.HandleRequest(Block(Entry(16, 0, 0, 0, 0x010, std::string(176, '\0'))), kFrom);
    EXPECT_EQ(emu.HandleRequest(kReset, kFrom), "");
    EXPECT_EQ(modules.ResetCount(), 1);
    EXPECT_EQ(emu.State().ResetCount, 1);
    EXPECT_EQ(emu.HandleRequest(kFetch, kFrom), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const std::string reply = emu.HandleRequest(kFetch, kFrom);
    ASSERT_EQ(reply.size(), 1032u);
    EXPECT_EQ(reply.substr(9), std::string(1023, '\0'));
    EXPECT_FALSE(emu.State().Enabled[8]); // the enable does not survive the reset
}

} // namespace
