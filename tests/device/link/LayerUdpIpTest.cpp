/*
 * Tests the UDP transport layer against a device emulator on loopback. Most tests build a layer
 * aimed at the fixture's emulator, or load one from a temporary settings file. They then call
 * SendAndReceive, Send or Receive and check the returned code, the reply, the OnReceive callback
 * and the requests the emulator logged. They also check what the layer writes back to the settings
 * and packet-log files. The fixture gives each test its own directory, a running emulator and a
 * captured message hook. Timing checks take their bounds from the retry count and the time-out set
 * on the layer.
 */
#include "CoreHooks.h"
#include "DeviceEmulator.h"
#include "IniFile.h"
#include "Layer_UDPIPBase.h"
#include "Remux.h"
#include "RemuxProtocol.h"
#include "TestSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds since t on the steady clock, which wall-clock changes do not move, so the
// lower and upper timing bounds stay meaningful.
long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Writes in binary mode so the INI text reaches the layer byte for byte. The stream is flushed and
// closed as f leaves scope, before any layer opens the file.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A plain UDP socket on 127.0.0.1 for the peer's side of a test.
struct TPeer {
    // -1 means no socket; Close checks it, so an explicit Close followed by the destructor closes
    // the descriptor only once.
    int fd = -1;
    uint16_t port = 0;
    TPeer()
    {
        int bound = 0;
        // The port actually bound comes back through the out parameter and is narrowed to the 16
        // bits of a UDP port.
        fd = qztest::BindLoopbackUdp(bound);
        port = static_cast<uint16_t>(bound);
    }
    ~TPeer() { Close(); }
    void Close()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // Builds the loopback destination in network byte order with htonl and htons and sends one
    // datagram from this peer's own socket.
    void SendTo(uint16_t toPort, const std::string& data) const
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(toPort);
        ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
};

class UdpIpLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = qztest::MakeTempDir();
        settings = dir + "/derozer.dat";
        logFile = dir + "/derozer.log";
        std::string error;
        ASSERT_TRUE(emulator.Start("127.0.0.2", 0, &error)) << error;
        // Plain messages are collected instead of shown, so tests can count warnings and compare
        // their text.
        CoreHooks::Hooks().ShowPlainMessage = [this](const std::string& text) { messages.push_back(text); };
    }
    // The hooks are reset because the capturing lambda holds this and would outlive the fixture
    // otherwise; the directory goes last, after the emulator has stopped.
    void TearDown() override
    {
        emulator.Stop();
        CoreHooks::ResetHooks();
        std::filesystem::remove_all(dir);
    }
    // A layer talking to the emulator with short time-outs.
    std::unique_ptr<TUdpIpBaseLayer> MakeLayer(int timeoutMs = 150, int retry = 3)
    {
        // With true as third argument the layer is already active on creation (checked in
        // SendAndReceiveReopenAClosedClient); with false it is not (DefaultsWithoutSettingsFile).
        auto layer = std::make_unique<TUdpIpBaseLayer>(settings, logFile, true);
        // Host and port override the settings file so every request reaches the fixture's
        // emulator; these are also the values written back when the layer is destroyed.
        layer->SetHost("127.0.0.2");
        layer->SetPort(emulator.Port());
        // Short time-outs keep the silent-peer cases fast: with the defaults, three attempts of
        // 150 ms each.
        layer->SetTimeout(timeoutMs);
        layer->SetRetry(retry);
        return layer;
    }

    std::string dir, settings, logFile;
    DeviceEmulator emulator;
    // Texts passed to ShowPlainMessage during the test, in order of arrival.
    std::vector<std::string> messages;
};

} // namespace

// Without a settings file ReadSettings reports false and the listed fields keep their built-in
// defaults, including an empty host list.
TEST_F(UdpIpLayerTest, DefaultsWithoutSettingsFile)
{
    TUdpIpBaseLayer layer(settings, logFile, false);
    EXPECT_FALSE(layer.ReadSettings());
    EXPECT_EQ(layer.Retry, 3);
    EXPECT_EQ(layer.Timeout, 3000);
    EXPECT_FALSE(layer.LogPackets);
    EXPECT_FALSE(layer.LogHex);
    EXPECT_EQ(layer.Host, "127.0.0.1");
    EXPECT_EQ(layer.Port, 161);
    EXPECT_EQ(layer.MaxPayload, 4096);
    EXPECT_TRUE(layer.HostList.empty());
    EXPECT_FALSE(layer.Active());
    EXPECT_FALSE(layer.GetBroadcast());
    EXPECT_EQ(layer.SettingsFile, settings);
    EXPECT_EQ(layer.LogFile, logFile);
}

// The names are derived from the running executable, here the test binary, with the given
// extension.
TEST_F(UdpIpLayerTest, EmptyFileNamesDefaultBesideTheProgram)
{
    const std::string dat = ProgramDataFileName(".dat");
    const std::string log = ProgramDataFileName(".log");
    EXPECT_EQ(std::filesystem::path(dat).filename(), "test_device.dat");
    EXPECT_EQ(std::filesystem::path(log).filename(), "test_device.log");
}

TEST_F(UdpIpLayerTest, SettingsAreReadAndWrittenBack)
{
    struct TCase {
        const char* name;
        std::string file;
        int retry, timeout, port, maxPayload;
        std::string host;
    };
    // Retry below 1 or not a number falls back to 3. Section and key names match regardless of
    // case, as the lower-case third case shows. Host, port and payload limit come from [UDPIP].
    const TCase cases[] = {
        {"retry 0 counts as 3", "[SETTINGS]\nRetry=0\nTimeout=500\n", 3, 500, 161, 4096, "127.0.0.1"},
        {"retry -1 counts as 3", "[SETTINGS]\nRetry=-1\n", 3, 3000, 161, 4096, "127.0.0.1"},
        {"retry 5 stays", "[settings]\nretry=5\n", 5, 3000, 161, 4096, "127.0.0.1"},
        {"garbage retry counts as 3", "[SETTINGS]\nRetry=many\n", 3, 3000, 161, 4096, "127.0.0.1"},
        {"UDP keys", "[UDPIP]\nHost=127.0.0.9\nPort=1234\nMaxPayload=1000\n", 3, 3000, 1234, 1000, "127.0.0.9"},
    };
    for (const auto& c : cases) {
        WriteText(settings, c.file);
        {
            // Scoped so the destructor, which writes the settings back, runs before the file is
            // read again below.
            TUdpIpBaseLayer layer(settings, logFile, false);
            EXPECT_EQ(layer.Retry, c.retry) << c.name;
            EXPECT_EQ(layer.Timeout, c.timeout) << c.name;
            EXPECT_EQ(layer.Port, c.port) << c.name;
            EXPECT_EQ(layer.MaxPayload, c.maxPayload) << c.name;
            EXPECT_EQ(layer.Host, c.host) << c.name;
            // ReadSettings reports true once a settings file exists.
            EXPECT_TRUE(layer.ReadSettings()) << c.name;
        }
        // Written back at destruction as they were taken.
        TIniFile ini(settings);
        // -9 as default shows a missing key. The values written are the corrected ones, e.g.
        // Retry=0 is stored as 3.
        EXPECT_EQ(ini.ReadInteger("SETTINGS", "Retry", -9), c.retry) << c.name;
        EXPECT_EQ(ini.ReadInteger("SETTINGS", "Timeout", -9), c.timeout) << c.name;
        EXPECT_EQ(ini.ReadInteger("UDPIP", "Port", -9), c.port) << c.name;
        EXPECT_EQ(ini.ReadInteger("UDPIP", "MaxPayload", -9), c.maxPayload) << c.name;
        EXPECT_EQ(ini.ReadString("UDPIP", "Host", "?"), c.host) << c.name;
        // Each case starts again without a file, so no case sees keys left by the one before.
        std::filesystem::remove(settings);
    }
}

// LogPackets=1 in the file is ignored on load, and 0 is stored even after logging was switched on.
// Retry, time-out, host and port set on the layer are stored as they were set.
TEST_F(UdpIpLayerTest, ChangedSettingsAreStoredAndPacketLoggingAlwaysEndsOff)
{
    WriteText(settings, "[SETTINGS]\nLogPackets=1\n");
    {
        auto layer = MakeLayer(777, 4);
        EXPECT_FALSE(layer->LogPackets) << "logging is never read from the file";
        layer->LogPackets = true;
        layer->SetHost("127.0.0.5");
        layer->SetPort(4321);
    }
    TIniFile ini(settings);
    EXPECT_EQ(ini.ReadString("SETTINGS", "LogPackets", "?"), "0");
    EXPECT_EQ(ini.ReadInteger("SETTINGS", "Retry", 0), 4);
    EXPECT_EQ(ini.ReadInteger("SETTINGS", "Timeout", 0), 777);
    EXPECT_EQ(ini.ReadString("UDPIP", "Host", ""), "127.0.0.5");
    EXPECT_EQ(ini.ReadInteger("UDPIP", "Port", 0), 4321);
}

TEST_F(UdpIpLayerTest, HostListIsErasedAndRewritten)
{
    WriteText(settings, "[HostList]\n1=127.0.0.2\n2=127.0.0.3\n9=old\n[UDPIP]\nPort=7\n");
    {
        TUdpIpBaseLayer layer(settings, logFile, false);
        // HostList holds the raw key=value lines in file order, and ListValue finds the value for
        // a key.
        ASSERT_EQ(layer.HostList.size(), 3u);
        EXPECT_EQ(layer.HostList[0], "1=127.0.0.2");
        EXPECT_EQ(layer.HostList[2], "9=old");
        EXPECT_EQ(TUdpIpBaseLayer::ListValue(layer.HostList, "2"), "127.0.0.3");
        layer.HostList = {"1=127.0.0.4", "2=127.0.0.5"};
    }
    TIniFile ini(settings);
    // Key 9 is not in the new list and must be gone, so the section is erased before the list is
    // written.
    EXPECT_EQ(ini.ReadSection("HostList"), (std::vector<std::string> {"1", "2"}));
    EXPECT_EQ(ini.ReadString("HostList", "1", ""), "127.0.0.4");
    EXPECT_EQ(ini.ReadString("HostList", "2", ""), "127.0.0.5");
    EXPECT_FALSE(ini.ValueExists("HostList", "9"));
}

// One status query: the reply is both returned and handed once to OnReceive.
TEST_F(UdpIpLayerTest, ReplyIsReturnedAndFiredToOnReceive)
{
    auto layer = MakeLayer();
    std::vector<std::string> fired;
    layer->OnReceive = [&](const std::string& reply) { fired.push_back(reply); };
    std::string reply;
    const std::string query = RemuxProtocol::BuildStatusQuery(0);
    EXPECT_EQ(layer->SendAndReceive(query, reply, true), lrReply);
    // GeneralStatus builds the bytes the emulator answers with for its current state, so the
    // expectation comes from the same source.
    const std::string expected = DeviceEmulator::GeneralStatus(emulator.State(), 1, 0);
    EXPECT_EQ(reply, expected);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], expected);
    // One request, byte for byte, from the layer's own port.
    const auto requests = emulator.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Data, query);
    // The request left from the layer's own bound socket, the one its reply comes back to.
    EXPECT_EQ(requests[0].FromPort, layer->LocalPort());
}

TEST_F(UdpIpLayerTest, SilentPeerGetsRetryAttemptsThenNoReply)
{
    // Silent(-1) keeps the emulator from answering any request for the rest of the test.
    emulator.AddFault(TEmulatorFault::Silent(-1));
    struct TCase {
        int retry;
        int timeout;
    };
    // For retry 3 and time-out 120 the lower bound is 3 × (50 + 120) − 5 = 505 ms. The 5 ms allow
    // for timer rounding, and the 1500 ms upper slack is for a loaded machine.
    for (const TCase c : {TCase {3, 120}, TCase {1, 100}, TCase {4, 60}}) {
        emulator.ClearRequests();
        auto layer = MakeLayer(c.timeout, c.retry);
        std::vector<std::string> fired;
        layer->OnReceive = [&](const std::string& reply) { fired.push_back(reply); };
        // reply starts non-empty to show that a time-out clears it.
        std::string reply = "old";
        const std::string query = RemuxProtocol::BuildStatusQuery(1);
        const auto start = Clock::now();
        EXPECT_EQ(layer->SendAndReceive(query, reply, true), lrTimeout) << c.retry;
        const auto elapsed = MsSince(start);
        EXPECT_TRUE(reply.empty());
        // Each attempt: 50 ms for a stale datagram, then the reply time-out.
        EXPECT_GE(elapsed, c.retry * (50 + c.timeout) - 5) << c.retry;
        EXPECT_LT(elapsed, c.retry * (50 + c.timeout) + 1500) << c.retry;
        // The emulator may log the last request just after the layer gives up, so the test waits
        // for it instead of reading at once.
        ASSERT_TRUE(emulator.WaitForRequests(c.retry, 1000));
        EXPECT_EQ(emulator.RequestData(), std::vector<std::string>(c.retry, query)) << "the same request each attempt";
        // OnReceive fires once even on a time-out, with an empty reply.
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_TRUE(fired[0].empty());
    }
}

TEST_F(UdpIpLayerTest, StaleDatagramBeforeTheRequestIsDiscarded)
{
    // A single attempt, so taking the stale datagram as the reply would show at once in the reply
    // check.
    auto layer = MakeLayer(300, 1);
    TPeer peer;
    peer.SendTo(layer->LocalPort(), "stale reply of an earlier request");
    ::usleep(20 * 1000); // it is queued in the layer's socket now
    std::string reply;
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrReply);
    EXPECT_EQ(reply, DeviceEmulator::GeneralStatus(emulator.State(), 1, 0));
}

// Late(300) answers after 300 ms, beyond the 100 ms time-out, so the first call times out and its
// answer lands in the socket later.
TEST_F(UdpIpLayerTest, LateReplyIsNotTakenForTheNextRequest)
{
    auto layer = MakeLayer(100, 1);
    emulator.AddFault(TEmulatorFault::Late(300));
    std::string reply;
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrTimeout);
    const std::string lateReply = DeviceEmulator::GeneralStatus(emulator.State(), 1, 0);
    ::usleep(400 * 1000); // the late reply arrives and waits in the socket
    // A new serial makes the next status reply differ from the late one, so the last checks can
    // tell which of the two was returned.
    emulator.Modify([](TEmulatedDevice& d) { d.Serial = 4242; });
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrReply);
    EXPECT_NE(reply, lateReply);
    EXPECT_EQ(reply, DeviceEmulator::GeneralStatus(emulator.State(), 1, 0));
}

// An empty request is refused before anything is sent: error code, reply cleared, no OnReceive
// call, and nothing reaches the emulator within 100 ms.
TEST_F(UdpIpLayerTest, EmptyRequestIsAnErrorAndSendsNothing)
{
    auto layer = MakeLayer();
    std::vector<std::string> fired;
    layer->OnReceive = [&](const std::string& reply) { fired.push_back(reply); };
    std::string reply = "old";
    EXPECT_EQ(layer->SendAndReceive("", reply, true), lrError);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(layer->Send(""), lrError);
    EXPECT_FALSE(emulator.WaitForRequests(1, 100));
    EXPECT_TRUE(fired.empty());
}

TEST_F(UdpIpLayerTest, PortUnreachableIsNoReplyNotAnError)
{
    // A loopback port nobody listens on: the kernel answers with ICMP port unreachable.
    TPeer closed;
    // Binding and closing a peer yields a loopback port that is free for the moment.
    const uint16_t deadPort = closed.port;
    closed.Close();
    auto layer = MakeLayer(80, 3);
    layer->SetHost("127.0.0.1");
    layer->SetPort(deadPort);
    std::string reply;
    const auto start = Clock::now();
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrTimeout);
    // 3 × (50 + 80) − 5 = 385 ms, so the ICMP error on the socket does not end an attempt early.
    EXPECT_GE(MsSince(start), 3 * (50 + 80) - 5) << "every attempt waits its full time-out";
    // The socket stays usable afterwards.
    layer->SetHost("127.0.0.2");
    layer->SetPort(emulator.Port());
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrReply);
}

TEST_F(UdpIpLayerTest, UnusableAddressesAreErrors)
{
    // 0.0.0.0 is no device address (sent as it is, the datagram would go to this computer itself).
    for (const char* host : {"", "not an address", "127.0.0.256", "0.0.0.0", "127.0.0", "127.0.0.2.1", "127.0.0.-2"}) {
        // A fresh layer for each host text, so one refused address cannot affect the next.
        auto layer = MakeLayer(50, 2);
        layer->SetHost(host);
        std::string reply;
        EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrError) << host;
        // Plain Send refuses the same address texts.
        EXPECT_EQ(layer->Send("x"), lrError) << host;
    }
    auto layer = MakeLayer(50, 2);
    // 70000 lies outside 0..65535 and does not fit a UDP port.
    layer->SetPort(70000);
    std::string reply;
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrError);
}

TEST_F(UdpIpLayerTest, AddressTextsWithLeadingZerosOrBlanksReachTheDevice)
{
    // The address dialogs accept decimal octets with leading zeros; the transport must reach the
    // same device with such a text.
    for (const char* host : {"127.0.0.2", " 127.0.0.2 ", "127.000.000.002", "127.0.0.02", "0127.0.0.2"}) {
        auto layer = MakeLayer(300, 1);
        layer->SetHost(host);
        std::string reply;
        const uint8_t code = layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true);
        // 0127 has four digits in its first octet and is refused before sending.
        if (std::string(host) == "0127.0.0.2") {
            EXPECT_EQ(code, lrError) << "four digits are no octet";
            continue;
        }
        EXPECT_EQ(code, lrReply) << host;
        EXPECT_EQ(layer->Host, host) << "the text is kept as it was given";
    }
}

TEST_F(UdpIpLayerTest, OverlongRequestWarnsAndIsStillSent)
{
    auto layer = MakeLayer();
    layer->MaxPayload = 1000;
    // This data block is 1042 bytes long, the number that appears in the warning.
    const std::string block = RemuxProtocol::BuildDataBlock(RemuxProtocol::tgtModuleBus, "", "");
    std::string reply;
    EXPECT_EQ(layer->SendAndReceive(block, reply, true), lrReply);
    // MaxPayload 1000 is below 1042, so exactly one warning is shown, yet the block is still sent
    // and answered.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "ACHTUNG: Paket evt. zu groß (1042 Bytes)");
    EXPECT_EQ(emulator.RequestData(), std::vector<std::string> {block});
    // At the limit no warning.
    layer->MaxPayload = 1042;
    // With MaxPayload equal to the length no second warning comes: the limit itself is allowed.
    EXPECT_EQ(layer->SendAndReceive(block, reply, true), lrReply);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(UdpIpLayerTest, SendAndReceiveReopenAClosedClient)
{
    auto layer = MakeLayer();
    EXPECT_TRUE(layer->Active());
    // Close leaves the layer inactive with local port 0; SendAndReceive opens it again.
    EXPECT_TRUE(layer->Close());
    EXPECT_FALSE(layer->Active());
    EXPECT_EQ(layer->LocalPort(), 0);
    std::string reply;
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrReply);
    EXPECT_TRUE(layer->Active());

    // Plain Send and Receive.
    layer->Close();
    // Send on the closed client returns lrNoAttempt, yet the following Receive gets the
    // destination status, the emulator's answer to query 2.
    EXPECT_EQ(layer->Send(RemuxProtocol::BuildStatusQuery(2)), lrNoAttempt);
    EXPECT_EQ(layer->Receive(reply), lrReply);
    EXPECT_EQ(reply, DeviceEmulator::DestinationStatus(emulator.State()));
    layer->SetRetry(2);
    layer->SetTimeout(40);
    // Two attempts of 40 ms with nothing sent: time-out and an empty reply.
    EXPECT_EQ(layer->Receive(reply), lrTimeout);
    EXPECT_TRUE(reply.empty());
}

TEST_F(UdpIpLayerTest, NegativeTimeoutDoesNotWaitForever)
{
    // A time-out of -1 must still end the call; only the upper bound of 5000 ms is checked.
    auto layer = MakeLayer(-1, 1);
    emulator.AddFault(TEmulatorFault::Silent(-1));
    std::string reply;
    const auto start = Clock::now();
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrTimeout);
    EXPECT_LT(MsSince(start), 5000);
}

TEST_F(UdpIpLayerTest, PacketLogRecordsBothDirections)
{
    auto layer = MakeLayer(100, 2);
    layer->LogPackets = true;
    // Silent(1) drops only the first request, so the second attempt is answered.
    emulator.AddFault(TEmulatorFault::Silent(1));
    std::string reply;
    EXPECT_EQ(layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true), lrReply);
    const std::string log = qztest::ReadFileBytes(logFile);
    // Two attempts: request, nothing, request, reply.
    size_t out = 0, in = 0;
    // Counts direction markers; each search restarts one byte past the last hit.
    for (size_t p = log.find("-> "); p != std::string::npos; p = log.find("-> ", p + 1)) ++out;
    for (size_t p = log.find("<- "); p != std::string::npos; p = log.find("<- ", p + 1)) ++in;
    EXPECT_EQ(out, 2u) << log;
    EXPECT_EQ(in, 2u) << log;
    layer->LogPackets = false;
    layer->SendAndReceive(RemuxProtocol::BuildStatusQuery(0), reply, true);
    // With logging off, the log file is left byte for byte as it was.
    EXPECT_EQ(qztest::ReadFileBytes(logFile), log);
}

TEST_F(UdpIpLayerTest, RetrySetterAndSetupWithoutDialog)
{
    auto layer = MakeLayer();
    // SetRetry applies the same fallback as reading the file: 0 and -1 become 3.
    for (const auto& [n, expected] : {std::pair {5, 5}, {1, 1}, {0, 3}, {-1, 3}}) {
        layer->SetRetry(n);
        EXPECT_EQ(layer->Retry, expected) << n;
    }
    layer->SetTimeout(1234);
    EXPECT_EQ(layer->GetTimeout(), 1234);
    // Without a dialog hook SetupDialog returns false. With one it calls the hook once and returns
    // its result, and the hook may change the layer.
    EXPECT_FALSE(layer->SetupDialog());
    int opened = 0;
    UdpIpSetupDialogHook = [&](TUdpIpBaseLayer& l) {
        ++opened;
        l.Retry = 7;
        return true;
    };
    EXPECT_TRUE(layer->SetupDialog());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(layer->Retry, 7);
    // The hook is global, so it is cleared for the tests after this one.
    UdpIpSetupDialogHook = nullptr;
}

TEST_F(UdpIpLayerTest, PacketLogLinesShowTimeDirectionAndBytes)
{
    // Printable bytes as they are unless every byte is to be hex; control bytes and 0x7F..0xFE always
    // in hex; every byte in brackets; the time of day first, no date.
    const std::string request("AZ\x00\x1F ~\x7F\xFE\xFF", 9);
    const std::string answer("Ok\x01", 3);
    struct TCase {
        bool logHex;
        std::string out, in;
    };
    const TCase cases[] = {
        {false, "-> [A][Z][00][1f][ ][~][7f][fe][\xFF]", "<- [O][k][01]"},
        {true, "-> [41][5a][00][1f][20][7e][7f][fe][ff]", "<- [4f][6b][01]"},
    };
    for (const auto& c : cases) {
        // A fresh log per case, so its first line is this case's request.
        std::filesystem::remove(logFile);
        auto layer = MakeLayer(300, 1);
        layer->LogPackets = true;
        layer->LogHex = c.logHex;
        // ReplaceWith makes the emulator answer with exactly these bytes.
        emulator.AddFault(TEmulatorFault::ReplaceWith(answer));
        std::string reply;
        ASSERT_EQ(layer->SendAndReceive(request, reply, true), lrReply) << c.logHex;
        EXPECT_EQ(reply, answer);
        const std::string log = qztest::ReadFileBytes(logFile);
        // The 16-character prefix is HH:MM:SS:mmm (12 characters) followed by " :  " (4
        // characters).
        const std::regex time("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]:[0-9]{3} :  ");
        const size_t eol = log.find('\n');
        ASSERT_NE(eol, std::string::npos) << log;
        const std::string first = log.substr(0, eol), second = log.substr(eol + 1);
        ASSERT_GE(first.size(), 16u) << log;
        ASSERT_GE(second.size(), 16u) << log;
        EXPECT_TRUE(std::regex_match(first.substr(0, 16), time)) << first;
        EXPECT_EQ(first.substr(16), c.out) << c.logHex;
        EXPECT_TRUE(std::regex_match(second.substr(0, 16), time)) << second;
        // The second line keeps its newline; the split cut it off the first.
        EXPECT_EQ(second.substr(16), c.in + "\n") << c.logHex;
    }
}

// TQZRemux replaces a missing, 161 or 0 port with its own device port 56789 and keeps any other
// port. It writes the result back, with LogPackets stored as 0 either way.
TEST_F(UdpIpLayerTest, DevicePortReplacesTheTransportDefaultAndIsWrittenBack)
{
    struct TCase {
        const char* name;
        std::string file; // "" = no settings file
        int port;
    };
    const TCase cases[] = {
        {"no settings file", "", 56789},
        {"no Port key", "[UDPIP]\nHost=127.0.0.7\n", 56789},
        {"Port 161", "[UDPIP]\nPort=161\n", 56789},
        {"Port 0", "[UDPIP]\nPort=0\n", 56789},
        {"Port 1234 stays", "[UDPIP]\nPort=1234\n", 1234},
    };
    for (const auto& c : cases) {
        // Removing first makes the no-file case real after earlier cases wrote one.
        std::filesystem::remove(settings);
        if (!c.file.empty()) WriteText(settings, c.file);
        {
            // Scoped so the remux, and with it the transport, writes its settings before the file
            // is read.
            TQZRemux remux(settings);
            EXPECT_EQ(remux.GetPort(), c.port) << c.name;
            EXPECT_EQ(remux.Transport->Retry, 3) << c.name;
            EXPECT_EQ(remux.Transport->Timeout, 3000) << c.name;
        }
        TIniFile ini(settings);
        EXPECT_EQ(ini.ReadInteger("UDPIP", "Port", -9), c.port) << c.name;
        EXPECT_EQ(ini.ReadString("SETTINGS", "LogPackets", "?"), "0") << c.name;
    }
}
