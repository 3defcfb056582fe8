// Sample capture through the device model: test output, start and stop commands on the wire, the
// emulator streaming the selected test output, the busy mark during the wait, and sample files.
#include "DeviceTestSupport.h"
#include "EmulatorStreamer.h"
#include "RemuxProtocol.h"
#include "SampleGetter.h"
#include "StreamFixtures.h"

#include <gtest/gtest.h>

using namespace devtest;

namespace {

class RemuxCapture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
        AttachStreamer(Emu, Streamer, [this] { return TQZRemux::DecodeTestOutput(Modules.Matrix()); });
        Streamer.SetRate(30e6);
        ASSERT_TRUE(Streamer.SetSourceData(3, A));
        ASSERT_TRUE(Streamer.SetSourceData(5, B));
    }
    void TearDown() override
    {
        Streamer.Stop();
        TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
        DeviceFixture::TearDown();
    }
    // The start and stop commands among the recorded requests.
    std::vector<std::string> StreamCommands()
    {
        std::vector<std::string> r;
        for (const auto& q : Emu.RequestData())
            if (q.size() == RemuxProtocol::kStreamRequestSize) r.push_back(q);
        return r;
    }

    EmulatorStreamer Streamer;
    const std::string A = qztest::MakeFixtureStream(800);
    const std::string B = qztest::MakeFixtureStream(900, 204);
};

} // namespace

TEST_F(RemuxCapture, CapturesTheSelectedTestOutput)
{
    struct TCase {
        int TestOutput;
        const std::string* Source;
        int PacketSize;
    };
    for (const TCase& c : {TCase {3, &A, 188}, TCase {5, &B, 204}}) {
        SCOPED_TRACE(c.TestOutput);
        Emu.ClearRequests();
        TTSSample sample;
        sample.SetSizeMB(1);
        std::vector<int32_t> progress;
        sample.OnProgress = [&progress](int32_t n) { progress.push_back(n); };
        ASSERT_TRUE(Model->CaptureSample(c.TestOutput, sample));
        EXPECT_EQ(TQZRemux::DecodeTestOutput(Modules.Matrix()), c.TestOutput);
        ASSERT_EQ(sample.Buffers.Count(), 735);
        EXPECT_EQ(sample.Buffers.Text(0), Streamer.DatagramOf(*c.Source, 6));
        EXPECT_EQ(sample.PacketSize, c.PacketSize);
        EXPECT_EQ(sample.LostCount, 0);
        EXPECT_NEAR(static_cast<double>(sample.DataRate), 30e6, 30e6 * 0.002);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 735);
        // Start to this computer on the transport's port, in the capture format; stop at the end.
        const auto commands = StreamCommands();
        ASSERT_EQ(commands.size(), 2u);
        RemuxProtocol::TStreamStart start;
        start.Port = static_cast<uint16_t>(Model->Transport->Port);
        EXPECT_EQ(commands[0], RemuxProtocol::BuildStartStream(start));
        EXPECT_EQ(commands[1], RemuxProtocol::BuildStopStream());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (Streamer.Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_FALSE(Streamer.Running());
    }
}

TEST_F(RemuxCapture, NothingElseStartsWhileTheCaptureWaitsAndSampleFilesAnalyseAlike)
{
    TTSSample sample;
    sample.SetSizeMB(1);
    int refused = 0;
    int tried = 0;
    CoreHooks::Hooks().ProcessMessages = [&] {
        if (tried++ < 3 && !Model->SetStreaming(false)) ++refused;
    };
    ASSERT_TRUE(Model->CaptureSample(3, sample));
    CoreHooks::Hooks().ProcessMessages = nullptr;
    EXPECT_GT(tried, 0);
    EXPECT_EQ(refused, std::min(tried, 3));
    EXPECT_EQ(StreamCommands().size(), 2u);

    const std::string dir = qztest::MakeTempDir();
    ASSERT_TRUE(sample.SaveToFile(dir + "/s.tss"));
    TTSSample loaded;
    EXPECT_TRUE(Model->LoadSampleFile(dir + "/s.tss", loaded));
    EXPECT_EQ(loaded.Buffers.Count(), 735);
    EXPECT_EQ(loaded.DataRate, sample.DataRate);
    EXPECT_EQ(loaded.Elapsed, sample.Elapsed);
    EXPECT_TRUE(loaded.Packets.Data() == sample.Packets.Data());
    // A missing file leaves the sample as it was; it is analysed again.
    EXPECT_TRUE(Model->LoadSampleFile(dir + "/missing.tss", loaded));
    EXPECT_EQ(loaded.Buffers.Count(), 735);
    TTSSample empty;
    EXPECT_FALSE(Model->LoadSampleFile(dir + "/missing.tss", empty));
    std::filesystem::remove_all(dir);

    // Without a transport nothing happens.
    Emu.ClearRequests();
    Model->Transport.reset();
    TTSSample none;
    EXPECT_FALSE(Model->CaptureSample(3, none));
    EXPECT_EQ(Emu.RequestCount(), 0u);
}

// The program keeps the wildcard default; a device on this computer's loopback network holds the
// same port on its own address, so the listener must bind 127.0.0.1 for the capture to work at all.
TEST_F(RemuxCapture, ALoopbackDeviceOnTheSamePortIsCapturedWithTheProgramsDefaultAddress)
{
    TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
    TTSSample sample;
    sample.SetSizeMB(1);
    ASSERT_TRUE(Model->CaptureSample(3, sample));
    EXPECT_EQ(sample.Buffers.Count(), 735);
}

TEST(ListenAddress, LoopbackDevicesAreHeardOnTheLoopbackAddress)
{
    struct TCase {
        const char* Host;
        const char* Default;
        const char* Expected;
    };
    for (const TCase& c : {TCase {"127.0.0.2", "0.0.0.0", "127.0.0.1"}, TCase {"127.255.1.9", "0.0.0.0", "127.0.0.1"},
                           TCase {"192.168.1.20", "0.0.0.0", "0.0.0.0"}, TCase {"10.213.0.2", "0.0.0.0", "0.0.0.0"},
                           TCase {"128.0.0.1", "0.0.0.0", "0.0.0.0"}, TCase {"", "0.0.0.0", "0.0.0.0"},
                           TCase {"remux", "0.0.0.0", "0.0.0.0"}, TCase {"127.0.0.2", "10.0.0.5", "10.0.0.5"}}) {
        SCOPED_TRACE(c.Host);
        EXPECT_EQ(ListenAddressFor(c.Host, c.Default), c.Expected);
    }
}
