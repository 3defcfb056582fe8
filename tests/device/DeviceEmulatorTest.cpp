/*
 * Drives a UDP device emulator bound to a loopback address through the same UDP/IP layer the
 * program uses. Requests are built and replies parsed with the RemuxProtocol helpers. The fixture
 * starts the emulator before creating the layer, because the layer needs the emulator's port.
 * Tests set device state through Modify, read it back through State and Requests, and add faults
 * or per-command handlers that change or suppress replies. Exchange stores the layer's result code
 * in lastCode, so a test can tell a received reply from a timeout.
 */
#include "DeviceEmulator.h"
#include "DeviceTestUtil.h"
#include "Layer_UDPIPBase.h"
#include "RemuxProtocol.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace RemuxProtocol;

namespace {

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = qztest::MakeTempDir();
        std::string error;
        // Port 0 lets the emulator pick a free port, which the layer then takes from Port(). The
        // 300 ms timeout with a single attempt keeps a missing reply cheap and makes each exchange
        // send exactly one request.
        ASSERT_TRUE(emulator.Start("127.0.0.2", 0, &error)) << error;
        layer = std::make_unique<TUdpIpBaseLayer>(dir + "/s.dat", dir + "/s.log", true);
        layer->SetHost("127.0.0.2");
        layer->SetPort(emulator.Port());
        layer->SetTimeout(300);
        layer->SetRetry(1);
    }
    // The layer is freed first, then the emulator is stopped, and only then is the temporary
    // directory removed, together with the layer's data and log files.
    void TearDown() override
    {
        layer.reset();
        emulator.Stop();
        std::filesystem::remove_all(dir);
    }
    // One exchange; the reply ("" when none).
    std::string Exchange(const std::string& request)
    {
        std::string reply;
        lastCode = layer->SendAndReceive(request, reply, true);
        return reply;
    }
    // A status reply that does not parse fails the test, and s is still returned to the caller.
    TRemuxStatus Status(int kind)
    {
        TRemuxStatus s;
        EXPECT_TRUE(ParseStatusReply(Exchange(BuildStatusQuery(kind)), s)) << "kind " << kind;
        return s;
    }

    std::string dir;
    DeviceEmulator emulator;
    std::unique_ptr<TUdpIpBaseLayer> layer;
    // Holds the result code of the latest Exchange, and 0 before the first.
    uint8_t lastCode = 0;
};

} // namespace

// Only 127.x addresses are accepted. Wildcard, private, broadcast, IPv6 loopback, a host name and
// the empty string are each refused with an error text and leave the emulator stopped. A second
// emulator on a port already in use also fails to start.
TEST(DeviceEmulatorStart, RefusesAddressesOutsideLoopback)
{
    for (const char* address : {"0.0.0.0", "192.168.1.20", "10.0.0.1", "255.255.255.255", "::1", "localhost", ""}) {
        DeviceEmulator e;
        std::string error;
        EXPECT_FALSE(e.Start(address, 0, &error)) << address;
        EXPECT_FALSE(error.empty()) << address;
        EXPECT_FALSE(e.Running()) << address;
    }
    DeviceEmulator e;
    EXPECT_TRUE(e.Start("127.0.0.3", 0));
    EXPECT_NE(e.Port(), 0);
    EXPECT_EQ(e.Address(), "127.0.0.3");
    DeviceEmulator second;
    std::string error;
    EXPECT_FALSE(second.Start("127.0.0.3", e.Port(), &error)) << "the port is taken";
    e.Stop();
    EXPECT_FALSE(e.Running());
}

TEST_F(EmulatorTest, StatusQueriesReportTheConfiguredDevice)
{
    // Status kinds 0, 1 and 2 report the General, RateGenerator and Destination layouts. The
    // control register 0x0040 reads back as packet mode 1 with PCR correction off. The output rate
    // of 40000000 is not set here and comes from the emulator's own state.
    emulator.Modify([](TEmulatedDevice& d) {
        d.DeviceIP = {192, 168, 1, 20};
        d.Model = 6481;
        d.Serial = 0x0203;
        d.FirmwareMajor = 2;
        d.FirmwareMinor = 7;
        d.ControlRegister = 0x0040; // 204-byte packets, no PCR correction
        d.ArpTime = 9;
    });
    const TRemuxStatus g = Status(0);
    EXPECT_EQ(g.Layout, TStatusLayout::General);
    EXPECT_EQ(IPText(g.DeviceIP), "192.168.1.20");
    EXPECT_EQ(g.Model, 6481);
    EXPECT_EQ(g.Serial, 0x0203);
    EXPECT_EQ(FirmwareText(g), "V2.7");
    EXPECT_EQ(PacketModeOf(g), 1);
    EXPECT_FALSE(PcrCorrectionOf(g));
    EXPECT_EQ(ArpTimeOf(g), 9);

    const TRemuxStatus r = Status(1);
    EXPECT_EQ(r.Layout, TStatusLayout::RateGenerator);
    EXPECT_EQ(OutputRateOf(r), 40000000);

    const TRemuxStatus d = Status(2);
    EXPECT_EQ(d.Layout, TStatusLayout::Destination);
    EXPECT_EQ(d.OutputRunning, 0);

    // Every request recorded byte for byte, with its source.
    const auto requests = emulator.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(requests[kind].Data, BuildStatusQuery(kind));
        EXPECT_EQ(requests[kind].FromPort, layer->LocalPort());
        EXPECT_EQ(requests[kind].FromAddress.rfind("127.", 0), 0u);
    }
}

TEST_F(EmulatorTest, DeviceCommandsChangeTheState)
{
    struct TStep {
        const char* name;
        std::string request;
        std::function<void(const TEmulatedDevice&)> check;
    };
    // Each step sends one command, expects a reply that accepts it, and then checks the emulator's
    // state. The packet size takes two commands, so the first of each pair has no check. Bits 0x60
    // read 0x40 after size 1 and 0x60 after size 0, and bit 0x80 follows the PCR setting.
    const TStep steps[] = {
        {"set IP", BuildSetDeviceIP(IPFromBytes({127, 0, 0, 44})),
         [](const TEmulatedDevice& d) { EXPECT_EQ(d.DeviceIP, (TIPBytes {127, 0, 0, 44})); }},
        {"model and serial", BuildSetModelSerial(6381, 77),
         [](const TEmulatedDevice& d) {
             EXPECT_EQ(d.Model, 6381);
             EXPECT_EQ(d.Serial, 77);
         }},
        {"enable on 5", BuildEnable(true, tgtTableMemory), [](const TEmulatedDevice& d) { EXPECT_TRUE(d.Enabled[5]); }},
        {"enable off 5", BuildEnable(false, tgtTableMemory),
         [](const TEmulatedDevice& d) { EXPECT_FALSE(d.Enabled[5]); }},
        {"204-byte packets 1", BuildPacketSizeFirst(1), nullptr},
        {"204-byte packets 2", BuildPacketSizeSecond(1),
         [](const TEmulatedDevice& d) { EXPECT_EQ(d.ControlRegister & 0x60, 0x40); }},
        {"PCR off", BuildPcrCorrection(false), [](const TEmulatedDevice& d) { EXPECT_EQ(d.ControlRegister & 0x80, 0); }},
        {"188-byte packets 1", BuildPacketSizeFirst(0), nullptr},
        {"188-byte packets 2", BuildPacketSizeSecond(0),
         [](const TEmulatedDevice& d) { EXPECT_EQ(d.ControlRegister & 0x60, 0x60); }},
        {"PCR on", BuildPcrCorrection(true), [](const TEmulatedDevice& d) { EXPECT_EQ(d.ControlRegister & 0x80, 0x80); }},
        {"ARP time", BuildArpTime(12), [](const TEmulatedDevice& d) { EXPECT_EQ(d.ArpTime, 12); }},
        {"output rate", BuildOutputRate(EncodeOutputRate(56000000)),
         [](const TEmulatedDevice& d) {
             // EncodeOutputRate(56000000) reaches the device as these five stored values.
             // Status(1) must then report 56000000 again.
             EXPECT_EQ(d.Divisor1Minus1, 13u);
             EXPECT_EQ(d.Divisor2Minus1, 14u);
             EXPECT_EQ(d.Weight1, 5u);
             EXPECT_EQ(d.Weight2, 2u);
             EXPECT_EQ(d.Ratio, 3u);
         }},
        {"data block", BuildDataBlock(2, LoadDataLabel(2), "abc"),
         [](const TEmulatedDevice& d) { EXPECT_EQ(d.LastDataBlock[2], BuildDataBlock(2, LoadDataLabel(2), "abc")); }},
    };
    for (const auto& step : steps) {
        const std::string reply = Exchange(step.request);
        EXPECT_EQ(lastCode, lrReply) << step.name;
        EXPECT_TRUE(IsReplyAccepted(step.request, reply)) << step.name;
        if (step.check) step.check(emulator.State());
    }
    // The status queries see the changes.
    const TRemuxStatus g = Status(0);
    EXPECT_EQ(IPText(g.DeviceIP), "127.0.0.44");
    EXPECT_EQ(g.Serial, 77);
    EXPECT_EQ(PacketModeOf(g), 0);
    EXPECT_TRUE(PcrCorrectionOf(g));
    EXPECT_EQ(ArpTimeOf(g), 12);
    EXPECT_EQ(OutputRateOf(Status(1)), 56000000);
}

// In own-address mode the destination in the acknowledgement is the requester's address and port.
// The multicast start with keep sets KeepOutputAfterReset and echoes the IP, MAC and port, and the
// packet format reads back as 0x10. Stopping clears OutputRunning both in its acknowledgement and
// in a later status query.
TEST_F(EmulatorTest, StreamStartAndStopAreAcknowledgedWithTheDestination)
{
    TStreamStart own;
    own.Port = layer->LocalPort();
    TRemuxStatus s;
    ASSERT_TRUE(ParseStatusReply(Exchange(BuildStartStream(own)), s));
    EXPECT_EQ(s.Layout, TStatusLayout::Destination);
    EXPECT_EQ(s.OutputRunning, 1);
    EXPECT_EQ(s.KeepOutputAfterReset, 0);
    EXPECT_EQ(IPText(s.DestIP), emulator.Requests().back().FromAddress) << "own address = the requester";
    EXPECT_EQ(s.DestPort, layer->LocalPort());
    EXPECT_EQ(s.AddressingMode, amOwnAddress);
    EXPECT_EQ(s.PacketFormat, 0);

    TStreamStart multicast;
    multicast.Command = cmdStartStreamKeep;
    multicast.AddressingMode = amMulticast;
    multicast.PacketFormatX16 = pfIPTV188 * 16;
    multicast.DestIP = IPFromBytes({239, 1, 2, 3});
    multicast.DestMAC = {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03};
    multicast.Port = 1234;
    ASSERT_TRUE(ParseStatusReply(Exchange(BuildStartStream(multicast)), s));
    EXPECT_EQ(s.KeepOutputAfterReset, 1);
    EXPECT_EQ(IPText(s.DestIP), "239.1.2.3");
    EXPECT_EQ(s.DestMAC, multicast.DestMAC);
    EXPECT_EQ(s.PacketFormat, 0x10);
    EXPECT_EQ(s.AddressingMode, amMulticast);
    EXPECT_EQ(s.DestPort, 1234);

    ASSERT_TRUE(ParseStatusReply(Exchange(BuildStopStream()), s));
    EXPECT_EQ(s.OutputRunning, 0);
    EXPECT_EQ(Status(2).OutputRunning, 0);
}

TEST_F(EmulatorTest, ResetGetsNoReplyAndFetchReturnsTheBlock)
{
    // A reset gets no reply, so with three attempts of 60 ms each the layer sends it three times
    // and ends with lrTimeout. Every attempt resets the device, giving a count of 3, and clears
    // the enabled flag set before.
    layer->SetTimeout(60);
    layer->SetRetry(3);
    emulator.Modify([](TEmulatedDevice& d) { d.Enabled[5] = true; });
    EXPECT_TRUE(Exchange(BuildReset()).empty());
    EXPECT_EQ(lastCode, lrTimeout);
    EXPECT_EQ(emulator.State().ResetCount, 3) << "one reset per attempt";
    EXPECT_FALSE(emulator.State().Enabled[5]);

    layer->SetTimeout(300);
    layer->SetRetry(1);
    // The reply to the fetch is a full block of kBlockReplySize bytes. Bytes 6 to 11 include the
    // three entries set here, and everything from byte 12 on is zero.
    emulator.Modify([](TEmulatedDevice& d) { d.FetchEntries = std::string("\x01\x02\xFF", 3); });
    const std::string request = BuildFetch();
    const std::string reply = Exchange(request);
    EXPECT_TRUE(IsValidBlockReply(reply, request));
    ASSERT_EQ(reply.size(), kBlockReplySize);
    EXPECT_EQ(devtest::ToHex(reply.substr(6, 6)), "09 08 00 01 02 FF");
    EXPECT_EQ(reply.substr(12), std::string(kBlockReplySize - 12, '\0'));
}

// Each case gets no reply and a timeout: a query cut to 17 bytes, one with an extra byte, a
// lowercased magic, a hand-built request and a data block cut to 1041 bytes. The 60 ms timeout
// keeps the silent cases short. Every case is still recorded.
TEST_F(EmulatorTest, MalformedAndUnknownRequestsGetNoReply)
{
    layer->SetTimeout(60);
    const std::string cases[] = {
        BuildStatusQuery(0).substr(0, 17),
        BuildStatusQuery(0) + "x",
        "vo-Ved" + BuildStatusQuery(0).substr(6),
        devtest::Bytes({"t:VO-Ved", "x:77 00", "z:10"}),
        BuildDataBlock(1, "", "").substr(0, 1041),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(Exchange(cases[i]).empty()) << "case " << i;
        EXPECT_EQ(lastCode, lrTimeout) << "case " << i;
    }
    EXPECT_EQ(emulator.RequestCount(), std::size(cases)) << "recorded all the same";
}

// Each case clears the faults and adds one. Late(400) misses the 150 ms timeout, while Late(30)
// arrives within it and is accepted. Resized, type, magic and replacement faults produce a reply
// that is rejected. Silent(1, cmdReset) applies only to resets, so a status query is answered
// normally.
TEST_F(EmulatorTest, FaultsSpoilRepliesAsConfigured)
{
    layer->SetTimeout(150);
    struct TCase {
        const char* name;
        TEmulatorFault fault;
        std::string request;
        bool replied;
        bool accepted;
    };
    const TCase cases[] = {
        {"silence", TEmulatorFault::Silent(), BuildStatusQuery(0), false, false},
        {"late beyond the time-out", TEmulatorFault::Late(400), BuildStatusQuery(0), false, false},
        {"late within the time-out", TEmulatorFault::Late(30), BuildStatusQuery(0), true, true},
        {"one byte short", TEmulatorFault::Resized(-1), BuildStatusQuery(0), true, false},
        {"one byte long", TEmulatorFault::Resized(1), BuildStatusQuery(0), true, false},
        {"type 1 to an enable", TEmulatorFault::TypeByte(1), BuildEnable(true, 1), true, false},
        {"type 3 to a data block", TEmulatorFault::TypeByte(3), BuildDataBlock(8, "", ""), true, false},
        {"wrong magic", TEmulatorFault::MagicByte('X'), BuildStatusQuery(2), true, false},
        {"fetch reply one byte long", TEmulatorFault::Resized(1), BuildFetch(), true, false},
        {"another reply instead", TEmulatorFault::ReplaceWith("VO-Ved"), BuildStatusQuery(0), true, false},
        {"only for another command", TEmulatorFault::Silent(1, cmdReset), BuildStatusQuery(0), true, true},
    };
    for (const auto& c : cases) {
        emulator.ClearFaults();
        emulator.AddFault(c.fault);
        const std::string reply = Exchange(c.request);
        EXPECT_EQ(!reply.empty(), c.replied) << c.name;
        EXPECT_EQ(IsReplyAccepted(c.request, reply), c.accepted) << c.name;
        ::usleep(c.fault.Kind == TFaultKind::LateReply ? 400 * 1000 : 0); // let a late reply go stale
    }
    emulator.ClearFaults();
    // Faults run out after their count.
    emulator.AddFault(TEmulatorFault::Silent(2));
    EXPECT_TRUE(Exchange(BuildStatusQuery(0)).empty());
    EXPECT_TRUE(Exchange(BuildStatusQuery(0)).empty());
    EXPECT_TRUE(IsStatusReply(Exchange(BuildStatusQuery(0))));
    // Accepted again once the faults are gone.
    EXPECT_TRUE(IsCommandAccepted(Exchange(BuildEnable(true, 1))));
}

// The fault sends an extra datagram after the real reply. The 20 ms pause lets it arrive, and the
// next exchange must discard it and accept only the reply to its own enable.
TEST_F(EmulatorTest, StaleDatagramAfterAReplyIsDiscardedByTheNextRequest)
{
    emulator.AddFault(TEmulatorFault::StaleAfterReply());
    TRemuxStatus s;
    EXPECT_TRUE(ParseStatusReply(Exchange(BuildStatusQuery(1)), s));
    EXPECT_EQ(s.Layout, TStatusLayout::RateGenerator);
    ::usleep(20 * 1000);
    // The extra datagram waits in the socket; the next exchange must not take it for its reply.
    const std::string reply = Exchange(BuildEnable(true, tgtModuleBus));
    EXPECT_TRUE(IsCommandAccepted(reply)) << devtest::ToHex(reply);
}

TEST_F(EmulatorTest, RejectedReplyTypeIsConfigurable)
{
    // With CommandReplyType 1 the reply to a command is rejected, but the command has still taken
    // effect in the state.
    emulator.Modify([](TEmulatedDevice& d) { d.CommandReplyType = 1; });
    EXPECT_FALSE(IsCommandAccepted(Exchange(BuildEnable(true, 3))));
    EXPECT_TRUE(emulator.State().Enabled[3]);
}

TEST_F(EmulatorTest, HandlerTakesOverOneCommand)
{
    // The handler gets the raw request and the mutable device state. Its return value becomes the
    // reply, here the request bytes from offset 8 on. Removing the handler leaves command 0x42
    // unanswered, so the timeout is lowered to 60 ms before that check.
    emulator.SetHandler(0x42, [](const std::string& request, TEmulatedDevice& state) {
        ++state.ResetCount;
        return "echo:" + request.substr(8);
    });
    EXPECT_EQ(Exchange(devtest::Bytes({"t:VO-Ved", "x:42 00", "t:hello"})), "echo:hello");
    EXPECT_EQ(emulator.State().ResetCount, 1);
    emulator.SetHandler(0x42, nullptr);
    layer->SetTimeout(60);
    EXPECT_TRUE(Exchange(devtest::Bytes({"t:VO-Ved", "x:42 00", "t:hello"})).empty());
}
