// The tab "Programmierung" of the base-unit page in the real main window against the emulated 6481:
// two input pages load fixture streams of our own, services are ticked (one video PID shared by both
// inputs is remapped), and "&Programmieren" writes the PID filters and the carousel. What the device
// keeps is checked by hand-written bytes and by tshark, never through our own table classes; the
// failure paths show their texts and send what they may.
#include "MainWindowTestSupport.h"

#include "../modules/InputFixture.h"
#include "CarouselPages.h"
#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "EmulatorStreamer.h"
#include "InModPropBaseFrame.h"
#include "ModuleTiles.h"
#include "NumEdit.h"
#include "OperatorInput.h"
#include "ProgrammingWaits.h"
#include "QZ_Frame.h"
#include "QZ_PropFrame.h"
#include "QtCoreHooks.h"
#include "RadioGroup.h"
#include "Layer_UDPIPBase.h"
#include "RemapperClass.h"
#include "Stream.h"
#include "TableEditFrame.h"
#include "SampleGetter.h"
#include "DataRateGetter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <fstream>

namespace {

using namespace inputfx;

struct TSvc {
    uint16_t Sid, Pmt, Video, Audio;
    std::string Name;
    std::string Provider = "Fixture";
};

// A stream of our own: PAT, one PMT per service (the video carries the PCR), SDT with the names, CAT,
// and payload on every elementary PID.
std::string FixtureTS(const std::vector<TSvc>& services, uint16_t tsid, int rounds = 40)
{
    Bytes pat;
    for (const TSvc& s : services)
        Append(pat, {uint8_t(s.Sid >> 8), uint8_t(s.Sid), uint8_t(0xE0 | (s.Pmt >> 8)), uint8_t(s.Pmt)});
    // The SDT in sections of at most 30 services.
    std::vector<Bytes> sdts;
    for (size_t from = 0; from < services.size(); from += 30) {
        Bytes body{0x00, 0x01, 0xFF};
        for (size_t i = from; i < std::min(services.size(), from + 30); ++i) {
            const TSvc& s = services[i];
            const Bytes d = ServiceDesc(1, s.Provider, s.Name);
            Append(body, {uint8_t(s.Sid >> 8), uint8_t(s.Sid), 0xFC, uint8_t(0x80 | (d.size() >> 8)), uint8_t(d.size())});
            Append(body, d);
        }
        sdts.push_back(Section(0x42, tsid, body));
    }
    for (size_t n = 0; n < sdts.size(); ++n) {
        Bytes& x = sdts[n];
        x[6] = uint8_t(n);
        x[7] = uint8_t(sdts.size() - 1);
        const uint32_t crc = Crc32Mpeg2(x, static_cast<int>(x.size()) - 5, 0xFFFFFFFF);
        for (int i = 0; i < 4; ++i) x[x.size() - 4 + size_t(i)] = uint8_t(crc >> (8 * (3 - i)));
    }
    Stream st;
    for (int r = 0; r < rounds; ++r) {
        st.AddSection(0x0000, Section(0x00, tsid, pat));
        st.AddSection(0x0001, Section(0x01, 0xFFFF, {}));
        for (const Bytes& x : sdts) st.AddSection(0x0011, x);
        for (const TSvc& s : services) {
            const Bytes pmt{uint8_t(0xE0 | (s.Video >> 8)), uint8_t(s.Video), 0xF0, 0x00,
                            0x02, uint8_t(0xE0 | (s.Video >> 8)), uint8_t(s.Video), 0xF0, 0x00,
                            0x04, uint8_t(0xE0 | (s.Audio >> 8)), uint8_t(s.Audio), 0xF0, 0x00};
            st.AddSection(s.Pmt, Section(0x02, s.Sid, pmt));
        }
        for (const TSvc& s : services) {
            st.AddPayload(s.Video, 12);
            st.AddPayload(s.Audio, 2);
        }
    }
    return st.Data;
}

const std::vector<TSvc> kInput1 = {{0x0011, 0x0400, 0x0100, 0x0101, "Alpha"},
                                   {0x0012, 0x0410, 0x0200, 0x0201, "Beta"},
                                   {0x0013, 0x0420, 0x0300, 0x0301, "Gamma"}};
const std::vector<TSvc> kInput2 = {{0x0021, 0x0500, 0x0100, 0x0102, "Delta"},
                                   {0x0022, 0x0510, 0x0600, 0x0601, "Epsilon"}};

std::string W(uint16_t v) { return {char(v >> 8), char(v & 0xFF)}; }

// A filter block written out by hand: routed PIDs with the last repeated, pairs with the last repeated.
std::string FilterBlock(uint8_t table, int k, uint8_t option, const std::vector<uint16_t>& pids,
                        const std::vector<std::pair<uint16_t, uint16_t>>& pairs)
{
    std::string b = std::string("VO-Ved\x08", 7) + char(table) + "Load Data" + char('0' + k);
    b += char(option);
    b += std::string(3, '\0');
    for (size_t i = 0; i < 254; ++i) b += W(pids[std::min(i, pids.size() - 1)]);
    if (pairs.empty()) return b + std::string(512, '\0');
    for (size_t i = 0; i < 128; ++i) b += W(pairs[std::min(i, pairs.size() - 1)].first) + W(pairs[std::min(i, pairs.size() - 1)].second);
    return b;
}

struct ProgTab : mwtest::MainFixture {
    EmulatorStreamer streamer;
    TQZPropFrame* page = nullptr;

    void SetUp() override
    {
        MainFixture::SetUp();
        TTSSampleGetter::DefaultBindAddress = "127.0.0.1";
        TTSDataRateGetter::DefaultBindAddress = "127.0.0.1";
        CoreHooks::Hooks().RunOnGuiThreadAndWait = RunOnQtGuiThreadAndWait;
        CoreHooks::Hooks().ProcessMessages = [] { QCoreApplication::processEvents(); };
    }
    void TearDown() override
    {
        MainFixture::TearDown();
        streamer.Stop();
        TTSSampleGetter::DefaultBindAddress = "0.0.0.0";
        TTSDataRateGetter::DefaultBindAddress = "0.0.0.0";
        CoreHooks::ResetHooks();
    }
    // Model 6481 with DVB-S modules in slots 1 and 2 and a QAM output; the fixtures on their test outputs.
    void Start(uint16_t model = 6481, const std::vector<TSvc>& input1 = kInput1)
    {
        TEmulatedDevice d;
        d.Model = model;
        emu.SetState(d);
        modules.ClearModules();
        auto mod = [](const char* type) {
            TEmulatedModule m;
            m.Type = type;
            m.SoftwareWord = 10203;
            m.HardwareWord = 10000;
            m.SerialNumber = 4711;
            m.Status = 0x30;
            return m;
        };
        modules.SetModule(1, 1, mod("DVB-S"));
        modules.SetModule(1, 2, mod("DVB-S"));
        modules.SetModule(3, 1, mod("QAM"));
        modules.SetMatrix({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04});
        modules.AttachTo(emu);
        AttachStreamer(emu, streamer, [this] { return TQZRemux::DecodeTestOutput(modules.Matrix()); });
        streamer.SetRate(20e6);
        ASSERT_TRUE(streamer.SetSourceData(1, FixtureTS(input1, 1)));
        ASSERT_TRUE(streamer.SetSourceData(2, FixtureTS(kInput2, 2)));
        std::string error;
        ASSERT_TRUE(emu.Start("127.0.0.22", 0, &error)) << error;
        RegisterModuleTiles(views);
        RegisterQZFrame(views);
        WriteSettings(true);
        TIniFile(settings).WriteString("UDPIP", "Host", "127.0.0.22");
        MakeWindow();
        ASSERT_TRUE(form->Remux->Connected);
        qztest::FastProgrammingWaits(*form->Remux);
        auto* tile = dynamic_cast<TQZFrame*>(form->Remux->MainFrame.get());
        ASSERT_NE(tile, nullptr);
        page = tile->PropFrame();
        ASSERT_NE(page, nullptr);
    }
    TInputModPropFrame* Input(int slot)
    {
        auto* p = dynamic_cast<TInputModPropFrame*>(form->Remux->Modules[static_cast<size_t>(slot)]->GetPropFrame(1));
        if (p) p->SampleFolder = dir + "/Streams";
        return p;
    }
    // "TS Matrix": MPX 1 inputs 1 and 2 take modules 1 and 2 directly; saved to the device.
    void SetMatrix()
    {
        page->BFPageControl->setCurrentIndex(TQZPropFrame::tabMatrix);
        page->cbMPX[0]->setCurrentIndex(2);
        page->cbMPX[1]->setCurrentIndex(2);
        ASSERT_TRUE(page->WriteToDevice());
        ASSERT_EQ(form->Remux->GetTSOfChannel(0, 1), 8);
        ASSERT_EQ(form->Remux->GetTSOfChannel(1, 1), 7);
    }
    void Load(int slot)
    {
        TInputModPropFrame* p = Input(slot);
        ASSERT_NE(p, nullptr);
        p->ssTSSize->setValue(1);
        p->btnGetSampleClick();
        ASSERT_FALSE(p->Services.Roots.empty()) << slot; // analysed (the fixtures carry no NIT)
    }
    void Tick(int slot, const QString& name, bool on = true)
    {
        auto* m = Input(slot)->ServiceModel();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->data(m->index(row, 0), Qt::DisplayRole).toString().startsWith(name)) {
                ASSERT_TRUE(m->setData(m->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole))
                    << name.toStdString();
                return;
            }
        FAIL() << "no service " << name.toStdString();
    }
    // The picture of the operator's session up to the click.
    void Prepare(bool autoRemap = true)
    {
        Start();
        SetMatrix();
        Load(0);
        Load(1);
        form->Remux->Remapper->SetStartPID(5000);
        form->Remux->Remapper->SetAutoRemap(autoRemap);
        Tick(0, "Alpha");
        Tick(0, "Beta");
        Tick(1, "Delta");
        page->BFPageControl->setCurrentIndex(TQZPropFrame::tabProgramming);
        dialogs.clear();
        emu.ClearRequests();
    }
    void Program() { QTest::mouseClick(page->btnPrgTables, Qt::LeftButton); }
    size_t Sent(uint8_t command, int target = -1) const
    {
        size_t n = 0;
        for (const auto& r : emu.RequestData())
            if (r.size() > 7 && uint8_t(r[6]) == command && (target < 0 || uint8_t(r[7]) == target)) ++n;
        return n;
    }
};

// The carousel in the table memory: 188-byte pages up to the first erased one, byte 0 set to 0x47.
std::string CarouselOf(const std::string& memory)
{
    std::string ts;
    for (size_t p = 0; p + 188 <= memory.size(); p += 188) {
        std::string page = memory.substr(p, 188);
        if (page == std::string(188, '\xFF')) break;
        page[0] = 0x47;
        ts += page;
    }
    return ts;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST_F(ProgTab, EndToEndFiltersAndCarousel)
{
    const auto t0 = std::chrono::steady_clock::now();
    Prepare();
    // The operator names the network on "PSI Tabellen": the NIT carries the name's Windows-1252 bytes,
    // whose "ü" tshark's default table shows as one unknown character.
    QLineEdit* networkName = page->TableEdit()->edtNetworkName;
    networkName->clear();
    qztest::TypeText(networkName, "Kabel Süd");
    QTest::keyClick(networkName, Qt::Key_Return);
    const auto t1 = std::chrono::steady_clock::now();
    Program();
    const auto t2 = std::chrono::steady_clock::now();
    EXPECT_TRUE(dialogs.empty()) << Messages().front();
    EXPECT_TRUE(page->btnPrgTables->isEnabled());
    EXPECT_FALSE(CoreHooks::IsDeviceBusy());
    EXPECT_EQ(page->ProgressBar1->value(), 0);

    // Table 4: TS 7 (module 2) as "Load Data1", TS 8 (module 1) as "Load Data2".
    const std::vector<std::string> t4 = emu.PIDTable(4);
    ASSERT_EQ(t4.size(), 2u);
    EXPECT_EQ(t4[0], FilterBlock(4, 1, 0x50, {0x0100, 0x0102}, {{0x0100, 0x1388}}));
    EXPECT_EQ(t4[1], FilterBlock(4, 2, 0x50, {0x0100, 0x0101, 0x0200, 0x0201}, {}));
    for (int t = 1; t <= 3; ++t) {
        const auto blocks = emu.PIDTable(t);
        ASSERT_EQ(blocks.size(), 2u) << t;
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(blocks[size_t(k)].substr(18), std::string(1024, '\0')) << t << "/" << k;
    }

    // The carousel, read by tshark with CRC checks over two copies of the image.
    const std::string memory = emu.TableMemory();
    const std::string image = CarouselOf(memory);
    ASSERT_FALSE(image.empty());
    // Timing byte: 200 ms / (3 PMTs + 1) / 2 on the PAT and PMT pages, 0 on SDT, NIT and CAT.
    EXPECT_EQ(uint8_t(memory[0]), 25);
    EXPECT_EQ(uint8_t(memory[188]), 25);
    EXPECT_EQ(uint8_t(memory[16 * 188]), 0);
    ASSERT_EQ(image.size() % (16 * 188), 0u);
    const int S = int(image.size() / (16 * 188));
    EXPECT_EQ(emu.TableMemoryBlocks(), TQZRemux::CarouselBlocksInAll(TQZRemux::CarouselBlockCount(image.size())));
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("[ wall time ] end to end %.0f ms (session %.0f ms, programming %.0f ms), %d pages per pass\n",
                ms(std::chrono::steady_clock::now() - t0), ms(t1 - t0), ms(t2 - t1), S);
    std::string out;
    if (!qztest::RunProgram({"tshark", "-v"}, out)) GTEST_SKIP() << "tshark is not installed";
    const std::string file = dir + "/carousel.ts";
    {
        std::ofstream os(file, std::ios::binary);
        os << image << image;
    }
    out.clear();
    ASSERT_TRUE(qztest::RunProgram({"tshark", "-r", file, "-o", "mpeg_sect.verify_crc:TRUE", "-V"}, out));
    EXPECT_EQ(out.find("Incorrect"), std::string::npos);
    EXPECT_EQ(out.find("Malformed"), std::string::npos);
    EXPECT_EQ(out.find("missing TS frames"), std::string::npos); // continuity over the seam too
    EXPECT_EQ(Count(out, "[CRC 32 Status: Good]"), size_t(2 * 16 * S)) << out.substr(0, 4000);
    // Per table, the lines tshark shows once per copy of its section.
    const std::vector<std::pair<std::string, size_t>> lines = {
        {"Table ID: Program Association Table (PAT) (0x00)", 2 * 16 * 4},
        {"Program 0x0000 -> PID 0x0010", 2 * 16 * 4},
        {"Program 0x0011 -> PID 0x0400", 2 * 16 * 4},
        {"Program 0x0012 -> PID 0x0410", 2 * 16 * 4},
        {"Program 0x0021 -> PID 0x0500", 2 * 16 * 4},
        {"Program 0x", 2 * 16 * 4 * 4}, // nothing else in the PAT: Gamma and Epsilon stay out
        {"Table ID: Program Map Table (PMT) (0x02)", 2 * 16 * 4 * 3},
        {"PCR PID: 0x0100", 2 * 16 * 4},
        {"PCR PID: 0x0200", 2 * 16 * 4},
        {"PCR PID: 0x1388", 2 * 16 * 4},
        {"Stream PID=0x0100", 2 * 16 * 4},
        {"Stream PID=0x0101", 2 * 16 * 4},
        {"Stream PID=0x0200", 2 * 16 * 4},
        {"Stream PID=0x0201", 2 * 16 * 4},
        {"Stream PID=0x1388", 2 * 16 * 4},
        {"Stream PID=0x0102", 2 * 16 * 4},
        {"Stream PID=", 2 * 16 * 4 * 6},
        {"Table ID: Service Description Table (SDT), current network (0x42)", 2 * 16},
        {"Service Name: Alpha", 2 * 16},
        {"Service Name: Beta", 2 * 16},
        {"Service Name: Delta", 2 * 16},
        {"Service Name: ", 2 * 16 * 3},
        {"Table ID: Network Information Table (NIT), current network (0x40)", 2 * 16},
        {"Network Name: Kabel S\uFFFD" "d", 2 * 16},
        {"Table ID: Conditional Access (CA) (0x01)", 2 * 16},
    };
    for (const auto& [line, n] : lines) EXPECT_EQ(Count(out, line), n) << line;
    EXPECT_EQ(S, 4 * (1 + 3) + 3);
}

TEST_F(ProgTab, NamesInUTF8AreShownDecodedAndGoOutAsReceived)
{
    // A stream whose names carry the UTF-8 selector 0x15, as current encoders write them: the services
    // list shows them decoded; the remapper, the configuration and the output SDT keep the received
    // bytes, selector included, and tshark reads the same names from the carousel.
    const std::string name = "\x15Nord Gr\xC3\xBCn";
    const std::string provider = "\x15\xC3\x96ko Sender";
    Start(6481, {{0x0031, 0x0400, 0x0100, 0x0101, name, provider},
                 {0x0032, 0x0410, 0x0200, 0x0201, "\x15Stra\xC3\x9F" "enfunk AG", provider}});
    SetMatrix();
    Load(0);
    Tick(0, QString::fromUtf8("Nord Gr\xC3\xBCn (0x0031"));
    auto* services = Input(0)->ServiceModel();
    ASSERT_EQ(services->rowCount(), 2);
    EXPECT_TRUE(services->data(services->index(1, 0), Qt::DisplayRole)
                    .toString()
                    .startsWith(QString::fromUtf8("Stra\xC3\x9F" "enfunk AG (0x0032")));

    const TPIDFilterData* heading = nullptr;
    for (const auto& e : form->Remux->Remapper->Entries)
        if (e->Kind == PIDKind::ServiceHeading && e->ServiceID == 0x0031) heading = e.get();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->ServiceName, name);
    EXPECT_EQ(heading->ProviderName, provider);
    EXPECT_EQ(heading->ServiceNameW, u"Nord Gr\u00FCn");
    EXPECT_EQ(heading->ProviderNameW, u"\u00D6ko Sender");
    TMemoryStream config;
    ASSERT_TRUE(form->Remux->SaveToStream(&config));
    const auto lengthAndBytes = [](const std::string& text) { return char(text.size()) + std::string(3, '\0') + text; };
    EXPECT_NE(config.Data().find(lengthAndBytes(name)), std::string::npos);
    EXPECT_NE(config.Data().find(lengthAndBytes(provider)), std::string::npos);

    page->BFPageControl->setCurrentIndex(TQZPropFrame::tabProgramming);
    dialogs.clear();
    Program();
    ASSERT_TRUE(dialogs.empty()) << Messages().front();
    const std::string image = CarouselOf(emu.TableMemory());
    const Bytes descriptor = ServiceDesc(1, provider, name);
    EXPECT_NE(image.find(std::string(descriptor.begin(), descriptor.end())), std::string::npos);

    std::string out;
    if (!qztest::RunProgram({"tshark", "-v"}, out)) GTEST_SKIP() << "tshark is not installed";
    const std::string file = dir + "/carousel.ts";
    {
        std::ofstream os(file, std::ios::binary);
        os << image;
    }
    out.clear();
    ASSERT_TRUE(qztest::RunProgram({"tshark", "-r", file, "-o", "mpeg_sect.verify_crc:TRUE", "-V"}, out));
    EXPECT_EQ(out.find("Incorrect"), std::string::npos);
    EXPECT_EQ(Count(out, "Service Name: "), 16u) << out.substr(0, 4000);
    EXPECT_EQ(Count(out, "Service Name: Nord Gr\xC3\xBCn\n"), 16u);
    EXPECT_EQ(Count(out, "Service Provider Name: \xC3\x96ko Sender\n"), 16u);
}

const char* const kErrFilter = "Programmierung der PID-Filter fehlgeschlagen!";
const char* const kErrTables = "Programmierung der PSI/SI-Tabellen fehlgeschlagen!";
const char* const kErrBoth = "Programmierung der PID-Filter und PSI/SI-Tabellen fehlgeschlagen!";

TEST_F(ProgTab, ConflictingPIDsStopBeforeAnyDatagram)
{
    Prepare(false); // AutoRemap off: Delta's video stays 0x0100 beside Alpha's
    Program();
    ASSERT_EQ(Messages(), std::vector<std::string>{"Fehler in den PIDs! Programmierung der Filter nicht möglich!"});
    EXPECT_EQ(emu.RequestCount(), 0u);
    ASSERT_GE(page->vtPIDCheckErrors->topLevelItemCount(), 1);
    std::vector<std::string> rows;
    for (int i = 0; i < page->vtPIDCheckErrors->topLevelItemCount(); ++i)
        rows.push_back(page->vtPIDCheckErrors->topLevelItem(i)->text(4).toStdString());
    EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                           [](const std::string& r) {
                               return r.rfind("Passed PID = passed PID in \"", 0) == 0 &&
                                      r.size() > 17 && r.substr(r.size() - 17) == ", Modul 1 Kanal 1";
                           }),
              rows.end())
        << rows.front();
    EXPECT_TRUE(page->btnPrgTables->isEnabled());
}

struct FilterFailureCase {
    const char* Name;
    std::function<void(ProgTab&)> Arrange;
    std::string Message; // after the filter text
    bool AnyDatagram;
};

const std::vector<FilterFailureCase>& FilterFailureCases()
{
    static const std::vector<FilterFailureCase> cases = {
        {"table 4 silent",
         [](ProgTab& t) { t.emu.AddFault(TEmulatorFault::Silent(-1, RemuxProtocol::cmdDataBlock).After(0, 4)); }, "",
         true},
        {"255 routed PIDs on module 1",
         [](ProgTab& t) {
             for (uint16_t pid = 0x1000; pid < 0x1000 + 251; ++pid)
                 t.form->Remux->Remapper->AddExtraPID("DVB-S", 0, 1, pid);
         },
         "\nSlot 1, Kanal 1: 255 PIDs sind weitergeleitet, der PID-Filter eines TS-Eingangs fasst nur 254.", false},
        {"model 5172", [](ProgTab& t) { t.form->Remux->Model = 5172; }, "", false},
    };
    return cases;
}

struct FilterFailure : ProgTab, ::testing::WithParamInterface<size_t> {};

TEST_P(FilterFailure, ShowsTheFilterMessage)
{
    const FilterFailureCase& c = FilterFailureCases()[GetParam()];
    SCOPED_TRACE(c.Name);
    Prepare();
    page->rgProgOptions->SetItemIndex(0); // "PID Filter"
    c.Arrange(*this);
    Program();
    EXPECT_EQ(Messages(), std::vector<std::string>{kErrFilter + c.Message});
    EXPECT_EQ(emu.RequestCount() > 0, c.AnyDatagram);
    EXPECT_FALSE(CoreHooks::IsDeviceBusy());
    EXPECT_TRUE(page->btnPrgTables->isEnabled());
}
INSTANTIATE_TEST_SUITE_P(Cases, FilterFailure, ::testing::Range<size_t>(0, 3));

// Failures of the carousel, alone or with the filters: the texts, and never a block after a lost one.
struct TableFailureCase {
    const char* Name;
    std::vector<TEmulatorFault> Faults;
    std::string Message;
    size_t CarouselBlocksSent; // data blocks to the table memory in all
};

const std::vector<TableFailureCase>& TableFailureCases()
{
    using RemuxProtocol::cmdDataBlock;
    using RemuxProtocol::tgtTableMemory;
    static const std::vector<TableFailureCase> cases = {
        {"silent from the 3rd carousel block", {TEmulatorFault::Silent(-1, cmdDataBlock).After(2, tgtTableMemory)},
         kErrTables, 3},
        {"one lost carousel reply", {TEmulatorFault::Silent(1, cmdDataBlock).After(5, tgtTableMemory)}, kErrTables, 6},
        {"table 4 and the carousel silent",
         {TEmulatorFault::Silent(-1, cmdDataBlock).After(0, 4), TEmulatorFault::Silent(-1, cmdDataBlock).After(2, tgtTableMemory)},
         kErrBoth, 3},
    };
    return cases;
}

struct TableFailure : ProgTab, ::testing::WithParamInterface<size_t> {};

TEST_P(TableFailure, ShowsItsTextAndStopsAtTheFailedBlock)
{
    const TableFailureCase& c = TableFailureCases()[GetParam()];
    SCOPED_TRACE(c.Name);
    Prepare();
    for (const TEmulatorFault& f : c.Faults) emu.AddFault(f);
    Program();
    EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
    EXPECT_EQ(Sent(RemuxProtocol::cmdDataBlock, RemuxProtocol::tgtTableMemory), c.CarouselBlocksSent);
    // The closing reset is still sent and the transport's settings are back.
    EXPECT_EQ(Sent(RemuxProtocol::cmdReset), 4u);
    EXPECT_EQ(form->Remux->Transport->GetTimeout(), 300);
    EXPECT_FALSE(CoreHooks::IsDeviceBusy());
}
INSTANTIATE_TEST_SUITE_P(Cases, TableFailure, ::testing::Range<size_t>(0, 3));

TEST_F(ProgTab, TablesTheGeneratorCannotBuildFailWithoutUpload)
{
    Start();
    SetMatrix();
    page->BFPageControl->setCurrentIndex(TQZPropFrame::tabProgramming);
    page->rgProgOptions->SetItemIndex(1); // "PSI/SI Tabellen": no filters, nothing routed
    dialogs.clear();
    emu.ClearRequests();
    Program();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(Messages().back(), kErrTables);
    EXPECT_EQ(Sent(RemuxProtocol::cmdDataBlock), 0u);
    EXPECT_EQ(Sent(RemuxProtocol::cmdReset), 0u);
}

// Many services on input 1: a carousel beyond the table memory is refused before any command with its
// block count; unticking services one by one finds the most that the real tab accepts.
TEST_F(ProgTab, CarouselBeyondTheTableMemoryIsRefusedBeforeAnyCommand)
{
    std::vector<TSvc> many;
    for (uint16_t k = 0; k < 90; ++k)
        many.push_back({uint16_t(0x100 + k), uint16_t(0x1000 + k), uint16_t(0x0800 + 2 * k), uint16_t(0x0801 + 2 * k),
                        DFormat("Service %2.2d", int(k))});
    Start();
    ASSERT_TRUE(streamer.SetSourceData(1, FixtureTS(many, 1, 3)));
    SetMatrix();
    Load(0);
    for (const TSvc& s : many) Tick(0, QString::fromStdString(s.Name));
    page->BFPageControl->setCurrentIndex(TQZPropFrame::tabProgramming);
    page->rgProgOptions->SetItemIndex(1); // tables only
    // The table memory never answers its enable, so a carousel that fits fails quickly without detail.
    emu.AddFault(TEmulatorFault::Silent(-1, RemuxProtocol::cmdEnableOn).After(0, RemuxProtocol::tgtTableMemory));
    const std::string refused = std::string(kErrTables) + "\nDie PSI/SI-Tabellen belegen ";
    int services = int(many.size());
    for (; services > 0; --services) {
        dialogs.clear();
        emu.ClearRequests();
        Program();
        ASSERT_EQ(dialogs.size(), 1u);
        const std::string said = Messages().front();
        if (said.rfind(refused, 0) != 0) {
            EXPECT_EQ(said, kErrTables);
            break;
        }
        EXPECT_NE(said.find("Blöcke, der Tabellenspeicher fasst nur 1024."), std::string::npos) << said;
        EXPECT_EQ(emu.RequestCount(), 0u) << services;
        Tick(0, QString::fromStdString(many[size_t(services - 1)].Name), false);
    }
    std::printf("[ carousel ] the tab accepts up to %d services of this fixture\n", services);
    EXPECT_LT(services, int(many.size()));
    EXPECT_GT(services, 60);
}

TEST_F(ProgTab, EITAndTDTSourcesTakePartInOneDownloadOnly)
{
    Prepare();
    page->rgProgOptions->SetItemIndex(0);
    // Ticked without a chosen source: refused before anything is sent.
    page->cbIncludeEIT->click();
    ASSERT_TRUE(page->cbIncludeEIT->isChecked());
    const QStringList want{"DVB-S (Slot 1, Ch 1, Transportstream 8)", "DVB-S (Slot 2, Ch 1, Transportstream 7)"};
    QStringList items;
    for (int i = 0; i < page->cbEITModule->count(); ++i) items << page->cbEITModule->itemText(i);
    EXPECT_EQ(items, want);
    // Unticked and ticked again through an accessibility tool and the keyboard: the list follows.
    ASSERT_EQ(qztest::Pick(page->cbIncludeEIT, qztest::TPick::Accessibility), "");
    EXPECT_EQ(page->cbEITModule->count(), 0);
    ASSERT_EQ(qztest::Pick(page->cbIncludeEIT, qztest::TPick::Keyboard), "");
    EXPECT_EQ(page->cbEITModule->count(), want.size());
    page->cbEITModule->setCurrentIndex(-1);
    Program();
    EXPECT_EQ(Messages(), std::vector<std::string>{QZPropTexts::strsNoEITSource.toStdString()});
    EXPECT_EQ(emu.RequestCount(), 0u);

    // A loaded item text without its numbers (as if typed in) counts as no source either.
    dialogs.clear();
    page->cbEITModule->addItem("DVB-S (Slot 9, Ch 1, Transportstream 7)");
    page->cbEITModule->setCurrentIndex(page->cbEITModule->count() - 1);
    Program();
    EXPECT_EQ(Messages(), std::vector<std::string>{QZPropTexts::strsNoEITSource.toStdString()});
    EXPECT_EQ(emu.RequestCount(), 0u);

    // EIT from slot 2 channel 1, TDT/TOT from slot 1: PIDs 0x12 and 0x14 in their blocks, then gone.
    dialogs.clear();
    page->cbEITModule->setCurrentIndex(1);
    page->cbIncludeTDTTOT->click();
    page->cbTDTTOTModule->setCurrentIndex(0);
    const int before = form->Remux->Remapper->Count();
    Program();
    EXPECT_TRUE(dialogs.empty()) << Messages().front();
    const auto t4 = emu.PIDTable(4);
    ASSERT_EQ(t4.size(), 2u);
    EXPECT_EQ(t4[0], FilterBlock(4, 1, 0x50, {0x0012, 0x0100, 0x0102}, {{0x0100, 0x1388}}));
    EXPECT_EQ(t4[1], FilterBlock(4, 2, 0x50, {0x0014, 0x0100, 0x0101, 0x0200, 0x0201}, {}));
    EXPECT_EQ(form->Remux->Remapper->Count(), before);

    // Unticking empties the list; the option boxes give the option byte.
    page->cbIncludeEIT->click();
    EXPECT_EQ(page->cbEITModule->count(), 0);
    page->cbIncludeTDTTOT->click();
    page->cbClockSignal->setChecked(true);
    page->cbNullPackets->setChecked(true);
    Program();
    EXPECT_EQ(emu.PIDTable(4).at(1), FilterBlock(4, 2, 0x5A, {0x0100, 0x0101, 0x0200, 0x0201}, {}));
}

TEST_F(ProgTab, OptionItemsEnableTheirBoxes)
{
    Start();
    struct Case {
        int Item;
        bool Tables, Filters;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, true, false}, Case{2, true, true}}) {
        page->rgProgOptions->SetItemIndex(c.Item);
        for (QCheckBox* b : {page->cbNIT, page->cbSDT, page->cbPAT, page->cbPMT, page->cbCAT})
            EXPECT_EQ(b->isEnabled(), c.Tables) << c.Item;
        EXPECT_EQ(page->cbClockSignal->isEnabled(), c.Filters) << c.Item;
        EXPECT_EQ(page->cbNullPackets->isEnabled(), c.Filters) << c.Item;
    }
    // The defaults of the tab.
    EXPECT_EQ(page->nePATTime->AsInteger(), 200);
    std::vector<int> rates;
    for (TNumEdit* e : {page->nePATRate, page->nePMTRate, page->neSDTRate, page->neNITRate, page->neCATRate}) {
        rates.push_back(e->AsInteger());
        EXPECT_FALSE(e->isEnabled());
    }
    EXPECT_EQ(rates, (std::vector<int>{4, 4, 1, 1, 1}));
}

TEST_F(ProgTab, TheRunIsOneSequenceThatBlocksLoadSaveEditsAndClosing)
{
    Prepare();
    page->rgProgOptions->SetItemIndex(0);
    bool sawBusy = false, saved = true, ticked = true, closed = false, tsLoaded = true;
    size_t requestsBefore = 0;
    auto previous = CoreHooks::Hooks().ProcessMessages;
    CoreHooks::Hooks().ProcessMessages = [&, previous] {
        if (!sawBusy && CoreHooks::IsDeviceBusy() && emu.RequestCount() > 2) {
            sawBusy = true;
            saved = form->aSaveExecute();
            auto* m = Input(0)->ServiceModel();
            ticked = m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole);
            closed = form->close();
            requestsBefore = emu.RequestCount();
            Input(0)->btnGetSampleClick();
            tsLoaded = emu.RequestCount() != requestsBefore;
        }
        if (previous) previous();
    };
    Program();
    CoreHooks::Hooks().ProcessMessages = previous;
    ASSERT_TRUE(sawBusy);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(ticked);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(tsLoaded);
    EXPECT_TRUE(dialogs.empty()) << Messages().front();
    // No request of the run was interleaved with another sequence: one reset at each end.
    EXPECT_EQ(Sent(RemuxProtocol::cmdReset), 2u);
}

} // namespace
