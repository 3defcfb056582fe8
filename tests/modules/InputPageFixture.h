#pragma once
// The input pages against the in-process emulator: a demo device with DVB-S in slot 1 (both channels of a
// dual DVB-S in slot 2), an ASI module in slot 6 and a QAM output, the emulator's streamer serving the
// fixture stream on test outputs 1 and 6, and a connected device model with its module tiles.
#include "InModPropBaseFrame.h"
#include "ModuleTiles.h"

#include "CoreHooks.h"
#include "DataRateGetter.h"
#include "DeviceEmulator.h"
#include "EmulatorModules.h"
#include "EmulatorStreamer.h"
#include "InputFixture.h"
#include "Layer_UDPIPBase.h"
#include "Remux.h"
#include "SampleGetter.h"
#include "QtCoreHooks.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace inputfx {

struct PageFixture : ::testing::Test {
    void SetUp() override
    {
        CoreHooks::ResetHooks();
        // Rate reports come from the rate thread through the GUI thread, as in the program.
        CoreHooks::Hooks().RunOnGuiThreadAndWait = RunOnQtGuiThreadAndWait;
        CoreHooks::Hooks().ProcessMessages = [] { QCoreApplication::processEvents(); };
        dir = qztest::MakeTempDir();
        TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
        TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
        std::string error;
        ASSERT_TRUE(emu.Start("127.0.0.2", 0, &error)) << error;
        emu.Modify([](TEmulatedDevice& d) { d.Model = 6481; });
        modules.AttachTo(emu);
        modules.ClearModules();
        auto mod = [](const char* type, uint8_t status) {
            TEmulatedModule m;
            m.Type = type;
            m.SoftwareWord = 10203;
            m.HardwareWord = 10000;
            m.SerialNumber = 123456;
            m.Status = status;
            return m;
        };
        modules.SetModule(1, 1, mod("DVB-S", 0x30));
        modules.SetModule(1, 2, mod("DVB-2S", 0x30));
        modules.SetModule(1, 6, mod("DVB-ASI", 0x30));
        modules.SetModule(3, 1, mod("QAM", 0x30));
        modules.SetMatrix({0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00});
        AttachStreamer(emu, streamer, [this] { return TQZRemux::DecodeTestOutput(modules.Matrix()); });
        streamer.SetRate(20e6);
        ASSERT_TRUE(streamer.SetSourceData(1, fixture));
        ASSERT_TRUE(streamer.SetSourceData(6, fixture));
        RegisterStandInTiles(views);
        RegisterModuleTiles(views);
        model = std::make_unique<TQZRemux>(dir + "/derozer.dat", &views);
        model->Transport->SetHost(emu.Address());
        model->Transport->SetPort(emu.Port());
        model->Transport->SetTimeout(500);
        model->Transport->SetRetry(1);
        model->WaitStepMs = 1;
        model->OnMessage = [this](const std::string& t) { status.push_back(t); };
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            messages.push_back(info.Message);
            return answer;
        });
        ASSERT_TRUE(model->Connect(true));
        ASSERT_TRUE(model->Modules[0]);
    }
    void TearDown() override
    {
        SetMessageDialogHook(nullptr);
        TInputModPropFrame::OpenFileHook = nullptr;
        model.reset();
        streamer.Stop();
        emu.Stop();
        TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
        TTSDataRateGetter::DefaultBindAddress = "0.0.0.0";
        CoreHooks::ResetHooks();
        std::filesystem::remove_all(dir);
    }
    TInputModPropFrame* Page(int slot, int channel = 1)
    {
        auto* p = dynamic_cast<TInputModPropFrame*>(model->Modules[static_cast<size_t>(slot)]->GetPropFrame(channel));
        if (p) p->SampleFolder = dir + "/Streams";
        return p;
    }
    // Streaming-off commands the device received since the last ClearRequests.
    int StopCommands() const
    {
        int n = 0;
        for (const std::string& r : emu.RequestData())
            if (r.size() > 6 && uint8_t(r[6]) == RemuxProtocol::cmdStopStream) ++n;
        return n;
    }
    bool Tick(TInputModPropFrame* p, int row, bool on)
    {
        auto* m = p->ServiceModel();
        return m->setData(m->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    std::string dir;
    DeviceEmulator emu;
    EmulatorModules modules;
    EmulatorStreamer streamer;
    TDeviceViewFactory views;
    std::unique_ptr<TQZRemux> model;
    std::vector<std::string> status, messages;
    TMsgDlgAnswer answer = TMsgDlgAnswer::Escape(); // what the operator does with each message box
    const std::string fixture = inputfx::BuildFixtureTS(60);
};

} // namespace inputfx
