/*
 * Provides fake device views and a gtest fixture that runs a TQZRemux model against an emulated
 * device. RegisterFakes fills a TDeviceViewFactory with callbacks that build a FakeTile for the
 * main frame and for each module type. Every tile writes its creation, loads and freeing into one
 * shared TViewLog, and LogModelEvents and MakeModel point the model's callbacks at that same log,
 * so a test can check one ordered list of lines. A FakeTile loading without a stream reads
 * registers back through Args.Model, so the model must reach the device by the time tiles load.
 * SetUp starts the emulator before MakeModel because the model is given the emulator's address and
 * port.
 */
#pragma once
// Fakes of the device views and a fixture with an emulated device, shared by the device-model tests.
#include "DeviceEmulator.h"
#include "DeviceViews.h"
#include "EmulatorModules.h"
#include "Layer_UDPIPBase.h"
#include "ModuleCmds.h"
#include "Remux.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace devtest {

// One line per event, in order: tile constructions and frees, loads and the model's events.
struct TViewLog {
    // Lines are only appended and never cleared, so a fixture that calls MakeModel twice sees both
    // models' lines in one list.
    std::vector<std::string> Lines;
    void Add(const std::string& s) { Lines.push_back(s); }
};

class FakePage : public ICommonModPropFrame {
public:
    // One record per ShowSelectedRate call, holding its three arguments unchanged.
    struct TShown {
        int32_t Rate;
        uint8_t Mode;
        double Sum;
    };
    std::vector<TShown> Shown;
    void ShowSelectedRate(int32_t outputRate, uint8_t packetMode, double rateSum) override
    {
        Shown.push_back({outputRate, packetMode, rateSum});
    }
};

// A tile of any kind. Without a stream, LoadProps reads the module's standard registers (or the base
// unit's) through the model, as the pages do.
class FakeTile : public IQZFrame {
public:
    // Gets one FakePage per channel that ChannelsOfType reports for the type, so GetPropFrame
    // answers channels 1 to that count. Log must outlive the tile because the destructor writes to
    // it too.
    FakeTile(const TModFrameArgs& args, std::string type, TViewLog* log)
        : Args(args), Type(std::move(type)), Log(log)
    {
        const int channels = ChannelsOfType(Type);
        for (int i = 0; i < channels; ++i) Pages.push_back(std::make_unique<FakePage>());
        Log->Add("create " + Type + " kind=" + std::to_string(args.Kind) + " slot=" + std::to_string(args.SlotIndex) +
                 " sw=" + args.SoftwareVersion + " hw=" + args.HardwareVersion);
    }
    // Logging the free lets tests check when tiles are destroyed relative to creations and model
    // events.
    ~FakeTile() override { Log->Add("free " + Type + " slot=" + std::to_string(Args.SlotIndex)); }

    std::string GetTypeString() const override { return Type; }
    bool LoadProps(TStream* stream) override
    {
        Log->Add("load " + Type + (stream ? " stream" : " device"));
        // Loads from a stream, tiles with ReadOnLoad off and tiles without a model cause no bus
        // traffic. Every path returns true, so a failed read shows up only in ReadResults.
        if (stream || !ReadOnLoad || !Args.Model) return true;
        // Bus = kind, address = slot index + 1 (0, 0 for the base unit).
        const bool base = Args.Kind == mkBaseUnit;
        // Sends one command block per page. A tile with no pages reads nothing and leaves both
        // result vectors empty.
        for (int ch = 1; ch <= static_cast<int>(Pages.size()); ++ch) {
            TI2CCommandBlock block(base ? 0 : Args.Kind, base ? 0 : Args.SlotIndex + 1);
            if (base) {
                block.AddCommand(0x022);
                block.AddCommand(0x040);
            } else {
                // ChannelCode folds the channel number into each register code, so each page reads
                // its own channel.
                for (uint16_t reg : {0x000, 0x001, 0x004, 0x010})
                    block.AddCommand(TI2CCommandBlock::ChannelCode(reg, ch));
            }
            std::string packet, reply;
            block.BuildPacket(packet);
            // A channel counts as read only if the exchange and the parse both succeed.
            // ReadResults gets an entry for every channel, but ReadData only for successful ones,
            // so after a failure the two vectors no longer line up by index.
            const bool ok = Args.Model->ExecuteModuleBlock(packet, reply) && block.ParseReply(reply);
            ReadResults.push_back(ok);
            // Only the first command's reply data is kept, which is register 0x000 on a module and
            // 0x022 on the base unit.
            if (ok) ReadData.push_back(block.GetReplyData(0));
        }
        return true;
    }
    void SaveProps(TStream*) override {}
    ICommonModPropFrame* GetPropFrame(int channel) override
    {
        // Channels are 1-based, so 0 or anything past the page count gives nullptr.
        if (channel < 1 || channel > static_cast<int>(Pages.size())) return nullptr;
        return Pages[static_cast<size_t>(channel - 1)].get();
    }
    void UpdateDeviceInfo() override { ++InfoUpdates; }

    TModFrameArgs Args;
    std::string Type;
    TViewLog* Log;
    std::vector<std::unique_ptr<FakePage>> Pages;
    // Cleared by RegisterFakes' readOnLoad flag, so tiles can be loaded without touching the
    // emulated bus.
    bool ReadOnLoad = true;
    std::vector<bool> ReadResults;
    std::vector<std::string> ReadData;
    int InfoUpdates = 0;
};

inline const std::vector<std::string>& AllModuleTypes()
{
    static const std::vector<std::string> types{"DVB-S",   "DVB-2S",   "DVB-S2",  "DVB-C",   "DVB-T",
                                                "DVB-IP",  "DVB-ASI",  "DVB-2ASI", "MPEG-AV", "MPEG-SD",
                                                "QZ_CI",   "QAM",      "QAM-2"};
    return types;
}

// A factory that makes FakeTiles for the thirteen types and the base unit.
inline void RegisterFakes(TDeviceViewFactory& f, TViewLog* log, bool readOnLoad = true)
{
    // The main frame is always typed "QZ". The lambdas capture the log pointer and the flag by
    // value, so they stay valid after this call, but only while the log itself lives.
    f.RegisterMainFrame([log, readOnLoad](const TModFrameArgs& a) {
        auto t = std::make_unique<FakeTile>(a, "QZ", log);
        t->ReadOnLoad = readOnLoad;
        return t;
    });
    // type is captured by value, so each registered callback builds tiles of its own type.
    for (const auto& type : AllModuleTypes())
        f.RegisterModuleFrame(type, [log, type, readOnLoad](const TModFrameArgs& a) {
            auto t = std::make_unique<FakeTile>(a, type, log);
            t->ReadOnLoad = readOnLoad;
            return t;
        });
}

// Writes the model's module and routing events into the log: "MainFrameDestroyed",
// "InputModuleCreated <index>" ... "OutputModuleDestroyed <index>", "RoutingChanged".
inline void LogModelEvents(TQZRemux& model, TViewLog& log)
{
    // The callbacks hold a reference to log, so the log must outlive the model or its callbacks.
    // The fixture keeps this true by destroying Model first.
    model.OnMainFrameDestroyed = [&log] { log.Add("MainFrameDestroyed"); };
    model.OnInputModuleCreated = [&log](int i) { log.Add("InputModuleCreated " + std::to_string(i)); };
    model.OnInputModuleDestroyed = [&log](int i) { log.Add("InputModuleDestroyed " + std::to_string(i)); };
    model.OnCIModuleCreated = [&log](int i) { log.Add("CIModuleCreated " + std::to_string(i)); };
    model.OnCIModuleDestroyed = [&log](int i) { log.Add("CIModuleDestroyed " + std::to_string(i)); };
    model.OnOutputModuleCreated = [&log](int i) { log.Add("OutputModuleCreated " + std::to_string(i)); };
    model.OnOutputModuleDestroyed = [&log](int i) { log.Add("OutputModuleDestroyed " + std::to_string(i)); };
    model.OnRoutingChanged = [&log] { log.Add("RoutingChanged"); };
}

// Sets only the type and the two version words. Every other field keeps the default of
// TEmulatedModule.
inline TEmulatedModule Module(const std::string& type, uint16_t sw = 10203, uint16_t hw = 10000)
{
    TEmulatedModule m;
    m.Type = type;
    m.SoftwareWord = sw;
    m.HardwareWord = hw;
    return m;
}

// An emulated device on a free port of 127.0.0.2 with its module bus, and a model connected to it
// through a settings file of its own. Short time-outs keep silent-device cases fast.
class DeviceFixture : public ::testing::Test {
protected:
    // Port 0 lets the emulator choose a free port, which MakeModel later reads from Emu.Port(). If
    // Start fails, the ASSERT leaves SetUp early, so Model stays null.
    void SetUp() override
    {
        CoreHooks::ResetHooks();
        m_dir = qztest::MakeTempDir();
        std::string error;
        ASSERT_TRUE(Emu.Start("127.0.0.2", 0, &error)) << error;
        Modules.AttachTo(Emu);
        RegisterFakes(Views, &Log);
        MakeModel();
    }
    // The model is destroyed while the emulator still runs and before the log members go away. The
    // error_code overload keeps a failed removal of the directory from throwing.
    void TearDown() override
    {
        Model.reset();
        Emu.Stop();
        CoreHooks::ResetHooks();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // May be called again mid-test to build a fresh model on the same settings file. Resetting the
    // old model first means two models never hold that file at once.
    void MakeModel()
    {
        Model.reset();
        Model = std::make_unique<TQZRemux>(m_dir + "/derozer.dat", &Views);
        Model->Transport->SetHost(Emu.Address());
        Model->Transport->SetPort(Emu.Port());
        Model->Transport->SetTimeout(300);
        Model->Transport->SetRetry(1);
        Model->WaitStepMs = 1;
        Model->PacketModePauseMs = 1;
        // Logs "MainFrameCreated". The callback captures this, so it relies on the fixture
        // outliving the model.
        Model->OnMainFrameCreated = [this] { Log.Add("MainFrameCreated"); };
        LogModelEvents(*Model, Log);
        // Logs "ConnectionChanged 1" or "ConnectionChanged 0".
        Model->OnConnectionChanged = [this](bool c) { Log.Add(std::string("ConnectionChanged ") + (c ? "1" : "0")); };
        // Messages go to their own list, so message text never shifts the order of lines in Log.
        Model->OnMessage = [this](const std::string& t) { Messages.push_back(t); };
    }
    // Adds a Silence fault to the emulator. Together with the 300 ms time-out and single retry, a
    // silent device fails quickly.
    void Silence() { Emu.AddFault({TFaultKind::Silence, -1, -1, 0, 0, 0, {}}); }
    // The index is not checked, and the cast assumes the tile was built by RegisterFakes.
    FakeTile* Tile(int index) { return static_cast<FakeTile*>(Model->Modules[static_cast<size_t>(index)].get()); }
    // Gives nullptr when the model currently has no main frame.
    FakeTile* Main() { return static_cast<FakeTile*>(Model->MainFrame.get()); }

    DeviceEmulator Emu;
    EmulatorModules Modules;
    TDeviceViewFactory Views;
    TViewLog Log;
    std::vector<std::string> Messages;
    std::unique_ptr<TQZRemux> Model;

private:
    // A temporary directory per test that holds the settings file and is removed in TearDown.
    std::string m_dir;
};

} // namespace devtest
