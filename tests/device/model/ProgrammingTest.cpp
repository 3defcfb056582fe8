// Programming the output side against the emulated device: the PID filter blocks built from the
// remapper, their download per output stream, the SI carousel cut into table-memory blocks, and what
// the emulated device keeps of both (including lost requests and replies).
#include "DeviceTestSupport.h"
#include "DeviceTestUtil.h"
#include "ProgrammingWaits.h"
#include "RemapperTestRig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace devtest;
using namespace RemuxProtocol;

namespace {

uint16_t Word(const std::string& b, size_t pos)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(b[pos]) << 8) | static_cast<uint8_t>(b[pos + 1]));
}

// A carousel of n table pages whose bytes count up, so a shifted or doubled block shows.
std::string Carousel(int pages)
{
    std::string d(size_t(pages) * 188, '\0');
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>((i * 7 + i / 1024) & 0xFF);
    return d;
}

// Routes streams of one service of a module channel; remap[i] != 0 remaps the i-th stream.
void RouteService(TPIDRemapper& r, int slot, int ch, uint16_t sid, const std::vector<uint16_t>& pids,
                  const std::vector<uint16_t>& remap = {})
{
    const remaptest::Svc s{slot, ch, sid, static_cast<uint16_t>(0x20 + sid), pids.empty() ? uint16_t(0xFFFF) : pids[0]};
    for (uint16_t p : pids) r.AddServiceEntry(remaptest::Rec(s, PIDKind::Stream, p));
    for (uint16_t p : pids) r.RoutePID(remaptest::ModName(slot), slot, ch, sid, p, PIDKind::Stream);
    for (size_t i = 0; i < remap.size() && i < pids.size(); ++i) {
        if (!remap[i]) continue;
        const int h = r.FindEntry(PIDKind::ServiceHeading, remaptest::ModName(slot), 0, sid, slot, ch);
        r.SetMode(r.Entry(r.FindEntry(PIDKind::Stream, remaptest::ModName(slot), h, pids[i], slot, ch)),
                  PIDMode::Remap, remap[i]);
    }
}

class Programming : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        Emu.Modify([](TEmulatedDevice& d) { d.Model = 6481; });
        Model->Model = 6481;
        Model->Matrix.fill(0x40); // TS 1..4 from channel 2 of slots 4..1, TS 5..8 from channel 1
        Model->Remapper->SetAutoRemap(false);
        qztest::FastProgrammingWaits(*Model);
    }
    // Commands (byte 6) and targets (byte 7) of the recorded requests, "05:01 08:01 ...", with runs of
    // carousel blocks folded into "08:05xN".
    std::string Flow() const
    {
        std::string out;
        int blocks = 0;
        const auto flush = [&] {
            if (blocks) out += "08:05x" + std::to_string(blocks) + " ";
            blocks = 0;
        };
        for (const auto& r : Emu.RequestData()) {
            const int c = static_cast<uint8_t>(r[6]), t = static_cast<uint8_t>(r[7]);
            if (c == cmdDataBlock && t == tgtTableMemory) {
                ++blocks;
                continue;
            }
            flush();
            char buf[8];
            std::snprintf(buf, sizeof buf, "%02X:%02X ", c, t);
            out += buf;
        }
        flush();
        return out;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// PID filter blocks

TEST_F(Programming, FilterBlocksFollowTheRoutedAndRemappedLists)
{
    RouteService(*Model->Remapper, 3, 2, 1, {0x100, 0x101});            // TS 1: two PIDs, no remap
    RouteService(*Model->Remapper, 2, 2, 2, {0x100, 0x200}, {0x1388});  // TS 2: 0x100 -> 0x1388
    const std::string b = Model->BuildTSLoadData(1, 0x5A);
    ASSERT_EQ(b.size(), 2084u);
    const std::string first = b.substr(0, 1042), second = b.substr(1042);
    EXPECT_EQ(first.substr(0, 18), std::string("VO-Ved\x08\x01Load Data1", 18));
    EXPECT_EQ(second.substr(0, 18), std::string("VO-Ved\x08\x01Load Data2", 18));
    EXPECT_EQ(ToHex(first.substr(18, 8)), ToHex(std::string("\x5A\0\0\0\x01\x00\x01\x01", 8)));
    for (size_t pos = 26; pos < 530; pos += 2) ASSERT_EQ(Word(first, pos), 0x101) << pos;
    EXPECT_EQ(first.substr(530), std::string(512, '\0'));
    // The remapped channel: its pair fills all 128 slots.
    EXPECT_EQ(static_cast<uint8_t>(second[18]), 0x5A);
    for (size_t pos = 530; pos < 1042; pos += 4) {
        ASSERT_EQ(Word(second, pos), 0x100) << pos;
        ASSERT_EQ(Word(second, pos + 2), 0x1388) << pos;
    }
}

TEST_F(Programming, UnfedOrEmptyInputsGetTheEmptyBlockAndStreamsBeyondTheModelNone)
{
    RouteService(*Model->Remapper, 3, 2, 1, {0x100});
    const std::string empty1 = TQZRemux::BuildEmptyLoadData(1);
    ASSERT_EQ(empty1.size(), 1042u);
    EXPECT_EQ(empty1.substr(18), std::string(1024, '\0'));

    struct TCase {
        const char* Name;
        int Model;
        uint8_t Byte8; // switch byte of TS 1
        int N;
        size_t Size;
        bool FirstEmpty;
    };
    const TCase cases[] = {
        {"TS 1 fed and routed", 6481, 0x40, 1, 2084, false},
        {"TS 1 not fed (bits 00)", 6481, 0x00, 1, 2084, true},
        {"stream without routed PIDs", 6481, 0x40, 2, 2084, true},
        {"stream 0", 6481, 0x40, 0, 0, true},
        {"stream 5 of a 6481", 6481, 0x40, 5, 0, true},
        {"stream 4 of a 6481", 6481, 0x40, 4, 2084, true},
        {"stream 3 of a 6381", 6381, 0x40, 3, 0, true},
        {"fixed routing", 5173, 0x40, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Model->Model = c.Model;
        Model->Matrix[8] = c.Byte8;
        const std::string b = Model->BuildTSLoadData(c.N, 0x5A);
        ASSERT_EQ(b.size(), c.Size);
        if (!c.Size) continue;
        std::string expectEmpty = empty1;
        expectEmpty[7] = static_cast<char>(c.N);
        EXPECT_EQ(b.substr(0, 1042) == expectEmpty, c.FirstEmpty);
    }
}

TEST_F(Programming, DownloadWritesBothBlocksOfEveryStreamInsideItsBracket)
{
    RouteService(*Model->Remapper, 3, 2, 1, {0x100, 0x101});
    RouteService(*Model->Remapper, 0, 1, 3, {0x300}, {0x1400}); // TS 8
    struct TCase {
        int Model;
        int Streams;
    };
    for (const TCase c : {TCase{6381, 2}, TCase{6481, 4}}) {
        SCOPED_TRACE(c.Model);
        Emu.Modify([&](TEmulatedDevice& d) {
            d = TEmulatedDevice {};
            d.Model = static_cast<uint16_t>(c.Model);
        });
        Model->Model = c.Model;
        Emu.ClearRequests();
        std::vector<std::pair<int, int>> progress;
        EXPECT_TRUE(Model->DownloadPIDTables(0x50, [&](int p, int n) { progress.emplace_back(p, n); }));
        std::string expect = "FF:00 ";
        for (int n = 1; n <= c.Streams; ++n) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "05:%02X 08:%02X 08:%02X 04:%02X ", n & 0xFF, n & 0xFF, n & 0xFF, n & 0xFF);
            expect += buf;
            const std::string b = Model->BuildTSLoadData(n, 0x50);
            EXPECT_EQ(Emu.PIDTable(n), (std::vector<std::string>{b.substr(0, 1042), b.substr(1042)}));
        }
        expect += "FF:00 ";
        // Connecting (one status query) comes first.
        EXPECT_EQ(Flow(), "00:00 " + expect);
        EXPECT_TRUE(Emu.ProtocolErrors().empty());
        // The progress of the blocks lies between the two resets' steps.
        EXPECT_NE(std::find(progress.begin(), progress.end(), std::make_pair(c.Streams * 10 + 60, c.Streams * 100 + 60)),
                  progress.end());
        Model->Connected = false;
    }
    ASSERT_EQ(Emu.PIDTable(4).size(), 2u);
    EXPECT_EQ(Emu.PIDTable(4)[1].substr(530, 4), std::string("\x03\x00\x14\x00", 4));
    // The transport's settings are back.
    EXPECT_EQ(Model->Transport->GetTimeout(), 300);
    EXPECT_EQ(Model->Transport->Retry, 1);
}

TEST_F(Programming, DownloadRefusesWithoutTouchingTheDevice)
{
    // More PIDs than one block holds: the remapper's message, nothing sent, the lists never cut.
    std::vector<uint16_t> many;
    for (uint16_t p = 0x100; p < 0x100 + 255; ++p) many.push_back(p);
    RouteService(*Model->Remapper, 1, 2, 1, many); // TS 3
    std::string error;
    EXPECT_FALSE(Model->DownloadPIDTables(0x50, nullptr, &error));
    EXPECT_EQ(error, "Slot 2, Kanal 2: 255 PIDs sind weitergeleitet, der PID-Filter eines TS-Eingangs fasst nur 254.");
    EXPECT_EQ(Emu.RequestCount(), 0u);
    // Models without PID filters.
    Model->Remapper->Clear();
    for (int m : {5172, 5174, 1234}) {
        Model->Model = m;
        EXPECT_FALSE(Model->DownloadPIDTables(0x50, nullptr, &error)) << m;
    }
    EXPECT_EQ(Emu.RequestCount(), 0u);
}

TEST_F(Programming, DownloadCarriesOnAfterARefusedStreamAndReportsTheFailure)
{
    RouteService(*Model->Remapper, 3, 2, 1, {0x100});
    Model->Connected = true;
    Emu.AddFault(TEmulatorFault::Silent(-1, cmdEnableOn).After(0, 2)); // stream 2 never enables
    EXPECT_FALSE(Model->DownloadPIDTables(0x50, nullptr));
    EXPECT_EQ(Flow(), "FF:00 05:01 08:01 08:01 04:01 05:02 05:03 08:03 08:03 04:03 05:04 08:04 08:04 04:04 FF:00 ");
    EXPECT_EQ(Emu.PIDTable(3).size(), 2u);
    EXPECT_TRUE(Emu.PIDTable(2).empty());
}

// ---------------------------------------------------------------------------------------------------
// SI carousel

TEST(CarouselBlocks, CountsAndFillUpToTheNextQuarter)
{
    struct TCase {
        size_t Bytes;
        int Blocks, InAll;
    };
    const TCase cases[] = {
        {188 * 6, 2, 256},            // 2 data blocks + 254 fill
        {188 * 1389, 256, 512},       // exactly 256 data blocks: the next quarter follows in full
        {188, 1, 256},
        {1024 * 255, 255, 256},
        {1024 * 767, 767, 768},
        {1024 * 768, 768, 1024},
        {1024 * 1023, 1023, 1024},
        {188 * 5577, 1024, 1024},     // the whole table memory, no fill
        {188 * 5578, 1025, -1},       // beyond it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(TQZRemux::CarouselBlockCount(c.Bytes), c.Blocks);
        EXPECT_EQ(TQZRemux::CarouselBlocksInAll(c.Blocks), c.InAll);
    }
    // Block labels per quarter, the last data block and the fill.
    const std::string data = Carousel(6);
    const std::string last = TQZRemux::BuildCarouselBlock(data, 1);
    EXPECT_EQ(last.substr(0, 18), std::string("VO-Ved\x08\x05Load Data1", 18));
    EXPECT_EQ(last.substr(18, 104), data.substr(1024));
    EXPECT_EQ(last.substr(122), std::string(920, '\xFF'));
    EXPECT_EQ(TQZRemux::BuildCarouselBlock(data, 2), BuildDataBlock(5, "Load DataX", std::string(1024, '\xFF')));
    const std::string big = Carousel(5577);
    EXPECT_EQ(TQZRemux::BuildCarouselBlock(big, 256).substr(8, 10), "Load Data2");
    EXPECT_EQ(TQZRemux::BuildCarouselBlock(big, 1023).substr(8, 10), "Load Data4");
    EXPECT_EQ(TQZRemux::BuildCarouselBlock(big, 1024), "");
}

TEST_F(Programming, CarouselLandsInTheTableMemoryBlockForBlock)
{
    struct TCase {
        int Pages;
        int InAll;
    };
    // Each exchange waits for stale datagrams first, so a full memory takes a minute: the larger
    // carousels' blocks and fill are covered by the block tests and the emulator's own test.
    for (const TCase c : {TCase{6, 256}}) {
        SCOPED_TRACE(c.Pages);
        Emu.ClearRequests();
        const std::string data = Carousel(c.Pages);
        int last = -1, count = 0;
        std::string error = "old";
        ASSERT_TRUE(Model->UploadSICarousel(data, [&](int p, int n) { last = p, count = n; }, &error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(Emu.TableMemoryBlocks(), c.InAll);
        const std::string memory = Emu.TableMemory();
        ASSERT_EQ(memory.size(), 1024u * 1024u);
        EXPECT_TRUE(memory.compare(0, data.size(), data) == 0);
        EXPECT_EQ(memory.find_first_not_of('\xFF', data.size()), std::string::npos);
        EXPECT_TRUE(Emu.ProtocolErrors().empty());
        const std::string connect = Emu.RequestData()[0][6] == 0 ? "00:00 " : "";
        EXPECT_EQ(Flow(), connect + "FF:00 05:05 08:05x" + std::to_string(c.InAll) + " 04:05 FF:00 ");
        EXPECT_EQ(count, 2); // the last step is the closing reset's
        EXPECT_EQ(last, 2);
    }
}

TEST_F(Programming, CarouselThatCannotBeUploadedSendsNothing)
{
    struct TCase {
        size_t Bytes;
        std::string Error;
    };
    const TCase cases[] = {
        {0, ""},
        {1000, ""}, // not whole pages
        {188 * 5578, "Die PSI/SI-Tabellen belegen 1025 Blöcke, der Tabellenspeicher fasst nur 1024."},
        {188 * 10000, "Die PSI/SI-Tabellen belegen 1836 Blöcke, der Tabellenspeicher fasst nur 1024."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        std::string error = "old";
        EXPECT_FALSE(Model->UploadSICarousel(std::string(c.Bytes, 'x'), nullptr, &error));
        EXPECT_EQ(error, c.Error);
    }
    EXPECT_EQ(Emu.RequestCount(), 0u);
}

TEST_F(Programming, ALostCarouselBlockOrReplyFailsTheUploadAndIsNeverResent)
{
    struct TCase {
        const char* Name;
        TEmulatorFault Fault;
        int Sent;    // carousel blocks on the wire
        int Written; // blocks the device kept
    };
    const TCase cases[] = {
        {"one lost reply", TEmulatorFault::Silent(1, cmdDataBlock).After(2, tgtTableMemory), 3, 3},
        {"silent from the 3rd block", TEmulatorFault::Silent(-1, cmdDataBlock).After(2, tgtTableMemory), 3, 3},
        {"one lost block", TEmulatorFault::Dropped(1, cmdDataBlock).After(2, tgtTableMemory), 3, 2},
        {"refused block", TEmulatorFault::TypeByte(1, 1, cmdDataBlock).After(0, tgtTableMemory), 1, 1},
    };
    Model->Transport->SetRetry(2); // the transport would resend any other request (the reset too)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Emu.ClearFaults();
        Emu.ClearRequests();
        Emu.AddFault(c.Fault);
        EXPECT_FALSE(Model->UploadSICarousel(Carousel(20), nullptr));
        const std::string connect = Emu.RequestData()[0][6] == 0 ? "00:00 " : "";
        // The table memory is still disabled and the device reset after the failure.
        EXPECT_EQ(Flow(), connect + "FF:00 FF:00 05:05 08:05x" + std::to_string(c.Sent) + " 04:05 FF:00 FF:00 ");
        EXPECT_EQ(Emu.TableMemoryBlocks(), c.Written);
        EXPECT_EQ(Model->Transport->Retry, 2);
        EXPECT_EQ(Model->Transport->GetTimeout(), 300);
    }
}

// ---------------------------------------------------------------------------------------------------
// The emulated device's programming stage on its own

TEST(EmulatorProgramming, KeepsWhatWasProgrammedAndRecordsWhatMadeNoSense)
{
    DeviceEmulator emu;
    const TIPBytes from {127, 0, 0, 1};
    const auto accepted = [&](const std::string& req) { return IsCommandAccepted(emu.HandleRequest(req, from)); };
    const std::string a = BuildDataBlock(2, LoadDataLabel(1), "first");
    const std::string b = BuildDataBlock(2, LoadDataLabel(2), "second");
    // A block outside the bracket is acknowledged but not kept.
    EXPECT_TRUE(accepted(a));
    EXPECT_TRUE(accepted(BuildEnable(true, 2)));
    EXPECT_FALSE(accepted(b)); // out of order
    EXPECT_TRUE(accepted(a));
    EXPECT_TRUE(accepted(b));
    EXPECT_FALSE(accepted(b)); // a third block
    EXPECT_TRUE(emu.PIDTable(2).empty()); // taken over only when the bracket closes
    EXPECT_TRUE(accepted(BuildEnable(false, 2)));
    EXPECT_EQ(emu.PIDTable(2), (std::vector<std::string>{a, b}));
    // A bracket with one block keeps the old table.
    EXPECT_TRUE(accepted(BuildEnable(true, 2)));
    EXPECT_TRUE(accepted(a));
    EXPECT_TRUE(accepted(BuildEnable(false, 2)));
    EXPECT_EQ(emu.PIDTable(2), (std::vector<std::string>{a, b}));
    EXPECT_EQ(emu.ProtocolErrors().size(), 4u);

    // The table memory: erased by the enable, labels per quarter, block 1025 refused.
    const std::string x = BuildDataBlock(5, "Load DataX", std::string(1024, '\xFF'));
    EXPECT_FALSE(accepted(x)); // not enabled
    EXPECT_TRUE(emu.TableMemory().empty());
    EXPECT_TRUE(accepted(BuildEnable(true, 5)));
    EXPECT_FALSE(accepted(BuildDataBlock(5, "Load Data2", "z")));
    EXPECT_TRUE(accepted(BuildDataBlock(5, "Load Data1", "abc")));
    EXPECT_FALSE(accepted(BuildDataBlock(5, "Load DataX", "not erased")));
    for (int slot = 1; slot < 1024; ++slot) {
        const std::string label = slot % 2 ? "Load DataX" : LoadDataLabel(slot / 256 + 1);
        ASSERT_TRUE(accepted(slot % 2 ? x : BuildDataBlock(5, label, "d"))) << slot;
    }
    EXPECT_FALSE(accepted(x)); // block 1025
    EXPECT_EQ(emu.TableMemoryBlocks(), 1024);
    // A reset keeps everything programmed.
    emu.HandleRequest(BuildReset(), from);
    EXPECT_EQ(emu.TableMemory().substr(0, 4), std::string("abc\0", 4));
    EXPECT_EQ(emu.PIDTable(2).size(), 2u);
    // Models with fixed routing refuse the PID tables.
    emu.Modify([](TEmulatedDevice& d) { d.Model = 5172; });
    EXPECT_FALSE(accepted(BuildEnable(true, 1)));
    EXPECT_FALSE(accepted(BuildDataBlock(1, LoadDataLabel(1), "")));
    EXPECT_TRUE(accepted(BuildEnable(true, 5)));
    EXPECT_EQ(emu.TableMemoryBlocks(), 0);
}

#ifdef QZ_EMULATOR_PROGRAM
// The emulator program with extra arguments on a free loopback port; stopped with SIGTERM when the
// object goes. Port() is 0 when it did not start (Line() tells what it printed).
class TEmulatorProgram {
public:
    explicit TEmulatorProgram(const std::vector<std::string>& extra)
    {
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args{QZ_EMULATOR_PROGRAM, "--address", "127.0.0.2", "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The first line names the port; a refused argument ends the program without one.
        char ch = 0;
        while (m_pid > 0 && m_line.find('\n') == std::string::npos && ::read(out[0], &ch, 1) == 1) m_line += ch;
        ::close(out[0]);
        const size_t colon = m_line.rfind(':');
        if (colon != std::string::npos) m_port = static_cast<uint16_t>(std::atoi(m_line.c_str() + colon + 1));
    }
    ~TEmulatorProgram() { Stop(); }
    uint16_t Port() const { return m_port; }
    const std::string& Line() const { return m_line; }
    // Stops the program (when it still runs) and returns its exit status, -1 when it did not start.
    int Stop()
    {
        if (m_pid <= 0) return m_status;
        if (m_port) ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    int m_status = -1;
    std::string m_line;
};

TEST(EmulatorProgram, ServesTheProgrammingFlowAsModel6481)
{
    TEmulatorProgram program({"--model", "6481"});
    ASSERT_NE(program.Port(), 0u) << program.Line();
    CoreHooks::ResetHooks();
    const std::string dir = qztest::MakeTempDir();
    TQZRemux m(dir + "/derozer.dat");
    m.Transport->SetHost("127.0.0.2");
    m.Transport->SetPort(program.Port());
    m.Transport->SetTimeout(1000);
    qztest::FastProgrammingWaits(m);
    EXPECT_TRUE(m.Connect(false));
    m.Model = 6481;
    EXPECT_TRUE(m.DownloadPIDTables(0x50, nullptr));
    EXPECT_TRUE(m.UploadSICarousel(Carousel(6), nullptr));
    m.Model = 6481;
    EXPECT_EQ(m.Model, 6481);
    EXPECT_EQ(program.Stop(), 0);
}

// --matrix sets the base unit's switch bytes that register 0x022 reads (the demo device's without it);
// a value that is not 18 hex digits is refused.
TEST(EmulatorProgram, TheMatrixOptionGivesTheSwitchBytes)
{
    struct {
        std::vector<std::string> Args;
        std::string Read; // "" = refused
    } cases[] = {
        {{}, std::string("\x00\x40\x80\x80\x00\x80\x40\x00\x04", 9)},
        {{"--matrix", "000000000000000000"}, std::string(9, '\0')},
        {{"--matrix", "01fF00000000000030"}, std::string("\x01\xFF\x00\x00\x00\x00\x00\x00\x30", 9)},
        {{"--matrix", "0000"}, ""},
        {{"--matrix", "00000000000000000000"}, ""},
        {{"--matrix", "00000000000000000g"}, ""},
        {{"--matrix", "-10000000000000000"}, ""},
    };
    CoreHooks::ResetHooks();
    const std::string dir = qztest::MakeTempDir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.empty() ? std::string("default") : c.Args.back());
        TEmulatorProgram program(c.Args);
        if (c.Read.empty()) {
            EXPECT_EQ(program.Port(), 0u);
            EXPECT_EQ(program.Stop(), 2);
            continue;
        }
        ASSERT_NE(program.Port(), 0u) << program.Line();
        TQZRemux m(dir + "/derozer.dat");
        m.Transport->SetHost("127.0.0.2");
        m.Transport->SetPort(program.Port());
        m.Transport->SetTimeout(1000);
        TI2CCommandBlock block(0, 0);
        ASSERT_TRUE(block.AddCommand(0x022));
        std::string packet, reply;
        block.BuildPacket(packet);
        ASSERT_TRUE(m.ExecuteModuleBlock(packet, reply));
        ASSERT_TRUE(block.ParseReply(reply));
        EXPECT_EQ(block.GetReplyData(0), c.Read);
        EXPECT_EQ(program.Stop(), 0);
    }
}
#endif
